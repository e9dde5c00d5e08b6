// The main window's toolbars and dock, and the main menu's component commands, on a real
// collection with the element window in place.
#include <QTextCursor>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "browsing/element_search.h"
#include "browsing/forms/find_dialog.h"
#include "collection/categories.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/tasklist.h"
#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/title_editor.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "platform/ini_file.h"
#include "foundation/settings.h"
#include "registries/category_registry.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/main_form.h"
#include "shell/forms/toolbars.h"
#include "support/forms/main_with_element_window.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"
#include "support/tone_wav.h"

namespace qv {
namespace {

struct ToolbarsTest : ::testing::Test, test::TMainWithElementWindow {
  // A new picture or sound asks for its file at once: here the choice is cancelled
  // unless a test answers it.
  ToolbarsTest() { ComponentCommandWindows().chooseImportFile = [](std::uint8_t, const std::string&) { return std::string(); }; }
  ~ToolbarsTest() override { ComponentCommandWindows().chooseImportFile = nullptr; }
  int StoredCount() {
    Core().SaveElement();
    TComponentData data(db());
    TDisposeOnExit dispose(data);
    data.LoadElement(element);
    return data.ComponentCount();
  }
  // A category whose root and hook are the element; its member.
  std::int32_t AddCategory(const char* name, std::int32_t hook) {
    auto& categories = static_cast<TCategoryRegistry&>(*db().GetRegistry(rkCategory));
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = record.Hook = hook;
    record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
    return categories.AddCategory(record, name, false);
  }
  QToolButton* Button(const char* name) {
    auto* button = main.findChild<QToolButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
};

TEST_F(ToolbarsTest, AddComponentsMenuAndKeysReachTheElement) {
  using C = TMenuCommand;
  ASSERT_NE(main.ActionNamed("MIAddText"), nullptr);
  main.ActionNamed("MIAddText")->trigger();
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_EQ(Core().ComponentData().GetComponentType(1), ctText);
  main.ActionNamed("MIAddImage")->trigger();
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_EQ(Core().ComponentData().GetComponentType(2), ctImage);
  // Ctrl+Del asks; Cancel keeps the component.
  Core().StoreCurrentComponent(2);
  boxes.answers = {idCancel};
  EXPECT_TRUE(main.Commands().Run(C::DeleteCurrentComponent));
  EXPECT_EQ(StoredCount(), 2);
  boxes.answers = {idYes};
  main.Commands().Run(C::DeleteCurrentComponent);
  EXPECT_EQ(StoredCount(), 1);
  // Ctrl+B on the text: without a font member the question font turns bold.
  Core().StoreCurrentComponent(1);
  main.Commands().Run(C::BoldFont);
  EXPECT_TRUE(CollectionOptions().questionFont.style & fsBold);
}

// A component added from Edit > Add components is the current one, so that the commands
// of the current component (Alt+Z among them) act on the text that took the keys.
TEST_F(ToolbarsTest, AnAddedComponentIsTheCurrentOne) {
  for (const char* action : {"MIAddText", "MIAddRichText", "MIAddScript"}) {
    main.ActionNamed(action)->trigger();
    EXPECT_EQ(Core().CurrentComponent(), StoredCount()) << action;
  }
}

// A component added from Edit > Add components takes the keys typed next: a text takes
// them as its text, beside a sound too; a spell pad, added for dragging, holds them, so
// that no letter runs a window command on the other components (E would put every text
// into editing). Esc then shows the new pad in place of its editor.
TEST_F(ToolbarsTest, AnAddedComponentTakesTheKeysTypedNext) {
  const std::string sound = home.File("tone.wav");
  std::ofstream(sound, std::ios::binary) << test::ToneWav();
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t, const std::string&) { return sound; };
  boxes.inputs = {"Tone caption"};
  elementWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == elementWindow.get(); }, 5000));
  const auto type = [](const char* keys) {
    for (const char* k = keys; *k; ++k) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << *k;
      QTest::keyClick(focus, *k);
    }
  };
  main.ActionNamed("MIAddSound")->trigger();
  Core().ExecuteEscProcedure();
  TComponentData& data = Core().ComponentData();
  ASSERT_EQ(data.ComponentCount(), 1);
  main.ActionNamed("MIAddText")->trigger();
  type("Nova beta");
  const int text = 2;
  ASSERT_EQ(data.GetComponentType(text), ctText);
  ASSERT_NE(Core().Components().Editor(text), nullptr);
  EXPECT_EQ(Core().Components().Editor(text)->Memo()->Text(), u"Nova beta");
  Core().ExecuteEscProcedure();
  main.ActionNamed("MIAddSpell")->trigger();
  const int spell = 3;
  ASSERT_EQ(data.GetComponentType(spell), ctSpell);
  // The window's default focus, as when it is activated again, leaves the keys with it.
  Core().SetDefaultFocus();
  type("ea2 ");
  EXPECT_EQ(Core().CurrentComponent(), spell);
  EXPECT_EQ(data.GetDisplayState(spell), 1);
  EXPECT_EQ(data.GetDisplayState(text), 2) << "a letter ran the window's editing key";
  EXPECT_EQ(GetComponentText(data, text), u"Nova beta");
  EXPECT_EQ(GetComponentText(data, 1), u"Tone caption");
  Core().ExecuteEscProcedure();
  EXPECT_EQ(data.GetDisplayState(spell), 2);
  ASSERT_NE(Core().Components().Control(spell), nullptr);
  EXPECT_TRUE(Core().Components().Control(spell)->IsVisible());
  TComponentEditor* editor = Core().Components().Editor(spell);
  EXPECT_FALSE(editor && editor->IsVisible());
}

// Run from the main window, where a box of the Tools toolbar had the keys, the command
// brings the element window up and the new text takes the letters typed next.
TEST_F(ToolbarsTest, ATextAddedFromTheMainWindowTakesTheKeysFromItsToolbar) {
  main.ActionNamed("MIAddText")->trigger();
  Core().ExecuteEscProcedure();
  main.Commands().Run(TMenuCommand::ToolbarDock);
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &main; }, 5000));
  auto* tools = main.findChild<QToolBar*>("Tools");
  ASSERT_NE(tools, nullptr);
  auto* box = tools->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  box->setFocus();
  boxes.answers = {idNo};  // no tiling of the texts
  main.ActionNamed("MIAddText")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == elementWindow.get(); }, 5000));
  for (const char* k = "Delta"; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
  ASSERT_EQ(Core().ComponentData().ComponentCount(), 2);
  ASSERT_NE(Core().Components().Editor(2), nullptr);
  EXPECT_EQ(Core().Components().Editor(2)->Memo()->Text(), u"Delta");
  EXPECT_FALSE(box->currentText().contains(QStringLiteral("Delta")));
}

// Edit > Delete components is offered exactly while the displayed element has components,
// and deletes them all.
TEST_F(ToolbarsTest, DeleteComponentsFollowsTheDisplayedElementsComponents) {
  QAction* item = main.ActionOf(TMenuCommand::DeleteComponents);
  ASSERT_NE(item, nullptr);
  main.RefreshMenus();
  EXPECT_FALSE(item->isEnabled()) << "the topic has no component";
  main.ActionNamed("MIAddText")->trigger();
  main.ActionNamed("MIAddText")->trigger();
  main.RefreshMenus();
  ASSERT_TRUE(item->isEnabled());
  // Every component ticked in "Choose components to delete".
  boxes.checklist = [](std::vector<bool>& checked) {
    std::fill(checked.begin(), checked.end(), true);
    return true;
  };
  boxes.answers = {idYes};
  item->trigger();
  EXPECT_EQ(boxes.Count("Checklist"), 1);
  EXPECT_EQ(StoredCount(), 0);
  main.RefreshMenus();
  EXPECT_FALSE(item->isEnabled());
}

// Add components > Image and Sound ask for the file at once; the member's name proposed
// is the file's path, and the name typed over it names the component's member; a
// cancelled choice leaves the empty component.
TEST_F(ToolbarsTest, AddingAPictureOrASoundAsksForItsFileAtOnce) {
  const std::string picture = home.File("\u0141\u00f3d\u017a photo.png");
  std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1a\n....";
  const std::string sound = home.File("greeting.wav");
  std::ofstream(sound, std::ios::binary) << "RIFF....WAVEfmt ";
  std::vector<std::uint8_t> asked;
  std::string next;
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t type, const std::string&) {
    asked.push_back(type);
    return next;
  };
  struct {
    const char* item;
    std::uint8_t type;
    std::string file;
    std::string typed;
  } const cases[] = {{"MIAddImage", ctImage, picture, "\u0141\u00f3d\u017a photo"},
                     {"MIAddSound", ctSound, sound, "greeting"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    next = c.file;
    boxes.inputs = {c.typed};  // the unique name typed over the proposal
    boxes.proposals.clear();
    main.ActionNamed(c.item)->trigger();
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(&c - cases + 1));
    EXPECT_EQ(asked.back(), c.type);
    const int n = Core().ComponentData().ComponentCount();
    ASSERT_GE(n, 1);
    EXPECT_EQ(Core().ComponentData().GetComponentType(n), c.type);
    ASSERT_EQ(boxes.proposals.size(), 1u) << boxes.LastText();
    EXPECT_EQ(boxes.proposals[0], c.file);
    const TRegistryKind kind = ComponentRegistryKind(c.type);
    std::int32_t member = Core().ComponentData().GetComponentMember(n, kind);
    ASSERT_GT(member, 0);
    EXPECT_EQ(db().GetRegistry(kind)->GetMemberShortText(member), c.typed);
  }
  // Cancelled: the new component stays, empty.
  next.clear();
  const int before = Core().ComponentData().ComponentCount();
  boxes.answers = {idNo};  // a second picture: not tiled with the first
  main.ActionNamed("MIAddImage")->trigger();
  EXPECT_EQ(asked.size(), 3u);
  ASSERT_EQ(Core().ComponentData().ComponentCount(), before + 1);
  EXPECT_EQ(Core().ComponentData().GetComponentMember(before + 1, rkImage), 0);
  // A file chosen and its name cancelled (Esc): the command adds nothing, neither a member
  // nor a component, on the screen or on the disk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    next = c.file;
    const int count = Core().ComponentData().ComponentCount();
    TRegistry& registry = *db().GetRegistry(ComponentRegistryKind(c.type));
    const std::int32_t members = registry.GetMemberCount();
    boxes.answers = {idNo};  // not tiled with the others of the type
    boxes.inputs = {"\x1b"};
    main.ActionNamed(c.item)->trigger();
    EXPECT_EQ(Core().ComponentData().ComponentCount(), count);
    EXPECT_EQ(StoredCount(), count);
    EXPECT_EQ(registry.GetMemberCount(), members);
  }
}

// Zooming options (Ctrl+Shift+F8) take the image from the current component on; with no
// image they say so and ask nothing.
TEST_F(ToolbarsTest, ZoomingOptionsTakeTheNextImageOrSayThereIsNone) {
  main.ActionNamed("MIAddText")->trigger();
  Core().StoreCurrentComponent(1);
  main.Commands().Run(TMenuCommand::ZoomingOptions);
  EXPECT_EQ(boxes.LastText(), "No images to zoom");
  EXPECT_EQ(boxes.Count("Choices"), 0);
  boxes.answers = {idNo};  // not tiled with the text
  main.ActionNamed("MIAddImage")->trigger();
  ASSERT_EQ(Core().ComponentData().ComponentCount(), 2);
  ASSERT_EQ(Core().ComponentData().GetComponentType(2), ctImage);
  Core().StoreCurrentComponent(1);
  boxes.choices = {'C'};
  main.Commands().Run(TMenuCommand::ZoomingOptions);
  EXPECT_EQ(boxes.Count("Choices"), 1);
  EXPECT_EQ(boxes.LastText(), "Zooming and trimming:");
  EXPECT_EQ(Core().CurrentComponent(), 2);
}

// The new sound's caption is its member's name in its editor too: Esc, which leaves the
// editor and stores it, keeps the caption, on the screen and on the disk.
TEST_F(ToolbarsTest, ANewSoundKeepsItsCaptionWhenItsEditorIsLeft) {
  const std::string sound = home.File("greeting.wav");
  std::ofstream(sound, std::ios::binary) << "RIFF....WAVEfmt ";
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t, const std::string&) { return sound; };
  boxes.inputs = {"greeting"};
  main.ActionNamed("MIAddSound")->trigger();
  const int n = Core().ComponentData().ComponentCount();
  ASSERT_GE(n, 1);
  ASSERT_EQ(Core().ComponentData().GetComponentType(n), ctSound);
  EXPECT_EQ(GetComponentText(Core().ComponentData(), n), u"greeting");
  // The new component stands in its editor, whose memo shows the caption.
  EXPECT_LE(Core().ComponentData().GetDisplayState(n), 1);
  ASSERT_NE(Core().Components().Editor(n), nullptr);
  ASSERT_NE(Core().Components().Editor(n)->Memo(), nullptr);
  EXPECT_EQ(Core().Components().Editor(n)->Memo()->Text(), u"greeting");
  Core().ExecuteEscProcedure();
  EXPECT_EQ(GetComponentText(Core().ComponentData(), n), u"greeting");
  Core().SaveElement();
  TComponentData stored(db());
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(element));
  ASSERT_EQ(stored.ComponentCount(), n);
  EXPECT_EQ(GetComponentText(stored, n), u"greeting");
}

TEST_F(ToolbarsTest, DockTakesTheToolbarsAndTheirButtonsWork) {
  using C = TMenuCommand;
  TToolbarDock* dock = main.Toolbars();
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->TopPanel()->count(), 0);
  main.Commands().Run(C::DockToolbars);
  // Tools, Compose, Format, Read and Actions (the Time toolbar belongs to the program's
  // frame, which this window has not).
  ASSERT_EQ(dock->TopPanel()->count(), 5);
  EXPECT_EQ(dock->TopPanel()->tabText(1), "Compose");
  EXPECT_EQ(dock->TopPanel()->tabText(3), "Read");
  EXPECT_EQ(dock->ToolbarByName("Read"), dock->All()[3]);
  EXPECT_TRUE(dock->DockShown());
  main.RefreshMenus();
  EXPECT_TRUE(main.ActionNamed("MIComposeToolbar")->isChecked());
  // The Compose toolbar's creating buttons carry their component types.
  EXPECT_EQ(Button("TextButton")->property("componentType").toInt(), ctText);
  EXPECT_EQ(Button("LineButton")->property("componentType").toInt(), ctDownLine);
  // Format toolbar: Bold and the font size on the current text component.
  main.ActionNamed("MIAddText")->trigger();
  Core().StoreCurrentComponent(1);
  const int size = CollectionOptions().questionFont.Size();
  QTest::mouseClick(Button("FontUpButton"), Qt::LeftButton);
  EXPECT_GT(CollectionOptions().questionFont.Size(), size);
  QTest::mouseClick(Button("ItalicButton"), Qt::LeftButton);
  EXPECT_TRUE(CollectionOptions().questionFont.style & fsItalic);
  // The alignment buttons: left 0, centre 2, right 1.
  for (const auto& [name, code] : {std::pair{"AlignCenter", 2}, std::pair{"AlignRight", 1}, std::pair{"AlignLeft", 0}}) {
    QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(Core().ComponentData().GetAlignment(1), code) << name;
  }
  for (const char* name : {"Subscript", "SuperScript", "Bullets", "Numbers", "Outdent", "Indent", "SaveTemplateButton"})
    EXPECT_NE(Button(name), nullptr) << name;
  // Switching the Compose toolbar off takes it out of the dock and hides it; on, it floats.
  main.Commands().Run(C::ToolbarCompose);
  QToolBar* compose = dock->ToolbarByName("Compose");
  EXPECT_FALSE(dock->IsDocked(compose));
  EXPECT_FALSE(compose->isVisible());
  main.Commands().Run(C::ToolbarCompose);
  EXPECT_TRUE(compose->isVisible());
  // Undocking every page hides the dock.
  for (QToolBar* bar : dock->All())
    if (dock->IsDocked(bar)) dock->FloatToolbar(bar, 10, 10);
  EXPECT_EQ(dock->TopPanel()->count(), 0);
  EXPECT_FALSE(dock->DockShown());
}

// The "#" button is down exactly while the number tags show: a mode switch or a move to the
// next component hides the tags and releases the button, so one click shows them again.
TEST_F(ToolbarsTest, TheNumberButtonIsReleasedWhenTheTagsAreHidden) {
  main.Commands().Run(TMenuCommand::DockToolbars);
  main.ActionNamed("MIAddText")->trigger();
  main.ActionNamed("MIAddText")->trigger();
  const struct {
    const char* command;
    std::function<void()> run;
  } rows[] = {{"Mode switch", [&] { Core().SetElementMode(emEditing); }},
              {"Next component", [&] { Core().Components().SelectNeighbour(1); }}};
  QToolButton* number = Button("NumberButton");
  ASSERT_NE(number, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    Core().SetElementMode(emEditing);
    Core().StoreCurrentComponent(1);
    QTest::mouseClick(number, Qt::LeftButton);
    ASSERT_TRUE(Core().Components().NumberTagsOn());
    ASSERT_TRUE(number->isChecked());
    row.run();
    EXPECT_FALSE(Core().Components().NumberTagsOn());
    EXPECT_FALSE(number->isChecked());
    QTest::mouseClick(number, Qt::LeftButton);
    EXPECT_TRUE(Core().Components().NumberTagsOn());
    QTest::mouseClick(number, Qt::LeftButton);
    EXPECT_FALSE(number->isChecked());
  }
}

// The dock pushes the element window below itself; hiding the dock gives the room back:
// the window moves up and grows to where it was.
TEST_F(ToolbarsTest, HidingTheDockMovesTheElementWindowBackUp) {
  TToolbarDock* dock = main.Toolbars();
  const QRect before(120, 30, 640, 480);
  elementWindow->setGeometry(before);
  ASSERT_EQ(elementWindow->geometry(), before);
  dock->ShowToolbarDock(true);
  ASSERT_TRUE(dock->DockShown());
  const QRect below = elementWindow->geometry();
  ASSERT_GT(below.top(), before.top()) << "the dock is taller than the window's top";
  EXPECT_EQ(below.bottom(), before.bottom());
  dock->ShowToolbarDock(false);
  EXPECT_EQ(elementWindow->geometry(), before);
  // Hidden once more, it stays.
  dock->ShowToolbarDock(false);
  EXPECT_EQ(elementWindow->geometry(), before);
  // A window placed anew while the dock showed (by the user or a layout) keeps its place.
  dock->ShowToolbarDock(true);
  const QRect placed(200, 400, 700, 300);
  elementWindow->setGeometry(placed);
  dock->ShowToolbarDock(false);
  EXPECT_EQ(elementWindow->geometry(), placed);
}

TEST_F(ToolbarsTest, AWindowThatCoversTheWorkAreaHidesOnlyTheFloatingToolbarsItShows) {
  TToolbarDock* dock = main.Toolbars();
  main.Commands().Run(TMenuCommand::DockToolbars);
  QToolBar* tools = dock->ToolbarByName("Tools");
  QToolBar* compose = dock->ToolbarByName("Compose");
  QToolBar* format = dock->ToolbarByName("Format");
  dock->FloatToolbar(tools, 10, 10);   // floating and shown
  dock->FloatToolbar(compose, 20, 20);
  compose->hide();                     // floating and hidden by the user
  ASSERT_TRUE(tools->isVisible());
  ASSERT_TRUE(dock->IsDocked(format));
  dock->HideToolbars();
  EXPECT_FALSE(tools->isVisible());
  EXPECT_FALSE(compose->isVisible());
  EXPECT_TRUE(dock->IsDocked(format));
  dock->ShowToolbars();
  EXPECT_TRUE(tools->isVisible());
  EXPECT_FALSE(compose->isVisible());  // the user's choice stays
  dock->ShowToolbars();                // a second call shows nothing more
  EXPECT_FALSE(compose->isVisible());
}

// Another program becomes active: the floating toolbars hide with the program's windows;
// back in the program, they show again.
TEST_F(ToolbarsTest, FloatingToolbarsHideWhileAnotherProgramIsActive) {
  TToolbarDock* dock = main.Toolbars();
  main.Commands().Run(TMenuCommand::DockToolbars);
  QToolBar* tools = dock->ToolbarByName("Tools");
  dock->FloatToolbar(tools, 10, 10);
  ASSERT_TRUE(tools->isVisible());
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(tools->isVisible()) << "a floating toolbar stayed over the other program";
  EXPECT_TRUE(dock->IsDocked(dock->ToolbarByName("Format")));
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(tools->isVisible()) << "the floating toolbar did not come back";
}

TEST_F(ToolbarsTest, ClipBoxButtonFollowsTheClipBox) {
  main.ActionNamed("MIAddText")->trigger();
  QToolButton* clip = Button("CompClipBox");
  EXPECT_FALSE(clip->isEnabled());
  Core().StoreCurrentComponent(1);
  MIMoveToCompClipBoxClick(Core());
  EXPECT_TRUE(clip->isEnabled());
  EXPECT_TRUE(clip->toolTip().startsWith("Component ClipBox\r\nComponent 1 of"));
  // Ctrl+press empties it.
  QTest::mousePress(clip, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(ComponentClipBox().component, 0);
  EXPECT_FALSE(clip->isEnabled());
  EXPECT_EQ(clip->toolTip(), "Component ClipBox (empty)");
}

TEST_F(ToolbarsTest, TitleEditorPreviewsSavesOnEnterAndClosesWhenTheElementIsLeft) {
  db().SetTitleText(element, u"Old title");
  main.Commands().Run(TMenuCommand::EditTitle);
  TTitleEdit* editor = TitleEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Memo()->toPlainText(), "Old title");
  editor->Memo()->setPlainText("New title");
  EXPECT_EQ(Core().Caption(), u"New title") << "previewed in the caption";
  // Opening it again keeps what is typed.
  main.Commands().Run(TMenuCommand::EditTitle);
  EXPECT_EQ(TitleEditor(), editor);
  EXPECT_EQ(editor->Memo()->toPlainText(), "New title");
  // Alt+T typed in it asks for it again: no letter goes into the title.
  editor->Memo()->moveCursor(QTextCursor::End);
  QTest::keyClick(editor->Memo(), Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(TitleEditor(), editor);
  EXPECT_EQ(editor->Memo()->toPlainText(), "New title");
  QTest::keyClick(editor->Memo(), Qt::Key_Return);
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(db().GetTitleText(element), u"New title");
  // Typed but left for another element: nothing is saved, the caption is the title.
  main.Commands().Run(TMenuCommand::EditTitle);
  ASSERT_NE(TitleEditor(), nullptr);
  TitleEditor()->Memo()->setPlainText("Not saved");
  const std::int32_t other = db().AddElement(0, 1, etTopic, 0);
  Core().GoToElement(other);
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(db().GetTitleText(element), u"New title");
}

// Dock toolbars docks an open title editor too, on a page of its own that comes to the
// front; docked it keeps its keys (Enter saves, Esc quits) and its page goes with it. A
// dock that hides lets a docked editor float again, on top just above the element window.
// With the dock hidden, the menu's keys typed in the floating title editor reach the menu
// the element window carries: Alt+F5 docks the toolbars and the editor with them.
TEST_F(ToolbarsTest, MenuKeysTypedInTheFloatingTitleEditorReachTheMenu) {
  using C = TMenuCommand;
  TToolbarDock* dock = main.Toolbars();
  dock->ShowToolbarDock(false);
  ASSERT_FALSE(dock->DockShown());
  main.Commands().Run(C::EditTitle);
  TTitleEdit* editor = TitleEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(editor->Docked());
  QTest::keyClick(editor->Memo(), Qt::Key_F5, Qt::AltModifier);
  EXPECT_TRUE(dock->DockShown());
  EXPECT_TRUE(editor->Docked());
  QTest::keyClick(editor->Memo(), Qt::Key_Escape);
  EXPECT_EQ(TitleEditor(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dock->ShowToolbarDock(false);
}

// Alt+T typed in the docked title editor's memo is the editor's own key, as it is in the
// floating editor: the element's Title command (its title choice, a Title label over a
// selected passage) does not run, and what is typed stays.
TEST_F(ToolbarsTest, AltTTypedInTheDockedTitleEditorRunsNoTitleCommand) {
  main.ActionNamed("MIAddText")->trigger();
  SetComponentText(Core().ComponentData(), 1, u"Alpha beta");
  Core().SaveElement();
  db().SetTitleText(element, u"Old title");
  boxes.choices = {'E'};  // the title choice: Edit current title
  main.Commands().Run(TMenuCommand::EditTitle);
  TTitleEdit* editor = TitleEditor();
  ASSERT_NE(editor, nullptr);
  main.Commands().Run(TMenuCommand::DockToolbars);
  ASSERT_TRUE(editor->Docked());
  editor->Memo()->setFocus();
  editor->Memo()->setPlainText("Typed");
  boxes.shown.clear();
  QTest::keyClick(editor->Memo(), Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(boxes.Count("Choices"), 0) << boxes.LastText();
  EXPECT_EQ(TitleEditor(), editor);
  EXPECT_EQ(editor->Memo()->toPlainText(), "Typed");
  QTest::keyClick(editor->Memo(), Qt::Key_Escape);
  EXPECT_EQ(TitleEditor(), nullptr);
  // Esc stores nothing typed: the title is the first text the choice gave it.
  EXPECT_EQ(db().GetTitleText(element), u"Alpha beta");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.Toolbars()->ShowToolbarDock(false);
}

TEST_F(ToolbarsTest, TitleEditorDocksWithTheToolbarsAndKeepsItsKeys) {
  using C = TMenuCommand;
  TToolbarDock* dock = main.Toolbars();
  QTabWidget* panel = dock->TopPanel();
  db().SetTitleText(element, u"Old title");
  main.Commands().Run(C::EditTitle);
  TTitleEdit* editor = TitleEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->Docked());
  EXPECT_TRUE(editor->windowFlags() & Qt::WindowStaysOnTopHint);
  main.Commands().Run(C::DockToolbars);
  ASSERT_TRUE(editor->Docked());
  EXPECT_TRUE(dock->DockShown());
  ASSERT_EQ(panel->count(), 6);
  EXPECT_EQ(panel->tabText(panel->currentIndex()), editor->windowTitle());
  EXPECT_TRUE(panel->currentWidget()->isAncestorOf(editor));
  EXPECT_TRUE(editor->isVisible());
  // Opened again: the same editor, its text kept, its page in front.
  editor->Memo()->setPlainText("Docked title");
  panel->setCurrentIndex(0);
  main.Commands().Run(C::EditTitle);
  EXPECT_EQ(TitleEditor(), editor);
  EXPECT_TRUE(panel->currentWidget()->isAncestorOf(editor));
  EXPECT_EQ(editor->Memo()->toPlainText(), "Docked title");
  QTest::keyClick(editor->Memo(), Qt::Key_Return);
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(db().GetTitleText(element), u"Docked title");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panel->count(), 5);
  EXPECT_TRUE(dock->DockShown());

  // The dock pushes the element window down; hidden, it gives the room back first.
  dock->ShowToolbarDock(false);
  elementWindow->setGeometry(120, 30, 640, 480);
  main.Commands().Run(C::EditTitle);
  main.Commands().Run(C::DockToolbars);
  editor = TitleEditor();
  ASSERT_TRUE(editor != nullptr && editor->Docked());
  const int pushed = elementWindow->y();
  ASSERT_GT(pushed, 30);
  editor->Memo()->setPlainText("Not saved");
  dock->ShowToolbarDock(false);
  EXPECT_FALSE(dock->DockShown());
  EXPECT_FALSE(editor->Docked());
  EXPECT_TRUE(editor->isVisible());
  ASSERT_LT(elementWindow->y(), pushed);
  EXPECT_EQ(editor->frameGeometry().top(),
            std::max(0, elementWindow->frameGeometry().top() - editor->frameGeometry().height()));
  EXPECT_TRUE(editor->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(editor->Memo()->toPlainText(), "Not saved");
  EXPECT_EQ(panel->count(), 5);
  QTest::keyClick(editor->Memo(), Qt::Key_Escape);
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(db().GetTitleText(element), u"Docked title");
  // The editor let out of the dock and gone, the dock docks the toolbars again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.Commands().Run(C::DockToolbars);
  EXPECT_TRUE(dock->DockShown());
  EXPECT_EQ(panel->count(), 5);
  dock->ShowToolbarDock(false);

  // Docked as the dock's only page, its end hides the dock.
  for (QToolBar* bar : dock->All())
    if (dock->IsDocked(bar)) dock->FloatToolbar(bar, 10, 10);
  main.Commands().Run(C::EditTitle);
  dock->DockTitleEditor();
  ASSERT_TRUE(TitleEditor() != nullptr && TitleEditor()->Docked());
  // (Showing the dock docks the Tools toolbar when it has no page.)
  dock->FloatToolbar(dock->ToolbarByName("Tools"), 10, 10);
  ASSERT_EQ(panel->count(), 1);
  QTest::keyClick(TitleEditor()->Memo(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panel->count(), 0);
  EXPECT_FALSE(dock->DockShown());
}

// Esc closes one thing at a time: an open find dialog first, even with a title editor
// open too; then the title editor, unsaved; only then does the element window take it
// and end the editing of its components.
TEST_F(ToolbarsTest, EscClosesTheFindDialogThenTheTitleEditorThenEndsEditing) {
  InstallBrowserWindows(main);
  main.ActionNamed("MIAddText")->trigger();
  Core().StoreCurrentComponent(1);
  Core().SetElementMode(emEditing);
  ASSERT_EQ(Core().ComponentData().GetDisplayState(1), emEditing);
  db().SetTitleText(element, u"Kept");
  main.Commands().Run(TMenuCommand::EditTitle);
  ASSERT_NE(TitleEditor(), nullptr);
  TitleEditor()->Memo()->setPlainText("Typed");
  OpenSearchDialog(skElements);
  auto* find = main.findChild<TFindDlg*>("FindDlg");
  ASSERT_TRUE(find != nullptr && find->isVisible());

  main.Commands().Run(TMenuCommand::Escape);
  EXPECT_FALSE(find->isVisible());
  EXPECT_NE(TitleEditor(), nullptr);
  main.Commands().Run(TMenuCommand::Escape);
  EXPECT_EQ(TitleEditor(), nullptr);
  EXPECT_EQ(db().GetTitleText(element), u"Kept");
  EXPECT_EQ(Core().ComponentData().GetDisplayState(1), emEditing);
  main.Commands().Run(TMenuCommand::Escape);
  EXPECT_EQ(Core().ComponentData().GetDisplayState(1), emPresentation);
  RemoveBrowserWindows();
}

// The same order when Esc is typed in the element window and in its title editor: the
// find dialog goes first, then the title editor, and only then the element's editing.
TEST_F(ToolbarsTest, EscTypedInTheElementWindowClosesTheFindDialogFirst) {
  InstallBrowserWindows(main);
  main.ActionNamed("MIAddText")->trigger();
  Core().StoreCurrentComponent(1);
  Core().SetElementMode(emEditing);
  main.Commands().Run(TMenuCommand::EditTitle);
  ASSERT_NE(TitleEditor(), nullptr);
  OpenSearchDialog(skElements);
  auto* find = main.findChild<TFindDlg*>("FindDlg");
  ASSERT_TRUE(find != nullptr && find->isVisible());

  QTest::keyClick(TitleEditor()->Memo(), Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible()) << "Esc in the title editor left the find dialog open";
  ASSERT_NE(TitleEditor(), nullptr);
  QTest::keyClick(TitleEditor()->Memo(), Qt::Key_Escape);
  EXPECT_EQ(TitleEditor(), nullptr);

  OpenSearchDialog(skElements);
  ASSERT_TRUE(find->isVisible());
  QTest::keyClick(elementWindow.get(), Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible()) << "Esc in the element window left the find dialog open";
  EXPECT_EQ(Core().ComponentData().GetDisplayState(1), emEditing);
  QTest::keyClick(elementWindow.get(), Qt::Key_Escape);
  EXPECT_EQ(Core().ComponentData().GetDisplayState(1), emPresentation);
  RemoveBrowserWindows();
}

// The menus recompute what depends on the element and the registries: Edit text's items
// wait for a text component, the Search menu's registry items carry their counts at
// Professional and hide below it while their registry is empty.
TEST_F(ToolbarsTest, EditTextAndRegistryItemsFollowTheElementAndTheRegistries) {
  main.RefreshMenus();
  QAction* editAll = main.ActionNamed("MIEditAll");
  ASSERT_NE(editAll, nullptr);
  EXPECT_EQ(editAll->text(), QString("&Edit all\tE"));
  EXPECT_EQ(main.ActionNamed("MIContext")->text(), QString("Context\tF1"));
  EXPECT_FALSE(editAll->isEnabled());
  EXPECT_FALSE(main.ActionNamed("MIEditFirstAnswer")->isEnabled());
  main.ActionNamed("MIAddText")->trigger();
  main.RefreshMenus();
  EXPECT_TRUE(editAll->isEnabled());

  QAction* ole = main.ActionNamed("MIRegOLE");
  QAction* fonts = main.ActionNamed("MIRegFont");
  ASSERT_TRUE(ole && fonts);
  ASSERT_EQ(db().GetRegistry(rkOLE)->SubsetSize(0), 0);
  EXPECT_EQ(ole->text(), QString("&OLE (0)"));
  EXPECT_TRUE(ole->isVisible());
  db().GetRegistry(rkFont)->AddText(u"Serif");
  const std::int32_t size = db().GetRegistry(rkFont)->SubsetSize(0);
  main.RefreshMenus();
  EXPECT_EQ(fonts->text(), QString("&Font (%1)").arg(size));
  Settings().level = 2;
  main.RefreshMenus();
  EXPECT_FALSE(ole->isVisible());
  EXPECT_FALSE(ole->isEnabled());
  EXPECT_EQ(fonts->text(), QString("&Font"));
  EXPECT_TRUE(fonts->isEnabled());
}

TEST_F(ToolbarsTest, ReadToolbarExtractsHighlightsAndKeepsTheReadPoint) {
  using C = TMenuCommand;
  main.Commands().Run(C::ToolbarRead);
  QToolBar* read = main.Toolbars()->ToolbarByName("Read");
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->isVisible()) << "switched on, it floats";
  main.RefreshMenus();
  EXPECT_TRUE(main.ActionNamed("MIReadToolbar")->isChecked());
  // An article with one text, a passage selected in its editor.
  main.ActionNamed("MIAddText")->trigger();
  Core().StoreCurrentComponent(1);
  Core().SetComponentState(1, emEditing);
  TComponentEditor* editor = Core().Components().Editor(1);
  ASSERT_TRUE(editor && editor->Memo());
  editor->Memo()->SetText(u"The Nile is the longest river.");
  editor->Memo()->SetModified(true);
  Core().SaveElement();
  Core().SetComponentState(1, emEditing);
  editor->Memo()->SetTextSelection(4, 4);
  QTest::mouseClick(Button("RememberExtract"), Qt::LeftButton);
  const std::int32_t extract = db().GetLastChild(element);
  ASSERT_NE(extract, element);
  EXPECT_EQ(db().GetParent(extract), element);
  // The highlighter: the text takes the highlight font; a plain text keeps no read-point.
  Core().GoToElement(element);
  Core().StoreCurrentComponent(1);
  Core().SetComponentState(1, emEditing);
  Core().Components().Editor(1)->Memo()->SetTextSelection(9, 2);
  CollectionOptions().highlighterFont.name = "Marker";
  QTest::mouseClick(Button("ApplyHighlighter"), Qt::LeftButton);
  EXPECT_EQ(CollectionOptions().questionFont.name, "Marker");
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointComponent, 0);
  // One left by an earlier version of the text is cleared.
  TElementParameters parameters = Core().ComponentData().Parameters();
  parameters.ReadPointComponent = 1;
  Core().ComponentData().SetParameters(parameters);
  QTest::mouseClick(Button("ClearReadPoint"), Qt::LeftButton);
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointComponent, 0);
  for (const char* name : {"PasteArticle", "ScheduleExtract", "QueueExtract", "RememberCloze", "ScheduleCloze",
                           "QueueCloze", "TaskExtract", "SendText", "ChooseHighlighter", "IgnoreText", "SetReadPoint",
                           "GoToReadPoint"})
    EXPECT_NE(Button(name), nullptr) << name;
}

// The collection options a toolbar button changes are in the collection's options file
// as the click returns.
TEST_F(ToolbarsTest, OptionsChangedOnAToolbarAreWrittenAtOnce) {
  ComponentCommandWindows().chooseFont = [](TFont& font) {
    font.name = "Marker Pen";
    return true;
  };
  const bool blocked = CollectionOptions().blockPlayers;
  const struct {
    const char* button;
    std::string written;
  } rows[] = {
      {"ScriptDisable", std::string("Block players=") + (blocked ? "0" : "1")},
      {"ChooseHighlighter", "Marker Pen"},
  };
  const std::string file = db().CollectionIni()->FileName();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    EXPECT_EQ(ReadTextFile(file).find(row.written), std::string::npos);
    QTest::mouseClick(Button(row.button), Qt::LeftButton);
    EXPECT_NE(ReadTextFile(file).find(row.written), std::string::npos);
  }
  ComponentCommandWindows().chooseFont = nullptr;
  EXPECT_NE(CollectionOptions().blockPlayers, blocked);
  CollectionOptions().blockPlayers = blocked;
}

TEST_F(ToolbarsTest, SelectCategoryDropsTheToolsBoxDownAndItsChoiceIsCurrent) {
  using C = TMenuCommand;
  const std::int32_t hook = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t inside = db().AddElement(0, hook, etItem, 0);
  const std::int32_t geography = AddCategory("Geography", hook);
  ASSERT_GT(geography, 0);
  // Shown, the Tools toolbar's boxes show the current category and tasklist.
  main.Commands().Run(C::DockToolbars);
  EXPECT_EQ(main.Toolbars()->CategoryCombo()->currentText().toStdString(), GetCurrentCategoryName(db()));
  EXPECT_EQ(main.Toolbars()->TaskCombo()->currentText(), "Tasks");
  main.Commands().Run(C::SelectCategory);
  TToolbarDock* dock = main.Toolbars();
  EXPECT_TRUE(dock->DockShown());
  EXPECT_TRUE(dock->IsDocked(dock->ToolbarByName("Tools")));
  QComboBox* box = dock->CategoryCombo();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), "CategoryCombo");
  EXPECT_TRUE(box->view()->isVisible()) << "the list is dropped down";
  const int index = box->findText("Geography");
  ASSERT_GE(index, 0);
  box->hidePopup();
  QTest::keyClick(box, Qt::Key_Escape);
  box->setCurrentIndex(index);
  emit box->activated(index);
  EXPECT_EQ(CollectionOptions().currentCategory, geography);
  EXPECT_EQ(Core().DisplayedElement(), inside);
  EXPECT_EQ(box->currentText(), "Geography");
  // The tasklist box shows the current tasklist.
  main.Commands().Run(C::SelectTasklist);
  EXPECT_EQ(dock->TaskCombo()->currentText(), "Tasks");
}

// Another category than a given one (the registry window's step before deleting the
// current category) becomes current as if chosen in the box: the first live one, its hook
// shown; with no other one, the warning and nothing changes.
TEST_F(ToolbarsTest, AnotherCategoryOrTasklistBecomesCurrentWhenThereIsOne) {
  TToolbarDock* dock = main.Toolbars();
  const std::int32_t first = CollectionOptions().currentCategory;
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  ASSERT_GT(first, 0);
  EXPECT_FALSE(dock->SelectAnotherCategory(first));
  EXPECT_EQ(boxes.LastText(), "Cannot change category! Only one category available");
  EXPECT_FALSE(dock->SelectAnotherTasklist(tasks));
  EXPECT_EQ(boxes.LastText(), "Cannot change tasklist! Only one tasklist available");
  EXPECT_EQ(CollectionOptions().currentCategory, first);

  const std::int32_t hook = db().AddElement(0, 1, etTopic, 0);
  const std::int32_t inside = db().AddElement(0, hook, etItem, 0);
  const std::int32_t geography = AddCategory("Geography", hook);
  ASSERT_GT(geography, 0);
  CollectionOptions().currentCategory = first;
  main.Commands().Run(TMenuCommand::DockToolbars);
  EXPECT_TRUE(dock->SelectAnotherCategory(first));
  EXPECT_EQ(CollectionOptions().currentCategory, geography);
  EXPECT_EQ(dock->CategoryCombo()->currentText(), "Geography");
  EXPECT_EQ(Core().DisplayedElement(), inside);
  // The given one is passed over, not just the current one.
  EXPECT_TRUE(dock->SelectAnotherCategory(geography));
  EXPECT_EQ(CollectionOptions().currentCategory, first);
}

// A tasklist chosen in the Tools toolbar's box becomes current and the element window
// shows its first task.
TEST_F(ToolbarsTest, ChoosingATasklistShowsItsFirstTask) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  TTasklistRecord record{};
  InitTasklistRecord(record);
  const std::int32_t work =
      static_cast<TTasklistRegistry&>(*db().GetRegistry(rkTasklist)).AddTasklist(record, "Work", false);
  ASSERT_GT(work, 0);
  std::int32_t list = work;
  db().CheckCurrentTasklist(list, true);
  const std::int32_t letter = db().AddElement(0, 1, etTask, 0);
  const std::int32_t task = db().CurrentTasklist()->AddTask(letter, u"Write the letter", 5, 1);
  db().SetElementTask(letter, task, work);
  list = tasks;
  db().CheckCurrentTasklist(list, true);
  ASSERT_NE(Core().DisplayedElement(), letter);
  main.Commands().Run(TMenuCommand::DockToolbars);
  QComboBox* box = main.Toolbars()->TaskCombo();
  box->hidePopup();
  const int index = box->findData(work);
  ASSERT_GE(index, 0);
  box->setCurrentIndex(index);
  emit box->activated(index);
  EXPECT_EQ(CollectionOptions().currentTasklist, work);
  EXPECT_EQ(Core().DisplayedElement(), letter);
  // Typing the name out applies it without a jump.
  Core().GoToElement(element);
  box->setFocus();
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "Tasks");
  EXPECT_EQ(CollectionOptions().currentTasklist, tasks);
  EXPECT_EQ(Core().DisplayedElement(), element);
}

TEST_F(ToolbarsTest, TheToolsBoxesTakeTypedNamesLikeEveryChoiceBox) {
  using C = TMenuCommand;
  const std::int32_t geography = AddCategory("Geography", db().AddElement(0, 1, etTopic, 0));
  ASSERT_GT(geography, 0);
  main.Commands().Run(C::DockToolbars);
  QComboBox* box = main.Toolbars()->CategoryCombo();
  box->hidePopup();
  const std::int32_t before = CollectionOptions().currentCategory;
  ASSERT_NE(before, geography);
  // A name typed out whole applies at once, without leaving the element shown.
  const std::int32_t shown = Core().DisplayedElement();
  box->setFocus();
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "geography");
  EXPECT_EQ(CollectionOptions().currentCategory, geography);
  EXPECT_EQ(Core().DisplayedElement(), shown);
  // Tab after a name of none puts back the category applied last.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "zzz");
  QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(CollectionOptions().currentCategory, geography);
  EXPECT_EQ(box->currentText(), "Geography");
  // Enter completes the first letters to a name and applies it.
  box->setFocus();
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "Geo");
  CollectionOptions().currentCategory = before;
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box->currentText(), "Geography");
  EXPECT_EQ(CollectionOptions().currentCategory, geography);
  // Enter after a name of none applies an item that is there, never the typed text.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "zzz");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_NE(box->currentText(), "zzz");
  EXPECT_GE(box->findText(box->currentText()), 0);
  // The list drops down over the room below the box, at least five rows.
  main.Commands().Run(C::SelectCategory);
  EXPECT_GE(box->maxVisibleItems(), 5);
  box->hidePopup();
}

// Both Tools boxes serve the element window: an exactly typed name, and Tab, leave the
// keyboard with it, brought to the front.
TEST_F(ToolbarsTest, TheToolsBoxesHandTheKeyboardToTheElementWindow) {
  AddCategory("Geography", db().AddElement(0, 1, etTopic, 0));
  TTasklistRecord record{};
  InitTasklistRecord(record);
  ASSERT_GT(static_cast<TTasklistRegistry&>(*db().GetRegistry(rkTasklist)).AddTasklist(record, "Work", false), 0);
  main.Commands().Run(TMenuCommand::DockToolbars);
  main.show();
  TToolbarDock* dock = main.Toolbars();
  struct Case {
    const char* box;
    const char* typed;
    Qt::Key key;  // Qt::Key_unknown: the typed name alone
  };
  for (const Case& c : {Case{"CategoryCombo", "Geography", Qt::Key_unknown}, Case{"TaskCombo", "Work", Qt::Key_unknown},
                        Case{"CategoryCombo", "geo", Qt::Key_Tab}, Case{"TaskCombo", "zzz", Qt::Key_Tab}}) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    QComboBox* box = c.box == std::string("CategoryCombo") ? dock->CategoryCombo() : dock->TaskCombo();
    box->hidePopup();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &main; }, 5000));
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), c.typed);
    if (c.key != Qt::Key_unknown) QTest::keyClick(box->lineEdit(), c.key);
    // The desktop hands the activation over on its own time.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == elementWindow.get(); }, 5000));
    EXPECT_FALSE(box->hasFocus());
  }
}

TEST_F(ToolbarsTest, AFloatingToolbarLiesOnTheScreenAndARowTooWideForItStandsAsAColumn) {
  TToolbarDock* dock = main.Toolbars();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* name : {"Format", "Read", "Compose", "Tools"}) {
    SCOPED_TRACE(name);
    QToolBar* bar = dock->ToolbarByName(QString::fromLatin1(name));
    ASSERT_NE(bar, nullptr);
    // Asked for near the right edge, as the saved layouts do.
    dock->FloatToolbar(bar, area.right() - 100, area.top() + 40);
    EXPECT_TRUE(area.contains(bar->geometry())) << bar->geometry().x() << "," << bar->geometry().y() << " "
                                                << bar->width() << "x" << bar->height();
    bar->setOrientation(Qt::Horizontal);
    const bool rowFits = bar->sizeHint().width() <= area.width();
    dock->FitFloatingToolbar(bar, QSize());
    EXPECT_EQ(bar->orientation(), rowFits ? Qt::Horizontal : Qt::Vertical);
    EXPECT_TRUE(area.contains(bar->geometry()));
    // Docked again, it is a row.
    dock->DockToolbar(bar);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  }
}

// A toolbar floated out of the dock appears at once at the size and in the direction its
// buttons take, every button in sight: never first at the dock page's wide, short size
// with the buttons stood up in a column inside (a desktop that frames the window at that
// first size leaves only the first button in sight).
TEST_F(ToolbarsTest, AToolbarFloatedOutOfTheDockAppearsWithAllItsButtonsInSight) {
  // What the bar is like at the moment its window appears.
  struct TAppearance : QObject {
    QSize size;
    QStringList hidden;  // buttons outside the bar
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Show) return false;
      auto* bar = static_cast<QToolBar*>(watched);
      size = bar->size();
      for (QAction* action : bar->actions()) {
        QWidget* button = bar->widgetForAction(action);
        if (button && action->isVisible() && !action->isSeparator() && !bar->rect().contains(button->geometry()))
          hidden << button->objectName() + " " + action->text();
      }
      return false;
    }
  };
  TToolbarDock* dock = main.Toolbars();
  for (const char* name : {"Format", "Read", "Compose", "Tools", "Actions"}) {
    SCOPED_TRACE(name);
    QToolBar* bar = dock->ToolbarByName(QString::fromLatin1(name));
    ASSERT_NE(bar, nullptr);
    dock->DockToolbar(bar);
    TAppearance appearance;
    bar->installEventFilter(&appearance);
    dock->FloatToolbar(bar, 10, 10);
    bar->removeEventFilter(&appearance);
    EXPECT_EQ(appearance.size, bar->size()) << "appeared at " << appearance.size.width() << "x"
                                            << appearance.size.height() << ", fitted to " << bar->width() << "x"
                                            << bar->height();
    EXPECT_TRUE(appearance.hidden.isEmpty()) << appearance.hidden.join(", ").toStdString();
  }
}

TEST_F(ToolbarsTest, FormatToolbarCopiesTheElementAsElementText) {
  db().SetTitleText(element, u"Oceans");
  QGuiApplication::clipboard()->setText("nothing yet");
  QTest::mouseClick(Button("CopyElementButton"), Qt::LeftButton);
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied.rfind("Begin Element #" + std::to_string(element), 0), 0u) << copied.substr(0, 40);
  EXPECT_NE(copied.find("Oceans"), std::string::npos);
  // Its paste (the element window's Paste element) is shown with the HTML engine's tests.
  EXPECT_NE(Button("PasteButton"), nullptr);
}

}  // namespace
}  // namespace qv
