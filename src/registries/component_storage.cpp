#include "registries/component_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "collection/database.h"
#include "foundation/binary_records.h"
#include "foundation/damage_reports.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

std::uint64_t gTemplateRecordWrites = 0;

std::string Num(long long value) { return IntToStr(value); }

std::string SystemError() { return std::strerror(errno); }

// A file descriptor closed when it goes out of scope.
class TFileHandle {
 public:
  TFileHandle(const std::string& path, int flags) : fd_(OpenCollectionFile(path, flags | O_CLOEXEC, 0644)) {}
  ~TFileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Fd() const { return fd_; }
  // Closes now, so that a failure of the close is seen.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads exactly count bytes at the offset; false at the end of the file or on an error
// (with the reason in `failure`).
bool ReadAt(int fd, void* to, std::size_t count, std::int64_t at, std::string& failure) {
  auto* p = static_cast<char*>(to);
  while (count > 0) {
    const ssize_t got = ::pread(fd, p, count, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = SystemError();
      return false;
    }
    if (got == 0) {
      failure = "Read beyond end of file";
      return false;
    }
    p += got;
    at += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool SizeOf(int fd, std::int64_t& size, std::string& failure) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = SystemError();
    return false;
  }
  size = static_cast<std::int64_t>(info.st_size);
  return true;
}

// Damage of a component record met at its load, said once: in the collection's own file
// (outside the repair) the collection says it in the question that offers the repair, or
// said its damage already; elsewhere `say` gives the load's own message.
void SayRecordDamage(const std::string& fileName, std::int32_t element, std::int32_t position,
                     const std::function<void()>& say) {
  if (fileName.empty() && !RegistryHost().RepairRunning()) {
    const std::string record = element != 0 ? "the component record of element #" + Num(element)
                                             : "a template's component record at byte " + Num(position);
    if (RegistryHost().ReportDamageMet(std::string(kComponentFile) + ": " + record +
                                       " holds values no component record has"))
      return;
  }
  say();
}

}  // namespace

// ---- TComponentBuffer ------------------------------------------------------------------------

TComponentBuffer::TComponentBuffer(TDatabase& collection, std::uint16_t capacity, std::int32_t element)
    : collection_(collection),
      block_(std::make_unique<std::uint8_t[]>(capacity)),
      capacity_(capacity),
      element_(element) {}

std::string TComponentBuffer::FilePath(const std::string& fileName) const {
  return fileName.empty() ? collection_.CollectionFile(kComponentFile) : fileName;
}

bool TComponentBuffer::Write(const void* bytes, std::size_t count) {
  if (count > capacity_ - cursor_) {
    ReportError("Error writing to component buffer: " + Num(static_cast<long long>(count)) + " bytes");
    return false;
  }
  if (count > 0) std::memcpy(block_.get() + cursor_, bytes, count);
  cursor_ += count;
  return true;
}

bool TComponentBuffer::Read(void* destination, std::size_t count) {
  if (count > loaded_ - cursor_) return false;
  if (count > 0) std::memcpy(destination, block_.get() + cursor_, count);
  cursor_ += count;
  return true;
}

std::uint16_t TComponentBuffer::Load(const std::string& fileName, std::int32_t& position) {
  cursor_ = 0;
  loaded_ = 0;
  if (position == -1) return 0;
  const std::string path = FilePath(fileName);
  std::int64_t size = 0;
  std::int64_t lengthWord = 0;
  // Damaged: the record is not one a writer makes, or does not lie wholly inside the file
  // (the element record's place is damaged, or the file was cut short). Otherwise the
  // file could not be reached or read.
  bool damaged = false;
  std::string failure;
  TFileHandle file(path, O_RDONLY);
  std::uint8_t word[2];
  const std::int32_t at = position;
  if (file.Fd() < 0) {
    failure = SystemError();
  } else if (!SizeOf(file.Fd(), size, failure)) {
  } else if (position < 0 || std::int64_t{position} + 4 > size) {
    damaged = true;
    failure = position < 0 ? "Negative position" : "Read beyond end of file";
  } else if (!ReadAt(file.Fd(), word, 2, position, failure)) {
  } else if (LoadLE<std::uint16_t>(word) != kComponentMarker) {
    position = -1;
    SayRecordDamage(fileName, element_, at, [&] {
      ReportErrorWithLink("Wrong component buffer marker\r\n   File=" + path + "\r\n   Position=" + Num(at) +
                              "\r\n   " + collection_.DescribeElement(element_),
                          RecoveryHelpAddress());
    });
    return 0;
  } else if (!ReadAt(file.Fd(), word, 2, std::int64_t{position} + 2, failure)) {
  } else {
    lengthWord = LoadLE<std::uint16_t>(word);
    if (lengthWord > capacity_) {
      // No writer makes such a record: its length word is damaged.
      damaged = true;
      failure = "Record length " + Num(lengthWord) + " exceeds the component buffer";
    } else if (std::int64_t{position} + 4 + lengthWord > size) {
      damaged = true;
      failure = "Read beyond end of file";
    } else if (ReadAt(file.Fd(), block_.get(), static_cast<std::size_t>(lengthWord), std::int64_t{position} + 4,
                      failure)) {
      loaded_ = static_cast<std::size_t>(lengthWord);
      return static_cast<std::uint16_t>(lengthWord);
    }
  }
  const std::string message = "Cannot load the component buffer\r\n   File=" + path + "\r\n   Position=" + Num(at) +
                              (damaged ? " set to zero" : "") + "\r\n   Element=" + Num(element_);
  if (damaged) {
    // The damaged record's place is given up, so the next store writes the data anew.
    position = -1;
    SayRecordDamage(fileName, element_, at, [&] { ReportException(message, failure); });
  } else if (FirstStoreFault(path)) {
    ReportException(message, failure);
  }
  return 0;
}

bool TComponentBuffer::Save(const std::string& fileName, std::int32_t& position, std::uint16_t& allotment) {
  const std::string path = FilePath(fileName);
  const auto length = static_cast<std::uint16_t>(cursor_);
  std::int32_t at = position;
  std::uint16_t set = allotment;
  std::string failure;
  // A file of its own is made when missing; the collection's file is made with the
  // collection, and one gone since is a store that cannot be reached.
  TFileHandle file(path, fileName.empty() ? O_RDWR : O_RDWR | O_CREAT);
  std::int64_t size = 0;
  if (file.Fd() < 0) {
    failure = SystemError();
  } else if (SizeOf(file.Fd(), size, failure)) {
    bool append = at < 0;
    if (!append) {
      // Only a place that begins with a record's marker is overwritten. A place at or
      // beyond the end of the file holds none either: the record is appended rather than
      // left unwritable.
      std::uint8_t word[2];
      std::string readFailure;
      if (!ReadAt(file.Fd(), word, 2, at, readFailure) || LoadLE<std::uint16_t>(word) != kComponentMarker) {
        ReportError("Writing at illegal location to " + path + "\r\n   Element=" + Num(element_));
        append = true;
      }
    }
    if (append) {
      if (size > INT32_MAX) {
        failure = "The file is too large";
      } else {
        at = static_cast<std::int32_t>(size);
        set = length;
      }
    }
    if (failure.empty()) {
      std::string bytes(4 + static_cast<std::size_t>(length), '\0');
      StoreLE<std::uint16_t>(bytes.data(), kComponentMarker);
      StoreLE<std::uint16_t>(bytes.data() + 2, length);
      if (length > 0) std::memcpy(bytes.data() + 4, block_.get(), length);
      if (!StoreWriteAt(path, file.Fd(), bytes.data(), bytes.size(), at)) failure = SystemError();
      else if (!file.Close()) failure = SystemError();
    }
  }
  if (!failure.empty()) {
    // A store that cannot be reached is said once a command.
    if (FirstStoreFault(path))
      ReportException("Cannot save the component buffer to " + path + "\r\n   Element=" + Num(element_), failure);
    return false;
  }
  if (set < length) set = length;
  position = at;
  allotment = set;
  return true;
}

// ---- TComponentData storage ------------------------------------------------------------------

void TComponentData::Save(std::int32_t n) {
  if (n < 1) {
    ReportError("ElementNo=" + Num(n) + " at TComponentData.Save");
    return;
  }
  if (!IsModified()) return;
  if (element_ != n) {
    ReportError("ElementNo<>ParentElement in TComponentData.Save\r\nElementNo=" + Num(n) +
                "\r\nParentElement=" + Num(element_));
  }
  try {
    // The data and the element record pointing at it are stored together.
    TStoreOperation operation;
    TItemInfo record{};
    // An element record that cannot be read is not written back over. Its reader said why.
    if (!collection_.ReadElementData(n, record)) throw TFaultAlreadySaid(collection_.CollectionFile("info/elinfo.dat"));
    std::int32_t position = record.ComponentPosition;
    std::uint16_t allotment = record.ComponentLength;
    if (!SaveToBuffer(n, "", allotment, position)) return;
    record.ComponentPosition = position;
    record.ComponentLength = allotment;
    if (!collection_.WriteElementData(n, record)) {
      // The element still points at its old record: the data stays to be stored. Its
      // writer said why.
      SetModified();
      throw TFaultAlreadySaid(collection_.CollectionFile("info/elinfo.dat"));
    }
  } catch (const std::exception& e) {
    ReportException("Cannot save component data", &e);
  }
}

std::uint64_t TemplateRecordWrites() { return gTemplateRecordWrites; }

bool TComponentData::SaveToBuffer(std::int32_t element, const std::string& fileName, std::uint16_t& allotment,
                                  std::int32_t& position) {
  try {
    TComponentBuffer buffer(collection_, kComponentBufferCapacity, element);
    auto write = [&buffer](const void* bytes, std::size_t count) {
      if (!buffer.Write(bytes, count)) throw std::runtime_error("The component buffer is full");
    };
    std::uint8_t head[7];
    StoreLE<std::int32_t>(head, element);
    head[4] = count_;
    StoreLE<std::uint16_t>(head + 5, kElementParametersSize);
    write(head, sizeof head);
    write(&parameters_, sizeof parameters_);
    for (int n = 1; n <= count_; ++n) {
      const TComponentSlot& slot = slots_[static_cast<std::size_t>(n - 1)];
      const std::uint16_t size = slot.record ? slot.recordSize : 0;
      std::uint8_t entry[3];
      entry[0] = slot.type;
      StoreLE<std::uint16_t>(entry + 1, size);
      write(entry, sizeof entry);
      write(slot.record.get(), size);
    }
    std::int32_t at = allotment < buffer.Length() ? -1 : position;
    std::uint16_t set = allotment;
    if (!buffer.Save(fileName, at, set)) return false;
    position = at;
    allotment = set;
    modified_ = 0;
    if (element == 0) ++gTemplateRecordWrites;
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save data to component buffer", &e);
    return false;
  }
}

bool TComponentData::LoadElement(std::int32_t n) {
  TItemInfo record{};
  // A record that cannot be read comes back without components (reported by the reader).
  collection_.ReadElementData(n, record);
  std::int32_t position = record.ComponentPosition;
  LoadComponentData(n, "", position);
  return position != -1;
}

void TComponentData::LoadComponentData(std::int32_t n, const std::string& fileName, std::int32_t& position) {
  modified_ = 0;
  element_ = n;
  if (count_ > 0) {
    ReportError("DComponentNo<>0 in LoadComponentData");
    DisposeComponents();
  }
  ResetParameters(true);
  if (position < 0) return;
  const std::int32_t at = position;
  // A damaged record is said once, at the first fault met in it; what is read of it stays,
  // mended, and is written anew on the next save.
  bool said = false;
  auto damaged = [&](const std::function<void()>& say) {
    SetModified();
    if (!said) SayRecordDamage(fileName, n, at, say);
    said = true;
  };
  try {
    TComponentBuffer buffer(collection_, kComponentBufferCapacity, n);
    const std::uint16_t length = buffer.Load(fileName, position);
    if (position == -1) {
      // The buffer said what is wrong with the record.
      SetModified();
      return;
    }
    if (length == 0) return;
    // A payload shorter than its own counts claim is damaged: reading stops at its end.
    auto read = [&buffer, length](void* to, std::size_t count) {
      if (!buffer.Read(to, count))
        throw std::runtime_error("The record ends within its data (" + Num(length) + " bytes)");
    };

    std::uint8_t word[4];
    read(word, 4);
    const auto stored = LoadLE<std::int32_t>(word);
    if (stored != n && stored != 0 && n != 0) {
      damaged([&] {
        ReportError("Element number mismatch in component data\r\n   Value in compon.dat=" + Num(stored) +
                    "\r\n   Loading to=" + Num(n));
      });
    }

    std::uint8_t count = 0;
    read(&count, 1);
    int expected = count;
    if (expected > kMaxComponents) {
      damaged([&] { ReportError("Component number overflow: " + Num(count) + "\r\n   Element=" + Num(n)); });
      expected = kMaxComponents;
    }

    read(word, 2);
    const auto parameterSize = LoadLE<std::uint16_t>(word);
    if (parameterSize > kElementParametersSize) {
      damaged([&] {
        ReportError("Element parameters size mismatch\r\n   Expected size=" + Num(kElementParametersSize) +
                    "\r\n   Loaded size=" + Num(parameterSize));
      });
      read(&parameters_, kElementParametersSize);
      // The components follow the whole stored parameters.
      std::vector<std::uint8_t> surplus(parameterSize - kElementParametersSize);
      read(surplus.data(), surplus.size());
    } else {
      // An older, shorter layout: its coordinates are pixels unless it says otherwise.
      if (parameterSize < kElementParametersSize) parameters_.Scaled = 0;
      read(&parameters_, parameterSize);
      if (parameterSize < kElementParametersSize) SetModified();
    }

    for (int i = 1; i <= expected; ++i) {
      std::uint8_t type = 0;
      read(&type, 1);
      if (type > ctNone) {
        damaged([&] { ReportError("Unregistered component type: " + Num(type) + " at element #" + Num(n)); });
        break;
      }
      read(word, 2);
      const auto storedSize = LoadLE<std::uint16_t>(word);
      const std::uint16_t size = ComponentRecordSize(type);
      if (storedSize != size) {
        SetModified();
        if (storedSize > size) {
          damaged([&] {
            ReportError("Component buffer size mismatch\r\n   Expected size=" + Num(size) +
                        "\r\n   Loaded size=" + Num(storedSize) + "\r\n   Element=" + Num(n));
          });
          break;
        }
      }
      // A shorter record of an older layout keeps the type's defaults in its tail.
      std::uint8_t bytes[64];
      read(bytes, storedSize);
      if (!NewComponent(count_ + 1, type)) break;
      if (storedSize > 0) std::memcpy(GetComponentRecord(count_), bytes, storedSize);
    }

    if (count_ != expected) damaged([&] { ReportWrongCount("component", expected, count_); });
  } catch (const std::exception& e) {
    // What was read stays; the record is written anew on the next save.
    damaged([&] { ReportException("Cannot load component data for element #" + Num(n), &e); });
  }
}

void TComponentData::SaveAsTemplate(std::int32_t m) {
  if (!IsModified()) return;
  if (element_ != 0) {
    ReportError("ParentElement<>0 in TComponentData.SaveAsTemplate\r\nParentElement=" + Num(element_));
  }
  try {
    TRegistry* templates = RegistryHost().GetRegistry(rkTemplate);
    if (templates == nullptr) throw std::runtime_error("No template registry");
    std::int32_t position = templates->GetFilespaceSlot(m);
    const std::int32_t slotData = templates->GetSlotData(m);
    auto allotment = static_cast<std::uint16_t>(std::clamp<std::int32_t>(slotData, 0, 0xFFFF));
    if (!SaveToBuffer(0, "", allotment, position)) return;
    templates->SetFilespaceSlot(m, position);
    templates->SetSlotData(m, allotment);
  } catch (const std::exception& e) {
    ReportException("Cannot save template component data", &e);
  }
}

}  // namespace qv
