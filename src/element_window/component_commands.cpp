// The component menu's, the element menu's and the toolbars' commands on the components of
// the displayed element (component_commands.h).
#include "element_window/component_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <set>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_choosing.h"
#include "foundation/folders.h"
#include "foundation/fonts.h"
#include "foundation/file_ops.h"
#include "platform/ini_file.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_text.h"
#include "foundation/message_boxes.h"
#include "element_window/command_store.h"
#include "element_window/element_players.h"
#include "element_window/element_search_commands.h"
#include "element_window/element_window.h"
#include "element_window/template_window.h"
#include "element_window/text_commands.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/font_registry.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "registries/templates.h"
#include "foundation/store_journal.h"

namespace qv {

TComponentCommandWindows& ComponentCommandWindows() {
  static TComponentCommandWindows windows;
  return windows;
}

namespace {

// Rounds to the nearest whole number, halves to the even one.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

bool ValidComponent(TElWind& w, int n) { return n >= 1 && n <= w.ComponentData().ComponentCount(); }

int Current(TElWind& w) {
  const int n = w.CurrentComponent();
  return ValidComponent(w, n) ? n : 0;
}

bool FullAccess() { return AccessMode() == amFull; }

bool IsShape(std::uint8_t t) { return t >= ctEllipse && t <= ctRRect; }
bool IsLine(std::uint8_t t) { return t == ctDownLine || t == ctUpLine; }

// Gives component n its state again, which applies its Display At mask.
void ReapplyState(TElWind& w, int n) { w.SetComponentState(n, w.ComponentData().GetDisplayState(n)); }

}  // namespace

// ---- Alignment and size -------------------------------------------------------------------------------------------------

namespace {

// The smallest (or largest) of a value over the rectangles, starting from `start`.
template <typename F>
int Extreme(const std::vector<TComponentRect>& rects, int start, bool smallest, F value) {
  int m = start;
  for (const TComponentRect& r : rects) m = smallest ? std::min(m, value(r)) : std::max(m, value(r));
  return m;
}

void Space(std::vector<TComponentRect>& rects, const std::vector<int>& numbers, bool horizontal, int limit) {
  const int k = static_cast<int>(rects.size());
  if (k <= 1) return;
  auto pos = [horizontal](TComponentRect& r) -> int& { return horizontal ? r.Left : r.Top; };
  auto size = [horizontal](const TComponentRect& r) { return horizontal ? r.Width : r.Height; };
  int smallest = limit, largest = 0, sum = 0;
  for (TComponentRect& r : rects) {
    smallest = std::min(smallest, pos(r));
    largest = std::max(largest, pos(r) + size(r));
    sum += size(r);
  }
  const int gap = RoundEven(static_cast<double>(largest - smallest - sum) / (k - 1));
  int position = smallest;
  std::vector<bool> placed(rects.size(), false);
  for (int step = 0; step < k; ++step) {
    int best = -1;
    for (int i = 0; i < k; ++i) {
      if (placed[i]) continue;
      if (best < 0 || pos(rects[i]) < pos(rects[best]) ||
          (pos(rects[i]) == pos(rects[best]) && numbers[i] > numbers[best]))
        best = i;
    }
    // Positions are compared as they were before this pass moved any of them.
    placed[best] = true;
    const int width = size(rects[best]);
    pos(rects[best]) = position;
    position += width + gap;
  }
}

}  // namespace

namespace {

// The two fields of one axis: left and width, or top and height.
int& Position(TComponentRect& r, bool horizontal) { return horizontal ? r.Left : r.Top; }
int& Extent(TComponentRect& r, bool horizontal) { return horizontal ? r.Width : r.Height; }

// Shrink to the smallest (1) or grow to the largest (2) extent of the axis.
void SizeAxis(std::vector<TComponentRect>& rects, std::uint8_t choice, bool horizontal, int limit) {
  if (choice != 1 && choice != 2) return;
  const int start = choice == 1 ? limit : 0;
  const int m = Extreme(rects, start, choice == 1, [horizontal](TComponentRect r) { return Extent(r, horizontal); });
  if (m == start) return;
  for (auto& r : rects) Extent(r, horizontal) = m;
}

// Near sides (1), centres (2), far sides (3), space equally (4), centre in the window (5).
void PlaceAxis(std::vector<TComponentRect>& rects, const std::vector<int>& numbers, std::uint8_t choice, bool horizontal,
               int limit, int centreLimit) {
  auto near = [horizontal](TComponentRect r) { return Position(r, horizontal); };
  auto far = [horizontal](TComponentRect r) { return Position(r, horizontal) + Extent(r, horizontal); };
  switch (choice) {
    case 1: {
      const int m = Extreme(rects, limit, true, near);
      if (m != limit)
        for (auto& r : rects) Position(r, horizontal) = m;
      break;
    }
    case 2: {
      double sum = 0;
      for (auto& r : rects) sum += Position(r, horizontal) + Extent(r, horizontal) / 2;
      const int c = RoundEven(sum / static_cast<double>(rects.size()));
      for (auto& r : rects) Position(r, horizontal) = c - Extent(r, horizontal) / 2;
      break;
    }
    case 3: {
      const int m = Extreme(rects, 0, false, far);
      if (m != 0)
        for (auto& r : rects) Position(r, horizontal) = m - Extent(r, horizontal);
      break;
    }
    case 4: Space(rects, numbers, horizontal, limit); break;
    case 5:
      for (auto& r : rects) Position(r, horizontal) = centreLimit / 2 - Extent(r, horizontal) / 2;
      break;
    default: break;
  }
}

}  // namespace

void AlignRectangles(std::vector<TComponentRect>& rects, const std::vector<int>& numbers, const TAlignChoice& choice,
                     int windowWidth, int windowHeight, int paintHeight) {
  if (rects.empty()) return;
  // Width, then height, then the horizontal and the vertical choice.
  SizeAxis(rects, choice.width, true, windowWidth);
  SizeAxis(rects, choice.height, false, windowHeight);
  PlaceAxis(rects, numbers, choice.horizontal, true, windowWidth, windowWidth);
  PlaceAxis(rects, numbers, choice.vertical, false, windowHeight, paintHeight);
}

void OpenAlignDialog(TElWind& w) {
  TAlignChoice choice;
  auto& dialog = ComponentCommandWindows().alignDialog;
  if (!dialog || !dialog(choice)) return;
  TCommandStore store(w);
  RunReportedStep("Cannot space components", [&] {
    TComponentWindows& windows = w.Components();
    TComponentData& data = w.ComponentData();
    // The editors' rectangles reach the data first, so that what is aligned is what shows.
    windows.SaveEditors();
    std::vector<TComponentRect> rects;
    std::vector<int> numbers;
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (windows.GetComponentState(n) > 1) continue;
      rects.push_back(GetComponentRect(data, n));
      numbers.push_back(n);
    }
    if (rects.empty()) return;
    AlignRectangles(rects, numbers, choice, w.ClientWidth(), w.ClientHeight(), w.PaintBoxHeight());
    bool changed = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const TComponentRect& r = rects[i];
      changed = windows.SetComponentBounds(numbers[i], r.Left, r.Top, r.Width, r.Height) || changed;
      windows.PlaceControl(numbers[i]);
    }
    if (changed) w.SetModified(kModifiedTemplate);
    if (const int c = Current(w)) windows.PlaceShadow(c);
  });
}

// ---- Component order ----------------------------------------------------------------------------------------------------

std::vector<TOrderRow> ComponentOrderRows(TElWind& w) {
  std::vector<TOrderRow> rows;
  TComponentData& data = w.ComponentData();
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    TOrderRow row;
    row.component = n;
    ComponentTypeName(data.GetComponentType(n), row.type);
    const std::uint8_t mark = data.GetMCTMark(n);
    row.mct = mark == kMctWrong ? "W" : mark == kMctCorrect ? "C" : "-";
    row.answer = data.IsAnswerComponent(n) ? "T" : "-";
    row.sExt = data.GetSExtMark(n) ? "T" : "-";
    row.tExt = data.GetTExtMark(n) ? "T" : "-";
    std::string name = data.GetRegisteredName(n, false);
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    row.name = name.empty() ? "-" : name;
    rows.push_back(row);
  }
  return rows;
}

namespace {

// Components 1..count of the data take the components numbered by `order`.
void ReorderSlots(TComponentData& data, const std::vector<int>& order) {
  std::vector<TComponentSlot> slots;
  slots.reserve(order.size());
  for (int k : order) slots.push_back(std::move(*data.GetSlotForUpdate(k)));
  for (std::size_t i = 0; i < slots.size(); ++i) *data.GetSlotForUpdate(static_cast<int>(i) + 1) = std::move(slots[i]);
}

}  // namespace

bool ApplyComponentOrder(TElWind& w, const std::vector<int>& order) {
  TComponentData& data = w.ComponentData();
  const int count = data.ComponentCount();
  if (static_cast<int>(order.size()) != count) return false;
  std::set<int> seen(order.begin(), order.end());
  if (static_cast<int>(seen.size()) != count || *seen.begin() != 1 || *seen.rbegin() != count) return false;
  bool moved = false;
  for (int i = 0; i < count; ++i) moved = moved || order[i] != i + 1;
  if (!moved) return true;
  const std::int32_t n = w.DisplayedElement();
  bool done = false;
  RunReportedStep("Cannot change the component order", [&] {
    w.StopScripts();
    w.StopPlayers();
    // A template window reorders the template's own record.
    if (auto* edited = dynamic_cast<TTemplateElWind*>(&w)) {
      edited->SaveElement();
      TComponentData stored(w.Database());
      TDisposeOnExit dispose(stored);
      edited->LoadStored(stored);
      if (stored.ComponentCount() != count) throw std::runtime_error("Component count changed");
      ReorderSlots(stored, order);
      edited->SaveStored(stored);
      done = true;
      return;
    }
    // What the window shows becomes the element's own data first: with a template that
    // is the template imposed, else the element saved.
    bool marks = w.Database().GetTemplate(n) != 0;
    for (int k = 1; k <= count; ++k) marks = marks || data.GetSExtMark(k) || data.GetTExtMark(k);
    if (marks) {
      ImposeTemplateData(w);
    } else {
      w.SetModified(kModifiedOwn);
      w.SaveElement();
    }
    // The stored components take the new order; the window is rebuilt from them.
    TComponentData stored(w.Database());
    TDisposeOnExit dispose(stored);
    if (!stored.LoadElement(n) || stored.ComponentCount() != count) throw std::runtime_error("Component count changed");
    ReorderSlots(stored, order);
    stored.SetModified();
    stored.Save(n);
    done = true;
  });
  w.RequestReload(true);
  w.RefreshElement();
  return done;
}

void ComponentOrderClick(TElWind& w) {
  TStoreOperation operation;
  if (!w.ShowsComponents()) return;
  w.SetElementMode(emPresentation);
  w.SaveElement();
  auto& editor = ComponentCommandWindows().orderEditor;
  std::vector<int> order;
  if (!editor || !editor(ComponentOrderRows(w), order)) return;
  ApplyComponentOrder(w, order);
}

// ---- Component properties -----------------------------------------------------------------------------------------------

void SetCurrentComponentState(TElWind& w, std::uint8_t state) {
  if (const int n = Current(w)) w.SetComponentState(n, state);
}

void SetDisplayAt(TElWind& w, int n, std::uint8_t mask) {
  TCommandStore store(w);
  RunReportedStep("Cannot set Display At status for " + w.Components().DescribeComponent(n), [&] {
    w.ComponentData().SetDisplayAt(n, mask);
    w.SetModified(kModifiedTemplate | kModifiedOwn);
    ReapplyState(w, n);
  });
}

void MIDisplayAtClick(TElWind& w) {
  const int n = Current(w);
  auto& ask = ComponentCommandWindows().askDisplayTime;
  if (n == 0 || !ask) return;
  const std::uint8_t old = w.ComponentData().GetDisplayAt(n);
  const std::uint8_t mask = ask(old, "Display at");
  // The component's mask and the mask of new sounds: one store operation.
  TCommandStore store(w);
  if (w.ComponentData().GetComponentType(n) == ctSound)
    SetCollectionOption(w.Database(), CollectionOptions().soundDisplayAt, mask);
  if (mask != old) SetDisplayAt(w, n, mask);
}

void SetPlayAt(TElWind& w, int n, std::uint8_t mask) {
  TCommandStore store(w);
  RunReportedStep("Cannot set Play At status for " + w.Components().DescribeComponent(n), [&] {
    // A mask that stays as it was changes nothing stored; the sound still gets its state
    // again, which plays it at once when the mask holds that state.
    if (w.ComponentData().GetPlayAt(n) != mask) {
      w.ComponentData().SetPlayAt(n, mask);
      w.SetModified(kModifiedTemplate | kModifiedOwn);
    }
    ReapplyState(w, n);
  });
}

void MIPlayAtClick(TElWind& w) {
  const int n = Current(w);
  auto& ask = ComponentCommandWindows().askDisplayTime;
  if (n == 0 || !ask) return;
  if (w.ComponentData().GetComponentType(n) != ctSound) {
    ReportBug("ChangePlayTime called on non-sound component");
    return;
  }
  // The dialog's OK and Cancel alike: the sound is given its state again.
  SetPlayAt(w, n, ask(w.ComponentData().GetPlayAt(n), "Play at"));
}

void MIAnswerClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  TCommandStore store(w);
  TComponentData& data = w.ComponentData();
  if (data.IsAnswerComponent(n)) data.MakeAlwaysShown(n);
  else data.MakeAnswerComponent(n);
  if (data.GetComponentType(n) == ctSound)
    SetCollectionOption(w.Database(), CollectionOptions().soundDisplayAt, data.GetDisplayAt(n));
  w.SetModified(kModifiedTemplate | kModifiedOwn);
}

void SetComponentColor(TElWind& w, int n, std::int32_t color, std::uint8_t flags) {
  TCommandStore store(w);
  RunReportedStep("Cannot set color for " + w.Components().DescribeComponent(n), [&] {
    // The background as stored (a system colour) or as it shows on the screen.
    if (color == w.ScrollBoxColor() || color == w.ScrollBoxRgb()) color = -1;
    if (color != -1) SetTransparent(w, n, false);
    w.ComponentData().SetComponentColor(n, color);
    if (w.ComponentData().GetComponentType(n) == ctText)
      SetCollectionOption(w.Database(), CollectionOptions().textBackgroundColor, color);
    w.Components().ApplyComponentColor(n);
    w.SetModified(flags);
  });
}

void MICompColorClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) {
    EditElementColor(w);
    return;
  }
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t == ctScript || t == ctBinary) return;
  auto& choose = ComponentCommandWindows().chooseColor;
  std::int32_t color = w.Components().GetComponentColor(n);
  if (choose && choose(color)) SetComponentColor(w, n, color, kModifiedTemplate);
}

void MIDefaultColorClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  TCommandStore store(w);
  if (w.ComponentData().GetComponentColor(n) == -1) {
    w.ComponentData().SetComponentColor(n, w.ScrollBoxColor());
  } else {
    SetComponentColor(w, n, -1, kModifiedTemplate);
    SetTransparent(w, n, true);
  }
  w.SetModified(kModifiedTemplate);
}

void SetElementColor(TElWind& w, std::int32_t color) {
  TCommandStore store(w);
  // The components are loaded again below: what is typed in an open editor is kept first.
  w.SaveEditors();
  RunReportedStep("Cannot set element color", [&] {
    w.ComponentData().SetElementColor(color);
    w.Components().ApplyElementParameters(w.ComponentData(), false);
    for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n) w.Components().ApplyComponentColor(n);
    w.SetModified(kModifiedTemplate);
    w.Components().ReloadComponents(true);
  });
}

void EditElementColor(TElWind& w) {
  if (!w.ShowsComponents()) return;
  auto& choose = ComponentCommandWindows().chooseColor;
  std::int32_t color = w.ComponentData().GetElementColor();
  if (color == 0 || color == -1) color = w.ScrollBoxColor();
  if (choose && choose(color)) SetElementColor(w, color);
}

void SetTransparent(TElWind& w, int n, bool on) {
  TComponentData& data = w.ComponentData();
  const std::uint8_t t = data.GetComponentType(n);
  if (t != ctText && t != ctImage && t != ctSound) return;  // only these carry the flag
  if (data.GetTransparent(n) == on) return;
  TCommandStore store(w);
  if (on && data.GetComponentColor(n) != -1) SetComponentColor(w, n, -1, kModifiedTemplate);
  data.SetTransparent(n, on);
  if (TComponentControl* control = w.Components().Control(n)) control->SetTransparent(on);
  w.SetModified(kModifiedTemplate);
}

void MITransparentClick(TElWind& w) {
  if (const int n = Current(w)) SetTransparent(w, n, !w.ComponentData().GetTransparent(n));
}

void SetReadOnly(TElWind& w, int n, bool on) {
  TComponentData& data = w.ComponentData();
  const std::uint8_t t = data.GetComponentType(n);
  if ((t != ctRTF && t != ctHTML) || data.GetReadOnly(n) == on) return;
  TCommandStore store(w);
  if (on) w.SetComponentState(n, emPresentation);
  data.SetReadOnly(n, on);
  if (t == ctHTML)
    if (TComponentControl* view = w.Components().Control(n)) view->SetHtmlEditing(false);
  w.SetModified(kModifiedTemplate | kModifiedOwn);
}

void MIReadOnlyClick(TElWind& w) {
  if (const int n = Current(w)) SetReadOnly(w, n, !w.ComponentData().GetReadOnly(n));
}

void SetLineWidth(TElWind& w, int n, std::uint8_t width) {
  if (!ValidComponent(w, n) || !IsLine(w.ComponentData().GetComponentType(n))) return;
  TCommandStore store(w);
  w.ComponentData().SetLineWidth(n, width);
  w.Components().LoadLine(n);
  w.SetModified(kModifiedTemplate);
}

void SetLineStyle(TElWind& w, int n, std::uint8_t style) {
  if (!ValidComponent(w, n) || !IsLine(w.ComponentData().GetComponentType(n))) return;
  TCommandStore store(w);
  w.ComponentData().SetLineStyle(n, style);
  w.Components().LoadLine(n);
  w.SetModified(kModifiedTemplate);
}

void SetBrushStyle(TElWind& w, int n, std::uint8_t style) {
  if (!ValidComponent(w, n)) return;
  if (!IsShape(w.ComponentData().GetComponentType(n))) {
    ReportError("Wrong element type");
    return;
  }
  TCommandStore store(w);
  w.ComponentData().SetShapeStyle(n, style);
  w.Components().LoadShape(n);
  w.SetModified(kModifiedTemplate);
}

void SetScaled(TElWind& w, bool on) {
  TCommandStore store(w);
  RunReportedStep("Cannot change the scaling of the element", [&] {
    TComponentData& data = w.ComponentData();
    if ((data.Parameters().Scaled != 0) == on) return;
    w.SaveEditors();
    std::vector<TComponentRect> rects;
    for (int n = 1; n <= data.ComponentCount(); ++n) rects.push_back(GetComponentRect(data, n));
    TElementParameters p = data.Parameters();
    p.Scaled = on ? 1 : 0;
    data.SetParameters(p);
    for (int n = 1; n <= data.ComponentCount(); ++n) SetComponentRect(data, n, rects[n - 1]);
    w.SetModified(kModifiedTemplate | kModifiedOwn);
  });
}

void MIScaleableClick(TElWind& w) {
  if (w.ShowsComponents()) SetScaled(w, w.ComponentData().Parameters().Scaled == 0);
}

void MISendToBackClick(TElWind& w) {
  if (const int n = Current(w)) w.Components().SendToBack(n);
}

void MIViewFileClick(TElWind& w) {
  const int n = Current(w);
  if (n == 0) return;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t == ctImage || t == ctSound || t == ctVideo) {
    w.HandleMessage(UM_OPENCOMPONENTFILE, n, w.DisplayedElement());
  } else if (t == ctHTML) {
    // The page goes to the desktop's browser; the component leaves editing first.
    w.SetComponentState(n, emPresentation);
    const std::string path = LinkedComponentFile(w, n);
    if (!path.empty()) ShellOpen(path);
  } else if (t == ctText || t == ctScript || t == ctRTF) {
    EditFileClick(w);
  }
}

TFileRequest ImportFileRequest(std::uint8_t type, const std::string& folder) {
  if (type == ctOLE) return TFileRequest{folder, "*.*", fkBinary, true, false, "Insert Object", "All files (*.*)|*.*"};
  return TFileRequest{folder, "*.*", FileKindForRegistry(ComponentRegistryKind(type)), true, false};
}

std::int32_t ImportFileIntoComponent(TElWind& w, int n, bool link, bool* chosen) {
  if (chosen != nullptr) *chosen = false;
  if (!FullAccess() || !ValidComponent(w, n)) return 0;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  auto& choose = ComponentCommandWindows().chooseImportFile;
  const bool object = t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctBinary || t == ctOLE;
  if ((t != ctText && t != ctRTF && t != ctHTML && !object) || !choose) return 0;
  // A plain or rich text lives in the text pool: it has no slot to link a file from.
  if (link && (t == ctText || t == ctRTF)) return 0;
  TDatabase& db = w.Database();
  const TRegistryKind kind = object ? ComponentRegistryKind(t) : rkText;
  TRegistry* registry = db.GetRegistry(kind);
  if (registry == nullptr) return 0;
  // A playing sound or video lets go of its file while another is imported.
  const bool media = t == ctSound || t == ctVideo;
  const bool playing = media && w.Players().IsBusy(n);
  if (media) w.Players().StopPlayer(n);
  // The choice starts where the last file of the kind came from.
  const std::string file = choose(t, GetImportFolder(db, *registry));
  if (file.empty()) return 0;
  if (chosen != nullptr) *chosen = true;
  std::int32_t member = 0;
  // The new member, its file and the component's link to it reach the disk together, before
  // the command returns: a program killed afterwards keeps the component filled, and one
  // killed on the way leaves neither a member nor a link.
  TCommandStore store(w);
  RunReportedStep("Cannot import " + file, [&] {
    TRegistryFilesScope scope(registry);
    // The registry's own import: its checks of the file, its way for the file's format, the
    // question whether the file stays where it is.
    member = ImportChosenRegistryFile(db, *registry, file, link);
    if (member != 0 && member != w.ComponentData().GetComponentMember(n, kind))
      w.Components().LinkRegistryMember(n, member, kind);
    if (playing && member != 0) w.Players().PlayComponent(n, false);
  });
  return member;
}

std::string LinkedComponentFile(TElWind& w, int n) {
  std::string path;
  std::string name;
  w.Components().GetComponentFile(n, false, path, name);
  if (path.empty()) MessageBoxes().MsgDialogInformation("No file linked");
  return path;
}

void MISaveFileClick(TElWind& w) {
  const int n = Current(w);
  auto& choose = ComponentCommandWindows().chooseSaveFile;
  if (n == 0 || !choose) return;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t == ctSound) w.StopPlayers();
  const std::string path = LinkedComponentFile(w, n);
  if (path.empty()) return;
  // A text's copy is written for the save alone: it goes when the command ends, saved or
  // not, so that a later reload does not take it back over the text as an outside edit.
  struct TSaveCopy {
    std::string file;
    ~TSaveCopy() {
      if (!file.empty()) RemoveFile(file);
    }
  } saveCopy;
  if (path == w.Components().TempTextFile(n, ".txt") || path == w.Components().TempTextFile(n, ".rtf"))
    saveCopy.file = path;
  const std::filesystem::path source(path);
  // Each kind of file is saved where the last one of its kind went. The browser shows the
  // text files' filter for an HTML page; a plain text, like any other file, is offered
  // among all files.
  TCollectionOptions& options = CollectionOptions();
  std::string* folder = &options.pathBinary;
  TFileKind kind = fkBinary;
  switch (t) {
    case ctText: folder = &options.pathText; break;
    case ctImage: folder = &options.pathImage, kind = fkGraphic; break;
    case ctSound: folder = &options.pathSound, kind = fkSound; break;
    case ctHTML: folder = &options.pathHTML, kind = fkText; break;
    default: break;
  }
  const bool keepExtension = t == ctText || t == ctImage || t == ctSound || t == ctHTML;
  const std::string start = folder->empty() ? w.Database().CollectionPath() : *folder;
  std::string target = choose(start, keepExtension ? source.stem().string() : source.filename().string(), kind);
  if (target.empty()) return;
  if (keepExtension) target = std::filesystem::path(target).replace_extension(source.extension()).string();
  if (const std::string chosenFolder = ParentDirectory(target); !chosenFolder.empty()) {
    *folder = chosenFolder;
    w.Database().WriteLastFolders();
  }
  RunReportedStep("Cannot save file " + target, [&] {
    if (!ConfirmOverwrite(target)) return;
    CopyOneFile(path, target);
  });
}

// ---- Fonts of components ----------------------------------------------------------------------------------------------

namespace {

// Something is selected in the text of component n (an RTF component).
bool HasSelectedText(TElWind& w, int n) {
  TComponentControl* control = w.Components().Control(n);
  if (control == nullptr) return false;
  int start = 0, length = 0;
  control->TextSelection(start, length);
  return length > 0;
}

// Where the typing stands in a text being edited when a font command starts: the caret
// of an RTF text with nothing selected, which the command is about to select whole, or
// the selection of a Text or Spell editor, which the command reloads (start -1: nothing
// to keep). An HTML text keeps its caret itself (see CanApplyFont).
struct TKeptCaret {
  int n = 0;
  int start = -1;
  int length = 0;
};

// The editor's memo of a Text or Spell component, else the component's own control.
TComponentControl* TypedControl(TElWind& w, int n) {
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t != ctText && t != ctSpell) return w.Components().Control(n);
  TComponentEditor* editor = w.Components().Editor(n);
  return editor ? editor->Memo() : nullptr;
}

TKeptCaret KeepCaret(TElWind& w, int n) {
  TKeptCaret caret;
  if (!ValidComponent(w, n) || w.Components().GetComponentState(n) != emEditing) return caret;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  TComponentControl* control = TypedControl(w, n);
  if (control == nullptr || (t != ctText && t != ctSpell && t != ctRTF)) return caret;
  if (t == ctRTF && HasSelectedText(w, n)) return caret;
  int start = 0, length = 0;
  control->TextSelection(start, length);
  caret.n = n;
  caret.start = start;
  caret.length = length;
  return caret;
}

// Once the font is applied, the caret goes back where the typing was: the next key typed
// goes on there instead of replacing the whole text, or at the start of a reloaded one.
void RestoreCaret(TElWind& w, const TKeptCaret& caret) {
  if (caret.start < 0 || !ValidComponent(w, caret.n) || w.Components().GetComponentState(caret.n) != emEditing) return;
  if (TComponentControl* control = TypedControl(w, caret.n)) control->SetTextSelection(caret.start, caret.length);
}

}  // namespace

bool CanApplyFont(TElWind& w, int n, bool needsEditing) {
  if (!ValidComponent(w, n)) return false;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t == ctText || t == ctSpell || t == ctSound) return true;
  if (t != ctHTML && t != ctRTF) return false;
  const bool editing = w.Components().GetComponentState(n) == emEditing;
  if (needsEditing && !editing) return false;
  if (!editing) w.SetComponentState(n, emEditing);
  // An HTML view's empty selection stands for its whole text in the font read and the
  // font applied (CommandFont, ApplyFont): the view selects it only inside the script that
  // reads or formats it and puts the caret back in the same script. A selection made here
  // would wait in the document for the program's next script, and a key typed before that
  // one ran (the engine answering late) would replace the whole text.
  if (TComponentControl* control = w.Components().Control(n); t == ctRTF && control && !HasSelectedText(w, n))
    control->SetTextSelection(0, static_cast<int>(control->Text().size()));
  return true;
}

TFont CommandFont(TElWind& w, int n) {
  TFont font = w.Components().GetComponentFont(n);
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t != ctHTML && t != ctRTF) return font;
  // Rich texts and HTML views carry their fonts in their text: the font at the selection
  // (an HTML view's whole text when nothing is selected).
  try {
    TComponentControl* control = w.Components().Control(n);
    TFont atSelection = CollectionOptions().questionFont;
    if (control && (t == ctHTML ? control->HtmlFont(atSelection, true) : control->RichSelectionFont(atSelection)))
      return atSelection;
  } catch (const std::exception& e) {
    ReportException("Cannot get font for " + w.Components().DescribeComponent(n), &e);
  }
  return CollectionOptions().questionFont;
}

void ApplyRichTextFont(TElWind& w, int n, const TFont& font, std::uint8_t kind) {
  RunReportedStep("Error setting rich text font", [&] {
    TComponentControl* edit = w.Components().Control(n);
    if (edit == nullptr || w.ComponentData().GetComponentType(n) != ctRTF) return;
    if (!HasSelectedText(w, n)) MessageBoxes().MsgDialogInformation("Warning! No text selected");
    TCommandStore store(w);
    edit->ApplyRichFont(font, kind);
    w.SetModified(kModifiedOwn);
  });
}

void ApplyFont(TElWind& w, int n, const TFont& font, std::uint8_t kind) {
  RunReportedStep("Error applying font", [&] {
    TComponentData& data = w.ComponentData();
    if (data.GetComponentType(n) == ctRTF) {
      ApplyRichTextFont(w, n, font, kind);
      return;
    }
    if (data.GetComponentType(n) == ctHTML) {
      // The view formats its selection, else its whole text; the text is saved with the
      // element.
      if (TComponentControl* view = w.Components().Control(n)) view->SetHtmlFont(font, kind, true);
      return;
    }
    TUpdateLockScope<TElWind> lock(w);
    TStoreOperation operation;
    // What is typed in the editors is stored first: the components are shown again from
    // their stored texts below.
    w.SaveEditors();
    std::int32_t member = data.GetFontMember(n);
    if (member != 0) {
      auto* fonts = dynamic_cast<TFontRegistry*>(w.Database().GetRegistry(rkFont));
      if (fonts == nullptr) throw std::runtime_error("No font registry");
      TRegistryFilesScope scope(fonts);
      fonts->StoreFont(member, font, kind);
    } else {
      // The collection's default font of the kind: on disk as the command returns.
      TFont& target = data.IsAnswerComponent(n) ? CollectionOptions().answerFont : CollectionOptions().questionFont;
      target = font;
      // Only the fonts: a write of every option would also settle the day's counters.
      w.Database().WriteOptionGroup([](TIniFile& ini) {
        WriteFontToIni(ini, CollectionOptions().questionFont, "Defaults", "Question Font");
        WriteFontToIni(ini, CollectionOptions().answerFont, "Defaults", "Answer Font");
      });
    }
    // Every text component showing that font takes it.
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      const std::uint8_t t = data.GetComponentType(k);
      if ((t == ctText || t == ctSpell || t == ctSound) && data.GetFontMember(k) == member)
        w.Components().ReloadComponent(k);
    }
  });
}

namespace {
// The element that asked for a registry member is displayed again when the window moved on
// meanwhile (saying so); false when it cannot be.
bool BackToLinkingElement(TElWind& w, std::int32_t element) {
  if (w.DisplayedElement() == element) return true;
  ReportWarning("The linking element has changed:\r\nExpected: " + w.Database().DescribeElement(element) +
                "\r\nFound:    " + w.Database().DescribeElement(w.DisplayedElement()));
  w.GoToElement(element);
  return w.DisplayedElement() == element;
}
}  // namespace

std::function<void(std::int32_t)> ComponentLinkAnswer(TElWind& w, int n, std::uint8_t kind, std::int32_t initial) {
  TElWind* window = &w;
  const std::int32_t element = w.DisplayedElement();
  return [window, n, kind, initial, element](std::int32_t member) {
    if (member == initial) return;
    TElWind& w = *window;
    if (!BackToLinkingElement(w, element)) return;
    if (n > w.ComponentData().ComponentCount()) return;
    w.Components().LinkMemberToComponent(n, kind, member);
  };
}

void LinkFontClick(TElWind& w) {
  const int n = Current(w);
  auto& request = TextCommandWindows().requestMember;
  auto& linked = TextCommandWindows().requestLinkedMember;
  if ((!request && !linked) || n == 0 || AccessMode() != amFull) return;
  const std::uint8_t t = w.ComponentData().GetComponentType(n);
  if (t != ctText && t != ctSpell && t != ctSound && t != ctHTML && t != ctRTF) return;
  // The font registry starts on the font the component has (an HTML text keeps one too;
  // a rich text's font is in its text).
  const std::int32_t initial = t == ctRTF ? 0 : w.ComponentData().GetFontMember(n);
  std::function<void(std::int32_t)> answer = ComponentLinkAnswer(w, n, rkFont, initial);
  if (t == ctRTF) {
    // A rich text takes the member's font on the text selected when the command began:
    // the selection is kept, since the rich edit leaves editing and loses it while the
    // registry window has the focus, and is selected again just before the font goes on.
    int start = 0, length = 0;
    if (TComponentControl* rich = w.Components().Control(n)) rich->TextSelection(start, length);
    TElWind* window = &w;
    const std::int32_t element = w.DisplayedElement();
    answer = [window, n, element, start, length](std::int32_t member) {
      if (member == 0) return;  // no member chosen: nothing to apply
      TElWind& w = *window;
      if (!BackToLinkingElement(w, element)) return;
      if (!ValidComponent(w, n) || w.ComponentData().GetComponentType(n) != ctRTF) return;
      RunReportedStep("Error establishing new registry link", [&] {
        // The formatted text is stored as the command returns.
        TCommandStore store(w);
        w.SaveElement();
        if (w.Components().GetComponentState(n) != emEditing) w.SetComponentState(n, emEditing);
        TComponentControl* rich = w.Components().Control(n);
        if (rich == nullptr) return;
        rich->SetTextSelection(start, length);
        w.Components().LinkRegistryMember(n, member, rkFont);
        w.SetModified(kModifiedOwn);
      });
    };
  }
  if (linked)
    linked(rkFont, initial, std::move(answer));
  else
    request(rkFont, std::move(answer));
}

void LinkMemberClick(TElWind& w) {
  const int n = Current(w);
  auto& request = TextCommandWindows().requestLinkedMember;
  if (!request || n == 0 || AccessMode() != amFull) return;
  const TRegistryKind kind = w.Components().GetComponentRegistryKind(n);
  if (kind == rkNone) return;
  const std::int32_t initial = w.ComponentData().GetComponentMember(n, kind);
  request(kind, initial, ComponentLinkAnswer(w, n, kind, initial));
}

void ChangeFontStyle(TElWind& w, int style) {
  if (!FullAccess()) return;
  const int n = Current(w);
  const TKeptCaret caret = KeepCaret(w, n);
  if (!CanApplyFont(w, n, true)) return;
  RunReportedStep("Error changing font style", [&] {
    // An HTML view reads its selection's styles and switches the one asked for in the
    // same go (its selection, else its whole text, as CommandFont and ApplyFont take it).
    if (w.ComponentData().GetComponentType(n) == ctHTML) {
      if (TComponentControl* view = w.Components().Control(n))
        view->ToggleHtmlFontStyle(static_cast<std::uint8_t>(style), true);
      return;
    }
    TFont font = CommandFont(w, n);
    ToggleFontStyle(font, style);
    ApplyFont(w, n, font, ffStyle);
  });
  RestoreCaret(w, caret);
}

void ChangeFontColor(TElWind& w) {
  const int n = Current(w);
  if (!ComponentCommandWindows().chooseColor) return;
  const TKeptCaret caret = KeepCaret(w, n);
  if (!CanApplyFont(w, n)) return;
  // The dialog starts with the colour of the font and the colour chosen there is applied.
  const auto choose = [&w, n](TFont font) {
    RunReportedStep("Error setting font color", [&] {
      auto& chooseColor = ComponentCommandWindows().chooseColor;
      std::int32_t color = font.Color();
      if (!chooseColor || !chooseColor(color)) return;
      font.SetColor(color);
      ApplyFont(w, n, font, ffColor);
    });
  };
  if (w.ComponentData().GetComponentType(n) == ctHTML) {
    // An HTML view tells the colour at its selection when the engine answers: the dialog
    // opens then, on the text's own colour, and not at all when the view no longer holds
    // the displayed element's component in editing.
    TComponentControl* view = w.Components().Control(n);
    if (view == nullptr) return;
    const std::int32_t element = w.DisplayedElement();
    TElWind* window = &w;
    RunReportedStep("Error setting font color", [&] {
      view->HtmlFontThen(
          CollectionOptions().questionFont,
          [window, element, n, view, choose](const TFont& font) {
            TElWind& w = *window;
            if (w.DisplayedElement() != element || !ValidComponent(w, n) || w.Components().Control(n) != view ||
                w.Components().GetComponentState(n) != emEditing)
              return;
            choose(font);
          },
          true);
    });
    return;
  }
  choose(CommandFont(w, n));
  RestoreCaret(w, caret);
}

void SetFontSize(TElWind& w, int steps) {
  const int n = Current(w);
  const TKeptCaret caret = KeepCaret(w, n);
  if (!CanApplyFont(w, n)) return;
  RunReportedStep("Error setting current font", [&] {
    if (w.ComponentData().GetComponentType(n) == ctHTML) {
      // An HTML view's sizes go in thirds of a point size, the HTML size unit. The view
      // reads the size at its selection and sets the stepped one in the same go, from the
      // table of what each HTML size becomes (the question font's size standing for a
      // size the engine leaves open).
      std::array<int, 8> sizes{};
      for (int k = 0; k < static_cast<int>(sizes.size()); ++k) {
        TFont font = CollectionOptions().questionFont;
        if (k > 0) font.SetSize(k * 3);
        ScaleFontSize(font, steps);
        sizes[k] = HtmlFontSize(font);
      }
      if (TComponentControl* view = w.Components().Control(n)) view->StepHtmlFontSize(sizes, true);
      return;
    }
    TFont font = CommandFont(w, n);
    StepFontSize(font, static_cast<std::int8_t>(steps));
    ApplyFont(w, n, font, ffSize);
  });
  RestoreCaret(w, caret);
}

bool ChooseFont(TElWind& w, int n, TFont& font) {
  auto& choose = ComponentCommandWindows().chooseFont;
  if (!choose) return false;
  bool chosen = false;
  bool changed = false;
  w.LockDeactivation(true, changed);
  RunReportedStep("Error setting current font", [&] {
    if (!CanApplyFont(w, n)) return;
    {
      TStoreOperation operation;
      w.SaveEditors();
    }
    TFont working = CommandFont(w, n);
    if (!choose(working)) return;
    font = working;
    chosen = true;
  });
  w.UnlockDeactivation(changed);
  return chosen;
}

void SetComponentFont(TElWind& w, int n, std::int32_t member) {
  TCommandStore store(w);
  RunReportedStep("Error setting up font #" + std::to_string(member) + " at " + w.Components().DescribeComponent(n),
                  [&] {
                    TStoreOperation operation;
                    w.SaveEditors();
                    if (!w.ComponentData().SetFontMember(n, member)) return;
                    const std::uint8_t t = w.ComponentData().GetComponentType(n);
                    if (t == ctText || t == ctSpell || t == ctSound) w.Components().ReloadComponent(n);
                    w.SetModified(6);
                  });
}

void EditFontClick(TElWind& w) {
  const int n = Current(w);
  const TKeptCaret caret = KeepCaret(w, n);
  TFont font;
  if (ChooseFont(w, n, font)) ApplyFont(w, n, font, ffWhole);
  RestoreCaret(w, caret);
}

void NewFontClick(TElWind& w) {
  const int n = Current(w);
  if (!FullAccess()) return;
  const TKeptCaret caret = KeepCaret(w, n);
  TFont font;
  TFontRegistry* fonts = CollectionFontRegistry();
  if (ChooseFont(w, n, font) && fonts != nullptr) {
    if (const std::int32_t member = fonts->AddFontFrom(font); member != 0) {
      SetComponentFont(w, n, member);
      ApplyFont(w, n, font, ffWhole);
    }
  }
  RestoreCaret(w, caret);
}

bool CanLinkFonts(TElWind& w) {
  TComponentData& data = w.ComponentData();
  bool any = false;
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    const std::uint8_t state = w.Components().GetComponentState(n);
    if (state != emEditing && state != emDragging) continue;
    const std::uint8_t t = data.GetComponentType(n);
    if (t != ctText && t != ctSpell && t != ctSound) return false;
    any = true;
  }
  return any;
}

void LinkRegistryFontClick(TElWind& w) {
  auto& link = ComponentCommandWindows().linkSelection;
  if (!link || w.DisplayedElement() == 0) return;
  if (!CanLinkFonts(w)) {
    MessageBoxes().MsgDialogInformation("All components must use fonts and be in edit mode");
    return;
  }
  link(rkFont);
}

void LinkRegistryMemberClick(TElWind& w) {
  auto& link = ComponentCommandWindows().linkSelection;
  if (!link || w.DisplayedElement() == 0) return;
  std::uint8_t kind = rkNone;
  if (!w.Components().GetSelectionRegistryKind(kind)) {
    MessageBoxes().MsgDialogInformation("All components must be of same type and in edit mode");
    return;
  }
  link(kind);
}

namespace {

// Every component shown in the element's mode in turn: made current, its whole text
// selected, the step run, and back in presentation.
void ForEachVisible(TElWind& w, const std::function<void()>& step) {
  TComponentData& data = w.ComponentData();
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    if (!data.IsComponentVisible(n) || !CanApplyFont(w, n)) continue;
    w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
    SelectAllComponentText(w);
    step();
    // The whole text was selected for the step alone: the caret goes to its end, so that
    // a text edited next goes on where it ends instead of being typed over.
    const std::uint8_t t = w.ComponentData().GetComponentType(n);
    if (TComponentControl* typed = TypedControl(w, n); typed && (t == ctRTF || t == ctText || t == ctSpell))
      typed->SetTextSelection(static_cast<int>(typed->Text().size()), 0);
    w.SetComponentState(n, emPresentation);
  }
  w.BringWindowToFront();
}

}  // namespace

void StepAllFontSizes(TElWind& w, int steps) {
  ForEachVisible(w, [&] { SetFontSize(w, steps); });
}

void ToggleAllBold(TElWind& w) {
  ForEachVisible(w, [&] { ChangeFontStyle(w, 0); });
}

int TypedTextComponent(TElWind& w) {
  TComponentWindows& components = w.Components();
  for (int n = 1; n <= w.ComponentData().ComponentCount(); ++n) {
    const std::uint8_t t = w.ComponentData().GetComponentType(n);
    if (t != ctText && t != ctSpell && t != ctRTF && t != ctHTML) continue;
    if (components.GetComponentState(n) != emEditing) continue;
    // Text and spell pads are typed in their editor's memo, rich texts and HTML texts in
    // their own control.
    TComponentEditor* editor = components.Editor(n);
    TComponentControl* typed = t == ctText || t == ctSpell ? (editor ? editor->Memo() : nullptr) : components.Control(n);
    if (typed != nullptr && typed->Focused()) return n;
  }
  return 0;
}

namespace {

// Runs the command on the text being typed in, made the current component, and gives it
// the focus again; false when no text is being typed in.
bool OnTypedText(TElWind& w, const std::function<void()>& command) {
  const int n = TypedTextComponent(w);
  if (n == 0) return false;
  w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
  command();
  if (w.CurrentComponent() == n && w.Components().GetComponentState(n) == emEditing)
    w.Components().FocusCurrentComponent();
  return true;
}

}  // namespace

void BoldKey(TElWind& w) {
  if (!OnTypedText(w, [&] { ChangeFontStyle(w, 0); })) ToggleAllBold(w);
}

void FontSizeKey(TElWind& w, int steps) {
  if (!OnTypedText(w, [&] { SetFontSize(w, steps); })) StepAllFontSizes(w, steps);
}

// ---- The component ClipBox ----------------------------------------------------------------------------------------------

TComponentClipBox& ComponentClipBox() {
  static TComponentClipBox clipBox;
  return clipBox;
}

namespace {

void ClipBoxChanged() {
  if (auto& changed = ComponentCommandWindows().clipBoxChanged) changed();
}

}  // namespace

void FillComponentClipBox(TElWind& w, int n) {
  TComponentClipBox& box = ComponentClipBox();
  if (box.component != 0) {
    ReportError("ClipBox not empty!");
    return;
  }
  // An empty ClipBox that still holds a record is out of step: it stays empty.
  if (!box.record.empty()) {
    ReportError("ClipBox memory already allocated");
    return;
  }
  if (!ValidComponent(w, n)) return;
  RunReportedStep("Cannot copy the component to the ClipBox", [&] {
    w.SaveElement();
    TComponentData& data = w.ComponentData();
    const std::uint8_t* record = data.GetComponentRecord(n);
    if (record == nullptr) return;
    box.type = data.GetComponentType(n);
    box.record.assign(reinterpret_cast<const char*>(record), data.GetRecordSize(n));
    const TComponentRect r = GetComponentRect(data, n);
    box.width = r.Width;
    box.height = r.Height;
    box.component = n;
    box.element = w.DisplayedElement();
    box.hint = "Component ClipBox\r\nComponent " + std::to_string(n) + " of\r\n\"" + WideToUtf8(w.Caption()) + "\"";
  });
  ClipBoxChanged();
}

void MIMoveToCompClipBoxClick(TElWind& w) {
  if (ComponentClipBox().component != 0 || !w.ShowsComponents()) return;
  if (const int n = Current(w)) FillComponentClipBox(w, n);
}

void EmptyComponentClipBox() {
  TComponentClipBox& box = ComponentClipBox();
  if (box.component == 0) return;
  if (box.record.empty()) ReportError("Cannot free Component ClipBox memory");
  box = TComponentClipBox();
  ClipBoxChanged();
}

void DropComponentClipBox(TElWind& w, int x, int y) {
  const TComponentClipBox& box = ComponentClipBox();
  if (box.component == 0 || box.record.empty()) {
    ReportError("Invalid component data allocation");
    return;
  }
  if (!w.ShowsComponents() || !FullAccess()) return;
  w.Components().DropComponentCopy(box.type, box.record, x, y, box.width, box.height);
}

}  // namespace qv

namespace qv {

bool TElWind::ClipBoxHolds(std::int32_t element, int n) const {
  const TComponentClipBox& box = ComponentClipBox();
  return box.component != 0 && box.component == n && box.element == element;
}

void TElWind::ClearClipBox() { EmptyComponentClipBox(); }

}  // namespace qv
