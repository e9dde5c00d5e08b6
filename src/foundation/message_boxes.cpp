/*
 * Hands out the box object that messages and questions go to, and keeps text with letters outside
 * Windows-1252 from being stored in that code page. MessageBoxes() picks the object afresh on each
 * call: the installed boxes, the console fallback, or a wrapper that swallows reports while a
 * failed store write is still unsaid. AskTextOfForm runs an input box on UTF-8 and repeats it
 * until CodePageKeeps accepts the text, whose refusal is itself shown through MessageBoxes(). The
 * pointer set by InstallMessageBoxes is the state they share.
 */
#include "foundation/message_boxes.h"

#include <cstdio>

#include "foundation/cp1252.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"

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
  // 0 is the key of a cancelled box, so a preselected entry is not taken here either.
  char Choices(const std::string& title, const std::vector<TChoice>&) override {
    Print("Question", title);
    return 0;
  }
  // False makes AskTextOfForm return before it writes the caller's text, so the proposal survives.
  bool InputLine(const std::string& caption, const std::string& prompt, std::string&) override {
    Print(caption, prompt);
    return false;
  }

 private:
  static void Print(const std::string& caption, const std::string& msg) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), msg.c_str());
  }
  // Yes/no questions get idCancel too, so a caller has to expect an answer that is neither idYes
  // nor idNo.
  static int Question(const std::string& msg) {
    Print("Question", msg);
    return idCancel;
  }
};

TConsoleBoxes gConsoleBoxes;
// Not owned: whoever installs an object must keep it alive until another takes its place.
TMessageBoxes* gInstalled = nullptr;

}  // namespace

std::string LettersBeyondCodePage(const std::string& utf8) {
  std::u16string wide;
  // Text that DecodeUtf8 refuses is still examined, in the form Utf8ToWide gives it.
  if (!DecodeUtf8(utf8, wide)) wide = Utf8ToWide(utf8);
  std::u32string lacking;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t ch = wide[i];
    // Joins a surrogate pair into one character, so that it is looked up and listed once: D83D
    // DE00 gives 10000 + F400 + 200 = 1F600 (hex). A surrogate without its partner goes on as it
    // stands.
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    char byte = 0;
    if (!UnicodeToCp1252(ch, byte) && lacking.find(ch) == std::u32string::npos) lacking += ch;
  }
  // A message names the first 40 of them.
  std::string letters;
  for (std::size_t i = 0; i < lacking.size() && i < 40; ++i) {
    if (i > 0) letters += ' ';
    AppendUtf8(letters, lacking[i]);
  }
  return letters;
}

// The answer does not depend on the box being seen: while reports are silenced the text is still
// refused, but without a message.
bool CodePageKeeps(const std::string& utf8) {
  const std::string lacking = LettersBeyondCodePage(utf8);
  if (lacking.empty()) return true;
  MessageBoxes().MsgDialogError("These letters cannot be stored here: " + lacking +
                                "\r\n\r\nThis text is kept in the Windows-1252 code page, which holds only "
                                "Western European letters.\r\nPlease write the text without them.");
  return false;
}

bool AskTextOfForm(std::string& text, TTextForm form, const std::function<bool(std::string& utf8)>& ask) {
  if (form == TTextForm::Utf8) return ask(text);
  std::string typed = Cp1252ToUtf8(text);
  // `typed` lives outside the loop, so after a refusal the box proposes what the user last wrote.
  // Cancelling in any round leaves `text` as it came, since it is assigned after the loop.
  do {
    if (!ask(typed)) return false;
  } while (!CodePageKeeps(typed));
  text = Utf8ToCp1252(typed);
  return true;
}

bool TMessageBoxes::InputQuery(const std::string& caption, const std::string& prompt, std::string& text,
                               TTextForm form) {
  return AskTextOfForm(text, form, [&](std::string& utf8) { return InputLine(caption, prompt, utf8); });
}

namespace {

// The boxes while a failed write to the collection is not yet said (see
// StoreWriteFailureSilencesReports): questions are asked as ever, but what reports a
// failure that follows from it, or a command's result that was not stored, shows nothing.
class TSilencedBoxes : public TMessageBoxes {
 public:
  // Set by MessageBoxes() before it returns this object; the forwarding methods use it without a
  // null check.
  TMessageBoxes* boxes = nullptr;
  void MsgDialogInformation(const std::string&) override {}
  void MsgDialogInformationAt(int, int, const std::string&) override {}
  void MsgDialogInformationLink(const std::string&, const std::string&) override {}
  int MsgDialogYesNo(const std::string& msg) override { return boxes->MsgDialogYesNo(msg); }
  int MsgDialogYesNoCancel(const std::string& msg) override { return boxes->MsgDialogYesNoCancel(msg); }
  int MsgDialogYesNoCancelDefaultNo(const std::string& msg) override {
    return boxes->MsgDialogYesNoCancelDefaultNo(msg);
  }
  void MsgDialogError(const std::string&) override {}
  void MsgDialogErrorLink(const std::string&, const std::string&) override {}
  // As Continue: the program goes on to say the failure.
  int MsgDialogFatalError(const std::string&) override { return idYes; }
  int ConfirmYesNoCancelAll(const std::string& msg) override { return boxes->ConfirmYesNoCancelAll(msg); }
  void PlainMessageBox(const std::string&) override {}
  char Choices(const std::string& title, const std::vector<TChoice>& choices) override {
    return boxes->Choices(title, choices);
  }
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& utf8) override {
    return boxes->InputLine(caption, prompt, utf8);
  }
  // The base class answers "cancelled" for this and the two pickers below, so without these
  // overrides they would seem cancelled while reports are silenced.
  bool Checklist(const std::string& message, const std::vector<std::string>& captions,
                 std::vector<bool>& checked) override {
    return boxes->Checklist(message, captions, checked);
  }
  bool PickInterval(TIntervalPicker& picker) override { return boxes->PickInterval(picker); }
  bool InputText(const std::string& caption, const std::string& request, std::string& utf8) override {
    return boxes->InputText(caption, request, utf8);
  }
};

}  // namespace

// Call this for each box rather than keep the reference: a kept one would go on silencing after
// the failure is said, or miss a newly installed object.
TMessageBoxes& MessageBoxes() {
  TMessageBoxes& boxes = gInstalled ? *gInstalled : gConsoleBoxes;
  if (!StoreWriteFailureSilencesReports()) return boxes;
  static TSilencedBoxes silenced;
  silenced.boxes = &boxes;
  return silenced;
}

// The returned pointer lets a temporary installer put back what it displaced, the fallback
// included, as that is returned as nullptr.
TMessageBoxes* InstallMessageBoxes(TMessageBoxes* boxes) {
  TMessageBoxes* previous = gInstalled;
  gInstalled = boxes;
  return previous;
}

}  // namespace qv
