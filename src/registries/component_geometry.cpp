/*
 * Converts component rectangles between pixels and the 16-bit coordinates kept in component
 * records, and builds moving, scaling, area and tiling operations on that conversion. Reads go
 * through PixelRect and pixel writes through StoreRect; both consult the data's Scaled parameter
 * to decide whether stored numbers are taken as pixels or as fractions of a scroll box. The scroll
 * box comes from the data itself or, failing that, from a replaceable global fallback. Helpers in
 * the unnamed namespace signal failure by throwing, while the public operations on components
 * catch standard exceptions, report them and return zeros, false or nothing.
 */
#include "registries/component_geometry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "foundation/binary_records.h"
#include "foundation/dates.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

TScrollBoxMetrics gDefaultMetrics;
// Never null: InstallScrollBoxMetrics puts the default back when given null, so ScrollBoxMetrics
// can dereference it unchecked.
TScrollBoxMetrics* gMetrics = &gDefaultMetrics;

// The running minimum of a bounding area starts here, whatever the components' places.
constexpr int kAreaStart = 10000;

// Which coordinates a store writes; the others keep their stored values.
enum TCoordinateBits : unsigned {
  cbLeft = 1,
  cbTop = 2,
  cbWidth = 4,
  cbHeight = 8,
  cbAll = cbLeft | cbTop | cbWidth | cbHeight,
};

// The order Left, Top, Width, Height is relied on by the value arrays below and by Reference,
// which picks the axis from whether the index is even or odd.
constexpr std::size_t kCoordinateOffsets[4] = {offsetof(TComponentHead, Left), offsetof(TComponentHead, Top),
                                               offsetof(TComponentHead, Width), offsetof(TComponentHead, Height)};

// Rounds half to even; a value that is not a 32-bit number is a range failure.
int RoundChecked(double value) {
  // Rejects NaN and infinities, and keeps the value small enough for the 64-bit rounding below.
  // The limits lie half a unit outside the 32-bit range, so this test alone does not settle the
  // edges.
  if (!std::isfinite(value) || value < -2147483648.5 || value > 2147483647.5)
    throw std::range_error("Range check error");
  const std::int64_t rounded = RoundHalfEven(value);
  // Decides the edge cases: 2147483647.5 passes the first test but rounds to the even 2147483648
  // and is refused, while -2147483648.5 rounds to -2147483648 and is accepted.
  if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
    throw std::range_error("Range check error");
  return static_cast<int>(rounded);
}

bool IsScaled(const TComponentData& data) { return data.Parameters().Scaled != 0; }

// The reference of coordinate i: the scroll box's width for Left and Width (0 and 2), its
// height for Top and Height (1 and 3); the scroll box of the window the data belongs to.
int Reference(const TComponentData& data, int i) {
  TScrollBoxMetrics& metrics = data.Metrics() != nullptr ? *data.Metrics() : ScrollBoxMetrics();
  return i % 2 == 0 ? metrics.ClientWidth() : metrics.ClientHeight();
}

int StoredToPixels(const TComponentData& data, std::int16_t stored, int i, bool scaled) {
  if (!scaled) return stored;
  // The product is exact in a double, so a true half is seen as one.
  return RoundChecked(static_cast<double>(stored) * Reference(data, i) / kScaledUnits);
}

// Inverse of StoredToPixels, apart from rounding and clamping. Unscaled pixels need no scroll box
// and are only clamped.
std::int16_t PixelsToStored(const TComponentData& data, int pixels, int i, bool scaled) {
  int value = pixels;
  if (scaled) {
    const int reference = Reference(data, i);
    // The reference is the divisor here, so a scroll box without a size cannot be used for
    // storing, although StoredToPixels can still multiply by it.
    if (reference <= 0) throw std::domain_error("The scroll box has no size");
    value = RoundChecked(static_cast<double>(pixels) * kScaledUnits / reference);
  }
  // Clamping must come before the narrowing cast, which would otherwise wrap a large value to an
  // unrelated one. A scaled value beyond 32 bits has already thrown in RoundChecked and is not
  // clamped.
  ClampInt(value, kMinStoredCoordinate, kMaxStoredCoordinate);
  return static_cast<std::int16_t>(value);
}

// Component numbers start at 1. The upper bound is the fixed capacity, not the current
// ComponentCount.
void CheckNumber(int n) {
  if (n < 1 || n > kMaxComponents) throw std::out_of_range("Component #" + IntToStr(n) + " out of range");
}

// Writers need a real record, so a missing one throws here, whereas PixelRect answers it with
// zeros.
std::uint8_t* RecordFor(TComponentData& data, int n) {
  CheckNumber(n);
  std::uint8_t* record = data.GetComponentRecord(n);
  if (record == nullptr) throw std::logic_error("No component #" + IntToStr(n));
  return record;
}

// Component n's rectangle in pixels (all 0 without a record); throws on a range failure.
TComponentRect PixelRect(const TComponentData& data, int n) {
  CheckNumber(n);
  const std::uint8_t* record = data.GetComponentRecord(n);
  if (record == nullptr) return {};
  const bool scaled = IsScaled(data);
  int values[4];
  for (int i = 0; i < 4; ++i)
    values[i] = StoredToPixels(data, LoadLE<std::int16_t>(record + kCoordinateOffsets[i]), i, scaled);
  return {values[0], values[1], values[2], values[3]};
}

// Converts the chosen coordinates of the pixel rectangle and stores them; true when a
// stored value changed (the modified flag is then set). Throws on failure, before
// anything is written.
bool StoreRect(TComponentData& data, int n, const TComponentRect& pixels, unsigned which) {
  std::uint8_t* record = RecordFor(data, n);
  const bool scaled = IsScaled(data);
  const int values[4] = {pixels.Left, pixels.Top, pixels.Width, pixels.Height};
  std::int16_t stored[4];
  // All four values are prepared before the first write, so a conversion that throws on the last
  // coordinate leaves the record as it was. Coordinates not chosen are reloaded and thus compare
  // equal in the second loop.
  for (int i = 0; i < 4; ++i) {
    stored[i] = LoadLE<std::int16_t>(record + kCoordinateOffsets[i]);
    if (which & (1u << i)) stored[i] = PixelsToStored(data, values[i], i, scaled);
  }
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    // The comparison is between stored numbers, so a pixel change too small to alter the rounded
    // stored value does not mark the data as modified.
    if (LoadLE<std::int16_t>(record + kCoordinateOffsets[i]) == stored[i]) continue;
    StoreLE<std::int16_t>(record + kCoordinateOffsets[i], stored[i]);
    changed = true;
  }
  if (changed) data.SetModified();
  return changed;
}

TComponentChoice ChooseType(const TComponentData& data, std::uint8_t type) {
  TComponentChoice chosen{};
  for (int n = 1; n <= data.ComponentCount(); ++n) chosen[n] = data.GetComponentType(n) == type;
  return chosen;
}

// Bounding rectangle of the chosen components. For (10, 20, 30, 40) and (50, 10, 20, 20) as left,
// top, width and height, the edges become left 10, top 10, right 70 and bottom 60, giving (10, 10,
// 60, 50).
TComponentRect Area(const TComponentData& data, const TComponentChoice& chosen) {
  int left = kAreaStart;
  int top = kAreaStart;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    if (!chosen[n]) continue;
    const TComponentRect r = PixelRect(data, n);
    if (r.Left < left) left = r.Left;
    if (r.Top < top) top = r.Top;
    // The sum is formed in 64 bits because two valid 32-bit numbers can add up to more than an int
    // holds.
    if (static_cast<std::int64_t>(r.Left) + r.Width > right) right = static_cast<std::int64_t>(r.Left) + r.Width;
    if (static_cast<std::int64_t>(r.Top) + r.Height > bottom) bottom = static_cast<std::int64_t>(r.Top) + r.Height;
  }
  const std::int64_t width = right - left;
  const std::int64_t height = bottom - top;
  // Also covers an empty choice: right is still 0 and left still 10000, so the width is -10000 and
  // the result is all zeros.
  if (width < 1 || height < 1) return {};
  if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max())
    throw std::range_error("Range check error");
  return {left, top, static_cast<int>(width), static_cast<int>(height)};
}

void Tile(TComponentData& data, const TComponentChoice& chosen) {
  int k = 0;
  for (int n = 1; n <= data.ComponentCount(); ++n)
    if (chosen[n]) ++k;
  if (k == 0) return;
  // Measured once, before any component moves, so that rectangles already stored by the loop
  // cannot shift the remaining cells.
  const TComponentRect area = Area(data, chosen);
  // Cells of an empty area would get negative sizes: there is nothing to tile over.
  if (area.Width < 1 || area.Height < 1) return;
  int columns = 1;
  int rows = 1;
  TileGrid(static_cast<std::uint16_t>(k), columns, rows);
  int j = 0;
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    if (!chosen[n]) continue;
    TComponentRect cell;
    // Cells are numbered from 1 in component order. j advances only for chosen components, so
    // skipped ones leave no gaps in the grid.
    TileCell(++j, columns, rows, area.Left, area.Top, area.Width, area.Height, cell.Left, cell.Top, cell.Width,
             cell.Height);
    StoreRect(data, n, cell, cbAll);
  }
}

}  // namespace

TScrollBoxMetrics& ScrollBoxMetrics() { return *gMetrics; }

// Returns null when the default was in use, so passing the result back in restores the earlier
// state either way. Only the pointer is kept, so the installed object must outlive its use here.
TScrollBoxMetrics* InstallScrollBoxMetrics(TScrollBoxMetrics* metrics) {
  TScrollBoxMetrics* previous = gMetrics == &gDefaultMetrics ? nullptr : gMetrics;
  gMetrics = metrics != nullptr ? metrics : &gDefaultMetrics;
  return previous;
}

// ---- Rectangles -------------------------------------------------------------------------------

TComponentRect GetComponentRect(const TComponentData& data, int n) {
  try {
    return PixelRect(data, n);
  } catch (const std::exception& e) {
    ReportException("Cannot get coordinates of " + data.DescribeComponent(n), &e);
    return {};
  }
}

// Each of these four getters converts the whole rectangle, so a range failure in any coordinate is
// reported and yields 0 even if the requested one was fine.
int GetLeft(const TComponentData& data, int n) { return GetComponentRect(data, n).Left; }
int GetTop(const TComponentData& data, int n) { return GetComponentRect(data, n).Top; }
int GetWidth(const TComponentData& data, int n) { return GetComponentRect(data, n).Width; }
int GetHeight(const TComponentData& data, int n) { return GetComponentRect(data, n).Height; }

// False means either that nothing changed or that storing failed; only the report tells them
// apart.
bool SetComponentRect(TComponentData& data, int n, int left, int top, int width, int height) {
  try {
    return StoreRect(data, n, {left, top, width, height}, cbAll);
  } catch (const std::exception& e) {
    ReportException("Error storing component coordinates", &e);
    return false;
  }
}

// Writes hundredths of a percent straight into the record, so 50 becomes 5000, without going
// through pixels or needing a scroll box size.
void PlaceComponentPercent(TComponentData& data, int n, int left, int top, int width, int height) {
  try {
    std::uint8_t* record = RecordFor(data, n);
    const int percents[4] = {left, top, width, height};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
      // Widened before multiplying, since a large int times 100 would overflow before the clamp
      // could act.
      const std::int64_t hundredths = static_cast<std::int64_t>(percents[i]) * 100;
      const auto value = static_cast<std::int16_t>(
          hundredths < kMinStoredCoordinate ? kMinStoredCoordinate
                                            : (hundredths > kMaxStoredCoordinate ? kMaxStoredCoordinate : hundredths));
      if (LoadLE<std::int16_t>(record + kCoordinateOffsets[i]) == value) continue;
      StoreLE<std::int16_t>(record + kCoordinateOffsets[i], value);
      changed = true;
    }
    if (changed) data.SetModified();
  } catch (const std::exception& e) {
    ReportException("Error storing component coordinates", &e);
  }
}

// ---- Moving and resizing many ------------------------------------------------------------------

void DownScale(TComponentData& data, double x) {
  // Shrinks positions and widths toward the left edge; with x = 0.5, Left 100 and Width 31 become
  // 50 and 16, as 15.5 rounds to even. The first failure ends the loop, and components already
  // handled keep their new places.
  for (int n = 1; n <= data.ComponentCount(); ++n) {
    try {
      if (data.GetComponentRecord(n) == nullptr) continue;  // a placeholder has no place
      const TComponentRect r = PixelRect(data, n);
      TComponentRect scaled = r;
      scaled.Left = RoundChecked((1 - x) * r.Left);
      scaled.Width = RoundChecked((1 - x) * r.Width);
      StoreRect(data, n, scaled, cbLeft | cbWidth);
    } catch (const std::exception& e) {
      ReportException("Error down-scaling components", &e);
      return;
    }
  }
}

void HalveWidths(TComponentData& data) { DownScale(data, 0.5); }

// Squeezes everything to the left and puts the last component in the freed strip, with margins of
// 10. For a = 1000, b = 600 and x = 0.25 it gets Left 760, Top 10, Width 230 and Height 580,
// ending at 990.
void MakeRoomForLast(TComponentData& data, int a, int b, double x) {
  DownScale(data, x);
  try {
    TComponentRect last;
    last.Left = RoundChecked((1 - x) * a) + 10;
    last.Top = 10;
    last.Width = RoundChecked(x * a) - 20;
    last.Height = b - 20;
    // Overwrites what DownScale did to this component. With no components the number is 0, which
    // CheckNumber refuses, so the call ends in a report.
    StoreRect(data, data.ComponentCount(), last, cbAll);
  } catch (const std::exception& e) {
    ReportException("Error tiling components", &e);
  }
}

// Shifts by 30 pixels right and 20 down. A component without a record reads as zeros, but
// StoreRect then throws and the failure is reported.
void OffsetComponent(TComponentData& data, int n) {
  try {
    TComponentRect r = PixelRect(data, n);
    r.Left += 30;
    r.Top += 20;
    // The size stays as stored, so that no rounding creeps into it.
    StoreRect(data, n, r, cbLeft | cbTop);
  } catch (const std::exception& e) {
    ReportException("Error storing component coordinates", &e);
  }
}

// ---- Areas and tiles -----------------------------------------------------------------------------

TComponentRect ComputeArea(const TComponentData& data, const TComponentChoice& chosen) {
  try {
    return Area(data, chosen);
  } catch (const std::exception& e) {
    ReportException("Error computing component array area", &e);
    return {};
  }
}

TComponentRect ComputeTypedArea(const TComponentData& data, std::uint8_t type) {
  try {
    return Area(data, ChooseType(data, type));
  } catch (const std::exception& e) {
    ReportException("Error computing typed component area", &e);
    return {};
  }
}

// Components are stored one by one, so a failure partway leaves the earlier ones in their new
// cells.
void TileComponents(TComponentData& data, const TComponentChoice& chosen) {
  try {
    Tile(data, chosen);
  } catch (const std::exception& e) {
    ReportException("Error tiling components", &e);
  }
}

void TileTypedComponents(TComponentData& data, std::uint8_t type) {
  try {
    Tile(data, ChooseType(data, type));
  } catch (const std::exception& e) {
    ReportException("Error tiling typed component area", &e);
  }
}

}  // namespace qv
