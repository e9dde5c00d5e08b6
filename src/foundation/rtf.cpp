// The RTF reader and writer.
#include "foundation/rtf.h"

#include <algorithm>

#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"
#include "foundation/text_search.h"

namespace qv {

namespace {

// Groups deeper than this share the state of the deepest one: the reader's memory stays
// bounded.
constexpr std::size_t kMaxDepth = 512;

// Where the characters of the current group go: into the paragraphs, nowhere, into the name of the
// font being defined, or into the colour table, where only the semicolons count.
enum class TDest : std::uint8_t { Text, Skip, FontTable, ColorTable };

// The settings that RTF scopes by braces. Opening a group copies the top state and closing it
// drops the copy, so a change made inside a group ends with it. Whatever must outlive its group is
// a member of the reader instead.
struct TState {
  TDest dest = TDest::Text;
  int font = -1;  // font number (\f), -1 = the default font
  // Sizes are in half points, so 24 is 12 pt.
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int color = 0, background = 0;  // colour table indexes, 0 = automatic
  int uc = 1;
  TRtfAlignment alignment = TRtfAlignment::Left;
};

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "stylesheet", "info",      "pict",      "header",   "footer",    "headerl",           "headerr",
      "headerf",    "footerl",   "footerr",   "footerf",  "object",    "listtable",         "listoverridetable",
      "rsidtbl",    "generator", "themedata", "datastore", "latentstyles", "xmlnstbl",      "mmathPr",
      "fldinst",    "filetbl",   "revtbl",    "nonshppict", "shpinst",  "footnote",          "annotation",
      "bkmkstart",  "bkmkend",   "pgdsctbl",  "colorschememapping", "userprops", "xe", "tc", "template",
      // The text of a list paragraph's bullet or number: the paragraph's list flag stands
      // for it.
      "pntext", "listtext"};
  // The comparison is exact and case-sensitive. A match makes the current group skip its text up
  // to its closing brace.
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// The code page of a font's character set (\fcharset); 0 for the document's own code
// page (ANSI, default and symbol sets, and sets we do not know).
int CharsetCodePage(long charset) {
  // For example \fcharset204 gives 1251, so the bytes of text in that font are decoded as
  // Cyrillic.
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

struct TFontEntry {
  int number = 0;
  std::string name;
  int codePage = 0;  // 0 = the document's code page
};

// Reads the text in one forward pass, with i_ always past what was consumed. Characters arrive
// decoded through Put or as raw bytes through PutByte, and both end in PutChar, which sorts them
// by the destination of the current group. A reader serves one call of Read, which moves the
// finished document out.
class TRtfReader {
 public:
  // Only a view is kept, so the caller's text must stay alive until Read has returned.
  explicit TRtfReader(std::string_view rtf) : rtf_(rtf) {}

  TRtfDocument Read() {
    states_.reserve(16);
    // The bottom state and the first paragraph exist before any input is read and are kept
    // throughout, so that taking the last state or paragraph is valid even for input without
    // braces.
    states_.push_back(TState{});
    doc_.paragraphs.emplace_back();
    const std::size_t n = rtf_.size();
    while (i_ < n) {
      const char c = rtf_[i_++];
      if (c == '{') {
        OpenGroup();
      } else if (c == '}') {
        CloseGroup();
      } else if (c == '\\') {
        ControlSequence();
      } else if (c == '\r' || c == '\n') {
        // Line breaks of the file are not text.
      } else if (c == '\t') {
        Put(u'\t');
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        PutByte(static_cast<unsigned char>(c));
      }
    }
    // Input may stop without a closing brace, and gathered bytes would then be lost without this.
    FlushBytes();
    // A paragraph is opened after each \par, so "a\par" leaves an empty one behind, which is
    // dropped. Input without text or paragraph ends gives a document with no paragraphs.
    if (doc_.paragraphs.back().runs.empty()) doc_.paragraphs.pop_back();
    return std::move(doc_);
  }

 private:
  TState& State() { return states_.back(); }
  bool Skipping() const { return states_.back().dest == TDest::Skip; }

  void OpenGroup() {
    // Gathered bytes belong to the state before the brace and must be decoded while that state is
    // still on top.
    FlushBytes();
    pendingSkips_ = 0;
    // Past the limit groups are only counted. Two groups too many make overflow_ 2, and the next
    // two closing braces bring it back to 0 without popping, so braces and states stay matched.
    if (overflow_ > 0 || states_.size() >= kMaxDepth) {
      ++overflow_;
      return;
    }
    states_.push_back(states_.back());
  }

  void CloseGroup() {
    FlushBytes();
    pendingSkips_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    // Catches a font entry that ends without its semicolon. After an entry that was finished
    // properly this does nothing.
    if (State().dest == TDest::FontTable) FinishFontName();
    // A surplus closing brace leaves the bottom state in place.
    if (states_.size() > 1) states_.pop_back();
  }

  // A character of the text: one of a \u character's stand-ins, or the text itself.
  void Put(char16_t c) {
    // Bytes still waiting come earlier in the text, so they go out before this character.
    FlushBytes();
    if (pendingSkips_ > 0) {
      --pendingSkips_;
      return;
    }
    if (Skipping()) return;
    PutChar(c);
  }

  void PutChar(char16_t c) {
    // Control characters other than tabs and line feeds are not text.
    if (c < 0x20 && c != u'\t' && c != u'\n') return;
    switch (State().dest) {
      case TDest::FontTable:
        if (c == u';') FinishFontName();
        else if (fontName_.size() < 256) fontName_.push_back(c);
        return;
      case TDest::ColorTable:
        if (c == u';') {
          // Red is the lowest byte: red 255, green 128, blue 0 give 255 + 128 * 256 = 33023. An
          // entry without components, as the first one usually is, becomes -1, the automatic
          // colour.
          colors_.push_back(colorSet_ ? (red_ | (green_ << 8) | (blue_ << 16)) : -1);
          red_ = green_ = blue_ = 0;
          colorSet_ = false;
        }
        return;
      default:
        break;
    }
    TRtfParagraph& paragraph = doc_.paragraphs.back();
    // Set again with each character, so text after a change of alignment carries the newer one;
    // EndParagraph has the last word.
    paragraph.alignment = State().alignment;
    paragraph.bullet = bullet_;
    TRtfRun format = CurrentFormat();
    // A new run starts only where the format changes, so neighbouring characters of one format
    // share a run even across braces.
    if (paragraph.runs.empty() || !paragraph.runs.back().SameFormat(format)) paragraph.runs.push_back(std::move(format));
    paragraph.runs.back().text.push_back(c);
  }

  // A byte of text in the code page of the current font. Bytes of other code pages than
  // Windows-1252 gather until something else comes, so that a double-byte character
  // (given as two \' bytes or a \' byte and a letter) decodes as one.
  void PutByte(unsigned char byte) {
    if (pendingSkips_ > 0) {
      FlushBytes();
      --pendingSkips_;
      return;
    }
    if (Skipping()) return;
    const int codePage = CodePage();
    if (codePage == 1252 || codePage == 0) {
      FlushBytes();
      // ASCII bytes are their own characters; only the upper half needs the table.
      PutChar(byte < 0x80 ? static_cast<char16_t>(byte) : Cp1252ToUnicode(byte));
      return;
    }
    // Bytes of two code pages must not be decoded together.
    if (codePage != bytesCodePage_) FlushBytes();
    bytesCodePage_ = codePage;
    bytes_.push_back(static_cast<char>(byte));
  }

  void FlushBytes() {
    if (bytes_.empty()) return;
    std::u16string text = decoder_.Decode(bytes_, bytesCodePage_);
    // A code page this system cannot read: its bytes read as Windows-1252.
    if (text.empty()) text = Cp1252ToWide(bytes_);
    bytes_.clear();
    for (char16_t c : text) PutChar(c);
  }

  int CodePage() const {
    // A font name is decoded in the character set of the font being defined, which is not in
    // fonts_ yet.
    if (State().dest == TDest::FontTable) return fontCodePage_ > 0 ? fontCodePage_ : ansiCodePage_;
    // Text without a font of its own uses the default font's code page. A font that is not in the
    // table falls back to the document's code page.
    const int font = State().font >= 0 ? State().font : defaultFont_;
    for (const TFontEntry& entry : fonts_)
      if (entry.number == font) return entry.codePage > 0 ? entry.codePage : ansiCodePage_;
    return ansiCodePage_;
  }
  const TState& State() const { return states_.back(); }

  TRtfRun CurrentFormat() const {
    const TState& s = states_.back();
    TRtfRun run;
    // The font name stays empty for the default font, and also for a number missing from the
    // table, so such runs compare as equal and name no font when written.
    if (s.font >= 0 && s.font != defaultFont_) {
      for (const TFontEntry& entry : fonts_)
        if (entry.number == s.font) run.font = entry.name;
    }
    run.halfPoints = s.halfPoints;
    run.bold = s.bold;
    run.italic = s.italic;
    run.underline = s.underline;
    run.strike = s.strike;
    run.color = ColorAt(s.color);
    run.background = ColorAt(s.background);
    return run;
  }

  std::int32_t ColorAt(int index) const {
    // Index 0 and indexes beyond the table mean automatic. The lookup happens when a character is
    // stored, so the colour table has to come before the text that uses it.
    return index > 0 && index < static_cast<int>(colors_.size()) ? colors_[index] : -1;
  }

  void FinishFontName() {
    // A number of -1 means no entry is open. That makes repeated calls harmless: the semicolon,
    // the next \f and the end of the group may each try to finish the same entry.
    if (fontNumber_ < 0) return;
    std::string name = WideToCp1252(fontName_);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (fonts_.size() < 4096) fonts_.push_back({fontNumber_, name, fontCodePage_});
    fontNumber_ = -1;
    fontCodePage_ = 0;
    fontName_.clear();
  }

  void EndParagraph() {
    if (Skipping() || State().dest != TDest::Text) return;
    doc_.paragraphs.back().alignment = State().alignment;
    doc_.paragraphs.back().bullet = bullet_;
    // At the limit no further paragraph is opened, and the text that follows joins the last one.
    if (doc_.paragraphs.size() < 1000000) doc_.paragraphs.emplace_back();
  }

  void ControlSequence() {
    const std::size_t n = rtf_.size();
    if (i_ >= n) return;
    const char next = rtf_[i_];
    // The one sequence that keeps the gathered bytes waiting is \', since its byte may be the
    // second half of a double-byte character.
    if (next != '\'') FlushBytes();
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    if (!letter) {
      ++i_;
      ControlSymbol(next);
      return;
    }
    const std::size_t start = i_;
    while (i_ < n && i_ - start < 32 && ((rtf_[i_] >= 'a' && rtf_[i_] <= 'z') || (rtf_[i_] >= 'A' && rtf_[i_] <= 'Z')))
      ++i_;
    const std::string_view word = rtf_.substr(start, i_ - start);
    bool hasParameter = false;
    bool negative = false;
    long parameter = 0;
    if (i_ < n && rtf_[i_] == '-') {
      negative = true;
      ++i_;
    }
    for (int digits = 0; i_ < n && rtf_[i_] >= '0' && rtf_[i_] <= '9'; ++i_) {
      hasParameter = true;
      if (++digits <= 10) parameter = std::min(parameter * 10 + (rtf_[i_] - '0'), 2147483647L);
    }
    if (negative) parameter = -parameter;
    // For "\fs28 Title" the word is "fs", the parameter 28, and the text starts at "T". Only one
    // space is taken; a second one is text.
    if (i_ < n && rtf_[i_] == ' ') ++i_;  // the space after a control word belongs to it
    ControlWord(word, hasParameter, parameter);
  }

  void ControlSymbol(char c) {
    switch (c) {
      case '\'': {
        const auto hex = [](char h) -> int {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        // The digits in \'e9 give 14 * 16 + 9 = 233, which is e with an acute accent in
        // Windows-1252.
        if (i_ + 1 < rtf_.size() && hex(rtf_[i_]) >= 0 && hex(rtf_[i_ + 1]) >= 0) {
          PutByte(static_cast<unsigned char>(hex(rtf_[i_]) * 16 + hex(rtf_[i_ + 1])));
          i_ += 2;
        } else if (i_ < rtf_.size() && hex(rtf_[i_]) >= 0) {
          ++i_;  // a cut-off byte is no character
        }
        break;
      }
      case '*':
        // Marks a destination that readers may ignore. The text of the group is dropped, yet its
        // control words are still carried out, which is how a bullet given in a {\*\pn ...} group
        // is noticed.
        State().dest = TDest::Skip;
        break;
      case '~': Put(u'\u00A0'); break;
      // The non-breaking hyphen becomes an ordinary one.
      case '_': Put(u'-'); break;
      case '\\':
      case '{':
      case '}': Put(static_cast<char16_t>(c)); break;
      case '\r':
      // A backslash right before a line break means the same as \par.
      case '\n': EndParagraph(); break;
      case '\t': Put(u'\t'); break;
      default:
        // "\-" (optional hyphen), "\:" and unknown symbols show nothing; they stand in
        // for one character of a \u character all the same.
        if (pendingSkips_ > 0) --pendingSkips_;
        break;
    }
  }

  void ControlWord(std::string_view word, bool hasParameter, long p) {
    TState& s = State();
    // "\b" and "\b1" switch bold on, "\b0" switches it off.
    const bool on = !hasParameter || p != 0;
    const int value = static_cast<int>(std::clamp(p, -2147483647L, 2147483647L));
    if (word == "bin") {
      // Binary data: its bytes are skipped unread.
      if (hasParameter && p > 0) i_ = std::min(rtf_.size(), i_ + static_cast<std::size_t>(p));
      return;
    }
    if (word == "u") {
      if (!hasParameter) return;
      long code = p;
      if (code < 0) code += 65536;
      if (code >= 0 && code <= 0xFFFF) {
        pendingSkips_ = 0;
        Put(static_cast<char16_t>(code));
      }
      pendingSkips_ = s.uc;
      return;
    }
    // A control word stands in for one character of a \u character too, and still acts.
    if (pendingSkips_ > 0) --pendingSkips_;
    if (word == "fonttbl") s.dest = TDest::FontTable;
    else if (word == "colortbl") {
      s.dest = TDest::ColorTable;
      red_ = green_ = blue_ = 0;
      colorSet_ = false;
    } else if (IsSkippedDestination(word)) s.dest = TDest::Skip;
    else if (word == "par" || word == "sect" || word == "page" || word == "row") EndParagraph();
    else if (word == "line") Put(u'\n');
    else if (word == "tab" || word == "cell") Put(u'\t');
    else if (word == "emdash") Put(u'\u2014');
    else if (word == "endash") Put(u'\u2013');
    else if (word == "bullet") Put(u'\u2022');
    else if (word == "lquote") Put(u'\u2018');
    else if (word == "rquote") Put(u'\u2019');
    else if (word == "ldblquote") Put(u'\u201C');
    else if (word == "rdblquote") Put(u'\u201D');
    else if (word == "uc") s.uc = std::clamp(value, 0, 16);
    else if (word == "deff") defaultFont_ = value;
    else if (word == "ansicpg") {
      if (value > 0 && value <= 65535) ansiCodePage_ = value;
    } else if (word == "mac") ansiCodePage_ = 10000;
    else if (word == "pc") ansiCodePage_ = 437;
    else if (word == "pca") ansiCodePage_ = 850;
    else if (word == "fcharset" && s.dest == TDest::FontTable) fontCodePage_ = CharsetCodePage(value);
    else if (word == "cpg" && s.dest == TDest::FontTable) {
      if (value > 0 && value <= 65535) fontCodePage_ = value;
    } else if (word == "pnlvlblt" || word == "pnlvlbody" || word == "pnlvl") bullet_ = true;
    else if (word == "ls") {
      // List tables use \ls as well, inside skipped groups, where it says nothing about the
      // paragraph being read.
      if (!Skipping() && value > 0) bullet_ = true;
    }
    else if (word == "f") {
      if (s.dest == TDest::FontTable) {
        // In the font table \f opens an entry, so the one before it is closed first; elsewhere it
        // selects a font for the text.
        FinishFontName();
        fontNumber_ = value;
        fontCodePage_ = 0;
      } else {
        s.font = value;
      }
    } else if (word == "fs") s.halfPoints = hasParameter ? std::clamp(value, 1, 3276) : 24;
    else if (word == "b") s.bold = on;
    else if (word == "i") s.italic = on;
    else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw") s.underline = on;
    else if (word == "ulnone") s.underline = false;
    else if (word == "strike") s.strike = on;
    else if (word == "cf") s.color = std::max(value, 0);
    else if (word == "cb" || word == "highlight" || word == "chcbpat") s.background = std::max(value, 0);
    else if (word == "plain") {
      s.font = -1;
      s.halfPoints = 24;
      s.bold = s.italic = s.underline = s.strike = false;
      s.color = s.background = 0;
    } else if (word == "pard") {
      s.alignment = TRtfAlignment::Left;
      // A \pard inside a skipped group, such as the text of a bullet, must not end the list status
      // of the paragraph around it.
      if (!Skipping()) bullet_ = false;
    }
    else if (word == "ql") s.alignment = TRtfAlignment::Left;
    else if (word == "qc") s.alignment = TRtfAlignment::Center;
    else if (word == "qr") s.alignment = TRtfAlignment::Right;
    else if (word == "qj") s.alignment = TRtfAlignment::Justify;
    else if (s.dest == TDest::ColorTable) {
      // Components pile up until the semicolon stores the entry in PutChar. Values are held to 0
      // to 255 so that they cannot spill into the neighbouring byte.
      const int component = std::clamp(value, 0, 255);
      if (word == "red") red_ = component, colorSet_ = true;
      else if (word == "green") green_ = component, colorSet_ = true;
      else if (word == "blue") blue_ = component, colorSet_ = true;
    }
  }

  std::string_view rtf_;
  std::size_t i_ = 0;
  std::vector<TState> states_;
  // Open groups beyond kMaxDepth, which have no state of their own.
  std::size_t overflow_ = 0;
  int pendingSkips_ = 0;
  TRtfDocument doc_;
  std::vector<TFontEntry> fonts_;
  int defaultFont_ = 0;
  int fontNumber_ = -1;
  int fontCodePage_ = 0;
  int ansiCodePage_ = 1252;
  // Kept outside TState because it is set inside a {\*\pn ...} group and must outlast that group's
  // closing brace. It holds until the next \pard.
  bool bullet_ = false;
  // Undecoded bytes, all of the code page in bytesCodePage_.
  std::string bytes_;
  int bytesCodePage_ = 0;
  TCodePageDecoder decoder_;
  std::u16string fontName_;
  std::vector<std::int32_t> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  // Tells an entry that names black from one without components, since both leave the three values
  // at 0.
  bool colorSet_ = false;
};

void AppendRtfText(std::string& rtf, std::u16string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    // Dropping the carriage return makes "\r\n" a single \line.
    if (c == u'\r') continue;
    if (c == u'\n') {
      // The blank ends the control word, so that a following letter is not read as part of its
      // name; the reader takes it away again.
      rtf += "\\line ";
    } else if (c == u'\t') {
      rtf += "\\tab ";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      rtf += '\\';
      // These three characters have a meaning in RTF and need a backslash to count as text.
      rtf += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      rtf += static_cast<char>(c);
    } else if (c < 0x20) {
      // Other control characters are not text.
    } else {
      char byte = 0;
      static constexpr char kHex[] = "0123456789abcdef";
      // Characters of Windows-1252 are written as one byte, in keeping with the \ansicpg1252 of
      // the header.
      if (UnicodeToCp1252(c, byte)) {
        const auto b = static_cast<unsigned char>(byte);
        rtf += "\\'";
        rtf += kHex[b >> 4];
        rtf += kHex[b & 15];
      } else {
        rtf += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
      }
    }
  }
}

std::string ColorHex(std::int32_t color) {
  // Meant for colours from 0 up: the mask would turn the automatic colour -1 into white, so
  // callers test for it first.
  return ColorToHtmlHex(color & 0xFFFFFF);
}

}  // namespace

std::u16string TRtfDocument::PlainText() const {
  std::u16string text;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    // Line feeds stand between paragraphs, not after the last. A \line inside a paragraph gives
    // the same character, so the two look alike here.
    if (p > 0) text.push_back(u'\n');
    for (const TRtfRun& run : paragraphs[p].runs) text += run.text;
  }
  return text;
}

TRtfDocument ReadRtf(std::string_view rtf) { return TRtfReader(rtf).Read(); }

std::u16string RtfToPlainText(std::string_view rtf) { return ReadRtf(rtf).PlainText(); }

std::string WriteRtf(const TRtfDocument& document) {
  // Both lists fill up while the body is built, and the body is therefore composed first, although
  // the tables made from them stand before it in the output.
  std::vector<std::string> fonts;
  std::vector<std::int32_t> colors;
  const auto fontIndex = [&](const std::string& name) {
    const auto it = std::find(fonts.begin(), fonts.end(), name);
    // Numbers start at 1, because \f0 is the Arial of the header and colour 0 the empty first
    // entry. The first font met becomes \f1, the next new one \f2.
    if (it != fonts.end()) return static_cast<int>(it - fonts.begin()) + 1;
    fonts.push_back(name);
    return static_cast<int>(fonts.size());
  };
  const auto colorIndex = [&](std::int32_t color) {
    const auto it = std::find(colors.begin(), colors.end(), color);
    if (it != colors.end()) return static_cast<int>(it - colors.begin()) + 1;
    colors.push_back(color);
    return static_cast<int>(colors.size());
  };
  std::string body;
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    const TRtfParagraph& paragraph = document.paragraphs[p];
    if (p > 0) body += "\\par\r\n";
    // Each paragraph starts from the defaults, so that nothing carries over from the one before.
    body += "\\pard\\plain";
    // The bullet is written twice: \pntext for programs that do not know \pn, and the \pn group
    // for those that do. ReadRtf skips the first and takes the list flag from the second.
    if (paragraph.bullet) body += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\'95}}\\fi-360\\li360";
    switch (paragraph.alignment) {
      case TRtfAlignment::Center: body += "\\qc"; break;
      case TRtfAlignment::Right: body += "\\qr"; break;
      case TRtfAlignment::Justify: body += "\\qj"; break;
      default: break;
    }
    // Without the blank, the paragraph's first letters would run on into the last control word.
    body += ' ';
    for (const TRtfRun& run : paragraph.runs) {
      std::string format;
      if (!run.font.empty()) format += "\\f" + std::to_string(fontIndex(run.font));
      // A size of 24 is what \plain sets, so it need not be written.
      if (run.halfPoints != 24) format += "\\fs" + std::to_string(run.halfPoints);
      if (run.bold) format += "\\b";
      if (run.italic) format += "\\i";
      if (run.underline) format += "\\ul";
      if (run.strike) format += "\\strike";
      if (run.color >= 0) format += "\\cf" + std::to_string(colorIndex(run.color & 0xFFFFFF));
      if (run.background >= 0) format += "\\highlight" + std::to_string(colorIndex(run.background & 0xFFFFFF));
      if (format.empty()) {
        AppendRtfText(body, run.text);
      } else {
        // The braces confine the format to this run, so nothing has to be switched off after it.
        body += "{" + format + " ";
        AppendRtfText(body, run.text);
        body += "}";
      }
    }
  }
  // A last paragraph without text is closed too: the reader drops an unclosed empty one.
  if (!document.paragraphs.empty() && document.paragraphs.back().runs.empty()) body += "\\par\r\n";
  // The header a word processor writes, with the default language and the font's
  // character set: even an empty document is a hundred bytes long, so that a shorter one
  // (a cut or foreign file) stands out when it is stored.
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}";
  for (std::size_t k = 0; k < fonts.size(); ++k) {
    std::string name;
    // A font name can hold braces or backslashes and is escaped like text. No character set is
    // given, so ReadRtf decodes it in the document's code page.
    AppendRtfText(name, Cp1252ToWide(fonts[k]));
    rtf += "{\\f" + std::to_string(k + 1) + " " + name + ";}";
  }
  rtf += "}\r\n{\\colortbl ;";
  for (std::int32_t color : colors)
    rtf += "\\red" + std::to_string(color & 0xFF) + "\\green" + std::to_string((color >> 8) & 0xFF) + "\\blue" +
           std::to_string((color >> 16) & 0xFF) + ";";
  rtf += "}\r\n";
  rtf += body;
  rtf += "}\r\n";
  return rtf;
}

int ReplaceInRtfDocument(TRtfDocument& document, std::u16string_view find, std::u16string_view replacement,
                         TFindOptions options) {
  int count = 0;
  for (TRtfParagraph& paragraph : document.paragraphs) {
    // Each paragraph is searched as one text, so a match may run across several runs but not
    // across a paragraph end.
    std::u16string plain;
    std::vector<std::size_t> owner;  // the run of each character
    for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
      plain += paragraph.runs[r].text;
      owner.insert(owner.end(), paragraph.runs[r].text.size(), r);
    }
    const std::vector<std::size_t> hits = FindAllInText(plain, find, options);
    // A paragraph without a match keeps its runs untouched.
    if (hits.empty()) continue;
    count += static_cast<int>(hits.size());
    // The replacement takes the format of the first character it replaces.
    std::vector<TRtfRun> runs;
    const auto put = [&](char16_t c, std::size_t r) {
      const TRtfRun& format = paragraph.runs[r];
      if (runs.empty() || !runs.back().SameFormat(format)) {
        runs.push_back(format);
        runs.back().text.clear();
      }
      runs.back().text.push_back(c);
    };
    std::size_t next = 0;
    // Walks text and matches side by side and relies on the matches being in ascending order. For
    // "cat sat" with "at" replaced by "og" they are 1 and 5: at 1 the loop puts "og" and goes on
    // at 3, and the result is "cog sog".
    for (std::size_t k = 0; k < plain.size();) {
      if (next < hits.size() && hits[next] == k) {
        for (char16_t c : replacement) put(c, owner[k]);
        k += find.size();
        ++next;
      } else {
        put(plain[k], owner[k]);
        ++k;
      }
    }
    paragraph.runs = std::move(runs);
  }
  return count;
}

void ReplaceRtfRange(TRtfDocument& document, std::size_t start, std::size_t length, const TRtfRun& replacement) {
  // There must be a first paragraph, since its properties are copied below.
  if (document.paragraphs.empty()) document.paragraphs.emplace_back();
  // The document as characters, each with its format; a paragraph end is a cell that names
  // the paragraph it starts.
  struct Cell {
    char16_t c;
    TRtfRun format;  // text unused
    std::size_t paragraph;
    bool end;
  };
  std::vector<Cell> cells;
  TRtfRun format;
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    // One cell for each paragraph end and one for each character, so start and length count
    // positions just as in PlainText.
    if (p > 0) cells.push_back({u'\n', {}, p, true});
    for (const TRtfRun& run : document.paragraphs[p].runs) {
      format = run;
      format.text.clear();
      for (char16_t c : run.text) cells.push_back({c, format, p, false});
    }
  }
  // The start is limited first, so the subtraction in the next line cannot go below zero. A range
  // past the end thus appends.
  start = std::min(start, cells.size());
  length = std::min(length, cells.size() - start);
  TRtfRun inserted = replacement;
  inserted.text.clear();
  std::vector<Cell> middle;
  // A line feed in the replacement is stored as a character, not as a paragraph end, so it does
  // not split the paragraph.
  for (char16_t c : replacement.text) middle.push_back({c, inserted, 0, false});
  cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(start),
              cells.begin() + static_cast<std::ptrdiff_t>(start + length));
  cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(start), middle.begin(), middle.end());
  std::vector<TRtfParagraph> paragraphs;
  const auto open = [&](std::size_t p) {
    // Copies the properties of the original paragraph without its text.
    TRtfParagraph paragraph = document.paragraphs[p];
    paragraph.runs.clear();
    paragraphs.push_back(std::move(paragraph));
  };
  open(0);
  // A paragraph end that was erased opens nothing, so its text joins the paragraph before and
  // takes on that one's alignment and bullet. With "ab" and "cd", replacing one character at 2 by
  // nothing gives the single paragraph "abcd".
  for (const Cell& cell : cells) {
    if (cell.end) {
      open(cell.paragraph);
      continue;
    }
    auto& runs = paragraphs.back().runs;
    if (runs.empty() || !runs.back().SameFormat(cell.format)) {
      runs.push_back(cell.format);
      runs.back().text.clear();
    }
    runs.back().text.push_back(cell.c);
  }
  document.paragraphs = std::move(paragraphs);
}

std::string PlainTextToRtf(std::u16string_view text) {
  TRtfDocument document;
  document.paragraphs.emplace_back();
  for (char16_t c : text) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      document.paragraphs.emplace_back();
      continue;
    }
    auto& runs = document.paragraphs.back().runs;
    if (runs.empty()) runs.emplace_back();
    runs.back().text.push_back(c);
  }
  // A line feed at the very end opens no further paragraph: "a\n" gives just "a". An empty text
  // leaves no paragraph, and only the header and tables are written.
  if (document.paragraphs.back().runs.empty()) document.paragraphs.pop_back();
  return WriteRtf(document);
}

std::string RtfToHtml(std::string_view rtf) {
  const TRtfDocument document = ReadRtf(rtf);
  std::string html;
  bool inList = false;
  for (const TRtfParagraph& paragraph : document.paragraphs) {
    // List tags are written only where the flag changes, so consecutive bulleted paragraphs share
    // one list.
    if (paragraph.bullet != inList) {
      html += paragraph.bullet ? "<UL>\r\n" : "</UL>\r\n";
      inList = paragraph.bullet;
    }
    html += inList ? "<LI" : "<P";
    switch (paragraph.alignment) {
      case TRtfAlignment::Center: html += " align=center"; break;
      case TRtfAlignment::Right: html += " align=right"; break;
      case TRtfAlignment::Justify: html += " align=justify"; break;
      default: break;
    }
    html += ">";
    // Browsers give an empty paragraph no height, so a blank is put in to keep the empty line
    // visible.
    if (paragraph.runs.empty()) html += "&nbsp;";
    for (const TRtfRun& run : paragraph.runs) {
      std::string style;
      if (!run.font.empty()) style += "font-family: '" + run.font + "'; ";
      // 25 half points give "12.5pt" and 28 give "14pt"; the usual 24 is left out.
      if (run.halfPoints != 24) style += "font-size: " + std::to_string(run.halfPoints / 2) + (run.halfPoints % 2 ? ".5" : "") + "pt; ";
      if (run.color >= 0) style += "color: #" + ColorHex(run.color) + "; ";
      if (run.background >= 0) style += "background-color: #" + ColorHex(run.background) + "; ";
      std::string open, close;
      if (!style.empty()) {
        // Takes off the last "; ". The style is then escaped, because a font name may contain
        // quotes or ampersands that would break the attribute.
        style.resize(style.size() - 2);
        HtmlEscape(style);
        open += "<SPAN style=\"" + style + "\">";
        close = "</SPAN>" + close;
      }
      // The closing tags are put together from the front, which nests them properly: bold and
      // italic open as <B><I> and close as </I></B>.
      if (run.bold) open += "<B>", close = "</B>" + close;
      if (run.italic) open += "<I>", close = "</I>" + close;
      if (run.underline) open += "<U>", close = "</U>" + close;
      if (run.strike) open += "<STRIKE>", close = "</STRIKE>" + close;
      std::u16string text = run.text;
      // Escaping has to come before the two replacements, or the tags and entities they insert
      // would be escaped too.
      HtmlEscapeWide(text);
      WideReplaceAllEx(text, u"\n", u"<BR>", 0);
      WideReplaceAllEx(text, u"\t", u"&#9;", 0);
      html += open + WideToHtmlEntities(text) + close;
    }
    html += inList ? "</LI>\r\n" : "</P>\r\n";
  }
  // The change of the flag closes a list only when another paragraph follows, so a list at the end
  // is closed here.
  if (inList) html += "</UL>\r\n";
  return html;
}

}  // namespace qv
