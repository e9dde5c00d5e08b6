// Navigation: the tree moves of the navigation bar and the "Go to" menu, the element
// history behind Back, Forward and History, the links to the contents and ancestors
// windows, and the navigation bar's caption, menu and level rules.
#include <exception>
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_history.h"
#include "element_window/element_window.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"

namespace qv {

// ---- Tree moves ---------------------------------------------------------------------------------------

std::int32_t TElWind::NavigationTarget(TNavigationMove move) {
  switch (move) {
    case TNavigationMove::First: return 1;
    case TNavigationMove::Last: return db_.GetLastDescendant(1);
    default: break;
  }
  if (displayed_ == 0) return 0;
  switch (move) {
    case TNavigationMove::Previous: return db_.GetPreviousElement(displayed_);
    case TNavigationMove::Parent: return displayed_ == 1 ? 1 : db_.GetParent(displayed_);
    case TNavigationMove::Next: return db_.GetNextElement(displayed_);
    default: return 0;
  }
}

void TElWind::NavigationButtonClick(TNavigationMove move) {
  if (!db_.CollectionOpen()) return;
  try {
    const std::int32_t target = NavigationTarget(move);
    if (target != 0 && target != displayed_) GoToElement(target);
  } catch (const std::exception& e) {
    ReportException("Error moving in the knowledge tree", &e);
  }
}

// ---- The element history ---------------------------------------------------------------------------------

THistory* TElWind::History() {
  if (!db_.CollectionOpen()) return nullptr;
  const std::string file = db_.CollectionFile("info/history.sub");
  if (history_ && historyFile_ == file) return history_.get();
  // Another collection is open: the old list is already on its disk and stays as it was.
  if (history_) history_->Abandon();
  history_.reset();
  historyFile_.clear();
  if (file.empty()) return nullptr;
  history_ = std::make_unique<THistory>(file);
  historyFile_ = file;
  return history_.get();
}

void TElWind::CloseHistory() {
  // Letting it go puts the forward entries back in front, on the collection's disk; after
  // the collection has closed nothing more is written there.
  if (history_ && !db_.CollectionOpen()) history_->Abandon();
  history_.reset();
  historyFile_.clear();
  UpdateHistoryButtons();
}

void TElWind::AddToHistory(std::int32_t element) {
  if (element == 0) return;
  if (THistory* history = History()) history->AddElement(element);
  UpdateHistoryButtons();
}

void TElWind::UpdateHistoryButtons() {
  const THistory* history = db_.CollectionOpen() ? History() : nullptr;
  const bool back = history && history->BackCount() > 0;
  const bool forward = history && history->ForwardCount() > 0;
  view_.SetButtonEnabled(TElWindButton::BackButton, back);
  view_.SetButtonEnabled(TElWindButton::ForwardButton, forward);
  view_.SetButtonEnabled(TElWindButton::HistoryButton, back || forward);
}

void TElWind::EnterFromHistory(std::int32_t n) {
  // Going back and forward records nothing new in the history.
  NewElement(n, emPresentation, 0);
}

void TElWind::StepThroughHistory(bool back) {
  std::int32_t found = 0;
  if (THistory* history = History()) {
    const auto step = [&] { return back ? history->GoBack(displayed_) : history->GoAhead(); };
    for (std::int32_t n = step(); n != 0; n = step())
      if (n != displayed_ && !db_.IsDeleted(n)) {
        found = n;
        break;
      }
  }
  // The buttons follow once the element is in: disabling the Back button while an edited
  // text still had the keys left the window undrawn after going back to an element
  // without components.
  if (found != 0) EnterFromHistory(found);
  UpdateHistoryButtons();
}

void TElWind::BackButtonClick() {
  try {
    // An HTML component that followed a link goes back to its own page first.
    if (services_.backtrackWebPage && services_.backtrackWebPage()) return;
    StepThroughHistory(true);
  } catch (const std::exception& e) {
    ReportException("Error going back in the element history", &e);
  }
}

void TElWind::ForwardButtonClick() {
  try {
    StepThroughHistory(false);
  } catch (const std::exception& e) {
    ReportException("Error going forward in the element history", &e);
  }
}

void TElWind::HistoryButtonClick() {
  AddToHistory(displayed_);
  if (services_.openHistoryBrowser) services_.openHistoryBrowser();
}

// ---- The contents and ancestors windows -------------------------------------------------------------------

void TElWind::ContentsClick() { ShowInContents(true); }

void TElWind::ShowInContents(bool makeVisible) {
  try {
    const std::string newest = services_.newestLayoutName ? services_.newestLayoutName() : std::string();
    if (newest != "Browser" && services_.saveLayout) services_.saveLayout("Last used");
    CommitPendingRepetition(false);
    if (services_.contentsWindowShown && !services_.contentsWindowShown() && services_.applyLayout)
      services_.applyLayout("Contents");
    if (makeVisible && displayed_ != 0 && services_.selectInContents) services_.selectInContents(displayed_);
    if (services_.contentsToFront) services_.contentsToFront();
  } catch (const std::exception& e) {
    ReportException("Error executing ContentsClick", &e);
  }
}

void TElWind::MIPathClick() {
  if (displayed_ != 0 && services_.openAncestors) services_.openAncestors(displayed_);
}

void TElWind::SynchButtonClick(bool down) {
  synchButton_ = down;
  view_.SetButtonDown(TElWindButton::SynchButton, down);
  if (down && displayed_ != 0 && services_.makeVisibleInContents) services_.makeVisibleInContents(displayed_);
}

void TElWind::MIBrowseBranchClick() {
  if (displayed_ == 0) return;
  if (services_.selectInContents) services_.selectInContents(displayed_);
  if (services_.browseBranch) services_.browseBranch();
}

// ---- Caption, menu and the level -------------------------------------------------------------------------

// The window's frame is made anew when its caption comes or goes; the activation it loses
// and gets back meanwhile neither stores nor leaves the element (a running script goes on).
void TElWind::RestoreCaptionAndMenu() {
  CollectionOptions().hideNavigation = false;
  if (navigationShown_) return;
  navigationShown_ = true;
  bool changed = false;
  LockDeactivation(true, changed);
  view_.SetPartVisible(TElWindPart::NavigationBar, true);
  view_.SetCaptionBarShown(true);
  if (services_.applyDefaultLayout) services_.applyDefaultLayout();
  UnlockDeactivation(changed);
  SetDefaultFocus();
  if (services_.mainFormHidden && services_.mainFormHidden()) view_.SetMainMenuShown(true);
}

void TElWind::HideNavigation() {
  bool changed = false;
  LockDeactivation(true, changed);
  view_.SetCaptionBarShown(false);
  view_.SetMainMenuShown(false);
  CollectionOptions().hideNavigation = true;
  navigationShown_ = false;
  view_.SetPartVisible(TElWindPart::NavigationBar, false);
  if (services_.applyDefaultLayout) services_.applyDefaultLayout();
  UnlockDeactivation(changed);
}

void TElWind::ApplyLevelToNavigationBar() {
  UpdateHistoryButtons();
  const std::uint8_t level = Settings().level;
  view_.SetSearchDropDown(level == 3);
  for (TElWindButton button :
       {TElWindButton::HomeB, TElWindButton::EndB, TElWindButton::SynchButton, TElWindButton::InstantTranslation,
        TElWindButton::InstantTranscription, TElWindButton::Hyperlink, TElWindButton::PasteArticle,
        TElWindButton::ExtractButton, TElWindButton::ClozeButton, TElWindButton::MailButton, TElWindButton::FindBtn})
    view_.SetButtonVisible(button, level > 0);
}

}  // namespace qv
