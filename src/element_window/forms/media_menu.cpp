#include "element_window/forms/media_menu.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <functional>

#include "element_window/component_windows.h"
#include "element_window/element_background.h"
#include "element_window/element_players.h"
#include "element_window/image_zoom.h"
#include "collection/filespace.h"
#include "element_window/element_window.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"

namespace qv {

namespace {

std::string FormatName(std::uint8_t format) {
  std::string name;
  RegistryFormatName(rkImage, format, name);
  return name;
}

}  // namespace

void SetImageSizeMode(TElWind& w, int n, std::uint8_t mode) {
  TComponentData& data = w.ComponentData();
  if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
  if (data.GetStretch(n) != mode) data.SetStretch(n, mode);
  if (TComponentControl* control = w.Components().Control(n)) control->SetPictureMode(mode);
  w.SetModified(kModifiedOwn);
}

void SwitchImageStretch(TElWind& w) {
  TComponentData& data = w.ComponentData();
  const int count = data.ComponentCount();
  if (count == 0) return;
  const int from = std::max<int>(1, w.CurrentComponent());
  for (int i = 0; i < count; ++i) {
    const int n = (from - 1 + i) % count + 1;
    if (data.GetComponentType(n) != ctImage) continue;
    const std::uint8_t mode = data.GetStretch(n);
    SetImageSizeMode(w, n, mode == kStretchNone ? kStretchProportional : mode == kStretchProportional ? kStretch : kStretchNone);
    return;
  }
}

bool ConvertImageComponent(TElWind& w, int n, std::uint8_t format, bool ask) {
  const std::string name = FormatName(format);
  std::string file;
  try {
    TComponentData& data = w.ComponentData();
    if (AccessMode() != amFull || n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage)
      return false;
    const std::int32_t member = data.GetImageMember(n);
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (member <= 0 || images == nullptr) return false;
    std::string memberName;
    w.Components().GetComponentFile(n, false, file, memberName);
    if (file.empty() || !FileFound(file)) {
      ReportWarning("No file has been linked or imported");
      return false;
    }
    const std::string target = RemoveExtension(file) + "." + MemberFileExtension(rkImage, format);
    if (SameText(target, file)) return true;
    if (!ConvertImageFile(file, target)) return false;
    if (TComponentControl* control = w.Components().Control(n)) control->LoadPictureFile(target);
    if (ask) {
      const std::string question = "Replace picture with a " + name + " image?\r\nCurrent size: " +
                                   FormatByteSize(FileSizeOf(file)) + "\r\nNew size: " +
                                   FormatByteSize(FileSizeOf(target)) + "\r\nCurrent File: " + file + "\r\n" +
                                   images->DescribeMember(member);
      if (AskYesNoCancel(question) != idYes) {
        RemoveFile(target);
        w.Components().ReloadComponent(n);
        return false;
      }
    }
    RemoveFile(file);
    images->SetMemberFormat(member, format);
    w.Components().ReloadComponent(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error converting image file to " + name + "\r\n" + file, &e);
    return false;
  }
}

void PermanentCut(TElWind& w, int n) {
  std::string trimmed;
  try {
    TComponentData& data = w.ComponentData();
    if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
    const TCropMargins margins = w.ImageZoom().GetImageMargins(n);
    if (!HasCropMargins(margins)) {
      ReportWarning("You need to zoom or trim the picture to define the margins of the cut");
      return;
    }
    std::string file, name;
    w.Components().GetComponentFile(n, false, file, name);
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (file.empty() || images == nullptr) return;
    // The part shown, cut from the picture at its full size.
    QImage part;
    if (!LoadPictureFile(part, file, margins)) return;
    trimmed = TempFilePath(w.Database(), "trimmed.jpg");
    if (!SaveGraphicAsJPEG(part, trimmed, 80)) throw std::runtime_error("Cannot write " + trimmed);
    if (ConfirmReplacePicture(file, trimmed) == idYes) {
      std::int32_t member = data.GetImageMember(n);
      if (ReplaceMemberFile(w.Database(), *images, member, trimmed)) w.ImageZoom().Unzoom(n);
    }
    RemoveFile(trimmed);
  } catch (const std::exception& e) {
    if (!trimmed.empty()) RemoveFile(trimmed);
    ReportException("Error fixing a picture zoom", &e);
  }
}

void ProcessImage(TElWind& w) {
  const int n = w.CurrentComponent();
  if (n < 1 || n > w.ComponentData().ComponentCount() || w.ComponentData().GetComponentType(n) != ctImage) return;
  const char choice = MessageBoxes().Choices("Zooming and trimming:", {{'T', "&Trim"},
                                                                       {'Z', "&Zoom"},
                                                                       {'P', "&Cut"},
                                                                       {'U', "&Unzoom"},
                                                                       {'C', "Cancel"}});
  w.SetDefaultFocus();
  switch (choice) {
    case 'T': w.ImageZoom().Start(false); break;
    case 'Z': w.ImageZoom().Start(true); break;
    case 'P': PermanentCut(w, n); break;
    case 'U': w.ImageZoom().Unzoom(n); break;
    default: break;
  }
}

void UseImageAsProgramPicture(TElWind& w, int n, int number) {
  std::string file, name;
  w.Components().GetComponentFile(n, false, file, name);
  if (file.empty()) return;
  SetProgramPicture(file, number);
}

void AddMediaComponentItems(TElWindForm& form, QMenu* menu, int n) {
  TElWind& w = form.Core();
  TComponentData& data = w.ComponentData();
  if (n < 1 || n > data.ComponentCount()) return;
  const std::uint8_t t = data.GetComponentType(n);
  TElWind* core = &w;
  const bool full = AccessMode() == amFull;
  if (t == ctImage) {
    QMenu* image = menu->findChild<QMenu*>(QStringLiteral("MIImage"));
    if (image == nullptr) image = AddSubmenu(menu, "MIImage", QStringLiteral("&Image"));
    AddItem(image, "MITrim", QStringLiteral("&Trim"), "", [core] { core->ImageZoom().Start(false); });
    AddItem(image, "MIZoom", QStringLiteral("&Zoom"), "", [core] { core->ImageZoom().Start(true); });
    AddItem(image, "MIUnzoom", QStringLiteral("&Unzoom"), "", [core, n] { core->ImageZoom().Unzoom(n); });
    AddItem(image, "MICut", QStringLiteral("&Cut"), "", [core, n] { PermanentCut(*core, n); }, full);
    AddItem(image, "MIProcess", QStringLiteral("Process"), "Ctrl+Shift+F8", [core] { ProcessImage(*core); });
    QMenu* display = AddSubmenu(image, "MIImageDisplay", QStringLiteral("&Display"));
    const std::pair<const char*, std::pair<const char*, std::uint8_t>> modes[] = {
        {"MINormal", {"&Normal", kStretchNone}}, {"MIStretch", {"&Stretch", kStretchProportional}},
        {"MIFill", {"&Fill", kStretch}}};
    for (const auto& [objectName, mode] : modes) {
      const std::uint8_t m = mode.second;
      QAction* a = AddItem(display, objectName, QString::fromLatin1(mode.first), "", [core, n, m] {
        SetImageSizeMode(*core, n, m);
      });
      a->setCheckable(true);
      a->setChecked(data.GetStretch(n) == m);
    }
    AddItem(display, "MISwitch", QStringLiteral("Switch"), "Ctrl+Shift+Q", [core] { SwitchImageStretch(*core); });
    QMenu* useAs = AddSubmenu(image, "MIUseAs", QStringLiteral("&Use as"));
    AddItem(useAs, "MIAboutPicture", QStringLiteral("About Box picture"), "",
         [core, n] { UseImageAsProgramPicture(*core, n, kAboutPicture); });
    AddItem(useAs, "MIBackgroundPicture", QStringLiteral("Quelvaron background"), "",
         [core, n] { UseImageAsProgramPicture(*core, n, kBackgroundPicture); });
    QMenu* convert = AddSubmenu(image, "MIConvert", QStringLiteral("Convert"));
    convert->setEnabled(full && data.GetImageMember(n) > 0);
    const std::pair<const char*, std::pair<const char*, std::uint8_t>> formats[] = {
        {"MIConvertJPEG", {"Convert to &JPEG", 2}}, {"MIConvertGIF", {"Convert to &GIF", 1}},
        {"MIConvertPNG", {"Convert to &PNG", 5}}, {"MIConvertBMP", {"Convert to &BMP", 0}}};
    for (const auto& [objectName, format] : formats) {
      const std::uint8_t f = format.second;
      AddItem(convert, objectName, QString::fromLatin1(format.first), "", [core, n, f] {
        ConvertImageComponent(*core, n, f, true);
      });
    }
  }
  if (t == ctSound || t == ctVideo) {
    QMenu* media = AddSubmenu(menu, "MISoundAndVideo", t == ctSound ? QStringLiteral("&Sound") : QStringLiteral("&Video"));
    QAction* continuous = AddItem(media, "MIContinuousPlay", QStringLiteral("Continuous"), "",
                               [core, n] { core->Players().ToggleContinuous(n); });
    continuous->setCheckable(true);
    continuous->setChecked(data.GetContinuous(n));
    AddItem(media, "MIResetExtract", QStringLiteral("Reset extract"), "", [core, n] { core->Players().ResetExtract(n); });
  }
}

void ImportBackgroundFile(TElWind& w) {
  if (AccessMode() != amFull || w.DisplayedElement() == 0) return;
  const QString file = QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Background picture"),
                                                    QString(), QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.bmp)"));
  if (file.isEmpty()) return;
  TRegistry* images = w.Database().GetRegistry(rkImage);
  if (images == nullptr) return;
  const std::int32_t member = ImportRegistryFile(w.Database(), *images, file.toStdString(), "", false, true, 0);
  if (member > 0) SetBackgroundImage(w, w.ComponentData().Parameters().BackgroundImage, member);
}

void AddMediaElementItems(TElWindForm& form, QMenu* menu) {
  TElWind* core = &form.Core();
  const bool displayed = core->DisplayedElement() != 0;
  QMenu* background = AddSubmenu(menu, "MIBackground", QStringLiteral("&Background"));
  background->setEnabled(displayed);
  AddItem(background, "MIImportBackground", QStringLiteral("&Import file"), "", [core] { ImportBackgroundFile(*core); },
       AccessMode() == amFull);
  QMenu* arrangement = AddSubmenu(background, "MIArrangement", QStringLiteral("&Arrangement"));
  const std::pair<const char*, std::pair<const char*, std::uint8_t>> styles[] = {
      {"MITopLeft", {"Top-&left", kBackgroundTopLeft}}, {"MICenter", {"&Center", kBackgroundCenter}},
      {"MITile", {"&Tile", kBackgroundTile}}, {"MIStretchBackground", {"&Stretch", kBackgroundStretch}}};
  for (const auto& [objectName, style] : styles) {
    const std::uint8_t value = style.second;
    QAction* a = AddItem(arrangement, objectName, QString::fromLatin1(style.first), "",
                      [core, value] { SetBackgroundStyle(*core, value); });
    a->setCheckable(true);
    a->setChecked(displayed && core->ComponentData().Parameters().BackgroundStyle == value);
  }
  AddItem(background, "MIDeleteBackground", QStringLiteral("&Delete"), "", [core] { DeleteBackgroundImage(*core); },
       displayed && core->ComponentData().Parameters().BackgroundImage != 0);
  QAction* autoPlay = AddItem(menu, "MIAutoPlay", QStringLiteral("A&utoPlay"), "", [core] {
    core->Players().SetAutoPlay(!core->ComponentData().GetAutoPlay());
  }, displayed && AccessMode() == amFull);
  autoPlay->setCheckable(true);
  autoPlay->setChecked(displayed && core->ComponentData().GetAutoPlay());
  AddItem(menu, "MIRepeatAutoplay", QStringLiteral("Repeat Autoplay"), "Ctrl+F10",
       [core] { core->Players().Autoplay(true); }, displayed);
}

}  // namespace qv
