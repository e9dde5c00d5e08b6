// Incremental reading in the element window (reading.h).
#include "element_window/reading.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/element_steps.h"
#include "collection/tasklist.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window.h"
#include "element_window/html_view.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/rtf.h"
#include "foundation/store_journal.h"
#include "foundation/fonts.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_geometry.h"
#include "registries/component_data.h"
#include "registries/category_registry.h"
#include "registries/component_texts.h"
#include "registries/registry_records.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/templates.h"
#include "registries/registry_kinds.h"
#include "scheduling/priority_queue.h"
#include "scheduling/retention_records.h"
#include "scheduling/topic_intervals.h"

namespace qv {

std::int32_t AppendChildCopy(TDatabase& db, const TChildSource& source, TElementType type) {
  const std::int32_t child = db.AddElement(source.category, source.parent, type, 0);
  if (child == 0) return 0;
  db.CopyComponentData(source.parent, child, false);
  return child;
}

namespace {

void Inform(const std::string& text) { MessageBoxes().MsgDialogInformation(text); }

std::uint8_t TypeOf(TElWind& w, int n) {
  return n >= 1 && n <= w.ComponentData().ComponentCount() ? w.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
}
bool IsReadingText(std::uint8_t t) { return t == ctText || t == ctRTF || t == ctHTML; }
int Current(TElWind& w) { return w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0; }

std::u16string Wide(const std::string& s) { return Cp1252ToWide(s); }

// HTML held by the text registry: characters outside the code page as references.
std::u16string StorableHtml(const std::u16string& html) { return Wide(WideToHtmlEntities(html)); }

// The plain text of a component's stored text (or of a passage of an HTML view), every
// letter kept.
std::u16string PlainOf(const std::u16string& text) {
  return HasHtmlMarkup(WideToUtf8(text)) ? HtmlToWideText(text) : text;
}

// The text a Text or rich text component shows, which its selection counts in: a "<" or
// "&" typed there is a letter, never markup.
std::u16string ShownText(TElWind& w, int n) {
  const std::uint8_t type = w.ComponentData().GetComponentType(n);
  if (type == ctText || type == ctRTF) return w.GetComponentText(n);
  return PlainOf(w.GetComponentText(n));
}

bool IsBlank(const std::u16string& text) {
  return text.find_first_not_of(u" \t\r\n\u00a0") == std::u16string::npos;
}

// Restores the window's element mode when a command ends.
class TElementModeScope {
 public:
  explicit TElementModeScope(TElWind& w) : w_(w), mode_(w.ElementMode()) {}
  ~TElementModeScope() {
    if (w_.DisplayedElement() != 0 && w_.ElementMode() != mode_) w_.SetElementMode(mode_);
  }
  TElementModeScope(const TElementModeScope&) = delete;
  TElementModeScope& operator=(const TElementModeScope&) = delete;

 private:
  TElWind& w_;
  std::uint8_t mode_;
};

// The displayed element as the parent of new children.
TChildSource SourceOf(TElWind& w) {
  return {w.DisplayedElement(), w.ComponentData().Parameters().Category, w.Caption()};
}

// A new child of the displayed element (saved first), announced to the contents window.
std::int32_t MakeChild(TElWind& w, TElementType type) {
  w.SaveElement();
  const std::int32_t child = AppendChildCopy(w.Database(), SourceOf(w), type);
  if (child != 0)
    if (auto& added = w.CommandWindows().childAdded) added(w.DisplayedElement(), child);
  return child;
}

// Runs `edit` on the stored component data of element n and saves it.
template <typename Edit>
void EditElementData(TDatabase& db, std::int32_t n, Edit edit) {
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  if (!data.LoadElement(n)) throw std::runtime_error("No component data of the new element");
  edit(data);
  data.Save(n);
}

// Runs `edit` on the data element n shows (its own merged with its template's) and stores
// the result as the element's own, the template left: a component added to an element
// laid out by a template, and the room made for it, belong to the element alone.
template <typename Edit>
void EditDetachedElementData(TDatabase& db, std::int32_t n, Edit edit) {
  if (db.GetTemplate(n) == 0) {
    EditElementData(db, n, edit);
    return;
  }
  TComponentData own(db), templateData(db), merged(db);
  TDisposeOnExit disposeOwn(own), disposeTemplate(templateData), disposeMerged(merged);
  // Leaving the template and the layout taking its place: one store operation.
  TStoreOperation operation;
  db.MergeComponentData(n, own, templateData, merged);
  // The element becomes the user of what it shows, as when a template is imposed.
  merged.SetElementNumber(n);
  RegisterUsers(merged);
  UnregisterUsers(own);
  ClearExtractMarks(merged, false);
  edit(merged);
  db.SetTemplate(n, 0);
  merged.SetModified();
  merged.Save(n);
}

// The child's title: its first text's first line, or "Child: " + the parent's caption
// when it has no text. (Set once, when the text is known: the title search of a large
// collection is not run twice a child.)
void TitleChild(TDatabase& db, std::int32_t child, const std::u16string& plain, const std::u16string& caption) {
  const std::u16string title = TitleFromText(plain);
  db.SetTitleText(child, title.empty() ? u"Child: " + caption : title);
}

void TellChanged(TElWind& w, std::int32_t n) {
  if (auto& post = w.Services().postElementUpdate) post(n);
}

// The child becomes a task of the current tasklist, worth `value`, taking `time`.
void MakeChildTask(TDatabase& db, std::int32_t child, double value, double time, const std::u16string& description) {
  db.MakeTask(child);
  std::int32_t tasklist = CollectionOptions().currentTasklist;
  if (TTasklist* list = db.OpenTasklist(tasklist)) {
    const std::int32_t task = list->AddTask(child, description, value, time);
    db.CloseTasklist(list);
    if (task != 0) db.SetElementTask(child, task, tasklist);
  }
  db.DismissElement(child);
}

// The new task's Element parameters dialog (on its task page), shown with the window's
// updates released.
void EditChildTask(TElWind& w, std::int32_t child, bool& locked) {
  w.RestoreWindowUpdates(locked);
  locked = false;
  if (auto& dialog = w.CommandWindows().editElementParameters) dialog(child, true);
  w.LockWindowUpdates(true, locked);
}

// The selection of component n, for HTML in characters of the document's text.
bool ReadSelection(TElWind& w, int n, int& start, int& length) {
  GetTextSelection(w, n, start, length);
  return length > 0;
}

bool RefuseInReadAccess(const char* failure) {
  if (AccessMode() == amFull) return false;
  ReportError(std::string(failure) + "\r\nThe collection is open for reading only: nothing was changed");
  return true;
}

void PaintSelection(TComponentControl& control, std::int32_t bgr) {
  control.HtmlCommand(THtmlCommand::BackColor, HtmlColour(bgr));
}

// The whole text of HTML component n painted as extracted (it is edited for that, and
// shown again when `present`), and stored.
void MarkWholeTextExtracted(TElWind& w, int n, bool present) {
  w.SetComponentState(n, emEditing);
  if (TComponentControl* control = w.Components().Control(n)) {
    // From the first character to past the last: the whole text.
    control->SetHtmlSelection(0, 1 << 29);
    PaintSelection(*control, ProcessedBackground(1));
  }
  w.SaveEditors();
  if (present) w.SetComponentState(n, emPresentation);
}

// The read-point at the passage; `scrollTop` is the HTML document's scroll position.
void SetReadPointAt(TElWind& w, int n, int start, int length, int scrollTop = 0) {
  TCommandStore store(w);
  TComponentData& data = w.ComponentData();
  TElementParameters p = data.Parameters();
  p.ReadPointComponent = static_cast<std::uint8_t>(n);
  p.ReadPointStart = std::max(0, start);
  p.ReadPointLength = static_cast<std::uint16_t>(std::clamp(length, 1, 65535));
  p.ReadPointScrollTop = std::max(0, scrollTop);
  data.SetParameters(p);
  w.SetModified(kModifiedOwn);
}

// The answer component of the displayed element: the first component other than the
// question that is a Spell component, or a Text, RTF or HTML component shown only as
// answer; 0 when none.
int FindAnswer(TComponentData& data, int question) {
  for (int i = 1; i <= data.ComponentCount(); ++i) {
    if (i == question) continue;
    const std::uint8_t t = data.GetComponentType(i);
    if (t == ctSpell || (IsReadingText(t) && data.IsAnswerComponent(i))) return i;
  }
  return 0;
}

// A new answer component of the type below the question, at 80 % of the window's
// height; the question shrinks to end 10 pixels above it.
int AddAnswerComponent(TElWind& w, TComponentData& data, int question, std::uint8_t type) {
  const int n = data.ComponentCount() + 1;
  if (n > 100 || !data.NewComponent(n, type)) throw std::runtime_error("Error creating new component");
  const TComponentRect q = GetComponentRect(data, question);
  const int h = w.PaintBoxHeight();
  const int width = w.PaintBoxWidth();
  const int line = static_cast<int>(0.8 * h + 0.5);
  SetComponentRect(data, n, q.Left, line, static_cast<int>(0.5 * width + 0.5), static_cast<int>(0.15 * h + 0.5));
  data.MakeAnswerComponent(n);
  TComponentRect shrunk = q;
  if (shrunk.Top + shrunk.Height + 10 > line) shrunk.Height = std::max(5, line - shrunk.Top - 10);
  if (shrunk.Top + shrunk.Height + 10 > line) shrunk.Top = std::max(30, line - 10);
  if (shrunk.Top != q.Top || shrunk.Height != q.Height) SetComponentRect(data, question, shrunk);
  return n;
}

// Memorizes the new element (asking the first interval when `ask`); false when the
// question was cancelled.
bool MemorizeChild(TElWind& w, std::int32_t child, bool ask) {
  std::int32_t interval = -1;
  if (ask && !w.DetermineFirstInterval(interval, w.Database().GetElementType(child), child)) return false;
  return w.Database().CommitElement(child, interval, false);
}

// Gives a new child the template of its category for its type when the category's
// Auto-Apply is on (undecided: the collection asks first).
void ApplyCategoryTemplate(TDatabase& db, std::int32_t child, std::int32_t category) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  if (category <= 0 || categories == nullptr || category > categories->GetMemberCount() ||
      categories->IsDeleted(category))
    return;
  TCategoryRecord record{};
  {
    TRegistryFilesScope scope(categories);
    std::int32_t member = category;
    categories->ReadCategory(member, record);
    if (member == 0) return;
  }
  if (record.AutoApply == 0) return;
  db.ApplyCategoryTemplate(child, GetCategoryTemplate(record, db.GetElementType(child)), record);
}

// Puts a child that stays pending at the end of the pending queue.
void QueueChild(TElWind& w, std::int32_t child) {
  if (TQueue* pending = w.Database().PendingQueue()) pending->AddElement(child, false);
  TellChanged(w, child);
}

double Random01() { return RandomSource().RandomReal(); }

// What the document's root element holds: the text after its opening tag (which begins
// at `root`) up to its last "</HTML>".
std::string InnerHtmlOfRoot(const std::string& html, std::size_t root) {
  const std::size_t open = html.find('>', root);
  if (open == std::string::npos) return html;
  std::size_t close = std::string::npos;
  for (std::size_t at = FindTextFrom(html, "</HTML>", open); at != std::string::npos;
       at = FindTextFrom(html, "</HTML>", at + 1))
    close = at;
  return html.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

TReadingWindows& ReadingWindows() {
  static TReadingWindows windows;
  return windows;
}

std::int32_t ProcessedBackground(int kind) {
  switch (kind) {
    case 1: return 0xE1E17B;
    case 2: return 0xBDBDDF;
    case 3: return 0xEFDBFF;
    case 4: return 0x00FFFF;
    case 5: return 0xFFFF91;
    case 6: return 0xFFBB77;
    case 7: return 0xC1C1FF;
    case 8: return 0xFFFFDD;
    default: return static_cast<std::int32_t>(0xFF000005);
  }
}

std::u16string HtmlColour(std::int32_t bgr) {
  if ((bgr & 0xFF000000) != 0) return u"window";
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return Wide(text);
}

int GetEditedTextComponent(TElWind& w) {
  try {
    // Only a text being edited: an HTML text that is only shown holds no passage the
    // user is working on (a click edits it), and must not stand in for the text that is.
    const auto qualifies = [&w](int n) {
      const std::uint8_t t = TypeOf(w, n);
      if (!IsReadingText(t) || w.Components().GetComponentState(n) != 0) return false;
      return t != ctHTML || w.Components().Control(n) != nullptr;
    };
    const int current = Current(w);
    if (current != 0 && qualifies(current)) return current;
    for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n)
      if (qualifies(n)) return n;
  } catch (const std::exception& e) {
    ReportException("Cannot locate edited text", &e);
  }
  return 0;
}

void SetProcessedFont(TElWind& w, int n, int kind) {
  if (kind == 0) return;
  TCommandStore store(w);
  try {
    const std::uint8_t t = TypeOf(w, n);
    TComponentControl* control = w.Components().Control(n);
    if (!control || (t != ctRTF && t != ctHTML)) return;
    if (t == ctHTML) {
      PaintSelection(*control, ProcessedBackground(kind));
      return;
    }
    // The working font starts from what the selection shows, so that a kind without a
    // colour of its own (8) keeps the passage's colour.
    TFont font = control->Font();
    control->RichSelectionFont(font);
    font.name = "Arial";
    int size = 10;
    font.style = fsItalic;
    std::int32_t colour = -1;
    switch (kind) {
      case 1: colour = 0x808000; break;
      case 2: colour = 0x800080; size = 14; break;
      case 3: colour = 0x000080; font.style = fsStrikeOut; size = 5; break;
      case 4: colour = 0x0000FF; font.style = fsBold; size = 12; break;
      case 5: colour = 0x800080; font.style = fsUnderline; break;
      case 6: colour = 0xFF0000; font.style = 0; font.name = "Times New Roman"; break;
      case 7: colour = 0x0000FF; font.style = fsBold; font.name = "Times New Roman"; break;
      default: break;
    }
    font.SetSize(size);
    if (colour >= 0) font.SetColor(colour);
    // The mark goes to the selected characters themselves; the selection stays.
    control->ApplyRichFont(font, 0);
    w.SetModified(kModifiedOwn);
  } catch (const std::exception& e) {
    ReportException("Cannot set processed font", &e);
  }
}

void InsertProcessedText(TElWind& w, int n, const std::u16string& text, int kind) {
  // The text, its mark and the component's stored text: one store operation.
  TCommandStore store(w);
  ReplaceSelectedText(w, n, TypeOf(w, n) == ctHTML ? EscapeHtmlText(text) : text);
  SetProcessedFont(w, n, kind);
  w.Components().SaveComponentEditor(n);
}

// ---- Extracts -------------------------------------------------------------------------------------

namespace {

// The formatted documents of a text cloze made from a rich text: the question is the
// parent's document with the passage replaced by the marked "[...]", the answer the
// passage with its own formatting. Both stay empty when the component holds no rich
// document or the document does not show the passage where the selection has it (the
// cloze then falls back to plain texts).
void RichClozeTexts(TElWind& w, int n, int start, int length, const std::u16string& passage, std::string& question,
                    std::string& answer) {
  question.clear();
  answer.clear();
  if (TypeOf(w, n) != ctRTF) return;
  TRegistry* texts = w.Database().GetRegistry(rkText);
  const std::int32_t member = w.ComponentData().GetTextMember(n);
  if (texts == nullptr || member <= 0 || texts->GetMemberFormat(member) != mfRtf) return;
  const TRtfDocument document = ReadRtf(ReadMemberRTF(*texts, member));
  const std::u16string plain = document.PlainText();
  const auto from = static_cast<std::size_t>(start), count = static_cast<std::size_t>(length);
  if (from + count > plain.size() || plain.compare(from, count, passage) != 0) return;
  // The cloze marker in the processed-text format of "[...]": Arial, bold, 12 points, red.
  TRtfRun marker;
  marker.text = u"[...]";
  marker.font = "Arial";
  marker.halfPoints = 24;
  marker.bold = true;
  marker.color = 0x0000FF;
  TRtfDocument q = document;
  ReplaceRtfRange(q, from, count, marker);
  question = WriteRtf(q);
  TRtfDocument a = document;
  ReplaceRtfRange(a, from + count, plain.size(), TRtfRun{});
  ReplaceRtfRange(a, 0, from, TRtfRun{});
  answer = WriteRtf(a);
}

// Component c of the stored element gets the plain text as its member with the rich
// document as the member's own.
void SetRichComponentText(TDatabase& db, TComponentData& data, int c, const std::u16string& plain,
                          const std::string& rtf) {
  TRegistry* texts = db.GetRegistry(rkText);
  if (texts == nullptr) return;
  // A member of its own: a member found by the same words may hold another document.
  const std::string name = WideToUtf8(plain);
  std::int32_t index = 1;
  texts->SearchSubset(name, index);
  const std::int32_t member = texts->AddItem(index, name, 0);
  if (member <= 0) return;
  IntegrateRTFText(db, *texts, member, rtf, false);
  data.SetTextMember(c, member, false);
}

// The formatted document of a text extract made from a rich text: the passage with its
// own formatting, followed on a new line by the reference text marked as processed text
// (Arial, strike-out, 5 points, dark red). Empty when the component holds no rich
// document or the document does not show the passage where the selection has it (the
// extract then holds the plain text).
std::string RichExtractText(TElWind& w, int n, int start, int length, const std::u16string& passage,
                            const std::u16string& reference) {
  if (TypeOf(w, n) != ctRTF) return {};
  TRegistry* texts = w.Database().GetRegistry(rkText);
  const std::int32_t member = w.ComponentData().GetTextMember(n);
  if (texts == nullptr || member <= 0 || texts->GetMemberFormat(member) != mfRtf) return {};
  TRtfDocument document = ReadRtf(ReadMemberRTF(*texts, member));
  const std::u16string plain = document.PlainText();
  const auto from = static_cast<std::size_t>(start), count = static_cast<std::size_t>(length);
  if (from + count > plain.size() || plain.compare(from, count, passage) != 0) return {};
  TRtfRun mark;
  if (!reference.empty()) {
    std::u16string lines = reference;
    WideReplaceAll(lines, u"\r\n", u"\n");
    mark.text = u"\n" + lines;
    mark.font = "Arial";
    mark.halfPoints = 10;
    mark.strike = true;
    mark.color = 0x000080;
  }
  ReplaceRtfRange(document, from + count, plain.size(), mark);
  ReplaceRtfRange(document, 0, from, TRtfRun{});
  return WriteRtf(document);
}

std::int32_t ExtractHtml(TElWind& w, int n, std::uint8_t kind, bool memorize, bool ask) {
  TComponentControl* control = w.Components().Control(n);
  if (!control) return 0;
  int start = 0, length = 0;
  if (!ReadSelection(w, n, start, length)) return 0;
  const std::u16string selected = control->HtmlSelectedHtml();
  if (IsBlank(selected)) return 0;
  TDatabase& db = w.Database();
  const std::int32_t parent = w.DisplayedElement();
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  TElementModeScope modeScope(w);
  std::int32_t child = 0;
  try {
    const int scrollTop = control->HtmlScrollTop();
    const std::string direction = control->HtmlTextDirection();
    PaintSelection(*control, ProcessedBackground(1));
    w.SaveEditors();
    const std::string reference = GetReferenceText(w, n);
    const double parentAFactor = db.GetAFactor(parent);
    const double ordinal = ComputeNewOrdinal(db.GetElementCount(), db.GetChildrenCount(parent), db.GetOrdinal(parent));
    const double p = GetPriority(parent) * 0.995;
    SetPriority(parent, p);
    child = MakeChild(w, kind == etTask ? etTask : etTopic);
    if (child == 0) throw std::runtime_error("No child element");
    std::u16string html = StorableHtml(selected);
    if (!reference.empty()) html += Wide(ReferenceBlock(reference));
    if (!direction.empty() && direction != "ltr") html = u"<div dir=\"" + Wide(direction) + u"\">" + html + u"</div>";
    // The child's text is a document, also a passage without markup of its own.
    // The child's reading time and A-Factor go by the length of its plain text, the
    // reference block included: the name of the member its document went into.
    std::int32_t textLength = 0;
    EditElementData(db, child, [&](TComponentData& data) {
      SetComponentHtml(data, n, html);
      std::int32_t member = data.GetTextMember(n);
      if (TRegistry* texts = db.GetRegistry(rkText); texts && member > 0)
        textLength = static_cast<std::int32_t>(texts->GetMemberText(member).size());
    });
    const std::u16string plain = PlainOf(selected);
    if (kind == etTask) {
      MakeChildTask(db, child, 10, textLength / 1000.0, u"");
      EditChildTask(w, child, locked);
    }
    db.SetAFactor(child, NewExtractAFactor(textLength, parentAFactor));
    db.SetAFactor(parent, (parentAFactor - 1.01) * 0.95 + 1.01);
    db.SetOrdinal(child, ordinal);
    TitleChild(db, child, plain, w.Caption());
    bool cancelled = false;
    // The day's total of outstanding elements before the child is memorized: a child
    // deleted again by the same command is not counted in it.
    const std::int32_t dayTotal = CollectionOptions().maxOutstanding;
    if (memorize) {
      const double q = StepPriority(length, p);
      SetPriority(child, q);
      MemorizeChild(w, child, false);
      if (ask) {
        // The dialog edits the child while the window stays on the article the passage
        // came from (a review going on there is kept).
        auto& editPriority = w.CommandWindows().editPriority;
        w.SetDialogElement(child, parent);
        try {
          cancelled = editPriority && !editPriority(child);
        } catch (...) {
          w.SetDialogElement(0);
          throw;
        }
        w.SetDialogElement(0);
        // The dialog's buttons may have shown other elements: the article comes back.
        if (w.DisplayedElement() != parent) {
          w.GoToElement(parent);
          control = w.Components().Control(n);
          if (!control) throw std::runtime_error("No HTML view of the article");
        }
      } else {
        SetPriority(child, q);
      }
    } else {
      if (kind == etTopic) QueueChild(w, child);
      else TellChanged(w, child);
    }
    if (cancelled) {
      db.DeleteElement(child);
      CollectionOptions().maxOutstanding = dayTotal;
      // The contents window shows the child since it was made: its node goes with it.
      if (auto& removed = w.CommandWindows().childRemoved) removed(parent, child);
      child = 0;
    }
    w.SetReferenceText(reference);
    if (cancelled) {
      // The passage stays selected, in the colour of ignored text.
      SelectText(w, n, start, length);
      PaintSelection(*control, ProcessedBackground(3));
    } else {
      // The last character of the passage is selected.
      SelectText(w, n, std::max(0, start + length - 1), 1);
    }
    // The read-point: the last character of the passage.
    control->SetHtmlScrollTop(scrollTop);
    SetReadPointAt(w, n, start + length - 1, 1, scrollTop);
    w.SaveElement();
  } catch (const std::exception& e) {
    ReportException("Error extracting selection", &e);
  }
  w.RestoreWindowUpdates(locked);
  return child;
}

std::int32_t ExtractText(TElWind& w, int n, std::uint8_t kind, bool memorize, bool ask) {
  int start = 0, length = 0;
  if (!ReadSelection(w, n, start, length)) return 0;
  TDatabase& db = w.Database();
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  TElementModeScope modeScope(w);
  std::int32_t child = 0;
  try {
    w.SaveEditors();
    std::string reference = w.ReferenceText();
    if (reference.empty()) reference = GetReferenceText(w, n);
    const std::u16string text = ShownText(w, n);
    const int total = static_cast<int>(text.size());
    // A selection past the stored text extracts nothing; the window repaints again.
    if (start >= total) {
      w.RestoreWindowUpdates(locked);
      return 0;
    }
    if (start + length > total) length = total - start;
    std::u16string passage = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    child = MakeChild(w, kind == etTask ? etTask : etTopic);
    if (child == 0) throw std::runtime_error("No child element");
    std::u16string plainReference;
    // Every letter of the reference (its HTML names letters beyond ASCII as references).
    if (!reference.empty()) plainReference = Utf8ToWide(HtmlToTextUtf8(reference));
    std::u16string stored = passage;
    if (!plainReference.empty()) stored += u"\r\n" + plainReference;
    // A rich text's extract keeps the passage's formatting.
    const std::string rich = RichExtractText(w, n, start, length, passage, plainReference);
    EditElementData(db, child, [&](TComponentData& data) {
      if (!rich.empty())
        SetRichComponentText(db, data, n, stored, rich);
      else
        SetComponentPlainText(data, n, stored);
    });
    // A task made from a plain or rich text carries the description "-"; its time is the
    // reading of the extract's own text.
    if (kind == etTask) {
      MakeChildTask(db, child, 10, static_cast<double>(stored.size()) / 1000.0, u"-");
      EditChildTask(w, child, locked);
    }
    TitleChild(db, child, passage, w.Caption());
    if (memorize) {
      MemorizeChild(w, child, ask);
    } else {
      if (kind == etTopic) QueueChild(w, child);
      else TellChanged(w, child);
    }
    SelectText(w, n, start, length);
    if (TypeOf(w, n) == ctRTF) SetProcessedFont(w, n, 1);
    SelectText(w, n, std::max(0, start + length - 1), 1);
    // A read-point is kept in rich and HTML texts only; a plain text has none.
    if (TypeOf(w, n) == ctRTF) SetReadPointAt(w, n, start + length - 1, 1);
    w.SetReferenceText(reference);
    w.SaveElement();
  } catch (const std::exception& e) {
    ReportException("Error extracting text selection", &e);
  }
  w.RestoreWindowUpdates(locked);
  return child;
}

}  // namespace

std::int32_t ExtractSelection(TElWind& w, std::uint8_t kind, bool memorize, bool ask) {
  try {
    if (auto& update = w.Services().updateActivityBlock) update(Now());
    if (w.DisplayedElement() == 0) return 0;
    const int n = GetEditedTextComponent(w);
    if (n == 0) return 0;
    if (RefuseInReadAccess("Extract error")) return 0;
    return TypeOf(w, n) == ctHTML ? ExtractHtml(w, n, kind, memorize, ask) : ExtractText(w, n, kind, memorize, ask);
  } catch (const std::exception& e) {
    ReportException("Extract error", &e);
  }
  return 0;
}

// ---- Clozes ----------------------------------------------------------------------------------------

namespace {

std::int32_t Cloze(TElWind& w, int n, bool memorize, bool ask) {
  const bool html = TypeOf(w, n) == ctHTML;
  TComponentControl* control = w.Components().Control(n);
  w.SaveEditors();
  int start = 0, length = 0;
  if (!ReadSelection(w, n, start, length)) return 0;
  TDatabase& db = w.Database();
  const std::int32_t parent = w.DisplayedElement();
  std::u16string answerText;
  std::u16string questionText;
  std::string direction;
  bool fullHtml = true;
  if (html) {
    if (!control) return 0;
    answerText = StorableHtml(control->HtmlSelectedHtml());
    if (IsBlank(answerText)) return 0;
    direction = control->HtmlTextDirection();
    fullHtml = w.ComponentData().IsFullHTML(n);
  } else {
    const std::u16string text = ShownText(w, n);
    const int total = static_cast<int>(text.size());
    if (start >= total) return 0;
    if (start + length > total) length = total - start;
    answerText = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    questionText = text.substr(0, static_cast<std::size_t>(start)) + u"[...]" +
                   text.substr(static_cast<std::size_t>(start + length));
  }
  std::string questionRtf, answerRtf;
  if (!html) RichClozeTexts(w, n, start, length, answerText, questionRtf, answerRtf);
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  TElementModeScope modeScope(w);
  std::int32_t child = 0;
  try {
    if (html) {
      // The question is the document with the passage replaced by the cloze marker; the
      // parent's text is put back into the shown document (not loaded again: the view
      // keeps its widgets, its right click and the keys).
      const std::string before = control->HtmlText(false);
      control->HtmlCommand(THtmlCommand::ReplaceSelection, u"<span class=cloze>[...]</span>");
      // The search's highlights are no part of the question.
      questionText = Wide(StripHighlights(control->HtmlText(false)));
      control->HtmlCommand(THtmlCommand::SetBodyHtml, Wide(before));
      if (questionText.find(u"[...]") == std::u16string::npos) throw std::runtime_error("The cloze marker was not placed");
    }
    const double ordinal = ComputeNewOrdinal(db.GetElementCount(), db.GetChildrenCount(parent), db.GetOrdinal(parent));
    double p = GetPriority(parent);
    if (html) {
      p *= 1 - 0.12 * Random01();
      SetPriority(parent, p);
    }
    const int parentAnswer = FindAnswer(w.ComponentData(), n);
    child = MakeChild(w, etItem);
    if (child == 0) throw std::runtime_error("No child element");
    if (html) {
      const double r1 = Random01(), r2 = Random01();
      SetPriority(child, 100 - (0.001 * r2 + 1 - 0.0015 * r1) * (100 - p));
    }
    const auto fill = [&](TComponentData& data) {
      int answer = parentAnswer;
      if (answer == 0) answer = AddAnswerComponent(w, data, n, html ? ctHTML : ctRTF);
      if (data.GetComponentType(answer) == ctHTML) {
        data.SetFullHTML(answer, fullHtml);
        std::u16string a = answerText;
        if (!direction.empty() && direction != "ltr") a = u"<div dir=\"" + Wide(direction) + u"\">" + a + u"</div>";
        SetComponentText(data, answer, a);
      } else if (!answerRtf.empty() && data.GetComponentType(answer) == ctRTF) {
        SetRichComponentText(db, data, answer, answerText, answerRtf);
      } else if (html) {
        SetComponentText(data, answer, PlainOf(answerText));
      } else {
        // A plain text's passage: a "<" or "&" in it is a letter.
        SetComponentPlainText(data, answer, answerText);
      }
      if (!questionRtf.empty())
        SetRichComponentText(db, data, n, questionText, questionRtf);
      else if (html)
        SetComponentText(data, n, questionText);
      else
        SetComponentPlainText(data, n, questionText);
    };
    if (parentAnswer == 0)
      EditDetachedElementData(db, child, fill);
    else
      EditElementData(db, child, fill);
    TitleChild(db, child, html ? PlainOf(questionText) : questionText, w.Caption());
    if (html) db.SetOrdinal(child, ordinal);
    if (memorize)
      MemorizeChild(w, child, ask);
    else
      QueueChild(w, child);
    ApplyCategoryTemplate(db, child, w.ComponentData().Parameters().Category);
    SelectText(w, n, start, length);
    SetProcessedFont(w, n, 2);
    // An HTML article ends on the passage's last character; a plain or rich text keeps the
    // passage selected.
    if (html) SelectText(w, n, std::max(0, start + length - 1), 1);
    w.SaveElement();
  } catch (const std::exception& e) {
    ReportException("Error generating cloze deletion", &e);
  }
  w.RestoreWindowUpdates(locked);
  return child;
}

}  // namespace

std::int32_t ClozeSelection(TElWind& w, bool memorize, bool ask) {
  try {
    if (w.DisplayedElement() == 0) return 0;
    const int n = GetEditedTextComponent(w);
    if (n == 0) return 0;
    if (RefuseInReadAccess("Error at cloze deletion")) return 0;
    return Cloze(w, n, memorize, ask);
  } catch (const std::exception& e) {
    ReportException("Error at cloze deletion", &e);
  }
  return 0;
}

std::int32_t ClozeFromKey(TElWind& w) {
  const int n = Current(w);
  if (n == 0 || !IsReadingText(TypeOf(w, n)) || w.Components().GetComponentState(n) != emEditing) return 0;
  return ClozeSelection(w, true, false);
}

// ---- Read-points ---------------------------------------------------------------------------------

void SetReadPoint(TElWind& w) {
  try {
    const int n = Current(w);
    const std::uint8_t t = TypeOf(w, n);
    if (t != ctRTF && t != ctHTML) return;
    int start = 0, length = 0;
    GetTextSelection(w, n, start, length);
    if (length == 0) {
      length = 1;
      if (start > 0) --start;
    }
    TComponentControl* control = t == ctHTML ? w.Components().Control(n) : nullptr;
    SetReadPointAt(w, n, start, length, control ? control->HtmlScrollTop() : 0);
  } catch (const std::exception& e) {
    ReportException("Error setting read-point", &e);
  }
}

void GoToReadPoint(TElWind& w) {
  try {
    const TElementParameters p = w.ComponentData().Parameters();
    const int n = p.ReadPointComponent;
    if (n == 0 || n > w.ComponentData().ComponentCount()) return;
    TComponentControl* control = w.Components().Control(n);
    if (!control || !control->IsVisible()) return;
    bool locked = false;
    w.LockWindowUpdates(true, locked);
    try {
      const bool rich = TypeOf(w, n) == ctRTF;
      if (rich && w.Components().GetComponentState(n) != emEditing) {
        w.SetComponentState(n, emEditing);
        control = w.Components().Control(n);
        if (!control) throw std::runtime_error("No control of the read-point's component");
      }
      // A rich text brought to the read-point by the selection shows it 3 lines in from the
      // edge it came in at, not on the window's first or last line.
      const int before = rich ? control->FirstVisibleLine() : 0;
      // A text search that has just placed its selection in an HTML view keeps it, and the
      // view stays where the search left it.
      if (!(w.TextSearchFlag() && TypeOf(w, n) == ctHTML)) {
        SelectText(w, n, p.ReadPointStart, std::max<int>(1, p.ReadPointLength));
        if (TypeOf(w, n) == ctHTML) control->SetHtmlScrollTop(p.ReadPointScrollTop);
      }
      if (rich) {
        const int after = control->FirstVisibleLine();
        if (after != before) control->ScrollLines(after > before ? 3 : -3);
      }
      w.SetTextSearchFlag(false);
      w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
      control->SetFocus();
    } catch (...) {
      w.RestoreWindowUpdates(locked);
      throw;
    }
    w.RestoreWindowUpdates(locked);
  } catch (const std::exception& e) {
    ReportException("Error selecting the read-point", &e);
  }
}

void ClearReadPointClick(TElWind& w) {
  const int n = Current(w);
  if (!IsReadingText(TypeOf(w, n))) return;
  TCommandStore store(w);
  ClearReadPoint(w.ComponentData());
  w.SetModified(kModifiedOwn);
  // Without a read-point the caret stands near the top of the text, after its first character.
  SelectText(w, n, 1, 0);
  w.SetComponentState(n, 2);
  w.SetDefaultFocus();
}

void IgnoreTextClick(TElWind& w) {
  const int n = Current(w);
  const std::uint8_t t = TypeOf(w, n);
  if (t != ctRTF && t != ctHTML) return;
  SetProcessedFont(w, n, 3);
  SetReadPoint(w);
}

// ---- Whole articles --------------------------------------------------------------------------------

std::vector<std::string> SplitAtMarks(const std::string& html) {
  std::vector<std::string> portions;
  const std::string_view mark = kSplitMark;
  std::size_t from = 0;
  while (from <= html.size()) {
    const std::size_t at = FindTextFrom(html, mark, from);
    const std::size_t end = at == std::string::npos ? html.size() : at;
    std::string portion = html.substr(from, end - from);
    if (!Trim(portion).empty()) portions.push_back(std::move(portion));
    if (at == std::string::npos) break;
    from = at + mark.size();
  }
  return portions;
}

std::vector<std::string> ParseEnumeration(const std::string& html) {
  const std::size_t open = html.find('{');
  if (open == std::string::npos) return {};
  const std::size_t close = html.find('}', open + 1);
  if (close == std::string::npos) return {};
  const std::string head = html.substr(0, open);
  const std::string inner = html.substr(open + 1, close - open - 1);
  const std::string tail = html.substr(close + 1);
  std::vector<std::string> alternatives;
  std::string piece;
  bool inTag = false;
  for (char c : inner) {
    if (c == '<') inTag = true;
    if (c == '>') inTag = false;
    if (c == '/' && !inTag) {
      alternatives.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (alternatives.empty()) return {};
  alternatives.push_back(piece);
  std::vector<std::string> texts;
  texts.reserve(alternatives.size());
  for (const std::string& a : alternatives) texts.push_back(head + a + tail);
  return texts;
}

std::string WithoutProcessedText(const std::string& html) {
  std::string result = RemoveAllBetween(html, "<FONT class=extract", "<FONT", "</FONT>");
  // The HTML view paints an extracted passage as a span with the extract background
  // (its style may carry other properties too); each such span goes with what it holds.
  static constexpr std::string_view kExtractPaint = "background-color: rgb(123, 225, 225)";
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = FindTextFrom(result, "<span", from);
    if (open == std::string::npos) break;
    const std::size_t end = result.find('>', open);
    if (end == std::string::npos) break;
    const std::string tag = result.substr(open, end + 1 - open);
    if (FindTextFrom(tag, kExtractPaint) == std::string::npos) {
      from = end + 1;
      continue;
    }
    std::string next = RemoveBetweenNested(std::string_view(result).substr(open), tag, "<span", "</span>");
    if (next.size() == result.size() - open) break;  // unclosed: left as it is
    result = result.substr(0, open) + next;
    from = open;
  }
  return result;
}

void InsertSplitMark(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML || AccessMode() != amFull) return;
  SetSelectedText(w, n, Wide(kSplitMark));
}

std::vector<std::int32_t> MakeSplitPortions(TDatabase& db, const TChildSource& source, int n, const std::string& html,
                                            const std::string& reference) {
  std::vector<std::int32_t> children;
  const std::int32_t parent = source.parent;
  // One store operation for the whole split: each file's old contents are kept for undo
  // once, not once a portion.
  TStoreOperation storeOperation;
  // The text registry (titles and the portions' texts) stays open for the whole split, so
  // that its index is written once at the end rather than once a portion.
  TRegistryFilesScope texts(db.GetRegistry(rkText));
  // The queues that save themselves after every change (the priority queue above all:
  // each portion is placed in it twice) are written once, at the end of the split.
  TElementSteps steps(db, std::numeric_limits<int>::max(), false);
  steps.Next();
  double p = GetPriority(parent);
  for (const std::string& portion : SplitAtMarks(html)) {
    try {
      const double parentAFactor = db.GetAFactor(parent);
      const double ordinal = ComputeNewOrdinal(db.GetElementCount(), db.GetChildrenCount(parent), db.GetOrdinal(parent));
      // The parent's priority rises by 0.5 % a portion; it is stored once, after the last.
      p *= 0.995;
      const std::int32_t child = AppendChildCopy(db, source, etTopic);
      if (child == 0) throw std::runtime_error("No child element");
      children.push_back(child);
      std::string text = portion;
      if (!reference.empty()) text += ReferenceBlock(reference);
      // The article's document may be a UTF-8 file: every letter goes into the portion.
      EditElementData(db, child, [&](TComponentData& data) { SetComponentText(data, n, Utf8ToWide(text)); });
      const std::u16string plain = HtmlToWideText(portion);
      const std::int32_t length = static_cast<std::int32_t>(plain.size());
      db.SetAFactor(child, NewExtractAFactor(length, parentAFactor));
      db.SetAFactor(parent, (parentAFactor - 1.01) * 0.95 + 1.01);
      db.SetOrdinal(child, ordinal);
      TitleChild(db, child, plain, source.caption);
      // Memorized, then at its own priority.
      db.CommitElement(child, -1, false);
      SetPriority(child, StepPriority(length, p));
    } catch (const std::exception& e) {
      ReportException("Error extracting selection", &e);
      break;
    }
  }
  if (!children.empty()) SetPriority(parent, p);
  return children;
}

void SplitArticle(TElWind& w) {
  const int n = Current(w);
  if (TypeOf(w, n) != ctHTML || w.DisplayedElement() == 0) return;
  if (RefuseInReadAccess("Cannot split article")) return;
  // The portions, the article's marks and its read-point: one store operation.
  TCommandStore store(w);
  TDatabase& db = w.Database();
  const std::int32_t parent = w.DisplayedElement();
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  TElementModeScope modeScope(w);
  try {
    w.SaveEditors();
    const std::string html = HtmlBodyContent(GetComponentHTML(w.ComponentData(), n));
    const std::string reference = GetReferenceText(w, n);
    w.SaveElement();
    for (std::int32_t child : MakeSplitPortions(db, SourceOf(w), n, html, reference))
      if (auto& added = w.CommandWindows().childAdded) added(parent, child);
    w.SetReferenceText(reference);
    // The whole text is marked as extracted; the read-point goes.
    MarkWholeTextExtracted(w, n, true);
    ClearReadPoint(w.ComponentData());
    w.SetModified(kModifiedOwn);
    w.SaveElement();
    w.SetDefaultFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot split article", &e);
  }
  w.RestoreWindowUpdates(locked);
}

void Decompose(TElWind& w) {
  if (w.DisplayedElement() == 0) return;
  TComponentData& data = w.ComponentData();
  int n = 0;
  for (int i = 1; i <= data.ComponentCount() && n == 0; ++i)
    if (data.GetComponentType(i) == ctHTML) n = i;
  if (n == 0) {
    Inform("Only HTML clozes can be decomposed");
    return;
  }
  w.SaveEditors();
  std::string html = GetComponentHTML(data, n);
  // A document that declares XML namespaces on its root is taken without the root: a
  // beep tells that its inner HTML is used.
  if (const std::size_t first = html.find_first_not_of(" \t\r\n");
      first != std::string::npos && FindTextFrom(html, "<HTML XMLNS:", first) == first) {
    w.Beep();
    html = InnerHtmlOfRoot(html, first);
  }
  const std::vector<std::string> texts = ParseEnumeration(html);
  if (texts.empty()) {
    Inform("This text does not include any well-formed enumeration!\r\nExample enumeration:\r\n"
           "{water/beer/juice} helps avoid kidney stones");
    return;
  }
  if (RefuseInReadAccess("Error generating cloze deletion")) return;
  TDatabase& db = w.Database();
  const std::int32_t parent = w.DisplayedElement();
  const TElementType type = w.GetElementType();
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  TElementModeScope modeScope(w);
  try {
    const double p = GetPriority(parent);
    int made = 0;
    for (const std::string& text : texts) {
      if (++made > 255) break;
      const std::int32_t child = MakeChild(w, type);
      if (child == 0) throw std::runtime_error("No child element");
      SetPriority(child, (1 + 0.15 * Random01() - 0.15 * Random01()) * p);
      // Written into a child that leaves its template: the text is the child's own.
      EditDetachedElementData(db, child, [&](TComponentData& d) { SetComponentText(d, n, Utf8ToWide(text)); });
      TitleChild(db, child, HtmlToWideText(HtmlBodyContent(text)), w.Caption());
      db.CommitElement(child, -1, false);
      ApplyCategoryTemplate(db, child, w.ComponentData().Parameters().Category);
    }
    MarkWholeTextExtracted(w, n, false);
    w.SaveElement();
    w.SetElementTitle(u"Decomposed: " + w.Caption());
  } catch (const std::exception& e) {
    ReportException("Error generating cloze deletion", &e);
  }
  w.RestoreWindowUpdates(locked);
}

void Dismember(TElWind& w) {
  if (w.DisplayedElement() == 0 || AccessMode() != amFull) return;
  TComponentData& data = w.ComponentData();
  const int count = data.ComponentCount();
  if (count < 2) {
    Inform("You need at least two components to generate elements");
    return;
  }
  w.SaveEditors();
  // One line per component, none checked: the checked ones go to every child.
  TComponentChoice choices{};
  int propagated = 0;
  if (!w.Components().ChooseComponents("Choose components to propagate to all child elements", choices, propagated))
    return;
  TDatabase& db = w.Database();
  const std::int32_t parent = w.DisplayedElement();
  const TElementType type = w.GetElementType();
  bool locked = false;
  w.LockWindowUpdates(true, locked);
  try {
    const double p = GetPriority(parent);
    const auto checked = [&choices](int i) { return i >= 1 && i <= kMaxComponents && choices[static_cast<std::size_t>(i)]; };
    for (int i = 1; i <= count; ++i) {
      if (checked(i)) continue;
      const std::int32_t child = MakeChild(w, type);
      if (child == 0) throw std::runtime_error("No child element");
      SetPriority(child, (1 + 0.15 * Random01() - 0.15 * Random01()) * p);
      std::u16string title;
      // The child leaves its template: the component it keeps stays where the parent shows it.
      EditDetachedElementData(db, child, [&](TComponentData& d) {
        for (int k = d.ComponentCount(); k >= 1; --k)
          if (k != i && !checked(k)) DeleteComponent(d, k);
        for (int k = 1; k <= d.ComponentCount() && title.empty(); ++k)
          if (IsReadingText(d.GetComponentType(k))) title = PlainOf(GetComponentText(d, k));
      });
      TitleChild(db, child, title, w.Caption());
      db.CommitElement(child, -1, false);
    }
    w.SetElementTitle(u"Dismembered: " + w.Caption());
  } catch (const std::exception& e) {
    ReportException("Error dismembering multi-component element", &e);
  }
  w.RestoreWindowUpdates(locked);
  w.DismissDisplayed();
}

void DeleteProcessedText(TElWind& w, int n) {
  if (AccessMode() != amFull || TypeOf(w, n) != ctHTML) return;
  w.SetComponentState(n, 2);
  const std::string html = GetComponentHTML(w.ComponentData(), n);
  const std::string cleaned = WithoutProcessedText(html);
  if (cleaned == html) return;
  TCommandStore store(w);
  SetComponentText(w.ComponentData(), n, Utf8ToWide(cleaned));
  w.SetModified(kModifiedOwn);
  w.Components().ReloadComponent(n);
}

void ExecuteDone(TElWind& w, const std::string& options) {
  TStoreOperation operation;
  const std::int32_t n = w.DisplayedElement();
  if (n == 0 || AccessMode() == amRead) return;
  try {
    if (auto& update = w.Services().updateActivityBlock) update(Now());
    TDatabase& db = w.Database();
    if (options.find('R') != std::string::npos) {
      db.DeleteElementHistory(n);
    } else {
      TItemInfo record{};
      if (db.ReadElementData(n, record)) {
        std::int32_t head = record.HistoryHead;
        const double aFactor = record.AFactor / 1000.0;
        RecordRepetition(db, n, static_cast<std::uint8_t>(std::min(255, record.Repetitions + 1)), record.Lapses, true,
                         head, record.UFactor / 1000.0, 10, aFactor, 255, db.Today(), record.Interval);
        if (db.ReadElementData(n, record)) {
          record.HistoryHead = head;
          db.WriteElementData(n, record);
        }
      }
    }
    if (options.find('D') != std::string::npos) {
      w.SaveEditors();
      for (int i = w.ComponentData().ComponentCount(); i >= 1; --i) DeleteProcessedText(w, i);
      w.SaveElement();
      w.SetDefaultFocus();
      return;
    }
    if (db.GetChildrenCount(n) > 0) {
      w.ImposeTemplate();
      for (int i = w.ComponentData().ComponentCount(); i >= 1; --i) w.Components().DeleteComponent(i, false);
      w.SetModified(kModifiedOwn | kModifiedDetached);
      w.SaveElement();
      w.DismissDisplayed();
      // The dismissal is not left in an erased history.
      if (options.find('R') != std::string::npos && !db.IsDeleted(n)) db.DeleteElementHistory(n);
    } else {
      w.DeleteCurrentElement();
    }
  } catch (const std::exception& e) {
    ReportException("Error executing Done", &e);
  }
}

void DoneClick(TElWind& w) {
  if (w.DisplayedElement() == 0 || AccessMode() == amRead) return;
  const std::string options =
      SelectFromChecklist("Select options:", "dr", {"Delete only processed texts", "Erase repetition history"});
  if (options.empty()) return;
  ExecuteDone(w, options);
}

std::string LocateExtracts(TElWind& w) {
  const std::int32_t shown = w.DisplayedElement();
  if (shown == 0) return {};
  try {
    TDatabase& db = w.Database();
    std::int32_t source = w.ComponentData().Parameters().Hyperlink;
    if (source == 0) source = shown;
    std::string folder;
    if (!GetSubsetsFolder(db, folder)) throw std::runtime_error("No subsets folder");
    const std::string path = folder + "/extracts.sub";
    TQueue queue;
    queue.AddElement(source, false);
    const std::int32_t count = db.GetElementCount();
    TProgressBox box;
    box.Start("Generating browser", count);
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i % 200 == 0) {
        box.ShowDone(i);
        box.ShowCount("Found", queue.Count());
        if (box.Break()) break;
      }
      if (i == source || db.IsDeleted(i)) continue;
      if (db.GetReference(i) == source) queue.AddElement(i, false);
    }
    box.Finish();
    queue.SaveToFile(path);
    return path;
  } catch (const std::exception& e) {
    ReportException("Cannot find all extract of the source article", &e);
  }
  return {};
}

void LocateExtractsClick(TElWind& w) {
  const std::string file = LocateExtracts(w);
  if (!file.empty() && ReadingWindows().openSubsetBrowser) ReadingWindows().openSubsetBrowser(file);
}

}  // namespace qv
