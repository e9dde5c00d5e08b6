// The program's own message box, seen from the core: the kinds of box the reporting
// routines open. The window (TMsgDialog) implements this interface and installs itself
// at start-up; tests install a recorder that answers from a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TIntervalPicker;

// Answer codes of every question.
enum : int { idCancel = 2, idYes = 6, idNo = 7, idAll = 8 };

// The 8-bit form of the text an input box takes as its proposal and gives back. Each
// caller names the form its destination stores: UTF-8 for names, titles, paths, numbers
// and every other text the program keeps as UTF-8; the Windows code page (1252) only
// where a stored format holds nothing else.
enum class TTextForm { Utf8, CodePage };

// One entry of a pick-one box: the key letter returned when chosen, and its caption
// (shown as messages are: UTF-8 when it is well-formed UTF-8, else the code page). The
// box starts on the preselected entry, on the first when none is.
struct TChoice {
  char key;
  std::string caption;
  bool preselected = false;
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
  // The one-line input box; false when cancelled. `text` comes in as the proposal and
  // goes out as typed, both in `form`. A code-page text is offered and given as UTF-8 to
  // the box; when the user types letters the code page lacks, a message names them and
  // the box asks again with the typed text, so nothing typed is stored as "?".
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text, TTextForm form);
  // The box itself: the proposal in, the typed text out, both UTF-8.
  virtual bool InputLine(const std::string& caption, const std::string& prompt, std::string& utf8) = 0;
  // The pickers (foundation/pickers.h); each answers "cancelled" unless a window shows it.
  // The checklist: one box per caption (shown as the captions of a pick-one box),
  // `checked` in and out; false when cancelled.
  virtual bool Checklist(const std::string& message, const std::vector<std::string>& captions,
                         std::vector<bool>& checked) {
    return false;
  }
  // The interval dialog on the picker's state; false when cancelled.
  virtual bool PickInterval(TIntervalPicker& picker) { return false; }
  // The text input dialog; false when cancelled. The text in and out is UTF-8 (the
  // forms are chosen by the pickers' InputText).
  virtual bool InputText(const std::string& caption, const std::string& request, std::string& utf8) { return false; }
};

// The characters of a UTF-8 text that the Windows code page cannot hold, each once, in
// the order of their first use, separated by blanks (the first 40); empty when the code
// page holds the whole text.
std::string LettersBeyondCodePage(const std::string& utf8);
// True when the Windows code page holds the whole UTF-8 text; otherwise an error box
// names the letters it lacks (the text is not to be stored then).
bool CodePageKeeps(const std::string& utf8);
// Asks for a text of `form` through `ask`, which shows the box on UTF-8 texts; a code-page
// text with letters the code page lacks is refused with a message naming them, and
// asked again. False when cancelled.
bool AskTextOfForm(std::string& text, TTextForm form, const std::function<bool(std::string& utf8)>& ask);

// The installed boxes; a console fallback (answers Cancel) until a window installs its own.
TMessageBoxes& MessageBoxes();
// Installs `boxes` (not owned; nullptr restores the fallback) and returns the previous one.
TMessageBoxes* InstallMessageBoxes(TMessageBoxes* boxes);

}  // namespace qv
