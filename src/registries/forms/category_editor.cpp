// The category editor.
#include "registries/forms/category_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/forms/registry_position.h"
#include "registries/member_commands.h"
#include "registries/registry.h"

namespace qv {

namespace {

// Registry names and formatted numbers are held in code page 1252, while Qt wants UTF-8. Element
// titles are UTF-16 and don't go through here.
QString Q(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Gives nullptr when the collection has no category registry, so callers test the result before
// use.
TCategoryRegistry* Categories(TDatabase& db) { return dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory)); }

}  // namespace

// Builds the panel with no category loaded. The callbacks are installed later by the owner, so
// each handler tests its callback at the moment of use, and the branch and template buttons also
// need a loaded member.
TCategoryEditor::TCategoryEditor(TDatabase& db, QWidget* parent) : QWidget(parent), db_(db) {
  setObjectName("CategoryEditor");
  auto* form = new QFormLayout(this);
  auto edit = [&](const char* name, const char* hint, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setToolTip(hint);
    e->setReadOnly(readOnly);
    // Losing the focus is what commits a typed value; eventFilter does that for the template,
    // ordinal and forgetting index boxes. The root and hook boxes are read-only and change only
    // through SetBranch.
    e->installEventFilter(this);
    return e;
  };
  root_ = edit("RootEdit", "Select the base branch of the category", true);
  hook_ = edit("HookEdit", "Select the current appending branch in the category", true);
  template_ = edit("TemplateEdit", "Select default template in the category", false);
  ordinal_ = edit("OrdinalEdit", "Select the default category ordinal", false);
  forgetting_ = edit("ForgettingEdit", "Select the default forgetting index in the category", false);
  auto branchRow = [&](const char* label, QLineEdit* box, const char* name, const char* caption, int code) {
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(box->toolTip());
    // The code is captured by value because the handler outlives this constructor. The record is
    // read at the click, so the pick starts from the branch stored at that time.
    connect(b, &QPushButton::clicked, this, [this, code] {
      if (requestBranch && member_ != 0) requestBranch(code, code == 23 ? record_.Root : record_.Hook);
    });
    row->addWidget(b);
    form->addRow(label, row);
  };
  branchRow("Root:", root_, "RootButton", "Root", 23);
  branchRow("Hook:", hook_, "HookButton", "Hook", 24);
  auto* templates = new QHBoxLayout;
  templates->addWidget(template_, 1);
  auto button = [&](const char* name, const char* caption, const char* hint, int code) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    connect(b, &QPushButton::clicked, this, [this, b, code] {
      // The template registry opens just below the button.
      RequestNextRegistryPosition(b->mapToGlobal(QPoint(0, b->height())));
      // Code 20 starts from the item template, 21 from the topic template and 22 from the task
      // template. The same code comes back to SetTemplate with the answer.
      const std::int32_t initial =
          code == 20 ? record_.ItemTemplate : code == 21 ? record_.TopicTemplate : record_.TaskTemplate;
      if (requestTemplate && member_ != 0) requestTemplate(code, initial);
    });
    templates->addWidget(b);
  };
  button("TemplateButton", "Template", "Select default template in the category", 20);
  button("TopicTemplateButton", "Topic template", "Default topic template in the category", 21);
  button("TaskTemplateButton", "Task template", "Default task template in the category", 22);
  form->addRow("Template:", templates);
  form->addRow("Ordinal:", ordinal_);
  form->addRow("Forgetting index:", forgetting_);
  autoApply_ = new QCheckBox("Auto-Apply", this);
  autoApply_->setObjectName("AutoApply");
  autoApply_->setToolTip("Automatically apply category template on moving to category (or prompt if grayed)");
  autoApply_->setTristate(true);
  // The clicked signal comes from the user's clicks and not from setCheckState, so showing a
  // category never writes its record.
  connect(autoApply_, &QCheckBox::clicked, this, [this] { AutoApplyClick(); });
  form->addRow(autoApply_);
  auto* quitAction = new QAction("Quit", this);
  quitAction->setObjectName("MIQuit");
  quitAction->setStatusTip("Quit editing the current category");
  connect(quitAction, &QAction::triggered, this, [this] {
    if (quit) quit();
  });
  addAction(quitAction);
  // This policy makes the widget's own actions its context menu, which is how the Quit action
  // added above is reached.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

TCategoryEditor::~TCategoryEditor() {
  if (endBranchPick) endBranchPick();
}

void TCategoryEditor::Load(std::int32_t member) {
  TCategoryRegistry* categories = Categories(db_);
  if (!categories) return;
  try {
    // Write stores under member_, so it has to be set before a corrected record is written below.
    member_ = member;
    categories->ReadCategory(member_, record_);
    // A root, hook or template that is gone is put right, and stays so.
    if (!db_.VerifyCategory(record_, true)) Write();
  } catch (const std::exception& e) {
    ReportException("Error updating category fields", &e);
  }
  ShowCategory();
}

std::string TCategoryEditor::TemplateName(std::int32_t member) {
  return CategoryTemplateName(db_.GetRegistry(rkTemplate), member);
}

void TCategoryEditor::ShowCategory() {
  try {
    template_->setText(Q(TemplateName(record_.ItemTemplate)));
    // Element 0 means that no branch is set and shows as an empty box, without asking the database
    // for a title.
    root_->setText(QString::fromStdU16String(record_.Root ? db_.GetTitleText(record_.Root) : std::u16string()));
    hook_->setText(QString::fromStdU16String(record_.Hook ? db_.GetTitleText(record_.Hook) : std::u16string()));
    // The stored values are 0 for off, 1 for the grayed state that prompts, and 2 for automatic.
    // AutoApplyClick uses the same mapping, so the two must be changed together.
    autoApply_->setCheckState(record_.AutoApply == 0   ? Qt::Unchecked
                              : record_.AutoApply == 1 ? Qt::PartiallyChecked
                                                       : Qt::Checked);
    forgetting_->setText(record_.ForgettingIndex == 0 ? QString("Default")
                                                      : QString::number(record_.ForgettingIndex));
    ordinal_->setText(Q(FormatFloat("0.#", record_.Ordinal)));
  } catch (const std::exception&) {
    ReportError("Error displaying category data");
  }
}

// The whole record is written each time, so record_ must hold the current value of every field and
// not just the one edited. Without a loaded member nothing is written.
void TCategoryEditor::Write() {
  if (TCategoryRegistry* categories = Categories(db_); categories && member_ != 0)
    categories->WriteCategory(member_, record_);
}

void TCategoryEditor::SetTemplate(std::int32_t member, int code) {
  // An unknown code returns before anything is written or redrawn.
  if (code == 20) record_.ItemTemplate = member;
  else if (code == 21) record_.TopicTemplate = member;
  else if (code == 22) record_.TaskTemplate = member;
  else return;
  Write();
  ShowCategory();
}

void TCategoryEditor::SetBranch(std::int32_t element, int code) {
  try {
    if (code == 23)
      record_.Root = element;
    else if (code == 24)
      record_.Hook = element;
    else
      return;
    Write();
    ShowCategory();
    // The branch was picked in another window, so this one is brought back to the front.
    if (QWidget* top = window()) {
      top->raise();
      top->activateWindow();
    }
  } catch (const std::exception& e) {
    ReportException("Cannot select a new branch into a category", &e);
  }
}

void TCategoryEditor::ForgettingIndexExit() {
  // The value is written on each focus loss, changed or not. The box is then filled from the
  // record, so the user sees what was really stored, with 0 shown as "Default".
  record_.ForgettingIndex = CategoryForgettingIndex(forgetting_->text().toStdString());
  Write();
  forgetting_->setText(record_.ForgettingIndex == 0 ? QString("Default") : QString::number(record_.ForgettingIndex));
}

void TCategoryEditor::OrdinalExit() {
  // Text that gives no ordinal leaves the stored one alone, and the line at the end puts that
  // value back into the box.
  if (const std::optional<double> ordinal = CategoryOrdinal(ordinal_->text().toStdString())) {
    record_.Ordinal = *ordinal;
    Write();
  }
  ordinal_->setText(Q(FormatFloat("0.###", record_.Ordinal)));
}

void TCategoryEditor::TemplateExit() {
  const std::string name = Utf8ToCp1252(template_->text().toStdString());
  std::int32_t member = 0;
  TRegistry* templates = db_.GetRegistry(rkTemplate);
  // "Classic" stands for member 0, no template of its own, so it isn't looked up in the registry.
  if (name != "Classic" && templates != nullptr) {
    if (!templates->FindMember(name, member)) {
      MessageBoxes().MsgDialogInformation("No template found: " + name);
      // An unknown name counts as no template: after the message, the item template becomes 0 and
      // the box shows the name for that.
      member = 0;
    }
  }
  // Leaving the box without a change gives the same member again, so nothing is written.
  if (member != record_.ItemTemplate) {
    record_.ItemTemplate = member;
    Write();
  }
  template_->setText(Q(TemplateName(record_.ItemTemplate)));
}

void TCategoryEditor::AutoApplyClick() {
  // A click steps unchecked, checked, grayed, unchecked (the box's own cycle differs).
  const std::uint8_t value = record_.AutoApply == 0 ? 2 : record_.AutoApply == 2 ? 1 : 0;
  // The next state is worked out from the record, not from the box, because Qt has already moved
  // the box one step by the time this runs. Setting the state here overrides that step: from 0 the
  // record goes to 2, then to 1, then back to 0.
  autoApply_->setCheckState(value == 0 ? Qt::Unchecked : value == 2 ? Qt::Checked : Qt::PartiallyChecked);
  if (value == record_.AutoApply) return;
  record_.AutoApply = value;
  Write();
}

bool TCategoryEditor::eventFilter(QObject* watched, QEvent* e) {
  // Without a loaded member there is no record to store into, so the typed text is ignored.
  if (e->type() == QEvent::FocusOut && member_ != 0) {
    if (watched == forgetting_) ForgettingIndexExit();
    else if (watched == ordinal_) OrdinalExit();
    else if (watched == template_) TemplateExit();
  }
  // The event is passed on even after a commit, so that the edit box still handles its own loss of
  // focus.
  return QWidget::eventFilter(watched, e);
}

}  // namespace qv
