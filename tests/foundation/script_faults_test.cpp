/*
 * Tests the log lines for missing or undecodable files and for script faults. Each line names the
 * innermost ScopedScriptLocation in force, or the runner and the command that started it. File
 * faults are told once per kind, fault and case-blind name, and names are shown with NUL bytes
 * escaped and long names cut. LogScriptFault also marks the run as failed through ScriptFaultSeen,
 * and ForgetScriptFaults clears both that mark and the once-only memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

class ScriptFaults : public ::testing::Test {
 protected:
  // Clearing on both sides keeps the once-only memory and the seen flag of one test from hiding or
  // adding lines in another.
  void SetUp() override { ForgetScriptFaults(); }
  void TearDown() override { ForgetScriptFaults(); }
  // Collects the lines logged during each test, in order, for comparison.
  test::LogRecorder recorder;
};

TEST_F(ScriptFaults, AFileIsToldOncePerKindAndFaultWhateverItsCase) {
  const ScopedScriptLocation running("start.vsb", 12);
  LogFileFault("picture", "Title.pel", FileFault::kNotInProject);
  // This differs from the line above only in case, so it is dropped. The first spelling is the one
  // shown.
  LogFileFault("picture", "TITLE.PEL", FileFault::kNotInProject);
  // A different fault for the same name is a new line, with its detail after a colon.
  LogFileFault("picture", "title.pel", FileFault::kDoesNotDecode, "no layered image");
  LogFileFault("film", "title.pel", FileFault::kNotInProject);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "picture Title.pel is not in the project (start.vsb line 12)",
                                  "picture title.pel does not decode: no layered image (start.vsb line 12)",
                                  "film title.pel is not in the project (start.vsb line 12)",
                              }));
  // File faults alone never mark the run as failed.
  EXPECT_FALSE(ScriptFaultSeen());
}

// A saved or written name may hold a NUL byte: the line names it whole, the byte shown as "\0",
// apart from the name before it.
TEST_F(ScriptFaults, ANulByteInAFileNameIsShownAndTheNameToldApart) {
  const ScopedScriptLocation running("start.vsb", 4);
  // The explicit length 12 keeps the NUL and the bytes after it in the name.
  LogFileFault("picture", std::string("pic.pel\0.pel", 12), FileFault::kNotInProject);
  LogFileFault("picture", "pic.pel", FileFault::kNotInProject);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "picture pic.pel\\0.pel is not in the project (start.vsb line 4)",
                                  "picture pic.pel is not in the project (start.vsb line 4)",
                              }));
}

// A name of any length gives a line of bounded length: its head, "..." and its length. Told once
// whatever its case; a name that differs at its end is another.
TEST_F(ScriptFaults, ALongNameIsCutInItsLineAndToldOnce) {
  // 1048576 letters plus ".vsb" make the 1048580 bytes shown in the cut line.
  const std::string name = std::string(1 << 20, 'a') + ".vsb";
  std::string upper = name;
  upper[0] = 'A';
  // The fourth argument is the place, left out of the line when empty. The fifth follows after a
  // colon.
  LogFileFaultAt("event handler page", name, FileFault::kNotInProject, "", "the event " + NameForLog(name));
  LogFileFaultAt("event handler page", upper, FileFault::kNotInProject, "");
  // This name differs only past the shown head, so its line looks the same but is still told.
  LogFileFaultAt("event handler page", name.substr(0, name.size() - 4) + ".vsc", FileFault::kNotInProject, "");
  const std::string head(kLogNameBytes, 'a');
  const std::string shown = head + "... (1048580 bytes)";
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "event handler page " + shown + " is not in the project: the event " + shown,
                                  "event handler page " + shown + " is not in the project",
                              }));
}

TEST_F(ScriptFaults, TheInnermostRunningCommandIsNamedAndNoneOutsideCommands) {
  {
    const ScopedScriptLocation outer("start.vsb", 3);
    {
      const ScopedScriptLocation inner("\x83\x79\x81\x5B\x83\x57.vsb", 8);  // "ページ.vsb" in CP932
      LogFileFault("sound", "a.ogg", FileFault::kNotInProject);
    }
    LogFileFault("sound", "b.ogg", FileFault::kNotInProject);
  }
  EXPECT_EQ(CurrentScriptLocation(), nullptr);
  LogFileFault("sound", "c.ogg", FileFault::kNotInProject);
  // A place passed in is put in parentheses, as when no command is running.
  LogFileFaultAt("event handler page", "h.vsb", FileFault::kNotInProject, "made at start.vsb line 2");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "sound a.ogg is not in the project (ページ.vsb line 8)",
                                  "sound b.ogg is not in the project (start.vsb line 3)",
                                  "sound c.ogg is not in the project",
                                  "event handler page h.vsb is not in the project (made at start.vsb line 2)",
                              }));
}

// A runner (a film) started by a command loads its files later, outside any command: they name
// the runner and the command that started it; a runner that a runner starts names the command
// that started the outer one; without a command only the runner is named.
TEST_F(ScriptFaults, WhatARunnerLoadsLaterNamesTheRunnerAndTheCommandThatStartedIt) {
  ScriptLocation film;
  ScriptLocation inner_film;
  {
    const ScopedScriptLocation running("scene2.vsb", 14);
    film = StartedByRunningCommand("film weather.vmn");
  }
  // Made outside every command, this location can name only the runner.
  const ScriptLocation orphan = StartedByRunningCommand("film saved.vmn");
  {
    const ScopedScriptLocation playing(film);
    LogFileFault("picture", "snowflake.pel", FileFault::kNotInProject);
    // Started while the outer film plays, this location still points to the command that started
    // the outer film.
    inner_film = StartedByRunningCommand("film flake.vmn");
  }
  {
    const ScopedScriptLocation playing(inner_film);
    LogFileFault("picture", "flake.pel", FileFault::kNotInProject);
  }
  {
    const ScopedScriptLocation playing(orphan);
    LogFileFault("sound", "wind.ogg", FileFault::kNotInProject);
  }
  EXPECT_EQ(CurrentScriptLocation(), nullptr);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "picture snowflake.pel is not in the project (film weather.vmn, started at scene2.vsb "
                                  "line 14)",
                                  "picture flake.pel is not in the project (film flake.vmn, started at scene2.vsb line 14)",
                                  "sound wind.ogg is not in the project (film saved.vmn)",
                              }));
}

TEST_F(ScriptFaults, AScriptFaultNamesItsOwnPageAndTheCommandThatLedThereAndFailsTheRun) {
  {
    const ScopedScriptLocation jump("start.vsb", 2);
    LogScriptFault("bad.vsb", 9, "\x95\x73\x90\xB3\x82\xC8\x83\x52\x83\x7D\x83\x93\x83\x68");  // 不正なコマンド
    // This repeats the fault above exactly, so it adds no line.
    LogScriptFault("bad.vsb", 9, "\x95\x73\x90\xB3\x82\xC8\x83\x52\x83\x7D\x83\x93\x83\x68");
    // A line of 0 shows only the page name, and no reached-from part appears for it here.
    LogScriptFault("start.vsb", 0, "Stream read error");
  }
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "bad.vsb line 9: 不正なコマンド (reached from start.vsb line 2)",
                                  "start.vsb: Stream read error",
                              }));
  EXPECT_TRUE(ScriptFaultSeen());
  ForgetScriptFaults();
  EXPECT_FALSE(ScriptFaultSeen());
}

}  // namespace
}  // namespace vorn
