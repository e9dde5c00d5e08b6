// The font dialog of the font registry and the font commands: it starts on the style of the
// font it is given, so that OK without a change gives the same style back.
#include <QApplication>
#include <QFontDialog>
#include <QTimer>
#include <functional>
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
// it came: a plain font stays plain, an italic one italic; a family that is not installed
// (the dialog shows its substitute) keeps its name, style and size.
TEST(FontDialog, OkGivesBackTheStyleTheDialogStartedWith) {
  InstallQtFontServices();
  const struct {
    const char* name;
    std::uint8_t style;
    int size;
  } cases[] = {{"DejaVu Sans", 0, 12},
               {"DejaVu Sans", fsItalic, 12},
               {"DejaVu Sans", fsBold, 12},
               {"Arial", fsBold | fsItalic, 8},
               {"No Such Family", fsBold, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int{c.style}));
    TFont font;
    font.name = c.name;
    font.style = c.style;
    font.SetSize(c.size);
    const std::int32_t height = font.height;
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
    EXPECT_EQ(font.name, c.name);
    EXPECT_EQ(font.style, c.style);
    EXPECT_EQ(font.Size(), c.size);
    EXPECT_EQ(font.height, height);
  }
  InstallFontServices(nullptr);
}

// What the user changed in the dialog is taken, each part on its own; what the dialog only
// showed differently (a substitute family, the style it lists) keeps the font's own.
TEST(FontDialog, OnlyThePartsChangedInTheDialogAreTaken) {
  QFont stored(QStringLiteral("Arial"));
  stored.setBold(true);
  stored.setItalic(true);
  stored.setPointSize(8);
  QFont shown(QStringLiteral("DejaVu Sans"));
  shown.setPointSize(8);
  struct {
    const char* change;
    std::function<void(QFont&)> edit;
    const char* family;
    bool bold, italic, underline;
    int size;
  } const cases[] = {
      {"nothing", [](QFont&) {}, "Arial", true, true, false, 8},
      {"family", [](QFont& f) { f.setFamily(QStringLiteral("DejaVu Serif")); }, "DejaVu Serif", true, true, false, 8},
      {"size", [](QFont& f) { f.setPointSize(14); }, "Arial", true, true, false, 14},
      {"style", [](QFont& f) { f.setBold(true); }, "Arial", true, false, false, 8},
      {"underline", [](QFont& f) { f.setUnderline(true); }, "Arial", true, true, true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    QFont picked = shown;
    c.edit(picked);
    const QFont result = TakeChangedFontParts(stored, shown, picked);
    EXPECT_EQ(result.family().toStdString(), c.family);
    EXPECT_EQ(result.bold(), c.bold);
    EXPECT_EQ(result.italic(), c.italic);
    EXPECT_EQ(result.underline(), c.underline);
    EXPECT_EQ(result.pointSize(), c.size);
  }
}

}  // namespace
}  // namespace qv
