#pragma once

// Compiled expressions: a flat list of three-address operations, each computing one target
// variable from its operands, run against the current variable set.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/custom_param.h"
#include "engine/param_var.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

class TParamCollection;
class TParamCollectionItem;
class TTypedOperations;

// Prefixes of the compiler's temporaries: "____N" values, "____d_N" element references and
// "____arg", the value of an expression that is not an assignment.
inline constexpr std::string_view kTempPrefix = "____";
inline constexpr std::string_view kElementTempPrefix = "____d_";
inline constexpr std::string_view kArgTempName = "____arg";

// Where a run that reads its operands straight from their values finds one: the literal itself,
// or the value a reference operand stands for and the element it reads.
struct TOperandSource {
  const TCustomParam* value = nullptr;
  std::int32_t index = 0;

  std::uint8_t ParamType() const { return value->ParamType(); }
  std::int32_t GetAsInt() const { return value->GetIntAt(index); }
  TExtended GetAsFloat() const { return value->GetFloatAt(index); }
  bool GetAsBool() const { return value->GetBoolAt(index); }
  std::string GetAsString() const { return value->GetStrAt(index); }
};

// A reference operand as the parser prepared it.
struct TReferenceOperand {
  TParamVar* reference = nullptr;
  std::size_t position = 0;  // among the operands
  // The parser's slot for a temporary's name, -1 for other names: where a run that keeps its
  // temporaries to itself holds it.
  int slot = -1;
  // What a name that is not a temporary's was found as (temporaries are looked up on every
  // run), valid while the variable set's generation is the operation's found_generation.
  std::shared_ptr<TValueAnchor> found;
  // The item found in the current run.
  TParamCollectionItem* resolved = nullptr;
  // Whether the operation's source for this operand was filled from a plain value of the item
  // found, at the operation's found_generation: while the generation holds, item and value stay.
  bool source_kept = false;
};

struct TOpeData {
  std::uint8_t op = ocNone;
  std::string target;
  std::uint8_t func_index = 0;  // ocFunc only
  std::vector<std::unique_ptr<TCustomParam>> operands;

  // Filled by the parser when the operation is added: the reference operands and the target in
  // the case fold, so a run does not search, cast or fold them again; for a system function the
  // operands as its argument list.
  std::vector<TReferenceOperand> references;
  TFoldedName folded_target;
  std::vector<TCustomParam*> arguments;

  // What the target was found as, like a reference's, and the generation both are valid for.
  std::shared_ptr<TValueAnchor> found_target;
  std::uint64_t found_generation = 0;
  int target_slot = -1;  // the temporary's slot, as a reference's

  // For an operation that may read its operands straight from their values, one source per
  // operand (the literals' filled in once), else none.
  std::vector<TOperandSource> sources;
  bool reads_directly = false;

  // A join "T = V ++ x" that starts joins in a row ("T2 = T ++ y", ...) whose last temporary the
  // operation after them copies into V, each temporary read only by the next; or a join
  // "T = x ++ V" whose temporary the operation after it copies into V (`joins_in_front`). V is a
  // variable's name, or an element temporary where the copy writes into one too. When the copy
  // writes the very text the join reads V from (seen as the join runs), T may hold x alone (and
  // says so in `joined_without_variable`), and the copy adds the last temporary where V holds its
  // text (`adds_to_target`), at its end or its front. `joined_copy` is the copy; null where the
  // join is no such start.
  enum class TAddition : std::uint8_t { kNone, kAtEnd, kAtFront };
  TOpeData* joined_copy = nullptr;
  bool joins_in_front = false;
  mutable bool joined_without_variable = false;
  mutable TAddition adds_to_target = TAddition::kNone;
};

// Runs system function `index` with its arguments and writes the result into target. The real
// dispatcher installs itself; the stand-in raises, which ends the run.
class TSysFuncDispatcher {
 public:
  virtual ~TSysFuncDispatcher() = default;
  virtual void CallFunction(TParamCollectionItem& target, int index, std::span<TCustomParam* const> args) = 0;
};
// Installs the dispatcher (null restores the stand-in); returns the previous one.
TSysFuncDispatcher* SetSysFuncDispatcher(TSysFuncDispatcher* dispatcher);

class TVornParser {
 public:
  TVornParser();
  TVornParser(const TVornParser&) = delete;
  TVornParser& operator=(const TVornParser&) = delete;
  ~TVornParser();

  void Clear();
  // Reads a stored list. Counts and lengths are checked against the bytes left; unknown operand
  // type codes read as variable names.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void Assign(const TVornParser& other);

  // Runs the list against the current variable set. Any error inside ends the run silently (later
  // operations skipped, earlier assignments kept); only a "____arg" of a type that cannot be a
  // result reaches the caller, as "%s:不正な変数です".
  void Execute();
  // Execute for a caller that only reads the value at once: the value the last Result() would
  // copy, without copying it (valid until the list runs again or is changed), or null.
  const TCustomParam* ResultOfRun();
  // Whether lists may run alone in the variable set `params` (see the own temporaries below). A
  // set keeps that while only lists that call nothing and name no system variable run in it.
  static bool SetLetsListsRunAlone(const TParamCollection& params);
  // Execute on the computing lane, whose caller has found that `params`, the current variable
  // set, lets lists run alone and that no value is being read through references: the compiled
  // steps at once when they stand for the set as it is.
  void ExecuteInLane(TParamCollection& params);
  // ResultOfRun by way of ExecuteInLane.
  const TCustomParam* ResultOfLaneRun(TParamCollection& params);
  // The expression's value after the last Execute, or null.
  TCustomParam* Result() const {
    if (result_item_ != nullptr) TakeResult();
    return result_.get();
  }
  // Why the last run ended early (the swallowed error's text), or empty when it ran to the end.
  const std::string& LastError() const { return last_error_; }

  const std::vector<std::unique_ptr<TOpeData>>& Operations() const { return operations_; }
  void AddOperation(std::unique_ptr<TOpeData> operation);
  bool Empty() const { return operations_.empty(); }
  // Whether a run may act outside the variable set: it calls a system function or names a
  // system variable.
  bool ReachesOut() const { return reaches_out_; }

 private:
  void RunOperation(TParamCollection& params, TOpeData& operation, std::vector<std::shared_ptr<TValueAnchor>>& temps);
  TParamCollectionItem& CreateTemp(TParamCollection& params, std::uint8_t type, const std::string& name);
  void ReleaseTemps(TParamCollection& params, std::vector<std::shared_ptr<TValueAnchor>>& temps);
  void NumberTemporaries(TOpeData& operation);
  bool RunsAlone(const TParamCollection& params) const;
  void ExecuteAlone(TParamCollection& params);
  void RunOperationAlone(TParamCollection& params, TOpeData& operation);
  struct TOwnTemp;
  void MakeOwnTemp(TOpeData& operation, TOwnTemp& temp, bool bare);

  // Temporaries of earlier runs, taken out of the variable set instead of freed, so a run that
  // is repeated makes no new items.
  static constexpr std::size_t kMaxPooledTemps = 64;
  std::vector<std::unique_ptr<TParamCollectionItem>> pool_;

  // A list that calls no system function and writes no system variable can run with its
  // temporaries outside the variable set when no temporary is in the set at the start and
  // "@Temp" names none: nothing can look at the set while it runs, and every temporary a lookup
  // would find is one the run made. The run then keeps them here, one slot per temporary's name,
  // and does no work on the set for them.
  struct TOwnTemp {
    std::unique_ptr<TParamCollectionItem> item;
    bool made = false;  // in the current run
  };
  std::vector<TOwnTemp> own_temps_;
  std::unordered_map<std::string, int> temp_slots_;  // by folded name
  bool shares_temporaries_ = false;
  bool reaches_out_ = false;
  // Whether the current run alone reads operands straight from their values.
  bool reads_directly_ = false;

  // The list compiled into typed steps for the variable set's generation typed_generation_ (when
  // typed_ok_), tried from the second run in one generation on.
  bool RunTyped(TParamCollection& params);
  void RunCompiled();
  void HandOutCompiledResult(std::size_t reached);
  void ForgetTyped();
  // Marks the joins that may leave their variable out (TOpeData::joined_copy).
  void MarkJoinsOntoOperand();
  // The value the copy after such a join writes, as it stands before the join runs (alone: in a
  // run that keeps its temporaries to itself); null when there is none yet.
  const TCustomParam* JoinedCopyTarget(const TParamCollection& params, const TOpeData& join, bool alone) const;
  std::unique_ptr<TTypedOperations> typed_;
  std::uint64_t typed_generation_ = 0;
  std::uint64_t seen_generation_ = 0;
  bool typed_ok_ = false;
  bool joins_marked_ = false;
  // The value of "____arg" as the typed run last prepared it, of the class its result takes.
  TCustomParam* typed_result_ = nullptr;

  // Copies the value result_item_ holds into result_.
  void TakeResult() const;

  std::vector<std::unique_ptr<TOpeData>> operations_;
  mutable std::unique_ptr<TCustomParam> result_;
  // The own temporary "____arg" when its value is the result and has not been copied yet: a
  // condition read at once needs no copy of its own.
  mutable const TParamCollectionItem* result_item_ = nullptr;
  // Whether the last operation copies into "____arg", taken when the list changes.
  bool ends_with_arg_ = false;
  std::string last_error_;
};

}  // namespace vorn
