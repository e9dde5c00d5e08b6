// The element window's own state and the display of an element: entering, activating,
// storing, saving and refreshing it, the modified flags, the locks, the learning buttons
// and the access mode.
#include "element_window/element_window.h"

#include "element_window/html_view.h"
#include "element_window/image_download.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "foundation/damage_reports.h"
#include "foundation/access_mode.h"
#include "foundation/store_journal.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/pending_repetition.h"
#include "element_window/element_history.h"
#include "element_window/element_players.h"
#include "element_window/image_zoom.h"
#include "element_window/references.h"
#include "element_window/element_scripts.h"
#include "element_window/translation.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "registries/component_copies.h"
#include "registries/registry.h"
#include "registries/templates.h"
#include "foundation/settings.h"

namespace qv {

namespace {

std::string Num(long long n) { return std::to_string(n); }

// The font members that the data's Text, Spell, Sound and HTML components take, one entry
// per component (0 left out).
std::vector<std::int32_t> FontMembers(const TComponentData& data) {
  std::vector<std::int32_t> fonts;
  for (int c = 1; c <= data.ComponentCount(); ++c) {
    const std::uint8_t type = data.GetComponentType(c);
    if (type != ctText && type != ctSpell && type != ctSound && type != ctHTML) continue;
    if (const std::int32_t font = data.GetFontMember(c); font != 0) fonts.push_back(font);
  }
  return fonts;
}

void AddFontUses(TDatabase& db, const std::vector<std::int32_t>& fonts, std::int32_t element, bool join) {
  TRegistry* registry = db.GetRegistry(rkFont);
  if (registry == nullptr) return;
  for (std::int32_t font : fonts) {
    std::int32_t member = font;
    if (join) registry->AddMemberUser(member, element);
    else registry->RemoveMemberUser(member, element);
  }
}

}  // namespace

// Scaled component coordinates are ten-thousandths of the scroll box's client area: the
// paint box the view shows.
class TElWind::TViewMetrics final : public TScrollBoxMetrics {
 public:
  explicit TViewMetrics(TElementWindowView& view) : view_(view) {}
  int ClientWidth() override { return view_.PaintBoxWidth(); }
  int ClientHeight() override { return view_.PaintBoxHeight(); }

 private:
  TElementWindowView& view_;
};

TElWind::TElWind(TDatabase& db, TElementWindowView& view, bool programWindow)
    : db_(db),
      view_(view),
      componentData_(std::make_unique<TComponentData>(db)),
      components_(std::make_unique<TComponentWindows>(*this)),
      metrics_(std::make_unique<TViewMetrics>(view)) {
  if (programWindow) {
    previousMetrics_ = InstallScrollBoxMetrics(metrics_.get());
    SetLearning(lmNone, lsNone);
    // A view's wait for its document checks that this window still shows its element.
    HtmlLoadWatch() = {[this] { return displayed_; }, [this](std::int32_t n) { return db_.DescribeElement(n); }};
    watchesHtmlLoads_ = true;
  } else {
    componentData_->SetMetrics(metrics_.get());
  }
  view_.ShowPage(TLearningBarPage::Display);
  services_.filterSource = [this] { FilterSource(); };
  InstallScripts();
  players_ = std::make_unique<TElementPlayers>(*this);
  imageZoom_ = std::make_unique<TImageZoom>(*this);
  translation_ = std::make_unique<TElementTranslation>(*this, view_);
}

TElWind::~TElWind() {
  try {
    if (displayed_ != 0 && !deactivationLock_) {
      components_->DestroyComponents();
      displayed_ = 0;
    }
  } catch (...) {
    // Freeing the components reports its own failure; this is what is left of letting go.
    ReportError("Cannot destroy topic");
  }
  // The controls go while the window they call back is still whole.
  components_.reset();
  // A history whose collection has closed is already on that collection's disk.
  if (history_ && !db_.CollectionOpen()) history_->Abandon();
  if (&ScrollBoxMetrics() == metrics_.get()) InstallScrollBoxMetrics(previousMetrics_);
  if (watchesHtmlLoads_) HtmlLoadWatch() = {};
}

std::uint8_t TElWind::LearningMode() const { return qv::LearningMode(); }
std::uint8_t TElWind::LearningStage() const { return qv::LearningStage(); }

void TElWind::SetLearning(std::uint8_t mode, std::uint8_t stage) {
  qv::SetLearningMode(mode);
  qv::SetLearningStage(static_cast<TLearningStage>(stage));
}

void TElWind::SetCaption(const std::u16string& caption) {
  caption_ = caption;
  view_.SetCaption(caption);
}

// ---- Entering an element --------------------------------------------------------------------------

void TElWind::NewElement(std::int32_t n, std::uint8_t mode, std::int32_t origin) {
  // A template window shows its template only: tree moves and links lead nowhere there.
  // While a view waits for its document, the element shown stays.
  if (n == 0 || IsTemplateWindow() || HtmlLoadWaiting()) return;
  try {
    const std::int32_t count = db_.GetElementCount();
    if (n < 0 || n > count) {
      // In a collection found damaged at its open, that damage was said then.
      if (FirstDamageReport())
        ReportError("Element beyond the end of the collection\r\nElement: " + Num(n) + "\r\n" + "Last element: " +
                    Num(count));
      return;
    }
    if (deactivationLock_) {
      ReportBug("Deactivation locked at NewElement call");
      deactivationLock_ = false;
    }
    linkCursor_ = false;
    if (services_.closeElementDialogs) RunReportedStep("Error closing dialogs", [&] { services_.closeElementDialogs(); });
    // A deleted element is never shown: the next element in tree order takes its place.
    while (n != 0 && db_.IsDeleted(n)) n = db_.GetNextElement(n);
    CommitPendingRepetition(false);
    grade_ = kNoGradeGiven;
    // What the element was in the middle of ends, also when the same element is shown
    // again: a script's test and its wait for the grade, a zoom or trim of a picture (whose
    // next click would crop whatever picture has that number), the reference text.
    scripts_->Exercise().ClearForNewElement();
    imageZoom_->Reset();
    referenceText_.clear();
    view_.SetDefaultButton(TElWindButton::Learn);
    view_.RestoreIfMinimized();
    elementMode_ = mode;
    if (n != 0 && n == displayed_) {
      // A multiple-choice test starts again: the responses revealed before are hidden (a
      // cropped picture keeps its own frame).
      for (int k = 1; k <= componentData_->ComponentCount(); ++k) {
        const std::uint8_t marker = components_->FrameMarker(k);
        if (marker == kFrameMarkerRed || marker == kFrameMarkerBlue) components_->SetFrameMarker(k, 0);
      }
      if (mode != emPresentation) SetElementMode(mode);
      SetDefaultFocus();
      view_.Post(UM_AUTOPLAY, n);
      return;
    }
    TUpdateLockScope lock(*this);
    ScriptsElementChanged();
    AddToHistory(origin);
    StoreElement();
    LeaveDownloadedImages();
    sourceView_ = false;
    keepSelectionAtReturn_ = false;
    displayed_ = n;
    if (n == 0) {
      // Nothing follows the deleted element: the window shows no element at all.
      components_->DestroyComponents();
      componentData_->ResetParameters(true);
      SetCaption(u"");
      UpdateLearningButtons();
    }
    ActivateElement(false);
    if (n != 0) RenewSourceLinkHint(*this);
    if (n != 0 && services_.showAncestors) services_.showAncestors(n);
    if (n != 0 && synchButton_ && services_.makeVisibleInContents) services_.makeVisibleInContents(n);
    SetElementMode(mode);
    imageZoom_->ClearFullPictureMargins();
  } catch (const std::exception& e) {
    ReportException("Error entering element " + db_.DescribeElement(n), &e);
  }
}

void TElWind::GoToElement(std::int32_t n) { NewElement(n, emPresentation, displayed_); }

void TElWind::ActivateElement(bool newElement) {
  if (!db_.CollectionOpen()) return;
  if (deactivationLock_ || displayed_ == 0 || activating_) return;
  activated_ = true;
  if (db_.IsDeleted(displayed_)) return;
  activating_ = true;
  view_.SetHourglass(true);
  try {
    const bool entered = displayed_ != components_->LastLoadedElement();
    if (newElement) elementMode_ = emPresentation;
    components_->LoadElementComponents();
    if (services_.showElementData) services_.showElementData(displayed_);
    if (!CollectionOptions().blockPlayers && services_.openPlayers) services_.openPlayers();
    UpdateTranslationButtons();
    UpdateLearningButtons();
    view_.SetComponentMenuOn(componentData_->ComponentCount() > 0);
    if (newElement) SetElementMode(emPresentation);
    view_.Post(UM_SETDEFAULTFOCUS, displayed_);
    if (!std::exchange(keepSelectionAtReturn_, false) && !keepReadPoint_) view_.Post(UM_GOTOREADPOINT, displayed_);
    if (entered) view_.Post(UM_AUTOPLAY, displayed_);
  } catch (const std::exception& e) {
    ReportException("Error activating element", &e);
  }
  activating_ = false;
  view_.SetHourglass(false);
}

// ---- Components -----------------------------------------------------------------------------------

void TElWind::SetComponentStates(std::uint8_t mode) {
  for (int i = 1; i <= componentData_->ComponentCount(); ++i)
    if (componentData_->GetDisplayState(i) != mode) components_->SetComponentState(i, mode);
}

bool TElWind::HasAnswerComponent() const {
  for (int i = 1; i <= componentData_->ComponentCount(); ++i)
    if (componentData_->IsAnswerComponent(i)) return true;
  return false;
}

// ---- What the component windows ask of the window -----------------------------------------------

// The element menu pops up on a right click above the Beginner level.
bool TElWind::ElementMenuAllowed() const { return Settings().level > 0 || MainMenuHidden(); }

bool TElWind::MainMenuHidden() const {
  return !IsTemplateWindow() && CollectionOptions().hideNavigation && services_.mainFormHidden &&
         services_.mainFormHidden();
}

void TElWind::StopPlayers() {
  if (services_.stopPlayers) services_.stopPlayers();
}

void TElWind::PlayComponent(int n, bool rewind) { players_->PlayComponent(n, rewind); }

bool TElWind::TakeMouseMove(int n, int x, int y, std::uint8_t shift) {
  return (shift & skLeftButton) != 0 && imageZoom_->TrimByDrag(n, x, y);
}

void TElWind::StopScripts() {
  if (services_.terminateScripts) services_.terminateScripts();
}

void TElWind::AdjustTitle(int) { AdjustTitle(); }

void TElWind::DismissElement() { DismissDisplayed(); }

// ---- Mouse and keyboard on the components ----------------------------------------------------------

void TElWind::FormMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift) {
  if (!ShowsComponents()) {
    // Without an element a right click on the window still opens the element menu (its
    // commands on the element are disabled there); nothing else answers.
    if (!IsTemplateWindow() && n == 0 && button == mbRight && !(shift & skCtrl) &&
        (AccessMode() == amFull || MainMenuHidden()) && ElementMenuAllowed())
      ShowElementMenu(x, y);
    return;
  }
  components_->FormMouseDown(n, button, x, y, shift);
}

void TElWind::FormMouseMove(int n, int x, int y, std::uint8_t shift) {
  if (!ShowsComponents() || n == 0) return;
  components_->FormMouseMove(n, x, y, shift);
}

void TElWind::ShadowMouseDown(TMouseButton button, int x, int y, std::uint8_t shift) {
  FormMouseDown(0, button, x, y, shift);
}

void TElWind::DragUpClick() { components_->DragComponents(0, -1); }
void TElWind::DragDownClick() { components_->DragComponents(0, 1); }
void TElWind::DragLeftClick() { components_->DragComponents(-1, 0); }
void TElWind::DragRightClick() { components_->DragComponents(1, 0); }
void TElWind::Tab1Click() { components_->SelectNeighbour(1); }
void TElWind::ShiftTab1Click() { components_->SelectNeighbour(-1); }

void TElWind::RequestReload(bool forget) { components_->RequestReload(forget); }

void TElWind::SetHeldTemplate(std::int32_t n, std::int32_t member) {
  if (n != 0 && n == displayed_) components_->SetTemplate(member);
}

// ---- Storing and saving --------------------------------------------------------------------------

void TElWind::StoreElement() {
  if (deactivationLock_ || displayed_ == 0 || !db_.CollectionOpen()) return;
  view_.SetHourglass(true);
  try {
    if (services_.terminateScripts) services_.terminateScripts();
    if (services_.stopPlayers) services_.stopPlayers();
    activated_ = false;
    SaveElement();
  } catch (...) {
    // Leaving an element goes on whatever the store met; SaveElement reported its own.
  }
  view_.SetHourglass(false);
}

void TElWind::StoreAndReleaseElement() {
  StoreElement();
  if (displayed_ == 0) return;
  LeaveDownloadedImages();
  try {
    components_->DestroyComponents();
    componentData_->ResetParameters(true);
  } catch (...) {
    ReportError("Error destroying components");
  }
  displayed_ = 0;
  SetCaption(u"");
}

// The pictures fetched for the element's download dialog stay while the element is shown,
// also when the window merely loses the activation (a question box, another window of the
// program), and go when the element is left.
void TElWind::LeaveDownloadedImages() {
  try {
    DeleteDownloadedImages(*this);
  } catch (...) {
    // Leaving the element goes on; what could not be deleted stays in the temp folder.
  }
}

void TElWind::SaveElement() {
  if (AccessMode() != amFull || displayed_ == 0) return;
  const std::int32_t n = displayed_;
  try {
    // The texts of the editors, the element's data and its template are stored together.
    TStoreOperation operation;
    // What the open editors hold belongs to the data being saved.
    components_->SaveEditors();
    const bool dataModified = componentData_->IsModified();
    if (!dataModified && modified_ != 0) ReportWarning("ModifyStatus indicates change while ComponentData is unchanged!");
    if (dataModified && modified_ == 0) modified_ = kModifiedOwn;
    if (dataModified && modified_ != 0) {
      // Whether the window's fonts are counted at this save (see below), known before the
      // template may be let go.
      const bool fontsAtSave = components_->Template() != 0;
      if (modified_ & (kModifiedDetached | kModifiedOwnDetach)) {
        db_.SetTemplate(n, 0);
        components_->SetTemplate(0);
        modified_ |= kModifiedOwn;
      }
      TItemInfo record{};
      db_.ReadElementData(n, record);
      if (record.Status == esDeleted) {
        ReportError("Saving data for a deleted element\r\n" + db_.DescribeElement(n));
        return;
      }
      bool hasTemplate = record.Template != 0;
      if (sourceView_) {
        hasTemplate = false;
        modified_ &= static_cast<std::uint8_t>(~kModifiedTemplate);
      }
      if (TemplateUsed() != record.Template)
        ReportError("Wrong template data\r\nTemplateUsed=" + Num(TemplateUsed()) + "\r\n" +
                    "ItemInfo.Template=" + Num(record.Template));
      TComponentData own(db_);
      TComponentData templateData(db_);
      TComponentData merged(db_);
      TDisposeOnExit disposeOwn(own);
      TDisposeOnExit disposeTemplate(templateData);
      TDisposeOnExit disposeMerged(merged);
      db_.MergeComponentData(n, own, templateData, merged);
      // The element counts as a user of the fonts its own stored data holds, and the
      // template of those of the template's layout. A font set in the window of an element
      // shown through its template is counted here (the window's font setter leaves the
      // users alone): the element moves from the fonts its own data held to those it keeps.
      // The new uses join now, the old ones leave once the template holds what it takes, so
      // a font that both hold never passes through no use.
      const std::vector<std::int32_t> leaveFonts = fontsAtSave ? FontMembers(own) : std::vector<std::int32_t>{};
      if (modified_ & kModifiedOwn) {
        if (hasTemplate) {
          ImportTemplate(own, *componentData_, 2);
          // The element's own parameters keep what the window changed of them: the merge
          // carries task, category, read point and hyperlink; an arrangement changed in the
          // window is taken too. The picture is not: the window may show the template's, and
          // the background commands store the element's own (with its use) at once.
          TElementParameters parameters = own.Parameters();
          if (componentData_->Parameters().BackgroundStyle != merged.Parameters().BackgroundStyle)
            parameters.BackgroundStyle = componentData_->Parameters().BackgroundStyle;
          parameters.ChangeMark = componentData_->Parameters().ChangeMark;
          own.SetParameters(parameters);
        } else {
          Merge(own, *componentData_, true);
        }
        own.SetElementNumber(n);
        own.SetModified();
        own.Save(n);
      }
      if (fontsAtSave) AddFontUses(db_, FontMembers(own), n, true);
      if ((modified_ & kModifiedTemplate) && hasTemplate) {
        // The template takes the window's layout: its components as placed, sized,
        // coloured, lettered and styled, the element colour, AutoPlay and scaling. What the
        // components hold stays the template's own: one element's texts, pictures and
        // sounds never become those of every element made with the template. The template
        // keeps its background and its flags too, unless the change is one that skips the
        // source's extras; then the components the element appended are not written either.
        const bool skipExtras = (modified_ & kModifiedTemplateSkip) != 0;
        TComponentData rewritten(db_);
        TDisposeOnExit disposeRewritten(rewritten);
        rewritten.SetParameters(templateData.Parameters());
        Merge(rewritten, *componentData_, false);
        // The copies start their slots afresh: the components the element appended are
        // known from the window's.
        for (int i = 1; i <= rewritten.ComponentCount(); ++i)
          rewritten.GetSlotForUpdate(i)->sExtMark = componentData_->GetSExtMark(i) ? 1 : 0;
        TElementParameters parameters = rewritten.Parameters();
        parameters.BackgroundImage = templateData.Parameters().BackgroundImage;
        parameters.BackgroundStyle = templateData.Parameters().BackgroundStyle;
        if (!skipExtras) parameters.ChangeMark = templateData.Parameters().ChangeMark;
        rewritten.SetParameters(parameters);
        TakeTemplateContents(rewritten, templateData, skipExtras);
        rewritten.SetElementNumber(0);
        // The template joins the members it now holds (its fonts, say) before it leaves
        // those of its old data, so that a member both hold never loses its last use.
        RegisterUsers(rewritten);
        rewritten.SetModified();
        rewritten.SaveAsTemplate(record.Template);
        if (rewritten.IsModified())
          UnregisterUsers(rewritten);
        else
          UnregisterUsers(templateData);
      }
      if (fontsAtSave) AddFontUses(db_, leaveFonts, n, false);
    }
    componentData_->ClearModified();
    modified_ = 0;
  } catch (const std::exception& e) {
    ReportException("Cannot save components at " + db_.DescribeElement(n), &e);
  }
}

void TElWind::SetModified(std::uint8_t flags) {
  try {
    if (flags == 0) {
      componentData_->ClearModified();
      modified_ = 0;
      return;
    }
    if ((modified_ | flags) == modified_) return;
    componentData_->SetModified();
    modified_ |= flags;
    // A parameter of the element is its own data: it is saved with the element's own
    // components whether a template is used or not.
    if (TemplateUsed() == 0 || (flags & kModifiedParameters)) modified_ |= kModifiedOwn;
    TElementParameters parameters = componentData_->Parameters();
    bool parametersChanged = false;
    if (flags & kModifiedOwnDetach) {
      modified_ |= kModifiedOwn;
      parameters.ChangeMark = kTemplateDeleteExtras;
      parametersChanged = true;
    }
    if (flags & kModifiedTemplateSkip) {
      modified_ |= kModifiedTemplate;
      parameters.ChangeMark = kTemplateSkipSourceExtras;
      parametersChanged = true;
    }
    if (parametersChanged) componentData_->SetParameters(parameters);
  } catch (const std::exception& e) {
    ReportException("Error setting modified status of the element", &e);
  }
}

void TElWind::RefreshElement() {
  if (displayed_ == 0) return;
  try {
    SaveElement();
    RequestReload(true);
    const std::uint8_t learningMode = LearningMode();
    const std::int8_t grade = grade_;
    const std::uint8_t mode = elementMode_;
    const std::int32_t n = displayed_;
    displayed_ = 0;
    GoToElement(n);
    qv::SetLearningMode(learningMode);
    grade_ = grade;
    SetElementMode(mode);
  } catch (const std::exception& e) {
    ReportException("Error refreshing element", &e);
  }
}

void TElWind::ServePendingReload() {
  if (!pendingReload_) return;
  pendingReload_ = false;
  if (displayed_ == 0) return;
  ActivateElement(false);
  components_->ReloadComponents(true);
  RefreshElement();
  SetModified(0);
}

TElementType TElWind::GetElementType() { return db_.GetElementType(displayed_); }

// ---- Locks ------------------------------------------------------------------------------------------

bool TElWind::LockDeactivation(bool on, bool& changed) {
  const bool before = deactivationLock_;
  changed = before != on;
  deactivationLock_ = on;
  return before;
}

void TElWind::UnlockDeactivation(bool changed) {
  if (changed) deactivationLock_ = false;
}

// The window has one update lock, kept by its component windows (which freeze the
// drawing while they rebuild); the window adds the hourglass.
void TElWind::LockWindowUpdates(bool on, bool& changed) {
  components_->LockWindowUpdates(on, changed);
  if (changed) view_.SetHourglass(on);
}

void TElWind::RestoreWindowUpdates(bool changed) {
  components_->RestoreWindowUpdates(changed);
  if (changed) view_.SetHourglass(components_->UpdatesLocked());
}

// ---- Buttons, access mode, focus -------------------------------------------------------------

void TElWind::UpdateTranslationButtons() {
  const TCollectionOptions& options = CollectionOptions();
  view_.SetButtonEnabled(TElWindButton::InstantTranslation, db_.GetRegistry(rkTranslation) != nullptr);
  view_.SetButtonEnabled(TElWindButton::InstantTranscription, db_.GetRegistry(rkPhoneticSource) != nullptr);
  view_.SetButtonDown(TElWindButton::InstantTranslation, options.translationOnMouseMove);
  view_.SetButtonDown(TElWindButton::InstantTranscription, options.phoneticOnMouseMove);
}

void TElWind::UpdateLearningButtons() {
  if (displayed_ == 0) {
    // Without an element only learning can start; the commands on the element are off.
    view_.SetButtonEnabled(TElWindButton::Learn, AccessMode() != amRead);
    for (TElWindButton b : {TElWindButton::Commit, TElWindButton::ResetButton, TElWindButton::Dismiss,
                            TElWindButton::Hyperlink})
      view_.SetButtonEnabled(b, false);
    return;
  }
  try {
    TItemInfo record{};
    db_.ReadElementData(displayed_, record);
    const bool write = AccessMode() != amRead;
    view_.SetButtonEnabled(TElWindButton::Learn, write);
    view_.SetButtonEnabled(TElWindButton::Commit, record.Status != esMemorized && write && displayed_ != 1);
    view_.SetButtonEnabled(TElWindButton::ResetButton, record.Status == esMemorized && write);
    view_.SetButtonEnabled(TElWindButton::Dismiss,
                           write && (record.Status != esDismissed || record.Type == etTask));
    view_.SetButtonEnabled(TElWindButton::Hyperlink, componentData_->Parameters().Hyperlink != 0);
  } catch (const std::exception& e) {
    ReportException("Error setting button status", &e);
  }
}

void TElWind::LeaveEditingWithoutFullAccess(TAccessMode access) {
  const TAccessMode before = appliedAccess_;
  appliedAccess_ = access;
  if (access == amFull || displayed_ == 0) return;
  // Only full access stores what the editors hold, and learn or read access would never
  // store what is typed into them: what was edited before the switch is stored under the
  // access it was typed in (unless the collection can no longer be written), and every
  // component leaves editing.
  if (before == amFull && !db_.IsReadOnly()) {
    SetAccessMode(amFull);
    SaveElement();
    SetAccessMode(access);
  }
  for (int i = 1; i <= componentData_->ComponentCount(); ++i)
    if (componentData_->GetDisplayState(i) <= emDragging) components_->SetComponentState(i, emPresentation);
}

void TElWind::ApplyAccessMode() {
  const TAccessMode access = AccessMode();
  const std::uint8_t level = Settings().level;
  // "Hide Navigation" hides the navigation bar and the window's caption.
  navigationShown_ = !CollectionOptions().hideNavigation;
  view_.SetPartVisible(TElWindPart::NavigationBar, navigationShown_);
  view_.SetCaptionBarShown(navigationShown_);
  view_.SetPartVisible(TElWindPart::LearningBar, access != amRead);
  view_.SetPartVisible(TElWindPart::TopicStatus, level > 0);
  // The title says whether the collection can be written.
  view_.SetCaption(caption_);
  view_.SetButtonEnabled(TElWindButton::Learn, access != amRead);
  view_.SetButtonEnabled(TElWindButton::AddNew, access == amFull);
  view_.SetButtonVisible(TElWindButton::AddNew, access == amFull || level > 0);
  for (TElWindButton button : {TElWindButton::Commit, TElWindButton::ResetButton, TElWindButton::Dismiss})
    view_.SetButtonVisible(button, level > 0);
  UpdateLearningButtons();
  ApplyLevelToNavigationBar();
  LeaveEditingWithoutFullAccess(access);
  if (access == amRead && elementMode_ != emPresentation && displayed_ != 0) SetElementMode(emPresentation);
  if (const auto& translationEditor = TranslationWindows().applyAccessMode) translationEditor();
}

void TElWind::SetDefaultFocus() {
  if (!view_.IsActiveAndVisible()) return;
  try {
    // Components that take the focus: texts, spell pads, sounds, RTF and HTML, in editing;
    // a spell pad also while it shows its answer field.
    auto focusable = [this](int n) {
      const std::uint8_t type = componentData_->GetComponentType(n);
      const std::uint8_t state = componentData_->GetDisplayState(n);
      if (!componentData_->IsComponentVisible(n)) return false;
      if (type == ctSpell) return state != emDragging;
      return state == emEditing && (type == ctText || type == ctSound || type == ctRTF || type == ctHTML);
    };
    if (currentComponent_ != 0 && currentComponent_ <= componentData_->ComponentCount() &&
        focusable(currentComponent_) && view_.FocusComponent(currentComponent_))
      return;
    // The component being dragged keeps the keys in its editor.
    if (currentComponent_ != 0 && currentComponent_ <= componentData_->ComponentCount() &&
        componentData_->GetDisplayState(currentComponent_) == emDragging && components_->FocusCurrentComponent())
      return;
    for (int i = 1; i <= componentData_->ComponentCount(); ++i)
      if (focusable(i) && view_.FocusComponent(i)) return;
    SetButtonFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot set default focus", &e);
  }
}

// An open dialog of the program keeps the front: the element window comes up only when
// none of them is open; some of them are brought to front in its place.
void TElWind::BringWindowToFront() {
  const auto open = [this](TProgramWindow window) {
    return services_.programWindowOpen && services_.programWindowOpen(window);
  };
  const auto toFront = [this](TProgramWindow window) {
    if (services_.programWindowToFront) services_.programWindowToFront(window);
  };
  if (open(TProgramWindow::SpellCheck) || open(TProgramWindow::Password) || open(TProgramWindow::TaskManager)) return;
  for (const TProgramWindow window :
       {TProgramWindow::RepetitionSort, TProgramWindow::TextImport, TProgramWindow::Options})
    if (open(window)) {
      toFront(window);
      return;
    }
  if (open(TProgramWindow::Plan)) return;
  for (const TProgramWindow window : {TProgramWindow::MessageBox, TProgramWindow::CategoryWizard})
    if (open(window)) {
      toFront(window);
      return;
    }
  bool changed = false;
  LockDeactivation(true, changed);
  view_.RestoreIfMinimized();
  view_.BringToFront();
  SetDefaultFocus();
  UnlockDeactivation(changed);
}

}  // namespace qv
