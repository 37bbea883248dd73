/*
 * Opens movies from the player's streams and serves their pictures. vornVidmanAdd pairs each
 * LibraryMovie with the sound that acts as its clock and stores both in one table entry through
 * AddPlayedSound; the other entry points reach them through MovieOf, which copies the shared
 * pointers out under table_mutex_. Movies that are not windowed (overlays) start a posting thread,
 * which polls their clocks and posts one message to the main window when a picture is due. The
 * main thread's vornVidmanProcessEvent then updates and draws the overlays and rearms posting,
 * while windowed movies are brought up to date only through GetDC or NeedPaint.
 */
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "media/frame_source.h"
#include "media/libav_audio_source.h"
#include "media/libav_input.h"
#include "media/vorn_media_library.h"
#include "platform/window.h"

namespace vorn {
namespace {

// The message the library posts to the main window when an overlay's next picture is due.
constexpr std::uint32_t kVideoMessage = 0x682;
// How often the posting thread looks at the overlays, in milliseconds of the clock.
constexpr std::uint32_t kPostStepMs = 10;
// What opening a movie holds through the gate whatever its size: the readers' and decoders' own
// state. Its frames are reserved as it decodes them, and the container's index is the library's.
constexpr std::int64_t kOpenedMovieBytes = std::int64_t{16} << 20;

}  // namespace

// Each refusal still returns a handle: a dead entry from AddPlayedSound(nullptr), so later calls
// on it report an ended movie. 0 comes back only before vornInit or without a sound player.
VornHandle TVornMediaLibrary::vornVidmanAdd(const char* path, void* stream, bool windowed) {
  if (!Ready() || !player_) return 0;
  const std::string name = path != nullptr ? path : "";
  std::unique_ptr<LibavVideoDecoder> video;
  std::unique_ptr<FrameSource> sound;
  bool full = false;
  {
    std::lock_guard lock(table_mutex_);
    full = movies_ >= kMostMovies;
  }
  if (full) {
    LogScriptMistake("media library: the movie " + name + " is refused: more than " + std::to_string(kMostMovies) +
                     " movies are open at once");
    return AddPlayedSound(nullptr);
  }
  // Without a stream nothing is opened, so video and sound stay null and the movie is refused
  // below as having nothing to play.
  if (stream != nullptr) {
    std::string refused;
    const auto open = [&] {
      std::shared_ptr<ByteSource> bytes = CallbackByteSource(args_.callbacks, stream);
      video = LibavVideoDecoder::Open(bytes, &refused);
      if (refused.empty()) {
        // The video's length in audio-rate frames goes to the audio opener, and it sizes the
        // silence that stands in when the file has pictures but no sound track; with no video it
        // is 0.
        const std::int64_t video_frames = video ? FramesOfDurationMs(video->DurationMs(), platform::kAudioRate) : 0;
        sound = OpenLibavAudioSource(bytes, video_frames);
        if (!sound && video) sound = SilenceSource(video_frames);
      }
    };
    // The open runs inside a memory scope of kOpenedMovieBytes. If the gate refuses it, the second
    // callback drops whatever was half opened and sets refused, so that case takes the ordinary
    // refusal path below.
    WithinScope(TMemoryScopeKind::kMovie, kOpenedMovieBytes, open, [&] {
      video.reset();
      sound.reset();
      refused = "it asks for more memory than the player gives one movie";
    });
    if (!refused.empty()) {
      // Damaged as far as the player goes: neither its pictures nor its sound are played.
      video.reset();
      const ScriptLocation* place = CurrentScriptLocation();
      LogLine("media library: the movie " + name + " is refused: " + refused +
              (place != nullptr ? " (" + DescribeScriptLocation(*place) + ")" : std::string()));
      return AddPlayedSound(nullptr);
    }
  }
  if (!sound) {
    LogLine("media library: no movie this player plays in " + name);
    return AddPlayedSound(nullptr);
  }
  // Only overlays need the posting thread: windowed movies are fetched by the player through
  // GetDC, and a sound-only file has nothing to draw.
  const bool overlay = !windowed && video;
  auto movie = std::make_shared<LibraryMovie>(std::move(video), windowed, name);
  const VornHandle handle = AddPlayedSound(std::move(sound), std::move(movie));
  if (overlay) StartPosting();
  return handle;
}

TVornMediaLibrary::MovieRef TVornMediaLibrary::MovieOf(VornHandle handle) {
  if (!Ready()) return {};
  std::lock_guard lock(table_mutex_);
  const auto found = table_.find(handle);
  if (found == table_.end() || !found->second.movie) return {};
  return MovieRef{found->second.movie, found->second.sound};
}

std::shared_ptr<LibraryMovie> TVornMediaLibrary::UpdatedMovie(VornHandle handle) {
  // The clock is the player's position in the movie's own sound; without that sound or a player
  // the movie is returned as it stands.
  MovieRef ref = MovieOf(handle);
  if (!ref.movie) return nullptr;
  if (ref.sound && player_) ref.movie->Update(player_->PositionMs(*ref.sound), player_->IsEnd(*ref.sound), catch_up_);
  return ref.movie;
}

std::vector<TVornMediaLibrary::MovieRef> TVornMediaLibrary::Overlays() {
  std::vector<MovieRef> overlays;
  std::lock_guard lock(table_mutex_);
  for (const auto& [handle, entry] : table_) {
    if (entry.movie && entry.sound && !entry.movie->windowed()) overlays.push_back(MovieRef{entry.movie, entry.sound});
  }
  return overlays;
}

void TVornMediaLibrary::vornVidmanProcessEvent(const VornEventRecord&) {
  if (!Ready() || !player_) return;
  platform::Panel* panel = args_.panel != nullptr ? *args_.panel : nullptr;
  for (const MovieRef& ref : Overlays()) {
    // Cleared before the update, so the posting thread may post again once the next picture falls
    // due. Updating runs even while suspended or hidden, which keeps the picture at its clock.
    ref.movie->posted.store(false);
    ref.movie->Update(player_->PositionMs(*ref.sound), player_->IsEnd(*ref.sound), catch_up_);
    if (panel != nullptr && !suspended_.load() && ref.movie->visible.load()) ref.movie->DrawOn(*panel);
  }
}

void TVornMediaLibrary::vornVidmanSuspend() {
  if (Ready()) suspended_.store(true);
}

void TVornMediaLibrary::vornVidmanResume() {
  if (!Ready()) return;
  post_window_.store(args_.main_window != nullptr ? *args_.main_window : nullptr);
  suspended_.store(false);
}

std::int32_t TVornMediaLibrary::vornVideoGetSourceWidth(VornHandle handle) {
  const MovieRef ref = MovieOf(handle);
  return ref.movie ? ref.movie->width() : 0;
}

std::int32_t TVornMediaLibrary::vornVideoGetSourceHeight(VornHandle handle) {
  const MovieRef ref = MovieOf(handle);
  return ref.movie ? ref.movie->height() : 0;
}

void TVornMediaLibrary::vornVideoSetRect(VornHandle handle, const VornRect& destination, const VornRect& source) {
  if (const MovieRef ref = MovieOf(handle); ref.movie) ref.movie->SetRect(destination, source);
}

bool TVornMediaLibrary::vornVideoGetVisible(VornHandle handle) {
  const MovieRef ref = MovieOf(handle);
  return ref.movie && ref.movie->visible.load();
}

void TVornMediaLibrary::vornVideoSetVisible(VornHandle handle, bool visible) {
  if (const MovieRef ref = MovieOf(handle); ref.movie) ref.movie->visible.store(visible);
}

std::uintptr_t TVornMediaLibrary::vornVideoGetDC(VornHandle handle) {
  const std::shared_ptr<LibraryMovie> movie = UpdatedMovie(handle);
  return movie ? reinterpret_cast<std::uintptr_t>(movie->GetDC()) : 0;
}

bool TVornMediaLibrary::vornVideoNeedPaint(VornHandle handle) {
  const std::shared_ptr<LibraryMovie> movie = UpdatedMovie(handle);
  return movie && movie->NeedPaint();
}

void TVornMediaLibrary::StartPosting() {
  // The window is refreshed with every overlay added. The thread is made only once, and not at all
  // without a clock to create its wait event.
  post_window_.store(args_.main_window != nullptr ? *args_.main_window : nullptr);
  if (post_thread_.joinable() || args_.clock == nullptr) return;
  post_stop_.store(false);
  post_event_ = args_.clock->CreateEvent();
  post_thread_ = std::thread([this] { PostLoop(); });
}

void TVornMediaLibrary::StopPosting() {
  if (!post_thread_.joinable()) return;
  post_stop_.store(true);
  // The signal wakes the wait at once rather than after up to kPostStepMs. The join must come
  // before the event is freed, because the loop waits on it.
  post_event_->Signal();
  post_thread_.join();
  post_event_.reset();
}

void TVornMediaLibrary::PostLoop() {
  while (true) {
    post_event_->Wait(kPostStepMs);
    if (post_stop_.load()) return;
    platform::Window* window = post_window_.load();
    if (window == nullptr || suspended_.load()) continue;
    // Nothing may leave this thread: the step that found no memory (the list of movies is made
    // anew each time) is tried again at the next one.
    try {
      bool due = false;
      for (const MovieRef& ref : Overlays()) {
        LibraryMovie& movie = *ref.movie;
        if (!movie.visible.load() || movie.posted.load()) continue;
        const std::int64_t clock_ms = player_->PositionMs(*ref.sound);
        // Due when the clock has reached the next picture or has fallen behind the one shown, as
        // after a seek back. With shown 1000 and next due 1040, a clock of 1045 or of 500 posts
        // and one of 1020 does not.
        if (clock_ms >= movie.next_due_ms.load() || clock_ms < movie.shown_ms.load()) {
          // The mark means each movie asks only once until the main thread's event clears it; all
          // due movies share one message.
          movie.posted.store(true);
          due = true;
        }
      }
      if (due) window->PostUserMessage(kVideoMessage, 0, 0);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace vorn
