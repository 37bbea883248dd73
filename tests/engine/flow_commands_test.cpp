// Control flow, calls and the scene-free variable commands, run as small pages of a headless
// project and checked by the lines reached and the variables left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/commands/flow_commands.h"
#include "engine/engine_values.h"
#include "engine/script_page.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/project_writer.h"
#include "foundation/script_faults.h"
#include "foundation/system_texts.h"
#include "support/engine_fixture.h"

namespace vorn {
namespace {

namespace flow = fixture::flow;
using fixture::PageCommand;
using fixture::PageWriter;
using fixture::ProjectGlobal;
using fixture::ProjectWriter;

// Builds a page writer with the given result type and moves each command into it in order, so a
// command's index in the vector is its index on the page.
PageWriter Page(std::vector<PageCommand> commands, std::uint8_t result_type = 1) {
  PageWriter page(110, result_type);
  for (auto& command : commands) page.Add(std::move(command));
  return page;
}

// Declares every global the cases read or write: eleven integers starting at 0 and two empty
// strings, so each case starts from the same zeroed state.
ProjectWriter TestProject() {
  ProjectWriter project(110);
  for (const char* name : {"hit", "after", "count", "sum", "i", "r", "x", "y", "z", "n", "w"}) {
    project.globals.push_back(ProjectGlobal::Int(name, 0));
  }
  project.globals.push_back(ProjectGlobal::Str("a1", ""));
  project.globals.push_back(ProjectGlobal::Str("a2", ""));
  return project;
}

// One table-driven scenario: the pages to install, the lines expected in the order they are
// reached, and the integer and string globals to check after the run.
struct FlowCase {
  std::string name;
  std::map<std::string, PageWriter> pages;  // "start.vsb" runs first
  // An empty list means the order of lines is not checked; the loop cases leave it empty and check
  // only the variables.
  std::vector<int> lines;                   // lines reached, in order
  std::map<std::string, std::int32_t> ints;
  // Defaults to empty so that cases without string checks can leave it out of their initializers.
  std::map<std::string, std::string> strs = {};
};

// One line number per command: the line of command k is 10 * (page number) + k.
std::vector<FlowCase> Cases() {
  std::vector<FlowCase> cases;
  cases.push_back({"IfFalseWithoutBranchesContinuesAtTheIfsLevel",
                   {{"start.vsb", Page({flow::If("0", 0, 1), flow::Calc("hit = 1", 1, 2), flow::Calc("hit = 2", 2, 3),
                                        flow::Calc("after = 1", 0, 4)})}},
                   {1, 4},
                   {{"hit", 0}, {"after", 1}}});
  cases.push_back({"ChainInsideABlockEndsAtALowerLevel",
                   {{"start.vsb", Page({flow::If("1", 0, 1), flow::If("0", 1, 2), flow::Calc("hit = 1", 2, 3),
                                        flow::Calc("after = 1", 0, 4), flow::Else(1, 5), flow::Calc("hit = 2", 2, 6)})}},
                   {1, 2, 4, 5},
                   {{"hit", 0}, {"after", 1}}});
  // Only the If's line and the Else block's lines appear: the false Elseif and the Else header are
  // resolved as part of the chain without being reached as lines of their own.
  cases.push_back({"IfFalseElseifFalseRunsTheElse",
                   {{"start.vsb", Page({flow::If("0", 0, 1), flow::Calc("hit = 1", 1, 2), flow::Elseif("0", 0, 3),
                                        flow::Calc("hit = 2", 1, 4), flow::Else(0, 5), flow::Calc("hit = 3", 1, 6),
                                        flow::Calc("after = 1", 0, 7)})}},
                   {1, 6, 7},
                   {{"hit", 3}, {"after", 1}}});
  cases.push_back({"ElseifTakenWhenTrue",
                   {{"start.vsb", Page({flow::If("0", 0, 1), flow::Calc("hit = 1", 1, 2), flow::Elseif("1", 0, 3),
                                        flow::Calc("hit = 2", 1, 4), flow::Else(0, 5), flow::Calc("hit = 3", 1, 6),
                                        flow::Calc("after = 1", 0, 7)})}},
                   {1, 4, 5, 7},
                   {{"hit", 2}, {"after", 1}}});
  // The Elseif's condition counts its evaluations; it must never run.
  cases.push_back({"IfTrueBlockEndsAndTheRestOfTheChainIsPassedOver",
                   {{"start.vsb", Page({flow::If("1", 0, 1), flow::Calc("hit = 1", 1, 2),
                                        flow::Elseif("count = count + 1", 0, 3), flow::Calc("hit = 2", 1, 4),
                                        flow::Else(0, 5), flow::Calc("hit = 3", 1, 6), flow::Calc("after = 1", 0, 7)})}},
                   {1, 2, 3, 5, 7},
                   {{"hit", 1}, {"count", 0}, {"after", 1}}});
  cases.push_back({"CommentAtTheIfsLevelEndsTheChain",
                   {{"start.vsb", Page({flow::If("0", 0, 1), flow::Calc("hit = 1", 1, 2), flow::Comment("c", 0, 3),
                                        flow::Else(0, 4), flow::Calc("hit = 2", 1, 5), flow::Calc("after = 1", 0, 6)})}},
                   {1, 3, 4, 6},
                   {{"hit", 0}, {"after", 1}}});
  // The While's stored 4 is the index of the command after the WhileLoop, and the WhileLoop's 1
  // points back at the While. Here i runs from 1 to 10, so sum = 55 and the loop leaves i at 11.
  cases.push_back({"WhileSumsOneToTen",
                   {{"start.vsb", Page({flow::WhileInit("i = 1", 0, 1), flow::While("i <= 10", 4, 0, 2),
                                        flow::Calc("sum = sum + i", 1, 3), flow::WhileLoop("i = i + 1", 1, 0, 4),
                                        flow::Calc("after = 1", 0, 5)})}},
                   {},
                   {{"sum", 55}, {"i", 11}, {"after", 1}}});
  // Break jumps to index 7 (the level-0 Calc) and Continue to index 6 (the WhileLoop). With i
  // counting 1, 2, …, even values are skipped and the loop breaks on 7 before adding it, so sum =
  // 1 + 3 + 5 = 9 and i = 7.
  cases.push_back({"ContinueAndBreakInsideTheLoop",
                   {{"start.vsb", Page({flow::WhileInit("i = 0", 0, 1), flow::While("i < 10", 7, 0, 2),
                                        flow::Calc("i = i + 1", 1, 3), flow::Break("i == 7", 7, 1, 4),
                                        flow::Continue("i % 2 == 0", 6, 1, 5), flow::Calc("sum = sum + i", 1, 6),
                                        flow::WhileLoop("", 1, 0, 7), flow::Calc("after = 1", 0, 8)})}},
                   {},
                   {{"sum", 9}, {"i", 7}, {"after", 1}}});
  // A stored target of -1 finishes the page at once, so the following Calc never runs.
  cases.push_back({"BreakToMinusOneEndsThePage",
                   {{"start.vsb", Page({flow::Break("1", -1, 0, 1), flow::Calc("hit = 1", 0, 2)})}},
                   {1},
                   {{"hit", 0}}});
  // A target beyond the last command also finishes the page instead of failing.
  cases.push_back({"StoredTargetsPastTheEndFinishThePage",
                   {{"start.vsb", Page({flow::Continue("1", 1000, 0, 1), flow::Calc("hit = 1", 0, 2)})}},
                   {1},
                   {{"hit", 0}}});
  cases.push_back({"ExitWithFalseConditionGoesOn",
                   {{"start.vsb", Page({flow::Exit("0", 0, 1), flow::Calc("hit = 1", 0, 2), flow::Exit("1", 0, 3),
                                        flow::Calc("hit = 2", 0, 4)})}},
                   {1, 2, 3},
                   {{"hit", 1}}});
  cases.push_back({"CallStartsAtTheStoredIndex",
                   {{"start.vsb", Page({flow::Call("sub.vsb", 1, "", {}, "1", 0, 1), flow::Calc("after = 1", 0, 2)})},
                    {"sub.vsb", Page({flow::Calc("hit = 1", 0, 11), flow::Calc("w = 1", 0, 12)})}},
                   {1, 12, 2},
                   {{"hit", 0}, {"w", 1}, {"after", 1}}});
  cases.push_back({"ExitInACalledPageReturnsToTheCaller",
                   {{"start.vsb", Page({flow::Call("sub.vsb", 0, "", {}, "1", 0, 1), flow::Calc("after = 1", 0, 2)})},
                    {"sub.vsb", Page({flow::Exit("1", 0, 11), flow::Calc("hit = 1", 0, 12)})}},
                   {1, 11, 2},
                   {{"hit", 0}, {"after", 1}}});
  // The called page's local x = 5 is what y reads inside it. After the return, z reads the global
  // x, which is still 7.
  cases.push_back({"LocalOfTheCalledPageHidesTheGlobalOnlyThere",
                   {{"start.vsb", Page({flow::Calc("x = 7", 0, 1), flow::Call("sub.vsb", 0, "", {}, "1", 0, 2),
                                        flow::Calc("z = x", 0, 3)})},
                    {"sub.vsb", Page({flow::VarNew("x", 1, "5", 2, 0, 11), flow::Calc("y = x", 0, 12)})}},
                   {1, 2, 11, 12, 3},
                   {{"y", 5}, {"z", 7}, {"x", 7}}});
  cases.push_back({"JumpContinuesAtTheStoredIndexOfTheOtherPage",
                   {{"start.vsb", Page({flow::Jump("other.vsb", 1, "1", 0, 1), flow::Calc("hit = 1", 0, 2)})},
                    {"other.vsb", Page({flow::Calc("w = 1", 0, 11), flow::Calc("after = 1", 0, 12)})}},
                   {1, 12},
                   {{"hit", 0}, {"w", 0}, {"after", 1}}});
  // A jump target the project does not hold is passed over without a box, and the next command
  // runs.
  cases.push_back({"JumpToAMissingPageGoesOn",
                   {{"start.vsb", Page({flow::Jump("nowhere.vsb", 0, "1", 0, 1), flow::Calc("hit = 1", 0, 2)})}},
                   {1, 2},
                   {{"hit", 1}}});
  // With a false condition the Jump is not taken, so other.vsb never runs and w stays 0.
  cases.push_back({"JumpWithFalseConditionGoesOn",
                   {{"start.vsb", Page({flow::Jump("other.vsb", 0, "0", 0, 1), flow::Calc("hit = 1", 0, 2)})},
                    {"other.vsb", Page({flow::Calc("w = 1", 0, 11)})}},
                   {1, 2},
                   {{"hit", 1}, {"w", 0}}});
  // Stored skip flag 0: a comment is still never entered.
  cases.push_back({"CommentIsNeverEntered",
                   {{"start.vsb", Page({flow::Comment("note", 0, 1).Header(0, 0, 1, 1), flow::Calc("hit = 1", 0, 2)})}},
                   {1, 2},
                   {{"hit", 1}}});
  return cases;
}


// Cases that read the interpreter through the system variables "@ParamCount", "@ParamStr" and
// "@Result".
std::vector<FlowCase> SystemVariableCases() {
  std::vector<FlowCase> cases;
  // Arguments: the second has no value, so the third moves up.
  cases.push_back({"CallPassesTheArgumentsThatHaveValues",
                   {{"start.vsb", Page({flow::Call("sub.vsb", 0, "", {"\"one\"", "", "\"three\""}, "1", 0, 1),
                                        flow::Calc("after = 1", 0, 2)})},
                    {"sub.vsb", Page({flow::Calc("n = @ParamCount", 0, 11), flow::Calc("a1 = @ParamStr[0]", 0, 12),
                                      flow::Calc("a2 = @ParamStr[1]", 0, 13)})}},
                   {1, 11, 12, 13, 2},
                   {{"n", 2}, {"after", 1}},
                   {{"a1", "one"}, {"a2", "three"}}});
  // The sub page assigns @Result and keeps running (hit = 1). On return, r holds 42 before the
  // caller's next command reads it.
  cases.push_back({"CallReturnsTheResultIntoTheReturnVariable",
                   {{"start.vsb", Page({flow::Call("sub.vsb", 0, "r", {}, "1", 0, 1), flow::Calc("after = r", 0, 2)})},
                    {"sub.vsb", Page({flow::Calc("@Result = 42", 0, 11), flow::Calc("hit = 1", 0, 12)}, 1)}},
                   {1, 11, 12, 2},
                   {{"r", 42}, {"after", 42}, {"hit", 1}}});
  return cases;
}

// Each case gets its own fixture, so no globals carry over between cases. The ASSERT returns from
// the whole function, skipping any remaining cases, if Start already set StopFlag.
void RunCases(std::vector<FlowCase> cases) {
  for (FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EngineFixture engine(c.name);
    engine.AddProject(TestProject());
    // Pages are added after the project and before Start, which begins with start.vsb.
    for (auto& [name, page] : c.pages) engine.AddPage(name, page);
    engine.Start();
    ASSERT_FALSE(StopFlag);
    engine.RunFrames(20);
    if (!c.lines.empty()) {
      EXPECT_EQ(engine.Lines(), c.lines);
    }
    for (const auto& [name, value] : c.ints) EXPECT_EQ(engine.Int(name), value) << name;
    for (const auto& [name, value] : c.strs) EXPECT_EQ(engine.Str(name), value) << name;
    // An empty call stack and no shown boxes confirm that every call returned and no fault was
    // reported.
    EXPECT_EQ(engine.project()->Interpreter()->Stack().Count(), 0);
    EXPECT_TRUE(engine.host.boxes.shown().empty());
  }
}

TEST(FlowCommands, PagesRunAsTheirStructureSays) { RunCases(Cases()); }

TEST(FlowCommands, CallsSeeArgumentsAndResultThroughSystemVariables) { RunCases(SystemVariableCases()); }

// Runs one page of the test project; the fixture stays for inspection.
struct OnePage {
  // Installs start.vsb, then any extra pages, then calls Start, but runs no frames; each test
  // chooses how many frames to run and inspects the fixture afterwards.
  explicit OnePage(const std::string& name, std::vector<PageCommand> commands,
                   std::map<std::string, PageWriter> more = {})
      : engine(name) {
    engine.AddProject(TestProject());
    engine.AddPage("start.vsb", Page(std::move(commands)));
    for (auto& [page_name, page] : more) engine.AddPage(page_name, page);
    engine.Start();
  }
  testing::EngineFixture engine;
};

// Each command is stored with run flag 0 and skip flag 0. The checks show that the Else and both
// While helpers turn the run flag on, the comment turns skip on, and code 0 keeps what was stored.
TEST(FlowCommands, FlagOverridesOfTheClassTree) {
  PageWriter writer(110);
  // Stored run flags 0 and skip flags 0 everywhere; the classes decide.
  for (std::uint8_t code : {0, 1, 2, 27, 32, 33}) {
    PageCommand command(code);
    command.Header(0, 0, 0, 1);
    // Each code gets the fields it is read with: the comment a string, the Else none, the others
    // an expression, and code 33 an extra integer. A count of 6 shows the page was read through to
    // its end.
    if (code == 27) {
      command.Str("c");
    } else if (code != 2) {
      command.Expr("");
      if (code == 33) command.Int(0);
    }
    writer.Add(std::move(command));
  }
  TPage page;
  page.LoadFromBytes("flags.vsb", writer.Bytes());
  ASSERT_EQ(page.Count(), 6);
  EXPECT_EQ(page.GetCommand(0)->GetCode(), 0);
  EXPECT_FALSE(page.GetCommand(0)->GetRunFlag());
  EXPECT_EQ(page.GetCommand(1)->GetCode(), 1);
  // The Elseif class derives from TComIf, and the WhileLoop class derives from both TComRuntime
  // and TComWhileInit, as the casts check.
  EXPECT_NE(dynamic_cast<TComElseif*>(page.GetCommand(1)), nullptr);
  EXPECT_NE(dynamic_cast<TComIf*>(page.GetCommand(1)), nullptr);
  EXPECT_TRUE(page.GetCommand(2)->GetRunFlag());   // Else
  EXPECT_FALSE(page.GetCommand(3)->GetRunFlag());  // Comment
  EXPECT_TRUE(page.GetCommand(3)->GetSkip());
  EXPECT_TRUE(page.GetCommand(4)->GetRunFlag());  // WhileInit
  EXPECT_TRUE(page.GetCommand(5)->GetRunFlag());  // WhileLoop
  EXPECT_NE(dynamic_cast<TComRuntime*>(page.GetCommand(5)), nullptr);
  EXPECT_NE(dynamic_cast<TComWhileInit*>(page.GetCommand(5)), nullptr);
}

// The second Calc is stored with run flag 0. It still runs, and then it ends the frame, so frame
// one gives hit = 2. Frame two runs the third Calc, passes over the comment and runs the last
// Calc, giving 4.
TEST(FlowCommands, FalseRunFlagEndsTheFramesStep) {
  OnePage run("runflag", {flow::Calc("hit = hit + 1", 0, 1), flow::Calc("hit = hit + 1", 0, 2).Header(0, 0, 0, 2),
                          flow::Calc("hit = hit + 1", 0, 3), flow::Comment("c", 0, 4), flow::Calc("hit = hit + 1", 0, 5)});
  run.engine.RunFrames(1);
  EXPECT_EQ(run.engine.Int("hit"), 2);
  // A comment's false run flag never ends a frame: it is never executed.
  run.engine.RunFrames(1);
  EXPECT_EQ(run.engine.Int("hit"), 4);
}

// The called page holds one command of code 61, and loading it fails. The checks expect no frame
// pushed, the interpreter still on the Call, the argument "1" not kept, the next command never
// run, and the game stopped.
TEST(FlowCommands, CallOfAPageThatCannotLoadLeavesNoFrame) {
  PageWriter bad(110);
  bad.Add(PageCommand(61));
  OnePage run("badcall", {flow::Call("bad.vsb", 0, "r", {"1"}, "1", 0, 1), flow::Calc("after = after + 1", 0, 2)},
              {{"bad.vsb", bad}});
  run.engine.RunFrames(5);
  TCallMan& callman = *run.engine.project()->Interpreter();
  EXPECT_EQ(callman.Stack().Count(), 0);
  EXPECT_EQ(callman.Index(), 0);  // the Call stays current
  EXPECT_EQ(callman.ArgCount(), 0);
  EXPECT_EQ(run.engine.Int("after"), 0);
  // The page can never load: the game ends there instead of trying the Call again.
  EXPECT_TRUE(StopFlag);
}

TEST(FlowCommands, APageReachedThatCannotBeReadEndsTheGameWithOneBox) {
  PageWriter bad(110);
  // A page whose first command reads correctly and whose second, code 99, cannot be read.
  bad.Add(flow::Calc("n = 1", 0, 1)).Add(PageCommand(99).Header(0, 0, 1, 2));
  const std::vector<std::uint8_t> good = Page({flow::Calc("hit = 1", 0, 1)}).Bytes();
  // The good page minus its last three bytes, so reading it runs out before the end.
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 3));
  const struct {
    const char* name;
    PageCommand reach;  // the start page's first command, followed by the loop it stands in
    std::vector<std::uint8_t> page;
    bool packed;            // zz.vsb goes into game.dat, whose end is then cut off
    std::string box;        // the box's text; empty: the page is passed over
  } cases[] = {
      {"Jump to a bad command", flow::Jump("zz.vsb", 0, "1", 0, 1), bad.Bytes(), false, std::string(texts::kBadCommand)},
      {"Call of a bad command", flow::Call("zz.vsb", 0, "", {}, "1", 0, 1), bad.Bytes(), false,
       std::string(texts::kBadCommand)},
      {"Jump to a page cut short", flow::Jump("zz.vsb", 0, "1", 0, 1), cut, false, "zz.vsb:"},
      {"Jump to a damaged archive member", flow::Jump("zz.vsb", 0, "1", 0, 1), good, true, "zz.vsb:"},
      {"Jump to a page the project does not hold", flow::Jump("none.vsb", 0, "1", 0, 1), good, false, ""},
  };
  // The start page runs the command under test, then a Calc stored with run flag 0 that ends each
  // frame, then a Jump back to itself. A page that is passed over therefore gives after = 5 over
  // five frames.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the fault record left by earlier cases, so ScriptFaultSeen at the end reflects only
    // this case.
    ForgetScriptFaults();
    testing::EngineFixture engine("unreadable");
    // Packing is switched on before any file is added, so the project and both pages go into
    // game.dat.
    if (c.packed) engine.PackIntoGameDat();
    engine.AddProject(TestProject());
    engine.AddPage("start.vsb", Page({c.reach, flow::Calc("after = after + 1", 0, 2).Header(0, 0, 0, 2),
                                      flow::Jump("start.vsb", 0, "1", 0, 3)}));
    engine.AddFile("zz.vsb", c.page);
    engine.Start();
    // The archive is shortened only after Start succeeds, so the damage is first met when the Jump
    // reads zz.vsb.
    if (c.packed) std::filesystem::resize_file(engine.Root() / "game.dat", std::filesystem::file_size(engine.Root() / "game.dat") - 4);
    engine.RunFrames(5);
    // An empty box text marks the case whose page is absent: the loop keeps running and nothing is
    // reported.
    if (c.box.empty()) {
      EXPECT_FALSE(StopFlag);
      EXPECT_TRUE(engine.host.boxes.shown().empty());
      EXPECT_EQ(engine.Int("after"), 5);
      continue;
    }
    // Not tried again: the story stops at the command, tells the page's fault once and closes.
    EXPECT_TRUE(StopFlag);
    EXPECT_EQ(engine.Int("after"), 0);
    ASSERT_EQ(engine.host.boxes.shown().size(), 1u);
    // An rfind at position 0 that returns 0 means the box text begins with the expected prefix.
    EXPECT_EQ(engine.host.boxes.shown()[0].text.rfind(c.box, 0), 0u) << engine.host.boxes.shown()[0].text;
    EXPECT_EQ(engine.host.boxes.shown()[0].icon, platform::MessageIcon::kWarning);
    EXPECT_EQ(engine.host.close_requests, 1);
    EXPECT_TRUE(ScriptFaultSeen());
  }
}

// sub.vsb has result type 2, and its first command is stored with run flag 0, so the first frame
// stops inside the called page with the call frame still on the stack.
TEST(FlowCommands, CallFrameHoldsTheCallersContext) {
  PageWriter sub(110, 2);
  sub.Add(flow::Calc("hit = 1", 0, 11).Header(0, 0, 0, 11));  // ends the frame inside the called page
  sub.Add(flow::Calc("hit = 2", 0, 12));
  OnePage run("frame", {flow::Calc("w = 1", 0, 1), flow::Call("sub.vsb", 0, "r", {"\"a\"", "5"}, "1", 0, 2),
                        flow::Calc("after = 1", 0, 3)},
              {{"sub.vsb", sub}});
  run.engine.RunFrames(1);
  TCallMan& callman = *run.engine.project()->Interpreter();
  ASSERT_EQ(callman.Stack().Count(), 1);
  const TStack& frame = callman.Stack().Top();
  EXPECT_EQ(frame.page_name, "start.vsb");
  // The Call sits at index 1, so the saved index 2 is the caller's next command.
  EXPECT_EQ(frame.index, 2);
  EXPECT_EQ(frame.return_name, "r");
  EXPECT_TRUE(frame.run_flag);
  // The frame keeps the caller's own arguments, none here. The call's two arguments are now held
  // by the interpreter, with the quotes of "a" removed.
  EXPECT_EQ(frame.arguments.Count(), 0);
  ASSERT_NE(frame.return_value, nullptr);
  EXPECT_EQ(frame.return_value->ParamType(), PT_FLOAT);
  EXPECT_EQ(callman.ArgCount(), 2);
  EXPECT_EQ(callman.GetArg(0), "a");
  EXPECT_EQ(callman.GetArg(1), "5");
  // The second frame runs hit = 2, the called page ends, the frame is popped, and the caller's
  // after = 1 runs.
  run.engine.RunFrames(1);
  EXPECT_EQ(callman.Stack().Count(), 0);
  EXPECT_EQ(run.engine.Int("after"), 1);
}

// All twelve commands run in one frame, including deletes of @Result, an empty name and an
// undeclared name. g is added and then deleted, so the count rises by 4. The second st declaration
// leaves "first"; "12" is converted to the integer 12; and 7.0 / 2 gives 3.5.
TEST(FlowCommands, VarNewDeclaresByScope) {
  OnePage run("varnew",
              {flow::VarNew("g", 1, "3", 0, 0, 1), flow::VarNew("g", 1, "4", 0, 0, 2), flow::VarNew("g", 1, "", 0, 0, 3),
               flow::VarNew("st", 4, "\"first\"", 3, 0, 4), flow::VarNew("st", 4, "\"second\"", 3, 0, 5),
               flow::VarNew("f", 2, "7.0 / 2", 0, 0, 6), flow::VarNew("conv", 1, "\"12\"", 0, 0, 7),
               flow::VarNew("auto", 3, "1", 1, 0, 8), flow::VarDel("g", 0, 9), flow::VarDel("@Result", 0, 10),
               flow::VarDel("", 0, 11), flow::VarDel("nothing", 0, 12)});
  // The count is taken after Start but before any frame, so it includes every project global.
  TParamCollection& params = run.engine.params();
  const int before = params.Count();
  run.engine.RunFrames(1);
  EXPECT_EQ(run.engine.Lines().size(), 12u);
  EXPECT_FALSE(run.engine.Has("g"));
  EXPECT_EQ(run.engine.Str("st"), "first");
  EXPECT_TRUE(params.FindParam("st")->IsStatus());
  EXPECT_EQ(params.FindParam("f")->GetAsFloat(), 3.5L);
  EXPECT_EQ(params.FindParam("conv")->ParamType(), PT_INT);
  EXPECT_EQ(run.engine.Int("conv"), 12);
  EXPECT_EQ(params.FindParam("auto")->FrameId(), 0);
  EXPECT_FALSE(params.FindParam("auto")->IsLocal());
  ASSERT_NE(params.FindParam("@Result"), nullptr);
  EXPECT_TRUE(params.FindParam("@Result")->IsSystem());
  EXPECT_EQ(params.Count(), before + 4);  // st, f, conv, auto
}

// Redeclaring g with an empty initial value keeps 3, which is what x reads; redeclaring with "9"
// assigns 9.
TEST(FlowCommands, VarNewKeepsOrReassigns) {
  OnePage run("reassign", {flow::VarNew("g", 1, "3", 0, 0, 1), flow::VarNew("g", 1, "", 0, 0, 2),
                           flow::Calc("x = g", 0, 3), flow::VarNew("g", 1, "9", 0, 0, 4)});
  run.engine.RunFrames(1);
  EXPECT_EQ(run.engine.Int("x"), 3);
  EXPECT_EQ(run.engine.Int("g"), 9);
}

// A declaration without a name fails before its initial value is evaluated, so hit stays 0. The
// interpreter stays on that command each frame, so the next Calc never runs.
TEST(FlowCommands, VarNewWithoutNameRaisesAndIsRetried) {
  OnePage run("noname", {flow::VarNew("", 1, "hit = hit + 1", 0, 0, 1), flow::Calc("after = 1", 0, 2)});
  run.engine.RunFrames(3);
  EXPECT_EQ(run.engine.Int("after"), 0);
  EXPECT_EQ(run.engine.project()->Interpreter()->Index(), 0);
  EXPECT_EQ(run.engine.Int("hit"), 0);  // the initial value is never evaluated
}

// Variables declared in the called page with scopes 1 and 2 are readable inside it (w = 3) and are
// gone once the call returns.
TEST(FlowCommands, AutoFreeAndLocalVariablesEndWithTheirCall) {
  OnePage run("scopes",
              {flow::Call("sub.vsb", 0, "", {}, "1", 0, 1), flow::Calc("after = 1", 0, 2)},
              {{"sub.vsb", Page({flow::VarNew("auto", 1, "1", 1, 0, 11), flow::VarNew("loc", 1, "2", 2, 0, 12),
                                 flow::Calc("w = auto + loc", 0, 13)})}});
  run.engine.RunFrames(2);
  EXPECT_EQ(run.engine.Int("w"), 3);
  EXPECT_EQ(run.engine.Int("after"), 1);
  EXPECT_FALSE(run.engine.Has("auto"));
  EXPECT_FALSE(run.engine.Has("loc"));
}

// IndexOfLabel returns the command index of the label (1 here) and -1 when no label matches
// exactly, so "Start" does not find "start".
TEST(FlowCommands, EventLabelsMatchCaseSensitively) {
  PageWriter writer(110);
  writer.Add(flow::Calc("hit = 1", 0, 1)).Add(flow::Label("start", 0, 2));
  TPage page;
  page.LoadFromBytes("labels.vsb", writer.Bytes());
  EXPECT_EQ(page.IndexOfLabel("Start"), -1);
  EXPECT_EQ(page.IndexOfLabel("start"), 1);
}

}  // namespace
}  // namespace vorn
