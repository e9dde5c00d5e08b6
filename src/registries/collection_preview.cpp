// The preview of a collection file from its header.
#include "registries/collection_preview.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// A shorter file counts as old format, though its fields are still shown when it has at least
// kOldestReadable bytes.
constexpr std::size_t kHeaderSize = 950;
constexpr std::size_t kOldestReadable = 608;

template <typename T>
T At(const unsigned char* header, std::size_t offset) {
  // Copying the bytes avoids a misaligned read, as fields sit at odd offsets such as 13 and 499.
  T value{};
  std::memcpy(&value, header + offset, sizeof value);
  return value;
}

double RealAt(const unsigned char* header, std::size_t offset) { return Real48ToDouble(At<Real48>(header, offset)); }

// Lower case with the first letter upper.
std::string NameCase(const std::string& text) {
  std::string s = LowerCase(text);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

// Fills a header buffer from the open collection or from the file, then formats the text from that
// buffer alone. Cases that leave no readable header set `done` and skip the formatting.
TCollectionPreview CollectionPreview(TDatabase& db, const std::string& path) {
  TDatabase* open = &db;
  TCollectionPreview p;
  try {
    // Zeroed because an old file may end before the last fields: with 608 bytes, the item count at
    // offset 608 reads as 0.
    unsigned char header[kHeaderSize] = {};
    bool done = false;
    bool held = false;
    if (open->CollectionOpen() && UpperCase(path) == UpperCase(open->CollectionPath() + ".kno")) {
      p.state = TPreviewState::CurrentlyOpened;
      std::memcpy(header, &open->Header(), std::min(sizeof header, sizeof(open->Header())));
    } else {
      const bool exists = FileFound(path);
      // A missing file gets size 0, so it falls into the same branch as one too short to read.
      const std::uint64_t size = exists ? FileSizeOf(path) : 0;
      if (size < kOldestReadable) {
        if (exists) {
          p.text = "CANNOT READ from old file format\r\n" + path + "\r\n";
          p.state = TPreviewState::OldFormat;
        } else {
          p.text = "FILE NOT FOUND!\r\n\r\n" + NameCase(path);
          p.state = TPreviewState::NotFound;
        }
        done = true;
      } else {
        if (size < kHeaderSize) {
          p.text = "OLD DATA FORMAT!\r\n" + path + "\r\n";
          p.state = TPreviewState::OldFormat;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened, is locked exclusively elsewhere or gives fewer bytes than
        // its size promised is reported as in use. The lock is only probed without waiting and
        // released at once, so the preview never holds the collection.
        bool inUse = fd < 0;
        if (fd >= 0) {
          // Another program holds the collection's lock while it has it open.
          if (flock(fd, LOCK_SH | LOCK_NB) != 0) inUse = true;
          else flock(fd, LOCK_UN);
          const std::size_t want = std::min<std::size_t>(size, kHeaderSize);
          if (!inUse && pread(fd, header, want, 0) != static_cast<ssize_t>(want)) inUse = true;
          ::close(fd);
        }
        if (inUse) {
          // Appended, so that an old format notice already in the text stays in front.
          p.text += "Collection IN USE: \r\n" + path + "\r\n";
          // An old format is said first (its colour), in use or not.
          if (p.state != TPreviewState::OldFormat) p.state = TPreviewState::InUse;
          // Kept apart from the state, which may remain OldFormat, so that `problem` still learns
          // that the file is in use.
          held = true;
          done = true;
        }
      }
    }
    if (!done) {
      const std::int32_t total = At<std::int32_t>(header, 0);
      const std::int32_t memorized = At<std::int32_t>(header, 4);
      const std::int32_t items = At<std::int32_t>(header, 608);
      const double itemBurden = RealAt(header, 13);
      const double topicBurden = RealAt(header, 616);
      const std::uint16_t firstDay = At<std::uint16_t>(header, 19);
      const std::uint16_t lastDay = At<std::uint16_t>(header, 21);
      std::string& t = p.text;
      t += "Name=" + FileNameWithoutExtension(path) + "\r\n";
      if (!db.VerifyCollectionFiles(path)) {
        p.missingFolders = true;
        t += "MISSING FOLDERS!!!\r\n";
      }
      t += "Total=" + IntToStr(total) + "\r\n";
      t += "Items=" + IntToStr(items) + "\r\n";
      // Widened before subtracting, so that odd counts in a damaged header cannot overflow 32
      // bits.
      t += "Topics/Tasks=" + IntToStr(static_cast<long long>(total) - items) + "\r\n";
      t += "Memorized=" + IntToStr(memorized) + "\r\n";
      t += "Memorized items=" + IntToStr(At<std::int32_t>(header, 612)) + "\r\n";
      t += "Item burden=" + FormatFloat("0.####", itemBurden) + "\r\n";
      t += "Topic burden=" + FormatFloat("0.####", topicBurden) + "\r\n";
      t += "Total time=" + FormatRepetitionTime(At<double>(header, 499)) + "\r\n";
      t += "Repetitions=" + FormatFloat("###,###,###,##0", At<std::int32_t>(header, 507)) + "\r\n";
      t += "Measured FI=" + FormatFloat("0.####", RealAt(header, 24)) + "\r\n";
      t += "First day=" + FormatDateTime("c", kBaseDate + firstDay) + "\r\n";
      // The stored last day counts from the first day, starting at 1: first day 100 and last day 1
      // both show base date + 100.
      t += "Last day=" + FormatDateTime("c", kBaseDate + firstDay + lastDay - 1) + "\r\n";
      t += "Filespace=" + IntToStr(At<std::int32_t>(header, 8)) + "\r\n";
      t += "Version=" + IntToStr(header[12]);
      if (p.state == TPreviewState::CurrentlyOpened) t += "\r\n\r\n\r\nCURRENTLY OPENED";
      if (itemBurden + topicBurden > total) ReportError("Burden is greater than Total!");
      if (memorized > total) ReportError("Memorized is greater than Total!");
    }
    // An old format alone does not set this.
    p.problem = held || p.state == TPreviewState::NotFound || p.missingFolders;
  } catch (const std::exception& e) {
    // The caller still gets whatever text and state were gathered before the failure.
    ReportError(std::string("Error previewing collection data: ") + e.what());
  }
  return p;
}

}  // namespace qv
