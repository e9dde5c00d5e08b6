// Pictures of the element window in the question and the answer state, written as PNG
// files to $QUELVARON_SCREENSHOTS (else the test's temporary folder) and, when the folder
// exists, to /work/screens/ as well.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <filesystem>

#include "element_window/forms/element_window_form_fixture.h"

namespace qv {
namespace {

using test::ElementWindowFormTest;

class ElementWindowScreenshot : public ElementWindowFormTest {
 protected:
  // Writes the window's picture under the name into every folder that takes it.
  QImage Shoot(const QString& name) {
    QCoreApplication::processEvents();
    const QImage image = form->grab().toImage();
    QStringList folders;
    const QByteArray chosen = qgetenv("QUELVARON_SCREENSHOTS");
    folders << (chosen.isEmpty() ? QString::fromStdString(home.Path().string()) : QString::fromLocal8Bit(chosen));
    if (QDir("/work/screens").exists()) folders << "/work/screens";
    for (const QString& folder : folders) {
      QDir().mkpath(folder);
      const QString path = QDir(folder).filePath(name);
      EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
      EXPECT_GT(std::filesystem::file_size(path.toStdString()), 0u);
    }
    return image;
  }
};

TEST_F(ElementWindowScreenshot, QuestionAndAnswerStatesLookDifferent) {
  const std::int32_t n = AddPlacedItem(u"What is the capital of France?", u"Paris");
  Memorize(n);
  GoToDay(2);
  form->resize(640, 420);
  Click("Learn");
  ASSERT_EQ(Page(), "Show Answer");
  // The question stands inside the visible part of the paint box.
  QWidget* text = form->ComponentWidget(1);
  ASSERT_NE(text, nullptr);
  const QRect placed = text->geometry();
  EXPECT_FALSE(placed.isEmpty()) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
  EXPECT_TRUE(form->ScrollBox()->viewport()->rect().intersects(placed));
  EXPECT_TRUE(form->updatesEnabled());
  const QImage question = Shoot("element_window_question.png");
  Click("ShowAnswer");
  ASSERT_EQ(Page(), "Grade");
  const QImage answer = Shoot("element_window_answer.png");

  ASSERT_FALSE(question.isNull());
  ASSERT_FALSE(answer.isNull());
  EXPECT_EQ(question.size(), answer.size());
  EXPECT_GE(question.width(), 600);
  EXPECT_NE(question, answer);
  // Not a blank picture: more than one colour in it.
  const QRgb first = question.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < question.height() && !varied; y += 7)
    for (int x = 0; x < question.width() && !varied; x += 7) varied = question.pixel(x, y) != first;
  EXPECT_TRUE(varied);
}

}  // namespace
}  // namespace qv
