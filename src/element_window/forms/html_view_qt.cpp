// The HTML view's editing commands, selection, search highlights and stylesheet: the
// program's own scripts on the document, run in their own script world.
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "element_window/forms/component_controls_qt.h"
#include "foundation/forms/qt_text.h"
#include "collection/collection_options.h"
#include "browsing/element_search.h"
#include "element_window/html_view.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/text_search.h"

namespace qv {

namespace {

// A JavaScript string literal of the text.
QString JsString(const QString& text) {
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('\'')) out += QLatin1Char('\\');
    if (c.unicode() < 32 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('\'');
}

// The text nodes of the body with their positions in the document's text.
constexpr const char* kTextPositions =
    "function qvNodes() { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
    " var a = []; while (w.nextNode()) a.push(w.currentNode); return a; }"
    // A position where one text node ends and the next begins (a line's start after a line
    // break) is the later node's start when it starts a range (`forward`), so that the
    // range does not take in what stands between the two; else the earlier node's end.
    "function qvPoint(pos, forward) { var nodes = qvNodes(); for (var i = 0; i < nodes.length; ++i) {"
    " var n = nodes[i].data.length; if (pos < n || (pos === n && !(forward && i + 1 < nodes.length)))"
    " return [nodes[i], pos]; pos -= n; }"
    " return nodes.length ? [nodes[nodes.length - 1], nodes[nodes.length - 1].data.length] : [document.body, 0]; }";

// The caret (the selection's start and length as positions of the document's text), a
// range of the text selected, and a paste of HTML over the selection, whose answer tells
// how it went and where the caret is after it.
constexpr const char* kPasteFunctions =
    "function qvCaret() { var s = window.getSelection(); if (!s.rangeCount) return [-1, 0];"
    " var r = s.getRangeAt(0); var pre = document.createRange(); pre.selectNodeContents(document.body);"
    " pre.setEnd(r.startContainer, r.startOffset); return [pre.toString().length, r.toString().length]; }"
    "function qvSelect(start, end) { var a = qvPoint(start, end > start), b = qvPoint(end, false); var r = document.createRange();"
    " r.setStart(a[0], a[1]); r.setEnd(b[0], b[1]); var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); }"
    "function qvPaste(v) { if (!document.body || !window.getSelection().rangeCount) return ['none', v];"
    " if (!document.execCommand('insertHTML', false, v)) return ['refused', v]; return ['pasted', v].concat(qvCaret()); }"
    // Paragraphs pasted as paragraphs of their own: the paragraph (or the line of the body)
    // that holds the caret is split at it, the pasted nodes go between its two parts, an
    // empty part goes, and the caret follows the last pasted node.
    "function qvPasteParagraph(v) { var s = window.getSelection(); if (!document.body || !s.rangeCount) return ['none', v];"
    " var r = s.getRangeAt(0); r.deleteContents(); var t = document.createElement('template'); t.innerHTML = v;"
    " var nodes = Array.prototype.slice.call(t.content.childNodes); if (!nodes.length) return ['none', v];"
    " var blank = function (n) { return !n.textContent.replace(/\\s/g, '').length &&"
    "  !(n.querySelector && n.querySelector('img,object,iframe,video,audio')); };"
    " var b = r.startContainer; while (b && b !== document.body && !(b.nodeType === 1 &&"
    "  /^(P|DIV|H[1-6]|BLOCKQUOTE|PRE|ADDRESS)$/.test(b.nodeName))) b = b.parentNode;"
    " var parent, next, tail = null;"
    " if (r.startContainer === document.body) { parent = document.body; next = document.body.childNodes[r.startOffset] || null; }"
    " else { var top = b; if (!b || b === document.body) { top = r.startContainer;"
    "  while (top.parentNode !== document.body) top = top.parentNode; }"
    "  var rest = document.createRange(); rest.setStart(r.startContainer, r.startOffset);"
    "  rest.setEnd(top, top.nodeType === 3 ? top.data.length : top.childNodes.length); var f = rest.extractContents();"
    "  if (!blank(f)) { if (top === b) { tail = b.cloneNode(false); tail.appendChild(f); } else tail = f; }"
    "  parent = top.parentNode; next = top.nextSibling; if (top === b && blank(b)) parent.removeChild(b); }"
    " nodes.forEach(function (n) { parent.insertBefore(n, next); }); if (tail) parent.insertBefore(tail, next);"
    " var last = nodes[nodes.length - 1]; var c = document.createRange(); c.selectNodeContents(last); c.collapse(false);"
    " s.removeAllRanges(); s.addRange(c); return ['pasted', v].concat(qvCaret()); }";

// A font command's work on the selection, or, when nothing is selected, on the whole text
// with the caret put back where it was (at the end when the document had none), all in
// the one script: no key the user types meanwhile ever meets the whole text selected,
// however late the engine runs the script.
constexpr const char* kSelectionOrWholeText =
    "function qvSelectionOrWholeText(work) { var s = window.getSelection();"
    " if (s.rangeCount && !s.isCollapsed) return work(); var caret = -1;"
    " if (s.rangeCount) { try { var r = s.getRangeAt(0); var pre = document.createRange();"
    "  pre.selectNodeContents(document.body); pre.setEnd(r.startContainer, r.startOffset);"
    "  caret = pre.toString().length; } catch (e) { caret = -1; } }"
    " s.selectAllChildren(document.body);"
    " try { return work(); } finally {"
    "  if (caret < 0) { s.selectAllChildren(document.body); s.collapseToEnd(); }"
    "  else { var p = qvPoint(caret); s.collapse(p[0], p[1]); } } }";

// The script that runs the work (a function expression) on the selection, or with the
// whole text standing in for an empty one.
QString OnSelection(const QString& work, bool wholeWhenNoneSelected) {
  if (!wholeWhenNoneSelected) return QStringLiteral("(%1)()").arg(work);
  return QString::fromLatin1(kTextPositions) + QString::fromLatin1(kSelectionOrWholeText) +
         QStringLiteral("(function () { if (!document.body) return (%1)(); return qvSelectionOrWholeText(%1); })()")
             .arg(work);
}

// Work that a late answer of the engine brought: done once no wait of the program's is
// going on (a wait holds it back until it ends), while the view lives.
void RunWhenFree(const std::shared_ptr<bool>& alive, QPointer<QWidget> context, std::function<void()> work) {
  if (!context) return;
  QTimer::singleShot(0, context, [alive, context, work = std::move(work)] {
    if (!*alive) return;
    if (HoldPostedMessage([alive, context, work] {
          if (*alive) RunWhenFree(alive, context, work);
        }))
      return;
    work();
  });
}

void ReportWhenFree(const std::shared_ptr<bool>& alive, QPointer<QWidget> context, TQtHtmlControl::TScriptFailure failure) {
  RunWhenFree(alive, context, [failure] { ReportException(failure.message, failure.reason); });
}

// The font at the selection: name, HTML size, colour and the three styles.
constexpr const char* kFontAtSelection =
    "function () { if (!document.body) return []; var q = function (c) {"
    " try { return String(document.queryCommandValue(c) || ''); } catch (e) { return ''; } };"
    " var rgb = (q('foreColor').match(/\\d+/g) || []).slice(0, 3).map(Number);"
    " var name = q('fontName').split(',')[0].replace(/[\"']/g, '').trim();"
    " return [name, parseInt(q('fontSize'), 10) || 0, rgb.length === 3 ? rgb : [],"
    "  document.queryCommandState('bold'), document.queryCommandState('italic'),"
    "  document.queryCommandState('underline')]; }";

// The answer of kFontAtSelection onto the font (what the engine leaves open stays);
// false for an answer of another form.
bool ReadFontAnswer(const QVariant& answer, TFont& font) {
  const QVariantList values = answer.toList();
  if (values.size() != 6) return false;
  if (!values[0].toString().isEmpty()) font.name = values[0].toString().toStdString();
  if (values[1].toInt() > 0) font.SetSize(values[1].toInt() * 3);
  const QVariantList rgb = values[2].toList();
  if (rgb.size() == 3) font.SetColor(rgb[0].toInt() | (rgb[1].toInt() << 8) | (rgb[2].toInt() << 16));
  font.style &= static_cast<std::uint8_t>(~(fsBold | fsItalic | fsUnderline));
  if (values[3].toBool()) font.style |= fsBold;
  if (values[4].toBool()) font.style |= fsItalic;
  if (values[5].toBool()) font.style |= fsUnderline;
  return true;
}

const std::string kFontNotRead = "Error detecing HTML font";

}  // namespace

const std::string TQtHtmlControl::kNoAnswer = "The HTML engine did not carry out the program's script";

void TQtHtmlControl::HtmlCommand(THtmlCommand command, const std::u16string& value) {
  if (!widget_ || !WaitForDocument()) return;
  QWebEnginePage* page = View()->page();
  QString exec;
  switch (command) {
    case THtmlCommand::Undo: page->triggerAction(QWebEnginePage::Undo); break;
    case THtmlCommand::Paste:
      if (!value.empty()) {
        // The given HTML goes in by script once the document is editable (a view just
        // put into editing has not taken it yet), at the caret or, without one, at the end.
        if (!WaitForHtmlEditable()) return;
        contentPasted_ = true;
        PasteScript(QStringLiteral("(function (v) { var s = window.getSelection();"
                                   " if (document.body && !s.rangeCount) { s.selectAllChildren(document.body);"
                                   " s.collapseToEnd(); } return qvPaste(v); })(%1)")
                        .arg(JsString(QString::fromStdU16String(value))),
                    value);
        return;
      }
      page->triggerAction(QWebEnginePage::Paste);
      contentPasted_ = true;
      break;
    case THtmlCommand::SelectAll:
      // By script, so that the command given next (a paste over the whole document) finds
      // the body's contents selected; the engine's own action would come after it.
      RunScript(QStringLiteral("(function () { if (!document.body) return false;"
                               " window.getSelection().selectAllChildren(document.body); return true; })()"));
      return;
    case THtmlCommand::Delete:
      exec = QStringLiteral("delete");
      contentPasted_ = true;
      break;
    case THtmlCommand::Indent: exec = QStringLiteral("indent"); break;
    case THtmlCommand::Outdent: exec = QStringLiteral("outdent"); break;
    case THtmlCommand::Subscript: exec = QStringLiteral("subscript"); break;
    case THtmlCommand::Superscript: exec = QStringLiteral("superscript"); break;
    case THtmlCommand::BackColor: exec = QStringLiteral("backColor"); break;
    case THtmlCommand::Bullets: exec = QStringLiteral("insertUnorderedList"); break;
    case THtmlCommand::Numbering: exec = QStringLiteral("insertOrderedList"); break;
    case THtmlCommand::AlignCenter: exec = QStringLiteral("justifyCenter"); break;
    case THtmlCommand::AlignLeft: exec = QStringLiteral("justifyLeft"); break;
    case THtmlCommand::AlignRight: exec = QStringLiteral("justifyRight"); break;
    case THtmlCommand::PasteHtml: PasteHtml(value); return;
    case THtmlCommand::ReplaceSelection:
      // The range's own operations: the nodes beside the selection keep every character.
      RunReported(QStringLiteral("(function (v) { var s = window.getSelection();"
                                 " if (!document.body || !s.rangeCount) return false; var r = s.getRangeAt(0);"
                                 " var f = r.createContextualFragment(v); var last = f.lastChild; r.deleteContents();"
                                 " r.insertNode(f); if (last) { r.setStartAfter(last); r.collapse(true);"
                                 " s.removeAllRanges(); s.addRange(r); } return true; })(%1)")
                      .arg(JsString(QString::fromStdU16String(value))),
                  "Error pasting HTML");
      break;
    case THtmlCommand::SetBodyHtml:
      RunReported(QStringLiteral("(function (v) { if (!document.body) return false; document.body.innerHTML = v;"
                                 " return true; })(%1)")
                      .arg(JsString(QString::fromStdU16String(value))),
                  "Error replacing texts in an HTML string");
      break;
    case THtmlCommand::PasteParagraph:
      PasteScript(QStringLiteral("qvPasteParagraph(%1)").arg(JsString(QString::fromStdU16String(value))), value);
      return;
    case THtmlCommand::ClearSelection:
      RunScript(QStringLiteral("(function () { var s = window.getSelection(); if (s.rangeCount) s.deleteFromDocument();"
                               " return true; })()"));
      break;
  }
  if (!exec.isEmpty())
    RunScript(QStringLiteral("(function () { if (!document.body) return false;"
                             " return document.execCommand(%1, false, %2); })()")
                  .arg(JsString(exec), JsString(QString::fromStdU16String(value))));
  modified_ = true;
  KeepDocumentSoon();
}

void TQtHtmlControl::PasteHtml(const std::u16string& html) {
  PasteScript(QStringLiteral("qvPaste(%1)").arg(JsString(QString::fromStdU16String(html))), html);
}

THtmlPasted TQtHtmlControl::PasteScript(const QString& code, const std::u16string& shown, int* start, int* length) {
  if (start) *start = -1;
  if (length) *length = 0;
  if (!widget_ || !WaitForDocument()) return THtmlPasted::NotPasted;
  const auto failure = [](const std::string& html) {
    return "Error pasting HTML\r\nMicrosoft's mshtml.dll refuses to paste:\r\n\"" + ShortenScreenString(html, 80) + "\"";
  };
  bool answered = false;
  const QVariantList answer =
      RunJudged(QString::fromLatin1(kTextPositions) + QString::fromLatin1(kPasteFunctions) + code,
                [this, failure, shown](const QVariant& value) -> std::optional<TScriptFailure> {
                  const QVariantList v = value.toList();
                  if (!value.isValid() || v.size() < 2) return TScriptFailure{failure(WideToUtf8(shown)), kNoAnswer};
                  const QString state = v[0].toString();
                  if (state == QLatin1String("pasted")) modified_ = true;
                  if (state != QLatin1String("refused")) return std::nullopt;
                  return TScriptFailure{failure(v[1].toString().toStdString()), "The HTML engine refused the paste"};
                },
                &answered)
          .toList();
  KeepDocumentSoon();
  if (!answered) return THtmlPasted::Pending;
  if (answer.size() != 4 || answer[0].toString() != QLatin1String("pasted")) return THtmlPasted::NotPasted;
  if (start) *start = answer[2].toInt();
  if (length) *length = answer[3].toInt();
  return THtmlPasted::Pasted;
}

THtmlPasted TQtHtmlControl::HtmlPasteAt(const std::u16string& html, int& start, int& length) {
  const int from = start, size = std::max(0, length);
  return PasteScript(QStringLiteral("(function (v, start, length) { if (!document.body) return ['none', v];"
                                    " if (start >= 0) qvSelect(start, start + length); return qvPaste(v); })(%1, %2, %3)")
                         .arg(JsString(QString::fromStdU16String(html)))
                         .arg(from)
                         .arg(size),
                     html, &start, &length);
}

void TQtHtmlControl::HtmlDeHtmlize(const std::u16string& letters, const std::u16string& mark) {
  // The selection, its text and the caret are read where they are changed: a key typed
  // while the engine is late goes after the change, never over letters the command selected.
  PasteScript(QStringLiteral(
                  "(function (letters, mark) { var s = window.getSelection();"
                  " if (!document.body || !s.rangeCount) return ['none', mark];"
                  " if (!s.isCollapsed) return qvPaste(s.toString());"
                  " var caret = qvCaret()[0]; if (!letters || caret < letters.length) return ['none', mark];"
                  " var kept = s.getRangeAt(0).cloneRange(); qvSelect(caret - letters.length, caret);"
                  " if (s.toString().toUpperCase() !== letters.toUpperCase()) {"
                  "  s.removeAllRanges(); s.addRange(kept); return ['none', mark]; }"
                  " return qvPaste(mark); })(%1, %2)")
                  .arg(JsString(QString::fromStdU16String(letters)), JsString(QString::fromStdU16String(mark))),
              {});
}

bool TQtHtmlControl::HtmlReplaceText(const std::u16string& find, const std::u16string& replacement) {
  // The body's HTML is replaced in the view itself: the document keeps its address (its
  // pictures resolve as before), its head and its editing state.
  const std::string html = HtmlText(false);
  if (readFailed_ || find.empty()) return false;
  std::string replaced;
  if (!HtmlReplaceInString(html, WideToUtf8(find), WideToUtf8(replacement), frMatchCase, replaced) || replaced == html)
    return false;
  const QVariant done = RunReported(
      QStringLiteral("(function (v) { if (!document.body) return false; document.body.innerHTML = v; return true; })(%1)")
          .arg(JsString(QString::fromStdString(replaced))),
      "Error replacing texts in an HTML string");
  if (!done.toBool()) return false;
  modified_ = true;
  return true;
}

QVariant TQtHtmlControl::RunReported(const QString& code, const std::string& failure) {
  return RunJudged(code, [failure](const QVariant& answer) -> std::optional<TScriptFailure> {
    if (answer.isValid()) return std::nullopt;
    return TScriptFailure{failure, kNoAnswer};
  });
}

QVariant TQtHtmlControl::RunJudged(const QString& code, TScriptJudge judge, bool* answered) {
  const std::shared_ptr<bool> alive = alive_;
  QVariant result;
  // A late answer is judged when it comes: a script the engine carried out is no failure,
  // however late; one that failed is reported then.
  const bool inTime = AwaitScript(code, -1, result, [this, alive, judge](const QVariant& answer) {
    if (!*alive || !widget_) return;
    if (std::optional<TScriptFailure> failure = judge(answer)) ReportWhenFree(alive, widget_, std::move(*failure));
  });
  if (answered) *answered = inTime;
  if (inTime && *alive && widget_)
    if (std::optional<TScriptFailure> failure = judge(result)) ReportException(failure->message, failure->reason);
  return result;
}

bool TQtHtmlControl::HtmlSelection(int& start, int& length) {
  start = 0;
  length = 0;
  if (!widget_ || !WaitForDocument()) return false;
  const QVariant result = RunReported(
      QStringLiteral(
          "(function () { var s = window.getSelection(); if (!document.body) return 'no body'; if (!s.rangeCount) return [];"
          " var r = s.getRangeAt(0); var pre = document.createRange(); pre.selectNodeContents(document.body);"
          " pre.setEnd(r.startContainer, r.startOffset); return [pre.toString().length, r.toString().length]; })()"),
      "This type of selection cannot be processed");
  const QVariantList values = result.toList();
  if (values.size() != 2) {
    // A document without a body (an XML page a link led to) has no selection range.
    if (result.toString() == QLatin1String("no body")) Beep();
    return false;
  }
  start = values[0].toInt();
  length = values[1].toInt();
  return true;
}

void TQtHtmlControl::SetHtmlSelection(int start, int length) {
  if (!widget_ || !WaitForDocument()) return;
  const QVariant placed = RunReported(QString::fromLatin1(kTextPositions) +
                  QStringLiteral("(function () { if (!document.body) return false; var a = qvPoint(%1, %2 > %1), b = qvPoint(%2, false);"
                                 " var r = document.createRange(); r.setStart(a[0], a[1]); r.setEnd(b[0], b[1]);"
                                 " var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); return true; })()")
                      .arg(std::max(0, start))
                      .arg(std::max(0, start) + std::max(0, length)),
              "Error setting HTML selection\r\nStart=" + std::to_string(start) + "\r\nLength=" + std::to_string(length));
  // A document without a body has no selection range to place.
  if (placed.isValid() && !placed.toBool()) Beep();
}

bool TQtHtmlControl::HtmlWordText(std::u16string& text, std::vector<int>& breaks) {
  text.clear();
  breaks.clear();
  if (!widget_ || !WaitForDocument() || loadFailed_) return false;
  // What was typed last is in the document before it is read.
  SettleTyping();
  WaitForEngineKeys();
  // Every text node of the body counts, as in the selection's positions; a block, a line
  // break or a picture between two of them is a break, and the text of a style sheet or a
  // script goes in as blanks.
  const QVariantList values =
      RunReported(QStringLiteral(
                      "(function () { var body = document.body; if (!body) return [];"
                      " var block = /^(ADDRESS|ARTICLE|ASIDE|BLOCKQUOTE|CAPTION|CENTER|DD|DIV|DL|DT|FIELDSET|FIGCAPTION|"
                      "FIGURE|FOOTER|FORM|H[1-6]|HEADER|HR|LI|MAIN|NAV|OL|P|PRE|SECTION|TABLE|TBODY|TD|TFOOT|TH|THEAD|TR|UL)$/;"
                      " var unseen = /^(SCRIPT|STYLE|NOSCRIPT|TEMPLATE|TITLE)$/;"
                      " var blockOf = function (n) { for (var e = n.parentNode; e && e !== body; e = e.parentNode)"
                      "  if (block.test(e.nodeName)) return e; return body; };"
                      " var hidden = function (n) { for (var e = n.parentNode; e && e !== body; e = e.parentNode)"
                      "  if (unseen.test(e.nodeName)) return true; return false; };"
                      " var w = document.createTreeWalker(body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);"
                      " var text = '', breaks = [], pending = false, last = null;"
                      " while (w.nextNode()) { var n = w.currentNode;"
                      "  if (n.nodeType === 1) { if (n.nodeName === 'BR' || n.nodeName === 'IMG' || block.test(n.nodeName))"
                      "   pending = true; continue; }"
                      "  if (hidden(n)) { text += n.data.replace(/[\\s\\S]/g, ' '); pending = true; continue; }"
                      "  var b = blockOf(n); if (text.length && (pending || b !== last)) breaks.push(text.length);"
                      "  pending = false; last = b; text += n.data; }"
                      " return [text, breaks]; })()"),
                  "Error extracting text from HTML component")
          .toList();
  if (values.size() != 2) return false;
  text = values[0].toString().toStdU16String();
  for (const QVariant& at : values[1].toList()) breaks.push_back(at.toInt());
  return true;
}

QString TQtHtmlControl::SearchHighlightScript() {
  const std::u16string& text = SearchState().wideSearchText;
  if (text.empty()) return {};
  // A document already marked for the same text keeps its marks; other marks go first.
  return QStringLiteral(
             "(function (t) { if (!document.body) return; var needle = t.toLowerCase();"
             " var spans = document.body.querySelectorAll('span.%1');"
             " if (spans.length && window.quelvaronHighlight === needle) return;"
             " spans.forEach(function (span) { var next = span.nextSibling;"
             "  if (next && next.nodeType === 8 && next.data === 'EndHighlight') next.remove();"
             "  while (span.firstChild) span.parentNode.insertBefore(span.firstChild, span); span.remove(); });"
             " if (spans.length) document.body.normalize();"
             " if (%2(t)) window.quelvaronHighlight = needle; })(%3);")
      .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size())), HighlightFunction(),
           JsString(QString::fromStdU16String(text)));
}

QString TQtHtmlControl::UnmarkWhereTypedScript() {
  // Typed text would join a mark it stands at (the engine types into the span before the
  // caret): the mark goes first, and the caret stays where it was.
  return QStringLiteral(
             "if (!window.quelvaronUnmark) { window.quelvaronUnmark = true;"
             " document.addEventListener('beforeinput', function (e) {"
             "  if (!e.inputType || e.inputType.indexOf('insert') !== 0) return;"
             "  var s = window.getSelection(); if (!s.rangeCount) return;"
             "  var n = s.anchorNode; var e1 = n && (n.nodeType === 1 ? n : n.parentElement);"
             "  var span = e1 && e1.closest ? e1.closest('span.%1') : null; if (!span) return;"
             "  var a = [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset]; var next = span.nextSibling;"
             "  if (next && next.nodeType === 8 && next.data === 'EndHighlight') next.remove();"
             "  while (span.firstChild) span.parentNode.insertBefore(span.firstChild, span); span.remove();"
             "  s.setBaseAndExtent(a[0], a[1], a[2], a[3]); }, true); }")
      .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size())));
}

QString TQtHtmlControl::HighlightFunction() {
  return QStringLiteral(
             "(function (t) { var body = document.body; if (!body || !t) return false; var needle = t.toLowerCase();"
             " var w = document.createTreeWalker(body, NodeFilter.SHOW_TEXT); var nodes = [];"
             " while (w.nextNode()) nodes.push(w.currentNode); var found = false;"
             " nodes.forEach(function (node) { var cur = node; var i = cur.data.toLowerCase().indexOf(needle);"
             "  while (i >= 0) { var match = cur.splitText(i); cur = match.splitText(t.length);"
             "   var span = document.createElement('span'); span.className = '%1';"
             "   span.setAttribute('style', 'color: black; background-color: yellow');"
             "   match.parentNode.insertBefore(span, match); span.appendChild(match);"
             "   span.parentNode.insertBefore(document.createComment('EndHighlight'), span.nextSibling);"
             "   found = true; i = cur.data.toLowerCase().indexOf(needle); } });"
             " return found; })")
      .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size())));
}

bool TQtHtmlControl::HighlightHtmlText(const std::u16string& text, bool keepSelection) {
  if (text.empty() || !widget_ || !WaitForDocument()) return false;
  RemoveHtmlHighlights();
  const QVariant found = RunScript(HighlightFunction() + "(" + JsString(QString::fromStdU16String(text)) + ")");
  if (keepSelection) FindNextHtmlText(text);
  return found.toBool();
}

bool TQtHtmlControl::RemoveHtmlHighlights() {
  if (!widget_ || !WaitForDocument()) return false;
  return RunScript(QStringLiteral(
                       "(function () { if (!document.body) return false;"
                       " var spans = document.body.querySelectorAll('span.%1'); var any = spans.length > 0;"
                       " spans.forEach(function (span) { var next = span.nextSibling;"
                       "  if (next && next.nodeType === 8 && next.data === 'EndHighlight') next.remove();"
                       "  while (span.firstChild) span.parentNode.insertBefore(span.firstChild, span); span.remove(); });"
                       " document.body.normalize(); return any; })()")
                       .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size()))))
      .toBool();
}

bool TQtHtmlControl::FindNextHtmlText(const std::u16string& text) {
  if (text.empty() || !widget_ || !WaitForDocument()) return false;
  const bool found =
      RunScript(QStringLiteral("(function (t) { var s = window.getSelection(); if (s.rangeCount) s.collapseToEnd();"
                               " var ok = window.find(t, false, false, false); if (ok && s.rangeCount) {"
                               " var e = s.getRangeAt(0).startContainer; e = e.nodeType === 1 ? e : e.parentNode;"
                               " if (e && e.scrollIntoView) e.scrollIntoView(true); } return ok; })(%1)")
                    .arg(JsString(QString::fromStdU16String(text))))
          .toBool();
  if (found) View()->setFocus();
  return found;
}

bool TQtHtmlControl::HtmlGoBack() {
  if (!widget_ || !navigated_ || !View()->history()->canGoBack()) return false;
  View()->back();
  return true;
}

bool TQtHtmlControl::BackReachesOwnText() const {
  return widget_ && navigated_ && file_.empty() && View()->history()->currentItemIndex() - 1 <= ownIndex_;
}

bool TQtHtmlControl::FollowLink() {
  if (editing_ || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)) return false;
  navigated_ = true;
  return true;
}

bool TQtHtmlControl::IsLinkClick(const QPoint& at) {
  if (!widget_ || editing_ || loading_) return false;
  const double zoom = View()->zoomFactor() > 0 ? View()->zoomFactor() : 1.0;
  // The first anchor with an address from the element under the point up to the body;
  // anchors without one are passed by.
  const QString link =
      RunScript(QStringLiteral("(function (x, y) { for (var e = document.elementFromPoint(x, y); e; e = e.parentElement)"
                               " if (e.tagName === 'A' && e.getAttribute('href')) return e.href; return ''; })(%1, %2)")
                    .arg(at.x() / zoom)
                    .arg(at.y() / zoom))
          .toString();
  if (link.isEmpty()) return false;
  HtmlLinkUnderMouse() = link.toStdString();
  return true;
}

void TQtHtmlControl::ApplyStylesheet() {
  if (!widget_ || settings_.stylesheetPath.empty()) return;
  QFile file(PathToQString(settings_.stylesheetPath));
  // A style sheet is text of a modest size; anything larger is not applied.
  if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return;
  const QString css = QString::fromUtf8(file.readAll());
  View()->page()->runJavaScript(
      QStringLiteral("(function (css) { if (!document.body) return false;"
                     " for (var i = 0; i < document.styleSheets.length; ++i) { var sheet = document.styleSheets[i];"
                     "  if (!sheet.ownerNode || sheet.ownerNode.id !== 'QuelvaronBorder') sheet.disabled = true; }"
                     " var own = document.getElementById('QuelvaronStylesheet');"
                     " if (!own) { own = document.createElement('style'); own.id = 'QuelvaronStylesheet';"
                     "  var head = document.head || document.documentElement; head.insertBefore(own, head.firstChild); }"
                     " own.textContent = css; own.disabled = false; return true; })(%1)")
          .arg(JsString(css)),
      QWebEngineScript::ApplicationWorld);
}

QString TQtHtmlControl::BorderScript() const {
  // Editing always shows its blue border; the other states only with "Mark status borders".
  int state = editing_ ? 3 : settings_.borderState;
  if (state != 3 && !CollectionOptions().markStatusBorders) state = 0;
  static const char* const kStyles[4][2] = {{"none", "white"}, {"solid", "silver"}, {"solid", "yellow"}, {"solid", "blue"}};
  const auto& [style, color] = kStyles[std::clamp(state, 0, 3)];
  // The border is drawn by a style sheet of the program's, which is never saved with the
  // text; the style of the view's base font (which the engine takes with its family and
  // size only) goes there too.
  return QStringLiteral(
             "(function () { var own = document.getElementById('QuelvaronBorder');"
             " if (!own) { own = document.createElement('style'); own.id = 'QuelvaronBorder';"
             "  var head = document.head || document.documentElement; if (!head) return;"
             "  head.appendChild(own); }"
             " own.textContent = 'body { overflow: auto !important; border-style: %1 !important;"
             " border-color: %2 !important; border-width: thin !important; border-bottom-style: none !important; }%3'; })();")
      .arg(QLatin1String(style), QLatin1String(color), BaseFontStyleRule());
}

bool TQtHtmlControl::HtmlFont(TFont& font, bool wholeWhenNoneSelected) {
  if (!widget_ || !WaitForDocument()) return false;
  const QVariant answer = RunReported(OnSelection(QString::fromLatin1(kFontAtSelection), wholeWhenNoneSelected), kFontNotRead);
  return ReadFontAnswer(answer, font);
}

void TQtHtmlControl::HtmlFontThen(const TFont& open, std::function<void(const TFont&)> then,
                                  bool wholeWhenNoneSelected) {
  if (!widget_ || !WaitForDocument()) return;
  const std::shared_ptr<bool> alive = alive_;
  const QPointer<QWidget> context = widget_;
  // Whether the program still waits for the answer: an answer judged after the wait gave
  // up is a late one, and the work on it goes on when the program is free.
  const auto waiting = std::make_shared<bool>(true);
  bool answered = false;
  const QVariant answer = RunJudged(
      OnSelection(QString::fromLatin1(kFontAtSelection), wholeWhenNoneSelected),
      [alive, context, waiting, open, then](const QVariant& value) -> std::optional<TScriptFailure> {
        TFont font = open;
        if (!ReadFontAnswer(value, font)) return TScriptFailure{kFontNotRead, kNoAnswer};
        if (!*waiting) RunWhenFree(alive, context, [then, font] { then(font); });
        return std::nullopt;
      },
      &answered);
  *waiting = false;
  TFont font = open;
  if (answered && ReadFontAnswer(answer, font)) then(font);
}

void TQtHtmlControl::SetHtmlFont(const TFont& font, std::uint8_t part, bool wholeWhenNoneSelected) {
  if (!widget_ || part > 4 || !WaitForDocument()) return;
  const QColor color = ToQColor(font.Color(), View()->palette());
  const int size = HtmlFontSize(font);
  const auto flag = [&font](std::uint8_t bit) { return (font.style & bit) ? QStringLiteral("true") : QStringLiteral("false"); };
  // The engine knows a family by its name alone, never with the foundry that the font
  // dialog may add to it.
  RunReported(OnSelection(QStringLiteral(
                              "function () { var part = %1, name = %2, size = %3, color = %4, b = %5, i = %6, u = %7;"
                              " if (!document.body) return false;"
                              " var run = function (c, v) { document.execCommand(c, false, v); };"
                              " if (part === 0 || part === 4) run('fontName', name);"
                              " if (part === 0 || part === 1) run('fontSize', String(size));"
                              " if (part === 0 || part === 2) [['bold', b], ['italic', i], ['underline', u]].forEach("
                              "  function (s) { if (document.queryCommandState(s[0])) run(s[0]); if (s[1]) run(s[0]); });"
                              " if ((part === 0 || part === 3) && color) run('foreColor', color);"
                              " return true; }")
                              .arg(QString::number(part), JsString(QString::fromStdString(FontFamilyName(font.name))),
                                   QString::number(size), JsString(color.isValid() ? color.name() : QString()),
                                   flag(fsBold), flag(fsItalic), flag(fsUnderline)),
                          wholeWhenNoneSelected),
              "Error setting HTML font");
  modified_ = true;
}

void TQtHtmlControl::ToggleHtmlFontStyle(std::uint8_t style, bool wholeWhenNoneSelected) {
  if (!widget_ || style > 2 || !WaitForDocument()) return;
  // The styles read at the selection, the one asked for switched, then applied as a font's
  // styles are: each style the selection has goes off, each the font has goes on.
  RunReported(OnSelection(QStringLiteral(
                              "function () { if (!document.body) return false; var names = ['bold', 'italic', 'underline'];"
                              " var font = names.map(function (c) { return document.queryCommandState(c); });"
                              " font[%1] = !font[%1];"
                              " names.forEach(function (c, k) { if (document.queryCommandState(c)) document.execCommand(c);"
                              "  if (font[k]) document.execCommand(c); });"
                              " return true; }")
                              .arg(style),
                          wholeWhenNoneSelected),
              "Error setting HTML font");
  modified_ = true;
}

void TQtHtmlControl::StepHtmlFontSize(const std::array<int, 8>& sizes, bool wholeWhenNoneSelected) {
  if (!widget_ || !WaitForDocument()) return;
  QStringList list;
  for (const int size : sizes) list << QString::number(std::clamp(size, 1, 7));
  // The size is read at the selection and the stepped one set in the same script: however
  // late the engine answers, the step starts from the text's own size.
  RunReported(OnSelection(QStringLiteral(
                              "function () { if (!document.body) return false; var sizes = [%1];"
                              " var size = parseInt(String(document.queryCommandValue('fontSize') || ''), 10) || 0;"
                              " document.execCommand('fontSize', false, String(sizes[size >= 1 && size <= 7 ? size : 0]));"
                              " return true; }")
                              .arg(list.join(QLatin1Char(','))),
                          wholeWhenNoneSelected),
              "Error setting HTML font");
  modified_ = true;
}

std::int32_t TQtHtmlControl::HtmlBackgroundColor() {
  const std::int32_t window = kColorSystem + 5;
  if (!widget_ || !widget_->isVisible() || !WaitForDocument()) return window;
  const QVariant answer =
      RunReported(OnSelection(QStringLiteral("function () { if (!document.body) return '';"
                                             " return String(document.queryCommandValue('backColor') || ''); }"),
                              true),
                  "Error retrieving background color");
  // "rgb(r, g, b)", or "rgba(r, g, b, a)" where a of 0 is no colour at all.
  const QStringList parts = answer.toString().split(QRegularExpression(QStringLiteral("[^0-9.]+")), Qt::SkipEmptyParts);
  if (parts.size() < 3 || (parts.size() > 3 && parts[3].toDouble() == 0)) return window;
  return parts[0].toInt() | (parts[1].toInt() << 8) | (parts[2].toInt() << 16);
}

void TQtHtmlControl::SetHtmlBorderState(std::uint8_t state) {
  settings_.borderState = state;
  // A document still loading takes the border when its load ends.
  if (widget_ && !loading_) View()->page()->runJavaScript(BorderScript() + " true;", QWebEngineScript::ApplicationWorld);
}

bool TQtHtmlControl::HtmlHighlighted() {
  if (!widget_ || loading_) return false;
  return RunScript(QStringLiteral("!!(document.body && document.body.querySelector('span.%1'))")
                       .arg(QString::fromLatin1(kHighlightClass.data(), static_cast<int>(kHighlightClass.size()))))
      .toBool();
}

}  // namespace qv
