/*
 * Runs a fire effect as an 8-bit grid of heat cells. A size change or a load only clears running_,
 * and the next tick that is not paused rebuilds the buffer, the random table and the wrap tables
 * through Initialise. Each tick adds FrameDelta, and once 40 ms have gathered Step refills the hot
 * bottom rows. It then recomputes every inner cell from the cells at and below it, through the
 * heat table of the current power, less a random entry. Paint adds the cells through a colour
 * table for the surface depth, stretched when either zoom differs from 256.
 */
#include "components/vorn_fire.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/number_text.h"
#include "engine/run_time_random.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "graphics/colour_tables.h"
#include "graphics/dibx.h"
#include "graphics/graphics_errors.h"

namespace vorn {

namespace {

// Records older than this end after ZOOMX, and LoadClassFields then reads no ONIDLE, PAUSED or
// ZOOMY.
constexpr std::int32_t kFirstVersionWithZoomY = 104;
constexpr int kHotRows = 4;
constexpr std::int32_t kRandomRange = 9;  // random entries are 0 .. 8

// Zoom is in 256ths, with the product taken in 64 bits: 100 cells at zoom 384 give 150 pixels, and
// at zoom 1 they give 0.
std::int32_t ZoomedSize(std::int32_t size, std::int32_t zoom) {
  return Wrap32(std::int64_t{size} * zoom / 256);
}

// A cell takes a byte of the buffer and one of the random table; the wrap tables and the rows'
// padding are small beside them.
constexpr std::int64_t kCellBytes = 2;

// A heat table follows from the power alone, and takes a thousand powers to make: each is made
// once, not once for every fire.
const std::array<std::uint8_t, 1024>& CreationHeatTable() {
  // Built at strength 4.5, and a new fire reads it until SetPower changes the power; power_ starts
  // at 1, so SetPower(1) returns early and leaves this table in place.
  static const std::array<std::uint8_t, 1024> table = TVornFire::BuildHeatTable(TVornFire::kCreationStrength);
  return table;
}

const std::array<std::uint8_t, 1024>& HeatTableOfPower(std::int32_t power) {
  // One table for each power 0 .. 255, built on first use; SetPower clamps the power first, so the
  // index stays in range.
  static std::array<std::array<std::uint8_t, 1024>, 256> tables{};
  static std::array<bool, 256> made{};
  const auto at = static_cast<std::size_t>(power);
  if (!made[at]) {
    tables[at] = TVornFire::BuildHeatTable(TVornFire::StrengthOfPower(power));
    made[at] = true;
  }
  return tables[at];
}

// Entry v + kClampBias is the cell a value v becomes: at least 16. Values down to -8 (a heat of 0
// less the largest random entry) stay inside the table.
constexpr int kClampBias = 8;

// A value of -5 reads entry 3 and becomes 16, while 200 stays 200; heat entries are at most 254,
// so the top index is 262 of 264.
const std::array<std::uint8_t, 256 + kClampBias>& ClampTable() {
  static const std::array<std::uint8_t, 256 + kClampBias> table = [] {
    std::array<std::uint8_t, 256 + kClampBias> made{};
    for (int v = -kClampBias; v < 256; ++v) {
      const int cell = std::max(v, int{TVornFire::kColdCell});
      made[static_cast<std::size_t>(v + kClampBias)] = static_cast<std::uint8_t>(cell);
    }
    return made;
  }();
  return table;
}

// Any depth other than 32 gets the 16-bit table, which ColourTable fills alike for 15 and 16.
const std::array<std::uint32_t, 256>& ColoursOfDepth(int bit_count) {
  static const std::array<std::uint32_t, 256> colours32 = TVornFire::ColourTable(32);
  static const std::array<std::uint32_t, 256> colours16 = TVornFire::ColourTable(16);
  return bit_count == 32 ? colours32 : colours16;
}

}  // namespace

TVornFire::TVornFire(TVornBaseList* owner)
    : TVornControl(owner), heat_(&CreationHeatTable()) {}

TVornFire::~TVornFire() = default;

// s is a sum of four cells of at most 254, so it is never above 1016. At strength 4.5, four cold
// cells (s = 64) give 64 / 4.459 = 14, which the clamp lifts to 16, and four hot cells give 226.
std::array<std::uint8_t, 1024> TVornFire::BuildHeatTable(double strength) {
  std::array<std::uint8_t, 1024> table{};
  for (int s = 0; s < 1024; ++s) {
    const double fade = (1023.0 - s) / 1023.0;
    const double value = std::nearbyint(s / (strength - 0.05 * std::pow(fade, 3.0)));
    table[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(std::clamp(value, 0.0, double{kHotCell}));
  }
  return table;
}

// Power 0 gives 5.5, 128 gives 4.2175 and 255 about 2.945; a smaller strength divides the sum
// less, so higher powers burn hotter.
double TVornFire::StrengthOfPower(std::int32_t power) { return (128.0 - power) / 128.0 * 1.2825 + 4.2175; }

std::array<std::uint32_t, 256> TVornFire::ColourTable(int bit_count) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (bit_count == 32) {
      table[i] = kFirePalette[i];
    } else if (bit_count == 15 || bit_count == 16) {
      table[i] = FireColors16[i];
    }
  }
  return table;
}

void TVornFire::SetPower(std::int32_t value) {
  if (value == power_) return;
  // The buffer stays as it is, and the next Step reads the new table.
  power_ = std::clamp<std::int32_t>(value, 0, 255);
  heat_ = &HeatTableOfPower(power_);
}

void TVornFire::AskCells() {
  const std::int64_t cells = AreaPixels(orig_width_, orig_height_);
  // Every cell is worked out again at each step.
  AreaCharge().AskWithWork(GetOwner(), "fire", LogText(GetName()), AreaText(orig_width_, orig_height_), cells,
                           PixelBytes(cells, kCellBytes), cells);
}

void TVornFire::SetOrigWidth(std::int32_t value) {
  if (value == orig_width_) return;
  orig_width_ = value;
  AskCells();
  // Invalidate runs both before and after UpdateSize, so the old rectangle and the new one are
  // both redrawn.
  Invalidate();
  UpdateSize();
  Invalidate();
  // The buffer is not resized here: the next Tick rebuilds every table at the new size.
  running_ = false;
}

void TVornFire::SetOrigHeight(std::int32_t value) {
  if (value == orig_height_) return;
  orig_height_ = value;
  AskCells();
  Invalidate();
  UpdateSize();
  Invalidate();
  running_ = false;
}

void TVornFire::SetZoomX(std::int32_t value) {
  if (value == zoom_x_) return;
  Invalidate();
  // Zero or negative zoom becomes 1; the cells are unchanged, so running_ is left alone.
  zoom_x_ = value <= 0 ? 1 : value;
  UpdateSize();
  Invalidate();
}

void TVornFire::SetZoomY(std::int32_t value) {
  if (value == zoom_y_) return;
  Invalidate();
  zoom_y_ = value <= 0 ? 1 : value;
  UpdateSize();
  Invalidate();
}

void TVornFire::UpdateSize() {
  StoreWidth(ZoomedSize(orig_width_, zoom_x_));
  StoreHeight(ZoomedSize(orig_height_, zoom_y_));
}

void TVornFire::DropTables() {
  // The buffer is made at the first initialisation: until then there are no cells to show.
  buffer_.reset();
  // HasBuffer tests random_, so emptying it is what marks the fire as holding no cells.
  random_.clear();
  column_wrap_.clear();
  row_wrap_.clear();
}

void TVornFire::Initialise() {
  // Set before any failure below, so a fire whose tables cannot be had does not retry on each tick
  // until a size change or a load clears it.
  running_ = true;
  column_phase_ = 0;
  row_phase_ = 0;
  const std::int32_t w = orig_width_;
  const std::int32_t h = orig_height_;
  DropTables();
  // A fire made empty has no cells and shows nothing.
  if (w <= 0 || h <= 0 || IsMadeEmpty()) return;
  const std::int64_t cells = std::int64_t{w} * h;
  try {
    buffer_ = std::make_unique<TDIBX>();
    buffer_->ColorKey = kColdCell;
    buffer_->SetSize(w, h, 8);
    random_.resize(static_cast<std::size_t>(cells));
    // Both wrap tables hold two periods (for w = 10: 0..9, 0..9), so Step adds a phase without a
    // modulo; its indices reach at most 2w - 3 and 2h - 3.
    column_wrap_.resize(2 * static_cast<std::size_t>(w));
    row_wrap_.resize(2 * static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    DropTables();
  } catch (const EOutOfResources&) {
    DropTables();
  }
  if (random_.empty()) {
    LogLine("fire " + GetName() + ": no room for " + std::to_string(w) + " x " + std::to_string(h) + " cells");
    return;
  }
  // Drawn once per initialisation; Step varies the flicker by moving the phases over this fixed
  // table.
  for (std::uint8_t& entry : random_) entry = static_cast<std::uint8_t>(Random(kRandomRange));
  for (std::size_t i = 0; i < column_wrap_.size(); ++i) column_wrap_[i] = static_cast<std::int32_t>(i % w);
  for (std::size_t i = 0; i < row_wrap_.size(); ++i) row_wrap_[i] = static_cast<std::int32_t>(i % h);
  for (int y = 0; y < h; ++y) std::fill_n(buffer_->Lock(0, y), w, kColdCell);
}

std::uint8_t TVornFire::Cell(int x, int y) const {
  // 0 is the answer for a missing buffer or a cell outside the grid; a real cell is never below
  // 16.
  if (!HasBuffer() || x < 0 || y < 0 || x >= orig_width_ || y >= orig_height_) return 0;
  return *buffer_->Lock(x, y);
}

void TVornFire::Step() {
  if (!HasBuffer()) return;
  const int w = buffer_->GetWidth();
  const int h = buffer_->GetHeight();
  // The column phase moves only when the row phase lands on a multiple of 8: with h = 20 that
  // happens at 0, 8 and 16, three moves in 20 steps.
  row_phase_ = (row_phase_ + 1) % h;
  if (row_phase_ % 8 == 0) column_phase_ = (column_phase_ + 1) % w;
  for (int y = std::max(0, h - kHotRows); y < h; ++y) std::fill_n(buffer_->Lock(0, y), w, kHotCell);
  // With fewer than 3 rows or columns, no cell has neighbours on both sides and two rows below it.
  if (w < 3 || h < 3) return;
  const std::int32_t* column = column_wrap_.data() + column_phase_;
  const std::array<std::uint8_t, 1024>& heat = *heat_;
  const std::array<std::uint8_t, 256 + kClampBias>& clamp = ClampTable();
  // Rows go top down, and each reads only rows below it that this step has not yet changed, so
  // every new value comes from the previous step; columns 0 and w - 1 are never rewritten.
  for (int y = 0; y <= h - 3; ++y) {
    std::uint8_t* row = buffer_->Lock(0, y);
    const std::uint8_t* below = buffer_->Lock(0, y + 1);
    const std::uint8_t* below2 = buffer_->Lock(0, y + 2);
    const std::uint8_t* random = random_.data() + static_cast<std::ptrdiff_t>(row_wrap_[static_cast<std::size_t>(row_phase_ + y + 1)]) * w;
    for (int x = 1; x <= w - 2; ++x) {
      const int sum = row[x] + below[x - 1] + below[x + 1] + below2[x];
      // Heat up to 254, less a random entry of 0 .. 8, gives -8 .. 254, the range the clamp table
      // covers.
      const int value = heat[static_cast<std::size_t>(sum)] - random[column[x]];
      row[x] = clamp[static_cast<std::size_t>(value + kClampBias)];
    }
  }
}

bool TVornFire::Tick() {
  const bool scrap = TVornControl::Tick();
  if (GetAniPaused()) return scrap;
  if (!running_) Initialise();
  accumulated_ms_ += FrameDelta;
  // At most one step per tick: 95 ms gathered gives one step and keeps 15, because the modulo
  // drops the other 40.
  if (accumulated_ms_ > kStepMs - 1) {
    accumulated_ms_ %= kStepMs;
    Step();
    if (HasBuffer()) Invalidate();
  }
  return scrap;
}

void TVornFire::Paint() {
  if (!GetVisible()) return;
  TCustomDIBX* surface = GetSurface();
  if (surface != nullptr && HasBuffer()) {
    const int bits = surface->GetBitCount();
    if (bits == 15 || bits == 16 || bits == 32) {
      const std::array<std::uint32_t, 256>& colours = ColoursOfDepth(bits);
      const TRect whole{0, 0, buffer_->GetWidth(), buffer_->GetHeight()};
      const std::int32_t left = GetScreenLeft();
      const std::int32_t top = GetScreenTop();
      // Otherwise the buffer is stretched to WIDTH x HEIGHT, which UpdateSize set from the zoom.
      if (zoom_x_ == 256 && zoom_y_ == 256) {
        surface->DrawTableAdd(left, top, *buffer_, whole, kDrawThreshold, false, false, 255, colours.data());
      } else {
        const TRect dest{left, top, Wrap32(std::int64_t{left} + GetWidth()), Wrap32(std::int64_t{top} + GetHeight())};
        surface->StretchDrawTableAdd(dest, *buffer_, whole, kDrawThreshold, false, false, 255, colours.data());
      }
    }
  }
  TVornControl::Paint();
}

std::int64_t TVornFire::SavedRecordBytes() const { return TVornControl::SavedRecordBytes() + SavedTextBytes(on_idle_); }

void TVornFire::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteIntToStream(stream, power_);
  WriteIntToStream(stream, orig_width_);
  WriteIntToStream(stream, orig_height_);
  WriteIntToStream(stream, zoom_x_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, paused_);
  WriteIntToStream(stream, zoom_y_);
}

void TVornFire::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  SetPower(ReadIntFromStream(stream));
  // Set directly, without the setters' invalidation, and charged once for both sizes by AskCells
  // below.
  orig_width_ = ReadIntFromStream(stream);
  orig_height_ = ReadIntFromStream(stream);
  AskCells();
  SetZoomX(ReadIntFromStream(stream));
  if (version >= kFirstVersionWithZoomY) {
    ReadStrFromStream(stream, on_idle_);
    paused_ = ReadByteFromStream(stream);
    SetZoomY(ReadIntFromStream(stream));
  }
  // Clearing running_ makes the next tick rebuild the cells, and the 40 ms count restarts from 0.
  UpdateSize();
  running_ = false;
  accumulated_ms_ = 0;
}

}  // namespace vorn
