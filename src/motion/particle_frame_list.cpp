/*
 * Implements the particle track, an emitter component whose bounds, alpha, clip, emission interval
 * and spread, emit base and range, and three floating parameters are interpolated from start
 * values to end values across the track's length. Each start value comes from a StartSource's end
 * value when there is one, and saving writes these effective start values. In direct mode only the
 * film's target gets position, size, priority, alpha and clip; otherwise the shared emitter
 * receives everything. CollectFiles adds the source file, and for a film source it also loads that
 * film and collects its files, using a per-thread set of names to stop cycles.
 */
#include "motion/particle_frame_list.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "components/vorn_base_list.h"
#include "components/vorn_particle.h"
#include "engine/script_files.h"
#include "foundation/hash_collection.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "motion/box_frame_list.h"
#include "motion/film_manager.h"
#include "motion/film_paths.h"

namespace vorn {

namespace {

// The count of floating particle parameters. The accessors number them from 1, and the arrays
// store them from 0.
constexpr std::size_t kParams = 3;

// Guards every parameter accessor: a number outside 1..3 reads as 0.0, and a write with such a
// number is ignored.
bool ParamInRange(int number) { return number >= 1 && number <= static_cast<int>(kParams); }

std::string UpperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Gives the lowercased extension with its dot, or an empty string when the last dot lies before
// the last slash or backslash. For example, "Fx\Rain.VMN" gives ".vmn" and "a.b\c" gives "".
std::string LowerExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The motion files read by the collection in progress on this thread: a film that names itself,
// directly or through others, is read only once.
class TFilmsBeingCollected {
 public:
  // Only the first instance on a thread installs its own set. Nested instances share that set, so
  // a film entered at any depth is seen by every level. Enter compares names upper-cased, so
  // "rain.vmn" and "RAIN.VMN" count as one film.
  TFilmsBeingCollected() : outermost_(current_ == nullptr) {
    if (outermost_) current_ = &names_;
  }
  // Only the outermost instance clears the pointer, which ends the collection for this thread.
  ~TFilmsBeingCollected() {
    if (outermost_) current_ = nullptr;
  }
  TFilmsBeingCollected(const TFilmsBeingCollected&) = delete;
  TFilmsBeingCollected& operator=(const TFilmsBeingCollected&) = delete;
  // False when the film was read already in this collection.
  bool Enter(const std::string& name) { return current_->insert(UpperCased(name)).second; }

 private:
  static thread_local std::set<std::string>* current_;
  std::set<std::string> names_;
  bool outermost_;
};

thread_local std::set<std::string>* TFilmsBeingCollected::current_ = nullptr;

}  // namespace

// A new track covers the whole film, with the film's size as both its start size and its end size,
// and it holds one box key frame.
TParticleFrameList::TParticleFrameList(TFilmManager& film) : TSharedComponentTrack(film) {
  SetFromWidth(film.GetWidth());
  SetToWidth(film.GetWidth());
  SetFromHeight(film.GetHeight());
  SetToHeight(film.GetHeight());
  AddFrame(std::make_unique<TBoxFrame>(*this));
}

TParticleFrameList::~TParticleFrameList() {
  // The emitter alone owns its parameter record; the track only asks it to let go.
  if (auto* emitter = dynamic_cast<TVornParticle*>(HeldComponent())) emitter->DropParam();
  // This call comes after the drop, because the emitter is found through HeldComponent.
  ReleaseComponent();
}

TVornControl* TParticleFrameList::CreateComponentIn(TVornBaseList& scene) { return CreateObject<TVornParticle>(scene); }

// With a start source, the start alpha is that source's end alpha; the stored value is used only
// when there is none.
std::int32_t TParticleFrameList::GetFromAlpha() const {
  return StartSource() != nullptr ? StartSource()->GetToAlpha() : from_alpha_;
}

// The value is stored only while GetParent() is null; otherwise the call changes nothing.
void TParticleFrameList::SetFromAlpha(std::int32_t value) {
  if (GetParent() == nullptr) from_alpha_ = value;
}

// An unchanged name keeps the held component. A new name releases it.
void TParticleFrameList::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  ReleaseComponent();
}

std::int32_t TParticleFrameList::GetFromInterval() const {
  return StartSource() != nullptr ? StartSource()->GetToInterval() : from_interval_;
}
std::int32_t TParticleFrameList::GetFromSpread() const {
  return StartSource() != nullptr ? StartSource()->GetToSpread() : from_spread_;
}
std::int32_t TParticleFrameList::GetFromEmitX() const {
  return StartSource() != nullptr ? StartSource()->GetToEmitX() : from_emit_x_;
}
std::int32_t TParticleFrameList::GetFromEmitY() const {
  return StartSource() != nullptr ? StartSource()->GetToEmitY() : from_emit_y_;
}
std::int32_t TParticleFrameList::GetFromRangeX() const {
  return StartSource() != nullptr ? StartSource()->GetToRangeX() : from_range_x_;
}
std::int32_t TParticleFrameList::GetFromRangeY() const {
  return StartSource() != nullptr ? StartSource()->GetToRangeY() : from_range_y_;
}

double TParticleFrameList::GetFromParam(int number) const {
  // The range check comes first, so an out-of-range number reads 0.0 even when there is a start
  // source.
  if (!ParamInRange(number)) return 0.0;
  if (StartSource() != nullptr) return StartSource()->GetToParam(number);
  return from_params_[static_cast<std::size_t>(number - 1)];
}

void TParticleFrameList::SetFromParam(int number, double value) {
  if (ParamInRange(number)) from_params_[static_cast<std::size_t>(number - 1)] = value;
}

double TParticleFrameList::GetToParam(int number) const {
  return ParamInRange(number) ? to_params_[static_cast<std::size_t>(number - 1)] : 0.0;
}

void TParticleFrameList::SetToParam(int number, double value) {
  if (ParamInRange(number)) to_params_[static_cast<std::size_t>(number - 1)] = value;
}

void TParticleFrameList::CollectFiles(THashCollection& collection) {
  const std::string source = source_;
  // An empty name or a file that does not exist adds nothing, and a name already in the collection
  // is not added twice.
  if (source.empty() || !GetScriptFiles().FileExists(source)) return;
  if (collection.Find(source) == nullptr) AddNamedItem(collection, source);
  if (LowerExtension(source) != ".vmn") return;
  TFilmsBeingCollected films;
  // A film already entered in this collection, including one that reaches itself through other
  // films, is not read again. This ends the recursion.
  if (!films.Enter(source)) return;
  TFilmManager film;
  TMemoryStream stream(GetScriptFiles().ReadFile(source));
  film.LoadFromStream(stream, source);
  film.CollectFiles(collection);
}

void TParticleFrameList::ApplyKeyFrame(std::int32_t t, int /*key*/) {
  // Time into the track is computed in 64 bits, so a large t minus the start cannot overflow.
  const std::int64_t i = std::int64_t{t} - GetStart();
  const std::int64_t n = GetLength();
  const TTrackBounds bounds = InterpolateBounds(i, n);
  const TTrackClip clip = InterpolateClip(i, n);
  const std::int32_t alpha = InterpolateAlpha(i, n);
  const std::int32_t interval = Interpolate(0, GetFromInterval(), to_interval_, i, n);
  const std::int32_t spread = Interpolate(0, GetFromSpread(), to_spread_, i, n);
  TVornParticleParam param;
  // The base is centred on the interval, wrapped to 32 bits. For example, an interval of 100 and a
  // spread of 40 give base 80 and range 40.
  param.interval_base = Wrap32(std::int64_t{interval} - spread / 2);
  param.interval_range = spread;
  // Only the emit bases pass a stored mode as Interpolate's first argument; every other value
  // passes 0.
  param.x_base = Interpolate(emit_x_mode_, GetFromEmitX(), to_emit_x_, i, n);
  param.y_base = Interpolate(emit_y_mode_, GetFromEmitY(), to_emit_y_, i, n);
  param.x_range = Interpolate(0, GetFromRangeX(), to_range_x_, i, n);
  param.y_range = Interpolate(0, GetFromRangeY(), to_range_y_, i, n);
  std::array<double, kParams> params{};
  for (int k = 1; k <= static_cast<int>(kParams); ++k) {
    // InterpolateFloat takes its arguments in a different order from Interpolate: the mode, then
    // the position, then the start value, the end value and the length.
    params[static_cast<std::size_t>(k - 1)] = InterpolateFloat(0, i, GetFromParam(k), GetToParam(k), n);
  }

  if (Film().IsDirect()) {
    TVornControl* target = Film().GetTarget();
    if (target == nullptr) return;
    target->SetMotionLeft(bounds.left);
    target->SetMotionTop(bounds.top);
    target->SetWidth(bounds.width);
    target->SetHeight(bounds.height);
    Film().ApplyDirectPriority(GetPriority());
    target->SetAlpha(alpha);
    ApplyClip(*target, clip);
    return;
  }
  // A shared component that is not a particle emitter gets nothing applied.
  auto* emitter = dynamic_cast<TVornParticle*>(GetSharedComponent());
  if (emitter == nullptr) return;
  emitter->SetParent(ComponentParent());
  emitter->SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
  emitter->SetPriority(GetPriority());
  emitter->SetAlpha(alpha);
  emitter->SetSource(source_);
  emitter->SetPartMotion(motion_kind_);
  emitter->SetIndex(index_);
  // SetParticleParam takes a 0-based index, unlike the 1-based accessors.
  for (std::size_t k = 0; k < kParams; ++k) emitter->SetParticleParam(static_cast<int>(k), params[k]);
  emitter->SetParam(param);
  ApplyClip(*emitter, clip);
}

void TParticleFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  // The path is saved relative to the film's folder; loading resolves it back against the folder.
  WriteStrToStream(stream, MakeFilmRelativePath(source_, folder));
  WriteByteToStream(stream, motion_kind_);
  WriteInt(stream, index_);
  // The effective start values are written, so a track that continues another reloads with those
  // values as its own.
  WriteInt(stream, GetFromInterval());
  WriteInt(stream, to_interval_);
  WriteInt(stream, GetFromSpread());
  WriteInt(stream, to_spread_);
  WriteInt(stream, GetFromEmitX());
  WriteInt(stream, GetFromEmitY());
  WriteInt(stream, to_emit_x_);
  WriteInt(stream, to_emit_y_);
  WriteInt(stream, GetFromRangeX());
  WriteInt(stream, GetFromRangeY());
  WriteInt(stream, to_range_x_);
  WriteInt(stream, to_range_y_);
  WriteByteToStream(stream, emit_x_mode_);
  WriteByteToStream(stream, emit_y_mode_);
  for (int k = 1; k <= static_cast<int>(kParams); ++k) WriteDouble(stream, GetFromParam(k));
  for (const double value : to_params_) WriteDouble(stream, value);
  // These blocks must stay in the same order as the reads in LoadFromStream.
  WritePositionBlock(stream);
  WriteSizeBlock(stream);
  WriteClipBlock(stream);
  WriteInt(stream, GetFromAlpha());
  WriteInt(stream, to_alpha_);
}

void TParticleFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  std::string name;
  // A failed read keeps the current source, and an empty name stays empty instead of being
  // resolved.
  if (ReadStr(stream, name)) source_ = name.empty() ? std::string() : ResolveFilmPath(name, folder);
  ReadByte(stream, motion_kind_);
  ReadInt(stream, index_);
  ReadInt(stream, from_interval_);
  ReadInt(stream, to_interval_);
  ReadInt(stream, from_spread_);
  ReadInt(stream, to_spread_);
  ReadInt(stream, from_emit_x_);
  ReadInt(stream, from_emit_y_);
  ReadInt(stream, to_emit_x_);
  ReadInt(stream, to_emit_y_);
  ReadInt(stream, from_range_x_);
  ReadInt(stream, from_range_y_);
  ReadInt(stream, to_range_x_);
  ReadInt(stream, to_range_y_);
  ReadByte(stream, emit_x_mode_);
  ReadByte(stream, emit_y_mode_);
  // The stored start values are filled directly, bypassing SetFromParam's range check.
  for (double& value : from_params_) ReadDouble(stream, value);
  for (double& value : to_params_) ReadDouble(stream, value);
  ReadPositionBlock(stream);
  ReadSizeBlock(stream);
  ReadClipBlock(stream);
  // The value is read into the field directly, so SetFromAlpha's parent check does not apply when
  // loading.
  ReadInt(stream, from_alpha_);
  ReadInt(stream, to_alpha_);
}

}  // namespace vorn
