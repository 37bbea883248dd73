#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "foundation/array_string.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "support/growth.h"

namespace vorn {
namespace {

class TimerListTest : public ::testing::Test {
 protected:
  TTimerList& queue() { return scene.Events(); }
  TVornControl* NewControl(const std::string& name) {
    auto* control = CreateObject<TVornControl>(scene);
    control->SetName(name);
    control->SetParent(scene.ActiveLayer());
    return control;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < queue().Count(); ++i) labels.push_back(queue().Item(i)->GetLabel());
    return labels;
  }

  TVornBaseList scene;
};

TEST_F(TimerListTest, PostAppendsWaitingEventsWithCopiedArguments) {
  TVornControl* button = NewControl("btn");
  TArrayString arguments;
  arguments.Add("12");
  arguments.Add("34");
  queue().PostEvent(button, "page.vsb:click", &arguments, 36);
  arguments.Clear();
  queue().PostEvent(button, "page.vsb:click", nullptr, 36);  // no check: a second one goes in
  ASSERT_EQ(queue().Count(), 2);
  TTimerData* first = queue().Item(0);
  EXPECT_EQ(first->GetDone(), 0);
  EXPECT_EQ(first->GetCode(), 36);
  EXPECT_EQ(first->GetSender().Get(), button);
  ASSERT_EQ(first->GetArguments().Count(), 2);
  EXPECT_EQ(first->GetArguments()[1], "34");
  EXPECT_EQ(queue().Item(1)->GetArguments().Count(), 0);
}

TEST_F(TimerListTest, FindEventSeesWaitingAndRunningEventsOfThatObjectAndCode) {
  TVornControl* a = NewControl("a");
  TVornControl* b = NewControl("b");
  queue().PostEvent(a, "m", nullptr, 34);
  queue().PostEvent(b, "m", nullptr, 36);
  EXPECT_EQ(queue().FindEvent(a, 34), 0);
  EXPECT_EQ(queue().FindEvent(b, 36), 1);
  EXPECT_EQ(queue().FindEvent(a, 36), -1);
  queue().Item(0)->SetDone(1);
  EXPECT_EQ(queue().FindEvent(a, 34), 0);
}

TEST_F(TimerListTest, NextEventIsTheFirstWaitingOne) {
  TVornControl* a = NewControl("a");
  EXPECT_EQ(queue().NextEvent(), nullptr);
  queue().PostEvent(a, "one", nullptr, 33);
  queue().PostEvent(a, "two", nullptr, 33);
  queue().Item(0)->SetDone(1);
  EXPECT_EQ(queue().NextEvent()->GetLabel(), "two");
}

TEST_F(TimerListTest, RemovalsTouchOnlyWhatTheyName) {
  TVornControl* a = NewControl("a");
  TVornControl* b = NewControl("b");
  queue().PostEvent(a, "wait-a", nullptr, 33);
  queue().PostEvent(a, "level1", nullptr, 33)->SetDone(1);
  queue().PostEvent(b, "level2", nullptr, 33)->SetDone(2);
  queue().PostEvent(b, "wait-b", nullptr, 33);
  queue().PostEvent(a, "level2b", nullptr, 33)->SetDone(2);

  queue().RemoveByFlag(2);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"wait-a", "level1", "wait-b"}));
  queue().RemovePendingOf(a);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"level1", "wait-b"}));
  queue().RemoveDone();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"wait-b"}));
  queue().RemoveEvent(queue().Item(0));
  EXPECT_EQ(queue().Count(), 0);
  queue().PostEvent(a, "x", nullptr, 33);
  queue().Clear();
  EXPECT_EQ(queue().Count(), 0);
}

TEST_F(TimerListTest, EventsDroppedOnTheWayToTheOneTakenGoInOnePass) {
  TVornControl* a = NewControl("a");
  TVornControl* b = NewControl("b");
  using TVerdict = TScriptEventQueue::TVerdict;
  const auto by_label = [](TScriptEvent& event) {
    if (event.GetLabel().starts_with("drop")) return TVerdict::kDrop;
    return event.GetLabel().starts_with("wait") ? TVerdict::kWait : TVerdict::kTake;
  };
  queue().PostEvent(a, "drop-1", nullptr, 33);
  queue().PostEvent(b, "drop-running", nullptr, 34)->SetDone(1);
  queue().PostEvent(b, "drop-2", nullptr, 33);
  queue().PostEvent(a, "take", nullptr, 35);
  queue().PostEvent(b, "drop-3", nullptr, 36);
  EXPECT_EQ(queue().NextEventWhere(by_label)->GetLabel(), "take");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"drop-running", "take", "drop-3"}));
  EXPECT_FALSE(queue().HasEvent(a, 33));
  EXPECT_FALSE(queue().HasEvent(b, 33));
  EXPECT_TRUE(queue().HasEvent(b, 34));
  queue().Item(1)->SetDone(1);
  queue().PostEvent(a, "wait", nullptr, 33);
  queue().PostEvent(a, "drop-4", nullptr, 33);
  EXPECT_EQ(queue().NextEventWhere(by_label), nullptr);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"drop-running", "take", "wait", "drop-4"}));
  EXPECT_TRUE(queue().HasEvent(a, 33));
}

TEST_F(TimerListTest, DestroyingAControlRemovesItsWaitingEventsButNotItsRunningOne) {
  TVornControl* doomed = NewControl("doomed");
  TVornControl* other = NewControl("other");
  queue().PostEvent(doomed, "running", nullptr, 36)->SetDone(1);
  queue().PostEvent(doomed, "waiting", nullptr, 34);
  queue().PostEvent(other, "kept", nullptr, 34);
  doomed->DeleteObject();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"running", "kept"}));
  // The running event keeps its handler but no longer names the freed object.
  EXPECT_EQ(queue().Item(0)->GetSender().Get(), nullptr);
  EXPECT_TRUE(queue().Item(0)->GetSender().IsNone());
}

TEST_F(TimerListTest, ASenderFreedAndReplacedIsNotTakenForTheNewcomer) {
  TVornControl* first = NewControl("a");
  TTimerData* event = queue().PostEvent(first, "x", nullptr, 33);
  event->SetDone(1);
  const TObjectHandle sender = event->GetSender();
  first->DeleteObject();
  TVornControl* newcomer = NewControl("a");
  EXPECT_EQ(sender.Get(), nullptr);
  EXPECT_NE(sender.Get(), newcomer);
}

// Objects whose blocked and paused answers come from the test.
class TProbeControl : public TVornControl {
 public:
  using TVornControl::TVornControl;
  bool IsEventBlocked() const override { return blocked; }
  bool GetPaused() const override { return paused; }
  bool blocked = false;
  bool paused = false;
};

struct PostCase {
  const char* what;
  std::string label;
  bool blocked;
  bool paused;
  bool on_layer_itself;
  bool already_queued;
  bool already_running;
  TPostKind kind;
  bool posts;
};

class PostRule : public ::testing::TestWithParam<PostCase> {};

TEST_P(PostRule, Decides) {
  const PostCase& c = GetParam();
  TVornBaseList scene;
  auto* probe = CreateObject<TProbeControl>(scene);
  probe->SetParent(scene.ActiveLayer());
  probe->blocked = c.blocked;
  probe->paused = c.paused;
  const std::uint8_t code = 36;
  if (c.already_queued) scene.Events().PostEvent(probe, "old", nullptr, code);
  if (c.already_running) scene.Events().PostEvent(probe, "old", nullptr, code)->SetDone(1);
  const TVornObject& poster = c.on_layer_itself ? static_cast<TVornObject&>(*scene.ActiveLayer()) : *probe;
  EXPECT_EQ(CanPostEvent(scene.Events(), poster, c.label, code, c.kind), c.posts) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostRule,
    ::testing::Values(
        PostCase{"plain", "l", false, false, false, false, false, TPostKind::kPlain, true},
        PostCase{"empty label", "", false, false, false, false, false, TPostKind::kPlain, false},
        PostCase{"blocked", "l", true, false, false, false, false, TPostKind::kPlain, false},
        PostCase{"plain repeats", "l", false, false, false, true, false, TPostKind::kPlain, true},
        PostCase{"paused plain", "l", false, true, false, false, false, TPostKind::kPlain, true},
        PostCase{"dedup waiting", "l", false, false, false, true, false, TPostKind::kDeduplicated, false},
        PostCase{"dedup running", "l", false, false, false, false, true, TPostKind::kDeduplicated, false},
        PostCase{"dedup free", "l", false, false, false, false, false, TPostKind::kDeduplicated, true},
        PostCase{"dedup paused", "l", false, true, false, false, false, TPostKind::kDeduplicated, true},
        PostCase{"input paused", "l", false, true, false, false, false, TPostKind::kInput, false},
        PostCase{"input layer", "l", false, false, true, false, false, TPostKind::kInput, false},
        PostCase{"input queued", "l", false, false, false, true, false, TPostKind::kInput, false},
        PostCase{"input free", "l", false, false, false, false, false, TPostKind::kInput, true}));

// ---- queue record ----

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// Two events: "p:l" of btn, code 36, waiting, arguments "3" and "4"; "x" without target, code 113,
// done 2, no arguments.
const std::vector<std::uint8_t> kQueueRecordV114 = Bytes({
    0x02, 0x00, 0x00, 0x00,                    // count
    0x03, 0x00, 0x00, 0x00, 'p', ':', 'l',     // label
    0x03, 0x00, 0x00, 0x00, 'b', 't', 'n',     // target name
    0x24,                                      // code 36
    0x00, 0x00, 0x00, 0x00,                    // done (int32)
    0x02, 0x00, 0x00, 0x00,                    // argument count
    0x01, 0x00, 0x00, 0x00, '3',               //
    0x01, 0x00, 0x00, 0x00, '4',               //
    0x01, 0x00, 0x00, 0x00, 'x',               // label
    0x00, 0x00, 0x00, 0x00,                    // no target
    0x71,                                      // code 113
    0x02, 0x00, 0x00, 0x00,                    // done 2
    0x00, 0x00, 0x00, 0x00,                    // no arguments
});

TEST_F(TimerListTest, RecordIsWrittenAsTheFormatTableSays) {
  TVornControl* button = NewControl("btn");
  TArrayString arguments;
  arguments.Add("3");
  arguments.Add("4");
  queue().PostEvent(button, "p:l", &arguments, 36);
  // A layer is not in the object list: its events save without a target.
  queue().PostEvent(scene.ActiveLayer(), "x", nullptr, 113)->SetDone(2);
  TMemoryStream stream;
  queue().SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), kQueueRecordV114);
}

TEST_F(TimerListTest, ScrappedTargetSavesWithoutName) {
  TVornControl* gone = NewControl("gone");
  queue().PostEvent(gone, "l", nullptr, 43)->SetDone(1);
  gone->DeleteObject();
  TMemoryStream stream;
  queue().SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'l', 0, 0, 0, 0, 43, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TimerListTest, RecordLoadsTargetsByNameAndKeepsDoneValues) {
  TVornControl* button = NewControl("btn");
  queue().PostEvent(button, "stale", nullptr, 1);
  TMemoryStream stream(kQueueRecordV114);
  queue().LoadFromStream(stream, 114);
  ASSERT_EQ(queue().Count(), 2);
  EXPECT_EQ(queue().Item(0)->GetLabel(), "p:l");
  EXPECT_EQ(queue().Item(0)->GetSender().Get(), button);
  EXPECT_EQ(queue().Item(0)->GetCode(), 36);
  EXPECT_EQ(queue().Item(0)->GetArguments().Count(), 2);
  // An empty name is no target, not the active layer.
  EXPECT_TRUE(queue().Item(1)->GetSender().IsNone());
  EXPECT_EQ(queue().Item(1)->GetDone(), 2);
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(TimerListTest, RecordBefore114StoresDoneAsOneByte) {
  const auto bytes = Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'l', 4, 0, 0, 0, 'n', 'o', 'n', 'e', 200, 2, 0, 0, 0, 0});
  TMemoryStream stream(bytes);
  queue().LoadFromStream(stream, 113);
  ASSERT_EQ(queue().Count(), 1);
  EXPECT_EQ(queue().Item(0)->GetDone(), 1);
  EXPECT_EQ(queue().Item(0)->GetCode(), 200);  // unknown codes are kept
  EXPECT_TRUE(queue().Item(0)->GetSender().IsNone());
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(TimerListTest, DamagedRecordsRaiseReadErrors) {
  for (std::size_t cut = 0; cut < kQueueRecordV114.size(); ++cut) {
    TMemoryStream stream(std::vector<std::uint8_t>(kQueueRecordV114.begin(), kQueueRecordV114.begin() + cut));
    EXPECT_THROW(queue().LoadFromStream(stream, 114), EReadError) << "cut at " << cut;
  }
  for (const auto& bytes : {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})}) {
    TMemoryStream stream(bytes);
    EXPECT_THROW(queue().LoadFromStream(stream, 130), EReadError);
  }
}

TEST_F(TimerListTest, DroppingAndSavingManyEventsCostInProportion) {
  std::unique_ptr<TVornBaseList> many;
  // Saving asks whether each event's target is still in the scene; the first object made is the
  // last a walk from the end of the list reaches.
  const auto seconds = [&](int events, int objects, bool save) {
    return test::BestSeconds(
        [&] {
          many.reset();
          many = std::make_unique<TVornBaseList>();
          TVornComponent* first = CreateObject<TVornComponent>(*many);
          for (int i = 1; i < objects; ++i) CreateObject<TVornComponent>(*many);
          for (int i = 0; i < events; ++i) many->Events().PostEvent(first, save ? "saved" : "drop", nullptr, 33);
        },
        [&] {
          if (save) {
            TMemoryStream stream;
            many->Events().SaveToStream(stream);
          } else {
            many->Events().NextEventWhere([](TScriptEvent&) { return TScriptEventQueue::TVerdict::kDrop; });
          }
        });
  };
  // Sixteen times the events: about sixteen times the work when they go in one pass, 256 times
  // when the queue is walked again for each.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(4000, 1, false); }, [&] { return seconds(64000, 1, false); }), 64);
  EXPECT_EQ(many->Events().Count(), 0);
  // Sixteen times the objects: saving the same events costs the same, not sixteen times as much.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(4000, 2000, true); }, [&] { return seconds(4000, 32000, true); }), 4);
  EXPECT_EQ(many->Events().Count(), 4000);
  // The objects after one freed keep being found: the targets still save their names.
  TVornControl* early = NewControl("early");
  TVornControl* late = NewControl("late");
  queue().PostEvent(late, "l", nullptr, 43);
  early->DeleteObject();
  scene.FreePendingDeletes();
  TMemoryStream stream;
  queue().SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'l', 4, 0, 0, 0, 'l', 'a', 't', 'e', 43, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The queue against a plain list walked in full for every question: a long run of posts, takes,
// level changes and removals of every kind leaves both with the same events, in the same order, at
// the same levels, and both name the same next event.
TEST_F(TimerListTest, KeepsTheSameEventsAsAPlainListThroughEveryKindOfChange) {
  struct Plain {
    std::string label;
    std::int32_t done;
    TVornControl* sender;
    std::uint8_t code;
  };
  std::vector<Plain> plain;
  TVornControl* senders[] = {NewControl("a"), NewControl("b")};
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  using TVerdict = TScriptEventQueue::TVerdict;
  const auto verdict_of = [](const std::string& label) {
    const int number = std::stoi(label.substr(1));
    if (number % 5 == 0) return TVerdict::kDrop;
    return number % 7 == 0 ? TVerdict::kWait : TVerdict::kTake;
  };
  const auto remove_plain = [&](auto doomed) { std::erase_if(plain, doomed); };
  int posted = 0;
  for (int op = 0; op < 4000; ++op) {
    const std::uint32_t kind = next(20);
    if (kind < 8) {
      TVornControl* sender = senders[next(2)];
      const auto code = static_cast<std::uint8_t>(33 + next(2));
      const std::string label = "e" + std::to_string(++posted);
      queue().PostEvent(sender, label, nullptr, code);
      plain.push_back({label, 0, sender, code});
    } else if (kind < 11) {
      const auto level = static_cast<std::int32_t>(1 + next(4));
      TScriptEvent* taken = queue().NextEventWhere([&](TScriptEvent& event) { return verdict_of(event.GetLabel()); });
      std::string plain_taken;
      std::vector<std::string> dropped;
      for (Plain& event : plain) {
        if (event.done != 0) continue;
        const TVerdict said = verdict_of(event.label);
        if (said == TVerdict::kWait) break;
        if (said == TVerdict::kTake) {
          plain_taken = event.label;
          event.done = level;
          break;
        }
        dropped.push_back(event.label);
      }
      remove_plain([&](const Plain& event) { return std::ranges::count(dropped, event.label) > 0; });
      ASSERT_EQ(taken != nullptr ? taken->GetLabel() : std::string(), plain_taken) << "op " << op;
      if (taken != nullptr) taken->SetDone(level);
    } else if (kind < 13 && !plain.empty()) {
      // Levels a saved game may hold, and a running event set waiting again.
      static constexpr std::int32_t kLevels[] = {0, 0, 3, -2, 1000};
      const auto index = next(static_cast<std::uint32_t>(plain.size()));
      const std::int32_t level = kLevels[next(5)];
      queue().Item(static_cast<int>(index))->SetDone(level);
      plain[index].done = level;
    } else if (kind < 15) {
      const auto level = static_cast<std::int32_t>(next(5));
      queue().RemoveByFlag(level);
      remove_plain([&](const Plain& event) { return event.done == level; });
    } else if (kind < 16) {
      const auto level = static_cast<std::int32_t>(next(5));
      queue().RemoveByFlagsUpTo(level);
      remove_plain([&](const Plain& event) { return event.done >= 1 && event.done <= level; });
    } else if (kind < 17 && !plain.empty()) {
      const auto index = next(static_cast<std::uint32_t>(plain.size()));
      queue().RemoveEvent(queue().Item(static_cast<int>(index)));
      plain.erase(plain.begin() + index);
    } else if (kind < 18) {
      TVornControl* sender = senders[next(2)];
      queue().RemovePendingOf(sender);
      remove_plain([&](const Plain& event) { return event.done == 0 && event.sender == sender; });
    } else if (kind < 19 && next(8) == 0) {
      queue().RemoveDone();
      remove_plain([](const Plain& event) { return event.done != 0; });
    } else if (kind == 19 && next(4) == 0) {
      // What a deletion does, while the object stays to post again under the same id.
      TVornControl* sender = senders[next(2)];
      queue().RemovePendingOf(sender);
      queue().ForgetTarget(sender);
      remove_plain([&](const Plain& event) { return event.done == 0 && event.sender == sender; });
      for (Plain& event : plain) {
        if (event.sender == sender) event.sender = nullptr;
      }
    }
    ASSERT_EQ(queue().Count(), static_cast<int>(plain.size())) << "op " << op;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const TTimerData* event = queue().Item(static_cast<int>(i));
      ASSERT_EQ(event->GetLabel(), plain[i].label) << "op " << op;
      ASSERT_EQ(event->GetDone(), plain[i].done) << "op " << op;
      ASSERT_EQ(event->GetSender().Get(), plain[i].sender) << "op " << op;
    }
    const auto waiting = std::ranges::find_if(plain, [](const Plain& event) { return event.done == 0; });
    TTimerData* first = queue().NextEvent();
    ASSERT_EQ(first != nullptr ? first->GetLabel() : std::string(), waiting != plain.end() ? waiting->label : "")
        << "op " << op;
    for (TVornControl* sender : senders) {
      const auto found = std::ranges::find_if(plain, [&](const Plain& event) { return event.sender == sender && event.code == 33; });
      ASSERT_EQ(queue().FindEvent(sender, 33), found == plain.end() ? -1 : static_cast<int>(found - plain.begin()));
      for (const std::uint8_t code : {33, 34}) {
        ASSERT_EQ(queue().HasEvent(sender, code),
                  std::ranges::any_of(plain, [&](const Plain& event) { return event.sender == sender && event.code == code; }))
            << "op " << op;
      }
    }
  }
  TMemoryStream saved;
  queue().SaveToStream(saved);
  saved.SetPosition(0);
  TVornBaseList other;
  other.Events().LoadFromStream(saved, 130);
  ASSERT_EQ(other.Events().Count(), static_cast<int>(plain.size()));
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(other.Events().Item(static_cast<int>(i))->GetDone(), plain[i].done);
}

// A saved game may hold any number of running events at a level no handler ends. Neither a step
// that looks for a waiting event nor a handler's end may walk them again.
TEST_F(TimerListTest, StepsAndHandlerEndsDoNotWalkTheRunningEvents) {
  std::unique_ptr<TVornBaseList> many;
  constexpr int kSteps = 20000;
  const auto seconds = [&](int running, bool handlers) {
    return test::BestSeconds(
        [&] {
          many.reset();
          many = std::make_unique<TVornBaseList>();
          TVornComponent* sender = CreateObject<TVornComponent>(*many);
          for (int i = 0; i < running; ++i) many->Events().PostEvent(sender, "saved", nullptr, 33)->SetDone(7);
        },
        [&] {
          TTimerList& events = many->Events();
          for (int step = 0; step < kSteps; ++step) {
            if (!handlers) {
              if (events.NextEvent() != nullptr) return;
              continue;
            }
            events.PostEvent(nullptr, "handler", nullptr, 33);
            TScriptEvent* taken = events.NextEventWhere([](TScriptEvent&) { return TScriptEventQueue::TVerdict::kTake; });
            taken->SetDone(1);
            events.RemoveByFlag(1);
          }
        });
  };
  // Sixteen times the running events: about the same work for the same steps, not sixteen times.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(1000, false); }, [&] { return seconds(16000, false); }), 6);
  EXPECT_EQ(many->Events().Count(), 16000);
  EXPECT_LT(test::GrowthRatio([&] { return seconds(1000, true); }, [&] { return seconds(16000, true); }), 6);
  ASSERT_EQ(many->Events().Count(), 16000);
  EXPECT_EQ(many->Events().NextEvent(), nullptr);
  EXPECT_EQ(many->Events().Item(15999)->GetDone(), 7);
}

// A timer's DELAY, PAUSED and ONNOTIFY writes drop its waiting notification, and every deleted
// object its waiting events; both run while the events of everything else wait in the queue. A
// timer set thousands of times by one handler, or thousands of objects deleted at once, must cost
// what they remove, not a walk of the queue each.
TEST_F(TimerListTest, RemovingAnObjectsEventsCostsWhatItHasNotTheQueue) {
  std::unique_ptr<TVornBaseList> many;
  std::vector<TVornComponent*> doomed;
  constexpr int kObjects = 2000;
  const auto seconds = [&](int queued, bool deletes) {
    return test::BestSeconds(
        [&] {
          doomed.clear();
          many.reset();
          many = std::make_unique<TVornBaseList>();
          TVornComponent* poster = CreateObject<TVornComponent>(*many);
          for (int i = 0; i < kObjects; ++i) doomed.push_back(CreateObject<TVornComponent>(*many));
          // One of them is running a handler, as the object whose handler does the work would.
          many->Events().PostEvent(doomed[0], "running", nullptr, 33)->SetDone(1);
          for (int i = 0; i < queued; ++i) many->Events().PostEvent(poster, "waiting", nullptr, 33);
        },
        [&] {
          for (TVornComponent* object : doomed) {
            if (deletes) {
              many->DeleteObject(object);
            } else {
              many->Events().RemovePendingOf(doomed[0]);
            }
          }
        });
  };
  // Sixteen times the queue: about the same work for the same objects, not sixteen times as much.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(2000, false); }, [&] { return seconds(32000, false); }), 4);
  EXPECT_EQ(many->Events().Count(), 32001);
  EXPECT_LT(test::GrowthRatio([&] { return seconds(2000, true); }, [&] { return seconds(32000, true); }), 4);
  ASSERT_EQ(many->Events().Count(), 32001);
  EXPECT_TRUE(many->Events().Item(0)->GetSender().IsNone());
  EXPECT_EQ(many->Events().Item(0)->GetLabel(), "running");
}

// Each object's waiting events go, wherever they stand among the others', and the rest keep their
// order; its running events stay without a sender; an object without events touches nothing.
TEST_F(TimerListTest, DeletionsTakeTheirWaitingEventsFromAnywhereInTheQueue) {
  TVornControl* a = NewControl("a");
  TVornControl* b = NewControl("b");
  TVornControl* c = NewControl("c");
  TVornControl* quiet = NewControl("quiet");
  queue().PostEvent(a, "a1", nullptr, 33);
  queue().PostEvent(b, "b1", nullptr, 33);
  queue().PostEvent(a, "a-run", nullptr, 34)->SetDone(1);
  queue().PostEvent(c, "c1", nullptr, 33);
  queue().PostEvent(a, "a2", nullptr, 35);
  queue().PostEvent(b, "b-run", nullptr, 33)->SetDone(2);
  queue().PostEvent(a, "a3", nullptr, 33);
  queue().PostEvent(b, "b2", nullptr, 34);
  // Running again waiting: it goes with the waiting ones.
  queue().PostEvent(c, "c-back", nullptr, 33)->SetDone(1);
  queue().Item(8)->SetDone(0);
  quiet->DeleteObject();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a1", "b1", "a-run", "c1", "a2", "b-run", "a3", "b2", "c-back"}));
  a->DeleteObject();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"b1", "a-run", "c1", "b-run", "b2", "c-back"}));
  // The deleted object is not asked again: only its place in the queue is left, without it.
  EXPECT_TRUE(queue().Item(1)->GetSender().IsNone());
  c->DeleteObject();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"b1", "a-run", "b-run", "b2"}));
  queue().RemovePendingOf(b);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a-run", "b-run"}));
  EXPECT_EQ(queue().Item(1)->GetSender().Get(), b);
  EXPECT_TRUE(queue().HasEvent(b, 33));
  // A running event set waiting after its object's waiting events went is found again.
  queue().Item(1)->SetDone(0);
  queue().RemovePendingOf(b);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a-run"}));
  EXPECT_FALSE(queue().HasEvent(b, 33));
}

}  // namespace
}  // namespace vorn
