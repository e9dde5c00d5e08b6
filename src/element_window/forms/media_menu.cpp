/*
 * Carries out the picture and media commands of an element's components and builds the menu
 * entries that start them. The picture commands find the component's file with ImageComponentFile,
 * write their result to a new file, and swap it in for the member's file once the user agrees, or
 * straight away when a conversion is told not to ask. A picture linked where it lies is not
 * overwritten by them: its replacement goes into the member's slot through ReplaceMemberFile. The
 * menu builders read the component data as they run, so check marks and enabled states show that
 * moment, while the handlers keep a pointer to the element window and, where needed, the
 * component's number.
 */
#include "element_window/forms/media_menu.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_background.h"
#include "element_window/element_players.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/picture_view.h"
#include "element_window/forms/extract_dialog.h"
#include "element_window/forms/hit_editor.h"
#include "element_window/forms/image_scaler.h"
#include "element_window/media_extract.h"
#include "element_window/ole_objects.h"
#include "element_window/player_links.h"
#include "element_window/player_panels.h"
#include "element_window/text_commands.h"
#include "element_window/image_zoom.h"
#include "collection/collection_days.h"
#include "collection/filespace.h"
#include "element_window/element_window.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "foundation/version.h"
#include "element_window/references.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/wallpaper.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Gives the display name of an image format for messages. RegistryFormatName fills `name` through
// its reference, so the string starts out empty.
std::string FormatName(std::uint8_t format) {
  std::string name;
  RegistryFormatName(rkImage, format, name);
  return name;
}

}  // namespace

// Finds the file of component n. The result can be empty, so callers test it before they use it.
// `linked` may be null; when given, it is written on each call, and is true only if the image
// registry exists, the component has a member above 0 and that member is a linked one.
std::string ImageComponentFile(TElWind& w, int n, bool* linked) {
  std::string file, name;
  w.Components().GetComponentFile(n, false, file, name);
  if (linked) {
    TRegistry* images = w.Database().GetRegistry(rkImage);
    const std::int32_t member = w.ComponentData().GetImageMember(n);
    *linked = images != nullptr && member > 0 && IsLinkedMember(w.Database(), *images, member);
  }
  return file;
}

// Sets how image component n fits its picture, in the stored data and in the control on screen. A
// number out of range or a component that is no image leaves everything as it was.
void SetImageSizeMode(TElWind& w, int n, std::uint8_t mode) {
  TComponentData& data = w.ComponentData();
  if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
  TCommandStore store(w);
  // The data is written only when the mode differs, but the control gets the mode in either case
  // and the element is marked as modified.
  if (data.GetStretch(n) != mode) data.SetStretch(n, mode);
  // There may be no control for the component; the stored mode is then the only thing set.
  if (TComponentControl* control = w.Components().Control(n)) control->SetPictureMode(mode);
  w.SetModified(kModifiedOwn);
}

// Moves one image component to the next display mode: none, proportional, stretch, then none
// again. The current component is tried first, then those after it, wrapping round to the start;
// the first image found is changed and the search ends.
void SwitchImageStretch(TElWind& w) {
  TComponentData& data = w.ComponentData();
  const int count = data.ComponentCount();
  if (count == 0) return;
  // With no current component the number may be below 1; the search then starts at component 1.
  const int from = std::max<int>(1, w.CurrentComponent());
  for (int i = 0; i < count; ++i) {
    // Component numbers count from 1, so the remainder is taken on a count from 0. With 4
    // components and `from` at 3, the loop visits 3, 4, 1, 2.
    const int n = (from - 1 + i) % count + 1;
    if (data.GetComponentType(n) != ctImage) continue;
    const std::uint8_t mode = data.GetStretch(n);
    SetImageSizeMode(w, n, mode == kStretchNone ? kStretchProportional : mode == kStretchProportional ? kStretch : kStretchNone);
    return;
  }
}

// Rewrites the picture of component n in another format. True means the component now holds that
// format, including when its file already had the extension; false covers a refused precondition,
// an answer other than Yes and a caught error. With `ask` false the swap goes ahead without a
// question, as CompressImage needs.
bool ConvertImageComponent(TElWind& w, int n, std::uint8_t format, bool ask) {
  const std::string name = FormatName(format);
  // Declared outside the try block so that the error message can name the file.
  std::string file;
  try {
    TComponentData& data = w.ComponentData();
    if (AccessMode() != amFull || n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage)
      return false;
    const std::int32_t member = data.GetImageMember(n);
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (member <= 0 || images == nullptr) return false;
    // A picture linked where it lies is the user's own file: it is read, never changed,
    // and the converted picture goes into the member's slot.
    bool linked = false;
    file = ImageComponentFile(w, n, &linked);
    if (file.empty() || !FileFound(file)) {
      ReportWarning("No file has been linked or imported");
      return false;
    }
    // The element is stored when the program is next left and shown again from its files
    // when it comes back.
    w.SetPendingReload();
    const std::string extension = MemberFileExtension(rkImage, format);
    // The new file takes the old one's folder and name with the new extension: "a.bmp" with the
    // extension "jpg" gives "a.jpg".
    std::string target = RemoveExtension(file) + "." + extension;
    // This return must come before the writing: with equal names the source and the target would
    // be one file, and removing the old file at the end would delete the new picture. It also
    // leaves a linked picture linked when its extension already fits.
    if (SameText(target, file)) return true;
    if (linked) {
      std::string temp;
      if (!GetTempFolder(w.Database(), temp)) return false;
      target = JoinPath(temp, "converted." + extension);
    }
    // A picture that cannot be written in the new format is said so, the file left as it was.
    if (!ConvertImageFile(file, target)) throw std::runtime_error("Cannot write " + target);
    // The component shows the converted picture while the question is open, so each way out that
    // keeps the old picture has to load the component again.
    if (TComponentControl* control = w.Components().Control(n)) control->LoadPictureFile(target);
    if (ask) {
      const std::string question = "Replace picture with a " + name + " image?\r\nCurrent size: " +
                                   FormatByteSize(FileSizeOf(file)) + "\r\nNew size: " +
                                   FormatByteSize(FileSizeOf(target)) + "\r\nCurrent File: " + file + "\r\n" +
                                   images->DescribeMember(member);
      // No and Cancel mean the same here: the converted file is deleted, the component returns to
      // its stored picture and the caller gets false.
      if (AskYesNoCancel(question) != idYes) {
        RemoveFile(target);
        w.Components().ReloadComponent(n);
        return false;
      }
    }
    // For a linked picture the converted file is a temporary one, removed after ReplaceMemberFile
    // whether that worked or not. Otherwise the target already lies beside the old file, and
    // dropping the old file completes the swap.
    if (linked) {
      const bool replaced = ReplaceMemberFile(w.Database(), *images, member, target);
      RemoveFile(target);
      if (!replaced) return false;
    } else {
      RemoveFile(file);
    }
    // The registry learns the new format before the component is loaded again, because an unlinked
    // member's old file is gone by this point.
    images->SetMemberFormat(member, format);
    w.Components().ReloadComponent(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error converting image file to " + name + "\r\n" + file, &e);
    return false;
  }
}

// Makes the visible part of a zoomed or trimmed picture its whole content. The part is written as
// a JPEG in the temporary folder, shown to the user for comparison, and put in the member's place
// on Yes.
void PermanentCut(TElWind& w, int n) {
  // The new file and the element that shows it whole are stored together.
  TCommandStore store(w);
  // Stays empty until a temporary path has been chosen, which tells the error handler whether
  // there is a file to remove.
  std::string trimmed;
  try {
    TComponentData& data = w.ComponentData();
    if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
    const TCropMargins margins = w.ImageZoom().GetImageMargins(n);
    // Without margins the cut would be the whole picture, so the user is told to set them first.
    if (!HasCropMargins(margins)) {
      ReportWarning("You need to zoom or trim the picture to define the margins of the cut");
      return;
    }
    const std::string file = ImageComponentFile(w, n);
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (file.empty() || images == nullptr) return;
    // The part shown, cut from the picture at its full size.
    QImage part;
    if (!LoadPictureFile(part, file, margins)) return;
    std::string temp;
    if (!GetTempFolder(w.Database(), temp)) return;
    trimmed = JoinPath(temp, "trimmed.jpg");
    if (!SaveGraphicAsJPEG(part, trimmed, 80)) throw std::runtime_error("Cannot write " + trimmed);
    if (ConfirmReplacePicture(file, trimmed) == idYes) {
      std::int32_t member = data.GetImageMember(n);
      // The margins were measured on the uncut picture. Once the cut file has taken its place they
      // must go, or the component would crop the picture a second time; if the replacement fails
      // they stay.
      if (ReplaceMemberFile(w.Database(), *images, member, trimmed)) w.ImageZoom().Unzoom(n);
    }
    // Reached after Yes, No and Cancel alike, since ReplaceMemberFile has finished with the file
    // by now.
    RemoveFile(trimmed);
  } catch (const std::exception& e) {
    if (!trimmed.empty()) RemoveFile(trimmed);
    ReportException("Error fixing a picture zoom", &e);
  }
}

// Shrinks a picture to a size in kilobytes the user names. Each round asks for the limit, makes
// sure the picture is a JPEG, writes a smaller copy to the temporary folder, previews it and asks
// whether to keep it. Cancel on that last question starts another round with a new limit; Yes and
// No end the command.
void CompressImage(TElWind& w, int n) {
  TStoreOperation operation;
  std::string temp;
  try {
    TComponentData& data = w.ComponentData();
    if (AccessMode() != amFull || n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
    if (data.GetImageMember(n) <= 0) return;
    std::string folder;
    if (!GetTempFolder(w.Database(), folder)) return;
    // The element's number is part of the name, so for element 57 the temporary file ends in
    // "-57.jpg".
    temp = JoinPath(folder, "Quelvaron-" + std::to_string(w.DisplayedElement()) + ".jpg");
    for (;;) {
      // Looked up afresh in each round, because the conversion further down can have replaced the
      // file in the round before.
      std::string file = ImageComponentFile(w, n);
      // A picture under a kilobyte has no size to offer (0 kB, below the lowest answer 1):
      // the size question refuses it and the command ends.
      // The size offered is the picture's own, kept within the answers the question takes:
      // a picture above 1000 kB is offered the largest of them.
      const int kb = static_cast<int>(FileSizeOf(file) / 1000);
      // The offered value is also the upper bound: 456,789 bytes offer 456 with answers from 1 to
      // 456, while 2,345,678 bytes offer 1000.
      int limit = std::min(kb, 1000);
      if (!GetIntValue("Maximum size acceptable (kB):", limit, 1, limit)) return;
      // Format 2 is JPEG, the type of the temporary file. This happens before the preview and
      // without a question, so the conversion remains even if the smaller copy is then declined.
      // In a later round the extension already fits and the call returns true at once.
      if (!ConvertImageComponent(w, n, 2, false)) return;
      bool linked = false;
      // The path is fetched again since the conversion may have changed it. `linked` can still be
      // true here: a linked picture that already had the JPEG extension went through the
      // conversion untouched.
      file = ImageComponentFile(w, n, &linked);
      // A kilobyte counts as 1000 bytes here, as in the size offered: a limit of 300 allows
      // 300,000 bytes. The largest limit, 1000, gives 1,000,000, well within 32 bits.
      std::int32_t bytes = limit * 1000, width = 0, height = 0;
      ShrinkPicture(file, temp, bytes, width, height);
      TComponentControl* control = w.Components().Control(n);
      // Only a preview: the component shows the temporary file, and both branches below load it
      // again from the stored one.
      if (control) control->LoadPictureFile(temp);
      const int answer = ConfirmReplacePicture(file, temp);
      if (answer == idYes) {
        // A picture linked where it lies keeps its own file: the smaller one goes into
        // the member's slot.
        TRegistry* images = w.Database().GetRegistry(rkImage);
        if (linked) {
          if (images == nullptr || !ReplaceMemberFile(w.Database(), *images, data.GetImageMember(n), temp))
            throw std::runtime_error("Cannot write " + file);
        } else if (!CopyOneFile(temp, file)) {
          // An unlinked file is overwritten in place. It is a JPEG after the conversion above, so
          // its name and the member's format need no change.
          throw std::runtime_error("Cannot write " + file);
        }
        w.Components().ReloadComponent(n);
      } else {
        w.Components().ReloadComponent(n);
      }
      RemoveFile(temp);
      // Cancel goes back to the size question instead of leaving; the command is left there by
      // dismissing that question.
      if (answer != idCancel) return;
    }
  } catch (const std::exception& e) {
    if (!temp.empty()) RemoveFile(temp);
    ReportException("Error compressing a picture", &e);
  }
}

// Offers the picture commands for the current component in one message box. Nothing is asked when
// the current component is missing or is no image.
void ProcessImage(TElWind& w) {
  const int n = w.CurrentComponent();
  if (n < 1 || n > w.ComponentData().ComponentCount() || w.ComponentData().GetComponentType(n) != ctImage) return;
  // The letter of each choice is what comes back, and it is not always the caption's first: 'P'
  // stands for Cut and 'O' for Compress, as 'C' is taken by Cancel.
  const char choice = MessageBoxes().Choices("Zooming and trimming:", {{'T', "&Trim"},
                                                                       {'Z', "&Zoom"},
                                                                       {'P', "&Cut"},
                                                                       {'U', "&Unzoom"},
                                                                       {'O', "Com&press"},
                                                                       {'S', "&Scale"},
                                                                       {'C', "Cancel"}});
  // Focus goes back to the window before the command starts, as the commands may open dialogs of
  // their own.
  w.SetDefaultFocus();
  switch (choice) {
    case 'T': w.ImageZoom().Start(false); break;
    case 'Z': w.ImageZoom().Start(true); break;
    case 'P': PermanentCut(w, n); break;
    case 'U': w.ImageZoom().Unzoom(n); break;
    case 'O': CompressImage(w, n); break;
    case 'S': ScaleImage(w, n); break;
    default: break;
  }
}

// Makes the component's picture one of the program's own, the About box picture or the background,
// chosen by `number`. An empty path from SetProgramPicture ends the command with nothing shown.
void UseImageAsProgramPicture(TElWind& w, int n, int number) {
  const std::string file = ImageComponentFile(w, n);
  if (file.empty()) return;
  const std::string installed = SetProgramPicture(file, number);
  if (installed.empty()) return;
  // The service is optional; when it is not set, the picture is installed without being shown at
  // once.
  if (auto& show = w.Services().showProgramPicture) show(number, installed);
}

// Saves the picture as a bitmap and hands it to the desktop. Failing to save and failing to set
// the wallpaper are reported separately, since in the second case the user can still use the
// bitmap.
void UseImageAsDesktopWallpaper(TElWind& w, int n) {
  try {
    const std::string file = ImageComponentFile(w, n);
    std::string temp;
    if (file.empty() || !FileFound(file) || !GetTempFolder(w.Database(), temp)) return;
    // The picture as it is shown (cropped to its margins) becomes a bitmap the desktop
    // reads; it stays in the temporary folder.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage shown;
    const std::string bitmap = JoinPath(temp, "WindowsDesktopPicture.bmp");
    // The two steps run in order and the second is skipped if the first fails, so a picture that
    // cannot be loaded leaves `saved` false.
    const bool saved =
        LoadPictureFile(shown, file, w.ImageZoom().GetImageMargins(n)) && SaveImageAsBitmap(shown, bitmap);
    const int code = saved ? SetDesktopWallpaper(bitmap) : kShellNoAssociation;
    // The normal cursor is back before a message box can open below.
    QApplication::restoreOverrideCursor();
    if (!saved) {
      ReportError("Cannot save the picture as a bitmap\r\n" + bitmap);
      return;
    }
    // Follows the Windows shell convention, in which results up to 32 are errors and larger ones
    // mean success.
    if (code <= 32)
      ReportWarning("The desktop offers no way to set its wallpaper from here\r\nThe picture is in: " + bitmap);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ReportException("Cannot make the picture the desktop wallpaper", &e);
  }
}

// Image > Send: the picture, shrunk to the size the user allows, handed to the desktop's
// mail program with a description; the sending is noted in the element's comment.
void SendImage(TElWind& w, int n) {
  TStoreOperation operation;
  try {
    const TCropMargins margins = w.ImageZoom().GetImageMargins(n);
    // Stays at No when the picture has no margins, so the whole file is sent without the question.
    // With margins, Cancel gives up the sending and No sends the full picture.
    int visibleOnly = idNo;
    if (HasCropMargins(margins)) {
      visibleOnly = AskYesNoCancel("Send only the visible portion of the picture?");
      if (visibleOnly == idCancel) return;
    }
    std::string file = ImageComponentFile(w, n), name;
    if (TRegistry* images = w.Database().GetRegistry(rkImage)) {
      std::int32_t member = w.ComponentData().GetImageMember(n);
      if (member > 0) name = images->GetMemberShortText(member);
    }
    if (file.empty() || !FileFound(file)) return;
    std::string temp;
    if (!GetTempFolder(w.Database(), temp)) return;
    if (visibleOnly == idYes) {
      QImage part;
      const std::string zoomed = JoinPath(temp, "ZoomedPicture.jpg");
      if (!LoadPictureFile(part, file, margins) || !SaveGraphicAsJPEG(part, zoomed, 80)) return;
      // From here on the cropped copy stands in for the file, so the size limit, the compression
      // figures and the file date are taken from it.
      file = zoomed;
    }
    const auto size = static_cast<std::int64_t>(FileSizeOf(file));
    // The limit lies between 1 kB and the picture's own size: a picture under 1 kB has
    // no limit to choose, and the question refuses it.
    const int kilobytes = static_cast<int>(size / 1000);
    int limit = kilobytes;
    if (!GetIntValue("Maximum size of file to send (kB):", limit, 1, kilobytes)) return;
    const std::int32_t element = w.DisplayedElement();
    const std::string sent = JoinPath(temp, "Quelvaron-" + std::to_string(element) + ".jpg");
    // The picture is shrunk only when the limit lies below nine tenths of its size. For 1,000,000
    // bytes a limit of 850 shrinks it, as 900,000 exceeds 850,000; a limit of 950 copies the file
    // as it is, since the small gain is not worth another compression.
    if (0.9 * static_cast<double>(size) > static_cast<double>(limit) * 1000.0) {
      std::int32_t maxBytes = limit * 1000, width = 0, height = 0;
      ShrinkPicture(file, sent, maxBytes, width, height);
    } else {
      std::error_code error;
      // The name depends on the element alone, so a file left by an earlier sending is
      // overwritten. The error code keeps a failed copy from throwing.
      std::filesystem::copy_file(file, sent, std::filesystem::copy_options::overwrite_existing, error);
    }
    if (!FileFound(sent)) return;
    const auto newSize = static_cast<std::int64_t>(FileSizeOf(sent));
    // A component without a registry member, or with an unnamed one, is described by its file
    // name.
    const std::string member = name.empty() ? std::filesystem::path(file).filename().string() : name;
    const std::string subject = "Picture from Quelvaron: " + w.Database().DescribeElement(element);
    std::string body = "Please see the attachment\r\nIt contains a picture named \"" + member + "\"\r\n\r\n" +
                       "Sender ID: " + CollectionOptions().mailUser + "\r\n\r\n" + std::string(50, '=') + "\r\n" +
                       "#Picture: " + member + "\r\n#Size: " + FormatByteSize(static_cast<std::uint64_t>(newSize)) + "\r\n";
    // The line appears only if the size changed, and the test for a size above 0 guards the
    // division. From 800,000 to 200,000 bytes it reports a saving of 100 - 25 = 75%.
    if (newSize != size && size > 0)
      body += "#Compression: " + FormatByteSize(static_cast<std::uint64_t>(size)) + "->" +
              FormatByteSize(static_cast<std::uint64_t>(newSize)) + " (" +
              FormatFloat("0.##", 100.0 - static_cast<double>(newSize) / static_cast<double>(size) * 100.0) + "%)\r\n";
    TDateTime fileDate = 0;
    FileDateTime(file, fileDate);
    body += "#Date: " + FormatDateTime("dddddd, tt", Now()) + "\r\n#File date: " + FormatDateTime("dddddd, tt", fileDate) +
            "\r\n#Software: " + GetVersionText();
    std::string address;
    if (!MessageBoxes().InputQuery("Sending mail", "Address:", address, TTextForm::Utf8)) return;
    // The element's comment records the mail only when the handing over reports success. It uses
    // the element number read earlier, the same one that the subject and file name were made from.
    if (HandMailToDesktop(address, subject, body, {sent})) AddMailComment(w.Database(), element, address, subject, body);
  } catch (const std::exception& e) {
    ReportException("Cannot send the picture", &e);
  }
}

// Adds the entries that fit the type of component n. The type tests are independent, so one
// component can get more than one group, such as its own commands and the play-on-click entry. An
// error in the image or links group is reported, and the groups after it are still built.
void AddMediaComponentItems(TElWindForm& form, QMenu* menu, int n) {
  TElWind& w = form.Core();
  TComponentData& data = w.ComponentData();
  if (n < 1 || n > data.ComponentCount()) return;
  const std::uint8_t t = data.GetComponentType(n);
  // The handlers run after this function has returned, so they copy this pointer; the element
  // window has to outlive the menu.
  TElWind* core = &w;
  const bool full = AccessMode() == amFull;
  if (t == ctImage) {
    try {
      // A submenu already made under this object name is extended, so that the menu does not get a
      // second Image entry.
      QMenu* image = menu->findChild<QMenu*>(QStringLiteral("MIImage"));
      if (image == nullptr) image = AddSubmenu(menu, "MIImage", QStringLiteral("&Image"));
      AddItem(image, "MITrim", QStringLiteral("&Trim"), "", [core] { core->ImageZoom().Start(false); });
      AddItem(image, "MIZoom", QStringLiteral("&Zoom"), "", [core] { core->ImageZoom().Start(true); });
      AddItem(image, "MIUnzoom", QStringLiteral("&Unzoom"), "", [core, n] {
        // When there was no zoom to remove, nothing is stored. Otherwise the element is saved
        // first and the component is then loaded again.
        if (!core->ImageZoom().Unzoom(n)) return;
        core->SaveElement();
        core->Components().ReloadComponent(n);
      });
      AddItem(image, "MICut", QStringLiteral("&Cut"), "", [core, n] { PermanentCut(*core, n); }, full);
      AddItem(image, "MICompress", QStringLiteral("Com&press"), "", [core, n] { CompressImage(*core, n); },
              full && data.GetImageMember(n) > 0);
      AddItem(image, "MIScale", QStringLiteral("&Scale"), "", [core, n] { ScaleImage(*core, n); },
              full && data.GetImageMember(n) > 0);
      // Takes no component number: ProcessImage works on the component that is current when the
      // command runs.
      AddItem(image, "MIProcess", QStringLiteral("Process"), "Ctrl+Shift+F8", [core] { ProcessImage(*core); });
      QMenu* display = AddSubmenu(image, "MIImageDisplay", QStringLiteral("&Display"));
      // The captions do not match the constants by name: "Stretch" keeps the proportions, and
      // "Fill" is the plain kStretch.
      const std::pair<const char*, std::pair<const char*, std::uint8_t>> modes[] = {
          {"MINormal", {"&Normal", kStretchNone}}, {"MIStretch", {"&Stretch", kStretchProportional}},
          {"MIFill", {"&Fill", kStretch}}};
      for (const auto& [objectName, mode] : modes) {
        // A plain copy for the handler, as C++17 does not let a lambda capture a structured
        // binding.
        const std::uint8_t m = mode.second;
        QAction* a = AddItem(display, objectName, QString::fromLatin1(mode.first), "", [core, n, m] {
          SetImageSizeMode(*core, n, m);
        });
        a->setCheckable(true);
        a->setChecked(data.GetStretch(n) == m);
      }
      AddItem(display, "MISwitch", QStringLiteral("Switch"), "Ctrl+Shift+Q", [core] { SwitchImageStretch(*core); });
      QMenu* useAs = AddSubmenu(image, "MIUseAs", QStringLiteral("&Use as"));
      // Transparent (made with the submenu) stands between Display and Use as.
      if (QAction* transparent = image->findChild<QAction*>(QStringLiteral("MIImageTransparent"))) {
        image->removeAction(transparent);
        image->insertAction(useAs->menuAction(), transparent);
      }
      AddItem(useAs, "MIAboutPicture", QStringLiteral("About Box picture"), "",
           [core, n] { UseImageAsProgramPicture(*core, n, kAboutPicture); });
      AddItem(useAs, "MIBackgroundPicture", QStringLiteral("Quelvaron background"), "",
           [core, n] { UseImageAsProgramPicture(*core, n, kBackgroundPicture); });
      AddItem(useAs, "MIWindowsDesktop", QStringLiteral("Windows Desktop"), "",
              [core, n] { UseImageAsDesktopWallpaper(*core, n); }, data.GetImageMember(n) > 0);
      AddItem(image, "MISendImage", QStringLiteral("Send"), "", [core, n] { SendImage(*core, n); },
              data.GetImageMember(n) > 0);
      QMenu* convert = AddSubmenu(image, "MIConvert", QStringLiteral("Convert"));
      // The whole submenu is switched off without full access or a member, so its entries need no
      // condition of their own.
      convert->setEnabled(full && data.GetImageMember(n) > 0);
      // The numbers are the image format codes that ConvertImageComponent takes: 2 for JPEG, 1 for
      // GIF, 5 for PNG and 0 for BMP.
      const std::pair<const char*, std::pair<const char*, std::uint8_t>> formats[] = {
          {"MIConvertJPEG", {"Convert to &JPEG", 2}}, {"MIConvertGIF", {"Convert to &GIF", 1}},
          {"MIConvertPNG", {"Convert to &PNG", 5}}, {"MIConvertBMP", {"Convert to &BMP", 0}}};
      for (const auto& [objectName, format] : formats) {
        const std::uint8_t f = format.second;
        AddItem(convert, objectName, QString::fromLatin1(format.first), "", [core, n, f] {
          ConvertImageComponent(*core, n, f, true);
        });
      }
      TElWindForm* owner = &form;
      // The hit area is drawn on a picture of the component's own bitmap: not on a GIF, JPEG
      // or PNG shown whole as the file holds it.
      auto* shown = dynamic_cast<TQtImageControl*>(w.Components().Control(n));
      // The cast gives null both when the component has no control and when its control is of
      // another kind; the entry is then disabled.
      const bool bitmap = shown != nullptr && shown->View() != nullptr && !shown->View()->IncrementalDisplay();
      AddItem(image, "MIEditHitArea", QStringLiteral("&Edit hit-area"), "", [owner, n] { EditHitArea(*owner, n); },
              full && bitmap)
          ->setToolTip(QStringLiteral("Open Hit-Area Editor"));
    } catch (const std::exception& e) {
      ReportException("Cannot set up image menu", &e);
    }
  }
  if (CanPlayOnClick(t)) {
    try {
      QMenu* links = menu->findChild<QMenu*>(QStringLiteral("MILinks"));
      if (links == nullptr) links = AddSubmenu(menu, "MILinks", QStringLiteral("Lin&ks"));
      // The caption is made from the click setting at the time the menu is built, so it tells the
      // user the present state.
      AddItem(links, "MIPlayOnClick", QString::fromStdString(PlayOnClickCaption(data.GetClickPlay(n))), "",
              [core] { PlayOnClickClick(*core); }, full);
    } catch (const std::exception& e) {
      ReportException("Cannot set ClickPlay menu", &e);
    }
  }
  if (t == ctScript || t == ctBinary) {
    QMenu* buttonText = AddSubmenu(menu, "MIButtonText", QStringLiteral("&Button text"));
    buttonText->setEnabled(full);
    AddItem(buttonText, "MIPlayButtonText", QStringLiteral("&Play"), "", [core] { ButtonTextClick(*core, false); });
    // The stop text belongs to scripts; for a binary component the entry is there but disabled.
    AddItem(buttonText, "MIStopButtonText", QStringLiteral("&Stop"), "", [core] { ButtonTextClick(*core, true); },
            t == ctScript);
  }
  if (t == ctOLE) {
    AddItem(menu, "MIInsertOLEObject", QStringLiteral("Insert OLE object"), "", [core] { InsertOleObject(*core); },
            full && core->DisplayedElement() != 0);
    AddItem(menu, "MIOLEProperties", QStringLiteral("OLE properties"), "", [core] { ShowOleProperties(*core); },
            core->DisplayedElement() != 0);
  }
  if (t == ctSound || t == ctVideo) {
    QMenu* media = AddSubmenu(menu, "MISoundAndVideo", t == ctSound ? QStringLiteral("&Sound") : QStringLiteral("&Video"));
    const std::uint8_t current = data.GetPanel(n);
    const std::pair<const char*, std::pair<const char*, std::uint8_t>> panels[] = {
        {"MINoPanel", {"&None", kPanelNone}}, {"MIButtonsPanel", {"&Buttons", kPanelButtons}},
        {"MISliderPanel", {"&Slider", kPanelSlider}}, {"MIRecorderPanel", {"&Recorder", kPanelRecorder}}};
    for (const auto& [objectName, item] : panels) {
      const std::uint8_t p = item.second;
      QAction* a = AddItem(media, objectName, QString::fromLatin1(item.first), "", [core, n, p] {
        // Recording is for sound, so a video shows the Recorder entry disabled.
        SetPlayerPanel(*core, n, p);
      }, full && (p != kPanelRecorder || t == ctSound));
      a->setCheckable(true);
      a->setChecked(current == p);
    }
    media->addSeparator();
    // Extracting needs a player that is already open, as does the Frames entry for videos below;
    // the test is made when the menu is built.
    AddItem(media, "MIExtract", QStringLiteral("&Extract section"), "",
            [core, n] { ExtractSection(*core, n, &RunExtracter); }, core->Players().HasOpenPlayer(n));
    AddItem(media, "MIResetExtract", QStringLiteral("Reset extract"), "", [core, n] { core->Players().ResetExtract(n); });
    QAction* continuous = AddItem(media, "MIContinuousPlay", QStringLiteral("Continuous"), "",
                               [core, n] { core->Players().ToggleContinuous(n); });
    continuous->setCheckable(true);
    continuous->setChecked(data.GetContinuous(n));
    // Frames per step belong to videos.
    if (t == ctVideo)
      AddItem(media, "MIFrames", QStringLiteral("&Frames"), "", [core, n] { FramesClick(*core, n); },
              core->Players().HasOpenPlayer(n));
  }
}

// Connects the player panels to the element window through callbacks. They keep a pointer to the
// form, which therefore must outlive the hooks.
TPlayerPanelHooks PlayerPanelHooks(TElWindForm& form) {
  // The hooks are made with the form, before its element window: they look it up when used.
  TElWindForm* f = &form;
  TPlayerPanelHooks hooks;
  hooks.command = [f](int n, TPanelCommand command, std::int64_t value) {
    PlayerPanelCommand(f->Core(), n, command, value);
  };
  hooks.sliderRange = [f](int n) {
    TElementPlayers& players = f->Core().Players();
    std::int32_t start = 0, end = 0;
    players.GetExtraction(n, start, end);
    const TMediaPlayer* player = players.GetPlayer(n);
    // Without an open player the length passed is 0, so the range has to come from the stored
    // extract bounds alone.
    return SliderRange(start, end, player != nullptr && player->IsOpen() ? player->Length() : 0);
  };
  // With no element displayed there is no recording to name, and the panel gets an empty string.
  hooks.recordingFile = [f] {
    return f->Core().DisplayedElement() != 0 ? UserRecordingFile(f->Core()) : std::string();
  };
  hooks.deleteRecording = [f] {
    if (f->Core().DisplayedElement() != 0) DeleteUserRecording(f->Core());
  };
  // Component numbers start at 1, so 0 names no player that should be left running.
  hooks.stopPlayers = [f] { f->Core().Players().StopOtherPlayers(0); };
  // Answers true only for an existing component whose file name is empty or whose file is not on
  // disk. No displayed element or a number out of range gives false, so that nothing is reported
  // missing where nothing is shown.
  hooks.fileMissing = [f](int n) {
    TElWind& w = f->Core();
    if (w.DisplayedElement() == 0 || n < 1 || n > w.ComponentData().ComponentCount()) return false;
    std::string file, name;
    w.Components().GetComponentFile(n, false, file, name);
    return file.empty() || !FileFound(file);
  };
  return hooks;
}

// Imports a file into the image registry and makes it the element's background. It needs full
// access, a displayed element and an image registry; a result of 0 or less from the import leaves
// the background alone.
void ImportBackgroundFile(TElWind& w) {
  if (AccessMode() != amFull || w.DisplayedElement() == 0) return;
  TRegistry* images = w.Database().GetRegistry(rkImage);
  if (images == nullptr) return;
  // The new member, the element's use of it and its parameters are stored together.
  TStoreOperation operation;
  const std::int32_t member = ChooseAndImportRegistryFile(w.Database(), *images, false);
  if (member > 0) SetBackgroundImage(w, OwnBackground(w), member);
}

// Lets the user pick an existing image member as the background. The choice arrives through a
// callback, so the element's number and present background are kept by value to be checked against
// when it comes.
void LinkBackgroundImage(TElWind& w) {
  auto& request = TextCommandWindows().requestLinkedMember;
  // The request is an optional function object; calling it while unset would throw.
  if (!request || w.DisplayedElement() == 0) return;
  TElWind* window = &w;
  const std::int32_t element = w.DisplayedElement();
  // The image registry starts on the background the element shows now.
  const std::int32_t current = w.ComponentData().Parameters().BackgroundImage;
  request(rkImage, current, [window, element, current](std::int32_t member) {
    // The element may have changed while the registry window was open; the same member
    // changes nothing.
    if (member <= 0 || member == current || window->DisplayedElement() != element) return;
    SetBackgroundImage(*window, OwnBackground(*window), member);
  });
}

// Adds the entries that concern the element as a whole: its background and the automatic playing
// of its components. With no element displayed the background submenu and the play entries are
// disabled.
void AddMediaElementItems(TElWindForm& form, QMenu* menu) {
  TElWind* core = &form.Core();
  const bool displayed = core->DisplayedElement() != 0;
  QMenu* background = AddSubmenu(menu, "MIBackground", QStringLiteral("&Background"));
  background->setEnabled(displayed);
  AddItem(background, "MIImportBackground", QStringLiteral("&Import file"), "", [core] { ImportBackgroundFile(*core); },
       AccessMode() == amFull);
  // The image registry window picks the member, when the program offers it.
  // The background is stored with the element at once: only where the collection is written.
  const bool full = AccessMode() == amFull;
  if (TextCommandWindows().requestMember)
    AddItem(background, "MILinkBackground", QStringLiteral("&Link from registry"), "", [core] { LinkBackgroundImage(*core); },
            full);
  QMenu* arrangement = AddSubmenu(background, "MIArrangement", QStringLiteral("&Arrangement"));
  arrangement->setEnabled(full);
  const std::pair<const char*, std::pair<const char*, std::uint8_t>> styles[] = {
      {"MITopLeft", {"Top-&left", kBackgroundTopLeft}}, {"MICenter", {"&Center", kBackgroundCenter}},
      {"MITile", {"&Tile", kBackgroundTile}}, {"MIStretchBackground", {"&Stretch", kBackgroundStretch}}};
  for (const auto& [objectName, style] : styles) {
    const std::uint8_t value = style.second;
    QAction* a = AddItem(arrangement, objectName, QString::fromLatin1(style.first), "",
                      [core, value] { SetBackgroundStyle(*core, value); });
    a->setCheckable(true);
    // `displayed` is tested first, so the parameters are not read when there is no element to read
    // them from.
    a->setChecked(displayed && core->ComponentData().Parameters().BackgroundStyle == value);
  }
  // Deleting is offered only when OwnBackground gives a value other than 0, that is, when the
  // element has a background of its own to remove.
  AddItem(background, "MIDeleteBackground", QStringLiteral("&Delete"), "", [core] { DeleteBackgroundImage(*core); },
       displayed && full && OwnBackground(*core) != 0);
  QAction* autoPlay = AddItem(menu, "MIAutoPlay", QStringLiteral("A&utoPlay"), "", [core] {
    // The setting is read at the click and then reversed, so the handler does not depend on the
    // state the menu was built with.
    core->Players().SetAutoPlay(!core->ComponentData().GetAutoPlay());
  }, displayed && AccessMode() == amFull);
  autoPlay->setCheckable(true);
  autoPlay->setChecked(displayed && core->ComponentData().GetAutoPlay());
  // Repeat Autoplay sits among the commands on the components.
  QMenu* components = menu->findChild<QMenu*>(QStringLiteral("MIComponents"));
  // If the components submenu has not been made, the entry goes into the main menu, so the command
  // and its shortcut are still there.
  AddItem(components ? components : menu, "MIRepeatAutoplay", QStringLiteral("Repeat Autoplay"), "Ctrl+F10",
       [core] { core->Players().Autoplay(true); }, displayed);
}

}  // namespace qv
