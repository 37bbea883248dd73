#include "app/player.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/form_view.h"
#include "app/instance_key.h"
#include "app/net_wiring.h"
#include "app/settings_dialog.h"
#include "components/film_seam.h"
#include "components/scene_pictures.h"
#include "engine/engine_values.h"
#include "engine/screen_pictures.h"
#include "foundation/debug_trace.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_faults.h"
#include "foundation/vr_file_manager.h"
#include "media/vorn_binding.h"
#include "motion/motion_components.h"
#include "motion/vorn_motion.h"
#include "platform/dialog_text_lookup.h"
#include "platform/font_catalog.h"
#include "platform/process_memory.h"
#include "text/font_pixel.h"

// A sanitizer's shadow memory and quarantine are no player's base: its builds keep the gate's cap
// at what the player may hold, as the tests that measure them allow for.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_SANITIZED_BASE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_SANITIZED_BASE 1
#endif
#endif

namespace vorn {
namespace {

#ifdef VORN_SANITIZED_BASE
constexpr bool kCapFromBase = false;
#else
constexpr bool kCapFromBase = true;
#endif

constexpr platform::Size kDesignClientSize{640, 502};
constexpr std::string_view kDesignCaption = "VornPlayer";

constexpr int kDialogFontPixels = 12;
constexpr int kStripFontPixels = 12;

void RunSettingsDialog(platform::Platform& platform, const std::string& executable_dir) {
  std::string reason;
  std::unique_ptr<platform::TextRenderer> text = platform::CreateDialogTextRenderer(kDialogFontPixels, reason);
  if (!text) std::cerr << "vornplayer: the settings dialog shows no text: " << reason << "\n";
  TFormConfig dialog(platform, platform::FindInDirectory(executable_dir, "game.ini"), text.get());
  dialog.FormCreate();
  dialog.Show();
  while (dialog.running()) platform.application.ProcessMessages(dialog);
}

// Returns the exit code: 1 when no game ran (the start-up refused the data or failed, with a box
// or a log line) or the script met a page it cannot run; else 0.
int RunMainWindow(platform::Platform& platform, const std::vector<std::string>& arguments,
                   const std::string& executable_path, const std::string& executable_dir,
                   const PlayerOptions& options) {
  // The run sets the gate's cap from the base it measures, and puts it back when it ends.
  struct RestoreHeldCap {
    std::int64_t before = HeldBytesCap();
    ~RestoreHeldCap() { SetHeldBytesCap(before); }
  } restore_held_cap;
  // Made before the window and freed after it, with the temporary files, then the files that
  // system functions asked to delete go.
  bool failed = false;
  TDeleteAtExitList delete_at_exit;
  DeleteAtExit = &delete_at_exit;
  struct ClearList {
    ~ClearList() { DeleteAtExit = nullptr; }
  } clear_list;
  {
    // The glyph cache every text draws from, made before the window and freed after it.
    DebugTrace("TFontPixelManager.Create");
    TFontPixelManager glyph_cache;
    ScopedSeam<TFontPixelManager> glyph_cache_seam(ExchangeFontPixelManager);
    glyph_cache_seam.Install(&glyph_cache);
    auto file_manager = std::make_unique<TVrFileManager>(options.cd_roots);
    {
      // Screenshots and the wallpaper: pictures of the scene scripts run against and of the
      // project's images, and the host's desktop.
      TScenePictures pictures(*file_manager);
      ScopedSeam<TScreenPictures> pictures_seam(SetScreenPictures);
      pictures_seam.Install(&pictures);
      ScopedSeam<platform::Wallpaper> wallpaper_seam(SetDesktopWallpaper);
      wallpaper_seam.Install(platform.wallpaper);
      TNetWiring net_wiring(platform.application);
      std::unique_ptr<platform::Window> window =
          platform.application.CreateMainWindow(kDesignClientSize, kDesignCaption);
      // The strip's captions are in the form's font, "ＭＳ Ｐゴシック" at a character height of 12,
      // looked up while the form is created; the strip has it at its first paint or when the
      // creation ends, whichever comes first.
      platform::DialogTextLookup strip_font(kStripFontPixels);
      bool strip_font_told = false;
      const auto strip_face = [&strip_font, &strip_font_told] {
        platform::TextRenderer* face = strip_font.Get();
        if (face == nullptr && !strip_font_told) {
          LogLine("the tool strip's buttons show no captions: " + strip_font.reason());
        }
        strip_font_told = true;
        return face;
      };
      TFormView form(FormViewContext{platform, *window, *file_manager, arguments, executable_path, executable_dir,
                                     options.random_seed, strip_face});
      form.FormCreate();
      strip_face();
      // Every start that did not get to run the game leaves the stop flag set: no frame runs, and
      // the run ends as failed, like a script that met a page it cannot run.
      failed = StopFlag;
      if (!StopFlag) {
        window->Show();
        // The game's first page runs next: what the process holds now beside the gate is its base,
        // and the gate's cap leaves room for it within what the player may hold.
        if (const std::optional<std::int64_t> resident = platform::ResidentBytes(); resident && kCapFromBase) {
          SetHeldBytesCap(HeldBytesCapBeside(*resident));
        }
        // What leaves the loop as an exception ends the run in order rather than losing the status.
        try {
          platform.application.Run(*window, form);
        } catch (...) {
          failed = true;
          form.EndAfterFault(std::current_exception());
        }
      }
      // Without the message loop the posted close never ran FormClose: free the engine here.
      form.ReleaseEngine();
    }
    file_manager.reset();
  }
  delete_at_exit.DeleteAll();
  return failed || ScriptFaultSeen() ? 1 : 0;
}

}  // namespace

int RunPlayer(platform::Platform& platform, const std::vector<std::string>& arguments, const PlayerOptions& options) {
  // The media library is bound before anything else, also for the settings dialog; without it,
  // or in another version, the user has been told and the player ends.
  ScopedVornBinding media_library(platform.boxes);
  if (!media_library.bound()) return 1;

  ResetEngineValues();
  ForgetScriptFaults();
  SetEngineClock(&platform.clock);
  struct ClearClock {
    ~ClearClock() { SetEngineClock(nullptr); }
  } clear_clock;

  // Every client of the sound device fails while there is none; one line says why.
  struct TellMissingSound {
    platform::AudioOutput* audio;
    explicit TellMissingSound(platform::AudioOutput* output) : audio(output) {
      if (audio == nullptr) return;
      audio->SetMissingDeviceListener([](const std::string& reason) {
        LogLine("no sound device, the player goes on without sound: " + LogText(reason));
      });
    }
    ~TellMissingSound() {
      if (audio != nullptr) audio->SetMissingDeviceListener(nullptr);
    }
  } tell_missing_sound(platform.audio);

  // The host's fonts answer the scripts' font questions and draw the text while the player runs.
  ScopedSeam<platform::FontCatalog> active_fonts(platform::ExchangeActiveFontCatalog);
  if (platform.fonts != nullptr) active_fonts.Install(platform.fonts);

  // Films, and the component kinds whose classes live with them, before any project runs.
  TMotionFilmMaker films;
  ScopedSeam<TFilmMaker> films_seam(&SetFilmMaker);
  films_seam.Install(&films);
  RegisterMotionComponents();

  const std::optional<std::string> executable_path = platform.executable.ExecutablePath();
  if (!executable_path) {
    std::cerr << "vornplayer: cannot read the executable's path (/proc/self/exe)\n";
    return 1;
  }
  const std::string executable_dir = platform::DirectoryOf(*executable_path);
  // The refusals end without a word on screen, but not as a run that played a game.
  if (platform.drives.TypeOf(executable_dir) == platform::DriveType::kCdRom) return 1;

  // One lock for each way the folder is known, taken in turn and never waited for: of two players
  // on one folder, however each reached it, one is refused, and a refused one lets go of what it
  // took.
  std::vector<std::unique_ptr<platform::InstanceLock>> locks;
  for (const std::string& key : InstanceLockKeys(arguments, executable_dir)) {
    platform::LockResult lock = platform.locks.Acquire(key);
    if (lock.outcome != platform::LockOutcome::kAcquired) {
      // Refused without a word on screen; a lock that cannot be made at all leaves a line.
      if (!lock.diagnostic.empty()) std::cerr << "vornplayer: no instance lock: " << lock.diagnostic << "\n";
      return 1;
    }
    locks.push_back(std::move(lock.lock));
  }

  try {
    std::string reason;
    if (!platform.application.Initialize(reason)) {
      std::cerr << "vornplayer: cannot start the window system: " << reason << "\n";
      return 1;
    }
    platform.application.SetTitle(std::string_view());
    if (!arguments.empty() && IsConfigArgument(arguments.front())) {
      RunSettingsDialog(platform, executable_dir);
    } else {
      return RunMainWindow(platform, arguments, *executable_path, executable_dir, options);
    }
  } catch (const std::exception& error) {
    std::cerr << "vornplayer: " << error.what() << "\n";
    return 1;
  } catch (...) {
    std::cerr << "vornplayer: stopped by an unknown error\n";
    return 1;
  }
  return 0;
}

}  // namespace vorn
