// The template menu's commands on the displayed element: applying, replacing, adding,
// detaching and imposing templates, the template flags, template files and the default
// template of a category (component_commands.h).
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/element_window.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_text.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/template_registry.h"
#include "registries/templates.h"

namespace qv {

namespace {

bool FullAccess() { return AccessMode() == amFull; }

}  // namespace

// ---- Templates ----------------------------------------------------------------------------------------------------------

void TElWind::UpdateTemplateMenu(TTemplateMenuState& s) {
  s.viewSourceChecked = InSourceView();
  s.hasTemplate = displayed_ != 0 && db_.GetTemplate(displayed_) != 0;
}

TTemplateMenuState UpdateTemplateMenu(TElWind& w) {
  TTemplateMenuState s;
  w.UpdateTemplateMenu(s);
  return s;
}

namespace {

TTemplateRegistry* Templates(TElWind& w) {
  return dynamic_cast<TTemplateRegistry*>(w.Database().GetRegistry(rkTemplate));
}

std::string TemplateName(TElWind& w, std::int32_t member) {
  TTemplateRegistry* templates = Templates(w);
  if (templates == nullptr || member == 0) return "";
  TRegistryFilesScope scope(templates);
  return WideToUtf8(templates->GetMemberText(member));
}

// The element is shown again from what is stored.
void ShowStored(TElWind& w) {
  w.RequestReload(true);
  w.RefreshElement();
}

}  // namespace

namespace {

// Before a template of another element type is used: the user keeps the element's type,
// takes the template's, or gives up (false).
bool CheckTemplateType(TElWind& w, std::int32_t member) {
  TTemplateRegistry* templates = Templates(w);
  if (templates == nullptr) return true;
  std::uint8_t format = kStandardTemplateFormat;
  {
    TRegistryFilesScope scope(templates);
    format = templates->GetMemberFormat(member);
  }
  TDatabase& db = w.Database();
  const std::int32_t n = w.DisplayedElement();
  const auto type = static_cast<std::uint8_t>(db.GetElementType(n));
  if (format == kStandardTemplateFormat || format == type) return true;
  auto name = [](std::uint8_t t) -> std::string {
    switch (t) {
      case etTopic: return "Topic";
      case etItem: return "Item";
      case etTask: return "Task";
      default: return "Neutral";
    }
  };
  const char choice = MessageBoxes().Choices(
      "Template type differs from the element type\r\n" + db.DescribeElement(n),
      {{'E', "Retain the &element type (" + name(type) + ")"},
       {'T', "Use &template type (" + name(format) + ")"},
       {'C', "&Cancel this operation"}});
  if (choice == 'E') return true;
  if (choice != 'T' || format > etTask) return false;
  w.SetElementType(static_cast<TElementType>(format), true);
  return true;
}

}  // namespace

namespace {

// The template member's stored data; a deleted member (no slot) gives a copy of `own`.
void LoadTemplateData(TDatabase& db, std::int32_t member, const TComponentData& own, TComponentData& into) {
  TRegistry* templates = db.GetRegistry(rkTemplate);
  std::int32_t position = -1;
  if (templates != nullptr && !templates->IsDeleted(member)) {
    TRegistryFilesScope scope(templates);
    position = templates->GetFilespaceSlot(member);
    if (position >= 0) into.LoadComponentData(0, "", position);
  }
  if (position < 0) {
    into.DisposeComponents();
    Merge(into, own, true);
  }
}

// The merge step of LoadTemplate on the displayed element's stored data: 0 replace (the
// template merged with the element's own data, with all the template's parameters,
// becomes its own data, without template marks and flags; the template is recorded),
// 1 apply (the template is recorded), 3 add (copies of all the template's components
// follow the element's own).
void UseTemplate(TElWind& w, std::int32_t member, int mode) {
  RunReportedStep("Cannot use template", [&] {
    TDatabase& db = w.Database();
    const std::int32_t n = w.DisplayedElement();
    if (mode == 1) {
      db.SetTemplate(n, member);
      return;
    }
    if (mode != 0 && mode != 3) return;
    TQuietRegistries quiet;
    TComponentData own(db), templateData(db), result(db);
    TDisposeOnExit disposeOwn(own), disposeTemplate(templateData), disposeResult(result);
    own.LoadElement(n);
    LoadTemplateData(db, member, own, templateData);
    if (mode == 0) {
      Merge(result, templateData, true);
      ImportTemplate(result, own, 0);
      ClearExtractMarks(result, false);
    } else {
      Merge(result, own, true);
      AppendComponents(result, templateData);
    }
    result.SetElementNumber(n);
    // The new data takes its registry members before the old one leaves those it no longer
    // uses; the members the two share keep their user.
    RegisterUsers(result);
    result.SetModified();
    result.Save(n);
    UnregisterUsers(own);
    if (mode == 0) db.SetTemplate(n, member);
  });
}

}  // namespace

void LoadTemplate(TElWind& w, std::int32_t member, int mode) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || !FullAccess()) return;
  TCommandStore store(w);
  w.StopScripts();
  w.StopPlayers();
  if (member == 0) {
    DetachTemplate(w);
    return;
  }
  RunReportedStep("Cannot load template", [&] {
    w.SaveElement();
    // Only a template whose type differs from the element's (and is not "any") asks.
    if (!CheckTemplateType(w, member)) return;
    UseTemplate(w, member, mode);
    TDatabase& db = w.Database();
    w.SetHeldTemplate(n, db.GetTemplate(n));
    ShowStored(w);
    // A title still derived from the texts follows the texts the template brought.
    w.AdjustTitle();
  });
}

namespace {

// Opens the template registry window for the displayed element; the member accepted there
// is used with the mode on that element (shown again when another one came meanwhile).
void RequestTemplate(TElWind& w, int mode, std::int32_t initial) {
  const std::int32_t n = w.DisplayedElement();
  auto& request = ComponentCommandWindows().requestTemplate;
  if (n == 0 || !FullAccess() || !request) return;
  request(mode, initial, [&w, n, mode](std::int32_t member) {
    if (member == 0) return;
    if (w.DisplayedElement() != n) w.GoToElement(n);
    if (w.DisplayedElement() == n) LoadTemplate(w, member, mode);
  });
}

}  // namespace

void UseTemplateClick(TElWind& w, int mode) {
  if (w.DisplayedElement() == 0 || !FullAccess()) return;
  if (mode == 3) {
    RequestTemplate(w, mode, 0);
    return;
  }
  // Applying and replacing belong to the higher levels and need a template to choose.
  TTemplateRegistry* templates = Templates(w);
  if (Settings().level < 2 || templates == nullptr) return;
  {
    TRegistryFilesScope scope(templates);
    if (templates->SubsetSize(0) == 0) return;
  }
  RequestTemplate(w, mode, w.Database().GetTemplate(w.DisplayedElement()));
}

void RequestTemplateForElement(TElWind& w) { RequestTemplate(w, 0, 0); }

void DetachTemplate(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || !FullAccess()) return;
  TCommandStore store(w);
  RunReportedStep("Cannot detach template", [&] {
    w.SaveElement();
    TDatabase& db = w.Database();
    db.ApplyTemplateOperation(n, 0, eoDetachTemplate);
    w.SetHeldTemplate(n, 0);
    // The element's own data no longer answers to a template: its template marks and
    // flags go.
    TComponentData own(db);
    TDisposeOnExit dispose(own);
    own.LoadElement(n);
    ClearExtractMarks(own, false);
    if (own.IsModified()) {
      own.SetElementNumber(n);
      own.Save(n);
    }
    SetSourceView(w, false);
    ShowStored(w);
  });
}

void ImposeTemplateData(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0) return;
  RunReportedStep("Error imposing template data", [&] {
    TDatabase& db = w.Database();
    if (db.GetTemplate(n) == 0) return;
    TComponentData& shown = w.ComponentData();
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    stored.LoadElement(n);
    RegisterUsers(shown);
    UnregisterUsers(stored);
    ClearExtractMarks(shown, false);
    TElementParameters p = shown.Parameters();
    p.ChangeMark = 0;
    shown.SetParameters(p);
    shown.SetModified();
    shown.Save(n);
    db.SetTemplate(n, 0);
    w.SetHeldTemplate(n, 0);
    w.SetModified(0);
  });
}

void ImposeTemplate(TElWind& w, bool ask, bool askDetach) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || !FullAccess()) return;
  RunReportedStep("Error imposing template", [&] {
    const std::int32_t member = w.Database().GetTemplate(n);
    if (ask && AskYesNo("Overwrite source data with the current template?\r\nTemplate=" + TemplateName(w, member)) != idYes)
      return;
    // Whether the template stays is asked first (a store operation never waits for the
    // user); the imposed data and the template kept or let go then reach the disk together.
    const bool keep = askDetach && member != 0 && AskYesNo("Detach the template?") != idYes;
    TCommandStore store(w);
    w.SaveElement();
    if (w.InSourceView()) SetSourceView(w, false);
    ImposeTemplateData(w);
    if (keep) {
      w.Database().SetTemplate(n, member);
      w.SetHeldTemplate(n, member);
    }
    ShowStored(w);
  });
}

void SetSourceView(TElWind& w, bool on) {
  if (w.InSourceView() == on) return;
  w.SaveElement();
  w.SetSourceViewFlag(on);
  if (auto& button = ComponentCommandWindows().viewSourceButton) button(on);
  // The components are loaded again in place: showing the element anew would end the
  // source view at once.
  if (w.DisplayedElement() != 0) {
    w.RequestReload(true);
    w.ActivateElement(false);
  }
}

void ToggleTemplateFlag(TElWind& w, std::uint8_t flag) {
  if (w.DisplayedElement() == 0) return;
  TCommandStore store(w);
  // The window's data carries the element's own flags, merged view or not.
  TElementParameters p = w.ComponentData().Parameters();
  p.ChangeMark = static_cast<std::uint8_t>(p.ChangeMark ^ flag);
  w.ComponentData().SetParameters(p);
  w.SetModified(kModifiedOwn);
  w.SaveElement();
  ShowStored(w);
}

std::int32_t SaveAsTemplateClick(TElWind& w, bool withObjects) {
  const std::int32_t n = w.DisplayedElement();
  TTemplateRegistry* templates = Templates(w);
  if (n == 0 || templates == nullptr || !FullAccess()) return 0;
  // The registry keeps names as UTF-8.
  std::string name = WideToUtf8(w.Caption());
  // A template of the same name is replaced only when the user says so; No asks for
  // another name.
  for (;;) {
    if (!MessageBoxes().InputQuery("Template Registry", "Input template name", name, TTextForm::Utf8)) return 0;
    name = Trim(name);
    if (name.empty()) return 0;
    std::int32_t existing = 0;
    {
      TRegistryFilesScope scope(templates);
      existing = templates->TemplateNamed(name);
    }
    if (existing == 0) break;
    const int answer = AskYesNoCancel("Template " + name + " already exists\r\nDo you want to replace?");
    if (answer == idYes) break;
    if (answer != idNo) return 0;
  }
  std::int32_t member = 0;
  // The new template member and the element that uses it: one store operation.
  TCommandStore store(w);
  RunReportedStep("Error saving named template", [&] {
    w.SaveElement();
    TRegistryFilesScope scope(templates);
    member = templates->AddTemplate(name, n, withObjects, w.ComponentData());
    if (member == 0) return;
    // The element now shows the template it was saved as.
    w.Database().SetTemplate(n, member);
    w.SetHeldTemplate(n, member);
    ShowStored(w);
  });
  return member;
}

void SaveTemplateToFile(TElWind& w) {
  if (w.DisplayedElement() == 0 && !(w.IsTemplateWindow() && w.ShowsComponents())) return;
  w.SaveElement();
  const std::string file = ChooseTemplateFileName(w.Database().CollectionFile("files"));
  if (file.empty() || !ConfirmOverwrite(file)) return;
  SaveComponentsToTextFile(w.ComponentData(), file);
}

void LoadTemplateFromFile(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || !FullAccess()) return;
  const std::string file = ChooseExistingFile(w.Database().CollectionFile("files"), "Noname.tpl", fkTemplate);
  if (file.empty() || !FileFound(file)) return;
  TCommandStore store(w);
  RunReportedStep("Cannot load template from file", [&] {
    w.SaveElement();
    // A file that cannot be read, or holds no component part, leaves the element as it was
    // stored; faults inside the part are reported as it loads.
    std::string fault;
    if (!ReplaceComponentsFromTemplateFile(w.Database(), n, file, fault)) {
      ReportException("Cannot load template from: " + file, fault);
      return;
    }
    ShowStored(w);
  });
}

void SaveAsDefaultTemplate(TElWind& w) {
  if (!FullAccess() || w.DisplayedElement() == 0) return;
  // The template and the category that takes it: one store operation.
  TCommandStore store(w);
  const std::int32_t member = SaveAsTemplateClick(w);
  if (member == 0) return;
  RunReportedStep("Error saving named template", [&] {
    auto* categories = dynamic_cast<TCategoryRegistry*>(w.Database().GetRegistry(rkCategory));
    if (categories == nullptr) return;
    std::int32_t category = CollectionOptions().currentCategory;
    TCategoryRecord record{};
    if (category > 0) categories->ReadCategory(category, record);
    if (category <= 0) {
      ReportException("Error saving named template", "No current category takes it as its default");
      return;
    }
    switch (w.Database().GetElementType(w.DisplayedElement())) {
      case etItem: record.ItemTemplate = member; break;
      case etTask: record.TaskTemplate = member; break;
      default: record.TopicTemplate = member; break;
    }
    categories->WriteCategory(category, record);
  });
}

void TElWind::ImposeTemplate() { ImposeTemplateData(*this); }

void TElWind::RestoreTemplate(std::int32_t templateMember, std::uint8_t flags) {
  if (templateMember == 0 || displayed_ == 0 || (flags & kModifiedDetached) != 0) return;
  db_.SetTemplate(displayed_, templateMember);
  SetHeldTemplate(displayed_, templateMember);
}

bool TElWind::AskTemplateScope() {
  if (TemplateUsed() == 0) return true;
  return MessageBoxes().Choices("What do you want to change?",
                                {{'L', "Modify only this &element"},
                                 {'G', "Modify &all elements using this template"}}) != 'G';
}

std::uint8_t TElWind::ChangeScopeFlags(int n) {
  if (TemplateUsed() == 0) return kModifiedOwn;
  // A component the template brings changes this element only by leaving the template:
  // kept, the template would bring it back the next time the element is shown. One the
  // element alone adds does not go into the template.
  if (AskTemplateScope())
    return componentData_->GetSExtMark(n) ? kModifiedOwn : kModifiedOwn | kModifiedOwnDetach;
  return componentData_->GetSExtMark(n) ? kModifiedTemplate | kModifiedTemplateSkip : kModifiedTemplate;
}

std::uint8_t TElWind::NewComponentScopeFlags() {
  if (TemplateUsed() == 0) return kModifiedOwn;
  // The element's own data keeps only the components it already has beside the template's:
  // a new one is kept by leaving the template.
  return AskTemplateScope() ? kModifiedOwn | kModifiedOwnDetach : kModifiedTemplate;
}

}  // namespace qv
