// The element window and the drawing surface of its HTML views (html_surface.h).
#include "element_window/forms/html_surface.h"

#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWidget>

namespace qv {

void PrepareForHtmlViews(QWidget& window) {
  if (window.findChild<QQuickWidget*>(QStringLiteral("HtmlSurface"), Qt::FindDirectChildrenOnly)) return;
  // The HTML views draw through widgets of this kind: one of them, never shown, gives the
  // window the same surface from its start.
  auto* surface = new QQuickWidget(&window);
  surface->setObjectName(QStringLiteral("HtmlSurface"));
  surface->setAttribute(Qt::WA_DontShowOnScreen, true);
  surface->hide();
}

namespace {

// Whether the choice set QT_XCB_GL_INTEGRATION itself.
bool& DisplayGraphicsSet() {
  static bool set = false;
  return set;
}

}  // namespace

THtmlDrawing ChooseHtmlDrawing() {
  const QByteArray named = qgetenv("QT_QUICK_BACKEND");
  if (!named.isEmpty() && named != "software") return THtmlDrawing::ThroughDriver;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    DisplayGraphicsSet() = true;
  }
  return THtmlDrawing::InSoftware;
}

void HtmlDrawingChosen() {
  if (!DisplayGraphicsSet()) return;
  qunsetenv("QT_XCB_GL_INTEGRATION");
  DisplayGraphicsSet() = false;
}

}  // namespace qv
