/*
 * Drives the scene commands that hold a script page: a timed or conditional wait, an event pause,
 * a layer flip with carried children and a transition, stopping movies and sounds, media replay
 * and menu closing. Each case builds a one-command page with the fixture's writer and lets the
 * harness turn it into a command object, usually at page version 110. It then calls Enter once and
 * Execute step by step. It reads the result through the returned index, the call manager's run
 * flag, the recording scene's log and layers, or the bytes of a saved state. Saved states start
 * with a seven-byte header that a second command then loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/wait_commands.h"
#include "engine/script_text.h"
#include "foundation/errors.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "scene_command_harness.h"

namespace vorn::testing {
namespace {

using fixture::PageCommand;
using fixture::PageWriter;

// Writes the hold, time and event-block expressions in that order; an empty block expression
// leaves events unblocked.
PageCommand Wait(std::string_view hold, std::string_view time, std::string_view block = "") {
  return std::move(PageCommand(7).Expr(hold).Expr(time).Expr(block));
}

// Adds nothing to the harness. The scene, call manager, Declare, One and Exec all come from
// SceneCommandTest.
class WaitCommandTest : public SceneCommandTest {};

// Steps after the entering one until the wait moves on; -1 when it has not within `limit`.
int StepsUntilDone(TComWait& wait, TCallMan& callman, int limit) {
  // Enter runs once. The loop then executes up to limit + 1 times, and step 0 is the entering
  // step's own Execute.
  wait.Enter(callman);
  for (int step = 0; step <= limit; ++step) {
    // The page is fetched again on each step rather than held, so each Execute sees the page the
    // command currently reports.
    TPage* page = wait.Page();
    // Reset on each step, so a 1 can only come from this step's Execute moving the page on to its
    // next command.
    std::int32_t index = 0;
    wait.Execute(callman, page, index);
    if (index == 1) return step;
  }
  return -1;
}

TEST_F(WaitCommandTest, EndsByTimeOrHoldCondition) {
  // The hold expressions name these variables: "yes" keeps the wait holding, "no" ends it on the
  // first step.
  Declare("yes", PT_BOOL).SetAsBool(true);
  Declare("no", PT_BOOL).SetAsBool(false);
  struct Case {
    const char* hold;
    const char* time;
    int steps;  // steps after the entering one; -1: never
  } const cases[] = {
      {"", "1000", 63},   // 16 ms frames: 63 x 16 = 1008 >= 1000, 62 x 16 = 992 short of it
      {"", "16", 1},      // the entering step only consumes the start delay
      {"no", "1000", 0},  // a hold that yields false ends at once, time or not
      {"yes", "32", 2},   // a true hold waits for the time
      {"yes", "0", -1},   // a true hold without time holds
      {"", "", -1},       // neither: never ends by itself
      {"", "-5", 1},      // a negative time is not 0: counted down like any other
  };
  // Each case gets its own file name built from its hold and time, so every case reads a page of
  // its own. The limit of 200 steps lies well above the 63 the longest ending case needs.
  for (const Case& c : cases) {
    auto* wait = One<TComWait>(Wait(c.hold, c.time), 110, std::string("w") + c.hold + c.time + ".vsb");
    EXPECT_EQ(StepsUntilDone(*wait, callman, 200), c.steps) << c.hold << " " << c.time;
  }
}

TEST_F(WaitCommandTest, EveryHoldingStepEndsTheFramesScriptStep) {
  auto* wait = One<TComWait>(Wait("", "100"));
  wait->Enter(callman);
  for (int step = 0; step < 3; ++step) {
    // Set before each step, so the check below sees this step's Execute clearing the flag and not
    // one from an earlier step.
    callman.SetRunFlag(true);
    EXPECT_EQ(Exec(*wait), 0);
    EXPECT_FALSE(callman.RunFlag()) << step;
  }
  // Of the three steps, the first only uses up the start delay and the other two count 16 ms each:
  // 100 - 2 x 16 = 68 left.
  EXPECT_EQ(wait->TimeLeft(), 100 - 2 * 16);
}

TEST_F(WaitCommandTest, CountsOneFrameTimePerFrameUnderTheInterpreter) {
  PageWriter writer;
  // The second command gives the page somewhere to go, so Index leaving 0 marks the moment the
  // wait moves on.
  writer.Add(Wait("", "1000")).Add(PageCommand(46));
  files.files["main.vsb"] = writer.Bytes();
  callman.Call("main.vsb");
  int frames = 0;
  // One Run is one frame. The cap of 500 ends the loop even if the wait never finishes.
  while (callman.Index() == 0 && frames < 500) {
    callman.Run();
    ++frames;
  }
  // Frame 1 enters and uses the start delay; frames 2..64 count 63 x 16 ms.
  EXPECT_EQ(frames, 64);
}

TEST_F(WaitCommandTest, FlagsAndEventBlockByPageVersion) {
  // At version 110 the third expression is read, and "1" makes the wait block events while it
  // holds.
  auto* blocking = One<TComWait>(Wait("", "5", "1"), 110, "b110.vsb");
  blocking->Enter(callman);
  EXPECT_TRUE(blocking->BlocksEvents());
  EXPECT_TRUE(blocking->IsWaiting());
  // Pages up to 106 store no event-block expression.
  auto* old = One<TComWait>(std::move(PageCommand(7).Expr("").Expr("5")), 106, "b106.vsb");
  old->Enter(callman);
  EXPECT_FALSE(old->BlocksEvents());
}

// After two steps of a 500 ms wait, 484 ms are left: the start delay took the first step and 16 ms
// went in the second.
TEST_F(WaitCommandTest, StateRoundTripOldStateAndShortState) {
  auto* wait = One<TComWait>(Wait("", "500", "1"));
  wait->Enter(callman);
  Exec(*wait);
  Exec(*wait);
  std::unique_ptr<TMemoryStream> state;
  wait->SaveState(state);
  ASSERT_NE(state, nullptr);
  // Header, then 484 as four little-endian bytes (0x01E4), a start delay of 0 in four bytes, and
  // one byte for the event block.
  const std::vector<std::uint8_t> expected = {'v', 'o', 'r', 'n', '1', '0', '0', 0xE4, 0x01, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(state->Memory(), state->Memory() + state->Size()), expected);

  // A different page with another time shows the loaded state replacing what the page set, not
  // adding to it.
  auto* other = One<TComWait>(Wait("", "7"), 110, "other.vsb");
  state->SetPosition(0);
  other->LoadState(*state);
  EXPECT_EQ(other->TimeLeft(), 484);
  EXPECT_EQ(other->StartDelay(), 0);
  EXPECT_TRUE(other->BlocksEvents());

  // Without the header: version 0, no event-block byte.
  auto* fresh = One<TComWait>(Wait("", "7"), 110, "fresh.vsb");
  // Version 0 layout: time left 16 and start delay 1, four bytes each, and no event-block byte, so
  // blocking reads as false.
  TMemoryStream old_state(std::vector<std::uint8_t>{0x10, 0, 0, 0, 1, 0, 0, 0});
  fresh->LoadState(old_state);
  EXPECT_EQ(fresh->TimeLeft(), 16);
  EXPECT_EQ(fresh->StartDelay(), 1);
  EXPECT_FALSE(fresh->BlocksEvents());
  // A header whose version is no number is version 0 as well.
  TMemoryStream odd(std::vector<std::uint8_t>{'v', 'o', 'r', 'n', '1', 'x', '0', 3, 0, 0, 0, 0, 0, 0, 0});
  fresh->LoadState(odd);
  EXPECT_EQ(fresh->TimeLeft(), 3);

  // The header is followed by only two bytes of the four-byte time, so the read fails.
  TMemoryStream short_state(std::vector<std::uint8_t>{'v', 'o', 'r', 'n', '1', '0', '0', 1, 0});
  EXPECT_THROW(fresh->LoadState(short_state), EReadError);
  // The failed load leaves the time of 3 from the previous load in place.
  EXPECT_EQ(fresh->TimeLeft(), 3);
}

TEST_F(WaitCommandTest, DoEventMovesOnAndEndsTheStep) {
  // The same page command that follows the wait in the interpreter case above.
  auto* command = One<TComDoEvent>(PageCommand(46));
  EXPECT_FALSE(command->GetRunFlag());
  EXPECT_TRUE(command->IsWaiting());
  // Executed at index 3 it hands back 4: the page moves on by one command.
  EXPECT_EQ(Exec(*command, 3), 4);
}

// --- Flip ---

// kind, duration, reverse, carry mode, carry names, clear-old, parameter 0, parameter 1, text, event block.
PageCommand Flip(std::string_view kind, std::string_view duration, std::string_view carry_mode,
                 const std::vector<std::string>& names, std::string_view clear_old = "",
                 std::string_view p0 = "", std::string_view p1 = "", std::string_view text = "",
                 std::string_view block = "", std::string_view reverse = "") {
  // The arguments come in the order the tests find handy, but the page stores them as kind,
  // duration, reverse, carry mode, name count, names, clear-old, the two parameters, text and
  // block. The count is a plain integer, so the reader knows how many name expressions follow.
  PageCommand command(13);
  command.Expr(kind).Expr(duration).Expr(reverse).Expr(carry_mode).Int(static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) command.Expr(name);
  command.Expr(clear_old).Expr(p0).Expr(p1).Expr(text).Expr(block);
  return command;
}

class FlipCommandTest : public SceneCommandTest {};

// The kind expression's value is masked to its low byte, and a masked value above 38 selects kind
// 0. A duration that is zero, negative or empty becomes 1.
TEST_F(FlipCommandTest, KindIsTheLowByteAndAbove38IsNone) {
  struct Case {
    const char* kind;
    const char* duration;
    std::string switched;
  } const cases[] = {
      {"5", "200", "switch 0 kind 5 forced at 0 for 200"},
      {"38", "200", "switch 0 kind 38 forced at 0 for 200"},
      {"39", "200", "switch 0 kind 0 forced at 0 for 200"},
      {"300", "200", "switch 0 kind 0 forced at 0 for 200"},  // 300 & 255 = 44
      {"261", "200", "switch 0 kind 5 forced at 0 for 200"},  // 261 & 255 = 5
      {"", "200", "switch 0 kind 0 forced at 0 for 200"},
      {"5", "0", "switch 0 kind 5 forced at 0 for 1"},
      {"5", "-7", "switch 0 kind 5 forced at 0 for 1"},
      {"5", "", "switch 0 kind 5 forced at 0 for 1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each case its own page file, and the log is cleared before Enter so only
    // this flip's switch remains.
    auto* flip = One<TComFlip>(Flip(c.kind, c.duration, "", {}), 110, "k" + std::to_string(n++) + ".vsb");
    scene.log.clear();
    flip->Enter(callman);
    // Without carry names and with no frozen picture to paint, Enter logs exactly one switch.
    ASSERT_EQ(scene.log.size(), 1u) << c.kind;
    EXPECT_EQ(scene.log[0], c.switched) << c.kind << " " << c.duration;
  }
}

TEST_F(FlipCommandTest, CarriesTheNamedLinesWithAndWithoutTransition) {
  // The carry-name text holds two lines, "a" and "b". "ab" shares their letters but matches
  // neither whole, so it stays.
  Declare("names", PT_STR).SetAsString("a\r\nb");
  // Durations 300 and 0 run the same carry, with a transition and without one.
  for (const char* duration : {"300", "0"}) {
    scene.objects.clear();
    scene.current_layer = 0;
    scene.Add("a");
    scene.Add("b");
    scene.Add("c");
    scene.Add("ab");
    auto* flip = One<TComFlip>(Flip("3", duration, "1", {"names"}), 110, std::string("carry") + duration + ".vsb");
    scene.log.clear();
    flip->Enter(callman);
    EXPECT_EQ(scene.ChildNames(scene.layers[1]), (std::vector<std::string>{"a", "b"})) << duration;
    const bool transition = std::string(duration) == "300";
    std::vector<std::string> left = {"c", "ab"};
    // Only with a transition is the frozen picture left as a further child on layer 0, after the
    // children that were not carried.
    if (transition) left.push_back("\x01\x01");
    EXPECT_EQ(scene.ChildNames(scene.layers[0]), left) << duration;
    EXPECT_EQ(flip->Phase(), transition ? TComFlip::kEntered : TComFlip::kNoTransition);
    EXPECT_EQ(flip->IsWaiting(), transition);
    if (transition) {
      // With a transition the old layer is painted and copied into the frozen picture before the
      // switch that starts the transition.
      EXPECT_EQ(scene.log, (std::vector<std::string>{"paint", "copy", "switch 0 kind 3 forced at 0 for 300"}));
    } else {
      EXPECT_TRUE(scene.log.empty());
    }
  }
}

// Each line of the carry-name texts names the children of exactly that name, byte for byte; a
// child is carried when some line names it (mode 1) or none does (mode 0), whatever the lines'
// order, repeats or empty lines. The expected children follow from comparing every child with
// every line.
TEST_F(FlipCommandTest, CarriesTheChildrenTheLinesNameByteForByte) {
  // Includes a duplicate "b", a child with an empty name, names that differ only in case or by a
  // trailing space, and two non-ASCII byte strings. The rule is then checked on every kind of
  // name.
  const std::vector<std::string> children = {"a", "b", "A", "ab", "a ", "", "b", "\x82\xa0", "\x82\xa1", "x"};
  struct Case {
    std::vector<std::string> texts;
    const char* mode;
  } const cases[] = {
      {{"a\r\nb"}, "1"},
      {{"a\r\n"}, "1"},               // a break at the end opens no empty line
      {{"\r\n\r\na"}, "1"},          // empty lines name the child without a name
      {{"\n"}, "1"},
      {{""}, "1"},                     // an empty text has no line at all
      {{"A\nB"}, "1"},                // case counts: "A" but no "a", no "B"
      {{"a \rx\n\nq"}, "1"},          // CR alone ends a line; "q" names no child
      {{"b\nb\nb", "b", "a\n\x82\xa0"}, "1"},  // repeats, and lines spread over several texts
      {{"ab\r\r\n"}, "1"},            // CR, then CR LF: one empty line between
      {{"a\r\nb"}, "0"},
      {{"", "\n"}, "0"},
      {{"zz\nyy"}, "0"},
      {{}, "0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> expressions;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      // Variable names carry the case and text number, so no case reuses another case's variable.
      const std::string name = "names" + std::to_string(n) + "_" + std::to_string(i);
      Declare(name, PT_STR).SetAsString(c.texts[i]);
      expressions.push_back(name);
    }
    scene.objects.clear();
    scene.current_layer = 0;
    for (const std::string& child : children) scene.Add(child);
    auto* flip = One<TComFlip>(Flip("0", "0", c.mode, expressions), 110, "names" + std::to_string(n++) + ".vsb");
    flip->Enter(callman);

    std::vector<std::string> carried;
    std::vector<std::string> left;
    for (const std::string& child : children) {
      bool named = false;
      for (const std::string& text : c.texts) {
        // The expected split comes from the engine's own line splitter, so these checks pin down
        // which children are carried for a given set of lines. They do not re-check how lines are
        // split.
        for (const std::string& line : script_text::SplitLines(text)) named = named || line == child;
      }
      (named == (std::string(c.mode) == "1") ? carried : left).push_back(child);
    }
    // Sorted before comparing, because this test checks which children move, not in what order.
    // The next test checks order.
    const auto sorted = [](std::vector<std::string> names) {
      std::sort(names.begin(), names.end());
      return names;
    };
    std::string shown;
    for (const std::string& text : c.texts) shown += "[" + text + "]";
    EXPECT_EQ(sorted(scene.ChildNames(scene.layers[1])), sorted(carried)) << shown << " mode " << c.mode;
    EXPECT_EQ(sorted(scene.ChildNames(scene.layers[0])), sorted(left)) << shown << " mode " << c.mode;
  }
}

// Children that record the order they are carried in.
class TCarriedInOrder : public TRecordingObject {
 public:
  using TRecordingObject::TRecordingObject;
  // Records only moves between parents. The first attach during scene.Add finds no earlier parent
  // and no list, so it is not counted. The push comes before the base call, so the list shows the
  // order in which children left their old parent.
  void SetParentObject(TScriptObject* parent) override {
    if (carried != nullptr && GetParentObject() != nullptr) carried->push_back(this);
    TRecordingObject::SetParentObject(parent);
  }
  // Set after the child is added. Left null, the child records nothing.
  std::vector<const TScriptObject*>* carried = nullptr;
};

// The children named go over last first, whether found by their names or by a walk of the layer
// (an empty line names the unnamed ones): where children tie in the other layer's order, the
// order they come in is the order they keep.
TEST_F(FlipCommandTest, CarriedChildrenGoOverLastFirst) {
  struct Case {
    const char* lines;
    const char* mode;
    std::vector<int> carried;
  } const cases[] = {
      {"b\nd\na\nb\nb", "1", {5, 3, 1, 0}},
      {"b\n\nd", "1", {5, 4, 3, 1}},
      {"zz", "1", {}},
      {"b\nd", "0", {6, 4, 2, 0}},
  };
  const std::vector<std::string> children = {"a", "b", "c", "b", "", "d", "x"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string name = "order" + std::to_string(n);
    Declare(name, PT_STR).SetAsString(c.lines);
    scene.objects.clear();
    scene.current_layer = 0;
    std::vector<const TScriptObject*> made;
    std::vector<const TScriptObject*> carried;
    for (const std::string& child : children) {
      auto& added = scene.Add<TCarriedInOrder>(child);
      added.carried = &carried;
      made.push_back(&added);
    }
    auto* flip = One<TComFlip>(Flip("0", "0", c.mode, {name}), 110, name + ".vsb");
    ++n;
    flip->Enter(callman);
    std::vector<const TScriptObject*> expected;
    // Maps the case's indices to the objects made for this case, since names alone cannot tell the
    // two "b" children apart.
    for (const int index : c.carried) expected.push_back(made[static_cast<std::size_t>(index)]);
    EXPECT_EQ(carried, expected);
  }
}

TEST_F(FlipCommandTest, FrozenPictureAndCarryModeZero) {
  scene.Add("keep");
  scene.Add("move");
  // The name expression is a quoted literal here, not a variable. Mode 0 then carries everything
  // except "keep".
  auto* flip = One<TComFlip>(Flip("0", "100", "0", {"\"keep\""}));
  flip->Enter(callman);
  EXPECT_EQ(scene.ChildNames(scene.layers[1]), (std::vector<std::string>{"move"}));
  TScriptObject* frozen = scene.FindComponent("\x01\x01");
  ASSERT_NE(frozen, nullptr);
  // The frozen picture is 640 x 480 in this scene, ignores the mouse and stays on the old layer 0.
  EXPECT_EQ(frozen->GetWidth(), 640);
  EXPECT_EQ(frozen->GetHeight(), 480);
  EXPECT_EQ(frozen->GetIgnoreMouse(), 1);
  EXPECT_EQ(frozen->GetParentObject(), &scene.layers[0]);
}

TEST_F(FlipCommandTest, OtherCarryModesMoveNothing) {
  scene.Add("a");
  // With carry mode 2 nothing moves, even though "a" is named.
  auto* flip = One<TComFlip>(Flip("0", "0", "2", {"\"a\""}));
  flip->Enter(callman);
  EXPECT_EQ(scene.ChildNames(scene.layers[0]), (std::vector<std::string>{"a"}));
}

TEST_F(FlipCommandTest, TransitionGetsOnlyTheParametersThatYieldResults) {
  // Parameter 0 is "11", parameter 1 is empty and the text is the literal "mask". The empty
  // parameter yields no result, so it is never passed to the transition.
  auto* flip = One<TComFlip>(Flip("7", "100", "", {}, "", "11", "", "\"mask\""));
  flip->Enter(callman);
  ASSERT_NE(scene.running, nullptr);
  // Only the two parameters that yielded results are logged, each before the transition starts.
  EXPECT_EQ(scene.running->log, (std::vector<std::string>{"param0=11", "text=mask", "start"}));
}

TEST_F(FlipCommandTest, StepsThroughThePhasesOnTheGameClock) {
  // The old picture is layer 0, inactive once the flip is over.
  scene.Add("old");
  // Added as a cabinet. It is missing from the deletes at the end of this flip, unlike in the
  // Finish case below.
  scene.Add("box", nullptr, TRecordingScene::kCabinet);
  // Clear-old is "1", so the old layer's children are deleted once the flip completes.
  auto* flip = One<TComFlip>(Flip("4", "300", "", {}, "1"));
  flip->Enter(callman);
  // After Enter, the first step arms the transition and the second starts it running. Both stay on
  // the command.
  EXPECT_EQ(Exec(*flip), 0);
  EXPECT_EQ(flip->Phase(), TComFlip::kArmed);
  EXPECT_EQ(Exec(*flip), 0);
  EXPECT_EQ(flip->Phase(), TComFlip::kRunning);
  // The elapsed time handed to the transition is the game clock's advance since the running phase
  // began.
  GameClock += 120;
  scene.log.clear();
  callman.SetRunFlag(true);
  EXPECT_EQ(Exec(*flip), 0);
  EXPECT_EQ(scene.log, (std::vector<std::string>{"elapsed 120"}));
  // Staying ends the frame's script step: the clock only moves between frames.
  EXPECT_FALSE(callman.RunFlag());
  GameClock += 180;
  scene.log.clear();
  // At 120 + 180 = 300 ms the duration is reached. The flip switches to layer 1 at once, deletes
  // the old picture and moves on.
  EXPECT_EQ(Exec(*flip), 1);
  EXPECT_EQ(scene.log, (std::vector<std::string>{"switch 1 kind 0 forced at 0 for 0", "delete old"}));
  EXPECT_EQ(scene.current_layer, 1);
}

TEST_F(FlipCommandTest, ElapsedTimeSurvivesTheClockWrapping) {
  // Starts 16 below the largest positive 32-bit value, so the 0x20 advance carries the clock past
  // it.
  GameClock = 0x7FFFFFF0;
  auto* flip = One<TComFlip>(Flip("4", "300", "", {}));
  flip->Enter(callman);
  Exec(*flip);
  Exec(*flip);
  AdvanceGameClock(0x20);
  scene.log.clear();
  EXPECT_EQ(Exec(*flip), 0);
  // Elapsed is taken as a difference of clock values, so the wrap still gives 32.
  EXPECT_EQ(scene.log, (std::vector<std::string>{"elapsed 32"}));
}

TEST_F(FlipCommandTest, FinishSwitchesAtOnceAndClearsCabinetsToo) {
  scene.Add("a");
  scene.Add("box", nullptr, TRecordingScene::kCabinet);
  auto* flip = One<TComFlip>(Flip("4", "300", "0", {}, "1"));
  flip->Enter(callman);
  // Carry mode 0 without names moved both to layer 1; the frozen picture stays on layer 0.
  scene.log.clear();
  // Finish ends the transition without waiting for the clock: it switches at once and also deletes
  // cabinets on the old layer.
  flip->Finish();
  EXPECT_EQ(scene.log, (std::vector<std::string>{"switch 1 kind 0 forced at 0 for 0", "delete \x01\x01",
                                                 "delete \x01\x01"}));
  EXPECT_EQ(scene.current_layer, 1);
}

TEST_F(FlipCommandTest, StateKeepsEventBlockAndClearOld) {
  // Clear-old "1" and event block "1"; duration 0 means no transition runs.
  auto* flip = One<TComFlip>(Flip("0", "0", "", {}, "1", "", "", "", "1"));
  flip->Enter(callman);
  EXPECT_TRUE(flip->BlocksEvents());
  std::unique_ptr<TMemoryStream> state;
  flip->SaveState(state);
  // After the header come one byte each for event block and clear-old.
  const std::vector<std::uint8_t> expected = {'v', 'o', 'r', 'n', '1', '0', '0', 1, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(state->Memory(), state->Memory() + state->Size()), expected);
  auto* other = One<TComFlip>(Flip("0", "0", "", {}), 110, "other.vsb");
  state->SetPosition(0);
  other->LoadState(*state);
  EXPECT_TRUE(other->BlocksEvents());
  EXPECT_TRUE(other->ClearOld());
}

TEST_F(FlipCommandTest, CarryNameCountIsCheckedBeforeAnythingIsRead) {
  // A negative count and a count far larger than the page holds are both rejected with EReadError
  // when the page loads.
  for (std::int32_t count : {-1, 1000000}) {
    PageWriter writer;
    PageCommand command(13);
    // Only one expression follows the count, so no name is read with the bad count before the
    // check.
    command.Expr("").Expr("").Expr("").Expr("").Int(count).Expr("");
    writer.Add(std::move(command));
    files.files["bad.vsb"] = writer.Bytes();
    EXPECT_THROW(callman.GetPage("bad.vsb", false), EReadError) << count;
  }
}

// --- MovieStop, MediaPlay, MenuClose ---

PageCommand MovieStop(std::string_view name, std::string_view fade, std::string_view wait, std::string_view block = "") {
  // Name, fade time, wait and event-block expressions, in the order the page stores them.
  return std::move(PageCommand(21).Expr(name).Expr(fade).Expr(wait).Expr(block));
}

class MediaCommandTest : public SceneCommandTest {};

TEST_F(MediaCommandTest, MovieStopFadesOnlyWhatPlaysFromAFileOrCd) {
  // Only this file exists, so "gone.ogg" names a missing source.
  files.files["bgm.ogg"] = {};
  struct Case {
    const char* source;
    std::int32_t play_state;
    bool target;
  } const cases[] = {
      {"bgm.ogg", LP_PLAY, true},       {"bgm.ogg", LP_PLAYFADE, true}, {"bgm.ogg", LP_STOP, false},
      {"gone.ogg", LP_PLAY, false},     {"CD_03", LP_PLAY, true},       {"cd_03", LP_PLAY, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    scene.objects.clear();
    TRecordingObject& sound = scene.Add("snd");
    // Slot 2 of the recording object's strings is where the command looks for the source.
    sound.strings[2] = c.source;
    sound.play_state = c.play_state;
    auto* stop = One<TComMovieStop>(MovieStop("\"snd\"", "800", "1"), 110, "m" + std::to_string(n++) + ".vsb");
    stop->Enter(callman);
    EXPECT_EQ(stop->Target() != nullptr, c.target) << c.source << " " << c.play_state;
    if (c.target) {
      // The fade time of 800 becomes the object's delay, and its state goes to fading out.
      EXPECT_EQ(sound.GetDelay(), 800);
      EXPECT_EQ(sound.play_state, LP_STOPFADE);
      // The command holds while the faded object is still in the scene and moves on once it is
      // removed.
      EXPECT_EQ(Exec(*stop), 0);
      scene.Remove(&sound);
      EXPECT_EQ(Exec(*stop), 1);
    } else {
      EXPECT_EQ(sound.play_state, c.play_state);
      EXPECT_EQ(Exec(*stop), 1);
    }
  }
}

TEST_F(MediaCommandTest, MovieStopWithoutFadeStopsAndDeletesAtOnce) {
  TRecordingObject& movie = scene.Add("mov");
  movie.play_state = LP_PLAY;
  // A fade of 0 stops the movie and deletes it during Enter, so no target is kept and the first
  // step moves on.
  auto* stop = One<TComMovieStop>(MovieStop("\"mov\"", "0", "1"));
  stop->Enter(callman);
  EXPECT_EQ(movie.play_state, LP_STOP);
  EXPECT_TRUE(scene.IsDeleted(&movie));
  EXPECT_EQ(stop->Target(), nullptr);
  EXPECT_EQ(Exec(*stop), 1);
}

TEST_F(MediaCommandTest, MovieStopStateLooksTheNameUpAgain) {
  files.files["v.avi"] = {};
  TRecordingObject& movie = scene.Add("mov");
  movie.strings[2] = "v.avi";
  movie.play_state = LP_PLAY;
  auto* stop = One<TComMovieStop>(MovieStop("\"mov\"", "100", "1", "1"));
  stop->Enter(callman);
  std::unique_ptr<TMemoryStream> state;
  stop->SaveState(state);
  // After the header come the target's name as a four-byte length (3) and its bytes, then one byte
  // for each of the two flag expressions.
  const std::vector<std::uint8_t> expected = {'v', 'o', 'r', 'n', '1', '0', '0', 3, 0, 0, 0, 'm', 'o', 'v', 1, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(state->Memory(), state->Memory() + state->Size()), expected);

  // Empty expressions on this page show the flags and target coming from the loaded state.
  auto* other = One<TComMovieStop>(MovieStop("", "", ""), 110, "other.vsb");
  state->SetPosition(0);
  other->LoadState(*state);
  EXPECT_EQ(other->Target(), &movie);
  EXPECT_TRUE(other->IsWaiting());
  EXPECT_TRUE(other->BlocksEvents());
  // Loaded again with the scene emptied, the name finds nothing. The target is null and the first
  // step moves on.
  scene.objects.clear();
  state->SetPosition(0);
  other->LoadState(*state);
  EXPECT_EQ(other->Target(), nullptr);
  EXPECT_EQ(Exec(*other), 1);
}

TEST_F(MediaCommandTest, MediaPlayAndMenuClose) {
  scene.Add("snd");
  TRecordingObject& menu = scene.Add("menu");
  // A literal name as the only expression. The command acts once and moves on, logging a replay of
  // the named object.
  auto* play = One<TComMediaPlay>(std::move(PageCommand(55).Expr("\"snd\"")), 110, "p.vsb");
  EXPECT_EQ(Exec(*play), 1);
  EXPECT_EQ(scene.log, (std::vector<std::string>{"replay snd"}));
  auto* close = One<TComMenuClose>(std::move(PageCommand(26).Expr("\"menu\"")), 110, "c.vsb");
  EXPECT_EQ(Exec(*close), 1);
  EXPECT_EQ(menu.play_state, LP_STOPFADE);
}

TEST_F(MediaCommandTest, MenuCloseWithAnEmptyNameClosesTheCurrentLayer) {
  scene.current_layer = 1;
  // An empty literal name targets the current layer, here 1, and leaves layer 0 alone.
  auto* close = One<TComMenuClose>(std::move(PageCommand(26).Expr("\"\"")), 110, "e.vsb");
  EXPECT_EQ(Exec(*close), 1);
  EXPECT_EQ(scene.layers[1].play_state, LP_STOPFADE);
  EXPECT_NE(scene.layers[0].play_state, LP_STOPFADE);
}

}  // namespace
}  // namespace vorn::testing
