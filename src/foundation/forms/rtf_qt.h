// Rich text between the program's RTF documents and Qt text documents: paragraphs, their
// alignment and bullets, and the runs' fonts, sizes, styles and colours.
#pragma once

#include "foundation/rtf.h"

class QTextDocument;

namespace qv {

// The document shown in (and read back from) a Qt text document.
void FillTextDocument(QTextDocument& document, const TRtfDocument& rtf);
TRtfDocument ReadTextDocument(const QTextDocument& document);

}  // namespace qv
