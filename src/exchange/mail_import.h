// The mail import: local mail folders (an mbox file, a Maildir folder with "cur" and
// "new", or a folder of message files) read with GMime, listed by sender and subject;
// single mails or all of them become topics whose HTML component holds a header block,
// the list of attachments and the body, each attachment a component of its own that
// shows the attached file stored in a registry. Mails are moved to an archive mailbox
// (or to the "Deleted Items" mailbox) by rewriting the folder, never half written, and
// only when the user asks for it: an import alone leaves the mailbox as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/clock.h"

namespace qv {

class TDatabase;

struct TMailAttachment {
  std::string fileName;  // as the message names it (UTF-8, as file names are)
  std::string bytes;     // decoded content
  // A mail attached to the mail (a forwarded one, a digest's): the bytes are the whole
  // message; the import stores it as the message file "OLE-Mail-Item (<element>).msg".
  bool attachedMail = false;
};

// One mail as the import uses it. Texts are UTF-8, as the message gives them, except
// the bodies, which are HTML in Windows-1252 with every character beyond it written as a
// character reference.
struct TMailMessage {
  std::string senderName;     // the display name, else the address
  std::string senderAddress;  // the From address
  std::string replyAddress;   // the first Reply-To address
  std::string toText;         // the "To" header as text
  std::string firstRecipient;  // the first "To" address
  TDateTime received = 0;
  std::string subject;
  std::string plainBody;
  std::string htmlBody;
  std::vector<TMailAttachment> attachments;
};

// Parses one message; false (with the reason) when the bytes give no message or its
// sender cannot be read.
bool ParseMailMessage(std::string_view bytes, TMailMessage& mail, std::string& error);

// One message of a folder: where its bytes are and what the lists show.
struct TMailEntry {
  std::string file;         // the message file, or the mbox file
  std::int64_t offset = 0;  // in an mbox: the "From " line's offset
  std::int64_t length = -1;  // in an mbox: the bytes up to the next message
  std::string sender;
  std::string subject;  // without a leading "FW:" or "RE:" and its blank
  bool readable = true;  // false when the sender could not be read
  std::string error;
};

// A mail folder: the import folder or the archive.
class TMailFolder {
 public:
  // Opens the folder at the path: a file is an mbox, a folder holding "cur" or "new" a
  // Maildir, another folder a folder of message files. A missing path is an empty mbox.
  explicit TMailFolder(std::string path);
  const std::string& Path() const { return path_; }
  // The name shown: the last part of the path.
  std::string Name() const;
  // Reads the list of mails anew; false (with the reason) when the folder cannot be read.
  bool Load(std::string& error);
  const std::vector<TMailEntry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  // The bytes of mail i (0-based) as a message (an mbox's "From " line dropped).
  std::string MessageBytes(int i) const;
  bool Parse(int i, TMailMessage& mail, std::string& error) const;
  // Appends the message to this folder (an mbox: "From " line added and body lines that
  // begin "From " quoted; a folder: a new message file).
  bool Append(const std::string& messageBytes, std::string& error);
  // Removes mail i from the folder; the folder is reloaded.
  bool Remove(int i, std::string& error);
  // Moves mail i into the target folder: appended there first, then removed here.
  bool MoveTo(int i, TMailFolder& target, std::string& error);

 private:
  std::string path_;
  bool mbox_ = true;
  std::vector<TMailEntry> entries_;
};

// "FW:" or "RE:" (in upper case, at the start) and the character after it go.
std::string ListedSubject(const std::string& subject);
// When the mail was sent, in the date format; "" for a mail that does not say (no Date
// header), which would otherwise show as the first day of the calendar.
std::string MailSentText(const TMailMessage& mail, const char* format);
// The header block of an imported mail.
std::string MailHeaderHtml(const TMailMessage& mail);
// The body: the HTML body trimmed without line breaks, else the plain body with CR as
// "<br>"; "<br><br>" then becomes "<br>".
std::string MailBodyHtml(const TMailMessage& mail);
// The title: the sender (at most 20 characters), " (", the subject (at most 65), ")".
std::u16string MailTitle(const TMailMessage& mail);

// Imports one mail as a topic under the parent, in one store operation: the topic with its
// components, its attachments' members and its title is stored whole or not at all. The
// contents window reads the parent's children again. The new element; 0 when the mail
// could not be imported whole: the failure is said, and nothing of the mail stays (a
// failed write gives the operation up; another failure takes the topic out again).
// Attachments beyond what the topic's components can hold are not stored at all, and the
// user is told their names once the mail is in.
std::int32_t ImportMail(TDatabase& db, std::int32_t parent, const TMailMessage& mail);
// Import all: a group topic "Mail from "name" (date)" under the collection root holding
// every readable mail of the folder, with progress, cancel and the report "MailImport";
// `made` hears of each topic as it is made. A failed write ends the import. Then, with
// the report still open, `archive` is given the number imported and moves the mails out
// (the number moved; `warned` set when it refused with a warning); the report closes and
// is opened for the user when errors were reported, a warning given or mails moved, and
// the element data window shows the element the element window shows now. The number
// imported.
int ImportAllMail(TDatabase& db, TMailFolder& folder, const std::function<void(std::int32_t)>& made = {},
                  const std::function<int(int imported, bool& warned)>& archive = {});
// Archive all after an import of `imported` mails: refused with the warning when the
// folder now holds more (`warned` then set); else every mail is moved to the archive.
// The number moved.
int ArchiveAllMail(TMailFolder& folder, TMailFolder& archive, int imported, bool* warned = nullptr);
// What Import All does with the mails it took: the import folder is the user's mailbox,
// so they are archived only when the user answers Yes to a question that names the
// mailbox and the archive (No is its default); the warning of ArchiveAllMail comes
// instead when the folder holds more mail than was imported, and nothing is asked after
// a write of the collection failed. The number moved.
int ArchiveImportedMail(TMailFolder& folder, TMailFolder& archive, int imported, bool* warned = nullptr);

// "Pick Folder": asks whether the mail lies in a mailbox file (mbox) or in a mail folder
// (Maildir, a folder of message files) and lets the user choose it, starting where
// `start` lies; the chosen path, "" when cancelled.
std::string ChooseMailFolder(const std::string& start);

// The folder settings in section "Mail" of collection.ini: the import and the archive
// folder paths. Defaults: the system mailbox ($MAIL) and "Deleted Items" in the
// collection's "mail" folder.
std::string MailImportFolderPath(TDatabase& db);
std::string MailArchiveFolderPath(TDatabase& db);
void SaveMailFolderPaths(TDatabase& db, const std::string& importFolder, const std::string& archiveFolder);

}  // namespace qv
