#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/call_man.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_error.h"
#include "engine/script_files.h"
#include "engine/script_host.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "support/hex_fixture.h"
#include "support/growth.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

using fixture::PageCommand;
using fixture::PageWriter;

// --- test commands ---

class TestCommand : public TCommand {
 public:
  TestCommand(TPage* page, std::int32_t line, bool run) : TCommand(page) {
    line_ = line;
    run_flag_ = run ? 1 : 0;
  }
};

// Holds the script for n steps, then moves on; its state is the steps left.
class WaitCommand : public TestCommand {
 public:
  WaitCommand(TPage* page, std::int32_t line, int steps) : TestCommand(page, line, true), steps_(steps), left_(steps) {}
  void Enter(TCallMan&) override { left_ = steps_; }
  bool IsWaiting() const override { return true; }
  // Like the real waits it ends the frame's script step while it holds.
  void Execute(TCallMan& callman, TPage*&, std::int32_t& index) override {
    if (left_ > 0) {
      --left_;
      callman.SetRunFlag(false);
      return;
    }
    ++index;
  }
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override {
    if (!stream) stream = std::make_unique<TMemoryStream>();
    WriteStateHeader(*stream);
    WriteIntToStream(*stream, left_);
  }
  void LoadState(TStream& stream) override {
    ReadStateHeader(stream);
    left_ = ReadIntFromStream(stream);
  }
  int left() const { return left_; }

 private:
  int steps_;
  int left_;
};

// Raises on its first `failures` executions.
class RaiseCommand : public TestCommand {
 public:
  RaiseCommand(TPage* page, std::int32_t line, int failures) : TestCommand(page, line, true), failures_(failures) {}
  void Enter(TCallMan&) override { ++enters; }
  void Execute(TCallMan&, TPage*&, std::int32_t& index) override {
    if (failures_ > 0) {
      --failures_;
      throw EScriptError("fails");
    }
    ++index;
  }
  int enters = 0;

 private:
  int failures_;
};

// Asks for what the saved game has no room for, every time it runs.
class RefusedCommand : public TestCommand {
 public:
  RefusedCommand(TPage* page, std::int32_t line) : TestCommand(page, line, true) {}
  void Execute(TCallMan&, TPage*&, std::int32_t&) override {
    ++executions;
    throw ESavedEntryFull("refused");
  }
  int executions = 0;
};

class BlockCommand : public WaitCommand {
 public:
  using WaitCommand::WaitCommand;
  bool BlocksEvents() const override { return true; }
};

// Calls another page, handing a value back into a variable.
class CallCommand : public TestCommand {
 public:
  CallCommand(TPage* page, std::int32_t line, std::string target, std::string return_name = {})
      : TestCommand(page, line, true), target_(std::move(target)), return_name_(std::move(return_name)) {}
  void Execute(TCallMan& callman, TPage*& page, std::int32_t& index) override {
    TPage* called = callman.GetPage(target_, true);
    TStack& frame = callman.Stack().Push();
    frame.page_name = page->GetName();
    frame.index = index + 1;
    frame.run_flag = callman.RunFlag();
    frame.arguments.Assign(callman.Arguments());
    frame.sender = callman.Sender();
    frame.return_name = return_name_;
    if (!return_name_.empty()) {
      frame.return_value = CreateParamByType(PT_STR);
      frame.return_value->SetAsString("42");
    }
    page = called;
    index = 0;
  }

 private:
  std::string target_;
  std::string return_name_;
};

// --- scene and objects ---

class TestObject : public TScriptObject {
 public:
  explicit TestObject(std::string name) : name_(std::move(name)) {}
  const std::string& GetName() const override { return name_; }
  void SetName(const std::string& name) override { name_ = name; }
  const std::string& GetTag() const override { return tag_; }
  void SetTag(const std::string& tag) override { tag_ = tag; }
  std::int32_t GetPriority() const override { return 0; }
  void SetPriority(std::int32_t) override {}

 private:
  std::string name_;
  std::string tag_;
};

class TestScene : public TScriptScene {
 public:
  TScriptObject* FindComponent(std::string_view name) override {
    for (auto& object : objects) {
      if (object->GetName() == name) return object.get();
    }
    return nullptr;
  }
  TScriptObject* FindControl(std::string_view name) override { return FindComponent(name); }
  int IndexOfObject(const TScriptObject* object) const override {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].get() == object) return static_cast<int>(i);
    }
    return -1;
  }
  TScriptEventQueue& GetEventQueue() override { return queue; }
  TestObject& Add(const std::string& name) {
    objects.push_back(std::make_unique<TestObject>(name));
    return *objects.back();
  }

  std::vector<std::unique_ptr<TestObject>> objects;
  TPlainEventQueue queue;
};

// --- harness ---

class CallManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_files_ = SetScriptFiles(&files_);
    previous_trace_ = SetTraceCallback([this](const char* line) { trace_.emplace_back(line); });
    StopFlag = false;
    GameClock = 0x1234;
    callman_.SetScene(&scene_);
  }
  void TearDown() override {
    SetTraceCallback(previous_trace_);
    SetScriptFiles(previous_files_);
    GameClock = 0;
    StopFlag = false;
  }

  // A page of test commands: builders get the page and the line number (1-based position).
  using Maker = std::function<std::unique_ptr<TCommand>(TPage*, std::int32_t)>;
  TPage* MakePage(const std::string& name, const std::vector<Maker>& makers) {
    auto page = std::make_unique<TPage>();
    page->SetName(name);
    std::int32_t line = 1;
    for (const Maker& make : makers) page->AddCommand(make(page.get(), line++));
    files_.files[name] = {};  // the event file check finds it
    return callman_.AddPage(std::move(page));
  }
  static Maker Plain(bool run = true) {
    return [run](TPage* page, std::int32_t line) { return std::make_unique<TestCommand>(page, line, run); };
  }
  static Maker Wait(int steps) {
    return [steps](TPage* page, std::int32_t line) { return std::make_unique<WaitCommand>(page, line, steps); };
  }
  static Maker Block(int steps) {
    return [steps](TPage* page, std::int32_t line) { return std::make_unique<BlockCommand>(page, line, steps); };
  }
  static Maker Raise(int failures) {
    return [failures](TPage* page, std::int32_t line) { return std::make_unique<RaiseCommand>(page, line, failures); };
  }
  static Maker Refused() {
    return [](TPage* page, std::int32_t line) { return std::make_unique<RefusedCommand>(page, line); };
  }
  static Maker Calls(std::string target, std::string return_name = {}) {
    return [target, return_name](TPage* page, std::int32_t line) {
      return std::make_unique<CallCommand>(page, line, target, return_name);
    };
  }
  static Maker LabelAt(std::string name) {
    return [name](TPage* page, std::int32_t line) {
      auto label = std::make_unique<TComLabel>(page);
      PageCommand command = PageWriter::Label(name).Header(0, 0, 1, line);
      std::vector<std::uint8_t> bytes{0, 0, 0, 0, 0, 1};
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(line >> (8 * i)));
      bytes.insert(bytes.end(), command.record.begin(), command.record.end());
      TMemoryStream stream(bytes);
      label->LoadFromStream(stream);
      return label;
    };
  }

  std::vector<std::string> Frame() {
    trace_.clear();
    callman_.Run();
    return trace_;
  }
  static std::string Line(const std::string& page, int line) { return "00001234 : " + page + "(" + std::to_string(line) + ")"; }
  static std::string EventLine(const std::string& page, int line) {
    return "00001234 : <Event>" + page + "(" + std::to_string(line) + ")";
  }

  TMemoryScriptFiles files_;
  TScriptFiles* previous_files_ = nullptr;
  TTraceCallback previous_trace_;
  std::vector<std::string> trace_;
  TestScene scene_;
  TCallMan callman_;
};

using Lines = std::vector<std::string>;

TEST_F(CallManTest, RunFlagsDecideHowMuchOneFrameRuns) {
  MakePage("main.vsb", {Plain(true), Plain(false), Plain(true), Plain(true)});
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1), Line("main.vsb", 2)}));
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 3), Line("main.vsb", 4)}));
  EXPECT_FALSE(callman_.RunFlag());
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_FALSE(callman_.RunFlag());
}

TEST_F(CallManTest, EventHandlerRunsAndTheMainScriptResumesAtItsCommand) {
  MakePage("main.vsb", {Plain(false), Plain(false), Plain(false)});
  MakePage("h.vsb", {Plain(true), LabelAt("L"), Plain(true)});
  TestObject& button = scene_.Add("btn");
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  TArrayString args;
  args.Add("x");
  scene_.queue.Post("h.txt:L", button.Handle(), args);
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 2), Line("h.vsb", 2), Line("h.vsb", 3), Line("main.vsb", 2)}));
  EXPECT_EQ(scene_.queue.Count(), 0);
  EXPECT_EQ(callman_.Mode(), 0);
  EXPECT_EQ(callman_.ArgCount(), 0);
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 3)}));
}

TEST_F(CallManTest, HandlerSeesItsArgumentsAndSender) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  MakePage("h.vsb", {Wait(5)});
  TestObject& button = scene_.Add("btn");
  callman_.Call("main.vsb");
  TArrayString args;
  args.Add("one");
  args.Add("two");
  scene_.queue.Post("h.vsb", button.Handle(), args);
  Frame();
  EXPECT_EQ(callman_.Mode(), 2);
  EXPECT_EQ(callman_.ArgCount(), 2);
  EXPECT_EQ(callman_.GetArg(1), "two");
  EXPECT_EQ(callman_.GetArg(2), "");
  EXPECT_EQ(callman_.GetSenderName(), "btn");
  scene_.objects.clear();
  EXPECT_EQ(callman_.GetSenderName(), "");
}

TEST_F(CallManTest, UnknownLabelStartsAtTheFirstCommand) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  MakePage("h.vsb", {Plain(true), Plain(true)});
  callman_.Call("main.vsb");
  scene_.queue.Post("h.vsb:nolabel", scene_.Add("o").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1), Line("h.vsb", 2), Line("main.vsb", 1)}));
}

TEST_F(CallManTest, BlockedEventStaysQueuedUntilTheCommandIsDone) {
  MakePage("main.vsb", {Block(2), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));  // entered: now it blocks
  scene_.queue.Post("h.vsb", scene_.Add("o").Handle());
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_EQ(scene_.queue.Count(), 1);
  EXPECT_EQ(scene_.queue.Get(0).GetDone(), 0);
  // The block ends within the frame, and the event runs before the next command.
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1), Line("main.vsb", 2)}));
}

TEST_F(CallManTest, EventWhoseDiscWasNotGivenStaysQueued) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  callman_.SetFileCheck([](const std::string& name) {
    return name == "later.vsb" ? TPageCheck::kNotNow : TPageCheck::kAvailable;
  });
  callman_.Call("main.vsb");
  scene_.queue.Post("later.vsb:a", scene_.Add("o").Handle());
  scene_.queue.Post("h.vsb", scene_.Add("p").Handle());
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 2)}));
  // A later prompt may still bring the disc: the event keeps its place at the head.
  EXPECT_EQ(scene_.queue.Count(), 2);
  EXPECT_EQ(scene_.queue.Get(0).GetLabel(), "later.vsb:a");
}

TEST_F(CallManTest, EventWhosePageIsOnNoDiscIsDroppedAndLaterEventsRun) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  callman_.SetFileCheck([](const std::string& name) {
    return name == "gone.vsb" ? TPageCheck::kNoDisc : TPageCheck::kAvailable;
  });
  callman_.Call("main.vsb");
  test::LogRecorder log;
  scene_.queue.Post("gone.vsb:a", scene_.Add("o").Handle());
  scene_.queue.Post("h.vsb", scene_.Add("p").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1), Line("main.vsb", 1)}));
  EXPECT_EQ(scene_.queue.Count(), 0);
  EXPECT_TRUE(log.Contains("gone.vsb:a")) << ::testing::PrintToString(log.Lines());
}

TEST_F(CallManTest, WithoutAProjectAMissingEventPageIsOnNoDisc) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  callman_.Call("main.vsb");
  test::LogRecorder log;
  scene_.queue.Post("gone.vsb", scene_.Add("o").Handle());
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  EXPECT_EQ(scene_.queue.Count(), 0);
}

// The main page ends with Exit; an event afterwards runs its handler, whose return finds no page
// to go back to: the script stays ended and nothing escapes.
TEST_F(CallManTest, EventAfterExitOfTheMainPageRunsAndTheScriptStaysEnded) {
  TParamCollection params;  // the conditions read it
  files_.files["main.vsb"] = PageWriter(110).Add(fixture::flow::Exit("1", 0, 1)).Bytes();
  files_.files["h.vsb"] = PageWriter(110).Add(fixture::flow::Label("h", 0, 1)).Bytes();
  callman_.Call("main.vsb");
  EXPECT_NO_THROW(callman_.Run());
  EXPECT_EQ(callman_.CurrentPage(), nullptr);
  scene_.queue.Post("h.vsb", scene_.Add("o").Handle());
  std::vector<std::string> first;
  EXPECT_NO_THROW(first = Frame());
  EXPECT_EQ(first, (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1)}));
  EXPECT_NO_THROW(Frame());
  EXPECT_EQ(callman_.CurrentPage(), nullptr);
  EXPECT_EQ(callman_.Mode(), 0);
  EXPECT_TRUE(callman_.Stack().Empty());
  EXPECT_FALSE(callman_.RunFlag());
  EXPECT_EQ(scene_.queue.Count(), 0);
  // And again: every later event runs its handler the same way (its command was traced last).
  scene_.queue.Post("h.vsb", scene_.Add("p").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1)}));
  EXPECT_EQ(scene_.queue.Count(), 0);
  EXPECT_EQ(callman_.CurrentPage(), nullptr);
  EXPECT_EQ(callman_.Mode(), 0);
}

// A handler that ran while a command waited returns to a page that can no longer be read.
TEST_F(CallManTest, ReturnToAPageThatCannotBeReadEndsTheScriptWithALogLine) {
  TParamCollection params;
  MakePage("h.vsb", {Plain(true)});
  files_.files["main.vsb"] =
      PageWriter(110).Add(fixture::flow::Calc("1", 0, 1)).Add(fixture::flow::Calc("1", 0, 2)).Bytes();
  callman_.Call("main.vsb");
  // The main page leaves the cache and its file turns bad before the handler returns.
  TPage* main = callman_.CurrentPage();
  ASSERT_NE(main, nullptr);
  scene_.queue.Post("h.vsb", scene_.Add("o").Handle());
  ASSERT_TRUE(callman_.DispatchEvent(1));
  for (int i = 0; i < kMaxCachedPages + 1; ++i) {
    const std::string name = "fill" + std::to_string(i) + ".vsb";
    files_.files[name] = PageWriter(110).Add(fixture::flow::Calc("1", 0, 1)).Bytes();
    callman_.GetPage(name, true);
  }
  files_.files["main.vsb"] = PageWriter(110).Add(PageCommand(99)).Bytes();
  test::LogRecorder log;
  EXPECT_NO_THROW(Frame());
  EXPECT_EQ(callman_.CurrentPage(), nullptr);
  EXPECT_EQ(callman_.Mode(), 0);
  EXPECT_TRUE(callman_.Stack().Empty());
  EXPECT_EQ(scene_.queue.Count(), 0);
  EXPECT_TRUE(log.Contains("main.vsb")) << ::testing::PrintToString(log.Lines());
}

TEST_F(CallManTest, EventWhosePageCannotBeLoadedIsDroppedAndTheScriptGoesOn) {
  MakePage("main.vsb", {Plain(false), Wait(5), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  files_.files["bad.vsb"] = PageWriter(110).Add(PageCommand(99)).Bytes();
  callman_.Call("main.vsb");
  Frame();
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 2)}));  // waiting
  scene_.queue.Post("bad.vsb", scene_.Add("o").Handle());
  scene_.queue.Post("h.vsb", scene_.Add("p").Handle());
  const Lines lines = Frame();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("00001234 : <EventError>bad.vsb:", 0), 0u) << lines[0];
  EXPECT_EQ(scene_.queue.Count(), 1);
  EXPECT_TRUE(callman_.Stack().Empty());
  EXPECT_EQ(callman_.Index(), 1);
  EXPECT_TRUE(callman_.Entered());
  // The next event runs and the interrupted wait goes on where it was.
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1), Line("main.vsb", 2)}));
  EXPECT_EQ(callman_.Index(), 1);
  EXPECT_EQ(dynamic_cast<WaitCommand*>(callman_.CurrentPage()->GetCommand(1))->left(), 2);
}

TEST_F(CallManTest, RaisingCommandIsRetriedOncePerFrameWithEventsInBetween) {
  MakePage("main.vsb", {Raise(2), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  auto* raiser = dynamic_cast<RaiseCommand*>(callman_.GetPageByIndex(0)->GetCommand(0));
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  EXPECT_EQ(callman_.Index(), 0);
  scene_.queue.Post("h.vsb", scene_.Add("o").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h.vsb", 1), Line("h.vsb", 1), Line("main.vsb", 1)}));
  EXPECT_EQ(callman_.Index(), 0);
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 2)}));
  EXPECT_EQ(raiser->enters, 1);
}

// A request refused for want of room in a saved game was told with its line as it was refused;
// trying it again would be refused alike: it fails alone and the page goes on at the next command
// in the same frame, with no line more.
TEST_F(CallManTest, ARefusedRequestFailsAloneAndThePageGoesOnAtOnce) {
  MakePage("main.vsb", {Plain(true), Refused(), Plain(true), Plain(false), Plain(false)});
  auto* refused = dynamic_cast<RefusedCommand*>(callman_.GetPageByIndex(0)->GetCommand(1));
  callman_.Call("main.vsb");
  test::LogRecorder log;
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1), Line("main.vsb", 2), Line("main.vsb", 3), Line("main.vsb", 4)}));
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 5)}));
  EXPECT_EQ(refused->executions, 1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CallManTest, WaitThenEndOfTheMainPageEndsTheFrameAndEventsAreStillOffered) {
  // A handler that waited leaves the main script running in mode 1 once it returns from mode 3.
  MakePage("main.vsb", {Wait(2)});
  MakePage("h1.vsb", {Wait(1)});
  MakePage("h2.vsb", {Plain(true)});
  MakePage("h3.vsb", {Plain(true)});
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  scene_.queue.Post("h1.vsb", scene_.Add("a").Handle());
  Frame();  // h1 waits: mode 2
  scene_.queue.Post("h2.vsb", scene_.Add("b").Handle());
  Frame();  // h2 runs at level 2 and returns; h1 goes on waiting
  for (int i = 0; i < 4; ++i) Frame();  // h1 ends, then the main page's wait ends and it runs out
  EXPECT_EQ(callman_.CurrentPage()->GetName(), "main.vsb");
  EXPECT_FALSE(callman_.CurrentPage()->Contains(callman_.Index()));
  EXPECT_EQ(Frame(), Lines{});
  EXPECT_EQ(callman_.Mode(), 0);
  EXPECT_FALSE(callman_.RunFlag());
  scene_.queue.Post("h3.vsb", scene_.Add("o").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h3.vsb", 1), Line("h3.vsb", 1)}));
  EXPECT_EQ(callman_.Mode(), 0);
  EXPECT_EQ(scene_.queue.Count(), 0);
}

TEST_F(CallManTest, EndedScriptInAWaitingModeDoesNotSpin) {
  MakePage("main.vsb", {Plain(false)});
  callman_.Call("main.vsb");
  for (std::int32_t mode : {1, 2, 3}) {
    callman_.SetMode(mode);
    Frame();
    EXPECT_EQ(callman_.Mode(), 0) << mode;
  }
  // A saved game without a current page, restored with the run flag set.
  TCallMan empty;
  empty.SetRunFlag(true);
  empty.SetMode(2);
  empty.Run();
  EXPECT_EQ(empty.Mode(), 0);
  EXPECT_FALSE(empty.RunFlag());
}

TEST_F(CallManTest, NestedHandlersDuringAWaitRaiseAndLowerTheLevel) {
  MakePage("main.vsb", {Wait(100), Plain(false)});
  MakePage("h1.vsb", {Wait(100), Plain(true)});
  MakePage("h2.vsb", {Plain(true)});
  callman_.Call("main.vsb");
  Frame();
  scene_.queue.Post("h1.vsb", scene_.Add("a").Handle());
  Frame();
  EXPECT_EQ(callman_.Level(), 2);  // a handler from mode 0 runs at level 1 and waits at 2
  EXPECT_EQ(callman_.Mode(), 2);
  scene_.queue.Post("h2.vsb", scene_.Add("b").Handle());
  EXPECT_EQ(Frame(), (Lines{EventLine("h2.vsb", 1), Line("h2.vsb", 1), Line("h1.vsb", 1)}));
  EXPECT_EQ(callman_.Level(), 2);
  EXPECT_EQ(scene_.queue.Count(), 1);  // h1's event stays until its handler returns
  EXPECT_EQ(callman_.Stack().Count(), 1);
}

TEST_F(CallManTest, SavedGameInsideTwoNestedHandlersRestoresStackLevelAndWaitingState) {
  MakePage("main.vsb", {Wait(100), Plain(false)});
  MakePage("h1.vsb", {Wait(100), Plain(true)});
  MakePage("h2.vsb", {Wait(100), Plain(true)});
  scene_.Add("a");
  scene_.Add("b");
  callman_.Call("main.vsb");
  Frame();
  scene_.queue.Post("h1.vsb", scene_.objects[0]->Handle());
  Frame();
  Frame();
  scene_.queue.Post("h2.vsb", scene_.objects[1]->Handle());
  Frame();
  Frame();
  ASSERT_EQ(callman_.Stack().Count(), 2);
  ASSERT_EQ(callman_.Level(), 3);
  ASSERT_EQ(callman_.Mode(), 2);
  TMemoryStream saved;
  callman_.SaveToStream(saved);

  TCallMan restored;
  restored.SetScene(&scene_);
  for (const char* name : {"main.vsb", "h1.vsb", "h2.vsb"}) {
    auto page = std::make_unique<TPage>();
    page->SetName(name);
    page->AddCommand(std::make_unique<WaitCommand>(page.get(), 1, 100));
    page->AddCommand(std::make_unique<TestCommand>(page.get(), 2, true));
    restored.AddPage(std::move(page));
  }
  saved.SetPosition(0);
  restored.LoadFromStream(saved, 116);
  EXPECT_EQ(saved.Remaining(), 0);
  EXPECT_EQ(restored.Level(), 3);
  EXPECT_EQ(restored.Mode(), callman_.Mode());
  EXPECT_EQ(restored.Stack().Count(), 2);
  EXPECT_EQ(restored.CurrentPage()->GetName(), "h2.vsb");
  EXPECT_EQ(restored.GetSenderName(), "b");
  EXPECT_EQ(restored.Stack().Get(1).page_name, "h1.vsb");
  EXPECT_EQ(dynamic_cast<WaitCommand*>(restored.CurrentPage()->GetCommand(0))->left(),
            dynamic_cast<WaitCommand*>(callman_.CurrentPage()->GetCommand(0))->left());
  ASSERT_NE(restored.Stack().Get(1).state, nullptr);
  TMemoryStream again;
  restored.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), saved.Bytes());
}

TEST_F(CallManTest, SavedStateBytesSpelledOut) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  callman_.Call("main.vsb");
  Frame();
  callman_.Arguments().Add("a");
  TMemoryStream saved;
  callman_.SaveToStream(saved);
  const std::vector<std::uint8_t> expected = {
      0x08, 0, 0, 0, 'm', 'a', 'i', 'n', '.', 'v', 's', 'b',  // page
      0x01, 0, 0, 0,                                          // index
      0x00,                                                   // run flag
      0x00,                                                   // entered
      0, 0, 0, 0,                                             // mode
      0, 0, 0, 0,                                             // no sender
      0x01, 0, 0, 0, 0x01, 0, 0, 0, 'a',                      // arguments
      // spare frame: page, index, entered, run, reserved, arguments, sender, state, no value
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0,  // no frames
      2, 0, 0, 0,  // level
  };
  EXPECT_EQ(saved.Bytes(), expected);

  files_.files["main.vsb"] = PageWriter(110).Add(PageWriter::Label("a")).Add(PageWriter::Label("b")).Bytes();
  TCallMan restored;
  restored.SetScene(&scene_);
  std::vector<std::uint8_t> old(expected.begin(), expected.end() - 4);
  TMemoryStream stream(old);
  restored.LoadFromStream(stream, 115);
  EXPECT_EQ(restored.Level(), 2);
  EXPECT_EQ(restored.Index(), 1);
  EXPECT_EQ(restored.GetArg(0), "a");
}

TEST_F(CallManTest, HostileSavedStatesFailClearly) {
  MakePage("main.vsb", {Plain(false)});
  auto state = [](std::int32_t mode, std::int32_t count, std::int32_t state_length, std::uint8_t type,
                  std::int32_t level = 2, std::int32_t arguments = 0) {
    TMemoryStream s;
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteIntToStream(s, mode);
    WriteStrToStream(s, "");
    WriteIntToStream(s, arguments);
    // spare frame
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteIntToStream(s, 0);
    WriteIntToStream(s, 0);
    WriteStrToStream(s, "");
    WriteIntToStream(s, state_length);
    WriteByteToStream(s, type);
    WriteIntToStream(s, count);
    WriteIntToStream(s, level);
    return s.TakeBytes();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"mode 4", state(4, 0, 0, 0)},         {"mode -1", state(-1, 0, 0, 0)},
      {"count -1", state(0, -1, 0, 0)},      {"count huge", state(0, 0x7FFFFFFF, 0, 0)},
      {"state beyond", state(0, 0, 1000, 0)}, {"state negative", state(0, 0, -3, 0)},
      {"value type 9", state(0, 0, 0, 9)},
      {"arguments -1", state(0, 0, 0, 0, 2, -1)},
      {"level 0", state(0, 0, 0, 0, 0)},
      {"level -1 waiting", state(2, 0, 0, 0, -1)},
      {"level 1 in a handler during a wait", state(3, 0, 0, 0, 1)},
      {"level lowest int", state(3, 0, 0, 0, INT32_MIN)},
      {"level highest int", state(2, 0, 0, 0, INT32_MAX)},
      {"level beyond any nesting", state(3, 0, 0, 0, (1 << 16) + 1)},
      // Found by fuzzing: a handler during a wait at the lowest level, which the next return
      // would have lowered past the end of the integer.
      {"fuzzed", testing::ParseHexFixture("080000006d61696e2e7673620400000001100300000000000000000000000000000000000010010000"
                          "0008000000000000000000000000000001000000080000006d61696e2e76736200000000000000000000"
                          "000000000100000000230000000000000000000001000000000900000000000000000000000000000000"
                          "04000000001100000000008000000000000000000000000000000000000000000000")},
  };
  // The fuzzed state names main.vsb, which a fresh interpreter reads from the files.
  files_.files["main.vsb"] = PageWriter(110).Add(PageWriter::Label("a")).Add(PageWriter::Label("b")).Bytes();
  for (const Case& c : cases) {
    TCallMan restored;
    restored.SetScene(&scene_);
    TMemoryStream stream(c.bytes);
    EXPECT_THROW(restored.LoadFromStream(stream, 116), EReadError) << c.what;
  }
  // Levels a running interpreter reaches: 1 after a game saved before levels were stored went on,
  // and far above the stack when handlers deleted their frames.
  for (const auto& [mode, level] : {std::pair{0, 1}, {1, 1}, {2, 1}, {3, 2}, {2, 40}, {3, 1 << 16}}) {
    TCallMan fine;
    TMemoryStream stream(state(mode, 0, 0, 0, level));
    EXPECT_NO_THROW(fine.LoadFromStream(stream, 116)) << mode << " " << level;
    EXPECT_EQ(fine.Level(), level);
  }
}

TEST_F(CallManTest, CallReturnsAndAssignsTheReturnValueConverted) {
  TParamCollection params;
  params.AddParam(PT_INT).SetName("r");
  MakePage("main.vsb", {Calls("sub.vsb", "r"), Plain(false)});
  MakePage("sub.vsb", {Plain(true)});
  callman_.Call("main.vsb");
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1), Line("sub.vsb", 1), Line("main.vsb", 2)}));
  EXPECT_EQ(params.FindParam("r")->GetAsInt(), 42);
  EXPECT_EQ(params.CurrentFrameId(), 0);
}

TEST_F(CallManTest, CacheKeepsTenPagesAndNeverTheCurrentOne) {
  for (int i = 0; i < 11; ++i) {
    files_.files["p" + std::to_string(i) + ".vsb"] = PageWriter(110).Add(PageWriter::Label("x")).Bytes();
  }
  for (int i = 0; i < 11; ++i) callman_.Call("p" + std::to_string(i) + ".vsb");
  EXPECT_EQ(callman_.PageCount(), 10);
  EXPECT_EQ(callman_.GetPageByIndex(0)->GetName(), "p10.vsb");
  EXPECT_EQ(callman_.CurrentPage()->GetName(), "p10.vsb");
  EXPECT_EQ(callman_.GetPageByIndex(9)->GetName(), "p1.vsb");

  // Exact names: a case variant is another file.
  EXPECT_THROW(callman_.GetPage("P10.vsb", true), EReadError);
  callman_.SetIndex(1);
  EXPECT_THROW(callman_.GetPage("missing.vsb", true), EReadError);
  EXPECT_EQ(callman_.Index(), 1);
  EXPECT_EQ(callman_.PageCount(), 10);
}

TEST_F(CallManTest, PopOfAnEmptyStackAndDepthOfLocals) {
  TParamCollection params;
  TStackList stack;
  try {
    stack.Pop();
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.what()), std::string(texts::kStackError));
  }
  stack.Push().page_name = "a";
  stack.Push().page_name = "b";
  EXPECT_EQ(params.CurrentFrameId(), 2);
  EXPECT_EQ(stack.Pop().page_name, "b");
  EXPECT_EQ(stack.Spare().page_name, "b");
  EXPECT_EQ(params.CurrentFrameId(), 1);
  stack.Clear();
  EXPECT_EQ(params.CurrentFrameId(), 0);
}

TEST(EventPageFileTest, TailBecomesVsb) {
  EXPECT_EQ(EventPageFile("start.txt"), "start.vsb");
  EXPECT_EQ(EventPageFile("ab"), "vsb");
  EXPECT_EQ(EventPageFile(""), "vsb");
  EXPECT_EQ(EventPageFile("abc"), "vsb");
}


// The variables of a page and the interpreter's index after each frame of running it, with a
// trace (which steps every command on its own, as the frame's loop does any command) or without.
struct LanePage {
  std::vector<std::pair<std::string, std::uint8_t>> variables;
  std::function<void(TParamCollection&)> prepare;  // before the run, after the variables
};

std::vector<std::string> FramesOf(TCallMan& callman, const std::string& page, const LanePage& lane, bool traced) {
  TParamCollection params;
  for (const auto& [name, type] : lane.variables) params.AddParam(type).SetName(name);
  if (lane.prepare) lane.prepare(params);
  TTraceCallback previous = SetTraceCallback(traced ? [](const char*) {} : TTraceCallback());
  callman.Call(page);
  std::vector<std::string> seen;
  for (int frame = 0; frame < 200; ++frame) {
    callman.Run();
    std::string state = std::to_string(callman.Index()) + ":";
    for (const auto& [name, type] : lane.variables) {
      const TParamCollectionItem& item = *params.FindParam(name);
      for (std::int32_t k = 0; k < item.Count(); ++k) state += item.GetStrAt(k) + ",";
    }
    seen.push_back(state);
    const TPage* running = callman.CurrentPage();
    if (running == nullptr || (!running->Contains(callman.Index()) && callman.Stack().Empty())) break;
  }
  SetTraceCallback(previous);
  return seen;
}

// The commands that only compute run straight after one another within a frame. With a trace and
// without it every frame ends at the same command with the same variables (a Calc without its
// run flag ends a frame, a skipped one is passed over, If, Elseif and Else pick their blocks).
TEST_F(CallManTest, ComputingCommandsRunTogetherAsTheFrameWouldRunThem) {
  namespace flow = fixture::flow;
  PageCommand frame_break = flow::Calc("t = t + 1", 2, 6);
  frame_break.run = 0;
  PageCommand skipped = flow::Calc("v = v * 1000", 2, 10);
  skipped.skip = 1;
  PageWriter page(110);
  for (PageCommand& command : std::vector<PageCommand>{
           flow::Calc("n = 0", 0, 1), flow::WhileInit("i = 0", 0, 2), flow::While("i < 30", 13, 0, 3),
           flow::Calc("n = n + i", 1, 4), flow::If("i % 3 == 0", 1, 5), frame_break, flow::Elseif("i % 3 == 1", 1, 7),
           flow::Calc("u = u + i", 2, 8), flow::Else(1, 9), skipped, flow::Calc("v = v + 1", 2, 11),
           flow::Calc("m[i % 4] = m[i % 4] + i", 1, 12), flow::WhileLoop("i = i + 1", 2, 1, 13),
           flow::Calc("done = 1", 0, 14)}) {
    page.Add(std::move(command));
  }
  files_.files["lane.vsb"] = page.Bytes();
  LanePage lane;
  for (const char* name : {"n", "i", "t", "u", "v", "m", "done"}) lane.variables.emplace_back(name, PT_INT);
  lane.prepare = [](TParamCollection& params) {
    const std::int32_t extents[] = {4};
    params.FindParam("m")->SetDims(extents);
  };
  TCallMan stepping;
  stepping.SetScene(&scene_);
  const std::vector<std::string> stepped = FramesOf(stepping, "lane.vsb", lane, true);
  TCallMan running;
  running.SetScene(&scene_);
  EXPECT_EQ(FramesOf(running, "lane.vsb", lane, false), stepped);
  // Ten frames end at the Calc without its run flag, one at the page's end.
  ASSERT_EQ(stepped.size(), 11u);
  EXPECT_EQ(stepped.back(), "14:435,30,10,145,10,112,120,98,105,1,");
}

// Loops whose expressions fail part way (a division by zero, an overflow) and whose conditions
// are integers, floats and comparisons run to the same frames with and without a trace, whether
// the lists run alone or, with a temporary in the variable set or "@Temp" naming one, among the
// variables. Every run leaves the same values, and from the second turn on the lists run compiled.
TEST_F(CallManTest, ComputingLaneKeepsFailuresAndConditionsOfEveryKind) {
  namespace flow = fixture::flow;
  PageCommand frame_break = flow::Calc("c = c + 1", 1, 4);
  frame_break.run = 0;
  PageWriter page(110);
  for (PageCommand& command : std::vector<PageCommand>{
           flow::Calc("f = 1.0", 0, 1), flow::Calc("big = 10.0", 0, 2), flow::WhileInit("i = 0", 0, 3),
           flow::While("i < 20", 10, 0, 4), frame_break, flow::Calc("f = f * 1.5", 1, 5),
           flow::Calc("q = q + 100 / (i - 7)", 1, 6), flow::Calc("big = big * big", 1, 7),
           flow::Calc("r = r + f / (i - 3)", 1, 8), flow::WhileLoop("i = i + 1", 3, 1, 9),
           flow::WhileInit("k = 0", 0, 10), flow::While("5 - k", 14, 0, 11), flow::Calc("k = k + 1", 1, 12),
           flow::WhileLoop("n = n + k", 11, 1, 13), flow::While("f > 2.5", 17, 0, 14), flow::Calc("f = f / 3", 1, 15),
           flow::WhileLoop("c = c * 2", 14, 1, 16), flow::Calc("done = 1", 0, 17)}) {
    page.Add(std::move(command));
  }
  files_.files["lane.vsb"] = page.Bytes();
  LanePage alone;
  for (const char* name : {"f", "big", "r"}) alone.variables.emplace_back(name, PT_FLOAT);
  for (const char* name : {"i", "q", "k", "n", "c", "done"}) alone.variables.emplace_back(name, PT_INT);
  LanePage with_temporary = alone;
  with_temporary.prepare = [](TParamCollection& params) { params.AddParam(PT_INT).SetName("____held"); };
  LanePage through_temp = alone;
  through_temp.prepare = [](TParamCollection& params) { params.SetTempName("____t"); };

  TCallMan reference_run;
  reference_run.SetScene(&scene_);
  const std::vector<std::string> reference = FramesOf(reference_run, "lane.vsb", alone, true);
  // One frame for each turn of the first loop, one for the rest.
  ASSERT_EQ(reference.size(), 21u);
  // big keeps 10^4096 when squaring it overflows, q misses the turn that divides by zero (sum 50)
  // and r the one at i = 3; c counts the twenty frame breaks, doubled by each of the seven turns
  // that take f below 2.5.
  EXPECT_EQ(reference.back(), "18:1.52046489715576,1E4096,748.599553594639,20,50,5,15,2560,1,");
  const std::vector<std::pair<const char*, const LanePage*>> variants = {
      {"alone", &alone}, {"with a temporary in the set", &with_temporary}, {"with @Temp naming one", &through_temp}};
  for (const auto& [name, lane] : variants) {
    for (const bool traced : {true, false}) {
      SCOPED_TRACE(std::string(name) + (traced ? ", traced" : ", on the lane"));
      TCallMan callman;
      callman.SetScene(&scene_);
      EXPECT_EQ(FramesOf(callman, "lane.vsb", *lane, traced), reference);
    }
  }
}

TEST_F(CallManTest, EventsOfPagesOnNoDiscAreDroppedTogetherAtACostInProportion) {
  MakePage("main.vsb", {Plain(false), Plain(false)});
  MakePage("h.vsb", {Plain(true)});
  callman_.SetFileCheck([](const std::string& name) {
    if (name == "later.vsb") return TPageCheck::kNotNow;
    return name == "gone.vsb" ? TPageCheck::kNoDisc : TPageCheck::kAvailable;
  });
  const TObjectHandle sender = scene_.Add("o").Handle();
  test::LogRecorder log;
  // Those dropped before one that must wait go; it and those behind it keep their places.
  callman_.Call("main.vsb");
  for (const char* label : {"gone.vsb:a", "gone.vsb:b", "later.vsb", "gone.vsb:c", "h.vsb"}) {
    scene_.queue.Post(label, sender);
  }
  EXPECT_EQ(Frame(), (Lines{Line("main.vsb", 1)}));
  ASSERT_EQ(scene_.queue.Count(), 3);
  EXPECT_EQ(scene_.queue.Get(0).GetLabel(), "later.vsb");
  EXPECT_EQ(scene_.queue.Get(1).GetLabel(), "gone.vsb:c");
  EXPECT_EQ(scene_.queue.Get(2).GetLabel(), "h.vsb");
  EXPECT_TRUE(log.Contains("gone.vsb:a") && !log.Contains("gone.vsb:c")) << ::testing::PrintToString(log.Lines());

  Lines first;
  const auto seconds = [&](int dropped) {
    return test::BestSeconds(
        [&] {
          scene_.queue.Clear();
          callman_.Call("main.vsb");
          for (int i = 0; i < dropped; ++i) scene_.queue.Post("gone.vsb", sender);
          scene_.queue.Post("h.vsb", sender);
        },
        [&] { first = Frame(); });
  };
  const double ratio = test::GrowthRatio([&] { return seconds(2000); }, [&] { return seconds(64000); });
  EXPECT_EQ(first.front(), EventLine("h.vsb", 1));
  EXPECT_EQ(scene_.queue.Count(), 0);
  // 32 times the events: about 32 times the work when each is dropped once, a thousand times when
  // the queue is walked again for each.
  EXPECT_LT(ratio, 96);
}

TEST_F(CallManTest, ANewCallFreesTheEventsOfEveryLevelAtOnceWhateverTheSavedLevel) {
  MakePage("main.vsb", {Plain(false)});
  const TObjectHandle sender = scene_.Add("o").Handle();
  // A handler running during a wait, saved at that event level.
  const auto restored_at = [&](std::int32_t level) {
    TMemoryStream s;
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteIntToStream(s, 3);
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteIntToStream(s, 0);
    WriteIntToStream(s, 0);
    WriteStrToStream(s, "");
    WriteIntToStream(s, 0);
    WriteByteToStream(s, 0);
    WriteIntToStream(s, 0);
    WriteIntToStream(s, level);
    TMemoryStream saved(s.TakeBytes());
    callman_.LoadFromStream(saved, 116);
  };
  const std::int32_t kLevels[] = {0, 1, 2, 4095, 4096, 4097, 65536, 65537};
  restored_at(4096);
  for (const std::int32_t done : kLevels) scene_.queue.Post("h.vsb", sender).SetDone(done);
  callman_.Call("main.vsb");
  const std::int32_t kLeft[] = {0, 4097, 65536, 65537};
  ASSERT_EQ(scene_.queue.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene_.queue.Get(i).GetDone(), kLeft[i]);

  const auto seconds = [&](std::int32_t level) {
    return test::BestSeconds(
        [&] {
          scene_.queue.Clear();
          for (int i = 0; i < 4000; ++i) scene_.queue.Post("h.vsb", sender);
          restored_at(level);
        },
        [&] { callman_.Call("main.vsb"); });
  };
  const double ratio = test::GrowthRatio([&] { return seconds(4096); }, [&] { return seconds(1 << 16); });
  // The levels freed are one range: a level sixteen times higher asks no more work.
  EXPECT_LT(ratio, 4);
  EXPECT_EQ(scene_.queue.Count(), 4000);
}

// The frames' arguments and results are counted once each, whatever way a frame leaves: a count
// that drifts refuses calls a story may make, or lets deep calls hold what it should refuse.
TEST(StackListTest, HeldBytesFollowEveryWayAFrameLeaves) {
  const auto push = [](TStackList& stack, std::size_t length) {
    TStack& frame = stack.Push();
    frame.arguments.Add(std::string(length, 'x'));
  };
  struct Case {
    const char* what;
    std::function<void(TStackList&)> change;
    std::int64_t held;
  };
  const Case cases[] = {
      {"as pushed", [](TStackList&) {}, 1 + 10 + 100},
      {"the top popped", [](TStackList& stack) { stack.Pop(); }, 1 + 10},
      {"all popped", [](TStackList& stack) { stack.Pop(), stack.Pop(), stack.Pop(); }, 0},
      {"the bottom removed", [](TStackList& stack) { stack.Remove(0); }, 10 + 100},
      {"the middle removed", [](TStackList& stack) { stack.Remove(1); }, 1 + 100},
      {"the top removed", [](TStackList& stack) { stack.Remove(2); }, 1 + 10},
      {"cleared", [](TStackList& stack) { stack.Clear(); }, 0},
      {"popped and pushed again", [&push](TStackList& stack) { stack.Pop(), push(stack, 1000); }, 1 + 10 + 1000},
      {"the top's arguments changed", [](TStackList& stack) { stack.Top().arguments.Clear(); }, 1 + 10},
      {"the top's result set",
       [](TStackList& stack) {
         stack.Top().return_value = CreateParamByType(PT_STR);
         stack.Top().return_value->SetAsString(std::string(1000, 'r'));
       },
       1 + 10 + 100 + 1000},
  };
  for (const Case& c : cases) {
    TStackList stack;
    for (std::size_t length : {1, 10, 100}) push(stack, length);
    c.change(stack);
    EXPECT_EQ(stack.HeldBytes(), c.held) << c.what;
    // What is pushed next counts the top as it is now.
    push(stack, 0);
    EXPECT_EQ(stack.HeldBytes(), c.held) << c.what << ", one more frame";
  }
}

}  // namespace
}  // namespace vorn
