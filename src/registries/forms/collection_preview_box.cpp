// The preview of a collection file in a text box.
#include "registries/forms/collection_preview_box.h"

#include <QApplication>
#include <QColor>
#include <QTextEdit>

#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "registries/collection_preview.h"

namespace qv {

void ShowCollectionPreview(QTextEdit* box, const TCollectionPreview& preview) {
  if (!box) return;
  // The normal colours are the application's own for a text box: the box's palette already
  // carries the colours of the state shown before.
  const QPalette normal = QApplication::palette(box);
  QColor background = normal.color(QPalette::Base), text = normal.color(QPalette::Text);
  bool bold = false;
  switch (preview.state) {
    case TPreviewState::CurrentlyOpened: background = QColor(255, 255, 0), text = Qt::black; break;
    case TPreviewState::OldFormat: background = QColor(0, 255, 0), text = Qt::black; break;
    case TPreviewState::InUse: background = QColor(255, 0, 0), text = Qt::white, bold = true; break;
    case TPreviewState::NotFound: background = QColor(0, 0, 128), text = Qt::white, bold = true; break;
    case TPreviewState::Normal: break;
  }
  if (preview.missingFolders) background = QColor(255, 0, 0), text = Qt::white, bold = true;
  box->setUpdatesEnabled(false);
  // The text in the main window's font; the state's colours and weight over it.
  box->setFont(MainWindowQFont());
  box->setStyleSheet(QString("QTextEdit { background: %1; color: %2; font-weight: %3; }")
                         .arg(background.name(), text.name(), bold ? "bold" : "normal"));
  box->setPlainText(ToQString(preview.text).replace("\r\n", "\n"));
  box->setUpdatesEnabled(true);
}

}  // namespace qv
