/*
 * Runs the whole player through RunPlayer on a headless platform and checks how each start ends:
 * the exit code, whether the application was initialised and windows or dialogs made, the boxes
 * shown, the log lines, and the trace steps and media-library calls a Recording collects.
 * HeadlessPlayer wraps one HeadlessPlatform per run and closes the window from its idle hook once
 * FrameCount reaches a limit, so a run that plays ends with 0 by itself. Each test starts from a
 * TempDir holding an installed default project, then spoils or replaces files to pick its case. A
 * lock is shown to be free after a run by acquiring the same key again and getting kAcquired.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/player.h"
#include "engine/save_data.h"
#include "fixture/flow_page_commands.h"
#include "foundation/archive.h"
#include "foundation/log_line.h"
#include "foundation/system_texts.h"
#include "platform/headless_application.h"
#include "player_harness.h"
#include "support/log_recorder.h"
#include "support/recording_vorn_library.h"

namespace vorn {
namespace {

using testing::Recording;
using testing::TempDir;

// A headless player that closes itself after its first frame.
struct HeadlessPlayer {
  // Points the executable into exe_dir so the player looks for its project there. The idle hook
  // posts one close once FrameCount reaches frames_before_close; closed keeps it from posting
  // twice and lets tests tell a run closed by the hook from one that ended by itself.
  explicit HeadlessPlayer(const std::string& exe_dir) {
    headless.executable.set_path(exe_dir + "vornplayer");
    headless.application.set_after_idle([this](platform::Window& window) {
      if (FrameCount >= frames_before_close && !closed) {
        closed = true;
        window.PostClose();
      }
    });
  }
  // Uses the platform's own services, so the locks the run takes are the headless.locks that tests
  // probe afterwards.
  int Run(const std::vector<std::string>& arguments) {
    platform::Platform services = headless.services();
    return RunPlayer(services, arguments, PlayerOptions{7});
  }
  // Same run with caller-supplied locks, so two players can share one lock table; the Platform
  // members not named here keep their defaults.
  int Run(platform::InstanceLocks& locks, const std::vector<std::string>& arguments) {
    platform::Platform services{headless.executable, headless.drives, locks, headless.clock, headless.boxes,
                                headless.application};
    return RunPlayer(services, arguments, PlayerOptions{7});
  }
  platform::HeadlessPlatform headless;
  // Frames the player runs before the hook closes it; 1 closes right after the first frame.
  std::int32_t frames_before_close = 1;
  bool closed = false;
};

// Three frames and a close from the hook give exit 0 and no box, with the window title taken from
// the default project's title.
TEST(ProgramEntry, RunsFramesAndEndsCleanly) {
  TempDir dir("entry");
  HeadlessPlayer player(dir.str());
  player.frames_before_close = 3;
  EXPECT_EQ(player.Run({}), 0);
  EXPECT_TRUE(player.closed);
  EXPECT_EQ(FrameCount, 3);
  EXPECT_EQ(GameClock, 32);
  EXPECT_EQ(player.headless.application.title(), "Project");
  EXPECT_EQ(player.headless.boxes.shown().size(), 0u);
}

// For a plain start and for /config alike, a folder on a CD-ROM drive ends with 1 before the
// application is initialised or any media call is made.
TEST(ProgramEntry, CdRomRefusesBeforeEverythingAlsoForConfig) {
  TempDir dir("cdrom");
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"/config"}}) {
    Recording recording;
    HeadlessPlayer player(dir.str());
    player.headless.drives.Set(dir.str(), platform::DriveType::kCdRom);
    // Silent, but no game ran.
    EXPECT_EQ(player.Run(arguments), 1);
    EXPECT_FALSE(player.headless.application.initialized());
    EXPECT_EQ(player.headless.application.windows_created(), 0);
    EXPECT_TRUE(recording.calls.empty());
    // Only the media library was bound first.
    EXPECT_EQ(recording.trace, std::vector<std::string>{"InitDll"});
    // No lock was taken.
    platform::HeadlessInstanceLocks locks;
    // The key a run would take is InstanceLockKey of the folder for a plain start and the fixed
    // /CONFIG- key for the dialog.
    EXPECT_EQ(locks.Acquire(arguments.empty() ? InstanceLockKey({}, dir.str()) : "/CONFIG-").outcome,
              platform::LockOutcome::kAcquired);
  }
}

TEST(ProgramEntry, MediaLibraryIsBoundFirstAndRefusedWhenMissingOrOfAnotherVersion) {
  TempDir dir("binding");
  // Each case sets the version the media library reports; kNoLibrary means no library is found.
  // Only 108 runs, and 107 and 109 are both refused, so an older and a newer library are turned
  // away alike.
  const struct {
    std::int32_t version;
    std::string_view refusal;  // empty: the player runs
  } cases[] = {
      {testing::ScopedVornProvider::kNoLibrary, texts::kVornLibraryMissing},
      {107, texts::kVornLibraryVersionWrong},
      {109, texts::kVornLibraryVersionWrong},
      {108, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"/config"}}) {
      testing::ScopedVornProvider provider(c.version);
      Recording recording;
      HeadlessPlayer player(dir.str());
      // The dialog ends at Escape.
      if (!arguments.empty()) player.headless.application.Post(platform::Event{.type = platform::EventType::kKeyDown, .key = 0x1B});
      EXPECT_EQ(player.Run(arguments), c.refusal.empty() ? 0 : 1);
      if (c.refusal.empty()) {
        EXPECT_TRUE(player.headless.application.initialized());
        EXPECT_TRUE(player.headless.boxes.shown().empty());
        if (arguments.empty()) {
          // Nothing but the version before the initialisation, nothing after the finalisation.
          ASSERT_GE(recording.calls.size(), 3u);
          EXPECT_EQ(recording.calls[0], "vornVersion");
          EXPECT_EQ(recording.calls[1], "vornInit");
          EXPECT_EQ(recording.calls.back(), "vornFinal");
        }
        continue;
      }
      // A refusal stops straight after binding: only InitDll is traced, nothing is initialised,
      // and one ownerless warning box captioned Error carries the refusal text.
      EXPECT_EQ(recording.trace, std::vector<std::string>{"InitDll"});
      EXPECT_FALSE(player.headless.application.initialized());
      EXPECT_EQ(player.headless.application.windows_created(), 0);
      ASSERT_EQ(player.headless.boxes.shown().size(), 1u);
      const platform::MessageBoxRequest& box = player.headless.boxes.shown()[0];
      EXPECT_EQ(box.text, c.refusal);
      EXPECT_EQ(box.caption, "Error");
      EXPECT_EQ(box.icon, platform::MessageIcon::kWarning);
      EXPECT_EQ(box.owner, nullptr);
    }
  }
  // Pins the exact bytes of the missing-library text, so any change to that message in the system
  // texts shows up here.
  EXPECT_EQ(std::string(texts::kVornLibraryMissing), "vorn.dll\r\n\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
}

// Both /t/a and /T/A/ are refused against -T-A-, so neither case nor a trailing slash changes the
// key. /config/ with its slash counts as a data directory rather than the dialog, while /CONFIG is
// the dialog and excludes another one.
TEST(ProgramEntry, LockExclusionTable) {
  // held: the key another instance holds; run: the arguments of the new one.
  const struct {
    const char* held;
    std::vector<std::string> run;
    bool runs;
  } cases[] = {
      {"-T-A-", {"/t/a"}, false},
      {"-T-A-", {"/T/A/"}, false},
      {"-T-A-", {"/config"}, true},    // the dialog and a player do not exclude each other
      {"/CONFIG-", {"/t/a"}, true},
      {"/CONFIG-", {"/config/"}, true},  // a data directory named config
      {"/CONFIG-", {"/CONFIG"}, false},  // two dialogs do
  };
  for (const auto& c : cases) {
    Recording recording;
    TempDir dir("locks");
    platform::HeadlessInstanceLocks locks;
    platform::LockResult held = locks.Acquire(c.held);
    ASSERT_EQ(held.outcome, platform::LockOutcome::kAcquired);
    HeadlessPlayer player(dir.str());
    // A dialog that runs waits for its close box.
    if (IsConfigArgument(c.run[0])) player.headless.application.Post(platform::Event{.type = platform::EventType::kClose});
    // A refused instance ends without a word, but as one that ran no game; so does one that runs
    // on these folders, which hold none. Only the dialog's run ends with 0.
    EXPECT_EQ(player.Run(c.run), c.runs && IsConfigArgument(c.run[0]) ? 0 : 1);
    // initialized() separates a run from a refusal here, because a player that runs on these
    // project-less folders also ends with 1.
    const bool ran = player.headless.application.initialized();
    EXPECT_EQ(ran, c.runs) << c.held << " / " << c.run[0];
    if (!ran) {
      EXPECT_TRUE(recording.calls.empty());
    }
  }
}

// FileInstanceLocks keeps its locks under lock_dir. While the first key is held the player refuses
// with 1; once it is released, a second player plays to its close and returns the key at the end.
TEST(ProgramEntry, TwoPlayersOnFileLocksExcludeEachOther) {
  TempDir dir("filelocks");
  TempDir lock_dir("filelock_dir");
  platform::FileInstanceLocks locks(lock_dir.path().string());
  platform::LockResult first = locks.Acquire(InstanceLockKey({}, dir.str()));
  ASSERT_EQ(first.outcome, platform::LockOutcome::kAcquired);
  HeadlessPlayer refused(dir.str());
  EXPECT_EQ(refused.Run(locks, {}), 1);
  EXPECT_FALSE(refused.headless.application.initialized());
  // Dropping the held lock object gives the key back.
  first.lock.reset();
  HeadlessPlayer runs(dir.str());
  EXPECT_EQ(runs.Run(locks, {}), 0);
  EXPECT_TRUE(runs.closed);
  // Released again at the end.
  EXPECT_EQ(locks.Acquire(InstanceLockKey({}, dir.str())).outcome, platform::LockOutcome::kAcquired);
}

TEST(ProgramEntry, ConfigShowsOnlyTheSettingsDialog) {
  TempDir dir("config");
  Recording recording;
  HeadlessPlayer player(dir.str());
  player.headless.application.Post(platform::Event{.type = platform::EventType::kKeyDown, .key = 0x1B});  // Escape
  EXPECT_EQ(player.Run({"/Config"}), 0);
  EXPECT_EQ(player.headless.application.windows_created(), 0);
  EXPECT_EQ(player.headless.application.dialogs_created(), 1);
  EXPECT_TRUE(recording.calls.empty());  // no engine part was made
  EXPECT_EQ(player.headless.application.title(), std::string(texts::kSettingsTitle));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game.ini"));
  EXPECT_EQ(player.headless.locks.Acquire("/CONFIG-").outcome, platform::LockOutcome::kAcquired);
}

TEST(ProgramEntry, HostFailuresEndWithOneAndReleaseTheLock) {
  TempDir dir("hostfail");
  {
    HeadlessPlayer player(dir.str());
    // An unknown executable path makes the project folder impossible to find, so the run ends with
    // 1.
    player.headless.executable.set_path(std::nullopt);
    EXPECT_EQ(player.Run({}), 1);
  }
  {
    HeadlessPlayer player(dir.str());
    // Initialisation fails before any window is made, yet the folder's lock is free again
    // afterwards.
    player.headless.application.set_initialize_failure("no display");
    EXPECT_EQ(player.Run({}), 1);
    EXPECT_EQ(player.headless.application.windows_created(), 0);
    EXPECT_EQ(player.headless.locks.Acquire(InstanceLockKey({}, dir.str())).outcome,
              platform::LockOutcome::kAcquired);
  }
}

// Each case spoils one file of an installed project. The player must end with 1 before any frame,
// write exactly one log line containing the case's reason, and show a box only where the case
// names a text.
TEST(ProgramEntry, EveryStartThatRunsNoGameEndsWithOneAndSaysWhy) {
  namespace fs = std::filesystem;
  // Writes the bytes as given, truncating any existing file; an empty view leaves a zero-length
  // file.
  const auto write = [](const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  const struct {
    const char* name;
    std::function<void(const fs::path&)> spoil;  // the executable's folder, holding an installed project
    std::string line;                            // part of the one log line
    std::string_view box;                        // empty: none
  } cases[] = {
      {"no install.dat", [](const fs::path& dir) { fs::remove(dir / "install.dat"); },
       "no install.dat in the executable's folder", texts::kReinstall},
      {"no vorn.vpb", [](const fs::path& dir) { fs::remove(dir / "vorn.vpb"); },
       " holds neither vorn.vpb nor a game.dat", ""},
      {"vorn.vpb a folder",
       [](const fs::path& dir) {
         // The file goes first, because create_directory does not replace an existing file of the
         // same name.
         fs::remove(dir / "vorn.vpb");
         fs::create_directory(dir / "vorn.vpb");
       },
       ": its vorn.vpb is a folder", ""},
      {"empty vorn.vpb", [&write](const fs::path& dir) { write(dir / "vorn.vpb", ""); }, "vorn.vpb is empty",
       texts::kProjectMissing},
      {"newer vorn.vpb", [&write](const fs::path& dir) { write(dir / "vorn.vpb", std::string("\x6f\0\0\0", 4)); },
       "vorn.vpb has version 111, newer than 110", ""},
      {"no start page", [](const fs::path& dir) { fs::remove(dir / "start.vsb"); },
       "start page start.vsb is not in the project", texts::kStartPageMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("nogame");
    c.spoil(dir.path());
    std::vector<std::string> lines;
    // Gathers every log line written while the listener lives, which spans the whole run.
    ScopedLogListener listener([&lines](std::string_view line) { lines.emplace_back(line); });
    HeadlessPlayer player(dir.str());
    EXPECT_EQ(player.Run({}), 1);
    EXPECT_FALSE(player.closed);
    EXPECT_EQ(FrameCount, 0);
    // On failure the first line is printed, to show which reason was logged instead.
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
    // The expected text only has to occur within the line, so each case names just its distinctive
    // part.
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    ASSERT_EQ(player.headless.boxes.shown().size(), c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) {
      EXPECT_EQ(player.headless.boxes.shown()[0].text, c.box);
    }
  }
}

TEST(ProgramEntry, AScriptThatMeetsACommandItCannotRunEndsWithOne) {
  // A command code no command has, with its common header: indent, skip, run flag, line.
  fixture::PageCommand unknown(99);
  unknown.Header(0, 0, 1, 7);
  fixture::PageWriter bad;
  bad.Add(fixture::PageWriter::Calc("n = 1")).Add(unknown);
  fixture::PageWriter jumps;
  jumps.Add(fixture::flow::Jump("bad.vsb", 0, "1", 0, 2));
  const struct {
    const char* name;
    const fixture::PageWriter& start;
    std::int32_t frames;  // the frames run before the player ended by itself
  } cases[] = {{"on the start page", bad, 0}, {"on a page a Jump reaches", jumps, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("badcommand");
    testing::WriteProject(dir.str(), testing::DefaultProject(), c.start);
    // bad.vsb is written in both cases; only the Jump case reaches it.
    bad.WriteTo(dir.str(), "bad.vsb");
    HeadlessPlayer player(dir.str());
    // With a limit of 30 a close from the hook would set closed, so the checks below show the
    // player stopped on its own before that.
    player.frames_before_close = 30;
    // Either way the fault is shown in one box and the player ends by itself, not at frame 30.
    EXPECT_EQ(player.Run({}), 1);
    EXPECT_FALSE(player.closed);
    EXPECT_EQ(FrameCount, c.frames);
    ASSERT_EQ(player.headless.boxes.shown().size(), 1u);
    EXPECT_EQ(player.headless.boxes.shown()[0].text, std::string(texts::kBadCommand));
    EXPECT_EQ(player.headless.boxes.shown()[0].icon, platform::MessageIcon::kWarning);
  }
  // The next run starts clean.
  TempDir good("goodafterbad");
  // A fresh folder after the failures still ends with 0, so nothing from the failed scripts
  // carries into the next RunPlayer.
  HeadlessPlayer player(good.str());
  EXPECT_EQ(player.Run({}), 0);
}

// The executable's folder holds a project, yet every argument list here except the last ends with
// 1 and no box, so an argument, not that folder, decides where the project is looked for. The last
// case plays even with an unreadable second argument.
TEST(ProgramEntry, OddArgumentsDoNotCrash) {
  TempDir dir("oddargs");
  const struct {
    std::vector<std::string> arguments;
    bool plays;  // else none of them holds a project: the player ends at start without a frame
  } cases[] = {{{""}, false},
               {{"\xff\xfe/\x80"}, false},
               {{dir.str() + "missing/dir"}, false},
               {{std::string(5000, 'a')}, false},
               {{"", ""}, false},
               {{dir.str(), "\xff\xfe"}, true}};
  for (const auto& c : cases) {
    HeadlessPlayer player(dir.str());
    EXPECT_EQ(player.Run(c.arguments), c.plays ? 0 : 1);
    EXPECT_EQ(player.closed, c.plays);
    EXPECT_TRUE(player.headless.boxes.shown().empty());
  }
}

TEST(ProgramEntry, StallingLoopEndsWithAnErrorInsteadOfHanging) {
  TempDir dir("stall");
  fixture::ProjectWriter project = testing::DefaultProject();
  // A screen width of 0 keeps the frame loop from advancing; the player must end with 1 before any
  // frame instead of hanging.
  project.screen_width = 0;
  testing::WriteProject(dir.str(), project);
  HeadlessPlayer player(dir.str());
  EXPECT_EQ(player.Run({}), 1);
  EXPECT_FALSE(player.closed);
  EXPECT_EQ(FrameCount, 0);
  // The lock went with the failure.
  EXPECT_EQ(player.headless.locks.Acquire(InstanceLockKey({}, dir.str())).outcome, platform::LockOutcome::kAcquired);
}

// An exception out of the frame loop, whatever it is, ends the run as a close does (the status
// written, the lock given back) but as failed, told in one line.
TEST(ProgramEntry, AnExceptionOutsideEveryRequestEndsInOrderWithTheStatusWritten) {
  // Each case throws at frame 2: a std::bad_alloc, a std::runtime_error, and a plain int. The log
  // line names memory, repeats what(), or says an unknown error.
  const struct {
    const char* what;
    std::function<void()> raise;
    const char* told;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "more memory than the system gives the player"},
      {"runtime_error", [] { throw std::runtime_error("the host broke"); }, "the host broke"},
      {"not an exception", [] { throw 7; }, "an unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("fault");
    const std::filesystem::path save_file = std::filesystem::path(dir.str()) / "save.dat";
    HeadlessPlayer player(dir.str());
    // This replaces the harness hook that would close after frame 1, so the run reaches frame 2
    // and the throw is its only way out of the loop.
    player.headless.application.set_after_idle([&c](platform::Window&) {
      if (FrameCount == 2) c.raise();
    });
    test::LogRecorder log;
    EXPECT_EQ(player.Run({}), 1);
    EXPECT_EQ(FrameCount, 2);
    TVrFileCollection archive;
    // save.dat must exist as an archive holding the status entry, as an ordinary close writes it.
    ASSERT_TRUE(std::filesystem::is_regular_file(save_file));
    archive.Open(save_file.string());
    EXPECT_NE(archive.FindFile(kStatusEntryName), nullptr);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Exactly one line, the fixed prefix followed by the case's text.
    EXPECT_EQ(lines[0], std::string("the player ends after a failure outside every request: ") + c.told);
    EXPECT_EQ(player.headless.locks.Acquire(InstanceLockKey({}, dir.str())).outcome,
              platform::LockOutcome::kAcquired);
  }
}

}  // namespace
}  // namespace vorn
