// The XML element format: a document whose QuelvaronElement nodes nest as the knowledge
// tree does, each exported element with its question and answer (HTML) and its learning
// data; ancestors appear as nodes with their title and type. Every node carries its
// element's title.
//
//   <QuelvaronCollection>
//     <Count>3</Count>
//     <QuelvaronElement><ID>1</ID><Title>..</Title><Type>Topic</Type>
//       <QuelvaronElement><ID>5</ID><Title>..</Title><Type>Item</Type>
//         <Content><Question>..</Question><Answer>..</Answer></Content>
//         <LearningData><Interval>..</Interval><Repetitions>..</Repetitions><Lapses>..</Lapses>
//           <LastRepetition>dd.mm.yyyy</LastRepetition><AFactor>..</AFactor><UFactor>..</UFactor>
//         </LearningData>
//       </QuelvaronElement>
//     </QuelvaronElement>
//   </QuelvaronCollection>
//
// The export streams the document (the elements are taken in tree order, so that every
// node is written once, inside its parent's); texts are UTF-8 and hold their letters,
// not character references to them, each escaped once by the XML. The import reads the
// document with a parser that neither reads a DTD nor expands entities nor fetches
// anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TDatabase;
class TProgressBox;
class TQueue;

// Writes the listed elements: deleted elements and those without components are left
// out (they may still appear as ancestors); "Error exporting XML" on failure, what was
// built is still closed and saved. False when the file cannot be written.
struct TReplaceFilter;
struct TQAImportChoices;

// How the texts are written: with a code page (37..65001; 0 none) each text becomes plain
// text whose Windows-1252 bytes are read in that code page, characters from 128 up as
// "&#code;" references; with a filter each text is filtered first and each change is
// reported and counted in `replaced`.
struct TXmlExportOptions {
  int codePage = 0;
  const TReplaceFilter* filter = nullptr;
  std::int32_t replaced = 0;
  // The elements written with their content (set by WriteXmlCollection).
  std::int32_t exported = 0;
};

// The text as the export writes it under the options (see TXmlExportOptions).
std::string XmlExportText(std::string text, TXmlExportOptions& options);

bool WriteXmlCollection(TDatabase& db, const TQueue& list, const std::string& file, TProgressBox* box = nullptr,
                        TXmlExportOptions* options = nullptr);

// ---- Text similarity -----------------------------------------------------------------------------

// The share of the n-character pieces of b that occur in a (1.0 for equal texts; for b
// shorter than n: 0.8 when a occurs in b, else 0).
double NGramShare(const std::string& a, const std::string& b, int n);
// The share of the words of b that occur in a (1.0 for equal texts).
double WordShare(const std::string& a, const std::string& b);
double DirectedSimilarity(const std::string& a, const std::string& b);
// DirectedSimilarity both ways, multiplied: 1.0 for equal texts, 0 for short texts with
// nothing in common.
double StringSimilarity(const std::string& a, const std::string& b);

// ---- Import ----------------------------------------------------------------------------------------

// How a learning-process import treats changed texts (the keys R, A, D, N, S).
enum TXmlTextUpdate : std::uint8_t {
  xtuCancel = 0,
  xtuRecent = 1,
  xtuAll = 2,
  xtuDecide = 3,
  xtuNever = 4,
  xtuSuggest = 5,
};

struct TXmlImportCounts {
  std::int32_t added = 0;
  std::int32_t learning = 0;
  std::int32_t texts = 0;
  std::int32_t nodes = 0;
};

// Reads the document as the import does: the number of its element nodes; -1 (reported as
// the import reports it) when the file is no document or holds no element node.
std::int64_t CountXmlElementNodes(const std::string& file);

// Reads the document. Plain import (`learning` false): every element node becomes a
// new element, under the element its parent node became, or under `appendHook` for a
// node without a parent node; items get the question and answer, topics the title; the
// learning data makes an element memorized. Learning-process import: a node whose ID is
// an existing element merges the repetitions made elsewhere into it (when its texts are
// similar enough) and updates its texts as `textUpdate` says; other nodes with texts
// are added. A document without element nodes reports "This file does not form a
// correct QuelvaronElement tree structure". False when the file cannot be read.
// When the user decides on each text update, `showElement` puts the element in question
// on the screen and the progress box is hidden while the question is asked.
// New items are laid out as `layout` says (the import dialog's template choices; the
// default layouts without it).
bool ImportXmlCollection(TDatabase& db, const std::string& file, bool learning, TXmlTextUpdate textUpdate,
                         std::int32_t appendHook, TXmlImportCounts& counts, TProgressBox* box = nullptr,
                         const std::function<void(std::int32_t)>& showElement = {},
                         const TQAImportChoices* layout = nullptr);

}  // namespace qv
