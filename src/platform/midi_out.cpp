/*
 * Plays MIDI through a synthesiser that loads in the background, and records MIDI for headless
 * runs. SynthMidiOut guards its open state with its own mutex and forwards to a LoadingVoice,
 * which is both the voice added to the audio output and the sink for messages. Until the load
 * settles, messages queue in order and pulls either return without rendering or wait. The queued
 * messages are then delivered, and an atomic flag lets later calls skip the lock. HeadlessMidiOut
 * records each message with the clock's time in a bounded deque, then passes it to an inner
 * SynthMidiOut.
 */
#include "platform/midi_out.h"

#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <utility>

namespace vorn::platform {

class SynthMidiOut::LoadingVoice final : public AudioVoice {
 public:
  LoadingVoice(AudioOutput* audio, SynthFactory create) : audio_(audio), create_(std::move(create)) {}
  // Waits for a load in progress: it owns what it made.
  ~LoadingVoice() override = default;

  // Starts the load the first time; false once it failed.
  bool Start() {
    std::lock_guard lock(mutex_);
    if (failed_) return false;
    // A load already running or finished is never started twice; a failure stays, so a later Open
    // is refused.
    if (synth_ || loading_.valid()) return true;
    // The lambda captures a copy of the factory, so the loading thread touches no member of this
    // object.
    auto load = [create = create_] {
      Loaded loaded;
      loaded.synth = create(&loaded.error);
      return loaded;
    };
    // std::async throws system_error when no thread can be started; the fallback runs the load
    // here and wraps its result in a ready future, so Settle reads both cases alike.
    try {
      loading_ = std::async(std::launch::async, load);
    } catch (const std::system_error&) {
      // No thread to spare: load here.
      std::promise<Loaded> done;
      done.set_value(load());
      loading_ = done.get_future();
    }
    return true;
  }

  // Waits for a load in progress; the synthesiser, null when none loaded. Only once nothing plays
  // the voice or sends to it.
  std::unique_ptr<SynthVoice> Take() {
    std::lock_guard lock(mutex_);
    // A load not yet settled by a pull or a send is waited for here. Clearing ready_ sends any
    // later Pull or Send back through Settle, which then finds neither a synthesiser nor a future.
    if (loading_.valid()) synth_ = loading_.get().synth;
    ready_.store(false, std::memory_order_release);
    return std::move(synth_);
  }

  void SetFailureListener(MidiFailureListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

  void ShortMessage(std::uint32_t message) { Send(Message{Kind::kShort, message, {}}); }
  void LongMessage(std::span<const std::uint8_t> bytes) {
    Send(Message{Kind::kLong, 0, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }
  void AllNotesOff() { Send(Message{Kind::kAllNotesOff, 0, {}}); }

  void Pull(std::int16_t* out, std::size_t frames) override {
    // Once ready_ is set, synth_ does not change until Take, so it is used without the lock.
    if (!ready_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      // Waits for the load only where the output's pulls may wait; otherwise an unfinished load
      // leaves the buffer unrendered.
      if (!Settle(audio_ != nullptr && audio_->PullMayWait())) return;
    }
    synth_->Pull(out, frames);
  }

 private:
  enum class Kind { kShort, kLong, kAllNotesOff };
  struct Message {
    Kind kind;
    std::uint32_t message;
    std::vector<std::uint8_t> bytes;
  };
  struct Loaded {
    std::unique_ptr<SynthVoice> synth;
    std::string error;
  };

  // The device's own lock keeps the senders in order.
  void Send(Message message) {
    if (!ready_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      if (!Settle(false)) {
        // Messages queue only while a load is pending; before Start or after a failed load they
        // are dropped.
        if (loading_.valid()) waiting_.push_back(std::move(message));
        return;
      }
    }
    Deliver(message);
  }

  // With mutex_ held: takes the synthesiser once it has loaded (waiting for it when `wait`) and
  // gives it the messages that waited. True when it is ready.
  bool Settle(bool wait) {
    if (synth_) return true;
    if (!loading_.valid()) return false;
    // wait_for with zero seconds only polls; when `wait` is set, get below blocks until the load
    // finishes.
    if (!wait && loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    Loaded loaded = loading_.get();
    // A failed load clears the queue and is reported once: get has spent loading_, so later calls
    // stop at the valid check.
    if (!loaded.synth) {
      failed_ = true;
      waiting_.clear();
      if (listener_) listener_(loaded.error);
      return false;
    }
    synth_ = std::move(loaded.synth);
    // Queued messages are delivered under the lock before ready_ is published, so no sender on the
    // lock-free path can overtake them.
    for (const Message& message : waiting_) Deliver(message);
    waiting_.clear();
    ready_.store(true, std::memory_order_release);
    return true;
  }

  void Deliver(const Message& message) {
    switch (message.kind) {
      case Kind::kShort: synth_->ShortMessage(message.message); break;
      case Kind::kLong: synth_->LongMessage(message.bytes); break;
      case Kind::kAllNotesOff: synth_->AllNotesOff(); break;
    }
  }

  AudioOutput* const audio_;
  const SynthFactory create_;
  // Held until the synthesiser is ready by message senders and by the device's pull, never while
  // calling the device; once it is ready they use it without (it takes calls from any thread).
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::future<Loaded> loading_;
  std::unique_ptr<SynthVoice> synth_;  // set once, before ready_; taken only at the end
  bool failed_ = false;
  std::vector<Message> waiting_;
  MidiFailureListener listener_;
};

SynthMidiOut::SynthMidiOut(AudioOutput* audio, SynthFactory create)
    : audio_(audio), voice_(std::make_unique<LoadingVoice>(audio, std::move(create))) {}

namespace {

// Reachable, so leak checkers do not count them, and never freed.
void KeepUntilExit(std::unique_ptr<SynthVoice> synth) {
  if (!synth) return;
  static std::mutex mutex;
  // The vector is allocated and never deleted, so its synthesisers stay reachable and no
  // destructor runs for them at exit.
  static auto* const kept = new std::vector<std::unique_ptr<SynthVoice>>;
  std::lock_guard lock(mutex);
  kept->push_back(std::move(synth));
}

}  // namespace

SynthMidiOut::~SynthMidiOut() {
  Close();
  // Close first silences the notes and removes the voice from the output; Take then waits for any
  // load still running.
  if (keep_at_end_) KeepUntilExit(voice_->Take());
}

void SynthMidiOut::Preload() {
  // Without an output Open fails anyway, so nothing is loaded.
  if (audio_ != nullptr) voice_->Start();
}

bool SynthMidiOut::Open(int) {
  std::lock_guard lock(mutex_);
  if (open_) return true;
  // Start fails only after a load failed; a load still pending lets the device open.
  if (audio_ == nullptr || !voice_->Start()) return false;
  audio_open_ = audio_->Open();
  if (audio_open_) audio_->AddVoice(*voice_);
  // open_ is set even when the output did not open; the voice is then not added, so no pull
  // renders what is sent.
  open_ = true;
  return true;
}

void SynthMidiOut::Close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  voice_->AllNotesOff();
  if (audio_open_) {
    audio_->RemoveVoice(*voice_);
    audio_->Close();
    audio_open_ = false;
  }
  open_ = false;
}

void SynthMidiOut::ShortMessage(std::uint32_t message) {
  std::lock_guard lock(mutex_);
  if (open_) voice_->ShortMessage(message);
}

void SynthMidiOut::LongMessage(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (open_) voice_->LongMessage(bytes);
}

void SynthMidiOut::Reset() {
  std::lock_guard lock(mutex_);
  if (open_) voice_->AllNotesOff();
}

void SynthMidiOut::SetFailureListener(MidiFailureListener listener) { voice_->SetFailureListener(std::move(listener)); }

bool HeadlessMidiOut::Open(int device) {
  {
    std::lock_guard lock(mutex_);
    // A refused open leaves the open count and the device number as they were.
    if (fail_open_) return false;
    open_ = true;
    ++opens_;
    opened_device_ = device;
  }
  // The synthesiser opens outside the lock, and its result is not used, so Open answers true
  // whether or not sound can play.
  if (!record_only_) synth_.Open(device);
  return true;
}

void HeadlessMidiOut::Close() {
  synth_.Close();
  std::lock_guard lock(mutex_);
  open_ = false;
}

void HeadlessMidiOut::ShortMessage(std::uint32_t message) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    const int status = static_cast<int>(message & 0xFF);
    // Program change (Cx) and channel pressure (Dx) have one data byte; every other status is
    // recorded as three bytes. For example, 0x00403C90 is recorded as 90 3C 40, lowest byte first.
    const int size = (status >> 4) == 0xC || (status >> 4) == 0xD ? 2 : 3;
    Message recorded{clock_.TimeGetTime(), {}};
    for (int i = 0; i < size; ++i) recorded.bytes.push_back(static_cast<std::uint8_t>(message >> (8 * i)));
    Keep(std::move(recorded));
  }
  // Forwarded after mutex_ is released, so the synthesiser's own locking never nests inside it.
  synth_.ShortMessage(message);
}

void HeadlessMidiOut::LongMessage(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    Keep(Message{clock_.TimeGetTime(), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }
  synth_.LongMessage(bytes);
}

void HeadlessMidiOut::Reset() {
  {
    std::lock_guard lock(mutex_);
    // Resets are counted even while closed; the inner device ignores them then.
    ++resets_;
  }
  synth_.Reset();
}

void HeadlessMidiOut::Keep(Message message) {
  ++sent_;
  kept_bytes_ += message.bytes.size();
  messages_.push_back(std::move(message));
  // The oldest messages go first until both limits hold, but the newest always stays, even when it
  // alone exceeds kMostKeptBytes.
  while (messages_.size() > 1 && (messages_.size() > kMostKeptMessages || kept_bytes_ > kMostKeptBytes)) {
    kept_bytes_ -= messages_.front().bytes.size();
    messages_.pop_front();
  }
}

std::vector<HeadlessMidiOut::Message> HeadlessMidiOut::Messages() const {
  std::lock_guard lock(mutex_);
  return {messages_.begin(), messages_.end()};
}

std::uint64_t HeadlessMidiOut::messages_sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void HeadlessMidiOut::ClearMessages() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  kept_bytes_ = 0;
  // sent_ restarts too, so messages_sent counts from here.
  sent_ = 0;
}

bool HeadlessMidiOut::is_open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int HeadlessMidiOut::opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int HeadlessMidiOut::resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

int HeadlessMidiOut::opened_device() const {
  std::lock_guard lock(mutex_);
  return opened_device_;
}

}  // namespace vorn::platform
