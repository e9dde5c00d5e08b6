// The mail import (see mail_import.h). GMime reads every message; nothing here takes a
// message apart by hand.
#include "exchange/mail_import.h"

#include <fcntl.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "collection/commits.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/file_choosing.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/rich_members.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "foundation/store_journal.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxAttachments = 100;
constexpr std::int64_t kMaxMessageBytes = 256ll << 20;

void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string Str(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// UTF-8 to HTML that keeps every character: markup escaped, beyond ASCII as references.
std::string ToHtmlText(const std::string& utf8) {
  std::u16string wide = Utf8ToWide(utf8);
  HtmlEscapeWide(wide);
  return WideToHtmlEntities(wide);
}

InternetAddressMailbox* FirstMailbox(InternetAddressList* list) {
  if (list == nullptr) return nullptr;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) return INTERNET_ADDRESS_MAILBOX(a);
    if (INTERNET_ADDRESS_IS_GROUP(a))
      if (InternetAddressMailbox* m = FirstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a))))
        return m;
  }
  return nullptr;
}

std::string AddressOf(InternetAddressMailbox* m) {
  return m != nullptr ? Str(internet_address_mailbox_get_addr(m)) : std::string();
}

std::string Bytes(GMimeStream* stream) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return array != nullptr ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// The mail's parts: the first plain and the first HTML text are its bodies, every
// other part (an attached mail too) is an attachment.
void TakePart(GMimeObject*, GMimeObject* part, gpointer user) {
  TMailMessage& mail = *static_cast<TMailMessage*>(user);
  if (GMIME_IS_MESSAGE_PART(part)) {
    // An attached mail is an attachment of its own: the whole message, as it was sent.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner == nullptr) return;
    TMailAttachment a;
    a.attachedMail = true;
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem);
    a.bytes = Bytes(mem);
    g_object_unref(mem);
    mail.attachments.push_back(std::move(a));
    return;
  }
  if (!GMIME_IS_PART(part)) return;
  GMimePart* p = GMIME_PART(part);
  const std::string name = Str(g_mime_part_get_filename(p));
  const bool attached = g_mime_part_is_attachment(p) || !name.empty();
  if (GMIME_IS_TEXT_PART(part) && !attached) {
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const bool html = g_mime_content_type_is_type(type, "text", "html");
    std::string& target = html ? mail.htmlBody : mail.plainBody;
    if (!target.empty()) return;
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    std::string utf8 = Str(text);
    g_free(text);
    if (html) {
      // The document's own characters beyond ASCII as references; its markup stays.
      target = WideToHtmlEntities(Utf8ToWide(utf8));
    } else {
      target = ToHtmlText(utf8);
    }
    return;
  }
  // Every attachment is kept (the message's size bounds them): those the topic cannot
  // take are named to the user by the import.
  TMailAttachment a;
  a.fileName = name.empty() ? "attachment.bin" : name;
  if (GMimeDataWrapper* content = g_mime_part_get_content(p)) {
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    a.bytes = Bytes(mem);
    g_object_unref(mem);
  }
  mail.attachments.push_back(std::move(a));
}

// The mail's fields and parts; false when its sender cannot be read.
bool FillMessage(GMimeMessage* message, TMailMessage& mail, std::string& error) {
  InternetAddressMailbox* from = FirstMailbox(g_mime_message_get_from(message));
  if (from == nullptr || AddressOf(from).empty()) {
    error = "Sender name not readable";
    return false;
  }
  mail.senderAddress = AddressOf(from);
  const std::string name = Str(internet_address_get_name(INTERNET_ADDRESS(from)));
  mail.senderName = name.empty() ? mail.senderAddress : name;
  mail.replyAddress = AddressOf(FirstMailbox(g_mime_message_get_reply_to(message)));
  InternetAddressList* to = g_mime_message_get_to(message);
  if (to != nullptr) {
    char* text = internet_address_list_to_string(to, nullptr, FALSE);
    mail.toText = Str(text);
    g_free(text);
  }
  mail.firstRecipient = AddressOf(FirstMailbox(to));
  mail.subject = Str(g_mime_message_get_subject(message));
  if (GDateTime* date = g_mime_message_get_date(message))
    mail.received = SystemTimeToDateTime(std::chrono::system_clock::from_time_t(g_date_time_to_unix(date)));
  g_mime_message_foreach(message, TakePart, &mail);
  return true;
}

// Reads the messages of an mbox stream: each one's "From " offset, sender and subject.
void ScanMbox(GMimeStream* stream, const std::string& file, std::vector<TMailEntry>& entries) {
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message == nullptr) break;
    TMailEntry entry;
    entry.file = file;
    entry.offset = g_mime_parser_get_mbox_marker_offset(parser);
    InternetAddressMailbox* from = FirstMailbox(g_mime_message_get_from(message));
    entry.subject = ListedSubject(Str(g_mime_message_get_subject(message)));
    if (from == nullptr || AddressOf(from).empty()) {
      entry.readable = false;
      entry.error = "Sender name not readable";
    } else {
      const std::string name = Str(internet_address_get_name(INTERNET_ADDRESS(from)));
      entry.sender = name.empty() ? AddressOf(from) : name;
    }
    entries.push_back(std::move(entry));
    g_object_unref(message);
  }
  g_object_unref(parser);
}

std::string ReadRange(const std::string& file, std::int64_t offset, std::int64_t length) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(offset);
  if (length < 0 || length > kMaxMessageBytes) length = kMaxMessageBytes;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  in.read(bytes.data(), length);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

bool IsMaildir(const std::string& path) {
  return DirectoryFound(path + "/cur") || DirectoryFound(path + "/new");
}

}  // namespace

bool ParseMailMessage(std::string_view bytes, TMailMessage& mail, std::string& error) {
  InitGMime();
  mail = TMailMessage{};
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (message == nullptr) {
    error = "No message found";
    return false;
  }
  const bool ok = FillMessage(message, mail, error);
  g_object_unref(message);
  return ok;
}

TMailFolder::TMailFolder(std::string path) : path_(std::move(path)) {
  mbox_ = !DirectoryFound(path_);
}

std::string TMailFolder::Name() const { return fs::path(path_).filename().string(); }

bool TMailFolder::Load(std::string& error) {
  InitGMime();
  entries_.clear();
  mbox_ = !DirectoryFound(path_);
  if (mbox_) {
    if (!FileFound(path_)) return true;
    GError* failure = nullptr;
    GMimeStream* stream = g_mime_stream_fs_open(path_.c_str(), O_RDONLY, 0, &failure);
    if (stream == nullptr) {
      error = failure != nullptr ? Str(failure->message) : "The mailbox cannot be opened";
      if (failure != nullptr) g_error_free(failure);
      return false;
    }
    ScanMbox(stream, path_, entries_);
    g_object_unref(stream);
    const std::int64_t size = static_cast<std::int64_t>(FileSizeOf(path_));
    for (std::size_t i = 0; i < entries_.size(); ++i)
      entries_[i].length = (i + 1 < entries_.size() ? entries_[i + 1].offset : size) - entries_[i].offset;
    return true;
  }
  std::vector<std::string> files;
  std::error_code ec;
  std::vector<std::string> dirs = {path_};
  if (IsMaildir(path_)) dirs = {path_ + "/cur", path_ + "/new"};
  for (const std::string& dir : dirs)
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && it->path().filename().string()[0] != '.') files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    TMailEntry entry;
    entry.file = file;
    TMailMessage mail;
    std::string why;
    if (FileSizeOf(file) > static_cast<std::uint64_t>(kMaxMessageBytes)) {
      entry.readable = false;
      entry.error = "The message is too large";
    } else if (ParseMailMessage(ReadTextFile(file), mail, why)) {
      entry.sender = mail.senderName;
      entry.subject = ListedSubject(mail.subject);
    } else {
      entry.readable = false;
      entry.error = why;
      entry.subject = ListedSubject(mail.subject);
    }
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::string TMailFolder::MessageBytes(int i) const {
  if (i < 0 || i >= Count()) return {};
  const TMailEntry& e = entries_[static_cast<std::size_t>(i)];
  if (!mbox_) return ReadRange(e.file, 0, -1);
  std::string bytes = ReadRange(e.file, e.offset, e.length);
  // The "From " line belongs to the mailbox, not to the message.
  if (bytes.rfind("From ", 0) == 0) {
    const std::size_t eol = bytes.find('\n');
    bytes.erase(0, eol == std::string::npos ? bytes.size() : eol + 1);
  }
  return bytes;
}

bool TMailFolder::Parse(int i, TMailMessage& mail, std::string& error) const {
  if (i < 0 || i >= Count()) {
    error = "No such mail";
    return false;
  }
  return ParseMailMessage(MessageBytes(i), mail, error);
}

bool TMailFolder::Append(const std::string& messageBytes, std::string& error) {
  if (!DirectoryFound(path_)) {
    CreateDirectoryPath(ParentDirectory(path_));
    std::string text = "From quelvaron@localhost " + FormatFixedDateTime("ddd mmm d hh:nn:ss yyyy", Now()) + "\n";
    std::size_t start = 0;
    while (start < messageBytes.size()) {
      std::size_t eol = messageBytes.find('\n', start);
      const std::size_t end = eol == std::string::npos ? messageBytes.size() : eol + 1;
      const std::string_view line(messageBytes.data() + start, end - start);
      if (line.rfind("From ", 0) == 0) text += '>';
      text += line;
      start = end;
    }
    if (text.back() != '\n') text += '\n';
    text += '\n';
    std::string old = FileFound(path_) ? ReadTextFile(path_) : std::string();
    if (!ReplaceWholeFile(path_, old + text, error)) return false;
  } else {
    const std::string dir = IsMaildir(path_) ? path_ + "/cur" : path_;
    CreateDirectoryPath(dir);
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    std::string file = dir + "/" + std::to_string(stamp) + ".quelvaron.eml";
    if (!ReplaceWholeFile(file, messageBytes, error)) return false;
  }
  std::string ignored;
  Load(ignored);
  return true;
}

bool TMailFolder::Remove(int i, std::string& error) {
  if (i < 0 || i >= Count()) {
    error = "No such mail";
    return false;
  }
  const TMailEntry& e = entries_[static_cast<std::size_t>(i)];
  if (mbox_) {
    std::string bytes = ReadTextFile(path_);
    if (static_cast<std::int64_t>(bytes.size()) < e.offset + e.length) {
      error = "The mailbox changed since it was read";
      return false;
    }
    bytes.erase(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(e.length));
    if (!ReplaceWholeFile(path_, bytes, error)) return false;
  } else if (!RemoveFile(e.file)) {
    error = "The message file cannot be deleted";
    return false;
  }
  std::string ignored;
  Load(ignored);
  return true;
}

bool TMailFolder::MoveTo(int i, TMailFolder& target, std::string& error) {
  if (i < 0 || i >= Count()) {
    error = "No such mail";
    return false;
  }
  if (!target.Append(MessageBytes(i), error)) return false;
  return Remove(i, error);
}

std::string ListedSubject(const std::string& subject) {
  const std::string head = UpperCase(subject.substr(0, 3));
  if (head == "FW:" || head == "RE:") return subject.size() > 4 ? subject.substr(4) : std::string();
  return subject;
}

namespace {
// The text as HTML: markup characters escaped, every character beyond ASCII a reference.
std::string EscapedWide(std::u16string text) {
  HtmlEscapeWide(text);
  return WideToHtmlEntities(text);
}

std::string Escaped(const std::string& utf8) { return EscapedWide(Utf8ToWide(utf8)); }
}  // namespace

std::string MailSentText(const TMailMessage& mail, const char* format) {
  return mail.received > 0 ? FormatDateTime(format, mail.received) : std::string();
}

std::string MailHeaderHtml(const TMailMessage& mail) {
  const std::string reply = !mail.replyAddress.empty()    ? mail.replyAddress
                            : !mail.senderAddress.empty() ? mail.senderAddress
                                                          : "Unknown";
  const std::string recipient = mail.firstRecipient.empty() ? "Unknown" : mail.firstRecipient;
  return "<font style=\"BACKGROUND-COLOR: #ffff80\" size=\"1\">"
         "<b>From:</b> " + Escaped(mail.senderName) + " [mailto:" + Escaped(reply) + "]<br>" +
         "<b>To:</b> " + Escaped(mail.toText) + " [mailto:" + Escaped(recipient) + "]<br>" +
         "<b>Sent:</b> " + MailSentText(mail, "mmm dd, yyyy, hh:nn:ss") + "<br>" +
         "<b>Subject:</b> <font style=\"BACKGROUND-COLOR: #0000ff\" color=\"#ffffff\" size=\"2\"><strong>" +
         Escaped(mail.subject) + "</strong></font></font>";
}

std::string MailBodyHtml(const TMailMessage& mail) {
  std::string body = mail.htmlBody;
  std::size_t a = body.find_first_not_of(" \r\n");
  std::size_t b = body.find_last_not_of(" \r\n");
  body = a == std::string::npos ? std::string() : body.substr(a, b - a + 1);
  body.erase(std::remove_if(body.begin(), body.end(), [](char c) { return c == '\r' || c == '\n'; }), body.end());
  if (body.empty()) {
    // Line breaks of either form (CR LF, or a bare LF as mailboxes keep them) as "<br>".
    const std::string& plain = mail.plainBody;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == '\r') {
        body += "<br>";
        if (i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
      } else if (plain[i] == '\n') {
        body += "<br>";
      } else {
        body += plain[i];
      }
    }
  }
  for (std::size_t at; (at = body.find("<br><br>")) != std::string::npos;) body.replace(at, 8, "<br>");
  return body;
}

namespace {
// The first `count` characters of the UTF-8 text; a pair of UTF-16 halves stays whole.
std::u16string Head(const std::string& utf8, std::size_t count) {
  std::u16string wide = Utf8ToWide(utf8);
  if (wide.size() <= count) return wide;
  if (count > 0 && wide[count - 1] >= 0xD800 && wide[count - 1] < 0xDC00) --count;
  return wide.substr(0, count);
}
}  // namespace

std::u16string MailTitle(const TMailMessage& mail) {
  return Head(mail.senderName, 20) + u" (" + Head(mail.subject, 65) + u")";
}

namespace {

// The mail's topic under the parent with its attachments' members, components, A-Factor,
// title and priority; throws when a step fails. `untaken` names the attachments that no
// component could take ("" when every one was taken).
void MakeMailTopic(TDatabase& db, std::int32_t parent, const TMailMessage& mail, std::int32_t& n,
                   std::string& untaken) {
  n = db.AddElement(CollectionOptions().currentCategory, parent, etTopic, 0);
  if (n == 0) throw std::runtime_error("No element was added");
  if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  // The category that adding the element gave stays (it counts the element as a user).
  StartNewElementData(data, n);
  data.NewComponent(1, ctHTML);
  PlaceComponentPercent(data, 1, 1, 2, 97, 93);
  std::string header = MailHeaderHtml(mail);
  // Each attachment takes a component after the text's, and an element holds at most
  // kMaxComponents of them: the attachments beyond are not stored at all (no member that
  // no component shows) and the user is told which they are.
  const int total = static_cast<int>(mail.attachments.size());
  const int count = std::min({total, kMaxAttachments, kMaxComponents - data.ComponentCount()});
  if (count > 0) {
    header += "<br><font style=\"background-color: #ffff80\" size=\"1\" color=\"#FF0000\"><b>Attachments:</b> ";
    data.SetAutoPlay(false);
    // Component 1 keeps the left half; the attachments share the right half.
    PlaceComponentPercent(data, 1, 1, 2, 48, 93);
    int columns = 1, rows = 1;
    TileGrid(static_cast<std::uint16_t>(count), columns, rows);
    const std::string temp = db.CollectionPath() + "/temp";
    CreateDirectoryPath(temp);
    for (int k = 1; k <= count; ++k) {
      const TMailAttachment& a = mail.attachments[static_cast<std::size_t>(k - 1)];
      try {
        // An attached mail is stored as a message file named after the new element.
        std::string name = a.attachedMail ? "OLE-Mail-Item (" + std::to_string(n) + ").msg"
                                          : fs::path(a.fileName).filename().string();
        ValidFileName(name);
        const TRegistryKind kind = a.attachedMail ? rkBinary : RegistryKindFromExtension(ExtractExtension(name));
        TRegistry* registry = db.GetRegistry(kind);
        if (registry == nullptr) throw std::runtime_error("No registry for the attachment");
        const std::string file =
            temp + "/" + (a.attachedMail ? name : "Mail Attachment (" + std::to_string(k) + ") " + name);
        std::string failure;
        if (!ReplaceWholeFile(file, a.bytes, failure, false)) throw std::runtime_error(failure);
        TQuietRegistries quiet;
        // The member is counted once, by the component that takes it.
        const std::int32_t member = AddObject(db, *registry, file, name, true, 0);
        RemoveFile(file);
        std::string stored;
        const std::u16string shown = u"[" + ShortenString(Utf8ToWide(name), 40) + u"]";
        if (member > 0 && MemberFile(db, *registry, member, 0, stored) == 0)
          header += "<a href=\"QuelvaronSlotFile=(" + std::to_string(registry->GetFilespaceSlot(member)) + ")\">" +
                    EscapedWide(shown) + "</a> ";
        else
          header += EscapedWide(shown);
        const int c = data.ComponentCount() + 1;
        if (member > 0) {
          if (!data.NewComponent(c, ComponentTypeForKind(kind)))
            throw std::runtime_error("No component takes the attachment");
          int left = 0, top = 0, width = 0, height = 0;
          TileCell(k, columns, rows, 50, 2, 48, 93, left, top, width, height);
          PlaceComponentPercent(data, c, left, top, width, height);
          data.SetComponentMember(c, member, kind);
        }
      } catch (const std::exception& e) {
        ReportException("Error adding attachment #" + std::to_string(k) + "\r\n" + db.DescribeElement(n), &e);
      }
    }
    header += "</font><br>";
  }
  SetComponentText(data, 1, Cp1252ToWide(header + "<p>" + MailBodyHtml(mail)));
  data.SetModified();
  data.Save(n);
  // The text member and the component data stored, or the mail is not in.
  if (data.GetTextMember(1) <= 0 || data.IsModified()) throw std::runtime_error("The mail's text was not stored");
  db.SetAFactor(n, AFactorFromTextLength(static_cast<std::int32_t>(GetComponentPlainText(data, 1).size())));
  db.SetTitleText(n, MailTitle(mail));
  SetPriority(n, 4);
  if (count < total) {
    untaken = "Attachments not imported to " + db.DescribeElement(n) + "\r\nAn element holds at most " +
              std::to_string(kMaxComponents) + " components";
    // Named one a line; a mail of very many attachments gets the first names and the
    // number of the rest, a message that still fits on the screen.
    constexpr int kNamed = 20;
    const int last = std::min(total, count + kNamed);
    for (int k = count + 1; k <= last; ++k) {
      const TMailAttachment& a = mail.attachments[static_cast<std::size_t>(k - 1)];
      untaken += "\r\n#" + std::to_string(k) + " " +
                 (a.attachedMail ? std::string("(attached mail)") : fs::path(a.fileName).filename().string());
    }
    if (last < total) untaken += "\r\nand " + std::to_string(total - last) + " more";
  }
}

}  // namespace

std::int32_t ImportMail(TDatabase& db, std::int32_t parent, const TMailMessage& mail) {
  std::int32_t n = 0;
  std::string untaken;
  // After a failed write nothing more is stored.
  bool whole = StoreWriteFailure().error == 0;
  {
    // The topic, its attachments' members, its components and its title: one store operation.
    TStoreOperation operation;
    try {
      MakeMailTopic(db, parent, mail, n, untaken);
    } catch (const std::exception& e) {
      whole = false;
      ReportException("Error importing mail\r\nSubject: " + mail.subject, &e);
    }
    // A failure that was no failed write (nor damage met) takes the topic out again in the
    // same operation, with the members its components took.
    if (!whole && n != 0 && !StoreOperationAbandoned() && StoreWriteFailure().error == 0) db.DeleteElement(n);
  }
  // A write that failed before the operation's commit (or damage met) gave the operation
  // up: the open that follows puts the files back as they were before it. One that failed
  // after the commit leaves the mail stored, and that open finishes it.
  if (StoreOperationAbandoned() || (StoreWriteFailure().error != 0 && StoreWriteFailure().commandUndone))
    whole = false;
  if (!whole || n == 0) return 0;
  // Told once the mail is stored: which of its attachments it could not take.
  if (!untaken.empty()) ReportError(untaken);
  // The parent's children are read again wherever they are shown, the new topic among them.
  if (TDatabaseServices* services = db.InstalledServices()) services->RebuildContentsChildren(db, parent);
  return n;
}

int ImportAllMail(TDatabase& db, TMailFolder& folder, const std::function<void(std::int32_t)>& made,
                  const std::function<int(int imported, bool& warned)>& archive) {
  if (MessageBoxes().MsgDialogYesNo("Are you sure you want to import all mail?") != idYes) return 0;
  OpenReportFile("MailImport", false);
  TCurrentProgress progress;
  TProgressBox& box = progress.Box();
  box.Start("Importing mail", folder.Count());
  std::int32_t group = 0;
  {
    // The group, and then each message with its attachments, in one store operation.
    TStoreOperation operation;
    group = db.AddElement(CollectionOptions().currentCategory, 1, etTopic, 0);
    if (group != 0) {
      db.DismissElement(group);
      db.SetTitleText(group, Utf8ToWide("Mail from \"" + folder.Name() + "\" (" +
                                        FormatDateTime("mmm dd, yyyy, ddd, hh:nn", Now()) + ")"));
    }
  }
  if (StoreWriteFailure().error != 0) group = 0;
  if (group != 0)
    if (TDatabaseServices* services = db.InstalledServices()) services->RebuildContentsChildren(db, 1);
  int imported = 0;
  int failed = 0;
  if (group != 0) {
    for (int i = 0; i < folder.Count(); ++i) {
      const TMailEntry& entry = folder.Entries()[static_cast<std::size_t>(i)];
      box.ShowText(entry.sender + ": " + entry.subject);
      TMailMessage mail;
      std::string error;
      if (!folder.Parse(i, mail, error)) {
        ++failed;
        ReportError("Error importing mail item #" + std::to_string(i + 1) + "\r\n" + error + "\r\nSubject: " +
                    entry.subject);
      } else if (const std::int32_t n = ImportMail(db, group, mail)) {
        ++imported;
        if (made) made(n);
      } else if (StoreWriteFailure().error == 0) {
        // (A failed write is said by the collection, once.)
        ++failed;
      }
      // Once a write of the collection failed nothing more can be stored: the import ends.
      if (StoreWriteFailure().error != 0) break;
      box.ShowDone(i + 1);
      if (box.Break()) break;
    }
  }
  box.Finish();
  // The mails taken are archived while the report is still open, so that what goes wrong
  // there is in it too; the report is then opened for the user when it has errors or a
  // warning to tell, or when mails were moved out of the folder.
  bool warned = false;
  const int archived = archive ? archive(imported, warned) : 0;
  const bool errors = failed > 0 || box.Errors() > 0;
  CloseReportFile(errors || warned || archived > 0);
  // The element data window shows the element the element window shows now, as it stands
  // after the whole import.
  if (const std::int32_t shown = CommitServices().DisplayedElement(); shown != 0) db.ShowElementData(shown);
  return imported;
}

int ArchiveAllMail(TMailFolder& folder, TMailFolder& archive, int imported, bool* warned) {
  if (folder.Count() > imported) {
    if (warned != nullptr) *warned = true;
    ReportWarning("Warning! Some mail NOT imported!\r\nEither newly arrived or unimportable\r\nMail imported: " +
                  std::to_string(imported) + "\r\nMail in the folder: " + std::to_string(folder.Count()) +
                  "\r\nPlease review and archive manually");
    return 0;
  }
  TProgressBox box;
  box.Start("Archiving mail", folder.Count());
  int moved = 0;
  while (folder.Count() > 0) {
    const TMailEntry& first = folder.Entries().front();
    box.ShowText(first.sender + " " + first.subject);
    box.ShowDone(moved);
    if (box.Break()) break;
    std::string error;
    // An archive inside the collection is one of its files: each move is a store operation.
    bool done = false;
    {
      TStoreOperation operation;
      done = folder.MoveTo(0, archive, error);
    }
    if (!done) {
      ReportError("Cannot archive mail\r\n" + error);
      break;
    }
    ++moved;
  }
  box.Finish();
  return moved;
}

int ArchiveImportedMail(TMailFolder& folder, TMailFolder& archive, int imported, bool* warned) {
  // After a failed write the import stopped short: the mail stays where it is.
  if (imported <= 0 || folder.Count() == 0 || StoreWriteFailure().error != 0) return 0;
  // More mail than was imported: the warning says so, and nothing moves.
  if (folder.Count() > imported) return ArchiveAllMail(folder, archive, imported, warned);
  // The import folder is the user's own mailbox: its mails leave it only when the user
  // says so, and the question names where they are kept.
  if (AskYesNoCancelDefaultNo("Mail imported: " + std::to_string(imported) + "\r\n" +
                              "Do you want to move the imported mail out of your mailbox?" + "\r\n" +
                              "Mailbox: " + folder.Path() + "\r\n" + "The mail will be kept in: " + archive.Path()) !=
      idYes)
    return 0;
  return ArchiveAllMail(folder, archive, imported, warned);
}

std::string ChooseMailFolder(const std::string& start) {
  // A mailbox is a file (mbox) or a folder (Maildir, message files): the user says
  // which, and the file browser or the folder dialog opens where the last one lies.
  const char kind = Choices("Pick the mail to import", {{'F', "Mailbox &file (mbox)"},
                                                        {'D', "Mail fol&der (Maildir or message files)"}});
  const bool folder = DirectoryFound(start);
  const std::string startFolder = folder || start.empty() ? start : ParentDirectory(start);
  if (kind == 'F') return GetFileFromBrowser(startFolder, folder || start.empty() ? "*.*" : std::filesystem::path(start).filename().string(),
                                             fkBinary, nullptr, true, false);
  if (kind != 'D') return "";
  std::string chosen = startFolder;
  return ChooseFolder(chosen) ? chosen : std::string();
}

std::string MailImportFolderPath(TDatabase& db) {
  const char* mail = std::getenv("MAIL");
  std::string fallback = mail != nullptr ? mail : "";
  if (TIniFile* ini = db.CollectionIni()) return ini->ReadString("Mail", "Default folder Entry ID", fallback);
  return fallback;
}

std::string MailArchiveFolderPath(TDatabase& db) {
  const std::string fallback = db.CollectionPath() + "/mail/Deleted Items";
  if (TIniFile* ini = db.CollectionIni()) {
    const std::string path = ini->ReadString("Mail", "Archive folder Entry ID", "");
    if (!path.empty()) return path;
  }
  return fallback;
}

void SaveMailFolderPaths(TDatabase& db, const std::string& importFolder, const std::string& archiveFolder) {
  TIniFile* ini = db.CollectionIni();
  if (ini == nullptr) return;
  ini->WriteString("Mail", "Default folder Entry ID", importFolder);
  ini->WriteString("Mail", "Default folder Store ID", "local");
  ini->WriteString("Mail", "Archive folder Entry ID", archiveFolder);
  ini->WriteString("Mail", "Archive folder Store ID", "local");
}

}  // namespace qv
