// Component content: the memory controls, the loaders that fill a control from the
// component's record and registry members, the transfers between a control and its
// editor window, colours and cursors, registry links and the files behind components.
#include "element_window/component_controls.h"

#include <algorithm>

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/code_filters.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/ole_objects.h"
#include "element_window/html_view.h"
#include "foundation/html_text.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/rtf.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/text_search.h"
#include "platform/program_folder.h"
#include "registries/font_registry.h"
#include "registries/member_files.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/rich_members.h"

namespace qv {

// ---- The factory and the memory controls -----------------------------------------------------------

namespace {

TComponentControlFactory gMemoryFactory;
TComponentControlFactory* gFactory = &gMemoryFactory;

bool HasMemo(std::uint8_t type) { return type == ctText || type == ctSpell || type == ctSound; }

// Whether the RTF member is the document of some rich text component besides component n
// of the data: another one of this element (through a merged number too), or any
// component of another element. Its document is then theirs as well, and the HTML view of
// component n must not make a page of it.
bool RtfDocumentSharedBeyond(TDatabase& db, TRegistry& texts, const TComponentData& data, int n,
                             std::int32_t member) {
  if (member <= 0 || texts.GetMemberFormat(member) != mfRtf) return false;
  if (!OnlyDocumentUserOfMember(db, texts, member, data.ElementNumber())) return true;
  TRegistryFilesScope files(&texts);
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    if (k == n || data.GetComponentType(k) != ctRTF) continue;
    std::int32_t shown = data.GetTextMember(k);
    if (shown <= 0) continue;
    texts.ResolveRedirection(shown, 0);
    if (shown == member) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<TComponentControl> TComponentControlFactory::CreateControl(std::uint8_t type, int) {
  if (type > ctOLE) return nullptr;
  auto control = std::make_unique<TMemoryControl>(type);
  if (type == ctSound || type == ctVideo) control->player = MakeMediaPlayer(type == ctVideo);
  return control;
}

std::unique_ptr<TComponentEditor> TComponentControlFactory::CreateEditor(std::uint8_t type, int n) {
  return std::make_unique<TMemoryEditor>(type, n);
}

TComponentControlFactory& ComponentControlFactory() { return *gFactory; }

TComponentControlFactory* InstallComponentControlFactory(TComponentControlFactory* factory) {
  TComponentControlFactory* previous = gFactory == &gMemoryFactory ? nullptr : gFactory;
  gFactory = factory ? factory : &gMemoryFactory;
  return previous;
}

std::string TMemoryControl::HtmlText(bool whole) {
  const std::string body = WideToHtmlEntities(text);
  return whole ? "<html><head></head><body>" + body + "</body></html>" : body;
}

void TMemoryControl::HtmlCommand(THtmlCommand command, const std::u16string& value) {
  htmlCommands.emplace_back(command, value);
  modified = true;
  if (command == THtmlCommand::SetBodyHtml) {
    text = value;
    return;
  }
  if (command != THtmlCommand::PasteHtml && command != THtmlCommand::ReplaceSelection &&
      command != THtmlCommand::PasteParagraph)
    return;
  const std::size_t at = selectedHtml.empty() ? std::u16string::npos : text.find(selectedHtml);
  if (at == std::u16string::npos)
    text += value;
  else
    text.replace(at, selectedHtml.size(), value);
  selectedHtml.clear();
  selectedText.clear();
}

THtmlPasted TMemoryControl::HtmlPasteAt(const std::u16string& html, int& start, int& length) {
  HtmlCommand(THtmlCommand::PasteHtml, html);
  start = -1;
  length = 0;
  return THtmlPasted::Pasted;
}

bool TMemoryControl::HtmlReplaceText(const std::u16string& find, const std::u16string& replacement) {
  std::string replaced;
  if (!HtmlReplaceInString(WideToUtf8(text), WideToUtf8(find), WideToUtf8(replacement), frMatchCase, replaced))
    return false;
  const std::u16string after = Utf8ToWide(replaced);
  if (after == text) return false;
  text = after;
  modified = true;
  return true;
}

void TMemoryControl::SetTextSelection(int start, int length) {
  const int size = static_cast<int>(text.size());
  selStart = std::clamp(start, 0, size);
  selLength = std::clamp(length, 0, size - selStart);
}

void TMemoryControl::SetRichText(const std::string& rtf) {
  rich = rtf;
  text = ReadRtf(rtf).PlainText();
}

void TMemoryControl::ReplaceTextSelection(const std::u16string& t) {
  SetTextSelection(selStart, selLength);
  text.replace(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength), t);
  selStart += static_cast<int>(t.size());
  selLength = 0;
  modified = true;
}

TMemoryEditor::TMemoryEditor(std::uint8_t t, int n) : number(n) { SetComponentType(t); }

void TMemoryEditor::SetComponentNumber(int n) {
  number = n;
  if (memo) memo->SetTag(n);
}

void TMemoryEditor::SetComponentType(std::uint8_t t) {
  type = t;
  if (HasMemo(t) && !memo) {
    memo = std::make_unique<TMemoryControl>(ctText);
    memo->SetTag(number);
    memo->visible = true;
  }
}

void TMemoryEditor::Adopt(TComponentControl& control, bool fill) {
  const TComponentRect own = control.Bounds();
  control.SetBounds(fill ? TComponentRect{0, 0, bounds.Width, bounds.Height}
                         : TComponentRect{0, 0, own.Width, own.Height});
  if (auto* memory = dynamic_cast<TMemoryControl*>(&control)) memory->inEditor = true;
  hosted = &control;
}

void TMemoryEditor::Release(TComponentControl& control) {
  if (auto* memory = dynamic_cast<TMemoryControl*>(&control)) memory->inEditor = false;
  if (hosted == &control) hosted = nullptr;
}

// ---- Helpers of the component content ----------------------------------------------------------------

namespace {

TRegistry* TextRegistry(TComponentData& data) { return data.Collection().GetRegistry(rkText); }

std::u16string MemberText(TRegistry* registry, std::int32_t member) {
  if (!registry || member <= 0) return {};
  return registry->GetMemberText(member);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("Error reading file: " + path);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

}  // namespace

TFont TComponentWindows::GetComponentFont(int n) const {
  try {
    TComponentData& data = Data();
    std::int32_t member = data.GetFontMember(n);
    TFont font = data.IsAnswerComponent(n) ? CollectionOptions().answerFont : CollectionOptions().questionFont;
    if (member > 0) {
      if (TFontRegistry* fonts = CollectionFontRegistry()) fonts->GetFont(member, font);
    }
    return font;
  } catch (const std::exception& e) {
    ReportException("Cannot get font for " + DescribeComponent(n), &e);
    return CollectionOptions().questionFont;
  }
}

void TComponentWindows::ReloadFont(TComponentControl& control, int n) const {
  try {
    control.SetFont(GetComponentFont(n));
  } catch (const std::exception& e) {
    ReportException("Cannot reload font at " + DescribeComponent(n), &e);
  }
}

// A new text is an own change of the element (4). A component that the element's own data
// does not fill (T.Ext: the template's alone) has nowhere to keep it among the element's
// own components, so the template is also to be detached (8): the element then keeps the
// whole layout it shows, texts included, as its own.
void TComponentWindows::SetTextMember(int n, std::int32_t member, bool reloadFont) {
  if (Data().SetTextMember(n, member, reloadFont)) host_.SetModified(Data().GetTExtMark(n) ? 4 | 8 : 4);
}

// ---- Loaders ----------------------------------------------------------------------------------------------

void TComponentWindows::LoadComponentContent(int n) {
  try {
    frameMarkers_[n] = 0;
    switch (Data().GetComponentType(n)) {
      case ctText:
        LoadTextComponent(n);
        break;
      case ctSpell:
        LoadSpellPad(n);
        break;
      case ctSound:
        // The player itself is the sound components' own; here its label.
        if (TComponentControl* control = Control(n)) try {
          control->SetText(MemberText(TextRegistry(Data()), Data().GetTextMember(n)));
          ReloadFont(*control, n);
          control->SetAlignment(Data().GetAlignment(n));
          control->SetTransparent(Data().GetTransparent(n));
          control->SetPlayerPanel(Data().GetPanel(n));
        } catch (const std::exception& e) {
          ReportException("Error loading sound object at component #" + std::to_string(n), &e);
        }
        break;
      case ctImage:
        if (TComponentControl* control = Control(n)) {
          // A picture merged into another is shown as that one, which the component keeps.
          if (TRegistry* images = Data().GetComponentRegistry(n); images && Data().GetImageMember(n) > 0) {
            std::int32_t member = Data().GetImageMember(n);
            {
              TRegistryFilesScope scope(images);
              images->ResolveRedirection(member, host_.DisplayedElement());
            }
            if (Data().TakeRedirectedImageMember(n, member)) host_.SetModified(4);
          }
          std::string path, name;
          GetComponentFile(n, false, path, name);
          std::array<std::uint8_t, 4> scaling{};
          Data().GetImageScaling(n, scaling);
          const TCropMargins margins = MarginsFromBytes(scaling);
          control->SetTransparent(Data().GetTransparent(n));
          control->SetPictureMode(Data().GetStretch(n));
          // Without a file (the link taken away, or the file gone from where it lay) the
          // picture shown before goes too, silently: an empty picture with an empty hint.
          const bool found = !path.empty() && FileFound(path);
          if (found)
            control->LoadPictureFile(path, margins);
          else
            control->ClearPicture();
          // A cropped picture carries the crop's frame marker.
          if (HasCropMargins(margins)) frameMarkers_[n] = 3;
          control->SetHint(found ? PictureHintText(n, path) : std::u16string());
          ResetPictureHint();
        }
        break;
      case ctVideo:
        if (TComponentControl* control = Control(n)) try {
          control->SetPlayerPanel(Data().GetPanel(n));
        } catch (const std::exception& e) {
          ReportException("Error reading from video component buffer", &e);
        }
        break;
      case ctOLE:
        if (TComponentControl* control = Control(n)) try {
          std::string path, name;
          GetComponentFile(n, false, path, name);
          // The member's whole name: its short form may be cut before the object's name.
          std::u16string whole;
          std::int32_t member = Data().GetOLEMember(n);
          if (TRegistry* objects = Data().GetComponentRegistry(n); objects && member > 0)
            whole = objects->GetMemberText(member);
          control->SetText(OleObjectCaption(whole, path));
          control->SetObjectFile(path);
        } catch (const std::exception& e) {
          ReportException("Error updating OLE object", &e);
        }
        break;
      case ctDownLine:
      case ctUpLine:
        LoadLine(n);
        break;
      case ctScript:
      case ctBinary:
        LoadButtonText(n);
        break;
      case ctRTF:
        LoadRTFComponent(n);
        break;
      case ctHTML:
        LoadHTMLComponent(n);
        break;
      default:
        LoadShape(n);
        break;
    }
    SetComponentCursor(n);
    Data().SetContentLoaded(n, true);
  } catch (const std::exception& e) {
    ReportException("Error loading object associated with component #" + std::to_string(n), &e);
  }
}

std::u16string TComponentWindows::PictureHintText(int n, const std::string& path) const {
  std::u16string name;
  if (TRegistry* images = Data().GetComponentRegistry(n)) {
    std::int32_t member = Data().GetImageMember(n);
    name = OneLineWideText(images->GetMemberText(member));
    std::erase(name, u'|');
  }
  return u"\"" + name + u"\"\r\nSize=" + Utf8ToWide(FormatByteSize(FileSizeOf(path))) + u"\r\nDate=" +
         Utf8ToWide(FileDateTimeText(path)) + u"\r\n" + Utf8ToWide(path);
}

void TComponentWindows::ResetPictureHint() { pictureHint_ = {}; }

void TComponentWindows::UpdatePictureHint(int n, int x, int y) {
  try {
    TComponentControl* control = Control(n);
    if (control == nullptr || Data().GetComponentType(n) != ctImage) return;
    TPictureHintTracking& t = pictureHint_;
    if (t.component != n) {
      ResetPictureHint();
      t.component = static_cast<std::uint8_t>(n);
    }
    if (t.minX == 0 || x < t.minX) t.minX = x;
    if (t.minY == 0 || y < t.minY) t.minY = y;
    t.maxX = std::max(t.maxX, x);
    t.maxY = std::max(t.maxY, y);
    // The picture's size; a stretched picture fills the control.
    int width = 0, height = 0;
    if (Data().GetStretch(n) != kStretchNone) {
      const TComponentRect r = control->Bounds();
      width = r.Width;
      height = r.Height;
    } else {
      control->PictureSize(width, height);
    }
    width = std::max(width, 20);
    height = std::max(height, 20);
    if (static_cast<double>(t.maxX - t.minX) / width > 0.2 || static_cast<double>(t.maxY - t.minY) / height > 0.2)
      control->ShowHint();
  } catch (const std::exception& e) {
    ReportException("Error setting picture hint", &e);
  }
}

void TComponentWindows::LoadTextComponent(int n) {
  try {
    TComponentControl* label = Control(n);
    if (!label) return;
    TComponentData& data = Data();
    label->SetTransparent(data.GetTransparent(n));
    label->SetText(MemberText(TextRegistry(data), data.GetTextMember(n)));
    // A text that shows nothing loses its member.
    if (label->Text().empty()) SetTextMember(n, 0, false);
    label->SetFont(GetComponentFont(n));
    label->SetAlignment(data.GetAlignment(n));
    label->SetColor(GetComponentColor(n));
  } catch (const std::exception& e) {
    ReportException("Error updating text object", &e);
  }
}

void TComponentWindows::LoadSpellPad(int n) {
  try {
    TComponentControl* pad = Control(n);
    if (!pad) return;
    pad->SetFont(GetComponentFont(n));
    pad->SetColor(GetComponentColor(n));
  } catch (const std::exception& e) {
    ReportException("Error updating text object", &e);
  }
}

void TComponentWindows::LoadShape(int n) {
  try {
    TComponentControl* shape = Control(n);
    const std::uint8_t* record = Data().GetComponentRecord(n);
    if (!shape || !record || !IsShapeType(Data().GetComponentType(n))) return;
    shape->SetColor(GetComponentColor(n));
    shape->SetBrushStyle(record[offsetof(TShapeComponent, Style)]);
  } catch (const std::exception& e) {
    ReportException("Error updating text object", &e);
  }
}

void TComponentWindows::LoadLine(int n) {
  try {
    TComponentControl* line = Control(n);
    const std::uint8_t* record = Data().GetComponentRecord(n);
    if (!line || !record) return;
    line->SetPen(Data().GetComponentColor(n), record[offsetof(TLineComponent, Width)],
                 record[offsetof(TLineComponent, Style)]);
  } catch (const std::exception& e) {
    ReportException("Error updating line object", &e);
  }
}

void TComponentWindows::LoadButtonText(int n) {
  if (TComponentControl* button = Control(n)) button->SetText(Cp1252ToWide(Data().GetPlayButtonText(n)));
}

void TComponentWindows::LoadRTFComponent(int n) {
  try {
    // In read access the rich edit stays empty.
    if (AccessMode() == amRead) return;
    TComponentControl* edit = Control(n);
    if (!edit) return;
    TComponentData& data = Data();
    edit->SetColor(GetComponentColor(n));
    edit->SetReadOnly(RichEditReadOnly(n));
    TRegistry* texts = TextRegistry(data);
    std::int32_t member = data.GetTextMember(n);
    if (member > 0 && texts) {
      try {
        if (texts->GetMemberFormat(member) == 1) {
          edit->SetRichText(ReadMemberRTF(*texts, member));
        } else {
          edit->SetText(texts->GetMemberText(member));
          edit->SetSelectionFont(GetComponentFont(n));
        }
      } catch (const std::exception& e) {
        ReportException("Error setting RTF component text", &e);
      }
      edit->SetModified(false);
      if (edit->Text().empty() && edit->RichText().empty()) {
        ReportError("Empty RTF text found\r\n" + texts->DescribeMember(member));
        edit->SetText(texts->GetMemberText(member));
      }
    }
    edit->Repaint();
  } catch (const std::exception& e) {
    ReportException("Error updating RTF object", &e);
  }
}

THtmlViewSettings TComponentWindows::HtmlViewSettings(int n) const {
  const TComponentData& data = Data();
  TDatabase& db = data.Collection();
  THtmlViewSettings settings;
  if (data.GetReadOnly(n)) {
    settings.locked = true;
    settings.componentMenuOn = false;
  }
  settings.isAnswer = data.IsAnswerComponent(n);
  settings.fullHtml = data.IsFullHTML(n);
  if (!settings.fullHtml) settings.borderState = 1;
  if (data.GetFontMember(n) > 0 || CollectionOptions().useHtmlFont) {
    settings.hasDefaultFont = true;
    settings.defaultFont = GetComponentFont(n);
  }
  const std::int32_t style = data.GetStyleMember(n);
  TRegistry* styles = db.GetRegistry(rkStyle);
  if (style > 0 && styles) MemberFile(db, *styles, style, stSearch, settings.stylesheetPath);
  if (settings.stylesheetPath.empty()) settings.stylesheetPath = GetStylesheetFile(db, style);
  // A plain text has the border of a plain text.
  TRegistry* texts = db.GetRegistry(rkText);
  const std::int32_t member = data.GetTextMember(n);
  if (texts && member > 0 && texts->GetMemberFormat(member) != mfHtml) settings.borderState = 2;
  return settings;
}

void TComponentWindows::LoadHTMLComponent(int n) {
  try {
    TComponentControl* view = Control(n);
    if (!view) return;
    TComponentData& data = Data();
    TDatabase& db = data.Collection();
    THtmlViewSettings settings = HtmlViewSettings(n);

    TRegistry* texts = TextRegistry(data);
    std::int32_t member = data.GetTextMember(n);
    // A plain text is shown as text (its "<" and "&" are not markup) with the border of a
    // plain text (yellow, where status borders are marked).
    const auto showPlainText = [&] {
      settings.borderState = 2;
      view->ConfigureHtmlView(settings);
      view->LoadHtmlText(EscapeHtmlText(texts->GetMemberText(member)));
    };
    if (member > 0 && texts) {
      // An RTF text that a rich text component shows as well keeps its document: the view
      // shows it as a page without storing anything. Shown here alone, it becomes HTML,
      // once: when that fails the member stays RTF and its plain text is shown.
      if (RtfDocumentSharedBeyond(db, *texts, data, n, member)) {
        settings.borderState = settings.fullHtml ? 0 : 1;
        view->ConfigureHtmlView(settings);
        view->LoadHtmlText(Utf8ToWide(RtfToHtml(ReadMemberRTF(*texts, member))));
        PlaceControl(n);
        return;
      }
      if (texts->GetMemberFormat(member) == mfRtf) UpgradeRTFToHTML(db, *texts, member);
      if (texts->GetMemberFormat(member) == 2) {
        std::string path;
        if (HtmlMemberFile(db, *texts, member, path) == 0) {
          // (An RTF text made HTML just now.)
          settings.borderState = settings.fullHtml ? 0 : 1;
          view->ConfigureHtmlView(settings);
          view->LoadHtmlFile(path);
        } else {
          ReportError("HTML file not found!\r\nLoading plain text instead\r\n" + texts->DescribeMember(member) +
                      (path.empty() ? std::string() : "\r\nLost file: " + path));
          showPlainText();
        }
      } else {
        showPlainText();
      }
    } else {
      view->ConfigureHtmlView(settings);
      view->LoadHtmlText(u"");
    }
    PlaceControl(n);
  } catch (const std::exception& e) {
    ReportException("Error updating HTM object", &e);
  }
}

void TComponentWindows::SaveHTMLComponent(int n) {
  try {
    TComponentControl* view = Control(n);
    if (!view || !view->IsModified() || host_.IsShowingAlternative(n)) return;
    TComponentData& data = Data();
    TDatabase& db = data.Collection();
    TRegistry* texts = TextRegistry(data);
    if (!texts) return;
    const std::string html = HtmlTextToSave(view->HtmlText(data.IsFullHTML(n)), view->HtmlContentPasted());
    bool unread = view->HtmlReadFailed();
    std::u16string name = TRegistry::TrimMemberText(view->HtmlPlainText());
    unread = unread || view->HtmlReadFailed();
    // The document's file and its member: one store operation.
    TStoreOperation operation;
    // A document without text (a picture only) is named by its body's HTML.
    if (!unread && name.empty()) {
      name = TRegistry::TrimMemberText(Cp1252ToWide(view->HtmlText(false)));
      unread = view->HtmlReadFailed();
    }
    // A short whole document's name with its marks (see below).
    std::u16string marked = name;
    if (!unread && !name.empty() && data.IsFullHTML(n) && name.size() < kMarkedTextLimit) {
      const std::u16string text = TRegistry::TrimMemberText(MarkedDocumentText(view->HtmlText(false)));
      unread = view->HtmlReadFailed();
      if (!text.empty()) marked = text;
    }
    // A document that could not be read is not an emptied one: the component keeps its
    // text and the edit stays to be saved.
    if (unread) throw std::runtime_error("The document could not be read");
    view->SetModified(false);
    std::u16string upper = name;
    for (char16_t& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // An emptied document leaves the component without a text.
    if (name.empty() || upper == u"<BR>") {
      SetTextMember(n, 0, false);
      host_.AdjustTitle(n);
      return;
    }
    // The files the document uses from other members' folders, found before anything
    // changes: the member it goes into takes copies of its own.
    const bool markup = HasHtmlMarkup(html);
    const std::vector<TBorrowedHtmlFile> borrowed =
        markup ? FindBorrowedHtmlFiles(db, html, 0) : std::vector<TBorrowedHtmlFile>{};
    // The member shown and the slot its document was loaded from, before anything changes.
    std::int32_t held = data.GetTextMember(n);
    const std::int32_t loadedSlot =
        held > 0 && texts->GetMemberFormat(held) == mfHtml ? std::max(texts->GetFilespaceSlot(held), 0) : 0;
    // A short whole document is named with its sub- and superscripts and its picture
    // marked, so that a formula does not share its member with the same letters written
    // plainly. A member is shared only by elements whose texts are the same document: a
    // text goes into a member of its name only when that member holds these very bytes;
    // other members of the name belong to the elements that use them. The member it is
    // shown from takes the edit when no other element uses it, while it goes by the same
    // letters (a member named before the marks were given, or before a picture moved, is
    // neither renamed nor left); used by others too, it is left to them unless the edit
    // changed nothing.
    const bool heldLive = held > 0 && !texts->IsDeleted(held);
    // No other element shows its document (others may go by its name as their title).
    // (A rich text that a rich text component shows as well is theirs too.)
    const bool heldOwn = heldLive && OnlyDocumentUserOfMember(db, *texts, held, data.ElementNumber()) &&
                         !RtfDocumentSharedBeyond(db, *texts, data, n, held);
    std::int32_t member = 0;
    // What the choice of the member changed, to be taken back when the document cannot be
    // stored whole: a member added, or the member shown renamed from its old name.
    std::int32_t added = 0;
    std::u16string heldOldName;
    std::uint8_t heldOldFormat = 0;
    bool same = false;
    if (heldLive) {
      std::int32_t shownMember = held;
      const std::u16string heldName = texts->GetMemberText(shownMember);
      if (shownMember == held &&
          (heldName == name || heldName == marked || UnmarkedText(heldName) == UnmarkedText(marked))) {
        same = (markup || heldName == name) && MemberHoldsDocument(db, *texts, held, html, loadedSlot);
        if (heldOwn || same) member = held;
      }
    }
    // Else the member of the text that holds this document; else the member shown when no
    // other element uses it (nor goes by its name), renamed, so that it keeps its slot and
    // the pictures beside its document; else a new member of the text.
    if (member <= 0) {
      member = FindDocumentMember(db, *texts, marked, html, loadedSlot);
      same = member > 0;
    }
    // Renamed only while the component is its one use: the element's own title going by
    // the same member (a title marked in the text, say) keeps its words. A title that
    // follows this text goes with it anyway: the member takes the edit, and no member
    // (with the pictures beside its document) is left behind to be deleted.
    const bool titleFollows = heldOwn && data.ElementNumber() > 0 && host_.TitleFollowsComponent(n) &&
                              db.GetTitle(data.ElementNumber()) == held;
    if (member <= 0 && heldOwn && texts->GetReferenceCount(held) <= (titleFollows ? 2 : 1) &&
        OnlyUserOfMember(*texts, held, data.ElementNumber())) {
      std::int32_t shownMember = held;
      heldOldName = texts->GetMemberText(shownMember);
      heldOldFormat = texts->GetMemberFormat(held);
      if (texts->GetMemberFormat(held) != mfHtml) texts->SetMemberFormat(held, mfUtf8Text);
      if (texts->RenameMember(held, WideToUtf8(marked), false) > 0) member = held;
    }
    if (member <= 0) added = member = texts->AddNewText(marked);
    if (member <= 0) throw std::runtime_error("No member for the text");
    std::int32_t shown = member;
    const std::uint8_t format = texts->GetMemberFormat(shown);
    std::int32_t slot = format == mfHtml ? texts->GetFilespaceSlot(member) : 0;
    const std::int32_t memberSlot = texts->GetFilespaceSlot(member);
    const std::int32_t memberData = texts->GetSlotData(member);
    if (same) {
      // The member holds this very document already: nothing to write.
    } else if (markup) {
      if (format != mfHtml) {
        // An RTF member's place in the RTF pool does not carry over.
        texts->SetFilespaceSlot(member, 0);
        texts->SetSlotData(member, 0);
        slot = 0;
      }
      if (slot <= 0) {
        slot = db.AllocateSlot(true);
        if (slot <= 0) throw std::runtime_error("No filespace slot");
        texts->SetFilespaceSlot(member, slot);
      }
      std::string path;
      if (format != mfHtml || MemberFile(db, *texts, member, stPrimary, path) != 0) {
        // A new file, or one that lives only in secondary storage: the edited document
        // goes to the primary place.
        db.MakeSlotFolder(slot);
        path = db.GetSlotPath(slot, "htm", stPrimary);
      }
      std::string own;
      try {
        own = TakeInBorrowedHtmlFiles(html, borrowed, slot, path);
      } catch (...) {
        // The pictures could not come along: the members stay as they were.
        texts->SetFilespaceSlot(member, memberSlot);
        texts->SetSlotData(member, memberData);
        if (slot != memberSlot) db.FreeSlot(slot);
        if (added > 0) {
          texts->DeleteMember(added, false);
        } else if (member == held && !heldOldName.empty()) {
          texts->RenameMember(held, WideToUtf8(heldOldName), false);
          texts->SetMemberFormat(held, heldOldFormat);
        }
        throw;
      }
      // The whole file is replaced through a temporary file, never half written.
      if (!WriteStringToTextFile(path, own)) throw std::runtime_error("Cannot write " + path);
      texts->SetMemberFormat(member, mfHtml);
      // A document that moved to another slot still finds the pictures of its old one.
      CorrectHTMLReferences(path, loadedSlot, slot);
      // A name given at this save names the picture where this member keeps it: its
      // document, not the one it was read from, and with it the element's title.
      if (member == added || (member == held && !heldOldName.empty())) {
        const std::u16string followed = FollowPictureMark(marked, html, ReadTextFile(path));
        if (followed != marked) texts->RenameMember(member, WideToUtf8(followed), false);
      }
    } else if (format == mfHtml) {
      // No markup at all: the member becomes a plain UTF-8 text and its file goes.
      std::string path;
      if (MemberFile(db, *texts, member, stPrimary, path) == 0) RemoveFile(path);
      texts->SetFilespaceSlot(member, 0);
      if (slot > 0) db.FreeSlot(slot);
      texts->SetMemberFormat(member, mfUtf8Text);
    }
    SetTextMember(n, member, false);
    host_.AdjustTitle(n);
  } catch (const std::exception& e) {
    ReportException("Cannot save HTML file", &e);
  }
}

bool TComponentWindows::TakeOwnHTMLMember(int n) {
  try {
    TComponentData& data = Data();
    TDatabase& db = data.Collection();
    TRegistry* texts = TextRegistry(data);
    const std::int32_t held = data.GetTextMember(n);
    if (!texts || held <= 0 || texts->IsDeleted(held) || texts->GetMemberFormat(held) != mfHtml) return false;
    if (OnlyDocumentUserOfMember(db, *texts, held, data.ElementNumber())) return true;
    std::string from;
    if (HtmlMemberFile(db, *texts, held, from) != 0) return false;
    const std::string html = ReadTextFile(from);
    std::int32_t named = held;
    const std::u16string name = texts->GetMemberText(named);
    // The copy, its member and the component's link: one store operation.
    TStoreOperation operation;
    const std::int32_t member = texts->AddNewText(name);
    if (member <= 0) return false;
    if (!WriteHTMLToMember(db, *texts, html, member)) {
      texts->DeleteMember(member, false);
      return false;
    }
    std::string path;
    if (MemberFile(db, *texts, member, stPrimary, path) == 0) {
      CorrectHTMLReferences(path, texts->GetFilespaceSlot(held), texts->GetFilespaceSlot(member));
      // The copy's name names the picture where the copy keeps it.
      const std::u16string followed = FollowPictureMark(name, html, ReadTextFile(path));
      if (followed != name) texts->RenameMember(member, WideToUtf8(followed), false);
    }
    SetTextMember(n, member, false);
    ReloadNewMember(n, rkText);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save HTML file", &e);
    return false;
  }
}

// ---- Transfers -------------------------------------------------------------------------------------------

void TComponentWindows::TransferComponent(int n, bool shown) {
  const std::uint8_t type = Data().GetComponentType(n);
  std::string failure = "Error transferring object";
  switch (type) {
    case ctText: failure = "Error updating text editor"; break;
    case ctSpell: failure = "Error transferring Spell-Pad object"; break;
    case ctRTF: failure = "Error updating RTF editor"; break;
    case ctHTML: failure = "Error editing HTML"; break;
    case ctDownLine:
    case ctUpLine: failure = "Error transferring line object"; break;
    case ctImage: failure = "Error transferring image object"; break;
    case ctBinary: failure = "Error transferring binary button object"; break;
    case ctScript: failure = "Error transferring script button object"; break;
    case ctSound: failure = "Error transferring sound object"; break;
    case ctVideo: failure = "Error transferring video object"; break;
    case ctOLE: failure = "Error transferring Quelvaron OLE object"; break;
    default:
      if (IsShapeType(type)) failure = "Error transferring shape object";
      break;
  }
  try {
    TComponentControl* control = Control(n);
    TComponentEditor* editor = Editor(n);
    if (!control || !editor) return;
    TComponentControl* memo = editor->Memo();
    if (HasMemo(type) && memo) {
      if (shown) {
        if (type == ctSpell)
          memo->SetText(MemberText(TextRegistry(Data()), Data().GetTextMember(n)));
        else
          memo->SetText(control->Text());
        memo->SetFont(control->Font());
        memo->SetAlignment(control->Alignment());
        memo->SetColor(control->Color());
        memo->SetModified(false);
        control->SetVisible(false);
      } else {
        // The spell-pad empties: the learner types the answer into an empty pad.
        control->SetText(type == ctSpell ? std::u16string() : memo->Text());
        control->SetFont(memo->Font());
        control->SetAlignment(memo->Alignment());
        control->SetColor(memo->Color());
      }
      return;
    }
    const bool fill = type != ctScript && type != ctBinary;
    if (shown) {
      editor->Adopt(*control, fill);
    } else {
      editor->Release(*control);
      control->SetEnabled(true);
    }
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  }
}

void TComponentWindows::ReloadEditorMember(int n, std::int32_t member, bool forced, std::uint8_t kind) {
  try {
    host_.ClearAlternative(n);
    TComponentData& data = Data();
    if (!forced && data.GetComponentMember(n, kind) != member) return;
    TComponentEditor* editor = Editor(n);
    if (!editor) return;
    const std::uint8_t type = data.GetComponentType(n);
    TComponentControl* memo = editor->Memo();
    if (kind == rkText || kind == rkFont) {
      if (memo && (type == ctText || type == ctSpell || type == ctSound)) {
        if (kind == rkText) {
          memo->SetText(MemberText(TextRegistry(data), member));
          memo->SetModified(false);
        }
        ReloadFont(*memo, n);
      } else if (kind == rkText && (type == ctRTF || type == ctHTML)) {
        ReloadControlMember(n, member, true, kind);
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot reload editor", &e);
  }
}

void TComponentWindows::ReloadControlMember(int n, std::int32_t member, bool forced, std::uint8_t kind) {
  TComponentData& data = Data();
  if (!forced && data.GetComponentMember(n, kind) != member) return;
  TComponentControl* control = Control(n);
  if (!control) return;
  const std::uint8_t type = data.GetComponentType(n);
  if (kind == rkText) {
    if (type == ctText || type == ctSound) {
      control->SetText(MemberText(TextRegistry(data), member));
    } else if (type == ctRTF) {
      LoadRTFComponent(n);
    } else if (type == ctHTML) {
      LoadHTMLComponent(n);
    }
  }
  if ((kind == rkText || kind == rkFont) && (type == ctText || type == ctSpell || type == ctSound))
    ReloadFont(*control, n);
  // A new picture (or the same with other margins) is shown; a new sound or video file is
  // opened by the next play.
  if ((kind == rkImage && type == ctImage) || (kind == rkOLE && type == ctOLE)) LoadComponentContent(n);
  if ((kind == rkSound && type == ctSound) || (kind == rkVideo && type == ctVideo))
    if (TMediaPlayer* player = control->MediaPlayer()) player->Close();
}

void TComponentWindows::ApplyComponentColor(int n) {
  TComponentControl* control = Control(n);
  if (!control) return;
  const std::int32_t color = GetComponentColor(n);
  const std::uint8_t type = Data().GetComponentType(n);
  switch (type) {
    case ctText:
      control->SetColor(color);
      if (TComponentEditor* editor = Editor(n))
        if (TComponentControl* memo = editor->Memo()) memo->SetColor(color);
      break;
    case ctSpell:
    case ctRTF:
    case ctSound:
    case ctHTML:
    case ctEllipse:
    case ctRect:
    case ctRRect:
      control->SetColor(color);
      break;
    case ctDownLine:
    case ctUpLine:
      control->SetColor(color);
      control->Repaint();
      break;
    default:
      break;
  }
}

void TComponentWindows::SetComponentCursor(int n) {
  TComponentControl* control = Control(n);
  if (!control) return;
  try {
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    TComponentCursor cursor = TComponentCursor::Arrow;
    if (type == ctScript || type == ctBinary || data.GetClickPlay(n) != 0) cursor = TComponentCursor::Rocket;
    if (type == ctSound) {
      // A sound without a sound member has nothing to play. While it is edited only its
      // caption takes the arrow (for typing); its player and panels keep theirs.
      const TComponentCursor sound = data.GetSoundMember(n) != 0 ? TComponentCursor::Sound : TComponentCursor::NoEntry;
      control->SetPartCursors(data.GetDisplayState(n) == 0 ? TComponentCursor::Arrow : sound, sound);
    }
    // A component hyperlink shows last: it wins over the play cursor.
    if (data.GetHyperlink(n) != 0) cursor = TComponentCursor::HandPoint;
    control->SetCursor(cursor);
  } catch (const std::exception& e) {
    ReportException("Error setting the cursor", &e);
  }
}

// ---- Registry links -------------------------------------------------------------------------------------

TRegistry* TComponentWindows::GetComponentRegistry(int n) const { return Data().GetComponentRegistry(n); }

void TComponentWindows::LinkRegistryMember(int n, std::int32_t member, std::uint8_t kind) {
  if (n == 0) {
    ReportError("Cannot link registry member to component #0");
    return;
  }
  LinkAnsweredMember(n, member, kind, LinkedSoundText(n, member, kind));
}

void TComponentWindows::LinkAnsweredMember(int n, std::int32_t member, std::uint8_t kind,
                                           const std::optional<std::u16string>& soundText) {
  try {
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    if (kind == rkFont) {
      SetCollectionOption(data.Collection(), CollectionOptions().textFont, member);
      if (type == ctRTF) {
        // The font applies to the selected text only; no member is stored.
        if (TComponentControl* edit = Control(n)) {
          TFont font = CollectionOptions().questionFont;
          if (TFontRegistry* fonts = CollectionFontRegistry()) fonts->GetFont(member, font);
          edit->ApplyRichFont(font, 0);
        }
        return;
      }
    }
    if (soundText) {
      try {
        // The member's name is plain text: a "<" or "&" in it is a letter.
        SetComponentPlainText(data, n, *soundText);
        ReloadNewMember(n, rkText);
        host_.SetModified(6);
      } catch (const std::exception& e) {
        ReportException("Error adjusting linked sound text", &e);
      }
    }
    if (data.SetComponentMember(n, member, kind) || (kind == rkFont && data.SetFontMember(n, member))) {
      ReloadNewMember(n, kind);
      // An HTML text takes the font as its view's base font.
      if (kind == rkFont && type == ctHTML)
        if (TComponentControl* view = Control(n)) view->ConfigureHtmlView(HtmlViewSettings(n));
      // A text, picture, sound, video or object linked to the component is the element's
      // own content: an element shown through a template keeps it to itself, and the
      // template (with every item added from it later) does not take it over.
      const bool content = kind == rkText || kind == rkImage || kind == rkSound || kind == rkVideo || kind == rkOLE;
      host_.SetModified(content ? 4 : 6);
      if (data.GetTExtMark(n)) host_.SetModified(8);
    }
  } catch (const std::exception& e) {
    ReportException("Error establishing new registry link", &e);
  }
}

std::optional<std::u16string> TComponentWindows::LinkedSoundText(int n, std::int32_t member, std::uint8_t kind) {
  try {
    TComponentData& data = Data();
    if (!ValidNumber(n) || kind != rkSound || data.GetComponentType(n) != ctSound || member <= 0 ||
        member == data.GetComponentMember(n, rkSound))
      return std::nullopt;
    TRegistry* sounds = data.Collection().GetRegistry(rkSound);
    if (sounds == nullptr) return std::nullopt;
    std::u16string reference, name;
    {
      TRegistryFilesScope scope(sounds);
      std::int32_t old = data.GetComponentMember(n, rkSound);
      std::int32_t linked = member;
      name = OneLineWideText(sounds->GetMemberText(linked));
      reference = old != 0 ? OneLineWideText(sounds->GetMemberText(old)) : name;
    }
    const std::u16string text = OneLineWideText(GetComponentText(data, n));
    if (!text.empty() && !reference.empty() && text != reference &&
        AskYesNo("Replace sound's text?\r\nReplace: " + WideToUtf8(text) + "\r\nWith: " + WideToUtf8(name)) != idYes)
      return std::nullopt;
    if (name == text) return std::nullopt;
    return name;
  } catch (const std::exception& e) {
    ReportException("Error adjusting linked sound text", &e);
    return std::nullopt;
  }
}

void TComponentWindows::LinkMemberToComponent(int n, std::uint8_t kind, std::int32_t member) {
  if (n == 0) {
    ReportError("Cannot set registry link for component #0");
    return;
  }
  try {
    host_.SaveElement();
    TComponentData& data = Data();
    // The store operation never waits for the user: the question comes first.
    const std::optional<std::u16string> soundText = LinkedSoundText(n, member, kind);
    {
      // The registry's new use and the element's new link reach the disk together: a
      // program killed in between leaves no use by an element that does not use the member.
      TCommandStore store(host_);
      if (kind == rkStyle) {
        data.SetStyleMember(n, member);
        host_.SetModified(6);
      } else {
        LinkAnsweredMember(n, member, kind, soundText);
      }
    }
    if (kind == rkStyle) {
      host_.RefreshElement();
      return;
    }
    const std::uint8_t type = data.GetComponentType(n);
    if (type == ctSound && kind == rkSound) host_.PlayComponent(n, true);
    if (type == ctImage && kind == rkImage) ReloadComponent(n);
  } catch (const std::exception& e) {
    ReportException("Error establishing new registry link", &e);
  }
}

void TComponentWindows::LinkSelection(std::uint8_t kind, std::int32_t member) {
  try {
    // Every new link with the registry's uses: one store operation.
    TCommandStore store(host_);
    TComponentData& data = Data();
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (data.GetDisplayState(n) > 1) continue;
      const std::uint8_t type = data.GetComponentType(n);
      const bool uses = kind == rkFont ? (type == ctText || type == ctSound) : ComponentHoldsKind(type, kind);
      if (uses) LinkRegistryMember(n, member, kind);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot establish registry link from selected components", &e);
  }
}

bool TComponentWindows::GetSelectionRegistryKind(std::uint8_t& kind) const {
  kind = rkNone;
  try {
    const TComponentData& data = Data();
    int first = 0;
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      if (data.GetDisplayState(n) != 0) continue;
      if (first == 0)
        first = n;
      else if (data.GetComponentType(n) != data.GetComponentType(first))
        return false;
    }
    if (first == 0) return false;
    kind = ComponentRegistryKind(data.GetComponentType(first));
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot determine component group primary registry", &e);
    return false;
  }
}

void TComponentWindows::MIDeleteLinkClick() {
  try {
    if (!HasCurrentComponent()) return;
    const int n = host_.CurrentComponent();
    TComponentData& data = Data();
    TRegistry* registry = data.GetComponentRegistry(n);
    const TRegistryKind kind = data.GetComponentRegistryKind(n);
    std::int32_t member = registry ? data.GetComponentMember(n, kind) : 0;
    if (member == 0) {
      ReportWarning("No link found");
      return;
    }
    const std::uint8_t type = data.GetComponentType(n);
    if (type == ctSound || type == ctVideo) host_.StopPlayers();
    std::string file;
    // The File line names a file only where one was found (a pattern when it is missing).
    if (MemberFile(data.Collection(), *registry, member, stPrimary, file) != 0) file.clear();
    std::int32_t textMember = member;
    std::string text = registry->IsDeleted(member) ? "" : registry->GetMemberShortText(textMember);
    if (text.empty()) text = "#deleted registry member#";
    std::string question = "Delete registry link?\r\nMember: \"" + text + "\"";
    if (!file.empty()) question += "\r\nFile: " + file;
    if (AskYesNo(question) != idYes) return;
    // The member's lost use and the component's lost link reach the disk together: a
    // program killed in between would leave the member one use short, and a later unlink
    // would delete it while another component still shows it.
    TCommandStore store(host_);
    LinkRegistryMember(n, 0, kind);
  } catch (const std::exception& e) {
    ReportException("Cannot unlink registry member", &e);
  }
}

void TComponentWindows::MIRenameMemberClick() {
  try {
    host_.SaveElement();
    if (!HasCurrentComponent()) return;
    const int n = host_.CurrentComponent();
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    const TRegistryKind kind = ComponentRegistryKind(type);
    TRegistry* registry = kind == rkNone ? nullptr : data.GetComponentRegistry(n);
    if (registry == nullptr) {
      MessageBoxes().MsgDialogInformation("This component does not use a registry");
      return;
    }
    const std::int32_t member = data.GetComponentMember(n, kind);
    if (member == 0) {
      MessageBoxes().MsgDialogInformation("No member associated with the component");
      return;
    }
    if (type == ctRTF || type == ctHTML) return;
    if (registry->AskRenameMember(member, true)) ReloadComponents(true);
  } catch (const std::exception& e) {
    ReportException("Cannot rename registry member", &e);
  }
}

void TComponentWindows::MIDeleteFileClick() {
  std::string path;
  try {
    if (!HasCurrentComponent()) return;
    const int n = host_.CurrentComponent();
    TComponentData& data = Data();
    const std::uint8_t type = data.GetComponentType(n);
    if (type != ctImage && type != ctSound && type != ctVideo && type != ctScript && type != ctBinary &&
        type != ctHTML && type != ctOLE)
      return;
    if (type == ctSound || type == ctVideo) host_.StopPlayers();
    TRegistry* registry = data.GetComponentRegistry(n);
    const std::int32_t member = registry ? data.GetComponentMember(n, data.GetComponentRegistryKind(n)) : 0;
    if (!registry || member <= 0 || registry->GetFilespaceSlot(member) <= 0) {
      ReportWarning("No file linked");
      return;
    }
    TDatabase& db = data.Collection();
    if (MemberFile(db, *registry, member, stPrimary, path) != 0) {
      std::string secondary;
      if (MemberFile(db, *registry, member, stSecondary, secondary) != 0) {
        ReportError("Cannot find file: " + path);
        return;
      }
      path = secondary;
    }
    if (!ConfirmDeleteReadOnly(path)) return;
    if (AskYesNo("Delete " + path) != idYes) return;
    std::error_code error;
    if (!std::filesystem::remove(path, error)) throw std::runtime_error(error.message());
    ReloadComponents(true);
  } catch (const std::exception& e) {
    ReportException("Cannot delete file " + path, &e);
  }
}

std::string TComponentWindows::TempTextFile(int n, const std::string& extension) const {
  std::string folder;
  GetTempFolder(Data().Collection(), folder);
  return folder + "/" + std::to_string(host_.DisplayedElement()) + "-" + std::to_string(n) + extension;
}

namespace {

// The text of an outside editor's plain copy: UTF-8 (a byte-order mark dropped) when it
// reads as such, else the Windows code page an ANSI member's copy is written in.
std::u16string CopyText(const std::string& bytes) {
  std::string_view view(bytes);
  if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  std::u16string text;
  if (!DecodeUtf8(view, text)) text = Cp1252ToWide(view);
  return text;
}

// The member's text becomes `text`, for every user of the member: a plain member is
// renamed, an RTF member gets the text as its document and its name. An HTML member's
// document cannot be made from a plain text: false, and so is a write that failed.
bool ReplaceMemberText(TDatabase& db, TRegistry& texts, std::int32_t member, const std::u16string& text) {
  std::int32_t m = member;
  const std::u16string wanted = TRegistry::TrimMemberText(text);
  const std::uint8_t format = texts.GetMemberFormat(member);
  if (format == mfHtml) {
    ReportError("An HTML text cannot take a plain text copy:\r\n" + texts.DescribeMember(member));
    return false;
  }
  if (texts.GetMemberText(m) == wanted) return true;
  if (format == mfRtf && !IntegrateRTFText(db, texts, member, PlainTextToRtf(wanted), false)) return false;
  return texts.RenameMember(member, texts.StoredNameForMember(member, WideToUtf8(wanted)), false) > 0;
}

}  // namespace

void TComponentWindows::TakeBackTemporaryText(int n, std::int32_t member) {
  if (member <= 0 || host_.DisplayedElement() <= 0) return;
  TRegistry* texts = TextRegistry(Data());
  if (!texts) return;
  TDatabase& db = Data().Collection();
  // An RTF copy (edited or filtered outside) becomes the member's document whatever form
  // the member had (an HTML member only when the user agrees to lose its HTML), and the
  // document's text becomes the member's name, so that every user of it shows the edit
  // and its text is the document's. Else a plain copy's text replaces the member's text.
  // The copy goes only once the member holds it on disk; a copy that could not be taken
  // in stays for the user, and the failure is said.
  // A copy still as it was written holds no edit: it goes, and the member stays as it is.
  for (const char* extension : {".rtf", ".txt"}) {
    const std::string written = TempTextFile(n, extension);
    const auto it = writtenCopies_.find(written);
    if (it == writtenCopies_.end() || !FileFound(written)) continue;
    if (ReadWholeFile(written) == it->second) RemoveFile(written);
    writtenCopies_.erase(it);
  }
  std::string copy = TempTextFile(n, ".rtf");
  bool taken = false;
  if (FileFound(copy)) {
    const std::uint8_t format = texts->GetMemberFormat(member);
    std::int32_t named = member;
    // Asked before the store operation, which waits for nobody.
    if (format != mfHtml || AskYesNo("Do you want to change formatting from HTML to RTF?\r\nText=" +
                                     texts->GetMemberShortText(named)) == idYes) {
      TStoreOperation operation;
      if (format == mfHtml) ConvertHTMLToText(db, *texts, member);
      taken = IntegrateRTFFile(db, *texts, member, copy, false);
      if (taken) {
        const std::u16string text = TRegistry::TrimMemberText(RichTextFileToPlainText(copy));
        if (!text.empty())
          taken = texts->RenameMember(member, texts->StoredNameForMember(member, WideToUtf8(text)), false) > 0;
      }
    }
  } else {
    copy = TempTextFile(n, ".txt");
    if (!FileFound(copy)) return;
    const std::u16string text = CopyText(ReadWholeFile(copy));
    {
      TStoreOperation operation;
      taken = ReplaceMemberText(db, *texts, member, text);
    }
  }
  if (taken) RemoveFile(copy);
  else ReportError("The edited text was not taken back; its copy stays in:\r\n" + copy);
}

void TComponentWindows::DropUneditedCopies(int n) {
  if (host_.DisplayedElement() <= 0) return;
  for (const char* extension : {".rtf", ".txt"}) {
    const std::string copy = TempTextFile(n, extension);
    const auto it = writtenCopies_.find(copy);
    if (FileFound(copy) && (it == writtenCopies_.end() || ReadWholeFile(copy) == it->second)) RemoveFile(copy);
    if (it != writtenCopies_.end()) writtenCopies_.erase(it);
  }
}

void TComponentWindows::GetComponentFile(int n, bool copyToPrimary, std::string& path, std::string& name) {
  path.clear();
  name.clear();
  try {
    TComponentData& data = Data();
    TDatabase& db = data.Collection();
    const std::uint8_t type = data.GetComponentType(n);
    const bool textType = type == ctText || type == ctRTF || type == ctHTML;
    if (!textType && type != ctImage && type != ctSound && type != ctVideo && type != ctScript && type != ctBinary &&
        type != ctOLE)
      return;
    TRegistry* registry = textType ? TextRegistry(data) : data.GetComponentRegistry(n);
    std::int32_t member = textType ? data.GetTextMember(n) : data.GetComponentMember(n, ComponentRegistryKind(type));
    if (!registry || member <= 0) return;
    name = registry->GetMemberShortText(member);
    const int format = textType ? registry->GetMemberFormat(member) : 2;
    if (format == 1 || format == 0 || format == 3) {
      if (format == 1 && registry->GetFilespaceSlot(member) <= 0) return;
      const std::string file = TempTextFile(n, format == 1 ? ".rtf" : ".txt");
      const std::string bytes = format == 1 ? ReadMemberRTF(*registry, member) : registry->GetMemberRawText(member);
      if (!WriteWholeFile(file, bytes)) throw std::runtime_error("Cannot write " + file);
      writtenCopies_[file] = bytes;
      path = file;
      return;
    }
    // An object linked where it lies: its file is the one the link names.
    const auto followLink = [&](const std::string& file) {
      path = file;
      std::int32_t m = member;
      if (SameText(ExtractExtension(file), "lnk")) GetMemberFile(db, *registry, m, fmSearch, path, false);
    };
    std::string primary;
    if (MemberFile(db, *registry, member, stPrimary, primary) == 0) {
      followLink(primary);
      return;
    }
    std::string secondary;
    if (MemberFile(db, *registry, member, stSecondary, secondary) != 0) return;
    if (!copyToPrimary || SameText(ExtractExtension(secondary), "lnk")) {
      followLink(secondary);
      return;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(primary).parent_path(), error);
    if (error) {
      ReportError("Cannot create directories for:\r\n" + primary);
      return;
    }
    std::filesystem::copy_file(secondary, primary, std::filesystem::copy_options::overwrite_existing);
    path = primary;
  } catch (const std::exception& e) {
    ReportException("Cannot determine component file " + path, &e);
  }
}

std::string TComponentWindows::GetComponentFileName(int n) {
  std::string path, name;
  GetComponentFile(n, false, path, name);
  return path;
}

}  // namespace qv
