// The alarm window ("Alarm": yellow, always on top) and the devices behind the program's
// alarm: its one-shot timer, the looping sound player and the one-second refresh.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QMediaPlayer;
class QAudioOutput;

namespace qv {

class TAlarmDlg final : public QDialog {
  Q_OBJECT

 public:
  // `stop` and `snooze` post the requests to the main window.
  TAlarmDlg(std::function<void()> stop, std::function<void()> snooze);
  void Refresh(const std::string& now, const std::string& delay);
  void EnableButtons();

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Esc: as the close box, the alarm stops (hiding the window would leave it ringing
  // with no Stop in sight).
  void reject() override;

 private:
  std::function<void()> stop_;
  QLabel* currentTime_ = nullptr;
  QLabel* alarmTime_ = nullptr;
  QLabel* delay_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* postpone_ = nullptr;
  bool closingByProgram_ = false;
  friend class TAlarmDevices;
};

// Writes the alarm sound the program ships into its media folder when it is not there, so
// that an alarm rings on a machine without sounds of its own. False when it cannot be
// written.
bool InstallAlarmSound();

// Installs the alarm's ports on the program's alarm and owns what they drive.
class TAlarmDevices final : public QObject {
  Q_OBJECT

 public:
  // `postReset` and `postSet` post the main window's two alarm messages; `showDisplay`
  // shows the time left on the time toolbar (may be empty).
  TAlarmDevices(std::function<void()> postReset, std::function<void()> postSet,
                std::function<void(const std::string&, bool)> showDisplay);
  ~TAlarmDevices() override;

  TAlarmDlg* Dialog() const { return dialog_.data(); }
  // While the program sits in the tray the alarm window stays hidden and the tray icon's
  // balloon tells that the alarm rings; `inTray` tells where the program is, `balloon`
  // shows the balloon (title, text).
  std::function<bool()> inTray;
  std::function<void(const QString& title, const QString& text)> balloon;
  // The program went into the tray (the alarm window hides) or came back (it shows again).
  void TrayChanged(bool nowInTray);
  QTimer* PlanTimer() const { return planTimer_; }
  // The alarm sound: whether it plays, and how far it has come (ms).
  bool SoundPlaying() const;
  qint64 SoundPosition() const;

 private:
  QTimer* planTimer_ = nullptr;
  QTimer* tick_ = nullptr;
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  std::string sound_;
  QPointer<TAlarmDlg> dialog_;
};

}  // namespace qv
