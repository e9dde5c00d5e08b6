// Component storage in compon.dat: the record written byte for byte and read back, in
// place while it fits and appended when it grows or its place holds no record, the
// loader's checks of damaged and older records, failing stores, and templates.
#include "registries/component_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "registries/component_data.h"
#include "registry_test_support.h"

namespace qv {
namespace {

// A copy of a field of a packed record, which the test macros may bind to.
template <class T>
T V(T value) {
  return value;
}

using test::ReadBytes;
using test::WriteBytes;
namespace fs = std::filesystem;

// Little-endian bytes, written one by one.
std::string U8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
// The low byte goes first: 54321 is 0xD431 and becomes 31 D4.
std::string U16(std::uint16_t v) { return U8(v & 0xFF) + U8(v >> 8); }
// The value is split as unsigned, so a negative number shifts in zeros and not its sign; -1 gives
// four bytes of FF.
std::string I32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return U16(u & 0xFFFF) + U16(u >> 16);
}
// Bytes of the given size with values put at offsets.
std::string Filled(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& parts) {
  // Bytes that no part covers stay zero, so a test that compares against the result also asserts
  // that those bytes are zero.
  std::string bytes(size, '\0');
  // Each part must end within the size: one that runs over the end would lengthen the string, and
  // one that starts beyond it makes replace throw.
  for (const auto& [at, part] : parts) bytes.replace(at, part.size(), part);
  return bytes;
}
// A marker and a length of 0, four bytes in all, so the first real record of a new file begins at
// position 4.
const std::string kEmptyFile = U16(54321) + U16(0);
// The length counts the payload without the four bytes of marker and length. It has 16 bits, so a
// payload above 65535 bytes would wrap.
std::string Record(const std::string& payload) {
  return U16(54321) + U16(static_cast<std::uint16_t>(payload.size())) + payload;
}
// The parameters of a new component data: colour -1, AutoPlay 1, Scaled 1.
const std::string kResetParameters = Filled(39, {{0, I32(-1)}, {4, U8(1)}, {23, U8(1)}});
// Three bytes come before the component's own record, so a Text of 34 bytes takes 37 in the
// payload; the sums in the tests below use these full sizes.
std::string Entry(std::uint8_t type, const std::string& record) {
  return U8(type) + U16(static_cast<std::uint16_t>(record.size())) + record;
}

// The length is passed along with the pointer because records hold zero bytes, at which a plain C
// string would end.
std::string RecordBytes(const TComponentData& data, int n) {
  return std::string(reinterpret_cast<const char*>(data.GetComponentRecord(n)), data.GetRecordSize(n));
}
std::string ParameterBytes(const TComponentData& data) {
  return std::string(reinterpret_cast<const char*>(&data.Parameters()), sizeof(TElementParameters));
}

// A collection with its element file (element 1, the root) and a new compon.dat.
class ComponentStorage : public test::RegistryTest {
 protected:
  // The options are shared by the whole program, so they are copied before textAlign is changed
  // and put back in TearDown. The base comes first because it prepares the host, whose folder is
  // used here.
  void SetUp() override {
    RegistryTest::SetUp();
    savedOptions_ = CollectionOptions();
    CollectionOptions().textAlign = 0;
    db.SetCollectionPath(host.folder);
    db.CreateElementFile();
    db.CreateComponentFile();
    // The positions expected in the tests are counted from these four bytes; if the new file held
    // anything else, they would all be off.
    ASSERT_EQ(ReadBytes(Compon()), kEmptyFile);
    ASSERT_TRUE(boxes.shown.empty());
  }
  void TearDown() override {
    CollectionOptions() = savedOptions_;
    RegistryTest::TearDown();
  }

  std::string Compon() const { return host.folder + "/info/compon.dat"; }
  // The number is one past the current count, and writing there extends the element file, so each
  // call gives a new element. With the root as element 1, the first call returns 2.
  std::int32_t AddElement() {
    TItemInfo record{};
    db.NewElementRecord(record, etItem);
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, record));
    return n;
  }
  TItemInfo ElementRecord(std::int32_t n) {
    TItemInfo record{};
    EXPECT_TRUE(db.ReadElementData(n, record));
    return record;
  }
  // The record is read, changed and written back whole, so its other fields survive. This lets a
  // test point an element at any place in compon.dat, whether a record begins there or not.
  void SetPosition(std::int32_t n, std::int32_t position, std::uint16_t allotment) {
    TItemInfo record = ElementRecord(n);
    record.ComponentPosition = position;
    record.ComponentLength = allotment;
    ASSERT_TRUE(db.WriteElementData(n, record));
  }
  // A new component of the type placed as the element window places it: its coordinates
  // written, the data modified.
  static void Add(TComponentData& data, std::uint8_t type, std::int16_t left) {
    // Components are numbered from 1, so the next one is the count plus one.
    const int n = data.ComponentCount() + 1;
    ASSERT_TRUE(data.NewComponent(n, type));
    std::uint8_t* record = data.GetComponentRecord(n);
    // Four 16-bit values fill bytes 0 to 7 of the record. Byte 8, which holds the display mask,
    // keeps the value given to it by NewComponent.
    const std::string head = U16(static_cast<std::uint16_t>(left)) + U16(20) + U16(3000) + U16(500);
    std::memcpy(record, head.data(), head.size());
    // The bytes were changed through a raw pointer, which the data cannot notice, and a save skips
    // data that is not marked as modified.
    data.SetModified();
  }
  // The counts are asserted first, so the loop does not ask b for a component it lacks. Parameters
  // and records are compared as raw bytes, which also covers fields that have no getter.
  static void ExpectSameData(const TComponentData& a, const TComponentData& b) {
    ASSERT_EQ(a.ComponentCount(), b.ComponentCount());
    EXPECT_EQ(ParameterBytes(a), ParameterBytes(b));
    for (int n = 1; n <= a.ComponentCount(); ++n) {
      EXPECT_EQ(a.GetComponentType(n), b.GetComponentType(n)) << n;
      EXPECT_EQ(RecordBytes(a, n), RecordBytes(b, n)) << n;
    }
  }

  TDatabase db;

 private:
  TCollectionOptions savedOptions_;
};

// Six components of different types are changed through the setters, saved, and compared with
// bytes built by hand. Reading back alone would not do: a writer and a reader that share the same
// layout error would still agree with each other.
TEST_F(ComponentStorage, AnElementOfSeveralTypesIsWrittenByteForByteAndReadBack) {
  const std::int32_t n = AddElement();
  TComponentData data(db);
  EXPECT_FALSE(data.LoadElement(n));  // a new element has no record yet
  EXPECT_EQ(data.ComponentCount(), 0);
  EXPECT_EQ(ParameterBytes(data), kResetParameters);

  Add(data, ctText, 100);
  data.SetHyperlink(1, 40);
  Add(data, ctSound, 200);
  data.SetPlayRange(2, 10, 90);
  Add(data, ctScript, 300);
  data.SetPlayButtonText(3, "Go");
  Add(data, ctHTML, 400);
  data.SetMCTMark(4, kMctCorrect);
  Add(data, ctEllipse, 500);
  Add(data, ctDownLine, 600);
  TElementParameters parameters = data.Parameters();
  parameters.Category = 3;
  parameters.Scaled = 0;
  parameters.Hyperlink = 12;
  data.SetParameters(parameters);
  data.Save(n);
  EXPECT_FALSE(data.IsModified());
  EXPECT_TRUE(boxes.shown.empty());

  // Every record as its layout gives it, hand-written.
  const std::string head = U16(20) + U16(3000) + U16(500) + U8(255);
  // The payload is the element number (4 bytes), the component count (1), the size of the
  // parameters (2), the parameters, then one entry per component. Offsets left out must be zero:
  // Scaled at 23 is missing here because it was set to 0, and the bytes behind "Go" show that
  // nothing of a longer button text remains. Button texts carry their length in front. The parts
  // add up to 46 + 37 + 51 + 66 + 31 + 30 + 27 = 288 bytes.
  const std::string payload =
      I32(n) + U8(6) + U16(39) + Filled(39, {{0, I32(-1)}, {4, U8(1)}, {19, I32(3)}, {31, I32(12)}}) +
      Entry(ctText, Filled(34, {{0, U16(100) + head}, {9, I32(40)}, {22, I32(-1)}})) +
      Entry(
          ctSound,
          Filled(48,
                 {{0, U16(200) + head}, {30, U8(1)}, {31, I32(-1)}, {35, I32(10) + I32(90)}, {46, U8(0xD0) + U8(4)}})) +
      Entry(ctScript, Filled(63, {{0, U16(300) + head}, {17, U8(2) + "Go"}, {38, U8(5) + "&Stop"}})) +
      Entry(ctHTML, Filled(28, {{0, U16(400) + head}, {14, U8(1)}, {23, U8(2)}})) +
      Entry(ctEllipse, Filled(27, {{0, U16(500) + head}, {17, I32(static_cast<std::int32_t>(0xFF000010u))}})) +
      Entry(ctDownLine,
            Filled(24, {{0, U16(600) + head}, {17, I32(static_cast<std::int32_t>(0xFF000008u))}, {22, U8(4)}}));
  EXPECT_EQ(ReadBytes(Compon()), kEmptyFile + Record(payload));
  EXPECT_EQ(V(ElementRecord(n).ComponentPosition), 4);
  // The allotment counts the payload alone, 288 bytes, while the record takes 292 in the file.
  EXPECT_EQ(V(ElementRecord(n).ComponentLength), payload.size());

  // A fresh object is loaded, so what it holds comes from the file and not from the data that was
  // saved.
  TComponentData loaded(db);
  EXPECT_TRUE(loaded.LoadElement(n));
  ExpectSameData(data, loaded);
  EXPECT_EQ(loaded.ElementNumber(), n);
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_EQ(loaded.GetPlayButtonText(3), "Go");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentStorage, ARecordStaysWhileItFitsAndMovesWhenItGrows) {
  const std::int32_t first = AddElement();
  const std::int32_t second = AddElement();
  TComponentData data(db);
  data.LoadElement(first);
  for (int i = 0; i < 3; ++i) Add(data, ctText, static_cast<std::int16_t>(i));
  data.Save(first);
  const std::uint16_t allotment = ElementRecord(first).ComponentLength;
  // The 7 bytes are element number, count and parameter size; with 39 of parameters and three Text
  // entries of 37 the allotment is 157.
  ASSERT_EQ(allotment, 7 + 39 + 3 * 37);
  // Another element's record after it.
  TComponentData other(db);
  other.LoadElement(second);
  Add(other, ctRect, 9);
  other.Save(second);
  const std::int32_t secondPosition = ElementRecord(second).ComponentPosition;
  // The second record follows the first directly: 4 bytes of empty record, 4 of marker and length,
  // and 157 of payload put it at 165.
  EXPECT_EQ(secondPosition, 4 + 4 + allotment);

  // Fewer components: in place, the larger allotment kept.
  data.DisposeComponent(3);
  data.SetModified();
  data.Save(first);
  EXPECT_EQ(V(ElementRecord(first).ComponentPosition), 4);
  // Two Texts need 120 bytes, yet the element keeps its 157, so the record can grow back to that
  // size without moving. Storing 120 here would give the room away.
  EXPECT_EQ(V(ElementRecord(first).ComponentLength), allotment);
  const auto sizeBefore = fs::file_size(Compon());

  // More bytes than the allotment: appended with an allotment of its new length.
  for (int i = 0; i < 3; ++i) Add(data, ctSound, 50);
  data.Save(first);
  // Two Texts and three Sounds need 46 + 74 + 153 = 273 bytes, more than the 157 allotted. Written
  // in place they would run over the second element's record.
  const std::uint16_t grown = 7 + 39 + 2 * 37 + 3 * 51;
  EXPECT_EQ(V(ElementRecord(first).ComponentPosition), static_cast<std::int32_t>(sizeBefore));
  EXPECT_EQ(V(ElementRecord(first).ComponentLength), grown);
  // The file grows by the full new record, its 4 leading bytes included; the old place is not
  // taken out, so the positions of other elements stay valid.
  EXPECT_EQ(fs::file_size(Compon()), sizeBefore + 4 + grown);

  TComponentData loaded(db);
  EXPECT_TRUE(loaded.LoadElement(first));
  ExpectSameData(data, loaded);
  TComponentData otherLoaded(db);
  // The neighbour is read back to show that neither the save in place nor the move touched its
  // bytes.
  EXPECT_TRUE(otherLoaded.LoadElement(second));
  ExpectSameData(other, otherLoaded);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentStorage, ARecordIsAppendedWhereNoRecordBegins) {
  const std::int32_t neighbour = AddElement();
  TComponentData kept(db);
  kept.LoadElement(neighbour);
  Add(kept, ctImage, 1);
  kept.Save(neighbour);
  const std::string keptBytes = ReadBytes(Compon());

  struct TCase {
    const char* name;
    std::int32_t position;
  };
  // Position 10 lies in the neighbour's element number, which takes bytes 8 to 11 of the file. The
  // two bytes there are the high half of a small number, hence 0 and not the marker 54321.
  const TCase cases[] = {{"inside another record", 4 + 6}, {"past the end of the file", 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    const std::int32_t n = AddElement();
    // An allotment of 1000 is far above the 83 bytes needed, so the size alone would allow a write
    // in place; what sends the record to the end is that no record begins at the position.
    SetPosition(n, c.position, 1000);
    TComponentData data(db);
    // The number is set directly because loading would already run into the bad position. Without
    // it the save would also report a mismatch of element numbers.
    data.SetElementNumber(n);
    Add(data, ctText, 7);
    data.SetModified();
    // The size is taken before the save, since the appended record must begin exactly where the
    // file ended.
    const auto size = static_cast<std::int32_t>(fs::file_size(Compon()));
    data.Save(n);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Writing at illegal location to " + Compon() +
                                                "\r\n   Element=" + std::to_string(n)});
    EXPECT_EQ(V(ElementRecord(n).ComponentPosition), size);
    // The false allotment of 1000 is replaced by the true length, 83. If it stayed, a later save
    // could take it for room and write over whatever follows.
    EXPECT_EQ(V(ElementRecord(n).ComponentLength), 7 + 39 + 37);
    EXPECT_FALSE(data.IsModified());
  }
  // The record that was pointed into is whole.
  EXPECT_EQ(ReadBytes(Compon()).substr(0, keptBytes.size()), keptBytes);
  TComponentData loaded(db);
  EXPECT_TRUE(loaded.LoadElement(neighbour));
  ExpectSameData(kept, loaded);
}

TEST_F(ComponentStorage, SaveChecksTheElementNumber) {
  TComponentData data(db);
  data.SetModified();
  data.Save(0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"ElementNo=0 at TComponentData.Save"});
  // Number 0 is refused and the data stays modified, so the save below still has something to
  // store.
  EXPECT_TRUE(data.IsModified());
  boxes.shown.clear();

  const std::int32_t n = AddElement();
  data.SetElementNumber(5);
  data.Save(n);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"ElementNo<>ParentElement in TComponentData.Save\r\nElementNo=" +
                                              std::to_string(n) + "\r\nParentElement=5"});
  // Stored all the same, under the number asked for.
  EXPECT_EQ(ReadBytes(Compon()).substr(8, 4), I32(n));
  boxes.shown.clear();
  // Data that is not modified is not written.
  const std::string before = ReadBytes(Compon());
  data.Save(n);
  EXPECT_EQ(ReadBytes(Compon()), before);
  EXPECT_TRUE(boxes.shown.empty());
}

// ---- The loader's checks ---------------------------------------------------------------------

std::string TextRecord(std::int32_t hyperlink) {
  // Byte 8 is the display mask, the hyperlink is at 9, and the -1 at 22 matches the Text record
  // expected in the first test.
  return Filled(34, {{8, U8(255)}, {9, I32(hyperlink)}, {22, I32(-1)}});
}
// The count is given apart from the entries, so a case can state more components than its bytes
// hold. The parameter size follows the string passed, so shorter and longer parameters are
// described truthfully.
std::string Payload(std::int32_t element, std::uint8_t count, const std::string& parameters,
                    const std::string& entries) {
  return I32(element) + U8(count) + U16(static_cast<std::uint16_t>(parameters.size())) + parameters + entries;
}

TEST_F(ComponentStorage, DamagedAndOlderRecordsAreMendedOrRefused) {
  // AutoPlay 0 and Category 9 differ from the values of new data (1 and 0), so a check can tell
  // loaded parameters from defaults.
  const std::string p39 = Filled(39, {{0, I32(-1)}, {4, U8(0)}, {19, I32(9)}, {23, U8(1)}});
  const std::string text = Entry(ctText, TextRecord(33));
  std::string placeholders;
  // Each placeholder is a type and a length of 0, three bytes, so 120 of them stay well within the
  // buffer and the count alone is at fault.
  for (int i = 0; i < 120; ++i) placeholders += Entry(ctNone, "");
  const std::string path = Compon();

  struct TCase {
    const char* name;
    std::string bytes;  // at position 4 of the file
    // The element that asks for the record; 0 loads it as a template, which accepts a record of
    // any element number.
    std::int32_t loadAs;
    // It stays 4 when the record is kept, even in part, and becomes -1 when it is given up as a
    // whole.
    std::int32_t position;  // after the load
    int count;
    // True where the loader mended or dropped something, so that the next save writes the
    // corrected form.
    bool modified;
    std::vector<std::string> messages;  // one at most: a damaged record is said once
    std::function<void(const TComponentData&)> check;
  };
  // The loader keeps what it read before a fault. In the case shorter than its counts, two
  // components are announced, but the second promises 34 bytes and brings 3: the payload ends at
  // 46 + 37 + 6 = 89 bytes and the first Text remains. A size above the type's own is refused with
  // a message, while a shorter one is taken as an older form and filled up silently. A record
  // number of 0 on either side raises no mismatch.
  const TCase cases[] = {
      {"a record that holds nothing", Record(""), 5, 4, 0, false, {}, nullptr},
      {"no marker",
       U16(12345) + U16(46) + Payload(5, 0, p39, ""),
       5,
       -1,
       0,
       true,
       {"Wrong component buffer marker\r\n   File=" + path + "\r\n   Position=4\r\n   Element #5"},
       nullptr},
      {"a length beyond the buffer",
       U16(54321) + U16(50000) + std::string(50000, '\0'),
       5,
       -1,
       0,
       true,
       {"Cannot load the component buffer\r\n   File=" + path +
            "\r\n   Position=4 set to zero\r\n   Element=5\r\n"
            "Record length 50000 exceeds the component buffer"},
       nullptr},
      {"a payload past the end of the file",
       U16(54321) + U16(200) + Payload(5, 1, p39, text),
       5,
       -1,
       0,
       true,
       {"Cannot load the component buffer\r\n   File=" + path +
            "\r\n   Position=4 set to zero\r\n   Element=5\r\n"
            "Read beyond end of file"},
       nullptr},
      {"a payload shorter than its counts",
       Record(Payload(5, 2, p39, text + U8(ctText) + U16(34) + "abc")),
       5,
       4,
       1,
       true,
       {"Cannot load component data for element #5\r\nThe record ends within its data (" +
        std::to_string(7 + 39 + 37 + 6) + " bytes)"},
       [](const TComponentData& d) { EXPECT_EQ(d.GetHyperlink(1), 33); }},
      {"older parameters of 23 bytes",
       Record(Payload(5, 1, p39.substr(0, 23), text)),
       5,
       4,
       1,
       true,
       {},
       [](const TComponentData& d) {
         // Category takes bytes 19 to 22, the last four of the 23 that the older form holds.
         EXPECT_EQ(V(d.Parameters().Category), 9);
         EXPECT_EQ(V(d.Parameters().AutoPlay), 0);
         // Scaled, at offset 23, is the first byte the older form lacks. It becomes 0 and not the
         // 1 of new data, so an old element does not turn into a scaled one by being loaded.
         EXPECT_EQ(V(d.Parameters().Scaled), 0);
         EXPECT_EQ(V(d.Parameters().Hyperlink), 0);
         EXPECT_EQ(d.GetHyperlink(1), 33);
       }},
      {"parameters longer than 39 bytes",
       Record(Payload(5, 1, p39 + "XXXXXX", text)),
       5,
       4,
       1,
       true,
       {"Element parameters size mismatch\r\n   Expected size=39\r\n   Loaded size=45"},
       [](const TComponentData& d) {
         EXPECT_EQ(V(d.Parameters().Category), 9);
         // The component is read correctly only if all 45 bytes are passed over; going on after 39
         // would take the six extra bytes for the start of an entry.
         EXPECT_EQ(d.GetHyperlink(1), 33);
       }},
      {"an older, shorter Sound record",
       Record(Payload(5, 1, p39, Entry(ctSound, Filled(40, {{8, U8(7)}, {17, I32(4)}})))),
       5,
       4,
       1,
       true,
       {},
       [](const TComponentData& d) {
         EXPECT_EQ(d.GetDisplayAt(1), 7);
         EXPECT_EQ(d.GetSoundMember(1), 4);
         EXPECT_EQ(d.GetRecordSize(1), 48);
         // The stored 40 bytes cover offsets 0 to 39, so this byte, at 46, comes from the values
         // of a new Sound.
         EXPECT_EQ(d.GetPlayAt(1), 0xD0);  // the defaults fill the tail
         EXPECT_EQ(d.GetPanel(1), kPanelSlider);
       }},
      {"a Text record longer than its type",
       Record(Payload(5, 1, p39, Entry(ctText, std::string(40, '\0')))),
       5,
       4,
       0,
       true,
       {"Component buffer size mismatch\r\n   Expected size=34\r\n   Loaded size=40\r\n   Element=5"},
       nullptr},
      {"120 components",
       Record(Payload(5, 120, p39, placeholders)),
       5,
       4,
       100,
       true,
       {"Component number overflow: 120\r\n   Element=5"},
       [](const TComponentData& d) { EXPECT_EQ(d.GetComponentType(100), ctNone); }},
      {"an unregistered type",
       Record(Payload(5, 2, p39, text + Entry(16, ""))),
       5,
       4,
       1,
       true,
       {"Unregistered component type: 16 at element #5"},
       nullptr},
      {"another element's record",
       Record(Payload(7, 1, p39, text)),
       5,
       4,
       1,
       true,
       {"Element number mismatch in component data\r\n   Value in compon.dat=7\r\n   Loading to=5"},
       nullptr},
      {"several faults in one record: said at the first",
       Record(Payload(7, 120, p39 + "XXXXXX", text)),
       5,
       4,
       1,
       true,
       {"Element number mismatch in component data\r\n   Value in compon.dat=7\r\n   Loading to=5"},
       nullptr},
      {"a template's record into an element", Record(Payload(0, 1, p39, text)), 5, 4, 1, false, {}, nullptr},
      {"an element's record into a template", Record(Payload(7, 1, p39, text)), 0, 4, 1, false, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    // The file is written anew for each case, so no case depends on what an earlier one left.
    WriteBytes(path, kEmptyFile + c.bytes);
    TComponentData data(db);
    // The position is passed by reference: the loader reads from it and sets it to -1 when it
    // gives the record up.
    std::int32_t position = 4;
    data.LoadComponentData(c.loadAs, "", position);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(data.ComponentCount(), c.count);
    EXPECT_EQ(data.IsModified(), c.modified);
    // The data takes the number it was loaded for, even when the record names element 7.
    EXPECT_EQ(data.ElementNumber(), c.loadAs);
    EXPECT_EQ(boxes.Texts(), c.messages);
    // Cases without further checks hold a null function, and calling an empty std::function
    // throws.
    if (c.check) c.check(data);
  }
}

TEST_F(ComponentStorage, AMendedRecordIsWrittenAgainInItsCurrentForm) {
  const std::int32_t n = AddElement();
  const std::string p23 = Filled(23, {{0, I32(-1)}, {4, U8(1)}});
  // Both parts are short: parameters of 23 bytes and a Text of 30 where 34 are current. The
  // payload is 7 + 23 + 33 = 63 bytes.
  WriteBytes(Compon(), kEmptyFile + Record(Payload(n, 1, p23, Entry(ctText, Filled(30, {{8, U8(255)}})))));
  // The file was written behind the database's back, so the element has to be pointed at the
  // record by hand.
  SetPosition(n, 4, 7 + 23 + 33);
  TComponentData data(db);
  EXPECT_TRUE(data.LoadElement(n));
  ASSERT_TRUE(data.IsModified());
  data.Save(n);
  // The full layout no longer fits the old place: appended at full size, unscaled.
  EXPECT_EQ(V(ElementRecord(n).ComponentPosition), 4 + 4 + 7 + 23 + 33);
  EXPECT_EQ(V(ElementRecord(n).ComponentLength), 7 + 39 + 37);
  TComponentData loaded(db);
  EXPECT_TRUE(loaded.LoadElement(n));
  // Nothing is left to mend, so an old record is converted once and not at each load.
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_EQ(V(loaded.Parameters().Scaled), 0);
  EXPECT_EQ(loaded.GetRecordSize(1), 34);
  EXPECT_EQ(loaded.GetDisplayAt(1), 255);
}

TEST_F(ComponentStorage, LoadingIntoDataThatHoldsComponentsReplacesThem) {
  const std::int32_t n = AddElement();
  TComponentData data(db);
  data.LoadElement(n);
  Add(data, ctText, 1);
  Add(data, ctText, 2);
  data.Save(n);
  TComponentData other(db);
  // The Image must be gone after the load; if the loaded components were added to it, the count
  // would be 3 and not 2.
  Add(other, ctImage, 3);
  EXPECT_TRUE(other.LoadElement(n));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DComponentNo<>0 in LoadComponentData"});
  ExpectSameData(data, other);
}

// ---- Stores that fail ------------------------------------------------------------------------

TEST_F(ComponentStorage, AStoreThatCannotWriteKeepsTheDataToBeStored) {
  const std::int32_t n = AddElement();
  TComponentData data(db);
  data.LoadElement(n);
  Add(data, ctText, 1);
  data.Save(n);
  // The element's position and allotment are kept for comparison, because a failed save must leave
  // them pointing at the old record.
  const TItemInfo saved = ElementRecord(n);
  const std::string bytes = ReadBytes(Compon());

  // A folder in the file's place: nothing can be written.
  Add(data, ctText, 2);
  fs::remove(Compon());
  fs::create_directory(Compon());
  data.Save(n);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // A match at position 0 means the text starts with this; the reason that follows is left open,
  // as it depends on the system.
  EXPECT_EQ(boxes.shown[0].text.rfind(
                "Cannot save the component buffer to " + Compon() + "\r\n   Element=" + std::to_string(n) + "\r\n", 0),
            0u);
  EXPECT_TRUE(data.IsModified());
  // The element record may change after a successful write at the earliest. Otherwise it would
  // point at bytes that were not stored, and the old record would be lost as well.
  EXPECT_EQ(V(ElementRecord(n).ComponentPosition), V(saved.ComponentPosition));
  EXPECT_EQ(V(ElementRecord(n).ComponentLength), V(saved.ComponentLength));

  // Once the file can be written again, the next save stores everything.
  fs::remove(Compon());
  WriteBytes(Compon(), bytes);
  boxes.shown.clear();
  data.Save(n);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(data.IsModified());
  TComponentData loaded(db);
  EXPECT_TRUE(loaded.LoadElement(n));
  ExpectSameData(data, loaded);

  // Files that refuse the write after the decision to append, or cannot be opened.
  for (const std::string& file : {std::string("/dev/full"), home.File("missing/folder/compon.dat")}) {
    SCOPED_TRACE(file);
    boxes.shown.clear();
    data.SetModified();
    // Allotment 0 and position -1 stand for an element without a place, which leads to appending.
    // Both are passed by reference and must come back unchanged after the failure.
    std::uint16_t allotment = 0;
    std::int32_t position = -1;
    EXPECT_FALSE(data.SaveToBuffer(n, file, allotment, position));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(allotment, 0);
    EXPECT_TRUE(data.IsModified());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Cannot save the component buffer to " + file, 0), 0u);
  }
}

// ---- Templates -------------------------------------------------------------------------------

TEST_F(ComponentStorage, ATemplateKeepsItsRecordInItsMemberSlot) {
  TRegistry templates(rkTemplate, "template");
  // The data reaches the template registry through the host, so the registry must be entered there
  // before SaveAsTemplate is called.
  host.registries[rkTemplate] = &templates;
  const std::int32_t m = templates.AddText(u"Classic");
  TComponentData data(db);
  Add(data, ctText, 1);
  Add(data, ctImage, 2);
  data.SetModified();
  data.SaveAsTemplate(m);
  EXPECT_FALSE(data.IsModified());
  // The member's slot plays the part of the element record: it holds the position, and its slot
  // data the allotment, here 46 + 37 + 28 = 111 bytes.
  const std::int32_t position = templates.GetFilespaceSlot(m);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(templates.GetSlotData(m), 7 + 39 + 37 + 28);
  // A template's record carries element number 0, which the loader accepts without a mismatch.
  EXPECT_EQ(ReadBytes(Compon()).substr(8, 4), I32(0));

  // The loader may change the position it is given, so it gets a copy and the slot's value stays
  // at hand.
  std::int32_t at = position;
  TComponentData loaded(db);
  loaded.LoadComponentData(0, "", at);
  EXPECT_EQ(at, 4);
  ExpectSameData(data, loaded);

  // A template's data that claims an element is reported and stored as a template.
  loaded.SetElementNumber(9);
  loaded.SetComponentColor(1, 0x00FF00);
  loaded.SaveAsTemplate(m);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"ParentElement<>0 in TComponentData.SaveAsTemplate\r\nParentElement=9"});
  EXPECT_EQ(templates.GetFilespaceSlot(m), 4);  // it fitted its place
  // The stored number is 0 and not the claimed 9; with 9 in the record, loading the template into
  // another element would report a mismatch.
  EXPECT_EQ(ReadBytes(Compon()).substr(8, 4), I32(0));
}

}  // namespace
}  // namespace qv
