// The look of a window as the user sees it: no label that shows a literal "&" where a
// letter was to be underlined, no control whose "&" underlines a blank or nothing, and
// nothing wider or taller than a 1280 x 1024 screen. Each fault is one line naming the
// window, the control and its text.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>
#include <set>
#include <string>

namespace qv::test {

// A text drawn as it is (a label without a buddy, a title) shows its "&": one that stands
// for an underlined letter ("Find te&xt", "&Interval", "T&ime") is a fault, while "Q&A"
// or "R & D" is meant.
inline bool ShowsMnemonicAmpersand(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    const QChar next = text[i + 1];
    if (!next.isLetter()) continue;
    const bool afterLetter = i > 0 && text[i - 1].isLetter();
    if (!afterLetter || next.isLower()) return true;
  }
  return false;
}

// A text whose "&" marks the underlined letter (buttons, menus, tabs, labels with a
// buddy): an "&" before a blank or at the end shows nothing where a "&" was meant.
inline bool HidesAmpersand(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    if (i + 1 == text.size() || text[i + 1].isSpace()) return true;
  }
  return false;
}

inline std::string Describe(const QWidget* window) {
  return std::string(window->metaObject()->className()) + " \"" + window->windowTitle().toStdString() + "\"";
}

// Adds the faults of the window and of every control it shows.
inline void CheckWindowLooks(QWidget* window, std::set<std::string>& faults) {
  const std::string name = Describe(window);
  auto fault = [&](const QWidget* control, const QString& text, const char* what) {
    faults.insert(name + ": " + control->metaObject()->className() + " " + control->objectName().toStdString() +
                  " \"" + text.toStdString() + "\" " + what);
  };
  const QRect frame = window->frameGeometry();
  if (frame.width() > 1280 || frame.height() > 1024)
    faults.insert(name + " is " + std::to_string(frame.width()) + " x " + std::to_string(frame.height()));
  const QSize least = window->minimumSizeHint();
  if (least.width() > 1280 || least.height() > 1024)
    faults.insert(name + " needs at least " + std::to_string(least.width()) + " x " + std::to_string(least.height()));
  if (ShowsMnemonicAmpersand(window->windowTitle())) fault(window, window->windowTitle(), "shows its \"&\"");
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window)) continue;
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) continue;
    if (label->buddy() != nullptr) {
      if (HidesAmpersand(text)) fault(label, text, "hides its \"&\"");
    } else if (ShowsMnemonicAmpersand(text)) {
      fault(label, text, "shows its \"&\"");
    }
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(window) && HidesAmpersand(button->text())) fault(button, button->text(), "hides its \"&\"");
  for (QGroupBox* box : window->findChildren<QGroupBox*>())
    if (box->isVisibleTo(window) && HidesAmpersand(box->title())) fault(box, box->title(), "hides its \"&\"");
  for (QTabBar* tabs : window->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (HidesAmpersand(tabs->tabText(i))) fault(tabs, tabs->tabText(i), "hides its \"&\"");
}

}  // namespace qv::test
