// Picture files on Qt's image classes (JPEG through libjpeg-turbo, PNG through libpng and
// zlib, GIF): reading a picture with the checks and messages the windows need, cropping
// and scaling it, saving it as JPEG (at a quality) or as a bitmap, converting a file from
// one format to another by the extensions, shrinking a picture under a byte limit or into
// a pixel box, and the program's own about and background pictures.
//
// Damaged and hostile files: the reader reads the header first and refuses a picture of
// more than kMaxPicturePixels before any pixel is allocated; Qt's reader itself is held to
// kPictureAllocationMb; a JPEG whose end marker is missing (a cut-off download) and a PNG
// whose checksums fail are reported as damaged instead of being shown half grey.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <string>

#include "foundation/image_files.h"

namespace qv {

inline constexpr qint64 kMaxPicturePixels = 120'000'000;  // 120 megapixels
inline constexpr int kPictureAllocationMb = 512;

// Sets Qt's allocation limit for every image reader of the program (run at start-up and
// by each read, so that tests have it too).
void SetPictureReadingLimits();

// Reads the picture. With a `box`, a picture larger than the box may be decoded straight
// to a smaller size that still covers it (JPEG decodes at a half, a quarter or an eighth),
// which is all that a component of that size shows. False with the reason in `failure`.
// With `cutOff` the file is known to end early (a stopped download): a JPEG without its end
// marker, and a PNG whose data ends, are then decoded as far as their data goes, the
// missing rows grey.
bool ReadPicture(const QString& path, QImage& image, QString& failure, QSize box = {}, bool cutOff = false);
// A picture file that ends early (a stopped download) is written again whole, in its own
// format, as far as its data went: it then reads, and is imported, as any picture. False
// when it cannot be read or written (the file stays as it was).
bool CompleteCutOffPicture(const std::string& path);

// The part of the picture inside the margins (none: the picture itself).
QImage CropPicture(const QImage& picture, const TCropMargins& margins);
// The picture scaled by the factor (smooth).
QImage ScalePicture(const QImage& picture, double factor);

// Loads the picture file into `image`, cropped to the margins. "Cannot load image" with
// the file and the reason on failure; the image is then left as it was.
bool LoadPictureFile(QImage& image, const std::string& path, const TCropMargins& margins = {}, QSize box = {});
// The checks before a picture is shown: a missing file, an empty file, an extension that
// is no picture (the user may open it in its own program); then LoadPictureFile.
bool ShowImageFile(QImage& image, const std::string& path, const TCropMargins& margins = {}, QSize box = {});
bool ShowWholeImageFile(QImage& image, const std::string& path);
// "Invalid image file" with the offer to open it with the desktop's program.
void OfferPreviewOfInvalidImage(const std::string& path);

// Writes the picture as a JPEG of the quality (1..100) or as a bitmap; the file is
// replaced whole or not at all.
bool SaveGraphicAsJPEG(const QImage& picture, const std::string& path, int quality);
bool SaveImageAsBitmap(const QImage& picture, const std::string& path);

// Converts the picture by the two files' extensions (BMP, GIF, JPEG at quality 80, PNG);
// the same file or the same format is done at once (the latter by a copy); any other
// pair is refused.
bool ConvertImageFile(const std::string& source, const std::string& target);
// Shrinks the picture into the target (a JPEG of quality 80) until its file is within
// `maxBytes` (0: no limit) and it fits maxWidth by maxHeight (0 by 0: no box); the var
// arguments receive what was reached.
void ShrinkPicture(const std::string& source, const std::string& target, std::int32_t& maxBytes,
                   std::int32_t& maxWidth, std::int32_t& maxHeight);
// Installs the picture file as the program's about picture (kAboutPicture, shrunk into
// 400 by 250 first) or background picture (kBackgroundPicture) under bin/images: every
// older file of that name goes, a BMP becomes a JPEG. The path of the new file; "" when
// it failed.
std::string SetProgramPicture(const std::string& path, int number);
// The program picture file now installed; "" when none.
std::string ProgramPictureFile(int number);

}  // namespace qv
