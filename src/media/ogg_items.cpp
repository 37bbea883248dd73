/*
 * Builds the sound items the Ogg manager hands to scripts, and opens the bytes they read.
 * OpenSource gives each item its source: a small file is read once and its bytes are shared
 * through a weak pointer, while a large one is read from the file. TOggItem passes that source to
 * the media library and drives it through a handle. TOggWaveItem decodes it with TOggStream into a
 * buffer of the manager's wave output. Either item becomes an empty sound that ends once played
 * when its bytes hold no sound, and a Play while the manager is inactive only sets resume_mark.
 */
#include "media/ogg_items.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_values.h"
#include "foundation/host_names.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/range_stream.h"
#include "foundation/script_faults.h"
#include "media/vorn_binding.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

// The wave mixer's volume scale starts here: this value and anything below it is silent, and 0 is
// full volume.
constexpr std::int32_t kWaveSilentVolume = -5000;
// What opening a sound holds whatever its file's size: the decoder's state and one step of the
// conversion to the mixer's format; the rest is read as it plays.
constexpr std::int64_t kOpenedSoundBytes = std::int64_t{4} << 20;
// What the allocator may give beyond a block's asked size.
constexpr std::int64_t kBlockRoundingBytes = 4096;

// Under the default rounding mode, ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

// A read-only stream of its own position over bytes that other streams read too.
class TSharedBytesStream final : public TStream {
 public:
  // Each stream keeps its own position, so several items can read the same bytes at once; Write
  // and SetSize do nothing.
  explicit TSharedBytesStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    const auto size = static_cast<std::int64_t>(bytes_->size());
    if (position_ >= size || count == 0) return 0;
    // The read stops at the end of the bytes: with 100 bytes at position 90, a request for 50
    // returns 10.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - position_));
    std::copy_n(bytes_->data() + position_, n, static_cast<std::uint8_t*>(buffer));
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    std::int64_t target = offset;
    if (origin == SeekOrigin::kCurrent) target += position_;
    if (origin == SeekOrigin::kEnd) target += static_cast<std::int64_t>(bytes_->size());
    // A negative target is clamped to 0. A target past the end is kept, and Read then returns 0.
    position_ = std::max<std::int64_t>(target, 0);
    return position_;
  }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_->size()); }
  void SetSize(std::int64_t) override {}

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace

bool IsRealPathName(std::string_view name) {
  // For example "/se/a.ogg", "\se\a.ogg" and "C:a.ogg" are real paths, while "se/a.ogg" is a
  // project file.
  return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() >= 2 && name[1] == ':');
}

bool HasOggExtension(std::string_view name) {
  // The last of a dot or a delimiter is taken, so in "a.b/c" the slash is found and the name has
  // no extension. The compare lowers only the name's letters, so ".OGG" matches too.
  const std::size_t at = name.find_last_of("./\\");
  if (at == std::string_view::npos || name[at] != '.') return false;
  const std::string_view extension = name.substr(at);
  if (extension.size() != 4) return false;
  return std::equal(extension.begin(), extension.end(), ".ogg",
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::unique_ptr<TStream> OpenSoundSource(TVrFileManager& files, const std::string& name) {
  if (IsRealPathName(name)) return std::make_unique<TFileRangeStream>(name, TRangeWindow{});
  return files.OpenRange(name);
}

void HandOverDirectSound(TDXSound* dx_sound) {
  // The flag is set before the attempt, so a failed start is never tried again.
  if (VornDirectSoundHandedOver) return;
  VornDirectSoundHandedOver = true;
  if (dx_sound == nullptr) {
    LogLine("media library: no DirectSound component to hand over; its sounds run silent");
    return;
  }
  try {
    dx_sound->Initialize();
    VornDirectSound = dx_sound->DSound();
  } catch (const std::exception& error) {
    // A missing device leaves no log line; any other failure is logged.
    if (!dx_sound->DeviceMissing()) {
      LogLine("media library: DirectSound did not start, its sounds run silent: " + ErrorText(error));
    }
  }
}

namespace {

// A sound the library gave no handle: refused beside the others playing, or bytes it cannot read.
void ReportNotPlayed(TOggManager& manager, const std::string& name) {
  // A non-empty refusal text means the library turned the sound down. Otherwise the bytes are
  // reported as unreadable.
  if (const std::string refusal = manager.library().vornOggmanRefusal(); !refusal.empty()) {
    LogScriptMistake("sound " + platform::Cp932ToUtf8(ShownSystemName(name)) + " not played: " + refusal);
  } else {
    manager.ReportUnreadable(name);
  }
}

}  // namespace

TCustomOggItem::TCustomOggItem(TOggManager& manager, const std::string& name)
    : TDMediaItem(&manager), is_ogg_(HasOggExtension(name)) {}

TOggManager& TCustomOggItem::ogg_manager() const { return *static_cast<TOggManager*>(manager()); }

TOggItem::TOggItem(TOggManager& manager, const std::string& name)
    : TCustomOggItem(manager, name), library_(manager.library()) {
  HandOverDirectSound(manager.dx_sound());
  std::shared_ptr<const void> shared;
  source_ = manager.OpenSource(name, &shared);
  // When OpenSource returned cached bytes, their shared owner is handed to the library together
  // with the stream.
  handle_ = shared != nullptr ? library_.vornOggmanAddShared(source_.get(), is_ogg_, std::move(shared))
                              : library_.vornOggmanAdd(source_.get(), is_ogg_);
  // A sound the library cannot read or play must not stop the script that plays it: it stays
  // silent and ends as soon as it is played.
  if (handle_ == 0) ReportNotPlayed(manager, name);
}

TOggItem::~TOggItem() {
  // The handle is removed before the source it reads is released.
  library_.vornOggmanDel(handle_);
  source_.reset();
}

bool TOggItem::GetAutoRepeat() { return library_.vornOggGetAutoRepeat(handle_); }
void TOggItem::SetAutoRepeat(bool repeat) { library_.vornOggSetAutoRepeat(handle_, repeat); }
std::int32_t TOggItem::GetPan() { return library_.vornOggGetPan(handle_); }
std::int32_t TOggItem::GetVolume() { return library_.vornOggGetVol(handle_); }
void TOggItem::SetPan(std::int32_t pan) { library_.vornOggSetPan(handle_, pan); }
void TOggItem::SetVolume(std::int32_t volume) { library_.vornOggSetVol(handle_, volume); }
std::int32_t TOggItem::GetPosition() { return library_.vornOggGetPosition(handle_); }
void TOggItem::SetPosition(std::int32_t milliseconds) {
  // Negative positions are sent as 0.
  library_.vornOggSetPosition(handle_, std::max<std::int32_t>(milliseconds, 0));
}
std::int32_t TOggItem::GetLength() { return library_.vornOggGetLen(handle_); }

bool TOggItem::IsEnd() {
  if (end_latch_) return false;
  // With no handle, the item counts as ended once Play has been called; otherwise the library
  // decides.
  if (!(handle_ == 0 ? played_ : library_.vornOggIsEnd(handle_))) return false;
  end_latch_ = true;
  return true;
}

// A paused sound does not count as playing, whatever the library reports.
bool TOggItem::IsPlaying() { return library_.vornOggIsPlaying(handle_) && !IsPaused(); }
bool TOggItem::IsPaused() { return library_.vornOggIsPaused(handle_); }

void TOggItem::Play() {
  // While the manager is inactive nothing plays and played_ stays false. The mark records that the
  // sound is waiting.
  if (manager()->active()) {
    library_.vornOggPlay(handle_);
    played_ = true;
  } else {
    resume_mark = true;
  }
}

void TOggItem::Pause() { library_.vornOggPause(handle_); }

TOggWaveItem::TOggWaveItem(TOggManager& manager, const std::string& name) : TCustomOggItem(manager, name) {
  source_ = manager.OpenSource(name);
  // Bytes that hold no sound leave an empty sound, as the library's own playing does: a refusal
  // would stop the script at its command for good (the interpreter runs a raising command again).
  try {
    // The decoder is opened within a sound memory scope of kOpenedSoundBytes; a false from the
    // fallback means it was not opened.
    const bool opened = WithinScope(
        TMemoryScopeKind::kSound, kOpenedSoundBytes,
        [&] {
          decoder_ = std::make_unique<TOggStream>(manager.library(), *source_, is_ogg_);
          return true;
        },
        [] { return false; });
    if (!opened) {
      // Without a decoder, buffer_ stays null, so the item ends as soon as it is played.
      decoder_.reset();
      manager.ReportUnreadable(name);
      return;
    }
  } catch (const ESoundDataError&) {
    ReportNotPlayed(manager, name);
    return;
  }
  // The buffer reads from the decoder, so decoder_ must outlive it; the destructor removes the
  // buffer first.
  buffer_ = manager.wav_out().AddBuffer(decoder_->format(), *decoder_);
}

TOggWaveItem::~TOggWaveItem() {
  if (buffer_ != nullptr) ogg_manager().wav_out().RemoveBuffer(buffer_);
  decoder_.reset();
  source_.reset();
}

bool TOggWaveItem::GetAutoRepeat() { return buffer_ != nullptr && buffer_->Repeat(); }

void TOggWaveItem::SetAutoRepeat(bool repeat) {
  if (buffer_ != nullptr) buffer_->SetRepeat(repeat);
}

void TOggWaveItem::SetVolume(std::int32_t volume) {
  volume_ = volume;
  if (buffer_ == nullptr) return;
  // The volume maps linearly from kWaveSilentVolume to 0 onto 0 to 256. For example -2500 gives
  // (-2500 + 5000) * 256 / 5000 = 128, and -6000 is raised to -5000 and gives 0. Positive volumes
  // exceed 256: 1000 gives 307.
  const std::int64_t level = (static_cast<std::int64_t>(std::max(volume, kWaveSilentVolume)) - kWaveSilentVolume) * 256 /
                             -static_cast<std::int64_t>(kWaveSilentVolume);
  buffer_->SetVolume(static_cast<int>(std::min<std::int64_t>(level, INT32_MAX)));
}

std::int32_t TOggWaveItem::GetPosition() {
  if (buffer_ == nullptr) return 0;
  const PcmFormat& format = decoder_->format();
  // For example 16 bits, 2 channels and 44100 Hz give 176400 bytes a second, so a buffer position
  // of 88200 is 500 ms.
  const double bytes_per_second =
      static_cast<double>(format.bits_per_sample) * format.channels * format.samples_per_second / 8.0;
  if (bytes_per_second <= 0) return 0;
  const std::int64_t ms = RoundHalfEven(static_cast<double>(buffer_->GetPosition()) / bytes_per_second * 1000.0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, INT32_MIN, INT32_MAX));
}

void TOggWaveItem::SetPosition(std::int32_t milliseconds) {
  if (buffer_ == nullptr) return;
  const PcmFormat& format = decoder_->format();
  // The same rate in reverse: 1000 ms at 16-bit stereo 44100 Hz is 1000 * 16 * 2 * 44100 / 8000 =
  // 176400 bytes.
  const double bytes = static_cast<double>(std::max<std::int32_t>(milliseconds, 0)) * format.bits_per_sample *
                       format.channels * format.samples_per_second / 8000.0;
  // Clamped to the decoded size; the decoder takes the position down to a whole frame.
  buffer_->SetPosition(std::min<std::int64_t>(RoundHalfEven(bytes), decoder_->Size()));
}

std::int32_t TOggWaveItem::GetLength() { return decoder_ != nullptr ? decoder_->GetLength() : 0; }

bool TOggWaveItem::IsEnd() {
  if (decoder_ == nullptr) return played_;
  if (buffer_ == nullptr) return true;
  // A repeating sound that reached its end is started again and reported as not ended.
  if (buffer_->Repeat() && buffer_->IsFinished()) {
    buffer_->Play();
    return false;
  }
  return buffer_->IsFinished();
}

bool TOggWaveItem::IsPlaying() {
  return buffer_ != nullptr && buffer_->Playing() && !paused_ && !buffer_->IsFinished();
}

void TOggWaveItem::Play() {
  // Even a sound with nothing to play is marked played, so IsEnd reports its end.
  if (decoder_ == nullptr) played_ = true;
  if (buffer_ == nullptr) return;
  // While sound is switched off a new sound waits for the switch, as a library-played one does.
  if (!manager()->active()) {
    resume_mark = true;
    return;
  }
  buffer_->Play();
  paused_ = false;
}

void TOggWaveItem::Pause() {
  if (buffer_ == nullptr) return;
  buffer_->Pause();
  paused_ = true;
}

TOggManager::TOggManager(const TOggManagerContext& context)
    : library_(context.library), files_(context.files), dx_sound_(context.dx_sound),
      wav_out_(context.audio, context.clock, context.delay_time_ms) {}

TOggManager::~TOggManager() { FreeItems(); }

TDMediaItem* TOggManager::Add(const std::string& name) {
  // Past the limit the sound is refused with a script-mistake line and a null item.
  if (items().size() >= kMostSounds) {
    LogScriptMistake("sound " + platform::Cp932ToUtf8(ShownSystemName(name)) + " not played: more than " +
                     std::to_string(kMostSounds) + " sounds play at once, the others stay silent");
    return nullptr;
  }
  if (DirectSoundOption) return Append(std::make_unique<TOggItem>(*this, name));
  // The wave output is opened before the item's constructor adds its buffer to it.
  wav_out_.Open();
  return Append(std::make_unique<TOggWaveItem>(*this, name));
}

void TOggManager::Restore() { library_.vornOggmanRestore(); }

std::unique_ptr<TStream> TOggManager::OpenSource(const std::string& name, std::shared_ptr<const void>* shared) {
  // An entry whose bytes no item holds any longer is dropped, and the file is opened again.
  if (const auto found = shared_.find(name); found != shared_.end()) {
    if (auto bytes = found->second.lock()) {
      if (shared != nullptr) *shared = bytes;
      return std::make_unique<TSharedBytesStream>(std::move(bytes));
    }
    shared_.erase(found);
  }
  std::unique_ptr<TStream> file = OpenSoundSource(files_, name);
  const std::int64_t size = file->Size();
  // Files over kMostSharedBytes are not copied; each item reads them from its own stream.
  if (size > kMostSharedBytes) return file;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  // Refused a copy, the item still plays from the file.
  const bool copied = WithinScope(
      TMemoryScopeKind::kSound, ScopeBudget(size, 1, kBlockRoundingBytes),
      [&] {
        bytes->resize(static_cast<std::size_t>(size));
        return true;
      },
      [] { return false; });
  if (!copied) return file;
  // When the file yields fewer bytes than its size, the copy shrinks to what was read.
  bytes->resize(file->Read(bytes->data(), bytes->size()));
  std::shared_ptr<const std::vector<std::uint8_t>> held = std::move(bytes);
  // Only a weak pointer is kept, so the bytes are freed when the last stream reading them goes.
  shared_[name] = held;
  if (shared != nullptr) *shared = held;
  return std::make_unique<TSharedBytesStream>(std::move(held));
}

void TOggManager::ReportUnreadable(const std::string& name) {
  LogFileFault("sound", name, FileFault::kDoesNotDecode, "no sound this player plays in it");
}

}  // namespace vorn
