// The script-table functions. They work on the process's table manager: one active table with a
// current record. Every failure is answered through the result (false, -1 or the default); only
// argument conversions and the file reading of DBLoadTsvFile raise.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/custom_param.h"
#include "engine/db_manager_global.h"
#include "engine/db_table.h"
#include "engine/file_lines.h"
#include "engine/param_collection.h"
#include "engine/project.h"
#include "engine/script_files.h"
#include "engine/script_text.h"
#include "engine/sys_func_families.h"
#include "engine/typed_params.h"
#include "foundation/int_list.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {
namespace {

using Call = const TSysFuncCall&;

// Every function here reaches the tables through this one process-wide manager, so the active
// table and its current record stay the same from one script call to the next.
TDBManager& Tables() { return GlobalDBManager(); }

// Each function answers only by setting the call's result; none returns anything to the
// dispatcher.
void SetBool(Call call, bool value) { call.Result().SetAsBool(value); }
void SetInt(Call call, std::int32_t value) { call.Result().SetAsInt(value); }

// The active table, or null after answering false.
TDBTable* ActiveOrFalse(Call call) {
  // Callers return at once on null, because the false answer is already set here.
  TDBTable* table = Tables().CurrentTable();
  if (table == nullptr) SetBool(call, false);
  return table;
}

// The active table when it has a current record, or null after answering false.
TDBTable* CurrentRecordOrFalse(Call call) {
  // A RecNo below zero means there is no current record, so the setters and DBDelete answer false
  // without touching the table.
  TDBTable* table = Tables().CurrentTable();
  if (table == nullptr || table->RecNo() < 0) {
    SetBool(call, false);
    return nullptr;
  }
  return table;
}

// An absent argument becomes a null pointer, which Find takes as no condition.
const TCustomParam* Optional(Call call, std::size_t i) { return call.Has(i) ? &call.Arg(i) : nullptr; }
// A flag counts only when it is given and true, so an omitted flag is never converted and reads
// false.
bool OptionalBool(Call call, std::size_t i) { return call.Has(i) && call.Bool(i); }

// The records of `table` selected by the field names at `first`, the values after them, then the
// ignore-case and partial flags; absent arguments select every record and leave the flags false.
TIntList Select(Call call, const TDBTable& table, std::size_t first) {
  // The first argument differs by caller. For DBLocate it is 0, so names are a0, values a1, ignore
  // case a2 and partial a3. For DBCopyTable and DBInsertTable it is 1, because a0 holds a table
  // name there.
  const TCustomParam* names = Optional(call, first);
  const TCustomParam* values = Optional(call, first + 1);
  const bool ignore_case = OptionalBool(call, first + 2);
  const bool partial = OptionalBool(call, first + 3);
  TIntList found;
  // Find takes partial before ignore_case, the reverse of the argument order. It fills found with
  // record numbers, which DBLocate, DBCopyTable and DBInsertTable then use.
  table.Find(found, names, partial, ignore_case, values);
  return found;
}

void DBCreateTable(Call call) {
  // a1 has no Has check here, so it must be given; it is passed to CreateTable as 1 or 0.
  const std::string name = call.Str(0);
  SetBool(call, Tables().CreateTable(name, call.Bool(1) ? 1 : 0));
}

// The result is SelectTable's answer for the name in a0.
void DBSetActive(Call call) { SetBool(call, Tables().SelectTable(call.Str(0))); }

void DBAddField(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  const std::string name = call.Str(0);
  const std::int32_t type = call.Int(1);
  // The size is 0 when a2 is absent.
  const std::int32_t size = call.Has(2) ? call.Int(2) : 0;
  // Checked before narrowing, so 257 is not taken for an integer field.
  if (type < kDBFieldInt || type > kDBFieldStr) return SetBool(call, false);
  // AddField answers an index, so any index of 0 or more is success and a negative one is refusal.
  SetBool(call, table->Fields().AddField(name, static_cast<std::uint8_t>(type), size) >= 0);
}

void DBSetRecNo(Call call) {
  // The number is passed unchecked; SetRecNo decides whether it is in range and answers
  // accordingly.
  if (TDBTable* table = ActiveOrFalse(call)) SetBool(call, table->SetRecNo(call.Int(0)));
}

void DBInsert(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  // A table as full as the tables may be takes no more records.
  if (!table->Append()) return SetBool(call, false);
  // The appended record is the current one, so its number is read from RecNo and every value is
  // written into that record by position.
  const int record = table->RecNo();
  // Argument i goes to field i. For example, DBInsert(5, "a") writes 5 into field 0 and "a" into
  // field 1. An absent argument leaves its field as Append made it.
  for (std::size_t i = 0; i < call.ArgCount(); ++i) {
    if (!call.Has(i)) continue;
    const TCustomParam& value = call.Arg(i);
    const int field = static_cast<int>(i);
    // The argument's own type picks the setter; any type other than int, float and bool is written
    // as its string.
    switch (value.ParamType()) {
      case PT_INT: table->SetIntAt(record, field, value.GetAsInt()); break;
      case PT_FLOAT: table->SetFloatAt(record, field, value.GetAsFloat()); break;
      case PT_BOOL: table->SetBoolAt(record, field, value.GetAsBool()); break;
      default: table->SetStrAt(record, field, value.GetAsString()); break;
    }
  }
  // The setters' answers are not read, so the result is true once the record was appended.
  SetBool(call, true);
}

void DBDelete(Call call) {
  if (TDBTable* table = CurrentRecordOrFalse(call)) {
    // The current record was checked above; which record is current afterwards is up to Delete.
    table->Delete();
    SetBool(call, true);
  }
}

void DBGetInt(Call call) {
  std::int32_t v = 0;
  // The getters read the active table without needing CurrentRecordOrFalse. With no table, or a
  // read that fails, the result is 0 rather than false.
  TDBTable* table = Tables().CurrentTable();
  // On failure v is forced back to 0, whatever GetInt left in it.
  if (table == nullptr || !table->GetInt(call.Str(0), v)) v = 0;
  SetInt(call, v);
}

void DBSetInt(Call call) {
  // The field name is a0 and the new value a1; the result is the setter's own answer.
  if (TDBTable* table = CurrentRecordOrFalse(call)) SetBool(call, table->SetInt(call.Str(0), call.Int(1)));
}

void DBGetFloat(Call call) {
  TExtended x = 0;
  TDBTable* table = Tables().CurrentTable();
  // This follows DBGetInt, with 0.0 as the fallback.
  if (table == nullptr || !table->GetFloat(call.Str(0), x)) x = 0;
  call.Result().SetAsFloat(x);
}

void DBSetFloat(Call call) {
  if (TDBTable* table = CurrentRecordOrFalse(call)) SetBool(call, table->SetFloat(call.Str(0), call.Float(1)));
}

void DBGetBool(Call call) {
  bool b = false;
  TDBTable* table = Tables().CurrentTable();
  // false is the fallback value for a missing table or a failed read.
  if (table == nullptr || !table->GetBool(call.Str(0), b)) b = false;
  SetBool(call, b);
}

void DBSetBool(Call call) {
  if (TDBTable* table = CurrentRecordOrFalse(call)) SetBool(call, table->SetBool(call.Str(0), call.Bool(1)));
}

void DBGetStr(Call call) {
  std::string s;
  TDBTable* table = Tables().CurrentTable();
  // An empty string is the fallback value.
  if (table == nullptr || !table->GetStr(call.Str(0), s)) s.clear();
  call.Result().SetAsString(s);
}

void DBSetStr(Call call) {
  if (TDBTable* table = CurrentRecordOrFalse(call)) SetBool(call, table->SetStr(call.Str(0), call.Str(1)));
}

void DBRecordCount(Call call) {
  TDBManager& tables = Tables();
  // When a0 is given, the named table is counted without being made active. The answer -1 means no
  // such table, which keeps it apart from an empty table's 0.
  const TDBTable* table = call.Has(0) ? tables.FindTable(call.Str(0)) : tables.CurrentTable();
  SetInt(call, table == nullptr ? -1 : table->RecordCount());
}

void DBFindFirst(Call call) {
  // The move changes the current record, and the result is the table's own answer for that move.
  if (TDBTable* table = ActiveOrFalse(call)) SetBool(call, table->First());
}
void DBFindLast(Call call) {
  if (TDBTable* table = ActiveOrFalse(call)) SetBool(call, table->Last());
}
void DBFindNext(Call call) {
  if (TDBTable* table = ActiveOrFalse(call)) SetBool(call, table->Next());
}
void DBFindPrior(Call call) {
  if (TDBTable* table = ActiveOrFalse(call)) SetBool(call, table->Prior());
}

void DBLocate(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  // The conditions start at a0. When several records match, the first one found becomes current.
  const TIntList found = Select(call, *table, 0);
  // When nothing matches, the current record stays where it was.
  if (found.Count() == 0) return SetBool(call, false);
  SetBool(call, table->SetRecNo(found.GetItem(0)));
}

// What the lines of a table file may hold while it is read (each line a string and its
// characters): four times what all tables may hold, some 8 million rows of short lines.
constexpr std::int64_t kMaxTableFileLineBytes = 4 * kMaxDBTableBytes;

// The project's check of a data file name (a file on a disc not inserted is not read).
bool TableFileAllowed(const std::string& name) { return ProjectCheckFile(name); }

void DBLoadTsvFile(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  // The name is checked against the project before any reading, so a refused name answers false
  // and logs nothing.
  const std::string name = call.Str(0);
  if (!TableFileAllowed(name)) return SetBool(call, false);
  // The rows hold at most what all tables may hold; what their lines hold while the file is read
  // is held to kMaxTableFileLineBytes. Empty lines past the field names make no row.
  std::vector<std::string> lines;
  std::int64_t held = 0;
  // The file may be at most kMaxDBTableBytes. The callback returning false ends the read, which is
  // the case the kRefused log below reports.
  const TFileLines read = ReadFileLines(name, kMaxDBTableBytes, [&](std::string&& line) {
    // The first line holds the field names and is kept even when empty; later empty lines are
    // dropped before they count toward held.
    if (!lines.empty() && line.empty()) return true;
    // This counts what holding the line costs, not only its characters, so many short lines still
    // reach the cap.
    held += param_detail::CountedTextBytes(line.size());
    if (held > kMaxTableFileLineBytes) return false;
    lines.push_back(std::move(line));
    return true;
  });
  // LogText(name) is the form of the file name used in both log messages below.
  const std::string file = LogText(name);
  switch (read.end) {
    // A stopped read answers false without logging.
    case TFileLinesEnd::kStopped:
      return SetBool(call, false);
    case TFileLinesEnd::kTooLarge:
      LogScriptMistake("DBLoadTsvFile: " + file + " holds " + std::to_string(read.file_bytes) +
                       " bytes, more than all tables may hold (" + std::to_string(kMaxDBTableBytes) + "): refused");
      return SetBool(call, false);
    case TFileLinesEnd::kRefused:
      LogScriptMistake("DBLoadTsvFile: the lines of " + file + " take more than " +
                       std::to_string(kMaxTableFileLineBytes) + " bytes: refused");
      return SetBool(call, false);
    case TFileLinesEnd::kRead:
      break;
  }
  // A file with no lines at all answers false; otherwise the result is LoadTsv's answer for the
  // kept lines.
  SetBool(call, !lines.empty() && table->LoadTsv(lines));
}

// The direct functions: table a0, field names a1, values a2, ignore case a3, partial a4, field a5
// and the default or new value a6.
struct Direct {
  // No argument is optional here, since nothing checks Has. names and values point into the call's
  // own arguments, so a Direct must not outlive the call.
  explicit Direct(Call call)
      : table(call.Str(0)), names(&call.Arg(1)), values(&call.Arg(2)), ignore_case(call.Bool(3)),
        partial(call.Bool(4)), field(call.Str(5)) {}
  std::string table;
  const TCustomParam* names;
  const TCustomParam* values;
  bool ignore_case;
  bool partial;
  std::string field;
};

void DBDirectGetInt(Call call) {
  const Direct d(call);
  // The table is found by the name in a0. a6 is the value answered when the lookup cannot give
  // one.
  SetInt(call, Tables().LookupInt(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Int(6)));
}
void DBDirectSetInt(Call call) {
  const Direct d(call);
  // For the setters, a6 is the value written, and the result is whether LookupSetInt reports
  // success.
  SetBool(call, Tables().LookupSetInt(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Int(6)));
}
void DBDirectGetFloat(Call call) {
  const Direct d(call);
  call.Result().SetAsFloat(
      Tables().LookupFloat(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Float(6)));
}
void DBDirectSetFloat(Call call) {
  const Direct d(call);
  SetBool(call,
          Tables().LookupSetFloat(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Float(6)));
}
void DBDirectGetBool(Call call) {
  const Direct d(call);
  SetBool(call, Tables().LookupBool(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Bool(6)));
}
void DBDirectSetBool(Call call) {
  const Direct d(call);
  SetBool(call, Tables().LookupSetBool(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Bool(6)));
}
void DBDirectGetStr(Call call) {
  const Direct d(call);
  call.Result().SetAsString(
      Tables().LookupStr(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Str(6)));
}
void DBDirectSetStr(Call call) {
  const Direct d(call);
  SetBool(call, Tables().LookupSetStr(d.table, d.names, d.partial, d.ignore_case, d.values, d.field, call.Str(6)));
}

void DBCopyTable(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  // Records are selected in the active table from a1 on and copied into the table named a0. With
  // no condition arguments, every record is selected.
  const TIntList found = Select(call, *table, 1);
  SetBool(call, Tables().CopyRecordsTo(call.Str(0), found.Items()));
}

void DBDeleteTable(Call call) {
  TDBManager& tables = Tables();
  std::string name;
  // With a0 the named table is deleted; without it the active table is, and with no active table
  // the answer is false.
  if (call.Has(0)) {
    name = call.Str(0);
  } else {
    TDBTable* active = tables.CurrentTable();
    if (active == nullptr) return SetBool(call, false);
    name = active->Name();
  }
  SetBool(call, tables.DeleteTable(name));
}

void DBInsertTable(Call call) {
  // An active table is required before the source table is looked up.
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  TDBManager& tables = Tables();
  const std::string source = call.Str(0);
  const TDBTable* named = tables.FindTable(source);
  if (named == nullptr) return SetBool(call, false);
  // The conditions from a1 on are matched in the source table named a0. That name and the found
  // record numbers go to AppendRecordsFrom.
  const TIntList found = Select(call, *named, 1);
  SetBool(call, tables.AppendRecordsFrom(source, found.Items()));
}

void DBCopy(Call call) {
  // The active table's current record is appended to the table named a0.
  TDBTable* table = CurrentRecordOrFalse(call);
  if (table == nullptr) return;
  TDBManager& tables = Tables();
  TDBTable* named = tables.FindTable(call.Str(0));
  if (named == nullptr) return SetBool(call, false);
  TDBTable& dest = *named;
  // The copy is made only when both tables have the same field structure; otherwise the answer is
  // false.
  if (!dest.Fields().SameStructure(table->Fields())) return SetBool(call, false);
  SetBool(call, dest.AppendCopyOf(*table, table->RecNo()));
}

// Clear acts on the whole manager, and this function sets no result.
void DBClearTable(Call) { Tables().Clear(); }

void DBSort(Call call) {
  TDBTable* table = ActiveOrFalse(call);
  if (table == nullptr) return;
  // a0 and a1 are passed to Sort without a Has check, and the result is true whatever Sort did.
  table->Sort(&call.Arg(0), &call.Arg(1));
  SetBool(call, true);
}

void DBGetActive(Call call) {
  const TDBTable* table = Tables().CurrentTable();
  // With no active table, the name is empty.
  call.Result().SetAsString(table == nullptr ? std::string() : table->Name());
}

void DBGetRecNo(Call call) {
  const TDBTable* table = Tables().CurrentTable();
  // The answer is -1 when there is no table; a table with no current record answers its own RecNo,
  // which is below zero.
  SetInt(call, table == nullptr ? -1 : table->RecNo());
}

void DBClearRecord(Call call) {
  TDBManager& tables = Tables();
  // The table is picked as in DBRecordCount: by a0 when given, otherwise the active one. Only that
  // table's records are cleared.
  TDBTable* table = call.Has(0) ? tables.FindTable(call.Str(0)) : tables.CurrentTable();
  if (table == nullptr) return SetBool(call, false);
  table->ClearRecords();
  SetBool(call, true);
}

// Each entry pairs a TSysFunc id with its handler above.
constexpr TSysFuncSlot kSlots[] = {
    {TSysFunc::DBCreateTable, DBCreateTable},
    {TSysFunc::DBSetActive, DBSetActive},
    {TSysFunc::DBAddField, DBAddField},
    {TSysFunc::DBSetRecNo, DBSetRecNo},
    {TSysFunc::DBInsert, DBInsert},
    {TSysFunc::DBDelete, DBDelete},
    {TSysFunc::DBGetInt, DBGetInt},
    {TSysFunc::DBSetInt, DBSetInt},
    {TSysFunc::DBGetFloat, DBGetFloat},
    {TSysFunc::DBSetFloat, DBSetFloat},
    {TSysFunc::DBGetBool, DBGetBool},
    {TSysFunc::DBSetBool, DBSetBool},
    {TSysFunc::DBGetStr, DBGetStr},
    {TSysFunc::DBSetStr, DBSetStr},
    {TSysFunc::DBRecordCount, DBRecordCount},
    {TSysFunc::DBFindFirst, DBFindFirst},
    {TSysFunc::DBFindLast, DBFindLast},
    {TSysFunc::DBFindNext, DBFindNext},
    {TSysFunc::DBFindPrior, DBFindPrior},
    {TSysFunc::DBLocate, DBLocate},
    {TSysFunc::DBLoadTsvFile, DBLoadTsvFile},
    {TSysFunc::DBDirectGetInt, DBDirectGetInt},
    {TSysFunc::DBDirectSetInt, DBDirectSetInt},
    {TSysFunc::DBDirectGetFloat, DBDirectGetFloat},
    {TSysFunc::DBDirectSetFloat, DBDirectSetFloat},
    {TSysFunc::DBDirectGetBool, DBDirectGetBool},
    {TSysFunc::DBDirectSetBool, DBDirectSetBool},
    {TSysFunc::DBDirectGetStr, DBDirectGetStr},
    {TSysFunc::DBDirectSetStr, DBDirectSetStr},
    {TSysFunc::DBCopyTable, DBCopyTable},
    {TSysFunc::DBDeleteTable, DBDeleteTable},
    {TSysFunc::DBInsertTable, DBInsertTable},
    {TSysFunc::DBCopy, DBCopy},
    {TSysFunc::DBClearTable, DBClearTable},
    {TSysFunc::DBSort, DBSort},
    {TSysFunc::DBGetActive, DBGetActive},
    {TSysFunc::DBGetRecNo, DBGetRecNo},
    {TSysFunc::DBClearRecord, DBClearRecord},
};

}  // namespace

// This returns a view of a static array, so the view stays valid for the whole run.
std::span<const TSysFuncSlot> TableFunctions() { return kSlots; }

}  // namespace vorn
