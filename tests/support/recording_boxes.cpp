/*
 * Stands in for the program's message boxes from construction to destruction. Each call first
 * records what it was asked, then may run a hook, and then takes the front entry of the script for
 * its kind of box, so a script is used up in call order. Questions share one script through
 * Answer, while pick-one, input, text editor and check-list boxes have their own. An empty script
 * gives the cancelling result.
 */
#include "support/recording_boxes.h"

#include "foundation/pickers.h"

namespace qv::test {

TRecordingBoxes::TRecordingBoxes() { previous_ = InstallMessageBoxes(this); }
// Objects that overlap must end in reverse order of creation, because each puts back the boxes it
// found when it was made.
TRecordingBoxes::~TRecordingBoxes() { InstallMessageBoxes(previous_); }

int TRecordingBoxes::Count(const std::string& kind) const {
  int n = 0;
  for (const auto& box : shown) n += box.kind == kind;
  return n;
}

std::string TRecordingBoxes::LastText() const { return shown.empty() ? std::string() : shown.back().text; }

std::vector<std::string> TRecordingBoxes::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : shown) texts.push_back(box.text);
  return texts;
}

std::vector<std::string> TRecordingBoxes::Texts(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const auto& box : shown)
    if (box.kind == kind) texts.push_back(box.text);
  return texts;
}

// The box is recorded before the hook runs and the script is read after it, so the hook can
// inspect the question and still push its answer. With kEnter at the front,
// MsgDialogYesNoCancelDefaultNo returns idNo, the value it passes as enter, while MsgDialogYesNo
// returns the default 6.
int TRecordingBoxes::Answer(const std::string& kind, const std::string& msg, int enter) {
  shown.push_back({kind, msg, {}});
  if (onQuestion) onQuestion();
  if (answers.empty()) return idCancel;
  const int answer = answers.front();
  answers.pop_front();
  return answer == kEnter ? enter : answer;
}

void TRecordingBoxes::MsgDialogInformation(const std::string& msg) {
  shown.push_back({"MsgDialogInformation", msg, {}});
  if (onInformation) onInformation();
}
void TRecordingBoxes::MsgDialogInformationAt(int, int, const std::string& msg) {
  shown.push_back({"MsgDialogInformationAt", msg, {}});
}
void TRecordingBoxes::MsgDialogInformationLink(const std::string& msg, const std::string& link) {
  shown.push_back({"MsgDialogInformationLink", msg, link});
}
int TRecordingBoxes::MsgDialogYesNo(const std::string& msg) { return Answer("MsgDialogYesNo", msg); }
int TRecordingBoxes::MsgDialogYesNoCancel(const std::string& msg) { return Answer("MsgDialogYesNoCancel", msg); }
int TRecordingBoxes::MsgDialogYesNoCancelDefaultNo(const std::string& msg) {
  return Answer("MsgDialogYesNoCancelDefaultNo", msg, idNo);
}
void TRecordingBoxes::MsgDialogError(const std::string& msg) {
  shown.push_back({"MsgDialogError", msg, {}});
  if (onError) onError();
}
void TRecordingBoxes::MsgDialogErrorLink(const std::string& msg, const std::string& link) {
  shown.push_back({"MsgDialogErrorLink", msg, link});
}
int TRecordingBoxes::MsgDialogFatalError(const std::string& msg) { return Answer("MsgDialogFatalError", msg); }
int TRecordingBoxes::ConfirmYesNoCancelAll(const std::string& msg) { return Answer("ConfirmYesNoCancelAll", msg); }
void TRecordingBoxes::PlainMessageBox(const std::string& msg) { shown.push_back({"PlainMessageBox", msg, {}}); }

char TRecordingBoxes::Choices(const std::string& title, const std::vector<TChoice>& options) {
  // A pick-one box keeps its caption where an input box keeps its own.
  shown.push_back({"Choices", title, ChoicesCaption()});
  // Stored before the hook, which can look through the options and push the key to choose.
  lastChoices = options;
  if (onChoices) onChoices();
  if (choices.empty()) return 0;
  const char key = choices.front();
  choices.pop_front();
  return key;
}

bool TRecordingBoxes::InputLine(const std::string& caption, const std::string& prompt, std::string& text) {
  // The kind is "InputQuery", not the method's name, so Count and Texts must be asked for that;
  // the caption goes into the link field.
  shown.push_back({"InputQuery", prompt, caption});
  proposals.push_back(text);
  if (inputs.empty()) return false;
  std::string typed = inputs.front();
  inputs.pop_front();
  // The cancelling entry is used up like any other, and the caller's text stays as it was.
  if (typed == "\x1b") return false;
  text = typed;
  return true;
}

bool TRecordingBoxes::InputText(const std::string& caption, const std::string&, std::string& text) {
  textEditors.push_back(caption);
  if (texts.empty()) return false;
  text = texts.front();
  texts.pop_front();
  return true;
}

bool TRecordingBoxes::Checklist(const std::string& message, const std::vector<std::string>& captions,
                                std::vector<bool>& checked) {
  shown.push_back({"Checklist", message, {}});
  checklistLines.push_back(captions);
  // Copied before the hook or the script changes the checks, so this keeps the state the caller
  // offered.
  checklistChecks.push_back(checked);
  // A hook takes precedence and leaves the scripted checklists unused.
  if (checklist) return checklist(checked);
  if (checklists.empty()) return false;
  checked = checklists.front();
  checklists.pop_front();
  return true;
}

bool TRecordingBoxes::PickInterval(TIntervalPicker& picker) {
  shown.push_back({"PickInterval", picker.Caption(), {}});
  // An unset hook tests false, which cancels instead of throwing on the call.
  return pickInterval && pickInterval(picker);
}

}  // namespace qv::test
