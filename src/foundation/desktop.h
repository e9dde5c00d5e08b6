// The desktop as the core sees it: opening a document or an address with the handler
// the desktop assigns, and starting a program the user agreed to run. The window layer
// installs its own; the fallback starts `xdg-open` (or the program) directly, with an
// argument vector, never through a shell command line.
//
// Results follow the shell's convention: a code above 32 is success; smaller codes are
// the error codes that ReportShellError explains (2 file not found, 5 access denied,
// 8 out of memory, 31 no association).
#pragma once

#include <string>
#include <vector>

namespace qv {

constexpr int kShellSuccess = 33;
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellOutOfMemory = 8;
constexpr int kShellNoAssociation = 31;

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Opens the file or folder with the desktop's handler for its type.
  virtual int OpenDocument(const std::string& path);
  // Whether the desktop has a program for the file's type (xdg-mime names a default
  // handler); asked before opening is offered, so that nothing fails in the user's face.
  virtual bool HasHandlerFor(const std::string& path);
  // Opens the file in the desktop's editor for its type; kShellNoAssociation when the
  // desktop has no separate editor (the caller then opens the file).
  virtual int EditDocument(const std::string& path);
  // Opens a web or mail address.
  virtual int OpenAddress(const std::string& url);
  // Starts the program with the arguments in the folder ("" for the current one).
  virtual int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder);
  // Hands a mail to the desktop's mail program (xdg-email) with the subject, body and
  // attached files; the address may name several recipients ("a, b; c") or none (the
  // user fills it in there).
  virtual int SendMail(const std::string& address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& attachments);
};

// The recipients of an address text: "," counts as ";", the text is cut at each ";",
// pieces are trimmed and empty ones dropped.
std::vector<std::string> MailRecipients(const std::string& addresses);
// The arguments given to the mail program (xdg-email): the options, then each recipient
// as one argument; a recipient that reads like an option is left out.
std::vector<std::string> MailProgramArguments(const std::vector<std::string>& recipients, const std::string& subject,
                                              const std::string& body, const std::vector<std::string>& files);

// Percent-encoding for addresses: every byte but ASCII letters, digits, "-._~" and the
// characters of `alsoKept` becomes "%XX".
std::string PercentEncode(const std::string& text, const char* alsoKept);
// The text with its "%XX" escapes decoded (a broken escape stays as it is).
std::string PercentDecode(const std::string& text);

TDesktop& Desktop();
// Installs `desktop` (not owned; nullptr restores the fallback); returns the previous.
TDesktop* InstallDesktop(TDesktop* desktop);

}  // namespace qv
