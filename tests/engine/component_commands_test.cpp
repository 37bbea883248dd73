/*
 * Tests the commands that create components. Each page is built in memory with PageWriter, as mask
 * bits plus one expression per set bit, and loaded into a TPage. Each command then runs against a
 * TRecordingScene, which logs the kinds it creates, the objects it makes and their setter calls.
 * The fixture's Run executes a single command, checks that it stayed on the same page, and returns
 * the index it moved to. StopFlag is cleared in both SetUp and TearDown, so its value never
 * carries from one test into the next.
 */
#include "engine/commands/component_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <memory>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/command_families.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/script_files.h"
#include "engine/script_page.h"
#include "fixture/page_writer.h"
#include "foundation/vocabulary_codes.h"
#include "support/recording_scene.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using fixture::PageCommand;
using fixture::PageWriter;
using testing::TRecordingObject;
using testing::TRecordingScene;

// One row of the expected table: a command code, the kind it should create, and whether the
// command class derives from TComControl.
struct Creator {
  int code;
  std::uint8_t kind;
  bool control;  // derives from TComControl
};

// Command code, kind code of the component it makes, and whether it is a visual control.
const std::vector<Creator> kCreators = {
    {8, 2, true},   {9, 8, true},   {10, 13, true}, {11, 15, false}, {12, 16, true}, {23, 4, true},
    {24, 9, true},  {25, 12, true}, {30, 3, true},  {36, 14, true},  {37, 6, true},  {42, 17, false},
    {43, 5, true},  {44, 11, true}, {48, 18, true}, {49, 19, true},  {50, 20, true}, {51, 21, true},
    {52, 22, true}, {53, 23, true}, {54, 24, true}, {56, 25, true}};

// The fixture owns params, so names such as x that the tests add there are what page expressions
// see when a command runs.
class ComponentCommands : public ::testing::Test {
 protected:
  void SetUp() override { StopFlag = false; }
  void TearDown() override { StopFlag = false; }

  // Returns a unique_ptr so a test can free the page early and show that the components it made
  // live on in the scene.
  std::unique_ptr<TPage> Load(const PageWriter& writer, const std::string& name = "p.vsb") {
    auto page = std::make_unique<TPage>();
    page->LoadFromBytes(name, writer.Bytes());
    return page;
  }

  // Runs command `at` of the page once; answers the index it moved to.
  std::int32_t Run(TPage& page, int at) {
    // Execute takes the page and index by reference, so a command could switch pages. These
    // commands must not, which the EXPECT below checks.
    TPage* current = &page;
    std::int32_t index = at;
    page.GetCommand(at)->Execute(callman, current, index);
    EXPECT_EQ(current, &page);
    return index;
  }

  TParamCollection params;
  TRecordingScene scene;
  TCallMan callman;
};

// For each table row, only slot 3 is set and it holds "12". The command must have the right code
// and class, move the index from 0 to 1, create its kind, set ints[3] to 12 and be parented to
// layers[1].
TEST_F(ComponentCommands, EveryCreatingCodeMakesItsKindOnTheCurrentLayer) {
  scene.current_layer = 1;
  for (const Creator& c : kCreators) {
    SCOPED_TRACE(c.code);
    PageWriter writer;
    writer.MaskBit(c.code, 3);
    writer.Add(PageCommand(static_cast<std::uint8_t>(c.code)).Expr("12"));
    auto page = Load(writer);
    TCommand* command = page->GetCommand(0);
    EXPECT_EQ(command->GetCode(), c.code);
    ASSERT_NE(dynamic_cast<TComComponent*>(command), nullptr);
    EXPECT_EQ(dynamic_cast<TComControl*>(command) != nullptr, c.control);

    EXPECT_EQ(Run(*page, 0), 1);
    ASSERT_FALSE(scene.created_kinds.empty());
    EXPECT_EQ(scene.created_kinds.back(), c.kind);
    const TRecordingObject& made = *scene.objects.back();
    EXPECT_EQ(made.ints.at(3), 12);
    EXPECT_EQ(made.GetParentObject(), &scene.layers[1]);
  }
  // created_kinds builds up across the loop because the scene is shared, so one entry per row
  // means no command made an extra object.
  EXPECT_EQ(scene.created_kinds.size(), kCreators.size());
}

// Sweeps codes 0 through 60: CreateComponentCommand must return a command for exactly the table's
// codes and nullptr for every other code.
TEST_F(ComponentCommands, OtherCodesAreNotThisFamilys) {
  for (int code = 0; code <= 60; ++code) {
    bool creating = false;
    for (const Creator& c : kCreators) creating = creating || c.code == code;
    EXPECT_EQ(CreateComponentCommand(nullptr, code) != nullptr, creating) << code;
  }
}

// The expressions are compiled once at load but evaluated on every run. With x at 5 the first
// object gets 10; with x at 7 the second gets 14.
TEST_F(ComponentCommands, ExpressionsRunWhenTheCommandRunsAndEachRunMakesANewComponent) {
  params.AddParam(PT_INT).SetName("x");
  PageWriter writer;
  // MaskBit chains. The expressions follow in ascending slot order, so slot 0 takes "box" and slot
  // 3 takes x*2.
  writer.MaskBit(8, 0).MaskBit(8, 3);
  writer.Add(PageCommand(8).Expr("\"box\"").Expr("x*2"));
  auto page = Load(writer);
  params.FindParam("x")->SetAsInt(5);
  Run(*page, 0);
  params.FindParam("x")->SetAsInt(7);
  Run(*page, 0);
  ASSERT_EQ(scene.objects.size(), 2u);
  EXPECT_EQ(scene.objects[0]->ints.at(3), 10);
  EXPECT_EQ(scene.objects[1]->ints.at(3), 14);
  EXPECT_EQ(scene.objects[1]->GetName(), "box");
  // The scene owns what was made: freeing the page leaves the components alone.
  page.reset();
  // Reading the name after the page is freed shows that the object does not depend on the page.
  EXPECT_EQ(scene.objects[0]->GetName(), "box");
}

// Nine slots that are read but never applied each hold an assignment. If any of them ran, hit
// would become 1.
TEST_F(ComponentCommands, ReadOnlyAndParticleSlotsAreReadButNeverEvaluated) {
  params.AddParam(PT_INT).SetName("hit");
  PageWriter writer;
  for (int p : {78, 79, 92, 93, 138, 140, 159, 160, 161}) writer.MaskBit(8, p);
  PageCommand box(8);
  for (int i = 0; i < 9; ++i) box.Expr("hit=1");
  // The label only lands at index 1 if the reader consumed exactly the nine expressions and
  // nothing beyond them.
  writer.Add(std::move(box)).Add(PageWriter::Label("after"));
  auto page = Load(writer);
  ASSERT_EQ(page->Count(), 2);
  EXPECT_EQ(page->IndexOfLabel("after"), 1);
  Run(*page, 0);
  EXPECT_EQ(params.FindParam("hit")->GetAsInt(), 0);
  // Only the parent step "1" and Invalidate are logged; none of the nine slots reaches a setter.
  EXPECT_EQ(scene.objects.back()->Sequence(), (std::vector<std::string>{"1", "Invalidate"}));
}

// Every one of the 168 mask bits is set, but only kPropertyCount empty expressions follow. Bits at
// or above kPropertyCount make no slot, and the label at index 1 shows nothing more was read.
TEST_F(ComponentCommands, EveryMaskBitSetReadsOneExpressionEach) {
  PageWriter writer;
  for (int p = 0; p < 168; ++p) writer.MaskBit(42, p);
  PageCommand sound(42);
  for (int i = 0; i < kPropertyCount; ++i) sound.Ops({});
  writer.Add(std::move(sound)).Add(PageWriter::Label("after"));
  auto page = Load(writer);
  ASSERT_EQ(page->Count(), 2);
  EXPECT_EQ(page->IndexOfLabel("after"), 1);
  const auto* command = dynamic_cast<const TComComponent*>(page->GetCommand(0));
  for (int i = 0; i < kPropertyCount; ++i) EXPECT_TRUE(command->HasSlot(i)) << i;
}

// Every truncation, from well inside the record up to one byte short, must throw EPageError. The
// message must start with the page name and the page must stay empty.
TEST_F(ComponentCommands, ARecordCutShortFailsThePageLoadNamingThePage) {
  PageWriter writer;
  writer.MaskBit(9, 0).MaskBit(9, 26).MaskBit(9, 150);
  writer.Add(PageCommand(9).Expr("\"img\"").Expr("100").Expr("1+2"));
  const std::vector<std::uint8_t> bytes = writer.Bytes();
  const std::size_t record_start = bytes.size() - 4 * 3 - 50;  // well inside the record
  for (std::size_t length = record_start; length < bytes.size(); ++length) {
    auto page = std::make_unique<TPage>();
    try {
      page->LoadFromBytes("cut.vsb", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      ADD_FAILURE() << "length " << length << " loaded";
    } catch (const EPageError& error) {
      // rfind with a start position of 0 tests for a prefix.
      EXPECT_EQ(std::string(error.what()).rfind("cut.vsb:", 0), 0u) << error.what();
    }
    // A failed load leaves no partly read commands in the page.
    EXPECT_EQ(page->Count(), 0);
  }
}

// The page fuzz target's seeds of these commands, spelled out byte by byte by a script: every
// creating code once, with all mask bits set (162 expressions each), with none, and cut short.
TEST_F(ComponentCommands, HandWrittenSeedPagesLoadAsDescribed) {
  // Seeds are read from the fuzz corpus under the source tree.
  auto read = [](const std::string& name) {
    return testing::ReadWholeFile(std::string(VORN_SOURCE_DIR) + "/tests/fuzz/corpus/page_reader/" + name);
  };
  for (const char* name : {"creators_all_bits.vsb", "creators_no_bits.vsb"}) {
    SCOPED_TRACE(name);
    // The file name sets the expectation: all_bits means every slot is present and no_bits means
    // none is.
    const bool all = std::string(name).find("all") != std::string::npos;
    TPage page;
    page.LoadFromBytes(name, read(name));
    ASSERT_EQ(page.Count(), static_cast<int>(kCreators.size()));
    for (int i = 0; i < page.Count(); ++i) {
      const auto* command = dynamic_cast<const TComComponent*>(page.GetCommand(i));
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->GetCode(), kCreators[static_cast<std::size_t>(i)].code);
      for (int p = 0; p < kPropertyCount; ++p) EXPECT_EQ(command->HasSlot(p), all);
    }
  }
  TPage cut;
  // The truncated seed must be rejected as a whole page.
  EXPECT_THROW(cut.LoadFromBytes("creators_cut.vsb", read("creators_cut.vsb")), EPageError);
}

// Slot 26 is the DELAY slot. Code 42 plays with a fade only for a nonzero delay, and so does code
// 12. Code 25 always fades, even without the slot, while codes 8 and 11 never set a play state.
TEST_F(ComponentCommands, PlayStatesAfterApplication) {
  struct Case {
    int code;
    const char* delay;  // nullptr: no DELAY slot
    std::int32_t play_state;  // -1: never set
  };
  const Case cases[] = {
      {42, "500", LP_PLAYFADE}, {42, "0", LP_PLAY}, {42, nullptr, LP_PLAY},
      {12, "30", LP_PLAYFADE},  {12, "0", LP_PLAY}, {25, "0", LP_PLAYFADE},
      {25, nullptr, LP_PLAYFADE}, {8, "500", -1},   {11, "500", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + (c.delay ? c.delay : "-"));
    PageWriter writer;
    PageCommand command(static_cast<std::uint8_t>(c.code));
    // The mask bit and the expression are added together, so the mask and the stream stay in step.
    if (c.delay != nullptr) {
      writer.MaskBit(c.code, 26);
      command.Expr(c.delay);
    }
    writer.Add(std::move(command));
    auto page = Load(writer);
    Run(*page, 0);
    EXPECT_EQ(scene.objects.back()->play_state, c.play_state);
  }
}

// An image command gets a copy of its expression before application, and a particle command gets
// three. Since slots are written in ascending order, slot 26 holds "5" and slot 93 holds "6".
// Executing the kParticleAppearY copy therefore yields 6.
TEST_F(ComponentCommands, ImagesAndParticlesGetCopiesOfTheirExpressionsBeforeApplication) {
  PageWriter writer;
  writer.MaskBit(9, 26).MaskBit(36, 93).MaskBit(36, 26);
  writer.Add(PageCommand(9).Expr("40"));
  writer.Add(PageCommand(36).Expr("5").Expr("6"));
  auto page = Load(writer);
  Run(*page, 0);
  EXPECT_EQ(scene.objects.back()->Sequence(),
            (std::vector<std::string>{"Expression 0 ops 1", "1", "26", "Invalidate"}));
  Run(*page, 1);
  const TRecordingObject& particle = *scene.objects.back();
  EXPECT_EQ(particle.Sequence(), (std::vector<std::string>{"Expression 1 ops 0", "Expression 2 ops 1",
                                                           "Expression 3 ops 1", "1", "26", "Invalidate"}));
  TVornParser& appear_y = *particle.expressions.at(TObjectExpression::kParticleAppearY);
  appear_y.Execute();
  ASSERT_NE(appear_y.Result(), nullptr);
  EXPECT_EQ(appear_y.Result()->GetAsInt(), 6);
}

// NAME is applied before the parent, so the parent lookup for "a" finds the new box itself. The
// box is left without a parent, and ints[3] being 4 shows that application still went on.
TEST_F(ComponentCommands, ParentNamingTheNewBoxItselfLeavesItWithoutParentAndWithoutRecursion) {
  PageWriter writer;
  writer.MaskBit(8, 0).MaskBit(8, 1).MaskBit(8, 3);
  writer.Add(PageCommand(8).Expr("\"a\"").Expr("\"a\"").Expr("4"));
  auto page = Load(writer);
  Run(*page, 0);
  const TRecordingObject& box = *scene.objects.back();
  EXPECT_EQ(box.GetName(), "a");
  EXPECT_EQ(box.GetParentObject(), nullptr);
  EXPECT_EQ(box.ints.at(3), 4);
}

// With the script scene removed, the command only advances the index from 0 to 1. The scene is
// restored before the final check.
TEST_F(ComponentCommands, WithoutASceneOnlyTheIndexMoves) {
  PageWriter writer;
  writer.Add(PageCommand(8));
  auto page = Load(writer);
  TScriptScene* installed = GetScriptScene();
  SetScriptScene(nullptr);
  EXPECT_EQ(Run(*page, 0), 1);
  SetScriptScene(installed);
  EXPECT_TRUE(scene.created_kinds.empty());
}

}  // namespace
}  // namespace vorn
