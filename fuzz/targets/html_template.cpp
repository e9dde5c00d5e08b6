// The template of the HTML export: any HTML file with the export's tags poured full of
// the collection's pages. The collection stays open from run to run; the pages go to a
// scratch folder.
#include <string>

#include "collection/database.h"
#include "exchange/html_export.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(html_template) {
  using namespace qv::fuzz;
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared();
  const std::filesystem::path folder = ScratchFolder();
  const std::filesystem::path templ = folder / "template.htm";
  WriteFile(templ, Bytes(data, size));
  qv::THtmlExportSettings& settings = qv::HtmlExportSettings();
  settings = qv::THtmlExportSettings{};
  settings.title = "Fuzz";
  settings.useTemplate = true;
  settings.templateFile = templ.string();
  const std::filesystem::path pages = folder / "html";
  qv::SetHtmlOutputFolder(pages.string());
  qv::RunHTMLExport(db, 1);
  // Each tag is replaced once per page by what the collection holds: a template of a few
  // bytes never makes pages without bound.
  QV_FUZZ_CHECK(TreeSize(pages) <= 64 * (size + 1) + (1u << 20), "pages far larger than template and collection");
  return 0;
}
