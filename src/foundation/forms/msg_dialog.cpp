#include "foundation/forms/msg_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "foundation/desktop.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

TMsgDialog* gOpenBox = nullptr;
// The window the centred boxes stand beside (TBoxesBeside), or nullptr.
QPointer<const QWidget> gBeside;

// A held key's repeat, where the desktop sends it as a release and a press, carries one
// time for both (milliseconds); a finger lets go and presses again far slower.
constexpr quint64 kRepeatPairSlack = 5;

const QColor kQuestionColor(215, 255, 255);
const QColor kErrorColor(255, 255, 0);
const QColor kFatalColor(255, 0, 0);
const QColor kLinkColor(0, 0, 255);

// The icons of the toolbar by their index.
QIcon ToolIcon(int index) {
  QStyle* style = QApplication::style();
  switch (index) {
    case 0: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case 1: return style->standardIcon(QStyle::SP_ArrowForward);
    case 2: return style->standardIcon(QStyle::SP_DialogHelpButton);
    case 3: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 4: return style->standardIcon(QStyle::SP_DialogCancelButton);
    case 5: return style->standardIcon(QStyle::SP_DialogNoButton);
    case 9: return style->standardIcon(QStyle::SP_DialogYesButton);
    default: return QIcon();
  }
}

QRect ScreenRect(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The offset from the middle of `area` at which the box's frame leaves the frame of
// `window` clear: none where the middle does, else straight below the window, else straight
// above it, within the screen's work area; none where neither fits.
QPoint OffsetBeside(const QWidget* box, const QRect& area, const QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return {};
  const TWindowRect frame = FrameBoundsOf(box);
  const TWindowRect other = FrameBoundsOf(window);
  const QRect beside(other.left, other.top, other.width, other.height);
  const QSize size(frame.width, frame.height);
  const QRect centred(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                      size);
  if (!centred.intersects(beside)) return {};
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : area;
  for (const int dy : {beside.bottom() + 1 - centred.top(), beside.top() - 1 - centred.bottom()})
    if (work.contains(centred.translated(0, dy))) return QPoint(0, dy);
  return {};
}

}  // namespace

TBoxesBeside::TBoxesBeside(const QWidget* window) : previous_(gBeside) { gBeside = window; }

TBoxesBeside::~TBoxesBeside() { gBeside = previous_; }

QString MessageText(const std::string& text) {
  QString shown = ScreenTextToQString(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

TMsgDialog* OpenMessageBox() { return gOpenBox; }

TMsgDialog::TMsgDialog(QWidget* parent) : QDialog(parent) {
  setFont(MainWindowQFont());
  setWindowTitle(QStringLiteral("Message"));
  setFocusPolicy(Qt::StrongFocus);
  bevel_ = new QFrame(this);
  bevel_->setFrameShape(QFrame::Panel);
  bevel_->setFrameShadow(QFrame::Sunken);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("Message"));
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label_->setWordWrap(true);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->installEventFilter(this);
  toolbar_ = new QWidget(this);
  toolbar_->setObjectName(QStringLiteral("ToolBar"));

  ok_ = AddButton("Ok", QStringLiteral("&OK"), 0, QStringLiteral("Close this message"));
  yes_ = AddButton("Yes", QStringLiteral("&Yes"), 0, QString());
  no_ = AddButton("No", QStringLiteral("&No"), 5, QString());
  all_ = AddButton("All", QStringLiteral("&All"), 9, QString());
  copy_ = AddButton("Copy", QStringLiteral("Co&py"), -1, QStringLiteral("Copy this message to the clipboard"));
  email_ = AddButton("EMailBtn", QStringLiteral("&E-Mail"), 1, QStringLiteral("E-mail this message (to anyone)"));
  report_ = AddButton("Report", QStringLiteral("&Report"), 1, QStringLiteral("Report this bug to Darrowfield Labs"));
  help_ = AddButton("Help", QStringLiteral("&Help"), 2, QStringLiteral("See help for more information"));
  info_ = AddButton("Info", QStringLiteral("&Info"), 3,
                    QStringLiteral("Look for more information at Quelvaron Website"));
  info_->setCursor(Qt::PointingHandCursor);
  cancel_ = AddButton("Cancel", QStringLiteral("&Cancel"), 4, QString());

  connect(ok_, &QToolButton::clicked, this, [this] { Close(okAnswer_ >= 0 ? okAnswer_ : answer_); });
  connect(yes_, &QToolButton::clicked, this, [this] { Close(6); });
  connect(no_, &QToolButton::clicked, this, [this] { Close(7); });
  connect(cancel_, &QToolButton::clicked, this, [this] { Close(2); });
  connect(copy_, &QToolButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(label_->text()); });
  // A mail leaves only when the user clicks for it: keys typed for the window behind (its
  // Alt+E, Alt+R) that reach the box as it appears send nothing.
  email_->installEventFilter(this);
  report_->installEventFilter(this);
  connect(email_, &QToolButton::clicked, this, [this] { MailMessage(std::string()); });
  connect(report_, &QToolButton::clicked, this, [this] { MailMessage(BugReportAddress()); });
  connect(help_, &QToolButton::clicked, this, [this] { OpenLink(); });
  connect(info_, &QToolButton::clicked, this, [this] { OpenLink(); });
}

TMsgDialog::~TMsgDialog() {
  if (gOpenBox == this) gOpenBox = previousOpen_;
}

QToolButton* TMsgDialog::AddButton(const char* name, const QString& caption, int icon, const QString& hint) {
  auto* button = new QToolButton(toolbar_);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  if (icon >= 0) button->setIcon(ToolIcon(icon));
  button->setToolButtonStyle(icon >= 0 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  // The box sees every key itself; the buttons never take the focus.
  button->setFocusPolicy(Qt::NoFocus);
  button->setVisible(false);
  return button;
}

QToolButton* TMsgDialog::Button(const char* name) const {
  return toolbar_->findChild<QToolButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TMsgDialog::ShowButtons(std::uint16_t buttons) {
  buttons_ = buttons;
  toolbarWidth_ = 0;
  const std::pair<std::uint16_t, QToolButton*> order[] = {
      {mbOk, ok_},         {mbInfo, info_},     {mbYes, yes_},       {mbNo, no_},    {mbCancel, cancel_},
      {mbCopy, copy_},     {mbEMail, email_},   {mbReport, report_}, {mbHelp, help_},
  };
  for (const auto& [bit, button] : order) {
    if (!(buttons & bit)) continue;
    button->setVisible(true);
    toolbarWidth_ += button->sizeHint().width();
  }
}

void TMsgDialog::SetDefaultButton(QToolButton* button) {
  if (defaultButton_) {
    QFont font = defaultButton_->font();
    font.setBold(false);
    defaultButton_->setFont(font);
    defaultButton_->setAutoRaise(true);
  }
  defaultButton_ = button;
  if (button && button != ok_) {
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setAutoRaise(false);
  }
}

void TMsgDialog::OpenLink() {
  if (!link_.empty()) ShellOpen(link_);
}

void TMsgDialog::MailMessage(const std::string& address) {
  QString text = label_->text();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  std::string details = FromQString(text);
  AppendMailDetails(details);
  const QString body = ToQString(details);
  const QString url = QStringLiteral("mailto:") + ToQString(address) + QStringLiteral("?body=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(body));
  const std::string address8 = FromQString(url);
  const int code = Desktop().OpenAddress(address8);
  if (code <= 32) ReportShellError(static_cast<unsigned char>(code), address8);
}

void TMsgDialog::SetMessage(const std::string& msg) { label_->setText(MessageText(msg)); }

void TMsgDialog::SetLinkMessage(const std::string& msg, const std::string& link, const std::string& clickText) {
  SetMessage(msg + "\r\n" + "\r\n" + clickText);
  link_ = link;
  QFont font = label_->font();
  font.setUnderline(true);
  label_->setFont(font);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, kLinkColor);
  label_->setPalette(palette);
  label_->setCursor(Qt::PointingHandCursor);
}

void TMsgDialog::SetColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
  setAutoFillBackground(true);
}

void TMsgDialog::SetPosition(int left, int top) {
  left_ = left;
  top_ = top;
}

void TMsgDialog::Arrange() {
  const QRect screen = ScreenRect(this);
  const int maxWidth = screen.width() - 100;
  const int maxHeight = screen.height() - 100;
  const QRect needed = QFontMetrics(label_->font())
                           .boundingRect(QRect(0, 0, maxWidth, maxHeight), Qt::AlignHCenter | Qt::TextWordWrap,
                                         label_->text());
  const int labelWidth = std::min(needed.width(), maxWidth);
  const int labelHeight = std::min(needed.height(), maxHeight);

  int toolbarHeight = 0;
  for (QToolButton* button : toolbar_->findChildren<QToolButton*>()) {
    if (button->isVisibleTo(this)) toolbarHeight = std::max(toolbarHeight, button->sizeHint().height());
  }
  const int width = std::max({labelWidth + 60, toolbarWidth_, 400});
  // The label's top, the label, a gap and the toolbar; the caption lies in the frame.
  const int height = 15 + labelHeight + 20 + toolbarHeight;
  setFixedSize(width, height);
  label_->setGeometry((width - labelWidth) / 2, 15, labelWidth, labelHeight);
  toolbar_->setGeometry(0, height - toolbarHeight, width, toolbarHeight);
  // The buttons stand together in the middle of the bar.
  int buttonsWidth = 0;
  for (QToolButton* button : {ok_, yes_, no_, all_, copy_, email_, report_, help_, info_, cancel_})
    if (button->isVisibleTo(this)) buttonsWidth += button->sizeHint().width();
  int x = std::max(0, (width - buttonsWidth) / 2);
  for (QToolButton* button : {ok_, yes_, no_, all_, copy_, email_, report_, help_, info_, cancel_}) {
    if (!button->isVisibleTo(this)) continue;
    const QSize size = button->sizeHint();
    button->setGeometry(x, 0, size.width(), toolbarHeight);
    x += size.width();
  }
  bevel_->setGeometry(0, 0, width, height - toolbarHeight);
  if (left_ == -1 && top_ == -1) {
    // Centred with the frame the desktop draws around it; beside the window it speaks of
    // where the middle would cover that.
    CentreFrameOn(this, screen, OffsetBeside(this, screen, gBeside));
    return;
  }
  const int left = left_ != -1 ? left_ : screen.x() + (screen.width() - width) / 2;
  const int top = top_ != -1 ? top_ : screen.y() + (screen.height() - height) / 2;
  move(left, top);
}

void TMsgDialog::Close(int answer) {
  answer_ = answer;
  done(answer);
}

void TMsgDialog::MoveDefault(bool right) {
  QToolButton* target = nullptr;
  if (right) {
    if (defaultButton_ == yes_) target = no_;
    else if (defaultButton_ == no_ && (buttons_ & mbCancel)) target = cancel_;
  } else {
    if (defaultButton_ == no_) target = yes_;
    else if (defaultButton_ == cancel_ && (buttons_ & mbNo)) target = no_;
    else if (defaultButton_ == cancel_ && (buttons_ & mbOk)) target = ok_;
  }
  if (target) SetDefaultButton(target);
}

bool TMsgDialog::PressButtonOfLetter(const QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
  if (modifiers != Qt::NoModifier || event->text().isEmpty()) return false;
  // Mail leaves only on a click (see the constructor): E-Mail and Report take no letter.
  for (QToolButton* button : {ok_, info_, yes_, no_, cancel_, copy_, help_}) {
    if (!button->isVisibleTo(this) || !button->isEnabled()) continue;
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    if (mnemonic.isEmpty() || mnemonic[0].key() != event->key()) continue;
    button->click();
    return true;
  }
  return false;
}

void TMsgDialog::keyPressEvent(QKeyEvent* event) { HandleKey(event, true); }

void TMsgDialog::HandleKey(QKeyEvent* event, bool own) {
  // A key held down since before the box showed (the Enter that asked for what the box
  // questions) repeats into it: only a key pressed anew answers.
  // A key held down repeats as presses marked as repeats, or as a release and a press at
  // one moment where the desktop does not mark them: neither is a new press.
  const auto released = releasedAt_.constFind(event->key());
  const bool repeatPair = event->timestamp() != 0 && released != releasedAt_.constEnd() &&
                          event->timestamp() <= released.value() + kRepeatPairSlack;
  const bool held = event->isAutoRepeat() || repeatPair;
  if (held && event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      // Esc answers as the box's Cancel does, else as its No.
      if (!escCloses_) break;
      if ((buttons_ & mbCancel) && cancel_->isVisible()) Close(2);
      else if ((buttons_ & mbNo) && no_->isVisible()) Close(7);
      else reject();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (defaultButton_) defaultButton_->click();
      break;
    case Qt::Key_Right: MoveDefault(true); break;
    case Qt::Key_Left: MoveDefault(false); break;
    default:
      // The letters answer only once the box has the keyboard: typing meant for the
      // window behind never answers it.
      if (own && PressButtonOfLetter(event)) break;
      if (own) QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TMsgDialog::showEvent(QShowEvent* event) {
  if (gOpenBox != this) previousOpen_ = gOpenBox;
  gOpenBox = this;
  releasedAt_.clear();
  Arrange();
  QDialog::showEvent(event);
  // The box takes the keyboard until it is answered: it asks the desktop for it once it
  // shows, and meanwhile no key reaches a window behind it.
  qApp->installEventFilter(this);
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    raise();
    activateWindow();
  });
}

void TMsgDialog::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  // A box opened from another box gives the reference back to it.
  if (gOpenBox == this) gOpenBox = previousOpen_;
  previousOpen_ = nullptr;
  QDialog::hideEvent(event);
}

bool TMsgDialog::HoldsKeyFor(const QObject* receiver) const {
  if (!receiver->isWidgetType()) return false;
  const QWidget* window = static_cast<const QWidget*>(receiver)->window();
  // The box's own keys, and those of what opened above it (a menu, a dialog of its own, a
  // newer box), go their way.
  for (const QWidget* w = window; w != nullptr; w = w->parentWidget())
    if (w == this) return false;
  if (gOpenBox != this || window->windowType() == Qt::Popup) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == this || !modal->isVisible();
}

void TMsgDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    if (!isActiveWindow()) SetStayOnTop(this, false);
    else if (QGuiApplication::applicationState() == Qt::ApplicationActive) SetStayOnTop(this, true);
  }
  QDialog::changeEvent(event);
}

bool TMsgDialog::eventFilter(QObject* watched, QEvent* event) {
  // The time of each key's last release: the press that follows at that moment is the
  // key's repeat (keys the program sends itself carry no time and are never repeats).
  if (event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->timestamp() != 0) releasedAt_.insert(key->key(), key->timestamp());
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
      // A key on its way to a window behind the open box: the box takes it instead (its
      // Enter, Esc and arrows answer it), and the window behind never sees it.
      if (isVisible() && HoldsKeyFor(watched)) {
        if (event->type() == QEvent::KeyPress) HandleKey(static_cast<QKeyEvent*>(event), false);
        return true;
      }
      break;
    default:
      break;
  }
  if ((watched == email_ || watched == report_) && event->type() == QEvent::Shortcut) return true;
  if (watched == label_ && event->type() == QEvent::MouseButtonRelease && !link_.empty()) {
    OpenLink();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- The entry routines -----------------------------------------------------------------

namespace {

struct TBoxKind {
  const char* caption;
  const QColor* color;  // nullptr: the window's own colour
  std::uint16_t buttons;
  const char* defaultButton;
  bool escCloses;
};

constexpr std::uint16_t kInformation = TMsgDialog::mbOk | TMsgDialog::mbCopy;

int Run(TMsgDialog& box, const TBoxKind& kind) {
  box.setWindowTitle(QString::fromLatin1(kind.caption));
  if (kind.color) box.SetColor(*kind.color);
  box.SetEscCloses(kind.escCloses);
  box.SetDefaultButton(box.Button(kind.defaultButton));
  box.ShowButtons(kind.buttons);
  ExecActivated(box);
  return box.Answer();
}

QWidget* Owner() { return DialogOwner(); }

}  // namespace

void MsgDialogInformation(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  Run(box, {"Information", nullptr, kInformation, "Ok", true});
}

void MsgDialogInformationAt(int left, int top, const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  box.SetPosition(left, top);
  Run(box, {"Information", nullptr, TMsgDialog::mbOk, "Ok", true});
}

void MsgDialogInformationLink(const std::string& msg, const std::string& link) {
  TMsgDialog box(Owner());
  box.SetLinkMessage(msg, link, "Click this text for more information on-line");
  Run(box, {"Information", nullptr, TMsgDialog::mbOk | TMsgDialog::mbInfo, "Info", true});
}

int MsgDialogYesNo(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  return Run(box, {"Question", &kQuestionColor, TMsgDialog::mbYes | TMsgDialog::mbNo, "Yes", true});
}

int MsgDialogYesNoCancel(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  return Run(box, {"Question", &kQuestionColor,
                   TMsgDialog::mbCopy | TMsgDialog::mbYes | TMsgDialog::mbNo | TMsgDialog::mbCancel, "Yes", true});
}

int MsgDialogYesNoCancelDefaultNo(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  return Run(box, {"Question", &kQuestionColor, TMsgDialog::mbYes | TMsgDialog::mbNo | TMsgDialog::mbCancel, "No",
                   true});
}

void MsgDialogError(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  Run(box, {"Error!", &kErrorColor, kInformation | TMsgDialog::mbEMail | TMsgDialog::mbReport, "Ok", true});
}

bool MsgDialogErrorOkCancel(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  constexpr int kOk = 1;
  box.SetOkAnswer(kOk);
  constexpr std::uint16_t kButtons = kInformation | TMsgDialog::mbEMail | TMsgDialog::mbReport | TMsgDialog::mbCancel;
  return Run(box, {"Error!", &kErrorColor, kButtons, "Ok", true}) == kOk;
}

void MsgDialogErrorLink(const std::string& msg, const std::string& link) {
  TMsgDialog box(Owner());
  box.SetLinkMessage(msg, link, "Click this message for more information on-line");
  Run(box, {"Error!", &kErrorColor,
            kInformation | TMsgDialog::mbEMail | TMsgDialog::mbReport | TMsgDialog::mbHelp, "Ok", true});
}

int MsgDialogFatalError(const std::string& msg) {
  TMsgDialog box(Owner());
  box.SetMessage(msg);
  QFont font = box.MessageLabel()->font();
  font.setBold(true);
  box.MessageLabel()->setFont(font);
  QPalette palette = box.MessageLabel()->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  box.MessageLabel()->setPalette(palette);
  box.Button("Yes")->setText(QStringLiteral("Continue"));
  box.Button("No")->setText(QStringLiteral("&Abort"));
  box.Button("Report")->setText(QStringLiteral("&Report this error!!!   "));
  return Run(box, {"Fatal Error!!!", &kFatalColor,
                   TMsgDialog::mbCopy | TMsgDialog::mbEMail | TMsgDialog::mbReport | TMsgDialog::mbYes |
                       TMsgDialog::mbNo,
                   "No", false});
}

}  // namespace qv
