/*
 * Runs a modal dialog that plays a sound or video and lets the user mark the start and end of a
 * section. RunExtracter hands the caller's positions in and writes the chosen ones back only on
 * OK. Marks live twice, as numbers in start_ and end_ and as text in the two fields; the Start and
 * End buttons write both, while Test and OK read the text back first. A timer copies the player's
 * position to the time line and scroll bar, and scrollFollow_ keeps those updates from seeking the
 * player in turn.
 */
#include "element_window/forms/extract_dialog.h"
#include "foundation/forms/fonts_qt.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "element_window/forms/media_player_qt.h"
#include "element_window/media_extract.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// How far "Step" and "Back" move a sound's position (a video's moves by one frame).
constexpr std::int64_t kStepMs = 100;

}  // namespace

TExtracter::TExtracter(const std::string& file, bool video, std::int32_t start, std::int32_t end, QWidget* parent)
    : QDialog(parent), player_(MakeMediaPlayer(video)), start_(start), end_(end) {
  setObjectName("Extracter");
  setWindowTitle(QStringLiteral("Extracting track sections"));
  setFont(MainWindowQFont());
  auto* layout = new QVBoxLayout(this);
  posit_ = new QLabel(QStringLiteral("Time: 0"), this);
  posit_->setObjectName("Posit");
  posit_->setToolTip(QStringLiteral("Current video position"));
  layout->addWidget(posit_);
  auto* display = new QWidget(this);
  display->setObjectName("Panel1");
  auto* displayLayout = new QVBoxLayout(display);
  displayLayout->setContentsMargins(0, 0, 0, 0);
  // Only a Qt player with a video widget gives the panel something to show; otherwise it stays
  // empty and without a minimum size.
  if (auto* qt = dynamic_cast<TQtMediaPlayer*>(player_.get()); qt && qt->VideoWidget()) {
    displayLayout->addWidget(qt->VideoWidget());
    display->setMinimumSize(320, 200);
  }
  layout->addWidget(display, 1);

  auto* mediaButtons = new QWidget(this);
  mediaButtons->setObjectName("MediaPlayer1");
  mediaButtons->setToolTip(QStringLiteral("Operate the device"));
  auto* row = new QHBoxLayout(mediaButtons);
  row->setContentsMargins(0, 0, 0, 0);
  for (const char* name : {"Play", "Pause", "Stop", "Next", "Previous", "Step", "Back"}) {
    auto* button = new QToolButton(mediaButtons);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(name));
    // The caption doubles as the command: MediaButtonClick compares this text, so a renamed or
    // translated button would no longer match its branch.
    const QString caption = button->text();
    connect(button, &QToolButton::clicked, this, [this, caption] { MediaButtonClick(caption); });
    row->addWidget(button);
  }
  layout->addWidget(mediaButtons);

  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  scrollBar_->setObjectName("ScrollBar1");
  scrollBar_->setToolTip(QStringLiteral("Set the track position"));
  connect(scrollBar_, &QScrollBar::valueChanged, this, &TExtracter::ScrollChange);
  layout->addWidget(scrollBar_);

  auto* grid = new QGridLayout;
  auto button = [this](const char* name, const QString& caption, const QString& hint, void (TExtracter::*click)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Without this, Enter on a focused button of the dialog could press that button instead of the
    // default OK.
    b->setAutoDefault(false);
    if (click) connect(b, &QPushButton::clicked, this, click);
    return b;
  };
  startEdit_ = new QLineEdit(this);
  startEdit_->setObjectName("Start");
  startEdit_->setToolTip(QStringLiteral("Beginning of the extracted fragment"));
  endEdit_ = new QLineEdit(this);
  endEdit_->setObjectName("End_");
  endEdit_->setToolTip(QStringLiteral("End of the extracted fragment"));
  grid->addWidget(button("StartButton", QStringLiteral("&Start"), QStringLiteral("Mark the beginning of the extracted fragment"),
                         &TExtracter::StartButtonClick), 0, 0);
  grid->addWidget(startEdit_, 0, 1);
  grid->addWidget(button("EndButton", QStringLiteral("&End"), QStringLiteral("Mark the end of the extracted fragment"),
                         &TExtracter::EndButtonClick), 1, 0);
  grid->addWidget(endEdit_, 1, 1);
  grid->addWidget(button("TestButton", QStringLiteral("&Test"), QStringLiteral("Play the extracted fragment"),
                         &TExtracter::TestButtonClick), 0, 2);
  grid->addWidget(button("Button1", QStringLiteral("Reset"), QStringLiteral("Let the whole sound play (reset the selection)"),
                         &TExtracter::ResetClick), 1, 2);
  layout->addLayout(grid);
  auto* okRow = new QHBoxLayout;
  okRow->addStretch(1);
  QPushButton* ok = button("OK", QStringLiteral("&OK"), QString(), &TExtracter::OkClick);
  ok->setDefault(true);
  okRow->addWidget(ok);
  QPushButton* cancel = button("Cancel", QStringLiteral("Cancel"), QString(), nullptr);
  // Cancel goes to QDialog's own slot, which the helper's TExtracter member pointer is not used
  // for, hence the nullptr above.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  okRow->addWidget(cancel);
  layout->addLayout(okRow);

  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TExtracter::TimerTick);
  timer_->start();

  // The result of opening is not looked at here; the handlers ask IsOpen themselves, and without
  // an open player the mark buttons give 0.
  if (player_) player_->Open(file);
  startEdit_->setText(QString::number(start_));
  endEdit_->setText(QString::number(end_));
  UpdateScrollRange();
  // Centred on the screen.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

TExtracter::~TExtracter() {
  if (player_) player_->Close();
}

// Setting the range can move the bar's value and so emit valueChanged; with scrollFollow_ off,
// ScrollChange ignores it and the playback position stays where it is.
void TExtracter::UpdateScrollRange() {
  const std::int64_t length = player_ && player_->IsOpen() ? player_->Length() : 0;
  scrollFollow_ = false;
  scrollBar_->setRange(1, ExtractScrollMaximum(length));
  scrollFollow_ = true;
}

void TExtracter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A stored section plays at once.
  if (!tested_) {
    // A dialog can be shown more than once, and the flag limits the automatic test to the first
    // time.
    tested_ = true;
    TestButtonClick();
  }
}

// OK, Cancel and closing the window all end here, since accept and reject call done; the player is
// closed before exec returns.
void TExtracter::done(int result) {
  timer_->stop();
  if (player_) player_->Close();
  QDialog::done(result);
}

void TExtracter::TimerTick() {
  if (!player_ || !player_->IsOpen()) return;
  const std::int64_t position = player_->Position();
  posit_->setText(ToQString(ExtractTimeText(position)));
  // The length is known only once the player has read the file.
  if (scrollBar_->maximum() <= 1) UpdateScrollRange();
  scrollFollow_ = false;
  // The minimum is taken in 64 bits before narrowing to int. With a maximum of 5000, position 5200
  // shows as 5000; position 0 shows as 1, the bar's lowest value.
  scrollBar_->setValue(static_cast<int>(std::min<std::int64_t>(position, scrollBar_->maximum())));
  scrollFollow_ = true;
}

// Seeks only for moves that come from the user; a bar value is used directly as the player's
// position.
void TExtracter::ScrollChange(int value) {
  if (!scrollFollow_ || !player_ || !player_->IsOpen()) return;
  player_->SetPosition(value);
  posit_->setText(QStringLiteral("Time: ") + QString::number(value));
}

void TExtracter::MediaButtonClick(const QString& button) {
  // The position line follows only a playing device.
  if (button == QLatin1String("Play")) timer_->start();
  else timer_->stop();
  if (!player_ || !player_->IsOpen()) return;
  const std::int64_t position = player_->Position();
  if (button == QLatin1String("Play")) {
    // Replaces the end mark that a previous Test may have left in the player.
    player_->SetEndPosition(0);
    player_->Play(false);
  } else if (button == QLatin1String("Pause")) {
    player_->Pause();
  } else if (button == QLatin1String("Stop")) {
    player_->Stop();
  } else if (button == QLatin1String("Next")) {
    player_->SetPosition(player_->Length());
  } else if (button == QLatin1String("Previous")) {
    player_->SetPosition(0);
  } else if (button == QLatin1String("Step") || button == QLatin1String("Back")) {
    // For a sound at 250, Step goes to 350 and Back to 150. With frames of 40, position 100 lies
    // in frame 2, so Step goes to 120 and Back to 40. Rounding up matters for fractional frames:
    // at 33.37 per frame, frame 2 starts at 66.74; 66 would still count as frame 1 and the next
    // Step would stand still, while 67 is inside frame 2.
    const int direction = button == QLatin1String("Step") ? 1 : -1;
    std::int64_t to = position + direction * kStepMs;
    // A video steps one frame at a time: to the start of the next or the previous frame.
    if (const double frame = player_->FrameLength(); frame > 0)
      to = static_cast<std::int64_t>(std::ceil((std::floor(static_cast<double>(position) / frame) + direction) * frame));
    // Back from 40 in a sound gives -60, which becomes 0. The inner maximum keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    player_->SetPosition(std::clamp<std::int64_t>(to, 0, std::max<std::int64_t>(player_->Length(), 0)));
  }
}

void TExtracter::StartButtonClick() {
  start_ = player_ && player_->IsOpen() ? static_cast<std::int32_t>(player_->Position()) : 0;
  startEdit_->setText(QString::number(start_));
}

void TExtracter::EndButtonClick() {
  end_ = player_ && player_->IsOpen() ? static_cast<std::int32_t>(player_->Position()) : 0;
  endEdit_->setText(QString::number(end_));
}

// Reads the fields first, so typed positions count as much as marked ones. With 2000 and 5000 it
// seeks to 2000 and plays up to 5000.
void TExtracter::TestButtonClick() {
  if (!player_ || !player_->IsOpen()) return;
  player_->Stop();
  ReadPositions();
  player_->SetPosition(start_);
  // An end of 0 asks for a play up to position 0: nothing plays.
  if (end_ <= start_) return;
  player_->SetEndPosition(end_);
  player_->Play(false);
  // Pause, Stop and the other media buttons halt the timer, so it must be started again for the
  // time line to follow the test.
  timer_->start();
}

void TExtracter::ResetClick() {
  startEdit_->setText(QStringLiteral("0"));
  start_ = 0;
  // The field shows the full length while end_ is 0; the next Test or OK reads the field again.
  endEdit_->setText(QString::number(player_ && player_->IsOpen() ? player_->Length() : 0));
  end_ = 0;
  if (player_ && player_->IsOpen()) player_->SetPosition(0);
}

// A start that cannot be read ends the reading at once, so at most one message appears and the end
// field is not looked at.
void TExtracter::ReadPositions() {
  if (!ReadPositionField(FromQString(startEdit_->text()), start_)) {
    MessageBoxes().MsgDialogInformation("Wrong starting position");
    return;
  }
  if (!ReadPositionField(FromQString(endEdit_->text()), end_))
    MessageBoxes().MsgDialogInformation("Wrong ending position");
}

void TExtracter::OkClick() {
  ReadPositions();
  accept();
}

// Blocks until the dialog closes. On false, start and end keep the caller's values.
bool RunExtracter(const std::string& file, bool video, std::int32_t& start, std::int32_t& end) {
  TExtracter dialog(file, video, start, end, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  start = dialog.StartPosition();
  end = dialog.EndPosition();
  return true;
}

}  // namespace qv
