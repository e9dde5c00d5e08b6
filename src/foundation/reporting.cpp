/*
 * Routes each report by the state the program is in: to the progress box if one is set, else to
 * the open report file, else to a message box. Errors in report mode are handed on as warnings, so
 * both pass through the warning groups before they reach the file. The current progress box and
 * the innermost group scope are file-wide pointers, so whoever sets them must reset them in step
 * with their lifetimes. Questions and number input bypass this routing and go straight to the
 * message boxes. A fatal end is noted in the settings file, where a separate call reads it back
 * and clears it.
 */
#include "foundation/reporting.h"

#include "foundation/damage_reports.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/current_path.h"
#include "foundation/desktop.h"
#include "foundation/report_file.h"
#include "foundation/shell_hooks.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "foundation/version.h"

namespace qv {

namespace {

// Not owned here: the operation that sets the box must set nullptr again before the box is
// destroyed, because every later error or warning would go through this pointer.
TProgressReceiver* gProgressBox = nullptr;
bool gDebugging = false;

const char* const kDataLossAdvice =
    "IMPORTANT! To prevent data loss do the following:\n\r"
    "1. Back up your collection (e.g. with Ctrl+Shift+C)\n\r"
    "2. Run File : Repair collection (Ctrl+F12)";

// Writing and reading the termination record both go through this path, so the two agree on the
// file.
std::string SettingsPath() { return ProgramBinFolder() + "/quelvaron.ini"; }

// Shows a box through the installed boxes; a failure to show falls back to the plain box.
template <typename Show>
void ShowSafely(const std::string& fallbackPrefix, const std::string& msg, Show show) {
  // Three steps of fallback: the wanted box, the plain box, then stderr. The inner try is needed
  // because the plain box can throw as well, and a report must not turn into a new failure for the
  // code that reports.
  try {
    show();
  } catch (...) {
    try {
      MessageBoxes().PlainMessageBox(fallbackPrefix + msg);
    } catch (...) {
      std::fprintf(stderr, "%s%s\n", fallbackPrefix.c_str(), msg.c_str());
    }
  }
  // Reached after a shown box and after a failed one alike, because both handlers swallow the
  // exception.
  ShellHooks().RefreshSplashScreen();
}

template <typename Ask>
int AskSafely(Ask ask) {
  // A box that cannot be shown answers Cancel, the answer that commits the caller to least:
  // OpenReportFile, for one, then gives up without deleting the old report.
  int answer = idCancel;
  try {
    answer = ask();
  } catch (...) {
    answer = idCancel;
  }
  ShellHooks().RefreshSplashScreen();
  return answer;
}

// A null failure leaves the message as it is, so callers can pass on an optional exception without
// testing it.
std::string WithFailure(const std::string& msg, const std::exception* failure) {
  return failure ? msg + "\r\n" + failure->what() : msg;
}

// A number with no minimum width and a fixed count of decimals.
std::string FixedText(double value, int decimals) {
  char buf[64];
  // The value 2.5 with 2 decimals gives "2.50", and with 0 decimals no point is written.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Parses a whole text as a real number with "." as the decimal separator.
bool ParseDotReal(const std::string& text, double& value) {
  // This test must come first, since the sign check below reads the first character.
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
  if (*first == '+') ++first;
  const auto result = std::from_chars(first, last, value);
  // The parse must end exactly at the end of the text: "12" is accepted, while "12a" stops at the
  // letter and is refused.
  return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

TProgressReceiver* CurrentProgressBox() { return gProgressBox; }
void SetCurrentProgressBox(TProgressReceiver* box) { gProgressBox = box; }

std::string BugReportAddress() { return "bugs@quelvaron.org"; }

namespace {
std::function<void(std::string&)>& MailDetails() {
  // A static inside the function is built on the first call, so a hook can be installed even while
  // other files' globals are still being initialised.
  static std::function<void(std::string&)> append;
  return append;
}
}  // namespace

void InstallMailDetails(std::function<void(std::string& body)> append) { MailDetails() = std::move(append); }

void AppendMailDetails(std::string& body) {
  if (MailDetails()) MailDetails()(body);
}
std::string RecoveryHelpAddress() { return HelpPageAddress("recovery"); }

std::string HelpPageAddress(const std::string& page) { return "https://quelvaron.org/help/" + page + ".htm"; }

bool DebuggingOption() { return gDebugging; }
void SetDebuggingOption(bool on) { gDebugging = on; }

void ReportError(const std::string& msg) {
  // A failed write to the collection is said once, by the collection: what follows from it is not.
  if (StoreWriteFailureSilencesReports()) return;
  // A progress box takes errors directly, so they are not grouped; only the report mode branch
  // below leads through ReportWarning and with it into an open group scope.
  if (gProgressBox) {
    gProgressBox->ReportMessage(msg, true);
  } else if (ReportMode()) {
    ReportWarning(msg);
  } else {
    ShowSafely("Internal display error #1\r\n", msg, [&] { MessageBoxes().MsgDialogError(msg); });
  }
}

namespace {

// Head of a chain of open scopes, linked through outer_. It points at objects owned elsewhere,
// which works as long as scopes end in the reverse order of their start, as local variables do.
TWarningGroups* gWarningGroups = nullptr;

// The lines of a warning before its first indented detail line (three blanks): the kind
// of the warning.
std::string WarningHeading(const std::string& msg) {
  // For "Cannot copy\r\n   File=a" and "Cannot copy\r\n   File=b" the heading is "Cannot copy"
  // both times, so they fall into one group. A message without detail lines is its own heading.
  const std::size_t details = msg.find("\r\n   ");
  return details == std::string::npos ? msg : msg.substr(0, details);
}

}  // namespace

TWarningGroups::TWarningGroups() : outer_(gWarningGroups) { gWarningGroups = this; }

TWarningGroups::~TWarningGroups() {
  // The outer scope must be current again before anything is reported: ReportWarning gathers into
  // the current scope, and would otherwise add to the list this loop is walking. With an outer
  // scope the reports land there, each handed group counting as one warning.
  gWarningGroups = outer_;
  for (const TGroup& group : groups_) {
    // An exception leaving a destructor would end the program, so it is swallowed here, for each
    // group by itself so that the remaining groups are still reported.
    try {
      if (group.count <= 1) {
        ReportWarning(group.first);
      } else {
        // The first occurrence is printed in full and not counted again: a count of 2 gives "1
        // more time", a count of 5 gives "4 more times".
        const std::string more =
            group.count == 2 ? "1 more time" : std::to_string(group.count - 1) + " more times";
        ReportWarning(group.first + "\r\n\r\nThe same warning was given " + more);
      }
    } catch (...) {
    }
  }
}

bool TWarningGroups::Gather(const std::string& msg) {
  // Only the innermost scope gathers; outer ones receive its groups when it ends.
  TWarningGroups* scope = gWarningGroups;
  if (scope == nullptr) return false;
  const std::string heading = WarningHeading(msg);
  for (TGroup& group : scope->groups_)
    if (group.heading == heading) {
      ++group.count;
      return true;
    }
  // The whole first message is kept next to its heading, since its details are shown at the end.
  // Details of later warnings in the group are dropped.
  scope->groups_.push_back(TGroup{heading, msg, 1});
  return true;
}

void ReportWarning(const std::string& msg) {
  // Tested before gathering, so a silenced warning does not add to a group's count either.
  if (StoreWriteFailureSilencesReports()) return;
  if (TWarningGroups::Gather(msg)) return;
  if (gProgressBox) {
    gProgressBox->ReportMessage(msg, false);
  } else if (ReportMode()) {
    WriteReportLine(msg);
  } else {
    ShowSafely("Internal display error #1\r\n", msg, [&] { MessageBoxes().MsgDialogInformation(msg); });
  }
}

void ReportException(const std::string& msg, const std::exception* failure) {
  // A store that cannot be reached was said once in this command already.
  if (dynamic_cast<const TFaultAlreadySaid*>(failure) != nullptr) return;
  ReportError(WithFailure(msg, failure));
}

void ReportException(const std::string& msg, const std::string& failureText) {
  // Only text arrives here, so the check for a fault that was already said cannot be made in this
  // overload.
  ReportError(failureText.empty() ? msg : msg + "\r\n" + failureText);
}

void FatalError(const std::string& message, const std::exception* failure) {
  if (dynamic_cast<const TFaultAlreadySaid*>(failure) != nullptr) return;
  if (StoreWriteFailureSilencesReports()) return;
  const std::string msg = WithFailure(message, failure);
  // In report mode nobody is asked and the program goes on: the message is only handed to
  // ReportWarning. Callers must therefore be ready for this function to return.
  if (ReportMode()) {
    ReportWarning(msg);
    return;
  }
  const std::string text = "Fatal error!\r\n\r\n" + msg + "\r\n" + "\r\n" + "Choose Abort to halt Quelvaron" + "\r\n" +
                           "\r\n" + kDataLossAdvice + "!!!";
  const int answer = AskSafely([&] { return MessageBoxes().MsgDialogFatalError(text); });
  // The halting button answers idNo. Any other answer, including the Cancel that stands for a box
  // that could not be shown, lets the program continue.
  if (answer == idNo) {
    // The record has to be written before quitting. It holds the bare message, without the advice
    // shown in the box.
    RecordTermination(msg);
    ShellHooks().QuitWithoutSaving();
  }
}

void ReportErrorWithLink(const std::string& msg, const std::string& link) {
  if (StoreWriteFailureSilencesReports()) return;
  // A report file has no use for a link, so only the message is written there.
  if (ReportMode()) {
    ReportWarning(msg);
    return;
  }
  ShowSafely("Internal display error #2\r\n", msg, [&] { MessageBoxes().MsgDialogErrorLink(msg, link); });
}

void ReportBug(const std::string& msg) {
  if (!gDebugging) return;
  if (ReportMode()) {
    // Written straight to the report file, past the warning groups, so repeated bug reports each
    // keep their own line.
    WriteReportLine("Bug: " + msg);
  } else {
    ReportError("Bug in Quelvaron! Please report to " + BugReportAddress() + "!\r\n   Problem: " + msg);
  }
}

void ReportWrongCount(const std::string& name, long long expected, long long found) {
  ReportError("Wrong " + name + " count" + "\r\n" + "Expected=" + std::to_string(expected) + "\r\n" +
              "Found=" + std::to_string(found));
}

void ReportUpgrade(const std::string& msg) { ReportWarning("Upgrading to " + GetVersionText() + "\r\n" + msg); }

void ReportDataLossRisk(const std::string& msg) {
  // The schedule, the element records and the workload disagreeing in a collection whose
  // damage was said already is that damage again: said once, by its question.
  if (!FirstDamageReport()) return;
  ReportErrorWithLink(msg + "\r\n" + "\r\n" + kDataLossAdvice, RecoveryHelpAddress());
}

void ReportShellError(unsigned char code, const std::string& file) {
  // Stays null only for codes without a text, and that branch returns before the text is used. The
  // texts end in a blank because the file name is appended directly.
  const char* text = nullptr;
  switch (code) {
    case 1: text = "Invalid function: "; break;
    case 2: text = "File not found: "; break;
    case 3: text = "Path not found: "; break;
    case 4: text = "Too many open files: "; break;
    case 5: text = "Access denied: "; break;
    case 6: text = "Invalid handle: "; break;
    case 7: text = "Storage control blocks were destroyed: "; break;
    case 8: text = "Not enough memory to execute: "; break;
    case 9: text = "Invalid storage control block: "; break;
    case 10: text = "Wrong environment: "; break;
    case 11: text = "Bad format: "; break;
    case 12: text = "Invalid access code: "; break;
    case 13: text = "Invalid data: "; break;
    case 14: text = "Out of memory: "; break;
    case 15: text = "Invalid drive: "; break;
    case 18: text = "No more files: "; break;
    case 26: text = "Sharing violation: "; break;
    case 27: text = "Wrong association: "; break;
    case 29: text = "The DDE transaction failed: "; break;
    case 31: text = "No association: "; break;
    case 32: text = "DLL missing to execute "; break;
    default:
      // Codes without a text are reported by number, so that the failure can still be looked up.
      ReportError("Shell Execute Error #" + std::to_string(code) + "\r\n" + "File: " + file);
      return;
  }
  ReportError(text + file);
}

int AskYesNo(const std::string& msg) {
  // The result can be idCancel although the box offers only Yes and No, namely when the box
  // failed, so a test for idNo alone does not cover every refusal.
  return AskSafely([&] { return MessageBoxes().MsgDialogYesNo(msg); });
}
int AskYesNoCancel(const std::string& msg) {
  return AskSafely([&] { return MessageBoxes().MsgDialogYesNoCancel(msg); });
}
int AskYesNoCancelDefaultNo(const std::string& msg) {
  return AskSafely([&] { return MessageBoxes().MsgDialogYesNoCancelDefaultNo(msg); });
}
int AskYesNoCancelAll(const std::string& msg) {
  return AskSafely([&] { return MessageBoxes().ConfirmYesNoCancelAll(msg); });
}

void ShowInformationAt(int left, int top, const std::string& msg) {
  // Shown as a box even in report mode or with a progress box set; it is not gathered into warning
  // groups either.
  ShowSafely("Internal display error #1\r\n", msg, [&] { MessageBoxes().MsgDialogInformationAt(left, top, msg); });
}

void ShowInformationWithLink(const std::string& msg, const std::string& link) {
  ShowSafely("Internal display error #1\r\n", msg, [&] { MessageBoxes().MsgDialogInformationLink(msg, link); });
}

char ChooseTemplateElimination() {
  char key = 0;
  try {
    key = MessageBoxes().Choices("How to eliminate the template?",
                                 {{'I', "&Impose the template on elements that use it"},
                                  {'D', "&Detach the template from elements that use it"}});
  } catch (...) {
    key = 0;
  }
  ShellHooks().RefreshSplashScreen();
  // Any other key, and a question that failed, count as cancelled, so callers meet just 'I', 'D'
  // or 0.
  return key == 'I' || key == 'D' ? key : 0;
}

void RecordTermination(const std::string& msg) {
  // Failures are swallowed because FatalError calls this on its way out, and a settings file that
  // cannot be written must not keep it from quitting.
  try {
    TIniFile ini(SettingsPath());
    ini.WriteBool("Termination", "Error", true);
    // An ini value takes one line, so the breaks of a message become " | ".
    ini.WriteString("Termination", "Message", ReplaceLineBreaks(msg, " | "));
    if (!OpenCollectionPath().empty()) ini.WriteString("Termination", "Collection", OpenCollectionPath());
  } catch (...) {
  }
}

bool ReadTermination(std::string& collection, std::string& msg) {
  try {
    TIniFile ini(SettingsPath());
    // Flag and message are read before they are cleared. Clearing makes the record good for one
    // reading; in a read-only settings file it stays and is found again next time.
    const bool error = ini.ReadBool("Termination", "Error", false);
    msg = ini.ReadString("Termination", "Message", "");
    if (!ini.IsReadOnly()) {
      ini.WriteBool("Termination", "Error", false);
      ini.WriteString("Termination", "Message", "");
    }
    collection = error ? ini.ReadString("Termination", "Collection", "Not known") : "Not identified";
    return error;
  } catch (...) {
    return false;
  }
}

void ShowPleaseWait(const std::string& text) {
  if (!ShellHooks().MainWindowExists()) return;
  // The text "sorting" shows as "Please wait: sorting...", while an empty text is passed on
  // without the frame and so takes the hint away.
  ShellHooks().ShowHint(text.empty() ? std::string() : "Please wait: " + text + "...");
}

bool GetValue(const std::string& prompt, double& value, unsigned char decimals, double min, double max) {
  if (min > max) {
    ReportError("min>max in GetValue");
    return false;
  }
  try {
    const std::string fullPrompt =
        prompt + "\r\n" + "(from " + FixedText(min, decimals) + " to " + FixedText(max, decimals) + ")";
    // Kept outside the loop, so that after a refused entry the box opens again with what the user
    // typed. The only ways out are a valid number, Cancel or an exception, and value changes only
    // on the first.
    std::string text = FixedText(value, decimals);
    for (;;) {
      if (!MessageBoxes().InputQuery("Input number", fullPrompt, text, TTextForm::Utf8)) return false;
      double number = 0;
      if (TextToFloat(text, number) && number >= min && number <= max) {
        value = number;
        return true;
      }
    }
  } catch (...) {
    ReportError("Cannot receive numeric input");
    return false;
  }
}

bool GetIntValue(const std::string& prompt, int& value, int min, int max) {
  // Works on a copy as double, so the caller's value is untouched on Cancel. A typed 2.4 is
  // accepted and rounded to 2; since the bounds are whole numbers, rounding cannot leave the
  // range.
  double number = value;
  if (!GetValue(prompt, number, 0, min, max)) return false;
  value = static_cast<int>(RoundHalfEven(number));
  return true;
}

bool InputRange(double& low, double& high, unsigned char decimals, double min, double max) {
  try {
    // Two decimals give the format "0.##", which leaves out trailing zeros, so the bounds 1.5 and
    // 3 are offered as "1.5-3".
    const std::string format = decimals == 0 ? "0" : "0." + std::string(decimals, '#');
    const std::string caption = "Range [" + FormatFloat("0.####", min) + ".." + FormatFloat("0.####", max) + "]";
    std::string text = FormatFloat(format, low) + "-" + FormatFloat(format, high);
    for (;;) {
      if (!MessageBoxes().InputQuery(caption, "Input range", text, TTextForm::Utf8)) return false;
      double newLow = 0, newHigh = 0;
      // ParseRange fills its results even when it refuses the text, hence the separate variables:
      // low and high change only for an accepted range. It has warned about the wrong values by
      // then, and the box simply opens again.
      if (ParseRange(text, newLow, newHigh, min, max)) {
        low = newLow;
        high = newHigh;
        return true;
      }
    }
  } catch (const std::exception& e) {
    ReportException("Error choosing range", &e);
    return false;
  }
}

bool InputIntRange(unsigned& low, unsigned& high, unsigned min, unsigned max) {
  double l = low, h = high;
  if (!InputRange(l, h, 0, min, max)) return false;
  low = static_cast<unsigned>(RoundHalfEven(l));
  high = static_cast<unsigned>(RoundHalfEven(h));
  return true;
}

bool ParseRange(const std::string& input, double& low, double& high, double min, double max) {
  bool ok = true;
  std::string text = TrimChars(input, " +,");
  std::string sign;
  // The minus sign is also the separator, so a leading one is set aside before the text is split.
  // For "-5-10" the sign is kept, "5-10" is split into "5" and "10", and the values are -5 and 10.
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  std::string firstText = Trim(sign + ExtractToken(text, "-"));
  std::string secondText = Trim(text);

  // Each value falls back to a bound when it is unreadable or outside the range.
  auto check = [&](const std::string& valueText, double unreadable) {
    double value = 0;
    if (!ParseDotReal(valueText, value)) {
      ReportWarning("Wrong value: " + valueText);
      ok = false;
      value = unreadable;
    }
    if (value > max) {
      ReportWarning("Wrong value: " + FormatFloat("0.####", value));
      ok = false;
      value = max;
    }
    if (value < min) {
      ReportWarning("Wrong value: " + FormatFloat("0.####", value));
      ok = false;
      value = min;
    }
    return value;
  };
  double first = check(firstText, min);
  double second = check(secondText, max);
  // A range given backwards is accepted: "10-5" is turned into 5 to 10 without a warning.
  if (second < first) std::swap(first, second);
  low = std::max(first, min);
  high = std::min(second, max);
  return ok;
}

void GuessEmailAddress(std::string& sender, const std::string& email) {
  try {
    // An existing sender is kept, and a text with "@" in it is not taken over.
    if (sender.empty() && email.find('@') == std::string::npos) sender = email;
  } catch (...) {
    ReportError("Cannot guess e-mail address");
  }
}

}  // namespace qv
