// The stylesheet editor on a stylesheet file, and a formatted RTF text through the rich
// edit control and back.
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/stylesheet_editor.h"
#include "foundation/file_ops.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(StylesheetEditorForm, ShowsSavesAndDeletesTheChosenRule) {
  test::TTempHome home;
  const std::string file = home.File("style.css");
  ASSERT_TRUE(WriteStringToTextFile(file, std::string(DefaultStylesheetText())));
  TStylesheetEditor editor("Default stylesheet", file);
  EXPECT_EQ(editor.windowTitle(), "Quelvaron Stylesheet");
  EXPECT_EQ(editor.SelectorCombo()->currentText(), "Extract");
  EXPECT_EQ(editor.Selector(), ".Extract");
  EXPECT_EQ(editor.SampleMemo()->toPlainText(), "Extract Text Sample");
  EXPECT_EQ(editor.SampleMemo()->palette().color(QPalette::Base), QColor(0x44, 0xC2, 0xFF));
  editor.SelectorCombo()->setCurrentIndex(2);  // Cloze
  EXPECT_EQ(editor.SampleMemo()->toPlainText(), "Cloze [...] Sample");
  EXPECT_TRUE(editor.SampleMemo()->font().bold());
  editor.SetSampleColor(0x00FF00);
  EXPECT_NE(ReadTextFile(file).find(".Cloze\r\n{\r\nBACKGROUND-COLOR: #FFFF00;\r\nCOLOR: #00FF00;"), std::string::npos);
  EXPECT_NE(ExtractStyleRule(ReadTextFile(file), ".clozed"), "");  // the longer selector's rule stays
  editor.findChild<QPushButton*>("DeleteButton")->click();
  EXPECT_EQ(ExtractStyleRule(ReadTextFile(file), ".Cloze"), "");
  EXPECT_EQ(editor.SampleMemo()->palette().color(QPalette::Base), QColor(Qt::white));
}

// Font and OK at once in the font dialog write the rule's font back as the rule names it,
// though the dialog shows an installed family in place of one that is not installed.
TEST(StylesheetEditorForm, AnUntouchedFontDialogKeepsTheRulesFamilyAndStyle) {
  test::TTempHome home;
  const std::string file = home.File("style.css");
  ASSERT_TRUE(WriteStringToTextFile(file, std::string(DefaultStylesheetText())));
  TStylesheetEditor editor("Default stylesheet", file);
  editor.SelectorCombo()->setCurrentIndex(2);  // Cloze: Arial, bold
  QTimer poll;
  bool shown = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      shown = true;
      dialog->accept();
    }
  });
  poll.start(10);
  editor.findChild<QPushButton*>("FontButton")->click();
  EXPECT_TRUE(shown);
  const std::string rule = ExtractStyleRule(ReadTextFile(file), ".Cloze");
  EXPECT_NE(rule.find("FONT-FAMILY: ARIAL;"), std::string::npos) << rule;
  EXPECT_NE(rule.find("FONT-WEIGHT: bold;"), std::string::npos) << rule;
  EXPECT_NE(rule.find("FONT-STYLE: normal;"), std::string::npos) << rule;
}

// Over a window placed in a corner the editor still opens in the middle of the screen,
// and every write of the file lets the element window show the element again.
TEST(StylesheetEditorForm, OpensCentredAndReportsEveryWrite) {
  test::TTempHome home;
  const std::string file = home.File("style.css");
  ASSERT_TRUE(WriteStringToTextFile(file, std::string(DefaultStylesheetText())));
  QWidget owner;
  owner.setGeometry(0, 0, 300, 200);
  owner.show();
  TStylesheetEditor editor("Default stylesheet", file, &owner);
  int written = 0;
  editor.SetOnWritten([&] { ++written; });
  editor.show();
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((editor.frameGeometry().center() - centre).manhattanLength(), 8);
  editor.SetSampleBackground(0x123456);
  editor.findChild<QPushButton*>("OKButton")->click();
  editor.findChild<QPushButton*>("DeleteButton")->click();
  EXPECT_EQ(written, 3);
  editor.close();
}

TEST(RichEditForm, FormattedTextIsShownAndWrittenBack) {
  TRtfDocument doc;
  TRtfParagraph& p = doc.paragraphs.emplace_back();
  TRtfRun run;
  run.text = u"Bold";
  run.bold = true;
  run.color = 0x0000FF;
  p.runs.push_back(run);
  run = TRtfRun{};
  run.text = u" and italic \u20ac";
  run.italic = true;
  run.font = "Courier New";
  run.halfPoints = 28;
  p.runs.push_back(run);
  TRtfParagraph& q = doc.paragraphs.emplace_back();
  q.alignment = TRtfAlignment::Center;
  run = TRtfRun{};
  run.text = u"centred";
  q.runs.push_back(run);

  QTextDocument shown;
  FillTextDocument(shown, doc);
  EXPECT_EQ(shown.toPlainText(), QString::fromStdU16String(doc.PlainText()));
  EXPECT_EQ(ReadTextDocument(shown), doc);

  // A rich edit shows the document; an edit in it is written back with the formats.
  TQtRichControl control(nullptr);
  control.SetRichText(WriteRtf(doc));
  EXPECT_EQ(control.Text(), u"Bold and italic \u20ac\ncentred");
  // The loaded text is no step to undo: an undo at once leaves it whole and unchanged.
  control.Edit()->undo();
  EXPECT_EQ(control.Edit()->toPlainText(), QString::fromStdU16String(doc.PlainText()));
  EXPECT_FALSE(control.IsModified());
  QTextCursor cursor(control.Edit()->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("!"));
  control.SetModified(true);
  TRtfDocument edited = ReadRtf(control.RichText());
  ASSERT_EQ(edited.paragraphs.size(), 2u);
  EXPECT_EQ(edited.paragraphs[0].runs, doc.paragraphs[0].runs);
  EXPECT_EQ(edited.paragraphs[1].alignment, TRtfAlignment::Center);
  EXPECT_EQ(edited.PlainText(), u"Bold and italic \u20ac\ncentred!");

  // Text typed in a font of the program's (its size in pixels) keeps that size.
  TQtRichControl typed(nullptr);
  typed.SetText(u"");
  TFont font;
  font.name = "Arial";
  font.height = -16;  // 12 points
  typed.SetSelectionFont(font);
  typed.Edit()->insertPlainText(QStringLiteral("small"));
  font.height = -20;  // 15 points
  typed.SetSelectionFont(font);
  typed.Edit()->insertPlainText(QStringLiteral("big"));
  typed.SetModified(true);
  const TRtfDocument written = ReadRtf(typed.RichText());
  ASSERT_EQ(written.paragraphs.size(), 1u);
  ASSERT_EQ(written.paragraphs[0].runs.size(), 2u);
  EXPECT_EQ(written.paragraphs[0].runs[0].halfPoints, 24);
  EXPECT_EQ(written.paragraphs[0].runs[1].halfPoints, 30);
}

}  // namespace
}  // namespace qv
