// The registry windows opened from the main menu on a small collection: every kind opens
// from its Search menu item; the member commands run through the window (rename with a
// merge, delete with users, repair, find, replace, sort, subsets) and the registry files
// show the result; the element window's link command opens a window in link mode whose
// Accept links the member to the current component.
#include "shell/forms/registry_windows_fixture.h"

namespace qv {
namespace {

TEST_F(RegistryWindowsTest, TheLexiconShowsTheTextsOfAWordAndBrowsesTheElementsUsingThem) {
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t b = db().AddElement(0, 1, etTopic, 0);
  RegistrySwitches().FeedLexicon = true;
  texts().FindOrAddText(u"green apples", a);
  texts().FindOrAddText(u"red apples", b);
  texts().FindOrAddText(u"red pears", b);
  RegistrySwitches().FeedLexicon = false;
  form.Commands().Run(TMenuCommand::RegLexicon);
  TRegistryForm* window = RegistryWindow(rkLexicon);
  ASSERT_NE(window, nullptr);
  window->LocateName("apples");
  auto* viewer = window->findChild<QTextEdit*>("MemberWeb");
  ASSERT_NE(viewer, nullptr);
  // The word shows a text that holds it; a highlighted user shows its own.
  EXPECT_TRUE(viewer->toPlainText().endsWith(" apples")) << viewer->toPlainText().toStdString();
  window->ListUsers();
  auto* users = window->findChild<QListWidget*>("ElementListBox");
  ASSERT_EQ(users->count(), 2);
  EXPECT_EQ(viewer->toPlainText(), QString("green apples"));
  users->setCurrentRow(1);
  EXPECT_EQ(viewer->toPlainText(), QString("red apples"));
  // Double-clicking the word browses the elements whose texts hold it.
  std::string browsed;
  window->Services().browseFile = [&](const std::string& file, const std::string&) {
    browsed = test::ReadBytes(file);
    return false;
  };
  auto* list = window->findChild<QTableView*>("MemberListBox");
  emit list->doubleClicked(list->currentIndex());
  EXPECT_EQ(browsed, Int32s({a, b}));
}

TEST_F(RegistryWindowsTest, SelectUntranslatedShowsTheTextsWithoutATranslation) {
  AddTexts({u"cat", u"dog", u"mouse"});
  const std::string savedTranslation = CollectionOptions().systemTranslation;
  CollectionOptions().systemTranslation = "german";
  db().CreateTranslationRegistry();
  ASSERT_NE(db().GetRegistry(rkTranslation), nullptr);
  ReplaceTranslation(texts(), u"dog", "Hund");
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(Item(window, "MISelectUntranslated"), nullptr);
  Item(window, "MISelectUntranslated")->trigger();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"cat", "mouse"}));
  // The twin of a text is its translation, and back.
  window->SetCurrentSubset(0);
  window->LocateName("dog");
  window->findChild<QToolButton*>("SwitchRegistry")->click();
  TRegistryForm* translations = RegistryWindow(rkTranslation);
  ASSERT_NE(translations, nullptr);
  std::int32_t shown = translations->CurrentMember();
  EXPECT_EQ(db().GetRegistry(rkTranslation)->GetMemberShortText(shown), "Hund");
  translations->findChild<QToolButton*>("SwitchRegistry")->click();
  EXPECT_EQ(Name(RegistryWindow(rkText)->CurrentMember()), "dog");
  translations->close();
  window->close();
  CollectionOptions().systemTranslation = savedTranslation;
}

// "Edit text" is in every window's Edit menu and serves the kinds whose viewer edits a
// text; "Edit translation" is there only beside a translation field, and goes to it.
TEST_F(RegistryWindowsTest, EditTextServesTextViewersAndEditTranslationTheTranslationField) {
  const std::string savedTranslation = CollectionOptions().systemTranslation;
  CollectionOptions().systemTranslation = "german";
  db().CreateTranslationRegistry();
  ASSERT_NE(db().GetRegistry(rkTranslation), nullptr);
  const std::set<int> textViewers = {rkText,  rkFont,        rkLexicon,        rkSound,
                                     rkScript, rkStyle,      rkTranslation,    rkPhoneticSource,
                                     rkPhoneticTranscription, rkComment};
  for (int kind = rkText; kind <= rkTasklist; ++kind) {
    if (db().GetRegistry(static_cast<TRegistryKind>(kind)) == nullptr) continue;
    TRegistryForm* window = OpenRegistryWindow(static_cast<TRegistryKind>(kind));
    ASSERT_NE(window, nullptr) << kind;
    QAction* editText = Item(window, "MIEditText");
    ASSERT_NE(editText, nullptr) << kind;
    EXPECT_EQ(editText->isEnabled(), textViewers.count(kind) > 0) << kind;
    const bool translated = kind == rkText || kind == rkTranslation;
    EXPECT_EQ(Item(window, "MIEditTranslation") != nullptr, translated) << kind;
    window->close();
  }
  AddTexts({u"cat"});
  TRegistryForm* window = OpenRegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  Item(window, "MIEditTranslation")->trigger();
  EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>("TranslationEdit"));
  window->close();
  CollectionOptions().systemTranslation = savedTranslation;
}

TEST_F(RegistryWindowsTest, ImportTextReadsBackAnEditedExport) {
  const auto members = AddTexts({u"colour", u"flavour"});
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  const std::string file = home.File("study/reports/text.txt");
  std::filesystem::create_directories(home.File("study/reports"));
  ASSERT_TRUE(texts().WriteTextFile(file));
  std::string bytes = test::ReadBytes(file);
  bytes.replace(bytes.find("flavour"), 7, "flavor");
  test::WriteBytes(file, bytes);
  form.chooseTextFile = [&](const std::string&, const std::string&, bool) { return file; };
  ASSERT_NE(Item(window, "MIImportText"), nullptr);
  Item(window, "MIImportText")->trigger();
  EXPECT_EQ(Name(members[0]), "colour");
  EXPECT_EQ(Name(members[1]), "flavor");
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"colour", "flavor"}));
}

TEST_F(RegistryWindowsTest, EveryRegistryKindOpensFromItsMenuItemWithItsCaption) {
  const std::pair<TMenuCommand, TRegistryKind> items[] = {
      {TMenuCommand::RegTexts, rkText},         {TMenuCommand::RegLexicon, rkLexicon},
      {TMenuCommand::RegImages, rkImage},       {TMenuCommand::RegSounds, rkSound},
      {TMenuCommand::RegTemplates, rkTemplate}, {TMenuCommand::RegCategories, rkCategory},
      {TMenuCommand::RegTasklists, rkTasklist}, {TMenuCommand::RegFont, rkFont},
      {TMenuCommand::RegComment, rkComment},    {TMenuCommand::RegVideo, rkVideo},
      {TMenuCommand::RegBinary, rkBinary},      {TMenuCommand::RegStyle, rkStyle},
      {TMenuCommand::RegScript, rkScript},      {TMenuCommand::RegOle, rkOLE}};
  // The states the menus show as they open: at Professional every registry item is there.
  form.RefreshMenus();
  for (const auto& [command, kind] : items) {
    QAction* action = form.ActionOf(command);
    ASSERT_NE(action, nullptr) << static_cast<int>(kind);
    action->trigger();
    TRegistryForm* window = RegistryWindow(kind);
    ASSERT_NE(window, nullptr) << static_cast<int>(kind);
    const std::string caption = window->windowTitle().toStdString();
    EXPECT_NE(caption.find(" members)"), std::string::npos) << caption;
    // A second open fronts the same window.
    action->trigger();
    EXPECT_EQ(RegistryWindow(kind), window);
  }
  EXPECT_EQ(RegistryWindow(rkText)->windowTitle().toStdString().rfind("Text Registry (", 0), 0u);
  EXPECT_EQ(RegistryWindow(rkCategory)->windowTitle().toStdString().rfind("Category registry (", 0), 0u);
  EXPECT_TRUE(form.CurrentMenuState().registryWindowOpen);
}

TEST_F(RegistryWindowsTest, TypingANameMovesTheListAndTheStatusLineShowsTheMember) {
  const auto m = AddTexts({u"cherry", u"apple", u"banana"});
  TRegistryForm* window = OpenTexts();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"apple", "banana", "cherry"}));
  window->LocateName("ch");
  EXPECT_EQ(window->CurrentMember(), m[0]);
  EXPECT_EQ(window->StatusText("IndexLabel"), QString("3."));
  EXPECT_EQ(window->StatusText("PositLabel"), QString("Pos=%1").arg(m[0]));
  EXPECT_EQ(window->StatusText("UserLabel"), QString("Use=0"));
  // The paging keys of the name box move to the member list, whose first row shown
  // becomes the current member.
  auto* box = window->findChild<QComboBox*>("ComboBox1");
  ASSERT_NE(box, nullptr);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp}) {
    window->LocateName("ch");
    box->lineEdit()->setFocus();
    QTest::keyClick(box->lineEdit(), key);
    EXPECT_EQ(window->focusWidget(), window->MemberList()) << key;
    EXPECT_EQ(window->CurrentMember(), m[1]) << key;
  }
}

TEST_F(RegistryWindowsTest, RenameToAnExistingNameOffersTheMergeAndMerges) {
  const auto m = AddTexts({u"colour", u"color"});
  std::int32_t used = m[0];
  texts().AddMemberUser(used, 7);
  TRegistryForm* window = OpenTexts();
  window->GoToMember(m[0]);
  boxes.inputs.push_back("color");
  boxes.choices = {'M', 'O'};  // merge, keep the other member's object
  window->findChild<QPushButton*>("Rename")->click();
  ASSERT_GE(boxes.lastChoices.size(), 1u);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"color"}));
  EXPECT_EQ(texts().GetReferenceCount(m[1]), 1);
  std::int32_t merged = m[0];
  bool wasClosed = false;
  texts().OpenFiles(wasClosed);
  texts().ResolveRedirection(merged, 0);
  texts().CloseFiles(wasClosed);
  EXPECT_EQ(merged, m[1]);
}

TEST_F(RegistryWindowsTest, DeleteAsksAboutUsersAndKeepsAUsedMemberOnNo) {
  auto m = AddTexts({u"kept", u"gone"});
  texts().AddMemberUser(m[0], 3);
  TRegistryForm* window = OpenTexts();
  window->GoToMember(m[0]);
  boxes.answers = {idYes, idNo};  // delete this member? yes; it has users: no
  QTest::keyClick(window->MemberList(), Qt::Key_Delete);
  EXPECT_FALSE(texts().IsDeleted(m[0]));
  EXPECT_NE(boxes.LastText().find("Deleted member has 1 user(s)"), std::string::npos);
  window->GoToMember(m[1]);
  boxes.answers = {idYes};
  Item(window, "MIDeleteMember")->trigger();
  EXPECT_TRUE(texts().IsDeleted(m[1]));
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(texts().SubsetSize(0), 1);
}

TEST_F(RegistryWindowsTest, TheCurrentCategoryGoesOnlyAfterAnotherBecomesCurrent) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  ASSERT_NE(categories, nullptr);
  std::int32_t first = CollectionOptions().currentCategory;
  ASSERT_FALSE(categories->IsDeleted(first));
  form.Commands().Run(TMenuCommand::RegCategories);
  TRegistryForm* window = RegistryWindow(rkCategory);
  ASSERT_NE(window, nullptr);
  // The only category is never deleted.
  window->GoToMember(first);
  boxes.answers = {idYes};
  Item(window, "MIDeleteMember")->trigger();
  EXPECT_FALSE(categories->IsDeleted(first));
  // With a second one, that one becomes current and the first goes.
  TCategoryRecord record{};
  categories->ReadCategory(first, record);
  const std::int32_t second = categories->AddCategory(record, "Second", false);
  ASSERT_NE(second, 0);
  window->Refresh(std::string());
  first = CollectionOptions().currentCategory;
  window->GoToMember(first);
  boxes.answers = {idYes, idYes};
  Item(window, "MIDeleteMember")->trigger();
  EXPECT_EQ(CollectionOptions().currentCategory, second);
  EXPECT_TRUE(categories->IsDeleted(first));
}

TEST_F(RegistryWindowsTest, RepairReindexesTheRegistry) {
  AddTexts({u"one", u"two"});
  TRegistryForm* window = OpenTexts();
  boxes.answers = {idYes};
  Item(window, "MIRecover")->trigger();
  EXPECT_NE(boxes.LastText().find("Registry checkup complete"), std::string::npos);
  EXPECT_EQ(window->Model().rowCount(), 2);
}

TEST_F(RegistryWindowsTest, FindGoesThroughTheProgramsSearchDialogAndSharesItsText) {
  const auto m = AddTexts({u"a cat sat", u"dog", u"Catalogue", u"zebra"});
  TRegistryForm* window = OpenTexts();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->ShowIndex(1);
  SearchState() = TSearchState{};
  // The search dialog belongs to the main window's browsers.
  InstallBrowserWindows(form);
  struct TRemove {
    ~TRemove() { RemoveBrowserWindows(); }
  } remove;
  // Find first (Ctrl+F): the program's search dialog, with match case, whole word and
  // direction; its Find Next moves the window to the next member holding the text.
  QTest::keyClick(window->MemberList(), Qt::Key_F, Qt::ControlModifier);
  TSimpleFindDialog* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* find = qobject_cast<TSimpleFindDialog*>(w); find && find->isVisible()) dialog = find;
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  dialog->FindText()->setText("cat");
  dialog->findChild<QPushButton*>("FindNext")->click();
  EXPECT_EQ(window->CurrentMember(), m[2]);  // "Catalogue" follows "a cat sat"
  // The text is the program's: the main window's find dialogs show it.
  EXPECT_EQ(SearchState().searchText, "cat");
  // Find next (F3) with the same text: nothing after it.
  QTest::keyClick(window->MemberList(), Qt::Key_F3);
  EXPECT_EQ(boxes.LastText(), "Text not found\r\n\"cat\"");
  // Match case: "cat" is not in "Catalogue".
  window->ShowIndex(1);
  QTest::keyClick(window->MemberList(), Qt::Key_F, Qt::ControlModifier);
  dialog->findChildren<QCheckBox*>()[1]->setChecked(true);  // Match case
  dialog->findChild<QPushButton*>("FindNext")->click();
  EXPECT_EQ(window->CurrentIndex(), 1);
  EXPECT_EQ(boxes.LastText(), "Text not found\r\n\"cat\"");
  SearchState().caseSensitive = false;
  // Upward from the first member nothing lies before it.
  SearchState().searchDown = false;
  QTest::keyClick(window->MemberList(), Qt::Key_F3);
  EXPECT_EQ(window->CurrentIndex(), 1);
  SearchState().searchDown = true;

  // Find (Ctrl+S, and the speed bar's Find): the members holding the text become the
  // next subset. The dialog stands beside the member list, not at the screen's bottom.
  window->findChild<QToolButton*>("FindButton")->click();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->pos(), window->SearchDialogPlace());
  const QRect screen = window->screen()->geometry();
  EXPECT_LE(dialog->pos().y(), screen.bottom() + 1 - 150);
  EXPECT_LE(dialog->pos().x(), screen.right() + 1 - 400);
  QTest::keyClick(window->MemberList(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->FindText()->text(), QString("cat"));
  dialog->findChild<QPushButton*>("FindNext")->click();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"a cat sat", "Catalogue"}));
  // A text in no member keeps the subset.
  Item(window, "MIFindAll")->trigger();
  dialog->FindText()->setText("horse");
  dialog->findChild<QPushButton*>("FindNext")->click();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  EXPECT_EQ(boxes.LastText(), "Text not found\r\n\"horse\"");
  Item(window, "MIPreviousSubset")->trigger();
  EXPECT_EQ(window->Model().rowCount(), 4);
  // The replace dialog starts from the same text.
  Item(window, "MIReplace")->trigger();
  EXPECT_EQ(window->ReplaceDialog()->findChild<QLineEdit*>("FindText")->text(), QString("horse"));
  window->ReplaceDialog()->close();
}

// Find in a subset large for its text searches the registry's text pool (as Find texts
// does); a small subset for the text is scanned member by member. Both leave the members
// found as the next subset.
TEST_F(RegistryWindowsTest, FindAllSearchesTheTextPoolForAShortTextInALargeSubset) {
  for (int i = 0; i < 40; ++i) texts().AddText(u"word " + Utf8ToWide(std::to_string(1000 + i)));
  TRegistryForm* window = OpenTexts();
  int poolSearches = 0;
  const auto poolSearch = window->Services().searchTextPool;
  ASSERT_TRUE(poolSearch);
  window->Services().searchTextPool = [&](TRegistryKind kind) {
    ++poolSearches;
    return poolSearch(kind);
  };
  // The main subset holds every member: always the pool. Then from the 10 members holding
  // "103": d = n^2.5 + 1 is 2 for one letter (10 < 40 / 2: scanned) and 6.7 for two
  // (10 >= 40 / 6.7: the pool).
  struct Case {
    const char* text;
    int from;
    bool pool;
    std::vector<std::string> found;
  } cases[] = {
      {"word 1003", 0, true, {"word 1003"}},
      {"1", 1, false, {"word 1030", "word 1031", "word 1032", "word 1033", "word 1034", "word 1035", "word 1036",
                       "word 1037", "word 1038", "word 1039"}},
      {"38", 1, true, {"word 1038"}},
  };
  for (const Case& c : cases) {
    while (texts().CurrentSubsetNo() > 0) Item(window, "MIPreviousSubset")->trigger();
    if (c.from == 1) {
      window->Services().setSearchText("103");
      window->ExecuteFindAll(0);
      ASSERT_EQ(window->Model().rowCount(), 10);
    }
    poolSearches = 0;
    window->Services().setSearchText(c.text);
    window->ExecuteFindAll(0);
    EXPECT_EQ(poolSearches, c.pool ? 1 : 0) << c.text;
    EXPECT_EQ(texts().CurrentSubsetNo(), c.from + 1) << c.text;
    EXPECT_EQ(Rows(window), c.found) << c.text;
  }
  // Nothing found by the pool search keeps the subset and says so.
  while (texts().CurrentSubsetNo() > 0) Item(window, "MIPreviousSubset")->trigger();
  window->Services().setSearchText("q");
  window->ExecuteFindAll(0);
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
  EXPECT_EQ(boxes.LastText(), "Text not found\r\n\"q\"");
}

TEST_F(RegistryWindowsTest, ReplaceAllCountsAndDoesNothingForAnEmptyText) {
  AddTexts({u"cat one", u"two cat", u"cat cat", u"bird"});
  TRegistryForm* window = OpenTexts();
  window->ShowIndex(1);
  // An empty find text does nothing and says nothing, in Replace All and in Replace.
  const std::size_t said = boxes.Texts().size();
  window->ReplaceAll(u"", u"x", frDown);
  window->ReplaceOne(u"", u"x", frDown);
  EXPECT_EQ(boxes.Texts().size(), said);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"bird", "cat cat", "cat one", "two cat"}));

  // Through the dialog.
  window->findChild<QAction*>("MIReplace")->trigger();
  QDialog* dialog = window->ReplaceDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("FindText")->setText("cat");
  dialog->findChild<QLineEdit*>("ReplaceText")->setText("dog");
  window->ShowIndex(1);
  dialog->findChild<QPushButton*>("ReplaceAllButton")->click();
  EXPECT_EQ(boxes.LastText(), "4 substitutions done");
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"bird", "dog dog", "dog one", "two dog"}));
}

TEST_F(RegistryWindowsTest, CheckedMembersExtractToASubsetAndSortingRanksByUse) {
  auto m = AddTexts({u"alpha", u"beta", u"gamma"});
  texts().AddMemberUser(m[2], 1);
  texts().AddMemberUser(m[2], 2);
  texts().AddMemberUser(m[1], 3);
  TRegistryForm* window = OpenTexts();
  // Nothing checked: the view stays.
  Item(window, "MISelectedSubset")->trigger();
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
  window->Model().setData(window->Model().index(0, 0), Qt::Checked, Qt::CheckStateRole);
  window->Model().setData(window->Model().index(2, 0), Qt::Checked, Qt::CheckStateRole);
  Item(window, "MISelectedSubset")->trigger();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(window->Model().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  Item(window, "MIPreviousSubset")->trigger();

  Item(window, "MISort")->trigger();
  EXPECT_TRUE(window->Ranked());
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"gamma", "beta", "alpha"}));
  // Leaving the ranked subset deletes it.
  Item(window, "MIPreviousSubset")->trigger();
  EXPECT_FALSE(window->Ranked());
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
  // The second sort offers the old result.
  boxes.answers = {idYes};
  Item(window, "MISort")->trigger();
  EXPECT_EQ(boxes.Texts("MsgDialogYesNo").back(), "Use old sort result?");
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"gamma", "beta", "alpha"}));
}

// A click with Ctrl inverts the row's check mark; Sort for priority serves a text
// registry too, whose members all rank alike; Find starts the subset it writes afresh.
TEST_F(RegistryWindowsTest, CtrlClickChecksPrioritySortsTextsAndFindClearsItsSubset) {
  const auto m = AddTexts({u"alpha", u"beta", u"gamma"});
  TRegistryForm* window = OpenTexts();
  QTableView* list = window->MemberList();
  for (const int expected : {Qt::Checked, Qt::Unchecked}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(window->Model().index(1, 0)).center());
    EXPECT_EQ(window->Model().index(1, 0).data(Qt::CheckStateRole).toInt(), expected);
    EXPECT_EQ(window->CurrentMember(), m[1]);
  }

  for (const std::int32_t member : m) EXPECT_EQ(MemberSortKey(db(), texts(), member, smPriority), 2147483647);
  ASSERT_TRUE(Item(window, "MISortPriority")->isEnabled());
  Item(window, "MISortPriority")->trigger();
  EXPECT_TRUE(window->Ranked());
  EXPECT_EQ(window->Model().rowCount(), 3);
  Item(window, "MIPreviousSubset")->trigger();
  ASSERT_FALSE(window->Ranked());

  window->Model().setData(window->Model().index(0, 0), Qt::Checked, Qt::CheckStateRole);
  Item(window, "MISelectedSubset")->trigger();
  Item(window, "MIPreviousSubset")->trigger();
  ASSERT_EQ(texts().CurrentSubsetNo(), 0);
  ASSERT_TRUE(FileFound(texts().SubsetFileName(1)));
  ASSERT_TRUE(Item(window, "MINextSubset")->isEnabled());
  Item(window, "MIFindAll")->trigger();
  EXPECT_FALSE(FileFound(texts().SubsetFileName(1)));
  EXPECT_FALSE(Item(window, "MINextSubset")->isEnabled());
}

TEST_F(RegistryWindowsTest, LastSubsetRefusesEverySelectingCommand) {
  AddTexts({u"a", u"b"});
  TRegistryForm* window = OpenTexts();
  for (int k = 1; k <= 5; ++k) {
    window->SelectAll(true);
    Item(window, "MISelectedSubset")->trigger();
  }
  EXPECT_EQ(texts().CurrentSubsetNo(), 5);
  window->SelectAll(true);
  Item(window, "MISelectedSubset")->trigger();
  EXPECT_EQ(boxes.LastText(), "Last registry subset in use");
}

TEST_F(RegistryWindowsTest, SearchAndReplaceOpensTheTextWindowThatClosesWithTheDialog) {
  AddTexts({u"x"});
  form.ActionOf(TMenuCommand::SearchAndReplace)->trigger();
  TRegistryForm* window = RegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->ReplaceDialog(), nullptr);
  EXPECT_TRUE(window->ReplaceDialog()->isVisible());
  window->ReplaceDialog()->findChild<QPushButton*>("CancelButton")->click();
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(RegistryWindowsTest, AcceptInLinkModeHandsTheMemberToTheRequesterAndCloses) {
  const auto m = AddTexts({u"first", u"second"});
  TRegistryForm* window = OpenTexts();
  std::int32_t received = 0;
  TLinkRequest request;
  request.code = 6;
  request.initialMember = m[0];
  request.accept = [&](std::int32_t member) { received = member; };
  window->RequestMember(request);
  EXPECT_EQ(window->CurrentMember(), m[0]);
  window->GoToMember(m[1]);
  window->findChild<QPushButton*>("Accept")->click();
  EXPECT_EQ(received, m[1]);
  EXPECT_FALSE(window->InLinkMode());
  EXPECT_FALSE(window->isVisible());
}

// Accept gives the activation back to the window the registry window was opened from, or
// brought back from when it was open already.
TEST_F(RegistryWindowsTest, AcceptReturnsToTheWindowTheRequestCameFrom) {
  const auto m = AddTexts({u"first", u"second"});
  QWidget opener, other;
  for (QWidget* w : {&opener, &other}) {
    w->resize(200, 100);
    w->show();
  }
  for (const bool alreadyOpen : {false, true}) {
    SCOPED_TRACE(alreadyOpen);
    if (alreadyOpen) {
      // Opened from another window, then brought back from the requester.
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
      ASSERT_NE(OpenRegistryWindow(rkText), nullptr);
    }
    opener.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    std::int32_t received = 0;
    RequestRegistryMember(rkText, 6, m[0], [&](std::int32_t member) { received = member; });
    TRegistryForm* window = RegistryWindow(rkText);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->GoToMember(m[1]);
    window->AcceptClick();
    EXPECT_EQ(received, m[1]);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&opener));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RegistryWindowsTest, AddPutsATypedNameIntoTheRegistry) {
  TRegistryForm* window = OpenTexts();
  boxes.inputs.push_back("new text");
  window->findChild<QPushButton*>("Add")->click();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"new text"}));
  EXPECT_EQ(window->windowTitle(), QString("Text Registry (1 members)"));
  // A word added by hand to the lexicon is used by no text yet: it is shown without a
  // message (there is no first text to show).
  form.Commands().Run(TMenuCommand::RegLexicon);
  TRegistryForm* lexicon = RegistryWindow(rkLexicon);
  ASSERT_NE(lexicon, nullptr);
  boxes.shown.clear();
  boxes.inputs.push_back("zebra");
  lexicon->findChild<QPushButton*>("Add")->click();
  EXPECT_EQ(lexicon->Model().index(lexicon->CurrentIndex() - 1, 0).data().toString(), QString("zebra"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Name:"}) << "the input box alone";
}

// Add makes a member the way its registry makes them: a font chosen in the font dialog
// with its record, a category with its default record that becomes current, a tasklist
// with its file, named with a capital first letter and unique.
TEST_F(RegistryWindowsTest, AddMakesFontsCategoriesAndTasklistsWithTheirRecords) {
  struct TChosenFont final : TFontServices {
    bool ChooseFont(TFont& font) override {
      font.name = "Serif";
      font.height = -20;
      return true;
    }
  } fontDialog;
  TFontServices* previousFonts = InstallFontServices(&fontDialog);
  form.Commands().Run(TMenuCommand::RegFont);
  TRegistryForm* fontWindow = RegistryWindow(rkFont);
  ASSERT_NE(fontWindow, nullptr);
  boxes.inputs = {"Big serif"};  // the member's unique name
  fontWindow->findChild<QPushButton*>("Add")->click();
  InstallFontServices(previousFonts);
  auto* fonts = dynamic_cast<TFontRegistry*>(db().GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  std::int32_t font = fontWindow->CurrentMember();
  EXPECT_EQ(fonts->GetMemberLineUtf8(font), "Big serif");
  TFont stored;
  fonts->GetFont(font, stored);
  EXPECT_EQ(stored.name, "Serif");
  EXPECT_EQ(stored.height, -20);

  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  ASSERT_NE(categories, nullptr);
  form.Commands().Run(TMenuCommand::RegCategories);
  TRegistryForm* categoryWindow = RegistryWindow(rkCategory);
  ASSERT_NE(categoryWindow, nullptr);
  const std::int32_t categoriesBefore = categories->SubsetSize(0);
  boxes.shown.clear();
  boxes.answers = {idNo};  // not in the root of contents: nothing is made
  categoryWindow->findChild<QPushButton*>("Add")->click();
  EXPECT_EQ(categories->SubsetSize(0), categoriesBefore);
  boxes.answers = {idYes};
  boxes.inputs = {"Biology"};
  categoryWindow->findChild<QPushButton*>("Add")->click();
  ASSERT_EQ(categories->SubsetSize(0), categoriesBefore + 1);
  std::int32_t category = categoryWindow->CurrentMember();
  EXPECT_EQ(categories->GetMemberLineUtf8(category), "Biology");
  EXPECT_EQ(CollectionOptions().currentCategory, category);
  TCategoryRecord defaults{}, made{};
  InitCategoryRecord(defaults);
  categories->ReadCategory(category, made);
  EXPECT_EQ(made.Root, defaults.Root);
  EXPECT_EQ(made.ItemTemplate, defaults.ItemTemplate);
  EXPECT_EQ(made.TaskTemplate, defaults.TaskTemplate);

  form.Commands().Run(TMenuCommand::RegTasklists);
  TRegistryForm* tasklistWindow = RegistryWindow(rkTasklist);
  ASSERT_NE(tasklistWindow, nullptr);
  TRegistry& tasklists = *db().GetRegistry(rkTasklist);
  const std::int32_t tasklistsBefore = tasklists.SubsetSize(0);
  boxes.shown.clear();
  boxes.inputs = {"reading LIST"};
  boxes.answers = {idYes};
  tasklistWindow->findChild<QPushButton*>("Add")->click();
  ASSERT_EQ(tasklists.SubsetSize(0), tasklistsBefore + 1) << boxes.LastText();
  EXPECT_EQ(boxes.shown.back().text, "Do you want to add a new tasklist based in the current category?\r\nCategory=Biology");
  std::int32_t tasklist = tasklistWindow->CurrentMember();
  EXPECT_EQ(tasklists.GetMemberLineUtf8(tasklist), "Reading list");
  EXPECT_EQ(CollectionOptions().currentTasklist, tasklist);
  // A name taken already is refused.
  boxes.inputs = {"READING list"};
  tasklistWindow->findChild<QPushButton*>("Add")->click();
  EXPECT_EQ(tasklists.SubsetSize(0), tasklistsBefore + 1);
  EXPECT_EQ(boxes.LastText(), "Tasklist names must be unique");
}

// The member files are chosen by the registry's kind: Add imports the kind's files from the
// folder last used for it; export and overwrite start there too.
TEST_F(RegistryWindowsTest, MemberFilesAreChosenByTheKindInTheFolderLastUsed) {
  const struct {
    TMenuCommand command;
    TRegistryKind kind;
    TFileKind files;
  } cases[] = {{TMenuCommand::RegImages, rkImage, fkGraphic},
               {TMenuCommand::RegSounds, rkSound, fkSound},
               {TMenuCommand::RegVideo, rkVideo, fkVideo},
               {TMenuCommand::RegScript, rkScript, fkText},
               {TMenuCommand::RegBinary, rkBinary, fkBinary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    test::TScriptedChooser chooser;
    form.Commands().Run(c.command);
    TRegistryForm* window = RegistryWindow(c.kind);
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>("Add")->click();  // cancelled
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, c.files);
    EXPECT_EQ(chooser.requests[0].startFolder, DefaultPathForKind(db(), c.kind));
    EXPECT_TRUE(chooser.requests[0].multiple);
  }
  // An image imported from a folder: export and overwrite start in that folder.
  const std::string folder = home.File("pictures");
  std::filesystem::create_directories(folder);
  const std::string picture = folder + "/cat.png";
  test::WriteBytes(picture, std::string("\x89PNG\r\n\x1A\npng", 11));
  TRegistryForm* window = RegistryWindow(rkImage);
  test::TScriptedChooser chooser;
  chooser.files = {picture};
  boxes.inputs = {"cat"};
  Item(window, "MIImportFile")->trigger();
  ASSERT_NE(window->CurrentMember(), 0) << boxes.LastText();
  EXPECT_EQ(DefaultPathForKind(db(), rkImage), folder);
  Item(window, "MIExportFile")->trigger();
  Item(window, "MIOverwrite")->trigger();
  ASSERT_EQ(chooser.requests.size(), 3u);
  for (std::size_t r = 1; r < 3; ++r) {
    EXPECT_EQ(chooser.requests[r].startFolder, folder) << r;
    EXPECT_EQ(chooser.requests[r].kind, fkGraphic) << r;
  }
  EXPECT_EQ(chooser.requests[1].name, "cat.png");
  EXPECT_FALSE(chooser.requests[1].mustExist);
  EXPECT_TRUE(chooser.requests[2].mustExist);
}

TEST_F(RegistryWindowsTest, CategoryEditorWritesTypedValuesAndTheTemplateAcceptedInTheTemplateWindow) {
  form.Commands().Run(TMenuCommand::RegCategories);
  TRegistryForm* window = RegistryWindow(rkCategory);
  ASSERT_NE(window, nullptr);
  TCategoryEditor* editor = window->CategoryEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->Member(), 0);
  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  auto stored = [&] {
    std::int32_t n = editor->Member();
    TCategoryRecord record{};
    categories->ReadCategory(n, record);
    return record;
  };
  ExpectTyped(editor, {{"ForgettingEdit", "1", "3"},
                       {"ForgettingEdit", "25", "20"},
                       {"ForgettingEdit", "abc", "Default"},
                       {"OrdinalEdit", "-5", "0"},
                       {"OrdinalEdit", "2000000", "1000000"},
                       {"OrdinalEdit", "7.5", "7.5"},
                       {"OrdinalEdit", "letters", "7.5"}});
  EXPECT_EQ(stored().ForgettingIndex, 0);
  EXPECT_DOUBLE_EQ(stored().Ordinal, 7.5);

  // Auto-Apply through its three states: checked 2, grayed 1, unchecked 0.
  auto* autoApply = editor->findChild<QCheckBox*>("AutoApply");
  std::vector<int> written;
  while (stored().AutoApply != 0) autoApply->click();
  for (int i = 0; i < 3; ++i) {
    autoApply->click();
    written.push_back(stored().AutoApply);
  }
  EXPECT_EQ(written, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(autoApply->checkState(), Qt::Unchecked);

  // The template comes from the template registry window in link mode.
  auto* templates = db().GetRegistry(rkTemplate);
  const std::int32_t chosen = templates->AddText(u"Chosen template");
  // The window starts at the category's template: the empty one here.
  TCategoryRecord record = stored();
  record.TopicTemplate = emptyTemplate;
  categories->WriteCategory(editor->Member(), record);
  editor->Load(editor->Member());
  editor->findChild<QPushButton*>("TopicTemplateButton")->click();
  TRegistryForm* templateWindow = RegistryWindow(rkTemplate);
  ASSERT_NE(templateWindow, nullptr);
  ASSERT_TRUE(templateWindow->InLinkMode());
  templateWindow->Refresh("Chosen template");
  templateWindow->GoToMember(chosen);
  templateWindow->AcceptClick();
  EXPECT_EQ(stored().TopicTemplate, chosen);

  // Root and Hook are picked in the contents window, starting at the present ones.
  const std::int32_t branch = db().AddElement(0, 1, etTopic, 0);
  db().SetTitleText(branch, u"Branch");
  const TCategoryRecord was = stored();
  std::int32_t asked = -1;
  window->Services().requestBranch = [&](int, std::int32_t initial, std::function<void(std::int32_t)> answer) {
    asked = initial;
    answer(branch);
  };
  editor->findChild<QPushButton*>("HookButton")->click();
  EXPECT_EQ(asked, was.Hook);
  EXPECT_EQ(stored().Hook, branch);
  EXPECT_EQ(stored().Root, was.Root);
  EXPECT_EQ(editor->findChild<QLineEdit*>("HookEdit")->text(), QString("Branch"));
  editor->findChild<QPushButton*>("RootButton")->click();
  EXPECT_EQ(asked, was.Root);
  EXPECT_EQ(stored().Root, branch);
}

// A category shown with its hook gone gets a hook that exists, and keeps it; the panel's
// "Quit" goes back to the member list.
TEST_F(RegistryWindowsTest, ACategoryShownWithItsHookGoneIsMendedAndStored) {
  form.Commands().Run(TMenuCommand::RegCategories);
  TRegistryForm* window = RegistryWindow(rkCategory);
  ASSERT_NE(window, nullptr);
  TCategoryEditor* editor = window->CategoryEditor();
  ASSERT_NE(editor, nullptr);
  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  std::int32_t member = editor->Member();
  ASSERT_NE(member, 0);
  const std::int32_t root = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t hook = db().AddElement(0, root, etTopic, 0);
  TCategoryRecord record{};
  categories->ReadCategory(member, record);
  record.Root = root;
  record.Hook = hook;
  categories->WriteCategory(member, record);
  ASSERT_TRUE(db().DeleteElement(hook));
  editor->Load(member);
  EXPECT_EQ(editor->Record().Hook, root);
  TCategoryRecord stored{};
  categories->ReadCategory(member, stored);
  EXPECT_EQ(stored.Root, root);
  EXPECT_EQ(stored.Hook, root);
  EXPECT_NE(boxes.LastText().find("Hook does not exist"), std::string::npos) << boxes.LastText();

  editor->findChild<QLineEdit*>("OrdinalEdit")->setFocus();
  QAction* quit = editor->findChild<QAction*>("MIQuit");
  ASSERT_NE(quit, nullptr);
  quit->trigger();
  EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>("MemberListBox"));
}

TEST_F(RegistryWindowsTest, ImageFilesImportExportUnderTheMemberNameAndOverwriteWithAnotherFormat) {
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* window = RegistryWindow(rkImage);
  ASSERT_NE(window, nullptr);
  const std::string picture = home.File("photo.jpg");
  const std::string jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
  test::WriteBytes(picture, jpeg);
  window->Services().chooseImportFiles = [&](const std::string&, TRegistryKind) { return std::vector<std::string>{picture}; };
  // Cancelling the unique name adds nothing, and is no error.
  boxes.inputs.push_back("\x1b");
  Item(window, "MIImportFile")->trigger();
  EXPECT_EQ(window->Model().rowCount(), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unique name:"});
  boxes.inputs.push_back("a.b: c");  // the member's unique name
  Item(window, "MIImportFile")->trigger();
  ASSERT_EQ(window->Model().rowCount(), 1) << boxes.LastText();
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::int32_t member = window->CurrentMember();
  ASSERT_NE(member, 0);

  std::string proposed;
  const std::string target = home.File("exported.jpg");
  window->Services().chooseMemberFile = [&](const std::string& name, TRegistryKind, bool) {
    proposed = name;
    return target;
  };
  Item(window, "MIExportFile")->trigger();
  EXPECT_EQ(proposed, "a_b_ c.jpg");
  EXPECT_EQ(test::ReadBytes(target), jpeg);
  EXPECT_EQ(boxes.LastText(), "Object saved as:\r\n" + target);

  const std::string png = home.File("other.png");
  test::WriteBytes(png, std::string("\x89PNG\r\n\x1A\npng", 11));
  window->Services().chooseMemberFile = [&](const std::string&, TRegistryKind, bool mustExist) { return mustExist ? png : ""; };
  Item(window, "MIOverwrite")->trigger();
  EXPECT_EQ(images.GetMemberFormat(member), 5);  // PNG
}

TEST_F(RegistryWindowsTest, BrowseCurrentWritesTheUsersAndMatchToSubsetKeepsMembersUsedThere) {
  const std::int32_t first = db().AddElement(0, 1, etItem, 0);
  const std::int32_t second = db().AddElement(0, 1, etItem, 0);
  auto m = AddTexts({u"shared", u"single"});
  texts().AddMemberUser(m[0], first);
  texts().AddMemberUser(m[0], second);
  texts().AddMemberUser(m[1], second);
  TRegistryForm* window = OpenTexts();
  std::string browsed, caption;
  window->Services().browseFile = [&](const std::string& file, const std::string& title) {
    browsed = file;
    caption = title;
    return false;
  };
  window->GoToMember(m[0]);
  Item(window, "MIBrowseCurrent")->trigger();
  EXPECT_EQ(test::ReadBytes(browsed), Int32s({first, second}));
  EXPECT_EQ(caption, "2 users of Text Registry (2 members)");

  const std::string subset = home.File("one.sub");
  test::WriteBytes(subset, Int32s({first}));
  window->Services().chooseSubsetFile = [&] { return subset; };
  Item(window, "MIMatchToSubset")->trigger();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"shared"}));
}

// Export as text asks for the partner texts: the texts with their translations, read
// back by the translation import; without them, the texts alone.
TEST_F(RegistryWindowsTest, ExportAsTextAddsTranslationsWhenAsked) {
  const auto members = AddTexts({u"dog", u"cat"});
  const std::string savedTranslation = CollectionOptions().systemTranslation;
  CollectionOptions().systemTranslation = "german";
  db().CreateTranslationRegistry();
  ReplaceTranslation(texts(), u"dog", "Hund");
  TRegistryForm* window = OpenTexts();
  const std::string file = home.File("study/reports/text.txt");
  form.chooseTextFile = [&](const std::string&, const std::string&, bool) { return file; };
  boxes.answers = {idYes};
  Item(window, "MIExportText")->trigger();
  EXPECT_EQ(boxes.Texts().back(), "Add translations?");
  const std::string rule = "*********************\r\n\r\n";
  EXPECT_EQ(test::ReadBytes(file), "***** #1 Text (Pos=" + std::to_string(members[1]) + ")\r\ncat\r\n***** #1 Transl (Pos=" +
                                       std::to_string(members[1]) + ")\r\n???\r\n" + rule + "***** #2 Text (Pos=" +
                                       std::to_string(members[0]) + ")\r\ndog\r\n***** #2 Transl (Pos=" +
                                       std::to_string(members[0]) + ")\r\nHund\r\n" + rule);
  EXPECT_EQ(desktop.documents.back(), file);
  boxes.answers = {idNo};
  Item(window, "MIExportText")->trigger();
  EXPECT_EQ(test::ReadBytes(file), "\xEF\xBB\xBF***** #1 Text (Pos=" + std::to_string(members[1]) + ")\r\ncat\r\n" + rule +
                                       "***** #2 Text (Pos=" + std::to_string(members[0]) + ")\r\ndog\r\n" + rule);
  CollectionOptions().systemTranslation = savedTranslation;
}

// Apply filter in a registry window: the chosen filter file changes the members of the
// shown registry, the window shows the new names and the report is offered.
TEST_F(RegistryWindowsTest, ApplyFilterChangesTheMembersOfTheWindow) {
  const auto members = AddTexts({u"colour", u"flavour", u"plain"});
  TRegistryForm* window = OpenTexts();
  const std::string filter = home.File("colours.flt");
  test::WriteBytes(filter, "[REPLACE]\nour or\n");
  struct TChooser final : TFileChooser {
    std::string file;
    std::string ChooseFile(const TFileRequest&, std::vector<std::string>*) override { return file; }
  } chooser;
  chooser.file = filter;
  TFileChooser* previous = InstallFileChooser(&chooser);
  QAction* apply = Item(window, "MIApplyFilter");
  ASSERT_NE(apply, nullptr);
  ASSERT_TRUE(apply->isEnabled());
  apply->trigger();
  InstallFileChooser(previous);
  EXPECT_EQ(Name(members[0]), "color");
  EXPECT_EQ(Name(members[1]), "flavor");
  EXPECT_EQ(Name(members[2]), "plain");
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"color", "flavor", "plain"}));
  EXPECT_NE(std::find(boxes.Texts().begin(), boxes.Texts().end(), "2 registry members have been modified"),
            boxes.Texts().end());
  ASSERT_FALSE(desktop.documents.empty());
  EXPECT_NE(test::ReadBytes(desktop.documents.back()).find("Replacing: flavour"), std::string::npos);
}

// The tasklist window's editor: the defaults typed are kept within their limits, the
// priority follows, and the tasks' category is chosen in the category window.
TEST_F(RegistryWindowsTest, TasklistEditorWritesTheDefaultsAndTheCategoryChosen) {
  form.Commands().Run(TMenuCommand::RegTasklists);
  TRegistryForm* window = RegistryWindow(rkTasklist);
  ASSERT_NE(window, nullptr);
  TTasklistEditor* editor = window->TasklistEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->Member(), 0);
  auto* tasklists = dynamic_cast<TTasklistRegistry*>(db().GetRegistry(rkTasklist));
  auto stored = [&] {
    std::int32_t n = editor->Member();
    TTasklistRecord record{};
    tasklists->ReadTasklist(n, record);
    return record;
  };
  ExpectTyped(editor, {{"TimeEdit", "0", "0.1"},
                       {"TimeEdit", "5000", "1000"},
                       {"TimeEdit", "2", "2"},
                       {"ValueEdit", "-3", "0"},
                       {"ValueEdit", "20000", "10000"},
                       {"ValueEdit", "5", "5"},
                       {"ValueEdit", "words", "5"}});
  EXPECT_DOUBLE_EQ(stored().Time, 2);
  EXPECT_DOUBLE_EQ(stored().Value, 5);
  EXPECT_EQ(editor->findChild<QLineEdit*>("PriorityEdit")->text(), QString("2.5"));
  editor->findChild<QCheckBox*>("AutoEvaluateBox")->click();
  EXPECT_EQ(stored().AutoEvaluate, editor->findChild<QCheckBox*>("AutoEvaluateBox")->isChecked() ? 1 : 0);

  // The archive category comes from the category window in link mode.
  auto* categories = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  TCategoryRecord record{};
  InitCategoryRecord(record);
  const std::int32_t archive = categories->AddCategory(record, "Archive", false);
  ASSERT_GT(archive, 0);
  editor->findChild<QPushButton*>("LinkArchive")->click();
  TRegistryForm* categoryWindow = RegistryWindow(rkCategory);
  ASSERT_NE(categoryWindow, nullptr);
  ASSERT_TRUE(categoryWindow->InLinkMode());
  categoryWindow->Refresh("Archive");
  categoryWindow->GoToMember(archive);
  categoryWindow->AcceptClick();
  EXPECT_EQ(stored().ArchiveCategory, archive);
  EXPECT_EQ(editor->findChild<QLineEdit*>("ArchiveEdit")->text(), QString("Archive"));
}

// The element window's link commands reach the registry windows through the member
// request: each kind opens in link mode, and Accept hands the highlighted member over.
TEST_F(RegistryWindowsTest, TheMemberRequestOpensTheKindsWindowInLinkMode) {
  ASSERT_TRUE(TextCommandWindows().requestMember);
  for (const TRegistryKind kind : {rkText, rkImage, rkScript, rkStyle}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TRegistry& registry = *db().GetRegistry(kind);
    const std::int32_t member = registry.AddText(u"picked member");
    std::int32_t received = 0;
    TextCommandWindows().requestMember(kind, [&](std::int32_t m) { received = m; });
    TRegistryForm* window = RegistryWindow(kind);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->InLinkMode());
    window->Refresh("picked member");
    window->GoToMember(member);
    window->findChild<QPushButton*>("Accept")->click();
    EXPECT_EQ(received, member);
    EXPECT_FALSE(window->isVisible());
  }
  RemoveRegistryWindows();
  EXPECT_FALSE(TextCommandWindows().requestMember);
  InstallRegistryWindows(form);
}

// Leaving the window: player closed, main subset current, Accept disabled with the
// request still pending, toolbars shown; coming back brings the window's own subset
// back but not Accept. (Top-most switching is off in the program, so the window's
// stacking is not checked.)
TEST_F(RegistryWindowsTest, LeavingTheWindowClosesThePlayerAndLeavesTheMainSubsetCurrent) {
  TRegistry& sounds = *db().GetRegistry(rkSound);
  const std::string file = home.File("beep.wav");
  test::WriteBytes(file, "RIFF....WAVE");
  boxes.inputs = {"beep", "chirp"};
  ImportRegistryFile(db(), sounds, file, "beep", false, true, 0);
  const std::int32_t chirp = ImportRegistryFile(db(), sounds, file, "chirp", false, true, 0);
  ASSERT_GT(chirp, 0) << boxes.LastText();
  form.Commands().Run(TMenuCommand::RegSounds);
  TRegistryForm* window = RegistryWindow(rkSound);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> log;
  window->Services().makePlayer = [&](bool) -> std::unique_ptr<TRegistryPlayer> {
    auto player = std::make_unique<TFakePlayer>();
    player->log = &log;
    return player;
  };
  int toolbarsShown = 0;
  const auto realChange = window->Services().activeChanged;
  window->Services().activeChanged = [&](TRegistryForm* f, bool active) {
    toolbarsShown += active ? 0 : 1;
    realChange(f, active);
  };
  window->Selection()[static_cast<std::size_t>(chirp)] = 1;
  window->ExtractClick();
  ASSERT_EQ(sounds.CurrentSubsetNo(), 1);
  ASSERT_EQ(window->CurrentMember(), chirp);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  TLinkRequest request;
  request.code = 5;
  window->RequestMember(request);  // fronts the window
  auto* accept = window->findChild<QPushButton*>("Accept");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  toolbarsShown = 0;
  window->GoToMember(chirp);
  ASSERT_NE(window->Player(), nullptr);
  ASSERT_TRUE(window->Player()->IsOpen());
  ASSERT_TRUE(accept->isEnabled());

  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(window->Player()->IsOpen());
  EXPECT_EQ(sounds.CurrentSubsetNo(), 0);
  EXPECT_FALSE(accept->isEnabled());
  EXPECT_TRUE(window->InLinkMode());
  EXPECT_EQ(toolbarsShown, 1);
  // The list keeps showing the window's own subset meanwhile.
  EXPECT_EQ(Rows(window), std::vector<std::string>{"chirp"});

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(sounds.CurrentSubsetNo(), 1);
  EXPECT_FALSE(accept->isEnabled());
}

// A subset the window makes while it is not the active window (its question answered
// elsewhere) stays the window's own: other windows keep adding to the whole registry, and
// the subset comes back when the window is active again. A closed window leaves the whole
// registry current.
TEST_F(RegistryWindowsTest, ASubsetMadeWhileTheWindowIsLeftIsNotLeftCurrentForOthers) {
  AddTexts({u"a", u"bbbbb", u"ccccccccc"});
  TRegistryForm* window = OpenTexts();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  boxes.inputs = {"4-20"};
  Item(window, "MISelectBySizeRange")->trigger();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"bbbbb", "ccccccccc"}));
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
  boxes.shown.clear();
  texts().AddText(u"dd");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
  EXPECT_EQ(texts().SubsetSize(0), 4);

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  window->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
}

// While a registry window is the active window it holds the main menu's context-menu
// key and the main window's floating toolbars are hidden; leaving it gives both back.
// Members added elsewhere meanwhile are listed when it comes back.
TEST_F(RegistryWindowsTest, TheActiveWindowHoldsTheContextMenuKeyAndHidesFloatingToolbars) {
  AddTexts({u"alpha", u"beta"});
  QToolBar* read = form.Toolbars()->ToolbarByName("Read");
  ASSERT_NE(read, nullptr);
  form.Toolbars()->FloatToolbar(read, 10, 10);
  read->show();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  auto holdsKey = [&](TMenuCommand item) { return form.ActionOf(item)->text().endsWith("Alt+F10"); };

  form.Commands().Run(TMenuCommand::RegTexts);
  TRegistryForm* window = RegistryWindow(rkText);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_FALSE(read->isVisible());
  // The menu shows the keys of the moment whenever it is refreshed (as when it opens).
  form.RefreshMenus();
  EXPECT_TRUE(holdsKey(TMenuCommand::RegistryMenuPopup));
  EXPECT_FALSE(holdsKey(TMenuCommand::ElementMenuPopup));

  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return read->isVisible(); }));
  // The offscreen platform activates every window that is shown, the toolbar too.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form.RefreshMenus();
  EXPECT_FALSE(holdsKey(TMenuCommand::RegistryMenuPopup));
  EXPECT_TRUE(holdsKey(TMenuCommand::ElementMenuPopup));
  texts().AddText(u"gamma");

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_FALSE(read->isVisible());
  form.RefreshMenus();
  EXPECT_TRUE(holdsKey(TMenuCommand::RegistryMenuPopup));

  // Edit > Menus > Registry> fronts the open window although none is current.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return read->isVisible(); }));
  form.Commands().Run(TMenuCommand::RegistryMenuPopup);
  EXPECT_TRUE(window->PopupMenu()->isVisible());
  window->PopupMenu()->hide();
}

// The lexicon window's transcription box: the word's transcription in the main
// window's font with the collection's phonetic font family.
TEST_F(RegistryWindowsTest, TheLexiconShowsTheTranscriptionInThePhoneticFont) {
  TCollectionOptions& options = CollectionOptions();
  const std::string savedPhonetic = options.phoneticTranscription;
  const std::string savedFont = options.phoneticTranscriptionFont;
  {
    TTwinRegistries pair("pron");
    pair.AddPair("apples", "apelz");
  }
  options.phoneticTranscription = "pron";
  options.phoneticTranscriptionFont = "Phonetic Sans";
  db().CreatePhoneticRegistries();
  ASSERT_NE(db().PhoneticPair(), nullptr);
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  RegistrySwitches().FeedLexicon = true;
  texts().FindOrAddText(u"green apples", a);
  RegistrySwitches().FeedLexicon = false;
  form.Commands().Run(TMenuCommand::RegLexicon);
  TRegistryForm* window = RegistryWindow(rkLexicon);
  ASSERT_NE(window, nullptr);
  window->LocateName("apples");
  QPlainTextEdit* memo = window->TranslationEdit();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), QString("apelz"));
  EXPECT_EQ(memo->font().family(), QString("Phonetic Sans"));
  EXPECT_EQ(memo->font().pointSizeF(), form.font().pointSizeF());
  window->close();
  options.phoneticTranscription = savedPhonetic;
  options.phoneticTranscriptionFont = savedFont;
}

// Opening places the window at the stored place (a second one 30 pixels right and 60
// down); closing the last one stores where it was.
TEST_F(RegistryWindowsTest, RegistryWindowsCascadeFromTheStoredPlaceAndStoreItBack) {
  TRegistryWindowPlacement& place = CollectionOptions().registryWindow;
  const TRegistryWindowPlacement saved = place;
  place = TRegistryWindowPlacement{100, 80, 900, 400, false, 150, 120};
  TRegistryForm* first = OpenTexts();
  form.Commands().Run(TMenuCommand::RegImages);
  TRegistryForm* second = RegistryWindow(rkImage);
  EXPECT_EQ(first->geometry().topLeft(), QPoint(100, 80));
  EXPECT_EQ(second->geometry().topLeft(), QPoint(130, 140));
  EXPECT_EQ(second->size(), QSize(900, 400));
  second->close();
  EXPECT_EQ(place.x, 100);  // one window is still open
  first->setGeometry(50, 60, 950, 450);
  first->close();
  EXPECT_EQ(place.x, 50);
  EXPECT_EQ(place.y, 60);
  EXPECT_EQ(place.w, 950);
  EXPECT_EQ(place.h, 450);
  place = saved;
}

// Alt+R renames from the keyboard (the Rename button's mnemonic no longer takes the key
// away), the hidden Ctrl+A and Alt+A add and Alt+B browses.
TEST_F(RegistryWindowsTest, TheWindowsOwnKeysRenameAddAndBrowse) {
  const auto m = AddTexts({u"colour"});
  TRegistryForm* window = OpenTexts();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->GoToMember(m[0]);
  boxes.inputs.push_back("color");
  QTest::keyClick(window->MemberList(), Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"color"}));
  boxes.inputs.push_back("hue");
  QTest::keyClick(window->MemberList(), Qt::Key_A, Qt::ControlModifier);
  boxes.inputs.push_back("tint");
  QTest::keyClick(window->MemberList(), Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"color", "hue", "tint"}));
  // Ctrl+A adds from the name box too, where the box would only select its text.
  auto* name = window->findChild<QComboBox*>("ComboBox1");
  name->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->lineEdit()->hasFocus(); }, 2000));
  boxes.inputs.push_back("shade");
  QTest::keyClick(name->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"color", "hue", "shade", "tint"}));
  // No element uses the member: the browse says so.
  const std::size_t before = boxes.shown.size();
  QTest::keyClick(window->MemberList(), Qt::Key_B, Qt::AltModifier);
  ASSERT_EQ(boxes.shown.size(), before + 1);
  EXPECT_EQ(boxes.LastText(), "No elements found");
}

// No two actions, buttons, labels or tabs of one window of the program share a key, and
// no label shows its "&": the main window with its windows, every registry window, and
// the dialogs of the registries.
TEST_F(RegistryWindowsTest, NoTwoKeysOfOneWindowClash) {
  for (int kind = rkText; kind <= rkTasklist; ++kind) OpenRegistryWindow(static_cast<TRegistryKind>(kind));
  TAddTranscription pronunciation("Arial", &form);
  TFontForm characters("Arial", &form);
  TOptionsWindows plain;
  TOptions options(&db(), plain, &form);
  TSimpleFindDialog find(&form);
  TFindDlg findElements(db(), &form);
  TFileBrowser browser(&form, TFileRequest{home.File(""), "", fkCollection, true, false, ""});
  std::vector<std::string> faults;
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(w)) continue;
    ++windows;
    for (const std::string& fault : ShortcutFaults(w))
      faults.push_back(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() + ": " + fault);
  }
  EXPECT_GE(windows, 20);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// The check itself: a menu key that a button's mnemonic also holds, and a label naming
// no edit.
TEST(ShortcutFaults, FindsTwoHoldersOfAKeyAndAShownAmpersand) {
  QWidget window;
  auto* button = new QPushButton("&Rename", &window);
  auto* action = new QAction("Rename", &window);
  action->setObjectName("MIRename");
  action->setShortcut(QKeySequence("Alt+R"));
  window.addAction(action);
  auto* label = new QLabel("&Transcription", &window);
  (void)button;
  std::vector<std::string> faults = ShortcutFaults(&window);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0], "\"&\" shown: label \"&Transcription\" has no buddy");
  EXPECT_EQ(faults[1], "Alt+R: action MIRename, button \"&Rename\"");
  // A buddy, and the button's key left to the action: nothing left to find.
  label->setBuddy(button);
  label->setText("&Text");
  button->setShortcut(QKeySequence());
  EXPECT_TRUE(ShortcutFaults(&window).empty());
}

// View element, Insert and Generate elements reach the element window through the
// window's services.
TEST_F(RegistryWindowsTest, ViewInsertAndGenerateElementsReachTheElementWindow) {
  const std::int32_t element = db().AddElement(0, 1, etTopic, 0);
  db().SetTitleText(element, u"Numbers");
  const auto m = AddTexts({u"one", u"two", u"three"});
  texts().DeleteMember(m[1], false);
  ASSERT_TRUE(texts().IsDeleted(m[1]));
  std::int32_t used = m[0];
  texts().AddMemberUser(used, element);
  std::vector<std::int32_t> shown;
  std::vector<std::pair<std::int32_t, bool>> inserted;
  TRegistryWindowServices services;
  services.goToElement = [&](std::int32_t e) { shown.push_back(e); };
  services.insertMember = [&](TRegistryKind kind, std::int32_t member, bool newElement) {
    EXPECT_EQ(kind, rkText);
    inserted.emplace_back(member, newElement);
    return element;
  };
  TRegistryForm window(db(), rkText, services);
  window.OpenRegistry(0);
  window.GoToMember(m[0]);
  window.findChild<QAction*>("MIView")->trigger();
  EXPECT_EQ(shown, std::vector<std::int32_t>{element});
  window.findChild<QPushButton*>("Insert")->click();
  EXPECT_EQ(boxes.LastText(), "Member inserted:\r\n\r\nMember: " + texts().DescribeMember(m[0]) +
                                  "\r\n\r\nElement: " + RegistryHost().DescribeElement(element));
  inserted.clear();
  window.findChild<QAction*>("MIGenerateCollection")->trigger();
  // Every undeleted member (the element's title is a text too), each in a new element.
  std::vector<std::pair<std::int32_t, bool>> expected;
  for (std::int32_t n = 1; n <= texts().GetMemberCount(); ++n)
    if (!texts().IsDeleted(n)) expected.emplace_back(n, true);
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_EQ(inserted, expected);
}

// Generate elements passes over a member the element window cannot place and goes on
// with the next ones.
TEST_F(RegistryWindowsTest, GenerateElementsGoesOnAfterAMemberThatCannotBePlaced) {
  const auto m = AddTexts({u"first", u"second", u"third"});
  std::vector<std::int32_t> tried, placed;
  TRegistryWindowServices services;
  services.insertMember = [&](TRegistryKind, std::int32_t member, bool) -> std::int32_t {
    tried.push_back(member);
    if (member == m[0] || member == m[1]) return 0;
    placed.push_back(member);
    return 1;
  };
  TRegistryForm window(db(), rkText, services);
  window.OpenRegistry(0);
  window.findChild<QAction*>("MIGenerateCollection")->trigger();
  std::vector<std::int32_t> undeleted;
  for (std::int32_t n = 1; n <= texts().GetMemberCount(); ++n)
    if (!texts().IsDeleted(n)) undeleted.push_back(n);
  EXPECT_EQ(tried, undeleted);
  EXPECT_NE(std::find(placed.begin(), placed.end(), m[2]), placed.end());
}

// The file browser colours the preview of a collection file as the collection chooser
// does: yellow for the open collection, lime for an old format.
TEST_F(RegistryWindowsTest, TheFileBrowserColoursTheCollectionPreview) {
  const std::string open = home.File("study.Kno");
  // A header of an older format beside its folders, and one whose folders are gone.
  test::WriteBytes(home.File("old.Kno"), std::string(700, '\0'));
  std::filesystem::create_directories(home.File("old/info"));
  std::filesystem::create_directories(home.File("old/registry"));
  test::WriteBytes(home.File("old/info/compon.dat"), "data");
  test::WriteBytes(home.File("old/registry/text.reg"), "data");
  test::WriteBytes(home.File("moved.Kno"), std::string(950, '\0'));
  test::WriteBytes(home.File("notes.txt"), "plain");
  TFileBrowser browser(&form, TFileRequest{home.File(""), "", fkCollection, true, false, ""});
  auto* preview = browser.findChild<QTextEdit*>("RichEdit1");
  ASSERT_NE(preview, nullptr);
  struct Case {
    std::string path;
    const char* text;
    const char* background;
  } cases[] = {{open, "CURRENTLY OPENED", "#ffff00"},
               {home.File("old.Kno"), "OLD DATA FORMAT!", "#00ff00"},
               {home.File("moved.Kno"), "MISSING FOLDERS!!!", "#ff0000"}};
  for (const Case& c : cases) {
    browser.ShowPreview(c.path);
    EXPECT_TRUE(preview->toPlainText().contains(c.text)) << preview->toPlainText().toStdString();
    EXPECT_TRUE(preview->styleSheet().contains(QString("background: ") + c.background))
        << c.path << " " << preview->styleSheet().toStdString();
  }
  // Another kind of file is shown without the colours.
  browser.ShowPreview(home.File("notes.txt"));
  EXPECT_TRUE(preview->styleSheet().isEmpty());
}

}  // namespace
}  // namespace qv
