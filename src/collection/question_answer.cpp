// The question and answer texts of one element, read and written through its components.
#include "collection/commits.h"
#include "collection/database.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"

namespace qv {

namespace {

// The range test comes first, so IsDeleted is asked only about numbers from 1 to the element
// count: of 10 elements, 0 and 11 stop before it.
bool Live(TDatabase& db, std::int32_t n) { return n >= 1 && n <= db.GetElementCount() && !db.IsDeleted(n); }

}  // namespace

void TDatabase::GetQuestionAndAnswer(std::int32_t n, std::u16string& question, std::u16string& answer) {
  // Cleared before the checks, so a deleted element or one without components gives two empty
  // texts, not the caller's old ones.
  question.clear();
  answer.clear();
  if (!Live(*this, n)) return;
  TComponentData own(*this), templ(*this), merged(*this);
  TDisposeOnExit a(own), b(templ), c(merged);
  MergeComponentData(n, own, templ, merged);
  if (merged.ComponentCount() > 0) ExtractQuestionAndAnswer(merged, question, answer);
}

void TDatabase::SetQuestionAndAnswer(std::int32_t n, const std::u16string& question, const std::u16string& answer) {
  if (!Live(*this, n)) return;
  const bool shown = CommitServices().DisplayedElement() == n;
  if (shown) CommitServices().RefreshElement();
  {
    // The inner block ends the life of all three sets before the second refresh.
    TComponentData own(*this), templ(*this), merged(*this);
    TDisposeOnExit a(own), b(templ), c(merged);
    MergeComponentData(n, own, templ, merged);
    if (merged.ComponentCount() > 0) {
      // Needs the `qv::`: inside the member the bare name finds the member itself, which hides the
      // free function.
      qv::SetQuestionAndAnswer(merged, question, answer);
      merged.Save(n);
    }
  }
  if (shown) CommitServices().RefreshElement();
}

}  // namespace qv
