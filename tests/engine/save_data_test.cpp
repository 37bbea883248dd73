/*
 * Tests for TSaveData, which keeps saved games and the story's status as members of one archive
 * file, save.dat: GAMESAVEDATA<n> for each slot and STATUSSAVEDATA for the status. The fixture
 * builds an interpreter of two pages with four commands each, enters main.vsb at command 2, and
 * wires a TSaveData to it along with variables, tables, tagged scene parts and headless message
 * boxes that record what would be shown. The byte helpers (Int32, Str, Cat, Tag) spell entries out
 * by hand, so tests can compare exact layouts or forge old-version and damaged entries. The
 * archive helpers write, read, cut and patch save.dat. The later tests cover damage found at
 * start-up (copies set aside as save.dat.damaged-N, partial recovery), write failures that must
 * leave save.dat untouched, and a child process that writes the status with its memory spent.
 */
#include "engine/save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/db_table.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/save_requests.h"
#include "engine/save_scene.h"
#include "engine/script_error.h"
#include "fixture/tagged_scene_parts.h"
#include "foundation/archive.h"
#include "foundation/memory_gate.h"
#include "foundation/script_location.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "platform/file_replace.h"
#include "platform/message_box.h"
#include "platform/mode_check_user.h"
#include "platform/process_memory.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A command whose only difference from the base is that it sets run_flag_ to 1; the fixture puts
// four on each page so that command indexes 0 to 3 exist for SetIndex and for resume indexes.
class StepCommand : public TCommand {
 public:
  explicit StepCommand(TPage* page) : TCommand(page) { run_flag_ = 1; }
};

// Opens with trunc so the file holds exactly these bytes afterwards, whatever it held before.
// Binary mode keeps the bytes from any newline translation, which matters for archives and for the
// damaged files tests compare byte for byte.
void PutFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies each char of the text into a byte and writes through the byte overload.
void PutFile(const fs::path& path, const std::string& text) { PutFile(path, Bytes(text.begin(), text.end())); }

// An archive file with the given members, written by the archive writer from memory.
void WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, Bytes>>& members) {
  TVrFileCollection archive;
  for (const auto& [name, data] : members) {
    TVrFile& member = archive.AddMemoryFile(name);
    // Each member gets its own in-memory buffer holding the raw entry bytes; the collection
    // encodes all members together only when it is saved to the stream below.
    member.own_data->WriteBuffer(data.data(), data.size());
  }
  TMemoryStream out;
  archive.SaveToStream(out);
  PutFile(path, out.Bytes());
}

// Gives back a member's content as it was written, for comparing with hand-built entries;
// StoredBytesOf gives the encoded form instead. The tests rely on it throwing Exception when the
// member is absent.
Bytes EntryOf(const fs::path& archive_path, const std::string& name) {
  TVrFileCollection archive;
  archive.Open(archive_path.string());
  TMemoryStream out;
  archive.LoadToStream(out, name);
  return out.Bytes();
}

// Little-endian, two's complement: 134 becomes 86 00 00 00 and -1 becomes ff ff ff ff.
Bytes Int32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}
// A length-prefixed string: Str("") is four zero bytes and Str("caption") is 4 + 7 = 11 bytes,
// which is the offset arithmetic HostileGameEntriesGiveTheLoadMessage relies on.
Bytes Str(const std::string& s) {
  Bytes b = Int32(static_cast<std::int32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
// Joins the parts in the order given, so the layout of an expected entry reads left to right as
// the fields follow one another.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Eight bytes: the four tag characters, then the fixture's record version. This matches what the
// tagged scene parts write for SCNE, HIST, READ and PELK, and the version a reader passes back
// shows up in their reads string.
Bytes Tag(const char* tag) { return Cat({Bytes(tag, tag + 4), Int32(fixture::TTaggedSceneParts::kRecordVersion)}); }

class SaveDataTest : public ::testing::Test {
 protected:
  // Every test starts from the same interpreter position: main.vsb at command 2. StopFlag is a
  // global that failed loads set, so it is cleared here and again in TearDown to keep one test
  // from leaking into the next.
  void SetUp() override {
    folder_ = std::make_unique<testing::TempFolder>();
    dir_ = folder_->path();
    StopFlag = false;
    for (const char* name : {"main.vsb", "other.vsb"}) {
      auto page = std::make_unique<TPage>();
      page->SetName(name);
      for (int i = 0; i < 4; ++i) page->AddCommand(std::make_unique<StepCommand>(page.get()));
      callman_.AddPage(std::move(page));
    }
    // Entering main.vsb and moving to command 2 is the position every save records. The load tests
    // check that Index() comes back as 2, and the resume test expects main.vsb/2 to be the frame
    // pushed under the resumed page.
    callman_.Call("main.vsb");
    callman_.SetIndex(2);
    // SaveFilePathIn picks the save file inside the folder; here it resolves to SavePath(),
    // because no other file is there yet.
    save_ = Wired(SaveFilePathIn(dir_.string()), &boxes_);
  }
  void TearDown() override {
    StopFlag = false;
    // Resetting folder_ removes the temporary folder and everything the test wrote in it.
    folder_.reset();
  }

  // Save data at path on this test's interpreter, variables, tables and scene parts.
  std::unique_ptr<TSaveData> Wired(const std::string& path, platform::MessageBoxes* boxes = nullptr) {
    auto save = std::make_unique<TSaveData>(path);
    save->SetInterpreter(&callman_);
    save->SetVariables(&params_);
    save->SetTables(&tables_);
    save->SetSceneParts(&parts_);
    if (boxes != nullptr) save->SetMessageBoxes(boxes);
    return save;
  }

  // Reuses a variable of that name when one exists, so calling it again changes the value in place
  // rather than adding a duplicate. A set status flag makes it a status variable: such variables
  // go into the status entry and are not restored by a game load.
  TParamCollectionItem& Var(const std::string& name, std::int32_t value, bool status = false) {
    TParamCollectionItem* item = params_.FindParam(name);
    if (!item) {
      item = &params_.AddParam(PT_INT);
      item->SetName(name);
    }
    item->SetAsInt(value);
    item->SetStatusFlag(status ? 1 : 0);
    return *item;
  }
  // -999 stands for "no such variable"; the cut-file test expects it when the status entry was
  // lost.
  std::int32_t VarValue(const std::string& name) {
    TParamCollectionItem* item = params_.FindParam(name);
    return item ? item->GetAsInt() : -999;
  }
  // Deleting first means each call leaves exactly one row with the given value. Status 0 makes a
  // game table (saved with a game); status 1 makes a status table (saved only in the status
  // entry), as the round-trip test shows.
  void Table(const std::string& name, std::uint8_t status, std::int32_t value) {
    tables_.DeleteTable(name);
    tables_.CreateTable(name, status);
    TDBTable& t = *tables_.CurrentTable();
    t.Fields().AddField("n", kDBFieldInt, 4);
    t.Append();
    t.SetInt("n", value);
  }
  // Reads row 0, field 0, which is the single "n" cell Table made. -999 means the table is
  // missing, and -1 is left if the read fails.
  std::int32_t TableValue(const std::string& name) {
    const TDBTable* table = tables_.FindTable(name);
    if (table == nullptr) return -999;
    std::int32_t v = -1;
    table->GetIntAt(0, 0, v);
    return v;
  }
  fs::path SavePath() const { return dir_ / "save.dat"; }
  // Only the last box counts, so an earlier unrelated box cannot make this true.
  bool LoadMessageShown() const {
    return !boxes_.shown().empty() && boxes_.shown().back().text == texts::kSaveDataUnusable;
  }
  // A game entry of the version in that version's layout, from a state with no call frames, no
  // waiting command and empty variable extras, and optionally game tables.
  Bytes GameEntry(std::int32_t version, bool with_tables) {
    // The current interpreter, variables and game tables are serialized in today's layout and then
    // trimmed to the older version's layout below.
    TMemoryStream interpreter, variables, tables;
    callman_.SaveToStream(interpreter);
    params_.SaveGame(variables);
    tables_.SaveToStream(tables, 0);
    Bytes state = interpreter.Bytes();
    if (version < kLevelSaveVersion) state.resize(state.size() - 4);  // the event level ends it
    // The variables end with: selected text and index (> 102), six history values (> 112) and the
    // "@Temp" name (> 120), each empty or 0 here.
    Bytes vars = variables.Bytes();
    // The 36 trailing bytes are 8 + 24 + 4. Worked cases: version 107 keeps 8 and drops 28; 115
    // keeps 32 and drops 4; 122 and 134 keep all 36. A version of 102 or less would drop all 36.
    std::size_t extra = 0;
    if (version > 102) extra += 8;
    if (version > 112) extra += 24;
    if (version > 120) extra += 4;
    vars.resize(vars.size() - 36 + extra);
    // The order is version, caption, resume page name (empty), resume index 0, the scene and
    // history records, interpreter state, then variables. It mirrors the order WriteGameEntry is
    // checked against in GameEntryFieldsInOrder.
    Bytes entry = Cat({Int32(version), Str("caption"), Str(""), Int32(0), Tag("SCNE"), Tag("HIST"), state, vars});
    // Only versions from 123 carry game tables. EntryVersionGates passes false for 107 to 122, so
    // an entry without tables must still load.
    if (with_tables) entry = Cat({entry, tables.Bytes()});
    return entry;
  }

  // Owns the temporary folder; dir_ is its path, and save.dat lives there.
  std::unique_ptr<testing::TempFolder> folder_;
  fs::path dir_;
  TParamCollection params_;
  TDBManager tables_;
  TCallMan callman_;
  fixture::TTaggedSceneParts parts_;
  // Records each box instead of showing it; the tests read text, buttons and icon from shown().
  platform::HeadlessMessageBoxes boxes_;
  // Built in SetUp against dir_ with boxes_. Several tests build other TSaveData objects on other
  // folders alongside it.
  std::unique_ptr<TSaveData> save_;
};

// --- the entries, spelled out ---

TEST_F(SaveDataTest, GameEntryFieldsInOrder) {
  Var("score", 7);
  Table("items", 0, 5);
  TMemoryStream interpreter, variables, tables;
  callman_.SaveToStream(interpreter);
  params_.SaveGame(variables);
  tables_.SaveToStream(tables, 0);
  TMemoryStream entry;
  // The arguments after the stream are the caption, the page to resume at and its index. They
  // appear in the entry right after the version, in that order.
  save_->WriteGameEntry(entry, "Chapter 1", "other.vsb", 3);
  const Bytes expected = Cat({{0x86, 0x00, 0x00, 0x00},  // version 134
                              Str("Chapter 1"), Str("other.vsb"), Int32(3), Tag("SCNE"), Tag("HIST"),
                              interpreter.Bytes(), variables.Bytes(), tables.Bytes()});
  EXPECT_EQ(entry.Bytes(), expected);
}

TEST_F(SaveDataTest, StatusEntryStartsWithNineHeaderBytes) {
  Var("seen", 1, true);
  Table("config", 1, 9);
  TMemoryStream variables, tables;
  params_.SaveStatus(variables);
  tables_.SaveToStream(tables, 1);
  TMemoryStream entry;
  // A status entry starts with the nine ASCII bytes "Status103", then the status variables, the
  // READ and PELK records, and the status tables (SaveToStream with 1).
  save_->WriteStatusEntry(entry);
  const Bytes expected = Cat({{'S', 't', 'a', 't', 'u', 's', '1', '0', '3'}, variables.Bytes(), Tag("READ"),
                              Tag("PELK"), tables.Bytes()});
  EXPECT_EQ(entry.Bytes(), expected);
}

// --- saving and loading through save.dat ---

TEST_F(SaveDataTest, SaveThenLoadRestoresGameStateAndKeepsStatus) {
  Var("score", 7);
  Var("seen", 1, true);
  Table("items", 0, 5);
  Table("config", 1, 9);
  // Slot 3, caption "Chapter 1", and an empty resume page, so loading restores the saved
  // interpreter position instead of pushing a resume page.
  save_->SaveGame(3, "Chapter 1", "", 0);
  ASSERT_TRUE(fs::exists(SavePath()));
  EXPECT_EQ(save_->GetSlotCaption(3), "Chapter 1");
  EXPECT_EQ(save_->GetSlotCaption(4), "");

  Var("score", 100);
  Var("seen", 2, true);
  Table("items", 0, 50);
  Table("config", 1, 90);
  // The index is moved away from 2 so that seeing 2 after the load proves the interpreter state
  // was restored.
  callman_.SetIndex(0);
  EXPECT_TRUE(save_->LoadGame(3));
  EXPECT_FALSE(StopFlag);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(VarValue("score"), 7);
  EXPECT_EQ(VarValue("seen"), 2);  // status variables are not part of a game
  EXPECT_EQ(TableValue("items"), 5);
  EXPECT_EQ(TableValue("config"), 90);
  EXPECT_EQ(callman_.Index(), 2);
  // Scene then history, each read at the entry's version 134; restored being 1 shows the parts'
  // after-load step ran exactly once.
  EXPECT_EQ(parts_.reads, "SCNE 134,HIST 134");
  EXPECT_EQ(parts_.restored, 1);

  // The status entry was written with the game and holds the status values of that moment.
  TSaveData fresh(SavePath().string());
  TParamCollection other_params;
  TDBManager other_tables;
  fixture::TTaggedSceneParts other_parts;
  fresh.SetVariables(&other_params);
  fresh.SetTables(&other_tables);
  fresh.SetSceneParts(&other_parts);
  fresh.ReadStatus();
  ASSERT_NE(other_params.FindParam("seen"), nullptr);
  EXPECT_EQ(other_params.FindParam("seen")->GetAsInt(), 1);
  EXPECT_EQ(other_tables.FindTable("items"), nullptr);
  EXPECT_EQ(other_tables.Count(), 1);
  ASSERT_NE(other_tables.FindTable("config"), nullptr);
  EXPECT_EQ(other_parts.reads, "READ 103,PELK 103");
  // Reading the captions from the file finds one slot, since only slot 3 was saved.
  fresh.ReadSlotCaptions();
  ASSERT_EQ(fresh.SlotCaptions().size(), 1u);
  EXPECT_EQ(fresh.SlotCaptions()[0].slot, 3);
  EXPECT_EQ(fresh.SlotCaptions()[0].caption, "Chapter 1");
}

TEST_F(SaveDataTest, EmptyCaptionKeepsTheOldSlot) {
  save_->SaveGame(1, "first", "", 0);
  const Bytes before = testing::ReadWholeFile(SavePath());
  Var("score", 3);
  // An empty caption makes the call a no-op: the file stays byte for byte and slot 1 keeps
  // "first", even though a variable changed in between.
  save_->SaveGame(1, "", "", 0);
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_EQ(save_->GetSlotCaption(1), "first");
}

TEST_F(SaveDataTest, SavingOneSlotKeepsTheOthersByteForByte) {
  save_->SaveGame(1, "one", "", 0);
  const Bytes slot1 = EntryOf(SavePath(), "GAMESAVEDATA1");
  Var("score", 3);
  save_->SaveGame(2, "two", "", 0);
  // Slot 1's content is compared after slot 2 was written, so rewriting the archive must carry the
  // other member over unchanged.
  EXPECT_EQ(EntryOf(SavePath(), "GAMESAVEDATA1"), slot1);
  EXPECT_NE(EntryOf(SavePath(), "GAMESAVEDATA2"), slot1);
}

TEST_F(SaveDataTest, MissingFileOrSlotLoadsNothing) {
  // A missing file or a missing slot returns false with no stop and no box, unlike a damaged
  // entry, which returns true, sets StopFlag and shows the load message.
  EXPECT_FALSE(save_->LoadGame(0));
  save_->SaveGame(1, "one", "", 0);
  EXPECT_FALSE(save_->LoadGame(2));
  EXPECT_FALSE(StopFlag);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(SaveDataTest, ResumePagePushesTheLoadedContext) {
  save_->SaveGame(1, "one", "other.vsb", 3);
  // With the stack emptied, a count of 1 after the load shows the load pushed exactly one frame:
  // the saved context main.vsb at 2. It then entered other.vsb at 3 without marking the page as
  // entered.
  callman_.Stack().Clear();
  ASSERT_TRUE(save_->LoadGame(1));
  ASSERT_NE(callman_.CurrentPage(), nullptr);
  EXPECT_EQ(callman_.CurrentPage()->GetName(), "other.vsb");
  EXPECT_EQ(callman_.Index(), 3);
  EXPECT_FALSE(callman_.Entered());
  ASSERT_EQ(callman_.Stack().Count(), 1);
  EXPECT_EQ(callman_.Stack().Top().page_name, "main.vsb");
  EXPECT_EQ(callman_.Stack().Top().index, 2);

  // A resume index that is not above 0 starts the page at its first command.
  save_->SaveGame(2, "two", "other.vsb", -5);
  callman_.Call("main.vsb");
  ASSERT_TRUE(save_->LoadGame(2));
  // The saved index of -5 turns into 0.
  EXPECT_EQ(callman_.Index(), 0);
}

TEST_F(SaveDataTest, EntryVersionGates) {
  Table("items", 0, 5);
  struct Case {
    std::int32_t version;
    bool tables_in_entry;
    bool loads;
    // Table "items" holds 77 in the live state before each load, so 5 after the load can only have
    // come from the entry.
    std::int32_t items_after;  // 5 = restored from the entry, 77 = left as it was
  };
  // 106 is refused although it carries tables. 107 to 122 load without touching the live tables.
  // From 123 the tables come from the entry, and 135, newer than the writer's 134, still loads.
  const Case cases[] = {
      {106, true, false, 77}, {107, false, true, 77}, {115, false, true, 77}, {122, false, true, 77},
      {123, true, true, 5},   {134, true, true, 5},   {135, true, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The entry is built while items holds 5, so the tables in it hold 5.
    Table("items", 0, 5);
    WriteArchive(SavePath(), {{"GAMESAVEDATA1", GameEntry(c.version, c.tables_in_entry)}});
    Table("items", 0, 77);
    StopFlag = false;
    parts_.reads.clear();
    // Fresh boxes, so LoadMessageShown sees only this case's box.
    boxes_ = platform::HeadlessMessageBoxes();
    // LoadGame returns true in every case, the refused 106 included; refusal shows only through
    // StopFlag and the load message.
    EXPECT_TRUE(save_->LoadGame(1));
    EXPECT_EQ(StopFlag, !c.loads);
    EXPECT_EQ(LoadMessageShown(), !c.loads);
    EXPECT_EQ(TableValue("items"), c.items_after);
    if (c.loads) {
      EXPECT_EQ(parts_.reads, "SCNE " + std::to_string(c.version) + ",HIST " + std::to_string(c.version));
    }
  }
}

TEST_F(SaveDataTest, StatusEntryVersionFromItsHeader) {
  Var("seen", 4, true);
  Table("config", 1, 9);
  TMemoryStream variables, tables;
  params_.SaveStatus(variables);
  tables_.SaveToStream(tables, 1);
  // The same body follows each header, so only the header decides the version passed to READ and
  // PELK and whether tables are read.
  const Bytes body = Cat({variables.Bytes(), Tag("READ"), Tag("PELK")});
  struct Case {
    std::string header;
    bool with_tables;
    std::string reads;
  };
  const Case cases[] = {
      {"", false, "READ 0,PELK 0"},                  // no header: version 0 from the first byte
      {"Status102", false, "READ 102,PELK 102"},     // before status tables
      {"Status103", true, "READ 103,PELK 103"},
      {"Status200", true, "READ 200,PELK 200"},      // newer: read like the newest known
      {"Statusabc", false, "READ 0,PELK 0"},         // not a number: version 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // Tables are appended only where the header's version includes status tables; a reader that
    // expected them after "Status102" would run past the body.
    Bytes entry = Cat({Bytes(c.header.begin(), c.header.end()), body});
    if (c.with_tables) entry = Cat({entry, tables.Bytes()});
    WriteArchive(SavePath(), {{"STATUSSAVEDATA", entry}});
    TParamCollection other_params;
    TDBManager other_tables;
    fixture::TTaggedSceneParts other_parts;
    TSaveData reader(SavePath().string());
    reader.SetVariables(&other_params);
    reader.SetTables(&other_tables);
    reader.SetSceneParts(&other_parts);
    // Every case, the header-less and non-numeric ones included, must read without throwing and
    // still yield "seen" = 4.
    ASSERT_NO_THROW(reader.ReadStatus());
    EXPECT_EQ(other_parts.reads, c.reads);
    ASSERT_NE(other_params.FindParam("seen"), nullptr);
    EXPECT_EQ(other_params.FindParam("seen")->GetAsInt(), 4);
    EXPECT_EQ(other_tables.FindTable("config") != nullptr, c.with_tables);
  }
}

TEST_F(SaveDataTest, SlotCaptionsListOnlyNonNegativeNumbers) {
  // An entry of just a version and a caption is enough to list a slot, though it could not be
  // loaded.
  auto entry = [](const std::string& caption) { return Cat({Int32(134), Str(caption)}); };
  // Only names ending in a non-negative number count as slots: "x", "-1", a bare prefix and the
  // status member are not listed. Slot 5's two bytes cannot hold the four-byte version, so it is
  // dropped without an error.
  WriteArchive(SavePath(), {{"GAMESAVEDATA1", entry("one")},
                            {"GAMESAVEDATAx", entry("letter")},
                            {"GAMESAVEDATA-1", entry("negative")},
                            {"GAMESAVEDATA", entry("none")},
                            {"GAMESAVEDATA12", entry("twelve")},
                            {"GAMESAVEDATA5", {0x86, 0x00}},  // damaged: left out
                            {"STATUSSAVEDATA", entry("status")}});
  save_->ReadSlotCaptions();
  ASSERT_EQ(save_->SlotCaptions().size(), 2u);
  EXPECT_EQ(save_->SlotCaptions()[0].slot, 1);
  EXPECT_EQ(save_->SlotCaptions()[0].caption, "one");
  EXPECT_EQ(save_->SlotCaptions()[1].slot, 12);
  EXPECT_EQ(save_->GetSlotCaption(12), "twelve");
  // Setting slot 12 replaces its caption in place; slot 4 is not listed yet, so it is appended at
  // the end.
  save_->SetSlotCaption(12, "again");
  save_->SetSlotCaption(4, "new");
  EXPECT_EQ(save_->GetSlotCaption(12), "again");
  EXPECT_EQ(save_->SlotCaptions().back().slot, 4);
}

// --- requests at the end of the frame ---

TEST_F(SaveDataTest, PendingLoadRunsBeforePendingSave) {
  Var("score", 1);
  save_->SaveGame(1, "one", "", 0);
  Var("score", 2);
  // Both requests wait for ProcessPending. Within it the load runs first and the save after, so
  // slot 2 receives score 1 as just loaded, not the 2 that is current at the time of the request.
  save_->RequestSave(2, "two", "", 0);
  save_->RequestLoad(9);  // replaced by the next request of its kind
  save_->RequestLoad(1);
  // Both pending slots go back to -1 once processed. A second call with nothing pending returns
  // false.
  EXPECT_TRUE(save_->ProcessPending());
  EXPECT_EQ(save_->PendingLoadSlot(), -1);
  EXPECT_EQ(save_->PendingSaveSlot(), -1);
  EXPECT_EQ(VarValue("score"), 1);
  // The save wrote the state just loaded.
  Var("score", 3);
  ASSERT_TRUE(save_->LoadGame(2));
  EXPECT_EQ(VarValue("score"), 1);
  EXPECT_FALSE(save_->ProcessPending());
}

// The command that asked for the load has ended when the frame carries it out: what the load
// tells of the game it rebuilds names the load.
TEST_F(SaveDataTest, WhatALoadTellsNamesTheLoad) {
  test::LogRecorder recorder;
  // The out-of-range history value is saved into slot 3, so the load reads it back and must bring
  // it down to 1024. The log line names "loading saved game 3", the load's own context, because no
  // requesting command is running when the frame carries the load out.
  params_.HistoryFormat()[0] = 35000;  // as a hostile saved game holds it
  save_->SaveGame(3, "three", "", 0);
  save_->RequestLoad(3);
  EXPECT_TRUE(save_->ProcessPending());
  EXPECT_EQ(params_.HistoryFormat()[0], 1024);
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{
                                  "font size 35000 of FormatHist settings drawn at 1024 (loading saved game 3)"});
}

TEST_F(SaveDataTest, FailedLoadDropsThePendingSave) {
  save_->SaveGame(1, "one", "", 0);
  // Slot 1 is kept as it was. Slot 2 holds only a version and a caption, so loading it fails
  // partway through.
  WriteArchive(SavePath(), {{"GAMESAVEDATA1", EntryOf(SavePath(), "GAMESAVEDATA1")},
                            {"GAMESAVEDATA2", Cat({Int32(134), Str("bad")})}});
  const Bytes before = testing::ReadWholeFile(SavePath());
  save_->RequestLoad(2);
  // The save to slot 1 is dropped once the load fails, so "overwrite" never reaches the file,
  // which stays byte for byte.
  save_->RequestSave(1, "overwrite", "", 0);
  EXPECT_TRUE(save_->ProcessPending());
  EXPECT_TRUE(StopFlag);
  EXPECT_TRUE(LoadMessageShown());
  // The load message is a warning with an OK button.
  EXPECT_EQ(boxes_.shown().back().buttons, platform::MessageButtons::kOk);
  EXPECT_EQ(boxes_.shown().back().icon, platform::MessageIcon::kWarning);
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_EQ(save_->PendingSaveSlot(), -1);
}

TEST_F(SaveDataTest, FailedSaveShowsErrorOnceAndGameGoesOn) {
  // A file that is no archive cannot be merged with the new slot, so the save throws inside
  // ProcessPending. ProcessPending turns that into a single box naming save.dat and returns false,
  // without stopping the game.
  PutFile(SavePath(), std::string("this is no archive at all"));
  const Bytes before = testing::ReadWholeFile(SavePath());
  save_->RequestSave(1, "one", "", 0);
  EXPECT_FALSE(save_->ProcessPending());
  EXPECT_FALSE(StopFlag);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find("save.dat"), std::string::npos);
  EXPECT_EQ(save_->PendingSaveSlot(), -1);
  // The failed request was already cleared, so processing again shows no second box.
  save_->ProcessPending();
  EXPECT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
}

// A scene whose record takes `bytes` of zeros, written a piece at a time.
class TLargeSceneParts final : public TSavedSceneParts {
 public:
  explicit TLargeSceneParts(std::int64_t bytes) : bytes_(bytes) {}
  void SaveScene(TStream& stream) override {
    static const std::vector<std::uint8_t> kPiece(1 << 20, 0);
    for (std::int64_t left = bytes_; left > 0; left -= static_cast<std::int64_t>(kPiece.size())) {
      stream.WriteBuffer(kPiece.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece.size())));
    }
  }
  void LoadScene(TStream&, std::int32_t) override {}
  void SaveBacklog(TStream&) override {}
  void LoadBacklog(TStream&, std::int32_t) override {}
  void RestoreAfterLoad() override {}
  bool HasStatusParts() const override { return true; }
  void SaveReadRegistry(TStream&) override {}
  void LoadReadRegistry(TStream&, std::int32_t) override {}
  void SaveImageCache(TStream&) override {}
  void LoadImageCache(TStream&, std::int32_t) override {}

 private:
  std::int64_t bytes_;
};

// Keeps no byte of what is written: only where it stands and how far it reached.
class TSinkStream final : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    position_ += static_cast<std::int64_t>(count);
    size_ = std::max(size_, position_);
    return count;
  }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    position_ = origin == SeekOrigin::kBegin     ? offset
                : origin == SeekOrigin::kCurrent ? position_ + offset
                                                 : size_ + offset;
    return position_;
  }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override { size_ = size; }

 private:
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

// A game save.dat cannot take for its size is refused as it is written: the player sees the box,
// the author one line naming the command that asked for the save, and save.dat stays as it was.
TEST_F(SaveDataTest, AGameTooLargeToSaveIsToldWithTheCommandThatAskedForIt) {
  save_->SaveGame(2, "two", "", 0);
  const Bytes before = testing::ReadWholeFile(SavePath());
  // The scene alone reaches the entry limit, so the header bytes before it push the entry past the
  // limit.
  TLargeSceneParts large(kMaxSaveEntryBytes);
  save_->SetSceneParts(&large);
  bool written = false;
  // The writer is replaced with one that streams into a sink. written is set only after
  // write(sink) returns, so its staying false shows the size check throws while the entry is being
  // produced, before anything could be written to disk.
  save_->SetWriter([&written](const std::string&, const TSaveContent& write) {
    TSinkStream sink;
    write(sink);
    written = true;
  });
  {
    const ScopedScriptLocation asking("main.vsb", 12);
    save_->RequestSave(1, "one", "", 0);
  }
  test::LogRecorder log;
  EXPECT_FALSE(save_->ProcessPending());
  EXPECT_FALSE(written);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "save.dat: GAMESAVEDATA1: entry too large: it would pass the 256 MiB an entry of save.dat "
                             "may hold: the game is not saved (saving game 1, started at main.vsb line 12)"});
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find("GAMESAVEDATA1: entry too large"), std::string::npos);
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_FALSE(StopFlag);
}

// --- a save.dat that cannot be read is never replaced ---

TEST_F(SaveDataTest, UnreadableSaveFileIsKeptAndNamed) {
  static const char kGarbage[] = "vf\x66\0\0\0\xff\xff\xff\x7f garbage";  // a huge member count
  // The std::string is built from pointer and length so the embedded zero bytes are kept; sizeof
  // minus 1 leaves out the array's terminator.
  PutFile(SavePath(), std::string(kGarbage, sizeof kGarbage - 1));
  const Bytes before = testing::ReadWholeFile(SavePath());
  try {
    save_->ReadSlotCaptions();
    FAIL() << "no error";
  } catch (const ESaveFileError& error) {
    EXPECT_NE(std::string(error.what()).find("save.dat"), std::string::npos);
  }
  EXPECT_THROW(save_->ReadStatus(), ESaveFileError);
  // Every write attempt leaves the unreadable file as it was. A game save throws, a status save
  // returns quietly, and a load reports through StopFlag and the load message.
  EXPECT_THROW(save_->SaveGame(1, "one", "", 0), ESaveFileError);
  save_->SaveStatus();
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_TRUE(save_->LoadGame(1));
  EXPECT_TRUE(StopFlag);
  EXPECT_TRUE(LoadMessageShown());
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
}

TEST_F(SaveDataTest, DamagedStatusEntryIsAnErrorNamingSaveFile) {
  // One byte after the header, too short for the status variables that must follow; reading it
  // must raise ESaveFileError naming the file.
  WriteArchive(SavePath(), {{"STATUSSAVEDATA", {'S', 't', 'a', 't', 'u', 's', '1', '0', '3', 0x05}}});
  try {
    save_->ReadStatus();
    FAIL() << "no error";
  } catch (const ESaveFileError& error) {
    EXPECT_NE(std::string(error.what()).find("save.dat"), std::string::npos);
  }
}

// The bytes of an archive with a member whose directory entry ends before it starts: the end
// offset of the first member (the start of the second) set below its start. The offsets are
// scrambled by XOR, so the stored value changes by what the plain value changes.
Bytes WithFirstMemberEndingBeforeItStarts(const fs::path& path) {
  Bytes file = testing::ReadWholeFile(path);
  TVrFileCollection archive;
  archive.Open(path.string());
  const std::uint64_t start = archive.GetItem(0).offset;
  const std::uint64_t end = start + archive.GetItem(0).size;
  std::size_t at = 10;  // "vf", version, count
  // Count() is one more than the members here, as MemberNames also shows, so this skips each
  // member's four-byte length and name.
  for (int i = 0; i + 1 < archive.Count(); ++i) at += 4 + archive.GetItem(i).Name().size();
  at += 8;  // the first member's start; its end follows
  // The stored value is the plain value XOR a key, so XOR-ing it with end ^ (start - 1) turns the
  // plain end into start - 1. With start 40 and end 100, the change is 100 ^ 39, and the plain end
  // read back is 39.
  const auto change = static_cast<std::uint32_t>(end ^ (start - 1));
  for (int b = 0; b < 4; ++b) file[at + static_cast<std::size_t>(b)] ^= static_cast<std::uint8_t>(change >> (8 * b));
  return file;
}

TEST_F(SaveDataTest, DamagedSaveFileAtTheStartIsSetAsideAndTheStoryStartsWithoutSavedGames) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> write;
  };
  static const char kGarbage[] = "vf\x66\0\0\0\xff\xff\xff\x7f garbage";  // a huge member count
  const Case cases[] = {
      {"the directory", [](const fs::path& path) { PutFile(path, std::string(kGarbage, sizeof kGarbage - 1)); }},
      {"a member ending before it starts",
       [](const fs::path& path) {
         WriteArchive(path, {{"GAMESAVEDATA1", Cat({Int32(kGameSaveVersion), Str("kept")})},
                             {"GAMESAVEDATA2", Cat({Int32(kGameSaveVersion), Str("also")})}});
         PutFile(path, WithFirstMemberEndingBeforeItStarts(path));
       }},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    const fs::path path = folder.path() / "save.dat";
    c.write(path);
    const Bytes damaged = testing::ReadWholeFile(path);
    // With save.dat.damaged taken, the setting aside must pick save.dat.damaged-2 and leave the
    // older copy untouched.
    PutFile(folder.path() / "save.dat.damaged", std::string("an older copy"));
    platform::HeadlessMessageBoxes boxes;
    // Wired on this case's folder, with its own boxes, so each case counts from zero boxes.
    const std::unique_ptr<TSaveData> wired = Wired(SaveFilePathIn(folder.Path()), &boxes);
    TSaveData& save = *wired;
    test::LogRecorder log;
    // At start-up the damaged file is moved away rather than raising: there are no slots, one box
    // names the copy, and save.dat no longer exists.
    EXPECT_NO_THROW(save.ReadAtStart()) << c.what;
    EXPECT_TRUE(save.SlotCaptions().empty()) << c.what;
    ASSERT_EQ(boxes.shown().size(), 1u) << c.what;
    EXPECT_EQ(boxes.shown()[0].text, FormatText(texts::kSaveFileSetAsideFormat, "save.dat.damaged-2")) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
    EXPECT_EQ(testing::ReadWholeText(folder.path() / "save.dat.damaged"), "an older copy") << c.what;
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / "save.dat.damaged-2"), damaged) << c.what;
    EXPECT_TRUE(log.Contains("save.dat.damaged-2, the story starts with no saved games")) << c.what;

    // The next save makes a fresh save.dat that loads.
    Var("v", 7);
    // With the damaged file gone, this save builds a new save.dat from scratch, and the copy set
    // aside stays as it was.
    save.SaveGame(1, "one", "", 0);
    Var("v", 0);
    EXPECT_TRUE(save.LoadGame(1)) << c.what;
    EXPECT_FALSE(StopFlag) << c.what;
    EXPECT_EQ(VarValue("v"), 7) << c.what;
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / "save.dat.damaged-2"), damaged) << c.what;
  }
}

// A status entry that does not read costs only the status: the file stays with its saved games, a
// copy of it is kept, the status is as on a first start (nothing of the entry half read), and the
// status written at the end replaces the damaged entry and carries every game entry over.
TEST_F(SaveDataTest, DamagedStatusEntryAtTheStartKeepsTheSavedGamesAndACopy) {
  Var("seen", 4, true);
  TMemoryStream status_variables;
  params_.SaveStatus(status_variables);
  // "seen" now exists only inside status_variables, so finding it after start-up would show a
  // status entry half read.
  params_.FreeItem(*params_.FindParam("seen"));
  const Bytes header = {'S', 't', 'a', 't', 'u', 's', '1', '0', '3'};
  struct Case {
    const char* what;
    Bytes status;
  };
  const Case cases[] = {
      {"a variable count of 0x7fffffff", Cat({header, Int32(0x7FFFFFFF)})},
      {"variables that read, then a broken read registry", Cat({header, status_variables.Bytes(), Tag("XXXX")})},
      {"an entry ending inside the image cache", Cat({header, status_variables.Bytes(), Tag("READ"), {'P', 'E'}})},
  };
  // A game entry whose caption length runs past its end: its slot is left out of the captions and
  // named in the log, yet it is carried over byte for byte at the end.
  const Bytes bad_caption = Cat({Int32(kGameSaveVersion), Int32(0x7FFFFFFF), Str("rest")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    const fs::path path = folder.path() / "save.dat";
    Var("v", 7);
    {
      // A separate TSaveData in its own scope writes slot 1 into the case's folder; it is gone
      // before the archive is rebuilt by hand.
      TSaveData first(path.string());
      first.SetInterpreter(&callman_);
      first.SetVariables(&params_);
      first.SetTables(&tables_);
      first.SetSceneParts(&parts_);
      first.SaveGame(1, "one", "", 0);
    }
    const Bytes slot1 = EntryOf(path, "GAMESAVEDATA1");
    WriteArchive(path, {{"GAMESAVEDATA1", slot1}, {"GAMESAVEDATA4", bad_caption}, {"STATUSSAVEDATA", c.status}});
    const Bytes before = testing::ReadWholeFile(path);
    PutFile(folder.path() / "save.dat.damaged", std::string("an older copy"));
    Var("v", 0);
    // The variable count is taken before start-up, so an equal count afterwards shows that no
    // status variables were added.
    const int variables = params_.Count();

    platform::HeadlessMessageBoxes boxes;
    const std::unique_ptr<TSaveData> wired = Wired(SaveFilePathIn(folder.Path()), &boxes);
    TSaveData& save = *wired;
    test::LogRecorder log;
    EXPECT_NO_THROW(save.ReadAtStart());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, FormatText(texts::kSaveStatusResetCopyFormat, "save.dat.damaged-2"));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MessageIcon::kWarning);
    // Start-up only reads: save.dat stays as it was, and the copy is byte-identical to it.
    EXPECT_EQ(testing::ReadWholeFile(path), before);
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / "save.dat.damaged-2"), before);
    EXPECT_EQ(testing::ReadWholeText(folder.path() / "save.dat.damaged"), "an older copy");
    EXPECT_TRUE(log.Contains("save.dat.damaged-2, the saved games stay and the status starts afresh"));
    EXPECT_TRUE(log.Contains("GAMESAVEDATA4"));
    EXPECT_EQ(params_.Count(), variables);
    EXPECT_EQ(params_.FindParam("seen"), nullptr);
    ASSERT_EQ(save.SlotCaptions().size(), 1u);
    EXPECT_EQ(save.GetSlotCaption(1), "one");

    EXPECT_TRUE(save.LoadGame(1));
    EXPECT_FALSE(StopFlag);
    EXPECT_EQ(VarValue("v"), 7);

    // A game save while the status is not saved leaves the damaged entry out; the copy has it.
    save.SetStatusSave(false);
    save.SaveGame(2, "two", "", 0);
    EXPECT_THROW(EntryOf(path, "STATUSSAVEDATA"), Exception);
    save.SetStatusSave(true);

    // At the end: a readable status entry, the game entries as they were.
    save.SaveStatus();
    EXPECT_EQ(EntryOf(path, "GAMESAVEDATA1"), slot1);
    EXPECT_EQ(EntryOf(path, "GAMESAVEDATA4"), bad_caption);
    EXPECT_EQ(save.GetSlotCaption(2), "two");
    TSaveData again(path.string());
    again.SetVariables(&params_);
    again.SetTables(&tables_);
    again.SetSceneParts(&parts_);
    EXPECT_NO_THROW(again.ReadStatus());
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / "save.dat.damaged-2"), before);
  }
}

// A damaged file that cannot be set aside (every name is taken) stays as it was, and the box says
// so: the story starts with no saved games and cannot save into it.
TEST_F(SaveDataTest, DamagedSaveFileThatCannotBeSetAsideStaysAndTheBoxSaysSo) {
  static const char kGarbage[] = "vf\x66\0\0\0\xff\xff\xff\x7f garbage";
  PutFile(SavePath(), std::string(kGarbage, sizeof kGarbage - 1));
  const Bytes before = testing::ReadWholeFile(SavePath());
  PutFile(dir_ / "save.dat.damaged", std::string("taken"));
  // With save.dat.damaged and save.dat.damaged-2 through save.dat.damaged-1000 all present, no
  // copy name is found, so the file stays in place, no saves are listed, and game saves keep
  // throwing.
  for (int i = 2; i <= 1000; ++i) PutFile(dir_ / ("save.dat.damaged-" + std::to_string(i)), std::string("taken"));
  test::LogRecorder log;
  save_->ReadAtStart();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, texts::kSaveFileKeptUnreadable);
  EXPECT_TRUE(log.Contains("cannot be set aside"));
  EXPECT_TRUE(save_->SlotCaptions().empty());
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_THROW(save_->SaveGame(1, "one", "", 0), ESaveFileError);
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
}

// No copy can be kept (every name is taken): the damaged status entry must then survive the run,
// carried over as it is by game saves and never replaced by the status save.
TEST_F(SaveDataTest, DamagedStatusEntryWithoutACopyIsNeverWrittenOver) {
  // A status header followed by a variable count too large to read.
  const Bytes status = {'S', 't', 'a', 't', 'u', 's', '1', '0', '3', 0xFF, 0xFF, 0xFF, 0x7F};
  save_->SaveGame(1, "one", "", 0);
  WriteArchive(SavePath(), {{"GAMESAVEDATA1", EntryOf(SavePath(), "GAMESAVEDATA1")}, {"STATUSSAVEDATA", status}});
  const Bytes before = testing::ReadWholeFile(SavePath());
  PutFile(dir_ / "save.dat.damaged", std::string("taken"));
  for (int i = 2; i <= 1000; ++i) PutFile(dir_ / ("save.dat.damaged-" + std::to_string(i)), std::string("taken"));

  const std::unique_ptr<TSaveData> wired = Wired(SaveFilePathIn(dir_.string()), &boxes_);
  TSaveData& save = *wired;
  test::LogRecorder log;
  save.ReadAtStart();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, texts::kSaveStatusResetNoCopy);
  EXPECT_TRUE(log.Contains("not saved in this run"));
  EXPECT_EQ(save.GetSlotCaption(1), "one");
  // With no copy kept, the status save writes nothing, and a game save carries the damaged status
  // entry over unchanged.
  save.SaveStatus();
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  save.SaveGame(2, "two", "", 0);
  EXPECT_EQ(EntryOf(SavePath(), "STATUSSAVEDATA"), status);
  EXPECT_EQ(save.GetSlotCaption(2), "two");
  EXPECT_TRUE(save.LoadGame(1));
  EXPECT_FALSE(StopFlag);
}

// The bytes of the archive at path cut inside the member of that name: half its stored bytes stay.
Bytes CutInside(const fs::path& path, const std::string& name) {
  Bytes file = testing::ReadWholeFile(path);
  TVrFileCollection archive;
  archive.Open(path.string());
  const TVrFile* member = archive.FindFile(name);
  EXPECT_NE(member, nullptr) << name;
  if (member != nullptr) file.resize(static_cast<std::size_t>(member->offset + member->size / 2));
  return file;
}

// The member's stored bytes as they lie in the archive at path; empty when it has none.
Bytes StoredBytesOf(const fs::path& path, const std::string& name) {
  const Bytes file = testing::ReadWholeFile(path);
  TVrFileCollection archive;
  archive.Open(path.string());
  const TVrFile* member = archive.FindFile(name);
  if (member == nullptr) return {};
  const auto at = file.begin() + static_cast<std::ptrdiff_t>(member->offset);
  return Bytes(at, at + static_cast<std::ptrdiff_t>(member->size));
}

// The names in archive order; the status member's position in this list is what the cut-file test
// checks.
std::vector<std::string> MemberNames(const fs::path& path) {
  TVrFileCollection archive;
  archive.Open(path.string());
  std::vector<std::string> names;
  for (int i = 0; i + 1 < archive.Count(); ++i) names.emplace_back(archive.GetItem(i).Name());
  return names;
}

// Expected box text: the lost slots, an optional status-reset line, then either the copy's name
// or, with an empty copy, the line saying nothing is written, and finally the line saying the
// other games stay. The lines are joined by CRLF.
std::string LostGamesBox(const std::string& slots, bool status_lost, const std::string& copy) {
  std::string text = FormatText(texts::kSaveGamesLostFormat, slots);
  if (status_lost) text += std::string("\r\n") + std::string(texts::kSaveStatusAlsoReset);
  return text + "\r\n" +
         (copy.empty() ? std::string(texts::kSaveNothingWrittenNoCopy) : FormatText(texts::kSaveCopyKeptFormat, copy)) +
         "\r\n" + std::string(texts::kSaveOtherGamesStay);
}

// Game entry 1 and a status entry holding the status variable "seen" = 4, as a run saved them.
struct SavedEntries {
  Bytes slot1;
  Bytes status;
};

// A save.dat cut short inside one entry (or whose entries lie past its end) costs only the entries
// whose bytes are missing: every entry within the file loads, a copy of the whole file is kept, the
// box names the saved games lost, and the status written at the end makes a sound file of the
// entries within it, carried over byte for byte, that a later start neither copies nor tells of.
TEST_F(SaveDataTest, CutSaveFileKeepsEveryEntryWithinIt) {
  struct Case {
    const char* what;
    std::vector<std::string> members;  // in order; "OTHER" holds a few plain bytes
    std::string cut_inside;
    std::vector<std::string> lost;
    std::string box;  // empty: none
    bool status_lost;
  };
  const std::string copy = "save.dat.damaged-2";
  // The third case loses slots 12 and 5 in archive order, yet the box lists 5 before 12. The fifth
  // loses a member that is no game, so no box is shown, but the loss is still logged and the file
  // copied.
  const Case cases[] = {
      {"inside the last game entry", {"GAMESAVEDATA1", "STATUSSAVEDATA", "GAMESAVEDATA3"}, "GAMESAVEDATA3",
       {"GAMESAVEDATA3"}, LostGamesBox("3", false, copy), false},
      {"inside a game entry before the status", {"GAMESAVEDATA1", "GAMESAVEDATA2", "STATUSSAVEDATA"},
       "GAMESAVEDATA2", {"GAMESAVEDATA2", "STATUSSAVEDATA"}, LostGamesBox("2", true, copy), true},
      {"before two game entries", {"GAMESAVEDATA1", "STATUSSAVEDATA", "GAMESAVEDATA12", "GAMESAVEDATA5"},
       "GAMESAVEDATA12", {"GAMESAVEDATA12", "GAMESAVEDATA5"},
       LostGamesBox("5" + std::string(texts::kSaveSlotSeparator) + "12", false, copy), false},
      {"inside the status entry", {"GAMESAVEDATA1", "STATUSSAVEDATA"}, "STATUSSAVEDATA", {"STATUSSAVEDATA"},
       FormatText(texts::kSaveStatusResetCopyFormat, copy), true},
      {"inside an entry of no game", {"GAMESAVEDATA1", "STATUSSAVEDATA", "OTHER"}, "OTHER", {"OTHER"}, "", false},
  };
  Var("v", 7);
  Var("seen", 4, true);
  save_->SaveGame(1, "one", "", 0);
  // Both entries are captured once from a real save and reused to build every case's archive.
  const SavedEntries saved{EntryOf(SavePath(), "GAMESAVEDATA1"), EntryOf(SavePath(), "STATUSSAVEDATA")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    const fs::path path = folder.path() / "save.dat";
    std::vector<std::pair<std::string, Bytes>> members;
    for (const std::string& name : c.members) {
      members.emplace_back(name, name == "STATUSSAVEDATA" ? saved.status
                                 : name == "OTHER"        ? Bytes{'o', 't', 'h', 'e', 'r'}
                                                          : saved.slot1);
    }
    WriteArchive(path, members);
    // The stored bytes of slot 1 are taken before the cut, so they can be compared with what the
    // end-of-run status save writes.
    const Bytes slot1_stored = StoredBytesOf(path, "GAMESAVEDATA1");
    const Bytes cut = CutInside(path, c.cut_inside);
    PutFile(path, cut);
    PutFile(folder.path() / "save.dat.damaged", std::string("an older copy"));
    Var("v", 0);
    while (TParamCollectionItem* seen = params_.FindParam("seen")) params_.FreeItem(*seen);

    platform::HeadlessMessageBoxes boxes;
    const std::unique_ptr<TSaveData> wired = Wired(SaveFilePathIn(folder.Path()), &boxes);
    TSaveData& save = *wired;
    {
      test::LogRecorder log;
      EXPECT_NO_THROW(save.ReadAtStart());
      if (c.box.empty()) {
        EXPECT_TRUE(boxes.shown().empty());
      } else {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.box);
        EXPECT_EQ(boxes.shown()[0].icon, platform::MessageIcon::kWarning);
      }
      std::string names;
      for (const std::string& name : c.lost) names += (names.empty() ? "" : ", ") + name;
      EXPECT_TRUE(log.Contains("entries past the end of the file: " + names + ";")) << names;
      EXPECT_TRUE(log.Contains("kept as " + (folder.path() / copy).string() + ", the entries within the file stay"));
      // Slot 1 lies within the file, so the log must never name it as damaged.
      EXPECT_FALSE(log.Contains("GAMESAVEDATA1:"));
    }
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / copy), cut);
    EXPECT_EQ(testing::ReadWholeText(folder.path() / "save.dat.damaged"), "an older copy");
    // Start-up does not rewrite save.dat; the cut file stays until the end of the run.
    EXPECT_EQ(testing::ReadWholeFile(path), cut);
    ASSERT_EQ(save.SlotCaptions().size(), 1u);
    EXPECT_EQ(save.GetSlotCaption(1), "one");
    EXPECT_EQ(VarValue("seen"), c.status_lost ? -999 : 4);
    EXPECT_TRUE(save.LoadGame(1));
    EXPECT_FALSE(StopFlag);
    EXPECT_EQ(VarValue("v"), 7);

    // At the end: a sound archive of the entries within the file, as they were, and the status.
    save.SaveStatus();
    std::vector<std::string> kept;
    for (const std::string& name : c.members) {
      const bool lost = std::find(c.lost.begin(), c.lost.end(), name) != c.lost.end();
      if (!lost && name != "STATUSSAVEDATA") kept.push_back(name);
    }
    kept.emplace_back("STATUSSAVEDATA");
    EXPECT_EQ(MemberNames(path), kept);
    EXPECT_EQ(StoredBytesOf(path, "GAMESAVEDATA1"), slot1_stored);

    // A later start finds a sound file: no box, and no new copy save.dat.damaged-3.
    platform::HeadlessMessageBoxes later_boxes;
    const std::unique_ptr<TSaveData> later = Wired(SaveFilePathIn(folder.Path()), &later_boxes);
    later->ReadAtStart();
    EXPECT_TRUE(later_boxes.shown().empty());
    EXPECT_FALSE(fs::exists(folder.path() / "save.dat.damaged-3"));
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / copy), cut);
  }
}

// With the project's status-save flag off nothing writes the status at the end, yet damage found at
// the start is copied and told once: the end of that run leaves it out of save.dat, so the starts
// after it find nothing to copy or tell, and the saved games load in each.
TEST_F(SaveDataTest, DamageIsCopiedAndToldOnceWithTheStatusSaveFlagOff) {
  Var("v", 7);
  save_->SaveGame(1, "one", "", 0);
  const Bytes slot1 = EntryOf(SavePath(), "GAMESAVEDATA1");
  const Bytes bad_status = {'S', 't', 'a', 't', 'u', 's', '1', '0', '3', 0xFF, 0xFF, 0xFF, 0x7F};
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> write;
    std::string box;
  };
  const Case cases[] = {
      {"a status entry that does not read",
       [&](const fs::path& path) { WriteArchive(path, {{"GAMESAVEDATA1", slot1}, {"STATUSSAVEDATA", bad_status}}); },
       FormatText(texts::kSaveStatusResetCopyFormat, "save.dat.damaged")},
      {"a file cut inside a game entry",
       [&](const fs::path& path) {
         WriteArchive(path, {{"GAMESAVEDATA1", slot1}, {"GAMESAVEDATA2", slot1}});
         PutFile(path, CutInside(path, "GAMESAVEDATA2"));
       },
       LostGamesBox("2", false, "save.dat.damaged")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    const fs::path path = folder.path() / "save.dat";
    c.write(path);
    const Bytes damaged = testing::ReadWholeFile(path);
    platform::HeadlessMessageBoxes boxes;
    // The three starts share one recorder of boxes, so the single box at the end shows that only
    // the first start told of the damage.
    for (int start = 1; start <= 3; ++start) {
      SCOPED_TRACE(start);
      const std::unique_ptr<TSaveData> save = Wired(SaveFilePathIn(folder.Path()), &boxes);
      save->SetStatusSave(false);
      save->ReadAtStart();
      Var("v", 0);
      EXPECT_TRUE(save->LoadGame(1));
      EXPECT_FALSE(StopFlag);
      EXPECT_EQ(VarValue("v"), 7);
      // Even with status saving off, the end of the run leaves save.dat holding only the readable
      // game entry. The damage is dropped, so the next start has nothing to copy.
      save->SaveStatus();  // the end of the run
      EXPECT_EQ(MemberNames(path), std::vector<std::string>{"GAMESAVEDATA1"});
      EXPECT_EQ(EntryOf(path, "GAMESAVEDATA1"), slot1);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.box);
    std::vector<std::string> copies;
    // Only save.dat.damaged exists, since that name was free here; a copy on each start would have
    // added -2 and -3.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("save.dat.", 0) == 0) copies.push_back(name);
    }
    EXPECT_EQ(copies, std::vector<std::string>{"save.dat.damaged"});
    EXPECT_EQ(testing::ReadWholeFile(folder.path() / "save.dat.damaged"), damaged);
  }
}

// No copy can be kept (every name is taken): bytes past the end cannot be carried over, so nothing
// is written in this run; the box says so, a game save fails, and the entries within still load.
TEST_F(SaveDataTest, CutSaveFileWithoutACopyIsNeverWritten) {
  Var("v", 7);
  save_->SaveGame(1, "one", "", 0);
  const Bytes slot1 = EntryOf(SavePath(), "GAMESAVEDATA1");
  const Bytes status = EntryOf(SavePath(), "STATUSSAVEDATA");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> members;
    std::string cut_inside;
    std::string box;
  };
  const Case cases[] = {
      {"a game entry cut", {{"GAMESAVEDATA1", slot1}, {"STATUSSAVEDATA", status}, {"GAMESAVEDATA2", slot1}},
       "GAMESAVEDATA2", LostGamesBox("2", false, "")},
      {"the status entry cut", {{"GAMESAVEDATA1", slot1}, {"STATUSSAVEDATA", status}}, "STATUSSAVEDATA",
       std::string(texts::kSaveStatusResetNothingWritten)},
  };
  PutFile(dir_ / "save.dat.damaged", std::string("taken"));
  // save.dat.damaged and save.dat.damaged-2 through save.dat.damaged-1000 are all taken, so no
  // copy of the cut file can be kept.
  for (int i = 2; i <= 1000; ++i) PutFile(dir_ / ("save.dat.damaged-" + std::to_string(i)), std::string("taken"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteArchive(SavePath(), c.members);
    const Bytes cut = CutInside(SavePath(), c.cut_inside);
    PutFile(SavePath(), cut);
    platform::HeadlessMessageBoxes boxes;
    const std::unique_ptr<TSaveData> save = Wired(SaveFilePathIn(dir_.string()), &boxes);
    test::LogRecorder log;
    save->ReadAtStart();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.box);
    EXPECT_TRUE(log.Contains("save.dat is not written in this run"));
    // Neither the status save nor a game save may write, since the bytes past the end cannot be
    // carried over. The entries within the file still load.
    save->SaveStatus();
    EXPECT_EQ(testing::ReadWholeFile(SavePath()), cut);
    EXPECT_THROW(save->SaveGame(2, "two", "", 0), ESaveFileError);  // not even over the slot cut
    EXPECT_EQ(testing::ReadWholeFile(SavePath()), cut);
    Var("v", 0);
    EXPECT_TRUE(save->LoadGame(1));
    EXPECT_FALSE(StopFlag);
    EXPECT_EQ(VarValue("v"), 7);
  }
}

TEST_F(SaveDataTest, ReadableSaveFileAtTheStartStaysWhereItIs) {
  save_->SaveGame(2, "two", "", 0);
  const Bytes before = testing::ReadWholeFile(SavePath());
  TSaveData fresh(SaveFilePathIn(dir_.string()));
  fresh.SetVariables(&params_);
  fresh.SetTables(&tables_);
  fresh.SetSceneParts(&parts_);
  fresh.SetMessageBoxes(&boxes_);
  // A readable file produces no box and no copy, and it stays where it is, byte for byte.
  fresh.ReadAtStart();
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(fresh.GetSlotCaption(2), "two");
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_FALSE(fs::exists(dir_ / "save.dat.damaged"));
}

TEST_F(SaveDataTest, StrayPlainFileNeverReplacesASlot) {
  save_->SaveGame(1, "one", "", 0);
  const Bytes slot1 = EntryOf(SavePath(), "GAMESAVEDATA1");
  // A plain file in the folder named like a member must not be picked up as that member when the
  // archive is rewritten.
  PutFile(dir_ / "GAMESAVEDATA1", std::string("stray"));
  save_->SaveGame(2, "two", "", 0);
  EXPECT_EQ(EntryOf(SavePath(), "GAMESAVEDATA1"), slot1);
}

TEST_F(SaveDataTest, SaveFileInAnyLetterCaseIsTheOneUsed) {
  save_->SaveGame(1, "one", "", 0);
  // Renamed to another letter case; SaveFilePathIn must find it, and saves go into it instead of
  // creating a second save.dat.
  fs::rename(SavePath(), dir_ / "SAVE.Dat");
  TSaveData other(SaveFilePathIn(dir_.string()));
  other.SetInterpreter(&callman_);
  other.SetVariables(&params_);
  other.SetTables(&tables_);
  other.SetSceneParts(&parts_);
  other.ReadSlotCaptions();
  EXPECT_EQ(other.GetSlotCaption(1), "one");
  other.SaveGame(2, "two", "", 0);
  EXPECT_FALSE(fs::exists(SavePath()));
  other.ReadSlotCaptions();
  EXPECT_EQ(other.SlotCaptions().size(), 2u);
  // The folder holds exactly one entry: the mixed-case file, with no leftover temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SaveDataTest, StatusSaveFlagAndMissingFolder) {
  save_->SetStatusSave(false);
  save_->SaveStatus();
  EXPECT_FALSE(fs::exists(SavePath()));
  // Game saves still write the file, but without a status entry.
  save_->SaveGame(1, "one", "", 0);  // game saves still reach the file
  EXPECT_TRUE(fs::exists(SavePath()));
  EXPECT_THROW(EntryOf(SavePath(), "STATUSSAVEDATA"), Exception);

  TSaveData nowhere((dir_ / "missing" / "save.dat").string());
  nowhere.SetVariables(&params_);
  nowhere.SetTables(&tables_);
  nowhere.SetSceneParts(&parts_);
  // A status save into a missing folder does nothing and does not create the folder.
  nowhere.SaveStatus();
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // With the parts' status_parts cleared, a status save with the flag on still writes no status
  // entry.
  parts_.status_parts = false;
  save_->SetStatusSave(true);
  save_->SaveStatus();
  EXPECT_THROW(EntryOf(SavePath(), "STATUSSAVEDATA"), Exception);
}

// A folder that cannot take save.dat (gone, or read-only as an installation folder may be): a game
// save raises an error naming save.dat, a status save is skipped, and nothing is left behind.
TEST_F(SaveDataTest, FolderThatCannotBeWrittenFailsGameSavesAndSkipsStatus) {
  struct Case {
    const char* what;
    bool create;
    fs::perms perms;
  };
  const Case cases[] = {{"missing", false, fs::perms::none},
                        {"read-only", true, fs::perms::owner_read | fs::perms::owner_exec}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    if (c.create) {
      fs::create_directories(folder);
      fs::permissions(folder, c.perms);
      // Whoever may write anywhere (root) cannot see this case.
      if (std::ofstream(folder / "probe").good()) {
        fs::remove(folder / "probe");
        fs::permissions(folder, fs::perms::owner_all);
        continue;
      }
    }
    const std::unique_ptr<TSaveData> wired = Wired((folder / "save.dat").string());
    TSaveData& save = *wired;
    try {
      save.SaveGame(1, "one", "", 0);
      ADD_FAILURE() << "no error";
    } catch (const ESaveFileError& error) {
      EXPECT_NE(std::string(error.what()).find("save.dat"), std::string::npos) << error.what();
    }
    // A failed save records no caption for the slot.
    EXPECT_EQ(save.GetSlotCaption(1), "");
    save.SaveStatus();
    if (c.create) {
      EXPECT_TRUE(fs::is_empty(folder));
      fs::permissions(folder, fs::perms::owner_all);
    } else {
      EXPECT_FALSE(fs::exists(folder));
    }
  }
}

// Files in the folder other than save.dat (a temporary left behind, say).
std::vector<std::string> OtherFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "save.dat") names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(SaveDataTest, WriteFailingAtAnyStepLeavesSaveFileAsItWas) {
  save_->SaveGame(1, "one", "", 0);
  const Bytes before = testing::ReadWholeFile(SavePath());
  Var("score", 12345);
  using platform::ReplaceStep;
  // Each step of replacing the file is failed in turn by a hook that refuses only that step. The
  // previous hook is put back before the checks, so the checks and the next case run unhooked.
  for (const ReplaceStep failing : {ReplaceStep::kCreate, ReplaceStep::kWrite, ReplaceStep::kSync, ReplaceStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    const platform::ReplaceStepHook previous = platform::SetReplaceStepHook(
        [failing](ReplaceStep step, const std::string&) { return step != failing; });
    EXPECT_THROW(save_->SaveGame(2, "two", "", 0), ESaveFileError);
    platform::SetReplaceStepHook(previous);
    EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
    // No temporary file is left in the folder at any failing step.
    EXPECT_EQ(OtherFiles(dir_), std::vector<std::string>{});
  }
  EXPECT_EQ(save_->GetSlotCaption(2), "");
}

TEST_F(SaveDataTest, ASaveKeepsTheModeOfSaveDat) {
  save_->SaveGame(1, "one", "", 0);
  // The replacement file must take this mode rather than whatever a freshly created file would
  // get.
  fs::permissions(SavePath(), fs::perms(0600));
  save_->SaveGame(2, "two", "", 0);
  EXPECT_EQ(fs::status(SavePath()).permissions() & fs::perms::mask, fs::perms(0600));
  EXPECT_EQ(save_->GetSlotCaption(2), "two");
}

TEST_F(SaveDataTest, ALinkedSaveDatStaysALinkAndItsTargetGetsTheNewSlot) {
  fs::create_directories(dir_ / "elsewhere");
  const fs::path target = dir_ / "elsewhere" / "kept.dat";
  save_->SaveGame(1, "one", "", 0);
  fs::rename(SavePath(), target);
  // save.dat becomes a relative link to kept.dat. Saving must write through to the target and
  // leave the link as a link.
  fs::create_symlink("elsewhere/kept.dat", SavePath());
  save_->SaveGame(2, "two", "", 0);
  EXPECT_TRUE(fs::is_symlink(SavePath()));
  TSaveData reader(target.string());
  reader.ReadSlotCaptions();
  EXPECT_EQ(reader.GetSlotCaption(1), "one");
  EXPECT_EQ(reader.GetSlotCaption(2), "two");
  EXPECT_EQ(OtherFiles(dir_), std::vector<std::string>{"elsewhere"});
  // Only kept.dat is in the target folder, with no temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "elsewhere"), fs::directory_iterator()), 1);
}

// A save.dat the user may not write refuses the save as a read-only folder does, and stays byte
// for byte. Root may write anything, so the save runs as "nobody" there.
TEST_F(SaveDataTest, AReadOnlySaveDatRefusesTheSaveAndStaysAsItWas) {
  save_->SaveGame(1, "one", "", 0);
  const Bytes before = testing::ReadWholeFile(SavePath());
  fs::permissions(dir_, fs::perms(0755));
  // The other user owns the folder and could replace the file by a rename there, yet the save must
  // still refuse because save.dat itself has mode 0444.
  ASSERT_TRUE(platform::GiveToModeCheckUser(dir_.string()));
  ASSERT_TRUE(platform::GiveToModeCheckUser(SavePath().string()));
  fs::permissions(SavePath(), fs::perms(0444));
  // The lambda's return value is the outcome code: 0 means the expected error, naming save.dat and
  // the permission error, with no caption recorded for slot 2.
  const int outcome = platform::RunAsModeCheckUser([this]() {
    try {
      save_->SaveGame(2, "two", "", 0);
      return 1;
    } catch (const ESaveFileError& error) {
      const std::string text = error.what();
      if (text.find("save.dat") == std::string::npos || text.find("Permission denied") == std::string::npos) return 2;
      return save_->GetSlotCaption(2).empty() ? 0 : 3;
    } catch (...) {
      return 4;
    }
  });
  EXPECT_EQ(outcome, 0) << "1: saved, 2: another message, 3: the slot took the caption, 4: another error";
  EXPECT_EQ(testing::ReadWholeFile(SavePath()), before);
  EXPECT_EQ(OtherFiles(dir_), std::vector<std::string>{});
  fs::permissions(SavePath(), fs::perms(0644));
}

// --- hostile entries ---

TEST_F(SaveDataTest, EveryTruncationOfAGameEntryFailsCleanly) {
  Var("score", 7);
  Table("items", 0, 5);
  TMemoryStream full;
  save_->WriteGameEntry(full, "caption", "other.vsb", 1);
  const Bytes bytes = full.Bytes();
  // Each strict prefix, from empty to one byte short, must throw Exception, and only the whole
  // entry reads.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    TMemoryStream cut(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_THROW(save_->ReadGameEntry(cut), Exception);
  }
  TMemoryStream whole(bytes);
  EXPECT_NO_THROW(save_->ReadGameEntry(whole));
}

TEST_F(SaveDataTest, HostileGameEntriesGiveTheLoadMessage) {
  const Bytes good = GameEntry(134, true);
  // Overwrites the good entry starting at the given offset, keeping its length.
  auto with = [&good](std::size_t at, const Bytes& replacement) {
    Bytes b = good;
    std::copy(replacement.begin(), replacement.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Offset 4 is the caption length right after the version. Offset 4 + 11 + 4 + 4 = 23 skips the
  // version, Str("caption"), the empty page name and the index, landing on the first byte of the
  // SCNE tag.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"caption length beyond the entry", with(4, Int32(0x7FFFFFF0))},
      {"broken scene tag", with(4 + 11 + 4 + 4, {'X'})},
      {"version 0", with(0, Int32(0))},
      {"empty", {}},
  };
  for (const auto& [what, entry] : cases) {
    SCOPED_TRACE(what);
    WriteArchive(SavePath(), {{"GAMESAVEDATA1", entry}});
    StopFlag = false;
    EXPECT_TRUE(save_->LoadGame(1));
    EXPECT_TRUE(StopFlag);
    EXPECT_TRUE(LoadMessageShown());
  }
}

TEST_F(SaveDataTest, DamagedMemberBytesGiveTheLoadMessage) {
  WriteArchive(SavePath(), {{"GAMESAVEDATA1", GameEntry(134, true)}});
  Bytes file = testing::ReadWholeFile(SavePath());
  // Flipping the last byte damages the member's encoded data. ReadSlotCaptions then lists nothing,
  // and loading reports the load message.
  file.back() ^= 0x55;  // the member's compressed data ends the file
  PutFile(SavePath(), file);
  save_->ReadSlotCaptions();
  EXPECT_TRUE(save_->SlotCaptions().empty());
  EXPECT_TRUE(save_->LoadGame(1));
  EXPECT_TRUE(StopFlag);
  EXPECT_TRUE(LoadMessageShown());
}

TEST_F(SaveDataTest, CommandRequestsReachTheSaveData) {
  Table("items", 0, 5);
  Table("config", 1, 9);
  // TSaveRequests forwards save and load requests to the save data as pending slots.
  TSaveRequests requests(*save_, tables_);
  requests.RequestSave(4, "four", "other.vsb", 2);
  requests.RequestLoad(6);
  EXPECT_EQ(save_->PendingSaveSlot(), 4);
  EXPECT_EQ(save_->PendingLoadSlot(), 6);
  // Clearing game tables removes only status-0 tables; the status table "config" keeps its value.
  requests.ClearGameTables();
  EXPECT_EQ(tables_.FindTable("items"), nullptr);
  EXPECT_EQ(TableValue("config"), 9);
}

// --- the end with the system's memory spent ---

// An address-space limit means nothing where the sanitizers keep shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceTells = false;
#else
// Without a sanitizer, a limit on mapped bytes makes allocation fail for real, which the memory
// test below needs.
constexpr bool kAddressSpaceTells = true;
#endif
#else
constexpr bool kAddressSpaceTells = true;
#endif

// Scene parts whose scene holds the blocks a test puts there, given back when the scene is freed.
class BallastSceneParts final : public TSavedSceneParts {
 public:
  void SaveScene(TStream&) override {}
  void LoadScene(TStream&, std::int32_t) override {}
  void SaveBacklog(TStream&) override {}
  void LoadBacklog(TStream&, std::int32_t) override {}
  void RestoreAfterLoad() override {}
  bool HasStatusParts() const override { return true; }
  void SaveReadRegistry(TStream&) override {}
  void LoadReadRegistry(TStream&, std::int32_t) override {}
  void SaveImageCache(TStream&) override {}
  void LoadImageCache(TStream&, std::int32_t) override {}
  void FreeScene() override { ballast.clear(); }

  // Blocks taken from the system; clearing the vector gives them back.
  std::vector<std::unique_ptr<char[]>> ballast;
};

// In a child: the address space limited, the scene takes every block the system still gives, then
// the end writes the status. Exits 0 when save.dat holds it.
[[noreturn]] void EndWithTheSystemsMemorySpent(const fs::path& dir, TCallMan& callman, TParamCollection& params,
                                               TDBManager& tables) {
  BallastSceneParts parts;
  TSaveData save(SaveFilePathIn(dir.string()));
  save.SetInterpreter(&callman);
  save.SetVariables(&params);
  save.SetTables(&tables);
  save.SetSceneParts(&parts);
  // One million slots are reserved before the limit, so storing block pointers never has to grow
  // the vector once memory runs out.
  parts.ballast.reserve(std::size_t{1} << 20);
  const std::optional<std::int64_t> mapped = platform::MappedBytes();
  if (!mapped) std::_Exit(2);
  // Allows 64 MiB above what is mapped now and gets the previous limit back. A failure to measure
  // or to limit exits with 2.
  const std::optional<std::int64_t> before = platform::LimitMappedBytes(*mapped + (std::int64_t{64} << 20));
  if (!before) std::_Exit(2);
  // Blocks are taken from 1 MiB down to 16 bytes, each size until an allocation fails, so hardly
  // any memory is left when the status is written.
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{1} << 12, std::size_t{256},
                                 std::size_t{16}}) {
    while (parts.ballast.size() < parts.ballast.capacity()) {
      try {
        parts.ballast.emplace_back(new char[size]);
      } catch (const std::bad_alloc&) {
        break;
      }
    }
  }
  try {
    // The end-of-run status save must manage with the memory spent; a throw exits with 3.
    save.SaveStatusAtEnd();
  } catch (...) {
    std::_Exit(3);
  }
  // The old limit is put back and the blocks freed before checking, so EntryOf can allocate. An
  // empty status entry exits with 1.
  platform::LimitMappedBytes(*before);
  parts.ballast.clear();
  std::_Exit(EntryOf(dir / "save.dat", kStatusEntryName).empty() ? 1 : 0);
}

TEST_F(SaveDataTest, TheEndFreesTheSceneWhenTheSystemHasNoMemoryLeftForTheStatus) {
  // The test needs the allocation gate active and an address-space limit that actually makes
  // allocations fail.
  if (!kAddressSpaceTells || !TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  Var("seen", 5, true);
  // The threadsafe style runs the death test in a freshly started process, so the limit and the
  // spent memory stay in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWithTheSystemsMemorySpent(dir_, callman_, params_, tables_), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorn
