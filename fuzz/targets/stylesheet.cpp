// A stylesheet as the stylesheet editor reads it: the rule of every item cut out, its
// sample read, the rule written back into the file and deleted from it.
#include <string>

#include "foundation/stylesheets.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(stylesheet) {
  using namespace qv::fuzz;
  const std::string css(Bytes(data, size));
  const std::string path = (ScratchFolder() / "fuzz.css").string();
  for (std::string_view item : qv::kStyleItems) {
    const std::string selector = qv::StyleSelector(item);
    std::string rule = qv::ExtractStyleRule(css, selector);
    QV_FUZZ_CHECK(rule.size() <= css.size(), "a rule longer than the stylesheet");
    const qv::TStyleSample sample = qv::StyleSampleOfRule(rule, selector);
    for (const char* name : {"color", "background-color", "font-family", "font-size", "font-weight"})
      qv::ExtractStyleProperty(rule, name);
    // Saved into the file and read again: the rule found is the one written. Every copy
    // of the old rule's text is replaced, so the file grows by the new rule at most once
    // per copy.
    const std::string old = qv::ExtractStyleRule(css, selector);
    const std::size_t written = qv::StyleRuleText(selector, sample).size();
    WriteFile(path, css);
    if (qv::SaveStyleRule(path, selector, sample)) {
      const std::string saved = ReadFile(path);
      const std::size_t copies = old.empty() ? 1 : css.size() / old.size();
      QV_FUZZ_CHECK(saved.size() <= css.size() + copies * written + 2,
                    "the saved stylesheet grew beyond its rules: " + std::string(item) + " from " +
                        std::to_string(css.size()) + " to " + std::to_string(saved.size()) + " bytes");
      QV_FUZZ_CHECK(!qv::ExtractStyleRule(saved, selector).empty(), "the saved rule is not found again");
      qv::DeleteStyleRule(path, selector);
    }
  }
  return 0;
}
