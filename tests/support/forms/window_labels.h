// The look of a window as the user sees it: no label that shows a literal "&" where a
// letter was to be underlined, no control whose "&" underlines a blank or nothing, and
// nothing wider or taller than a 1280 x 1024 screen. Each fault is one line naming the
// window, the control and its text.
#pragma once

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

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

// Every text the window shows: its title, its labels, buttons, boxes, edit fields, and the
// rows of its lists and tables (their first 200), each with the name of its control.
struct TShownText {
  std::string control;
  QString text;
};
inline std::vector<TShownText> ShownTexts(QWidget* window) {
  std::vector<TShownText> texts{{"title", window->windowTitle()}};
  auto add = [&](const QWidget* w, const QString& text) {
    texts.push_back({std::string(w->metaObject()->className()) + " " + w->objectName().toStdString(), text});
  };
  auto shown = [window](const QWidget* w) { return w->isVisibleTo(window); };
  for (QLabel* label : window->findChildren<QLabel*>())
    if (shown(label)) add(label, label->text());
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (shown(button)) add(button, button->text());
  for (QGroupBox* box : window->findChildren<QGroupBox*>())
    if (shown(box)) add(box, box->title());
  for (QLineEdit* edit : window->findChildren<QLineEdit*>())
    if (shown(edit)) add(edit, edit->text());
  for (QTextEdit* edit : window->findChildren<QTextEdit*>())
    if (shown(edit)) add(edit, edit->toPlainText());
  for (QPlainTextEdit* edit : window->findChildren<QPlainTextEdit*>())
    if (shown(edit)) add(edit, edit->toPlainText());
  for (QComboBox* combo : window->findChildren<QComboBox*>())
    if (shown(combo))
      for (int i = 0; i < combo->count(); ++i) add(combo, combo->itemText(i));
  for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
    if (!shown(view) || !view->model()) continue;
    const QAbstractItemModel& model = *view->model();
    for (int r = 0; r < std::min(model.rowCount(), 200); ++r)
      for (int c = 0; c < model.columnCount(); ++c) add(view, model.data(model.index(r, c)).toString());
  }
  return texts;
}

// A text read with the wrong code page or squeezed into one: UTF-8 bytes shown as
// Windows-1252 letters ("Ã§", "â€“", "æ—¥"), the replacement character, or markup.
inline bool LooksGarbled(const QString& text) {
  // What Windows-1252 makes of the bytes 0x80 .. 0xBF that follow a UTF-8 lead byte.
  const QString following = QString::fromUtf8(
      "\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d\u2018\u2019\u201c"
      "\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178");
  auto continuation = [&](QChar c) { return (c.unicode() >= 0xa0 && c.unicode() <= 0xbf) || following.contains(c); };
  for (int i = 0; i + 1 < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Lead bytes of two-, three- and four-byte letters, as Windows-1252 shows them.
    if (c >= 0xc2 && c <= 0xf4 && continuation(text[i + 1])) return true;
  }
  return text.contains(QChar(0xfffd)) || text.contains(QLatin1String("<html"), Qt::CaseInsensitive) ||
         text.contains(QLatin1String("<body"), Qt::CaseInsensitive);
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
