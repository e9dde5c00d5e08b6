/*
 * Shrinks, recompresses and crops the picture of an image component while the component itself
 * serves as the preview. ScaleImage runs the dialog. A settled bar leads to ScaleBarChange, which
 * works from the picture read at construction, writes a JPEG to a temporary file and loads it into
 * the component's control. The collection's own picture is replaced only after OK, when ScaleImage
 * hands that file to the registry; the component is then reloaded, whatever the answer was.
 */
#include "element_window/forms/image_scaler.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <array>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/forms/media_menu.h"
#include "element_window/image_zoom.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "foundation/store_journal.h"

namespace qv {

// The picture is decoded once here and kept. If it cannot be read, or there is no temporary
// folder, original_ or scaledFile_ stays empty and ScaleBarChange returns at once.
TImgScaler::TImgScaler(TElWind& w, int n, QWidget* parent) : QDialog(parent), w_(w), n_(n) {
  setObjectName("Scaler");
  setWindowTitle(QStringLiteral("Image Scaling"));
  file_ = ImageComponentFile(w_, n_);
  originalSize_ = FileSizeOf(file_);
  std::string folder;
  if (GetTempFolder(w_.Database(), folder)) scaledFile_ = JoinPath(folder, "scaled.jpg");
  QString failure;
  if (!ReadPicture(PathToQString(file_), original_, failure)) original_ = QImage();

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  scale_ = new QLabel(QStringLiteral("&Scale"), this);
  scale_->setObjectName("Scale");
  QSlider* scaleBar = AddBar("ScaleBar", 3, 100, 100, scale_);
  scaleBar->setSingleStep(3);
  scaleBar->setPageStep(7);
  form->addRow(scale_, scaleBar);
  quality_ = new QLabel(QStringLiteral("Quality"), this);
  quality_->setObjectName("Quality");
  form->addRow(quality_, AddBar("QualityBar", 5, 100, 80, quality_));
  size_ = new QLabel(QStringLiteral("Size"), this);
  size_->setObjectName("Size");
  sizeBar_ = new QSlider(Qt::Horizontal, this);
  sizeBar_->setObjectName("SizeBar");
  sizeBar_->setRange(0, 100);
  sizeBar_->setValue(100);
  // This bar is a gauge: ScaleBarChange moves it, the user cannot.
  sizeBar_->setEnabled(false);
  form->addRow(size_, sizeBar_);
  // Each triple is minimum, maximum and starting value. The starting values keep the whole
  // picture: left edge at 0, right at 100, top bar at 100 and bottom at 100.
  const std::pair<const char*, std::pair<const char*, std::array<int, 3>>> margins[] = {
      {"LeftBar", {"&Left", {0, 100, 0}}},
      {"RightBar", {"&Right", {5, 100, 100}}},
      {"TopBar", {"&Top", {0, 100, 100}}},  // 100: no top margin
      {"BottomBar", {"&Bottom", {5, 100, 100}}}};
  for (const auto& [bar, setting] : margins) {
    auto* label = new QLabel(QString::fromLatin1(setting.first), this);
    form->addRow(label, AddBar(bar, setting.second[0], setting.second[1], setting.second[2], label));
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  originalButton_ = new QPushButton(QStringLiteral("Original"), this);
  originalButton_->setObjectName("Original");
  originalButton_->setAutoDefault(false);
  connect(originalButton_, &QPushButton::clicked, this, &TImgScaler::OriginalClick);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName("Cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(originalButton_);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

// Range and value are set before the signals are connected, so building the dialog starts no
// scaling. Steps by key or click are applied at once through valueChanged.
QSlider* TImgScaler::AddBar(const char* name, int min, int max, int value, QLabel* label) {
  auto* bar = new QSlider(Qt::Horizontal, this);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(min, max);
  bar->setValue(value);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(5);
  label->setBuddy(bar);
  // A dragged bar updates when it is released.
  connect(bar, &QSlider::valueChanged, this, [this, bar] {
    if (!bar->isSliderDown()) ScaleBarChange();
  });
  connect(bar, &QSlider::sliderReleased, this, &TImgScaler::ScaleBarChange);
  return bar;
}

// Looks the bar up by object name, so the names used in ScaleBarChange must match those given in
// the constructor; callers use the result without a null check.
QSlider* TImgScaler::Bar(const char* name) const { return findChild<QSlider*>(QString::fromLatin1(name)); }

// The first pass runs here, so the labels, the preview and the scaled file match the starting
// values before a bar is touched.
void TImgScaler::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ScaleBarChange();
}

void TImgScaler::ScaleBarChange() {
  if (original_.isNull() || scaledFile_.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    const int scale = Bar("ScaleBar")->value();
    const int quality = Bar("QualityBar")->value();
    scale_->setText(QStringLiteral("&Scale: %1%").arg(scale));
    quality_->setText(QStringLiteral("Quality: %1%").arg(quality));
    QSlider* left = Bar("LeftBar");
    QSlider* top = Bar("TopBar");
    // Without the blockers, a setValue below would emit valueChanged and enter this method again.
    // Left needs a gap of 6 to the right edge: with right at 50 and left at 45, 47 < 48 sends left
    // back to 0.
    const QSignalBlocker leftBlock(left), topBlock(top);
    // The margins never cross.
    if (Bar("RightBar")->value() - 3 < left->value() + 3) left->setValue(0);
    // The top bar counts downwards, so its margin is 100 minus its value. With bottom at 40 and
    // the top bar at 55, the margin is 45; 38 < 45 puts the bar back to 100, no margin.
    if (Bar("BottomBar")->value() - 2 < 100 - top->value()) top->setValue(100);
    const TCropMargins margins{static_cast<double>(left->value()), 100.0 - top->value(),
                               static_cast<double>(Bar("RightBar")->value()),
                               static_cast<double>(Bar("BottomBar")->value())};
    // Starting from original_ each time keeps losses from adding up over repeated changes, and
    // lets a larger scale bring detail back.
    const QImage result = CropPicture(ScalePicture(original_, scale / 100.0), margins);
    if (!SaveGraphicAsJPEG(result, scaledFile_, quality)) throw std::runtime_error("Cannot write " + scaledFile_);
    const std::uint64_t size = FileSizeOf(scaledFile_);
    const double percent = originalSize_ > 0 ? 100.0 * static_cast<double>(size) / static_cast<double>(originalSize_) : 0;
    size_->setText(ToQString("Size: " + FormatByteSize(size) + " (" + FormatFloat("0.0", percent) + "%)"));
    // The label gives the true percentage, but the gauge stops at 100: a result of 130% reads as
    // such beside a full bar.
    sizeBar_->setValue(static_cast<int>(std::lround(std::min(percent, 100.0))));
    ShowPreview(true);
  } catch (const std::exception& e) {
    ReportException("Error scaling picture", &e);
  }
  // Qt stacks override cursors, so this restores the one set above, after success and after a
  // reported error alike.
  QApplication::restoreOverrideCursor();
}

// The button names the picture the next click will bring, not the one on view.
void TImgScaler::ShowPreview(bool scaled) {
  showingOriginal_ = !scaled;
  originalButton_->setText(scaled ? QStringLiteral("Original") : QStringLiteral("Scaled"));
  if (TComponentControl* control = w_.Components().Control(n_)) control->LoadPictureFile(scaled ? scaledFile_ : file_);
}

// The flag is passed unchanged and still toggles: true means the original is showing, so the
// scaled picture is asked for.
void TImgScaler::OriginalClick() { ShowPreview(showingOriginal_); }

void ScaleImage(TElWind& w, int n) {
  // The new picture and the component's crop given back: one store operation, on disk
  // when the command returns.
  TCommandStore store(w);
  try {
    TComponentData& data = w.ComponentData();
    if (AccessMode() != amFull || n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctImage) return;
    const std::int32_t member = data.GetImageMember(n);
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (member <= 0 || images == nullptr) return;
    // Read before the zoom is undone and the picture replaced, so that the same values can be set
    // again afterwards.
    std::array<std::uint8_t, 4> crop{};
    data.GetImageScaling(n, crop);
    w.ImageZoom().Unzoom(n);
    w.Components().SetComponentState(n, 2);
    bool changed = false;
    w.LockDeactivation(true, changed);
    TImgScaler dialog(w, n, QApplication::activeWindow());
    // The dialog opens where it was left the last time.
    const bool ok = ExecWithPlacement(dialog, "Scaler") == QDialog::Accepted;
    w.UnlockDeactivation(changed);
    // The temporary file is removed only once the registry has taken it over; after Cancel the
    // member's file is left alone.
    if (ok && FileFound(dialog.ScaledFile()) && ReplaceMemberFile(w.Database(), *images, member, dialog.ScaledFile()))
      RemoveFile(dialog.ScaledFile());
    // A crop the component had is kept.
    if (crop != std::array<std::uint8_t, 4>{}) {
      data.SetImageScaling(n, crop);
      w.SetModified(kModifiedOwn);
    }
    // Needed after Cancel too, because the preview left its own file loaded in the control.
    w.Components().ReloadComponent(n);
  } catch (const std::exception& e) {
    ReportException("Error scaling picture", &e);
  }
}

}  // namespace qv
