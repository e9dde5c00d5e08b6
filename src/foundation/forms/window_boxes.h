// The message boxes of the windows: the program's own message box for the reports and
// questions, the platform's standard boxes for the rest. Installed at start-up.
#pragma once

#include "foundation/message_boxes.h"

namespace qv {

class TWindowMessageBoxes final : public TMessageBoxes {
 public:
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
  bool Checklist(const std::string& message, const std::vector<std::string>& captions,
                 std::vector<bool>& checked) override;
  bool PickInterval(TIntervalPicker& picker) override;
  bool InputText(const std::string& caption, const std::string& request, std::string& utf8) override;
};

// Makes the reports and questions open the windows' boxes (and the last resort of the
// reports the platform's error box); returns the previous boxes.
TMessageBoxes* InstallWindowMessageBoxes();

}  // namespace qv
