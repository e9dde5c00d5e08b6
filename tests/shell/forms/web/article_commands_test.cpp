// The main menu's last items on a real collection with the element window in place: a new
// task, HTML note, a mail pasted as an article and as a task, Link > External
// file; the toolbar buttons that edit a component's file and answer a mailed question,
// and the switch that disables scripts and players.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/articles.h"
#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_scripts.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/references.h"
#include "element_window/script_interpreter.h"
#include "exchange/forms/web_import_dialog.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/main_form.h"
#include "shell/forms/toolbars.h"
#include "support/forms/main_with_element_window.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using C = TMenuCommand;


struct LastMenuItemsTest : ::testing::Test, test::TMainWithElementWindow {
  LastMenuItemsTest() {
    Core().CommandWindows().editElementParameters = [this](std::int32_t n, bool) {
      parametersOf = n;
      return parametersOk;
    };
    // A new picture asks for its file at once: cancelled unless a test answers it.
    ComponentCommandWindows().chooseImportFile = [](std::uint8_t, const std::string&) { return std::string(); };
  }
  ~LastMenuItemsTest() override { ComponentCommandWindows().chooseImportFile = nullptr; }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db().ReadElementData(n, record);
    return record;
  }
  // The day of the next repetition.
  int Due(std::int32_t n) {
    const TItemInfo r = Record(n);
    return r.LastRepetition + r.Interval;
  }
  QToolButton* Button(const char* name) {
    auto* button = main.findChild<QToolButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  // Runs the item from its menu; the new element shown in the element window.
  std::int32_t AddFromMenu(C command) {
    const std::int32_t before = Core().DisplayedElement();
    main.ActionOf(command)->trigger();
    const std::int32_t n = Core().DisplayedElement();
    return n == before ? 0 : n;
  }
  std::int32_t AddByKey(const char* key) {
    const std::int32_t before = Core().DisplayedElement();
    main.RouteKey(TextToShortCut(key), elementWindow.get());
    const std::int32_t n = Core().DisplayedElement();
    return n == before ? 0 : n;
  }
  // An image component holding a picture imported from a file.
  void AddPicture() {
    main.ActionOf(C::AddImage)->trigger();
    picture = home.File("photo.png");
    std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1a\n....";
    ComponentCommandWindows().chooseImportFile = [this](std::uint8_t, const std::string&) { return picture; };
    boxes.inputs = {"photo"};  // the member's name
    ASSERT_GT(ImportFileIntoComponent(Core(), 1), 0) << boxes.LastText();
    Core().Components().SetCurrentComponent(1);
  }

  test::TRecordingDesktop desktop;
  std::string picture;
  bool parametersOk = true;
  std::int32_t parametersOf = 0;  // the element of the last parameters dialog
};

TEST_F(LastMenuItemsTest, HtmlNoteIsATopicWithOneHtmlComponentDueTomorrow) {
  for (const std::int32_t n : {AddFromMenu(C::CategoryHtmlNote), AddByKey("Ctrl+H")}) {
    ASSERT_GT(n, element);
    EXPECT_EQ(db().GetElementType(n), etTopic);
    EXPECT_EQ(Due(n), db().Today() + 1);
    EXPECT_EQ(Core().CurrentComponent(), 1);
    // Ready for typing: the HTML component has its window and its editor, in editing mode.
    EXPECT_TRUE(Core().ComponentData().HasDisplayControl(1));
    EXPECT_TRUE(Core().ComponentData().IsEditorShown(1));
    EXPECT_EQ(Core().ComponentData().GetDisplayState(1), emEditing);
    Core().SaveElement();
    TComponentData stored(db());
    TDisposeOnExit dispose(stored);
    stored.LoadElement(n);
    ASSERT_EQ(stored.ComponentCount(), 1);
    EXPECT_EQ(stored.GetComponentType(1), ctHTML);
  }
}

TEST_F(LastMenuItemsTest, AMailPastedFromTheClipboardBecomesAnArticleOrATask) {
  // A mail copied from the mail program is its text; the task is described by its subject
  // and sender.
  std::u16string clipboard = u"From: Anna Berg <anna@example.org>\nSubject: Flood in the valley\n\nThe river rose overnight.";
  Core().CommandWindows().clipboardText = [&clipboard] { return clipboard; };
  const std::int32_t article = AddFromMenu(C::CategoryEmail);
  ASSERT_GT(article, element);
  EXPECT_EQ(db().GetElementType(article), etTopic);
  EXPECT_EQ(Due(article), db().Today() + 1);
  EXPECT_NE(GetComponentPlainText(Core().ComponentData(), 1).find("The river rose overnight."), std::string::npos);
  const std::int32_t byKey = AddByKey("Ctrl+Alt+E");
  ASSERT_GT(byKey, article);
  EXPECT_EQ(db().GetElementType(byKey), etTopic);
  const std::int32_t task = AddFromMenu(C::TasklistEmail);
  ASSERT_GT(task, byKey);
  EXPECT_EQ(db().GetElementType(task), etTask);
  std::int32_t number = 0, tasklist = 0;
  db().GetTaskData(task, number, tasklist);
  ASSERT_GT(number, 0);
  EXPECT_EQ(db().GetTaskDescription(tasklist, number), MailTaskDescription(Core().GetComponentText(1)));
  // An empty clipboard still gives the article or task, whose text says so.
  clipboard.clear();
  std::int32_t last = task;
  for (C command : {C::CategoryEmail, C::TasklistEmail, C::TasklistArticle}) {
    const std::int32_t n = AddFromMenu(command);
    ASSERT_GT(n, last);
    last = n;
    EXPECT_NE(GetComponentPlainText(Core().ComponentData(), 1).find("No text was found in the clipboard"),
              std::string::npos);
  }
}

TEST_F(LastMenuItemsTest, ANewTaskWhoseParametersAreCancelledGoesAgain) {
  parametersOk = false;
  main.ActionOf(C::AddNewTask)->trigger();
  const std::int32_t cancelled = parametersOf;
  ASSERT_GT(cancelled, element);
  EXPECT_TRUE(db().IsDeleted(cancelled));
  EXPECT_NE(Core().DisplayedElement(), cancelled);
  parametersOk = true;
  const std::int32_t kept = AddByKey("Ctrl+Alt+A");
  ASSERT_GT(kept, 0);
  EXPECT_FALSE(db().IsDeleted(kept));
  EXPECT_EQ(db().GetElementType(kept), etTask);
  // The cancelled task's number is free again: a new element may take it.
  const std::int32_t another = AddFromMenu(C::TasklistTask);
  ASSERT_GT(another, 0);
  EXPECT_NE(another, kept);
  EXPECT_EQ(db().GetElementType(another), etTask);
}

TEST_F(LastMenuItemsTest, ExternalFileLinksTheFileWhereItStays) {
  main.ActionOf(C::AddImage)->trigger();
  Core().Components().SetCurrentComponent(1);
  picture = home.File("outside/photo.png");
  std::filesystem::create_directories(home.File("outside"));
  std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1a\n....";
  ComponentCommandWindows().chooseImportFile = [this](std::uint8_t, const std::string&) { return picture; };
  boxes.inputs = {"photo"};  // the member's name
  main.ActionOf(C::LinkExternalFile)->trigger();
  TRegistry& images = *db().GetRegistry(rkImage);
  const std::int32_t member = Core().ComponentData().GetComponentMember(1, rkImage);
  ASSERT_GT(member, 0) << boxes.LastText();
  EXPECT_TRUE(IsLinkedMember(db(), images, member));
  Core().SaveElement();
  TComponentData stored(db());
  TDisposeOnExit dispose(stored);
  stored.LoadElement(element);
  EXPECT_EQ(stored.GetComponentMember(1, rkImage), member);
}

TEST_F(LastMenuItemsTest, EditFileButtonsOpenTheComponentsFileAndTheFaqButtonAnswersTheMail) {
  AddPicture();
  main.Commands().Run(C::DockToolbars);
  for (const char* name : {"EditFile", "EditTextFile"}) {
    desktop.documents.clear();
    QTest::mouseClick(Button(name), Qt::LeftButton);
    ASSERT_EQ(desktop.documents.size(), 1u) << name;
    EXPECT_EQ(desktop.documents[0].substr(desktop.documents[0].size() - 4), ".png") << name;
    EXPECT_TRUE(Core().Components().ReloadRequested()) << name;
    Core().ActivateElement(false);
  }
  // The FAQ answer: the mailed question goes to the FAQ dialog.
  int asked = 0;
  auto saved = MailWindows().openFaqDialog;
  MailWindows().openFaqDialog = [&](TElWind&, const std::string&, TReference&, TSentMail&) { return ++asked > 0; };
  QTest::mouseClick(Button("SendFAQ"), Qt::LeftButton);
  MailWindows().openFaqDialog = saved;
  EXPECT_EQ(asked, 1);
  // Read access edits nothing.
  SetAccessMode(amRead);
  desktop.documents.clear();
  QTest::mouseClick(Button("EditFile"), Qt::LeftButton);
  EXPECT_TRUE(desktop.documents.empty());
}

TEST_F(LastMenuItemsTest, ScriptSwitchKeepsScriptsFromStartingAndStaysWithTheCollection) {
  // A script component whose script waits long.
  TRegistry& scripts = *db().GetRegistry(rkScript);
  const std::int32_t slot = db().AllocateSlot(false);
  ASSERT_TRUE(db().MakeSlotFolder(slot));
  std::ofstream(db().GetSlotPath(slot, "scr", 0)) << "WAIT 60000\r\n";
  const std::int32_t script = scripts.AddMemberWithSlot("Long wait", slot);
  main.ActionOf(C::AddScript)->trigger();
  Core().ComponentData().SetScriptMember(1, script);
  Core().SetModified(kModifiedOwn);
  Core().SaveElement();
  Core().Scripts().armTimer = [](int) {};
  main.Commands().Run(C::DockToolbars);
  QToolButton* button = Button("ScriptDisable");
  ASSERT_TRUE(button->isCheckable());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(button->isChecked());
  EXPECT_TRUE(CollectionOptions().blockPlayers);
  Core().Scripts().LaunchScript(1);
  EXPECT_FALSE(Core().Scripts().Interpreter().Running());
  // Kept by the collection: closed and opened again, the switch is still down.
  Core().StoreElement();
  main.SetElementWindow(nullptr, nullptr);
  elementWindow.reset();
  db().CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  db().OpenCollection(path, false);
  ASSERT_TRUE(db().CollectionOpen());
  EXPECT_TRUE(CollectionOptions().blockPlayers);
  main.RefreshAccessMode();
  EXPECT_TRUE(button->isChecked());
  // Up again, the script runs.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(CollectionOptions().blockPlayers);
  elementWindow = std::make_unique<TElWindForm>(db());
  main.SetElementWindow(&Core(), elementWindow.get());
  Core().GoToElement(element);
  Core().Scripts().armTimer = [](int) {};
  Core().Scripts().LaunchScript(1);
  EXPECT_TRUE(Core().Scripts().Interpreter().Running());
  Core().Scripts().StopAllScripts();
}

// Edit > Import web pages: the element window ends on the last element the import made
// (each link element is shown while it is made); an import that makes nothing leaves the
// element shown as it was.
TEST_F(LastMenuItemsTest, ImportedWebPagesEndWithTheLastOneShown) {
  OpenWebDocuments() = {{"https://example.org/one", "One", "<body>1</body>", {}, ""},
                        {"https://example.org/two", "Two", "<body>2</body>", {}, ""}};
  const std::int32_t shown = Core().DisplayedElement();
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick);
    QTimer::singleShot(0, [tick] {
      auto* dialog = qobject_cast<TURLsDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* list = dialog->findChild<QListWidget*>("ListBox1");
      for (int i = 0; tick && i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
      if (tick) dialog->ImportURLsClick();
      else dialog->reject();
    });
    const std::int32_t before = db().GetElementCount();
    main.ActionOf(C::ImportWebPages)->trigger();
    if (!tick) {
      EXPECT_EQ(db().GetElementCount(), before);
      EXPECT_EQ(Core().DisplayedElement(), shown);
      continue;
    }
    // The group topic and one link element per page, the second shown.
    ASSERT_EQ(db().GetElementCount(), before + 3);
    EXPECT_EQ(Core().DisplayedElement(), before + 3);
    EXPECT_EQ(db().GetTitleText(before + 3), u"Link: Two:");
  }
  OpenWebDocuments().clear();
}

// A rich text just added through Edit > Add components to a new item, whose question
// (an HTML text, shown by the HTML engine) was being typed, is the text the first Alt+X
// extracts from.
TEST_F(LastMenuItemsTest, FirstExtractFromARichTextJustAdded) {
  const std::int32_t item = Core().AddNewElement(etItem, false);
  ASSERT_NE(item, 0);
  const int count = Core().ComponentData().ComponentCount();
  ASSERT_GE(count, 1);
  main.ActionNamed("MIAddRichText")->trigger();
  const int added = count + 1;
  ASSERT_EQ(Core().ComponentData().GetComponentType(added), ctRTF);
  // The question, an HTML text, is now only shown; it stays the current component.
  ASSERT_EQ(Core().ComponentData().GetComponentType(1), ctHTML);
  ASSERT_EQ(Core().Components().GetComponentState(1), emPresentation);
  TComponentControl* control = Core().Components().Control(added);
  ASSERT_NE(control, nullptr);
  QWidget* typed = AsQtControl(control)->Widget();
  ASSERT_NE(typed, nullptr);
  QTest::keyClicks(typed, "Alpha beta gamma");
  control->SetTextSelection(6, 4);
  const std::int32_t before = db().GetChildrenCount(item);
  main.Commands().Run(TMenuCommand::Extract);
  EXPECT_EQ(db().GetChildrenCount(item), before + 1);
}

}  // namespace
}  // namespace qv
