// Message boxes for tests: every box shown is recorded, and questions are answered from
// a script (first scripted answer first; Cancel when the script is empty).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_boxes.h"

namespace qv::test {

struct TShownBox {
  std::string kind;  // the entry routine's name, e.g. "MsgDialogError"
  std::string text;
  std::string link;
};

class TRecordingBoxes final : public TMessageBoxes {
 public:
  TRecordingBoxes();   // installs itself
  ~TRecordingBoxes() override;  // restores the previous boxes

  std::vector<TShownBox> shown;
  std::deque<int> answers;           // answers to the questions, in order
  // An answer that presses Enter: the box's default button (Yes, or No in the boxes
  // whose default is No).
  static constexpr int kEnter = -1;
  std::deque<char> choices;          // keys chosen in pick-one boxes (0 cancels)
  std::deque<std::string> inputs;    // texts typed into input boxes, UTF-8 ("\x1b" cancels)
  std::vector<std::string> proposals;  // the texts the input boxes offered (UTF-8), in order
  std::vector<TChoice> lastChoices;  // the options of the last pick-one box
  // The pickers: each is recorded ("Checklist" with its message, "PickInterval" with the
  // picker's caption) and answered by its hook; without one it is cancelled.
  std::function<bool(std::vector<bool>& checked)> checklist;
  std::function<bool(TIntervalPicker& picker)> pickInterval;
  // Runs whenever a pick-one box shows (before it answers).
  std::function<void()> onChoices;
  // Runs whenever a question shows (before it answers).
  std::function<void()> onQuestion;
  // Runs whenever an information box shows, as the user would while it waits.
  std::function<void()> onInformation;
  // Runs whenever an error box shows (after it is recorded).
  std::function<void()> onError;
  std::deque<std::vector<bool>> checklists;  // choices made in check-list boxes (when no hook is set; none left cancels)

  // Number of boxes of the kind shown so far.
  int Count(const std::string& kind) const;
  // Text of the last box, empty when none.
  std::string LastText() const;
  // Texts of the boxes shown so far, in order: all of them, or those of one kind.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(const std::string& kind) const;

  void MsgDialogInformation(const std::string& msg) override;
  void MsgDialogInformationAt(int left, int top, const std::string& msg) override;
  void MsgDialogInformationLink(const std::string& msg, const std::string& link) override;
  int MsgDialogYesNo(const std::string& msg) override;
  int MsgDialogYesNoCancel(const std::string& msg) override;
  int MsgDialogYesNoCancelDefaultNo(const std::string& msg) override;
  void MsgDialogError(const std::string& msg) override;
  void MsgDialogErrorLink(const std::string& msg, const std::string& link) override;
  int MsgDialogFatalError(const std::string& msg) override;
  int ConfirmYesNoCancelAll(const std::string& msg) override;
  void PlainMessageBox(const std::string& msg) override;
  char Choices(const std::string& title, const std::vector<TChoice>& choices) override;
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& utf8) override;
  // The multi-line text editors opened (their captions), kept apart from `shown`; each is
  // answered by the next of `texts` (UTF-8), cancelled when none is left.
  bool InputText(const std::string& caption, const std::string& request, std::string& utf8) override;
  std::vector<std::string> textEditors;
  std::deque<std::string> texts;
  bool Checklist(const std::string& message, const std::vector<std::string>& captions,
                 std::vector<bool>& checked) override;
  bool PickInterval(TIntervalPicker& picker) override;
  // The lines and checks of the check-list boxes shown, in order.
  std::vector<std::vector<std::string>> checklistLines;
  std::vector<std::vector<bool>> checklistChecks;

 private:
  int Answer(const std::string& kind, const std::string& msg, int enter = 6);
  TMessageBoxes* previous_;
};

}  // namespace qv::test
