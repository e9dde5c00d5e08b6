/*
 * Carries one element through the desktop clipboard as text: copying turns the element into text,
 * and pasting checks and parses that text first, then has the caller's function make the element
 * and fills it.
 */
#include "exchange/forms/element_clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>

#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

std::string ClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdString() : std::string();
}

}  // namespace

bool CopyElementToClipboard(TDatabase& db, std::int32_t n) {
  if (n < 1) return false;
  const std::string text = ElementClipboardText(db, n);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (text.empty() || !clipboard) return false;
  clipboard->setText(QString::fromStdString(text));
  return true;
}

bool ClipboardHoldsElement() { return BeginsWithElement(ClipboardText()); }

std::int32_t PasteElementFromClipboard(TDatabase& db, const std::function<std::int32_t(TElementType)>& create) {
  // Creating and filling the element belong to one store operation, which ends on every way out of
  // the function.
  TStoreOperation operation;
  try {
    const std::string text = ClipboardText();
    TTransferredElement element;
    if (!IsElementText(text) || !ReadElementText(text, element)) {
      ReportError("Cannot paste element data from clipboard");
      return 0;
    }
    // A text without a record names no type, so the element is then made as etItem.
    const std::int32_t n = create(element.hasRecord ? element.record.Type : etItem);
    if (n == 0) return 0;
    FillElementFromText(db, n, element);
    return n;
  } catch (const std::exception& e) {
    ReportException("Error pasting element", &e);
  }
  return 0;
}

}  // namespace qv
