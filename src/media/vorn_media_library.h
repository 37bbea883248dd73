#pragma once

// The media library of this player, built in: Ogg Vorbis and WAV decoded from the player's streams
// (read only through the stream callbacks), played by the library itself through the sound output
// it was handed, or handed out as PCM to the player's own mixer; media-player sound and movies
// decoded by the ffmpeg libraries.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "media/library_movie.h"
#include "media/library_sounds.h"
#include "media/sound_decoder.h"
#include "media/vorn_library.h"

namespace vorn {

class TVornMediaLibrary : public TVornLibrary {
 public:
  static constexpr std::int32_t kVersion = 108;

  TVornMediaLibrary();
  ~TVornMediaLibrary() override;

  std::int32_t vornVersion() override { return kVersion; }
  void vornInit(const VornInitArgs& args) override;
  void vornFinal() override;

  void vornOggmanSetUseThread(bool use) override;
  // A sound decoded once for every handle of its key holds at most this many bytes of device
  // frames (about six seconds); a longer one is decoded by each handle as it plays.
  static constexpr std::size_t kMostResidentBytes = 1 << 20;
  // Movies open at once: each runs decoder threads, whose stacks and contexts no budget sees
  // (1,000 small movies took 3.9 GB, or filled a 4 GB address space with threads).
  static constexpr std::size_t kMostMovies = 32;
  // Samples a second the sounds that decode as they play (those not decoded once for all, and
  // every decoder the player's own mixer reads) may decode together, before any conversion: 64
  // voices of 48 kHz stereo. The mixer's work grows with them, not with the voices' count.
  static constexpr std::int64_t kMostDecodedSamplesPerSecond = std::int64_t{64} * 48000 * 2;

  VornHandle vornOggmanAdd(void* stream, bool is_ogg) override;
  VornHandle vornOggmanAddShared(void* stream, bool is_ogg, std::shared_ptr<const void> key) override;
  std::string vornOggmanRefusal() override { return refusal_; }
  void vornOggmanDel(VornHandle handle) override;
  void vornOggmanRestore() override;
  void vornOggPlay(VornHandle handle) override;
  void vornOggPause(VornHandle handle) override;
  bool vornOggIsPlaying(VornHandle handle) override;
  bool vornOggIsPaused(VornHandle handle) override;
  bool vornOggIsEnd(VornHandle handle) override;
  bool vornOggGetAutoRepeat(VornHandle handle) override;
  void vornOggSetAutoRepeat(VornHandle handle, bool repeat) override;
  std::int32_t vornOggGetLen(VornHandle handle) override;
  std::int32_t vornOggGetPosition(VornHandle handle) override;
  void vornOggSetPosition(VornHandle handle, std::int32_t milliseconds) override;
  std::int32_t vornOggGetVol(VornHandle handle) override;
  void vornOggSetVol(VornHandle handle, std::int32_t volume) override;
  std::int32_t vornOggGetPan(VornHandle handle) override;
  void vornOggSetPan(VornHandle handle, std::int32_t pan) override;

  VornHandle vornOggStrmanAdd(void* stream, bool is_ogg) override;
  void vornOggStrmanDel(VornHandle handle) override;
  bool vornOggStrGetFormat(VornHandle handle, std::uint8_t* record) override;
  std::int32_t vornOggStrRead(VornHandle handle, void* buffer, std::int32_t count) override;
  std::int32_t vornOggStrGetSize(VornHandle handle) override;
  std::int32_t vornOggStrGetPos(VornHandle handle) override;
  std::int32_t vornOggStrSetPos(VornHandle handle, std::int32_t position) override;
  std::int32_t vornOggStrGetLen(VornHandle handle) override;

  // Media-player sound decoded by libavcodec from a private copy of the bytes; played as the Ogg
  // family plays, through the same voice.
  VornHandle vornWmpmanAdd(const void* data, std::uint32_t size) override;
  void vornWmpmanDel(VornHandle handle) override;
  void vornWmpmanProcessEvent(const VornEventRecord&) override { Ready(); }
  void vornWmpmanRestore() override { vornOggmanRestore(); }
  void vornWmpPlay(VornHandle handle) override { vornOggPlay(handle); }
  void vornWmpPause(VornHandle handle) override { vornOggPause(handle); }
  bool vornWmpIsPlaying(VornHandle handle) override { return vornOggIsPlaying(handle); }
  bool vornWmpIsPaused(VornHandle handle) override { return vornOggIsPaused(handle); }
  bool vornWmpIsEnd(VornHandle handle) override { return IsDead(handle) || vornOggIsEnd(handle); }
  bool vornWmpGetAutoRepeat(VornHandle handle) override { return vornOggGetAutoRepeat(handle); }
  void vornWmpSetAutoRepeat(VornHandle handle, bool repeat) override { vornOggSetAutoRepeat(handle, repeat); }
  std::int32_t vornWmpGetLen(VornHandle handle) override { return vornOggGetLen(handle); }
  std::int32_t vornWmpGetPosition(VornHandle handle) override { return vornOggGetPosition(handle); }
  void vornWmpSetPosition(VornHandle handle, std::int32_t ms) override { vornOggSetPosition(handle, ms); }
  std::int32_t vornWmpGetVol(VornHandle handle) override { return vornOggGetVol(handle); }
  void vornWmpSetVol(VornHandle handle, std::int32_t volume) override { vornOggSetVol(handle, volume); }
  std::int32_t vornWmpGetPan(VornHandle handle) override { return vornOggGetPan(handle); }
  void vornWmpSetPan(VornHandle handle, std::int32_t pan) override { vornOggSetPan(handle, pan); }

  // Movies read from the player's stream through the callbacks (never by their path), decoded by
  // the ffmpeg libraries; their clock is the position of their sound (silence when they have
  // none). Windowed movies hand their pictures out through GetDC; the others are drawn by the
  // library onto the drawing panel whenever it hears a message for its videos.
  VornHandle vornVidmanAdd(const char* path, void* stream, bool windowed) override;
  void vornVidmanDel(VornHandle handle) override { vornOggmanDel(handle); }
  void vornVidmanProcessEvent(const VornEventRecord& event) override;
  void vornVidmanSuspend() override;
  void vornVidmanResume() override;
  void vornVideoPlay(VornHandle handle) override { vornOggPlay(handle); }
  void vornVideoPause(VornHandle handle) override { vornOggPause(handle); }
  bool vornVideoIsPlaying(VornHandle handle) override { return vornOggIsPlaying(handle); }
  bool vornVideoIsPaused(VornHandle handle) override { return vornOggIsPaused(handle); }
  bool vornVideoIsEnd(VornHandle handle) override { return IsDead(handle) || vornOggIsEnd(handle); }
  bool vornVideoGetAutoRepeat(VornHandle handle) override { return vornOggGetAutoRepeat(handle); }
  void vornVideoSetAutoRepeat(VornHandle handle, bool repeat) override { vornOggSetAutoRepeat(handle, repeat); }
  std::int32_t vornVideoGetLen(VornHandle handle) override { return vornOggGetLen(handle); }
  std::int32_t vornVideoGetPosition(VornHandle handle) override { return vornOggGetPosition(handle); }
  void vornVideoSetPosition(VornHandle handle, std::int32_t ms) override { vornOggSetPosition(handle, ms); }
  std::int32_t vornVideoGetVol(VornHandle handle) override { return vornOggGetVol(handle); }
  void vornVideoSetVol(VornHandle handle, std::int32_t volume) override { vornOggSetVol(handle, volume); }
  std::int32_t vornVideoGetPan(VornHandle handle) override { return vornOggGetPan(handle); }
  void vornVideoSetPan(VornHandle handle, std::int32_t pan) override { vornOggSetPan(handle, pan); }
  std::int32_t vornVideoGetSourceWidth(VornHandle handle) override;
  std::int32_t vornVideoGetSourceHeight(VornHandle handle) override;
  // The second rectangle is the part of the picture shown, in video pixels.
  void vornVideoSetRect(VornHandle handle, const VornRect& destination, const VornRect& source) override;
  bool vornVideoGetVisible(VornHandle handle) override;
  void vornVideoSetVisible(VornHandle handle, bool visible) override;
  // A gdi::HDC of the due picture, valid until the next call into the library.
  std::uintptr_t vornVideoGetDC(VornHandle handle) override;
  bool vornVideoNeedPaint(VornHandle handle) override;

  bool initialised() const { return initialised_; }
  // Entry points (vornVersion, vornInit and vornFinal aside) called before vornInit or after
  // vornFinal; each did nothing. The player never makes such a call.
  std::uint32_t calls_while_closed() const { return calls_while_closed_.load(); }

 protected:
  // True between vornInit and vornFinal; otherwise counts the call.
  bool Ready();

 private:
  // A decoder for the player's mixer; its lock serialises the mixer's thread and the main thread.
  struct Decoder {
    std::mutex mutex;
    std::unique_ptr<SoundDecoder> decoder;
  };
  struct Entry {
    std::shared_ptr<LibrarySound> sound;
    std::shared_ptr<Decoder> decoder;
    // Bytes nothing could be decoded from: the handle plays nothing and has ended at once.
    bool dead = false;
    std::shared_ptr<LibraryMovie> movie = nullptr;
    // Samples a second its decoder takes of kMostDecodedSamplesPerSecond.
    std::int64_t decoding = 0;
  };
  struct MovieRef {
    std::shared_ptr<LibraryMovie> movie;
    std::shared_ptr<LibrarySound> sound;
  };

  VornHandle Insert(Entry entry);
  VornHandle AddSound(std::shared_ptr<LibrarySound> sound, std::int64_t decoding = 0);
  // Whether a decoder of `decoding` samples a second fits beside the others; false after saying why
  // in refusal_.
  bool DecodingFits(std::int64_t decoding);
  // A sound decoding as it plays, or 0 (refusal_ saying why) while the others decode too much.
  VornHandle AddDecodingSound(std::unique_ptr<SoundDecoder> decoder);
  std::shared_ptr<LibrarySound> SoundOf(VornHandle handle);
  bool IsDead(VornHandle handle);
  // A library-played sound over the source, through the current output; null source: a dead
  // entry.
  VornHandle AddPlayedSound(std::unique_ptr<FrameSource> source, std::shared_ptr<LibraryMovie> movie = nullptr);
  MovieRef MovieOf(VornHandle handle);
  // The movie with its picture brought up to its clock; null for other handles.
  std::shared_ptr<LibraryMovie> UpdatedMovie(VornHandle handle);
  std::vector<MovieRef> Overlays();
  void StartPosting();
  void StopPosting();
  void PostLoop();
  void RemovePlayedSound(VornHandle handle);
  std::shared_ptr<Decoder> DecoderOf(VornHandle handle);
  // Drops every handle: sounds stopped, decoders closed.
  void Clear();

  // Read by the mixer's thread through the decoder entry points.
  std::atomic<bool> initialised_{false};
  std::atomic<std::uint32_t> calls_while_closed_{0};
  VornInitArgs args_;
  std::string refusal_;
  std::unique_ptr<LibrarySoundPlayer> player_;

  // Guards the table; the mixer's thread looks decoders up while the main thread adds sounds.
  std::mutex table_mutex_;
  std::unordered_map<VornHandle, Entry> table_;
  // The sounds decoded whole, by their key; main thread only.
  std::unordered_map<const void*, std::weak_ptr<const ResidentSound>> resident_;
  VornHandle next_handle_ = 1;
  // Entries holding a movie, under table_mutex_.
  std::size_t movies_ = 0;
  // Samples a second the table's decoding sounds take together.
  std::int64_t decoding_ = 0;
  // What the movies decode past their clocks, together; main thread only.
  MovieCatchUp catch_up_;

  // The thread that posts the video message to the main window when an overlay's next picture
  // is due; made with the first overlay.
  std::unique_ptr<platform::TimedEvent> post_event_;
  std::thread post_thread_;
  std::atomic<bool> post_stop_{false};
  std::atomic<platform::Window*> post_window_{nullptr};
  std::atomic<bool> suspended_{false};
};

}  // namespace vorn
