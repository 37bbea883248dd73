/*
 * Plays a loaded song on a MIDI output, driven by a timer that calls Tick every kTickInterval. The
 * song comes from the file model this player extends; LoadFromStream rewinds it, PlayFrom seeks
 * and starts the timer, and Tick sends each event once its millisecond time has passed. Seeking
 * replays every event before the target except notes, so controllers, programs and tempo match the
 * new spot. Public calls take Lock around the shared state (current_, position_, controllers_,
 * scales_, open_), and every send is skipped while no device is open.
 */
#include "media/midi_player.h"

#include <algorithm>

#include "foundation/log_line.h"

namespace vorn {
namespace {

constexpr int kChannels = 16;
constexpr int kVolumeController = 7;
constexpr int kAllNotesOffController = 123;
constexpr std::uint32_t kGsResetPause = 10;
constexpr std::array<std::uint8_t, 6> kGmSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// Packs a short message into one word, status in the low byte: 0xB3, 123, 0 gives 0x00007BB3.
std::uint32_t ShortMessage(int status, int first, int second) {
  return static_cast<std::uint32_t>(status & 0xFF) | (static_cast<std::uint32_t>(first & 0xFF) << 8) |
         (static_cast<std::uint32_t>(second & 0xFF) << 16);
}

}  // namespace

TMidiPlayV::TMidiPlayV(platform::MidiOut* out, platform::Clock& clock) : out_(out), clock_(clock) {
  // 100 percent on every controller leaves each value as the song sends it.
  for (auto& channel : scales_) channel.fill(100);
  timer_ = std::make_unique<TMMTimer>(clock, [this] { Tick(); });
  timer_->SetInterval(kTickInterval);
  if (out_ != nullptr) {
    out_->SetFailureListener([](const std::string& reason) { LogLine("MIDI synthesiser does not play: " + reason); });
  }
}

TMidiPlayV::~TMidiPlayV() {
  // The timer is destroyed before the failure listener and the device are released.
  timer_.reset();
  if (out_ != nullptr) out_->SetFailureListener({});
  if (open_ && out_ != nullptr) out_->Close();
}

void TMidiPlayV::LoadFromStream(TStream& stream, std::string_view name) {
  Stop();
  Lock();
  try {
    TMidiV::LoadFromStream(stream, name);
  } catch (...) {
    // The song read is left empty; the lock must not stay taken.
    current_ = 0;
    position_ = 0;
    finished_ = false;
    Unlock();
    throw;
  }
  // Volume starts at full for every channel, so a volume scale applies even before the song sends
  // its own controller 7.
  for (auto& channel : controllers_) channel[kVolumeController] = 127;
  current_ = 0;
  position_ = 0;
  finished_ = false;
  Unlock();
}

bool TMidiPlayV::OpenDevice(int index) {
  Lock();
  if (!open_ && out_ != nullptr) open_ = out_->Open(index);
  Unlock();
  return open_;
}

void TMidiPlayV::CloseDevice() {
  if (!open_) return;
  Lock();
  timer_->SetActive(false);
  out_->Reset();
  out_->Close();
  open_ = false;
  Unlock();
}

template <typename Value>
std::size_t TMidiPlayV::Locate(std::int32_t target, Value value) const {
  const auto& list = events();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t here = value(list[i]);
    if (here == target) return i;
    // Gives the last event at or before the target: times 0, 100 and 200 with target 150 give
    // index 1. A target past every event gives 0.
    if (here > target) return i == 0 ? 0 : i - 1;
  }
  return 0;
}

std::size_t TMidiPlayV::LocateTick(std::int32_t tick) const {
  return Locate(tick, [](const TMidiMsgEvent& event) { return event.tick; });
}

std::size_t TMidiPlayV::LocateTime(std::int32_t milliseconds) const {
  return Locate(milliseconds, [](const TMidiMsgEvent& event) { return event.time; });
}

std::size_t TMidiPlayV::LocateBeat(std::int32_t key) const {
  if (key < 0 || static_cast<std::size_t>(key) >= grid().size()) return 0;
  return LocateTick(grid()[static_cast<std::size_t>(key)].tick);
}

void TMidiPlayV::PlayFrom(std::int32_t tick, std::int32_t milliseconds, std::int32_t key) {
  Lock();
  timer_->SetActive(false);
  // A positive tick wins; otherwise key -1 seeks by milliseconds and any other key seeks by beat.
  const std::size_t target = tick > 0 ? LocateTick(tick) : key == -1 ? LocateTime(milliseconds) : LocateBeat(key);
  // Going back rewinds to the first event and replays from there, since controller and program
  // state cannot be undone.
  if (target < current_) {
    AllNotesOff();
    current_ = 0;
    position_ = 0;
    Chase(target);
  } else if (target > current_) {
    AllNotesOff();
    Chase(target);
  }
  finished_ = false;
  last_tick_ = clock_.TimeGetTime();
  timer_->SetActive(true);
  Unlock();
}

void TMidiPlayV::Chase(std::size_t target) {
  const auto& list = events();
  // One pause lets the device settle after a reset; a song of thousands of resets would otherwise
  // hold the player for seconds in one seek.
  bool paused = false;
  while (current_ < target && current_ < list.size()) {
    const TMidiMsgEvent& event = list[current_];
    position_ = event.time;
    // Notes are skipped so a seek sounds nothing; every other event is sent to rebuild the channel
    // state.
    if (event.kind != midi_kind::kNoteOn && event.kind != midi_kind::kNoteOff) SendEvent(event);
    if (event.kind == midi_kind::kGsReset && !paused) {
      clock_.Sleep(kGsResetPause);
      paused = true;
    }
    ++current_;
  }
}

void TMidiPlayV::Stop() {
  // With the timer inactive nothing sounds, so there is nothing to silence.
  if (!timer_->Active()) return;
  Lock();
  timer_->SetActive(false);
  clock_.Sleep(1);
  AllNotesOff();
  Unlock();
}

bool TMidiPlayV::IsEnd() const {
  const std::size_t count = events().size();
  // An empty song counts as ended (0 + 1 >= 0), as does one whose cursor sits on its last event,
  // which Tick never sends.
  return !repeat_ && current_ + 1 >= count;
}

void TMidiPlayV::AllNotesOff() {
  if (!open_) return;
  for (int channel = 0; channel < kChannels; ++channel) out_->ShortMessage(ShortMessage(0xB0 + channel, kAllNotesOffController, 0));
}

void TMidiPlayV::SetControllerScale(int controller, std::int32_t percent) {
  controller &= 0x7F;
  Lock();
  for (int channel = 0; channel < kChannels; ++channel) {
    // Negative percents become 0. With percent 50, a controller value of 127 is sent as 127 * 50 /
    // 100 = 63.
    scales_[channel][controller] = std::max(0, percent);
    if (timer_->Active()) SendController(channel, controller);
  }
  Unlock();
}

void TMidiPlayV::SendController(int channel, int controller) {
  if (!open_) return;
  const std::int64_t scaled = std::int64_t{controllers_[channel][controller]} * scales_[channel][controller] / 100;
  out_->ShortMessage(ShortMessage(0xB0 + channel, controller, static_cast<int>(std::clamp<std::int64_t>(scaled, 0, 127))));
}

void TMidiPlayV::SendEvent(const TMidiMsgEvent& event) {
  const std::span<const std::uint8_t> data = Data(event);
  switch (event.event_class) {
    case TMidiEventClass::kChannel: {
      if (event.kind == midi_kind::kControlChange && data.size() >= 3) {
        const int channel = data[0] & 0x0F;
        const int controller = data[1] & 0x7F;
        // The song's own value is kept so a later scale change can resend it scaled.
        controllers_[channel][controller] = data[2];
        SendController(channel, controller);
      } else if (open_) {
        out_->ShortMessage(ShortMessage(data[0], data.size() > 1 ? data[1] : 0, data.size() > 2 ? data[2] : 0));
      }
      break;
    }
    case TMidiEventClass::kSysEx:
      if (open_) out_->LongMessage(data);
      break;
    case TMidiEventClass::kMeta:
      if (event.kind == midi_kind::kTempo && data.size() >= 5) {
        // The three bytes after FF and the type give microseconds per quarter note: 500000 gives
        // 60000000 / 500000 = 120 bpm.
        const std::int32_t tempo = (data[2] << 16) | (data[3] << 8) | data[4];
        if (tempo > 0) bpm_ = 60000000 / tempo;
      }
      break;
  }
}

void TMidiPlayV::ResetDevice() {
  // Long messages complete as they are sent, so none is ever pending here.
  Lock();
  if (open_) out_->LongMessage(kGmSystemOn);
  Unlock();
}

void TMidiPlayV::Tick() {
  const auto& list = events();
  if (list.empty() || finished_) return;
  const std::uint32_t now = clock_.TimeGetTime();
  // kMaxAdvance bounds one jump after a stall, so a long pause does not fire a burst of overdue
  // events at once.
  const std::uint32_t advance = std::min(kMaxAdvance, now - last_tick_);
  last_tick_ = now;
  position_ = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{position_} + advance, 0x7FFFFFFF));
  std::size_t sent = 0;
  while (list[current_].time < position_) {
    // Once kMostEventsATick events are sent, the position is held at the next event so the rest go
    // out on later ticks.
    if (sent == kMostEventsATick) {
      position_ = list[current_].time;
      return;
    }
    if (current_ + 1 < list.size()) {
      SendEvent(list[current_]);
      ++current_;
      ++sent;
    } else if (repeat_) {
      // The rest of the tick's time is dropped, so a song lasting less than a tick (or none at
      // all) starts over at most once a tick.
      AllNotesOff();
      current_ = 0;
      position_ = list.front().time;
    } else {
      // The last event is not sent; when it was a note's end, that note would hang.
      AllNotesOff();
      finished_ = true;
      return;
    }
  }
}

}  // namespace vorn
