// The pickers' windows: the choice dialog (a radio group), the checklist, the interval and
// date dialog with its calendar, and the text input dialog. Each shows the core's state
// (foundation/pickers.h) and is reached through the installed message boxes.
#pragma once

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "foundation/message_boxes.h"
#include "foundation/pickers.h"

namespace qv {

// "Choices": the message and one radio button per option; OK takes the selected one. An
// option's underlined letter picks it, typed alone as with Alt.
class TChoicesDlg final : public QDialog {
 public:
  TChoicesDlg(const std::string& message, const std::vector<TChoice>& choices, QWidget* parent = nullptr);
  // The chosen key after OK; 0 otherwise.
  char ChosenKey() const;
  QRadioButton* Option(int index) const { return options_.at(static_cast<std::size_t>(index)); }

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<TChoice> choices_;
  std::vector<QRadioButton*> options_;
};

// "Select": one check box per option; a key toggles the option whose caption begins with it.
class TChecksDlg final : public QDialog {
 public:
  TChecksDlg(const std::string& message, const std::vector<std::string>& captions, const std::vector<bool>& checked,
             QWidget* parent = nullptr);
  std::vector<bool> Checked() const;
  QListWidget* List() const { return list_; }

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::string> captions_;
  QListWidget* list_;
};

// "Interval [min..max]": the interval edit, the date edit and the calendar, each
// following the others.
class TGetIntervalDlg final : public QDialog {
 public:
  TGetIntervalDlg(TIntervalPicker& picker, QWidget* parent = nullptr);
  QLineEdit* IntervalEdit() const { return intervalEdit_; }
  QLineEdit* DateEdit() const { return dateEdit_; }
  QCalendarWidget* Calendar() const { return calendar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPicker();
  // Enter in an edit: a changed text is taken; an unchanged one accepts the dialog.
  void EnterInterval();
  void EnterDate();
  TIntervalPicker& picker_;
  QLineEdit* intervalEdit_;
  QLineEdit* dateEdit_;
  QCalendarWidget* calendar_;
};

// "Input text": the request and a memo; Ctrl+Enter or Alt+Enter accepts, Esc cancels, and
// closing with a changed text asks "Save changes?". The text in and out is UTF-8, with
// CR LF line breaks.
class TInputDlg final : public QDialog {
 public:
  TInputDlg(const std::string& caption, const std::string& request, const std::string& text,
            QWidget* parent = nullptr);
  std::string Text() const;
  QPlainTextEdit* Memo() const { return memo_; }

 protected:
  void accept() override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* memo_;
};

// Places a choice or checklist dialog at the remembered position (centred when 0, 0).
void PlaceAtChoicePosition(QDialog& dialog);

}  // namespace qv
