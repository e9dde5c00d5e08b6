#include "plan_sleep/forms/alarm_dlg.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QFile>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/sound_output.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "plan_sleep/alarm.h"

namespace qv {

bool InstallAlarmSound() {
  const std::string path = JoinPath(ProgramMediaFolder(), "RingIn.wav");
  if (FileFound(path)) return true;
  QFile shipped(QStringLiteral(":/media/RingIn.wav"));
  if (!shipped.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = shipped.readAll();
  std::string failure;
  return CreateDirectoryPath(ProgramMediaFolder()) &&
         ReplaceWholeFile(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), failure, false);
}

namespace {

// The longest wait for the desktop to frame the alarm window just shown.
constexpr int kFrameWaitMs = 1000;

// Waits (the user's input waiting too) until the desktop has framed, placed and shown the
// window just shown, so that a box placed beside it goes by its frame where it stands. The
// desktop tells the frame's size before it places the frame, and it places the frame where
// the window was asked to stand: the window moves down by its title bar as it shows.
bool FramedAndShown(const QWidget* window) {
  return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
         !WindowFrameMargins(window).isNull();
}

void AwaitFrame(QWidget* shown) {
  const QPointer<QWidget> window(shown);
  if (!window || !window->isVisible() || FramedAndShown(window)) return;
  QEventLoop loop;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!window || !window->isVisible() || FramedAndShown(window) || waited.elapsed() >= kFrameWaitMs) loop.quit();
  });
  poll.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TAlarmDlg::TAlarmDlg(std::function<void()> stop, std::function<void()> snooze)
    // A window of its own, not a dialog: a dialog without an owner is made transient for
    // the whole program, and the desktop then keeps it above every window of the program,
    // the box the alarm raises too, however often that box is raised.
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowCloseButtonHint),
      stop_(std::move(stop)) {
  setObjectName("AlarmDlg");
  setWindowTitle("Alarm");
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::yellow);
  setPalette(palette);
  auto* layout = new QGridLayout(this);
  // A dialog frame: its size follows its texts and the user cannot size or maximize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  currentTime_ = new QLabel(this);
  currentTime_->setObjectName("CurrentTime");
  alarmTime_ = new QLabel(this);
  alarmTime_->setObjectName("AlarmTime");
  delay_ = new QLabel(this);
  delay_->setObjectName("Delay");
  layout->addWidget(new QLabel("Current time:", this), 0, 0);
  layout->addWidget(currentTime_, 0, 1);
  layout->addWidget(new QLabel("Alarm time:", this), 1, 0);
  layout->addWidget(alarmTime_, 1, 1);
  layout->addWidget(new QLabel("Delay:", this), 2, 0);
  layout->addWidget(delay_, 2, 1);
  stopButton_ = new QPushButton("Stop", this);
  stopButton_->setObjectName("Stop");
  stopButton_->setToolTip("Stop the alarm that has been raised");
  postpone_ = new QPushButton("Snooze", this);
  postpone_->setObjectName("Postpone");
  postpone_->setToolTip("Determine the time when the alarm should be re-raised");
  stopButton_->setEnabled(false);
  postpone_->setEnabled(false);
  layout->addWidget(stopButton_, 3, 0);
  layout->addWidget(postpone_, 3, 1);
  connect(stopButton_, &QPushButton::clicked, this, [this] {
    if (stop_) stop_();
  });
  connect(postpone_, &QPushButton::clicked, this, [snooze] {
    if (snooze) snooze();
  });
  try {
    const TDateTime now = Now();
    const TDateTime alarm = ProgramAlarm().AlarmTime();
    currentTime_->setText(ToQString(FormatDateTime("hh:nn:ss", now)));
    alarmTime_->setText(ToQString(FormatDateTime("hh:nn:ss", alarm)));
    delay_->setText(ToQString(FormatDateTime("hh:nn:ss", std::fabs(now - alarm))));
  } catch (const std::exception& e) {
    ReportException("Error showing the alarm dialog box", &e);
  }
}

void TAlarmDlg::Refresh(const std::string& now, const std::string& delay) {
  currentTime_->setText(ToQString(now));
  delay_->setText(ToQString(delay));
}

void TAlarmDlg::EnableButtons() {
  stopButton_->setEnabled(true);
  postpone_->setEnabled(true);
}

void TAlarmDlg::reject() {
  if (closingByProgram_) {
    QDialog::reject();
    return;
  }
  if (stop_) stop_();
}

void TAlarmDlg::closeEvent(QCloseEvent* e) {
  // The close box stops the alarm like Stop; the main window frees the window.
  if (!closingByProgram_) {
    e->ignore();
    if (stop_) stop_();
    return;
  }
  QDialog::closeEvent(e);
}

TAlarmDevices::TAlarmDevices(std::function<void()> postReset, std::function<void()> postSet,
                             std::function<void(const std::string&, bool)> showDisplay)
    : planTimer_(new QTimer(this)), tick_(new QTimer(this)) {
  planTimer_->setObjectName("PlanTimer");
  planTimer_->setSingleShot(true);
  connect(planTimer_, &QTimer::timeout, this, [] { ProgramAlarm().RaiseAlarm(); });
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, [] { ProgramAlarm().Tick(); });
  tick_->start();

  TAlarmPorts& p = ProgramAlarm().Ports();
  p.startTimer = [this](std::int64_t ms) {
    planTimer_->start(static_cast<int>(std::min<std::int64_t>(ms, 0x7FFFFFFF)));
  };
  p.stopTimer = [this] { planTimer_->stop(); };
  p.playSound = [this](const std::string& file) {
    // The sound goes to the device present now; without one the alarm says so instead.
    std::unique_ptr<QAudioOutput> audio = MakeSoundOutput();
    if (!audio) return false;
    if (!player_) {
      player_ = std::make_unique<QMediaPlayer>();
      // The sound loops until the alarm is switched off.
      player_->setLoops(QMediaPlayer::Infinite);
    }
    player_->setAudioOutput(audio.get());
    audio_ = std::move(audio);
    sound_ = file;
    player_->setSource(QUrl::fromLocalFile(PathToQString(file)));
    player_->play();
    return true;
  };
  p.stopSound = [this] {
    sound_.clear();
    if (player_) {
      player_->stop();
      player_->setSource(QUrl());
    }
  };
  p.showDialog = [this, postReset, postSet] {
    QWidget* last = QApplication::activeWindow();
    dialog_ = new TAlarmDlg(postReset, postSet);
    const bool hidden = inTray && inTray();
    if (!hidden) dialog_->show();
    dialog_->EnableButtons();
    if (last && !hidden) {
      try {
        last->raise();
      } catch (const std::exception&) {
        ReportError("Cannot bring last active form to front");
      }
    }
    if (hidden && balloon) balloon(QStringLiteral("Alarm sounded in Quelvaron"),
                                       QStringLiteral("Click Quelvaron tray icon to reactivate Quelvaron"));
  };
  p.freeDialog = [this] {
    if (!dialog_) return;
    dialog_->closingByProgram_ = true;
    dialog_->close();
    dialog_->deleteLater();
    dialog_.clear();
  };
  p.dialogExists = [this] { return !dialog_.isNull(); };
  p.refreshDialog = [this](const std::string& now, const std::string& delay) {
    if (dialog_) dialog_->Refresh(now, delay);
  };
  // The box stands beside the alarm window: neither hides the other's times and buttons.
  p.warnBesideDialog = [this](const std::string& msg) {
    AwaitFrame(dialog_.data());
    const TBoxesBeside beside(dialog_.data());
    ReportWarning(msg);
  };
  p.beep = [] { QApplication::beep(); };
  p.postReset = postReset;
  p.showDisplay = std::move(showDisplay);
}

void TAlarmDevices::TrayChanged(bool nowInTray) {
  if (!dialog_) return;
  if (nowInTray) {
    dialog_->hide();
  } else {
    dialog_->show();
    dialog_->raise();
  }
}

bool TAlarmDevices::SoundPlaying() const {
  return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

qint64 TAlarmDevices::SoundPosition() const { return player_ ? player_->position() : 0; }

TAlarmDevices::~TAlarmDevices() {
  if (player_) player_->stop();
  if (dialog_) {
    dialog_->closingByProgram_ = true;
    delete dialog_.data();
  }
  ProgramAlarm().Ports() = TAlarmPorts{};
}

}  // namespace qv
