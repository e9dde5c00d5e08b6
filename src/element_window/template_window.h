// The template window: an element window that edits a member of the template registry
// instead of an element. The template registry window embeds it beside its member list;
// every editing command of the element window works on the template's components, and
// saving writes them as the template's record of compon.dat. The window shows no element,
// takes no part in learning and never freezes its drawing.
#pragma once

#include <cstdint>

#include "element_window/element_window.h"

namespace qv {

class TRegistry;

class TTemplateElWind final : public TElWind {
 public:
  TTemplateElWind(TDatabase& db, TElementWindowView& view);
  ~TTemplateElWind() override;

  // The template member being edited; 0 when none.
  std::int32_t EditedTemplate() const { return member_; }
  // Saves the template edited so far and shows member n for editing. Failure: "Error
  // loading template #" + n (false). The member shown already, its record unwritten
  // since the window read or wrote it, keeps its components and its mode.
  bool EditTemplate(std::int32_t n);

  bool IsTemplateWindow() const override { return true; }
  bool ShowsComponents() const override { return member_ != 0; }
  // The template's element type: the member's format byte.
  TElementType GetElementType() override;
  // Stores the editors into the component data and saves it as the template's record.
  void SaveElement() override;
  // Saves the template and shows it again from its record, in the same element mode.
  void RefreshElement() override;
  void SetElementType(TElementType type, bool confirm) override;
  // A template has no template of its own: its template commands are all off.
  void UpdateTemplateMenu(TTemplateMenuState& state) override;
  // A template is never merged with another.
  void ImposeTemplate() override {}

  // The stored record of the edited template, loaded into `data`; and `data` saved as
  // that record (commands that rebuild the components from what is stored).
  void LoadStored(TComponentData& data);
  void SaveStored(TComponentData& data);

 private:
  TRegistry& Templates() const;
  // Loads the record of the edited member and shows its components in the mode.
  void LoadTemplate(std::uint8_t mode);

  std::int32_t member_ = 0;
  // The count of template records written when the window last read or wrote its own.
  std::uint64_t seenWrites_ = 0;
};

}  // namespace qv
