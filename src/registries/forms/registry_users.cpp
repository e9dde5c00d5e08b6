// The registry window's lists of users: the elements (or texts, or linked members of the
// other half of a pronunciation pair) that use the highlighted member, the text shown for
// a listed user, going to a user and browsing all users of a member or of the subset.
#include "registries/forms/registry_form.h"
#include "registries/forms/registry_form_helpers.h"

#include <algorithm>
#include <filesystem>

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/member_selections.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/rich_members.h"
#include "registries/web_members.h"
#include "registries/word_users.h"

namespace qv {

using registry_form::Full;
using registry_form::S;
using registry_form::TBusy;

// Each item carries its user's number as data, and the other methods read that rather than the
// text. usersIndex_ records the list position the users belong to, so that callers refill the list
// when the highlight has moved.
void TRegistryForm::FillUsers() {
  const std::int32_t index = CurrentIndex();
  users_->clear();
  std::vector<TUserLine> lines;
  registry_->ListUsers(CurrentMember(), lines, false);
  for (const auto& line : lines) {
    auto* item = new QListWidgetItem(QString::fromStdU16String(line.text), users_);
    item->setData(Qt::UserRole, line.user);
  }
  if (users_->count() > 0) users_->setCurrentRow(0);
  usersIndex_ = index;
}

void TRegistryForm::ListUsers() {
  if (NoMemberSelected()) return;
  if (usersIndex_ != CurrentIndex()) FillUsers();
  // Go is the button for the users listed now (Esc gives List its place back).
  if (auto* list = findChild<QPushButton*>("List")) list->setDefault(false);
  accept_->setDefault(false);
  if (auto* go = findChild<QPushButton*>("Go")) go->setDefault(true);
  users_->setFocus();
  const QString line = RegistryMemberLine(*registry_, CurrentMember());
  AddToHistory(line);
  locating_ = true;
  combo_->setEditText(line);
  locating_ = false;
}

// Takes a number of the text registry, whatever kind the window shows: a lexicon window passes a
// text that uses the word. Zero, a number past the count or a deleted text shows an empty view.
void TRegistryForm::ShowTextMember(std::int32_t textMember) {
  try {
    TRegistry* texts = db_.GetRegistry(rkText);
    if (texts == nullptr) return;
    const bool valid = textMember > 0 && textMember <= texts->GetMemberCount() && !texts->IsDeleted(textMember);
    if (!web_) {
      // Without an HTML view the text is only shown.
      std::int32_t m = textMember;
      viewer_->setPlainText(valid ? QString::fromStdU16String(texts->GetMemberText(m)) : QString());
      return;
    }
    // Editing ends before another text is loaded; entering the view or EditTextClick starts it
    // again.
    web_->SetEditing(false);
    if (!valid) {
      std::int32_t none = 0;
      // Loading member 0 empties the view, as ClearViewer does.
      LoadHTMLToBrowser(db_, *texts, *web_, none);
      web_->SetReadOnly(true);
      return;
    }
    const std::uint8_t format = texts->GetMemberFormat(textMember);
    // A plain text's filespace slot is the number of its font member. Other formats pass 0, for
    // which ApplyMemberFont takes the contents font.
    ApplyMemberFont(format == mfAnsiText || format == mfUtf8Text ? texts->GetFilespaceSlot(textMember) : 0);
    web_->SetReadOnly(!Full());
    std::int32_t m = textMember;
    if (format == mfRtf) {
      // The RTF text's plain text; edited, the member becomes an HTML member.
      web_->loadedSlot = 0;
      // Escaped so that a text such as a<b shows as it is and not as markup. This branch does not
      // use LoadHTMLToBrowser, so it sets the view's fields itself.
      web_->SetBody(EscapeHtmlText(texts->GetMemberText(m)));
      web_->shownMember = textMember;
    } else if (format == mfHtml || format == mfAnsiText || format == mfUtf8Text) {
      std::string path;
      // A nonzero result with a path filled in counts as a lost file. The first showing still goes
      // through LoadHTMLToBrowser, a repeated one through ShowTextInWeb. With text 12 lost and 7 a
      // plain text, showing 12, 12, 7, 12 gives load, text, load, load, because 7 resets
      // lostFileSaid_.
      const bool lost = format == mfHtml && MemberFile(db_, *texts, textMember, stSearch, path) != 0 && !path.empty();
      if (lost && lostFileSaid_ == textMember) {
        ShowTextInWeb(*texts, *web_, m);
        web_->shownMember = textMember;
      } else {
        LoadHTMLToBrowser(db_, *texts, *web_, m);
      }
      lostFileSaid_ = lost ? textMember : 0;
    }
    // Loading must not count as an edit: SaveEdits and ShowSelectedUserText write the text back
    // when Modified() is true.
    web_->SetModified(false);
  } catch (const std::exception& e) {
    ReportException("Error updating text object", &e);
  }
}

void TRegistryForm::ShowSelectedUserText() {
  if (users_->count() == 0) return;
  // The text edited so far is saved before another one is shown.
  if (web_ && shownMember_ > 0 && web_->Modified()) SaveWebEdit();
  // With no row selected currentRow() is -1, which is taken as the first row.
  const int row = std::max(users_->currentRow(), 0);
  ShowTextMember(users_->item(row)->data(Qt::UserRole).toInt());
}

void TRegistryForm::ViewLexiconUser(int row) {
  try {
    if (row < 0 || row >= users_->count()) return;
    TRegistry* texts = db_.GetRegistry(rkText);
    std::int32_t text = users_->item(row)->data(Qt::UserRole).toInt();
    // The text may have been deleted since the list was filled, so it is checked again here.
    if (texts == nullptr || texts->IsDeleted(text)) {
      ReportWarning("This text has been deleted");
      return;
    }
    // The text's window is asked for by kind and name, not by member number.
    const std::string name = texts->GetMemberShortText(text);
    if (services_.openAt) services_.openAt(rkText, name);
  } catch (const std::exception&) {
    ReportError("Cannot view text at index #" + std::to_string(row));
  }
}

void TRegistryForm::GoToUserClick() {
  if (NoMemberSelected()) return;
  if (usersIndex_ != CurrentIndex()) {
    FillUsers();
    // A list filled just now starts at its last user, with three users at row 2, while a list
    // already there keeps its selected row.
    if (users_->count() > 0) users_->setCurrentRow(users_->count() - 1);
  }
  if (users_->count() == 0) {
    ReportWarning("No elements associated with the member");
    return;
  }
  const int row = std::max(users_->currentRow(), 0);
  const std::int32_t element = users_->item(row)->data(Qt::UserRole).toInt();
  // The list can be older than a deletion, so the element is checked before the window gives way
  // to it.
  if (db_.IsDeleted(element)) {
    ReportWarning("Element has already been deleted");
    return;
  }
  if (services_.goToElement) services_.goToElement(element);
  close();
}

// Creates the folder when needed. A failure lands in ec instead of being thrown, and the path is
// returned either way.
std::string TRegistryForm::SubsetsFile(const std::string& name) const {
  std::string folder;
  GetSubsetsFolder(db_, folder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder + "/" + name;
}

void TRegistryForm::BrowseCurrent() {
  // Check marks go before the highlighted member, and one mark anywhere in the registry is enough.
  if (std::find(checked_.begin(), checked_.end(), 1) != checked_.end()) {
    BrowseSelectedClick();
    return;
  }
  // The users of the two phonetic kinds are members of the twin registry, not elements, so there
  // is nothing to browse.
  if (NoMemberSelected() || kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription) return;
  if (kind_ == rkLexicon) {
    BrowseWordUsers(CurrentMember());
    return;
  }
  const std::string file = SubsetsFile(registry_->BaseName() + ".sub");
  TQueue users;
  {
    // The block ends the busy state and the progress box before a message or the browser appears.
    TBusy busy(busy_);
    const std::int32_t uses = registry_->GetReferenceCount(CurrentMember());
    registry_detail::TScopedProgress progress("Searching for referring elements",
                                              std::clamp<std::int32_t>(uses, 0, TRegistry::MaxUsers()));
    registry_->GetNoOfUser(CurrentMember(), users, true);
  }
  // Reaching the limit counts as truncated, exactly MaxUsers() users included.
  const bool truncated = users.Count() >= TRegistry::MaxUsers();
  if (users.Count() == 0) {
    std::error_code ec;
    // A file left by an earlier search for this registry would otherwise still list users.
    std::filesystem::remove(file, ec);
    ReportWarning("No elements found");
    return;
  }
  users.SaveToFile(file);
  if (truncated) ReportWarning("Only first " + std::to_string(TRegistry::MaxUsers()) + " will be displayed");
  // The window closes when the browser reports that it took the file; otherwise it stays open.
  if (services_.browseFile &&
      services_.browseFile(file, std::to_string(users.Count()) + " users of " + S(windowTitle())))
    close();
}

void TRegistryForm::BrowseWordUsers(std::int32_t word) {
  // The elements whose texts hold the word.
  const std::string file = SubsetsFile("lexicon.sub");
  {
    TBusy busy(busy_);
    CollectWordUsers(db_, *registry_, word, file);
  }
  // A missing file and an empty one both mean that no element was found.
  if (!FileFound(file) || FileSizeOf(file) == 0) {
    ReportWarning("No elements found");
    return;
  }
  // Each element takes four bytes in the file, so 48 bytes are announced as 12 users.
  const std::string caption = std::to_string(FileSizeOf(file) / 4) + " users of " + S(windowTitle());
  if (services_.browseFile && services_.browseFile(file, caption)) close();
}

// Works on the current subset, so BrowseSelectedClick switches to its extracted members before
// calling this.
void TRegistryForm::BrowseSubsetUsers() {
  const std::string file = SubsetsFile("registry.sub");
  CollectUsersOfMembers(db_, *registry_, file, CapitalizeFirst(registry_->BaseName()));
  UpdateSubsetButtons();
  if (!FileFound(file)) {
    ReportWarning("No elements found");
    return;
  }
  const std::string caption = std::to_string(FileSizeOf(file) / 4) + " users of " + S(windowTitle());
  if (services_.browseFile && services_.browseFile(file, caption)) close();
}

void TRegistryForm::ViewButtonClick() {
  if (NoMemberSelected()) return;
  // An empty list asks for row 0; ViewUser fills the list before it checks the row.
  ViewUser(users_->count() > 0 ? std::max(users_->currentRow(), 0) : 0);
}

// Where the user opens depends on the kind: a word's text and a phonetic member's partner through
// openAt, anything else as an element in the element window. Unlike GoToUserClick, this leaves the
// registry window open.
void TRegistryForm::ViewUser(int row) {
  try {
    if (kind_ == rkLexicon) {
      if (usersIndex_ != CurrentIndex()) FillUsers();
      ViewLexiconUser(row);
      return;
    }
    if (usersIndex_ != CurrentIndex()) {
      FillUsers();
      // FillUsers selects the first row, so the wanted one is selected again.
      if (row < users_->count()) users_->setCurrentRow(row);
    }
    if (row < 0 || row >= users_->count()) {
      ReportWarning(kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription
                        ? "No users associated with the member"
                        : "No elements associated with the member");
      return;
    }
    std::int32_t user = users_->item(row)->data(Qt::UserRole).toInt();
    if (kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription) {
      // The linked member of the other half, in its own window.
      const TRegistryKind twin = kind_ == rkPhoneticSource ? rkPhoneticTranscription : rkPhoneticSource;
      TRegistry* other = db_.GetRegistry(twin);
      // The user's number belongs to the twin registry, so the deletion check has to be made there
      // and not in this window's registry.
      if (!other || other->IsDeleted(user)) {
        ReportWarning("User deleted");
        return;
      }
      if (services_.openAt) services_.openAt(twin, other->GetMemberShortText(user));
      return;
    }
    if (db_.IsDeleted(user)) {
      ReportWarning("Element has already been deleted");
      return;
    }
    // The template being edited is saved before the element window moves to another element.
    if (templateViewer_) templateViewer_->SaveTemplate();
    if (services_.goToElement) services_.goToElement(user);
    accept_->setEnabled(false);
  } catch (const std::exception& e) {
    ReportException("Cannot view member user", &e);
  }
}

}  // namespace qv
