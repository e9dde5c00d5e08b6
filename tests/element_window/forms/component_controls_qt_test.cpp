// The component widgets: which widget each component type gets, what they keep and show,
// painted shapes and lines, the editor window taking a control in and giving it back, the
// sound player through a fake, and reading RTF documents as plain text.
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "element_window/forms/component_controls_qt.h"
#include "foundation/forms/fonts_qt.h"
#include "element_window/media_player.h"
#include "registries/component_data.h"

namespace qv {
namespace {

class ComponentControlsQt : public ::testing::Test {
 protected:
  void SetUp() override {
    paintBox.resize(400, 300);
    paintBox.show();
  }
  std::unique_ptr<TQtComponentControl> Make(std::uint8_t type, int n = 1) {
    auto control = factory.CreateControl(type, n);
    auto* qt = dynamic_cast<TQtComponentControl*>(control.get());
    EXPECT_NE(qt, nullptr);
    control.release();
    return std::unique_ptr<TQtComponentControl>(qt);
  }

  QWidget paintBox;
  TQtComponentEvents events;
  TQtComponentControlFactory factory{&paintBox, &events};
};

TEST_F(ComponentControlsQt, EachTypeGetsItsWidgetTaggedWithTheComponent) {
  struct {
    std::uint8_t type;
    const char* widgetClass;
  } const cases[] = {
      {ctText, "QLabel"},       {ctSpell, "QLineEdit"},  {ctImage, "QWidget"},     {ctSound, "QWidget"},
      {ctEllipse, "QWidget"},   {ctRect, "QWidget"},     {ctRRect, "QWidget"},     {ctDownLine, "QWidget"},
      {ctUpLine, "QWidget"},    {ctScript, "QPushButton"}, {ctBinary, "QPushButton"}, {ctRTF, "QTextEdit"},
      {ctOLE, "QLabel"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    auto control = Make(c.type, ++n);
    QWidget* widget = control->Widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(c.widgetClass));
    EXPECT_EQ(widget->parentWidget(), &paintBox);
    EXPECT_EQ(widget->objectName(), QString("Component%1").arg(n));
    EXPECT_EQ(widget->property(kComponentProperty).toInt(), n);
    EXPECT_EQ(control->Tag(), n);
    // Made hidden: the visibility rule of the core shows it.
    EXPECT_FALSE(control->IsVisible());
    control->SetBounds({10, 20, 30, 40});
    EXPECT_EQ(widget->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(control->Bounds(), (TComponentRect{10, 20, 30, 40}));
  }
  EXPECT_EQ(factory.CreateControl(15, 1), nullptr);
  // Freeing a control frees its widget.
  auto control = Make(ctText);
  QPointer<QWidget> widget = control->Widget();
  control.reset();
  EXPECT_TRUE(widget.isNull());
}

// Script and binary buttons show the script glyph when idle and the stop glyph while their
// script runs.
TEST_F(ComponentControlsQt, ScriptButtonsSwapTheirGlyphWithTheRunningLook) {
  const auto image = [](const QIcon& icon) { return icon.pixmap(16).toImage(); };
  ASSERT_NE(image(ScriptButtonGlyph(true)), image(ScriptButtonGlyph(false)));
  for (const std::uint8_t type : {ctScript, ctBinary}) {
    SCOPED_TRACE(int(type));
    auto control = Make(type);
    auto* button = qobject_cast<QPushButton*>(control->Widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(image(button->icon()), image(ScriptButtonGlyph(false)));
    control->SetRunningLook(true);
    EXPECT_EQ(image(button->icon()), image(ScriptButtonGlyph(true)));
    control->SetRunningLook(false);
    EXPECT_EQ(image(button->icon()), image(ScriptButtonGlyph(false)));
  }
}

TEST_F(ComponentControlsQt, TextsShowWhatTheyAreGivenAndReportEdits) {
  auto label = Make(ctText);
  label->SetText(u"Fish & chips");
  EXPECT_EQ(static_cast<QLabel*>(label->Widget())->text(), "Fish & chips");
  EXPECT_EQ(static_cast<QLabel*>(label->Widget())->textFormat(), Qt::PlainText);
  label->SetAlignment(2);
  EXPECT_TRUE(static_cast<QLabel*>(label->Widget())->alignment() & Qt::AlignHCenter);

  auto button = Make(ctScript);
  // "&" marks the button's letter, as in "&Play"; "&&" shows one.
  button->SetText(u"&Run && see");
  EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), "&Run && see");
  EXPECT_EQ(button->Text(), u"&Run && see");

  auto pad = Make(ctSpell);
  pad->SetText(u"typed");
  EXPECT_FALSE(pad->IsModified());
  auto* edit = static_cast<QLineEdit*>(pad->Widget());
  pad->SetVisible(true);
  edit->setFocus();
  QTest::keyClicks(edit, "!");
  EXPECT_TRUE(pad->IsModified());
  EXPECT_EQ(pad->Text(), u"typed!");
  pad->SetModified(false);
  EXPECT_FALSE(pad->IsModified());

  auto rich = Make(ctRTF);
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World}";
  rich->SetRichText(rtf);
  EXPECT_EQ(rich->Text(), u"Hello\nWorld");
  EXPECT_EQ(rich->RichText(), rtf);  // unchanged: the document as loaded
  rich->SetReadOnly(true);
  EXPECT_TRUE(static_cast<QTextEdit*>(rich->Widget())->isReadOnly());
  static_cast<QTextEdit*>(rich->Widget())->setPlainText("Changed {x}");
  rich->SetModified(true);
  EXPECT_EQ(RtfToPlainText(rich->RichText()), u"Changed {x}");
}

// Alignment and bullets of the text commands reach the selected paragraphs of an RTF
// control and come back in the RTF it gives; a second Bullets takes them off again.
TEST_F(ComponentControlsQt, RtfParagraphsTakeAlignmentAndBullets) {
  auto rich = Make(ctRTF);
  rich->SetRichText("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\par two\\par three}");
  EXPECT_EQ(rich->Text(), u"\u0410\ntwo\nthree");
  auto* edit = static_cast<QTextEdit*>(rich->Widget());
  QTextCursor cursor(edit->document()->findBlockByNumber(1));
  cursor.setPosition(edit->document()->findBlockByNumber(2).position() + 1, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  rich->HtmlCommand(THtmlCommand::AlignCenter);
  rich->HtmlCommand(THtmlCommand::Bullets);
  EXPECT_TRUE(rich->IsModified());
  TRtfDocument doc = ReadRtf(rich->RichText());
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.PlainText(), u"\u0410\ntwo\nthree");
  EXPECT_EQ(doc.paragraphs[0].alignment, TRtfAlignment::Left);
  EXPECT_FALSE(doc.paragraphs[0].bullet);
  for (int k : {1, 2}) {
    EXPECT_EQ(doc.paragraphs[k].alignment, TRtfAlignment::Center);
    EXPECT_TRUE(doc.paragraphs[k].bullet);
  }
  // Loaded again, the list is still a list; Numbering on it takes the bullets off.
  rich->SetRichText(rich->RichText());
  cursor = QTextCursor(edit->document()->findBlockByNumber(1));
  cursor.setPosition(edit->document()->findBlockByNumber(2).position(), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  rich->HtmlCommand(THtmlCommand::Numbering);
  rich->HtmlCommand(THtmlCommand::AlignRight);
  doc = ReadRtf(rich->RichText());
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_FALSE(doc.paragraphs[1].bullet);
  EXPECT_FALSE(doc.paragraphs[2].bullet);
  EXPECT_EQ(doc.paragraphs[1].alignment, TRtfAlignment::Right);
}

TEST_F(ComponentControlsQt, ShapesAndLinesArePaintedInTheirColours) {
  auto rect = Make(ctRect);
  rect->SetBounds({0, 0, 40, 30});
  rect->SetColor(0x0000FF);  // red in the stored encoding (0x00BBGGRR)
  rect->SetBrushStyle(0);
  rect->SetVisible(true);
  QImage filled = rect->Widget()->grab().toImage();
  EXPECT_EQ(filled.pixelColor(20, 15), QColor(255, 0, 0));
  rect->SetBrushStyle(1);  // clear: the inside is not filled
  QImage clear = rect->Widget()->grab().toImage();
  EXPECT_NE(clear.pixelColor(20, 15), QColor(255, 0, 0));

  struct {
    std::uint8_t type;
    QPoint onLine;
    QPoint offLine;
  } const lines[] = {{ctDownLine, {2, 2}, {37, 2}}, {ctUpLine, {37, 2}, {2, 2}}};
  for (const auto& l : lines) {
    SCOPED_TRACE(int(l.type));
    auto line = Make(l.type);
    line->SetBounds({0, 0, 40, 40});
    line->SetPen(0xFF0000, 4, 0);  // blue, 4 pixels
    line->SetVisible(true);
    QImage image = line->Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(l.onLine).blue(), 255);
    EXPECT_NE(image.pixelColor(l.offLine), QColor(0, 0, 255));
  }
}

TEST_F(ComponentControlsQt, EditorHostsAControlAndGivesItBack) {
  auto shape = Make(ctEllipse, 3);
  shape->SetBounds({50, 60, 20, 10});
  shape->SetVisible(true);
  auto editor = factory.CreateEditor(ctEllipse, 3);
  auto* qt = static_cast<TQtComponentEditor*>(editor.get());
  EXPECT_EQ(editor->Memo(), nullptr);  // only texts, spell pads and sounds have a memo
  editor->SetBounds({46, 56, 28, 18});
  editor->Adopt(*shape, true);
  EXPECT_EQ(shape->Widget()->parentWidget(), qt->Frame());
  EXPECT_EQ(editor->Hosted(), shape.get());
  EXPECT_EQ(shape->Widget()->geometry(), qt->Frame()->contentsRect());
  editor->Release(*shape);
  EXPECT_EQ(shape->Widget()->parentWidget(), &paintBox);
  EXPECT_EQ(editor->Hosted(), nullptr);
  EXPECT_TRUE(shape->IsVisible());

  // A text's editor edits in its own memo, tagged with the component.
  auto textEditor = factory.CreateEditor(ctText, 4);
  ASSERT_NE(textEditor->Memo(), nullptr);
  EXPECT_EQ(textEditor->Memo()->Tag(), 4);
  textEditor->Memo()->SetText(u"line");
  EXPECT_FALSE(textEditor->Memo()->IsModified());
  textEditor->SetComponentNumber(9);
  EXPECT_EQ(textEditor->Memo()->Tag(), 9);
  EXPECT_EQ(textEditor->ComponentNumber(), 9);

  // An editor freed while it hosts a control hands the control back first.
  auto label = Make(ctText, 5);
  editor->Adopt(*label, false);
  editor.reset();
  ASSERT_NE(label->Widget(), nullptr);
  EXPECT_EQ(label->Widget()->parentWidget(), &paintBox);
}

// The editor's colour: the shadow while dragged; while edited, the face colour behind a
// text's memo, a picture and an OLE object and the window colour behind every other kind;
// the face in the other states.
TEST_F(ComponentControlsQt, EditorColourFollowsTheStateAndTheKind) {
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor window = QApplication::palette().color(QPalette::Base);
  ASSERT_NE(face, window);
  struct Case {
    std::uint8_t type, state;
    QColor expected;
  } const cases[] = {{ctText, 0, face},   {ctSound, 0, face},           {ctRect, 0, window},
                     {ctImage, 0, face},  {ctOLE, 0, face},             {ctImage, 1, face.darker(130)},
                     {ctVideo, 0, window}, {ctText, 2, face},           {ctRect, 1, face.darker(130)},
                     {ctText, 1, face.darker(130)}};
  for (const Case& c : cases) {
    auto editor = factory.CreateEditor(c.type, 1);
    editor->ApplyState(c.state);
    EXPECT_EQ(static_cast<TQtComponentEditor*>(editor.get())->Frame()->palette().color(QPalette::Window), c.expected)
        << "type " << int(c.type) << " state " << int(c.state);
  }
}

// An OLE object's label shows the icon of its file's type at its top left with the
// caption beside it; an empty one shows no icon and its caption from the edge.
// In a component of the default size (130 x 50) the icon stands at the left and the whole
// caption, the object's name on its second line, beside it; the icon follows a resize.
TEST_F(ComponentControlsQt, AnOleObjectShowsItsFilesIconBesideTheCaption) {
  auto control = Make(ctOLE, 1);
  auto* label = static_cast<TQtLabelControl*>(control.get());
  control->SetBounds({10, 20, 130, 50});
  control->SetVisible(true);
  control->SetText(u"OLE object: Übung doc.txt");
  control->SetObjectFile("/nowhere/Übung doc.txt");
  QLabel* icon = label->IconLabel();
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->isHidden());
  EXPECT_EQ(icon->parentWidget(), label->Label());
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_GE(icon->width(), 16);
  EXPECT_TRUE(label->Label()->rect().contains(icon->geometry()));
  // The caption's ink: the rows and columns it takes.
  icon->hide();
  const QImage shown = label->Label()->grab().toImage();
  icon->show();
  const int frame = label->Label()->frameWidth();
  const QRgb paper = shown.pixel(shown.width() / 2, frame + 1);
  int top = -1, bottom = -1, leftmost = shown.width();
  for (int y = frame + 1; y < shown.height() - frame - 1; ++y)
    for (int x = frame + 1; x < shown.width() - frame - 1; ++x) {
      if (qGray(shown.pixel(x, y)) + 60 > qGray(paper)) continue;
      if (top < 0) top = y;
      bottom = y;
      leftmost = std::min(leftmost, x);
    }
  ASSERT_GE(top, 0) << "no caption drawn";
  EXPECT_GT(leftmost, icon->geometry().right()) << "the caption starts beside the icon";
  // Two whole lines, "OLE object:" and the name, clear of the frame at the top and bottom.
  const int line = label->Label()->fontMetrics().height();
  EXPECT_GE(bottom - top, line) << "the name is on a second line";
  EXPECT_GT(top, frame + 1) << "the caption is cut off at the top";
  EXPECT_LT(bottom, shown.height() - frame - 2) << "the caption is cut off at the bottom";
  EXPECT_GE(icon->geometry().center().y(), top);
  EXPECT_LE(icon->geometry().center().y(), bottom);
  // A long name is shortened in its middle to the line beside the icon.
  control->SetText(u"OLE object: A very long file name of a report written in many words.txt");
  const QStringList lines = label->Label()->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << label->Label()->text().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("OLE object:"));
  EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".txt"))) << lines[1].toStdString();
  EXPECT_LE(label->Label()->fontMetrics().horizontalAdvance(lines[1]),
            label->Label()->contentsRect().width() - label->Label()->indent());
  // A taller component: the icon stays beside the caption, in the middle.
  control->SetBounds({10, 20, 130, 300});
  EXPECT_NEAR(icon->geometry().center().y(), 150, 2);
  control->SetText(u"OLE object (empty)");
  control->SetObjectFile("");
  EXPECT_TRUE(icon->isHidden());
  EXPECT_EQ(label->Label()->indent(), -1);
  EXPECT_TRUE(label->Label()->alignment() & Qt::AlignTop);
}

// Inside the editor a text's memo, a rich text and a video's panel show the component's
// colour, and the shadow colour while the component is dragged.
TEST_F(ComponentControlsQt, EditedControlsShowTheComponentColourAndTheShadowWhileDragged) {
  const QColor shadow = QApplication::palette().color(QPalette::Button).darker(130);
  const std::int32_t kTeal = 0x808000;  // blue 128, green 128 in the stored colour's order
  const QColor teal(0, 128, 128);
  ASSERT_NE(teal, shadow);
  for (const std::uint8_t type : {ctText, ctSpell, ctSound, ctRTF, ctVideo}) {
    SCOPED_TRACE(int(type));
    auto editor = factory.CreateEditor(type, 3);
    std::unique_ptr<TQtComponentControl> control;
    TComponentControl* inner = editor->Memo();
    if (inner == nullptr) {
      control = Make(type, 3);
      editor->Adopt(*control, true);
      inner = control.get();
    }
    inner->SetColor(kTeal);
    const QWidget* widget = AsQtControl(inner)->Widget();
    for (const std::uint8_t state : {0, 1, 2, 0}) {
      editor->ApplyState(state);
      EXPECT_EQ(widget->palette().color(QPalette::Base), state == 1 ? shadow : teal) << "state " << int(state);
      EXPECT_TRUE(widget->autoFillBackground());
    }
    if (control) editor->Release(*control);
  }
}

// A coloured control whose colour goes back to the default, or that turns transparent,
// stops painting the old colour at once (a memo paints its base whatever it fills).
TEST_F(ComponentControlsQt, AControlLosingItsColourPaintsTheDefaultAtOnce) {
  const std::int32_t kTeal = 0x808000;
  const QColor teal(0, 128, 128);
  for (const bool transparent : {false, true}) {
    for (const std::uint8_t type : {ctText, ctSpell, ctRTF}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " transparent " << transparent);
      auto editor = factory.CreateEditor(type, 3);
      std::unique_ptr<TQtComponentControl> control = Make(type, 3);
      for (TComponentControl* inner : {static_cast<TComponentControl*>(control.get()), editor->Memo()}) {
        if (inner == nullptr) continue;
        const QWidget* widget = AsQtControl(inner)->Widget();
        const QPalette standard = QApplication::palette(widget);
        inner->SetColor(kTeal);
        ASSERT_EQ(widget->palette().color(QPalette::Base), teal);
        inner->SetColor(-1);
        if (transparent) inner->SetTransparent(true);
        EXPECT_EQ(widget->palette().color(QPalette::Base), standard.color(QPalette::Base));
        EXPECT_EQ(widget->palette().color(QPalette::Window), standard.color(QPalette::Window));
        EXPECT_FALSE(widget->autoFillBackground());
      }
    }
  }
}

// A component whose colour is a system colour (the element's) shows it again after a drag:
// the shadow the control was given is not taken for that system colour.
TEST_F(ComponentControlsQt, ASystemColourComesBackAfterTheShadow) {
  for (const std::int32_t color : {kSystemWindow, kSystemButtonFace}) {
    for (const std::uint8_t type : {ctText, ctSpell, ctRTF}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " colour " << color);
      std::unique_ptr<TQtComponentControl> control = Make(type, 3);
      const QWidget* widget = control->Widget();
      const QColor expected = ToQColor(color, QApplication::palette(widget));
      ASSERT_TRUE(expected.isValid());
      control->SetColor(color);
      ASSERT_EQ(widget->palette().color(QPalette::Base), expected);
      control->SetShadowed(true);
      ASSERT_NE(widget->palette().color(QPalette::Base), expected);
      control->SetShadowed(false);
      EXPECT_EQ(widget->palette().color(QPalette::Base), expected);
      EXPECT_EQ(widget->palette().color(QPalette::Window), expected);
    }
  }
}

// A text's memo lays its lines out in the component's alignment, set before or after the
// text.
TEST_F(ComponentControlsQt, ATextsMemoTakesTheAlignment) {
  struct Case {
    std::uint8_t code;
    Qt::Alignment expected;
  } const cases[] = {{1, Qt::AlignRight}, {2, Qt::AlignHCenter}, {0, Qt::AlignLeft}};
  auto editor = factory.CreateEditor(ctText, 2);
  TComponentControl* memo = editor->Memo();
  ASSERT_NE(memo, nullptr);
  auto* edit = static_cast<TQtMemoControl*>(memo)->Edit();
  memo->SetText(u"first");
  for (const Case& c : cases) {
    memo->SetAlignment(c.code);
    EXPECT_EQ(edit->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, c.expected)
        << int(c.code);
    memo->SetText(u"second");
    EXPECT_EQ(edit->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, c.expected)
        << int(c.code) << " after a new text";
  }
}

TEST_F(ComponentControlsQt, EditorMovesOnlyWhenDraggedAndSizesAtItsFrame) {
  std::vector<int> moved;
  events.editorMoved = [&](int n) { moved.push_back(n); };
  auto editor = factory.CreateEditor(ctRect, 2);
  auto* qt = static_cast<TQtComponentEditor*>(editor.get());
  editor->SetBounds({100, 100, 60, 40});
  editor->SetVisible(true);
  QFrame* frame = qt->Frame();
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, frame->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(frame, &event);
  };
  struct {
    const char* name;
    std::uint8_t state;
    QPoint from;
    QPoint to;
    TComponentRect expected;
    bool reported;
  } const cases[] = {
      {"hover in dragging", 1, {30, 20}, {30, 20}, {100, 100, 60, 40}, false},
      {"drag inside in dragging", 1, {30, 20}, {40, 25}, {110, 105, 60, 40}, true},
      {"drag inside in editing", 0, {30, 20}, {40, 25}, {100, 100, 60, 40}, false},
      {"right frame in editing", 0, {58, 20}, {68, 20}, {100, 100, 70, 40}, true},
      {"bottom frame in dragging", 1, {30, 38}, {30, 48}, {100, 100, 60, 50}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    moved.clear();
    editor->SetBounds({100, 100, 60, 40});
    editor->ApplyState(c.state);
    if (c.from == c.to) {
      send(QEvent::MouseMove, c.from, Qt::NoButton, Qt::NoButton);
      send(QEvent::MouseMove, c.from + QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    } else {
      send(QEvent::MouseButtonPress, c.from, Qt::LeftButton, Qt::LeftButton);
      send(QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton);
      send(QEvent::MouseButtonRelease, c.to, Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_EQ(editor->Bounds(), c.expected);
    EXPECT_EQ(moved, c.reported ? std::vector<int>{2} : std::vector<int>{});
  }
}

// A player that records what it is asked.
class TFakePlayer final : public TMediaPlayer {
 public:
  explicit TFakePlayer(std::vector<std::string>& log) : log_(log) {}
  bool Open(const std::string& path) override {
    log_.push_back("open " + path);
    open_ = path.ends_with(".wav");
    return open_;
  }
  void Close() override {
    log_.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void Play(bool rewind) override {
    log_.push_back(rewind ? "play from start" : "play");
    playing_ = true;
  }
  void Pause() override { playing_ = false; }
  void Stop() override {
    log_.push_back("stop");
    playing_ = false;
  }
  bool IsPlaying() const override { return playing_; }
  std::int64_t Position() const override { return 0; }
  void SetPosition(std::int64_t) override {}
  std::int64_t Length() const override { return 1000; }
  void SetOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }
  std::string FileName() const override { return {}; }
  void SetEndPosition(std::int64_t) override {}
  void End() {
    playing_ = false;
    if (onEnd_) onEnd_();
  }

 private:
  std::vector<std::string>& log_;
  bool open_ = false;
  bool playing_ = false;
  std::function<void()> onEnd_;
};

TEST_F(ComponentControlsQt, SoundComponentPlaysThroughItsPlayer) {
  std::vector<std::string> log;
  std::vector<bool> videos;
  TMediaPlayerMaker previous = SetMediaPlayerMaker([&](bool video) -> std::unique_ptr<TMediaPlayer> {
    videos.push_back(video);
    return std::make_unique<TFakePlayer>(log);
  });
  {
    auto control = Make(ctSound);
    auto* sound = dynamic_cast<TQtPlayerControl*>(control.get());
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->Player(), nullptr);
    sound->SetText(u"bell");
    EXPECT_NE(sound->Widget()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(sound->Widget()->findChild<QLabel*>()->text(), "bell");
    // A file the player refuses does not play.
    EXPECT_FALSE(sound->OpenMedia("/x/notes.txt"));
    QTest::mouseClick(sound->PlayButton(), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"open /x/notes.txt"}));
    // The play button starts and stops an open sound.
    ASSERT_TRUE(sound->OpenMedia("/x/bell.wav"));
    sound->SetVisible(true);
    QTest::mouseClick(sound->PlayButton(), Qt::LeftButton);
    EXPECT_TRUE(sound->Player()->IsPlaying());
    QTest::mouseClick(sound->PlayButton(), Qt::LeftButton);
    EXPECT_FALSE(sound->Player()->IsPlaying());
    sound->Play(true);
    static_cast<TFakePlayer*>(sound->Player())->End();
    EXPECT_FALSE(sound->Player()->IsPlaying());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"open /x/notes.txt", "open /x/bell.wav", "play", "stop",
                                           "play from start", "close"}));
  auto video = Make(ctVideo);
  EXPECT_EQ(videos, (std::vector<bool>{false, true}));
  SetMediaPlayerMaker(previous);
}

TEST(RtfText, ReadsTheTextOfADocument) {
  struct {
    const char* rtf;
    std::u16string text;
  } const cases[] = {
      {"{\\rtf1 plain}", u"plain"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 red\\par}", u"red"},
      {"{\\rtf1 one\\par two\\line three\\tab four}", u"one\ntwo\nthree\tfour"},
      {"{\\rtf1 caf\\'e9 \\u8364? euro}", u"caf\u00e9 \u20ac euro"},
      {"{\\rtf1\\uc2 x\\u8364ab y}", u"x\u20ac y"},
      {"{\\rtf1 {\\*\\generator Writer;}kept \\{braces\\} and \\\\}", u"kept {braces} and \\"},
      {"{\\rtf1 {\\info{\\title hidden}}shown}", u"shown"},
      {"{\\rtf1 bold {\\b inner} after}", u"bold inner after"},
      {"{\\rtf1 cut \\'", u"cut "},
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(RtfToPlainText(c.rtf), c.text);
  }
}

TEST(RtfText, PlainTextSurvivesTheRoundTrip) {
  const std::u16string texts[] = {u"", u"a\nb", u"{braces} \\ back", u"tab\there", u"\u00e9t\u00e9 \u20ac"};
  for (const auto& text : texts) EXPECT_EQ(RtfToPlainText(PlainTextToRtf(text)), text);
}

}  // namespace
}  // namespace qv
