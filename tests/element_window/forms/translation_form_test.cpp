// The element window on the screen: the spell pad's answer shown under the pad, the
// navigation bar's translation switch, Translate all on its key, the translation editor
// opened by Ctrl+click and saved when it hides, Copy transcription's key, and a shown rich
// text handing the focus on.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "element_window/component_windows.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/forms/translation_dialog.h"
#include "element_window/translation.h"
#include "foundation/access_mode.h"
#include "registries/registry_kinds.h"
#include "support/forms/overflow_probe.h"

namespace qv::test {
namespace {

class TranslationForm : public ElementWindowFormTest {
 public:
  // An item with one component of the type at (20, 20), 300 by 40 unless said, holding the
  // text.
  std::int32_t AddPlaced(std::uint8_t type, const std::u16string& text, int width = 300, int height = 40) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, type);
    data.SetTextMember(1, Texts().AddText(text), false);
    SetComponentRect(data, 1, 20, 20, width, height);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
};

TEST_F(TranslationForm, TheSpellPadsAnswerShowsUnderThePad) {
  Core().GoToElement(AddPlaced(ctSpell, u"Paris"));
  Settle();
  auto* pad = qobject_cast<QLineEdit*>(form->ComponentWidget(1));
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->isVisible());
  pad->setFocus();
  QTest::keyClicks(pad, "paris");
  QTest::keyClick(pad, Qt::Key_Return);
  Settle();
  auto* result = form->findChild<QPlainTextEdit*>("SpellResult");
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->isVisible());
  EXPECT_EQ(result->toPlainText(), "Paris");
  EXPECT_EQ(result->parentWidget(), pad->parentWidget());
  EXPECT_EQ(result->y(), pad->y() + pad->height() + 1);
  EXPECT_GT(result->x(), pad->x());
  EXPECT_EQ(result->width(), pad->width());
  // A second Enter hides it.
  QTest::keyClick(pad, Qt::Key_Return);
  Settle();
  EXPECT_FALSE(result->isVisible());
}

// A pad at the foot of the visible part: the answer shown under it reaches below, and the
// window's scroll bar appears with it and goes when it is hidden again.
TEST_F(TranslationForm, TheScrollBarFollowsTheSpellPadsAnswer) {
  Core().GoToElement(AddPlaced(ctSpell, u"Paris"));
  Settle();
  auto* pad = qobject_cast<QLineEdit*>(form->ComponentWidget(1));
  ASSERT_NE(pad, nullptr);
  QScrollArea* box = form->ScrollBox();
  // The pad's place is its component's: a pad only moved on the screen goes back there
  // as soon as the scroll box's client area changes.
  SetComponentRect(Core().ComponentData(), 1, pad->x(), box->viewport()->height() - pad->height() - 2, pad->width(),
                   pad->height());
  form->Components().PlaceControl(1);
  form->FitPaintBox();
  ASSERT_GT(pad->y(), box->viewport()->height() / 2);
  ASSERT_EQ(box->verticalScrollBar()->maximum(), 0);
  auto* result = form->findChild<QPlainTextEdit*>("SpellResult");
  ASSERT_NE(result, nullptr);
  pad->setFocus();
  QTest::keyClicks(pad, "paris");
  for (bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    QTest::keyClick(pad, Qt::Key_Return);
    Settle();
    ASSERT_EQ(result->isVisible(), shown);
    EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, shown);
  }
}

// A pad in its default colours, in a repetition: the answer stays shown once graded, a
// right one in the pad's own colours, a wrong one in the two swapped, readable either way.
TEST_F(TranslationForm, TheSpellPadsAnswerShowsInThePadsColours) {
  Core().GoToElement(AddPlaced(ctSpell, u"Paris"));
  Settle();
  auto* pad = qobject_cast<QLineEdit*>(form->ComponentWidget(1));
  ASSERT_NE(pad, nullptr);
  const QColor text = pad->palette().color(QPalette::Text), back = pad->palette().color(QPalette::Base);
  ASSERT_NE(text, back);
  auto* result = form->findChild<QPlainTextEdit*>("SpellResult");
  ASSERT_NE(result, nullptr);
  struct Case {
    const char* typed;
    bool swapped;
  } const cases[] = {{"paris", false}, {"rome", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Core().StartTestRepetition();
    Settle();
    // (Without an answer component the repetition starts at the answer.)
    ASSERT_EQ(Core().ElementMode(), emAnswer);
    ASSERT_FALSE(result->isVisible());
    pad->clear();
    pad->setFocus();
    QTest::keyClicks(pad, c.typed);
    QTest::keyClick(pad, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Core().ElementMode(), emGraded);
    ASSERT_TRUE(result->isVisible());
    EXPECT_EQ(result->palette().color(QPalette::Text), c.swapped ? back : text);
    EXPECT_EQ(result->palette().color(QPalette::Base), c.swapped ? text : back);
  }
}

TEST_F(TranslationForm, SwitchKeyAndEditorWorkOnTheScreen) {
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  ASSERT_NE(ReplaceTranslation(Texts(), u"house", "maison"), 0);
  Core().GoToElement(AddPlaced(ctText, u"house"));
  Settle();
  Core().UpdateTranslationButtons();
  auto* label = qobject_cast<QLabel*>(form->ComponentWidget(1));
  ASSERT_NE(label, nullptr);

  // The switch is offered and sets the option.
  auto* instant = form->findChild<QToolButton*>("InstantTranslation");
  ASSERT_NE(instant, nullptr);
  ASSERT_TRUE(instant->isVisibleTo(form.get()));
  ASSERT_TRUE(instant->isEnabled());
  QTest::mouseClick(instant, Qt::LeftButton);
  EXPECT_TRUE(CollectionOptions().translationOnMouseMove);
  QTest::mouseClick(instant, Qt::LeftButton);
  EXPECT_FALSE(CollectionOptions().translationOnMouseMove);

  // Alt+U translates all texts and takes them back.
  QTest::keyClick(form.get(), Qt::Key_U, Qt::AltModifier);
  Settle();
  EXPECT_EQ(label->text(), "maison");
  QTest::keyClick(form.get(), Qt::Key_U, Qt::AltModifier);
  Settle();
  EXPECT_EQ(label->text(), "house");

  // Ctrl+click: the editor shows the text and its translation; what is typed is stored
  // when it hides.
  CollectionOptions().translationFont = "Courier New";
  Core().ComponentData().SetAlignment(1, 2);  // centred
  Core().CtrlClickComponent(1);
  Settle();
  QWidget* editor = TranslationEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowTitle(), "French");
  auto* text = editor->findChild<QPlainTextEdit*>("TextMemo");
  auto* translation = editor->findChild<QPlainTextEdit*>("TranslationMemo");
  ASSERT_TRUE(text && translation);
  EXPECT_EQ(text->toPlainText(), "house");
  EXPECT_EQ(translation->toPlainText(), "maison");
  // The memos look as the component does; the translation in the translation font.
  EXPECT_EQ(text->font().family(), label->font().family());
  EXPECT_EQ(translation->font().family(), "Courier New");
  EXPECT_EQ(text->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(translation->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  translation->selectAll();
  translation->setFocus();
  QTest::keyClicks(translation, "la maison");
  // The memos follow the access mode while the editor is shown.
  SetAccessMode(amRead);
  Core().ApplyAccessMode();
  EXPECT_FALSE(text->isEnabled());
  EXPECT_FALSE(translation->isEnabled());
  SetAccessMode(amFull);
  Core().ApplyAccessMode();
  EXPECT_TRUE(translation->isEnabled());
  editor->hide();
  Settle();
  EXPECT_EQ(GetTranslationText(Core().ComponentData().GetTextMember(1)), "la maison");
}

// Ctrl+Shift+Y copies the transcription of a current Text or Spell component, as the
// component menu offers it; on other types it does nothing.
TEST_F(TranslationForm, CopyTranscriptionsKeyWorksOnTextsAndSpellPadsOnly) {
  {
    TTwinRegistries pair("pron");
    pair.AddPair("cat", "kat");
  }
  CollectionOptions().phoneticTranscription = "pron";
  db.CreatePhoneticRegistries();
  const struct {
    std::uint8_t type;
    bool copied;
  } cases[] = {{ctText, true}, {ctSpell, true}, {ctRTF, false}, {ctSound, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    Core().GoToElement(AddPlaced(c.type, u"cat"));
    Settle();
    Core().StoreCurrentComponent(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied ? "kat" : "before");
  }
}

// With the switch down, the mouse moving over a text or a rich text (no button pressed)
// shows its translation in its place.
TEST_F(TranslationForm, TheMouseOverATextShowsItsTranslation) {
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  ASSERT_NE(ReplaceTranslation(Texts(), u"house", "maison"), 0);
  auto* instant = form->findChild<QToolButton*>("InstantTranslation");
  ASSERT_NE(instant, nullptr);
  for (const std::uint8_t type : {ctText, ctRTF}) {
    SCOPED_TRACE(int(type));
    Core().GoToElement(AddPlaced(type, u"house"));
    Settle();
    Core().UpdateTranslationButtons();
    QWidget* widget = form->ComponentWidget(1);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) widget = rich->viewport();
    const auto shown = [this] { return Core().Components().Control(1)->Text(); };
    ASSERT_EQ(shown(), u"house");
    QTest::mouseMove(widget, QPoint(10, 10));
    Settle();
    EXPECT_EQ(shown(), u"house") << "the switch is up";
    if (!CollectionOptions().translationOnMouseMove) QTest::mouseClick(instant, Qt::LeftButton);
    ASSERT_TRUE(CollectionOptions().translationOnMouseMove);
    QTest::mouseMove(widget, QPoint(12, 12));
    QTest::mouseMove(widget, QPoint(14, 14));
    Settle();
    EXPECT_EQ(shown(), u"maison");
    Core().Translation().UntranslateAll(true);
    EXPECT_EQ(shown(), u"house");
    QTest::mouseClick(instant, Qt::LeftButton);
  }
}

// The editor takes its size from the component's, also for a small one: a tall component
// gets memos side by side about 2.11 times its width, a wide one memos one above the other
// about 2.11 times its height.
TEST_F(TranslationForm, TheEditorIsSizedByTheComponentHoweverSmall) {
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  const struct {
    int width, height;
    bool beside;
  } cases[] = {{20, 100, true}, {30, 200, true}, {200, 30, false}, {200, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Core().GoToElement(AddPlaced(ctText, u"house", c.width, c.height));
    Settle();
    QWidget* label = form->ComponentWidget(1);
    ASSERT_NE(label, nullptr);
    const double w = label->width(), h = label->height();
    Core().CtrlClickComponent(1);
    Settle();
    QWidget* editor = TranslationEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    auto* text = editor->findChild<QPlainTextEdit*>("TextMemo");
    auto* translation = editor->findChild<QPlainTextEdit*>("TranslationMemo");
    ASSERT_TRUE(text && translation);
    if (c.beside) {
      EXPECT_NEAR(editor->width(), w * 2.11, 1.0);
      EXPECT_NEAR(editor->height(), h * 1.01, 1.0);
      EXPECT_EQ(translation->y(), 0);
      EXPECT_EQ(translation->x(), text->width());
    } else {
      EXPECT_NEAR(editor->width(), w * 1.1, 1.0);
      EXPECT_NEAR(editor->height(), h * 2.11, 1.0);
      EXPECT_EQ(translation->x(), 0);
      EXPECT_EQ(translation->y(), text->height());
    }
    editor->hide();
    Settle();
  }
}

// A right click in either memo shows the editor's own menu, Close and Hide; Close hides
// the editor as Esc does.
TEST_F(TranslationForm, TheEditorsMenuShowsOverItsMemos) {
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  Core().GoToElement(AddPlaced(ctText, u"house"));
  Settle();
  for (const char* name : {"TextMemo", "TranslationMemo"}) {
    SCOPED_TRACE(name);
    Core().CtrlClickComponent(1);
    Settle();
    QWidget* editor = TranslationEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    auto* memo = editor->findChild<QPlainTextEdit*>(name);
    ASSERT_NE(memo, nullptr);
    QStringList entries;
    QAction* close = nullptr;
    const QList<QAction*> actions = ReadPoppedMenu([&] {
      QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), memo->viewport()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(memo->viewport(), &click);
    });
    for (QAction* action : actions) {
      entries << action->text() + "\t" + action->shortcut().toString();
      if (action->text() == "Close") close = action;
    }
    EXPECT_EQ(entries, (QStringList{"Close\tEsc", "Hide\tCtrl+F4"}));
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_FALSE(editor->isVisible());
  }
}

// A rich text that takes the focus while it is shown (not edited) hands it to the learning
// bar's default button; a click that edits it on click leaves it the focus.
TEST_F(TranslationForm, AShownRichTextHandsTheFocusToTheDefaultButton) {
  const struct {
    bool editOnClick, click;
    bool handed;
  } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "edit on click " << c.editOnClick << ", click " << c.click);
    CollectionOptions().editOnClick = c.editOnClick;
    Core().GoToElement(AddPlaced(ctRTF, u"rich cat text"));
    Settle();
    QPushButton* learn = Find("Learn");
    ASSERT_TRUE(learn && learn->isVisible());
    auto* rich = qobject_cast<QTextEdit*>(form->ComponentWidget(1));
    ASSERT_NE(rich, nullptr);
    ASSERT_GE(Core().Components().GetComponentState(1), 2);
    form->setFocus();
    if (c.click)
      QTest::mouseClick(rich->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    else
      rich->setFocus(Qt::TabFocusReason);
    Settle();
    if (c.handed) {
      EXPECT_EQ(QApplication::focusWidget(), learn);
    } else {
      EXPECT_EQ(Core().Components().GetComponentState(1), 0);
      EXPECT_EQ(QApplication::focusWidget(), form->ComponentWidget(1));
    }
  }
}

// The editor stays on top of the program's windows, but a modal dialog opened while it
// is shown comes above it: the editor stays on top only again when the dialog is gone.
TEST_F(TranslationForm, AModalDialogComesAboveTheEditor) {
  CollectionOptions().systemTranslation = "FRENCH";
  db.CreateTranslationRegistry();
  Core().GoToElement(AddPlaced(ctText, u"house"));
  Settle();
  Core().CtrlClickComponent(1);
  Settle();
  QWidget* editor = TranslationEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  ASSERT_NE(editor->windowHandle(), nullptr);
  const auto onTop = [editor] { return editor->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
  EXPECT_TRUE(onTop());
  QDialog dialog(form.get());
  dialog.setModal(true);
  dialog.show();
  Settle();
  EXPECT_FALSE(onTop());
  EXPECT_TRUE(editor->isVisible());
  dialog.hide();
  Settle();
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(editor->isVisible());
  editor->hide();
}

}  // namespace
}  // namespace qv::test
