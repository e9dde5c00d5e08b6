// Mail leaves the program only through the desktop's mail program, which shows the
// message to the user before it goes (xdg-email with the recipients, subject, body and
// attached files). Also here: the report mail of the Help menu and of the error box.
#pragma once

#include <string>
#include <vector>

#include "foundation/desktop.h"

namespace qv {

// Hands the mail to the mail program; true when it took it. The name stands for an empty
// address, and an address without "@" gives way to a name with one. A sent mail's
// address (or name) becomes the last addressee ([E-Mail] "Addressee").
bool SendMailWithFiles(std::string name, std::string address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& files);
bool SendMail(const std::string& name, const std::string& address, const std::string& subject,
              const std::string& body);

// The maker's addresses for bug reports and for the questionnaire.
std::string MakerBugAddress();
std::string MakerHelpAddress();
// The report mail: with a message "Quelvaron error: " + message and the message quoted in
// the body, else "Quelvaron Report"; the details report follows (`details`).
void BuildBugReport(const std::string& message, const std::string& details, std::string& subject, std::string& body);

}  // namespace qv
