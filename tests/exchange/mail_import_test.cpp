// The mail import: a mailbox shaped like real mail (multipart, attachments, encoded
// headers, an attached mail, broken MIME, a mail without a sender) listed, imported as
// topics with their attachments in registries, and mails moved to the archive.
#include "exchange/mail_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exchange_collection.h"
#include "support/registry_rebuild.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/rich_members.h"
#include "registries/registry.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Five mails; the third has no sender.
const char* const kMailbox =
    "From alice@example.org Mon Mar  3 10:00:00 2025\n"
    "From: =?UTF-8?B?QWxpY2Ugw4F2aWxh?= <alice@example.org>\n"
    "To: Bob <bob@example.org>, carol@example.org\n"
    "Reply-To: replies@example.org\n"
    "Subject: =?UTF-8?Q?Caf=C3=A9_notes_=E2=82=AC?=\n"
    "Date: Mon, 03 Mar 2025 10:00:00 +0000\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "\n"
    "plain version\n"
    "--inner\n"
    "Content-Type: text/html; charset=utf-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "<p>HTML <b>version</b> caf=C3=A9</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: image/png\n"
    "Content-Disposition: attachment; filename=\"../../map.png\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgpQTkc=\n"
    "--outer\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: inner@example.org\n"
    "Subject: forwarded\n"
    "\n"
    "inner body\n"
    "--outer--\n"
    "\n"
    "From bob@example.org Tue Mar  4 09:00:00 2025\n"
    "From: bob@example.org\n"
    "Subject: RE: lunch\n"
    "Date: Tue, 04 Mar 2025 09:00:00 +0000\n"
    "\n"
    "line one\n"
    ">From the kitchen\n"
    "line three\n"
    "\n"
    "From nobody Wed Mar  5 09:00:00 2025\n"
    "Subject: no sender here\n"
    "\n"
    "orphan\n"
    "\n"
    "From dave@example.org Thu Mar  6 09:00:00 2025\n"
    "From: Dave <dave@example.org>\n"
    "Subject: broken mime\n"
    "Content-Type: multipart/mixed; boundary=\"never-closed\"\n"
    "\n"
    "--never-closed\n"
    "Content-Type: text/plain\n"
    "\n"
    "text before the end\n"
    "\n"
    "From eve@example.org Fri Mar  7 09:00:00 2025\n"
    "From: Eve <eve@example.org>\n"
    "Subject: FW: last\n"
    "\n"
    "bye\n";

class MailImportTest : public ::testing::Test {
 protected:
  test::TExchangeCollection c;
  TDatabase& db = c.db;
  std::string inbox = c.home.File("mail/Inbox");

  void SetUp() override {
    fs::create_directories(fs::path(inbox).parent_path());
    std::ofstream(inbox, std::ios::binary) << kMailbox;
  }
};

TEST_F(MailImportTest, TheMailboxIsListedWithDecodedHeadersAndTheBrokenMailMarked) {
  TMailFolder folder(inbox);
  std::string error;
  ASSERT_TRUE(folder.Load(error)) << error;
  ASSERT_EQ(folder.Count(), 5);
  const auto& e = folder.Entries();
  EXPECT_EQ(e[0].sender, "Alice \xC3\x81vila");  // UTF-8, as the message gives it
  EXPECT_EQ(e[0].subject, "Caf\xC3\xA9 notes \xE2\x82\xAC");
  EXPECT_EQ(e[1].subject, "lunch");
  EXPECT_FALSE(e[2].readable);
  EXPECT_EQ(e[2].error, "Sender name not readable");
  EXPECT_TRUE(e[3].readable);
  EXPECT_EQ(e[4].subject, "last");

  TMailMessage mail;
  ASSERT_TRUE(folder.Parse(0, mail, error)) << error;
  EXPECT_EQ(mail.replyAddress, "replies@example.org");
  EXPECT_EQ(mail.firstRecipient, "bob@example.org");
  EXPECT_NE(mail.htmlBody.find("<b>version</b> caf&#233;"), std::string::npos) << mail.htmlBody;
  ASSERT_EQ(mail.attachments.size(), 2u);
  EXPECT_EQ(mail.attachments[0].bytes, std::string("\x89PNG\r\n\x1a\nPNG"));
  EXPECT_FALSE(mail.attachments[0].attachedMail);
  // The attached mail is an attachment holding the whole message, not text of the body.
  ASSERT_TRUE(mail.attachments[1].attachedMail);
  EXPECT_EQ(MailBodyHtml(mail).find("inner body"), std::string::npos);
  TMailMessage attached;
  ASSERT_TRUE(ParseMailMessage(mail.attachments[1].bytes, attached, error)) << error;
  EXPECT_EQ(attached.senderAddress, "inner@example.org");
  EXPECT_EQ(attached.subject, "forwarded");
  EXPECT_EQ(MailBodyHtml(attached), "inner body");
  // It has no Date header: it says no date rather than the calendar's first.
  EXPECT_NE(MailHeaderHtml(attached).find("<b>Sent:</b> <br>"), std::string::npos);

  const std::string header = MailHeaderHtml(mail);
  EXPECT_NE(header.find("<b>From:</b> Alice &#193;vila [mailto:replies@example.org]<br>"), std::string::npos);
  EXPECT_NE(header.find("<strong>Caf&#233; notes &#8364;</strong>"), std::string::npos);
  EXPECT_EQ(MailTitle(mail), u"Alice Ávila (Café notes €)");

  // A plain mail keeps its lines; the quoted "From " line stays a line of the body.
  ASSERT_TRUE(folder.Parse(1, mail, error));
  EXPECT_EQ(MailBodyHtml(mail), "line one<br>&gt;From the kitchen<br>line three<br>");
}

TEST_F(MailImportTest, ImportAllMakesTopicsWithAttachmentsAndSkipsTheBrokenMail) {
  TMailFolder folder(inbox);
  std::string error;
  ASSERT_TRUE(folder.Load(error));
  c.boxes.answers = {idYes};
  const std::int32_t before = db.GetElementCount();
  EXPECT_EQ(ImportAllMail(db, folder), 4);
  // The group topic and four mails.
  EXPECT_EQ(db.GetElementCount(), before + 5);
  // The broken mail is reported in the report file, which is opened for the user.
  ASSERT_EQ(c.desktop.opened.size(), 1u);
  const std::string report = ReadTextFile(c.desktop.opened[0]);
  EXPECT_NE(report.find("Error importing mail item #3\r\nSender name not readable"), std::string::npos) << report;
  const std::int32_t group = before + 1;
  EXPECT_EQ(WideToCp1252(db.GetTitleText(group)).rfind("Mail from \"Inbox\" (", 0), 0u);
  const std::int32_t first = db.GetFirstChild(group);
  EXPECT_EQ(WideToCp1252(db.GetTitleText(first)), "Alice \xC1vila (Caf\xE9 notes \x80)");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(first));
  ASSERT_EQ(data.ComponentCount(), 3);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(data.GetComponentType(2), ctImage);
  EXPECT_EQ(data.GetComponentType(3), ctBinary);
  const std::string html = GetComponentHTML(data, 1);
  // The attachment's name lost its folders; the attached mail is listed as a message file.
  EXPECT_NE(html.find("[map.png]</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("[OLE-Mail-Item (" + std::to_string(first) + ").msg]</a>"), std::string::npos) << html;
  EXPECT_EQ(html.find("inner body"), std::string::npos) << html;
  EXPECT_NE(html.find("QuelvaronSlotFile=("), std::string::npos);
  EXPECT_NE(html.find("<p><p>HTML <b>version</b>"), std::string::npos);
  EXPECT_FALSE(FileFound(c.home.File("map.png")));

  // New mail arrived (more mail than imported): nothing is archived.
  TMailFolder archive(c.home.File("mail/Archive"));
  EXPECT_EQ(ArchiveAllMail(folder, archive, 4), 0);
  EXPECT_NE(c.boxes.LastText().find("Warning! Some mail NOT imported!"), std::string::npos);
  EXPECT_NE(c.boxes.LastText().find("\r\nMail in the folder: 5\r\n"), std::string::npos) << c.boxes.LastText();
  EXPECT_EQ(folder.Count(), 5);
  // Every text, picture and category the import used is counted once per user.
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

// A mail written beyond Windows-1252 keeps its letters: the sender and subject in the
// topic's title and header, and the attachment's name in the file it is stored from, in
// its picture member's name and in the topic's list of attachments.
TEST_F(MailImportTest, AMailInCyrillicKeepsItsLetters) {
  const std::string message =
      "From: =?UTF-8?B?0JDQvdC90LA=?= <ann@example.org>\n"       // Анна
      "Subject: =?UTF-8?B?0JrQsNGA0YLQsA==?=\n"                  // Карта
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "\n"
      "see the map\n"
      "--b\n"
      "Content-Type: image/png\n"
      "Content-Disposition: attachment; filename*=UTF-8''%D0%9A%D0%B0%D1%80%D1%82%D0%B0.png\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "iVBORw0KGgpQTkc=\n"
      "--b--\n";
  TMailMessage mail;
  std::string error;
  ASSERT_TRUE(ParseMailMessage(message, mail, error)) << error;
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].fileName, "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.png");  // Карта.png
  const std::int32_t topic = ImportMail(db, 1, mail);
  ASSERT_GT(topic, 0);
  EXPECT_EQ(db.GetTitleText(topic), u"Анна (Карта)");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(topic));
  ASSERT_EQ(data.ComponentCount(), 2);
  const std::string html = GetComponentHTML(data, 1);
  EXPECT_NE(html.find(WideToHtmlEntities(u"[Карта.png]") + "</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>From:</b> " + WideToHtmlEntities(u"Анна") + " [mailto:ann@example.org]"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<strong>" + WideToHtmlEntities(u"Карта") + "</strong>"), std::string::npos) << html;
  TRegistry& images = *db.GetRegistry(rkImage);
  bool named = false;
  for (std::int32_t m = 1; m <= images.GetMemberCount(); ++m) named = named || images.GetMemberText(m) == u"Карта.png";
  EXPECT_TRUE(named);
  EXPECT_TRUE(c.boxes.shown.empty()) << ::testing::PrintToString(c.boxes.Texts());
}

// A mail attached to a mail (message/rfc822) is an attachment like the others: listed,
// given a component of its own in the attachment grid, and stored in the binary registry
// as the message file "OLE-Mail-Item (<element>).msg"; its text stays out of the body.
TEST_F(MailImportTest, AnAttachedMailIsStoredAsAMessageFileOfItsOwn) {
  const std::string message =
      "From: Ann <ann@example.org>\n"
      "Subject: fwd\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "\n"
      "see below\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "Content-Disposition: attachment; filename=\"notes.txt\"\n"
      "\n"
      "first file\n"
      "--b\n"
      "Content-Type: message/rfc822\n"
      "\n"
      "From: Ben <ben@example.org>\n"
      "Subject: the original\n"
      "\n"
      "original words\n"
      "--b--\n";
  TMailMessage mail;
  std::string error;
  ASSERT_TRUE(ParseMailMessage(message, mail, error)) << error;
  const std::int32_t topic = ImportMail(db, 1, mail);
  ASSERT_GT(topic, 0);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(topic));
  ASSERT_EQ(data.ComponentCount(), 3);
  EXPECT_EQ(data.GetComponentType(2), ctHTML);
  ASSERT_EQ(data.GetComponentType(3), ctBinary);

  const std::string name = "OLE-Mail-Item (" + std::to_string(topic) + ").msg";
  TRegistry& binaries = *db.GetRegistry(rkBinary);
  std::int32_t member = data.GetBinaryMember(3);
  ASSERT_GT(member, 0);
  EXPECT_EQ(binaries.GetMemberText(member), Utf8ToWide(name));
  std::string stored;
  ASSERT_EQ(MemberFile(db, binaries, member, 0, stored), 0);
  const std::string file = ReadTextFile(stored);
  EXPECT_NE(file.find("Subject: the original"), std::string::npos) << file;
  EXPECT_NE(file.find("original words"), std::string::npos) << file;

  const std::string html = GetComponentHTML(data, 1);
  EXPECT_NE(html.find("<b>Attachments:</b> [notes.txt]<a href=\"QuelvaronSlotFile=(" +
                      std::to_string(binaries.GetFilespaceSlot(member)) + ")\">[" + name + "]</a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("see below"), std::string::npos) << html;
  EXPECT_EQ(html.find("original words"), std::string::npos) << html;
  EXPECT_EQ(html.find("the original"), std::string::npos) << html;
  // The message file was written to the collection's temp folder only on its way in.
  EXPECT_FALSE(FileFound(db.CollectionPath() + "/temp/" + name));
  EXPECT_TRUE(c.boxes.shown.empty()) << ::testing::PrintToString(c.boxes.Texts());
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

// Each attachment takes a component after the text's, and an element holds 100: of a
// mail with 125 attachments the first 99 are stored and shown, those beyond are not
// stored at all (no member without a component) and the user is told their names (the
// first twenty, and how many more).
TEST_F(MailImportTest, AttachmentsBeyondTheElementsComponentsAreNamedAndNotStored) {
  constexpr int kAttachments = 125;
  std::string message =
      "From: Ann <ann@example.org>\n"
      "Subject: many files\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain\n"
      "\n"
      "see the files\n";
  for (int k = 1; k <= kAttachments; ++k)
    message += "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"part" +
               std::to_string(k) + ".bin\"\n\ncontent " + std::to_string(k) + "\n";
  message += "--b--\n";
  TMailMessage mail;
  std::string error;
  ASSERT_TRUE(ParseMailMessage(message, mail, error)) << error;
  TRegistry& binaries = *db.GetRegistry(rkBinary);
  const std::int32_t membersBefore = binaries.GetMemberCount();
  const std::int32_t topic = ImportMail(db, 1, mail);
  ASSERT_GT(topic, 0);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(topic));
  ASSERT_EQ(data.ComponentCount(), kMaxComponents);
  EXPECT_EQ(binaries.GetMemberCount() - membersBefore, kMaxComponents - 1);
  for (int c = 2; c <= kMaxComponents; ++c) EXPECT_GT(data.GetBinaryMember(c), 0) << c;
  const std::string html = GetComponentHTML(data, 1);
  EXPECT_NE(html.find("[part99.bin]</a>"), std::string::npos);
  EXPECT_EQ(html.find("[part100.bin]"), std::string::npos);
  ASSERT_EQ(c.boxes.Texts().size(), 1u) << ::testing::PrintToString(c.boxes.Texts());
  const std::string said = c.boxes.Texts()[0];
  EXPECT_EQ(said.rfind("Attachments not imported to ", 0), 0u) << said;
  std::string named = "\r\nAn element holds at most 100 components";
  for (int k = 100; k < 120; ++k) named += "\r\n#" + std::to_string(k) + " part" + std::to_string(k) + ".bin";
  EXPECT_EQ(said.substr(said.find("\r\n")), named + "\r\nand 6 more") << said;
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

TEST_F(MailImportTest, MovingMailsRewritesBothMailboxesWhole) {
  TMailFolder folder(inbox);
  TMailFolder archive(c.home.File("mail/Archive"));
  std::string error;
  ASSERT_TRUE(folder.Load(error));
  ASSERT_TRUE(archive.Load(error));
  EXPECT_EQ(archive.Count(), 0);
  ASSERT_TRUE(folder.MoveTo(1, archive, error)) << error;
  EXPECT_EQ(folder.Count(), 4);
  ASSERT_EQ(archive.Count(), 1);
  EXPECT_EQ(archive.Entries()[0].subject, "lunch");
  TMailMessage mail;
  ASSERT_TRUE(archive.Parse(0, mail, error));
  EXPECT_EQ(MailBodyHtml(mail), "line one<br>&gt;From the kitchen<br>line three<br>");
  EXPECT_EQ(folder.Entries()[1].subject, "no sender here");
  ASSERT_TRUE(folder.Remove(0, error));
  EXPECT_EQ(folder.Entries()[0].subject, "no sender here");

  // Archiving all once every mail was taken moves the rest.
  EXPECT_EQ(ArchiveAllMail(folder, archive, folder.Count()), 3);
  EXPECT_EQ(folder.Count(), 0);
  EXPECT_EQ(archive.Count(), 4);
  // A folder of message files (Maildir) reads each file as one mail.
  const std::string maildir = c.home.File("Maildir");
  fs::create_directories(maildir + "/cur");
  fs::create_directories(maildir + "/new");
  std::ofstream(maildir + "/new/1.eml") << "From: x@example.org\nSubject: one\n\nbody\n";
  TMailFolder dir(maildir);
  ASSERT_TRUE(dir.Load(error));
  ASSERT_EQ(dir.Count(), 1);
  EXPECT_EQ(dir.Entries()[0].sender, "x@example.org");
  ASSERT_TRUE(dir.MoveTo(0, archive, error));
  EXPECT_EQ(dir.Count(), 0);
  EXPECT_EQ(archive.Count(), 5);
}

}  // namespace
}  // namespace qv
