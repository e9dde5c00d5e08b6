/*
 * Reads, crops, scales, converts and writes picture files, and keeps the program's own about and
 * background pictures. Reading goes through ReadPicture, which checks size and completeness before
 * Qt decodes, or hands a cut-off PNG to libpng to save the rows it has. Writing goes through
 * WritePicture, which flattens transparency where needed and replaces the target only once the new
 * file is complete. The Show and Load functions add the messages to the user around ReadPicture,
 * while ShrinkPicture and SetProgramPicture build on both directions.
 */
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>
#include <png.h>

#include "foundation/current_path.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

QString ToQ(const std::string& s) { return PathToQString(s); }

// A JPEG ends with its end marker (FF D9); one cut off in a download does not, and the
// decoder would fill the missing rows with grey without a word. A few bytes of padding
// after the marker are allowed.
bool JpegEndsWell(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  // The marker is sought in the last 1024 bytes, or in the whole file when it is shorter. An empty
  // or unreadable file counts as cut off.
  const qint64 tail = std::min<qint64>(size, 1024);
  if (!file.seek(size - tail)) return false;
  return file.read(tail).lastIndexOf(QByteArray("\xFF\xD9", 2)) >= 0;
}

// The format a target file is written in, by its extension; "" for none we write.
QByteArray WriterFormat(const std::string& path) {
  switch (PictureFormatFromExtension(ExtractExtension(path))) {
    // This format number covers more than bitmaps, so the extension itself must be BMP to be
    // written.
    case 0: return UpperCase(ExtractExtension(path)) == "BMP" ? "bmp" : "";
    case 1: return "gif";
    case 2: return "jpg";
    case 5: return "png";
    default: return "";
  }
}

// The write callback of giflib: UserData is the byte array given to EGifOpen, and returning the
// full length reports that everything was written.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
  return length;
}

// A GIF of the picture (Qt has no GIF writer): the colours are brought down to a palette
// of at most 256 (Qt's own reduction, dithered), which is written as the GIF's colour map.
// False when giflib refuses any part.
bool EncodeGif(const QImage& picture, QByteArray& out) {
  const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
  if (indexed.isNull() || indexed.colorCount() < 1 || indexed.colorCount() > 256) return false;
  // The colour map's size is a power of two, at least 2.
  int bits = 1;
  while ((1 << bits) < indexed.colorCount()) ++bits;
  // Five colours need 3 bits and so a map of 8 entries, the last three staying black; a single
  // colour still gets 1 bit and 2 entries.
  std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
  for (int i = 0; i < indexed.colorCount(); ++i) {
    const QRgb rgb = indexed.color(i);
    colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                                            static_cast<GifByteType>(qBlue(rgb))};
  }
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
      GifMakeMapObject(static_cast<int>(colours.size()), colours.data()), GifFreeMapObject);
  if (!map) return false;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  if (gif == nullptr) return false;
  // The palette is given once, as the screen's global map; the image passes null for its own map
  // and so uses that one.
  bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
  // EGifPutLine wants a writable buffer, so each row is copied out of the constant image. Only the
  // width is copied, as the rows of a QImage may be padded at the end.
  std::vector<GifPixelType> line(static_cast<std::size_t>(indexed.width()));
  for (int y = 0; ok && y < indexed.height(); ++y) {
    const uchar* row = indexed.constScanLine(y);
    std::copy(row, row + indexed.width(), line.begin());
    ok = EGifPutLine(gif, line.data(), indexed.width()) == GIF_OK;
  }
  // Closing comes first in the condition so that it also runs after a failed line: it frees the
  // encoder and writes the GIF's end, and its own failure counts too.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// QSaveFile collects the data in a temporary file and puts it in the target's place on commit, so
// a failure before that leaves an existing target as it was. A quality of 0 keeps the writer's
// default.
bool WritePicture(const QImage& picture, const std::string& path, const QByteArray& format, int quality) {
  if (picture.isNull()) return false;
  // JPEG, GIF and bitmaps hold no alpha here: the picture goes onto white first.
  QImage out = picture;
  if ((format == "jpg" || format == "bmp" || format == "gif") && out.hasAlphaChannel()) {
    QImage flat(out.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so it no longer holds the flat
    // picture when that is assigned below.
    QPainter(&flat).drawImage(0, 0, out);
    out = flat;
  }
  QByteArray gif;
  // The GIF is encoded in memory before the target is opened, so a refusal by giflib touches no
  // file.
  if (format == "gif" && !EncodeGif(out, gif)) return false;
  QSaveFile file(ToQ(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (format == "gif") {
    if (file.write(gif) != gif.size()) {
      file.cancelWriting();
      return false;
    }
    return file.commit();
  }
  QImageWriter writer(&file, format);
  if (quality > 0) writer.setQuality(quality);
  if (!writer.write(out)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// The grey of the rows a cut-off picture never got (as the JPEG decoder leaves them).
constexpr QRgb kMissingRows = 0xFF808080u;

// A PNG read by libpng's progressive reader: the rows arrive as the data goes, so a file
// that ends early gives the rows it holds (a picture sent interlaced gives the passes that
// came, coarse).
struct TPartialPng {
  // Stays null until the header has been read, which is how ReadPartialPng tells a picture with
  // missing rows from no picture at all.
  QImage image;
  QString failure;
};

// libpng requires that an error handler does not return, hence the jump back to the setjmp in
// ReadPartialPng. The first message is kept, so the detailed text about a too large picture is not
// replaced by the short one passed to png_error. The state is null for an error raised before the
// callbacks are registered.
void PartialPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPartialPng*>(png_get_progressive_ptr(png));
  if (state && state->failure.isEmpty()) state->failure = QString::fromLatin1(message);
  png_longjmp(png, 1);
}

// Given to libpng so that warnings are dropped instead of printed by its default handler.
void PartialPngWarning(png_structp, png_const_charp) {}

// Called by libpng once the header is complete and before the first row, so this is where the
// picture is allocated. png_error does not return, so nothing after a failed check runs.
void PartialPngInfo(png_structp png, png_infop info) {
  auto* state = static_cast<TPartialPng*>(png_get_progressive_ptr(png));
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // Widened to 64 bits before multiplying: 70000 x 70000 would overflow 32 bits.
  if (static_cast<qint64>(width) * height > kMaxPicturePixels) {
    state->failure = QString("The picture is too large (%1 x %2 pixels)").arg(width).arg(height);
    png_error(png, "too large");
  }
  // Every kind of PNG becomes 8-bit RGBA rows.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Must follow the transformations above: it fixes the row layout, four bytes per pixel, which is
  // the layout of the RGBA8888 image the rows are combined into.
  png_read_update_info(png, info);
  state->image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
  if (state->image.isNull()) png_error(png, "Out of memory");
  // Rows that never arrive keep this grey.
  state->image.fill(QColor::fromRgb(kMissingRows));
}

void PartialPngRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  auto* state = static_cast<TPartialPng*>(png_get_progressive_ptr(png));
  // libpng passes a null row when an interlace pass brings nothing new for it; the pixels already
  // there then stay.
  if (!row || state->image.isNull() || number >= static_cast<png_uint_32>(state->image.height())) return;
  // Merges the pixels of this pass with those of earlier passes, which a plain copy would
  // overwrite.
  png_progressive_combine_row(png, state->image.scanLine(static_cast<int>(number)), row);
}

// Decodes the PNG bytes as far as they go; false with the reason when not even the
// picture's size is there.
bool ReadPartialPng(const QByteArray& bytes, QImage& image, QString& failure) {
  // Created before the setjmp and not reassigned afterwards, so the pointer still holds after a
  // jump back.
  auto state = std::make_unique<TPartialPng>();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PartialPngError, PartialPngWarning);
  if (!png) {
    failure = "Out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    failure = "Out of memory";
    return false;
  }
  // Nothing with a destructor lives between here and the decoder: an error of libpng
  // comes back here, and the rows read so far are kept.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_progressive_read_fn(png, state.get(), PartialPngInfo, PartialPngRow, nullptr);
    // All bytes are fed in at once. Data that ends early is no error to libpng: the call just
    // returns, and the rows delivered so far are in the image.
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.constData())),
                     static_cast<png_size_t>(bytes.size()));
  }
  // Reached both after normal decoding and after a jump, so the libpng structures are freed on
  // either path.
  png_destroy_read_struct(&png, &info, nullptr);
  if (state->image.isNull()) {
    // The message about a too large picture starts with these words and is passed on as it is;
    // other reasons are presented as damage.
    failure = state->failure.startsWith(QStringLiteral("The picture"))
                  ? state->failure
                  : "The picture file is damaged: " +
                        (state->failure.isEmpty() ? QStringLiteral("it ends too early") : state->failure);
    return false;
  }
  // An error after the header still ends here with true: the rows before the damage are kept and
  // the rest is grey.
  image = std::move(state->image);
  return true;
}

}  // namespace

// The limit is in megabytes and applies to the whole process, not to one reader.
void SetPictureReadingLimits() { QImageReader::setAllocationLimit(kPictureAllocationMb); }

// An invalid box asks for the full size; a valid one lets a large JPEG be decoded smaller. With
// cutOff set, incomplete PNG and JPEG files are accepted. On false the reason is in failure.
bool ReadPicture(const QString& path, QImage& image, QString& failure, QSize box, bool cutOff) {
  SetPictureReadingLimits();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    failure = file.errorString();
    return false;
  }
  QImageReader reader(&file);
  // Applies the orientation stored in the file, as cameras write it, while reading.
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    failure = "The file is no picture that can be read";
    return false;
  }
  const QSize size = reader.size();
  // The size comes from the header, so an oversized picture is refused before memory is taken for
  // its pixels. A format that does not tell its size passes this check.
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) {
    failure = QString("The picture is too large (%1 x %2 pixels)").arg(size.width()).arg(size.height());
    return false;
  }
  const QByteArray format = reader.format();
  if (format == "png" && cutOff) {
    // The reader has already consumed bytes to recognise the format, so the file is rewound for
    // libpng.
    file.seek(0);
    return ReadPartialPng(file.readAll(), image, failure);
  }
  // The check opens the file a second time, which leaves the reader's own position alone.
  if (format == "jpeg" && !cutOff && !JpegEndsWell(path)) {
    failure = "The picture file is damaged: it ends too early";
    return false;
  }
  if (box.isValid() && size.isValid() && format == "jpeg" && size.width() > 2 * box.width() &&
      size.height() > 2 * box.height()) {
    // The largest eighth-steps decode that still covers the box keeps the picture sharp.
    int divisor = 8;
    // For a 4000 x 3000 picture and a 600 x 400 box, an eighth gives 500 x 375, too small; a
    // quarter gives 1000 x 750, which covers the box and is taken.
    while (divisor > 1 && (size.width() / divisor < box.width() || size.height() / divisor < box.height()))
      divisor /= 2;
    if (divisor > 1) reader.setScaledSize(QSize(size.width() / divisor, size.height() / divisor));
  }
  // Decoded into a local picture so that the caller's image stays unchanged when reading fails.
  QImage read;
  if (!reader.read(&read) || read.isNull()) {
    failure = reader.errorString();
    if (format == "png") failure = "The picture file is damaged: " + failure;
    return false;
  }
  image = std::move(read);
  return true;
}

// Rewrites the file in place with its missing part filled, so that it later passes as complete.
// Reading has closed the file before writing starts, and a file whose extension has no writer is
// left alone.
bool CompleteCutOffPicture(const std::string& path) {
  QImage picture;
  QString failure;
  const QByteArray format = WriterFormat(path);
  return !format.isEmpty() && ReadPicture(ToQ(path), picture, failure, {}, true) &&
         WritePicture(picture, path, format, 90);
}

// The margins are positions in percent of the picture, not widths to cut off: with a width of 200,
// left 10 and right 60 give a part starting at 20 and 100 wide.
QImage CropPicture(const QImage& picture, const TCropMargins& m) {
  if (picture.isNull() || !HasCropMargins(m)) return picture;
  const int w = picture.width(), h = picture.height();
  const auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  const QRect part(QPoint(round(w * m.left / 100), round(h * m.top / 100)),
                   QSize(round((m.right / 100 - m.left / 100) * w), round((m.bottom / 100 - m.top / 100) * h)));
  const QRect inside = part.intersected(picture.rect());
  // A crop that lies wholly outside the picture shows the whole picture instead of nothing.
  if (inside.isEmpty()) return picture;
  return picture.copy(inside);
}

QImage ScalePicture(const QImage& picture, double factor) {
  // A side never falls below one pixel: 3 pixels at a factor of 0.1 round to 0 and become 1.
  const int w = std::max(1, static_cast<int>(std::lround(picture.width() * factor)));
  const int h = std::max(1, static_cast<int>(std::lround(picture.height() * factor)));
  return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool LoadPictureFile(QImage& image, const std::string& path, const TCropMargins& margins, QSize box) {
  QString failure;
  QImage read;
  // A crop shows a part of the picture: the decoded size must cover the box with that part.
  if (box.isValid() && HasCropMargins(margins)) {
    // A 300 x 200 box showing half the width and half the height asks for a 600 x 400 decode. For
    // a part of one percent or less the box is dropped and the full size is read.
    const double fw = std::abs(margins.right - margins.left) / 100, fh = std::abs(margins.bottom - margins.top) / 100;
    box = fw > 0.01 && fh > 0.01 ? QSize(static_cast<int>(box.width() / fw), static_cast<int>(box.height() / fh))
                                 : QSize();
  }
  if (!ReadPicture(ToQ(path), read, failure, box)) {
    ReportException("Cannot load image\r\nFile: " + path, ScreenTextFromQString(failure));
    return false;
  }
  image = CropPicture(read, margins);
  return true;
}

// The checks run before decoding so that a missing, empty or wrongly named file gets its own
// message. Offering the preview still answers false, as no image was loaded.
bool ShowImageFile(QImage& image, const std::string& path, const TCropMargins& margins, QSize box) {
  try {
    if (!FileFound(path)) {
      ReportError("Cannot display image!\r\nFile does not exist\r\nFile: " + path);
      return false;
    }
    if (FileSizeOf(path) == 0) {
      ReportError("Cannot display image!\r\nFile is of zero size\r\nFile: " + path);
      return false;
    }
    if (!IsImageExtension(ExtractExtension(path))) {
      OfferPreviewOfInvalidImage(path);
      return false;
    }
    return LoadPictureFile(image, path, margins, box);
  } catch (const std::exception& e) {
    ReportException("Cannot display image: " + path, &e);
    return false;
  }
}

bool ShowWholeImageFile(QImage& image, const std::string& path) { return ShowImageFile(image, path); }

void OfferPreviewOfInvalidImage(const std::string& path) {
  // No and Cancel both leave the file unopened.
  if (AskYesNoCancel("Invalid image file: " + path + "\r\nDo you want to preview?") == idYes) ShellOpenFile(path);
}

bool SaveGraphicAsJPEG(const QImage& picture, const std::string& path, int quality) {
  // The lower bound of 1 matters: WritePicture would take 0 as a request for the default quality.
  return WritePicture(picture, path, "jpg", std::clamp(quality, 1, 100));
}

bool SaveImageAsBitmap(const QImage& picture, const std::string& path) { return WritePicture(picture, path, "bmp", 0); }

bool ConvertImageFile(const std::string& source, const std::string& target) {
  if (SameText(source, target)) return true;
  const std::uint8_t from = PictureFormatFromExtension(ExtractExtension(source));
  const std::uint8_t to = PictureFormatFromExtension(ExtractExtension(target));
  // The same format on both sides is copied byte for byte, which avoids the loss of a second
  // compression.
  if (from == to) return CopyOneFile(source, target);
  const QByteArray format = WriterFormat(target);
  // The source's format must be one that can be written too, even though reading could handle
  // others.
  if (WriterFormat(source).isEmpty() || format.isEmpty()) return false;
  QImage picture;
  if (!ShowWholeImageFile(picture, source)) return false;
  return WritePicture(picture.convertToFormat(QImage::Format_RGB32), target, format, format == "jpg" ? 80 : 0);
}

// Tries the scales of ShrinkScales until the picture meets either limit, the box or the byte
// count. The limits are also results: the one that was met is replaced by the size reached. A
// maxBytes of 0 means no byte limit.
void ShrinkPicture(const std::string& source, const std::string& target, std::int32_t& maxBytes,
                   std::int32_t& maxWidth, std::int32_t& maxHeight) {
  // Without a byte limit the box must be at least 50 x 50; otherwise these defaults are used and
  // handed back to the caller.
  if (maxBytes == 0 && (maxWidth < 50 || maxHeight < 50)) {
    ReportError("Wrong maximum picture size data");
    maxBytes = 5000;
    maxWidth = 2000;
    maxHeight = 1600;
  }
  // A file already within the byte limit is copied untouched, whatever its width and height.
  if (maxBytes > 0 && FileSizeOf(source) <= static_cast<std::uint64_t>(maxBytes)) {
    CopyOneFile(source, target);
    return;
  }
  const bool box = maxWidth > 0 || maxHeight > 0;
  if (!box && maxBytes < 800) {
    ReportError("Cannot compress below 800 bytes");
    return;
  }
  QImage picture;
  if (!ShowWholeImageFile(picture, source)) return;
  QImage scaled = picture;
  for (double factor : ShrinkScales()) {
    // Each step scales the original rather than the previous result, so blur does not build up.
    scaled = ScalePicture(picture, factor);
    if (box && scaled.width() <= maxWidth && scaled.height() <= maxHeight) {
      maxWidth = scaled.width();
      maxHeight = scaled.height();
      break;
    }
    if (maxBytes > 0) {
      // The compressed size is known only after writing, so each try overwrites the target and is
      // measured there.
      SaveGraphicAsJPEG(scaled, target, 80);
      const std::uint64_t size = FileSizeOf(target);
      if (size <= static_cast<std::uint64_t>(maxBytes)) {
        maxBytes = static_cast<std::int32_t>(size);
        break;
      }
    }
    if (scaled.width() <= 1 && scaled.height() <= 1) break;
  }
  // Leaving the loop by the box has written nothing yet, so the result is saved here. If no scale
  // met a limit, the last one tried is what remains.
  SaveGraphicAsJPEG(scaled, target, 80);
}

std::string ProgramPictureFile(int number) {
  const QString base = number == kAboutPicture ? "about" : "background";
  // The extension is open because SetProgramPicture keeps the source's own; with several matches
  // the first by name wins, and none gives an empty path.
  const QStringList found = QDir(ToQ(ProgramPicturesFolder())).entryList({base + ".*"}, QDir::Files, QDir::Name);
  return found.isEmpty() ? std::string() : ProgramPicturesFolder() + "/" + PathFromQString(found.front());
}

std::string SetProgramPicture(const std::string& path, int number) {
  try {
    std::string source = path;
    // Removed with its contents when the function ends, which is after the final copy has been
    // made.
    QTemporaryDir scratch;
    if (number == kAboutPicture) {
      // No byte limit, so ShrinkPicture works towards the 400 x 250 box alone.
      std::int32_t bytes = 0, width = 400, height = 250;
      // Shrunk in the open collection's temp folder (a scratch folder when none is open).
      std::string temp = OpenCollectionFolder();
      if (!temp.empty()) {
        temp += "/temp";
        if (!CreateDirectoryPath(temp)) temp.clear();
      }
      if (temp.empty()) temp = PathFromQString(scratch.path());
      const std::string shrunk = temp + "/about.jpg";
      ShrinkPicture(path, shrunk, bytes, width, height);
      if (!FileFound(shrunk)) return {};
      source = shrunk;
    } else {
      // The source may be the picture installed now, which goes with the old ones below.
      const std::string own = ExtractExtension(path);
      const std::string kept = PathFromQString(scratch.path()) + "/picture" + (own.empty() ? "" : "." + own);
      if (!scratch.isValid() || !CopyOneFile(path, kept)) return {};
      source = kept;
    }
    const std::string folder = ProgramPicturesFolder();
    if (!CreateDirectoryPath(folder)) return {};
    const std::string base = folder + (number == kAboutPicture ? "/about" : "/background");
    // Pictures with other extensions must go as well: after a change from PNG to JPG, a leftover
    // background.png could still be found by ProgramPictureFile.
    DeleteMatchingFiles(base + ".*");
    const std::string extension = ExtractExtension(source);
    // A bitmap is stored as a JPEG; other formats are copied as they are under their own
    // extension.
    if (UpperCase(extension) == "BMP") {
      const std::string target = base + ".JPG";
      return ConvertImageFile(source, target) ? target : std::string();
    }
    const std::string target = base + "." + extension;
    return CopyOneFile(source, target) ? target : std::string();
  } catch (const std::exception& e) {
    ReportException("Cannot set the program picture", &e);
    return {};
  }
}

}  // namespace qv
