// The registry windows' viewers of the highlighted member: the translation window's source
// and translation fields, comments, scripts and styles edited in the viewer, rich comments,
// OLE objects, pictures and sounds.
#include "shell/forms/registry_windows_fixture.h"

namespace qv {
namespace {

// In the translation window a plain source text shows in its own font (the collection's
// default here); a rich or HTML source stays in the translation font, also after a
// plain one was shown.
TEST_F(RegistryWindowsTest, TheTranslationWindowShowsOnlyPlainSourcesInTheirOwnFont) {
  const auto m = AddTexts({u"plain dog", u"rich dog", u"web dog"});
  const TCollectionOptions saved = CollectionOptions();
  CollectionOptions().systemTranslation = "german";
  CollectionOptions().contentsFont.name = "Tree Sans";
  CollectionOptions().translationFont = "Translation Sans";
  db().CreateTranslationRegistry();
  for (const char16_t* name : {u"plain dog", u"rich dog", u"web dog"}) ReplaceTranslation(texts(), name, "Hund");
  ASSERT_TRUE(IntegrateRTFText(db(), texts(), m[1], PlainTextToRtf(u"rich dog"), false));
  texts().SetMemberFormat(m[2], mfHtml);
  form.Commands().Run(TMenuCommand::RegTranslation);
  TRegistryForm* window = RegistryWindow(rkTranslation);
  ASSERT_NE(window, nullptr);
  const std::pair<std::int32_t, const char*> cases[] = {
      {m[0], "Tree Sans"}, {m[1], "Translation Sans"}, {m[0], "Tree Sans"}, {m[2], "Translation Sans"}};
  for (const auto& [member, family] : cases) {
    window->GoToMember(member);
    ASSERT_EQ(window->ShownMember(), member);
    EXPECT_EQ(window->Viewer()->font().family(), QString(family)) << member;
  }
  window->close();
  CollectionOptions() = saved;
}

// The translation window edits the source text in its viewer and the translation in
// its translation field; the text window shows the same translation field.
TEST_F(RegistryWindowsTest, TheTranslationWindowEditsTheSourceTextAndTheTranslation) {
  AddTexts({u"dog"});
  const std::string savedTranslation = CollectionOptions().systemTranslation;
  CollectionOptions().systemTranslation = "german";
  db().CreateTranslationRegistry();
  TRegistry& translations = *db().GetRegistry(rkTranslation);
  ReplaceTranslation(texts(), u"dog", "Hund");
  std::int32_t text = 0;
  ASSERT_TRUE(texts().FindMember("dog", text));
  // The source text in the collection's font, red, on its complement; the translation on
  // the same ground in the translation font.
  const TFont savedFont = CollectionOptions().contentsFont;
  const std::string savedTranslationFont = CollectionOptions().translationFont;
  ASSERT_TRUE(CollectionOptions().contentsFont.SetColor(0x0000FF));
  CollectionOptions().translationFont = "Translation Sans";
  form.Commands().Run(TMenuCommand::RegTranslation);
  TRegistryForm* window = RegistryWindow(rkTranslation);
  ASSERT_NE(window, nullptr);
  window->GoToMember(text);
  ASSERT_NE(window->TranslationEdit(), nullptr);
  EXPECT_EQ(window->Viewer()->toPlainText(), QString("dog"));
  EXPECT_EQ(window->TranslationEdit()->toPlainText(), QString("Hund"));
  EXPECT_EQ(window->Viewer()->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(window->Viewer()->palette().color(QPalette::Base), QColor(0, 255, 255));
  EXPECT_EQ(window->TranslationEdit()->palette().color(QPalette::Base), QColor(0, 255, 255));
  EXPECT_EQ(window->TranslationEdit()->font().family(), QString("Translation Sans"));
  CollectionOptions().contentsFont = savedFont;
  CollectionOptions().translationFont = savedTranslationFont;
  window->Viewer()->setPlainText("hound");
  window->Viewer()->document()->setModified(true);
  window->TranslationEdit()->setPlainText("Jagdhund");
  window->TranslationEdit()->document()->setModified(true);
  window->SaveEdits();
  EXPECT_EQ(Name(text), "hound");
  std::int32_t t = text;
  EXPECT_EQ(translations.GetMemberShortText(t), "Jagdhund");
  window->close();
  TRegistryForm* texts = OpenTexts();
  texts->GoToMember(text);
  ASSERT_NE(texts->TranslationEdit(), nullptr);
  EXPECT_EQ(texts->TranslationEdit()->toPlainText(), QString("Jagdhund"));
  texts->close();
  CollectionOptions().systemTranslation = savedTranslation;
}

// A translation keeps its letters whoever writes it, the text window's translation field
// or the element window's translation editor (UTF-8), and the field shows them all; the
// letters the code page holds stay in the code page.
TEST_F(RegistryWindowsTest, TheTranslationFieldShowsEveryLetterWritten) {
  const std::string savedTranslation = CollectionOptions().systemTranslation;
  CollectionOptions().systemTranslation = "czech";
  db().CreateTranslationRegistry();
  TRegistry& translations = *db().GetRegistry(rkTranslation);
  const struct {
    const char16_t* text;
    const char* translation;
    bool inField;
    std::uint8_t format;
  } rows[] = {{u"translation", "p\xc5\x99" "eklad", true, mfUtf8Text},
              {u"transfer", "p\xc5\x99" "evod", false, mfUtf8Text},
              {u"cafe", "caf\xc3\xa9", true, mfAnsiText},
              {u"coffee", "K\xc3\xa4" "ffchen", false, mfAnsiText},
              {u"word", "\xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe", true, mfUtf8Text}};
  std::vector<std::int32_t> members;
  for (const auto& row : rows) members.push_back(texts().AddText(row.text));
  TRegistryForm* window = OpenTexts();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.translation);
    const std::int32_t text = members[i];
    ASSERT_GT(text, 0);
    if (row.inField) {
      window->GoToMember(text);
      ASSERT_NE(window->TranslationEdit(), nullptr);
      window->TranslationEdit()->setPlainText(QString::fromUtf8(row.translation));
      window->TranslationEdit()->document()->setModified(true);
      window->SaveEdits();
    } else {
      ASSERT_EQ(ReplaceTranslation(texts(), row.text, row.translation), text);
    }
    EXPECT_EQ(translations.GetMemberFormat(text), row.format);
    window->GoToMember(members[(i + 1) % members.size()]);
    window->GoToMember(text);
    EXPECT_EQ(window->TranslationEdit()->toPlainText().toStdString(), row.translation);
  }
  window->close();
  CollectionOptions().systemTranslation = savedTranslation;
}

// Comments are renamed from the viewer (to a unique name), scripts and stylesheets get
// the viewer's text as their file.
TEST_F(RegistryWindowsTest, CommentsScriptsAndStylesAreEditedInTheViewer) {
  TRegistry& comments = *db().GetRegistry(rkComment);
  const std::int32_t note = comments.AddText(u"old note");
  comments.AddText(u"taken");
  form.Commands().Run(TMenuCommand::RegComment);
  TRegistryForm* window = RegistryWindow(rkComment);
  window->GoToMember(note);
  // Entering the text puts the member's name into the name history.
  auto* names = window->findChild<QComboBox*>("ComboBox1");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->findText("old note"), -1);
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(window->Viewer(), &in);
  EXPECT_EQ(names->findText("old note"), 0);
  window->Viewer()->setPlainText("taken");
  window->Viewer()->document()->setModified(true);
  window->SaveEdits();
  std::int32_t n = note;
  const std::string renamed = comments.GetMemberShortText(n);
  EXPECT_NE(renamed, "taken");
  EXPECT_EQ(renamed.rfind("taken", 0), 0u) << renamed;

  for (const TRegistryKind kind : {rkScript, rkStyle}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TRegistry& registry = *db().GetRegistry(kind);
    const std::int32_t member = AddMemberWithNewSlot(db(), registry, "member");
    ASSERT_GT(member, 0);
    form.Commands().Run(kind == rkScript ? TMenuCommand::RegScript : TMenuCommand::RegStyle);
    TRegistryForm* editor = RegistryWindow(kind);
    editor->Refresh("member");
    editor->GoToMember(member);
    editor->Viewer()->setPlainText("  first line\n\nsecond line");
    editor->Viewer()->document()->setModified(true);
    editor->close();
    std::int32_t m = member;
    std::string path;
    ASSERT_EQ(GetMemberFile(db(), registry, m, fmSearch, path, false), mfsFound);
    // A script keeps one command per line without leading blanks; a stylesheet the text.
    EXPECT_EQ(test::ReadBytes(path), kind == rkScript ? "first line\r\nsecond line\r\n" : "  first line\n\nsecond line");
  }
}

// A comment that is an HTML member keeps its name unless the user agrees to lose its link
// with the document; an RTF comment keeps the editor's formatting as its document.
TEST_F(RegistryWindowsTest, RichCommentsAskBeforeLosingTheirDocumentAndKeepTheirFormatting) {
  TRegistry& comments = *db().GetRegistry(rkComment);
  const std::int32_t html = comments.AddText(u"html note");
  comments.SetMemberFormat(html, mfHtml);
  const std::int32_t rich = comments.AddText(u"rich note");
  ASSERT_TRUE(IntegrateRTFText(db(), comments, rich, PlainTextToRtf(u"rich note"), false));
  form.Commands().Run(TMenuCommand::RegComment);
  TRegistryForm* window = RegistryWindow(rkComment);
  ASSERT_NE(window, nullptr);
  auto name = [&](std::int32_t member) {
    std::int32_t m = member;
    return comments.GetMemberShortText(m);
  };
  window->GoToMember(html);
  for (const int answer : {idNo, idYes}) {
    SCOPED_TRACE(answer);
    boxes.answers = {answer};
    window->Viewer()->setPlainText("new name");
    window->Viewer()->document()->setModified(true);
    window->SaveEdits();
    EXPECT_EQ(boxes.LastText(), "Lose synchronization between name and HTML?");
    EXPECT_EQ(name(html), answer == idYes ? "new name" : "html note");
    EXPECT_FALSE(window->Viewer()->document()->isModified());
  }

  window->GoToMember(rich);
  ASSERT_EQ(window->ShownMember(), rich);
  QTextCursor all(window->Viewer()->document());
  all.select(QTextCursor::Document);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  all.mergeCharFormat(bold);
  window->Viewer()->document()->setModified(true);
  window->SaveEdits();
  const TRtfDocument stored = ReadRtf(ReadMemberRTF(comments, rich));
  EXPECT_EQ(stored.PlainText(), u"rich note");
  ASSERT_FALSE(stored.paragraphs.empty());
  ASSERT_FALSE(stored.paragraphs[0].runs.empty());
  EXPECT_TRUE(stored.paragraphs[0].runs[0].bold);
  EXPECT_EQ(name(rich), "rich note");
}

// An edit still pending when another window becomes active is stored then.
TEST_F(RegistryWindowsTest, LeavingTheWindowStoresThePendingEdit) {
  TRegistry& comments = *db().GetRegistry(rkComment);
  const std::int32_t note = comments.AddText(u"first note");
  form.Commands().Run(TMenuCommand::RegComment);
  TRegistryForm* window = RegistryWindow(rkComment);
  ASSERT_NE(window, nullptr);
  window->GoToMember(note);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The viewer itself never had the focus: only the deactivation can store the edit.
  window->MemberList()->setFocus();
  window->Viewer()->setPlainText("edited note");
  window->Viewer()->document()->setModified(true);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  std::int32_t m = note;
  EXPECT_EQ(comments.GetMemberShortText(m), "edited note");
  EXPECT_EQ(window->CurrentMember(), note);
  EXPECT_FALSE(window->Viewer()->document()->isModified());
}

// The OLE window shows the object's name and file and opens the file in its own program.
TEST_F(RegistryWindowsTest, TheOleWindowOpensTheObjectInItsOwnProgram) {
  TRegistry& objects = *db().GetRegistry(rkOLE);
  const std::string file = home.File("sheet.ods");
  ASSERT_TRUE(WriteStringToTextFile(file, "a spreadsheet"));
  boxes.inputs = {"sheet"};
  const std::int32_t member = ImportRegistryFile(db(), objects, file, "sheet", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();
  std::int32_t m = member;
  std::string stored;
  ASSERT_EQ(GetMemberFile(db(), objects, m, fmSearch, stored, false), mfsFound);
  form.Commands().Run(TMenuCommand::RegOle);
  TRegistryForm* window = RegistryWindow(rkOLE);
  ASSERT_NE(window, nullptr);
  window->GoToMember(member);
  m = member;
  EXPECT_EQ(window->Viewer()->toPlainText().toStdString(), objects.GetMemberShortText(m));
  EXPECT_TRUE(window->StatusText("PathLabel").contains(QString::fromStdString(stored)));
  auto* open = window->findChild<QPushButton*>("OleOpen");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->isEnabled());
  // Asked first; No opens nothing.
  for (const int answer : {idNo, idYes}) {
    boxes.answers = {answer};
    open->click();
    EXPECT_EQ(boxes.LastText(), "Open the object in its own program?\r\n" + stored);
  }
  EXPECT_EQ(desktop.documents, std::vector<std::string>{stored});
  // A missing file: nothing to open.
  ASSERT_TRUE(RemoveFile(stored));
  window->Refresh(std::string());
  window->GoToMember(member);
  EXPECT_FALSE(open->isEnabled());
}

// Pictures show in the image window; a missing file paints the path and shows none.
TEST_F(RegistryWindowsTest, TheImageWindowShowsThePictureAndMarksAMissingFile) {
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::string file = home.File("red.png");
  QImage red(8, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(file)));
  boxes.inputs = {"red", "zz missing"};  // the members' names
  const std::int32_t shown = ImportRegistryFile(db(), images, file, "red", false, true, 0);
  const std::int32_t missing = ImportRegistryFile(db(), images, file, "zz missing", false, true, 0);
  ASSERT_GT(shown, 0) << boxes.LastText();
  ASSERT_GT(missing, 0);
  std::int32_t m = missing;
  std::string path;
  GetMemberFile(db(), images, m, fmSearch, path, false);
  std::filesystem::remove(path);
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* window = RegistryWindow(rkImage);
  window->GoToMember(shown);
  ASSERT_NE(window->ImageView(), nullptr);
  EXPECT_FALSE(window->ImageView()->pixmap().isNull());
  window->ModeButtonClick(false);
  EXPECT_EQ(window->ImageView()->pixmap().size(), QSize(8, 4));
  // The status line: the file's size, then its date and time.
  TDateTime stamp = 0;
  std::int32_t s = shown;
  std::string shownPath;
  GetMemberFile(db(), images, s, fmSearch, shownPath, false);
  ASSERT_TRUE(FileDateTime(shownPath, stamp));
  EXPECT_TRUE(window->StatusText("PathLabel")
                  .endsWith(QString::fromStdString(" bytes)(" + FormatDateTime("dd.mm.yyyy hh:nn:ss", stamp) + ")")))
      << window->StatusText("PathLabel").toStdString();
  window->GoToMember(missing);
  EXPECT_TRUE(window->ImageView()->pixmap().isNull());
  EXPECT_TRUE(window->StatusText("PathLabel").endsWith("(Not found)"));
}

// Sounds open in the window's player and play; Play plays again.
TEST_F(RegistryWindowsTest, TheSoundWindowPlaysTheMembersFile) {
  TRegistry& sounds = *db().GetRegistry(rkSound);
  const std::string file = home.File("beep.wav");
  test::WriteBytes(file, "RIFF....WAVE");
  boxes.inputs = {"beep"};
  const std::int32_t member = ImportRegistryFile(db(), sounds, file, "beep", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();
  form.Commands().Run(TMenuCommand::RegSounds);
  TRegistryForm* window = RegistryWindow(rkSound);
  std::vector<std::string> log;
  window->Services().makePlayer = [&](bool video) -> std::unique_ptr<TRegistryPlayer> {
    EXPECT_FALSE(video);
    auto player = std::make_unique<TFakePlayer>();
    player->log = &log;
    return player;
  };
  // While scripts and players are disabled the sound is listed but neither opened nor played.
  CollectionOptions().blockPlayers = true;
  window->GoToMember(member);
  Item(window, "MIPlay")->trigger();
  EXPECT_TRUE(log.empty());
  CollectionOptions().blockPlayers = false;
  window->Refresh("beep");
  window->GoToMember(member);
  Item(window, "MIPlay")->trigger();
  EXPECT_EQ(log, (std::vector<std::string>{"open .wav", "play", "play"}));
}

}  // namespace
}  // namespace qv
