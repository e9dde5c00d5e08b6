// The collection's files from the File and Edit menus: new collections, backups, copies,
// merges, and imports and exports of texts beyond ASCII.
#include "e2e_fixture.h"

namespace qv::e2e {
namespace {

TEST_F(EndToEndTest, NewCollectionItemBackupCopyMergeAndDeleteFromTheFileMenu) {
  deadline_ = Clock::now() + 340s;
  StartAtLevel(3);  // Professional: every item of the File menu is shown
  // The desktop's opener, as the program finds it: it notes the documents it is given
  // (the transfer's import shows its report).
  const std::string opened = home_.File("opened.txt");
  fs::create_directories(home_.Path() / "desktop");
  const std::string opener = (home_.Path() / "desktop" / "xdg-open").string();
  test::WriteBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  pathPrefix_ = (home_.Path() / "desktop").string();
  StartProgram();
  const std::string systems = ProgramFolder() + "/systems";
  const std::string settingsFile = ProgramFolder() + "/bin/quelvaron.ini";
  auto settings = [&] { return test::ReadBytes(settingsFile); };
  // The value of a key of the settings file ("" when missing).
  auto setting = [&](const std::string& key) {
    const std::string text = settings();
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return std::string();
    std::string value = text.substr(at + key.size() + 2);
    value = value.substr(0, value.find_first_of("\r\n"));
    return value;
  };
  auto waitFor = [&](const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return WaitFor(condition, timeout);
  };
  // The collection file dialog that the keys open takes the typed path and Enter.
  auto chooseFile = [&](const std::vector<std::string>& keys, const std::string& path) {
    for (const auto& k : keys) Keys(k);
    const std::string dialog = WaitForWindow("^Quelvaron collection$", 60s);
    if (dialog.empty()) return false;
    Focus(dialog);
    Keys("ctrl+a");
    Type(path);
    Keys("Return");
    return true;
  };
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);

  // File > New collection: the first item of the File menu.
  ASSERT_TRUE(chooseFile({"alt+f", "Return"}, systems + "/Fresh")) << "New collection asked for no file";
  ASSERT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/Fresh.Kno"); }, 15s)) << "no new collection";
  EXPECT_TRUE(fs::is_directory(systems + "/Fresh/info"));
  // The open collection heads the recent list, the one it replaced follows.
  EXPECT_TRUE(waitFor([&] {
    return setting("System1") == systems + "/Fresh" && setting("System2") == systems + "/ABC of Quelvaron 2006";
  }, 5s)) << settings();

  // An item in it: its window names the new collection's root.
  Focus(window);
  Keys("alt+a");
  std::string item = WaitForWindow("^Child: Fresh", 60s);
  ASSERT_FALSE(item.empty()) << "Alt+A added no item to the new collection";
  EXPECT_EQ(item, window) << "the element window was made again";
  window = item;
  Focus(item);
  // Alt+A leaves the new question being edited: the keys typed reach it, also while its
  // editor is still being made on a busy machine. A click would wait for nothing: on a busy
  // machine it can come before the question's page is there to take it.
  Type("Capital of Spain");

  // Quick backup (Shift+F12): the first choice, backup at the proposed place. The key goes
  // to the element window once it holds the focus.
  ASSERT_TRUE(Focus(window)) << VisibleWindows();
  Keys("shift+F12");
  std::string dialog = WaitForWindow("^Choices$", 30s);
  ASSERT_FALSE(dialog.empty()) << "Shift+F12 offered no backup; " << VisibleWindows();
  Focus(dialog);
  Keys("Return");
  std::string backup;
  ASSERT_TRUE(waitFor([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(systems + "/backup", ec))
      if (e.path().extension() == ".Kno") backup = e.path().string();
    return !backup.empty() && fs::is_directory(backup.substr(0, backup.size() - 4) + "/info");
  }, 20s)) << "no backup was made";
  EXPECT_EQ(fs::path(backup).filename().string().rfind("Fresh (", 0), 0u) << backup;
  // The backup joins the recent list behind the open collection.
  EXPECT_TRUE(waitFor([&] { return setting("System2") == backup.substr(0, backup.size() - 4); }, 5s))
      << settings();

  // File > Copy collection.
  Focus(window);
  ASSERT_TRUE(chooseFile({"alt+f", "c"}, systems + "/FreshCopy")) << "Copy collection asked for no file";
  ASSERT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/FreshCopy.Kno") && setting("System2") == systems + "/FreshCopy"; }, 20s))
      << settings();
  EXPECT_TRUE(fs::is_regular_file(systems + "/FreshCopy/info/elinfo.dat"));
  EXPECT_TRUE(fs::is_regular_file(systems + "/Fresh.Kno")) << "the copy touched the source";

  // Merge collection (File, M) into the default collection.
  Focus(window);
  ASSERT_TRUE(chooseFile({"alt+f", "m"}, DefaultCollection())) << "Merge collection asked for no destination";
  dialog = WaitForWindow("^Question$", 60s);
  ASSERT_FALSE(dialog.empty()) << "the transfer was not confirmed first";
  Focus(dialog);
  Keys("Return");  // Yes
  // Integrate the files into the destination: Yes (the first question gone, the second up).
  dialog = WaitForNextWindow("^Question$", dialog, 10s);
  ASSERT_FALSE(dialog.empty()) << "the transfer did not ask how to place the files";
  Focus(dialog);
  Keys("Return");  // Yes
  EXPECT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/Fresh/temp/transfer.txt"); }, 10s));
  // The destination opens at the head of the recent list, the source behind it.
  EXPECT_TRUE(waitFor([&] { return setting("System2") == systems + "/Fresh"; }, 10s))
      << "the destination was not opened in place of the source\n" << settings();
  // The import into the destination wrote its report there and showed it.
  EXPECT_TRUE(waitFor([&] {
    return test::ReadBytes(opened).find(DefaultCollection().substr(0, DefaultCollection().size() - 4) +
                                        "/reports/Text Import.txt") != std::string::npos;
  }, 10s)) << test::ReadBytes(opened);
  WaitForProgramIdle();

  // Reopen collection (Ctrl+O): the known list is empty, so the copy is browsed for and
  // becomes a known collection; then File > Delete collection deletes it after two Yes.
  Focus(window);
  ASSERT_TRUE(chooseFile({"ctrl+o"}, systems + "/FreshCopy.Kno")) << "Reopen collection offered no choice";
  EXPECT_TRUE(waitFor([&] { return setting("Collection #1") == systems + "/FreshCopy.Kno"; }, 10s))
      << settings();
  WaitForProgramIdle();
  Focus(window);
  Keys("alt+f");
  Keys("d");
  dialog = WaitForWindow("^Question$", 60s);
  ASSERT_FALSE(dialog.empty()) << "Delete collection asked nothing";
  // Both questions have No as their default: the user moves to Yes first.
  Focus(dialog);
  Keys("Left");
  Keys("Return");
  dialog = WaitForNextWindow("^Question$", dialog, 10s);
  ASSERT_FALSE(dialog.empty()) << "Delete collection asked only once";
  Focus(dialog);
  Keys("Left");
  Keys("Return");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(systems + "/FreshCopy.Kno") && !fs::exists(systems + "/FreshCopy"); }, 15s))
      << "the copy was not deleted";
  EXPECT_TRUE(fs::is_regular_file(systems + "/Fresh.Kno"));
  EXPECT_TRUE(fs::is_regular_file(backup));
  WaitForProgramIdle();
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_collection_files.png");
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  EXPECT_EQ(settings().find("FreshCopy\n"), std::string::npos) << "the deleted copy stayed in the recent list";

  // The default collection holds the merged branch: the new collection's root and its item.
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t root = 0;
  for (std::int32_t n = 2; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n) && db.GetTitleText(n) == u"Fresh") root = n;
  ASSERT_NE(root, 0) << "nothing was merged";
  std::vector<std::int32_t> items;
  for (std::int32_t n : Items(db))
    if (db.GetParent(n) == root) items.push_back(n);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(QuestionAndAnswer(db, items[0]).first, u"Capital of Spain");
  db.CloseCollection();
}

// Questions and answers in several scripts go out through File > Export > Q&A text and
// come back through File > Import > Q&A text as new items with the same texts; the
// finished export says what it wrote (the test's desktop has no program for text files,
// so no opening is attempted and no error shows).
TEST_F(EndToEndTest, QuestionsAndAnswersBeyondAsciiGoOutAsQAndATextAndComeBack) {
  deadline_ = Clock::now() + 150s;
  // Items as the element window stores them: HTML components whose members are named by
  // their plain text and hold their documents (letters beyond ASCII as character
  // references, as the window saves them), in Polish, German, Greek, Russian and
  // Japanese.
  struct TPair {
    std::string question, answer;        // the documents' bodies
    std::u16string plainQuestion, plainAnswer;
  };
  const std::vector<TPair> pairs = {
      {"&#321;&#243;d&#378; liegt in?", "Polen &#8212; <b>d&#378;wi&#281;k</b>", u"\u0141\u00f3d\u017a liegt in?",
       u"Polen \u2014 d\u017awi\u0119k"},
      {"Die Stra&#223;e", "&#220;bung &amp; <i>Fu&#223;</i>", u"Die Stra\u00dfe", u"\u00dcbung & Fu\u00df"},
      {"&#931;&#959;&#966;&#943;&#945;", "&#963;&#959;&#966;&#943;&#945;", u"\u03a3\u03bf\u03c6\u03af\u03b1",
       u"\u03c3\u03bf\u03c6\u03af\u03b1"},
      {"&#1050;&#1090;&#1086; &#1101;&#1090;&#1086;?", "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;",
       u"\u041a\u0442\u043e \u044d\u0442\u043e?", u"\u041c\u043e\u0441\u043a\u0432\u0430"},
      {"&#26481;&#20140;&#12399;&#65311;", "&#12354;&#12426;&#12364;&#12392;&#12358;", u"\u6771\u4eac\u306f\uff1f",
       u"\u3042\u308a\u304c\u3068\u3046"},
  };
  {
    // The collection keeps the user level it was made at: Professional, as the program's.
    const std::uint8_t level = Settings().level;
    Settings().level = 3;
    TDatabase db;
    std::string path = DefaultCollection();
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    TRegistry* texts = db.GetRegistry(rkText);
    ASSERT_NE(texts, nullptr);
    const auto document = [&](const std::string& body, const std::u16string& plain) {
      const std::int32_t member = texts->AddText(plain);
      EXPECT_TRUE(WriteHTMLToMember(db, *texts, "<html><head></head><body>" + body + "</body></html>", member));
      return member;
    };
    for (const TPair& pair : pairs) {
      const std::int32_t n = db.AddElement(0, 1, etItem, 0);
      ASSERT_GT(n, 0);
      TComponentData data(db);
      SetStandardLayout(data, 13);
      data.SetElementNumber(n);
      data.SetTextMember(1, document(pair.question, pair.plainQuestion), false);
      data.SetTextMember(2, document(pair.answer, pair.plainAnswer), false);
      data.SetModified();
      data.Save(n);
      data.DisposeComponents();
      db.SetTitleText(n, pair.plainQuestion);
    }
    db.CloseCollection();
    Settings().level = level;
  }
  StartAtLevel(3);  // Professional: the Import and Export menus are shown
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  const std::string file = home_.File("export_qa.txt");
  // Keys that open the text file browser, then the path typed into it and Enter.
  auto chooseTextFile = [&](const std::string& path) {
    const std::string dialog = WaitForWindow("^Text files$", 60s);
    if (dialog.empty()) return false;
    Focus(dialog);
    Type(path);
    Keys("Return");
    return true;
  };
  Focus(window);
  Keys("alt+f");
  Keys("e");
  Keys("q");  // File > Export > Q&A text
  std::string dialog = WaitForWindow("^Select$", 60s);
  ASSERT_FALSE(dialog.empty()) << "the export options were not shown";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_qa_export_options.png");
  Focus(dialog);
  Keys("Return");  // the options as they are
  ASSERT_TRUE(chooseTextFile(file)) << "the export asked for no file";
  // The export reports what it wrote, as information, not as an error.
  dialog = WaitForWindow("^Information$", 60s);
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "the finished export showed an error";
  ASSERT_FALSE(dialog.empty()) << "the finished export said nothing";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_qa_exported.png");
  Focus(dialog);
  Keys("Return");
  ASSERT_TRUE(fs::is_regular_file(file));

  // File > Import > Q&A text (the Import menu's second item) of the same file; "i" also
  // marks Installation, so it highlights Import, whose menu then opens with its first item
  // chosen once the program is idle.
  Focus(window);
  Keys("alt+f");
  Keys("i");
  WaitForProgramIdle();
  Keys("Down");
  Keys("Return");
  ASSERT_TRUE(chooseTextFile(file)) << "the import asked for no file";
  dialog = WaitForWindow("^Import Text$", 60s);
  ASSERT_FALSE(dialog.empty()) << "the import dialog did not show";
  Focus(dialog);
  Keys("Return");  // OK, with "Decode UTF-8" ticked as it comes
  EXPECT_TRUE(WaitForWindowGone("^Import Text$", 60s));
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "the import reported an error";
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  // The collection holds each pair twice: as made and as imported. The imported ones are
  // HTML components holding HTML documents again, their members named by the letters
  // themselves (no markup, no character references), and their titles the questions.
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 2 * pairs.size()) << test::ReadBytes(file);
  TRegistry* texts = db.GetRegistry(rkText);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::int32_t imported = items[i + pairs.size()];
    EXPECT_EQ(QuestionAndAnswer(db, imported), QuestionAndAnswer(db, items[i]));
    EXPECT_EQ(QuestionAndAnswer(db, imported), std::make_pair(pairs[i].plainQuestion, pairs[i].plainAnswer));
    EXPECT_EQ(db.GetTitleText(imported), pairs[i].plainQuestion);
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(imported));
    for (int k = 1; k <= 2 && k <= data.ComponentCount(); ++k) {
      EXPECT_EQ(data.GetComponentType(k), ctHTML);
      EXPECT_EQ(texts->GetMemberFormat(data.GetTextMember(k)), mfHtml);
    }
    data.DisposeComponents();
  }
  db.CloseCollection();
}

// A UTF-8 page imported by Edit > Add to category > HTML file (Ctrl+Alt+H) is titled by
// its own title; an extract of its paragraph (Alt+X) and a cloze in it (Alt+Z) are
// titled with every Czech and Greek letter, as the collection on disk shows after the
// program has ended.
TEST_F(EndToEndTest, AUtf8PageImportedThenExtractedAndClozedKeepsEveryLetterOfItsTitles) {
  deadline_ = Clock::now() + 300s;
  const std::string heading = "\xC5\x98" "eck\xC3\xA1 abeceda \xE2\x80\x93 "
                              "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCF\x8C "
                              "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xAC\xCE\xB2\xCE\xB7\xCF\x84\xCE\xBF";
  const std::string omega = "\xCE\xA9 \xCF\x89";
  const std::string paragraph = "The letter " + omega + " (omega) ends the alphabet";
  const std::string page = home_.File("greek.htm");
  // The letters in bold: the passage the extract takes is HTML.
  test::WriteBytes(page, "<html><head><meta charset=\"utf-8\"><title>Greek alphabet</title></head><body><h1>" +
                             heading + "</h1><p>The letter <b>" + omega +
                             "</b> (omega) ends the alphabet</p></body></html>");
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("ctrl+alt+h");  // Edit > Add to category > HTML file
  const std::string dialog = WaitForWindow("^Text files$", 60s);
  ASSERT_FALSE(dialog.empty()) << "Ctrl+Alt+H asked for no file";
  Focus(dialog);
  Type(page);
  Keys("Return");
  // The article is titled by the page's title.
  window = WaitForWindow("^Greek alphabet", 30s);
  ASSERT_FALSE(window.empty()) << "the imported page is not titled by its own title";
  Focus(window);
  Keys("ctrl+e");  // editing: the caret goes into the text
  ClickIn(window, 0.5, 0.5);
  // The paragraph, the document's last line, and Alt+X.
  Keys("ctrl+End");
  Keys("shift+Home");
  Keys("alt+x");
  // Its last word, and Alt+Z: the cloze's question begins with the heading.
  Keys("ctrl+End");
  Keys("ctrl+shift+Left");
  Keys("alt+z");
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_utf8_page_read.png");
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "reading the page reported an error";
  Focus(window);
  Keys("Escape");
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t article = 0;
  for (std::int32_t n = 1; n <= db.GetElementCount() && article == 0; ++n)
    if (!db.IsDeleted(n) && db.GetTitleText(n) == u"Greek alphabet") article = n;
  ASSERT_NE(article, 0) << "no article titled by the page";
  std::vector<std::int32_t> children;
  for (std::int32_t c = db.GetFirstChild(article); c > 0 && db.GetParent(c) == article; c = db.GetNextSibling(c))
    children.push_back(c);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(db.GetElementType(children[0]), etTopic);
  EXPECT_EQ(WideToUtf8(db.GetTitleText(children[0])), paragraph);
  EXPECT_NE(WideToUtf8(HtmlToWideText(StoredText(db, children[0]))).find(paragraph), std::string::npos)
      << StoredText(db, children[0]);
  EXPECT_EQ(db.GetElementType(children[1]), etItem);
  EXPECT_EQ(WideToUtf8(db.GetTitleText(children[1])), heading);
  db.CloseCollection();
}

}  // namespace
}  // namespace qv::e2e
