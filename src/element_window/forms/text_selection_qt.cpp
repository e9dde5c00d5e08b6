// The selections of the text controls on the screen: the memo and spell-pad edits, the
// rich edit (and its lines shown) and the HTML view's selection source, its copy and
// direction.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <vector>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/html_view.h"

namespace qv {

namespace {

template <typename Edit>
void CursorSelection(const Edit* edit, int& start, int& length) {
  start = 0;
  length = 0;
  if (!edit) return;
  const QTextCursor cursor = edit->textCursor();
  start = cursor.selectionStart();
  length = cursor.selectionEnd() - cursor.selectionStart();
}

template <typename Edit>
void SelectCursor(Edit* edit, int start, int length) {
  if (!edit) return;
  QTextCursor cursor = edit->textCursor();
  const int end = edit->document()->characterCount() - 1;
  cursor.setPosition(std::clamp(start, 0, end));
  cursor.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
}

template <typename Edit>
void ReplaceCursor(Edit* edit, const std::u16string& text) {
  if (!edit) return;
  QTextCursor cursor = edit->textCursor();
  cursor.insertText(QString::fromStdU16String(text));
  edit->setTextCursor(cursor);
}

// The tops of the lines of the edit's document as it wraps them, in the document's
// coordinates (those of the vertical scroll bar).
std::vector<qreal> LineTops(const QTextEdit* edit) {
  std::vector<qreal> tops;
  QTextDocument* document = edit->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const qreal top = layout->blockBoundingRect(block).top();
    for (int i = 0; i < lines->lineCount(); ++i) tops.push_back(top + lines->lineAt(i).y());
  }
  return tops;
}

// The line that holds the top of the edit's view.
int FirstLineShown(const QTextEdit* edit, const std::vector<qreal>& tops) {
  const int shown = edit->verticalScrollBar()->value();
  const auto after = std::upper_bound(tops.begin(), tops.end(), shown + 0.5);
  return std::max(0, static_cast<int>(after - tops.begin()) - 1);
}

}  // namespace

void TQtMemoControl::TextSelection(int& start, int& length) const { CursorSelection(Edit(), start, length); }
void TQtMemoControl::SetTextSelection(int start, int length) { SelectCursor(Edit(), start, length); }
void TQtMemoControl::ReplaceTextSelection(const std::u16string& text) { ReplaceCursor(Edit(), text); }

void TQtRichControl::TextSelection(int& start, int& length) const { CursorSelection(Edit(), start, length); }
void TQtRichControl::SetTextSelection(int start, int length) { SelectCursor(Edit(), start, length); }
void TQtRichControl::ReplaceTextSelection(const std::u16string& text) { ReplaceCursor(Edit(), text); }

int TQtRichControl::FirstVisibleLine() const {
  if (!Edit()) return 0;
  return FirstLineShown(Edit(), LineTops(Edit()));
}

void TQtRichControl::ScrollLines(int lines) {
  if (!Edit() || lines == 0) return;
  const std::vector<qreal> tops = LineTops(Edit());
  if (tops.empty()) return;
  const int target = std::clamp(FirstLineShown(Edit(), tops) + lines, 0, static_cast<int>(tops.size()) - 1);
  Edit()->verticalScrollBar()->setValue(static_cast<int>(std::lround(tops[static_cast<std::size_t>(target)])));
}

void TQtSpellControl::TextSelection(int& start, int& length) const {
  start = 0;
  length = 0;
  if (!Edit()) return;
  if (Edit()->hasSelectedText()) {
    start = Edit()->selectionStart();
    length = Edit()->selectionLength();
  } else {
    start = Edit()->cursorPosition();
  }
}

void TQtSpellControl::SetTextSelection(int start, int length) {
  if (!Edit()) return;
  const int size = static_cast<int>(Edit()->text().size());
  start = std::clamp(start, 0, size);
  Edit()->setSelection(start, std::clamp(length, 0, size - start));
}

void TQtSpellControl::ReplaceTextSelection(const std::u16string& text) {
  if (Edit()) Edit()->insert(QString::fromStdU16String(text));
}

std::u16string TQtHtmlControl::HtmlSelectedText() {
  if (!widget_ || loading_) return {};
  return RunReported("(function () { var s = window.getSelection(); return s ? s.toString() : ''; })()",
                     "This type of selection cannot be processed")
      .toString()
      .toStdU16String();
}

QString TQtHtmlControl::SelectionSourceScript() {
  // The search's highlights only show where the searched text stands: a copy of the
  // document's HTML loses them (the text they mark stays), as the saved document does.
  return QStringLiteral(
      "function qvWithoutHighlights(node) {"
      " node.querySelectorAll('span.%1').forEach(function (s) {"
      "  while (s.firstChild) s.parentNode.insertBefore(s.firstChild, s); s.remove(); });"
      " var w = document.createTreeWalker(node, NodeFilter.SHOW_COMMENT), ends = [];"
      " while (w.nextNode()) if (w.currentNode.data === 'EndHighlight') ends.push(w.currentNode);"
      " ends.forEach(function (c) { c.remove(); }); return node; }"
      "function qvSource(range) { var d = document.createElement('div'); d.appendChild(range.cloneContents());"
      " return qvWithoutHighlights(d).innerHTML; }"
      // What a copy takes: the selection's HTML and text; without a selection the whole
      // text, after which the caret stands at the text's start.
      "function qvCopyData() { var s = window.getSelection(); if (!document.body) return ['', ''];"
      " if (s.rangeCount && !s.isCollapsed) return [qvSource(s.getRangeAt(0)), s.toString()];"
      " var r = document.createRange(); r.selectNodeContents(document.body); s.removeAllRanges(); s.addRange(r);"
      " var data = [qvSource(r), s.toString()]; s.collapse(document.body, 0); return data; }")
      .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size())));
}

std::u16string TQtHtmlControl::HtmlSelectedHtml() {
  if (!widget_ || loading_) return {};
  return RunReported(SelectionSourceScript() +
                         "(function () { var s = window.getSelection(); if (!s || !s.rangeCount) return '';"
                         " return qvSource(s.getRangeAt(0)); })()",
                     "This type of selection cannot be processed")
      .toString()
      .toStdU16String();
}

void TQtHtmlControl::HookCopy() {
  if (!widget_) return;
  // The engine's own Copy (its key, its menu) takes what the program's Copy takes: the
  // selection without highlights, or the whole text when nothing is selected (the copy
  // is then possible with only a caret too).
  View()->page()->runJavaScript(
      SelectionSourceScript() +
          "if (!window.qvCopyHooked) { window.qvCopyHooked = true;"
          " document.addEventListener('beforecopy', function (e) { if (document.body) e.preventDefault(); }, true);"
          " document.addEventListener('copy', function (e) { var d = qvCopyData(); if (!d[0] && !d[1]) return;"
          "  e.clipboardData.setData('text/html', d[0]); e.clipboardData.setData('text/plain', d[1]);"
          "  e.preventDefault(); }, true); } true;",
      QWebEngineScript::ApplicationWorld);
}

bool TQtHtmlControl::CopyHtmlToClipboard() {
  if (!widget_ || !WaitForDocument()) return false;
  const QVariantList data =
      RunReported(SelectionSourceScript() + "qvCopyData()", "Cannot copy to clipboard").toList();
  if (data.size() != 2 || data[1].toString().isEmpty()) return false;
  auto* mime = new QMimeData;
  mime->setHtml(data[0].toString());
  mime->setText(data[1].toString());
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

void TQtHtmlControl::FitHtmlSelectionToLetters() {
  if (!widget_ || !WaitForDocument()) return;
  // The first and the last text node that hold selected letters give the new ends; the
  // selection keeps its direction.
  RunScript(
      "(function () { var s = window.getSelection(); if (!s || !s.rangeCount || s.isCollapsed) return false;"
      " var r = s.getRangeAt(0); var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
      " var first = null, from = 0, last = null, to = 0;"
      " while (w.nextNode()) { var n = w.currentNode; if (!r.intersectsNode(n)) continue;"
      "  var a = n === r.startContainer ? r.startOffset : 0, b = n === r.endContainer ? r.endOffset : n.data.length;"
      "  if (b <= a) continue; if (!first) { first = n; from = a; } last = n; to = b; }"
      " if (!first) return false;"
      // The run of inline nodes around a bare line's text, between the blocks beside it,
      // goes into a division of its own (the nodes, and so the selection's ends, stay).
      " var isBlock = function (e) { if (e.nodeType !== 1) return false; var d = getComputedStyle(e).display;"
      "  return d !== 'none' && d !== 'contents' && d.indexOf('inline') !== 0; };"
      " var wrap = function (node) { var top = node; while (top.parentNode && !isBlock(top.parentNode)) top = top.parentNode;"
      "  var block = top.parentNode; if (!block || !Array.prototype.some.call(block.childNodes, isBlock)) return;"
      "  var from = top, to = top; while (from.previousSibling && !isBlock(from.previousSibling)) from = from.previousSibling;"
      "  while (to.nextSibling && !isBlock(to.nextSibling)) to = to.nextSibling;"
      "  var line = document.createElement('div'); block.insertBefore(line, from);"
      "  for (var k = from, end = to.nextSibling; k && k !== end;) { var next = k.nextSibling; line.appendChild(k); k = next; } };"
      " var backward = s.anchorNode === r.endContainer && s.anchorOffset === r.endOffset &&"
      "  !(r.startContainer === r.endContainer && r.startOffset === r.endOffset);"
      " if (backward && (s.focusNode !== r.startContainer || s.focusOffset !== r.startOffset)) backward = false;"
      " wrap(first); wrap(last);"
      " if (backward) s.setBaseAndExtent(last, to, first, from); else s.setBaseAndExtent(first, from, last, to);"
      " return true; })()");
}

std::string TQtHtmlControl::HtmlTextDirection() {
  if (!widget_ || loading_) return {};
  return RunScript("(function () { return document.body ? (document.body.dir || document.dir || '') : ''; })()")
      .toString()
      .toStdString();
}

void TQtHtmlControl::SetHtmlTextDirection(const std::string& direction) {
  if (!widget_ || !WaitForDocument()) return;
  RunScript(QStringLiteral("(function () { if (document.body) document.body.dir = '%1'; return true; })()")
                .arg(direction == "rtl" ? QStringLiteral("rtl") : QStringLiteral("ltr")));
  modified_ = true;
}

int TQtHtmlControl::HtmlScrollTop() {
  if (!widget_ || loading_) return 0;
  return RunReported("(function () { var e = document.scrollingElement || document.documentElement;"
                     " return e ? Math.round(e.scrollTop) : 0; })()",
                     "Cannot get scroll top position")
      .toInt();
}

void TQtHtmlControl::SetHtmlScrollTop(int top) {
  if (!widget_ || !WaitForDocument()) return;
  RunReported(QStringLiteral("(function () { var e = document.scrollingElement || document.documentElement;"
                             " if (e) e.scrollTop = %1; return true; })()")
                  .arg(std::max(0, top)),
              "Cannot scroll text");
}

}  // namespace qv
