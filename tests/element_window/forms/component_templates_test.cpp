// The template commands of the component and element menus driven as a user drives them on
// a real element: saving, applying, imposing and detaching templates, the questions a
// templated element's layout changes ask, the template files and keys.
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontInfo>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTableWidget>
#include <QHeaderView>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "collection/collection_options.h"
#include "collection/titles.h"
#include "element_window/component_commands.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/text_commands.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_geometry.h"
#include "registries/font_registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "foundation/file_choosing.h"
#include "foundation/window_placement.h"
#include "platform/program_folder.h"
#include "support/scripted_chooser.h"

#include "element_window/forms/component_menu_fixture.h"

namespace qv {
namespace {

using test::ComponentMenuTest;
using test::TStored;
TEST_F(ComponentMenuTest, SaveAsDefaultMakesTheTemplateTheCategorysForTheElementsType) {
  const std::int32_t n = AddElementOf({ctText, ctRect});
  Core().GoToElement(n);
  const TElementType type = db.GetElementType(n);
  // Cancelling the name saves nothing.
  Element("MISaveAsDefault");
  EXPECT_EQ(db.GetTemplate(n), 0);
  boxes.inputs = {"Default look"};
  Element("MISaveAsDefault");
  const std::int32_t member = db.GetTemplate(n);
  ASSERT_NE(member, 0);
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  ASSERT_NE(categories, nullptr);
  std::int32_t category = CollectionOptions().currentCategory;
  TCategoryRecord record{};
  categories->ReadCategory(category, record);
  const std::int32_t stored = type == etItem ? record.ItemTemplate : type == etTask ? record.TaskTemplate : record.TopicTemplate;
  EXPECT_EQ(stored, member);
}

TEST_F(ComponentMenuTest, TemplatesSavedAppliedImposedAndDetached) {
  const std::int32_t source = AddElementOf({ctText, ctRect});
  Core().GoToElement(source);
  boxes.inputs = {"Two parts"};
  Element("MISaveAsTemplate");
  const std::int32_t member = db.GetTemplate(source);
  ASSERT_NE(member, 0);

  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  ChooseTemplateNamed("Two parts");
  Element("MIApplyTemplate");
  EXPECT_EQ(db.GetTemplate(n), member);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 2) << "shown merged with the template";
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 1) << "the own data stays";
  // Impose asks first: No changes nothing.
  boxes.answers = {idNo};
  Element("MIImposeTemplate");
  EXPECT_EQ(db.GetTemplate(n), member);
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 1);
  // Yes, and Yes to detaching: the merged look becomes the element's own.
  boxes.answers = {idYes, idYes};
  Element("MIImposeTemplate");
  EXPECT_EQ(db.GetTemplate(n), 0);
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 2);

  const std::int32_t m = AddElementOf({ctText});
  Core().GoToElement(m);
  Element("MIApplyTemplate");
  ASSERT_EQ(db.GetTemplate(m), member);
  Element("MIDetachTemplate");
  EXPECT_EQ(db.GetTemplate(m), 0);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 1);
}

// An element whose title still comes from its texts takes its title from the texts a
// template brings; a title the user gave stays.
TEST_F(ComponentMenuTest, ApplyingATemplateAdjustsADerivedTitle) {
  const std::int32_t source = AddElementOf({ctText, ctRect});
  Core().GoToElement(source);
  // Saved with its objects: the template keeps the text.
  boxes.inputs = {"With text"};
  Element("Savewithobjects1");
  ASSERT_NE(db.GetTemplate(source), 0);
  ChooseTemplateNamed("With text");
  struct Case {
    std::u16string title;
    std::u16string expected;
  };
  for (const Case& c : {Case{u"New: topic", u"text 1"}, Case{u"Chosen by hand", u"Chosen by hand"}}) {
    const std::int32_t n = AddElementOf({ctRect});
    db.SetTitleText(n, c.title);
    Core().GoToElement(n);
    Element("MIApplyTemplate");
    ASSERT_NE(db.GetTemplate(n), 0);
    EXPECT_EQ(WideToUtf8(db.GetTitleText(n)), WideToUtf8(c.expected));
  }
}

// The template menu's captions carry only the accelerators the menu gives them; the flags
// can be set on an element without a template (and steer the next merge); Paste template
// needs text on the clipboard, as in the Edit menu.
TEST_F(ComponentMenuTest, TemplateMenuCaptionsAndWhatIsEnabledWithoutATemplate) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  ASSERT_EQ(db.GetTemplate(n), 0);
  QGuiApplication::clipboard()->clear();
  std::unique_ptr<QMenu> menu(form->BuildElementMenu());
  struct Case {
    const char* name;
    const char* caption;
    bool enabled;
  };
  const Case cases[] = {{"MISaveAsTemplate", "&Save as template", true},
                        {"MISaveAsDefault", "Save as &default", true},
                        {"Savewithobjects1", "Save with objects", true},
                        {"MIApplyTemplate", "&Apply template", true},
                        {"MIReplaceTemplate", "Replace with template", true},
                        {"MIAddTemplate", "Add template", true},
                        {"MIDetachTemplate", "Detach template", false},
                        {"MIImposeTemplate", "Impose template", false},
                        {"MIViewSource", "View source", false},
                        {"MIPasteTemplate2", "Paste template", false}};
  for (const Case& c : cases) {
    QAction* item = Item(*menu, c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().section(QLatin1Char('\t'), 0, 0), QString::fromLatin1(c.caption)) << c.name;
    EXPECT_EQ(item->isEnabled(), c.enabled) << c.name;
  }
  auto* flags = menu->findChild<QMenu*>("MITemplateFlags");
  ASSERT_NE(flags, nullptr);
  EXPECT_TRUE(flags->menuAction()->isEnabled());
  // A flag set without a template is kept with the element.
  Element("MITemplateFlag2");
  EXPECT_EQ(TStored(db, n).data.Parameters().ChangeMark, kTemplateSkipSourceExtras);

  QGuiApplication::clipboard()->setText(QStringLiteral("some text"));
  std::unique_ptr<QMenu> again(form->BuildElementMenu());
  QAction* paste = Item(*again, "MIPasteTemplate2");
  ASSERT_NE(paste, nullptr);
  EXPECT_TRUE(paste->isEnabled());
  QGuiApplication::clipboard()->clear();
}

// Apply, Replace and Add template ask the template registry window for the template: the
// request carries the mode's code and starts on the element's template (Add on none);
// below the level Middle only Add asks. The template accepted later goes to the element
// that asked, shown again when another one came meanwhile.
TEST_F(ComponentMenuTest, TemplatesAreChosenInTheTemplateRegistryWindow) {
  const std::int32_t source = AddElementOf({ctText, ctRect});
  Core().GoToElement(source);
  boxes.inputs = {"Two parts"};
  Element("MISaveAsTemplate");
  const std::int32_t member = db.GetTemplate(source);
  ASSERT_NE(member, 0);
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  ChooseTemplateNamed("Two parts");

  struct TCase {
    std::uint8_t level;
    const char* item;
    std::vector<std::pair<int, std::int32_t>> asked;
    std::int32_t templateAfter;
    int ownComponentsAfter;
  };
  const TCase cases[] = {
      {1, "MIApplyTemplate", {}, 0, 1},
      {1, "MIAddTemplate", {{3, 0}}, 0, 3},
      {2, "MIApplyTemplate", {{1, 0}}, member, 3},
      {3, "MIReplaceTemplate", {{0, member}}, member, 3},
  };
  for (const TCase& c : cases) {
    Settings().level = c.level;
    requests.clear();
    Element(c.item);
    EXPECT_EQ(requests, c.asked) << c.item << " at level " << int(c.level);
    EXPECT_EQ(db.GetTemplate(n), c.templateAfter) << c.item;
    EXPECT_EQ(TStored(db, n).data.ComponentCount(), c.ownComponentsAfter) << c.item;
  }

  // Accepted after the user went on to another element.
  std::function<void(std::int32_t)> pending;
  ComponentCommandWindows().requestTemplate = [&](int, std::int32_t, std::function<void(std::int32_t)> accepted) {
    pending = std::move(accepted);
  };
  const std::int32_t asking = AddElementOf({ctText});
  Core().GoToElement(asking);
  Element("MIApplyTemplate");
  ASSERT_TRUE(pending);
  Core().GoToElement(source);
  pending(member);
  EXPECT_EQ(Core().DisplayedElement(), asking);
  EXPECT_EQ(db.GetTemplate(asking), member);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 2);
}

// Deleting a component of an element that uses a template asks whether the change is the
// element's alone or the template's; without a template nothing is asked.
TEST_F(ComponentMenuTest, LayoutChangesOfATemplatedElementAskWhatToChange) {
  const std::int32_t source = AddElementOf({ctText, ctRect, ctEllipse});
  Core().GoToElement(source);
  boxes.inputs = {"Three parts"};
  Element("MISaveAsTemplate");
  ASSERT_NE(db.GetTemplate(source), 0);
  ChooseTemplateNamed("Three parts");
  const std::int32_t a = AddElementOf({ctText});
  const std::int32_t b = AddElementOf({ctText});
  const std::int32_t c = AddElementOf({ctText});
  for (std::int32_t n : {a, b, c}) {
    Core().GoToElement(n);
    Element("MIApplyTemplate");
    ASSERT_EQ(Core().ComponentData().ComponentCount(), 3);
  }
  auto shown = [&](std::int32_t n) {
    Core().GoToElement(n);
    return Core().ComponentData().ComponentCount();
  };
  // This element only: the others keep the template's look.
  Core().GoToElement(a);
  boxes.answers = {idYes};
  boxes.choices = {'L'};
  Component(3, "MIDeleteComponent");
  ASSERT_EQ(boxes.Texts("Choices"), std::vector<std::string>{"What do you want to change?"});
  ASSERT_EQ(boxes.lastChoices.size(), 2u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "Modify only this &element");
  EXPECT_EQ(boxes.lastChoices[1].caption, "Modify &all elements using this template");
  EXPECT_EQ(shown(a), 2);
  EXPECT_EQ(shown(b), 3);
  EXPECT_EQ(shown(c), 3);
  // Every element using the template: the template itself loses the component.
  Core().GoToElement(b);
  boxes.answers = {idYes};
  boxes.choices = {'G'};
  Component(3, "MIDeleteComponent");
  EXPECT_EQ(boxes.Count("Choices"), 2);
  EXPECT_EQ(shown(b), 2);
  EXPECT_EQ(shown(c), 2) << "the template changed";
  // An element without a template is not asked.
  const std::int32_t plain = AddElementOf({ctText, ctRect});
  Core().GoToElement(plain);
  boxes.answers = {idYes};
  Component(2, "MIDeleteComponent");
  EXPECT_EQ(boxes.Count("Choices"), 2);
  EXPECT_EQ(TStored(db, plain).data.ComponentCount(), 1);
}

// A component added to an element that uses a template (drawn, or dropped from the ClipBox)
// stays when the element is left: for this element alone (also on Esc) the element leaves
// the template and owns its whole layout; for all elements the template gains it. The
// question comes before anything is stored.
TEST_F(ComponentMenuTest, ComponentsAddedToATemplatedElementAreKept) {
  const std::int32_t source = AddElementOf({ctText, ctRect});
  Core().GoToElement(source);
  Component(2, "MIMoveToCompClipBox");
  ASSERT_EQ(ComponentClipBox().component, 2);
  boxes.inputs = {"Two parts"};
  Element("MISaveAsTemplate");
  ASSERT_NE(db.GetTemplate(source), 0);
  ChooseTemplateNamed("Two parts");
  struct Case {
    const char* how;
    bool draw;
    char choice;
    bool detached;
  };
  const Case cases[] = {{"drawn, this element", true, 'L', true},
                        {"drawn, Esc", true, 0, true},
                        {"drawn, all elements", true, 'G', false},
                        {"ClipBox, this element", false, 'L', true},
                        {"ClipBox, all elements", false, 'G', false}};
  for (const Case& c : cases) {
    const std::int32_t a = AddElementOf({ctText});
    const std::int32_t b = AddElementOf({ctText});
    for (std::int32_t n : {a, b}) {
      Core().GoToElement(n);
      Element("MIApplyTemplate");
      ASSERT_GE(Core().ComponentData().ComponentCount(), 2) << c.how;
    }
    Core().GoToElement(a);
    const std::int32_t templateMember = db.GetTemplate(a);
    // The template gains the components of the cases for all elements.
    const int before = Core().ComponentData().ComponentCount();
    boxes.choices = {c.choice};
    const int asked = boxes.Count("Choices");
    std::uint64_t storingAtQuestion = 1;
    boxes.onChoices = [&] { storingAtQuestion = StoreOperationSerial(); };
    if (c.draw) {
      Drop(kComponentTypeMime, QByteArray(1, static_cast<char>(ctEllipse)), QPoint(300, 300));
      SendMouse(form->PaintBox(), QEvent::MouseButtonPress, QPoint(400, 350), Qt::LeftButton, Qt::LeftButton);
      SendMouse(form->PaintBox(), QEvent::MouseButtonRelease, QPoint(400, 350), Qt::LeftButton, Qt::NoButton);
      Settle();
    } else {
      Drop(kComponentClipBoxMime, QByteArray("1"), QPoint(300, 300));
    }
    boxes.onChoices = nullptr;
    ASSERT_EQ(boxes.Count("Choices"), asked + 1) << c.how;
    EXPECT_EQ(boxes.Texts("Choices").back(), "What do you want to change?") << c.how;
    EXPECT_EQ(storingAtQuestion, 0u) << c.how << ": asked while storing";
    // Stored when the command returns, and shown again after another element.
    EXPECT_EQ(db.GetTemplate(a), c.detached ? 0 : templateMember) << c.how;
    Core().GoToElement(b);
    EXPECT_EQ(Core().ComponentData().ComponentCount(), c.detached ? before : before + 1) << c.how;
    Core().GoToElement(a);
    ASSERT_EQ(Core().ComponentData().ComponentCount(), before + 1) << c.how;
    EXPECT_EQ(Core().ComponentData().GetComponentType(before + 1), c.draw ? ctEllipse : ctRect) << c.how;
    EXPECT_EQ(GetComponentRect(Core().ComponentData(), before + 1).Left, 300) << c.how;
  }
}

TEST_F(ComponentMenuTest, SavingATemplateUnderAnExistingNameAsksBeforeReplacingIt) {
  const std::int32_t first = AddElementOf({ctText});
  Core().GoToElement(first);
  boxes.inputs = {"T1"};
  Element("MISaveAsTemplate");
  const std::int32_t member = db.GetTemplate(first);
  ASSERT_NE(member, 0);
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 0) << "a new name asks nothing";

  const std::int32_t second = AddElementOf({ctText, ctRect, ctEllipse});
  Core().GoToElement(second);
  // Cancel: nothing is saved, the first template keeps its look.
  boxes.inputs = {"T1"};
  boxes.answers = {idCancel};
  Element("MISaveAsTemplate");
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel"), std::vector<std::string>{"Template T1 already exists\r\nDo you want to replace?"});
  EXPECT_EQ(db.GetTemplate(second), 0);
  // No asks for another name; the new name makes a second template.
  boxes.inputs = {"T1", "T2"};
  boxes.answers = {idNo};
  Element("MISaveAsTemplate");
  const std::int32_t other = db.GetTemplate(second);
  EXPECT_NE(other, 0);
  EXPECT_NE(other, member);
  // The first element still shows the one-component template.
  Core().GoToElement(first);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 1);
  // Yes replaces it under its number.
  Core().GoToElement(second);
  boxes.inputs = {"T1"};
  boxes.answers = {idYes};
  Element("MISaveAsTemplate");
  EXPECT_EQ(db.GetTemplate(second), member);
  Core().GoToElement(first);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 3) << "the element using T1 shows its new look";
}

// The template menu's keys: Ctrl+Shift+U views the source and back, Ctrl+Shift+F2 imposes
// the template after asking; the element menu's Paste (Ctrl+V) pastes by the clipboard's
// format.
TEST_F(ComponentMenuTest, TemplateKeysAndTheElementMenusPasteReachTheirCommands) {
  // View source shows the element in the HTML engine, whose sandbox cannot start for root,
  // who runs CI; the engine reads this when it first starts.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  const std::int32_t source = AddElementOf({ctText, ctRect});
  Core().GoToElement(source);
  boxes.inputs = {"Two parts"};
  Element("MISaveAsTemplate");
  const std::int32_t member = db.GetTemplate(source);
  ASSERT_NE(member, 0);
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  ChooseTemplateNamed("Two parts");
  Element("MIApplyTemplate");
  ASSERT_EQ(db.GetTemplate(n), member);
  {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    for (const auto& [name, key] : {std::pair{"MIImposeTemplate", "Ctrl+Shift+F2"}, std::pair{"MIViewSource", "Ctrl+Shift+U"},
                                    std::pair{"MIElementPaste", "Ctrl+V"}}) {
      QAction* item = Item(*menu, name);
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->text().endsWith(QKeySequence(QString(key)).toString(QKeySequence::NativeText))) << name;
    }
  }
  // The window carries the keys.
  const auto key = [&](const char* sequence) {
    for (QAction* action : form->actions())
      if (action->shortcut() == QKeySequence(QString::fromLatin1(sequence))) {
        action->trigger();
        return true;
      }
    return false;
  };
  ASSERT_TRUE(key("Ctrl+Shift+U"));
  EXPECT_TRUE(Core().InSourceView());
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 1);
  ASSERT_TRUE(key("Ctrl+Shift+U"));
  EXPECT_FALSE(Core().InSourceView());
  boxes.answers = {idYes, idYes};
  ASSERT_TRUE(key("Ctrl+Shift+F2"));
  EXPECT_EQ(db.GetTemplate(n), 0);
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 2);
  // Paste: the copied element arrives as a new element.
  CopyElementClick(Core());
  const std::int32_t before = db.GetElementCount();
  Element("MIElementPaste");
  EXPECT_EQ(db.GetElementCount(), before + 1);
}

// The name proposed is the element's title as the user typed it, letters beyond ASCII
// (a non-breaking space, an accented letter) included.
TEST_F(ComponentMenuTest, SaveAsTemplateProposesTheTitleAsTyped) {
  const std::int32_t n = AddElementOf({ctText});
  db.SetTitleText(n, u"Paris\u00A0caf\u00E9");
  Core().GoToElement(n);
  boxes.inputs = {"\x1b"};
  Element("MISaveAsTemplate");
  ASSERT_EQ(boxes.proposals.size(), 1u);
  EXPECT_EQ(boxes.proposals[0], "Paris\u00A0caf\u00E9");
  EXPECT_EQ(db.GetTemplate(n), 0) << "Cancel saves nothing";
}

TEST_F(ComponentMenuTest, TemplateFilesAreWrittenAndReadAndATemplateOfAnotherTypeAsksFirst) {
  test::TScriptedChooser chooser;
  const std::string file = home.File("look.tpl");
  const std::int32_t source = AddElementOf({ctText, ctRect, ctEllipse});
  Core().GoToElement(source);
  chooser.files = {file};
  Element("MISaveToFile");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].kind, fkTemplate);
  EXPECT_EQ(chooser.requests[0].name, "Noname.tpl");
  EXPECT_EQ(chooser.requests[0].title, "Name for a template file");
  EXPECT_TRUE(std::filesystem::is_directory(chooser.requests[0].startFolder)) << "the files folder is made";
  EXPECT_NE(test::ReadBytes(file).find("ComponentNo=3"), std::string::npos) << test::ReadBytes(file);
  // Writing over the file asks first; No leaves it as it was.
  const std::int32_t small = AddElementOf({ctText});
  Core().GoToElement(small);
  chooser.files = {file};
  boxes.answers = {idNo};
  Element("MISaveToFile");
  EXPECT_NE(test::ReadBytes(file).find("ComponentNo=3"), std::string::npos);
  // Loading makes the file's components the element's own; a cancelled choice changes nothing.
  Element("MILoadTemplateFromFile");
  EXPECT_EQ(TStored(db, small).data.ComponentCount(), 1);
  chooser.files = {file};
  Element("MILoadTemplateFromFile");
  EXPECT_EQ(TStored(db, small).data.ComponentCount(), 3);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 3);

  // A template saved from an item, applied to a topic: the type question.
  const std::int32_t item = AddItem(u"question", u"answer");
  Core().GoToElement(item);
  boxes.inputs = {"Item look"};
  Element("MISaveAsTemplate");
  ASSERT_NE(db.GetTemplate(item), 0);
  ChooseTemplateNamed("Item look");
  const std::int32_t topic = AddElementOf({ctText});
  Core().GoToElement(topic);
  boxes.choices = {'C'};
  Element("MIApplyTemplate");
  ASSERT_EQ(boxes.Count("Choices"), 1);
  EXPECT_EQ(boxes.Texts("Choices").back().rfind("Template type differs from the element type\r\n", 0), 0u);
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "Retain the &element type (Topic)");
  EXPECT_EQ(boxes.lastChoices[1].caption, "Use &template type (Item)");
  EXPECT_EQ(db.GetTemplate(topic), 0) << "cancelled";
  boxes.choices = {'E'};
  Element("MIApplyTemplate");
  EXPECT_NE(db.GetTemplate(topic), 0);
  EXPECT_EQ(db.GetElementType(topic), etTopic);
}
}  // namespace
}  // namespace qv
