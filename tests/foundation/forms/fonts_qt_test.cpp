// Fonts at the window boundary: TFont to QFont and back, stored colours as Qt colours,
// and fitting a caption with the real font metrics.
#include "foundation/forms/fonts_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/forms/file_browser.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/picker_dialogs.h"
#include "foundation/forms/progress_window.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(FontsQtTest, FontsAndColoursCrossTheBoundary) {
  TFont font;
  font.name = "DejaVu Sans";
  font.style = fsBold | fsStrikeOut;
  font.SetSize(12);  // height -16
  const QFont qfont = ToQFont(font);
  EXPECT_EQ(qfont.family(), "DejaVu Sans");
  EXPECT_TRUE(qfont.bold());
  EXPECT_FALSE(qfont.italic());
  EXPECT_TRUE(qfont.strikeOut());
  EXPECT_EQ(qfont.pixelSize(), 16);

  TFont back;
  ASSERT_TRUE(back.SetColor(0x0000FF));
  QFontToFont(qfont, back);
  EXPECT_EQ(back.name, font.name);
  EXPECT_EQ(back.style, font.style);
  EXPECT_EQ(back.height, -16);
  EXPECT_EQ(back.Color(), 0x0000FF);  // the colour is not the QFont's business

  QFont points("DejaVu Sans");
  points.setPointSize(10);
  QFontToFont(points, back);
  EXPECT_EQ(back.Size(), 10);

  const QPalette palette = QApplication::palette();
  EXPECT_EQ(ToQColor(0x800000, palette), QColor(0, 0, 128));  // navy: blue in the high byte
  EXPECT_EQ(ToQColor(kColorSystem | 15, palette), palette.color(QPalette::Active, QPalette::Button));
  EXPECT_FALSE(ToQColor(kColorNone, palette).isValid());
  EXPECT_FALSE(ToQColor(0x12345678, palette).isValid());
}

// The font dialog proposes the family a text is drawn in: a stored family the system
// lacks (the default "System") shows as the family that stands in for it, and confirming
// the dialog unchanged keeps that family.
TEST(FontsQtTest, TheFontDialogProposesTheFamilyTheTextIsDrawnIn) {
  const struct {
    const char* stored;
  } rows[] = {{"System"}, {"DejaVu Sans"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    const QString drawn = QFontInfo(QFont(QString::fromLatin1(row.stored))).family();
    TFont font;
    font.name = row.stored;
    font.SetSize(12);
    QString proposed;
    QTimer::singleShot(0, [&proposed] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      proposed = dialog->findChild<QLineEdit*>() ? dialog->findChild<QLineEdit*>()->text() : QString();
      dialog->accept();
    });
    ASSERT_TRUE(ChooseFontInDialog(font, nullptr));
    EXPECT_EQ(proposed, drawn);
    // Taken as proposed, the stored name stays.
    EXPECT_EQ(font.name, row.stored);
  }
}

TEST(FontsQtTest, FitFontSizeMeasuresWithTheMainWindowsFont) {
  QMainWindow window;
  QFont main("DejaVu Sans");
  main.setPixelSize(19);  // 14 points
  window.setFont(main);
  InstallQtFontCanvas();

  const std::string caption = "A caption that has to fit";
  EXPECT_EQ(FitFontSize("", 200), 14);
  const int size = FitFontSize(caption, 120);
  ASSERT_GE(size, 7);
  ASSERT_LT(size, 14);
  TFont fitted;
  fitted.name = "DejaVu Sans";
  fitted.SetSize(size);
  EXPECT_LT(QFontMetrics(ToQFont(fitted)).horizontalAdvance(QString::fromStdString(caption)), 117);
  fitted.SetSize(size + 1);
  EXPECT_GE(QFontMetrics(ToQFont(fitted)).horizontalAdvance(QString::fromStdString(caption)), 117);
  InstallFontCanvas(nullptr);
}

// The message box, the text input, the progress box and the file browser are made in the
// main window's font (the interface font the user chose), not the desktop's.
TEST(FontsQtTest, TheProgramsBoxesTakeTheMainWindowsFont) {
  test::TTempHome home;
  QMainWindow window;
  QFont main("DejaVu Sans");
  main.setPixelSize(23);
  window.setFont(main);
  ASSERT_NE(QApplication::font().pixelSize(), 23);
  const TFileRequest request{home.Path().string(), "", fkText, true, false, ""};
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> boxes = {
      {"message box", [] { return std::make_unique<TMsgDialog>(); }},
      {"text input", [] { return std::make_unique<TInputDlg>("Caption", "Request", "text"); }},
      {"progress box", [] { return std::make_unique<TProgressWindow>(); }},
      {"file browser", [&] { return std::make_unique<TFileBrowser>(nullptr, request); }},
  };
  for (const auto& [name, make] : boxes) {
    SCOPED_TRACE(name);
    const std::unique_ptr<QWidget> box = make();
    EXPECT_EQ(box->font().pixelSize(), 23);
    EXPECT_EQ(box->font().family(), "DejaVu Sans");
  }
}

}  // namespace
}  // namespace qv
