// The component commands driven as a user drives them on a real element: drops of
// component types and of the ClipBox on the canvas, the component menu's and the element
// menu's items, their dialogs; what reached the element's stored components is read back.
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

TEST_F(ComponentMenuTest, ComposeTypesDroppedAndClickedDrawEachComponentType) {
  const std::int32_t n = AddTopic();
  Core().GoToElement(n);
  const std::uint8_t types[] = {ctText, ctSpell, ctImage, ctEllipse, ctRect, ctRRect, ctDownLine, ctScript, ctBinary, ctRTF};
  for (std::uint8_t t : types) {
    Drop(kComponentTypeMime, QByteArray(1, static_cast<char>(t)), QPoint(10, 10));
    ASSERT_TRUE(Core().Components().DrawingMode());
    // Up-left to down-right: a line going down.
    SendMouse(form->PaintBox(), QEvent::MouseButtonPress, QPoint(110, 80), Qt::LeftButton, Qt::LeftButton);
    SendMouse(form->PaintBox(), QEvent::MouseButtonRelease, QPoint(110, 80), Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_FALSE(Core().Components().DrawingMode());
  }
  SaveShown();
  TStored stored(db, n);
  ASSERT_EQ(stored.data.ComponentCount(), static_cast<int>(std::size(types)));
  for (int i = 1; i <= stored.data.ComponentCount(); ++i) {
    EXPECT_EQ(stored.data.GetComponentType(i), types[i - 1]) << i;
    EXPECT_EQ(GetComponentRect(stored.data, i), (TComponentRect{10, 10, 100, 70})) << i;
  }
  // Another drop type than ours is left to the others.
  QMimeData other;
  other.setText("plain");
  QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(HandleComponentDrop(*form, form->PaintBox(), &drop));
  EXPECT_FALSE(Core().Components().DrawingMode());
}

TEST_F(ComponentMenuTest, PropertyItemsChangeTheStoredComponents) {
  const std::int32_t n = AddElementOf({ctText, ctRect, ctDownLine});
  Core().GoToElement(n);
  std::vector<std::pair<std::uint8_t, std::string>> asked;
  ComponentCommandWindows().askDisplayTime = [&](std::uint8_t mask, const std::string& caption) {
    asked.emplace_back(mask, caption);
    return std::uint8_t{0x1F};
  };
  std::int32_t picked = 0x0000FF;
  ComponentCommandWindows().chooseColor = [&](std::int32_t& color) {
    color = picked;
    return true;
  };
  Component(1, "MIDisplayAt");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(std::uint8_t{255}, std::string("Display at")));
  Component(1, "MICompColor");
  Component(3, "N91");  // line thickness 9
  Component(3, "MICompColor");
  // A coloured line is drawn with its pen; its rectangle is not filled with the colour.
  ASSERT_NE(form->ComponentWidget(3), nullptr);
  EXPECT_FALSE(form->ComponentWidget(3)->autoFillBackground());
  // A colour equal to the element's background is stored as the default.
  picked = Core().ScrollBoxColor();
  Component(2, "MICompColor");
  // Scaled keeps every component where it was on the screen.
  const TComponentRect before = GetComponentRect(Core().ComponentData(), 2);
  const std::uint8_t scaled = Core().ComponentData().Parameters().Scaled;
  Element("MIScaleable");
  EXPECT_EQ(GetComponentRect(Core().ComponentData(), 2), before);
  SaveShown();
  {
    TStored stored(db, n);
    EXPECT_EQ(stored.data.GetDisplayAt(1), 0x1F);
    EXPECT_EQ(stored.data.GetComponentColor(1), 0xFF);
    EXPECT_EQ(stored.data.GetLineWidth(3), 9);
    EXPECT_EQ(stored.data.GetComponentColor(3), 0xFF);
    EXPECT_EQ(stored.data.GetComponentColor(2), -1);
    EXPECT_EQ(stored.data.Parameters().Scaled, scaled == 0 ? 1 : 0);
  }
  // A thick line offers no line style.
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(3));
  auto* style = menu->findChild<QMenu*>("MILineStyle");
  ASSERT_NE(style, nullptr);
  EXPECT_FALSE(style->isEnabled());
  // The answer mark switches both ways.
  Component(1, "MIAnswer");
  EXPECT_TRUE(Core().ComponentData().IsAnswerComponent(1));
  Component(1, "MIAnswer");
  EXPECT_FALSE(Core().ComponentData().IsAnswerComponent(1));
}

// On an element with the default background the colour dialog offers the colour the
// canvas shows; choosing it keeps the component on the default colour.
TEST_F(ComponentMenuTest, ChoosingTheColourTheDefaultBackgroundShowsKeepsTheDefault) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  ASSERT_EQ(Core().ComponentData().GetElementColor(), -1);
  const std::int32_t shown = FromQColor(form->PaintBox()->palette().color(QPalette::Window));
  ASSERT_NE(shown, Core().ScrollBoxColor());
  ComponentCommandWindows().chooseColor = [&](std::int32_t& color) {
    color = shown;
    return true;
  };
  Component(1, "MICompColor");
  EXPECT_EQ(Core().ComponentData().GetComponentColor(1), -1);
  TStored stored(db, n);
  EXPECT_EQ(stored.data.GetComponentColor(1), -1);
}

TEST_F(ComponentMenuTest, DisplayAtDialogClearGivesEditingAndDraggingOnly) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    seen = dialog->objectName() == "ShowTimeDialog";
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("AtEditing")->isEnabled());
    dialog->findChild<QPushButton*>("ClearBtn")->click();
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  Component(1, "MIDisplayAt");
  EXPECT_TRUE(seen);
  EXPECT_EQ(Core().ComponentData().GetDisplayAt(1), 3);
  // Cancel keeps the mask as it was.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->findChild<QPushButton*>("CancelBtn")->click(); });
  Component(1, "MIDisplayAt");
  EXPECT_EQ(Core().ComponentData().GetDisplayAt(1), 3);
}

TEST_F(ComponentMenuTest, DeletingAsksFirstAndNoChangesNothing) {
  const std::int32_t n = AddElementOf({ctText, ctRect, ctEllipse});
  Core().GoToElement(n);
  boxes.answers = {idNo};
  Component(2, "MIDeleteComponent");
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 3);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 3);
  boxes.answers = {idYes};
  Component(2, "MIDeleteComponent");
  {
    TStored stored(db, n);
    ASSERT_EQ(stored.data.ComponentCount(), 2);
    EXPECT_EQ(stored.data.GetComponentType(2), ctEllipse);
  }
  // Delete components: the check list, then the question; No keeps them all.
  boxes.checklists = {{true, true}};
  boxes.answers = {idNo};
  Element("MIDeleteAll");
  EXPECT_EQ(TStored(db, n).data.ComponentCount(), 2);
}

TEST_F(ComponentMenuTest, AlignmentAndOrderRearrangeTheComponents) {
  const std::int32_t n = AddElementOf({ctText, ctText, ctText});
  Core().GoToElement(n);
  Core().SetElementMode(emDragging);
  ComponentCommandWindows().alignDialog = [](TAlignChoice& choice) {
    choice.horizontal = 1;  // left sides
    choice.width = 2;       // grow to the largest
    return true;
  };
  Element("MIAlignment");
  const std::int32_t first = Core().ComponentData().GetTextMember(1);
  const std::int32_t third = Core().ComponentData().GetTextMember(3);
  ComponentCommandWindows().orderEditor = [](const std::vector<TOrderRow>& rows, std::vector<int>& order) {
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].type, "Text");
    order = {3, 1, 2};
    return true;
  };
  Element("ComponentOrder1");
  TStored stored(db, n);
  ASSERT_EQ(stored.data.ComponentCount(), 3);
  EXPECT_EQ(stored.data.GetTextMember(1), third);
  EXPECT_EQ(stored.data.GetTextMember(2), first);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(GetComponentRect(stored.data, i).Left, 40) << i;
    EXPECT_EQ(GetComponentRect(stored.data, i).Width, 130) << i;
  }
  // A cancelled order editor changes nothing.
  ComponentCommandWindows().orderEditor = [](const std::vector<TOrderRow>&, std::vector<int>&) { return false; };
  Element("ComponentOrder1");
  EXPECT_EQ(TStored(db, n).data.GetTextMember(1), third);
}

// The order editor's rows are dragged into the new order; the editor opens where it was
// left the last time.
TEST_F(ComponentMenuTest, OrderEditorGivesTheDraggedOrderAndKeepsItsPlace) {
  InstallComponentCommandWindows();
  std::filesystem::create_directories(ProgramBinFolder());  // where the program's own settings go
  std::vector<TOrderRow> rows(3);
  for (int i = 0; i < 3; ++i) rows[i].component = i + 1;
  const auto open = [&](const std::function<void(QDialog&)>& act, std::vector<int>& order) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "OrderEditor");
      act(*dialog);
    });
    return ComponentCommandWindows().orderEditor(rows, order);
  };
  EXPECT_FALSE(HasSavedWindowPlacement("OrderEditor"));
  std::vector<int> order;
  QPoint left;
  ASSERT_TRUE(open(
      [&](QDialog& dialog) {
        auto* grid = dialog.findChild<QTableWidget*>("StringGrid1");
        // Every column shows whole at the first opening: the registered name needs no scrolling.
        EXPECT_TRUE(QTest::qWaitFor([&] {
          return grid->isVisible() && grid->horizontalHeader()->sectionSize(6) >= 100 &&
                 grid->horizontalHeader()->length() <= grid->viewport()->width();
        }, 5000)) << grid->horizontalHeader()->length() << " > " << grid->viewport()->width();
        grid->verticalHeader()->moveSection(0, 2);  // the first row dragged to the end
        EXPECT_EQ(grid->item(grid->verticalHeader()->logicalIndex(2), 0)->text(), "3");
        // The dragged row is selected, its number shown in bold: the table still fits and
        // does not scroll sideways.
        grid->selectRow(0);
        grid->scrollTo(grid->model()->index(0, 6));
        QCoreApplication::processEvents();
        EXPECT_LT(grid->horizontalHeader()->length(), grid->viewport()->width());
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        dialog.move(dialog.pos() + QPoint(31, 17));
        left = dialog.pos();
        dialog.findChild<QPushButton*>("OK")->click();
      },
      order));
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
  EXPECT_TRUE(HasSavedWindowPlacement("OrderEditor"));
  // Cancel gives no order; the editor came back where it was left.
  QPoint reopened;
  EXPECT_FALSE(open(
      [&](QDialog& dialog) {
        reopened = dialog.pos();
        dialog.findChild<QPushButton*>("Cancel")->click();
      },
      order));
  EXPECT_EQ(reopened, left);
}

// Tab in a rich text makes the next component current; the keys follow it: a component
// without a text control leaves no text with the focus, so nothing typed lands in a text.
TEST_F(ComponentMenuTest, AfterTabInARichTextNoOtherTextTakesTheTyping) {
  const std::int32_t n = AddElementOf({ctText, ctRTF, ctRect});
  Core().GoToElement(n);
  Core().SetElementMode(emEditing);
  Core().Components().SetCurrentComponent(2);
  Settle();
  auto* rich = qobject_cast<QTextEdit*>(form->ComponentWidget(2));
  ASSERT_NE(rich, nullptr);
  rich->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rich->hasFocus(); }, 2000));
  QTest::keyClicks(rich, "ab");
  QTest::keyClick(rich, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(Core().CurrentComponent(), 3);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClicks(focus, "c");
  Settle();
  EXPECT_EQ(rich->toPlainText().toStdString(), "ab");
  auto* memo = qobject_cast<QPlainTextEdit*>(AsQtControl(form->Components().Editor(1)->Memo())->Widget());
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText().toStdString(), "text 1");
}

// Ctrl+C and Ctrl+X in the editor of a text or a spell pad are the window's Copy and Cut:
// with nothing selected the whole text goes to the clipboard (and Cut deletes nothing);
// a selection cut is gone from the stored text as the key returns.
TEST_F(ComponentMenuTest, CopyAndCutKeysInAnEditorTakeTheWholeTextWithoutASelection) {
  const std::int32_t n = AddElementOf({ctText, ctSpell});
  Core().GoToElement(n);
  Core().SetElementMode(emEditing);
  Settle();
  const auto memo = [this](int c) {
    TComponentEditor* editor = form->Components().Editor(c);
    return editor ? qobject_cast<QPlainTextEdit*>(AsQtControl(editor->Memo())->Widget()) : nullptr;
  };
  ASSERT_NE(memo(1), nullptr);
  ASSERT_NE(memo(2), nullptr);
  memo(2)->setFocus();
  QTest::keyClicks(memo(2), "Kilo");
  QClipboard* clipboard = QGuiApplication::clipboard();
  const struct {
    int component;
    Qt::Key key;
    int selected;  // characters selected from the start
    const char* copied;
    const char* left;
  } rows[] = {{1, Qt::Key_C, 0, "text 1", "text 1"},
              {2, Qt::Key_C, 0, "Kilo", "Kilo"},
              {2, Qt::Key_X, 0, "Kilo", "Kilo"},
              {1, Qt::Key_X, 0, "text 1", "text 1"},
              {1, Qt::Key_C, 4, "text", "text 1"},
              {1, Qt::Key_X, 5, "text ", "1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.component << " " << row.key << " " << row.selected);
    QPlainTextEdit* edit = memo(row.component);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(row.selected, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    clipboard->setText(QStringLiteral("junk"));
    QTest::keyClick(edit, row.key, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toStdString(), row.copied);
    EXPECT_EQ(edit->toPlainText().toStdString(), row.left);
  }
  TComponentData stored(db);
  ASSERT_TRUE(stored.LoadElement(n));
  std::int32_t member = stored.GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(member), u"1");
  stored.DisposeComponents();
  clipboard->clear();
}

// The component whose menu pops up comes to the front of the components it overlaps.
TEST_F(ComponentMenuTest, TheComponentMenuRaisesItsComponent) {
  const std::int32_t n = AddElementOf({ctText, ctText});
  Core().GoToElement(n);
  Settle();
  QWidget* first = form->ComponentWidget(1);
  QWidget* second = form->ComponentWidget(2);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->parentWidget(), second->parentWidget());
  const auto order = [&](QWidget* w) { return w->parentWidget()->children().indexOf(w); };
  ASSERT_LT(order(first), order(second));
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  EXPECT_GT(order(first), order(second));
}

// A line taken into its editor for dragging stays above a component raised over it since
// its editor was made: the editor comes to the front, so the line can be pressed, moved and
// sized; given back, the line is drawn above that component again.
TEST_F(ComponentMenuTest, ALineInItsEditorStaysAboveTheComponentsItIsDrawnOver) {
  const std::int32_t n = AddElementOf({ctDownLine, ctText});
  Core().GoToElement(n);
  Settle();
  QWidget* line = form->ComponentWidget(1);
  QWidget* text = form->ComponentWidget(2);
  ASSERT_TRUE(line && text);
  const auto order = [](QWidget* w) { return w->parentWidget()->children().indexOf(w); };
  // The editor made once, then the text raised over the line.
  Core().SetComponentState(1, emDragging);
  Core().SetComponentState(1, 2);
  Core().Components().RaiseComponent(2);
  ASSERT_LT(order(line), order(text));
  Core().SetComponentState(1, emDragging);
  Settle();
  auto* editor = form->findChild<QFrame*>("ComponentEditor1");
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(line->parentWidget(), editor);
  ASSERT_EQ(editor->parentWidget(), text->parentWidget());
  EXPECT_GT(order(editor), order(text));
  Core().SetComponentState(1, 2);
  Settle();
  ASSERT_EQ(line->parentWidget(), text->parentWidget());
  EXPECT_GT(order(line), order(text));
}

// A component shown after a video, or raised by its menu or by a click, does not cover the
// video: the video's picture stays in view above it (the video's own menu still raises it).
TEST_F(ComponentMenuTest, ARaisedComponentLeavesAVideoInView) {
  const std::int32_t n = AddElementOf({ctVideo, ctText, ctImage});
  Core().GoToElement(n);
  Settle();
  QWidget* video = form->ComponentWidget(1);
  ASSERT_TRUE(video && form->ComponentWidget(2) && form->ComponentWidget(3));
  const auto order = [&](QWidget* w) { return w->parentWidget()->children().indexOf(w); };
  for (int k : {2, 3}) {
    SCOPED_TRACE(k);
    QWidget* other = form->ComponentWidget(k);
    ASSERT_EQ(other->parentWidget(), video->parentWidget());
    EXPECT_GT(order(video), order(other)) << "shown";
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(k));
    EXPECT_GT(order(video), order(other));
    Core().Components().RaiseComponent(k);
    EXPECT_GT(order(video), order(other));
  }
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  EXPECT_GT(order(video), order(form->ComponentWidget(2)));
}

// Before any remembered placement the order editor and the alignment dialog open in the
// middle of the screen, wherever the element window stands.
TEST_F(ComponentMenuTest, OrderEditorAndAlignmentDialogFirstOpenInTheMiddleOfTheScreen) {
  InstallComponentCommandWindows();
  std::filesystem::create_directories(ProgramBinFolder());
  form->setGeometry(0, 0, 320, 240);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const QPoint middle = form->screen()->availableGeometry().center();
  ASSERT_GT((form->geometry().center() - middle).manhattanLength(), 100);
  const std::function<bool()> openers[] = {
      [] {
        std::vector<TOrderRow> rows(2);
        rows[0].component = 1;
        rows[1].component = 2;
        std::vector<int> order;
        return ComponentCommandWindows().orderEditor(rows, order);
      },
      [] {
        TAlignChoice choice;
        return ComponentCommandWindows().alignDialog(choice);
      }};
  for (const auto& open : openers) {
    QPoint centre;
    QString name;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      name = dialog->objectName();
      centre = dialog->geometry().center();
      if (name == "OrderEditor") {
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
      }
      dialog->reject();
    });
    EXPECT_FALSE(open());
    EXPECT_LE((centre - middle).manhattanLength(), 4) << name.toStdString() << " at " << centre.x() << "," << centre.y();
  }
}

// Sent to the back, the edited component still lies above its selection shadow.
TEST_F(ComponentMenuTest, SendToBackKeepsTheComponentAboveItsShadow) {
  const std::int32_t n = AddElementOf({ctText, ctText});
  Core().GoToElement(n);
  Core().SetElementMode(emEditing);
  Core().Components().SetCurrentComponent(2);
  Settle();
  QWidget* shadow = form->PaintBox()->findChild<QWidget*>("Shadow", Qt::FindDirectChildrenOnly);
  ASSERT_NE(shadow, nullptr);
  ASSERT_TRUE(shadow->isVisible());
  auto* first = static_cast<TQtComponentEditor*>(Core().Components().Editor(1));
  auto* second = static_cast<TQtComponentEditor*>(Core().Components().Editor(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Component(2, "MISendToBack");
  const QObjectList& stack = form->PaintBox()->children();  // bottom first
  EXPECT_LT(stack.indexOf(shadow), stack.indexOf(second->Frame()));
  EXPECT_LT(stack.indexOf(second->Frame()), stack.indexOf(first->Frame())) << "behind the other component";
  EXPECT_TRUE(shadow->isVisible());
}

TEST_F(ComponentMenuTest, ClipBoxCarriesAComponentToAnotherElement) {
  const std::int32_t a = AddElementOf({ctText, ctEllipse});
  const std::int32_t b = AddElementOf({ctText});
  Core().GoToElement(a);
  Component(2, "MIMoveToCompClipBox");
  EXPECT_EQ(ComponentClipBox().component, 2);
  EXPECT_EQ(ComponentClipBox().element, a);
  // The item stays offered while the ClipBox is full, and then keeps what it holds.
  Component(1, "MIMoveToCompClipBox");
  EXPECT_EQ(ComponentClipBox().component, 2);
  EXPECT_EQ(ComponentClipBox().element, a);
  Core().GoToElement(b);
  Drop(kComponentClipBoxMime, QByteArray("1"), QPoint(200, 150));
  SaveShown();
  TStored stored(db, b);
  ASSERT_EQ(stored.data.ComponentCount(), 2);
  EXPECT_EQ(stored.data.GetComponentType(2), ctEllipse);
  EXPECT_EQ(GetComponentRect(stored.data, 2), (TComponentRect{200, 150, 120, 50}));
  // Deleting the held component empties the ClipBox.
  Core().GoToElement(a);
  boxes.answers = {idYes};
  Component(2, "MIDeleteComponent");
  EXPECT_EQ(ComponentClipBox().component, 0);
}

TEST_F(ComponentMenuTest, SaveFileWritesTheComponentsFileUnderItsOwnExtension) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  std::string proposed;
  std::vector<std::string> folders;
  std::vector<TFileKind> kinds;
  std::filesystem::create_directories(home.File("out"));
  CollectionOptions().pathText.clear();
  std::string answer = home.File("out/saved.doc");
  ComponentCommandWindows().chooseSaveFile = [&](const std::string& folder, const std::string& name, TFileKind kind) {
    proposed = name;
    folders.push_back(folder);
    kinds.push_back(kind);
    return answer;
  };
  Component(1, "MISaveFile");
  EXPECT_EQ(proposed, std::to_string(n) + "-1");
  EXPECT_EQ(test::ReadBytes(home.File("out/saved.txt")), "text 1");
  // An existing target is overwritten only after the question; the dialog starts in the
  // folder the last text went to, among all files.
  boxes.answers = {idNo};
  Core().ComponentData().SetTextMember(1, Texts().AddText(u"other"), false);
  Component(1, "MISaveFile");
  EXPECT_EQ(test::ReadBytes(home.File("out/saved.txt")), "text 1");
  EXPECT_EQ(folders, (std::vector<std::string>{db.CollectionPath(), home.File("out")}));
  EXPECT_EQ(kinds, (std::vector<TFileKind>{fkBinary, fkBinary}));
  EXPECT_EQ(CollectionOptions().pathText, home.File("out"));
}

// The link items carry their hints, which the status bar shows while the mouse is on
// them (the Insert HTML link items exist for every type and show for HTML texts only).
TEST_F(ComponentMenuTest, LinkItemsCarryTheirHints) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  const std::pair<const char*, const char*> hints[] = {
      {"MILinks", "Links to other elements, components or files"},
      {"MIHyperlinkNumber", "View or input the number of element to link from the component"},
      {"MIDeleteHyperlink", "Delete the hyperlink associated with the component"},
      {"MILinkExternal", "Connect an external file with a given component"},
      {"MIInsertHTMLLink", "Insert Quelvaron-specific links to HTML code"},
      {"MILinkToURL", "Insert a WWW URL into HTML source text"},
      {"MILinkToElementNo", "Link to an element with a given number"},
      {"LinkToHTMLFile", "Insert a link to another HTML file into HTML source text"},
  };
  for (const auto& [name, hint] : hints) {
    QAction* action = nullptr;
    if (auto* submenu = menu->findChild<QMenu*>(name))
      action = submenu->menuAction();
    else
      action = Item(*menu, name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->statusTip().toStdString(), hint) << name;
  }
  const std::pair<const char*, const char*> picking[] = {
      {"MIHyperlink", "Specify the component's hyperlink"},
      {"MIInsertElementLink", "Insert a link to another element into HTML source text"},
      {"MILinkToTextRegistry", "Insert a link to another registry text into HTML source text"},
      {"MIInsertRegistryScriptLink", "Insert a link to a Quelvaron script"},
  };
  for (const auto& [name, hint] : picking) {
    if (QAction* action = menu->findChild<QAction*>(name)) {
      EXPECT_EQ(action->statusTip().toStdString(), hint) << name;
    }
  }
  // The items stand in their order (those the program offers here).
  const std::pair<const char*, std::vector<std::string>> orders[] = {
      {"MILinks", {"MIHyperlink", "MIHyperlinkNumber", "MILinkExternal", "MIOpenHyperlinks", "MIDeleteHyperlink"}},
      {"MIInsertHTMLLink",
       {"MILinkToURL", "MIInsertElementLink", "MILinkToElementNo", "MILinkToTextRegistry", "LinkToHTMLFile",
        "MIInsertRegistryImage", "MIInsertRegistryScriptLink"}},
  };
  for (const auto& [submenuName, order] : orders) {
    auto* submenu = menu->findChild<QMenu*>(submenuName);
    ASSERT_NE(submenu, nullptr) << submenuName;
    std::vector<std::string> shown;
    for (QAction* action : submenu->actions())
      if (std::find(order.begin(), order.end(), action->objectName().toStdString()) != order.end())
        shown.push_back(action->objectName().toStdString());
    std::vector<std::string> expected;
    for (const std::string& name : order)
      if (std::find(shown.begin(), shown.end(), name) != shown.end()) expected.push_back(name);
    EXPECT_EQ(shown, expected) << submenuName;
    EXPECT_GE(shown.size(), 3u) << submenuName;
  }
}

// The Reference submenu's items with their keys, in their order: Title shows Alt+T, the
// key that marks a selected title in an edited HTML text.
TEST_F(ComponentMenuTest, ReferenceItemsShowTheirKeysInOrder) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  auto* reference = menu->findChild<QMenu*>("MIReference");
  ASSERT_NE(reference, nullptr);
  std::vector<std::string> shown;
  for (QAction* action : reference->actions())
    if (!action->isSeparator()) shown.push_back(action->text().toStdString());
  const std::string alt = QKeySequence(QStringLiteral("Alt+T")).toString(QKeySequence::NativeText).toStdString();
  const std::string altQ = QKeySequence(QStringLiteral("Alt+Q")).toString(QKeySequence::NativeText).toStdString();
  const std::string f3 = QKeySequence(QStringLiteral("Ctrl+Shift+F3")).toString(QKeySequence::NativeText).toStdString();
  const std::vector<std::string> expected = {
      "Select\t" + altQ, "Title\t" + alt,  "Author",          "Date",          "Source",         "E-mail",
      "Link",            "Copy Reference", "Show Reference\t" + f3, "Show Citation", "Insert Citation"};
  EXPECT_EQ(shown, expected);
}

// The component menu's Web search offers the component's text, trimmed of blanks and
// punctuation at its ends, for the search tools.
TEST_F(ComponentMenuTest, WebSearchOffersTheComponentsTextTrimmed) {
  const std::int32_t n = AddItem(u" +quantum, ", u"answer");
  Core().GoToElement(n);
  boxes.inputs = {"\x1b"};
  Component(1, "MIWebSearch");
  ASSERT_EQ(boxes.proposals.size(), 1u);
  EXPECT_EQ(boxes.proposals[0], "quantum");
}

// Each type's component menu offers only what applies to it: Transparent belongs to a
// Text label alone (the flag set on the others does not show), Plain text to the rich
// texts, the file of a text or a rich text can be viewed, and an image's menu hides
// Color and keeps the hit-area editor among its image commands.
TEST_F(ComponentMenuTest, EachTypesMenuShowsOnlyItsOwnTextAndImageItems) {
  const std::int32_t n = AddElementOf({ctText, ctRTF, ctSound, ctImage});
  Core().GoToElement(n);
  for (int k = 1; k <= 4; ++k) Core().ComponentData().SetTransparent(k, true);
  const struct {
    int component;
    bool transparent, plainText, viewFile;
  } rows[] = {{1, true, false, true}, {2, false, true, true}, {3, false, false, true}};
  for (const auto& row : rows) {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(row.component));
    SCOPED_TRACE(row.component);
    QAction* transparent = Item(*menu, "MITransparent");
    QAction* plain = Item(*menu, "MIPlainText");
    QAction* view = Item(*menu, "MIViewFile");
    ASSERT_TRUE(transparent && plain && view);
    EXPECT_EQ(transparent->isVisible(), row.transparent);
    EXPECT_EQ(transparent->isEnabled(), row.transparent);
    EXPECT_EQ(transparent->isChecked(), row.transparent);
    EXPECT_EQ(plain->isVisible(), row.plainText);
    EXPECT_EQ(view->isEnabled(), row.viewFile);
    EXPECT_TRUE(Item(*menu, "MICompColor")->isVisible());
  }
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(4));
  EXPECT_FALSE(Item(*menu, "MICompColor")->isVisible());
  EXPECT_FALSE(Item(*menu, "MIDefaultColor")->isVisible());
  auto* image = menu->findChild<QMenu*>(QStringLiteral("MIImage"));
  ASSERT_NE(image, nullptr);
  QAction* hitArea = Item(*menu, "MIEditHitArea");
  EXPECT_TRUE(image->actions().contains(hitArea));
  EXPECT_FALSE(menu->actions().contains(hitArea));
}

// Paste is offered where the clipboard holds what the component takes (a picture for an
// image, a text for the plain and rich texts, anything pasteable for the other types) and
// hands the clipboard to the element's paste, which sorts it by its format.
TEST_F(ComponentMenuTest, PasteIsOfferedByTheClipboardAndGoesToTheElementsPaste) {
  const std::int32_t n = AddElementOf({ctText, ctImage, ctRect, ctSpell, ctSound, ctRTF});
  Core().GoToElement(n);
  QClipboard* clipboard = QGuiApplication::clipboard();
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  enum TClip { kEmpty, kText, kPicture };
  const struct {
    int component;
    TClip clip;
    bool enabled;
  } rows[] = {{1, kText, true},    {1, kPicture, false}, {1, kEmpty, false}, {2, kPicture, true},
              {2, kText, false},   {3, kEmpty, false},   {3, kPicture, true}, {4, kText, true},
              {4, kPicture, false}, {5, kText, true},    {6, kText, true},    {6, kPicture, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.component << " clip " << row.clip);
    clipboard->clear();
    if (row.clip == kText) clipboard->setText(QStringLiteral("pasted"));
    if (row.clip == kPicture) clipboard->setImage(picture);
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(row.component));
    QAction* paste = Item(*menu, "MIPaste");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->isEnabled(), row.enabled);
  }
  int pastes = 0;
  auto saved = Core().Services().pasteFromClipboard;
  Core().Services().pasteFromClipboard = [&pastes] { ++pastes; };
  clipboard->setImage(picture);
  Component(2, "MIPaste");
  EXPECT_EQ(pastes, 1);
  Core().Services().pasteFromClipboard = saved;
  clipboard->clear();
}

// The File submenu edits the component's file (Ctrl+F9) where it views it, and Links >
// Registry member asks the registry window of the component's kind for a member, starting
// on the one the component has, and links the one accepted; Link font starts on the
// component's font.
TEST_F(ComponentMenuTest, EditFileAndRegistryMemberReachTheComponentsFileAndMember) {
  const std::int32_t n = AddElementOf({ctText, ctScript, ctSpell, ctBinary, ctRect});
  Core().GoToElement(n);
  const struct {
    int component;
    bool editFile, registryMember;
  } rows[] = {{1, true, true}, {2, true, true}, {3, false, true}, {4, false, true}, {5, false, false}};
  TTextCommandWindows saved = TextCommandWindows();
  std::vector<std::pair<std::uint8_t, std::int32_t>> requests;
  std::function<void(std::int32_t)> accept;
  TextCommandWindows().requestLinkedMember = [&](std::uint8_t kind, std::int32_t initial,
                                                 std::function<void(std::int32_t)> accepted) {
    requests.emplace_back(kind, initial);
    accept = std::move(accepted);
  };
  std::vector<int> scripts;
  TextCommandWindows().editScript = [&scripts](int c) { scripts.push_back(c); };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.component);
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(row.component));
    QAction* edit = Item(*menu, "MIEditFile");
    QAction* member = Item(*menu, "MILinkMember");
    ASSERT_TRUE(edit && member);
    EXPECT_EQ(edit->isEnabled(), row.editFile);
    EXPECT_EQ(member->isEnabled(), row.registryMember);
  }
  Component(2, "MIEditFile");
  EXPECT_EQ(scripts, std::vector<int>{2});
  const std::int32_t before = Core().ComponentData().GetComponentMember(1, rkText);
  Component(1, "MILinkMember");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (std::pair<std::uint8_t, std::int32_t>{rkText, before}));
  const std::int32_t other = Texts().AddText(u"linked text");
  ASSERT_TRUE(accept);
  accept(other);
  Settle();
  EXPECT_EQ(Core().ComponentData().GetComponentMember(1, rkText), other);
  EXPECT_EQ(Core().GetComponentText(1), u"linked text");
  // The font link starts on the component's font the same way.
  TFontRecord record;
  FontToRecord(CollectionOptions().questionFont, record);
  const std::int32_t font = CollectionFontRegistry()->AddFont(record, "own", false);
  ASSERT_GT(font, 0);
  Core().Components().LinkMemberToComponent(1, rkFont, font);
  ASSERT_EQ(Core().ComponentData().GetComponentMember(1, rkFont), font);
  Core().StoreCurrentComponent(1);
  LinkFontClick(Core());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], (std::pair<std::uint8_t, std::int32_t>{rkFont, font}));
  TextCommandWindows() = saved;
}

TEST_F(ComponentMenuTest, ImportFileMakesTheFilesTextTheComponentsText) {
  const std::int32_t n = AddElementOf({ctText, ctRect});
  Core().GoToElement(n);
  test::WriteBytes(home.File("capital.txt"), "Paris \xC3\xA9t\xC3\xA9");
  std::string answer = home.File("capital.txt");
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t type, const std::string&) {
    EXPECT_EQ(type, ctText);
    return answer;
  };
  ImportByKey(1);
  SaveShown();
  {
    TStored stored(db, n);
    std::int32_t member = stored.data.GetTextMember(1);
    EXPECT_EQ(Texts().GetMemberText(member), u"Paris \u00E9t\u00E9");
  }
  // Cancelled: nothing changes.
  const std::int32_t before = Core().ComponentData().GetTextMember(1);
  answer.clear();
  ImportByKey(1);
  EXPECT_EQ(Core().ComponentData().GetTextMember(1), before);
}

// An OLE component without an object has no member: its menu offers neither Rename member
// nor Delete registry link; one holding an object offers both.
TEST_F(ComponentMenuTest, AnEmptyOleComponentOffersNoMemberCommands) {
  const std::int32_t n = AddElementOf({ctOLE, ctOLE});
  const std::string file = home.File("sheet.ods");
  test::WriteBytes(file, "PK\x03\x04 a spreadsheet");
  Core().GoToElement(n);
  // Insert OLE object's way: the file imported into component 2.
  ComponentCommandWindows().chooseImportFile = [file](std::uint8_t, const std::string&) { return file; };
  ASSERT_GT(ImportFileIntoComponent(Core(), 2), 0) << boxes.LastText();
  Settle();
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(k));
    for (const char* name : {"MIRenameMember", "MIDeleteLink"}) {
      QAction* item = Item(*menu, name);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->isEnabled(), k == 2) << name;
    }
  }
}

// The component menu offers Import file for the types whose file it can take in place:
// pictures, sounds, videos, scripts, programs and rich texts; not for a plain text, a
// shape or an OLE object (whose file comes in through Insert OLE object). Every type but
// a line has its Links; every type but shapes and lines its Registry member; texts and
// pictures their Copy/Cut/Paste.
TEST_F(ComponentMenuTest, FileLinkMemberAndClipboardItemsAreOfferedByType) {
  int linked = 0;
  TTextCommandWindows saved = TextCommandWindows();
  TextCommandWindows().requestLinkedMember = [&](std::uint8_t, std::int32_t, std::function<void(std::int32_t)>) {
    ++linked;
  };
  const struct {
    std::uint8_t type;
    bool import, links, member, clipboard, filter;
  } rows[] = {{ctText, false, true, true, true, false},       {ctImage, true, true, true, true, false},
              {ctScript, true, true, true, false, false},     {ctBinary, true, true, true, false, false},
              {ctRTF, true, true, true, true, true},          {ctOLE, false, true, true, false, false},
              {ctRect, false, true, false, false, false},     {ctSpell, false, true, true, true, false},
              {ctDownLine, false, false, false, false, false}};
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      data.NewComponent(static_cast<int>(i) + 1, rows[i].type);
      SetComponentRect(data, static_cast<int>(i) + 1, 10, 10 + 30 * static_cast<int>(i), 100, 25);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  const auto shown = [](QAction* a) { return a != nullptr && a->isVisible(); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(int(rows[i].type));
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(static_cast<int>(i) + 1));
    EXPECT_EQ(shown(menu->findChild<QAction*>("MIImport")), rows[i].import);
    auto* links = menu->findChild<QMenu*>("MILinks");
    EXPECT_EQ(links != nullptr && shown(links->menuAction()), rows[i].links);
    EXPECT_EQ(shown(menu->findChild<QAction*>("MILinkMember")), rows[i].member);
    auto* clipboard = menu->findChild<QMenu*>("MIClipboard");
    EXPECT_EQ(clipboard != nullptr && shown(clipboard->menuAction()), rows[i].clipboard);
    auto* reading = menu->findChild<QMenu*>("MIReading");
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->title().toStdString(), "&Reading");
    EXPECT_EQ(reading->menuAction()->isEnabled(), rows[i].type == ctText || rows[i].type == ctRTF);
    QAction* deleteFile = menu->findChild<QAction*>("MIDeleteFile");
    ASSERT_NE(deleteFile, nullptr);
    EXPECT_EQ(deleteFile->isEnabled(), rows[i].type == ctScript || rows[i].type == ctBinary || rows[i].type == ctOLE);
    // Text > Convert > Filter cleans rich texts only.
    QAction* filter = menu->findChild<QAction*>("MIFilter");
    EXPECT_EQ(shown(filter) && filter->isEnabled(), rows[i].filter);
  }
  // The item asks for the member of the component it was opened on.
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(5));
  QAction* member = menu->findChild<QAction*>("MILinkMember");
  ASSERT_NE(member, nullptr);
  ASSERT_TRUE(member->isEnabled());
  member->trigger();
  EXPECT_EQ(linked, 1);
  EXPECT_EQ(Core().CurrentComponent(), 5);
  TextCommandWindows() = saved;
}

// Import file (Ctrl+Q) into a text component: the browser opens where the last text came
// from, and the file goes through the text registry's own checks: an empty file is
// refused, a large one only with the user's consent, and the folder of an imported file
// is where the next choice starts. After the import the user may delete the file.
TEST_F(ComponentMenuTest, ImportFileStartsInTheKindsFolderAndChecksTheFileAsTheRegistryDoes) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  std::filesystem::create_directories(home.File("texts"));
  std::filesystem::create_directories(home.File("notes"));
  CollectionOptions().pathText = home.File("texts");
  test::WriteBytes(home.File("texts/empty.txt"), "");
  test::WriteBytes(home.File("notes/large.txt"), std::string(200001, 'a'));
  test::WriteBytes(home.File("notes/capital.txt"), "Paris");
  test::TScriptedChooser chooser;
  std::vector<std::string> folders;
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t, const std::string& folder) {
    folders.push_back(folder);
    return ChooseExistingFile(folder, "*.*", fkText);
  };
  const std::int32_t before = Core().ComponentData().GetTextMember(1);
  chooser.files = {home.File("texts/empty.txt"), home.File("notes/large.txt"), home.File("notes/capital.txt")};
  ImportByKey(1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File is empty: " + home.File("texts/empty.txt")});
  boxes.answers = {idNo};  // the size warning
  ImportByKey(1);
  EXPECT_EQ(boxes.LastText().rfind("Warning! File size is ", 0), 0u) << boxes.LastText();
  EXPECT_EQ(Core().ComponentData().GetTextMember(1), before);
  // Imported, and deleted after No to leaving it where it is and Yes to the deletion.
  boxes.answers = {idNo, idYes};
  ImportByKey(1);
  std::int32_t member = Core().ComponentData().GetTextMember(1);
  EXPECT_NE(member, before);
  EXPECT_EQ(Texts().GetMemberText(member), u"Paris");
  const std::vector<std::string> asked = boxes.Texts();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[asked.size() - 2], "Leave the imported file in its original location?");
  EXPECT_EQ(asked.back(), "Do you want to delete this file:\r\n" + home.File("notes/capital.txt"));
  EXPECT_FALSE(std::filesystem::exists(home.File("notes/capital.txt")));
  ImportByKey(1);  // cancelled
  EXPECT_EQ(folders, (std::vector<std::string>{home.File("texts"), home.File("texts"), home.File("notes"),
                                               home.File("notes")}));
  EXPECT_EQ(chooser.requests.front().startFolder, home.File("texts"));
}

// Import file (Ctrl+Q) of a short RTF file into a rich text component: the document is
// taken as it is, and its size is warned about.
TEST_F(ComponentMenuTest, ImportingAShortRtfFileWarnsOfItsSize) {
  const std::int32_t n = AddElementOf({ctRTF});
  Core().GoToElement(n);
  std::filesystem::create_directories(home.File("notes"));
  const std::string tiny = "{\\rtf1 Tiny Basel}";
  test::WriteBytes(home.File("notes/tiny.rtf"), tiny);
  test::TScriptedChooser chooser;
  ComponentCommandWindows().chooseImportFile = [&](std::uint8_t, const std::string& folder) {
    return ChooseExistingFile(folder, "*.*", fkText);
  };
  chooser.files = {home.File("notes/tiny.rtf")};
  boxes.answers = {idYes};  // the file stays where it lies
  ImportByKey(1);
  const std::int32_t member = Core().ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(Texts().GetMemberFormat(member), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), member), tiny);
  const std::vector<std::string> shown = boxes.Texts();
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string& text) {
                            return text.rfind("Warning! RTF file is only 18 bytes long!\r\n", 0) == 0;
                          }),
            1)
      << ::testing::PrintToString(shown);
}

// A right click on a component opens its menu alone: the canvas under the component's
// control never hears it again (it would open the element menu over it).
TEST_F(ComponentMenuTest, RightClickOnAComponentOpensOnlyTheComponentMenu) {
  Settings().level = 3;  // the element menu is offered above Basic
  const struct {
    const char* what;
    std::uint8_t type;
    TElementMode mode;
  } rows[] = {
      {"an edited shape", ctEllipse, emEditing},
      {"a script button", ctScript, emPresentation},
      {"a program button", ctBinary, emPresentation},
      {"a spell pad", ctSpell, emPresentation},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::int32_t n = AddElementOf({row.type});
    Core().GoToElement(n);
    Core().SetElementMode(row.mode);
    Settle();
    QWidget* control = form->ComponentWidget(1);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    SendMouse(control, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    // The press is followed by the request for a context menu, which no control answers
    // with a menu of its own.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), control->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(control, &request);
    Settle();
    QStringList shown;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMenu*>(top) && top->isVisible()) shown << top->objectName();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMenu*>(top)) top->close();
    EXPECT_EQ(shown, QStringList{"ComponentMenu"});
  }
}

// The editor's state: a shape being dragged shows its brush in the shadow colour, in
// editing and presentation its own colour.
TEST_F(ComponentMenuTest, ADraggedShapeShowsTheShadowColour) {
  const std::int32_t n = AddElementOf({ctRect});
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.SetComponentColor(1, 0x0000FF);  // red
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Settle();
  const auto centre = [this] {
    QWidget* shape = form->ComponentWidget(1);
    EXPECT_NE(shape, nullptr);
    if (shape == nullptr) return std::pair{QColor(), QColor()};
    const QImage image = shape->grab().toImage();
    return std::pair{image.pixelColor(image.width() / 2, image.height() / 2), shape->palette().color(QPalette::Dark)};
  };
  // Colours within the rounding of the grabbed picture.
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
  };
  Core().SetElementMode(emDragging);
  Settle();
  const auto [dragged, shadow] = centre();
  EXPECT_TRUE(near(dragged, shadow)) << dragged.name().toStdString() << " " << shadow.name().toStdString();
  Core().SetElementMode(emEditing);
  Settle();
  const auto [edited, shadowAgain] = centre();
  EXPECT_FALSE(near(edited, shadowAgain)) << edited.name().toStdString();
  EXPECT_TRUE(near(edited, QColor(255, 0, 0))) << edited.name().toStdString();
}

TEST(AlignRectangles, FollowTheRulesOfEachChoice) {
  struct TCase {
    const char* what;
    std::vector<TComponentRect> in;
    TAlignChoice choice;
    std::vector<TComponentRect> out;
  };
  const TCase cases[] = {
      {"space with one does nothing", {{5, 5, 10, 10}}, {4, 4, 0, 0}, {{5, 5, 10, 10}}},
      {"space with two keeps the outer edges",
       {{10, 0, 20, 10}, {100, 0, 30, 10}},
       {4, 0, 0, 0},
       {{10, 0, 20, 10}, {100, 0, 30, 10}}},
      {"space three equally",
       {{0, 0, 10, 10}, {15, 0, 10, 10}, {90, 0, 10, 10}},
       {4, 0, 0, 0},
       {{0, 0, 10, 10}, {45, 0, 10, 10}, {90, 0, 10, 10}}},
      {"shrink when all are wider than the window does nothing",
       {{0, 0, 900, 10}, {0, 0, 950, 10}},
       {0, 0, 1, 0},
       {{0, 0, 900, 10}, {0, 0, 950, 10}}},
      {"right sides", {{0, 0, 10, 10}, {50, 0, 20, 10}}, {3, 0, 0, 0}, {{60, 0, 10, 10}, {50, 0, 20, 10}}},
      {"centre in window uses the window's width and the paint box's height",
       {{0, 0, 100, 40}},
       {5, 5, 0, 0},
       {{350, 280, 100, 40}}},
      {"vertical centres, halves to even", {{0, 0, 10, 10}, {0, 11, 10, 10}}, {0, 2, 0, 0}, {{0, 5, 10, 10}, {0, 5, 10, 10}}},
  };
  for (const TCase& c : cases) {
    std::vector<TComponentRect> rects = c.in;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < rects.size(); ++i) numbers.push_back(static_cast<int>(i) + 1);
    AlignRectangles(rects, numbers, c.choice, 800, 700, 600);
    EXPECT_EQ(rects, c.out) << c.what;
  }
}

}  // namespace
}  // namespace qv
