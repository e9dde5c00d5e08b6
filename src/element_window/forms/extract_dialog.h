// The dialog that marks the section of a sound or video a component plays: the file plays
// in the dialog's own player, "&Start" and "&End" take the position, "&Test" plays the
// section, "Reset" lets the whole file play.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "element_window/media_player.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
class QWidget;

namespace qv {

class TExtracter final : public QDialog {
 public:
  // Opens the file in a new player; the section starts as (start, end).
  TExtracter(const std::string& file, bool video, std::int32_t start, std::int32_t end, QWidget* parent = nullptr);
  ~TExtracter() override;

  std::int32_t StartPosition() const { return start_; }
  std::int32_t EndPosition() const { return end_; }
  TMediaPlayer* Player() const { return player_.get(); }

  void StartButtonClick();
  void EndButtonClick();
  void TestButtonClick();
  void ResetClick();
  void OkClick();
  // The buttons of the dialog's player: "Play", "Pause", "Stop", "Next", "Previous",
  // "Step", "Back".
  void MediaButtonClick(const QString& button);
  // The timer's tick: the position line and the scroll bar follow the player.
  void TimerTick();
  // Reads the two fields into the section; a field that is not a whole number is
  // reported and keeps what was read up to its first wrong character.
  void ReadPositions();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ScrollChange(int value);
  void UpdateScrollRange();

  std::unique_ptr<TMediaPlayer> player_;
  QLabel* posit_ = nullptr;
  QLineEdit* startEdit_ = nullptr;
  QLineEdit* endEdit_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QTimer* timer_ = nullptr;
  bool scrollFollow_ = true;
  bool tested_ = false;
  std::int32_t start_ = 0;
  std::int32_t end_ = 0;
};

// Shows the dialog modally; true with OK (the section is then in start and end).
bool RunExtracter(const std::string& file, bool video, std::int32_t& start, std::int32_t& end);

}  // namespace qv
