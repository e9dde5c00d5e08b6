/*
 * Builds and runs the dialog in which an element filter is edited, chosen by name, saved, deleted
 * and accepted. Three static tables drive it: the same rows create the controls, read them into a
 * TFilterEntries and write them back. The filter itself lives in record_; text goes from the
 * controls through Entries and ReadDialog into record_, and comes back through ShowFilterEntries
 * and ShowEntries. Code that stores or redisplays what the user typed therefore has to call
 * ReadDialog first. Closing goes through done, which can refuse to close and hands the record to
 * AcceptFilter only when the dialog is accepted.
 */
#include "browsing/forms/filter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/help_topics.h"
#include "foundation/pickers.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// One row per range criterion. The key is both the stem of the control names and the key in
// criteria_, and the member pointer says which field of TFilterEntries the row reads and writes,
// so the loops need no code of their own for a criterion.
struct TCriterionDef {
  const char* key;      // "Priority" gives PriorityBox, PriorityMinE, PriorityMaxE
  const char* caption;
  TFilterCriterionEntry TFilterEntries::*entry;
};

// The row order is the order of the grid rows, and also the order in which ShowEntries applies the
// criteria, which decides where the focus ends.
const TCriterionDef kCriteria[] = {
    {"Priority", "&Priority", &TFilterEntries::Priority},
    {"Rep", "&Repetitions", &TFilterEntries::Rep},
    {"Lap", "&Lapses", &TFilterEntries::Lap},
    {"Int", "&Interval", &TFilterEntries::Int},
    {"LastRep", "La&st repetition", &TFilterEntries::LastRep},
    {"NextRep", "Ne&xt repetition", &TFilterEntries::NextRep},
    {"AF", "&A-Factor", &TFilterEntries::AF},
    {"FI", "&Forgetting Index", &TFilterEntries::FI},
    {"Ord", "&Ordinal number", &TFilterEntries::Ord},
    {"UF", "&U-Factor", &TFilterEntries::UF},
    {"Post", "Postpones", &TFilterEntries::Post},
};

struct TSetBoxDef {
  const char* name;
  const char* caption;
  bool TFilterEntries::*entry;
};

// Both set tables have exactly three rows because addGroup receives a bare pointer and counts to
// three. A fourth row would get no check box, and boxes_.at in Entries would then throw for its
// name.
const TSetBoxDef kTypeBoxes[] = {{"ItemBox", "It&em", &TFilterEntries::Item},
                                 {"TopicBox", "&Topic", &TFilterEntries::Topic},
                                 {"TaskBox", "Tas&k", &TFilterEntries::Task}};
const TSetBoxDef kStatusBoxes[] = {{"MemorizedBox", "&Memorized", &TFilterEntries::Memorized},
                                   {"PendingBox", "Pending", &TFilterEntries::Pending},
                                   {"DismissedBox", "&Dismissed", &TFilterEntries::Dismissed}};

void PickDateInto(QLineEdit* edit) {
  // The edit's text read as a date (today when it holds none), the picker opened on it.
  TDateTime date = ExtractDate(edit->text().toStdString());
  // A picker that returns false leaves the edit's text as it was.
  if (!GetDate(date)) return;
  edit->setText(QString::fromStdString(FormatDateTime("mmm dd, yyyy", date)));
  // setText clears the modified flag of a QLineEdit, so it is set again to make a picked date
  // count as an edit by the user.
  edit->setModified(true);
}

}  // namespace

// Creates the controls first and shows the filter last: ShowFilter looks the controls up in
// criteria_ and boxes_ with at(), which throws for a key not yet entered.
TElementFilter::TElementFilter(TDatabase& db, std::uint8_t mode, QWidget* parent)
    : QDialog(parent), db_(db), mode_(mode), iniPath_(FilterFilePath(db)) {
  setObjectName("ElementFilter");
  setWindowTitle(mode == 1 ? "Leech Catcher" : "Element filter");
  // Its help is the page of the leeches for the leech filter, of the browsers otherwise.
  const char* helpPage = mode == 1 ? "leech" : "browser";
  setProperty(kHelpContextProperty, mode == 1 ? 25 : 2);
  if (parent) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  for (const TCriterionDef& def : kCriteria) {
    TCriterionControls c{new QCheckBox(def.caption, this), new QLineEdit(this), new QLineEdit(this)};
    c.box->setObjectName(QString(def.key) + "Box");
    c.min->setObjectName(QString(def.key) + "MinE");
    c.max->setObjectName(QString(def.key) + "MaxE");
    grid->addWidget(c.box, row, 0);
    // A copy that the click handler below can capture by value, since that handler runs long after
    // this loop has ended.
    const std::string key = def.key;
    if (key == "LastRep" || key == "NextRep") {
      // The date criteria: each edit box has a button that picks its date.
      auto withButton = [this, &key](QLineEdit* edit, const char* bound) {
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        auto* button = new QToolButton(this);
        button->setObjectName(QString("Set") + bound + QString::fromStdString(key));
        button->setText("...");
        button->setToolTip("Pick the date");
        connect(button, &QToolButton::clicked, this, [edit] { PickDateInto(edit); });
        box->addWidget(edit, 1);
        box->addWidget(button);
        return box;
      };
      grid->addLayout(withButton(c.min, "Min"), row, 1);
      grid->addLayout(withButton(c.max, "Max"), row, 2);
    } else {
      grid->addWidget(c.min, row, 1);
      grid->addWidget(c.max, row, 2);
    }
    // Connected to clicked, not toggled: ApplyCriterion calls setChecked, which emits toggled but
    // not clicked, so showing a filter does not set this handler off. Only the clicked criterion
    // is written back; the text typed for the others stays as it is.
    connect(c.box, &QCheckBox::clicked, this, [this, key] {
      // Clicking a box shows its criterion from the record, or clears it.
      ReadDialog();
      TFilterEntries shown = ShowFilterEntries(db_, record_);
      for (const TCriterionDef& d : kCriteria)
        if (key == d.key) ApplyCriterion(criteria_[key], shown.*(d.entry));
    });
    criteria_.emplace(def.key, c);
    ++row;
  }
  layout->addLayout(grid);
  auto addGroup = [this](const char* title, const TSetBoxDef* defs) {
    auto* group = new QGroupBox(title, this);
    auto* box = new QHBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
      auto* check = new QCheckBox(defs[i].caption, group);
      check->setObjectName(defs[i].name);
      box->addWidget(check);
      boxes_[defs[i].name] = check;
    }
    return group;
  };
  auto* sets = new QHBoxLayout;
  sets->addWidget(addGroup("Type", kTypeBoxes));
  sets->addWidget(addGroup("Status", kStatusBoxes));
  layout->addLayout(sets);

  auto* names = new QHBoxLayout;
  combo_ = new QComboBox(this);
  combo_->setObjectName("FilterCombo");
  combo_->setEditable(true);
  auto* save = new QPushButton("Save", this);
  save->setObjectName("SaveFilterBtn");
  save->setToolTip("Save the current filter for later use");
  auto* erase = new QPushButton("Delete", this);
  erase->setObjectName("DeleteFilterBtn");
  erase->setToolTip("Delete the current filter");
  names->addWidget(combo_, 1);
  names->addWidget(save);
  names->addWidget(erase);
  layout->addLayout(names);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("O&K", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OK");
  ok->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("Cancel");
  auto* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
  help->setObjectName("HelpBtn");
  // Push buttons in a dialog are auto-default, so a focused Help button would otherwise take the
  // Enter key from OK.
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [helpPage] { OpenHelpTopic(helpPage); });
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(save, &QPushButton::clicked, this, [this] { SaveFilterClick(); });
  connect(erase, &QPushButton::clicked, this, [this] { DeleteFilterClick(); });
  // activated comes only from a choice by the user, so filling the list and setting the edit text
  // below do not load a filter.
  connect(combo_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { ChooseFilter(combo_->itemText(index)); });

  // Showing: the saved names, then the program-wide filter with its section read over it.
  QStringList sorted;
  for (const std::string& name : FilterNames(iniPath_)) sorted << QString::fromStdString(name);
  sorted.sort();
  combo_->addItems(sorted);
  combo_->setEditText(kLastUsedFilter);
  record_ = FilterForDialog(iniPath_, mode_);
  ShowFilter();
}

// Looks among the type and status boxes first, then among the criteria, where "PriorityBox"
// matches the key "Priority" plus "Box". An unknown name gives nullptr.
QCheckBox* TElementFilter::Box(const std::string& name) const {
  if (auto it = boxes_.find(name); it != boxes_.end()) return it->second;
  for (const auto& [key, c] : criteria_)
    if (key + "Box" == name) return c.box;
  return nullptr;
}

QLineEdit* TElementFilter::Edit(const std::string& name) const {
  for (const auto& [key, c] : criteria_) {
    if (key + "MinE" == name) return c.min;
    if (key + "MaxE" == name) return c.max;
  }
  return nullptr;
}

// Takes the controls as they stand, the bounds as unparsed text; turning them into filter values
// is left to ReadFilterEntries.
TFilterEntries TElementFilter::Entries() const {
  TFilterEntries e;
  for (const TCriterionDef& def : kCriteria) {
    const TCriterionControls& c = criteria_.at(def.key);
    TFilterCriterionEntry& entry = e.*(def.entry);
    entry.Checked = c.box->isChecked();
    entry.Min = c.min->text().toStdString();
    entry.Max = c.max->text().toStdString();
  }
  for (const TSetBoxDef& def : kTypeBoxes) e.*(def.entry) = boxes_.at(def.name)->isChecked();
  for (const TSetBoxDef& def : kStatusBoxes) e.*(def.entry) = boxes_.at(def.name)->isChecked();
  return e;
}

void TElementFilter::ApplyCriterion(TCriterionControls& c, const TFilterCriterionEntry& entry) {
  c.box->setChecked(entry.Checked);
  for (QLineEdit* edit : {c.min, c.max}) {
    edit->setEnabled(entry.Checked);
    // Clearing the edits means that a criterion switched off reads back from Entries with empty
    // bounds.
    if (!entry.Checked) edit->clear();
  }
  if (entry.Checked) {
    c.min->setText(QString::fromStdString(entry.Min));
    c.max->setText(QString::fromStdString(entry.Max));
    // A criterion shown switched on is typed into from its minimum.
    c.min->setFocus();
  }
}

void TElementFilter::ShowEntries(const TFilterEntries& e) {
  // Each checked criterion takes the focus in turn, so the last one in table order keeps it: with
  // Priority and Lapses on, the cursor ends in the minimum of Lapses.
  for (const TCriterionDef& def : kCriteria) ApplyCriterion(criteria_.at(def.key), e.*(def.entry));
  for (const TSetBoxDef& def : kTypeBoxes) boxes_.at(def.name)->setChecked(e.*(def.entry));
  for (const TSetBoxDef& def : kStatusBoxes) boxes_.at(def.name)->setChecked(e.*(def.entry));
  if (mode_ == 1) {
    // The leech filter catches memorized items only.
    for (const TSetBoxDef& def : kTypeBoxes) boxes_.at(def.name)->setChecked(std::string(def.name) == "ItemBox");
    for (const TSetBoxDef& def : kStatusBoxes)
      boxes_.at(def.name)->setChecked(std::string(def.name) == "MemorizedBox");
    // boxes_ holds just the type and status boxes, so the range criteria can still be edited in
    // this mode.
    for (auto& [name, box] : boxes_) box->setEnabled(false);
  }
}

// The constructor calls this too, so a record that cannot be shown is reported and the dialog
// still opens. When ShowFilterEntries throws, no control has been changed yet.
void TElementFilter::ShowFilter() {
  try {
    ShowEntries(ShowFilterEntries(db_, record_));
  } catch (const std::exception& e) {
    ReportException("Cannot set filter parameters", &e);
  }
}

void TElementFilter::ReadDialog() { ReadFilterEntries(db_, Entries(), record_); }

// The dialog is not read first: the controls are overwritten from the record, and what was typed
// since the last ReadDialog is dropped.
void TElementFilter::ChooseFilter(const QString& name) {
  ReadFilter(iniPath_, name.toStdString(), record_);
  ShowFilter();
}

void TElementFilter::SaveFilterClick() {
  std::string name = combo_->currentText().toStdString();
  // The query starts from the combo's text and edits name in place; a refused query or an empty
  // name saves nothing.
  if (!MessageBoxes().InputQuery("New filter definition", "Save as:", name, TTextForm::Utf8) || name.empty()) return;
  ReadDialog();
  SaveFilter(iniPath_, name, record_);
  // The list of names stays sorted.
  const QString added = QString::fromStdString(name);
  // A name already listed is saved again without a second entry. A new one goes before the first
  // name not less than it: "B" added to "A", "C" stops at place 1 and gives "A", "B", "C".
  if (combo_->findText(added) < 0) {
    int place = 0;
    while (place < combo_->count() && combo_->itemText(place) < added) ++place;
    combo_->insertItem(place, added);
  }
  combo_->setEditText(added);
}

void TElementFilter::DeleteFilterClick() {
  const QString name = combo_->currentText();
  DeleteFilter(iniPath_, name.toStdString());
  const int index = combo_->findText(name);
  if (index >= 0) combo_->removeItem(index);
  // Set after the removal, because removing the current item changes the edit text as well. The
  // controls and record_ keep the values of the deleted filter.
  combo_->setEditText(kLastUsedFilter);
}

// Both accept and reject end here. Returning without calling QDialog::done keeps the dialog open,
// and with it the exec loop in RunElementFilter.
void TElementFilter::done(int result) {
  ReadDialog();
  if (result == QDialog::Accepted) {
    const TFilterEntries e = Entries();
    if (!e.Memorized && !e.Pending && !e.Dismissed) {
      MessageBoxes().MsgDialogInformation("You did not check Status\r\nQuelvaron will ignore the Status field");
      // With no status checked, all three are switched on and the dialog stays open, so the user
      // sees the change and has to press OK again. That second pass reads the boxes into record_
      // anew. The type boxes below work the same way.
      for (const TSetBoxDef& def : kStatusBoxes) boxes_.at(def.name)->setChecked(true);
      return;
    }
    if (!e.Item && !e.Topic && !e.Task) {
      MessageBoxes().MsgDialogInformation("You did not check Type\r\nQuelvaron will ignore the Type field");
      for (const TSetBoxDef& def : kTypeBoxes) boxes_.at(def.name)->setChecked(true);
      return;
    }
    AcceptFilter(iniPath_, mode_, combo_->currentText().toStdString(), record_);
  }
  QDialog::done(result);
}

// Runs the dialog modally. False means either that the user cancelled or that an exception was
// reported, and the caller cannot tell the two apart.
bool RunElementFilter(TDatabase& db, std::uint8_t mode, QWidget* parent) {
  try {
    TElementFilter dialog(db, mode, parent);
    return dialog.exec() == QDialog::Accepted;
  } catch (const std::exception& e) {
    ReportException("Cannot open item filter dialog", &e);
    return false;
  }
}

}  // namespace qv
