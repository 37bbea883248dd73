#include "components/vorn_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/number_text.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "graphics/dibx_wave.h"

namespace vorn {

namespace {

constexpr std::int32_t kFirstVersionWithIdle = 104;
constexpr std::int64_t kPhaseUnits = 256;
constexpr std::int64_t kRowBytes = sizeof(std::int32_t);
// The most rows a wave works out at a frame: those on its layer, up to far more than any screen
// has. What it works through is charged by them, not by its height.
constexpr std::int64_t kMostRowsWorked = 8192;

// A saved game may hold 0 for the delay or the wavelength; the arithmetic uses 1 then, while
// scripts still read back the 0 that was saved.
std::int64_t NonZero(std::int32_t value) { return value == 0 ? 1 : value; }

// FloatToInt of a double, without its passage through long double: the same value, at a fraction
// of the cost a row.
std::int32_t RowOffset(double value) {
  constexpr double kLimit = 9223372036854775808.0;
  if (!(value >= -kLimit && value < kLimit)) return 0;
  const auto truncated = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated)));
}

std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

TVornWave::TVornWave(TVornBaseList* owner) : TVornControl(owner), surface_(std::make_unique<TDIBXWave>()) {}

TVornWave::~TVornWave() = default;

TCustomDIBX* TVornWave::LayerSurface() const {
  TVornBase* layer = GetBase();
  return layer != nullptr ? layer->GetSurface() : nullptr;
}

TCustomDIBX* TVornWave::ChildSurface() const { return amp_ != 0 ? surface_.get() : LayerSurface(); }

void TVornWave::SizeSurface() {
  // One offset per row, also where the width is zero; a wave made empty has no rows and shows
  // nothing.
  const std::int64_t rows = std::max(GetHeight(), 0);
  if (AreaCharge().AskWithWork(GetOwner(), "wave", LogText(GetName()), AreaText(GetWidth(), GetHeight()),
                               AreaPixels(std::max(GetWidth(), 1), rows), rows * kRowBytes,
                               std::min(rows, kMostRowsWorked) * kWaveRowWork)) {
    surface_->SetSize(GetWidth(), GetHeight(), 0);
  } else {
    surface_->SetSize(0, 0, 0);
  }
  fresh_ = {};
}

// Rows off the layer never show, so only those on it are worked out: a wave far taller than the
// screen costs a frame no more than one of the screen's height. Rows that come onto the layer are
// worked out for the current phase at the next tick. A layer taller than kMostRowsWorked keeps the
// rows below them unshifted.
TVornWave::RowRange TVornWave::RowsOnLayer() const {
  const std::size_t count = surface_->Offsets().size();
  TCustomDIBX* layer = LayerSurface();
  if (layer == nullptr) return {0, std::min(count, static_cast<std::size_t>(kMostRowsWorked))};
  const std::int64_t top = surface_->Origin().y;
  const std::int64_t first = std::clamp<std::int64_t>(-top, 0, static_cast<std::int64_t>(count));
  const std::int64_t end =
      std::clamp<std::int64_t>(std::int64_t{layer->GetHeight()} - top, first,
                               std::min(static_cast<std::int64_t>(count), first + kMostRowsWorked));
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

void TVornWave::PlaceSurface() {
  surface_->Origin().x = GetScreenLeft();
  surface_->Origin().y = GetScreenTop();
}

void TVornWave::SetWidth(std::int32_t value) {
  TVornControl::SetWidth(value);
  SizeSurface();
}

void TVornWave::SetHeight(std::int32_t value) {
  TVornControl::SetHeight(value);
  SizeSurface();
}

void TVornWave::SetLeft(std::int32_t value) {
  TVornControl::SetLeft(value);
  PlaceSurface();
}

void TVornWave::SetTop(std::int32_t value) {
  TVornControl::SetTop(value);
  PlaceSurface();
}

void TVornWave::WidenInvalidRect(TRect& rect) const {
  const std::int64_t reach = std::abs(std::int64_t{amp_});
  rect.left = Saturate(rect.left - reach);
  rect.right = Saturate(rect.right + reach);
}

bool TVornWave::Tick() {
  surface_->SetSurface(LayerSurface());
  const bool scrap = TVornControl::Tick();
  PlaceSurface();
  if (GetAniPaused()) return scrap;
  const std::int64_t delay = NonZero(delay_);
  const std::int64_t t = std::int64_t{FrameDelta} * kPhaseUnits + remainder_;
  const std::int64_t steps = t / delay;
  remainder_ = static_cast<std::int32_t>(t % delay);
  const RowRange rows = RowsOnLayer();
  if (steps == 0 && rows.first >= fresh_.first && rows.end <= fresh_.end) return scrap;
  if (steps != 0) {
    std::int64_t phase = (phase_ - steps) % kPhaseUnits;
    if (phase < 0) phase += kPhaseUnits;
    phase_ = static_cast<std::int32_t>(phase);
  }
  fresh_ = rows;
  const double wave_len = static_cast<double>(NonZero(wave_len_));
  const double start = 2.0 * std::numbers::pi * phase_ / kPhaseUnits;
  bool changed = false;
  std::vector<std::int32_t>& offsets = surface_->Offsets();
  for (std::size_t i = rows.first; i < rows.end; ++i) {
    const double angle = start + 2.0 * std::numbers::pi * static_cast<double>(i) / wave_len;
    const std::int32_t offset = RowOffset(std::nearbyint(amp_ * std::sin(angle)));
    if (offset != offsets[i]) {
      offsets[i] = offset;
      changed = true;
    }
  }
  if (changed) Invalidate();
  return scrap;
}

void TVornWave::Paint() {
  TCustomDIBX* layer = LayerSurface();
  surface_->SetSurface(layer);
  PlaceSurface();
  if (layer != nullptr) surface_->SetDirtyRect(layer->GetDirtyRect());
  TVornControl::Paint();
}

std::int64_t TVornWave::SavedRecordBytes() const { return TVornControl::SavedRecordBytes() + SavedTextBytes(on_idle_); }

void TVornWave::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteIntToStream(stream, amp_);
  WriteIntToStream(stream, wave_len_);
  WriteIntToStream(stream, delay_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, paused_);
}

void TVornWave::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  amp_ = ReadIntFromStream(stream);
  wave_len_ = ReadIntFromStream(stream);
  delay_ = ReadIntFromStream(stream);
  if (version >= kFirstVersionWithIdle) {
    ReadStrFromStream(stream, on_idle_);
    paused_ = ReadByteFromStream(stream);
  }
  SizeSurface();
  PlaceSurface();
}

}  // namespace vorn
