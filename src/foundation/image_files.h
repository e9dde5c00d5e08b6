// What the program knows about picture files without decoding them: which extensions are
// pictures, the crop margins of a picture (percentages of its width and height) and the
// mouse gestures that set them, the stored margin bytes, the checks made on files taken
// from the web (format by content, accepted extensions) and the texts that name
// pictures. Decoding, scaling and encoding live in foundation/forms/image_files_qt.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// GIF, JPEG, JPG, PNG, BMP or WMF, with or without the dot, any case.
bool IsImageExtension(const std::string& extension);
// The image registry's format of a picture extension (with or without the dot, any
// case): 0 BMP, 1 GIF, 2 JPEG, 4 WMF, 5 PNG; 0 for any other.
std::uint8_t PictureFormatFromExtension(const std::string& extension);

// Crop margins: percentages of the picture's width (left, right) and height (top,
// bottom). The picture shown is the part from left to right and from top to bottom; all
// four 0 (the default) is no crop, the whole picture.
struct TCropMargins {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const TCropMargins&) const = default;
};

// The four percentages add up to more than 0.00001.
bool HasCropMargins(double left, double right, double top, double bottom);
bool HasCropMargins(const TCropMargins& m);

// The stored form of a margin: the percentage times 2.5, rounded half to even (0..250).
std::uint8_t MarginToByte(double percent);
double MarginFromByte(std::uint8_t stored);
// The four stored bytes (left, top, right, bottom) and back; all four 0 is no crop.
TCropMargins MarginsFromBytes(const std::array<std::uint8_t, 4>& stored);
// Left and top are clamped to 0..99, right and bottom to 0..100 (out of range: 100).
std::array<std::uint8_t, 4> MarginsToBytes(const TCropMargins& m);
// Margins given as percentages of the part shown now (`current`), as percentages of the
// whole picture.
TCropMargins ComposeMargins(const TCropMargins& current, const TCropMargins& inner);

// A drag of the mouse from (startX, startY) to (x, y) over a picture displayed DW by DH
// cuts the picture at the start point on the side the mouse moved to (15 pixels at least).
TCropMargins DragToCropMargins(int x, int y, int startX, int startY, int dw, int dh);
// A click at (x, y) on a picture displayed DW by DH in a control of the given size zooms
// in around that point (only along an axis the picture fills to 90 % at least).
TCropMargins ZoomMarginsAtPoint(int x, int y, int dw, int dh, int controlWidth, int controlHeight);
// Zooms out: each side 4 percent wider; a whole picture becomes "no crop" (all 0).
void WidenZoomMargins(TCropMargins& m);

// The displayed size of a picture of PW by PH in a control of CW by CH: stretched (and
// not proportional) fills the control; proportional fits it keeping the shape; else the
// picture's own size.
void DisplayedPictureSize(int pw, int ph, int cw, int ch, bool stretch, bool proportional, int& dw, int& dh);

// The scale factors that shrinking a picture tries in turn: 0.99, then each 0.88 of the
// one before, down to (not below) `lowest`.
std::vector<double> ShrinkScales(double lowest = 0.01);

// Reads the first bytes of the file and renames it to the extension its content shows
// (jpg, gif, htm, mpg) when the name says otherwise; true when the name changed (`path`
// then names the new file).
bool DetectFileFormat(std::string& path);
// The extension (upper case, no dot) of the file an address names: after the last "/",
// cut at a "?" and then at a "="; for a "data:" address, the one of its media type.
std::string AddressExtension(const std::string& address);
// Whether the address is a "data:" address (the content written into the address).
bool IsDataAddress(const std::string& address);
// The extension (upper case, no dot) for a media type: "image/png" gives "PNG",
// "image/jpeg" "JPG", "image/svg+xml" "SVG".
std::string MediaTypeExtension(const std::string& mediaType);
// The content of a "data:" address: its data percent-decoded and, when the address says
// ";base64", base64-decoded; the media type as given in lower case ("text/plain" when
// none is). False, with `bytes` empty, when it is no data address, its data is broken or
// the content is larger than `maxBytes`.
bool DecodeDataAddress(const std::string& address, std::int64_t maxBytes, std::string& bytes, std::string& mediaType);
// Picture extensions are accepted; others only when the user says Yes.
bool AcceptDownloadedFile(const std::string& address, std::string& extension);
// The text that names a picture of a web page: its alternative text (line breaks as "-"),
// else its name, else the page's address, else "Image #" and index + 1; then
// "(document=" + page address + ")" when the page is another, non-local one not named in
// the caption yet, and " (source=" + source + ")". Empty when its file is refused
// (AcceptDownloadedFile, which also gives the extension).
std::string ImageCaption(const std::string& alt, const std::string& name, const std::string& documentAddress,
                         const std::string& source, int index, std::string& extension);

// "Do you want to replace the picture?" with the two sizes; the answer (6, 7 or 2).
int ConfirmReplacePicture(const std::string& oldFile, const std::string& newFile);
// One line per picture: * Name="name" (File=file.jpg; Size=12 KB).
std::string PictureListText(const std::vector<std::string>& files, const std::vector<std::string>& names);

// Names that `SetProgramPicture` writes under <program folder>/bin/images.
inline constexpr int kAboutPicture = 0;
inline constexpr int kBackgroundPicture = 1;
std::string ProgramPicturesFolder();

}  // namespace qv
