// The tasklist editor.
#include "registries/forms/tasklist_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/forms/registry_position.h"
#include "registries/member_commands.h"

namespace qv {

namespace {

// Shows one tasklist record in a row of edit boxes and writes changes back to the registry. Load
// reads the record into record_, and ShowTasklistData fills the boxes from it. Edits come back
// three ways: focus leaving the value or time box, a click on the check box, and the category
// window's answer through SetRegistryChoice. They all change record_ first and then go through
// Write, so record_ is the state that the boxes and the registry both follow. While member_ is 0
// nothing is written.
QString Q(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// The cast gives null when the registry is absent or of another class, so callers test the result
// before use.
TTasklistRegistry* Tasklists(TDatabase& db) { return dynamic_cast<TTasklistRegistry*>(db.GetRegistry(rkTasklist)); }

}  // namespace

TTasklistEditor::TTasklistEditor(TDatabase& db, QWidget* parent) : QWidget(parent), db_(db) {
  setObjectName("TasklistEditor");
  auto* form = new QFormLayout(this);
  auto edit = [&](const char* name, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    // The boxes report to eventFilter, which is how leaving one commits its text.
    e->installEventFilter(this);
    return e;
  };
  category_ = edit("CategoryEdit", true);
  archive_ = edit("ArchiveEdit", true);
  value_ = edit("ValueEdit", false);
  time_ = edit("TimeEdit", false);
  priority_ = edit("PriorityEdit", true);
  auto linkRow = [&](const char* label, QLineEdit* box, const char* name, int code) {
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    auto* b = new QPushButton("...", this);
    b->setObjectName(name);
    // The button and code are captured by value because the slot runs long after linkRow has
    // returned; record_ is read at click time, so the window starts from the present choice.
    connect(b, &QPushButton::clicked, this, [this, b, code] {
      // The category registry opens just below the button.
      RequestNextRegistryPosition(b->mapToGlobal(QPoint(0, b->height())));
      if (requestCategory && member_ != 0)
        requestCategory(code, code == 18 ? record_.Category : record_.ArchiveCategory);
    });
    row->addWidget(b);
    form->addRow(label, row);
  };
  linkRow("Category:", category_, "LinkCategory", 18);
  linkRow("Archive:", archive_, "LinkArchive", 19);
  form->addRow("Value:", value_);
  form->addRow("Time:", time_);
  form->addRow("Priority:", priority_);
  autoEvaluate_ = new QCheckBox("Auto-evaluate", this);
  autoEvaluate_->setObjectName("AutoEvaluateBox");
  // The clicked signal comes from the user alone. ShowTasklistData calls setChecked, which does
  // not emit it, so showing a record writes nothing back.
  connect(autoEvaluate_, &QCheckBox::clicked, this, [this](bool on) {
    record_.AutoEvaluate = on ? 1 : 0;
    Write();
  });
  form->addRow(autoEvaluate_);
  auto* quitAction = new QAction("Quit", this);
  quitAction->setObjectName("MIQuit");
  // Esc is the registry window's own key ("Clear"), which leaves the editor the same way:
  // a second holder of the key in the window would leave it dead.
  connect(quitAction, &QAction::triggered, this, [this] {
    if (quit) quit();
  });
  addAction(quitAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Without a tasklist registry the editor keeps the member and record it had.
void TTasklistEditor::Load(std::int32_t member) {
  TTasklistRegistry* tasklists = Tasklists(db_);
  if (!tasklists) return;
  member_ = member;
  tasklists->ReadTasklist(member_, record_);
  ShowTasklistData();
}

void TTasklistEditor::ShowTasklistData() {
  try {
    // Time divides Value in the priority below, so it is raised to at least 0.1 first; the raised
    // time stays in record_ and goes out with the next Write.
    if (record_.Time < 0.1) record_.Time = 0.1;
    category_->setText(QString::fromStdU16String(record_.Category ? db_.CategoryTitle(record_.Category) : u""));
    archive_->setText(
        QString::fromStdU16String(record_.ArchiveCategory ? db_.CategoryTitle(record_.ArchiveCategory) : u""));
    autoEvaluate_->setChecked(record_.AutoEvaluate != 0);
    time_->setText(Q(FormatFloat("0.##", record_.Time)));
    value_->setText(Q(FormatFloat("0.##", record_.Value)));
    priority_->setText(Q(FormatFloat("0.###", record_.Value / record_.Time)));
  } catch (const std::exception&) {
    ReportError("Error displaying Tasklist data");
  }
}

void TTasklistEditor::Write() {
  if (TTasklistRegistry* tasklists = Tasklists(db_); tasklists && member_ != 0) tasklists->WriteTasklist(member_, record_);
}

// Text that is no number leaves record_ alone, and the box then returns to the old time. A number
// is clamped: "0" becomes 0.1 and "5000" becomes 1000. The priority follows, so value 10 with time
// 4 shows 2.5.
void TTasklistEditor::TimeExit() {
  if (const std::optional<double> time = TasklistDefaultTime(time_->text().toStdString())) {
    record_.Time = *time;
    Write();
  }
  time_->setText(Q(FormatFloat("0.##", record_.Time)));
  priority_->setText(Q(FormatFloat("0.###", record_.Value / record_.Time)));
}

void TTasklistEditor::ValueExit() {
  if (const std::optional<double> value = TasklistDefaultValue(value_->text().toStdString())) {
    record_.Value = *value;
    Write();
  }
  value_->setText(Q(FormatFloat("0.###", record_.Value)));
  priority_->setText(Q(FormatFloat("0.###", record_.Value / record_.Time)));
}

// An unknown code returns before Write, so the record changes for 18 and 19 alone.
void TTasklistEditor::SetRegistryChoice(std::int32_t member, int code) {
  if (member_ == 0) return;
  if (code == 18) record_.Category = member;
  else if (code == 19) record_.ArchiveCategory = member;
  else return;
  Write();
  ShowTasklistData();
}

// The event still goes to the base class after the commit, so the box handles its loss of focus as
// usual.
bool TTasklistEditor::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && member_ != 0) {
    if (watched == time_) TimeExit();
    else if (watched == value_) ValueExit();
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace qv
