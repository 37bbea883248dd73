// The script-table functions, called from compiled expressions as scripts call them. One table of
// steps runs in order against the process's tables, so each step sees what the earlier ones left.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/build_vorn_parser.h"
#include "engine/db_manager_global.h"
#include "engine/param_collection.h"
#include "engine/script_files.h"
#include "engine/sys_func_man.h"
#include "engine/vorn_parser.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/script_expression.h"

namespace {

using namespace vorn;

// Each test starts and ends with no tables in the process-wide manager and with the in-memory
// files installed. It also declares one-element array variables that the scripts pass to the
// selection and sort functions: nameKey and numKey name fields, and the others hold the values to
// match or the sort direction.
class TableFunctions : public ::testing::Test {
 protected:
  TableFunctions() {
    // Tables live in the process, not in the fixture, so they are cleared first; otherwise tables
    // left by another test would break the opening "nothing active" steps.
    GlobalDBManager().Clear();
    // The previous file source is kept so the destructor can put it back.
    previous_files_ = SetScriptFiles(&files_);
    Strings("nameKey", {"name"});
    Strings("numKey", {"n"});
    Strings("zed", {"zed"});
    // With the partial flag, this value "a yyy b" finds the record whose name is "yyy", as the
    // Locate and CopyTable steps show.
    Strings("yyy", {"a yyy b"});
    Strings("sortKeys", {"name"});
    // three matches the record whose n is 3 until a step changes it to 30, and missing matches no
    // record; down asks the sort for descending order.
    Ints("three", {3});
    Ints("missing", {99});
    Bools("down", {true});
  }
  // The file source is restored, and the tables are cleared again so that no later test inherits
  // them.
  ~TableFunctions() override {
    SetScriptFiles(previous_files_);
    GlobalDBManager().Clear();
  }

  // Gives the variable a single dimension of count elements and returns it so the callers below
  // can fill it.
  TParamCollectionItem& Declare(std::string_view name, std::uint8_t type, std::int32_t count) {
    auto& item = params_.AddParam(type);
    item.SetName(name);
    const std::int32_t extents[] = {count};
    item.Value().SetDims(extents);
    return item;
  }
  // Values are stored from index 0 in the order given; Ints and Bools do the same for their types.
  void Strings(std::string_view name, std::initializer_list<const char*> values) {
    auto& item = Declare(name, PT_STR, static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (const char* v : values) item.Value().SetStrAt(i++, v);
  }
  void Ints(std::string_view name, std::initializer_list<std::int32_t> values) {
    auto& item = Declare(name, PT_INT, static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (std::int32_t v : values) item.Value().SetIntAt(i++, v);
  }
  void Bools(std::string_view name, std::initializer_list<bool> values) {
    auto& item = Declare(name, PT_BOOL, static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (bool v : values) item.Value().SetBoolAt(i++, v);
  }

  // Runs the text as a compiled script expression and returns its result rendered as text, so
  // "TRUE", "-1" and "" are compared as strings.
  std::string Evaluate(std::string_view text) {
    return vorn::testing::EvaluateScriptText(text);
  }

  struct Step {
    const char* expression;
    const char* expected;
  };
  // Steps run strictly in order against the same tables, so a failure early on can make later
  // steps fail as well; the message carries the zero-based step index and the expression.
  void RunSteps(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // No expectation: a function that stores no result.
      if (steps[i].expected == nullptr) {
        Evaluate(steps[i].expression);
        continue;
      }
      EXPECT_EQ(Evaluate(steps[i].expression), steps[i].expected) << "step " << i << ": " << steps[i].expression;
    }
  }

  TParamCollection params_;
  TSysFuncMan man_;
  TMemoryScriptFiles files_;
  TScriptFiles* previous_files_ = nullptr;
};

TEST_F(TableFunctions, ScriptSession) {
  // A worked trace through the copies: after n of the "Zed" record becomes 30, copying with numKey
  // and three selects nothing, so other is left with 0 records rather than 3. The partial yyy key
  // then gives it 1 record, and DBCopy adds the current "x" record for 2. InsertTable with the
  // case-sensitive zed selection adds none (count stays 3), and the unselected InsertTable adds
  // both (5). The sort then puts lowercase "yyy" first and "Zoe" last.
  RunSteps({
      // Nothing active yet: every guarded function answers false, the readers their defaults.
      {"DBGetActive()", ""},
      {"DBRecordCount()", "-1"},
      {"DBGetRecNo()", "-1"},
      {"DBAddField(\"n\", 1)", "FALSE"},
      {"DBInsert(1)", "FALSE"},
      {"DBFindFirst()", "FALSE"},
      {"DBGetInt(\"n\")", "0"},
      {"DBGetStr(\"n\")", ""},
      {"DBSetInt(\"n\", 1)", "FALSE"},
      {"DBDeleteTable()", "FALSE"},
      {"DBClearRecord()", "FALSE"},
      {"DBSort(sortKeys, down)", "FALSE"},
      // Creation, and a second table of the same name (any case) leaves the active one active.
      {"DBCreateTable(\"people\", FALSE)", "TRUE"},
      {"DBCreateTable(\"\", FALSE)", "FALSE"},
      {"DBAddField(\"n\", 1)", "TRUE"},
      {"DBAddField(\"name\", 4, 10)", "TRUE"},
      {"DBAddField(\"bad\", 9)", "FALSE"},
      {"DBAddField(\"bad\", 257)", "FALSE"},
      {"DBCreateTable(\"other\", TRUE)", "TRUE"},
      {"DBGetActive()", "other"},
      {"DBSetActive(\"nope\")", "FALSE"},
      {"DBGetActive()", "other"},
      {"DBSetActive(\"PEOPLE\")", "TRUE"},
      {"DBCreateTable(\"People\", FALSE)", "FALSE"},
      {"DBGetActive()", "people"},
      // Records.
      {"DBDelete()", "FALSE"},
      {"DBSetInt(\"n\", 1)", "FALSE"},
      {"DBInsert(1, \"x\")", "TRUE"},
      {"DBGetRecNo()", "0"},
      {"DBGetInt(\"n\")", "1"},
      {"DBGetStr(\"name\")", "x"},
      {"DBInsert(2, \"yyy\")", "TRUE"},
      {"DBInsert(3, \"Zed\")", "TRUE"},
      {"DBRecordCount()", "3"},
      {"DBGetRecNo()", "2"},
      {"DBFindNext()", "FALSE"},
      {"DBGetRecNo()", "2"},
      {"DBFindFirst()", "TRUE"},
      {"DBFindPrior()", "FALSE"},
      {"DBGetRecNo()", "0"},
      {"DBFindNext()", "TRUE"},
      {"DBGetRecNo()", "1"},
      {"DBFindLast()", "TRUE"},
      {"DBGetRecNo(77)", "2"},
      {"DBSetRecNo(3)", "FALSE"},
      {"DBGetRecNo()", "2"},
      {"DBSetRecNo(-1)", "TRUE"},
      {"DBGetRecNo()", "-1"},
      {"DBSetInt(\"n\", 5)", "FALSE"},
      {"DBSetStr(\"name\", \"q\")", "FALSE"},
      {"DBGetInt(\"n\")", "0"},
      {"DBGetStr(\"name\")", ""},
      {"DBDelete()", "FALSE"},
      {"DBSetRecNo(1)", "TRUE"},
      {"DBGetInt(\"missing\")", "0"},
      {"DBGetFloat(\"missing\")", "0"},
      {"DBGetBool(\"missing\")", "FALSE"},
      {"DBSetInt(\"missing\", 1)", "FALSE"},
      {"DBSetInt(\"N\", 20)", "TRUE"},
      {"DBGetInt(\"n\")", "20"},
      {"DBSetInt(\"n\", 2)", "TRUE"},
      // Locate: the ignore-case flag comes before the partial flag.
      {"DBLocate(nameKey, zed)", "FALSE"},
      {"DBGetRecNo()", "1"},
      {"DBLocate(nameKey, zed, TRUE)", "TRUE"},
      {"DBGetRecNo()", "2"},
      {"DBLocate(nameKey, yyy, FALSE, TRUE)", "TRUE"},
      {"DBGetRecNo()", "1"},
      {"DBLocate(nameKey, zed, FALSE, TRUE)", "FALSE"},
      {"DBGetRecNo()", "1"},
      // Direct access by selection.
      {"DBDirectGetStr(\"people\", numKey, three, FALSE, FALSE, \"name\", \"none\")", "Zed"},
      {"DBDirectGetStr(\"people\", numKey, missing, FALSE, FALSE, \"name\", \"none\")", "none"},
      {"DBDirectGetStr(\"nope\", numKey, three, FALSE, FALSE, \"name\", \"none\")", "none"},
      {"DBDirectGetStr(\"people\", numKey, three, FALSE, FALSE, \"zz\", \"none\")", "none"},
      {"DBDirectGetInt(\"PEOPLE\", nameKey, zed, TRUE, FALSE, \"n\", -1)", "3"},
      {"DBDirectSetInt(\"people\", numKey, missing, FALSE, FALSE, \"n\", 4)", "FALSE"},
      {"DBDirectSetInt(\"people\", numKey, three, FALSE, FALSE, \"zz\", 4)", "FALSE"},
      {"DBDirectSetInt(\"people\", numKey, three, FALSE, FALSE, \"n\", 30)", "TRUE"},
      {"DBDirectGetInt(\"people\", numKey, three, FALSE, FALSE, \"n\", -1)", "-1"},
      {"DBDirectGetInt(\"people\", nameKey, zed, TRUE, FALSE, \"n\", -1)", "30"},
      {"DBDirectSetStr(\"people\", nameKey, zed, TRUE, FALSE, \"name\", \"Zoe\")", "TRUE"},
      {"DBDirectGetBool(\"people\", nameKey, zed, TRUE, FALSE, \"n\", TRUE)", "TRUE"},
      {"DBDirectGetFloat(\"people\", nameKey, zed, TRUE, FALSE, \"n\", 1.5)", "1.5"},
      // Counting and copying between tables.
      {"DBRecordCount(\"nope\")", "-1"},
      {"DBRecordCount(\"other\")", "0"},
      {"DBCopyTable(\"people\")", "FALSE"},
      {"DBCopyTable(\"nope\")", "FALSE"},
      {"DBCopyTable(\"other\")", "TRUE"},
      {"DBRecordCount(\"other\")", "3"},
      {"DBCopyTable(\"other\", numKey, three)", "TRUE"},
      {"DBRecordCount(\"other\")", "0"},
      {"DBCopyTable(\"other\", nameKey, yyy, FALSE, TRUE)", "TRUE"},
      {"DBRecordCount(\"other\")", "1"},
      {"DBDirectGetInt(\"other\", numKey, missing, FALSE, FALSE, \"n\", 0)", "0"},
      {"DBCopy(\"nope\")", "FALSE"},
      {"DBSetRecNo(0)", "TRUE"},
      {"DBCopy(\"other\")", "TRUE"},
      {"DBRecordCount(\"other\")", "2"},
      {"DBGetRecNo()", "0"},
      {"DBInsertTable(\"nope\")", "FALSE"},
      {"DBInsertTable(\"other\", nameKey, zed)", "TRUE"},
      {"DBRecordCount()", "3"},
      {"DBInsertTable(\"other\")", "TRUE"},
      {"DBRecordCount()", "5"},
      {"DBGetRecNo()", "4"},
      {"DBGetStr(\"name\")", "x"},
      {"DBCopy(\"people\")", "TRUE"},
      {"DBRecordCount()", "6"},
      {"DBGetRecNo()", "5"},
      {"DBGetStr(\"name\")", "x"},
      // Sorting by name, descending, in byte order.
      {"DBSort(sortKeys, down)", "TRUE"},
      {"DBFindFirst()", "TRUE"},
      {"DBGetStr(\"name\")", "yyy"},
      {"DBFindLast()", "TRUE"},
      {"DBGetStr(\"name\")", "Zoe"},
      // Deleting.
      {"DBDelete()", "TRUE"},
      {"DBRecordCount()", "5"},
      {"DBDeleteTable(\"nope\")", "FALSE"},
      {"DBDeleteTable(\"other\")", "TRUE"},
      {"DBGetActive()", "people"},
      {"DBClearRecord(\"nope\")", "FALSE"},
      {"DBClearRecord()", "TRUE"},
      {"DBRecordCount()", "0"},
      {"DBGetRecNo()", "-1"},
      {"DBCreateTable(\"second\", FALSE)", "TRUE"},
      {"DBDeleteTable()", "TRUE"},
      {"DBGetActive()", ""},
      {"DBRecordCount(\"people\")", "0"},
      {"DBCreateTable(\"third\", TRUE)", "TRUE"},
      {"DBClearTable()", nullptr},
  });
  // Status tables go too.
  EXPECT_EQ(GlobalDBManager().Count(), 0);
  // Once DBClearTable has run, "people" no longer exists, so its count reads -1, where the same
  // call read 0 while the table existed but was empty.
  RunSteps({
      {"DBGetActive()", ""},
      {"DBRecordCount(\"people\")", "-1"},
      {"DBGetRecNo()", "-1"},
  });
}

}  // namespace

namespace {

// Loads a header-typed TSV into the active table, then checks that DBInsert fills the fields left
// to right using each argument's own type.
TEST_F(TableFunctions, LoadTsvFileAndTypedInsert) {
  // Header cells "id int", "label", "rate float"; CR, LF and CR LF all end lines.
  const std::string tsv = "id int\tlabel\trate float\r\n1\tone\t0.5\r2\ttwo\t1.25\n3\tthree\t2\r\n";
  // Three data rows follow the header, ending in CR LF, CR and LF, so each kind of line end is
  // tried once.
  files_.files["t.tsv"] = std::vector<std::uint8_t>(tsv.begin(), tsv.end());
  // The empty file exists but has no header, and it is refused just as an absent file is.
  files_.files["empty.tsv"] = {};
  // Trace of the last inserts: for the row with id 12, the text "12" is stored in the int field as
  // 12, the int 5 becomes the label "5", and rate gets no argument so it reads 0. The three loaded
  // rows plus the 7, 12 and argument-less inserts make 6.
  RunSteps({
      {"DBLoadTsvFile(\"t.tsv\")", "FALSE"},  // no active table
      {"DBCreateTable(\"t\", FALSE)", "TRUE"},
      {"DBLoadTsvFile(\"absent.tsv\")", "FALSE"},
      {"DBLoadTsvFile(\"empty.tsv\")", "FALSE"},
      {"DBLoadTsvFile(\"t.tsv\")", "TRUE"},
      {"DBRecordCount()", "3"},
      {"DBSetRecNo(1)", "TRUE"},
      {"DBGetStr(\"label\")", "two"},
      {"DBGetFloat(\"rate\")", "1.25"},
      {"DBSetRecNo(2)", "TRUE"},
      {"DBGetInt(\"id\")", "3"},
      // Each argument's own type picks the setter; arguments beyond the fields are ignored.
      {"DBInsert(7, \"seven\", 3.5, \"extra\", TRUE)", "TRUE"},
      {"DBGetRecNo()", "3"},
      {"DBGetInt(\"id\")", "7"},
      {"DBGetStr(\"label\")", "seven"},
      {"DBGetFloat(\"rate\")", "3.5"},
      {"DBInsert(\"12\", 5)", "TRUE"},
      {"DBGetInt(\"id\")", "12"},
      {"DBGetStr(\"label\")", "5"},
      {"DBGetFloat(\"rate\")", "0"},
      {"DBInsert()", "TRUE"},
      {"DBRecordCount()", "6"},
      {"DBGetStr(\"label\")", ""},
  });
}

// A table whose records, at their width, fill what a saved game may hold answers false to what
// would add to it, and the record that was current keeps what it held; another game table gets
// only what it leaves.
TEST_F(TableFunctions, FullTablesRefuseWithoutTouchingTheCurrentRecord) {
  // A header declaring one string field of 16000000 and two records; whether it loads shows how
  // much room another game table leaves free.
  const std::string claim = "s str 16000000\nx\ny\n";
  files_.files["claim.tsv"] = std::vector<std::uint8_t>(claim.begin(), claim.end());
  // Records of 16,000,001 bytes: fifteen fit beside one another, a sixteenth does not.
  const std::vector<std::string> inserts = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
  // The insert texts are all built before their c_str pointers go into the steps, so the pointers
  // stay valid while RunSteps reads them.
  std::vector<std::string> texts;
  for (const std::string& text : inserts) texts.push_back("DBInsert(\"" + text + "\")");
  // Field type 4 is the one the string fields use elsewhere in these tests, here with a width of
  // 16000000 per record.
  std::vector<Step> steps = {{"DBCreateTable(\"t\", FALSE)", "TRUE"}, {"DBAddField(\"s\", 4, 16000000)", "TRUE"}};
  for (const std::string& text : texts) steps.push_back({text.c_str(), "TRUE"});
  // With fifteen records the table is full. The sixteenth insert, copying the current record into
  // the same table and adding a field all answer false, and record 14 still reads "o". The new
  // table "u" can load the claim only after "t" is deleted and frees the room.
  const std::vector<Step> after = {
      {"DBInsert(\"p\")", "FALSE"},
      {"DBRecordCount()", "15"},
      {"DBGetRecNo()", "14"},
      {"DBGetStr(\"s\")", "o"},
      {"DBCopy(\"t\")", "FALSE"},
      {"DBAddField(\"n\", 4, 1000000)", "FALSE"},
      {"DBCreateTable(\"u\", FALSE)", "TRUE"},
      {"DBLoadTsvFile(\"claim.tsv\")", "FALSE"},
      {"DBDeleteTable(\"t\")", "TRUE"},
      {"DBLoadTsvFile(\"claim.tsv\")", "TRUE"},
      {"DBRecordCount()", "2"},
  };
  // The refusals are appended so that they run in the same ordered table as the fifteen inserts
  // that fill the room.
  steps.insert(steps.end(), after.begin(), after.end());
  RunSteps(steps);
}

}  // namespace
