// The title editor (title_editor.h).
#include "element_window/forms/title_editor.h"
#include "foundation/forms/fonts_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

QPointer<TTitleEdit>& OpenEditor() {
  static QPointer<TTitleEdit> editor;
  return editor;
}

QString ToQ(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQ(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }

}  // namespace

TTitleEdit::TTitleEdit(TElWindForm& form, std::int32_t element, const std::u16string& title)
    : QWidget(&form, Qt::Tool | Qt::WindowStaysOnTopHint), form_(form), element_(element) {
  setObjectName("TitleEdit");
  setAttribute(Qt::WA_DeleteOnClose);
  // The interface caption of the title, without a key letter's mark.
  setWindowTitle(ToQString(form.Core().CaptionText(18)).remove(QLatin1Char('&')));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel = new QWidget(this);
  panel->setObjectName("ButtonPanel");
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto addButton = [&](const char* name, const QString& text, const QString& hint, void (TTitleEdit::*click)()) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    buttons->addWidget(button);
    connect(button, &QToolButton::clicked, this, click);
  };
  addButton("Save", QStringLiteral("Save"), QStringLiteral("Save the currently edited title (Enter)"), &TTitleEdit::SaveClick);
  addButton("RestoreTitle", QStringLiteral("Restore"), QStringLiteral("Restore the previously saved title"),
            &TTitleEdit::RestoreTitleClick);
  addButton("CloseButton", QStringLiteral("Close"), QStringLiteral("Quit without saving (Esc)"),
            &TTitleEdit::CloseButtonClick);
  layout->addWidget(panel);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("TitleMemo");
  // The memo writes in the main window's font, and its height follows it.
  memo_->setFont(MainWindowQFont());
  memo_->setToolTip(QStringLiteral("New title for the current element"));
  memo_->setPlainText(ToQ(title));
  memo_->installEventFilter(this);
  // One line, without scroll bars: the line fits the memo's height with a narrow margin,
  // and a long title scrolls sideways with the cursor.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->document()->setDocumentMargin(1);
  const int height = std::abs(memo_->fontMetrics().height()) + 10;
  memo_->setFixedHeight(height);
  layout->addWidget(memo_, 1);
  connect(memo_, &QPlainTextEdit::textChanged, this, &TTitleEdit::TitleMemoChange);
  panelWidth_ = panel->sizeHint().width();
  resize(form.width() + panelWidth_, height);
  PlaceAboveWindow();
}

void TTitleEdit::PlaceAboveWindow() {
  // Just above the element window (its frame, when it is a window of its own), the button
  // panel to the left of its edge; never above or left of the screen's corner, nor past its
  // right edge.
  const QRect window = form_.isWindow() ? form_.frameGeometry()
                                        : QRect(form_.mapToGlobal(QPoint(0, 0)), form_.size());
  int ownHeight = frameGeometry().height();
  // Just shown, the editor may not know its frame yet: the window manager frames it as it
  // frames the element window, so that window's frame stands in for its own.
  int ownWidth = frameGeometry().width();
  if (isWindow() && ownHeight == height() && form_.isWindow()) {
    ownHeight += form_.frameGeometry().height() - form_.height();
    ownWidth += form_.frameGeometry().width() - form_.width();
  }
  // A window reaching past the screen's right edge: the editor ends at that edge (where the
  // window manager would push it), still just above the window.
  int left = window.left() - panelWidth_;
  if (const QScreen* screen = isWindow() ? form_.screen() : nullptr)
    left = std::min(left, screen->availableGeometry().right() + 1 - ownWidth);
  move(std::max(0, left), std::max(0, window.top() - ownHeight));
}

void TTitleEdit::Float() {
  if (!Docked()) return;
  // The dock's window lets go of the editor's focus before the editor leaves it: a focus
  // left pointing into a widget that moved to another window would outlive that widget.
  if (QWidget* focused = window()->focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  setParent(&form_, Qt::Tool | Qt::WindowStaysOnTopHint);
  resize(form_.width() + panelWidth_, height());
  PlaceAboveWindow();
  ShowActivated(*this);
  // Its frame is known once it shows.
  PlaceAboveWindow();
  memo_->setFocus();
}

void TTitleEdit::closeEvent(QCloseEvent* event) {
  // Closed by its window's own close box: the caption shows the stored title again.
  if (OpenEditor() == this) Finish();
  QWidget::closeEvent(event);
}

void TTitleEdit::TitleMemoChange() {
  const QString text = memo_->toPlainText();
  if (!text.isEmpty() && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
    form_.Core().SetCaption(FromQ(text));
}

bool TTitleEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo_ && event->type() == QEvent::ShortcutOverride) {
    // The shortcut the key makes runs at once, from here: its command can tell that the key
    // was typed in the memo.
    keyInMemo_ = true;
    QTimer::singleShot(0, this, [this] { keyInMemo_ = false; });
  }
  if (watched == memo_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SaveClick();
      return true;
    }
    if (key == Qt::Key_Escape) {
      CloseButtonClick();
      return true;
    }
    // A letter with Alt is a command's key (Alt+T asks for this very editor), never a letter
    // of the title; keys without a letter go on to the window's commands.
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !keyEvent->text().isEmpty())
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TTitleEdit::SaveClick() {
  if (OpenEditor() == this) OpenEditor() = nullptr;
  TElWind& w = form_.Core();
  RunReportedStep("Cannot save the title", [&] {
    if (w.DisplayedElement() != element_) return;
    w.SetElementTitle(OneLineWideText(FromQ(memo_->toPlainText())));
    if (const std::uint8_t c = w.TitleComponent(); c != 0 && w.Caption() != OneLineWideText(w.GetComponentText(c)))
      w.SetTitleComponent(0);
  });
  close();
  w.BringWindowToFront();
  w.SetDefaultFocus();
}

void TTitleEdit::RestoreTitleClick() { memo_->setPlainText(ToQ(form_.Core().Database().GetTitleText(element_))); }

void TTitleEdit::CloseButtonClick() {
  Finish();
  close();
  form_.Core().BringWindowToFront();
  form_.Core().SetDefaultFocus();
}

void TTitleEdit::Finish() {
  if (OpenEditor() == this) OpenEditor() = nullptr;
  TElWind& w = form_.Core();
  if (w.DisplayedElement() != 0) w.SetCaption(w.Database().GetTitleText(w.DisplayedElement()));
}

void OpenTitleEditor(TElWindForm& form, std::int32_t element, const std::u16string& title) {
  if (TTitleEdit* open = OpenEditor()) {
    // Docked, its page comes to the front of the dock.
    for (QWidget* up = open->parentWidget(); up; up = up->parentWidget())
      if (auto* pages = qobject_cast<QTabWidget*>(up))
        for (int i = 0; i < pages->count(); ++i)
          if (pages->widget(i)->isAncestorOf(open)) pages->setCurrentIndex(i);
    ShowActivated(*open);
    return;
  }
  auto* editor = new TTitleEdit(form, element, title);
  OpenEditor() = editor;
  // It takes the keyboard: the typing is the title's, not the element window's.
  ShowActivated(*editor);
  // Its frame is known once it shows.
  editor->PlaceAboveWindow();
  editor->Memo()->setFocus();
  editor->Memo()->selectAll();
}

bool TitleKeyTypedInTitleEditor() {
  TTitleEdit* open = OpenEditor();
  if (open == nullptr) return false;
  QWidget* focused = QApplication::focusWidget();
  if (!open->KeyInMemo() && (focused == nullptr || !open->isAncestorOf(focused))) return false;
  ShowActivated(*open);
  return true;
}

bool CloseTitleEditor() {
  TTitleEdit* open = OpenEditor();
  if (open == nullptr) return false;
  try {
    open->CloseButtonClick();
  } catch (const std::exception& e) {
    ReportException("Error closing the title editor", &e);
  }
  return true;
}

TTitleEdit* TitleEditor() { return OpenEditor(); }

}  // namespace qv
