// The HTML view's editing commands, selection, search highlights and keys on a real HTML
// component, checked in the file its save writes.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <QtTest/QtTest>
#include <csignal>
#include <utility>
#include <gtest/gtest.h>

#include "collection/filespace.h"
#include "element_window/component_windows.h"
#include "collection/collection_options.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "registries/component_geometry.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "support/recording_desktop.h"

namespace qv::test {
namespace {

class HtmlView : public HtmlViewFixture {
 public:
  // The file of component 1's text after the element is saved (or as it stands).
  std::string SavedQuestion(std::int32_t n, bool save = true) {
    if (save) Core().SaveElement();
    TComponentData own(db), templ(db), saved(db);
    db.MergeComponentData(n, own, templ, saved);
    std::string file;
    if (std::int32_t member = saved.GetTextMember(1); member > 0 && Texts().GetMemberFormat(member) == mfHtml)
      file = ReadTextFile(GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary));
    own.DisposeComponents();
    templ.DisposeComponents();
    saved.DisposeComponents();
    return file;
  }
};

TEST_F(HtmlView, EditingCommandsSelectionAndHighlightsReachTheSavedFile) {
  const std::int32_t n = NewItemWithQuestion("alpha beta gamma");
  TQtHtmlControl* view = View(1);
  // Selection positions count the characters of the document's text.
  view->SetHtmlSelection(6, 4);
  int start = -1, length = -1;
  ASSERT_TRUE(view->HtmlSelection(start, length));
  EXPECT_EQ(start, 6);
  EXPECT_EQ(length, 4);
  view->HtmlCommand(THtmlCommand::Superscript);
  view->SetHtmlSelection(0, 5);
  view->HtmlCommand(THtmlCommand::Subscript);
  view->SetHtmlSelection(11, 5);
  view->HtmlCommand(THtmlCommand::PasteHtml, u"<b>bold</b>");
  view->HtmlCommand(THtmlCommand::Bullets);
  // A search highlight marks the text in the view, never in the file.
  ASSERT_TRUE(view->HighlightHtmlText(u"ALPHA", false));
  EXPECT_TRUE(view->HtmlText(false).find("SearchHighlight") != std::string::npos);
  EXPECT_FALSE(view->HtmlContentPasted());
  const std::string file = SavedQuestion(n);
  EXPECT_NE(file.find("<sub>alpha</sub>"), std::string::npos) << file;
  EXPECT_NE(file.find("<sup>beta</sup>"), std::string::npos) << file;
  EXPECT_NE(file.find("<b>bold</b>"), std::string::npos) << file;
  EXPECT_NE(file.find("<li>"), std::string::npos) << file;
  EXPECT_EQ(file.find("gamma"), std::string::npos) << file;
  EXPECT_EQ(file.find("SearchHighlight"), std::string::npos) << file;
  EXPECT_EQ(file.find("EndHighlight"), std::string::npos) << file;
  // The highlights come out of the view too.
  EXPECT_TRUE(view->RemoveHtmlHighlights());
  EXPECT_EQ(view->HtmlText(false).find("SearchHighlight"), std::string::npos);

  // Undo takes back the last command; Delete marks the text pasted into, so that its
  // save filters scripts out.
  view->HtmlCommand(THtmlCommand::Undo);
  view->SetHtmlSelection(0, 0);
  view->HtmlCommand(THtmlCommand::PasteHtml, u"<i>x</i><script>alert(1)</script>");
  view->SetHtmlSelection(0, 1);
  view->HtmlCommand(THtmlCommand::Delete);
  EXPECT_TRUE(view->HtmlContentPasted());
  const std::string filtered = SavedQuestion(n);
  ASSERT_FALSE(filtered.empty());
  EXPECT_EQ(filtered.find("<script"), std::string::npos) << filtered;
  // Where the caret stands after an undo is the engine's affair (the paste may land at
  // either end): the one character deleted leaves the rest of the text.
  EXPECT_NE(filtered.find("<sup>beta</sup>"), std::string::npos) << filtered;
}

// A component type dropped on an HTML view starts drawing at the drop point on the
// canvas, as a drop beside it: the view does not take the drag for its document; a click
// on the view ends the drawing there.
TEST_F(HtmlView, ATypeDroppedOnTheViewStartsDrawingThere) {
  NewItemWithQuestion(QStringLiteral("Dropped on"));
  QWidget* box = form->PaintBox();
  QWidget* control = form->ComponentWidget(1);
  ASSERT_NE(control, nullptr);
  const QPoint onBox = control->mapTo(box, QPoint(10, 10));
  // The widget a drag is handed to: the deepest under the point that takes drops.
  QWidget* target = box->childAt(onBox);
  while (target != nullptr && !target->acceptDrops()) target = target->parentWidget();
  ASSERT_TRUE(target != nullptr && target != box);
  const QPoint at = target->mapFrom(box, onBox);
  QMimeData mime;
  mime.setData(kComponentTypeMime, QByteArray(1, static_cast<char>(ctRect)));
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  ASSERT_TRUE(Core().Components().DrawingMode());
  // The click that ends the drawing lands on the view itself, where the drop was.
  QWidget* clicked = box->childAt(onBox + QPoint(40, 30));
  ASSERT_TRUE(clicked != nullptr && clicked != box);
  const QPoint end = clicked->mapFrom(box, onBox + QPoint(40, 30));
  SendMouse(clicked, QEvent::MouseButtonPress, end, Qt::LeftButton, Qt::LeftButton);
  SendMouse(clicked, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
  Settle();
  EXPECT_FALSE(Core().Components().DrawingMode());
  const int last = Core().ComponentData().ComponentCount();
  EXPECT_EQ(Core().ComponentData().GetComponentType(last), ctRect);
  EXPECT_EQ(GetComponentRect(Core().ComponentData(), last), (TComponentRect{onBox.x(), onBox.y(), 40, 30}));
}

TEST_F(HtmlView, KeysOfAnEditedView) {
  NewItemWithQuestion("one two");
  TQtHtmlControl* view = View(1);
  // Enter without a selection is a line break in the text.
  view->SetModified(false);
  view->SetHtmlSelection(7, 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HtmlText(false).find("<br>") != std::string::npos ||
                                         view->HtmlText(false).find("<div>") != std::string::npos; }, 20000));
  EXPECT_TRUE(view->IsModified());
  EXPECT_TRUE(view->HtmlEditing());
  // Shift+Insert with a picture alone on the clipboard: the element window pastes it.
  int pasted = 0;
  Core().Services().pasteFromClipboard = [&] { ++pasted; };
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QApplication::clipboard()->setImage(picture);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(pasted, 1);
  EXPECT_FALSE(view->HtmlContentPasted());
  // With text on the clipboard the engine pastes, and the text counts as pasted into.
  QApplication::clipboard()->setText(QStringLiteral("three"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pasted, 1);
  EXPECT_TRUE(view->HtmlContentPasted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"three") != std::u16string::npos; }, 20000));
  // Enter with text selected ends the editing.
  view->SetHtmlSelection(0, 3);
  ASSERT_TRUE(view->HtmlHasSelection());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Settle();
  EXPECT_FALSE(view->HtmlEditing());
  EXPECT_NE(Plain(1).find(u"one"), std::u16string::npos) << "Enter replaced the selection";
}

TEST_F(HtmlView, KeysOfAnEditedViewReachTheMainFormsCommands) {
  NewItemWithQuestion("one two");
  TQtHtmlControl* view = View(1);
  ASSERT_TRUE(view->HtmlEditing());
  std::vector<TMainFormCommand> run;
  Core().Services().mainCommand = [&](TMainFormCommand command) { run.push_back(command); };
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}};
  for (const auto& [key, modifiers] : keys) QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  Settle();
  EXPECT_EQ(run, (std::vector<TMainFormCommand>{TMainFormCommand::FindTexts, TMainFormCommand::FindElements,
                                               TMainFormCommand::Mercy}));
  EXPECT_TRUE(view->HtmlEditing());
  // Ctrl+O shows the element before the collection is reopened.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(run.back(), TMainFormCommand::ReopenCollection);
  EXPECT_EQ(Core().ElementMode(), 2);
}

// The widget of the view that takes the mouse and the keys.
QWidget* Input(TQtHtmlControl* view) { return view->View()->focusProxy() ? view->View()->focusProxy() : view->View(); }

// While an edited text has the focus, Enter is the text's: the learning bar has no default
// button until the editing ends.
TEST_F(HtmlView, AnEditedViewWithTheFocusTakesTheDefaultButtonAway) {
  NewItemWithQuestion("one");
  auto* learn = qobject_cast<QPushButton*>(form->Button(TElWindButton::Learn));
  ASSERT_NE(learn, nullptr);
  EXPECT_FALSE(learn->isDefault());
  Core().SetElementMode(emPresentation);
  Settle();
  EXPECT_TRUE(learn->isDefault());
}

// A click in a shown text (no editing on click) leaves the focus in the view, where the
// keys select and scroll, not on the learning bar's button; Ctrl+click in an edited text
// only places the caret: nothing is opened and the text stays edited.
TEST_F(HtmlView, ClicksKeepTheFocusInTheViewAndCtrlClickInAnEditedViewOpensNothing) {
  const bool editOnClick = CollectionOptions().editOnClick;
  CollectionOptions().editOnClick = false;
  test::TRecordingDesktop desktop;
  NewItemWithQuestion("one two");
  TQtHtmlControl* view = View(1);
  QTest::mouseClick(Input(view), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 12));
  Settle();
  EXPECT_TRUE(view->HtmlEditing());
  EXPECT_TRUE(desktop.documents.empty() && desktop.programs.empty())
      << (desktop.documents.empty() ? desktop.programs.front() : desktop.documents.front());
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"x") != std::u16string::npos; }, 20000));

  Core().SetElementMode(emPresentation);
  Settle();
  ASSERT_FALSE(view->HtmlEditing());
  QTest::mouseClick(Input(view), Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
  EXPECT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, 20000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->HtmlHasSelection(); }, 20000));
  CollectionOptions().editOnClick = editOnClick;
}

// The middle of the letter at `offset` of the first `word` in the view's text, in the
// view's coordinates; a null point when the word is not there.
QPoint LetterPoint(TQtHtmlControl* view, const QString& word, int offset) {
  const QVariantList at =
      view->RunScript(QStringLiteral("(function () { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                                     " while (w.nextNode()) { var i = w.currentNode.data.indexOf('%1'); if (i < 0) continue;"
                                     "  var r = document.createRange(); r.setStart(w.currentNode, i + %2);"
                                     "  r.setEnd(w.currentNode, i + %2 + 1); var b = r.getBoundingClientRect();"
                                     "  return [b.left + b.width / 2, b.top + b.height / 2]; }"
                                     " return []; })()")
                          .arg(word)
                          .arg(offset))
          .toList();
  return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint();
}

// A click into a shown text that starts its editing puts the caret at the click, wherever
// the engine's own press lands meanwhile: what is typed next goes there, not to the end.
TEST_F(HtmlView, AClickThatStartsEditingPutsTheCaretAtTheClick) {
  ASSERT_TRUE(CollectionOptions().editOnClick);
  NewItemWithQuestion("alpha beta gamma delta epsilon zeta");
  TQtHtmlControl* view = View(1);
  for (int round = 0; round < 5; ++round) {
    Core().SetElementMode(emPresentation);
    Settle();
    ASSERT_FALSE(view->HtmlEditing());
    // The middle of the "t" of "beta".
    const QPoint at = LetterPoint(view, "beta", 2);
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(Input(view), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->HtmlEditing() && FocusIn(1); }, 20000)) << round;
    QTest::keyClicks(QApplication::focusWidget(), "Q");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Q") != std::u16string::npos; }, 20000)) << round;
    const std::u16string text = Plain(1);
    const std::size_t q = text.find(u"Q");
    EXPECT_TRUE(q == 8 || q == 9) << round << ": " << WideToUtf8(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Q") == std::u16string::npos; }, 20000)) << round;
  }
}

// Enter over a selection ends the component's editing as the window sees it too (what was
// typed is stored): the next click starts editing again, with the caret at the click, and
// what is typed goes there, letters as well as digits.
TEST_F(HtmlView, EnterOverASelectionEndsEditingSoTheNextClickTypesAtTheClick) {
  ASSERT_TRUE(CollectionOptions().editOnClick);
  const std::int32_t element = NewItemWithQuestion("alpha beta gamma delta epsilon zeta");
  TQtHtmlControl* view = View(1);
  // Nothing to learn: the Learn that Enter presses leaves the element as it is.
  db.CutDrills();
  Core().SetElementMode(emPresentation);
  Settle();
  QTest::mouseClick(Input(view), Qt::LeftButton, Qt::NoModifier, LetterPoint(view, "beta", 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HtmlEditing() && FocusIn(1); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "W");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"W") != std::u16string::npos; }, 20000));
  view->SetHtmlSelection(0, 3);
  ASSERT_TRUE(view->HtmlHasSelection());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Settle();
  EXPECT_NE(boxes.LastText().find("Nothing"), std::string::npos) << boxes.LastText();
  EXPECT_FALSE(view->HtmlEditing());
  EXPECT_NE(Core().ComponentData().GetDisplayState(1), emEditing);
  ASSERT_EQ(Core().DisplayedElement(), element);
  const std::string stored = SavedQuestion(element, false);
  EXPECT_TRUE(stored.find("beWta") != std::string::npos || stored.find("betWa") != std::string::npos)
      << "what was typed is stored: " << stored;

  // The middle of the "l" of "delta".
  QTest::mouseClick(Input(view), Qt::LeftButton, Qt::NoModifier, LetterPoint(view, "delta", 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HtmlEditing() && FocusIn(1); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "x4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"4") != std::u16string::npos; }, 20000));
  const std::u16string text = Plain(1);
  EXPECT_TRUE(text.find(u"dex4lta") != std::u16string::npos || text.find(u"delx4ta") != std::u16string::npos)
      << WideToUtf8(text);
}

// A right click gives the component menu in full access, else the engine's own menu with
// only what neither opens a window nor saves or shows the page's source.
TEST_F(HtmlView, ARightClickShowsTheComponentMenuOrTheEnginesSafeMenu) {
  NewItemWithQuestion("one two");
  TQtHtmlControl* view = View(1);
  Core().SetElementMode(emPresentation);
  Settle();
  const TAccessMode access = AccessMode();
  for (TAccessMode mode : {amFull, amRead}) {
    SetAccessMode(mode);
    QTest::mouseClick(Input(view), Qt::RightButton, Qt::NoModifier, QPoint(20, 12));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000)) << int(mode);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    if (mode == amFull) {
      EXPECT_EQ(menu->objectName(), QStringLiteral("ComponentMenu"));
    } else {
      const QAction* safe[] = {view->View()->pageAction(QWebEnginePage::Copy),
                               view->View()->pageAction(QWebEnginePage::SelectAll)};
      for (QAction* action : menu->actions())
        EXPECT_TRUE(action->isSeparator() || std::find(std::begin(safe), std::end(safe), action) != std::end(safe))
            << action->text().toStdString();
      EXPECT_TRUE(menu->actions().contains(view->View()->pageAction(QWebEnginePage::SelectAll)));
    }
    menu->close();
    Settle();
  }
  SetAccessMode(access);
}

// "Browser menu" hands the view's next right click, and only that one, to the engine's menu.
TEST_F(HtmlView, TheBrowserMenuItemGivesTheNextRightClickTheEnginesMenu) {
  NewItemWithQuestion("one two");
  TQtHtmlControl* view = View(1);
  Core().SetElementMode(emPresentation);
  Settle();
  {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    QAction* item = menu->findChild<QAction*>(QStringLiteral("MIBrowserMenu"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    item->trigger();
  }
  for (const bool engines : {true, false}) {
    QTest::mouseClick(Input(view), Qt::RightButton, Qt::NoModifier, QPoint(20, 12));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000)) << engines;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName() == QStringLiteral("ComponentMenu"), !engines);
    EXPECT_EQ(menu->actions().contains(view->View()->pageAction(QWebEnginePage::SelectAll)), engines);
    menu->close();
    Settle();
  }
}

// When the engine's process that draws an edited text ends, the text typed before is shown
// again from the copy the view kept and is stored when the element is left, with one
// message; a process that ends again at once leaves the view without an engine, and its
// copy is stored all the same. A process that ends before any copy was kept shows the text
// as last stored again (not the one first loaded), which stays as it is. A process that
// ends again soon after the text was shown again is told of too, after the first message
// (also when it ends while that message is open), and a view left without an engine says
// so instead of showing what its process drew last (without a copy it has nothing to
// store), as does one whose text nothing was kept of and whose file is gone. A text shown again is laid out as before (its status border as high). Nothing
// asks the ended page again (no failed saves).
TEST_F(HtmlView, AnEndedEngineProcessKeepsTheTypedTextAndSaysSoOnce) {
  // A new process of the engine starts and loads the document: on a busy machine, with
  // other engines starting beside it, that can take well over the usual wait.
  constexpr int kEngineWaitMs = 90000;
  struct TCase {
    bool endsAgain;
    bool beforeCopy;
    bool againWhenShown;  // the second end comes once the text is shown again
    bool whileTold;       // ... while the message on the first end is open
    bool fileMoved;       // the text was loaded from a file that is gone when the engine ends
  };
  for (const TCase c : {TCase{false, false, false, false, false}, TCase{true, false, false, false, false},
                        TCase{false, true, false, false, false}, TCase{true, false, true, false, false},
                        TCase{true, false, true, true, false}, TCase{false, false, false, false, true},
                        TCase{true, true, false, false, false}, TCase{false, true, false, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.endsAgain << c.beforeCopy << c.againWhenShown << c.whileTold << c.fileMoved);
    const std::int32_t n = NewItemWithQuestion("one");
    TQtHtmlControl* view = View(1);
    // The text cannot be shown again: its engine ends again, or nothing of it was kept and
    // its file is gone.
    const bool notShown = c.endsAgain || (c.beforeCopy && c.fileMoved);
    if (c.beforeCopy) {
      ASSERT_NE(SavedQuestion(n).find("one"), std::string::npos);
    }
    const std::string moved = home.File("moved.htm");
    if (c.fileMoved) {
      WriteBytes(moved, "<html><body>one</body></html>");
      view->LoadHtmlFile(moved);
      ASSERT_TRUE(view->WaitForHtmlEditable());
      view->View()->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return FocusIn(1); }, kEngineWaitMs));
      view->SetHtmlSelection(3, 0);
    }
    const auto bodyHeight = [&] { return view->RunScript("document.body.getBoundingClientRect().height").toDouble(); };
    const double height = bodyHeight();
    ASSERT_GT(height, 0);
    QTest::keyClicks(QApplication::focusWidget(), " two");
    if (!c.beforeCopy) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->KeptText().find(u"one two") != std::u16string::npos; }, kEngineWaitMs));
    }
    if (c.fileMoved) {
      ASSERT_TRUE(QFile::remove(QString::fromStdString(moved)));
    }
    const std::size_t before = boxes.shown.size();
    const qint64 engine = view->View()->page()->renderProcessPid();
    ASSERT_GT(engine, 0);
    // The user leaves the first message open, and meanwhile the process that shows the text
    // again ends: the message on that end waits until the first one is closed.
    bool hooked = false, nested = false;
    boxes.onInformation = [&] {
      if (!c.whileTold || std::exchange(hooked, true)) return;
      const std::size_t open = boxes.shown.size();
      EXPECT_NE(Plain(1).find(u"one two"), std::u16string::npos);
      ::kill(static_cast<pid_t>(view->View()->page()->renderProcessPid()), SIGKILL);
      EXPECT_TRUE(QTest::qWaitFor([&] { return view->EngineGone(); }, kEngineWaitMs));
      QCoreApplication::processEvents();
      nested = boxes.shown.size() != open;
    };
    ::kill(static_cast<pid_t>(engine), SIGKILL);
    if (c.againWhenShown && !c.whileTold) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"one two") != std::u16string::npos; }, kEngineWaitMs));
    }
    if (c.againWhenShown) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > before; }, kEngineWaitMs));
    }
    if (c.endsAgain && !c.whileTold) {
      // The process started to show the text again ends too.
      qint64 next = 0;
      ASSERT_TRUE(QTest::qWaitFor([&] {
        next = view->View()->page()->renderProcessPid();
        return next > 0 && next != engine;
      }, kEngineWaitMs));
      ::kill(static_cast<pid_t>(next), SIGKILL);
    }
    if (c.endsAgain) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->EngineGone(); }, kEngineWaitMs));
    } else if (!notShown) {
      const std::u16string shown = c.beforeCopy ? u"one" : u"one two";
      ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(shown) != std::u16string::npos; }, kEngineWaitMs));
      EXPECT_EQ(bodyHeight(), height);
    }
    const std::size_t told = before + (c.againWhenShown ? 2 : 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() >= told; }, kEngineWaitMs));
    if (notShown) {
      const QWidget* notice = view->View()->findChild<QWidget*>(QStringLiteral("EngineGoneNotice"));
      EXPECT_TRUE(notice && notice->isVisible() && notice->geometry() == view->View()->rect());
    }
    if (c.beforeCopy) {
      EXPECT_FALSE(view->IsModified());
      EXPECT_EQ(Plain(1).find(u"two"), std::u16string::npos);
      EXPECT_NE(boxes.shown.back().text.find("as it was last stored"), std::string::npos) << boxes.LastText();
      if (notShown) {
        // A view without an engine and without a copy has nothing to store: a paste into
        // it changes nothing, and leaving it leaves the text as stored, without a fault.
        QTest::keyClick(Input(view), Qt::Key_V, Qt::ControlModifier);
        EXPECT_FALSE(view->IsModified());
      } else {
        // What is typed now goes into the text as stored.
        ASSERT_TRUE(view->WaitForHtmlEditable());
        QTest::keyClicks(QApplication::focusWidget(), "qq");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"qq") != std::u16string::npos; }, kEngineWaitMs));
      }
      const std::string saved = SavedQuestion(n);
      EXPECT_NE(saved.find("one"), std::string::npos) << saved;
      EXPECT_EQ(saved.find("two"), std::string::npos) << saved;
    } else {
      EXPECT_TRUE(view->IsModified());
      EXPECT_NE(SavedQuestion(n).find("one two"), std::string::npos);
    }
    boxes.onInformation = nullptr;
    EXPECT_FALSE(nested);
    ASSERT_EQ(boxes.shown.size(), told) << boxes.LastText();
    EXPECT_NE(boxes.shown.back().text.find("HTML engine stopped"), std::string::npos) << boxes.LastText();
    if (c.againWhenShown) {
      EXPECT_NE(boxes.shown[before].text.find("shown again as it was kept"), std::string::npos) << boxes.shown[before].text;
    }
    if (c.endsAgain) {
      EXPECT_NE(boxes.shown.back().text.find("could not be started again"), std::string::npos) << boxes.LastText();
    }
  }
}

TEST_F(HtmlView, ALinkIsFollowedOnlyWhenShownAndEscTakesTheViewBack) {
  NewItemWithQuestion("x");
  TQtHtmlControl* view = View(1);
  WriteBytes(home.File("second.htm"), "<html><body>Second page</body></html>");
  const std::string first = home.File("first.htm");
  WriteBytes(first, "<html><body><a href=\"second.htm\">Go</a> first</body></html>");
  view->LoadHtmlFile(first);
  ASSERT_TRUE(view->WaitForDocument());
  // While edited, a click on a link places the caret: it is not followed.
  ASSERT_TRUE(view->HtmlEditing());
  EXPECT_FALSE(view->FollowLink());
  EXPECT_FALSE(view->Navigated());
  // Shown only, the link is followed; Esc takes the view back first.
  view->SetHtmlEditing(false);
  ASSERT_TRUE(view->FollowLink());
  view->View()->load(QUrl::fromLocalFile(QString::fromStdString(home.File("second.htm"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Second page") != std::u16string::npos; }, 20000));
  EXPECT_TRUE(view->Navigated());
  Core().ExecuteEscProcedure();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"first") != std::u16string::npos; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Navigated(); }, 20000));
}

// A view that followed a link it cannot go back from (its history holds only the page it
// went to) shows its own text again at Esc's last step, once nothing else is left to end.
TEST_F(HtmlView, EscReloadsAViewThatFollowedALinkItCannotGoBackFrom) {
  NewItemWithQuestion("own text");
  TQtHtmlControl* view = View(1);
  Core().SetElementMode(emPresentation);
  Settle();
  ASSERT_FALSE(view->HtmlEditing());
  WriteBytes(home.File("away.htm"), "<html><body>Away page</body></html>");
  ASSERT_TRUE(view->FollowLink());
  view->View()->load(QUrl::fromLocalFile(QString::fromStdString(home.File("away.htm"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"Away page") != std::u16string::npos; }, 20000));
  view->View()->history()->clear();
  ASSERT_FALSE(view->View()->history()->canGoBack());
  ASSERT_TRUE(view->Navigated());
  Core().StoreCurrentComponent(1);
  Core().ExecuteEscProcedure();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Plain(1).find(u"own text") != std::u16string::npos; }, 20000))
      << QString::fromStdU16String(Plain(1)).toStdString();
  EXPECT_FALSE(view->Navigated());
}

}  // namespace
}  // namespace qv::test
