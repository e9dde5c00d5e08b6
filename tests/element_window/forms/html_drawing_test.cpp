// How the HTML views draw: in software unless the environment names another way, with the
// display's graphics left alone in software, and the programs the program starts never
// given the choice made for it alone.
#include <QByteArray>
#include <QQuickWindow>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "element_window/forms/html_surface.h"

namespace qv {
namespace {

// Sets or removes a variable for the test and puts it back as it was.
class TVariable {
 public:
  TVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) before_ = qgetenv(name).toStdString();
    Set(value);
  }
  ~TVariable() { Set(before_); }
  TVariable(const TVariable&) = delete;
  TVariable& operator=(const TVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      qputenv(name_, QByteArray::fromStdString(*value));
    else
      qunsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> before_;
};

std::optional<std::string> Variable(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qgetenv(name).toStdString();
}

TEST(HtmlDrawingTest, SoftwareUnlessNamedAndTheDisplaysGraphicsStayThisProgramsOwn) {
  struct TCase {
    std::optional<std::string> backend, displayGraphics;
    THtmlDrawing drawing;
    std::optional<std::string> graphicsWhileMade, graphicsAfter;
  };
  const TCase cases[] = {
      // Nothing named: software, and the display's graphics off while the application is
      // made, and no longer set for the programs started afterwards.
      {std::nullopt, std::nullopt, THtmlDrawing::InSoftware, "none", std::nullopt},
      {"software", std::nullopt, THtmlDrawing::InSoftware, "none", std::nullopt},
      // The user's own choice of the display's graphics is kept, for the children too.
      {std::nullopt, "xcb_egl", THtmlDrawing::InSoftware, "xcb_egl", "xcb_egl"},
      // Another way of drawing named: the driver, and nothing touched.
      {"opengl", std::nullopt, THtmlDrawing::ThroughDriver, std::nullopt, std::nullopt},
      {"rhi", "xcb_glx", THtmlDrawing::ThroughDriver, "xcb_glx", "xcb_glx"},
  };
  // The choice also asks the scene graph for its software backend, which the program
  // makes before any window; here other tests may have settled it already. It is put
  // back as it was for the tests after this one.
  const QString backendBefore = QQuickWindow::sceneGraphBackend();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.backend.value_or("(none)") + " / " + c.displayGraphics.value_or("(none)"));
    TVariable backend("QT_QUICK_BACKEND", c.backend);
    TVariable graphics("QT_XCB_GL_INTEGRATION", c.displayGraphics);
    EXPECT_EQ(ChooseHtmlDrawing(), c.drawing);
    EXPECT_EQ(Variable("QT_XCB_GL_INTEGRATION"), c.graphicsWhileMade);
    HtmlDrawingChosen();
    EXPECT_EQ(Variable("QT_XCB_GL_INTEGRATION"), c.graphicsAfter);
  }
  QQuickWindow::setSceneGraphBackend(backendBefore);
}

}  // namespace
}  // namespace qv
