// The element filter dialog TElementFilter ("Element filter"; "Leech Catcher" in leech
// mode): a check box with a minimum and a maximum box for each criterion, the type and
// status boxes, and the named filters of the collection's filter.ini. Mode 0 edits the
// current filter, mode 1 the leech filter (types and statuses fixed to memorized items).
// The reading, showing and storing of filters is the core's (collection/element_filter.h).
#pragma once

#include <QDialog>
#include <cstdint>
#include <map>
#include <string>

#include "collection/element_filter.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qv {

class TDatabase;

class TElementFilter final : public QDialog {
  Q_OBJECT

 public:
  TElementFilter(TDatabase& db, std::uint8_t mode, QWidget* parent = nullptr);

  // The form's record after the last reading.
  const TFilterRecord& Record() const { return record_; }
  // Reads the controls into the record (as closing does).
  void ReadDialog();
  void ShowFilter();
  void ChooseFilter(const QString& name);
  void SaveFilterClick();
  void DeleteFilterClick();

  // The criterion boxes by their names ("PriorityBox", ...) and edits ("PriorityMinE").
  QCheckBox* Box(const std::string& name) const;
  QLineEdit* Edit(const std::string& name) const;

  void done(int result) override;

 private:
  struct TCriterionControls {
    QCheckBox* box;
    QLineEdit* min;
    QLineEdit* max;
  };
  TFilterEntries Entries() const;
  void ShowEntries(const TFilterEntries& entries);
  void ApplyCriterion(TCriterionControls& c, const TFilterCriterionEntry& entry);

  TDatabase& db_;
  std::uint8_t mode_;
  std::string iniPath_;
  TFilterRecord record_{};
  std::map<std::string, TCriterionControls> criteria_;
  std::map<std::string, QCheckBox*> boxes_;
  QComboBox* combo_ = nullptr;
};

// Runs the dialog modally; true when it closed with OK. A failure is reported as "Cannot
// open item filter dialog" and gives false.
bool RunElementFilter(TDatabase& db, std::uint8_t mode, QWidget* parent);

}  // namespace qv
