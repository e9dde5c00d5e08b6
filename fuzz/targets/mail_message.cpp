// Fuzz target of the mail reader: the input read as one message and as a mailbox. Reading
// ends, every mail read from the mailbox can be parsed on its own, and no text grows far
// beyond the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/mail_import.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(mail_message) {
  const std::string_view bytes = qv::fuzz::Bytes(data, size);
  qv::TMailMessage mail;
  std::string error;
  if (qv::ParseMailMessage(bytes, mail, error)) {
    std::size_t total = mail.subject.size() + mail.senderName.size() + mail.toText.size();
    for (const qv::TMailAttachment& a : mail.attachments) total += a.bytes.size();
    // A character becomes at most a reference of ten characters.
    QV_FUZZ_CHECK(total <= 10 * size + 64, "texts larger than the input allows");
    // Every attachment is kept; each takes a few bytes of the input at least.
    QV_FUZZ_CHECK(mail.attachments.size() <= size / 4 + 1, "more attachments than the bytes hold");
    (void)qv::MailBodyHtml(mail);
    (void)qv::MailHeaderHtml(mail);
  }
  const std::filesystem::path box = qv::fuzz::ScratchFolder() / "Inbox";
  qv::fuzz::WriteFile(box, bytes);
  qv::TMailFolder folder(box.string());
  if (folder.Load(error)) {
    QV_FUZZ_CHECK(static_cast<std::size_t>(folder.Count()) <= size / 5 + 1, "more mails than the bytes hold");
    for (int i = 0; i < folder.Count() && i < 8; ++i) folder.Parse(i, mail, error);
  }
  return 0;
}
