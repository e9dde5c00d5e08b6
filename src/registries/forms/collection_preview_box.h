// The preview of a collection file shown in a text box, coloured by what the collection
// is: yellow when it is the open one, lime in an old format, red (white bold text) in use
// or without its folders, navy (white bold text) when missing.
#pragma once

class QTextEdit;

namespace qv {

struct TCollectionPreview;

void ShowCollectionPreview(QTextEdit* box, const TCollectionPreview& preview);

}  // namespace qv
