// The tasklist editor: the panel of the tasklist registry window that edits the shown
// tasklist's record: the category its tasks take and the archive category dismissed
// tasks move to, the default value and time of a new task (and the priority they give),
// and whether reading-list tasks get their time from their text length. Every change is
// written at once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "registries/category_registry.h"

class QCheckBox;
class QLineEdit;

namespace qv {

class TDatabase;

class TTasklistEditor final : public QWidget {
  Q_OBJECT

 public:
  TTasklistEditor(TDatabase& db, QWidget* parent = nullptr);

  // Edits the member (its record read from the tasklist registry).
  void Load(std::int32_t member);
  void ShowTasklistData();
  // The category registry's answer: 18 the tasks' category, 19 the archive category.
  void SetRegistryChoice(std::int32_t member, int code);
  std::int32_t Member() const { return member_; }
  const TTasklistRecord& Record() const { return record_; }

  // Asks the category registry window for a member (code, starting member); the answer
  // comes through SetRegistryChoice. Installed by the registry window.
  std::function<void(int code, std::int32_t initial)> requestCategory;
  // Esc ("Quit"): the focus goes back to the registry window's member list.
  std::function<void()> quit;

 private:
  void Write();
  void TimeExit();
  void ValueExit();
  bool eventFilter(QObject* watched, QEvent* e) override;

  TDatabase& db_;
  std::int32_t member_ = 0;
  TTasklistRecord record_{};
  QLineEdit* category_ = nullptr;
  QLineEdit* archive_ = nullptr;
  QLineEdit* value_ = nullptr;
  QLineEdit* time_ = nullptr;
  QLineEdit* priority_ = nullptr;
  QCheckBox* autoEvaluate_ = nullptr;
};

}  // namespace qv
