// The font dialog of the font registry and the font commands: it starts on the style of the
// font it is given, so that OK without a change gives the same style back.
#include <QApplication>
#include <QFontDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "foundation/forms/fonts_qt.h"
#include "registries/font_registry.h"
#include "registries/forms/font_dialog_qt.h"

namespace qv {
namespace {

// A family whose plain style is "Book" lists condensed and slanted styles before it.
TEST(FontDialog, AFontGetsTheNameOfItsFamilysStyle) {
  struct {
    const char* family;
    bool bold, italic;
    const char* style;
  } const cases[] = {{"DejaVu Serif", false, false, "Book"},
                     {"DejaVu Serif", true, false, "Bold"},
                     {"DejaVu Serif", true, true, "Bold Italic"},
                     {"DejaVu Sans", false, false, "Book"},
                     {"DejaVu Sans", false, true, "Oblique"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.style);
    QFont font(QString::fromLatin1(c.family));
    font.setBold(c.bold);
    font.setItalic(c.italic);
    EXPECT_EQ(WithItsStyleName(font).styleName().toStdString(), c.style);
  }
}

// OK in the dialog that the program installs for the font registry gives the font back as
// it came: a plain font stays plain, an italic one italic.
TEST(FontDialog, OkGivesBackTheStyleTheDialogStartedWith) {
  InstallQtFontServices();
  for (const std::uint8_t style : {std::uint8_t{0}, std::uint8_t{fsItalic}, std::uint8_t{fsBold}}) {
    SCOPED_TRACE(int{style});
    TFont font;
    font.name = "DejaVu Sans";
    font.style = style;
    font.SetSize(12);
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
        shown = true;
        dialog->accept();
      }
    });
    poll.start(10);
    ASSERT_TRUE(FontServices().ChooseFont(font));
    EXPECT_TRUE(shown);
    EXPECT_EQ(font.name, "DejaVu Sans");
    EXPECT_EQ(font.style, style);
    EXPECT_EQ(font.Size(), 12);
  }
  InstallFontServices(nullptr);
}

}  // namespace
}  // namespace qv
