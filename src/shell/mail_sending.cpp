// Sending mail through the desktop's mail program.
#include "shell/mail_sending.h"

#include <exception>

#include "foundation/desktop.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"

namespace qv {

// Hands mail to the desktop through xdg-email and builds the text of report mails. SendMail is the
// same path with no files. After filling in the address from the name, SendMailWithFiles judges
// the returned code: a missing mail program and codes up to 32 are reported and give false, and a
// higher code stores the addressee and gives true.
bool SendMailWithFiles(std::string name, std::string address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& files) {
  try {
    if (!address.empty() && name.empty()) name = address;
    // A name that holds an "@" replaces an address without one, while two texts without "@" stay
    // as they are.
    if (address.find('@') == std::string::npos && name.find('@') != std::string::npos) address = name;
    const int code =
        Desktop().RunProgram("xdg-email", MailProgramArguments(MailRecipients(address), subject, body, files), "");
    if (code == kShellNoAssociation) {
      // The desktop's mail helper is missing or has no mail program to hand the mail to.
      ReportError("No mail program is set up on this computer to send this mail.\r\nInstall one, or choose one "
                  "for e-mail in the desktop's settings.");
      return false;
    }
    if (code <= 32) {
      ReportShellError(static_cast<unsigned char>(code), "xdg-email");
      return false;
    }
    Settings().addressee = address.empty() ? name : address;
    return true;
  } catch (const std::exception& e) {
    // Both texts are the ones after the replacements above, so the report shows the address that
    // was really used.
    ReportException("Error sending files\r\nTo: " + name + "\r\nAddr: " + address, &e);
  }
  return false;
}

bool SendMail(const std::string& name, const std::string& address, const std::string& subject,
              const std::string& body) {
  return SendMailWithFiles(name, address, subject, body, {});
}

std::string MakerBugAddress() { return BugReportAddress(); }
std::string MakerHelpAddress() { return "help@quelvaron.org"; }

void BuildBugReport(const std::string& message, const std::string& details, std::string& subject, std::string& body) {
  if (!message.empty()) {
    subject = "Quelvaron error: " + message;
    body = "Quelvaron displayed this error while I was trying to ... [please explain]\r\n\r\n\"" + message + "\"" +
           details;
  } else {
    subject = "Quelvaron Report";
    body = "\r\n\r\n\r\n" + details;
  }
}

}  // namespace qv
