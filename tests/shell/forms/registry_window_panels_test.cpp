// The registry window's panels and keys on a small collection: the speed bar, the
// buttons and the status line follow the user level and the access mode; a new window
// takes the element window's size when none is stored, and the element list its stored
// height whatever the viewer; Esc walks from the members to the name box before it
// closes; the lexicon browses a word's elements through a subset of the text registry;
// every kind shows the whole speed bar, the commands of other kinds disabled; a window
// asked for near its requester opens there; each kind's fonts; deleting a phonetic word;
// the name Export file proposes; a click and Enter in the element list; a branch chosen
// for a category the editor has left.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <filesystem>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "registries/category_registry.h"
#include "registries/forms/category_editor.h"
#include "registries/forms/registry_form.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/forms/text_edit_web_view.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct RegistryWindowPanelsTest : ::testing::Test {
  RegistryWindowPanelsTest() : savedLevel(Settings().level), savedPlace(CollectionOptions().registryWindow) {
    previousMaker = InstallRegistryWebViewMaker(
        [](QWidget* parent) -> std::unique_ptr<TRegistryWebView> { return std::make_unique<test::TTextEditWebView>(parent); });
    SetAccessMode(amFull);
    Settings().level = 3;
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    InstallRegistryWindows(form);
  }
  ~RegistryWindowPanelsTest() override {
    RemoveRegistryWindows();
    db().CloseCollection();
    SetAccessMode(amFull);
    Settings().level = savedLevel;
    CollectionOptions().registryWindow = savedPlace;
    InstallRegistryWebViewMaker(std::move(previousMaker));
  }
  TDatabase& db() { return form.Shell().Database(); }
  TRegistry& texts() { return *db().GetRegistry(rkText); }
  TRegistryForm* Open(TMenuCommand command, TRegistryKind kind) {
    form.Commands().Run(command);
    TRegistryForm* window = RegistryWindow(kind);
    EXPECT_NE(window, nullptr);
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }
  // A category whose root and hook are a topic of its own; 0 when it cannot be added.
  std::int32_t AddCategoryWithItsOwnRoot(TCategoryRegistry& registry) {
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = record.Hook = db().AddElement(0, 1, etTopic, 0);
    return registry.AddCategory(record, "category " + std::to_string(record.Root), false);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
  std::uint8_t savedLevel;
  TRegistryWindowPlacement savedPlace;
  TRegistryWebViewMaker previousMaker;
  TQVMain form;
};

TEST_F(RegistryWindowPanelsTest, SpeedBarButtonsAndStatusLineFollowTheLevelAndTheAccess) {
  struct Case {
    std::uint8_t level;
    TAccessMode access;
    bool bars;  // the speed bar and the buttons
    bool path;  // the status line
  } cases[] = {
      {0, amFull, false, false}, {1, amFull, false, false}, {2, amFull, true, true},
      {3, amFull, true, true},   {3, amRead, false, true},
  };
  for (const Case& c : cases) {
    Settings().level = c.level;
    SetAccessMode(c.access);
    TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
    ASSERT_NE(window, nullptr);
    for (const char* name : {"SpeedBar", "ButtonPanel", "PathPanel"}) {
      auto* panel = window->findChild<QWidget*>(name);
      ASSERT_NE(panel, nullptr) << name;
      const bool shown = std::strcmp(name, "PathPanel") == 0 ? c.path : c.bars;
      EXPECT_EQ(!panel->isHidden(), shown) << name << " level " << int(c.level) << " access " << int(c.access);
    }
    QPointer<TRegistryForm> closing = window;
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull());
  }
}

// The name box and the lists take the knowledge tree's font; the translation window
// shows its texts and its list in the translation font; the phonetic source window its
// transcriptions in the phonetic font at 19 points in blue (its element list in the
// phonetic font); the transcription window its list and name box in the phonetic font in
// blue.
TEST_F(RegistryWindowPanelsTest, EachKindShowsItsTextsInItsFonts) {
  TCollectionOptions& options = CollectionOptions();
  const TCollectionOptions saved = options;
  {
    TTwinRegistries pair("pron");
    pair.AddPair("apples", "apelz");
  }
  options.phoneticTranscription = "pron";
  options.phoneticTranscriptionFont = "Phonetic Sans";
  options.translationFont = "Translation Sans";
  options.contentsFont.name = "Tree Sans";
  options.systemTranslation = "german";
  db().CreatePhoneticRegistries();
  db().CreateTranslationRegistry();
  ASSERT_NE(db().PhoneticPair(), nullptr);
  ASSERT_NE(db().GetRegistry(rkTranslation), nullptr);
  const QColor blue(0, 0, 255);
  struct Case {
    TMenuCommand command;
    TRegistryKind kind;
    const char* viewer;  // the family of the member's text box, or none to check
    const char* list;    // of the member list
    const char* combo;   // of the name box
    const char* users;   // of the element list
    bool blueViewer, blueList;
  } cases[] = {
      {TMenuCommand::RegTexts, rkText, nullptr, "Tree Sans", "Tree Sans", "Tree Sans", false, false},
      {TMenuCommand::RegTranslation, rkTranslation, "Translation Sans", "Translation Sans", "Tree Sans", "Tree Sans",
       false, false},
      {TMenuCommand::RegPronunciationByWord, rkPhoneticSource, "Phonetic Sans", "Tree Sans", "Tree Sans",
       "Phonetic Sans", true, false},
      {TMenuCommand::RegPronunciationBySound, rkPhoneticTranscription, nullptr, "Phonetic Sans", "Phonetic Sans",
       "Tree Sans", false, true},
  };
  for (const Case& c : cases) {
    TRegistryForm* window = Open(c.command, c.kind);
    ASSERT_NE(window, nullptr) << int(c.kind);
    auto* combo = window->findChild<QComboBox*>("ComboBox1");
    auto* users = window->findChild<QListWidget*>("ElementListBox");
    ASSERT_TRUE(combo && users);
    if (c.viewer) {
      EXPECT_EQ(window->Viewer()->font().family(), QString(c.viewer)) << int(c.kind);
    }
    EXPECT_EQ(window->MemberList()->font().family(), QString(c.list)) << int(c.kind);
    EXPECT_EQ(combo->font().family(), QString(c.combo)) << int(c.kind);
    EXPECT_EQ(users->font().family(), QString(c.users)) << int(c.kind);
    EXPECT_EQ(window->Viewer()->palette().color(QPalette::Text) == blue, c.blueViewer) << int(c.kind);
    EXPECT_EQ(window->MemberList()->palette().color(QPalette::Text) == blue, c.blueList) << int(c.kind);
    EXPECT_EQ(combo->palette().color(QPalette::Text) == blue, c.blueList) << int(c.kind);
    if (c.kind == rkPhoneticSource) {
      EXPECT_EQ(window->Viewer()->font().pointSize(), 19);
    }
    // Rows as high as the list's font needs.
    EXPECT_GE(window->MemberList()->verticalHeader()->defaultSectionSize(),
              window->MemberList()->fontMetrics().height());
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  options = saved;
}

// Deleting a word in either phonetic window takes it off the user list of its partner in
// the other half.
TEST_F(RegistryWindowPanelsTest, DeletingAPhoneticMemberLeavesItsPartnerWithoutIt) {
  TCollectionOptions& options = CollectionOptions();
  const TCollectionOptions saved = options;
  {
    TTwinRegistries pair("pron");
    pair.AddPair("apples", "apelz");
    pair.AddPair("pears", "peaz");
  }
  options.phoneticTranscription = "pron";
  db().CreatePhoneticRegistries();
  ASSERT_NE(db().PhoneticPair(), nullptr);
  struct Case {
    TMenuCommand command;
    TRegistryKind kind, partnerKind;
    const char* name;
    const char* partner;
  } cases[] = {
      {TMenuCommand::RegPronunciationByWord, rkPhoneticSource, rkPhoneticTranscription, "apples", "apelz"},
      {TMenuCommand::RegPronunciationBySound, rkPhoneticTranscription, rkPhoneticSource, "peaz", "pears"},
  };
  for (const Case& c : cases) {
    TRegistry& own = *db().GetRegistry(c.kind);
    TRegistry& other = *db().GetRegistry(c.partnerKind);
    std::int32_t member = 0, partner = 0;
    ASSERT_TRUE(own.FindMember(c.name, member));
    ASSERT_TRUE(other.FindMember(c.partner, partner));
    ASSERT_EQ(other.GetReferenceCount(partner), 1);
    TRegistryForm* window = Open(c.command, c.kind);
    ASSERT_NE(window, nullptr);
    window->GoToMember(member);
    boxes.answers = {idYes, idYes};  // delete this member? yes; it has a user: delete anyway
    QAction* del = window->findChild<QAction*>("MIDeleteMember");
    ASSERT_NE(del, nullptr);
    del->trigger();
    EXPECT_TRUE(own.IsDeleted(member)) << c.name;
    EXPECT_TRUE(other.IsDeleted(partner) || other.GetReferenceCount(partner) == 0) << c.partner;
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  options = saved;
}

// Export file proposes the member's name with its dots, colons and folder separators
// made "_" and the file's extension after it.
TEST_F(RegistryWindowPanelsTest, ExportFileProposesTheNameMadeAFileName) {
  TRegistry& images = *db().GetRegistry(rkImage);
  struct Case {
    const char* name;
    const char* proposed;
  } cases[] = {{"a.b: c", "a_b_ c.jpg"}, {"x/y\\z", "x_y_z.jpg"}};
  TRegistryForm* window = Open(TMenuCommand::RegImages, rkImage);
  ASSERT_NE(window, nullptr);
  int width = 20;
  for (const Case& c : cases) {
    // A picture of its own for each member.
    const std::string file = home.File("picture" + std::to_string(width) + ".jpg");
    QImage picture(width++, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "JPG"));
    boxes.inputs = {c.name};
    const std::int32_t member = ImportRegistryFile(db(), images, file, c.name, false, true, 0);
    ASSERT_GT(member, 0) << boxes.LastText();
    window->Refresh(c.name);
    window->GoToMember(member);
    std::string proposed;
    window->Services().chooseMemberFile = [&](const std::string& name, TRegistryKind, bool) {
      proposed = name;
      return std::string();
    };
    window->ExportFileClick();
    EXPECT_EQ(proposed, c.proposed) << c.name;
  }
  window->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Listing the users makes Go the default button; in the element list a click shows the
// user in the element window and Enter goes to it, closing the registry window, as a
// double click does.
TEST_F(RegistryWindowPanelsTest, TheElementListShowsAUserOnAClickAndGoesToItOnEnter) {
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t b = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t shared = texts().FindOrAddText(u"shared text", a);
  ASSERT_EQ(texts().FindOrAddText(u"shared text", b), shared);
  TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
  ASSERT_NE(window, nullptr);
  std::vector<std::int32_t> shown;
  window->Services().goToElement = [&](std::int32_t element) { shown.push_back(element); };
  window->GoToMember(shared);
  auto* combo = window->findChild<QComboBox*>("ComboBox1");
  ASSERT_NE(combo, nullptr);
  combo->setEditText("sha");
  window->ListUsers();
  auto* users = window->findChild<QListWidget*>("ElementListBox");
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->count(), 2);
  // Listing makes Go the default button and puts the member's name into the name box.
  EXPECT_TRUE(window->findChild<QPushButton*>("Go")->isDefault());
  EXPECT_FALSE(window->findChild<QPushButton*>("List")->isDefault());
  EXPECT_EQ(combo->currentText(), QString("shared text"));
  const std::int32_t second = users->item(1)->data(Qt::UserRole).toInt();
  QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(users->item(1)).center());
  EXPECT_EQ(shown, std::vector<std::int32_t>{second});
  EXPECT_TRUE(window->isVisible());
  QPointer<TRegistryForm> closing = window;
  users->setFocus();
  users->setCurrentRow(0);
  const std::int32_t first = users->item(0)->data(Qt::UserRole).toInt();
  QTest::keyClick(users, Qt::Key_Return);
  EXPECT_EQ(shown, (std::vector<std::int32_t>{second, first}));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

// The contents window's answer to the category editor's Root sets the root of the category
// it was asked for; once the editor shows another category the answer is dropped, and
// neither category takes it.
TEST_F(RegistryWindowPanelsTest, ABranchChosenForACategoryLeftMeanwhileChangesNoCategory) {
  auto* registry = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  ASSERT_NE(registry, nullptr);
  const std::int32_t chosen = db().AddElement(0, 1, etTopic, 0);
  for (const bool moved : {false, true}) {
    std::int32_t asked = AddCategoryWithItsOwnRoot(*registry), other = AddCategoryWithItsOwnRoot(*registry);
    ASSERT_GT(asked, 0);
    ASSERT_GT(other, 0);
    TRegistryForm* window = Open(TMenuCommand::RegCategories, rkCategory);
    ASSERT_NE(window, nullptr);
    std::function<void(std::int32_t)> answer;
    window->Services().requestBranch = [&](int code, std::int32_t, std::function<void(std::int32_t)> a) {
      EXPECT_EQ(code, 23);
      answer = std::move(a);
    };
    window->GoToMember(asked);
    ASSERT_EQ(window->CategoryEditor()->Member(), asked);
    window->CategoryEditor()->findChild<QPushButton*>("RootButton")->click();
    ASSERT_TRUE(answer);
    if (moved) window->GoToMember(other);
    answer(chosen);
    TCategoryRecord a{}, b{};
    registry->ReadCategory(asked, a);
    registry->ReadCategory(other, b);
    EXPECT_EQ(a.Root == chosen, !moved);
    EXPECT_NE(b.Root, chosen);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The contents window's pick of a root for a category ends when the registry window shows
// another category or goes; showing the same category again keeps it.
TEST_F(RegistryWindowPanelsTest, TheBranchPickEndsWhenAnotherCategoryIsShownOrTheWindowGoes) {
  auto* registry = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
  ASSERT_NE(registry, nullptr);
  const std::int32_t asked = AddCategoryWithItsOwnRoot(*registry), other = AddCategoryWithItsOwnRoot(*registry);
  ASSERT_GT(asked, 0);
  ASSERT_GT(other, 0);
  struct TCase {
    const char* step;
    std::function<void(TRegistryForm*)> run;
    bool ends;
  };
  const std::vector<TCase> cases{
      {"same category again", [&](TRegistryForm* w) { w->GoToMember(asked); }, false},
      {"another category", [&](TRegistryForm* w) { w->GoToMember(other); }, true},
      {"window closed", [](TRegistryForm* w) { w->close(); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.step);
    TRegistryForm* window = Open(TMenuCommand::RegCategories, rkCategory);
    ASSERT_NE(window, nullptr);
    QPointer<TRegistryForm> alive = window;
    // The contents window stands in as a pick that is pending until it is ended.
    bool picking = false;
    window->Services().requestBranch = [&](int, std::int32_t, std::function<void(std::int32_t)>) { picking = true; };
    window->Services().endPick = [&] { picking = false; };
    window->GoToMember(asked);
    window->CategoryEditor()->findChild<QPushButton*>("RootButton")->click();
    ASSERT_TRUE(picking);
    c.run(window);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picking, !c.ends);
    if (alive) {
      alive->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(alive.isNull());
  }
}

TEST_F(RegistryWindowPanelsTest, ANewWindowTakesTheElementWindowsSizeAndTheElementListItsHeight) {
  QWidget elementWindow;
  elementWindow.resize(900, 640);
  form.SetElementWindow(nullptr, &elementWindow);
  CollectionOptions().registryWindow = TRegistryWindowPlacement{40, 30, 0, 0, false, 150, 120};
  // A picture, whose pane asks for no room of its own.
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::string file = home.File("blue.png");
  QImage blue(200, 150, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString(file)));
  boxes.inputs = {"blue"};
  const std::int32_t member = ImportRegistryFile(db(), images, file, "blue", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();

  TRegistryForm* window = Open(TMenuCommand::RegImages, rkImage);
  ASSERT_NE(window, nullptr);
  form.SetElementWindow(nullptr, nullptr);
  EXPECT_EQ(window->size(), QSize(900, 640));
  EXPECT_EQ(CollectionOptions().registryWindow.w, 900);
  EXPECT_EQ(CollectionOptions().registryWindow.h, 640);
  window->GoToMember(member);
  auto* users = window->findChild<QListWidget*>("ElementListBox");
  ASSERT_NE(users, nullptr);
  EXPECT_NEAR(users->height(), 120, 4);
  // The picture's pane takes what is left, and the picture is stretched to it.
  ASSERT_NE(window->ImageView(), nullptr);
  EXPECT_GE(window->ImageView()->height(), 300);
  EXPECT_GE(window->ImageView()->pixmap().height(), 300);
}

// A picture that cannot be read is reported once while its member is shown: neither Esc
// (which empties the name box and finds the member again) nor the window showing its list
// again says it once more, and the window can still be left.
TEST_F(RegistryWindowPanelsTest, AnUnreadablePictureIsReportedOncePerMemberShown) {
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::string file = home.File("broken.png");
  QImage blue(20, 15, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString(file)));
  boxes.inputs = {"broken"};
  const std::int32_t member = ImportRegistryFile(db(), images, file, "broken", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();
  // The stored picture is damaged afterwards.
  std::int32_t m = member;
  std::string stored;
  ASSERT_EQ(GetMemberFile(db(), images, m, fmSearch, stored, false), mfsFound);
  test::WriteBytes(stored, "these are words, not a picture");
  boxes.shown.clear();
  TRegistryForm* window = Open(TMenuCommand::RegImages, rkImage);
  ASSERT_NE(window, nullptr);
  QPointer<TRegistryForm> open = window;
  window->GoToMember(member);
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1) << ::testing::PrintToString(boxes.Texts());
  auto* list = window->findChild<QTableView*>("MemberListBox");
  auto* combo = window->findChild<QComboBox*>("ComboBox1");
  for (int i = 0; i < 3; ++i) {
    window->Redisplay();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
  }
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1) << ::testing::PrintToString(boxes.Texts());
  QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
}

TEST_F(RegistryWindowPanelsTest, EscGoesFromTheMembersToTheEmptiedNameBoxAndClosesFromThere) {
  texts().AddText(u"alpha");
  texts().AddText(u"beta");
  TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
  ASSERT_NE(window, nullptr);
  QPointer<TRegistryForm> open = window;
  auto* list = window->findChild<QTableView*>("MemberListBox");
  auto* combo = window->findChild<QComboBox*>("ComboBox1");
  const auto esc = [&](QWidget* at) {
    QTest::keyClick(at, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // The member's name in the box, the list focused; once more with the box already empty.
  for (bool emptyBox : {false, true}) {
    window->ShowIndex(2);
    if (emptyBox) combo->setEditText(QString());
    else EXPECT_FALSE(combo->currentText().isEmpty());
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    esc(list);
    ASSERT_FALSE(open.isNull()) << "empty box " << emptyBox;
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_TRUE(combo->hasFocus() || combo->lineEdit()->hasFocus());
  }
  // A typed text goes first; then the empty box closes the window.
  QTest::keyClicks(combo->lineEdit(), "al");
  ASSERT_EQ(combo->currentText(), QString("al"));
  esc(combo->lineEdit());
  ASSERT_FALSE(open.isNull());
  EXPECT_TRUE(combo->currentText().isEmpty());
  esc(combo->lineEdit());
  EXPECT_TRUE(open.isNull());
}

TEST_F(RegistryWindowPanelsTest, TheLexiconBrowsesAWordThroughASubsetOfTheTextsAndLeavesTheWholeRegistryCurrent) {
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t b = db().AddElement(0, 1, etTopic, 0);
  RegistrySwitches().FeedLexicon = true;
  const std::int32_t green = texts().FindOrAddText(u"green apples", a);
  const std::int32_t red = texts().FindOrAddText(u"red apples", b);
  texts().FindOrAddText(u"red pears", b);
  RegistrySwitches().FeedLexicon = false;
  TRegistryForm* window = Open(TMenuCommand::RegLexicon, rkLexicon);
  ASSERT_NE(window, nullptr);
  window->LocateName("apples");
  std::string browsed;
  window->Services().browseFile = [&](const std::string& file, const std::string&) {
    browsed = test::ReadBytes(file);
    EXPECT_EQ(std::filesystem::path(file).filename(), "lexicon.sub");
    return false;
  };
  window->findChild<QAction*>("MIBrowseCurrent")->trigger();
  // The elements, each once.
  std::vector<std::int32_t> elements(browsed.size() / 4);
  std::memcpy(elements.data(), browsed.data(), elements.size() * 4);
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(elements, (std::vector<std::int32_t>{std::min(a, b), std::max(a, b)}));
  // The word's texts were the text registry's next subset; the whole registry is current again.
  const std::string subset = test::ReadBytes(texts().SubsetFileName(1));
  std::vector<std::int32_t> words(subset.size() / 4);
  std::memcpy(words.data(), subset.data(), words.size() * 4);
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::int32_t>{std::min(green, red), std::max(green, red)}));
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
}

// A word browsed while the text registry window holds a selection of its own: the browse
// takes a subset no one holds, and the window's selection stays as it was.
TEST_F(RegistryWindowPanelsTest, TheLexiconBrowsesThroughASubsetThatTheTextWindowDoesNotHold) {
  const std::int32_t a = db().AddElement(0, 1, etTopic, 0);
  RegistrySwitches().FeedLexicon = true;
  texts().FindOrAddText(u"dont panic now", a);
  RegistrySwitches().FeedLexicon = false;
  texts().AddText(u"twenty two letters long");
  texts().AddText(u"twenty six letters in this");
  TRegistryForm* textWindow = Open(TMenuCommand::RegTexts, rkText);
  ASSERT_NE(textWindow, nullptr);
  boxes.inputs = {"20-30"};
  textWindow->findChild<QAction*>("MISelectBySizeRange")->trigger();
  ASSERT_EQ(texts().SubsetSize(1), 2) << boxes.LastText();
  const std::string selection = test::ReadBytes(texts().SubsetFileName(1));

  // The text window, left for another, gives the whole registry to the others.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_EQ(texts().CurrentSubsetNo(), 0);
  TRegistryForm* lexicon = Open(TMenuCommand::RegLexicon, rkLexicon);
  ASSERT_NE(lexicon, nullptr);
  lexicon->LocateName("dont");
  std::string browsed;
  lexicon->Services().browseFile = [&](const std::string& file, const std::string&) {
    browsed = test::ReadBytes(file);
    return false;
  };
  lexicon->findChild<QAction*>("MIBrowseCurrent")->trigger();
  EXPECT_EQ(browsed.size(), 4u);
  EXPECT_EQ(test::ReadBytes(texts().SubsetFileName(1)), selection);
  EXPECT_EQ(texts().SubsetSize(1), 2);
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
}

// The speed bar at the top of every registry window, the text window's too, shows the
// same row of commands, those of the window's kind enabled, and its buttons run them;
// the context menu likewise holds every item, those of other kinds disabled.
TEST_F(RegistryWindowPanelsTest, TheSpeedBarShowsEveryCommandAndDisablesThoseOfOtherKinds) {
  // (Superset and Subset follow the subsets, below.)
  const std::vector<std::string> everywhere = {"PopUpButton", "ListButton",   "GoToButton",  "FindButton",
                                               "ReplaceButton", "SpeedButton1", "RandomButton"};
  // The template window opens on this empty template, not on a standard one whose HTML
  // components would start the HTML engine.
  db().GetRegistry(rkTemplate)->AddText(u"(empty template)");
  // Every kind shows the whole row; a command of other kinds stays in its place, disabled.
  struct Case {
    TRegistryKind kind;
    std::vector<std::string> enabled;
    std::vector<std::string> disabled;
    // The context menu's items, likewise.
    std::vector<std::string> itemsEnabled;
    std::vector<std::string> itemsDisabled;
  } cases[] = {
      {rkText, {"ViewButton", "SwitchRegistry", "BrowseBtn", "ExportButton"},
       {"PathButton", "Import", "ModeButton", "FontButton", "TranscrButton"},
       {"MIExportFile", "MIOverwrite", "MIBrowseSelected", "MIGenerateCollection", "MISortPriority"},
       {"Path1", "MIPlay", "MIImportFile", "MIInternalize"}},
      {rkImage, {"ViewButton", "PathButton", "Import", "ModeButton", "ExportButton", "BrowseBtn"},
       {"SwitchRegistry", "FontButton"},
       {"Path1", "MIImportFile", "MIInternalize", "MISortPriority"},
       {"MIPlay"}},
      {rkSound, {"PathButton", "Import", "ExportButton"}, {"ModeButton", "SwitchRegistry"},
       {"Path1", "MIPlay", "MIImportFile", "MIExportFile"}, {}},
      {rkFont, {"FontButton"}, {"PathButton", "Import", "ExportButton", "SwitchRegistry"}, {},
       {"MIExportFile", "MIOverwrite", "MIGenerateCollection"}},
      {rkTemplate, {"BrowseBtn"}, {"ViewButton", "PathButton", "ExportButton", "SwitchRegistry"}, {},
       {"Path1", "MIExportFile", "MIOverwrite", "MIGenerateCollection"}},
      {rkCategory, {"BrowseBtn"}, {"ViewButton", "Import", "ExportButton"}, {"MIBrowseAll"},
       {"MIImportFile", "MIGenerateCollection"}},
  };
  const std::vector<std::string> row = {"PopUpButton", "ListButton", "GoToButton", "ViewButton", "FindButton",
                                        "ReplaceButton", "SuperSet", "SubSet", "SpeedButton1", "RandomButton",
                                        "FontButton", "PathButton", "TranscrButton", "SwitchRegistry", "BrowseBtn",
                                        "Import", "ModeButton", "ExportButton"};
  for (const Case& c : cases) {
    TRegistryForm* window = OpenRegistryWindow(c.kind);
    ASSERT_NE(window, nullptr) << c.kind;
    const int nameBoxTop = window->findChild<QComboBox*>("ComboBox1")->geometry().top();
    int left = -1;
    for (const std::string& name : row) {
      auto* button = window->findChild<QToolButton*>(QString::fromStdString(name));
      ASSERT_NE(button, nullptr) << c.kind << " " << name;
      EXPECT_FALSE(button->isHidden()) << c.kind << " " << name;
      EXPECT_LT(button->geometry().top(), nameBoxTop) << c.kind << " " << name << " stands above the name box";
      EXPECT_GT(button->geometry().left(), left) << c.kind << " " << name << " keeps its place in the row";
      left = button->geometry().left();
      EXPECT_FALSE(button->text().contains('&')) << name;
    }
    for (const std::string& name : everywhere)
      EXPECT_TRUE(window->findChild<QToolButton*>(QString::fromStdString(name))->isEnabled()) << c.kind << " " << name;
    for (const std::string& name : c.enabled)
      EXPECT_TRUE(window->findChild<QToolButton*>(QString::fromStdString(name))->isEnabled()) << c.kind << " " << name;
    for (const std::string& name : c.disabled)
      EXPECT_FALSE(window->findChild<QToolButton*>(QString::fromStdString(name))->isEnabled()) << c.kind << " " << name;
    for (bool on : {true, false}) {
      for (const std::string& name : on ? c.itemsEnabled : c.itemsDisabled) {
        auto* item = window->findChild<QAction*>(QString::fromStdString(name));
        ASSERT_NE(item, nullptr) << c.kind << " " << name;
        EXPECT_EQ(item->isEnabled(), on) << c.kind << " " << name;
      }
    }
  }
  // The text window's buttons at work.
  std::vector<std::int32_t> m;
  for (const char16_t* name : {u"ant", u"bee", u"cat"}) m.push_back(texts().AddText(name));
  texts().AddMemberUser(m[1], 1);
  TRegistryForm* window = Open(TMenuCommand::RegTexts, rkText);
  ASSERT_NE(window, nullptr);
  auto button = [window](const char* name) { return window->findChild<QToolButton*>(name); };
  window->GoToMember(m[1]);
  button("ListButton")->click();
  EXPECT_EQ(window->findChild<QListWidget*>("ElementListBox")->count(), 1);
  // Pop-up: the context menu, at the button's left edge below the bar.
  button("PopUpButton")->click();
  ASSERT_TRUE(window->PopupMenu()->isVisible());
  EXPECT_EQ(window->PopupMenu()->pos(), button("PopUpButton")->mapToGlobal(QPoint(0, button("PopUpButton")->height())));
  window->PopupMenu()->hide();
  // Random: another member.
  button("RandomButton")->click();
  EXPECT_NE(window->CurrentMember(), m[1]);
  // The subset buttons follow the subsets: the checked members become subset 1, Superset
  // goes back and Subset on again.
  EXPECT_FALSE(button("SuperSet")->isEnabled());
  window->Model().setData(window->Model().index(0, 0), Qt::Checked, Qt::CheckStateRole);
  window->Model().setData(window->Model().index(2, 0), Qt::Checked, Qt::CheckStateRole);
  button("SpeedButton1")->click();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  ASSERT_EQ(window->Model().rowCount(), 2);
  EXPECT_EQ(window->Model().index(0, 0).data().toString(), QString("ant"));
  EXPECT_EQ(window->Model().index(1, 0).data().toString(), QString("cat"));
  EXPECT_TRUE(button("SuperSet")->isEnabled());
  EXPECT_FALSE(button("SubSet")->isEnabled());
  button("SuperSet")->click();
  EXPECT_EQ(texts().CurrentSubsetNo(), 0);
  ASSERT_TRUE(button("SubSet")->isEnabled());
  button("SubSet")->click();
  EXPECT_EQ(texts().CurrentSubsetNo(), 1);
  // Replace: the replace dialog, beside the member list.
  button("ReplaceButton")->click();
  ASSERT_TRUE(window->ReplaceDialog()->isVisible());
  EXPECT_EQ(window->ReplaceDialog()->pos(), window->SearchDialogPlace());
  window->ReplaceDialog()->close();
}


// A requester that asks for the next registry window near itself (the category editor's
// template buttons) gets it just below the button, kept within 60 % of the screen; the
// request serves one window only.
TEST_F(RegistryWindowPanelsTest, TheCategoryEditorOpensTheTemplateWindowBelowItsButton) {
  // The template window starts at the category's template: an empty one, whose viewer
  // needs no HTML engine.
  const std::int32_t empty = db().GetRegistry(rkTemplate)->AddText(u"(empty template)");
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint limit(screen.left() + qRound(screen.width() * 0.6), screen.top() + qRound(screen.height() * 0.6));
  bool clamped = false;
  bool free = false;
  // The category window high on the left, then low on the right.
  for (const QPoint at : {QPoint(0, 0), QPoint(screen.width() / 2, screen.height() / 2)}) {
    CollectionOptions().registryWindow = TRegistryWindowPlacement{at.x(), at.y(), 700, 300, false, 150, 60};
    TRegistryForm* categories = Open(TMenuCommand::RegCategories, rkCategory);
    ASSERT_NE(categories, nullptr);
    TCategoryEditor* editor = categories->CategoryEditor();
    ASSERT_NE(editor, nullptr);
    auto* registry = dynamic_cast<TCategoryRegistry*>(db().GetRegistry(rkCategory));
    ASSERT_NE(registry, nullptr);
    std::int32_t category = editor->Member();
    TCategoryRecord record{};
    registry->ReadCategory(category, record);
    record.ItemTemplate = empty;
    registry->WriteCategory(category, record);
    editor->Load(category);
    auto* button = categories->CategoryEditor()->findChild<QPushButton*>("TemplateButton");
    ASSERT_NE(button, nullptr);
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    const QPoint expected(std::min(below.x(), limit.x()), std::min(below.y(), limit.y()));
    (expected == below ? free : clamped) = true;
    button->click();
    TRegistryForm* templates = RegistryWindow(rkTemplate);
    ASSERT_NE(templates, nullptr);
    EXPECT_EQ(templates->geometry().topLeft(), expected) << "category window at " << at.x() << "," << at.y();
    EXPECT_NE(templates->geometry().topLeft(), QPoint(at.x() + 30, at.y() + 60)) << "not merely cascaded";
    EXPECT_EQ(templates->size(), QSize(700, 300));
    // The next window goes back to the cascade (the third step, room enough from the top
    // left corner).
    TRegistryForm* texts = Open(TMenuCommand::RegTexts, rkText);
    ASSERT_NE(texts, nullptr);
    if (at.isNull()) {
      EXPECT_EQ(texts->geometry().topLeft(), QPoint(60, 120));
    }
    for (TRegistryForm* w : {texts, templates, categories}) w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(free);
  EXPECT_TRUE(clamped);
}

// A registry window narrower than its speed bar's row (the OLE window at its default width
// on a common desktop, any window made narrow) offers every button the cut hides in the bar's "»"
// menu, enabled as the button is, and the item runs the button's command; a window wide
// enough for the whole row shows no "»".
TEST_F(RegistryWindowPanelsTest, ButtonsCutOffTheSpeedBarAreOfferedInItsMoreMenu) {
  TRegistry& objects = *db().GetRegistry(rkOLE);
  const std::string file = home.File("sheet.ods");
  test::WriteBytes(file, "a spreadsheet");
  const std::int32_t member = ImportRegistryFile(db(), objects, file, "sheet", false, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();
  // The widths are the row's own, less or more some pixels (the row's width follows the
  // font).
  struct Case {
    TRegistryKind kind;
    int beyondRow;
    bool cut;
  } const cases[] = {{rkOLE, -150, true}, {rkOLE, 100, false}, {rkText, -400, true}, {rkImage, -250, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.beyondRow));
    TRegistryForm* window = OpenRegistryWindow(c.kind);
    ASSERT_NE(window, nullptr);
    if (c.kind == rkOLE) window->GoToMember(member);
    auto* row = window->findChild<QWidget*>("SpeedRow");
    ASSERT_NE(row, nullptr);
    window->resize(row->width() + c.beyondRow, 500);
    QApplication::processEvents();
    auto* bar = window->findChild<QWidget*>("SpeedBar");
    auto* more = window->findChild<QToolButton*>("SpeedMore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(!more->isHidden(), c.cut);
    if (!c.cut) continue;
    ASSERT_NE(more->menu(), nullptr);
    emit more->menu()->aboutToShow();
    const int edge = more->mapTo(bar, QPoint(0, 0)).x();
    int offered = 0;
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
      if (button == more) continue;
      const int right = button->mapTo(bar, QPoint(button->width() - 1, 0)).x();
      QAction* item = more->menu()->findChild<QAction*>(button->objectName());
      if (right < edge) {
        EXPECT_EQ(item, nullptr) << button->objectName().toStdString() << " shows whole";
        continue;
      }
      ASSERT_NE(item, nullptr) << button->objectName().toStdString() << " is cut off";
      EXPECT_EQ(item->isEnabled(), button->isEnabled()) << button->objectName().toStdString();
      ++offered;
    }
    EXPECT_GT(offered, 0);
    if (c.kind == rkOLE) {
      // Open, the last of the row, opens the object from the menu.
      QAction* open = more->menu()->findChild<QAction*>("OleOpen");
      ASSERT_NE(open, nullptr);
      ASSERT_TRUE(open->isEnabled());
      boxes.answers = {idYes};
      open->trigger();
      EXPECT_EQ(desktop.documents.size(), 1u);
    }
  }
}

// The speed bar lays its row out from its captions: opened at the smallest and the largest
// interface font the options allow, and after the font changed while it is open, every
// button is as wide and the bar as high as its caption needs ("Pop-up", never "op-u").
TEST_F(RegistryWindowPanelsTest, TheSpeedBarShowsEveryCaptionWholeAtAnyInterfaceFont) {
  const QFont saved = form.font();
  const auto whole = [](TRegistryForm* window) {
    auto* bar = window->findChild<QWidget*>("SpeedBar");
    auto* row = window->findChild<QWidget*>("SpeedRow");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(row, nullptr);
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_GE(button->width(), button->sizeHint().width());
      EXPECT_GE(button->height(), button->sizeHint().height());
      EXPECT_GE(bar->height(), button->mapTo(bar, QPoint(0, button->height())).y());
    }
  };
  for (const int points : {6, 14}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    QFont font = saved;
    font.setPointSize(points);
    form.setFont(font);
    TRegistryForm* window = OpenRegistryWindow(rkImage);
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    whole(window);
    // The other end of the range while the window is open.
    font.setPointSize(20 - points);
    window->setFont(font);
    QApplication::processEvents();
    whole(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  form.setFont(saved);
}

}  // namespace
}  // namespace qv
