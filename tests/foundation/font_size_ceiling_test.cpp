/*
 * Checks how requested font sizes, border widths and shadow offsets are brought within their
 * ceilings, and which notices that produces. A LogRecorder captures every log line written while
 * it lives, so each test compares the exact lines. Sizes are clamped on both sides to ±1024, while
 * borders and shadows are clamped only above their ceilings (8 and 64), and negative values pass
 * unchanged. A notice is logged once per value, thing and script location, with the location added
 * in parentheses. ForgetScriptFaults clears that memory, so the same notice is logged again.
 */
#include "foundation/font_size_ceiling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

// The sign is kept and only the magnitude is clamped: -1025 gives -1024. INT32_MIN has no positive
// counterpart, yet it still comes out at -1024.
TEST(FontSizeCeiling, SizesBeyondTheCeilingEitherWayAreAtItAndOnlyTheyAreTold) {
  test::LogRecorder recorder;
  const struct {
    std::int32_t asked, drawn;
  } cases[] = {{0, 0},          {12, 12},          {-12, -12},          {1024, 1024},      {-1024, -1024},
               {1025, 1024},    {-1025, -1024},    {35000, 1024},       {INT32_MAX, 1024}, {INT32_MIN, -1024}};
  for (const auto& c : cases) EXPECT_EQ(FontSizeWithinCeiling(c.asked, "label title"), c.drawn) << c.asked;
  // Only the five clamped cases appear here; sizes exactly at ±1024 are drawn as asked and log
  // nothing.
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 1025 of label title drawn at 1024",
                                  "font size -1025 of label title drawn at -1024",
                                  "font size 35000 of label title drawn at 1024",
                                  "font size 2147483647 of label title drawn at 1024",
                                  "font size -2147483648 of label title drawn at -1024",
                              }));
}

// BORDER=50 on one character of 1024 pixels took 27 s: borders wider than the ceiling are at it.
TEST(FontSizeCeiling, BordersWiderThanTheCeilingAreAtItAndOnlyTheyAreTold) {
  test::LogRecorder recorder;
  const struct {
    std::int32_t asked, drawn;
  } cases[] = {{0, 0},   {1, 1},     {8, 8},       {-1, -1},          {INT32_MIN, INT32_MIN},
               {9, 8},   {300, 8},   {INT32_MAX, 8}};
  // Negative borders, even INT32_MIN, are returned as given and produce no line; only values above
  // kMaxFontBorder are lowered.
  for (const auto& c : cases) EXPECT_EQ(FontBorderWithinCeiling(c.asked, "list menu"), c.drawn) << c.asked;
  EXPECT_EQ(kMaxFontBorder, 8);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font border 9 of list menu drawn at 8",
                                  "font border 300 of list menu drawn at 8",
                                  "font border 2147483647 of list menu drawn at 8",
                              }));
}

// SHADOW=2000000000 made every cell two billion pixels high: a page no surface holds. Offsets
// beyond the ceiling are at it; negative ones draw no shadow or stand for the document's, as they are.
TEST(FontSizeCeiling, ShadowsFartherThanTheCeilingAreAtItAndOnlyTheyAreTold) {
  test::LogRecorder recorder;
  const struct {
    std::int32_t asked, drawn;
  } cases[] = {{0, 0},   {2, 2},     {64, 64},     {-1, -1},          {INT32_MIN, INT32_MIN},
               {65, 64}, {2000000000, 64}};
  // A ceiling of 64 applies only upward: -1 and INT32_MIN come back unchanged and are not logged.
  for (const auto& c : cases) EXPECT_EQ(FontShadowWithinCeiling(c.asked, "message text"), c.drawn) << c.asked;
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font shadow 65 of message text drawn at 64",
                                  "font shadow 2000000000 of message text drawn at 64",
                              }));
}

// A script that sets the size at every frame, or a text with many such tags, gives one line.
TEST(FontSizeCeiling, EachSizeOfEachThingIsToldOnceWhereItIsAsked) {
  test::LogRecorder recorder;
  {
    // Under one location a repeated size for the same thing is logged once, a different thing gets
    // its own line, and each line ends with the file and line number.
    const ScopedScriptLocation running("start.vsb", 4);
    FontSizeWithinCeiling(35000, "message text");
    FontSizeWithinCeiling(35000, "message text");
    FontSizeWithinCeiling(35000, "label title");
  }
  {
    const ScriptLocation loading{{}, 0, "loading saved game 1"};
    const ScopedScriptLocation place(loading);
    FontSizeWithinCeiling(35000, "message text");
  }
  // With no location open the line has no suffix, and it counts as a new place, so it is logged
  // although the same size was told before.
  FontSizeWithinCeiling(35000, "message text");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 35000 of message text drawn at 1024 (start.vsb line 4)",
                                  "font size 35000 of label title drawn at 1024 (start.vsb line 4)",
                                  "font size 35000 of message text drawn at 1024 (loading saved game 1)",
                                  "font size 35000 of message text drawn at 1024",
                              }));
  // After the record of logged notices is cleared, the same call adds a fifth line.
  ForgetScriptFaults();
  FontSizeWithinCeiling(35000, "message text");
  EXPECT_EQ(recorder.Lines().size(), 5U) << "a new run tells it again";
}

}  // namespace
}  // namespace vorn
