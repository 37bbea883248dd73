// The project file, the project's creation and end, the data location and the disc checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/engine_seams.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/project.h"
#include "engine/script_error.h"
#include "fixture/archive_fixture.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/project_writer.h"
#include "foundation/host_names.h"
#include "foundation/install_set.h"
#include "foundation/log_line.h"
#include "foundation/system_texts.h"
#include "foundation/wipe_defaults.h"
#include "platform/text_converter.h"
#include "support/engine_fixture.h"

namespace vorn {
namespace {

namespace flow = fixture::flow;
using fixture::PageWriter;
using fixture::ProjectGlobal;
using fixture::ProjectWriter;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// Encodes v as four bytes, low byte first, going through uint32 so negatives keep their
// two's-complement bits: -3 becomes FD FF FF FF.
std::vector<std::uint8_t> Le(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

// Bytes spelled from the field table, not by the writer.
std::vector<std::uint8_t> HandSpelled105() {
  // Each string below is a four-byte length followed by that many bytes, and each integer is four
  // little-endian bytes; a field the version lacks is simply absent, so a reader must decide what
  // to read by version, not by content.
  std::vector<std::uint8_t> out;
  auto add = [&out](std::vector<std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  add(Le(105));
  add(Le(1)), add({'T'});                        // title
  // Screen width and height (320 x 240), then the two full-screen sizes, both zero as the writer
  // test sets them.
  add(Le(320)), add(Le(240)), add(Le(0)), add(Le(0));
  add(Le(5)), add({'a', '.', 'v', 's', 'b'});    // start page; no exit page before 110
  add(Le(0));                                    // registry key
  add(Le(9));                                    // identification code
  add({0});                                      // status-save flag (from 104)
  add(Le(1)), add({'p'});                        // disc prompt; no fixed wait, no extensions
  add(Le(1)), add({'q'});                        // quit text
  // One global: count 1, type byte 1 (the code the writer emits for ProjectGlobal::Int), name "n"
  // of length 1, value -3.
  add(Le(1)), add({1}), add(Le(1)), add({'n'}), add(Le(-3));  // one integer global
  // One disk entry: count 1, name "mov" of length 3, disc 2.
  add(Le(1)), add(Le(3)), add({'m', 'o', 'v'}), add(Le(2));    // one disk entry
  return out;
}

// Settings start from Defaults, as a fresh project would, so a test sees exactly what reading
// overwrote; version stays 0 only if reading never returned.
struct Read {
  TProjectSettings settings = TProjectSettings::Defaults();
  TFolderDiskList disks;
  std::int32_t version = 0;
};

// Reads the three sections in the order the file stores them. When the version exceeds
// ProjectVersion the stream is abandoned after the settings call, leaving globals and disks
// untouched, which mirrors a player refusing a newer file.
Read ReadAll(const std::vector<std::uint8_t>& bytes, TParamCollection* params) {
  Read read;
  TMemoryStream stream(bytes);
  read.version = ReadProjectSettings(stream, read.settings);
  if (read.version > ProjectVersion) return read;
  ReadProjectGlobals(stream, params);
  ReadProjectDiskList(stream, read.disks);
  return read;
}

// Pinned separately because the version-gated reads below do not fall back to these values:
// compare media_extensions and fixed_wait here with the version 105 case.
TEST(ProjectFile, DefaultsBeforeReading) {
  const TProjectSettings d = TProjectSettings::Defaults();
  EXPECT_EQ(d.title, texts::kApplicationTitleInformation);
  EXPECT_EQ(d.screen_width, 0);
  EXPECT_EQ(d.screen_height, 0);
  EXPECT_TRUE(d.status_save);
  EXPECT_TRUE(d.fixed_wait);
  EXPECT_EQ(d.media_extensions, "wav.wma.ogg");
  // The stored prompt carries a %d that is filled with the disc number when a disc is asked for,
  // as "insert %d" becoming "insert 3" shows further down.
  EXPECT_EQ(d.disc_prompt, "\x83\x66\x83\x42\x83\x58\x83\x4e%d\x82\xf0\x93\xfc\x82\xea\x82\xc4\x82\xa9\x82\xe7[OK]"
                           "\x82\xf0\x83\x4e\x83\x8a\x83\x62\x83\x4e\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2");
  EXPECT_EQ(d.quit_text, "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7");  // 終了します
}

TEST(ProjectFile, Version105ReadsItsOwnFields) {
  // exit_page is set although version 105 has no such field: the writer must drop it and the
  // reader must leave exit_page empty.
  ProjectWriter writer(105);
  writer.title = "T";
  writer.screen_width = 320;
  writer.screen_height = 240;
  writer.full_screen_width = writer.full_screen_height = 0;
  writer.start_page = "a.vsb";
  writer.exit_page = "never.vsb";
  writer.identification_code = 9;
  writer.status_save = false;
  writer.disc_prompt = "p";
  writer.quit_text = "q";
  writer.globals = {ProjectGlobal::Int("n", -3)};
  writer.disks = {{"mov", 2}};
  // The writer is checked against the independently spelled bytes first; if it drifted from the
  // field table, every other test built on ProjectWriter would exercise the wrong layout, so the
  // test stops here.
  ASSERT_EQ(writer.Bytes(), HandSpelled105());

  TParamCollection params;
  const Read read = ReadAll(HandSpelled105(), &params);
  EXPECT_EQ(read.version, 105);
  EXPECT_EQ(read.settings.title, "T");
  EXPECT_EQ(read.settings.start_page, "a.vsb");
  EXPECT_EQ(read.settings.exit_page, "");
  EXPECT_EQ(read.settings.identification_code, 9);
  EXPECT_FALSE(read.settings.status_save);
  // Version 105 predates the fixed-wait field (read from 106) and the stored extension list (read
  // from 109), so the reader fills in false and the built-in list with its leading dot and .mid,
  // not the Defaults values.
  EXPECT_FALSE(read.settings.fixed_wait);
  EXPECT_EQ(read.settings.media_extensions, ".wav.wma.ogg.mid");
  EXPECT_EQ(read.settings.disc_prompt, "p");
  EXPECT_EQ(read.settings.quit_text, "q");
  ASSERT_NE(params.FindParam("n"), nullptr);
  EXPECT_EQ(params.FindParam("n")->GetAsInt(), -3);
  ASSERT_EQ(read.disks.Count(), 1);
  EXPECT_EQ(read.disks.Item(0).name, "mov");
  EXPECT_EQ(read.disks.Item(0).disc, 2);
}

TEST(ProjectFile, FieldGatesOfEveryVersion) {
  // Every version from 100 to 110 is written with the same non-default values; for example version
  // 103 must give an empty exit page, status_save true, fixed_wait false and the built-in
  // extension list.
  for (std::int32_t version = 100; version <= 110; ++version) {
    SCOPED_TRACE(version);
    ProjectWriter writer(version);
    writer.exit_page = "exit.vsb";
    writer.status_save = false;
    writer.fixed_wait = true;
    writer.media_extensions = ".ogg";
    writer.disks = {{"x", 1}};
    const Read read = ReadAll(writer.Bytes(), nullptr);
    EXPECT_EQ(read.settings.exit_page, version >= 110 ? "exit.vsb" : "");
    // status_save is written as false, so only versions from 104 on, which carry the byte, read
    // false; older files have no byte and read true.
    EXPECT_EQ(read.settings.status_save, version < 104);
    EXPECT_EQ(read.settings.fixed_wait, version >= 106);
    EXPECT_EQ(read.settings.media_extensions, version >= 109 ? ".ogg" : ".wav.wma.ogg.mid");
    // The disk list is present at every version, so the single entry survives all eleven.
    EXPECT_EQ(read.disks.Count(), 1);
  }
  // Newer than the player: nothing past the version is read.
  ProjectWriter newer(111);
  TMemoryStream stream(newer.Bytes());
  TProjectSettings settings = TProjectSettings::Defaults();
  // The call returns the file's version rather than failing; refusing a newer file is left to the
  // caller, as ReadAll does against ProjectVersion.
  EXPECT_EQ(ReadProjectSettings(stream, settings), 111);
  EXPECT_EQ(stream.Position(), 4);
}

TEST(ProjectFile, GlobalsOfEveryTypeCode) {
  TParamCollection params;
  // A variable named "Kept" exists before reading, so the global "kept" written below meets it.
  auto& restored = params.AddParam(PT_INT);
  restored.SetName("Kept");
  restored.SetAsInt(77);
  ProjectWriter writer;
  writer.globals = {ProjectGlobal::Int("i", 12),           ProjectGlobal::Float("f", 2.5L),
                    ProjectGlobal::Bool("b", true),        ProjectGlobal::Str("s", "\x95\x5c"),
                    ProjectGlobal::Int("kept", 1),         ProjectGlobal::Typed(0x81, "typed"),
                    ProjectGlobal::Typed(0x84, "typedStr"), ProjectGlobal::Typed(5, "nothing"),
                    ProjectGlobal::Typed(0x7F, "nothing2"), ProjectGlobal::Typed(0, "ref"),
                    ProjectGlobal::Int("last", 3)};
  // Eleven globals in one file: the four plain types, a name clashing with an existing variable,
  // two codes with the high bit set, two unknown codes, code 0 and a final integer that proves
  // reading went on past all of them.
  ReadAll(writer.Bytes(), &params);
  ASSERT_NE(params.FindParam("i"), nullptr);
  EXPECT_EQ(params.FindParam("i")->GetAsInt(), 12);
  EXPECT_EQ(params.FindParam("f")->GetAsFloat(), 2.5L);
  EXPECT_EQ(params.FindParam("f")->ParamType(), PT_FLOAT);
  EXPECT_TRUE(params.FindParam("b")->GetAsBool());
  EXPECT_EQ(params.FindParam("s")->GetAsString(), "\x95\x5c");
  // "kept" finds the existing "Kept", so the name match ignores case, and the existing variable
  // keeps its value 77 and is not turned into a status variable.
  EXPECT_EQ(params.FindParam("kept")->GetAsInt(), 77);
  EXPECT_FALSE(params.FindParam("kept")->IsStatus());
  // Codes 0x81 and 0x84, with the high bit set, still make an integer and a string variable.
  EXPECT_EQ(params.FindParam("typed")->ParamType(), PT_INT);
  EXPECT_EQ(params.FindParam("typedStr")->ParamType(), PT_STR);
  // Codes 5 and 0x7F create no variable at all, yet "last" after them still reads as 3, so their
  // entries are consumed without derailing the stream.
  EXPECT_EQ(params.FindParam("nothing"), nullptr);
  EXPECT_EQ(params.FindParam("nothing2"), nullptr);
  ASSERT_NE(params.FindParam("ref"), nullptr);
  // Code 0 creates a variable whose value is a non-null reference.
  EXPECT_NE(params.FindParam("ref")->Value().AsReference(), nullptr);
  EXPECT_EQ(params.FindParam("last")->GetAsInt(), 3);
  // Each global that created a new variable is marked as status; "kept", which met an existing
  // one, was checked above not to be.
  for (const char* name : {"i", "f", "b", "s", "typed", "last"}) EXPECT_TRUE(params.FindParam(name)->IsStatus()) << name;
}

TEST(ProjectFile, BadGlobalNameRaisesItsMessage) {
  // An empty name, one starting with a digit and one holding a space are each rejected.
  for (const char* name : {"", "1abc", "a b"}) {
    TParamCollection params;
    const int before = params.Count();
    ProjectWriter writer;
    writer.globals = {ProjectGlobal::Int(name, 1)};
    try {
      ReadAll(writer.Bytes(), &params);
      ADD_FAILURE() << name;
    } catch (const EScriptError& error) {
      // Only containment is checked, so the message may carry further text around this phrase.
      EXPECT_NE(std::string(error.what()).find("\x95\xcf\x90\x94\x96\xbc\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7"),
                std::string::npos);  // 変数名が不正です
    }
    // The failed read must leave the collection as it was: no half-made variable stays behind.
    EXPECT_EQ(params.Count(), before) << name;
  }
}

// Every proper prefix of a complete file, including length zero, must raise EProjectFileError, and
// the full file must not, so the error comes from the cut alone. Four globals of different types
// and a disk entry make sure cuts land inside each kind of value.
TEST(ProjectFile, EveryTruncationIsAnErrorNamingTheFile) {
  ProjectWriter writer;
  writer.exit_page = "exit.vsb";
  writer.globals = {ProjectGlobal::Int("i", 1), ProjectGlobal::Float("f", 1.0L), ProjectGlobal::Bool("b", true),
                    ProjectGlobal::Str("s", "abc")};
  writer.disks = {{"d", 1}};
  const std::vector<std::uint8_t> whole = writer.Bytes();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    TParamCollection params;
    try {
      ReadAll(cut, &params);
      ADD_FAILURE() << "length " << length << " was read";
    } catch (const EProjectFileError& error) {
      // rfind with position 0 tests that the message starts with the file name "vorn.vpb".
      EXPECT_EQ(std::string(error.what()).rfind("vorn.vpb", 0), 0u) << error.what();
    }
  }
  TParamCollection params;
  EXPECT_NO_THROW(ReadAll(whole, &params));
}

TEST(ProjectFile, OversizedAndNegativeCountsAndLengths) {
  // Returns a copy of bytes with four little-endian bytes overwritten at offset at.
  auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
    const auto le = Le(value);
    std::copy(le.begin(), le.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  ProjectWriter writer;
  writer.title = "t";
  writer.globals = {ProjectGlobal::Int("i", 1)};
  const std::vector<std::uint8_t> good = writer.Bytes();
  // The title's length field sits right after the four-byte version.
  const std::size_t title_length = 4;
  // A title length far beyond the file's size must be rejected.
  std::vector<std::vector<std::uint8_t>> broken = {patched(good, title_length, 0x7FFFFFF0)};
  // Each lying count, negative, the largest int and merely too many, is tried once for the globals
  // and once for the disk list, so six more broken files join the list.
  for (std::int32_t count : {-1, 0x7FFFFFFF, 1000}) {
    ProjectWriter lying = writer;
    lying.global_count = count;
    broken.push_back(lying.Bytes());
    ProjectWriter lying_disks = writer;
    lying_disks.disk_count = count;
    broken.push_back(lying_disks.Bytes());
  }
  for (std::size_t i = 0; i < broken.size(); ++i) {
    TParamCollection params;
    EXPECT_THROW(ReadAll(broken[i], &params), EProjectFileError) << i;
  }
  // A length of zero or below is the empty string, and the file reads on.
  ProjectWriter empty_exit;
  empty_exit.exit_page = "x";
  std::vector<std::uint8_t> bytes = empty_exit.Bytes();
  // Version 4, title length 4, the title bytes, four sizes 16, start length 4 and the start page
  // bytes; with "start.vsb" (9 bytes) that is 37 plus the title's size.
  const std::size_t exit_at = 4 + 4 + empty_exit.title.size() + 16 + 4 + empty_exit.start_page.size();
  bytes = patched(bytes, exit_at, -1);
  // The single byte of "x" is removed so the following fields line up as they would after an empty
  // string.
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(exit_at + 4));  // the "x"
  const Read read = ReadAll(bytes, nullptr);
  EXPECT_EQ(read.settings.exit_page, "");
  // An intact start page confirms the patch hit the exit-page length and not the field before it.
  EXPECT_EQ(read.settings.start_page, "start.vsb");
}

// --- creation ---

fixture::PageWriter SimpleStart(const char* calc = "started = 1") {
  // A one-command page whose Calc runs the given expression, by default setting started to 1.
  PageWriter page;
  page.Add(flow::Calc(calc, 0, 1));
  return page;
}

// Declares started and ended as integer globals at 0, so the pages' Calc commands have variables
// to change and tests can read them back through engine.Int.
ProjectWriter StartedProject() {
  ProjectWriter writer;
  writer.globals = {ProjectGlobal::Int("started", 0), ProjectGlobal::Int("ended", 0)};
  return writer;
}

TEST(ProjectCreate, ReadsTheProjectAndCallsTheStartPage) {
  testing::EngineFixture engine("create");
  ProjectWriter writer = StartedProject();
  writer.title = "\x83\x65\x83\x58\x83\x67";  // テスト
  writer.screen_width = 641;
  writer.screen_height = 481;
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  EXPECT_FALSE(StopFlag);
  EXPECT_EQ(engine.title_shown, writer.title);
  EXPECT_EQ(engine.project()->settings.screen_width, 641);
  // The zoom-in wipe is centred on half the screen: 641 / 2 = 320 and 481 / 2 = 240.
  EXPECT_EQ(WipeDefaults()[kWipeZoomIn].param0, 320);
  EXPECT_EQ(WipeDefaults()[kWipeZoomIn].param1, 240);
  EXPECT_EQ(WipeDefaults()[29].param0, 64);  // the other rows keep the factory values
  ASSERT_NE(GetProjectFacts(), nullptr);
  EXPECT_EQ(GetProjectFacts()->GetTitle(), writer.title);
  EXPECT_EQ(GetProjectFacts()->GetScreenHeight(), 481);
  // After creation the global save-data pointer is the project's own TSaveData, and slot -1 on
  // both sides means nothing is pending.
  TSaveData& saves = engine.project()->SaveData();
  EXPECT_EQ(CurrentSaveData(), &saves);
  EXPECT_EQ(saves.PendingLoadSlot(), -1);
  EXPECT_EQ(saves.PendingSaveSlot(), -1);
  ASSERT_NE(GetScriptGame(), nullptr);
  // Requests made through the script-facing game object land in the same save data the project
  // holds.
  GetScriptGame()->RequestSave(3, "cap", "resume.vsb", 4);
  GetScriptGame()->RequestLoad(2);
  EXPECT_EQ(saves.PendingSaveSlot(), 3);
  EXPECT_EQ(saves.PendingSaveCaption(), "cap");
  EXPECT_EQ(saves.PendingSavePage(), "resume.vsb");
  EXPECT_EQ(saves.PendingSaveIndex(), 4);
  EXPECT_EQ(saves.PendingLoadSlot(), 2);
  // Setting both slots back to -1 returns the save data to its just-created state before a frame
  // runs.
  saves.RequestLoad(-1);
  saves.RequestSave(-1, "", "", 0);
  engine.RunFrames(1);
  // started reaches 1 only through the start page's Calc, and no message box was needed on the
  // way.
  EXPECT_EQ(engine.Int("started"), 1);
  EXPECT_TRUE(engine.host.boxes.shown().empty());
}

// Odd sides lose their half pixel (a negative side, where truncation would differ from rounding
// down, is a damaged project file).
TEST(ProjectCreate, ZoomInCentreIsHalfTheScreenRoundedDown) {
  testing::EngineFixture engine("zoom");
  ProjectWriter writer = StartedProject();
  writer.screen_width = 5;
  writer.screen_height = 7;
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  // Odd sides round down: 5 / 2 = 2 and 7 / 2 = 3.
  EXPECT_EQ(WipeDefaults()[kWipeZoomIn].param0, 2);
  EXPECT_EQ(WipeDefaults()[kWipeZoomIn].param1, 3);
}

// A project file whose bytes break off or lie about a count.
std::vector<std::uint8_t> DamagedProject(bool cut) {
  // StartedProject writes two globals, so a claimed count of 12 overstates them; the cut variant
  // instead drops the last two bytes.
  ProjectWriter writer = StartedProject();
  if (!cut) writer.global_count = 12;
  std::vector<std::uint8_t> bytes = writer.Bytes();
  if (cut) bytes.resize(bytes.size() - 2);
  return bytes;
}

TEST(ProjectCreate, FailuresStopWithTheirMessages) {
  // Each case lays out files in its own fixture and names the box and the single log line the
  // failure must produce.
  struct Case {
    const char* name;
    std::function<void(testing::EngineFixture&)> lay_out;
    std::string text;  // empty: no box
    std::string caption;
    std::string line;  // the one log line a project file leaves (empty: not checked)
  };
  // The suffix is converted to CP932 so it compares equal to the bytes the box receives.
  const std::string damaged = platform::Utf8ToCp932(" が壊れていて読み込めません");
  const Case cases[] = {
      {"missing", [](testing::EngineFixture&) {}, "", "", ""},
      {"empty", [](testing::EngineFixture& e) { e.AddFile("vorn.vpb", {}); }, std::string(texts::kProjectMissing),
       std::string(texts::kWarningCaption), "vorn.vpb is empty"},
      {"newer",
       [](testing::EngineFixture& e) {
         // A version-111 file with a valid start page: the player stops, logs the version, and
         // shows no box.
         e.AddProject(ProjectWriter(111));
         e.AddPage("start.vsb", SimpleStart());
       },
       "", "", "vorn.vpb has version 111, newer than 110"},
      {"no_start", [](testing::EngineFixture& e) { e.AddProject(StartedProject()); },
       std::string(texts::kStartPageMissing), std::string(texts::kWarningCaption), ""},
      {"cut",
       [](testing::EngineFixture& e) {
         e.AddFile("vorn.vpb", DamagedProject(true));
         e.AddPage("start.vsb", SimpleStart());
       },
       "vorn.vpb" + damaged, std::string(texts::kWarningCaption), "vorn.vpb is damaged: Stream read error"},
      {"global_count",
       [](testing::EngineFixture& e) {
         e.AddFile("vorn.vpb", DamagedProject(false));
         e.AddPage("start.vsb", SimpleStart());
       },
       "vorn.vpb" + damaged, std::string(texts::kWarningCaption),
       "vorn.vpb is damaged: bad global variable count 12"},
      {"original_cut",
       [](testing::EngineFixture& e) {
         // The main project file is intact, yet a cut original_vorn.vpb still stops the player,
         // and the box and log name it with a leading slash.
         e.AddProject(StartedProject());
         e.AddFile("original_vorn.vpb", DamagedProject(true));
         e.AddPage("start.vsb", SimpleStart());
       },
       "/original_vorn.vpb" + damaged, std::string(texts::kWarningCaption),
       "/original_vorn.vpb is damaged: Stream read error"},
  };
  // Every case gets a fresh fixture named after it, so files and boxes from one case never leak
  // into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EngineFixture engine(c.name);
    c.lay_out(engine);
    std::vector<std::string> lines;
    // The listener collects log lines only while it is in scope, that is during this one case.
    ScopedLogListener listener([&lines](std::string_view line) { lines.emplace_back(line); });
    engine.Start();
    // Every case, with or without a box, must end with the stop flag set.
    EXPECT_TRUE(StopFlag);
    if (!c.line.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
    const auto& shown = engine.host.boxes.shown();
    // An empty text means the failure must show no box at all.
    if (c.text.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_EQ(shown[0].caption, c.caption);
      EXPECT_EQ(shown[0].icon, MessageIcon::kWarning);
      EXPECT_EQ(shown[0].buttons, MessageButtons::kOk);
    }
  }
}

// A screen size beyond what a scene may be (8192 x 8192 pixels, 16384 a side), or below none, is a
// damaged project file, told like any other damaged field; sizes within are read as stored, and
// so are sizes of no pixels, which run no frame: one line says so.
TEST(ProjectCreate, ScreenSizeBeyondAnySceneIsADamagedField) {
  const std::string damaged = platform::Utf8ToCp932(" が壊れていて読み込めません");
  enum Outcome { kRead, kNoPixels, kImpossible };
  const struct {
    std::int32_t width;
    std::int32_t height;
    Outcome outcome;
  } cases[] = {
      {640, 480, kRead},           {8192, 8192, kRead},           {16384, 4096, kRead},
      {4096, 16384, kRead},        {16384, 1, kRead},             {0, 480, kNoPixels},
      {640, 0, kNoPixels},         {0, 0, kNoPixels},             {-1, -1, kImpossible},
      {-640, 480, kImpossible},    {640, -1, kImpossible},        {0, -480, kImpossible},
      {-5, 2147483647, kImpossible}, {-2147483647 - 1, 0, kImpossible}, {8192, 8193, kImpossible},
      {16385, 1, kImpossible},     {1, 16385, kImpossible},       {16384, 4097, kImpossible},
      {23000, 23000, kImpossible}, {100000, 100000, kImpossible}, {2147483647, 2147483647, kImpossible},
  };
  // Width and height are written as given; limits follow from the cases: 16384 x 4096 is
  // 67,108,864 pixels, exactly 8192 x 8192, and is read, while 16384 x 4097 and 8192 x 8193 exceed
  // that count and 16385 x 1 exceeds a side.
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
    SCOPED_TRACE(name);
    testing::EngineFixture engine("screen");
    ProjectWriter writer = StartedProject();
    writer.screen_width = c.width;
    writer.screen_height = c.height;
    engine.AddProject(writer);
    engine.AddPage("start.vsb", SimpleStart());
    std::vector<std::string> lines;
    ScopedLogListener listener([&lines](std::string_view line) { lines.emplace_back(line); });
    engine.Start();
    const auto& shown = engine.host.boxes.shown();
    // An impossible size stops the player with one log line naming the size and the same box as
    // any damaged field.
    if (c.outcome == kImpossible) {
      EXPECT_TRUE(StopFlag);
      EXPECT_EQ(lines, std::vector<std::string>{"vorn.vpb is damaged: bad screen size " + name});
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, "vorn.vpb" + damaged);
      EXPECT_EQ(shown[0].caption, std::string(texts::kWarningCaption));
    } else {
      EXPECT_FALSE(StopFlag);
      // A size within the limits logs nothing; a zero side logs the one line saying no scene is
      // made.
      const std::vector<std::string> told =
          c.outcome == kRead ? std::vector<std::string>{}
                             : std::vector<std::string>{"vorn.vpb has a screen of " + name +
                                                        " pixels: no scene is made and no frame runs"};
      EXPECT_EQ(lines, told);
      EXPECT_TRUE(shown.empty());
      // Even a zero side is kept as stored in the settings, not replaced.
      EXPECT_EQ(engine.project()->settings.screen_width, c.width);
      EXPECT_EQ(engine.project()->settings.screen_height, c.height);
    }
  }
}

TEST(ProjectCreate, RunsFromGameDat) {
  testing::EngineFixture engine("packed");
  // The same project and page, served from a packed game.dat, must start and run the start page.
  engine.PackIntoGameDat();
  engine.AddProject(StartedProject());
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  ASSERT_FALSE(StopFlag);
  engine.RunFrames(1);
  EXPECT_EQ(engine.Int("started"), 1);
}

TEST(ProjectCreate, OriginalProjectFileReplacesTheDiskList) {
  // An original project file of the supported version 110 and one of the newer version 111 are
  // both tried.
  for (std::int32_t original_version : {110, 111}) {
    testing::EngineFixture engine("original" + std::to_string(original_version));
    ProjectWriter writer = StartedProject();
    writer.disks = {{"a", 1}};
    engine.AddProject(writer);
    ProjectWriter original(original_version);
    original.globals = {ProjectGlobal::Int("fromOriginal", 1)};
    original.disks = {{"b", 2}, {"c", 3}};
    engine.AddFile("original_vorn.vpb", original.Bytes());
    engine.AddPage("start.vsb", SimpleStart());
    engine.Start();
    ASSERT_FALSE(StopFlag);
    const TFolderDiskList& disks = engine.project()->disk_list;
    // Version 110's two entries replace the main file's single "a" entry; version 111 leaves the
    // disk list empty, so the main file's entry is not kept either.
    if (original_version == 110) {
      ASSERT_EQ(disks.Count(), 2);
      EXPECT_EQ(disks.Item(0).name, "b");
    } else {
      EXPECT_EQ(disks.Count(), 0);
    }
    // Only the disk list is taken from the original file: its global never becomes a variable.
    EXPECT_FALSE(engine.Has("fromOriginal"));
  }
}

// --- the end ---

TEST(ProjectDestroy, RunsTheExitPageOnce) {
  testing::EngineFixture engine("exit");
  ProjectWriter writer = StartedProject();
  writer.exit_page = "exit.vsb";
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.AddPage("exit.vsb", SimpleStart("ended = ended + 1"));
  engine.Start();
  engine.RunFrames(2);
  // Two frames of running do not touch the exit page.
  EXPECT_EQ(engine.Int("ended"), 0);
  // The stop flag is set by the test before Destroy, and Destroy runs the exit page once and
  // leaves the flag set.
  StopFlag = true;
  engine.project()->Destroy();
  EXPECT_EQ(engine.Int("ended"), 1);
  EXPECT_TRUE(StopFlag);
}

TEST(ProjectDestroy, MissingExitPageStillStops) {
  testing::EngineFixture engine("exit_missing");
  ProjectWriter writer = StartedProject();
  writer.exit_page = "gone.vsb";
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  StopFlag = true;
  // A named exit page that does not exist must not make Destroy throw.
  EXPECT_NO_THROW(engine.project()->Destroy());
  EXPECT_TRUE(StopFlag);
}

// A page that adds to a variable for ever: a Calc and a Jump back, never waiting.
PageWriter EndlessPage(const char* page, const char* calc) {
  PageWriter writer;
  // The Jump's condition "1" is always true, so the page loops back to itself without ever
  // waiting.
  writer.Add(flow::Calc(calc, 0, 1)).Add(flow::Jump(page, 0, "1", 0, 2));
  return writer;
}

// A script that never waits holds its frame until the player is asked to stop: the request ends
// the frame's run and sets the stop flag. The exit page, looping too, runs while the request
// stands and still ends, so that the status can be written.
TEST(ProjectStop, AStopRequestEndsAScriptThatNeverWaitsAndTheExitPageAfterIt) {
  testing::EngineFixture engine("endless");
  ProjectWriter writer = StartedProject();
  writer.exit_page = "exit.vsb";
  engine.AddProject(writer);
  engine.AddPage("start.vsb", EndlessPage("start.vsb", "started = started + 1"));
  engine.AddPage("exit.vsb", EndlessPage("exit.vsb", "ended = ended + 1"));
  int looks = 0;
  // Counts how often the player polls for a stop and answers yes on the third poll.
  engine.host.stop_asked = [&looks] { return ++looks >= 3; };
  engine.Start();
  engine.RunFrames(1);
  EXPECT_TRUE(StopFlag);
  // Exactly three polls show the endless start page ended as soon as the stop request stood.
  EXPECT_EQ(looks, 3);
  EXPECT_GT(engine.Int("started"), 0);
  engine.project()->Destroy();
  // More polls after Destroy show the looping exit page polled too, and ended above zero shows it
  // ran before being cut off.
  EXPECT_GT(looks, 3);
  EXPECT_GT(engine.Int("ended"), 0);
  EXPECT_TRUE(StopFlag);
}

// --- where the data lies ---

void WriteInstall(const std::string& host_dir, const std::string& id, bool all_installed) {
  // Writes install.dat into host_dir, storing all_installed as 1 or 0; host_dir must end with a
  // separator, since the file name is appended directly.
  TVornInstallSet record;
  record.Id = id;
  record.AllInstalled = all_installed ? 1 : 0;
  record.SaveToFile(SystemNameOfHostPath(host_dir) + "install.dat");
}

// Builds an archive holding the given members and writes it as game.dat in host_dir; as above,
// host_dir must end with a separator.
void WriteGameDat(const std::string& host_dir, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  fixture::ArchivePlan plan;
  for (const auto& [name, bytes] : files) plan.members.push_back(fixture::MakeMember(name, bytes));
  const auto archive = fixture::BuildArchive(plan);
  std::ofstream out(host_dir + "game.dat", std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
}

// The smallest runnable game: a project file and a start page.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> GameFiles() {
  return {{"vorn.vpb", StartedProject().Bytes()}, {"start.vsb", SimpleStart().Bytes()}};
}

TEST(DataLocation, NoInstallRecordAsksForReinstall) {
  testing::EngineFixture engine("noinstall");
  // Start(false) is given no install record here, so the player must ask for a reinstall and stop.
  engine.Start(false);
  EXPECT_TRUE(StopFlag);
  const auto& shown = engine.host.boxes.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, texts::kReinstall);
  EXPECT_EQ(shown[0].caption, texts::kApplicationTitleInformation);
  EXPECT_EQ(shown[0].icon, MessageIcon::kInformation);
}

TEST(DataLocation, AllInstalledBesideTheExecutableNeedsNoDisc) {
  // Both layouts, packed game.dat and loose files beside the executable, must start without asking
  // for a disc.
  for (bool game_dat : {true, false}) {
    testing::EngineFixture engine(game_dat ? "installed_dat" : "installed_plain");
    WriteInstall(engine.ExeDir(), "ID", true);
    if (game_dat) {
      WriteGameDat(engine.ExeDir(), GameFiles());
    } else {
      for (const auto& [name, bytes] : GameFiles()) {
        std::ofstream(engine.ExeDir() + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
    engine.Start(false);
    EXPECT_FALSE(StopFlag) << game_dat;
    EXPECT_TRUE(engine.host.boxes.shown().empty());
    EXPECT_EQ(engine.project()->InstallId(), "ID");
    // The game.dat layout adds one archive to the count.
    EXPECT_EQ(engine.files().ArchiveCount(), game_dat ? 2 : 1);
  }
}

TEST(DataLocation, DiscSearchMountsTheDiscWithOurIdentification) {
  testing::EngineFixture engine("disc");
  WriteInstall(engine.ExeDir(), "OURS", false);
  // Two candidate disc roots: "other" has a different identification and an empty project file, so
  // only the matching identification can lead to "ours".
  const std::string other = (engine.Root() / "other").string() + "/";
  const std::string ours = (engine.Root() / "ours").string() + "/";
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(ours);
  WriteInstall(other, "THEIRS", false);
  WriteGameDat(other, {{"vorn.vpb", {}}});
  WriteInstall(ours, "OURS", false);
  WriteGameDat(ours, GameFiles());
  engine.cd_roots.SetRoots({other, ours});
  engine.Start(false);
  EXPECT_FALSE(StopFlag);
  EXPECT_TRUE(engine.host.boxes.shown().empty());
  engine.RunFrames(1);
  // started reaching 1 shows the project and start page really came from the matching disc.
  EXPECT_EQ(engine.Int("started"), 1);
}

TEST(DataLocation, NoDiscAsksThenQuits) {
  // OK searches again, Cancel asks whether to quit, Cancel there searches again, then OK quits.
  testing::EngineFixture engine("nodisc");
  WriteInstall(engine.ExeDir(), "OURS", false);
  engine.host.boxes.Script(MessageAnswer::kOk);
  engine.host.boxes.Script(MessageAnswer::kCancel);
  engine.host.boxes.Script(MessageAnswer::kCancel);
  engine.host.boxes.Script(MessageAnswer::kCancel);
  engine.host.boxes.Script(MessageAnswer::kOk);
  engine.Start(false);
  EXPECT_TRUE(StopFlag);
  const auto& shown = engine.host.boxes.shown();
  // Five boxes in all: the disc request at positions 0, 1 and 3 and the quit question at 2 and 4.
  ASSERT_EQ(shown.size(), 5u);
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(shown[static_cast<std::size_t>(i)].text, texts::kInsertDisc) << i;
    EXPECT_EQ(shown[static_cast<std::size_t>(i)].caption, texts::kApplicationTitleInformation) << i;
    EXPECT_EQ(shown[static_cast<std::size_t>(i)].buttons, MessageButtons::kOkCancel) << i;
  }
  for (int i : {2, 4}) {
    EXPECT_EQ(shown[static_cast<std::size_t>(i)].text, texts::kProjectQuitText) << i;
    EXPECT_EQ(shown[static_cast<std::size_t>(i)].caption, texts::kApplicationTitleInformation) << i;
  }
  // Every box shown consumed one scripted answer.
  EXPECT_EQ(engine.host.boxes.unscripted(), 0);
}

TEST(DataLocation, InsertedDiscIsFoundOnTheNextSearch) {
  testing::EngineFixture engine("later");
  WriteInstall(engine.ExeDir(), "OURS", false);
  const std::string ours = (engine.Root() / "ours").string() + "/";
  std::filesystem::create_directories(ours);
  WriteInstall(ours, "OURS", false);
  WriteGameDat(ours, GameFiles());
  // The first box "inserts" the disc before it is answered with OK.
  engine.host.on_show = [&engine, ours](const platform::MessageBoxRequest&) { engine.cd_roots.SetRoots({ours}); };
  engine.host.boxes.Script(MessageAnswer::kOk);
  engine.Start(false);
  EXPECT_FALSE(StopFlag);
  // Exactly one disc request appears, so the disc was found on the very next search.
  EXPECT_EQ(engine.host.boxes.shown().size(), 1u);
}

// --- files on other discs ---

TEST(CheckFile, AnswersWithoutAskingWhenItCan) {
  testing::EngineFixture engine("check");
  ProjectWriter writer = StartedProject();
  // The extension list is written without a leading dot.
  writer.media_extensions = "wav.wma.ogg";
  // Four disk entries: a bare name, a page on disc 2, a folder prefix on disc 3 and a page on disc
  // 0.
  writer.disks = {{"bgm", 2}, {"disc2.vsb", 2}, {"movie\\", 3}, {"zero.vsb", 0}};
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  TProject& project = *engine.project();
  // None of these needs a box: a missing name, a present file, a name on no disc, disc 0, a media
  // file (matched even in upper case) and a name without extension.
  EXPECT_FALSE(project.CheckFile(""));
  EXPECT_TRUE(project.CheckFile("start.vsb"));
  EXPECT_FALSE(project.CheckFile("nowhere.vsb"));  // on no disc
  EXPECT_FALSE(project.CheckFile("zero.vsb"));
  EXPECT_FALSE(project.CheckFile("movie\\A.OGG"));  // a media file is never asked for
  EXPECT_FALSE(project.CheckFile("bgm"));           // no extension: "." is in every list
  EXPECT_TRUE(engine.host.boxes.shown().empty());
}

TEST(CheckFile, AsksForTheDiscOfTheName) {
  testing::EngineFixture engine("ask");
  ProjectWriter writer = StartedProject();
  writer.title = "Game";
  writer.disc_prompt = "insert %d";
  writer.quit_text = "really?";
  writer.disks = {{"movie\\", 3}};
  engine.AddProject(writer);
  engine.AddPage("start.vsb", SimpleStart());
  engine.Start();
  // Cancel on the disc request leads to the quit question, and OK there quits.
  engine.host.boxes.Script(MessageAnswer::kCancel);
  engine.host.boxes.Script(MessageAnswer::kOk);
  EXPECT_FALSE(engine.project()->CheckFile("movie\\op.vsb"));
  const auto& shown = engine.host.boxes.shown();
  ASSERT_EQ(shown.size(), 2u);
  // The prompt's %d takes the disc of the matching folder prefix, 3, and the caption is the
  // project title.
  EXPECT_EQ(shown[0].text, "insert 3");
  EXPECT_EQ(shown[0].caption, "Game");
  EXPECT_EQ(shown[1].text, "really?");
  EXPECT_TRUE(StopFlag);
  // Quitting sets the stop flag and asks the host to close exactly once, and CheckFile returns
  // false.
  EXPECT_EQ(engine.host.close_requests, 1);
}

}  // namespace
}  // namespace vorn
