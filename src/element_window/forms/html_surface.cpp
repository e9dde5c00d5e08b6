// The element window and the drawing surface of its HTML views (html_surface.h).
#include "element_window/forms/html_surface.h"

#include <QQuickWidget>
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

}  // namespace qv
