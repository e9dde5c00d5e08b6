// Element creation and the commands on whole elements: appending a new topic, item or
// task under the current category, new articles from the clipboard, the reading template,
// the copy of one element into another, duplication, deletion, the type menu, swapping
// question and answer, moving in the knowledge tree, and the element title (derived from
// the texts, or chosen by the user).
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/store_journal.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_from_text.h"
#include "element_window/element_window.h"
#include "element_window/html_view.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/template_registry.h"
#include "registries/templates.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"

namespace qv {

namespace {

constexpr double kAddNewPriority = 13;
constexpr int kTitleLength = 200;
const std::u16string kDuplicatePrefix = u"Duplicate: ";

std::string Num(long long n) { return std::to_string(n); }

bool CarriesTitle(std::uint8_t type) { return type == ctText || type == ctSound || type == ctRTF || type == ctHTML; }

bool CarriesText(std::uint8_t type) { return CarriesTitle(type) || type == ctSpell; }

bool CarriesFont(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctSound; }

// The standard layouts a new item and a new topic get when their category has none.
constexpr int kStandardItemLayout = 13;     // "Item": question and answer
constexpr int kStandardArticleLayout = 11;  // "Article"

// The template replaces the element's own layout: the template merged with the element's
// own components becomes its own data, and the element keeps the template.
void ReplaceWithTemplate(TDatabase& db, std::int32_t n, std::int32_t member) {
  TRegistry* templates = db.GetRegistry(rkTemplate);
  if (!templates) throw std::runtime_error("No template registry");
  TRegistryFilesScope files(templates);
  TComponentData own(db);
  TComponentData templateData(db);
  TComponentData result(db);
  TDisposeOnExit disposeOwn(own);
  TDisposeOnExit disposeTemplate(templateData);
  TDisposeOnExit disposeResult(result);
  const bool quiet = RegistrySwitches().Quiet;
  RegistrySwitches().Quiet = true;
  try {
    own.LoadElement(n);
    std::int32_t position = templates->GetFilespaceSlot(member);
    templateData.LoadComponentData(0, "", position);
    Merge(result, templateData, true);
    ImportTemplate(result, own, 0);
    ClearExtractMarks(result, false);
    result.SetElementNumber(n);
    result.SetModified();
    result.Save(n);
    RegisterUsers(result);
    UnregisterUsers(own);
    db.SetTemplate(n, member);
  } catch (...) {
    RegistrySwitches().Quiet = quiet;
    throw;
  }
  RegistrySwitches().Quiet = quiet;
}

}  // namespace

// ---- Appending elements --------------------------------------------------------------------------

bool TElWind::TakeCategory(std::uint8_t categorySource, std::int32_t& category, TCategoryRecord& record) {
  const TCategoryCache& cache = CategoryCache();
  if (categorySource == 1) {
    category = cache.tasklistCategory;
    record = cache.tasklistCategoryRecord;
  } else {
    category = CollectionOptions().currentCategory;
    record = cache.currentCategory;
  }
  return category > 0;
}

std::int32_t TElWind::AddChildElement(std::int32_t category, std::int32_t parent, TElementType type) {
  std::int32_t n = 0;
  try {
    // The element, its title and its place in the pending queue are added together.
    TStoreOperation operation;
    if (parent <= 0 || !db_.ElementExists(parent)) {
      ReportError("Hook does not exist #" + Num(parent));
      parent = 1;
    }
    n = db_.AddElement(category, parent, type, 0);
    if (n == 0) return 0;
    if (category > 0) db_.AssignDefaultTitle(n, db_.CategoryTitle(category));
    if (TQueue* pending = db_.PendingQueue()) pending->AddElement(n, false);
    if (services_.refreshStatistics) services_.refreshStatistics();
    if (CommandWindows().childAdded) CommandWindows().childAdded(parent, n);
  } catch (const std::exception& e) {
    ReportException("Error adding a Contents child", &e);
  }
  return n;
}

std::int32_t TElWind::AppendElement(std::uint8_t type, std::uint8_t categorySource, bool commit, bool applyTemplate) {
  if (AccessMode() != amFull || type > etTask) return 0;
  bool locked = false;
  LockWindowUpdates(true, locked);
  view_.RestoreIfMinimized();
  std::int32_t n = 0;
  try {
    // The element with its category, template and commitment is added in one operation.
    TStoreOperation operation;
    std::int32_t category = 0;
    TCategoryRecord record{};
    if (TakeCategory(categorySource, category, record)) db_.UpdateCategoryRecord(category, record);
    if (categorySource == 1)
      CategoryCache().tasklistCategoryRecord = record;
    else
      CategoryCache().currentCategory = record;
    n = AddChildElement(category, record.Hook, static_cast<TElementType>(type));
    if (n == 0) throw std::runtime_error("No element was added");
    GoToElement(n);
    if (applyTemplate) {
      const std::int32_t member = type == etTopic  ? record.TopicTemplate
                                  : type == etItem ? record.ItemTemplate
                                                   : record.TaskTemplate;
      if (member != 0) {
        SaveElement();
        ReplaceWithTemplate(db_, n, member);
        RefreshElement();
      }
    }
    if (type == etTopic)
      db_.CommitElement(n, 1, commit);
    else if (type == etItem)
      db_.CommitElement(n, -1, commit);
    else
      db_.DismissElement(n);
    SetCaption(db_.GetTitleText(n));
    SetElementMode(emEditing);
    UpdateLearningButtons();
    if (services_.showElementData) services_.showElementData(n);
    if (services_.refreshStatistics) services_.refreshStatistics();
    if (services_.updateActivityBlock) services_.updateActivityBlock(Now());
  } catch (const std::exception& e) {
    ReportException("Error appending an element", &e);
    n = 0;
  }
  RestoreWindowUpdates(locked);
  return n;
}

void TElWind::ShowNewElement(std::int32_t n) {
  if (n <= 0) return;
  GoToElement(n);
  if (AccessMode() != amFull || displayed_ != n || db_.HasComponents(n)) return;
  try {
    const TElementType type = db_.GetElementType(n);
    const TCategoryRecord& record = CategoryCache().currentCategory;
    std::int32_t member = type == etTopic  ? record.TopicTemplate
                          : type == etItem ? record.ItemTemplate
                                           : record.TaskTemplate;
    if (member == 0 && type != etTask)
      if (auto* templates = dynamic_cast<TTemplateRegistry*>(db_.GetRegistry(rkTemplate)))
        member = templates->StandardTemplate(type == etItem ? kStandardItemLayout : kStandardArticleLayout);
    if (member == 0) return;
    SaveElement();
    ReplaceWithTemplate(db_, n, member);
    RefreshElement();
    SetElementMode(emEditing);
  } catch (const std::exception& e) {
    ReportException("Cannot load template", &e);
  }
}

std::int32_t TElWind::AddNewElement(std::uint8_t type, bool commit) { return AppendElement(type, 0, commit, true); }

void TElWind::AddNewClick() {
  const std::int32_t n = AddNewElement(etItem, false);
  if (n != 0) SetPriority(n, kAddNewPriority);
}

std::int32_t TElWind::AppendEmptyArticle(std::uint8_t categorySource, std::uint8_t type) {
  // The element and its reading layout: one store operation.
  TCommandStore store(*this);
  const std::int32_t n = AppendElement(type, categorySource, false, false);
  if (n == 0) return 0;
  CreateReadingTemplate();
  if (componentData_->ComponentCount() >= 1) {
    // The new component gets its window and its editor, as one added from the menu does,
    // so that the note is ready for typing.
    try {
      RefreshElement();
      Components().SetComponentState(1, emEditing);
      currentComponent_ = 1;
      view_.FocusComponent(1);
    } catch (const std::exception& e) {
      ReportException("Error setting focus on " + componentData_->DescribeComponent(1), &e);
    }
  }
  return n;
}

void TElWind::CreateReadingTemplate() {
  if (displayed_ == 0) return;
  TCommandStore store(*this);
  try {
    // The element's own data takes the place of a template's.
    if (TemplateUsed() != 0) {
      SetModified(kModifiedDetached);
      SaveElement();
    }
    TComponentData& data = *componentData_;
    for (int i = data.ComponentCount(); i >= 1; --i) DeleteComponent(data, i);
    data.SetElementColor(-1);
    TElementParameters parameters = data.Parameters();
    parameters.Scaled = 0;
    data.SetParameters(parameters);
    if (!data.NewComponent(1, ctHTML)) throw std::runtime_error("No component");
    const int w = PaintBoxWidth();
    const int h = PaintBoxHeight();
    const TComponentRect rect{10, 10, w < 80 ? 50 : w - 30, h < 80 ? 50 : h - 30};
    readingTemplateElement_ = displayed_;
    currentComponent_ = 1;
    // Scaled: the rectangle follows the window's size from now on.
    parameters = data.Parameters();
    parameters.Scaled = 1;
    data.SetParameters(parameters);
    SetComponentRect(data, 1, rect);
    SetModified(kModifiedTemplate | kModifiedOwn);
  } catch (const std::exception& e) {
    ReportException("Error creating reading template", &e);
  }
}

std::int32_t TElWind::AddTextTopic(std::uint8_t type, std::uint8_t categorySource) {
  if (AccessMode() == amRead) return 0;
  // An empty clipboard still gives the article: its text says that nothing was there.
  std::u16string text = CommandWindows().clipboardText ? CommandWindows().clipboardText() : std::u16string();
  // A passage copied from a web page may come as HTML alone: the article is made of it,
  // filtered as any paste into an HTML text.
  std::string html;
  if (text.empty() && CommandWindows().clipboardHtml) {
    // Only HTML that holds words is taken (the filter makes a text of its own of nothing).
    const std::string offered = WideToHtmlEntities(CommandWindows().clipboardHtml());
    if (!TRegistry::TrimMemberText(Cp1252ToWide(HtmlToText(offered))).empty()) html = HtmlTextToSave(offered, true);
    if (TRegistry::TrimMemberText(Cp1252ToWide(HtmlToText(html))).empty()) html.clear();
  }
  if (text.empty() && html.empty()) text = u"No text was found in the clipboard";
  std::int32_t n = 0;
  // The element, its reading layout and its text: one store operation.
  TCommandStore store(*this);
  try {
    n = AppendElement(type, categorySource, true, true);
    if (n == 0) return 0;
    TComponentData& data = *componentData_;
    if (data.ComponentCount() == 0 ||
        (data.GetComponentType(1) != ctRTF && data.GetComponentType(1) != ctHTML))
      CreateReadingTemplate();
    data.SetDisplayState(1, emEditing);
    TRegistry* texts = db_.GetRegistry(rkText);
    if (!texts) throw std::runtime_error("No text registry");
    // The article holds the pasted text even where a formatted text of the same words
    // exists: that one stays with its own elements.
    if (html.empty())
      data.SetTextMember(1, AddPlainTextMember(*texts, text), false);
    else
      SetComponentText(data, 1, Cp1252ToWide(html));
    SetModified(kModifiedOwn);
    SaveElement();
    const std::int32_t length = static_cast<std::int32_t>(GetComponentText(1).size());
    db_.SetAFactor(n, AFactorFromTextLength(length));
    AdjustTitle();
    // The view shows the new text (it was made empty with the reading template).
    components_->ReloadComponent(1);
    SetComponentState(1, emPresentation);
  } catch (const std::exception& e) {
    ReportException("Error adding new text topic", &e);
  }
  return n;
}

void TElWind::PasteArticleClick() {
  if (AccessMode() != amFull) return;
  if (AddTextTopic(etTopic, 0) != 0) SetNextRepetition(1);
}

// ---- Copy and duplicate ----------------------------------------------------------------------------------

void TElWind::CopyElement(std::int32_t source, std::int32_t destination, bool keepTask) {
  if (AccessMode() != amFull) return;
  if (source == 0 || destination == 0) {
    ReportError("Wrong copy request\r\nSource=" + Num(source) + "\r\n" + "Dest=" + Num(destination));
    return;
  }
  try {
    StoreElement();
    db_.CopyComponentData(source, destination, keepTask);
    if (destination == displayed_) {
      RequestReload(true);
      const std::int32_t n = displayed_;
      displayed_ = 0;
      NewElement(n, emPresentation, 0);
    } else {
      NewElement(destination, emPresentation, displayed_);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot copy from #" + Num(source) + " to #" + Num(destination), &e);
  }
}

void TElWind::MIDuplicateClick() {
  const std::int32_t source = displayed_;
  if (AccessMode() != amFull || source == 0) return;
  view_.SetHourglass(true);
  try {
    view_.RestoreIfMinimized();
    AddToHistory(source);
    const std::u16string title = caption_;
    StoreElement();
    const TElementType type = db_.GetElementType(source);
    const std::int32_t n = db_.AddElement(-1, source, type, 0);
    if (n != 0) {
      if (CommandWindows().childAdded) CommandWindows().childAdded(source, n);
      const double priority = GetPriority(source);
      SetPriority(n, priority);
      SetPriority(source, priority);
      const TElementStatus status = db_.GetElementStatus(source);
      CopyElement(source, n, true);
      for (int i = 1; i <= componentData_->ComponentCount(); ++i) {
        const std::uint8_t t = componentData_->GetComponentType(i);
        // The window shows them in their editors, ready for the changes the copy is for.
        if (t == ctText || t == ctSpell || t == ctRTF) SetComponentState(i, emEditing);
      }
      SetDefaultFocus();
      if (status == esMemorized) {
        SetNextRepetition(1);
      } else if (status == esPending) {
        if (TQueue* pending = db_.PendingQueue()) pending->AddElement(n, false);
      }
      const bool prefixed = title.rfind(kDuplicatePrefix, 0) == 0;
      SetElementTitle(prefixed ? title : kDuplicatePrefix + title);
      components_->FindTitleComponent();
      SetTitleComponent(components_->TitleComponent());
    }
  } catch (const std::exception& e) {
    ReportException("Cannot duplicate " + db_.DescribeElement(source), &e);
  }
  view_.SetHourglass(false);
}

// ---- Delete ------------------------------------------------------------------------------------------------

void TElWind::DeleteElement(bool ask) {
  const std::int32_t n = displayed_;
  if (AccessMode() != amFull || n == 0) return;
  if (n == 1) {
    ReportWarning("Cannot delete the root element");
    return;
  }
  if (db_.IsDeleted(n)) return;
  try {
    const std::string described = db_.DescribeElement(n);
    auto& windows = CommandWindows();
    if (windows.makeVisible && !windows.makeVisible(n)) ReportError("Cannot make element visible in Contents\r\n" + described);
    StoreElement();
    if (displayed_ != n) {
      ReportError("Element changed!\r\nFrom: " + described + "\r\n" + "To: " + db_.DescribeElement(displayed_));
      return;
    }
    // The ancestors window showed the successor while the branch was still there.
    const auto listAncestorsAgain = [this] {
      if (displayed_ != 0 && services_.showAncestors) services_.showAncestors(displayed_);
    };
    if (windows.deleteSelectedBranch) {
      windows.deleteSelectedBranch(n, ask);
      ActivateElement(false);
      listAncestorsAgain();
      return;
    }
    // Without a contents window: its confirmation and deletion of the branch.
    if (ask) {
      const std::int32_t descendants = db_.GetDescendantCount(n);
      const std::string part = descendants == 1 ? "a child" : Num(descendants) + " descendants";
      if (descendants > 0 &&
          AskYesNoCancel("Warning! This element has " + part + "!" + "\r\n" + described + "\r\n" + "Continue?") != idYes)
        return;
      const std::string question = descendants > 0 ? "Delete element and " + part + "?" + "\r\n" + described
                                                   : "Delete element?\r\n" + described;
      if (AskYesNoCancel(question) != idYes) return;
    }
    const std::int32_t parent = db_.GetParent(n);
    std::int32_t successor = db_.GetChildrenCount(parent) == 1 ? parent : db_.GetNextSibling(n);
    if (successor == 0) successor = db_.GetPreviousSibling(n);
    if (successor == 0) successor = parent;
    GoToElement(successor);
    db_.DeleteBranch(n);
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    listAncestorsAgain();
  } catch (const std::exception& e) {
    ReportException("Cannot delete " + db_.DescribeElement(n), &e);
  }
}

void TElWind::DeleteCurrentElement() {
  DeleteElement(true);
  RestoreSavedLearningMode();
}

void TElWind::MIDeleteClick() { DeleteCurrentElement(); }

void TElWind::RemoveElement(std::int32_t n, bool ask) {
  if (n <= 1 || db_.IsDeleted(n)) return;
  try {
    if (ask && db_.HasChildren(n) &&
        AskYesNo("This element is not empty!\r\nDelete anyway?\r\n" + db_.DescribeElement(n)) != idYes)
      return;
    if (n == displayed_) GoToElement(1);
    db_.DeleteElement(n);
    if (services_.postElementUpdate) services_.postElementUpdate(n);
  } catch (const std::exception& e) {
    ReportException("Cannot delete " + db_.DescribeElement(n), &e);
  }
}

// ---- Swap, move, type -------------------------------------------------------------------------------------

void TElWind::MISwapClick() {
  if (AccessMode() != amFull || displayed_ == 0) return;
  try {
    TComponentData& data = *componentData_;
    const int q = data.FindQuestionComponent();
    const int a = data.FindAnswerComponent();
    if (q == 0) {
      ReportWarning("No question components");
      return;
    }
    if (a == 0) {
      ReportWarning("No answer components");
      return;
    }
    // The members' uses and the element's exchanged components: one store operation.
    TCommandStore store(*this);
    SaveElement();
    if (TitleComponent() == q) SetElementTitle(OneLineWideText(GetComponentText(a)));
    // The question's member holds an extra use while the two are exchanged: its last use
    // would otherwise be released half-way, and an unused member is deleted.
    auto exchange = [&](TRegistryKind kind, std::int32_t (TComponentData::*get)(int) const, auto set) {
      std::int32_t first = (data.*get)(q);
      const std::int32_t second = (data.*get)(a);
      if (first == second) return;
      TRegistry* registry = db_.GetRegistry(kind);
      if (registry && first != 0) registry->AddMemberUser(first, displayed_);
      set(q, second);
      set(a, first);
      if (registry && first != 0) registry->RemoveMemberUser(first, displayed_);
    };
    exchange(rkText, &TComponentData::GetTextMember, [&](int n, std::int32_t m) { data.SetTextMember(n, m, false); });
    if (CarriesFont(data.GetComponentType(q)) && CarriesFont(data.GetComponentType(a)))
      exchange(rkFont, &TComponentData::GetFontMember, [&](int n, std::int32_t m) { data.SetFontMember(n, m); });
    SetModified(kModifiedOwn);
    RefreshElement();
  } catch (const std::exception& e) {
    ReportException("Cannot swap question with answer", &e);
  }
}

void TElWind::MIMoveElementClick() {
  if (displayed_ == 0) return;
  // The contents window comes as Contents brings it (the element made visible there, a
  // graded repetition committed first), then picks the target.
  ShowInContents(true);
  if (CommandWindows().beginMoveMode) CommandWindows().beginMoveMode(displayed_);
}

void TElWind::MoveElementTo(std::int32_t element, std::int32_t target) {
  if (AccessMode() != amFull || element <= 1 || target <= 0) return;
  try {
    if (db_.MoveElement(element, target, 0) && services_.postElementUpdate) services_.postElementUpdate(element);
  } catch (const std::exception& e) {
    ReportException("Cannot move " + db_.DescribeElement(element), &e);
  }
}

void TElWind::MIItemClick() { SetElementType(etItem, true); }
void TElWind::MITopicClick() { SetElementType(etTopic, true); }

void TElWind::MITaskClick() {
  SetElementType(etTask, true);
  if (GetElementType() == etTask) EditElementParameters();
}

void TElWind::SetElementType(TElementType type, bool confirm) {
  if (AccessMode() != amFull || displayed_ == 0) return;
  db_.SetElementType(displayed_, type, confirm, true);
  UpdateLearningButtons();
}

// ---- Titles ------------------------------------------------------------------------------------------------

std::uint8_t TElWind::TitleComponent() {
  if (titleElement_ != displayed_) {
    titleElement_ = displayed_;
    titleComponent_ = components_->TitleComponent();
  }
  return titleComponent_;
}

void TElWind::SetTitleComponent(std::uint8_t n) {
  titleElement_ = displayed_;
  titleComponent_ = n;
}

std::u16string TElWind::GetComponentText(int n) {
  TComponentData& data = *componentData_;
  if (n < 1 || n > data.ComponentCount() || !CarriesText(data.GetComponentType(n))) return u"";
  std::int32_t member = data.GetTextMember(n);
  TRegistry* texts = db_.GetRegistry(rkText);
  if (member == 0 || !texts) return u"";
  return texts->GetMemberText(member);
}

double TElWind::ReadingTimeEstimate() {
  if (displayed_ == 0) return 0;
  TComponentData& data = *componentData_;
  const TElementParameters& p = data.Parameters();
  // An HTML text is read without its markup.
  const auto plain = [&](int n) {
    std::u16string text = GetComponentText(n);
    if (data.GetComponentType(n) == ctHTML) text = Utf8ToWide(HtmlToTextUtf8(WideToUtf8(text)));
    return text;
  };
  std::size_t characters = 0;
  if (p.ReadPointComponent >= 1 && p.ReadPointComponent <= data.ComponentCount()) {
    // What is left of the text that holds the read-point.
    const std::u16string text = plain(p.ReadPointComponent);
    const auto skip = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, p.ReadPointStart)), text.size());
    characters = text.size() - skip;
  } else {
    // Without a read-point the first text that is not empty is read whole.
    for (int n = 1; n <= data.ComponentCount() && characters == 0; ++n) characters = plain(n).size();
  }
  return static_cast<double>(characters) / 1000.0;
}

void TElWind::FollowTaskDescription(std::int32_t n, const std::u16string& before, const std::u16string& after) {
  if (n == 0 || n != displayed_) return;
  // The description is the element's title: the caption shows it at once, whatever the
  // element's first text holds.
  if (const std::u16string title = db_.GetTitleText(n); title != caption_) SetCaption(title);
  TComponentData& data = *componentData_;
  if (data.ComponentCount() < 1 || data.GetComponentType(1) != ctText) return;
  if (GetComponentText(1) != before) return;
  TRegistry* texts = db_.GetRegistry(rkText);
  if (!texts) return;
  components_->SetTextMember(1, texts->AddText(after), false);
  SaveElement();
  RequestReload(true);
  RefreshElement();
}

std::u16string TElWind::FirstTitleText(std::uint8_t& component) {
  TComponentData& data = *componentData_;
  if (component != 0 && CarriesTitle(data.GetComponentType(component))) return GetComponentText(component);
  for (int i = 1; i <= data.ComponentCount(); ++i) {
    if (!CarriesTitle(data.GetComponentType(i))) continue;
    std::u16string text = GetComponentText(i);
    if (!text.empty()) {
      component = static_cast<std::uint8_t>(i);
      return text;
    }
  }
  return u"";
}

void TElWind::AdjustTitle() {
  const std::int32_t n = displayed_;
  if (AccessMode() != amFull || n == 0) return;
  try {
    std::uint8_t component = TitleComponent();
    if (component > componentData_->ComponentCount()) component = 0;
    std::u16string title;
    if (db_.IsDefaultTitle(n, caption_)) {
      title = ShortenString(FirstTitleText(component), kTitleLength);
      if (title.empty() && n == 1) title = Utf8ToWide(db_.CollectionName());
    } else if (component != 0) {
      title = OneLineWideText(GetComponentText(component));
    }
    SetTitleComponent(component);
    if (!title.empty() && title != caption_) SetElementTitle(title);
  } catch (const std::exception& e) {
    ReportException("Cannot adjust title", &e);
  }
}

void TElWind::SetElementTitle(const std::u16string& title) {
  if (displayed_ == 0) return;
  try {
    db_.SetTitleText(displayed_, title);
    SetCaption(db_.GetTitleText(displayed_));
    if (services_.postElementUpdate) services_.postElementUpdate(displayed_);
  } catch (const std::exception& e) {
    ReportException("Error setting a new title\r\nTitle: " + WideToUtf8(title), &e);
  }
}

void TElWind::ChooseTitle() {
  if (AccessMode() != amFull || displayed_ == 0) return;
  auto edit = [this](const std::u16string& title) {
    if (const auto& editor = CommandWindows().openTitleEditor) editor(title);
  };
  SaveElement();
  // The title as stored: the caption may be showing a title being typed.
  const std::u16string title = db_.GetTitleText(displayed_);
  std::uint8_t component = TitleComponent();
  const std::u16string first = OneLineWideText(FirstTitleText(component));
  std::u16string current = OneLineWideText(GetComponentText(currentComponent_));
  const std::u16string text1 = OneLineWideText(GetComponentText(1));
  if (first.empty() && current.empty()) {
    edit(title);
    return;
  }
  if (first == current && current == text1 && first == title) {
    edit(first);
    return;
  }
  if (current == first) current = text1;
  const char choice = ChoicesCentered(
      "Which title should be used?", {{'E', "&Edit current title: " + DoubleAmpersands(WideToUtf8(title))},
                                      {'F', "Use &first text: " + DoubleAmpersands(WideToUtf8(first))},
                                      {'C', "Use &current text: " + DoubleAmpersands(WideToUtf8(current))}});
  switch (choice) {
    case 'E':
      // The title takes the first text; the editor opens on the title shown before, for
      // the user to type another (Esc there leaves the first text).
      SetTitleComponent(0);
      if (!first.empty()) SetElementTitle(first);
      edit(title);
      break;
    case 'F':
      // The title takes the first text now and follows the current component from here on.
      SetTitleComponent(currentComponent_);
      SetElementTitle(first);
      break;
    case 'C':
      SetTitleComponent(currentComponent_);
      SetElementTitle(current);
      break;
    default: break;
  }
}

// ---- An element that arrives as element text --------------------------------------------------------

bool ParseElementText(TElWind& w, const std::string& text) {
  const std::int32_t n = w.DisplayedElement();
  if (AccessMode() != amFull || n == 0) return false;
  TDatabase& db = w.Database();
  try {
    TTransferredElement element;
    if (!ReadElementText(text, element)) throw std::runtime_error("No valid element data found");
    w.StoreElement();
    // The collection writes the element; the window then shows what was written.
    if (!FillElementFromText(db, n, element)) return false;
    w.RequestReload(true);
    w.RefreshElement();
    w.SetElementMode(emPresentation);
    w.SetCaption(db.GetTitleText(n));
    if (w.Services().postElementUpdate) w.Services().postElementUpdate(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error parsing text with element data", &e);
  }
  return false;
}

std::int32_t AppendElementFromText(TElWind& w, const std::string& text) {
  if (AccessMode() != amFull) return 0;
  // The new item and what it is filled with: one store operation.
  TCommandStore store(w);
  const std::int32_t n = w.AppendElement(etItem, 0, false, false);
  if (n == 0) return 0;
  if (w.DisplayedElement() != n) w.GoToElement(n);
  if (w.DisplayedElement() == n) ParseElementText(w, text);
  return n;
}

}  // namespace qv
