/*
 * Builds four modal dialogs: one choice out of several, a checklist, an interval with its date,
 * and a multi-line text. The constructors fill the widgets from the caller's values, and key
 * handlers or event filters catch keys before the widgets use them for themselves. The choice, the
 * ticks and the text are read back from the dialog, while the interval dialog writes into the
 * caller's picker as the user edits. The choice and checklist dialogs share one remembered
 * position, read by PlaceAtChoicePosition and stored by their done(). The text dialog keeps its
 * own placement under the name "Text Input".
 */
#include "foundation/forms/picker_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/dates.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The calendar date of a date-time and back.
QDate ToQDate(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return QDate(y, m, d);
}

// Only year, month and day go in, so a time of day that ToQDate dropped does not come back.
TDateTime FromQDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

// Hands both buttons back through the reference parameters, so a caller can change their wiring,
// as the interval dialog does with OK. The dialog owns the buttons; the row belongs to nobody
// until the caller adds it to a layout.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, const QString& okText,
                         const QString& cancelText) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and pushes both buttons to the right edge.
  row->addStretch();
  ok = new QPushButton(okText, dialog);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setDefault(true);
  cancel = new QPushButton(cancelText, dialog);
  cancel->setObjectName(QStringLiteral("Cancel"));
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

QLabel* MessageLabel(const std::string& message, QWidget* parent) {
  auto* label = new QLabel(MessageText(message), parent);
  label->setObjectName(QStringLiteral("Message"));
  label->setWordWrap(true);
  return label;
}

// Centres the dialog, frame included, on the primary screen's free area.
void CentreOnScreen(QWidget& dialog) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the dialog stays where it is.
  if (!screen) return;
  CentreFrameOn(&dialog, screen->availableGeometry());
}

// Centres the dialog again as it shows: its layout has then given it its final height.
class TCentreOnShow final : public QObject {
 public:
  // The dialog is the parent, so the filter is freed with it even if the dialog is never shown.
  explicit TCentreOnShow(QWidget& dialog) : QObject(&dialog) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      CentreOnScreen(*static_cast<QWidget*>(watched));
      // It acts once: a later show must not pull back a dialog the user has moved. deleteLater is
      // needed because the object is still inside its own eventFilter.
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

// Call it last in a constructor: adjustSize measures the layout as it is at that moment.
void PlaceAtChoicePosition(QDialog& dialog) {
  dialog.adjustSize();
  const TDialogPosition p = ChoicePosition();
  // 0, 0 stands for "nothing remembered", so a dialog left exactly there is centred next time,
  // whereas 0, 40 is used as it is.
  if (p.left != 0 || p.top != 0) {
    dialog.move(p.left, p.top);
  } else {
    CentreOnScreen(dialog);
    dialog.installEventFilter(new TCentreOnShow(dialog));
  }
  SetStayOnTop(&dialog, true);
}

// ---- Choices -------------------------------------------------------------------------------------

TChoicesDlg::TChoicesDlg(const std::string& message, const std::vector<TChoice>& choices, QWidget* parent)
    : QDialog(parent), choices_(choices) {
  setObjectName(QStringLiteral("ChoicesDlg"));
  setWindowTitle(ScreenTextToQString(ChoicesCaption()));
  auto* layout = new QVBoxLayout(this);
  if (!message.empty()) layout->addWidget(MessageLabel(message, this));
  auto* group = new QGroupBox(QStringLiteral("Select one of the following:"), this);
  group->setObjectName(QStringLiteral("RadioGroup"));
  auto* options = new QVBoxLayout(group);
  // options_ and choices_ run in step: ChosenKey finds the key of a button by its index, so both
  // must keep the same order and length.
  for (const TChoice& choice : choices_) {
    auto* option = new QRadioButton(ScreenTextToQString(choice.caption), group);
    option->setObjectName(QString(QLatin1Char(choice.key)));
    options->addWidget(option);
    options_.push_back(option);
  }
  // The group is 19 pixels an entry and 50 more (its title and margins).
  options->setSpacing(0);
  // Three choices give 3 * 19 + 50 = 107 pixels.
  group->setFixedHeight(static_cast<int>(choices_.size()) * 19 + 50);
  layout->addWidget(group);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  layout->addLayout(OkCancelRow(this, ok, cancel, QStringLiteral("OK"), QStringLiteral("Cancel")));
  if (!options_.empty()) {
    std::size_t start = 0;
    // The last preselected entry wins: with the flags no, yes, yes the start is 2. With none
    // marked it stays 0, so one option is checked from the beginning.
    for (std::size_t i = 0; i < choices_.size(); ++i)
      if (choices_[i].preselected) start = i;
    options_[start]->setChecked(true);
    options_[start]->setFocus();
  }
  PlaceAtChoicePosition(*this);
}

char TChoicesDlg::ChosenKey() const {
  // A radio button stays checked after Cancel too, so the result has to be tested before the
  // buttons.
  if (result() != QDialog::Accepted) return 0;
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i]->isChecked()) return choices_[i].key;
  return 0;
}

// QDialog's accept and reject both end here, so the position is remembered however the dialog
// closes. x() and y() count the window frame, as move() does, so reopening puts it in the same
// place.
void TChoicesDlg::done(int result) {
  SetChoicePosition({x(), y()});
  QDialog::done(result);
}

void TChoicesDlg::keyPressEvent(QKeyEvent* event) {
  // A letter typed without Ctrl, Alt or Meta picks the option it underlines, as Alt+letter
  // does; where several options share the letter, each press picks the next of them.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const int count = static_cast<int>(options_.size());
  if (modifiers == Qt::NoModifier && !event->text().isEmpty() && count > 0) {
    int from = 0;
    for (int i = 0; i < count; ++i)
      if (options_[static_cast<std::size_t>(i)] == focusWidget()) from = i + 1;
    for (int step = 0; step < count; ++step) {
      // The search starts after the focused option and wraps round. If options 0 and 2 of three
      // share a letter and 0 has the focus, from is 1 and the order is 1, 2, 0, which picks 2; the
      // next press has from 3, and (3 + 0) % 3 picks 0.
      QRadioButton* option = options_[static_cast<std::size_t>((from + step) % count)];
      const QKeySequence mnemonic = QKeySequence::mnemonic(option->text());
      // The mnemonic is Alt+letter, so only its key part is compared. The empty test must come
      // first, because a caption without an underlined letter has no element 0.
      if (mnemonic.isEmpty() || mnemonic[0].key() != event->key() || !option->isEnabled()) continue;
      option->setChecked(true);
      option->setFocus(Qt::ShortcutFocusReason);
      event->accept();
      return;
    }
  }
  // Keys that match no option, Enter and Esc among them, keep their usual dialog meaning.
  QDialog::keyPressEvent(event);
}

// ---- Checklist -----------------------------------------------------------------------------------

TChecksDlg::TChecksDlg(const std::string& message, const std::vector<std::string>& captions,
                       const std::vector<bool>& checked, QWidget* parent)
    : QDialog(parent), captions_(captions) {
  setObjectName(QStringLiteral("ChecksDlg"));
  setWindowTitle(QStringLiteral("Select"));
  auto* layout = new QVBoxLayout(this);
  QLabel* label = MessageLabel(message, this);
  layout->addWidget(label);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("CheckList"));
  // A marked letter in the message takes the keyboard to the list, as a caption's does.
  label->setBuddy(list_);
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    // Giving the list as parent appends the item, so row i is captions_[i]; eventFilter relies on
    // this.
    auto* item = new QListWidgetItem(ScreenTextToQString(captions_[i]), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // checked may be shorter than the captions; entries past its end start unticked.
    item->setCheckState(i < checked.size() && checked[i] ? Qt::Checked : Qt::Unchecked);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  list_->installEventFilter(this);
  // Every caption shows whole, and the list is as tall as its entries: an item height each
  // and 5 more (as far as the screen allows).
  const int itemHeight = list_->count() > 0 ? list_->sizeHintForRow(0) : list_->fontMetrics().height();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() * 3 / 4 : QSize(1024, 768);
  list_->setMinimumWidth(std::min(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 8, room.width()));
  // Ten entries of 17 pixels give 10 * 17 + 5 = 175. A free area 1080 pixels high caps the list at
  // 810, and a longer list scrolls.
  list_->setFixedHeight(std::min(list_->count() * itemHeight + 5, room.height()));
  layout->addWidget(list_);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  layout->addLayout(OkCancelRow(this, ok, cancel, QStringLiteral("OK"), QStringLiteral("Cancel")));
  PlaceAtChoicePosition(*this);
}

// Reads the ticks as they stand without looking at result(), so the caller must test for OK
// itself.
std::vector<bool> TChecksDlg::Checked() const {
  std::vector<bool> checked;
  for (int i = 0; i < list_->count(); ++i) checked.push_back(list_->item(i)->checkState() == Qt::Checked);
  return checked;
}

// Sits in front of the list, whose own keyboard search would otherwise take letters and digits.
// Those are consumed even when no caption matches; other keys, such as the arrows and Space, go on
// to the list.
bool TChecksDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // The limit of 256 keeps the conversion to a single Latin-1 byte below free of loss.
    if (text.size() == 1 && text.at(0).isLetterOrNumber() && text.at(0).unicode() < 256) {
      const int index = ChecklistKeyIndex(captions_, static_cast<char>(text.at(0).toLatin1()));
      if (index >= 0) {
        QListWidgetItem* item = list_->item(index);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        list_->setCurrentRow(index);
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TChecksDlg::done(int result) {
  SetChoicePosition({x(), y()});
  QDialog::done(result);
}

// ---- Interval --------------------------------------------------------------------------------------

TGetIntervalDlg::TGetIntervalDlg(TIntervalPicker& picker, QWidget* parent) : QDialog(parent), picker_(picker) {
  // The picker is held by reference and changed during editing, so it must outlive the dialog, and
  // the caller needs the dialog's result to know whether the values were confirmed.
  setObjectName(QStringLiteral("GetIntervalDlg"));
  setWindowTitle(ToQString(picker_.Caption()));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  intervalEdit_ = new QLineEdit(this);
  intervalEdit_->setObjectName(QStringLiteral("IntervalEdit"));
  intervalEdit_->setToolTip(QStringLiteral("Interval in days (from now till the selected date)"));
  dateEdit_ = new QLineEdit(this);
  dateEdit_->setObjectName(QStringLiteral("DateEdit"));
  dateEdit_->setToolTip(QStringLiteral("Selected date (determined by the length of the interval)"));
  form->addRow(QStringLiteral("&Interval"), intervalEdit_);
  form->addRow(QStringLiteral("&Date"), dateEdit_);
  layout->addLayout(form);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName(QStringLiteral("Calendar"));
  calendar_->setToolTip(dateEdit_->toolTip());
  calendar_->setDateRange(ToQDate(picker_.MinDate()), ToQDate(picker_.MaxDate()));
  layout->addWidget(calendar_);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  layout->addLayout(OkCancelRow(this, ok, cancel, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
  // With no default or auto-default button, Enter outside the two edits does not press OK or
  // Cancel.
  ok->setDefault(false);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  ok->setToolTip(QStringLiteral("Accept the currently selected interval"));
  cancel->setToolTip(QStringLiteral("Cancel the selection"));
  // OK takes the interval edit's text first.
  disconnect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (intervalEdit_->isModified()) picker_.TakeIntervalText(FromQString(intervalEdit_->text()));
    accept();
  });
  // The clicked signal comes from the user's mouse, not from setSelectedDate, so ShowPicker can
  // set the day without coming back here.
  connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& date) {
    picker_.TakeDate(FromQDate(date));
    ShowPicker();
  });
  // The date follows the interval as it is typed, so that the date shows before Enter
  // and one Enter takes the interval.
  connect(intervalEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Only the date and the calendar are refreshed. Rewriting the interval edit would move the
    // cursor during typing and clear the modified flag that EnterInterval and OK depend on.
    if (!picker_.TakeIntervalText(FromQString(text))) return;
    dateEdit_->setText(ScreenTextToQString(picker_.DateText()));
    dateEdit_->setModified(false);
    calendar_->setSelectedDate(ToQDate(picker_.Date()));
  });
  intervalEdit_->installEventFilter(this);
  dateEdit_->installEventFilter(this);
  ShowPicker();
  QLineEdit* active = picker_.DateActive() ? dateEdit_ : intervalEdit_;
  active->setFocus();
  active->selectAll();
}

// Copies the picker's state into all three widgets and marks both edits as unmodified, which lets
// the next Enter accept. setText does not emit textEdited, so the typing handler is not triggered.
void TGetIntervalDlg::ShowPicker() {
  intervalEdit_->setText(ToQString(picker_.IntervalText()));
  intervalEdit_->setModified(false);
  dateEdit_->setText(ScreenTextToQString(picker_.DateText()));
  dateEdit_->setModified(false);
  calendar_->setSelectedDate(ToQDate(picker_.Date()));
}

void TGetIntervalDlg::EnterInterval() {
  // A typed interval already shows its date (and the calendar its day): Enter takes it.
  // One that is no number, or that the limits or the rounding change, is shown as it is
  // taken first, and the next Enter takes that.
  if (intervalEdit_->isModified()) {
    const std::string typed = FromQString(intervalEdit_->text());
    // The texts are compared as strings: if the picker writes 30 for a typed 030, the first Enter
    // shows 30 and the second accepts.
    if (!picker_.TakeIntervalText(typed) || picker_.IntervalText() != typed) {
      ShowPicker();
      return;
    }
  }
  accept();
}

void TGetIntervalDlg::EnterDate() {
  if (!dateEdit_->isModified()) {
    accept();
    return;
  }
  // The edit is refilled whatever became of the text, so a typed date always needs a second Enter,
  // and the user sees what the picker holds before confirming it.
  picker_.TakeDateText(ScreenTextFromQString(dateEdit_->text()));
  ShowPicker();
}

bool TGetIntervalDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == intervalEdit_) EnterInterval();
      else if (watched == dateEdit_) EnterDate();
      // Enter is consumed here so that the dialog does not act on it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Text input ----------------------------------------------------------------------------------

TInputDlg::TInputDlg(const std::string& caption, const std::string& request, const std::string& text, QWidget* parent)
    : QDialog(parent) {
  setFont(MainWindowQFont());
  setObjectName(QStringLiteral("InputDlg"));
  setWindowTitle(ScreenTextToQString(caption));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // Flat push buttons: they show their underlined letter and answer Alt+letter, also
  // while the memo has the keyboard.
  const auto button = [&](const char* name, const char* text, const char* hint) {
    auto* b = new QPushButton(QString::fromLatin1(text), bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setFlat(true);
    b->setAutoDefault(false);
    // A click on a button leaves the keyboard in the memo.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
  };
  connect(button("OK", "&OK", "Accept (Alt+Enter)"), &QPushButton::clicked, this, &TInputDlg::accept);
  connect(button("Cancel", "&Cancel", "Cancel changes (Esc)"), &QPushButton::clicked, this, &TInputDlg::reject);
  layout->addWidget(bar);
  auto* label = MessageLabel(request, this);
  label->setObjectName(QStringLiteral("Request"));
  layout->addWidget(label);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo"));
  // The memo works with bare line feeds; Text() puts the carriage returns back.
  memo_->setPlainText(Utf8ToQString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // From here on the modified flag means a change by the user, which is what reject() asks about.
  memo_->document()->setModified(false);
  memo_->installEventFilter(this);
  layout->addWidget(memo_);
  // The name must match the one that accept() and reject() save under.
  RestoreWindow(this, "Text Input");
  memo_->setFocus();
}

std::string TInputDlg::Text() const {
  QString text = memo_->toPlainText();
  // Each line break becomes CR LF, so a text that came in with bare line feeds goes out with CR LF
  // too.
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return Utf8FromQString(text);
}

void TInputDlg::reject() {
  // Any way of closing but OK asks first when the text was changed.
  int answer = idNo;
  // An unchanged text keeps the answer at No and closes without a question.
  if (memo_->document()->isModified()) answer = AskYesNoCancel("Save changes?");
  // Cancel returns before anything is saved or closed, so the dialog stays open with its text.
  if (answer == idCancel) return;
  SaveWindowPlacement(this, "Text Input");
  // Yes ends the dialog as OK would. The base accept is called directly because the placement has
  // already been saved.
  if (answer == idYes)
    QDialog::accept();
  else
    QDialog::reject();
}

void TInputDlg::accept() {
  SaveWindowPlacement(this, "Text Input");
  QDialog::accept();
}

// The memo has the keyboard, so the closing keys are caught before it sees them. Enter without
// Ctrl or Alt passes through and remains a line break.
bool TInputDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      accept();
      return true;
    }
    // The buttons' underlined letters: the memo would take Alt+letter as a letter typed.
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && (key->key() == Qt::Key_O || key->key() == Qt::Key_C)) {
      // O and C repeat the underlined letters of the two captions; a changed caption needs its key
      // changed here too.
      if (key->key() == Qt::Key_O)
        accept();
      else
        reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv
