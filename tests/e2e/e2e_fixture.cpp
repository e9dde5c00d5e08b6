#include "e2e_fixture.h"

namespace qv::e2e {

std::string EndToEndTest::AddItemAndTypeQuestion(const std::string& elementWindow, const std::string& question) {
  Focus(elementWindow);
  // Alt+A (Edit: "Add a new &item") and the question typed at once, as a user types on a
  // busy machine: the program is held while they are sent, so that it meets them all
  // before it has even made the item and its question's HTML editor (the first of the
  // session). Every key reaches the question.
  if (kill(program_, SIGSTOP) != 0) return "";
  Xdotool({"key", "alt+a"});
  Xdotool({"type", "--delay", "30", question});
  kill(program_, SIGCONT);
  WaitForProgramIdle();
  // The window shows the new item (its caption names its parent); it is the window the
  // keys went to, not one made anew.
  return WaitForWindow("^Child: ABC of Quelvaron 2006", 60s);
}

// The items of the collection that are not deleted.
std::vector<std::int32_t> Items(TDatabase& db) {
  std::vector<std::int32_t> items;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n) && db.GetElementType(n) == etItem) items.push_back(n);
  return items;
}

std::pair<std::u16string, std::u16string> QuestionAndAnswer(TDatabase& db, std::int32_t item) {
  TComponentData own(db), templ(db), merged(db);
  db.MergeComponentData(item, own, templ, merged);
  TRegistry* texts = db.GetRegistry(rkText);
  std::pair<std::u16string, std::u16string> result;
  if (texts != nullptr) {
    if (std::int32_t q = merged.GetTextMember(1); q > 0) result.first = texts->GetMemberText(q);
    if (std::int32_t a = merged.GetTextMember(2); a > 0) result.second = texts->GetMemberText(a);
  }
  own.DisposeComponents();
  templ.DisposeComponents();
  merged.DisposeComponents();
  return result;
}

std::string EndToEndTest::OpenContents(const std::string& window) {
  // The display gives the focus late: it is waited for.
  Focus(window);
  // On a busy machine the first click can reach the window before it takes input: the
  // button is clicked again while no contents window has come up.
  std::string contents;
  for (int attempt = 0; attempt < 3 && contents.empty(); ++attempt) {
    ClickIn(window, kContentsX, kContentsY);
    contents = WaitForWindow("^Contents: ", 8s);
  }
  return contents;
}

// Grades the shown item Good with `grade`, then Next Repetition, until the end of learning
// is reported; a busy machine may lose a click while the item is shown, so it is tried
// up to three times (grading a graded item again changes nothing). Then closes the report
// and quits the program. False when the report never came.
bool EndToEndTest::GradeGoodThenQuit(const std::string& window, const std::function<void()>& grade) {
  std::string box;
  for (int attempt = 0; attempt < 3 && box.empty(); ++attempt) {
    Focus(window);
    grade();
    Keys("Return");
    box = WaitForWindow("^Information$", 20s);
  }
  if (box.empty()) return false;
  Focus(box);
  Keys("Return");
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  return true;
}

std::string StoredText(TDatabase& db, std::int32_t n) {
  TComponentData data(db);
  std::string text;
  if (data.LoadElement(n) && data.ComponentCount() >= 1) text = GetComponentHTML(data, 1);
  data.DisposeComponents();
  return text;
}

}  // namespace qv::e2e
