/*
 * Moves content between two sets of components and builds the standard layouts. A merge takes the
 * source components in number order, pairs them with the first fitting target component not yet
 * filled, and fills, appends or skips as the mode says; the `used` array carries the pairing from
 * one step to the next. Components appended from the source get sExtMark, which later merges read
 * until ClearExtractMarks resets it. The layout builders append after the existing components, so
 * they expect emptied data, and the question checks read components without changing them.
 */
#include "registries/templates.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "collection/records.h"
#include "foundation/binary_records.h"
#include "foundation/reporting.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_geometry.h"

namespace qv {

namespace {

// The types a text-like source component may fill whatever its exact type.
bool IsMergeTextLike(std::uint8_t type) {
  return type == ctText || type == ctSpell || type == ctRTF || type == ctHTML;
}

// The types a question or an answer of a question/answer layout may be.
bool IsQAText(std::uint8_t type) { return type == ctText || type == ctRTF || type == ctHTML; }

// The first target component not filled yet that passes the test; 0 when none.
template <class TTest>
int FirstUnused(const TComponentData& target, const std::array<bool, kMaxComponents + 1>& used, TTest test) {
  // Component numbers start at 1, so 0 can mean none. With 1 a filled text, 2 an image and 3 an
  // unfilled HTML text, a search for a text-like component gives 3.
  for (int c = 1; c <= target.ComponentCount(); ++c)
    if (!used[static_cast<std::size_t>(c)] && test(target.GetComponentType(c))) return c;
  return 0;
}

// The target component that the merge fills with a source component of the type: the
// first unfilled text-like one for a text-like type, else the first unfilled one of the
// type; 0 when none.
int MergeCounterpart(const TComponentData& target, const std::array<bool, kMaxComponents + 1>& used,
                     std::uint8_t type) {
  int c = 0;
  if (IsMergeTextLike(type)) c = FirstUnused(target, used, IsMergeTextLike);
  if (c == 0) c = FirstUnused(target, used, [type](std::uint8_t t) { return t == type; });
  return c;
}

void CopyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t offset, std::size_t count) {
  std::memcpy(to + offset, from + offset, count);
}

void StoreMember(std::uint8_t* record, std::size_t offset, std::int32_t member) {
  StoreLE<std::int32_t>(record + offset, member);
}

// Removes component c without touching the element's uses of its members: the following
// components move down one number with all their state, and the last slot is freed.
void RemoveComponent(TComponentData& data, int c) {
  const int count = data.ComponentCount();
  // Swapping carries the removed component to the end: with 4 components and c = 2, slots 2 and 3
  // and then 3 and 4 change places, and slot 4 is disposed. Numbers below c keep their meaning and
  // those above drop by one, so callers that remove several go from the highest down.
  for (int n = c; n < count; ++n) std::swap(*data.GetSlotForUpdate(n), *data.GetSlotForUpdate(n + 1));
  data.DisposeComponent(count);
  data.SetModified();
}

void SetScaled(TComponentData& data) {
  TElementParameters parameters = data.Parameters();
  parameters.Scaled = 1;
  data.SetParameters(parameters);
}

// Adds a component of the type placed in percent of the scroll box; its number.
int AddPlaced(TComponentData& data, std::uint8_t type, int left, int top, int width, int height) {
  const int n = data.ComponentCount() + 1;
  if (!data.NewComponent(n, type)) throw std::runtime_error("No room for another component");
  PlaceComponentPercent(data, n, left, top, width, height);
  return n;
}

// The question and the answer of an item, one above the other, the answer hidden at the
// question; the numbers of both.
std::pair<int, int> AddQuestionAndAnswer(TComponentData& data, std::uint8_t type, int width) {
  // The question covers 4 to 48 percent of the height and the answer 52 to 96, which leaves 4
  // above, between and below.
  const int question = AddPlaced(data, type, 2, 4, width, 44);
  const int answer = AddPlaced(data, type, 2, 52, width, 44);
  data.MakeAnswerComponent(answer);
  return {question, answer};
}

void AddOpaqueImage(TComponentData& data) {
  const int image = AddPlaced(data, ctImage, 54, 4, 44, 92);
  data.SetTransparent(image, false);
}

void AddArticle(TComponentData& data) {
  data.SetElementColor(kSystemWindow);
  AddPlaced(data, ctHTML, 1, 2, 97, 93);
}

void AddItemPicture(TComponentData& data) {
  data.SetElementColor(kSystemWindow);
  AddQuestionAndAnswer(data, ctHTML, 50);
  AddOpaqueImage(data);
}

// Adds the multiple-choice components; false when no more components fit.
bool AddMultipleChoice(TComponentData& data, int answers) {
  if (answers < 0) return true;
  // One box for the question and one for each answer, with gaps of 4 percent. For 5 answers the
  // height is (92 - 20) / 6 = 12, the tops are 4, 20, 36, 52, 68 and 84, and the last box ends at
  // 96.
  const int height = (92 - 4 * answers) / (answers + 1);
  for (int i = 1; i <= answers + 1; ++i) {
    const int n = data.ComponentCount() + 1;
    if (!data.NewComponent(n, ctText)) return false;
    PlaceComponentPercent(data, n, 2, 4 * i + height * (i - 1), 96, height);
    data.SetTransparent(n, false);
    // This colour holds for the choices; the first box, the question, gets its own just below. The
    // choices all start out marked wrong, so the right one has to be marked later.
    data.SetComponentColor(n, kSystemWindow);
    if (i == 1)
      data.SetComponentColor(n, kSystemButtonFace);
    else
      data.SetMCTMark(n, kMctWrong);
  }
  data.SetElementColor(kSystemButtonShadow);
  SetScaled(data);
  return true;
}

}  // namespace

// ---- Merge ----------------------------------------------------------------------------------------

TTemplateMergeOptions TemplateMergeOptions(int mode) {
  // The first value tells whether ImportTemplate also copies element parameters, the second what
  // happens to components without a counterpart. Mode 0 appends those of the source unless the
  // source carries the own-components mark, mode 1 unless either side carries it, and modes 2, 3
  // and 4 do not append. Mode 4 falls under the default, which keeps unmatched target components
  // where mode 3 removes them.
  switch (mode) {
    case 0:
      return {true, kMergeNoAppendIfSource};
    case 1:
      return {true, kMergeNoAppendIfSource | kMergeNoAppendIfTarget};
    case 2:
      return {true, kMergeNeverAppend};
    case 3:
      return {false, kMergeRemoveUnmatched | kMergeNeverAppend};
    default:
      return {false, kMergeNeverAppend};
  }
}

void ImportTemplate(TComponentData& target, const TComponentData& source, int mode) {
  const TTemplateMergeOptions options = TemplateMergeOptions(mode);
  try {
    std::array<bool, kMaxComponents + 1> used{};
    // Starts from the assumption that no target component has a counterpart; FillComponentFrom
    // takes the mark back from those that get one, so what remains marked belongs to the target
    // alone.
    for (int c = 1; c <= target.ComponentCount(); ++c) target.GetSlotForUpdate(c)->tExtMark = 1;
    for (int a = 1; a <= source.ComponentCount(); ++a) MergeComponentFrom(target, source, a, options, used);
    if (options.flags & kMergeRemoveUnmatched) {
      // Goes from the top down because a removal renumbers the components above it while `used`
      // keeps the old numbers. Of three components with just 2 filled, 3 goes first, then 1, and
      // the filled one ends up as 1.
      for (int c = target.ComponentCount(); c >= 1; --c)
        if (!used[static_cast<std::size_t>(c)]) RemoveComponent(target, c);
    }
    if (options.copyParameters) {
      const TElementParameters& from = source.Parameters();
      TElementParameters parameters = target.Parameters();
      parameters.Tasklist = from.Tasklist;
      parameters.Task = from.Task;
      parameters.Category = from.Category;
      parameters.ReadPointStart = from.ReadPointStart;
      parameters.ReadPointLength = from.ReadPointLength;
      parameters.ReadPointComponent = from.ReadPointComponent;
      parameters.Hyperlink = from.Hyperlink;
      parameters.ReadPointScrollTop = from.ReadPointScrollTop;
      target.SetParameters(parameters);
    }
  } catch (const std::exception& e) {
    ReportException("Error importing template content", &e);
  }
}

void TakeOwnBackground(TElementParameters& shown, const TElementParameters& own) {
  // An image already shown survives when `own` has none. In the other cases image and style go
  // over together, so the style in `shown` belongs to its image.
  if (own.BackgroundImage == 0 && shown.BackgroundImage != 0) return;
  shown.BackgroundImage = own.BackgroundImage;
  shown.BackgroundStyle = own.BackgroundStyle;
}

void MergeComponentFrom(TComponentData& target, const TComponentData& source, int a,
                        const TTemplateMergeOptions& options, std::array<bool, kMaxComponents + 1>& used) {
  target.SetModified();
  const int c = MergeCounterpart(target, used, source.GetComponentType(a));
  if (c != 0) {
    FillComponentFrom(target, source, a, c);
    used[static_cast<std::size_t>(c)] = true;
    return;
  }
  const bool sourceChanged = (source.Parameters().ChangeMark & kChangeMarkOwnComponents) != 0;
  const bool targetChanged = (target.Parameters().ChangeMark & kChangeMarkOwnComponents) != 0;
  if ((options.flags & kMergeNeverAppend) || ((options.flags & kMergeNoAppendIfSource) && sourceChanged) ||
      ((options.flags & kMergeNoAppendIfTarget) && targetChanged))
    return;
  const int b = target.ComponentCount() + 1;
  // The limit keeps b within `used`, which has kMaxComponents + 1 entries; at the limit, or when
  // the copy fails, the source component is left out without an error.
  if (b > kMaxComponents || !CopyComponent(target, source, a, b)) return;
  TComponentSlot* slot = target.GetSlotForUpdate(b);
  // Marks the component as coming from the source alone, which lets TakeTemplateContents drop it
  // again and makes a later fill copy it whole.
  slot->sExtMark = 1;
  slot->tExtMark = 0;
  slot->sourceNumber = static_cast<std::uint8_t>(a);
  // Counting the new component as filled stops the next source component from landing in it, so
  // two source images without a counterpart become two components.
  used[static_cast<std::size_t>(b)] = true;
}

// Carries over member references alone: the target's places and other settings stay, and nothing
// is appended. Target components without a counterpart end up with cleared references, because the
// clearing comes before the pairing.
void TakeTemplateContents(TComponentData& target, const TComponentData& source, bool dropSourceExtras) {
  if (dropSourceExtras)
    for (int c = target.ComponentCount(); c >= 1; --c)
      if (target.GetSExtMark(c)) RemoveComponent(target, c);
  ClearMembers(target);
  std::array<bool, kMaxComponents + 1> used{};
  for (int a = 1; a <= source.ComponentCount(); ++a) {
    const int c = MergeCounterpart(target, used, source.GetComponentType(a));
    if (c == 0) continue;
    used[static_cast<std::size_t>(c)] = true;
    std::uint8_t* to = target.GetComponentRecord(c);
    const std::uint8_t* from = source.GetComponentRecord(a);
    if (to == nullptr || from == nullptr) continue;
    const std::uint8_t type = target.GetComponentType(c);
    switch (type) {
      case ctText:
      case ctSpell:
      case ctRTF:
      case ctHTML:
        // A text-like component may show the text of a text-like component of another type.
        StoreMember(to, static_cast<std::size_t>(TextMemberOffset(type)), source.GetTextMember(a));
        break;
      case ctImage:
        CopyBytes(to, from, offsetof(TImageComponent, ImageMember), 4);
        break;
      case ctVideo:
        CopyBytes(to, from, offsetof(TVideoComponent, VideoMember), 4);
        break;
      case ctOLE:
        CopyBytes(to, from, offsetof(TOleComponent, OleMember), 4);
        break;
      case ctSound:
        CopyBytes(to, from, offsetof(TSoundComponent, SoundMember), 4);
        CopyBytes(to, from, offsetof(TSoundComponent, TextMember), 4);
        break;
      case ctScript:
      case ctBinary:
        CopyBytes(to, from, offsetof(TScriptComponent, Member), 4);
        break;
      default:
        break;
    }
  }
  target.SetModified();
}

// Takes over the content and a few settings tied to it, while the target component otherwise keeps
// its own settings and, apart from shapes, its place.
void FillComponentFrom(TComponentData& target, const TComponentData& source, int a, int c) {
  TComponentSlot* slot = target.GetSlotForUpdate(c);
  if (slot == nullptr) return;
  target.SetModified();
  slot->tExtMark = 0;
  // A component that an earlier merge appended to the source is copied whole instead of field by
  // field, and the steps after the switch are skipped.
  if (source.GetSExtMark(a)) {
    CopyComponent(target, source, a, c);
    return;
  }
  std::uint8_t* to = target.GetComponentRecord(c);
  const std::uint8_t* from = source.GetComponentRecord(a);
  const std::uint8_t type = target.GetComponentType(c);
  if (to != nullptr && from != nullptr) {
    switch (type) {
      case ctText:
      case ctSpell:
      case ctOLE:
        CopyBytes(to, from, offsetof(TTextComponent, TextMember), 4);
        break;
      case ctImage:
        // A source without an image leaves the target's image standing, yet its stretch and
        // scaling are taken over all the same.
        if (source.GetImageMember(a) != 0) CopyBytes(to, from, offsetof(TImageComponent, ImageMember), 4);
        CopyBytes(to, from, offsetof(TImageComponent, Stretch), 1);
        CopyBytes(to, from, offsetof(TImageComponent, Scaling), 4);
        break;
      case ctSound:
        CopyBytes(to, from, offsetof(TSoundComponent, SoundMember), 4);
        CopyBytes(to, from, offsetof(TSoundComponent, TextMember), 4);
        CopyBytes(to, from, offsetof(TSoundComponent, StartPosition), 8);
        break;
      case ctVideo:
        CopyBytes(to, from, offsetof(TVideoComponent, VideoMember), 4);
        CopyBytes(to, from, offsetof(TVideoComponent, StartPosition), 8);
        break;
      case ctScript:
      case ctBinary:
        CopyBytes(to, from, offsetof(TScriptComponent, Member), 4);
        break;
      case ctRTF:
        StoreMember(to, offsetof(TRtfComponent, TextMember), source.GetTextMember(a));
        to[offsetof(TRtfComponent, ReadOnly)] = source.GetReadOnly(a) ? 1 : 0;
        break;
      case ctHTML: {
        StoreMember(to, offsetof(THtmlComponent, TextMember), source.GetTextMember(a));
        // Both flags depend on whether the source is HTML itself: if so, they are carried over; if
        // not, ReadOnly becomes 0 and FullHtml becomes 1.
        const bool html = source.GetComponentType(a) == ctHTML;
        to[offsetof(THtmlComponent, ReadOnly)] = html && source.GetReadOnly(a) ? 1 : 0;
        to[offsetof(THtmlComponent, FullHtml)] = !html || source.IsFullHTML(a) ? 1 : 0;
        break;
      }
      case ctEllipse:
      case ctRect:
      case ctRRect:
      case ctDownLine:
      case ctUpLine:
        // For a shape the place is part of the content. The raw 8 bytes can be copied when both
        // elements have the same Scaled setting; otherwise the rectangle goes through the geometry
        // helpers, which work with each side's own data.
        if (source.Parameters().Scaled == target.Parameters().Scaled)
          CopyBytes(to, from, 0, 8);
        else
          SetComponentRect(target, c, GetComponentRect(source, a));
        break;
      default:
        break;
    }
  }
  slot->sourceNumber = static_cast<std::uint8_t>(a);
  target.SetDisplayAt(c, source.GetDisplayAt(a));
  target.SetHyperlink(c, source.GetHyperlink(a));
  target.SetMCTMark(c, source.GetMCTMark(a));
}

void ClearExtractMarks(TComponentData& data, bool keepWhenComponents) {
  // With `keepWhenComponents` the marks are cleared only in data that has no components, so just
  // ChangeMark can be affected then.
  if (keepWhenComponents && data.ComponentCount() > 0) return;
  if (data.Parameters().ChangeMark != 0) {
    TElementParameters parameters = data.Parameters();
    parameters.ChangeMark = 0;
    data.SetParameters(parameters);
  }
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    TComponentSlot* slot = data.GetSlotForUpdate(n);
    slot->tExtMark = 0;
    slot->sExtMark = 0;
  }
}

// ---- Standard layouts ------------------------------------------------------------------------------

std::string StandardTemplateName(int number) {
  // The order is the layout numbering of SetStandardLayout. The registry finds standard templates
  // by these names, so after a change of one, the template stored under the old name is no longer
  // recognised and a new one is created beside it.
  static const char* const kNames[kStandardTemplateCount] = {
      "RTF Item", "Classic",  "Item Picture",  "Occlusion", "RTF Article",     "Task", "Multiple Choice",
      "Sound",    "Spelling", "Pronunciation", "Article",   "Article Picture", "Item"};
  return number >= 1 && number <= kStandardTemplateCount ? kNames[number - 1] : "";
}

void SetStandardLayout(TComponentData& data, int layout) {
  if (layout < 1 || layout > kStandardTemplateCount) return;
  try {
    switch (layout) {
      case 1: {  // RTF Item
        const auto [question, answer] = AddQuestionAndAnswer(data, ctRTF, 96);
        data.SetComponentColor(question, kSystemWindow);
        data.SetComponentColor(answer, kSystemWindow);
        break;
      }
      case 2: {  // Classic
        data.SetElementColor(0xFF0000);
        const auto [question, answer] = AddQuestionAndAnswer(data, ctText, 96);
        for (const int n : {question, answer}) {
          data.SetComponentColor(n, 0xFFFFFF);
          data.SetTransparent(n, false);
        }
        break;
      }
      case 3:  // Item Picture
        AddItemPicture(data);
        break;
      case 4: {  // Occlusion
        AddItemPicture(data);
        // The mask lies over the picture: 60 to 80 percent across within 54 to 98, and 30 to 60
        // down within 4 to 96.
        const int shape = AddPlaced(data, ctRRect, 60, 30, 20, 30);
        data.SetComponentColor(shape, 255);
        data.SetDisplayAt(shape, kOcclusionMask);
        break;
      }
      case 5: {  // RTF Article
        data.SetElementColor(kSystemButtonFace);
        const int text = AddPlaced(data, ctRTF, 2, 4, 96, 92);
        data.SetComponentColor(text, kSystemWindow);
        break;
      }
      case 6:  // Task
        AddArticle(data);
        // Has to follow AddArticle, which sets the window colour first.
        data.SetElementColor(255);
        break;
      case 7:  // Multiple Choice
        if (!AddMultipleChoice(data, 5)) throw std::runtime_error("No room for another component");
        break;
      case 8: {  // Sound
        const auto [question, answer] = AddQuestionAndAnswer(data, ctSound, 96);
        data.SetPlayAt(question, 0x2C);
        data.SetPlayAt(answer, 0x50);
        for (const int n : {question, answer}) {
          data.SetPanel(n, kPanelSlider);
          data.SetComponentColor(n, kSystemWindow);
        }
        break;
      }
      case 9: {  // Spelling
        const int text = AddPlaced(data, ctText, 2, 4, 96, 44);
        data.SetComponentColor(text, kSystemButtonFace);
        data.SetTransparent(text, false);
        // The spelling component needs no answer mark: FindQATemplateComponents accepts its type
        // as the answer by itself.
        const int spell = AddPlaced(data, ctSpell, 20, 60, 50, 10);
        data.SetComponentColor(spell, kSystemWindow);
        break;
      }
      case 10: {  // Pronunciation
        const int text = AddPlaced(data, ctText, 2, 4, 96, 44);
        const int sound = AddPlaced(data, ctSound, 2, 52, 96, 44);
        data.MakeAnswerComponent(sound);
        data.SetPlayAt(sound, 0x50);
        data.SetPanel(sound, kPanelRecorder);
        data.SetComponentColor(text, kSystemWindow);
        data.SetComponentColor(sound, kSystemWindow);
        break;
      }
      case 11:  // Article
        AddArticle(data);
        break;
      case 12:  // Article Picture
        data.SetElementColor(kSystemWindow);
        AddPlaced(data, ctHTML, 2, 4, 50, 92);
        AddOpaqueImage(data);
        break;
      case 13:  // Item
        data.SetElementColor(kSystemWindow);
        AddQuestionAndAnswer(data, ctHTML, 96);
        break;
    }
    SetScaled(data);
  } catch (const std::exception& e) {
    ReportException("Cannot set predefined template", &e);
  }
}

void MakeMultipleChoiceLayout(TComponentData& data, int answers) { AddMultipleChoice(data, answers); }

// ---- Question and answer checks --------------------------------------------------------------------

bool FindQATemplateComponents(const TComponentData& data, bool needSound, bool needImage, int& question,
                              int& answer, int& sound, int& image, bool& spellAnswer) {
  question = 0;
  answer = 0;
  sound = 0;
  image = 0;
  spellAnswer = false;
  try {
    // The scan runs to the end, since a sound or an image may follow the answer; for each role the
    // lowest fitting number wins.
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      const std::uint8_t type = data.GetComponentType(n);
      if (question == 0 && IsQAText(type) && data.IsQuestionComponent(n)) question = n;
      // A spelling component counts as the answer without being marked as one, provided no earlier
      // component has taken that role.
      if (answer == 0 && ((IsQAText(type) && data.IsAnswerComponent(n)) || type == ctSpell)) {
        answer = n;
        spellAnswer = type == ctSpell;
      }
      if (sound == 0 && type == ctSound) sound = n;
      if (image == 0 && type == ctImage) image = n;
    }
    return question != 0 && answer != 0 && (!needSound || sound != 0) && (!needImage || image != 0);
  } catch (const std::exception& e) {
    ReportException("Error verifying Q&A template", &e);
    return false;
  }
}

bool CheckQATemplate(const TComponentData& data, int& question, int& answer) {
  int sound = 0;
  int image = 0;
  bool spell = false;
  return FindQATemplateComponents(data, false, false, question, answer, sound, image, spell);
}

bool CheckMCTTemplate(const TComponentData& data, int& question, int& choices) {
  question = 0;
  choices = 0;
  try {
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (data.GetComponentType(n) != ctText || !data.IsQuestionComponent(n)) continue;
      // The first text that counts as a question component is the question itself, and the
      // following ones are choices. A layout of AddMultipleChoice for 5 answers gives question 1
      // and 5 choices when all six boxes count as question components; at least 2 choices are
      // needed.
      if (question == 0)
        question = n;
      else
        ++choices;
    }
    return question != 0 && choices > 1;
  } catch (const std::exception& e) {
    ReportException("Error verifying MCT template", &e);
    return false;
  }
}

// An element type without a template field of its own gives 0, which the registry's lookups also
// use for no template.
std::int32_t GetCategoryTemplate(const TCategoryRecord& record, std::uint8_t elementType) {
  switch (elementType) {
    case etTopic:
      return record.TopicTemplate;
    case etItem:
      return record.ItemTemplate;
    case etTask:
      return record.TaskTemplate;
    default:
      return 0;
  }
}

}  // namespace qv
