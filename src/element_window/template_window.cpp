// The template window (template_window.h).
#include "element_window/template_window.h"

#include <stdexcept>
#include <string>

#include "collection/database.h"
#include "element_window/component_commands.h"
#include "foundation/access_mode.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "foundation/store_journal.h"

namespace qv {

TTemplateElWind::TTemplateElWind(TDatabase& db, TElementWindowView& view) : TElWind(db, view, false) {}

TTemplateElWind::~TTemplateElWind() {
  try {
    // The controls go while the window they call back is still whole.
    DestroyComponents();
  } catch (...) {
    ReportError("Error destroying components");
  }
}

TRegistry& TTemplateElWind::Templates() const {
  TRegistry* templates = Database().GetRegistry(rkTemplate);
  if (templates == nullptr) throw std::runtime_error("No template registry");
  return *templates;
}

bool TTemplateElWind::EditTemplate(std::int32_t n) {
  // The registry window shows its member again whenever it is activated, and that may
  // come while a command of this window waits (for the answer to a question, for a
  // script's result): the components that command works on stay. Only a record written
  // elsewhere meanwhile (an element saved into its template) is read again.
  if (n != 0 && n == member_ && seenWrites_ == TemplateRecordWrites()) {
    SetCaption(Templates().GetMemberText(member_));
    return true;
  }
  TElementWindowView& view = View();
  view.SetPartVisible(TElWindPart::NavigationBar, false);
  view.SetPartVisible(TElWindPart::LearningBar, false);
  view.SetCaptionBarShown(false);
  view.SetHourglass(true);
  bool loaded = false;
  try {
    // The template edited so far is written back before another is shown.
    SaveElement();
    DestroyComponents();
    member_ = 0;
    TRegistry& templates = Templates();
    if (n < 1 || n > templates.GetMemberCount()) throw std::out_of_range("No such member");
    member_ = n;
    LoadTemplate(emPresentation);
    loaded = true;
  } catch (const std::exception& e) {
    member_ = 0;
    ReportException("Error loading template #" + std::to_string(n), &e);
  }
  view.SetHourglass(false);
  return loaded;
}

void TTemplateElWind::LoadTemplate(std::uint8_t mode) {
  TComponentData& data = ComponentData();
  LoadStored(data);
  seenWrites_ = TemplateRecordWrites();
  data.ClearModified();
  SetModified(0);
  SetCaption(Templates().GetMemberText(member_));
  Components().ApplyElementParameters(data, false);
  // The components are made in the mode the window is in, then shown in the one asked.
  Components().CreateComponents();
  if (Services().openPlayers) Services().openPlayers();
  SetElementMode(mode);
}

void TTemplateElWind::LoadStored(TComponentData& data) {
  std::int32_t position = Templates().GetFilespaceSlot(member_);
  data.LoadComponentData(0, "", position);
  data.SetElementNumber(0);
}

void TTemplateElWind::SaveStored(TComponentData& data) {
  data.SetElementNumber(0);
  data.SetModified();
  data.SaveAsTemplate(member_);
}

void TTemplateElWind::SaveElement() {
  TStoreOperation operation;
  if (AccessMode() != amFull || member_ == 0) return;
  try {
    // What the open editors hold belongs to the template being saved.
    SaveEditors();
    TComponentData& data = ComponentData();
    if (!data.IsModified() && ModifiedFlags() == 0) return;
    // A member deleted meanwhile has no record to write into.
    TRegistry& templates = Templates();
    if (member_ > templates.GetMemberCount() || templates.IsDeleted(member_)) return;
    SaveStored(data);
    // A failed store keeps the data modified, so that the next save tries again.
    if (!data.IsModified()) {
      SetModified(0);
      seenWrites_ = TemplateRecordWrites();
    }
  } catch (const std::exception& e) {
    ReportException("Cannot save template #" + std::to_string(member_), &e);
  }
}

void TTemplateElWind::RefreshElement() {
  if (member_ == 0) return;
  try {
    const std::uint8_t mode = ElementMode();
    SaveElement();
    DestroyComponents();
    LoadTemplate(mode);
  } catch (const std::exception& e) {
    ReportException("Error refreshing template #" + std::to_string(member_), &e);
  }
}

TElementType TTemplateElWind::GetElementType() {
  if (member_ == 0) return etNeutral;
  return static_cast<TElementType>(Templates().GetMemberFormat(member_));
}

void TTemplateElWind::SetElementType(TElementType type, bool) {
  if (member_ == 0 || AccessMode() != amFull) return;
  try {
    Templates().SetMemberFormat(member_, static_cast<std::uint8_t>(type));
  } catch (const std::exception& e) {
    ReportException("Cannot change the template's element type", &e);
  }
}

void TTemplateElWind::UpdateTemplateMenu(TTemplateMenuState& state) {
  state = TTemplateMenuState{};
  state.templateCommands = false;
}

}  // namespace qv
