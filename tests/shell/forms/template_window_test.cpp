// The template registry window with its embedded template window, beside the program's
// element window, on a small collection: templates edited with the element window's
// commands are stored in their records of compon.dat when another member is shown and
// when the window closes; the template commands are off there; the program's element
// window keeps its services while and after a template window exists. Also the title
// editor's place above the element window, and the Q&A import's template picked in the
// template registry window.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include "foundation/forms/fonts_qt.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/title_editor.h"
#include "element_window/references.h"
#include "element_window/template_window.h"
#include "element_window/text_commands.h"
#include "exchange/forms/qa_import_dialog.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "registries/component_geometry.h"
#include "registries/forms/registry_form.h"
#include "support/scripted_chooser.h"
#include "registries/registry_kinds.h"
#include "registries/template_registry.h"
#include "shell/forms/main_form.h"
#include "shell/forms/qa_text_commands.h"
#include "shell/forms/registry_windows.h"
#include "shell/forms/shortcut_commands.h"
#include "shell/main_menu.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct TemplateWindowTest : ::testing::Test {
  TemplateWindowTest() : savedLevel(Settings().level), savedAccess(AccessMode()), savedWindows(ComponentCommandWindows()) {
    SetAccessMode(amFull);
    Settings().level = 3;
    CollectionOptions() = TCollectionOptions{};
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    elementWindow = std::make_unique<TElWindForm>(db());
    main.SetElementWindow(&elementWindow->Core(), elementWindow.get());
    elementWindow->show();
    InstallRegistryWindows(main);
  }
  ~TemplateWindowTest() override {
    RemoveRegistryWindows();
    Settle();
    main.SetElementWindow(nullptr, nullptr);
    elementWindow.reset();
    ComponentCommandWindows() = savedWindows;
    db().CloseCollection();
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  TDatabase& db() { return main.Shell().Database(); }
  TTemplateRegistry& Templates() { return *dynamic_cast<TTemplateRegistry*>(db().GetRegistry(rkTemplate)); }

  // A template of unscaled components of the types, each 100 x 50 pixels, 60 pixels apart.
  std::int32_t AddTemplate(const std::string& name, std::initializer_list<std::uint8_t> types) {
    TComponentData data(db());
    TDisposeOnExit dispose(data);
    TElementParameters parameters = data.Parameters();
    parameters.Scaled = 0;
    data.SetParameters(parameters);
    int i = 0;
    for (std::uint8_t t : types) {
      data.NewComponent(++i, t);
      SetComponentRect(data, i, 10, 60 * i, 100, 50);
    }
    return Templates().AddTemplate(name, 0, false, data);
  }
  // The template's record as compon.dat holds it.
  struct TStored {
    TStored(TemplateWindowTest& test, std::int32_t member) : data(test.db()), dispose(data) {
      std::int32_t position = test.Templates().GetFilespaceSlot(member);
      data.LoadComponentData(0, "", position);
    }
    std::vector<int> Types() const {
      std::vector<int> types;
      for (int n = 1; n <= data.ComponentCount(); ++n) types.push_back(data.GetComponentType(n));
      return types;
    }
    TComponentData data;
    TDisposeOnExit dispose;
  };

  // The window opens on the first template in name order: the tests' templates come
  // before the standard ones (whose HTML components would start the HTML engine).
  TRegistryForm* OpenTemplates() {
    main.Commands().Run(TMenuCommand::RegTemplates);
    Settle();
    return RegistryWindow(rkTemplate);
  }
  static TElWindForm* TemplateWindow(TRegistryForm* window) {
    return window ? window->findChild<TElWindForm*>("TemplateElWind") : nullptr;
  }
  // The template window with the member shown (nullptr when there is none); `window` the
  // template registry window that embeds it.
  TElWindForm* ShowTemplate(std::int32_t member, TRegistryForm*& window) {
    window = OpenTemplates();
    if (window == nullptr) return nullptr;
    window->GoToMember(member);
    return TemplateWindow(window);
  }
  // A component type from the Compose toolbar dropped on the window at (10, 10) and drawn
  // down to (110, 80).
  static void DrawComponent(TElWindForm& form, std::uint8_t type) {
    QMimeData mime;
    mime.setData(kComponentTypeMime, QByteArray(1, static_cast<char>(type)));
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(HandleComponentDrop(form, form.PaintBox(), &drop));
    ASSERT_TRUE(form.Core().Components().DrawingMode());
    QWidget* box = form.PaintBox();
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(110, 80), box->mapToGlobal(QPoint(110, 80)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    Settle();
  }
  static void Trigger(QMenu* built, const char* name) {
    std::unique_ptr<QMenu> menu(built);
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* action = menu->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
    Settle();
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  TComponentCommandWindows savedWindows;
  TQVMain main;
  std::unique_ptr<TElWindForm> elementWindow;
};

TEST_F(TemplateWindowTest, EditsOfATemplateAreStoredWhenAnotherMemberIsShownAndWhenTheWindowCloses) {
  const std::int32_t alpha = AddTemplate("Alpha", {ctRect});
  const std::int32_t beta = AddTemplate("Beta", {ctEllipse, ctRect});
  TRegistryForm* window = nullptr;
  TElWindForm* form = ShowTemplate(alpha, window);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->TemplateCore(), nullptr);
  TElWind& core = form->Core();
  EXPECT_EQ(form->TemplateCore()->EditedTemplate(), alpha);
  EXPECT_EQ(core.DisplayedElement(), 0);
  EXPECT_TRUE(window->StatusText("PathLabel").contains("/info/compon.dat")) << window->StatusText("PathLabel").toStdString();
  EXPECT_TRUE(form->NavigationBar()->isHidden());
  EXPECT_TRUE(form->LearningBar()->isHidden());
  ASSERT_EQ(core.ComponentData().ComponentCount(), 1);
  // The template window's controls stand on its own canvas.
  ASSERT_NE(form->ComponentWidget(1), nullptr);
  EXPECT_TRUE(form->PaintBox()->isAncestorOf(form->ComponentWidget(1)));

  // A component added from the Compose toolbar; the order reversed; a colour; a drag.
  DrawComponent(*form, ctEllipse);
  ASSERT_EQ(core.ComponentData().ComponentCount(), 2);
  EXPECT_TRUE(form->PaintBox()->isAncestorOf(form->ComponentWidget(2)));
  ComponentCommandWindows().orderEditor = [](const std::vector<TOrderRow>& rows, std::vector<int>& order) {
    order.clear();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) order.push_back(row->component);
    return true;
  };
  Trigger(form->BuildElementMenu(), "ComponentOrder1");
  EXPECT_EQ(TStored(*this, alpha).Types(), (std::vector<int>{ctEllipse, ctRect})) << "reordered in the record";
  ASSERT_EQ(core.ComponentData().GetComponentType(2), ctRect);
  ComponentCommandWindows().chooseColor = [](std::int32_t& color) {
    color = 0x0000FF;
    return true;
  };
  core.StoreCurrentComponent(2);
  Trigger(form->BuildComponentMenu(2), "MICompColor");
  core.MIDraggingmodeClick();
  for (int i = 0; i < 5; ++i) core.DragRightClick();

  // Showing another member stores the edits.
  window->GoToMember(beta);
  EXPECT_EQ(form->TemplateCore()->EditedTemplate(), beta);
  EXPECT_EQ(core.ComponentData().ComponentCount(), 2);
  {
    TStored stored(*this, alpha);
    EXPECT_EQ(stored.Types(), (std::vector<int>{ctEllipse, ctRect}));
    EXPECT_EQ(stored.data.GetComponentColor(2), 0x0000FF);
    // Both components were being dragged: each moved 5 pixels right.
    EXPECT_EQ(GetComponentRect(stored.data, 1), (TComponentRect{15, 10, 100, 70}));
    EXPECT_EQ(GetComponentRect(stored.data, 2), (TComponentRect{15, 60, 100, 50}));
  }

  // Closing the window stores the edits of the template shown and frees the window.
  core.StoreCurrentComponent(1);
  ComponentCommandWindows().chooseColor = [](std::int32_t& color) {
    color = 0x00FF00;
    return true;
  };
  Trigger(form->BuildComponentMenu(1), "MICompColor");
  QPointer<TElWindForm> embedded = form;
  window->close();
  EXPECT_EQ(window->TemplateViewer(), nullptr);
  EXPECT_TRUE(embedded.isNull());
  Settle();
  TStored stored(*this, beta);
  EXPECT_EQ(stored.Types(), (std::vector<int>{ctEllipse, ctRect}));
  EXPECT_EQ(stored.data.GetComponentColor(1), 0x00FF00);
  // The other template stayed as stored.
  EXPECT_EQ(TStored(*this, alpha).data.GetComponentColor(2), 0x0000FF);
}

// The registry window shows its member again whenever it is activated: the template
// window keeps the components and the mode of the template it shows, and reads the record
// again only once it was written elsewhere.
TEST_F(TemplateWindowTest, TheShownTemplateIsReadAgainOnlyWhenItsRecordWasWrittenElsewhere) {
  const std::int32_t alpha = AddTemplate("Alpha", {ctRect});
  TRegistryForm* window = nullptr;
  TElWindForm* form = ShowTemplate(alpha, window);
  ASSERT_NE(form, nullptr);
  TElWind& core = form->Core();
  core.MIEditingmodeClick();
  QPointer<QWidget> shown = form->ComponentWidget(1);
  ASSERT_FALSE(shown.isNull());
  window->Redisplay();
  Settle();
  EXPECT_FALSE(shown.isNull());
  EXPECT_EQ(form->ComponentWidget(1), shown.data());
  EXPECT_EQ(core.ElementMode(), emEditing);

  {
    // An element window saves into the template.
    TStoreOperation operation;
    TStored stored(*this, alpha);
    stored.data.NewComponent(2, ctEllipse);
    SetComponentRect(stored.data, 2, 10, 120, 100, 50);
    stored.data.SetModified();
    stored.data.SaveAsTemplate(alpha);
  }
  window->Redisplay();
  Settle();
  ASSERT_EQ(core.ComponentData().ComponentCount(), 2);
  EXPECT_EQ(core.ComponentData().GetComponentType(2), ctEllipse);
}

TEST_F(TemplateWindowTest, TheTemplateWindowOffersNoTemplateCommandsAndLeavesTheElementWindowItsServices) {
  const std::int32_t element = db().AddElement(0, 1, etTopic, 0);
  elementWindow->Core().GoToElement(element);
  TComponentControlFactory* programFactory = &ComponentControlFactory();
  TScrollBoxMetrics* programMetrics = &ScrollBoxMetrics();
  SetLearningMode(lmMidInterval);
  const std::int32_t alpha = AddTemplate("Alpha", {ctRect, ctEllipse});
  TRegistryForm* window = nullptr;
  TElWindForm* form = ShowTemplate(alpha, window);
  ASSERT_NE(form, nullptr);

  const char* const templateCommands[] = {"MISaveAsTemplate",  "MISaveAsDefault",  "MIApplyTemplate",
                                          "MIReplaceTemplate", "MIAddTemplate",    "MIPasteTemplate2",
                                          "MIDetachTemplate",  "MIImposeTemplate", "MIViewSource"};
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    for (const char* name : templateCommands) {
      auto* action = menu->findChild<QAction*>(name);
      ASSERT_NE(action, nullptr) << name;
      EXPECT_FALSE(action->isEnabled()) << name;
    }
    // The editing commands are there.
    for (const char* name : {"MISelection", "MIComponents"}) {
      auto* submenu = menu->findChild<QMenu*>(name);
      ASSERT_NE(submenu, nullptr) << name;
      EXPECT_TRUE(submenu->isEnabled()) << name;
    }
    EXPECT_TRUE(menu->findChild<QAction*>("ComponentOrder1")->isEnabled());
  }
  {
    // The template's look goes to a template file.
    test::TScriptedChooser chooser;
    const std::string file = home.File("alpha.tpl");
    chooser.files = {file};
    Trigger(form->BuildElementMenu(), "MISaveToFile");
    EXPECT_NE(test::ReadBytes(file).find("ComponentNo=2"), std::string::npos) << test::ReadBytes(file);
  }
  // The element type of a template is its member's format.
  Trigger(form->BuildElementMenu(), "MIItem");
  EXPECT_EQ(Templates().GetMemberFormat(alpha), etItem);
  EXPECT_EQ(form->Core().GetElementType(), etItem);
  {
    // The program's element window offers them on its element (Paste template with a
    // text on the clipboard).
    QGuiApplication::clipboard()->setText(QStringLiteral("Begin Element"));
    std::unique_ptr<QMenu> menu(elementWindow->BuildElementMenu());
    for (const char* name : {"MISaveAsTemplate", "MIApplyTemplate", "MIPasteTemplate2"})
      EXPECT_TRUE(menu->findChild<QAction*>(name)->isEnabled()) << name;
  }

  // Neither opening nor closing the template window takes the program's services away.
  const auto expectProgramServices = [&] {
    EXPECT_EQ(&ComponentControlFactory(), programFactory);
    EXPECT_EQ(&ScrollBoxMetrics(), programMetrics);
    EXPECT_EQ(LearningMode(), lmMidInterval);
    EXPECT_TRUE(TextCommandWindows().spellDialog);
    EXPECT_TRUE(TextCommandWindows().openSearchDialog);
    EXPECT_TRUE(MailWindows().openFaqDialog);
  };
  expectProgramServices();
  window->close();
  Settle();
  expectProgramServices();
  SetLearningMode(lmNone);

  // The element window still shows and edits its element.
  main.ActionNamed("MIAddText")->trigger();
  Settle();
  TElWind& core = elementWindow->Core();
  ASSERT_EQ(core.ComponentData().ComponentCount(), 1);
  QWidget* text = elementWindow->ComponentWidget(1);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(elementWindow->PaintBox()->isAncestorOf(text));
  core.SaveElement();
  TComponentData stored(db());
  TDisposeOnExit dispose(stored);
  stored.LoadElement(element);
  EXPECT_EQ(stored.ComponentCount(), 1);
}

// Apply, Replace and Add template open the template registry window in its choosing mode
// (Replace on the element's template); Accept hands the highlighted template to the
// element. The main window's Load template button replaces, at every level.
TEST_F(TemplateWindowTest, TemplatesAreChosenInTheTemplateRegistryWindow) {
  const std::int32_t alpha = AddTemplate("Alpha", {ctRect});
  const std::int32_t beta = AddTemplate("Beta", {ctRect, ctEllipse});
  const std::int32_t element = db().AddElement(0, 1, etTopic, 0);
  TElWind& core = elementWindow->Core();
  core.GoToElement(element);
  // The template the registry window is asked for by the element menu's item, accepted there.
  const auto choose = [&](const char* item, std::int32_t member, std::int32_t expectedStart) {
    Trigger(elementWindow->BuildElementMenu(), item);
    TRegistryForm* window = RegistryWindow(rkTemplate);
    ASSERT_NE(window, nullptr) << item;
    ASSERT_TRUE(window->InLinkMode()) << item;
    if (expectedStart != 0) {
      EXPECT_EQ(window->CurrentMember(), expectedStart) << item;
    }
    window->GoToMember(member);
    window->AcceptClick();
    Settle();
    EXPECT_FALSE(RegistryWindow(rkTemplate) && RegistryWindow(rkTemplate)->isVisible()) << "closes after Accept";
  };
  choose("MIApplyTemplate", beta, 0);
  EXPECT_EQ(db().GetTemplate(element), beta);
  EXPECT_EQ(core.ComponentData().ComponentCount(), 2);
  choose("MIReplaceTemplate", alpha, beta);
  EXPECT_EQ(db().GetTemplate(element), alpha);
  choose("MIAddTemplate", beta, 0);
  EXPECT_EQ(core.ComponentData().ComponentCount(), 3) << "Alpha's one, made the element's own, and Beta's two";

  Settings().level = 0;
  auto* load = main.findChild<QToolButton*>("LoadTemplateButton");
  ASSERT_NE(load, nullptr);
  load->click();
  Settle();
  TRegistryForm* window = RegistryWindow(rkTemplate);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->InLinkMode());
  window->GoToMember(beta);
  window->AcceptClick();
  Settle();
  EXPECT_EQ(db().GetTemplate(element), beta);
}

// The Q&A text import's "Choose from template registry" opens the template registry
// window above the import dialog, which waits modally: the template accepted there lays
// out the imported items.
TEST_F(TemplateWindowTest, TheQAImportTakesItsTemplateFromTheTemplateWindowOpenedAboveIt) {
  TComponentData layout(db());
  TDisposeOnExit dispose(layout);
  layout.NewComponent(1, ctText);
  layout.NewComponent(2, ctText);
  layout.MakeAnswerComponent(2);
  // First in name order: the window opens on it, not on a standard template.
  const std::int32_t vocabulary = Templates().AddTemplate("Alpha words", 0, false, layout);
  ASSERT_GT(vocabulary, 0);
  const std::string file = home.File("words.txt");
  std::ofstream(file, std::ios::binary) << "Q: dog\r\nA: Hund\r\n";
  bool picked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TImportTXTDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no import dialog";
      return;
    }
    auto* group = dialog->findChild<QGroupBox*>("QAChoiceGroup");
    QRadioButton* item = group ? group->findChildren<QRadioButton*>().value(1) : nullptr;
    if (item != nullptr) {
      QTest::mouseClick(item, Qt::LeftButton);
      TRegistryForm* window = RegistryWindow(rkTemplate);
      if (window != nullptr && window->InLinkMode()) {
        // The user's input goes to the registry window, not to the waiting dialog.
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        window->GoToMember(vocabulary);
        window->AcceptClick();
        Settle();
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        picked = item->isChecked() && item->text() == "Alpha words";
      }
    }
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  const std::int32_t before = db().GetElementCount();
  RunQATextImport(db(), 0, [&](const std::string&, const std::string&, bool) { return file; }, nullptr);
  EXPECT_TRUE(picked);
  ASSERT_EQ(db().GetElementCount(), before + 1);
  EXPECT_EQ(db().GetTemplate(before + 1), vocabulary);
}

// The main menu's and the toolbars' editing commands act on the element window the user
// works in: the template window while it has the focus (or had it last), the program's
// element window once that takes the focus or the template window closes. Commands on
// elements stay with the program's element window.
TEST_F(TemplateWindowTest, MenuAndToolbarEditingCommandsActOnTheTemplateWindowWhileTheUserWorksInIt) {
  const std::int32_t element = db().AddElement(0, 1, etTopic, 0);
  TElWind& program = elementWindow->Core();
  program.GoToElement(element);
  const std::int32_t alpha = AddTemplate("Alpha", {ctRect, ctEllipse});
  TRegistryForm* window = nullptr;
  TElWindForm* form = ShowTemplate(alpha, window);
  ASSERT_NE(form, nullptr);
  TElWind& edited = form->Core();
  const auto focus = [](QWidget* w, QWidget* inside) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    inside->setFocus();
    Settle();
  };
  const auto run = [&](TMenuCommand command) {
    QAction* action = main.ActionOf(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    Settle();
  };
  const auto storedTemplate = [&] {
    form->TemplateCore()->SaveElement();
    return TStored(*this, alpha).Types();
  };
  focus(window, form->PaintBox());
  EXPECT_EQ(main.EditingElementWindow(), &edited);

  // Edit > Add > Text, Component order and the Format toolbar's Colour.
  run(TMenuCommand::AddText);
  EXPECT_EQ(storedTemplate(), (std::vector<int>{ctRect, ctEllipse, ctText}));
  EXPECT_EQ(program.ComponentData().ComponentCount(), 0);
  ComponentCommandWindows().orderEditor = [](const std::vector<TOrderRow>& rows, std::vector<int>& order) {
    order.clear();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) order.push_back(row->component);
    return true;
  };
  run(TMenuCommand::ComponentOrder);
  EXPECT_EQ(storedTemplate(), (std::vector<int>{ctText, ctEllipse, ctRect}));
  ComponentCommandWindows().chooseColor = [](std::int32_t& color) {
    color = 0x00FF00;
    return true;
  };
  edited.StoreCurrentComponent(2);
  auto* colour = main.findChild<QToolButton*>("ColorButton");
  ASSERT_NE(colour, nullptr);
  colour->click();
  Settle();
  form->TemplateCore()->SaveElement();
  EXPECT_EQ(TStored(*this, alpha).data.GetComponentColor(2), 0x00FF00);
  // A command on elements stays with the program's element window.
  EXPECT_EQ(CommandElementWindow(main, TCommandTarget::Program), &program);

  // The focus in the program's element window takes the commands back there.
  focus(elementWindow.get(), elementWindow->PaintBox());
  run(TMenuCommand::AddText);
  EXPECT_EQ(program.ComponentData().ComponentCount(), 1);
  EXPECT_EQ(storedTemplate().size(), 3u);

  // Back in the template window, then the registry window closes: the program's element
  // window has them again.
  focus(window, form->PaintBox());
  EXPECT_EQ(main.EditingElementWindow(), &edited);
  window->close();
  Settle();
  EXPECT_EQ(main.EditingElementWindow(), &program);
  run(TMenuCommand::AddRichText);
  ASSERT_EQ(program.ComponentData().ComponentCount(), 2);
  EXPECT_EQ(program.ComponentData().GetComponentType(2), ctRTF);
  EXPECT_EQ(TStored(*this, alpha).Types(), (std::vector<int>{ctText, ctEllipse, ctRect}));
}

// Esc in the template window does what the element window's Esc does: the component
// being edited leaves editing and its text is stored in the template's record. The same
// Esc closes the registry window: one Esc closes it from anything in the template window.
TEST_F(TemplateWindowTest, EscInTheTemplateWindowsEditingStoresItAndClosesTheRegistryWindow) {
  const std::int32_t alpha = AddTemplate("Alpha", {ctText});
  TRegistryForm* shown = nullptr;
  TElWindForm* form = ShowTemplate(alpha, shown);
  ASSERT_NE(form, nullptr);
  QPointer<TRegistryForm> window = shown;
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  form->PaintBox()->setFocus();
  Settle();
  const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    Settle();
  };
  press(Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(form->Core().ComponentData().GetDisplayState(1), emEditing);
  ASSERT_TRUE(form->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClicks(QApplication::focusWidget(), "typed in the template");
  press(Qt::Key_Escape);
  std::int32_t member = TStored(*this, alpha).data.GetTextMember(1);
  ASSERT_GT(member, 0) << "the typed text is stored";
  EXPECT_EQ(db().GetRegistry(rkText)->GetMemberText(member), u"typed in the template");
  EXPECT_TRUE(!window || !window->isVisible()) << "Esc left the registry window open";
}

// The template registry opened from its menu item, the user clicks into the template
// window and presses Esc: that one Esc closes the window.
TEST_F(TemplateWindowTest, EscFromTheTemplateWindowClosesTheRegistryWindowAtOnce) {
  AddTemplate("Alpha", {ctText});
  QPointer<TRegistryForm> window = OpenTemplates();
  ASSERT_TRUE(window);
  TElWindForm* form = TemplateWindow(window);
  ASSERT_NE(form, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::mouseClick(form->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
  form->PaintBox()->setFocus(Qt::MouseFocusReason);
  Settle();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  ASSERT_TRUE(form->isAncestorOf(focus) || focus == form);
  QTest::keyClick(focus, Qt::Key_Escape);
  Settle();
  EXPECT_TRUE(!window || !window->isVisible()) << "Esc left the window open";
}

// Scaled coordinates refer to the canvas of the window that shows the components: the
// template window's own, not the program's element window's.
TEST_F(TemplateWindowTest, AScaledTemplateIsLaidOutOnTheTemplateWindowsOwnCanvas) {
  elementWindow->resize(1000, 900);
  TComponentData data(db());
  TDisposeOnExit dispose(data);
  TElementParameters parameters = data.Parameters();
  parameters.Scaled = 1;
  data.SetParameters(parameters);
  data.NewComponent(1, ctRect);
  PlaceComponentPercent(data, 1, 0, 0, 50, 25);
  const std::int32_t scaled = Templates().AddTemplate("Aardvark (scaled)", 0, false, data);
  TRegistryForm* window = nullptr;
  TElWindForm* form = ShowTemplate(scaled, window);
  ASSERT_NE(form, nullptr);
  window->resize(700, 500);
  Settle();
  QWidget* rect = form->ComponentWidget(1);
  ASSERT_NE(rect, nullptr);
  const int canvas = form->PaintBoxWidth();
  ASSERT_GT(std::abs(elementWindow->PaintBoxWidth() - canvas), 4);
  EXPECT_LE(std::abs(rect->width() - canvas / 2), 1) << rect->width() << " on " << canvas;
  EXPECT_LE(std::abs(rect->height() - form->PaintBoxHeight() / 4), 1);
  // A drag stores the moved rectangle in the template window's own units.
  TElWind& core = form->Core();
  core.MIDraggingmodeClick();
  for (int i = 0; i < 4; ++i) core.DragRightClick();
  window->close();
  Settle();
  TStored stored(*this, scaled);
  EXPECT_EQ(stored.data.Parameters().Scaled, 1);
  const std::int32_t left = std::lround(4 * 10000.0 / canvas);
  const std::int32_t width = 5000;
  const TComponentRect units = [&] {
    // The stored values read against a canvas of 10000 x 10000 pixels are the units.
    struct TUnits : TScrollBoxMetrics {
      int ClientWidth() override { return 10000; }
      int ClientHeight() override { return 10000; }
    };
    static TUnits metrics;
    stored.data.SetMetrics(&metrics);
    return GetComponentRect(stored.data, 1);
  }();
  EXPECT_LE(std::abs(units.Left - left), 30) << units.Left << " " << left;
  EXPECT_LE(std::abs(units.Width - width), 30) << units.Width;
}

// ... nor past its right edge.
TEST_F(TemplateWindowTest, TheTitleEditorFloatsJustAboveTheElementWindowAndNeverAboveTheScreen) {
  const std::int32_t element = db().AddElement(0, 1, etTopic, 0);
  elementWindow->Core().GoToElement(element);
  struct {
    QPoint window;
  } const cases[] = {{QPoint(0, 0)}, {QPoint(5, 8)}, {QPoint(300, 400)}, {QPoint(-1, 300)}};
  const QRect screen = elementWindow->screen()->availableGeometry();
  // The memo writes in the main window's font, its height following it.
  QWidget* mainWindow = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (!mainWindow && qobject_cast<QMainWindow*>(widget)) mainWindow = widget;
  ASSERT_NE(mainWindow, nullptr);
  QFont big = mainWindow->font();
  big.setPointSize(big.pointSize() + 7);
  mainWindow->setFont(big);
  for (auto c : cases) {
    // -1: the window reaches past the screen's right edge.
    if (c.window.x() < 0) c.window.setX(screen.right() - elementWindow->frameGeometry().width() / 2);
    elementWindow->move(c.window);
    Settle();
    OpenTitleEditor(*elementWindow, element, u"Title");
    TTitleEdit* editor = TitleEditor();
    ASSERT_NE(editor, nullptr);
    const int panel = editor->findChild<QWidget*>("ButtonPanel")->sizeHint().width();
    const QRect below = elementWindow->frameGeometry();
    const QRect placed = editor->frameGeometry();
    EXPECT_EQ(editor->width(), elementWindow->width() + panel);
    EXPECT_EQ(placed.left(), std::max(0, std::min(below.left() - panel, screen.right() + 1 - placed.width())))
        << c.window.x();
    if (placed.width() <= screen.width()) {
      EXPECT_LE(placed.right(), screen.right()) << c.window.x();
    }
    EXPECT_EQ(placed.top(), std::max(0, below.top() - placed.height())) << c.window.y();
    EXPECT_EQ(editor->Memo()->font().pointSize(), big.pointSize());
    // Its one line fits: the memo neither scrolls nor shows a scroll bar.
    QScrollBar* vertical = editor->Memo()->verticalScrollBar();
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_EQ(vertical->maximum(), 0);
    EXPECT_TRUE(CloseTitleEditor());
    Settle();
    EXPECT_FALSE(CloseTitleEditor());
  }
}

}  // namespace
}  // namespace qv
