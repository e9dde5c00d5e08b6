// Reporting failures, warnings and internal inconsistencies, and asking questions.
// A report goes to the progress box of a running long operation, else to the report
// file while one is open, else to the program's own message box.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_boxes.h"

namespace qv {

// What a running long operation offers to the reporting routines (the progress box).
class TProgressReceiver {
 public:
  virtual ~TProgressReceiver() = default;
  virtual void ReportMessage(const std::string& text, bool isError) = 0;
};

// The progress box of the long operation in progress, or nullptr.
TProgressReceiver* CurrentProgressBox();
void SetCurrentProgressBox(TProgressReceiver* box);

// The debugging option ("Debugging version" of section "System" of the settings).
bool DebuggingOption();
void SetDebuggingOption(bool on);

// Where bug reports are mailed, and the on-line help page on collection recovery.
std::string BugReportAddress();
// What the error box's mail carries after the quoted message: the program's details
// report, appended by the hook the program installs (nothing by default).
void InstallMailDetails(std::function<void(std::string& body)> append);
void AppendMailDetails(std::string& body);
std::string RecoveryHelpAddress();
// The on-line help page of a name ("analysis" is .../help/analysis.htm), and opening the
// help page of a name from the help the help mode chooses (help_topics.h); a failure of
// the desktop is reported.
std::string HelpPageAddress(const std::string& page);
void OpenHelpTopic(const std::string& page);

void ReportError(const std::string& msg);
void ReportWarning(const std::string& msg);

// While one exists, the warnings of one kind are one report: a warning whose heading (its
// lines before the first indented detail line) was given already in the scope is only
// counted. Each kind is reported when the scope ends, in the order of their first
// occurrence, with its first details and the count of the others. A long operation that
// may meet the same condition at many elements (an import reusing many files) holds one,
// so that the user gets one box, not one for each element. Scopes nest: an inner one
// hands what it gathered to the outer one.
class TWarningGroups {
 public:
  TWarningGroups();
  ~TWarningGroups();
  TWarningGroups(const TWarningGroups&) = delete;
  TWarningGroups& operator=(const TWarningGroups&) = delete;
  // Takes the warning into its group; false when no scope is open.
  static bool Gather(const std::string& msg);

 private:
  struct TGroup {
    std::string heading;
    std::string first;
    long long count = 0;
  };
  std::vector<TGroup> groups_;
  TWarningGroups* outer_;
};
// The message followed by "\r\n" and the failure's own text when one is given.
void ReportException(const std::string& msg, const std::exception* failure = nullptr);
void ReportException(const std::string& msg, const std::string& failureText);
void FatalError(const std::string& msg, const std::exception* failure = nullptr);
void ReportErrorWithLink(const std::string& msg, const std::string& link);
void ReportBug(const std::string& msg);

void ReportWrongCount(const std::string& name, long long expected, long long found);
void ReportUpgrade(const std::string& msg);
// An inconsistency of the stores, with the advice to repair; nothing in a collection found
// damaged (its damage was said).
void ReportDataLossRisk(const std::string& msg);
void ReportShellError(unsigned char code, const std::string& file);

int AskYesNo(const std::string& msg);
int AskYesNoCancel(const std::string& msg);
int AskYesNoCancelDefaultNo(const std::string& msg);
int AskYesNoCancelAll(const std::string& msg);
void ShowInformationAt(int left, int top, const std::string& msg);
void ShowInformationWithLink(const std::string& msg, const std::string& link);
// How the elements using a deleted template lose it: 'I' impose it on them, 'D' detach it,
// 0 when the question was cancelled (the template is then not deleted).
char ChooseTemplateElimination();

// The record of a fatal termination in section "Termination" of the settings file.
void RecordTermination(const std::string& msg);
bool ReadTermination(std::string& collection, std::string& msg);

void ShowPleaseWait(const std::string& text);

bool GetValue(const std::string& prompt, double& value, unsigned char decimals, double min, double max);
bool GetIntValue(const std::string& prompt, int& value, int min, int max);
bool InputRange(double& low, double& high, unsigned char decimals, double min, double max);
bool InputIntRange(unsigned& low, unsigned& high, unsigned min, unsigned max);
bool ParseRange(const std::string& text, double& low, double& high, double min, double max);

void GuessEmailAddress(std::string& sender, const std::string& email);

// Runs one step of a sequence that must go on whatever happens: a failure of the step is
// reported with the text (and the failure's own text) and swallowed.
template <typename TStep>
void RunReportedStep(const std::string& failure, TStep step) {
  try {
    step();
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  } catch (...) {
    ReportException(failure);
  }
}

}  // namespace qv
