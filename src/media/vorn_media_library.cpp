/*
 * Implements the media library over one handle table. Each entry holds a sound that the library's
 * own player mixes, a decoder that the player's mixer reads, or neither when a media-player file
 * held no playable sound. vornInit stores the arguments and makes the player only when a clock is
 * given; until then, and after vornFinal, the handle calls answer 0 or false or do nothing. Adding
 * a streamed sound checks decoding_, the sum of decoded samples a second, against
 * kMostDecodedSamplesPerSecond. table_mutex_ guards the table, and each decoder has its own mutex.
 */
#include "media/vorn_media_library.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/log_line.h"
#include "media/libav_audio_source.h"

namespace vorn {
namespace {

// Clamps a 64-bit count to what the 32-bit entry points can answer: 3,000,000,000 gives
// 2,147,483,647, and a negative value gives 0.
std::int32_t To32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
}

}  // namespace

TVornMediaLibrary::TVornMediaLibrary() = default;

TVornMediaLibrary::~TVornMediaLibrary() { vornFinal(); }

// Only the first call takes effect until vornFinal. Without a clock no player exists, so the
// Oggman and Wmpman calls answer 0 or do nothing, while the Strman decoder calls, which need no
// player, still work.
void TVornMediaLibrary::vornInit(const VornInitArgs& args) {
  if (initialised_) return;
  args_ = args;
  if (args_.clock != nullptr) player_ = std::make_unique<LibrarySoundPlayer>(*args_.clock);
  initialised_ = true;
}

// Clear must run before player_ is reset, because it removes each sound from the player.
void TVornMediaLibrary::vornFinal() {
  if (!initialised_) return;
  StopPosting();
  Clear();
  player_.reset();
  initialised_ = false;
}

// The table is swapped out under its lock and emptied outside it, so the player's Remove and the
// wait on each decoder's mutex hold no table lock. A read already running on a decoder finishes
// before that decoder is dropped, and later calls through that Decoder see null.
void TVornMediaLibrary::Clear() {
  std::unordered_map<VornHandle, Entry> entries;
  {
    std::lock_guard lock(table_mutex_);
    entries.swap(table_);
    decoding_ = 0;
  }
  for (auto& [handle, entry] : entries) {
    if (entry.sound && player_) player_->Remove(entry.sound);
    if (entry.decoder) {
      std::lock_guard lock(entry.decoder->mutex);
      entry.decoder->decoder.reset();
    }
  }
}

VornHandle TVornMediaLibrary::Insert(Entry entry) {
  std::lock_guard lock(table_mutex_);
  // Handles are never 0 and never one in use, also after the counter wraps.
  while (next_handle_ == 0 || table_.contains(next_handle_)) ++next_handle_;
  const VornHandle handle = next_handle_++;
  if (entry.movie) ++movies_;
  decoding_ += entry.decoding;
  table_.emplace(handle, std::move(entry));
  return handle;
}

// The returned copy keeps the sound alive for the caller even if its handle is deleted meanwhile.
// Decoder entries and entries made without a source hold no sound, so they answer null here and
// the vornOgg calls ignore them.
std::shared_ptr<LibrarySound> TVornMediaLibrary::SoundOf(VornHandle handle) {
  if (!Ready() || !player_) return nullptr;
  std::lock_guard lock(table_mutex_);
  const auto found = table_.find(handle);
  return found == table_.end() ? nullptr : found->second.sound;
}

std::shared_ptr<TVornMediaLibrary::Decoder> TVornMediaLibrary::DecoderOf(VornHandle handle) {
  if (!Ready()) return nullptr;
  std::lock_guard lock(table_mutex_);
  const auto found = table_.find(handle);
  return found == table_.end() ? nullptr : found->second.decoder;
}

void TVornMediaLibrary::vornOggmanSetUseThread(bool) {
  // The library always decodes its sounds on a thread of its own; the call only confirms it.
  Ready();
}

// Each call that finds the library closed adds one to calls_while_closed_.
bool TVornMediaLibrary::Ready() {
  if (initialised_) return true;
  calls_while_closed_.fetch_add(1);
  return false;
}

VornHandle TVornMediaLibrary::vornOggmanAdd(void* stream, bool is_ogg) {
  // Cleared first, so that vornOggmanRefusal tells only of this call.
  refusal_.clear();
  if (!Ready() || !player_) return 0;
  std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(args_.callbacks, stream, is_ogg);
  // The player, which knows the file's name, says so in the log.
  if (!decoder) return 0;
  return AddDecodingSound(std::move(decoder));
}

// Compares against the decoding figures already held by the table's entries. For example, a 44100
// Hz stereo sound decodes 88,200 samples a second, so it fits only while decoding_ is at most
// kMostDecodedSamplesPerSecond minus 88,200.
bool TVornMediaLibrary::DecodingFits(std::int64_t decoding) {
  std::lock_guard lock(table_mutex_);
  if (decoding_ + decoding <= kMostDecodedSamplesPerSecond) return true;
  refusal_ = "the sounds playing decode more than " + std::to_string(kMostDecodedSamplesPerSecond) +
             " samples a second together, the others stay silent";
  return false;
}

VornHandle TVornMediaLibrary::AddDecodingSound(std::unique_ptr<SoundDecoder> decoder) {
  const std::int64_t decoding = decoder->DecodedSamplesPerSecond();
  if (!DecodingFits(decoding)) return 0;
  return AddSound(std::make_shared<LibrarySound>(std::move(decoder)), decoding);
}

// Sounds of one key share a single fully decoded copy. resident_ maps the key's address to a weak
// reference, so the copy lives only while some handle's LibrarySound holds it. When no copy lives,
// the stream is given to DecodeWhole with kMostResidentBytes. When that gives nothing, the same
// decoder plays streamed instead and counts against the decoding bound.
VornHandle TVornMediaLibrary::vornOggmanAddShared(void* stream, bool is_ogg, std::shared_ptr<const void> key) {
  refusal_.clear();
  if (!Ready() || !player_) return 0;
  const void* const address = key.get();
  std::shared_ptr<const ResidentSound> resident;
  if (const auto found = resident_.find(address); found != resident_.end()) resident = found->second.lock();
  if (!resident) {
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(args_.callbacks, stream, is_ogg);
    if (!decoder) return 0;
    resident = LibrarySound::DecodeWhole(*decoder, std::move(key), kMostResidentBytes);
    if (!resident) return AddDecodingSound(std::move(decoder));
    // The key's address is unique while its frames live (they hold it): entries of gone ones go.
    std::erase_if(resident_, [](const auto& entry) { return entry.second.expired(); });
    resident_[address] = resident;
  }
  // A resident sound is added without the decoding figure that the streamed path passes.
  return AddSound(std::make_shared<LibrarySound>(std::move(resident)));
}

// args_.direct_sound points at the player's variable and is re-read on each add. If the output has
// changed, the player is re-attached to the new one before the sound is added.
VornHandle TVornMediaLibrary::AddSound(std::shared_ptr<LibrarySound> sound, std::int64_t decoding) {
  platform::AudioOutput* output = args_.direct_sound != nullptr ? *args_.direct_sound : nullptr;
  if (output != player_->output()) player_->Attach(output);
  player_->Add(sound);
  Entry entry{std::move(sound), nullptr};
  entry.decoding = decoding;
  return Insert(std::move(entry));
}

VornHandle TVornMediaLibrary::AddPlayedSound(std::unique_ptr<FrameSource> source, std::shared_ptr<LibraryMovie> movie) {
  // A missing source still gives a handle. Its entry holds no sound, so play and query calls on it
  // do nothing or answer 0.
  if (!source) return Insert(Entry{nullptr, nullptr, true, nullptr});
  platform::AudioOutput* output = args_.direct_sound != nullptr ? *args_.direct_sound : nullptr;
  if (output != player_->output()) player_->Attach(output);
  // Unlike the vornOggman paths, this sound is not checked with DecodingFits.
  auto sound = std::make_shared<LibrarySound>(SoundDecoder::FromSource(std::move(source)));
  player_->Add(sound);
  return Insert(Entry{sound, nullptr, false, std::move(movie)});
}

void TVornMediaLibrary::RemovePlayedSound(VornHandle handle) {
  Entry entry;
  {
    std::lock_guard lock(table_mutex_);
    const auto found = table_.find(handle);
    // Decoder handles are left untouched here; only vornOggStrmanDel removes them.
    if (found == table_.end() || found->second.decoder) return;
    entry = std::move(found->second);
    table_.erase(found);
    if (entry.movie) --movies_;
    decoding_ -= entry.decoding;
  }
  // The player's Remove runs after the table lock has been released.
  if (entry.sound) player_->Remove(entry.sound);
}

bool TVornMediaLibrary::IsDead(VornHandle handle) {
  if (!Ready()) return false;
  std::lock_guard lock(table_mutex_);
  const auto found = table_.find(handle);
  return found != table_.end() && found->second.dead;
}

void TVornMediaLibrary::vornOggmanDel(VornHandle handle) {
  if (!Ready() || !player_) return;
  RemovePlayedSound(handle);
}

VornHandle TVornMediaLibrary::vornWmpmanAdd(const void* data, std::uint32_t size) {
  if (!Ready() || !player_) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The bytes are copied because the caller keeps its own. Null data gives an empty copy, which is
  // still handed to OpenLibavAudioSource.
  std::vector<std::uint8_t> copy;
  if (bytes != nullptr) copy.assign(bytes, bytes + size);
  std::unique_ptr<FrameSource> source = OpenLibavAudioSource(MemoryByteSource(std::move(copy)));
  if (!source) LogLine("media library: no sound this player plays in the media-player file");
  return AddPlayedSound(std::move(source));
}

void TVornMediaLibrary::vornWmpmanDel(VornHandle handle) {
  if (!Ready() || !player_) return;
  RemovePlayedSound(handle);
}

void TVornMediaLibrary::vornOggmanRestore() {
  if (!Ready() || !player_) return;
  // Re-attaches whatever output the variable now holds, even when it is the one already attached.
  player_->Attach(args_.direct_sound != nullptr ? *args_.direct_sound : nullptr);
}

void TVornMediaLibrary::vornOggPlay(VornHandle handle) {
  if (auto sound = SoundOf(handle)) player_->Play(*sound);
}

void TVornMediaLibrary::vornOggPause(VornHandle handle) {
  if (auto sound = SoundOf(handle)) player_->Pause(*sound);
}

bool TVornMediaLibrary::vornOggIsPlaying(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound && player_->IsPlaying(*sound);
}

bool TVornMediaLibrary::vornOggIsPaused(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound && player_->IsPaused(*sound);
}

bool TVornMediaLibrary::vornOggIsEnd(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound && player_->IsEnd(*sound);
}

bool TVornMediaLibrary::vornOggGetAutoRepeat(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound && player_->GetRepeat(*sound);
}

void TVornMediaLibrary::vornOggSetAutoRepeat(VornHandle handle, bool repeat) {
  if (auto sound = SoundOf(handle)) player_->SetRepeat(*sound, repeat);
}

std::int32_t TVornMediaLibrary::vornOggGetLen(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound ? To32(player_->LengthMs(*sound)) : 0;
}

std::int32_t TVornMediaLibrary::vornOggGetPosition(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound ? To32(player_->PositionMs(*sound)) : 0;
}

void TVornMediaLibrary::vornOggSetPosition(VornHandle handle, std::int32_t milliseconds) {
  if (auto sound = SoundOf(handle)) player_->SetPositionMs(*sound, milliseconds);
}

std::int32_t TVornMediaLibrary::vornOggGetVol(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound ? player_->Volume(*sound) : 0;
}

void TVornMediaLibrary::vornOggSetVol(VornHandle handle, std::int32_t volume) {
  if (auto sound = SoundOf(handle)) player_->SetVolume(*sound, volume);
}

std::int32_t TVornMediaLibrary::vornOggGetPan(VornHandle handle) {
  auto sound = SoundOf(handle);
  return sound ? player_->Pan(*sound) : 0;
}

void TVornMediaLibrary::vornOggSetPan(VornHandle handle, std::int32_t pan) {
  if (auto sound = SoundOf(handle)) player_->SetPan(*sound, pan);
}

VornHandle TVornMediaLibrary::vornOggStrmanAdd(void* stream, bool is_ogg) {
  refusal_.clear();
  if (!Ready()) return 0;
  std::unique_ptr<SoundDecoder> opened = SoundDecoder::Open(args_.callbacks, stream, is_ogg);
  if (!opened) return 0;
  // The player's own mixer reads each of its voices from such a decoder as it plays: they are held
  // to the bound the library's own voices are.
  const std::int64_t decoding = opened->DecodedSamplesPerSecond();
  if (!DecodingFits(decoding)) return 0;
  // The SoundDecoder is wrapped in a Decoder with its own mutex, so a read and vornOggStrmanDel
  // never use it at the same time.
  auto decoder = std::make_shared<Decoder>();
  decoder->decoder = std::move(opened);
  Entry entry{nullptr, std::move(decoder)};
  entry.decoding = decoding;
  return Insert(std::move(entry));
}

// The Decoder leaves the table under table_mutex_, and then its SoundDecoder is dropped under the
// Decoder's own mutex. A read that got the Decoder from DecoderOf earlier finishes first, and any
// later call through it answers 0 or false.
void TVornMediaLibrary::vornOggStrmanDel(VornHandle handle) {
  if (!Ready()) return;
  std::shared_ptr<Decoder> decoder;
  {
    std::lock_guard lock(table_mutex_);
    const auto found = table_.find(handle);
    if (found == table_.end() || !found->second.decoder) return;
    decoder = std::move(found->second.decoder);
    decoding_ -= found->second.decoding;
    table_.erase(found);
  }
  std::lock_guard lock(decoder->mutex);
  decoder->decoder.reset();
}

// Copies the decoder format's record into the caller's buffer, which must hold bytes.size() bytes.
bool TVornMediaLibrary::vornOggStrGetFormat(VornHandle handle, std::uint8_t* record) {
  auto decoder = DecoderOf(handle);
  if (!decoder || record == nullptr) return false;
  std::lock_guard lock(decoder->mutex);
  if (!decoder->decoder) return false;
  const auto bytes = decoder->decoder->Format().ToRecord();
  std::memcpy(record, bytes.data(), bytes.size());
  return true;
}

// The byte count returned never exceeds count, so it fits in 32 bits. Positions need not fall on
// whole frames.
std::int32_t TVornMediaLibrary::vornOggStrRead(VornHandle handle, void* buffer, std::int32_t count) {
  auto decoder = DecoderOf(handle);
  if (!decoder || buffer == nullptr || count <= 0) return 0;
  std::lock_guard lock(decoder->mutex);
  if (!decoder->decoder) return 0;
  return static_cast<std::int32_t>(
      decoder->decoder->Read(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(count)));
}

std::int32_t TVornMediaLibrary::vornOggStrGetSize(VornHandle handle) {
  auto decoder = DecoderOf(handle);
  if (!decoder) return 0;
  std::lock_guard lock(decoder->mutex);
  return decoder->decoder ? To32(decoder->decoder->Size()) : 0;
}

std::int32_t TVornMediaLibrary::vornOggStrGetPos(VornHandle handle) {
  auto decoder = DecoderOf(handle);
  if (!decoder) return 0;
  std::lock_guard lock(decoder->mutex);
  return decoder->decoder ? To32(decoder->decoder->Position()) : 0;
}

// SoundDecoder::SetPosition clamps and aligns down, then answers the position taken. For 16-bit
// stereo, at 4 bytes a frame, 10 gives 8 and -5 gives 0.
std::int32_t TVornMediaLibrary::vornOggStrSetPos(VornHandle handle, std::int32_t position) {
  auto decoder = DecoderOf(handle);
  if (!decoder) return 0;
  std::lock_guard lock(decoder->mutex);
  return decoder->decoder ? To32(decoder->decoder->SetPosition(position)) : 0;
}

std::int32_t TVornMediaLibrary::vornOggStrGetLen(VornHandle handle) {
  auto decoder = DecoderOf(handle);
  if (!decoder) return 0;
  std::lock_guard lock(decoder->mutex);
  return decoder->decoder ? To32(decoder->decoder->LengthMs()) : 0;
}

}  // namespace vorn
