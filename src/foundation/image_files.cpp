/*
 * Helps to crop, size and identify pictures that come from files or web addresses. Crop margins
 * are the percentages of the picture at which its left, top, right and bottom edges lie: clicks
 * and drags yield them, they can be widened or nested, and they pack into four bytes. Four zeros
 * stand for an uncropped picture, which HasCropMargins tells apart. The remaining functions work
 * out what a file or address holds from its first bytes, extension or media type, and build the
 * texts shown about it. Nothing is kept between calls, though some functions rename a file or ask
 * the user.
 */
#include "foundation/image_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Gives the form the comparisons below rely on: ".jpg" and "JPG" both become "JPG". One leading
// dot is dropped, and an empty extension stays empty.
std::string BareExtension(const std::string& extension) {
  std::string e = UpperCase(extension);
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  return e;
}

// The low and high margin of a zoom click at p percent of the picture.
void ZoomPair(double p, double& low, double& high) {
  // The pieces meet at their borders, so the crop doesn't jump as the click moves: p = 25 gives 0
  // and 90, 50 gives 5 and 95, 75 gives 10 and 100. Between 25 and 75 the span stays 90 wide and
  // slides; towards either end it narrows to 70, as at p = 0 (0 to 70) and p = 100 (30 to 100).
  if (p < 25) {
    low = 0;
    high = 70 + 20 * p / 25;
  } else if (p < 50) {
    low = 5 * (p - 25) / 25;
    high = 90 + 5 * (p - 25) / 25;
  } else if (p == 50) {
    low = 5;
    high = 95;
  } else if (p < 75) {
    low = 5 + 5 * (p - 50) / 25;
    high = 95 + 5 * (p - 50) / 25;
  } else {
    low = 10 + 20 * (p - 75) / 25;
    high = 100;
  }
}

}  // namespace

bool IsImageExtension(const std::string& extension) {
  const std::string e = BareExtension(extension);
  return e == "GIF" || e == "JPEG" || e == "JPG" || e == "PNG" || e == "BMP" || e == "WMF";
}

// BMP passes IsImageExtension but has no code of its own here, so it gets 0 like an unknown
// extension.
std::uint8_t PictureFormatFromExtension(const std::string& extension) {
  const std::string e = BareExtension(extension);
  if (e == "GIF") return 1;
  if (e == "JPG" || e == "JPEG") return 2;
  if (e == "WMF") return 4;
  if (e == "PNG") return 5;
  return 0;
}

// The edges 0, 0, 100, 100 also show the whole picture, yet they sum to 200 and count as a crop.
// Code that wants "no crop" has to supply four zeros, as WidenZoomMargins does.
bool HasCropMargins(double left, double right, double top, double bottom) {
  return left + right + top + bottom > 0.00001;
}

bool HasCropMargins(const TCropMargins& m) { return HasCropMargins(m.left, m.right, m.top, m.bottom); }

std::uint8_t MarginToByte(double percent) {
  // nearbyint rounds halves to even in the default rounding mode.
  const double stored = std::nearbyint(percent * 2.5);
  // Clamping comes before the cast because a double outside the byte's range has no defined
  // conversion. One step is 0.4 percent: 33.3 gives 83.25, is stored as 83 and reads back as 33.2.
  return static_cast<std::uint8_t>(std::clamp(stored, 0.0, 250.0));
}

double MarginFromByte(std::uint8_t stored) { return stored / 2.5; }

TCropMargins MarginsFromBytes(const std::array<std::uint8_t, 4>& stored) {
  return {MarginFromByte(stored[0]), MarginFromByte(stored[1]), MarginFromByte(stored[2]), MarginFromByte(stored[3])};
}

// The byte order left, top, right, bottom must match MarginsFromBytes. Left and top are held to
// 0..99, while a right or bottom outside 0..100 becomes 100. A right or bottom of 0 is kept, so
// the four zeros of an uncropped picture survive the round trip.
std::array<std::uint8_t, 4> MarginsToBytes(const TCropMargins& m) {
  const auto low = [](double v) { return std::clamp(v, 0.0, 99.0); };
  const auto high = [](double v) { return v < 0 || v > 100 ? 100.0 : v; };
  return {MarginToByte(low(m.left)), MarginToByte(low(m.top)), MarginToByte(high(m.right)),
          MarginToByte(high(m.bottom))};
}

// Converts `in`, measured within the part that `c` leaves visible, to percentages of the full
// picture. With c from 20 to 60 and in from 25 to 75, the result runs from 20 + 40 * 0.25 = 30 to
// 50. An uncropped `c` must be given as 0, 0, 100, 100: four zeros have no width and would turn
// the result into zeros.
TCropMargins ComposeMargins(const TCropMargins& c, const TCropMargins& in) {
  return {c.left + (c.right - c.left) * in.left / 100, c.top + (c.bottom - c.top) * in.top / 100,
          c.left + (c.right - c.left) * in.right / 100, c.top + (c.bottom - c.top) * in.bottom / 100};
}

// The edge is put where the drag began; the end point just selects which side it belongs to. On a
// picture 400 wide, a drag from x = 100 to x = 80 sets left to 25. Movement under 15 along an axis
// leaves that axis uncropped.
TCropMargins DragToCropMargins(int x, int y, int startX, int startY, int dw, int dh) {
  TCropMargins m{0, 0, 100, 100};
  if (dw < 1 || dh < 1) return m;
  const double sx = startX * 100.0 / dw;
  const double sy = startY * 100.0 / dh;
  if (startY - y >= 15) m.top = sy;
  if (startY - y <= -15) m.bottom = sy;
  if (startX - x >= 15) m.left = sx;
  if (startX - x <= -15) m.right = sx;
  return m;
}

TCropMargins ZoomMarginsAtPoint(int x, int y, int dw, int dh, int controlWidth, int controlHeight) {
  TCropMargins m{0, 0, 100, 100};
  if (dw < 1 || dh < 1) return m;
  // An axis is cropped when the picture takes up at least nine tenths of the control along it;
  // otherwise it keeps the full 0 to 100.
  if (dw >= 0.9 * controlWidth) ZoomPair(x * 100.0 / dw, m.left, m.right);
  if (dh >= 0.9 * controlHeight) ZoomPair(y * 100.0 / dh, m.top, m.bottom);
  return m;
}

void WidenZoomMargins(TCropMargins& m) {
  m.left -= 4;
  m.top -= 4;
  m.right += 4;
  m.bottom += 4;
  // Edges that end up close to the border snap to it. A click in the centre gives 5 and 95,
  // widened to 1 and 99, then snapped to 0 and 100.
  if (m.left < 3) m.left = 0;
  if (m.top < 3) m.top = 0;
  if (m.right > 97) m.right = 100;
  if (m.bottom > 97) m.bottom = 100;
  // When all four edges have reached the border, the result is rewritten as four zeros so that
  // HasCropMargins reports no crop.
  if (m.left == 0 && m.top == 0 && m.right == 100 && m.bottom == 100) m.right = m.bottom = 0;
}

void DisplayedPictureSize(int pw, int ph, int cw, int ch, bool stretch, bool proportional, int& dw, int& dh) {
  if (stretch && !proportional) {
    dw = cw;
    dh = ch;
  } else if (proportional && pw > 0 && ph > 0 && cw > 0 && ch > 0) {
    // The larger ratio decides, so both sides fit: 400 x 200 in a 100 x 100 control has ratios 4
    // and 2 and becomes 100 x 50. A ratio below 1 enlarges the picture.
    const double ratio = std::max(static_cast<double>(pw) / cw, static_cast<double>(ph) / ch);
    dw = static_cast<int>(std::lround(pw / ratio));
    dh = static_cast<int>(std::lround(ph / ratio));
  } else {
    dw = pw;
    dh = ph;
  }
}

std::vector<double> ShrinkScales(double lowest) {
  std::vector<double> scales;
  for (double f = 0.99; f >= lowest; f *= 0.88) scales.push_back(f);
  return scales;
}

// True means the file was renamed and `path` now holds its new name. False covers a missing file,
// unrecognized content, an extension that already fits and a reported failure; `path` is then
// unchanged.
bool DetectFileFormat(std::string& path) {
  try {
    if (!FileFound(path)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[10] = {};
    in.read(head, sizeof head);
    // A file shorter than ten bytes yields just the bytes read, which is why the tests below check
    // the length before comparing at an offset.
    const std::string bytes = UpperCase(std::string(head, static_cast<std::size_t>(in.gcount())));
    std::string type;
    if (bytes.size() >= 10 && bytes.compare(6, 4, "JFIF") == 0) type = "jpg";
    if (bytes.rfind("GIF", 0) == 0) type = "gif";
    if (bytes.size() >= 5 && bytes.compare(1, 4, "HTML") == 0) type = "htm";
    if (bytes.rfind("RIFF", 0) == 0) type = "mpg";
    // The comparison is with the exact type, so a JFIF file ending in ".jpeg" is renamed to ".jpg"
    // as well.
    if (type.empty() || SameText(type, BareExtension(ExtractExtension(path)))) return false;
    const std::string renamed = RemoveExtension(path) + "." + type;
    MoveOneFile(path, renamed);
    // The copy that stands in for a rename across file systems can fail without a word: the
    // file keeps its name unless it now stands under the new one alone.
    if (FileFound(path) || !FileFound(renamed)) throw std::runtime_error("Cannot move file " + path + " to " + renamed);
    path = renamed;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot determine file format: " + path, &e);
    return false;
  }
}

bool IsDataAddress(const std::string& address) { return UpperCase(address.substr(0, 5)) == "DATA:"; }

std::string MediaTypeExtension(const std::string& mediaType) {
  std::string type = LowerCase(mediaType);
  if (type == "image/jpeg" || type == "image/pjpeg" || type == "image/jpg") return "JPG";
  if (type == "text/plain") return "TXT";
  if (type == "text/html") return "HTM";
  // Without a slash the subtype is empty, and so is the returned extension.
  std::string sub = type.substr(type.find('/') == std::string::npos ? type.size() : type.find('/') + 1);
  // "image/svg+xml" is an SVG file; "image/x-ms-bmp" a BMP one.
  if (const std::size_t plus = sub.find('+'); plus != std::string::npos) sub.resize(plus);
  // The order matters: removing "x-" is what brings a following "ms-" to the front.
  if (sub.rfind("x-", 0) == 0) sub.erase(0, 2);
  if (sub.rfind("ms-", 0) == 0) sub.erase(0, 3);
  return UpperCase(sub);
}

namespace {

// ASCII blanks, which a data address may carry among its base64 letters.
bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 as addresses carry it: blanks skipped, the closing "=" optional.
bool DecodeBase64(const std::string& text, std::string& bytes) {
  std::string letters;
  letters.reserve(text.size());
  for (char c : text)
    if (!IsAsciiBlank(c)) letters += c;
  // Padding is removed only where it completes a group of four: "TQ==" loses one "=" here and the
  // other in the next test, leaving "TQ". An "=" anywhere else fails as an invalid letter.
  if (letters.size() % 4 == 0 && !letters.empty() && letters.back() == '=') letters.pop_back();
  if (letters.size() % 4 == 3 && !letters.empty() && letters.back() == '=') letters.pop_back();
  // A single leftover letter carries 6 bits, too few for a byte, so such a text is cut short or
  // damaged.
  if (letters.size() % 4 == 1) return false;
  bytes.reserve(letters.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : letters) {
    const int value = Base64Value(c);
    if (value < 0) return false;
    // Bits already output may stay in the buffer; they shift out at the top or are masked off
    // below. Leftover bits at the end are dropped: "TQ" holds 12 bits and gives the single byte
    // "M".
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace

// A negative `maxBytes` means no limit. The size is checked after decoding, so the limit bounds
// what is returned, not the memory used on the way. On failure both outputs are empty.
bool DecodeDataAddress(const std::string& address, std::int64_t maxBytes, std::string& bytes, std::string& mediaType) {
  bytes.clear();
  mediaType.clear();
  const std::size_t comma = address.find(',');
  // Once the prefix is confirmed, the first comma lies at position 5 or later, so the length comma
  // - 5 below can't wrap around.
  if (!IsDataAddress(address) || comma == std::string::npos) return false;
  // "data:" media type and parameters "," data; ";base64" is the last parameter.
  std::string head = address.substr(5, comma - 5);
  while (!head.empty() && IsAsciiBlank(head.back())) head.pop_back();
  bool base64 = false;
  if (const std::size_t semicolon = head.rfind(';'); semicolon != std::string::npos) {
    std::string last = head.substr(semicolon + 1);
    while (!last.empty() && IsAsciiBlank(last.front())) last.erase(0, 1);
    if (LowerCase(last) == "base64") {
      base64 = true;
      head.resize(semicolon);
    }
  }
  std::string type = LowerCase(head.substr(0, head.find(';')));
  type.erase(std::remove_if(type.begin(), type.end(), IsAsciiBlank), type.end());
  mediaType = type.find('/') == std::string::npos ? std::string("text/plain") : type;
  // Percent escapes are resolved before base64, so padding written as "%3D" is understood.
  const std::string data = PercentDecode(address.substr(comma + 1));
  bool ok = true;
  if (base64)
    ok = DecodeBase64(data, bytes);
  else
    bytes = data;
  if (!ok || (maxBytes >= 0 && static_cast<std::int64_t>(bytes.size()) > maxBytes)) {
    bytes.clear();
    mediaType.clear();
    return false;
  }
  return true;
}

// For a data address the text is cut just after the comma, which decodes as empty data and still
// yields the media type. Without a comma decoding fails and the extension is empty.
std::string AddressExtension(const std::string& address) {
  if (IsDataAddress(address)) {
    std::string bytes, type;
    const std::size_t comma = address.find(',');
    // Only the media type is read: the data may be large.
    DecodeDataAddress(address.substr(0, comma == std::string::npos ? address.size() : comma + 1), -1, bytes, type);
    return MediaTypeExtension(type);
  }
  std::string name = address.substr(address.rfind('/') == std::string::npos ? 0 : address.rfind('/') + 1);
  std::string extension = BareExtension(ExtractExtension(name));
  // The query can hold dots of its own: the extension is read up to "?" and "=".
  if (const std::size_t q = extension.find('?'); q != std::string::npos) extension.resize(q);
  if (const std::size_t e = extension.find('='); e != std::string::npos) extension.resize(e);
  return extension;
}

// `extension` is set even when the file is refused. Known image extensions pass without a
// question; for others, No and Cancel both refuse.
bool AcceptDownloadedFile(const std::string& address, std::string& extension) {
  extension = AddressExtension(address);
  if (IsImageExtension(extension)) return true;
  return AskYesNoCancel("Accept file?\r\nExtension=\"" + extension + "\"\r\nAddress=" + address) == idYes;
}

// An empty result means the user refused the file, since the numbered fallback gives an accepted
// picture a caption in any case. `index` counts from 0, the number shown from 1.
std::string ImageCaption(const std::string& alt, const std::string& name, const std::string& documentAddress,
                         const std::string& source, int index, std::string& extension) {
  std::string caption = ReplaceLineBreaks(alt, "-");
  if (caption.empty()) caption = name;
  if (caption.empty()) caption = documentAddress;
  if (caption.empty()) caption = "Image #" + std::to_string(index + 1);
  // The document address is added if it differs from the source, isn't a local file and isn't
  // already in the caption, as it is when it served as the fallback.
  if (documentAddress != source && UpperCase(documentAddress).rfind("FILE:", 0) != 0 &&
      UpperCase(caption).find(UpperCase(documentAddress)) == std::string::npos)
    caption += "(document=" + documentAddress + ")";
  // A data address holds the picture itself: the name shows its media type, not its bytes.
  if (!source.empty())
    caption += " (source=" + (IsDataAddress(source) ? source.substr(0, source.find(',')) + ",..." : source) + ")";
  if (!AcceptDownloadedFile(source, extension)) caption.clear();
  return caption;
}

// Hands back the raw answer, so the caller can tell No from Cancel.
int ConfirmReplacePicture(const std::string& oldFile, const std::string& newFile) {
  return AskYesNoCancel("Do you want to replace the picture?\r\nOld size: " + FormatByteSize(FileSizeOf(oldFile)) +
                        "\r\nNew size: " + FormatByteSize(FileSizeOf(newFile)) +
                        "\r\nThis will affect all elements with this picture!");
}

std::string PictureListText(const std::vector<std::string>& files, const std::vector<std::string>& names) {
  std::string text;
  // Stopping at the shorter list keeps both indexes valid; at most 255 pictures are listed.
  const std::size_t count = std::min({files.size(), names.size(), std::size_t{255}});
  for (std::size_t i = 0; i < count; ++i) {
    std::string bare = files[i];
    if (const std::size_t slash = bare.find_last_of("/\\"); slash != std::string::npos) bare.erase(0, slash + 1);
    text += "* Name=\"" + names[i] + "\" (File=" + bare + "; Size=" + FormatByteSize(FileSizeOf(files[i])) + ")\r\n";
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
  return text;
}

std::string ProgramPicturesFolder() { return ProgramBinFolder() + "/images"; }

}  // namespace qv
