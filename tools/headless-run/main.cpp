// Test tooling, not a player feature: runs the player's app library on the headless back ends for
// a number of frames, fed with scripted input, and writes pictures of the window's client area.
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player.h"
#include "engine/engine_values.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "platform/headless_application.h"
#include "platform/headless_input_script.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"
#include "fixture/png_writer.h"
#include "fixture/wav_writer.h"

namespace {

// Upper bound for --frames: 100000000. It also keeps the frame count within the uint32 that
// ParseInputScript receives.
constexpr unsigned long long kMaxFrames = 100000000;

void PrintUsage(std::ostream& out) {
  out << "usage: headless-run [--frames N] [--png FILE] [--shot N=FILE]... [--input FILE] [--log FILE]\n"
         "                    [--seed S] [--exe-dir DIR] [--config-png FILE] [--dialog-keys K,K,...]\n"
         "                    [--answer ok|cancel|yes|no]... [--allocation-drill KIND:N] [--help] [player arguments]\n"
         "  --png writes the window after the last frame, --shot after frame N (repeatable).\n"
         "  --input reads timed events, one a line: <frame> <event> <args>, events arriving before\n"
         "  that frame runs: keydown KEY, keyup KEY, move X Y, down left|right X Y, up left|right X Y,\n"
         "  wheel up|down X Y, deactivate, activate, leave (the pointer left the window), close (the\n"
         "  window's close box; one that waits behind a message box is answered by that box, and so are\n"
         "  presses, moves, wheel turns and text: the window takes no input while a box is up; a frame\n"
         "  whose script runs long gets the next frame's events while it runs). KEY is a\n"
         "  name (Tab, Return, Escape, Space, PageUp, PageDown, End, Home, Left, Up, Right, Down, Shift,\n"
         "  Control, Alt, F1-F12, a letter, a digit)\n"
         "  or a code (65, 0x41; 08 for code 8). X and Y are client pixels. Text fields get typed text\n"
         "  from 'text UTF-8' (the rest of the line) and the input method's composition from\n"
         "  'compose CURSOR UTF-8' (CURSOR in characters; 'compose 0' alone ends it); key lines type\n"
         "  nothing by themselves.\n"
         "  --log copies the player's log lines to FILE.\n"
         "  --answer answers the next message box (repeatable, in order); a box with no answer given\n"
         "  makes the run fail.\n"
         "  --hold-boxes keeps a message box without a scripted answer up, as if nobody answered it, and\n"
         "  says so on stderr (\"message box up: TEXT\"); SIGTERM, SIGINT or SIGHUP then dismiss it and\n"
         "  end the run as they end it without a box.\n"
         "  --audio (or --wav) writes the whole run's sound output to FILE as a 44100 Hz 16-bit stereo WAV.\n"
         "  --allocation-drill KIND:N fails the N-th allocation the player makes inside its memory scopes\n"
         "  of KIND (saved-game, picture, film, sound, movie, table, expression, command, page), once; N 0\n"
         "  only counts. The count, and whether it failed one, are printed at the end.\n"
         "  --config-png and --dialog-keys run the settings dialog (\"/config\"); its keys are the names\n"
         "  above with Alt+ or Shift+ in front if wanted (Alt+S, Shift+Tab)\n";
}

// Exit status 2 marks a command-line error, both here and in the other early returns of main.
int Usage() {
  PrintUsage(std::cerr);
  return 2;
}

// Accepts only the four lowercase words; anything else gives nullopt, and the caller turns that
// into a usage error.
std::optional<vorn::platform::MessageAnswer> ParseAnswer(const std::string& name) {
  using vorn::platform::MessageAnswer;
  if (name == "ok") return MessageAnswer::kOk;
  if (name == "cancel") return MessageAnswer::kCancel;
  if (name == "yes") return MessageAnswer::kYes;
  if (name == "no") return MessageAnswer::kNo;
  return std::nullopt;
}

// One scripted key of the dialog: "Alt+S", "Shift+Tab", "Return", a letter.
bool ParseDialogKey(std::string name, vorn::platform::Event& event) {
  // Each parse starts from a fresh key-down event, so no modifier is left over from the previous
  // key.
  event = vorn::platform::Event{.type = vorn::platform::EventType::kKeyDown};
  // Strips prefixes in any order and any number of times: "Shift+Alt+Tab" sets both flags and
  // leaves "Tab".
  for (;;) {
    if (name.rfind("Alt+", 0) == 0) {
      event.shift |= vorn::platform::kAltKey;
      name.erase(0, 4);
    } else if (name.rfind("Shift+", 0) == 0) {
      event.shift |= vorn::platform::kShiftKey;
      name.erase(0, 6);
    } else {
      break;
    }
  }
  const std::optional<int> key = vorn::platform::VirtualKeyByName(name);
  // An unknown key name makes the whole --dialog-keys list a usage error.
  if (!key) return false;
  event.key = *key;
  return true;
}

bool ParseNumber(const std::string& text, unsigned long long& value) {
  // strtoull would accept a leading minus and wrap it to a huge value, so that is rejected here
  // first.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  // Rejects trailing characters ("12x") and values that overflow (errno ERANGE). Leading
  // whitespace and a '+' are still accepted by strtoull.
  return end != nullptr && *end == '\0' && errno == 0;
}

// Reports the writer's reason on stderr; the caller decides the exit status from the returned
// flag.
bool WritePicture(const vorn::platform::Framebuffer& pixels, const std::string& path) {
  std::string reason;
  if (vorn::tools::WritePng(pixels, path, reason)) return true;
  std::cerr << "headless-run: " << reason << "\n";
  return false;
}

// Lists every box the run showed, whether or not it had a scripted answer.
void PrintMessageBoxes(const vorn::platform::HeadlessMessageBoxes& boxes) {
  for (const auto& box : boxes.shown()) std::cerr << "message box: " << vorn::platform::TextOfBox(box) << "\n";
}

// One --shot request; `taken` makes sure each is written at most once.
struct Shot {
  unsigned long long frame = 0;
  std::string path;
  bool taken = false;
};

}  // namespace

int main(int argc, char** argv) {
  unsigned long long frames = 120;
  unsigned long long seed = 1;
  std::string png_path;
  std::string exe_dir;
  std::string config_png;
  std::string dialog_keys;
  std::string input_path;
  std::string log_path;
  std::string audio_path;
  std::vector<Shot> shots;
  std::vector<vorn::platform::MessageAnswer> answers;
  bool dialog = false;
  bool hold_boxes = false;
  std::optional<vorn::TMemoryScopeKind> drill_kind;
  std::int64_t drill_at = 0;
  std::vector<std::string> player_arguments;
  // Known options are recognised anywhere on the line. --help and unknown "--" options count as
  // the tool's own only before the first player argument; after that, unknown ones pass to the
  // player. An option missing its value falls through: it is a usage error before any player
  // argument and a player argument after one.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if ((argument == "--help" || argument == "-h") && player_arguments.empty()) {
      PrintUsage(std::cout);
      return 0;
    } else if (argument == "--frames" && has_value) {
      // Frames must be 1 to kMaxFrames; 0 is rejected.
      if (!ParseNumber(argv[++i], frames) || frames == 0 || frames > kMaxFrames) return Usage();
    } else if (argument == "--seed" && has_value) {
      if (!ParseNumber(argv[++i], seed)) return Usage();
    } else if (argument == "--png" && has_value) {
      png_path = argv[++i];
    } else if (argument == "--shot" && has_value) {
      // "30=a.png" gives frame 30 and the path "a.png". "=a.png" fails because the number is
      // empty, and "30=" fails because the path is empty.
      const std::string value = argv[++i];
      const auto equals = value.find('=');
      Shot shot;
      if (equals == std::string::npos || equals + 1 == value.size() ||
          !ParseNumber(value.substr(0, equals), shot.frame) || shot.frame == 0) {
        std::cerr << "headless-run: --shot wants N=FILE with a frame N from 1, not \"" << value << "\"\n";
        return 2;
      }
      shot.path = value.substr(equals + 1);
      shots.push_back(shot);
    } else if (argument == "--input" && has_value) {
      input_path = argv[++i];
    } else if (argument == "--log" && has_value) {
      log_path = argv[++i];
    } else if ((argument == "--audio" || argument == "--wav") && has_value) {
      audio_path = argv[++i];
    } else if (argument == "--answer" && has_value) {
      const std::optional<vorn::platform::MessageAnswer> answer = ParseAnswer(argv[++i]);
      if (!answer) return Usage();
      answers.push_back(*answer);
    } else if (argument == "--hold-boxes") {
      hold_boxes = true;
    } else if (argument == "--allocation-drill" && has_value) {
      const std::string value = argv[++i];
      const auto colon = value.find(':');
      unsigned long long fail_at = 0;
      // With no colon, substr(0, npos) is the whole value; the colon check on the next line still
      // rejects it.
      drill_kind = vorn::MemoryScopeKindNamed(value.substr(0, colon));
      if (colon == std::string::npos || !drill_kind || !ParseNumber(value.substr(colon + 1), fail_at)) return Usage();
      drill_at = static_cast<std::int64_t>(fail_at);
    } else if (argument == "--exe-dir" && has_value) {
      exe_dir = argv[++i];
    } else if (argument == "--config-png" && has_value) {
      config_png = argv[++i];
      dialog = true;
    } else if (argument == "--dialog-keys" && has_value) {
      dialog_keys = argv[++i];
      dialog = true;
    } else if (argument.rfind("--", 0) == 0 && player_arguments.empty()) {
      return Usage();
    } else {
      player_arguments.push_back(argument);
    }
  }
  // Checked after all arguments are parsed, because --frames may come after --shot.
  for (const Shot& shot : shots) {
    if (shot.frame > frames) {
      std::cerr << "headless-run: --shot " << shot.frame << " comes after the last frame (" << frames << ")\n";
      return 2;
    }
  }

  // A stop signal ends the run as it ends the player: exit 128 + the signal.
  vorn::platform::StopSignals stop_signals;
  vorn::platform::HeadlessPlatform headless;
  // Answers are queued in command-line order; each message box takes the next one.
  for (const vorn::platform::MessageAnswer answer : answers) headless.boxes.Script(answer);
  if (hold_boxes) {
    headless.boxes.WaitForUser([](const vorn::platform::MessageBoxRequest& box) {
      std::cerr << "message box up: " << vorn::platform::TextOfBox(box) << std::endl;
    });
  }
  // With no --audio, the MIDI output is only recorded; with it, the synthesiser is preloaded and
  // kept at the end, so the captured sound can be written afterwards.
  if (audio_path.empty()) {
    headless.midi_out.RecordOnly();
  } else {
    headless.midi_out.Preload();
    headless.midi_out.KeepSynthesiserAtEnd();
  }
  if (exe_dir.empty()) {
    headless.executable.set_path(vorn::platform::ProcExecutableLocation().ExecutablePath());
  } else {
    // "--exe-dir /opt/x" gives the executable path "/opt/x/vornplayer".
    if (exe_dir.back() != '/') exe_dir += '/';
    headless.executable.set_path(exe_dir + "vornplayer");
  }

  std::unique_ptr<vorn::platform::HeadlessInputFeeder> input;
  if (!input_path.empty()) {
    std::ifstream in(input_path, std::ios::binary);
    if (!in) {
      std::cerr << "headless-run: " << input_path << ": cannot be opened\n";
      return 2;
    }
    try {
      // The script is parsed against the frame count, and its error message is prefixed with the
      // file name.
      input = std::make_unique<vorn::platform::HeadlessInputFeeder>(
          headless.application, vorn::platform::ParseInputScript(in, static_cast<std::uint32_t>(frames)));
    } catch (const vorn::platform::InputScriptError& error) {
      std::cerr << "headless-run: " << input_path << ": " << error.what() << "\n";
      return 2;
    }
  }

  std::ofstream log_file;
  std::unique_ptr<vorn::ScopedLogListener> log_listener;
  if (!log_path.empty()) {
    log_file.open(log_path, std::ios::binary | std::ios::trunc);
    if (!log_file) {
      std::cerr << "headless-run: " << log_path << ": cannot be written\n";
      return 2;
    }
    // Flushes after every line, so the log is complete even if the run ends abruptly.
    log_listener = std::make_unique<vorn::ScopedLogListener>([&log_file](std::string_view line) {
      log_file << line << '\n';
      log_file.flush();
    });
  }

  if (input) {
    // Events of frame N go out after frame N-1 ran. A player that runs no frames (inactive, or
    // stopped) would block the loop: it gets the next frame's events instead.
    headless.application.set_before_dispatch([&input](vorn::platform::Window&, bool waiting) {
      if (waiting) {
        input->PostNextFrame();
      } else {
        // Posts every event scripted for frames up to FrameCount + 1, the frame about to run.
        input->PostUpTo(static_cast<std::uint32_t>(vorn::FrameCount) + 1u);
      }
    });
    // A frame that runs long (a script that loops without waiting) still gets the next frame's
    // events meanwhile, as a user's close box reaches a window whose frame never ends.
    headless.application.set_while_held_up(
        [&input] { input->PostUpTo(static_cast<std::uint32_t>(vorn::FrameCount) + 2u); });
  }

  bool close_posted = false;
  // Shot results are combined with &=, so one failed picture makes the run fail. png_written
  // starts true when no --png was asked for.
  bool shots_written = true;
  bool png_written = png_path.empty();
  headless.application.set_after_idle([&](vorn::platform::Window& window) {
    // Reads FrameCount through uint32 and widens it, matching the uint32 frame numbers used for
    // input.
    const auto done = static_cast<unsigned long long>(static_cast<std::uint32_t>(vorn::FrameCount));
    for (Shot& shot : shots) {
      // Several shots asking for the same frame are all written after that frame.
      if (!shot.taken && shot.frame <= done) {
        shot.taken = true;
        shots_written &= WritePicture(window.Canvas(), shot.path);
      }
    }
    // Posts the close once, on the first idle at or after the requested frame.
    if (!close_posted && done >= frames) {
      // Taken while the window is whole, like a shot: once the close has begun the form is
      // being taken apart.
      if (!png_path.empty()) png_written = WritePicture(window.Canvas(), png_path);
      window.PostClose();
      close_posted = true;
    }
  });

  // Dialog mode runs the player with "/config" only. It ignores player arguments and returns
  // before the drill, the stop-signal check and the audio file.
  if (dialog) {
    // The keys go first; a close box ends the dialog when they have not.
    std::string rest = dialog_keys;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      vorn::platform::Event event;
      if (!ParseDialogKey(rest.substr(0, comma), event)) return Usage();
      headless.application.Post(event);
      // "Alt+S,Return" posts two key events, in that order, ahead of the close.
      rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    headless.application.Post(vorn::platform::Event{.type = vorn::platform::EventType::kClose});
    vorn::platform::Platform services = headless.services();
    const int code = vorn::RunPlayer(services, {"/config"}, vorn::PlayerOptions{seed});
    PrintMessageBoxes(headless.boxes);
    if (code != 0) return code;
    if (!config_png.empty() && !WritePicture(headless.application.last_canvas(), config_png)) return 1;
    // Any message box without a scripted answer fails the run.
    return headless.boxes.unscripted() > 0 ? 1 : 0;
  }

  vorn::platform::Platform services = headless.services();
  // Start of the virtual clock, used for the elapsed time printed at the end.
  const std::uint32_t start_ms = headless.clock.TimeGetTime();
  std::optional<vorn::TAllocationDrill> drill;
  // The drill exists only for the duration of the main run.
  if (drill_kind) drill.emplace(*drill_kind, drill_at);
  const int code = vorn::RunPlayer(services, player_arguments, vorn::PlayerOptions{seed});
  if (drill) {
    std::cout << "allocation drill: " << drill->Counted() << " counted, " << (drill->Fired() ? "one failed" : "none failed")
              << std::endl;
  }
  PrintMessageBoxes(headless.boxes);
  // Failures are checked in a fixed order: stop signal, the player's own code, unscripted boxes,
  // an early end, pictures, then audio.
  if (vorn::platform::StopSignal() != 0) return vorn::platform::StopExitCode();
  if (code != 0) return code;
  if (headless.boxes.unscripted() > 0) return 1;
  // If the close was never posted, the player stopped before reaching the requested frame.
  if (!close_posted) {
    std::cerr << "headless-run: the player ended before frame " << frames << "\n";
    return 1;
  }
  if (!shots_written || !png_written) return 1;
  // The WAV is written only after all other checks pass.
  if (!audio_path.empty()) {
    std::string reason;
    if (!vorn::tools::WriteWav(headless.audio.Captured(), audio_path, reason)) {
      std::cerr << "headless-run: " << reason << "\n";
      return 1;
    }
  }
  std::cout << "frames " << vorn::FrameCount << ", game clock " << vorn::GameClock << " ms, virtual time "
            << headless.clock.TimeGetTime() - start_ms << " ms\n";
  return 0;
}
