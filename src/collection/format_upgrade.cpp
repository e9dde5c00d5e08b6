// Collections of older formats: the check of the header's size, the decision whether a
// collection of another format can be opened, the repetition schedule built from the
// element records, and the converters of the old knowledge-tree and element files.
//
// The program converts nothing else yet: a collection of an older format is refused with
// a message and left exactly as it was, so that it can still be upgraded later.
#include "collection/format_upgrade.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_parts.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/version.h"

namespace qv {

namespace {

constexpr std::size_t kOldNodeSize = 33;
constexpr std::size_t kOldElementSize = 39;
constexpr std::size_t kOptionalSize = 24;

// Converts the old file record by record into the new one (written whole beside it and
// renamed into place), then deletes the old file and the extra ones. `convert` makes new
// record i from old record i.
template <typename TConvert>
bool ConvertRecordFile(const std::string& oldPath, std::size_t oldSize, const std::string& newPath,
                       const std::string& caption, const std::string& failure, TConvert convert,
                       const std::string& extraPath = std::string()) {
  try {
    const std::string old = ReadTextFile(oldPath);
    const std::size_t count = old.size() / oldSize;
    if (count == 0) throw std::runtime_error("No records in " + oldPath);
    TProgressBox box;
    box.Start(caption, static_cast<std::int64_t>(count));
    std::string converted;
    for (std::size_t i = 0; i < count; ++i) {
      convert(converted, old.data() + i * oldSize, i);
      if ((i + 1) % 100 == 0) box.ShowDone(static_cast<std::int64_t>(i + 1));
    }
    std::string error;
    if (!ReplaceWholeFile(newPath, converted, error)) throw std::runtime_error(error);
    RemoveFile(oldPath);
    if (!extraPath.empty() && FileFound(extraPath)) RemoveFile(extraPath);
    box.Finish();
    return true;
  } catch (const std::exception& e) {
    ReportException(failure, &e);
  } catch (...) {
    ReportException(failure);
  }
  return false;
}

}  // namespace

bool ConvertHierarchFile(const std::string& collectionPath) {
  return ConvertRecordFile(collectionPath + "/info/hierarch.dat", kOldNodeSize, collectionPath + "/info/contents.dat",
                           "Creating file /info/contents.dat", "Cannot create contents.dat",
                           [](std::string& out, const char* record, std::size_t) {
                             TContentsNode node{};
                             std::memcpy(reinterpret_cast<char*>(&node), record, 29);
                             AppendRecord(out, node);
                           });
}

bool ConvertItemInfoFile(const std::string& collectionPath) {
  const std::string optionalPath = collectionPath + "/info/optional.dat";
  const std::string optional = ReadTextFile(optionalPath);
  return ConvertRecordFile(
      collectionPath + "/info/iteminfo.dat", kOldElementSize, collectionPath + "/info/elinfo.dat",
      "Creating file /info/elinfo.dat", "Cannot create elinfo.dat",
      [&optional](std::string& out, const char* record, std::size_t i) {
        TItemInfo item{};
        std::memcpy(reinterpret_cast<char*>(&item), record, kOldElementSize);
        item.Postpones = 0;
        item.Comment = 0;
        if ((i + 1) * kOptionalSize <= optional.size()) item.Comment = LoadLE<std::int32_t>(optional.data() + i * kOptionalSize);
        item.Template = 0;
        AppendRecord(out, item);
      },
      optionalPath);
}

bool TDatabase::CheckDataRecordSize(std::size_t bytesRead) {
  oldFormat_ = data_.FormatVersion < kCurrentFormatVersion;
  if (data_.FormatVersion == kCurrentFormatVersion && bytesRead != kDataRecordSize) {
    ReportError("Wrong size of the DataRecord in the *.kno file\r\nExpected=" + IntToStr(kDataRecordSize) + "\r\n" +
                "Found=" + IntToStr(static_cast<long long>(bytesRead)));
    return false;
  }
  return true;
}

bool TDatabase::UpgradeCollection() {
  const std::uint8_t version = data_.FormatVersion;
  if (AccessMode() == amRead) {
    if (version >= kCurrentFormatVersion) return false;
    ReportWarning("Old system structure detected\r\nUpgrade is impossible due to ReadOnly status");
    return true;
  }
  if (version > kCurrentFormatVersion) {
    ReportError("To open this collection you need a newer version of Quelvaron!\r\nCollection: " + collectionPath_ +
                "\r\n" + "Current version: " + GetVersionText());
    return true;
  }
  if (version < kCurrentFormatVersion) {
    // Nothing has been touched yet: the collection stays as it is.
    ReportError("Old collection format detected!\r\nCollection: " + collectionPath_ + "\r\n" +
                "Current Quelvaron: " + GetVersionText() + "\r\n" +
                "This version cannot upgrade collections of format " + IntToStr(version) +
                ". The collection has not been changed.");
    return true;
  }
  return false;
}

void TDatabase::CreateRepetitionsSchedule() {
  const std::string path = CollectionFile("info/repetitions.dat");
  // In read access the schedule could not be kept; it stays missing.
  if (data_.Memorized <= 0 || FileFound(path) || AccessMode() == amRead) return;
  try {
    const std::int32_t count = GetElementCount();
    TProgressBox box;
    box.Start("Creating repetitions schedule", count);
    TQueue list;
    bool opened = false;
    OpenElementFile(opened);
    for (std::int32_t n = 1; n <= count; ++n) {
      if (n % 100 == 0) {
        if (box.Break()) {
          CloseElementFile(opened);
          box.Finish();
          return;
        }
        box.ShowDone(n);
      }
      TItemInfo record{};
      if (!ReadElementData(n, record) || record.Status != esMemorized) continue;
      const std::int32_t next = std::int32_t{record.LastRepetition} + record.Interval;
      if (next < 0 || next > 65535) {
        CloseElementFile(opened);
        throw std::range_error("Repetition day out of range at element #" + IntToStr(n));
      }
      list.SetElement(n, next);
    }
    CloseElementFile(opened);
    list.SaveToFile(path);
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Cannot create repetitions schedule", &e);
  }
}

}  // namespace qv
