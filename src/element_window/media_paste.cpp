#include "element_window/media_paste.h"

#include <algorithm>
#include <limits>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/image_zoom.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

std::uint8_t TypeOf(TElWind& w, int n) {
  return n >= 1 && n <= w.ComponentData().ComponentCount() ? w.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
}

// Imports the file under the name into the registry of the component's kind and links the
// new member to the component; a new picture is stretched to the component with its
// proportions kept. The member (0 when none resulted).
std::int32_t ImportMediaFile(TElWind& w, int n, const std::string& file, const std::string& name, TRegistryKind kind) {
  TRegistry* registry = w.Database().GetRegistry(kind);
  if (registry == nullptr) return 0;
  std::int32_t member = 0;
  {
    // Imported under the name as it is, without a question: the user names the member once
    // it shows in the element, and a cancel there keeps the pasted picture or sound.
    TQuietRegistries quiet;
    member = ImportRegistryFile(w.Database(), *registry, file, name, false, true, 0);
  }
  if (member == 0 || member == w.ComponentData().GetComponentMember(n, kind)) return member;
  w.Components().LinkRegistryMember(n, member, kind);
  if (kind == rkImage) {
    w.ComponentData().SetStretch(n, kStretchProportional);
    if (TComponentControl* control = w.Components().Control(n)) control->SetPictureMode(kStretchProportional);
  }
  return member;
}

// Imports the file under the name into the component's registry, links it, lets the user
// name the member and shows a new component as the current one.
bool PasteToElement(TElWind& w, int target, bool created, const std::string& file, const std::string& name,
                    TRegistryKind kind) {
  w.SetElementMode(2);
  if (kind == rkImage) w.ImageZoom().Unzoom(target);
  // A new sound component takes room beside the others.
  if (kind == rkSound && created) HalveWidths(w.ComponentData());
  TRegistry* registry = w.Database().GetRegistry(kind);
  if (registry == nullptr) return false;
  const std::int32_t member =
      kind == rkSound ? ImportSoundFile(w, target, file, name) : ImportMediaFile(w, target, file, name, kind);
  RemoveFile(file);
  if (member == 0) return false;
  registry->AskRenameMember(member, false);
  if (created) {
    w.Components().SetCurrentComponent(target);
    w.RefreshElement();
    // The refresh builds the components again from the first one: the new component is
    // made the current one once more.
    w.Components().SetCurrentComponent(target);
  }
  return true;
}

}  // namespace

std::int32_t ImportSoundFile(TElWind& w, int n, const std::string& file, const std::string& name) {
  if (TypeOf(w, n) != ctSound) {
    ReportBug("ImportSoundFile called on non-sound component");
    return 0;
  }
  return ImportMediaFile(w, n, file, name, rkSound);
}

std::string WithoutSourcePart(std::string name) {
  const std::size_t from = name.find(" (source=http://");
  if (from == std::string::npos) return name;
  const std::size_t to = name.find(')', from);
  name.erase(from, to == std::string::npos ? std::string::npos : to - from + 1);
  return name;
}

std::string PastedFileName(TElWind& w, const std::string& extension) {
  std::string folder;
  if (!GetTempFolder(w.Database(), folder)) return {};
  return JoinPath(folder, "pasted-" + std::to_string(w.DisplayedElement()) + "-" +
                              std::to_string(w.ComponentData().ComponentCount() + 1) + extension);
}

bool PasteImageFile(TElWind& w, int n, const std::string& file, int width) {
  // The new member, the component that links it and the name the user gives it reach the
  // disk together as the paste returns.
  TCommandStore store(w);
  try {
    if (AccessMode() != amFull || w.DisplayedElement() == 0) return false;
    if (TypeOf(w, n) == ctHTML && w.Components().GetComponentState(n) == emEditing) {
      const int answer = MessageBoxes().MsgDialogYesNoCancel("Do you want to paste picture directly into HTML?");
      if (answer == idCancel) {
        RemoveFile(file);
        return false;
      }
      if (answer == idYes) {
        const bool pasted = PasteImageIntoHTML(w, n, file);
        if (TComponentControl* view = w.Components().Control(n)) view->SetFocus();
        return pasted;
      }
    }
    if (MatchPictureTemplate(w) == idCancel) {
      RemoveFile(file);
      return false;
    }
    // A new component takes the picture's share of the window's width.
    const double scale = std::clamp((width + 15.0) / std::max(1, w.ClientWidth() - 10), 0.05, 0.92);
    std::u16string name;
    bool created = false;
    const int target = w.Components().ChooseComponentForData(n, ctImage, scale, name, created);
    if (target == 0) {
      RemoveFile(file);
      return false;
    }
    try {
      return PasteToElement(w, target, created, file, WithoutSourcePart(WideToUtf8(name)), rkImage);
    } catch (const std::exception& e) {
      RemoveFile(file);
      ReportException("Error pasting image to element", &e);
      return false;
    }
  } catch (const std::exception& e) {
    RemoveFile(file);
    ReportException("Error pasting image", &e);
    return false;
  }
}

bool PasteImageIntoHTML(TElWind& w, int n, const std::string& file) {
  TStoreOperation operation;
  try {
    TComponentControl* view = w.Components().Control(n);
    if (view == nullptr || TypeOf(w, n) != ctHTML) return false;
    std::string html, name;
    w.Components().GetComponentFile(n, false, html, name);
    // The caret where the picture goes: the selection's by default.
    int start = -1, length = 0;
    // A text without a file, or one the view shows as it was typed (stored since, but not
    // shown from its file, so that an address beside the file would not resolve), is
    // stored as an HTML file and shown from it first, with the caret where it was.
    if (UpperCase(html).find(".HTM") == std::string::npos || view->HtmlFile().empty()) {
      const bool empty = TrimChars(WideToUtf8(view->HtmlPlainText()), " \t\r\n").empty();
      // The line break goes in and the caret after it is read in the same script; a view
      // without a caret takes the picture at the start, and one whose engine answers late
      // (so that the caret is not known) at the end.
      const THtmlPasted broken = view->HtmlPasteAt(empty ? u"<br>#Image:" : u"<br>", start, length);
      if (broken == THtmlPasted::Pending) start = std::numeric_limits<int>::max();
      start = std::max(start, 0);
      const std::uint8_t state = w.Components().GetComponentState(n);
      w.SaveEditors();
      w.RefreshElement();
      view = w.Components().Control(n);
      if (view == nullptr) return false;
      // The refresh gives the components the element's mode: the text the user was editing
      // in an element shown for presentation is edited again, and the tag waits until the
      // shown document has taken the editing state.
      if (w.Components().GetComponentState(n) != state) w.Components().SetComponentState(n, state);
      view->WaitForHtmlEditable();
      w.Components().GetComponentFile(n, false, html, name);
      if (UpperCase(html).find(".HTM") == std::string::npos) throw std::runtime_error("The text has no HTML file");
    }
    const std::string folder = HtmlFilesFolder(html);
    const bool madeFolder = !DirectoryFound(folder);
    if (madeFolder && !CreateDirectoryPath(folder))
      throw std::runtime_error("Cannot create directories for:\r\n" + folder);
    // A random free name; after a few taken ones the first free number serves.
    std::string picture;
    for (int tries = 0; tries < 20 && picture.empty(); ++tries) {
      const std::string candidate = std::to_string(RandomSource().Random(10000)) + ".jpg";
      if (!FileFound(JoinPath(folder, candidate))) picture = candidate;
    }
    for (int k = 0; k < 10000 && picture.empty(); ++k)
      if (!FileFound(JoinPath(folder, std::to_string(k) + ".jpg"))) picture = std::to_string(k) + ".jpg";
    if (picture.empty()) throw std::runtime_error("No free picture name in " + folder);
    if (!CopyOneFile(file, JoinPath(folder, picture))) return false;
    // The address is relative to the HTML file.
    const std::string source = FileNameWithoutExtension(html) + "_files/" + picture;
    // The tag goes where the caret was, placed in the same script as the paste. A tag the
    // view did not take (the failure is reported by the view) leaves nothing behind: the
    // copy goes, and so does the folder made for it. One the engine takes later keeps it.
    if (view->HtmlPasteAt(Utf8ToWide("<img src=\"" + source + "\">"), start, length) == THtmlPasted::NotPasted) {
      RemoveFile(JoinPath(folder, picture));
      if (madeFolder) DeleteDirectoryTree(folder, false);
      return false;
    }
    w.SaveEditors();
    w.SetReferenceText("");
    return true;
  } catch (const std::exception& e) {
    ReportException("Error pasting image to HTML", &e);
    return false;
  }
}

int AskPictureTemplate(TElWind& w, std::int32_t element, std::int32_t& templateMember, bool imageNeeded) {
  if (element == 0 || element != w.DisplayedElement()) return idNo;
  TComponentData& data = w.ComponentData();
  if (imageNeeded) {
    bool picture = false;
    for (int k = 1; k <= data.ComponentCount() && !picture; ++k)
      picture = data.GetComponentType(k) == ctImage && data.GetComponentMember(k, rkImage) != 0;
    if (!picture) return idNo;
  }
  TRegistry* templates = w.Database().GetRegistry(rkTemplate);
  if (templates == nullptr) return idNo;
  TRegistryFilesScope scope(templates);
  std::int32_t member = templateMember;
  const std::string base = member != 0 ? WideToUtf8(templates->GetMemberText(member)) : "Article";
  if (base.find(" Picture") != std::string::npos) return idNo;
  std::int32_t found = 0;
  std::string name = base + " Picture";
  if (!templates->FindMember(name, found) || found == 0) {
    name = base + "P";
    if (!templates->FindMember(name, found) || found == 0) return idNo;
  }
  const int answer = MessageBoxes().MsgDialogYesNoCancel("Do you want to use a picture template?\r\nTemplate: " + name);
  if (answer == idYes) templateMember = found;
  return answer;
}

int MatchPictureTemplate(TElWind& w) {
  try {
    const std::int32_t element = w.DisplayedElement();
    if (element == 0) return idNo;
    TDatabase& db = w.Database();
    std::int32_t templ = db.GetTemplate(element);
    if (templ == 0) {
      if (auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory))) {
        std::int32_t category = db.GetCategory(element);
        TCategoryRecord record{};
        categories->ReadCategory(category, record);
        const TElementType type = db.GetElementType(element);
        templ = type == etTopic ? record.TopicTemplate : type == etItem ? record.ItemTemplate : record.TaskTemplate;
      }
    }
    if (templ == 0) return idNo;
    const int answer = AskPictureTemplate(w, element, templ, false);
    if (answer == idCancel) return answer;
    w.SaveElement();
    ImposeTemplate(w, false, false);
    if (answer == idYes) {
      LoadTemplate(w, templ, 1);
      w.RefreshElement();
      w.SaveElement();
    }
    return answer;
  } catch (const std::exception& e) {
    ReportException("Error matching picture template", &e);
    return idCancel;
  }
}

bool PasteSoundFile(TElWind& w, int n, const std::string& file) {
  try {
    if (AccessMode() != amFull || w.DisplayedElement() == 0) return false;
    // What the sound goes into is asked before anything is written.
    TComponentWindows::TDataTarget choice;
    if (!w.Components().AskComponentForData(n, ctSound, choice)) {
      RemoveFile(file);
      return false;
    }
    // The new member, the component that links it, the caption it shows and the name the
    // user gives it reach the disk together as the paste returns.
    TCommandStore store(w);
    std::u16string name;
    bool created = false;
    const int target = w.Components().TakeComponentForData(choice, 0.25, name, created);
    if (target == 0) {
      RemoveFile(file);
      return false;
    }
    try {
      return PasteToElement(w, target, created, file, WideToUtf8(name), rkSound);
    } catch (const std::exception& e) {
      RemoveFile(file);
      ReportException("Error pasting sound to element", &e);
      return false;
    }
  } catch (const std::exception& e) {
    RemoveFile(file);
    ReportException("Error pasting sound", &e);
    return false;
  }
}

}  // namespace qv
