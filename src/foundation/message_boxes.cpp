#include "foundation/message_boxes.h"

#include <cstdio>

namespace qv {

namespace {

// Until a window installs the real boxes (and in tools without a display), messages go
// to the standard error stream and every question is answered Cancel.
class TConsoleBoxes final : public TMessageBoxes {
 public:
  void MsgDialogInformation(const std::string& msg) override { Print("Information", msg); }
  void MsgDialogInformationAt(int, int, const std::string& msg) override { Print("Information", msg); }
  void MsgDialogInformationLink(const std::string& msg, const std::string&) override { Print("Information", msg); }
  int MsgDialogYesNo(const std::string& msg) override { return Question(msg); }
  int MsgDialogYesNoCancel(const std::string& msg) override { return Question(msg); }
  int MsgDialogYesNoCancelDefaultNo(const std::string& msg) override { return Question(msg); }
  void MsgDialogError(const std::string& msg) override { Print("Error!", msg); }
  void MsgDialogErrorLink(const std::string& msg, const std::string&) override { Print("Error!", msg); }
  int MsgDialogFatalError(const std::string& msg) override { return Question(msg); }
  int ConfirmYesNoCancelAll(const std::string& msg) override { return Question(msg); }
  void PlainMessageBox(const std::string& msg) override { Print("Message", msg); }
  char Choices(const std::string& title, const std::vector<TChoice>&) override {
    Print("Question", title);
    return 0;
  }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string&) override {
    Print(caption, prompt);
    return false;
  }

 private:
  static void Print(const std::string& caption, const std::string& msg) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), msg.c_str());
  }
  static int Question(const std::string& msg) {
    Print("Question", msg);
    return idCancel;
  }
};

TConsoleBoxes gConsoleBoxes;
TMessageBoxes* gInstalled = nullptr;

}  // namespace

TMessageBoxes& MessageBoxes() { return gInstalled ? *gInstalled : gConsoleBoxes; }

TMessageBoxes* InstallMessageBoxes(TMessageBoxes* boxes) {
  TMessageBoxes* previous = gInstalled;
  gInstalled = boxes;
  return previous;
}

}  // namespace qv
