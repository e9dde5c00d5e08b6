#include "exchange/element_clipboard.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>

#include "collection/database.h"
#include "exchange/element_text.h"
#include "exchange/element_transfer.h"
#include "foundation/reporting.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry_host.h"
#include "registries/slot_renumbering.h"
#include "foundation/store_journal.h"

namespace qv {

namespace fs = std::filesystem;

std::string ElementClipboardText(TDatabase& db, std::int32_t n) {
  try {
    TStringList list;
    TTextExportOptions options;
    options.mode = 2;
    options.components = 1;
    options.learningData = 1;
    options.repetitionHistory = 1;
    TCollectionFilesScope files(db);
    ElementToList(db, n, options, list);
    std::string text;
    for (const std::string& line : list.Lines()) text += line + "\r\n";
    return text;
  } catch (const std::exception& e) {
    ReportException("Error converting element to text", &e);
  }
  return {};
}

bool IsElementText(const std::string& text) {
  return text.find("Begin ElementInfo #") != std::string::npos && text.find("End Element #") != std::string::npos &&
         text.find("ParentTitle=") != std::string::npos;
}

bool BeginsWithElement(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos && text.compare(start, 15, "Begin Element #") == 0;
}

bool ReadElementText(const std::string& text, TTransferredElement& element) {
  std::istringstream in(text);
  std::string fault;
  if (!ReadElementBlock(in, element, fault)) return false;
  if (!fault.empty()) ReportError(fault);
  return element.hasRecord || element.componentsAt != std::string::npos;
}

namespace {

// The largest element number of another collection the renumbering lists take.
constexpr std::int32_t kLargestRenumberedElement = 1 << 24;

// Element n's components deleted (their registry uses released), the data left empty
// for the element.
void ClearComponents(TComponentData& data, std::int32_t n) {
  data.LoadElement(n);
  for (int i = data.ComponentCount(); i >= 1; --i) DeleteComponent(data, i);
  data.DisposeComponents();
  data.SetElementNumber(n);
}

// Holds one more use of every member element n's components name, from construction to
// destruction. A list that names the element's own files (its look saved to a template
// file, its own copy pasted back) finds them still there while the old components let go
// of theirs; a member no new component takes is released when the hold ends.
class TMemberHold {
 public:
  TMemberHold(TDatabase& db, std::int32_t n) : held_(db) {
    held_.LoadElement(n);
    for (int i = 1; i <= held_.ComponentCount(); ++i) RegisterComponentUsers(held_, i);
  }
  ~TMemberHold() {
    for (int i = 1; i <= held_.ComponentCount(); ++i) UnregisterComponentUsers(held_, i);
    held_.DisposeComponents();
  }
  TMemberHold(const TMemberHold&) = delete;
  TMemberHold& operator=(const TMemberHold&) = delete;

 private:
  TComponentData held_;
};

// Element n's components replaced by those the list names from `pos`, and stored.
void ReplaceComponents(TDatabase& db, std::int32_t n, const std::vector<std::string>& lines, std::size_t pos,
                       const TComponentReadContext& context) {
  TMemberHold hold(db, n);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ClearComponents(data, n);
  LoadComponentsFromList(data, lines, pos, context);
  data.SetModified();
  data.Save(n);
}

}  // namespace

bool ReplaceComponentsFromText(TDatabase& db, std::int32_t n, const TTransferredElement& e, bool keepTask,
                               std::string* fault) {
  if (e.componentsAt == std::string::npos) return false;
  TQuietRegistries quiet;
  TComponentReadContext context;
  context.keepTask = keepTask;
  context.sameCollection = e.sourcePath == db.CollectionPath();
  // Files named by a pasted text come from the collection that wrote it or from this one,
  // never from anywhere else on the disk.
  std::error_code ec;
  if (!e.sourcePath.empty() && fs::is_regular_file(e.sourcePath + ".Kno", ec)) context.fileRoots.push_back(e.sourcePath);
  context.fileRoots.push_back(db.CollectionPath());
  if (fault != nullptr) {
    *fault = ComponentListFault(db, e.lines, e.componentsAt, context);
    if (!fault->empty()) return false;
  }
  ReplaceComponents(db, n, e.lines, e.componentsAt, context);
  return true;
}

bool ReplaceComponentsFromTemplateFile(TDatabase& db, std::int32_t n, const std::string& file, std::string& fault) {
  fault.clear();
  std::vector<std::string> lines;
  if (!ReadTemplateFileLines(file, lines)) {
    fault = "Error loading template from a text file\r\n" + file;
    return false;
  }
  const TComponentReadContext context = TemplateFileContext(db, file);
  // A file without a component part is no template: the element keeps its components.
  // Faults inside the part are reported as they are read, and what reads is loaded.
  const bool hasPart = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    std::string key, value;
    SplitKeyValue(line, key, value);
    return UpperCase(key) == "COMPONENTNO";
  });
  if (!hasPart) {
    fault = ComponentListFault(db, lines, 0, context);
    return false;
  }
  TQuietRegistries quiet;
  ReplaceComponents(db, n, lines, 0, context);
  return true;
}

bool FillElementFromText(TDatabase& db, std::int32_t n, const TTransferredElement& e) {
  try {
    if (n < 1 || n > db.GetElementCount() || db.IsDeleted(n)) return false;
    // The element's learning data, history, components and title: one store operation.
    TStoreOperation operation;
    TCollectionFilesScope files(db);
    if (e.hasRecord) {
      // The element is emptied first: a new item memorized when it was added is taken out
      // of the final drill and lets go of its own history, so that its learning data and
      // history are the text's alone.
      if (db.GetElementStatus(n) == esMemorized) {
        if (TQueue* drill = db.DrillQueue()) drill->RemoveElement(n);
        db.DeleteElementHistory(n);
      }
      TItemInfo r = e.record;
      IntegrateElementData(db, n, r, ImportedLastDay(db, e, r, n));
      SaveImportedHistory(db, e, n);
    }
    // Element data from another collection brings its files into new slots here: the
    // links of its HTML texts to its own slots and to its own element number are
    // rewritten to the new ones, and links to elements that did not come along lose
    // their target, which in this collection would be some other element. Within one
    // collection (or from a text that does not say where it came from) every link is
    // kept as it is.
    std::unique_ptr<TImportRenumberingScope> renumbering;
    if (!e.sourcePath.empty() && e.sourcePath != db.CollectionPath()) {
      renumbering = std::make_unique<TImportRenumberingScope>();
      if (e.source > 0 && e.source <= kLargestRenumberedElement) renumbering->Lists().elements.SetElement(e.source, n);
    }
    // The element is made of the text alone: a template it was given when it was added
    // would lay its own rectangles over the pasted components.
    db.SetTemplate(n, 0);
    ReplaceComponentsFromText(db, n, e, false);
    if (renumbering) db.RelinkImportedHtml();
    if (!e.title.empty()) db.SetTitleText(n, e.title);
    return true;
  } catch (const std::exception& ex) {
    ReportException("Error parsing text with element data", &ex);
  }
  return false;
}

}  // namespace qv
