#include "statistics/forms/element_parameters_dlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "statistics/element_data.h"

namespace qv {

namespace {

QLineEdit* Field(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

TElementPars::TElementPars(TDatabase& db, std::int32_t element, TElementParametersWindow window, QWidget* parent)
    : QDialog(parent), model_(db, element), window_(std::move(window)) {
  setObjectName(QStringLiteral("ElementPars"));
  setWindowTitle(QStringLiteral("Element parameters"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  if (window_.showHistory) {
    QAction* history = bar->addAction(QStringLiteral("&History"), this, [this] { window_.showHistory(model_.Element()); });
    history->setObjectName(QStringLiteral("History"));
    history->setToolTip(QStringLiteral("View the history of repetitions for this element"));
  }
  QAction* difficulty =
      bar->addAction(QStringLiteral("Difficulty"), this, [this, &db] { ReportWarning(ElementDifficultyText(db, model_.Element())); });
  difficulty->setObjectName(QStringLiteral("Difficulty"));
  difficulty->setToolTip(QStringLiteral("Display estimation fo element's difficulty"));
  QAction* ok = bar->addAction(QStringLiteral("OK"), this, &QDialog::accept);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setToolTip(QStringLiteral("Accept changes to element parameters"));
  QAction* cancel = bar->addAction(QStringLiteral("Cancel"), this, &QDialog::reject);
  cancel->setObjectName(QStringLiteral("Cancel"));
  cancel->setToolTip(QStringLiteral("Close the dialog and discard the changes"));
  layout->addWidget(bar);

  auto* pages = new QTabWidget(this);
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("ElementPage"));
  auto* form = new QFormLayout(page);
  title_ = Field(page, "TitleEdit");
  title_->setText(QString::fromStdU16String(model_.Title()));
  title_->setToolTip(title_->text());
  form->addRow(QStringLiteral("&Title"), title_);
  auto* intervalRow = new QHBoxLayout;
  interval_ = Field(page, "IntervalEdit");
  interval_->setReadOnly(true);
  next_ = Field(page, "NextRepEdit");
  next_->setReadOnly(true);
  intervalBtn_ = new QToolButton(page);
  intervalBtn_->setObjectName(QStringLiteral("IntervalBtn"));
  intervalBtn_->setText(QStringLiteral("..."));
  intervalBtn_->setToolTip(QStringLiteral("Choose the next repetition"));
  intervalRow->addWidget(interval_);
  intervalRow->addWidget(next_);
  intervalRow->addWidget(intervalBtn_);
  form->addRow(QStringLiteral("&Interval"), intervalRow);
  priority_ = Field(page, "PriorityEdit");
  form->addRow(QStringLiteral("&Priority"), priority_);
  ordinal_ = Field(page, "Ordinal");
  form->addRow(QStringLiteral("&Ordinal"), ordinal_);
  forgettingIndex_ = Field(page, "FI");
  form->addRow(QStringLiteral("&Forgetting index"), forgettingIndex_);
  aFactor_ = Field(page, "AF");
  form->addRow(QStringLiteral("&A-Factor"), aFactor_);
  auto* typeBox = new QGroupBox(QStringLiteral("Element type"), page);
  typeBox->setObjectName(QStringLiteral("ETypeGroup"));
  auto* typeLayout = new QHBoxLayout(typeBox);
  types_ = new QButtonGroup(this);
  const char* typeNames[3] = {"Topic", "Item", "Task"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(typeNames[i]), typeBox);
    b->setObjectName(QString::fromLatin1(typeNames[i]));
    types_->addButton(b, i);
    typeLayout->addWidget(b);
  }
  form->addRow(typeBox);
  comment_ = new QPlainTextEdit(page);
  comment_->setObjectName(QStringLiteral("Comment"));
  comment_->setToolTip(QStringLiteral("Comment associated with the element (Ctrl+Enter for new line)"));
  comment_->setPlainText(QString::fromStdU16String(model_.Comment()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  comment_->installEventFilter(this);
  form->addRow(QStringLiteral("&Comment"), comment_);
  pages->addTab(page, QStringLiteral("Item/Topic"));
  layout->addWidget(pages);

  interval_->setText(ToQString(model_.IntervalText()));
  next_->setText(ToQString(model_.NextRepetitionText()));
  priority_->setText(ToQString(model_.PriorityText()));
  aFactor_->setText(ToQString(model_.AFactorText()));
  aFactor_->setReadOnly(model_.AFactorReadOnly());
  forgettingIndex_->setText(ToQString(model_.ForgettingIndexText()));
  ordinal_->setText(ToQString(model_.OrdinalText()));
  types_->button(model_.Type())->setChecked(true);
  setWindowTitle(ToQString(model_.Caption()));
  for (QLineEdit* edit : {title_, priority_, aFactor_, forgettingIndex_, ordinal_}) {
    edit->setModified(false);
    edit->installEventFilter(this);
  }
  comment_->document()->setModified(false);

  connect(intervalBtn_, &QToolButton::clicked, this, [this] { PickNextRepetition(); });
  connect(types_, &QButtonGroup::idClicked, this, [this](int id) {
    if (loading_) return;
    std::string text = FromQString(aFactor_->text());
    if (!model_.ChangeType(static_cast<std::uint8_t>(id), text)) return;
    aFactor_->setText(ToQString(text));
    aFactor_->setModified(false);
    aFactor_->setReadOnly(id == 1);
    if (id == 1) forgettingIndex_->setFocus();
    else aFactor_->setFocus();
  });
  (model_.Type() == 0 ? aFactor_ : ordinal_)->setFocus();
  loading_ = false;
}

void TElementPars::PickNextRepetition() {
  if (!model_.PickNextRepetition()) return;
  interval_->setText(ToQString(model_.IntervalText()));
  next_->setText(ToQString(model_.NextRepetitionText()));
  priority_->setFocus();
}

void TElementPars::accept() {
  TElementParameterEdits edits;
  edits.title = title_->text().toStdU16String();
  edits.comment = comment_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdU16String();
  edits.priority = FromQString(priority_->text());
  edits.aFactor = FromQString(aFactor_->text());
  edits.forgettingIndex = FromQString(forgettingIndex_->text());
  edits.ordinal = FromQString(ordinal_->text());
  edits.titleModified = title_->isModified();
  edits.commentModified = comment_->document()->isModified();
  edits.priorityModified = priority_->isModified();
  edits.aFactorModified = aFactor_->isModified();
  edits.forgettingIndexModified = forgettingIndex_->isModified();
  edits.ordinalModified = ordinal_->isModified();
  if (!model_.Accept(edits, window_)) {
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

bool TElementPars::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == comment_) {
      if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        comment_->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      accept();
      return true;
    }
    if (enter && qobject_cast<QLineEdit*>(watched)) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool ShowElementParametersDialog(TDatabase& db, std::int32_t element, const TElementParametersWindow& window) {
  TElementPars dialog(db, element, window, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qv
