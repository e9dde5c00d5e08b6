// Choosing the help that opens a page, and opening it.
#include "foundation/help_topics.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Ages and intervals are in days, the unit TDateTime differences come in. Both query stamps read
// as 0 when absent from the settings, so a question never put before counts as overdue.
constexpr double kAskAgainDays = 30;
constexpr double kChmFreshDays = 200;
constexpr double kHtmlFreshDays = 300;

// The age of a file in days, -1 when it is missing.
double AgeInDays(const std::string& path, TDateTime now) {
  // The negative result lets callers test for a missing file with `< 0`; a file that exists never
  // gives less than 0.
  TDateTime stamp = 0;
  if (!FileFound(path) || !FileDateTime(path, stamp)) return -1;
  // A file stamped ahead of the clock counts as new.
  return std::max(0.0, now - stamp);
}

std::string DateText(TDateTime stamp) { return FormatDateTime("ddddd tt", stamp); }

void OpenShown(const std::string& address) {
  const int code = Desktop().OpenAddress(address);
  // Codes up to 32 mean failure, as with ShellExecute.
  if (code <= 32) ReportShellError(static_cast<unsigned char>(code), address);
}

}  // namespace

std::string CompiledHelpPath() { return JoinPath(ProgramBinFolder(), "qvhelp.chm"); }
// Ends in a slash because callers append file names to it directly.
std::string HtmlHelpFolder() { return JoinPath(JoinPath(ProgramFolder(), "help"), "help") + "/"; }
std::string HelpDownloadAddress() { return "https://quelvaron.org/download/help.htm"; }

// Settles mode 3 only. The compiled help is tested last and so wins when both are fresh: ages 150
// and 100 give 0, 250 and 100 give 1, 250 and 350 give 2. A missing file (-1) never counts as
// fresh.
int HelpModeForPage(int mode, double chmAge, double htmlAge) {
  if (mode != 3) return mode;
  if (htmlAge >= 0 && htmlAge < kHtmlFreshDays) mode = 1;
  if (chmAge >= 0 && chmAge < kChmFreshDays) mode = 0;
  return mode == 3 ? 2 : mode;
}

void OpenHelpTopic(const std::string& page) {
  TIniFile& ini = SettingsFile();
  const TDateTime now = Now();
  const std::string chm = CompiledHelpPath();
  const std::string folder = HtmlHelpFolder();
  const std::string index = folder + "index.htm";
  const double lastHtmQuery = ini.ReadFloat("Help", "Last HTM query", 0);
  const double lastWebQuery = ini.ReadFloat("Help", "Last web query", 0);
  const double chmAge = AgeInDays(chm, now);
  const double htmlAge = AgeInDays(index, now);
  // A reference: the changes below alter the program's settings and hold for later calls.
  std::uint8_t& mode = Settings().helpMode;
  // Within 30 days of the last notice this is skipped; modes 0 and 1 then warn, become 3 and end
  // on-line.
  if (chmAge < 0 && htmlAge < 0 && now - lastWebQuery > kAskAgainDays) {
    ini.WriteFloat("Help", "Last web query", now);
    MessageBoxes().MsgDialogInformationLink("You did not install help files", HelpDownloadAddress());
    if (AskYesNo("Do you want to view the requested help page on-line?") == idYes) OpenShown(HelpPageAddress(page));
    return;
  }
  if (mode == 0 && chmAge < 0) {
    ReportWarning("Help file not found\r\n" + chm);
    mode = 3;
  }
  if (mode == 1 && htmlAge < 0) {
    ReportWarning("HTML Help files not found\r\n" + folder);
    mode = 3;
  }
  // With ages 260 and 40 the gap is 220, so it asks. Only a refusal is stamped, since accepting
  // leaves mode 0.
  if (mode == 0 && now - lastHtmQuery > kAskAgainDays && htmlAge >= 0 && chmAge - htmlAge > kChmFreshDays) {
    if (AskYesNo("Your HTML help is more up-to-date\r\nCHM help: " + DateText(now - chmAge) + "\r\nHTM help: " +
                 DateText(now - htmlAge) + "\r\nDo you want to use it?") == idYes)
      mode = 1;
    else
      ini.WriteFloat("Help", "Last HTM query", now);
  }
  // Tests the mode as just changed above, so accepting HTML help aged over 300 days can bring this
  // second question. The stamp is shared with the notice about missing help.
  if (mode == 1 && now - lastWebQuery > kAskAgainDays && htmlAge > kHtmlFreshDays) {
    if (AskYesNo("Your HTML help is out of date\r\nHTML help: " + DateText(now - htmlAge) +
                 "\r\nDo you want to use the on-line help?") == idYes)
      mode = 2;
    else
      ini.WriteFloat("Help", "Last web query", now);
  }
  // The outcome is not stored, so mode 3 is weighed afresh at each call.
  switch (HelpModeForPage(mode, chmAge, htmlAge)) {
    case 0: {
      // No help viewer of its own here: the desktop opens the compiled help file.
      const int code = Desktop().OpenDocument(chm);
      if (code <= 32) ReportShellError(static_cast<unsigned char>(code), chm);
      break;
    }
    case 1: OpenShown("file://" + folder + page + ".htm"); break;
    default: OpenShown(HelpPageAddress(page)); break;
  }
}

std::string LocalizedHelpIndex() {
  return JoinPath(JoinPath(ProgramFolder(), "translat"), Settings().interfaceLanguage + ".help") + "/index.htm";
}

void OpenLocalizedHelp() {
  // The program carries no built-in address of a translated help.
  const std::string index = LocalizedHelpIndex();
  if (FileFound(index))
    OpenShown("file://" + index);
  else
    ReportWarning("Help file not found\r\n" + index);
}

}  // namespace qv
