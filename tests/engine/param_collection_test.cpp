/*
 * Tests a collection of script variables. A new collection starts with fifty system variables, and
 * names are checked when set. Lookup ignores ASCII case but never folds the second byte of a
 * double-byte character, and a local hides a same-named variable only at its own frame depth. The
 * tests also cover game and status saves, byte by byte and across older versions. Declare and
 * NameError build items the way a script does: add the item, name it, then scope it to the current
 * frame id. The last tests free many variables and check that the survivors are renumbered, still
 * found, and freed in time that grows linearly.
 */
#include "engine/param_collection.h"

#include <gtest/gtest.h>

#include "engine/script_error.h"
#include "engine/typed_params.h"
#include "foundation/errors.h"
#include "foundation/script_location.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"
#include "support/growth.h"
#include "support/log_recorder.h"

namespace {

using namespace vorn;

// Mirrors a declaration, in order: AddParam, then SetName (which throws EScriptError on a bad
// name), then ApplyScope. ApplyScope gets the current frame id, so a local or auto-free item
// belongs to whatever depth SetCurrentFrameId last set.
TParamCollectionItem& Declare(TParamCollection& params, std::string_view name, std::uint8_t type,
                              TVarScope scope = TVarScope::kGlobal) {
  auto& item = params.AddParam(type);
  item.SetName(name);
  item.ApplyScope(scope, params.CurrentFrameId());
  return item;
}

// Gives the exception text, or "(accepted)" when SetName does not throw. Each call uses a fresh
// collection, so earlier names cannot affect the result.
std::string NameError(std::string_view name) {
  TParamCollection params;
  auto& item = params.AddParam(PT_INT);
  try {
    item.SetName(name);
  } catch (const EScriptError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ParamCollection, SystemVariablesComeFirst) {
  TParamCollection params;
  // Indexes 0 to 49 are system variables, so declared items start at index 50. Counts in later
  // tests build on this: 51 after ResetGame with one status variable, 53 with three.
  ASSERT_EQ(params.Count(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(params.GetItem(i).Name(), vocabulary::kSysVarNames[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(params.GetItem(i).IsSystem());
  }
  // Both "@result" and "@TEXTDELAY" are found, so system names are matched ignoring case. The
  // default 50 of @TextDelay is what ResetGame restores.
  EXPECT_EQ(params.FindParam("@result"), &params.GetItem(0));
  EXPECT_EQ(params.FindParam("@TEXTDELAY")->GetAsInt(), 50);
  // Constructing a collection makes it the one CurrentParams() returns.
  EXPECT_EQ(CurrentParams(), &params);
}

TEST(ParamCollection, NamesAreChecked) {
  struct Case {
    std::string_view name;
    bool accepted;
  };
  // Accepted are a leading @ or underscores, digits after the first character, and double-byte
  // characters. Rejected are the empty name, a space anywhere, and a leading digit.
  const Case cases[] = {
      {"x", true}, {"@x", true}, {"____x", true}, {"a1", true}, {"\x83\x70\x83\x8f\x81\x5b", true},
      {"", false}, {"a b", false}, {" a", false}, {"5x", false}, {"0", false},
  };
  for (const auto& c : cases) {
    const std::string error = NameError(c.name);
    if (c.accepted) {
      EXPECT_EQ(error, "(accepted)") << c.name;
    } else {
      // The message for a rejected name is the invalid-name text formatted with that very name.
      EXPECT_EQ(error, FormatText(texts::kVariableNameInvalidFormat, c.name)) << c.name;
    }
  }
  // "a b"：変数名が不正です with the full-width colon.
  EXPECT_EQ(NameError("a b"), "\x22\x61\x20\x62\x22\x81\x46\x95\xcf\x90\x94\x96\xbc\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7");
}

TEST(ParamCollection, NamesMatchIgnoringCaseButNeverFoldATrailByte) {
  TParamCollection params;
  auto& lower = Declare(params, "Score", PT_INT);
  EXPECT_EQ(params.FindParam("SCORE"), &lower);
  // ア (83 41) and ヂ (83 61) differ only by an ASCII-case trail byte: two variables.
  auto& a = Declare(params, "\x83\x41", PT_INT);
  // Each of these finds its own item. The comparison steps over the second byte of a double-byte
  // character instead of treating 0x41 and 0x61 as one letter.
  auto& di = Declare(params, "\x83\x61", PT_INT);
  EXPECT_EQ(params.FindParam("\x83\x41"), &a);
  EXPECT_EQ(params.FindParam("\x83\x61"), &di);
}

TEST(ParamCollection, LocalsHideOnlyAtTheirDepthAndDieWithTheFrame) {
  TParamCollection params;
  auto& global = Declare(params, "x", PT_INT);
  global.SetAsInt(1);
  // Frame ids act as call depths, and the local declared next belongs to depth 2.
  params.SetCurrentFrameId(2);
  auto& local = Declare(params, "x", PT_INT, TVarScope::kLocal);
  local.SetAsInt(2);
  EXPECT_EQ(params.FindParam("x"), &local);
  // FindScoped with true looks only at locals of the current depth; with false it looks only at
  // non-locals.
  EXPECT_EQ(params.FindScoped("x", true), &local);
  EXPECT_EQ(params.FindScoped("x", false), &global);
  // At depth 1, and at depth 3 below, the local is hidden: a local is visible at exactly its own
  // depth, not at deeper ones.
  params.SetCurrentFrameId(1);
  EXPECT_EQ(params.FindParam("x"), &global);
  EXPECT_EQ(params.FindScoped("x", true), nullptr);
  params.SetCurrentFrameId(3);
  EXPECT_EQ(params.FindParam("x"), &global);
  params.SetCurrentFrameId(2);
  // Freeing frame 2 removes the local. The global still holds 1, so the two were separate items
  // all along.
  params.FreeFrame(2);
  EXPECT_EQ(params.FindParam("x"), &global);
  EXPECT_EQ(params.FindParam("x")->GetAsInt(), 1);
}

// Unlike a local, an auto-free variable is found from any depth, yet it is still removed when its
// own frame is freed.
TEST(ParamCollection, AutoFreeIsVisibleEverywhereUntilItsFrameEnds) {
  TParamCollection params;
  params.SetCurrentFrameId(1);
  auto& item = Declare(params, "t", PT_STR, TVarScope::kAutoFree);
  params.SetCurrentFrameId(4);
  EXPECT_EQ(params.FindParam("t"), &item);
  params.FreeFrame(1);
  EXPECT_EQ(params.FindParam("t"), nullptr);
}

TEST(ParamCollection, AmongEqualNamesTheFirstLinkedNonLocalWins) {
  TParamCollection params;
  auto& first = Declare(params, "v", PT_INT);
  Declare(params, "V", PT_INT);
  // "v" and "V" are one name, and the earlier non-local wins over the newer one.
  EXPECT_EQ(params.FindParam("v"), &first);
}

TEST(ParamCollection, CopyParamCopiesShapeAndElements) {
  TParamCollection params;
  auto& array = Declare(params, "arr", PT_STR);
  const std::int32_t dims[] = {2};
  array.SetDims(dims);
  array.SetStrAt(1, "b");
  // Returns an owning pointer to a new value with the same type, extents and elements, or null
  // when no variable has the name.
  auto copy = params.CopyParam("arr");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamType(), PT_STR);
  EXPECT_EQ(copy->DimSize(0), 2);
  EXPECT_EQ(copy->GetStrAt(1), "b");
  EXPECT_EQ(params.CopyParam("missing"), nullptr);
  // A PT_NONE item is a reference. Copying this one, which is linked to nothing, throws the
  // variable-invalid message instead of returning null.
  Declare(params, "ref", PT_NONE);
  try {
    params.CopyParam("ref");
    ADD_FAILURE();
  } catch (const EScriptError& e) {
    EXPECT_EQ(std::string(e.what()), FormatText(texts::kVariableInvalidFormat, "ref"));
  }
}

std::vector<std::uint8_t> GameBytes(const TParamCollection& params) {
  TMemoryStream stream;
  params.SaveGame(stream);
  return stream.Bytes();
}

TEST(ParamCollection, SaveGameLayoutByHand) {
  TParamCollection params;
  Declare(params, "a", PT_INT).SetAsInt(5);
  Declare(params, "keep", PT_INT, TVarScope::kStatus).SetAsInt(9);  // never in a game save
  params.SetSelectedText("s");
  params.SetSelectedIndex(2);
  params.HistoryFormat()[5] = 7;
  params.SetTempName("t");
  // Integers are 32-bit little-endian, and strings are a 32-bit length followed by their bytes.
  // The status variable "keep" is left out, so the count is 1. After the records come the fields
  // that follow the variables, including six 32-bit history format values with index 5 set to 7.
  const std::vector<std::uint8_t> expected = {
      1, 0, 0, 0,                    // one record
      1,                             // integer
      1, 0, 0, 0, 'a',               // name
      0, 0, 0, 0,                    // no extents
      1, 0, 0, 0, 5, 0, 0, 0,        // one element: 5
      0, 0,                          // status flag, reserved byte
      0xFF, 0xFF, 0xFF, 0xFF,        // frame id -1
      0,                             // local flag
      50, 0, 0, 0,                   // @TextDelay
      0, 0, 0, 0,                    // @Cursor ""
      1, 0, 0, 0, 's', 2, 0, 0, 0,   // selected text and index
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0,  // history format
      1, 0, 0, 0, 't',               // @Temp name
  };
  EXPECT_EQ(GameBytes(params), expected);
}

TEST(ParamCollection, LoadGameKeepsStatusAndGatesFieldsByVersion) {
  TParamCollection source;
  Declare(source, "g", PT_FLOAT).SetAsFloat(2.5L);
  source.SetCurrentFrameId(3);
  Declare(source, "l", PT_INT, TVarScope::kLocal).SetAsInt(4);
  source.SetSelectedText("sel");
  source.HistoryFormat().fill(3);
  source.SetTempName("tmp");
  // The bytes have the newest layout; older saves are simulated by cutting the trailing fields
  // off.
  const auto bytes = GameBytes(source);

  struct Case {
    std::int32_t version;
    std::size_t cut;  // bytes of the newer fields missing from an older save
    bool has_selection, has_history, has_temp;
  };
  // Worked sizes: "tmp" is 4 length bytes plus 3 characters, 7 in all; the history is 6 values of
  // 4 bytes, 24; the selection is "sel" (4 + 3) plus a 4-byte index, 11. So version 102 loses 42
  // bytes.
  const std::size_t temp_bytes = 4 + 3, history_bytes = 24, selection_bytes = 4 + 3 + 4;
  // Remaining() of 0 for every version shows that LoadGame reads exactly the fields that version
  // has, skipping the newer ones.
  const Case cases[] = {
      {121, 0, true, true, true},
      {120, temp_bytes, true, true, false},
      {110, temp_bytes + history_bytes, true, false, false},
      {102, temp_bytes + history_bytes + selection_bytes, false, false, false},
  };
  for (const auto& c : cases) {
    TParamCollection params;
    // "old" is a game variable and must vanish on load, while the status variable "keep" keeps its
    // value 8.
    Declare(params, "keep", PT_INT, TVarScope::kStatus).SetAsInt(8);
    Declare(params, "old", PT_INT);
    TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(c.cut)));
    params.LoadGame(stream, c.version);
    EXPECT_EQ(stream.Remaining(), 0) << c.version;
    EXPECT_EQ(params.FindParam("old"), nullptr) << c.version;
    ASSERT_NE(params.FindParam("keep"), nullptr) << c.version;
    EXPECT_EQ(params.FindParam("keep")->GetAsInt(), 8);
    EXPECT_EQ(params.FindParam("g")->GetAsFloat(), 2.5L);
    // The local was saved with frame id 3, so it is only found once the depth is back at 3.
    params.SetCurrentFrameId(3);
    ASSERT_NE(params.FindParam("l"), nullptr);
    EXPECT_EQ(params.FindParam("l")->GetAsInt(), 4);
    EXPECT_EQ(params.SelectedText(), c.has_selection ? "sel" : "");
    EXPECT_EQ(params.HistoryFormat()[0], c.has_history ? 3 : 0);
    EXPECT_EQ(params.TempName(), c.has_temp ? "tmp" : "");
  }
}

// The FormatHist settings that a script made hold the font heights, borders and shadows of
// components, which are within the font ceilings: a saved game's settings are held to them too.
TEST(ParamCollection, LoadGameHoldsTheFormatFontWithinTheCeilings) {
  // Records each log line, so the warnings for clamped values can be compared.
  test::LogRecorder recorder;
  TParamCollection source;
  source.HistoryFormat() = {35000, 300, 2000000000, 400, 300, 999999};
  const auto bytes = GameBytes(source);
  TParamCollection params;
  TMemoryStream stream(bytes);
  {
    // Makes this location current for the block, which is why each warning ends with "(loading
    // saved game 1)".
    const ScriptLocation loading{{}, 0, "loading saved game 1"};
    const ScopedScriptLocation place(loading);
    params.LoadGame(stream, 121);
  }
  // Worked: 35000 is drawn at 1024, 300 at 8, and 2000000000 at 64. The other three values pass
  // unchanged and are not logged.
  EXPECT_EQ(params.HistoryFormat(), (std::array<std::int32_t, 6>{1024, 8, 64, 400, 300, 999999}));
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 35000 of FormatHist settings drawn at 1024 (loading saved game 1)",
                                  "font border 300 of FormatHist settings drawn at 8 (loading saved game 1)",
                                  "font shadow 2000000000 of FormatHist settings drawn at 64 (loading saved game 1)",
                              }));
}

TEST(ParamCollection, StatusEntryHoldsOnlyStatusVariables) {
  TParamCollection source;
  Declare(source, "g", PT_INT).SetAsInt(1);
  Declare(source, "s", PT_STR, TVarScope::kStatus).SetAsString("kept");
  TMemoryStream stream;
  source.SaveStatus(stream);
  // The same stream is written and then read, so it is rewound first.
  stream.SetPosition(0);
  TParamCollection params;
  params.LoadStatus(stream, 121);
  EXPECT_EQ(params.FindParam("g"), nullptr);
  ASSERT_NE(params.FindParam("s"), nullptr);
  EXPECT_TRUE(params.FindParam("s")->IsStatus());
  EXPECT_EQ(params.FindParam("s")->GetAsString(), "kept");
}

TEST(ParamCollection, ResetGameKeepsSystemAndStatus) {
  TParamCollection params;
  Declare(params, "g", PT_INT);
  Declare(params, "s", PT_INT, TVarScope::kStatus);
  params.FindParam("@TextDelay")->SetAsInt(10);
  params.HistoryFormat()[2] = 5;
  params.ResetGame();
  EXPECT_EQ(params.FindParam("g"), nullptr);
  EXPECT_NE(params.FindParam("s"), nullptr);
  // Fifty system variables plus the one status variable "s".
  EXPECT_EQ(params.Count(), 51);
  EXPECT_EQ(params.FindParam("@TextDelay")->GetAsInt(), 50);
  EXPECT_EQ(params.HistoryFormat()[2], 0);
}

TEST(ParamCollection, ReferencesToReferencesAreWrittenAfterTheirTargets) {
  TParamCollection source;
  Declare(source, "x", PT_INT).SetAsInt(6);
  auto& r1 = Declare(source, "r1", PT_NONE);
  // The value of a PT_NONE item is a TParamVar, and Link points it at another item.
  static_cast<TParamVar&>(r1.Value()).Link(source.FindParam("x"));
  auto& r2 = Declare(source, "r2", PT_NONE);
  static_cast<TParamVar&>(r2.Value()).Link(&r1);
  TMemoryStream stream;
  source.SaveGame(stream);
  // Records go from the last variable to the first, except that r2 waits for r1.
  std::vector<std::string> order;
  // Skips the 4-byte count. Each record is a type byte, a name, a value read by a throwaway param
  // of that type, and 7 more bytes: status flag, reserved byte, 4-byte frame id, local flag.
  stream.SetPosition(4);
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t type = ReadByteFromStream(stream);
    order.push_back(ReadStrFromStream(stream));
    CreateParamByType(type)->LoadFromStream(stream);
    stream.Seek(7, SeekOrigin::kCurrent);
  }
  // Declared x, r1, r2. Last to first would give r2 first, but r2's target r1 is an unwritten
  // reference, so r2 waits. The first pass writes r1 and x (x itself waits for nothing), and the
  // next pass writes r2.
  EXPECT_EQ(order, (std::vector<std::string>{"r1", "x", "r2"}));
  stream.SetPosition(0);
  TParamCollection params;
  params.LoadGame(stream, 121);
  auto* loaded = dynamic_cast<TParamVar*>(&params.FindParam("r2")->Value());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->Target(), nullptr);
  EXPECT_EQ(loaded->Target()->HeldName(), "r1");
  // r1 came before x, yet links to it once all records are read.
  EXPECT_EQ(loaded->GetAsInt(), 6);
  EXPECT_EQ(params.FindParam("r1")->GetAsInt(), 6);
}

TEST(ParamCollection, ReferenceCyclesAndOutsideTargetsStillGetWritten) {
  TParamCollection source;
  // a and b wait for each other, and c waits for a status reference that a game save never holds.
  // No pass can take any of the three, so all go out in the final sweep.
  auto& status_ref = Declare(source, "sr", PT_NONE, TVarScope::kStatus);
  auto& a = Declare(source, "a", PT_NONE);
  auto& b = Declare(source, "b", PT_NONE);
  static_cast<TParamVar&>(a.Value()).Link(&b);
  static_cast<TParamVar&>(b.Value()).Link(&a);
  auto& c = Declare(source, "c", PT_NONE);
  static_cast<TParamVar&>(c.Value()).Link(&status_ref);
  TMemoryStream stream;
  source.SaveGame(stream);  // must end
  stream.SetPosition(0);
  TParamCollection params;
  params.LoadGame(stream, 121);
  EXPECT_NE(params.FindParam("a"), nullptr);
  EXPECT_NE(params.FindParam("b"), nullptr);
  EXPECT_NE(params.FindParam("c"), nullptr);
  // A reference caught in a cycle yields no value and reads as 0.
  EXPECT_EQ(params.FindParam("a")->GetAsInt(), 0);
}

TEST(ParamCollection, FreedVariableLeavesReferencesUnresolved) {
  TParamCollection params;
  auto& x = Declare(params, "x", PT_INT);
  x.SetAsInt(3);
  auto& r = Declare(params, "r", PT_NONE);
  static_cast<TParamVar&>(r.Value()).Link(&x);
  EXPECT_EQ(params.FindParam("r")->GetAsInt(), 3);
  // After its target is freed, the reference reads 0. Writing through it is expected to complete
  // without an exception.
  params.FreeItem(x);
  EXPECT_EQ(params.FindParam("r")->GetAsInt(), 0);
  params.FindParam("r")->SetAsInt(1);
}

TEST(ParamCollection, BrokenRecordsFailNamingTheEntry) {
  TParamCollection params;
  const std::vector<std::vector<std::uint8_t>> broken = {
      {0xFF, 0xFF, 0, 0},                                        // count beyond the data
      {0xFF, 0xFF, 0xFF, 0xFF},                                  // negative count
      {1, 0, 0, 0, 9, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // unknown type
      {1, 0, 0, 0, 1, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // no elements
      {1, 0, 0, 0, 1, 1, 0, 0, 0, '5', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // bad name
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    TMemoryStream stream(broken[i]);
    // Every broken entry must throw and leave the count at 50, so a failed load adds no variable
    // at all.
    EXPECT_THROW(params.LoadStatus(stream, 121), Exception) << i;
    EXPECT_EQ(params.Count(), 50) << i;
  }
  // The no-elements case is loaded again to read its EReadError, whose text quotes the record's
  // name "a".
  TMemoryStream stream(broken[3]);
  try {
    params.LoadStatus(stream, 121);
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("\"a\""), std::string::npos) << e.what();
  }
}

TEST(ParamCollection, RecordWithEmptyNameIsSkipped) {
  TParamCollection params;
  // These nine bytes hold only a count of 1, a type and a zero name length. A record with an empty
  // name is dropped without reading further and without an error.
  TMemoryStream stream(std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0});
  params.LoadStatus(stream, 121);
  EXPECT_EQ(params.Count(), 50);
}

}  // namespace

namespace {

// A game's variables with a status variable behind them, and a frame's locals before a global:
// freeing the many renumbers the one left behind them.
std::unique_ptr<TParamCollection> ManyBeforeOne(int count, TVarScope many, TVarScope one) {
  auto params = std::make_unique<TParamCollection>();
  // The many and the one are declared at depth 2, so locals belong to frame 2. The collection is
  // handed back at depth 1, so the frame freed later is not the current one.
  params->SetCurrentFrameId(2);
  for (int i = 0; i < count; ++i) Declare(*params, "v" + std::to_string(i), PT_INT, many);
  Declare(*params, "kept", PT_INT, one).SetAsInt(7);
  params->SetCurrentFrameId(1);
  return params;
}

double FreeingSeconds(int count, bool frame) {
  std::unique_ptr<TParamCollection> params;
  // The first lambda builds a fresh collection, because each freeing removes the many. The second
  // does the freeing: FreeFrame(2) for locals, ResetGame for game variables.
  return test::BestSeconds(
      [&] {
        params.reset();
        params = frame ? ManyBeforeOne(count, TVarScope::kLocal, TVarScope::kGlobal)
                       : ManyBeforeOne(count, TVarScope::kGlobal, TVarScope::kStatus);
      },
      [&] {
        if (frame) {
          params->FreeFrame(2);
        } else {
          params->ResetGame();
        }
      });
}

}  // namespace

TEST(ParamCollection, FreeingManyVariablesKeepsTheOthersFoundInOrder) {
  TParamCollection params;
  Declare(params, "a", PT_INT).SetAsInt(1);
  Declare(params, "s", PT_INT, TVarScope::kStatus).SetAsInt(2);
  Declare(params, "A", PT_INT).SetAsInt(3);
  Declare(params, "t", PT_INT, TVarScope::kStatus).SetAsInt(4);
  Declare(params, "S", PT_INT, TVarScope::kStatus).SetAsInt(5);
  params.SetCurrentFrameId(3);
  Declare(params, "t", PT_INT, TVarScope::kLocal).SetAsInt(6);
  Declare(params, "g", PT_INT).SetAsInt(8);
  Declare(params, "u", PT_INT, TVarScope::kLocal).SetAsInt(9);
  params.SetCurrentFrameId(1);
  params.FreeFrame(3);
  // Worked count: 50 + 8 declared = 58. Freeing frame 3 removes the locals t and u, leaving 56.
  // ResetGame then removes a, A and g, leaving s, t and S.
  ASSERT_EQ(params.Count(), 56);
  params.ResetGame();
  ASSERT_EQ(params.Count(), 53);
  const std::pair<std::string_view, std::int32_t> left[] = {{"s", 2}, {"t", 4}, {"S", 5}};
  for (int i = 0; i < 3; ++i) {
    const auto& item = params.GetItem(50 + i);
    EXPECT_EQ(item.Name(), left[i].first);
    EXPECT_EQ(item.GetAsInt(), left[i].second);
    // Survivors move down to 50, 51 and 52, and each Index() matches its new position.
    EXPECT_EQ(item.Index(), 50 + i);
  }
  // Equal names: the first linked of those left is found.
  EXPECT_EQ(params.FindParam("S"), &params.GetItem(50));
  EXPECT_EQ(params.FindParam("t"), &params.GetItem(51));
  EXPECT_EQ(params.FindParam("a"), nullptr);
  EXPECT_EQ(params.FindParam("g"), nullptr);
  // The lookup slots follow the items that moved down: freeing by index still frees the right one.
  params.FreeItem(*params.FindParam("t"));
  EXPECT_EQ(params.FindParam("t"), nullptr);
  EXPECT_EQ(params.FindParam("s")->GetAsInt(), 2);
  // A new "t" after the free is found as "T", so the freed name leaves no stale entry behind.
  Declare(params, "t", PT_INT).SetAsInt(10);
  EXPECT_EQ(params.FindParam("T")->GetAsInt(), 10);
}

TEST(ParamCollection, FreeingVariablesBeforeOneLeftCostsInProportion) {
  for (const bool frame : {false, true}) {
    // Times 4000 against 64000 variables, for game variables before a status one and for a frame's
    // locals before a global.
    const double ratio = test::GrowthRatio([&] { return FreeingSeconds(4000, frame); },
                                           [&] { return FreeingSeconds(64000, frame); });
    // Sixteen times the variables: linear work takes about sixteen times as long, renumbering
    // every item left at each one freed 256 times.
    EXPECT_LT(ratio, 64) << (frame ? "a frame's locals before a global" : "game variables before a status one");
  }
}
