#include "registries/rich_members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "collection/element_data_fixture.h"
#include "collection/filespace.h"
#include "collection/subset_processing.h"
#include "foundation/cp1252.h"
#include "foundation/strings.h"
#include "foundation/file_ops.h"
#include "foundation/rtf.h"
#include "foundation/store_journal.h"
#include "foundation/stylesheets.h"
#include "registries/member_commands.h"
#include "registries/member_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class RichMembers : public test::ElementDataTest {
 protected:
  TRegistry& Texts() { return Registry(rkText); }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = home.File(name);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(WriteStringToTextFile(path, bytes));
    return path;
  }
  // Writes a file at a full path (one of the collection's, in an operation), its folders made.
  static void Put(const std::string& path, const std::string& bytes) {
    TStoreOperation operation;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(WriteStringToTextFile(path, bytes));
  }
  static std::string Padded(const std::string& rtf, std::size_t size) {
    std::string padded = rtf;
    padded.insert(padded.size() - 1, std::string(size > rtf.size() ? size - rtf.size() : 0, '\n'));
    return padded;
  }
};

TEST_F(RichMembers, AFormattedTextGoesThroughAMemberAndBack) {
  TRtfDocument doc;
  TRtfParagraph& p = doc.paragraphs.emplace_back();
  TRtfRun run;
  run.text = u"Bold ";
  run.bold = true;
  p.runs.push_back(run);
  run = TRtfRun{};
  run.text = u"red Times \u00e9 \u20ac \u03b1";
  run.font = "Times New Roman";
  run.color = 0x0000FF;
  run.italic = true;
  p.runs.push_back(run);
  TRtfParagraph& q = doc.paragraphs.emplace_back();
  q.alignment = TRtfAlignment::Center;
  run = TRtfRun{};
  run.text = u"second paragraph";
  q.runs.push_back(run);

  const std::int32_t member = Texts().AddText(doc.PlainText());
  ASSERT_GT(member, 0);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, WriteRtf(doc), false));
  EXPECT_EQ(Texts().GetMemberFormat(member), mfRtf);
  EXPECT_EQ(ReadRtf(ReadMemberRTF(Texts(), member)), doc);
  // The member keeps its plain text as its name.
  EXPECT_EQ(Text(rkText, member), doc.PlainText());
  // A copy out of the pool is the same document.
  const std::string copy = home.File("out/copy.rtf");
  ASSERT_TRUE(ExtractRTFFile(RtfPoolFile(Texts()), Texts().GetFilespaceSlot(member), copy, Texts().GetSlotData(member)));
  EXPECT_EQ(ReadRtf(ReadTextFile(copy)), doc);
}

// A member whose pool cannot be read (lost with its folder) loads nothing and says so.
TEST_F(RichMembers, AMemberWhosePoolIsGoneSaysItCannotBeLoaded) {
  const std::int32_t member = Texts().AddText(u"first");
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, Padded(PlainTextToRtf(u"first"), 200), false));
  fs::remove(RtfPoolFile(Texts()));
  boxes.shown.clear();
  EXPECT_EQ(ReadMemberRTF(Texts(), member), "");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.LastText().rfind("Error loading RTF file\r\n" + RtfPoolFile(Texts()), 0), 0u) << boxes.LastText();
}

TEST_F(RichMembers, ThePoolKeepsShorterDocumentsInPlaceAndAppendsLongerOnes) {
  const std::int32_t a = Texts().AddText(u"first");
  const std::int32_t b = Texts().AddText(u"second");
  const std::string longRtf = Padded(PlainTextToRtf(u"first"), 300);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), a, longRtf, false));
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), b, Padded(PlainTextToRtf(u"second"), 200), false));
  EXPECT_EQ(Texts().GetFilespaceSlot(a), 1);
  EXPECT_EQ(Texts().GetFilespaceSlot(b), 301);
  // Shorter: written over the old bytes, the rest of them left.
  const std::string shorter = Padded(PlainTextToRtf(u"first!"), 150);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), a, shorter, false));
  EXPECT_EQ(Texts().GetFilespaceSlot(a), 1);
  EXPECT_EQ(Texts().GetSlotData(a), 150);
  EXPECT_EQ(fs::file_size(RtfPoolFile(Texts())), 500u);
  EXPECT_EQ(ReadMemberRTF(Texts(), a), shorter);
  // Longer: appended.
  const std::string longer = Padded(PlainTextToRtf(u"first"), 400);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), a, longer, false));
  EXPECT_EQ(Texts().GetFilespaceSlot(a), 501);
  EXPECT_EQ(ReadMemberRTF(Texts(), a), longer);
  EXPECT_EQ(RtfToPlainText(ReadMemberRTF(Texts(), b)), u"second");
  // Every document is stored; one under 100 bytes is warned about, whole or not. The
  // program's own writer never writes one that short, not even of nothing.
  EXPECT_GE(PlainTextToRtf(u"").size(), 100u);
  const struct {
    std::string rtf;
    const char* warning;
  } rows[] = {
      {Padded("{\\rtf1 x}", 100), nullptr},
      {PlainTextToRtf(u"Birds"), nullptr},
      {"{\\rtf1 Tiny Basel}", "Warning! RTF file is only 18 bytes long!"},
      {Padded("{\\rtf1 {\\b x}\\}}", 60), "Warning! RTF file is only 60 bytes long!"},
      {Padded("{\\rtf1 {\\b x}", 99), "Warning! RTF file is only 99 bytes long!"},
      {"{\\rtf1 x\\}", "Warning! RTF file is only 10 bytes long!"},
      {"{\\rtf1 x} tail", "Warning! RTF file is only 14 bytes long!"},
      {"", "Warning! RTF file is only 0 bytes long!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rtf);
    ASSERT_EQ(row.rtf.size() < 100, row.warning != nullptr);
    boxes.shown.clear();
    ASSERT_TRUE(IntegrateRTFText(db, Texts(), b, row.rtf, false));
    EXPECT_EQ(ReadMemberRTF(Texts(), b), row.rtf);
    if (row.warning == nullptr) {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_NE(boxes.LastText().find(row.warning), std::string::npos) << boxes.LastText();
    }
  }
  EXPECT_FALSE(IntegrateRTFFile(db, Texts(), 0, home.File("none.rtf"), false));
}

// A damaged member record may give its document any length and place: what is read, and
// the memory taken for it, is what the pool holds from that place.
TEST_F(RichMembers, ADocumentLengthBeyondThePoolReadsWhatThePoolHolds) {
  const std::int32_t a = Texts().AddText(u"first");
  const std::string rtf = Padded(PlainTextToRtf(u"first"), 300);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), a, rtf, false));
  Texts().SetSlotData(a, INT32_MAX);
  const std::string read = ReadMemberRTF(Texts(), a);
  EXPECT_EQ(read, rtf);
  EXPECT_LT(read.capacity(), 1u << 20);
  const std::string copy = home.File("out/long.rtf");
  ASSERT_TRUE(ExtractRTFFile(RtfPoolFile(Texts()), 101, copy, INT32_MAX));
  EXPECT_EQ(ReadTextFile(copy), rtf.substr(100));
  Texts().SetFilespaceSlot(a, 1'000'000);
  EXPECT_EQ(ReadMemberRTF(Texts(), a), "");
}

// The pool's new bytes go through the store journal with the member's place, so that a
// kill or a power loss leaves the member on its old document or its new one; a pool that
// is a link out of the collection is refused and what it points at left as it was.
TEST_F(RichMembers, ThePoolIsWrittenThroughTheJournalAndNeverThroughALinkOut) {
  ASSERT_FALSE(BoundStoreJournal().empty());
  const std::int32_t a = Texts().AddText(u"journalled");
  const std::string rtf = Padded(PlainTextToRtf(u"journalled pool text"), 300);
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), a, rtf, false));
  EXPECT_NE(ReadTextFile(BoundStoreJournal()).find("journalled pool text"), std::string::npos)
      << "the pool was written outside the journal";

  const std::string pool = RtfPoolFile(Texts());
  const std::string outside = WriteFile("outside.rtf", "kept as it was");
  fs::remove(pool);
  fs::create_symlink(outside, pool);
  const std::int32_t b = Texts().AddText(u"second");
  boxes.shown.clear();
  EXPECT_FALSE(IntegrateRTFText(db, Texts(), b, Padded(PlainTextToRtf(u"second"), 200), false));
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(ReadTextFile(outside), "kept as it was");
  EXPECT_NE(Texts().GetMemberFormat(b), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), a), "") << "the pool was read through a link out of the collection";
}

TEST_F(RichMembers, AnRtfFileBecomesAMemberNamedByItsText) {
  const std::string file =
      WriteFile("in/doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Imported {\\b text}\\par}" + std::string(100, ' '));
  const std::int32_t member = ImportRTFFile(db, Texts(), file);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Text(rkText, member), u"Imported text");
  EXPECT_EQ(Texts().GetMemberFormat(member), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), member), ReadTextFile(file));
  EXPECT_EQ(ImportRTFFile(db, Texts(), WriteFile("in/empty.rtf", "{\\rtf1 }")), 0);
}

// An RTF file whose text names a member: that member is taken only when it holds the
// same document. A member with another document or with plain text keeps it, and its
// users, and the file comes in as a member of its own under a unique name.
TEST_F(RichMembers, AnRtfFileNamedLikeAMemberLeavesItsDocumentAlone) {
  struct TCase {
    std::string text;
    bool rich;          // the member of the text holds a document
    bool sameDocument;  // and it is the file's document
  };
  const TCase cases[] = {
      {"same document", true, true},
      {"other document", true, false},
      {"plain words", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u16string text = Utf8ToWide(c.text);
    const std::string rtf = Padded(PlainTextToRtf(text), 120);
    const std::string file = WriteFile("in/" + c.text + ".rtf", rtf);
    const std::int32_t named = Texts().AddText(text);
    ASSERT_GT(named, 0);
    const std::string held = c.sameDocument ? rtf : Padded("{\\rtf1\\ansi {\\b " + c.text + "}\\par}", 130);
    if (c.rich) {
      ASSERT_TRUE(IntegrateRTFText(db, Texts(), named, held, false));
    }
    const std::uint8_t format = Texts().GetMemberFormat(named);
    std::int32_t user = named;
    Texts().AddMemberUser(user, 1);
    const std::int32_t member = ImportRegistryFile(db, Texts(), file, "", false, true, 2);
    ASSERT_GT(member, 0);
    EXPECT_EQ(member == named, c.sameDocument);
    EXPECT_EQ(Texts().GetMemberFormat(member), mfRtf);
    EXPECT_EQ(ReadMemberRTF(Texts(), member), rtf);
    if (c.sameDocument) {
      EXPECT_EQ(Texts().GetReferenceCount(member), 2);
      continue;
    }
    EXPECT_EQ(Texts().GetReferenceCount(member), 1);
    const std::u16string unique = Text(rkText, member);
    EXPECT_TRUE(unique.size() > text.size() && unique.rfind(text, 0) == 0);
    EXPECT_EQ(Text(rkText, named), text);
    EXPECT_EQ(Texts().GetMemberFormat(named), format);
    EXPECT_EQ(ReadMemberRTF(Texts(), named), c.rich ? held : "");
    EXPECT_EQ(Texts().GetReferenceCount(named), 1);
    // The file imported again finds its document under the unique name; another document
    // of the same text comes in beside both.
    const std::int32_t count = Texts().GetMemberCount();
    EXPECT_EQ(ImportRegistryFile(db, Texts(), file, "", false, true, 0), member);
    EXPECT_EQ(Texts().GetMemberCount(), count);
    const std::string another = Padded(rtf, 140);
    const std::int32_t third =
        ImportRegistryFile(db, Texts(), WriteFile("in/" + c.text + " 2.rtf", another), "", false, true, 0);
    ASSERT_GT(third, 0);
    EXPECT_NE(third, member);
    EXPECT_NE(third, named);
    EXPECT_EQ(ReadMemberRTF(Texts(), third), another);
    EXPECT_EQ(ReadMemberRTF(Texts(), member), rtf);
  }
}

TEST_F(RichMembers, AnRtfPieceOfAnotherPoolBecomesAMember) {
  const std::string first = Padded(PlainTextToRtf(u"Piece one"), 120);
  const std::string second = Padded(PlainTextToRtf(u"Piece two"), 150);
  const std::string pool = WriteFile("other/text.rtf", "unused" + first + second);
  const auto piece = [&](const std::string& name, const std::string& rtf, std::int32_t position) {
    return ImportRTFPiece(db, Texts(), name, pool, static_cast<std::int32_t>(rtf.size()), position);
  };
  // A name below 200 letters names the member, byte 2 a line break; 200 letters (UTF-8
  // letters, not bytes) give way to the document's own text.
  struct TCase {
    std::string name;
    std::u16string expected;
  } cases[] = {
      {"line\x02next", u"line\r\nnext"},
      {std::string(199, 'n'), std::u16string(199, u'n')},
      {std::string(200, 'n'), u"Piece one"},
  };
  for (const TCase& c : cases) {
    const std::int32_t member = piece(c.name, first, 7);
    ASSERT_GT(member, 0) << c.name;
    EXPECT_EQ(Text(rkText, member), c.expected) << c.name;
    EXPECT_EQ(ReadMemberRTF(Texts(), member), first) << c.name;
  }
  std::string accented;
  for (int i = 0; i < 199; ++i) accented += "\xC3\xA9";
  const std::int32_t longName = piece(accented, first, 7);
  EXPECT_EQ(Text(rkText, longName), std::u16string(199, u'\u00e9'));
  // A member of the name keeps its document: the new one comes in as a member of its own,
  // its name made unique.
  const std::int32_t held = piece("line\x02next", first, 7);
  const std::int32_t other = piece("line\x02next", second, 7 + static_cast<std::int32_t>(first.size()));
  ASSERT_GT(other, 0);
  EXPECT_NE(other, held);
  EXPECT_EQ(ReadMemberRTF(Texts(), held), first);
  EXPECT_EQ(ReadMemberRTF(Texts(), other), second);
  const std::u16string otherName = Text(rkText, other);
  EXPECT_TRUE(otherName.size() > 10 && otherName.rfind(u"line\r\nnext", 0) == 0);
  EXPECT_EQ(piece("", first, 7), 0);
  // A pool that cannot be read stops the import with its message.
  boxes.shown.clear();
  EXPECT_EQ(ImportRTFPiece(db, Texts(), "lost", home.File("other/none.rtf"), 100, 1), 0);
  EXPECT_NE(boxes.LastText().find("Cannot import from RTF file: " + home.File("other/none.rtf")), std::string::npos);
  std::int32_t lost = 0;
  EXPECT_FALSE(Texts().FindMember("lost", lost) && lost > 0);
  // A document that cannot be stored takes the member made for it away with it.
  ASSERT_TRUE(fs::remove(RtfPoolFile(Texts())));
  ASSERT_TRUE(fs::create_directory(RtfPoolFile(Texts())));
  EXPECT_EQ(piece("unstored", first, 7), 0);
  std::int32_t unstored = 0;
  EXPECT_FALSE(Texts().FindMember("unstored", unstored) && unstored > 0);
}

TEST_F(RichMembers, SavingRtfIntoAnHtmlMemberAsksFirst) {
  const std::int32_t member = Texts().AddText(u"page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>page</p>", member));
  std::string path;
  ASSERT_EQ(MemberFile(db, Texts(), member, stSearch, path), 0);
  boxes.answers = {idNo};
  EXPECT_FALSE(IntegrateRTFText(db, Texts(), member, Padded(PlainTextToRtf(u"page"), 120), true));
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  EXPECT_EQ(ReadTextFile(path), "<p>page</p>");
  boxes.answers = {idYes};
  EXPECT_TRUE(IntegrateRTFText(db, Texts(), member, Padded(PlainTextToRtf(u"page"), 120), true));
  EXPECT_EQ(Texts().GetMemberFormat(member), mfRtf);
  EXPECT_FALSE(fs::exists(path));
}

// Storing a rich edit asks the element window to show its components anew when the
// member is HTML (it may become a text member) or an RTF document shared by several users.
TEST_F(RichMembers, StoringASharedOrHtmlDocumentReloadsTheElementWindow) {
  struct Reloads : TSubsetProcessingHooks {
    int count = 0;
    TSubsetProcessingHooks* previous = InstallSubsetProcessingHooks(this);
    ~Reloads() override { InstallSubsetProcessingHooks(previous); }
    void RequestReload() override { ++count; }
  } reloads;
  struct Case {
    const char* text;
    bool html;
    int users;
    bool ask;
    int answer;
    int reloads;
  };
  const Case cases[] = {
      {"html asked", true, 1, true, idYes, 1},
      {"html refused", true, 1, true, idNo, 1},
      {"shared rtf", false, 2, true, idYes, 1},
      {"single rtf", false, 1, true, idYes, 0},
      {"shared rtf unasked", false, 2, false, idYes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u16string text = Utf8ToWide(c.text);
    const std::int32_t member = Texts().AddText(text);
    ASSERT_GT(member, 0);
    if (c.html) ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>" + std::string(c.text) + "</p>", member));
    else ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, Padded(PlainTextToRtf(text), 120), false));
    for (int u = 1; u <= c.users; ++u) {
      std::int32_t m = member;
      Texts().AddMemberUser(m, u);
    }
    reloads.count = 0;
    boxes.answers = {c.answer};
    IntegrateRTFText(db, Texts(), member, Padded(PlainTextToRtf(text), 130), c.ask);
    EXPECT_EQ(reloads.count, c.reloads);
  }
}

TEST_F(RichMembers, AnRtfMemberIsUpgradedToHtml) {
  const std::int32_t member = Texts().AddText(u"Bold words");
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, Padded("{\\rtf1 {\\b Bold} words\\par}", 120), false));
  ASSERT_TRUE(UpgradeRTFToHTML(db, Texts(), member));
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  EXPECT_EQ(Texts().GetSlotData(member), 0);
  const std::string html = GetTextMemberHTML(db, member);
  EXPECT_NE(html.find("<B>Bold</B> words"), std::string::npos) << html;
  ConvertHTMLToText(db, Texts(), member);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfUtf8Text);
  EXPECT_EQ(Texts().GetFilespaceSlot(member), 0);
  EXPECT_EQ(GetTextMemberHTML(db, member), "");
  EXPECT_EQ(Text(rkText, member), u"Bold words");
}

// A replacement in a text member's text reaches its RTF document (across formats, the
// formats kept) and its HTML file (outside the tags), so that the member shows the new
// text wherever it is shown.
TEST_F(RichMembers, ReplacingAMemberTextReachesItsDocument) {
  const char* const rtf = "{\\rtf1\\ansi {\\b The ca}t sat. {\\i CAT}\\par}";
  const std::int32_t rich = Texts().AddText(u"The cat sat. CAT");
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), rich, rtf, false));
  ASSERT_GT(ReplaceInOneMember(Texts(), rich, u"cat", u"dog", 0), 0);
  std::int32_t m = rich;
  EXPECT_EQ(Texts().GetMemberText(m), u"The dog sat. dog");
  const TRtfDocument doc = ReadRtf(ReadMemberRTF(Texts(), rich));
  EXPECT_EQ(doc.PlainText(), u"The dog sat. dog");
  ASSERT_GE(doc.paragraphs[0].runs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].runs[0].text, u"The dog");  // the hit began in bold
  EXPECT_TRUE(doc.paragraphs[0].runs[0].bold);
  EXPECT_TRUE(doc.paragraphs[0].runs.back().italic);

  const std::int32_t page = Texts().AddText(u"a cat page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<P class=cat>a <B>cat</B> page</P>", page));
  ASSERT_GT(ReplaceInOneMember(Texts(), page, u"cat", u"dog", frMatchCase), 0);
  EXPECT_EQ(GetTextMemberHTML(db, page), "<P class=cat>a <B>dog</B> page</P>");
  // Match case: nothing in either document when the text does not match.
  EXPECT_EQ(ReplaceInOneMember(Texts(), page, u"DOG", u"x", frMatchCase), 0);
  EXPECT_EQ(GetTextMemberHTML(db, page), "<P class=cat>a <B>dog</B> page</P>");
}

TEST_F(RichMembers, FilesFolderReferences) {
  struct {
    std::string html, prefix;
    std::int32_t slot;
  } const cases[] = {
      {"<img src=\"../../45_files/pic.jpg\">", "../../45_files/", 45},
      {"<img src=\"..\\12_files\\pic.jpg\">", "../12_files/", 12},
      {"<img src=\"x45_files/pic.jpg\">", "", 0},
      {"<img src=\"pic.jpg\">", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    std::string prefix;
    EXPECT_EQ(FindFilesFolderReference(c.html, prefix), c.slot);
    EXPECT_EQ(prefix, c.prefix);
  }
  // A page saved in slot 45 refers to its own folder; moved into slot 46 it refers to
  // slot 45's folder from slot 46's folder.
  const std::string original = "<img src=\"45_files/a.jpg\"><a href=\"45_files/b.htm\">";
  std::string html = original;
  ASSERT_TRUE(RelinkFilesFolder(html, 46));
  std::string moved = FileSpaceRelativePath(46, 45) + "_files/";
  std::replace(moved.begin(), moved.end(), '\\', '/');
  EXPECT_EQ(html, "<img src=\"" + moved + "a.jpg\"><a href=\"" + moved + "b.htm\">");
  html = original;
  EXPECT_FALSE(RelinkFilesFolder(html, 45));
  EXPECT_EQ(html, original);
}

// A text written into a member takes copies of the files it uses from another member's
// "_files" folder and points at them, so that the other member's folder may go; when the
// copies cannot be made, the member stays as it was.
TEST_F(RichMembers, AWrittenTextTakesCopiesOfTheFilesItUsesFromAnotherMember) {
  const auto htmlMember = [&](const std::u16string& name) {
    const std::int32_t member = Texts().AddText(name);
    EXPECT_TRUE(WriteHTMLToMember(db, Texts(), "<p>" + WideToUtf8(name) + "</p>", member));
    return member;
  };
  const auto fileOf = [&](std::int32_t member) {
    return GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary);
  };
  const std::int32_t source = htmlMember(u"source page");
  const std::string sourceFile = fileOf(source);
  Put(RemoveExtension(sourceFile) + "_files/pic.jpg", "PIC");
  Put(RemoveExtension(sourceFile) + "_files/sub/b c.png", "PNG");
  const std::string s = FileNameWithoutExtension(sourceFile);
  const std::string html = "<img src=\"" + s + "_files/pic.jpg\"><img src='../" + s + "_files\\sub\\b%20c.png'>" +
                           "<a href=\"" + s + "_files/pic.jpg?x\">again</a><img src=\"" + s +
                           "_files/gone.jpg\"><img src=\"x" + s + "_files/pic.jpg\">";

  // The copies cannot be made (a file stands where the folder goes): an HTML member keeps
  // its document, a plain text member stays one without a slot.
  const std::int32_t blocked = htmlMember(u"blocked");
  Put(RemoveExtension(fileOf(blocked)) + "_files", "in the way");
  const std::int32_t plain = Texts().AddText(u"plain");
  const std::int32_t freed = db.AllocateSlot(true);
  db.FreeSlot(freed);
  db.MakeSlotFolder(freed);
  Put(RemoveExtension(db.GetSlotPath(freed, "htm", stPrimary)) + "_files", "in the way");
  for (const std::int32_t member : {blocked, plain}) {
    SCOPED_TRACE(member);
    const std::uint8_t format = Texts().GetMemberFormat(member);
    const std::int32_t slot = Texts().GetFilespaceSlot(member);
    const std::string before = GetTextMemberHTML(db, member);
    boxes.shown.clear();
    EXPECT_FALSE(WriteHTMLToMember(db, Texts(), html, member));
    EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
    EXPECT_EQ(Texts().GetMemberFormat(member), format);
    EXPECT_EQ(Texts().GetFilespaceSlot(member), slot);
    EXPECT_EQ(GetTextMemberHTML(db, member), before);
  }
  EXPECT_EQ(db.AllocateSlot(true), freed);  // the slot taken for the plain text went again

  // A different file of the name in the member's own folder stays; the copy takes a free
  // name. A file gone from the other folder, and an address that is no reference, stay.
  const std::int32_t target = htmlMember(u"target");
  const std::string targetFile = fileOf(target);
  Put(RemoveExtension(targetFile) + "_files/pic.jpg", "OTHER");
  boxes.shown.clear();
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), html, target));
  const std::string t = FileNameWithoutExtension(targetFile);
  EXPECT_EQ(GetTextMemberHTML(db, target), "<img src=\"" + t + "_files/pic-2.jpg\"><img src='" + t +
                                               "_files/sub/b%20c.png'><a href=\"" + t +
                                               "_files/pic-2.jpg?x\">again</a><img src=\"" + s +
                                               "_files/gone.jpg\"><img src=\"x" + s + "_files/pic.jpg\">");
  // The other member goes with its folder (the user agreeing); the copies stay.
  boxes.answers = {idYes};
  Texts().DeleteMember(source, false);
  EXPECT_FALSE(fs::exists(RemoveExtension(sourceFile) + "_files"));
  const std::string folder = RemoveExtension(targetFile) + "_files/";
  EXPECT_EQ(ReadTextFile(folder + "pic.jpg"), "OTHER");
  EXPECT_EQ(ReadTextFile(folder + "pic-2.jpg"), "PIC");
  EXPECT_EQ(ReadTextFile(folder + "sub/b c.png"), "PNG");
  // A document still naming the gone folder (a view that showed it from there) finds
  // the copy beside the member's own file.
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<img src=\"" + s + "_files/sub/b%20c.png\">", target));
  EXPECT_EQ(GetTextMemberHTML(db, target), "<img src=\"" + t + "_files/sub/b%20c.png\">");
}

TEST_F(RichMembers, AnImportedPageBringsItsFilesFolder) {
  const std::string page = WriteFile(
      "web/Page One.htm",
      "<html><body><h1>Heading</h1><img src=\"Page One_files/pic.gif\"><script>steal()</script> text</body></html>");
  WriteFile("web/Page One_files/pic.gif", "GIF89a");
  const std::int32_t member = ImportHTMLFile(db, Texts(), page, true);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  // Named by the page's plain text as it came, before the filter (the heading a line of
  // its own).
  EXPECT_EQ(Text(rkText, member), u"Heading\r\nsteal() text");
  std::string path;
  ASSERT_EQ(MemberFile(db, Texts(), member, stSearch, path), 0);
  const std::string stored = ReadTextFile(path);
  const std::string bare = fs::path(path).stem().string();
  EXPECT_NE(stored.find("src=\"" + bare + "_files/pic.gif\""), std::string::npos) << stored;
  EXPECT_EQ(stored.find("steal()"), std::string::npos) << stored;  // filtered with "SI"
  EXPECT_EQ(ReadTextFile(fs::path(path).replace_extension("").string() + "_files/pic.gif"), "GIF89a");
  EXPECT_EQ(GetTextMemberHTML(db, member), stored);
  // The same page again: the member is found, nothing is copied twice.
  EXPECT_EQ(ImportHTMLFile(db, Texts(), page, true), member);
}

// A page named like a member: an HTML member is taken as it is, a text member becomes the
// page's member; an RTF member keeps its document, and the page comes in as a new member
// under a unique name.
TEST_F(RichMembers, APageNamedLikeAMemberLeavesAnRtfDocumentAlone) {
  struct TCase {
    std::u16string name;
    std::uint8_t format;
    bool taken;  // the member of the name holds the page
  };
  const std::vector<TCase> cases = {
      {u"html page", mfHtml, true}, {u"plain page", mfUtf8Text, true}, {u"rich page", mfRtf, false}};
  for (const TCase& c : cases) {
    const std::string name = WideToUtf8(c.name);
    const std::int32_t named = Texts().AddText(c.name);
    ASSERT_GT(named, 0);
    const std::string rtf = Padded(PlainTextToRtf(c.name), 120);
    if (c.format == mfHtml) {
      ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>" + name + "</p>", named));
    } else if (c.format == mfRtf) {
      ASSERT_TRUE(IntegrateRTFText(db, Texts(), named, rtf, false));
    }
    const std::string page = WriteFile("web/" + name + ".htm", "<html><body>" + name + "</body></html>");
    const std::int32_t member = ImportHTMLFile(db, Texts(), page, true);
    ASSERT_GT(member, 0) << name;
    EXPECT_EQ(member == named, c.taken) << name;
    EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml) << name;
    if (c.taken) continue;
    EXPECT_EQ(Texts().GetMemberFormat(named), mfRtf) << name;
    EXPECT_EQ(ReadMemberRTF(Texts(), named), rtf) << name;
    const std::u16string unique = Text(rkText, member);
    EXPECT_TRUE(unique.size() > c.name.size() && unique.rfind(c.name, 0) == 0) << name;
    EXPECT_NE(GetTextMemberHTML(db, member).find(name), std::string::npos) << name;
  }
}

TEST_F(RichMembers, APageWithoutTextIsNamedByItsPath) {
  const std::string page = WriteFile("Bilder \u00fcber Z\u00fcrich/\u56fe.htm", "<html><body><img src=\"x.gif\"></body></html>");
  const std::int32_t member = ImportHTMLFile(db, Texts(), page, false);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  EXPECT_EQ(WideToUtf8(Text(rkText, member)), page);
}

TEST_F(RichMembers, StylesheetFiles) {
  const std::string fallback = DefaultStylesheetFile();
  fs::remove(fallback);
  EXPECT_EQ(GetStylesheetFile(db, 0), fallback);
  EXPECT_EQ(ReadTextFile(fallback), DefaultStylesheetText());
  TRegistry& styles = Registry(rkStyle);
  // Member 1 of a registry whose main index is empty: the default.
  EXPECT_EQ(GetStylesheetFile(db, 1), fallback);
  const std::int32_t style = styles.AddText(u"My style");
  ASSERT_GT(style, 0);
  styles.SetFilespaceSlot(style, db.AllocateSlot(true));
  const std::string own = GetStylesheetFile(db, style);
  EXPECT_NE(own, fallback);
  EXPECT_EQ(fs::path(own).extension(), ".css");
  EXPECT_EQ(ReadTextFile(own), DefaultStylesheetText());  // a copy of the default
}

}  // namespace
}  // namespace qv
