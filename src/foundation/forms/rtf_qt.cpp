// Rich text between RTF documents and Qt text documents.
#include "foundation/forms/rtf_qt.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include "foundation/cp1252.h"

namespace qv {

void FillTextDocument(QTextDocument& document, const TRtfDocument& rtf) {
  document.clear();
  QTextCursor cursor(&document);
  QTextList* list = nullptr;  // the list of the paragraphs just above, while they are bulleted
  for (std::size_t p = 0; p < rtf.paragraphs.size(); ++p) {
    const TRtfParagraph& paragraph = rtf.paragraphs[p];
    // A cleared document already holds one empty block, which the first paragraph takes; a block
    // inserted for it too would leave a blank line on top.
    if (p > 0) cursor.insertBlock();
    QTextBlockFormat block;
    switch (paragraph.alignment) {
      case TRtfAlignment::Center: block.setAlignment(Qt::AlignHCenter); break;
      case TRtfAlignment::Right: block.setAlignment(Qt::AlignRight); break;
      case TRtfAlignment::Justify: block.setAlignment(Qt::AlignJustify); break;
      default: block.setAlignment(Qt::AlignLeft); break;
    }
    // A new block starts with the format of the one above, its list included. Setting a fresh
    // format drops both, so it has to come before the block is put in a list.
    cursor.setBlockFormat(block);
    // A plain paragraph ends the list: bullet, bullet, plain, bullet makes two lists, the first
    // with two items.
    if (!paragraph.bullet) list = nullptr;
    else if (list) list->add(cursor.block());
    else list = cursor.createList(QTextListFormat::ListDisc);
    for (const TRtfRun& run : paragraph.runs) {
      QTextCharFormat format;
      if (!run.font.empty()) format.setFontFamilies({QString::fromStdU16String(Cp1252ToWide(run.font))});
      // Sizes are counted in half points and divided as a fraction, so 23 gives 11.5 points.
      format.setFontPointSize(run.halfPoints / 2.0);
      format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.italic);
      format.setFontUnderline(run.underline);
      format.setFontStrikeOut(run.strike);
      // Red is in the lowest byte, then green, then blue: 0x0000FF is pure red. A negative colour
      // means none, and the format is then left without a brush.
      const auto qcolor = [](std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
      if (run.color >= 0) format.setForeground(qcolor(run.color));
      if (run.background >= 0) format.setBackground(qcolor(run.background));
      QString text = QString::fromStdU16String(run.text);
      // insertText would start a new block at a line feed; the line separator breaks the line
      // inside the paragraph. ReadTextDocument turns it back.
      text.replace(QChar(u'\n'), QChar::LineSeparator);
      cursor.insertText(text, format);
    }
  }
}

TRtfDocument ReadTextDocument(const QTextDocument& document) {
  TRtfDocument rtf;
  const auto bgr = [](const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); };
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TRtfParagraph& paragraph = rtf.paragraphs.emplace_back();
    const Qt::Alignment alignment = block.blockFormat().alignment();
    // Left alignment sets nothing here: the paragraph keeps the value it was created with.
    if (alignment & Qt::AlignHCenter) paragraph.alignment = TRtfAlignment::Center;
    else if (alignment & Qt::AlignRight) paragraph.alignment = TRtfAlignment::Right;
    else if (alignment & Qt::AlignJustify) paragraph.alignment = TRtfAlignment::Justify;
    paragraph.bullet = block.textList() != nullptr;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      TRtfRun run;
      QString text = fragment.text();
      text.replace(QChar::LineSeparator, QChar(u'\n'));
      run.text = text.toStdU16String();
      const QStringList families = format.fontFamilies().toStringList();
      if (!families.isEmpty()) run.font = WideToCp1252(families.front().toStdU16String());
      // Both ways of giving a size round to the nearest half point: 11.3 points give 23, and 16
      // pixels give 24, which is 12 points. With neither, the run keeps its initial size.
      if (format.fontPointSize() > 0) {
        run.halfPoints = static_cast<int>(format.fontPointSize() * 2 + 0.5);
      } else if (const int pixels = format.intProperty(QTextFormat::FontPixelSize); pixels > 0) {
        // The program's fonts give their size in pixels, at 96 pixels to the inch as the font
        // registry counts: a text typed in such a font keeps its size in the document.
        run.halfPoints = static_cast<int>(pixels * 1.5 + 0.5);
      }
      run.bold = format.fontWeight() >= QFont::Bold;
      run.italic = format.fontItalic();
      run.underline = format.fontUnderline();
      run.strike = format.fontStrikeOut();
      if (format.foreground().style() != Qt::NoBrush) run.color = bgr(format.foreground().color());
      if (format.background().style() != Qt::NoBrush) run.background = bgr(format.background().color());
      // Qt starts a new fragment at any change of character format, even in a property that a run
      // does not hold. Neighbours that look the same to SameFormat are joined into one run.
      if (!paragraph.runs.empty() && paragraph.runs.back().SameFormat(run)) paragraph.runs.back().text += run.text;
      else paragraph.runs.push_back(std::move(run));
    }
  }
  // A Qt document has at least one block even when empty, so a last paragraph without text is
  // dropped and an empty document gives no paragraphs. Just one is dropped: of two empty
  // paragraphs at the end, the first stays.
  if (!rtf.paragraphs.empty() && rtf.paragraphs.back().runs.empty()) rtf.paragraphs.pop_back();
  return rtf;
}

}  // namespace qv
