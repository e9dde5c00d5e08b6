// The program's own message box, seen from the core: the kinds of box the reporting
// routines open. The window (TMsgDialog) implements this interface and installs itself
// at start-up; tests install a recorder that answers from a script.
#pragma once

#include <string>
#include <vector>

namespace qv {

class TIntervalPicker;

// Answer codes of every question.
enum : int { idCancel = 2, idYes = 6, idNo = 7, idAll = 8 };

// One entry of a pick-one box: the key letter returned when chosen, and its caption.
struct TChoice {
  char key;
  std::string caption;
};

class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual void MsgDialogInformation(const std::string& msg) = 0;
  virtual void MsgDialogInformationAt(int left, int top, const std::string& msg) = 0;
  virtual void MsgDialogInformationLink(const std::string& msg, const std::string& link) = 0;
  virtual int MsgDialogYesNo(const std::string& msg) = 0;
  virtual int MsgDialogYesNoCancel(const std::string& msg) = 0;
  virtual int MsgDialogYesNoCancelDefaultNo(const std::string& msg) = 0;
  virtual void MsgDialogError(const std::string& msg) = 0;
  virtual void MsgDialogErrorLink(const std::string& msg, const std::string& link) = 0;
  virtual int MsgDialogFatalError(const std::string& msg) = 0;
  // The platform's standard confirmation box with Yes, No, Cancel and All.
  virtual int ConfirmYesNoCancelAll(const std::string& msg) = 0;
  // The platform's plain message box: the last resort when the own box cannot show.
  virtual void PlainMessageBox(const std::string& msg) = 0;
  // A pick-one box; the chosen key, or 0 when cancelled.
  virtual char Choices(const std::string& title, const std::vector<TChoice>& choices) = 0;
  // The one-line input box; false when cancelled. `text` comes in as the proposal.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) = 0;
  // The pickers (foundation/pickers.h); each answers "cancelled" unless a window shows it.
  // The checklist: one box per caption, `checked` in and out; false when cancelled.
  virtual bool Checklist(const std::string& message, const std::vector<std::string>& captions,
                         std::vector<bool>& checked) {
    return false;
  }
  // The interval dialog on the picker's state; false when cancelled.
  virtual bool PickInterval(TIntervalPicker& picker) { return false; }
  // The text input dialog; false when cancelled.
  virtual bool InputText(const std::string& caption, const std::string& request, std::string& text) { return false; }
};

// The installed boxes; a console fallback (answers Cancel) until a window installs its own.
TMessageBoxes& MessageBoxes();
// Installs `boxes` (not owned; nullptr restores the fallback) and returns the previous one.
TMessageBoxes* InstallMessageBoxes(TMessageBoxes* boxes);

}  // namespace qv
