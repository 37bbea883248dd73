#include "media/midi_items.h"

#include <algorithm>
#include <string>

#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/range_stream.h"
#include "foundation/script_faults.h"
#include "foundation/system_texts.h"
#include "media/ogg_items.h"
#include "platform/cp932_codec.h"

namespace vorn {
namespace {

constexpr int kVolumeController = 7;

std::string LogName(const std::string& name) { return platform::StrictCp932ToUtf8(name).value_or(name); }

// A song without events loads as an empty one rather than being refused, so a script waiting on
// it sees its end. The file is told once, with the command that first played or measured it.
void ReportIfEmpty(const std::string& name, const TMidiV& song) {
  const std::string why = song.WhyEmpty();
  if (!why.empty()) LogFileFault("MIDI file", name, FileFault::kDoesNotDecode, why + ", nothing plays");
}

// What a song may hold for each byte of its file: a note that starts a channel of a track costs
// the channel's key tables; events, notes and the sorting of the events a few dozen bytes each.
// Beside that, the beat grid, which the file's deltas may fill whatever its size.
constexpr std::int64_t kSongBytesPerStoredByte = 256;
constexpr std::int64_t kSongBytesBeside = std::int64_t{8} << 20;

// Reads the song into `song` within a sound scope; one that cannot be held is told as the file's
// damage and leaves the song empty.
template <class Song>
void LoadSong(Song& song, std::vector<std::uint8_t> bytes, const std::string& name) {
  const auto stored = static_cast<std::int64_t>(bytes.size());
  TMemoryStream stream(std::move(bytes));
  const bool held = WithinScope(
      TMemoryScopeKind::kSound, ScopeBudget(stored, kSongBytesPerStoredByte, kSongBytesBeside),
      [&] {
        song.LoadFromStream(stream, LogName(name));
        return true;
      },
      [] { return false; });
  if (held) {
    ReportIfEmpty(name, song);
    return;
  }
  LogFileFault("MIDI file", name, FileFault::kDoesNotDecode, "more memory than the player gives one sound, nothing plays");
}

}  // namespace

TMidiItem::TMidiItem(TMidiManager& manager, std::string name)
    : TDMediaItem(&manager), midi_manager_(&manager), name_(std::move(name)) {}

TMidiItem::~TMidiItem() {
  if (!IsCurrent()) return;
  if (TMidiPlayV* midi = player()) {
    if (midi->IsPlaying()) midi->Stop();
    midi->CloseDevice();
  }
  midi_manager_->set_current(nullptr);
}

bool TMidiItem::IsCurrent() const { return midi_manager_ != nullptr && midi_manager_->current() == this; }
TMidiPlayV* TMidiItem::player() const { return midi_manager_ != nullptr ? midi_manager_->player() : nullptr; }

std::vector<std::uint8_t> TMidiItem::ReadFile() const {
  TMemoryStream stream;
  if (IsRealPathName(name_)) {
    TFileRangeStream file(name_, TRangeWindow{});
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
  }
  if (midi_manager_->files() == nullptr) throw Exception("no project files to read " + name_ + " from");
  midi_manager_->files()->LoadToStream(stream, name_);
  return stream.TakeBytes();
}

void TMidiItem::Prepare() {
  TMidiPlayV& midi = *player();
  if (refused_) {
    // The player holds no song of this item: an empty one, so it ends at once and sounds nothing.
    if (midi.IsPlaying()) midi.Stop();
    midi_manager_->set_current(this);
    TMemoryStream nothing;
    midi.LoadFromStream(nothing);
    return;
  }
  std::vector<std::uint8_t> bytes = ReadFile();
  if (midi.IsPlaying()) midi.Stop();
  midi_manager_->set_current(this);
  LoadSong(midi, std::move(bytes), name_);
  Measured(midi);
}

void TMidiItem::Measured(const TMidiV& song) {
  length_ = song.total_length();
  measured_ = true;
  refused_ = song.events().empty();
}

void TMidiItem::Play() {
  if (!midi_manager_->active()) {
    resume_mark = true;
  } else if (TMidiPlayV* midi = player()) {
    if (!IsCurrent()) Prepare();
    if (!midi->is_open()) midi->OpenDevice(midi_manager_->selected() - 1);
    midi->ResetDevice();
    midi_manager_->set_current(this);
    midi->PlayFrom(0, saved_position_, -1);
    SetVolume(GetVolume());
  }
  paused_ = false;
}

void TMidiItem::Pause() {
  if (IsCurrent()) {
    if (TMidiPlayV* midi = player()) {
      saved_position_ = midi->position();
      midi->Stop();
    }
  }
  paused_ = true;
}

bool TMidiItem::IsPlaying() { return IsCurrent() && player() != nullptr && player()->IsPlaying(); }
bool TMidiItem::IsEnd() { return IsCurrent() && player() != nullptr && player()->IsEnd(); }

std::int32_t TMidiItem::GetPosition() { return IsCurrent() && player() != nullptr ? player()->position() : 0; }

void TMidiItem::SetPosition(std::int32_t milliseconds) {
  const std::int32_t position = std::max(0, milliseconds);
  if (IsCurrent() && !paused_ && player() != nullptr) {
    player()->PlayFrom(0, position, -1);
  } else {
    saved_position_ = position;
  }
}

std::int32_t TMidiItem::GetLength() {
  if (!measured_) {
    // The file model alone gives the length: no sequencer or thread needed.
    TMidiV model;
    LoadSong(model, ReadFile(), name_);
    Measured(model);
  }
  return length_;
}

bool TMidiItem::GetAutoRepeat() { return IsCurrent() && player() != nullptr && player()->repeat(); }

void TMidiItem::SetAutoRepeat(bool repeat) {
  if (IsCurrent() && player() != nullptr) player()->set_repeat(repeat);
}

void TMidiItem::SetVolume(std::int32_t volume) {
  volume_ = volume;
  // 0 keeps the song's own levels, -10000 silences them, -5000 halves them.
  if (IsCurrent() && player() != nullptr) player()->SetControllerScale(kVolumeController, volume / 100 + 100);
}

TMidiManager::TMidiManager(const TMidiManagerContext& context)
    : files_(context.files), clock_(context.clock), player_(std::make_unique<TMidiPlayV>(context.out, context.clock)) {
  names_.emplace_back(texts::kMidiMapperName);
  if (context.out != nullptr) {
    for (const std::string& name : context.out->DeviceNames()) names_.push_back(name);
  }
}

TMidiManager::~TMidiManager() {
  if (player_->is_open()) player_->CloseDevice();
  current_ = nullptr;
  player_.reset();
  names_.clear();
  FreeItems();
}

TDMediaItem* TMidiManager::Add(const std::string& name) {
  if (items().size() >= kMostSongs) {
    LogScriptMistake("sound " + LogName(name) + " not played: more than " + std::to_string(kMostSongs) +
                     " MIDI sounds are open at once, the others stay silent");
    return nullptr;
  }
  return Append(std::make_unique<TMidiItem>(*this, name));
}

std::int32_t TMidiManager::GetDeviceCount() const { return static_cast<std::int32_t>(names_.size()); }

std::string TMidiManager::GetDeviceNames(std::int32_t index) const {
  if (index < 0 || index >= GetDeviceCount()) return std::string(texts::kMidiMapperName);
  return names_[static_cast<std::size_t>(index)];
}

std::string TMidiManager::GetDeviceName() const { return names_[static_cast<std::size_t>(selected_)]; }

void TMidiManager::SetDeviceName(std::string_view name) {
  const auto found = std::find(names_.begin(), names_.end(), name);
  Select(found == names_.end() ? 0 : static_cast<std::int32_t>(found - names_.begin()));
}

void TMidiManager::Select(std::int32_t index) {
  selected_ = std::min(GetDeviceCount() - 1, std::max(0, index));
  if (!player_ || !player_->IsPlaying()) return;
  const std::int32_t position = player_->position();
  player_->Stop();
  player_->CloseDevice();
  player_->OpenDevice(selected_ - 1);
  player_->PlayFrom(0, position, -1);
}

}  // namespace vorn
