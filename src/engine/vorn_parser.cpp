#include "engine/vorn_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/element_index.h"
#include "engine/number_text.h"
#include "engine/operation_arithmetic.h"
#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/temp_type.h"
#include "engine/typed_operations.h"
#include "engine/typed_params.h"
#include "foundation/errors.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"

namespace vorn {
namespace {

class TMissingDispatcher final : public TSysFuncDispatcher {
 public:
  void CallFunction(TParamCollectionItem&, int index, std::span<TCustomParam* const>) override {
    throw EScriptError("system function " + std::to_string(index) + " is not available");
  }
};

TMissingDispatcher g_missing_dispatcher;
TSysFuncDispatcher* g_dispatcher = &g_missing_dispatcher;

constexpr std::uint8_t kOperandInt = 1;
constexpr std::uint8_t kOperandFloat = 2;
constexpr std::uint8_t kOperandFlag = 3;
constexpr std::uint8_t kOperandStr = 4;
// op byte, target length, operand count
constexpr std::int64_t kMinOperationBytes = 1 + 4 + 4;
// type byte + the shortest value (a flag byte)
constexpr std::int64_t kMinOperandBytes = 2;
constexpr int kGetPropIndex = 2;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

[[noreturn]] void Fail(const char* what) { throw EScriptError(what); }

TCustomParam& Operand(const TOpeData& operation, std::size_t i) {
  if (i >= operation.operands.size()) Fail("operation lacks an operand");
  return *operation.operands[i];
}

std::string OpName(std::uint8_t op) {
  if (op < vocabulary::kOperationCount) return std::string(vocabulary::kOperationNames[op]);
  return IntToText(op);
}

// The operands as the operation holds them, references linked.
struct LinkedOperands {
  const TOpeData& operation;
  const TCustomParam& At(std::size_t i) const { return Operand(operation, i); }
};

// The operands read straight from the values their references were found as.
struct DirectOperands {
  const TOpeData& operation;
  const TOperandSource& At(std::size_t i) const {
    if (i >= operation.sources.size()) Fail("operation lacks an operand");
    return operation.sources[i];
  }
};

std::string_view TextOf(const TOperandSource& source, std::string& scratch) {
  return TextAt(*source.value, source.index, scratch);
}

// The type a new temporary gets from the operation that first writes it.
template <typename Operands>
std::uint8_t TempType(const TOpeData& operation, const Operands& in) {
  const std::uint8_t op = operation.op;
  if (op == ocFunc) {
    if (operation.func_index >= vocabulary::kSysFuncCount) Fail("unknown system function");
    if (operation.func_index == kGetPropIndex) {
      const std::int32_t property = in.At(1).GetAsInt() & 0xFF;
      if (property >= vocabulary::kPropertyCount) throw EScriptError(std::string(texts::kGetPropArgumentInvalid));
      return vocabulary::kProperties[static_cast<std::size_t>(property)].type;
    }
    return vocabulary::kSysFuncResultTypes[operation.func_index];
  }
  if (const std::optional<std::uint8_t> type = NewTempType(op, [&] { return in.At(0).ParamType(); })) return *type;
  std::string text(texts::kExpressionInvalidHead);
  text += operation.target;
  text += texts::kExpressionInvalidOperation;
  text += OpName(op);
  for (const auto& operand : operation.operands) {
    text += "\r\n";
    text += operand->GetAsString();
  }
  throw EScriptError(text);
}

// The value a holder keeps when reading it goes through no further reference: neither a reference
// itself nor a system variable's (which may stand for another variable); null otherwise.
const TCustomParam* PlainValue(const TValueHolder& holder) {
  const auto& item = static_cast<const TParamCollectionItem&>(holder);
  if (item.IsSystem()) return nullptr;
  const TCustomParam* value = item.TParamCollectionItem::HeldValue();
  return value != nullptr && value->AsReference() == nullptr ? value : nullptr;
}

// Points a fresh element-reference temporary at element [i1, i2, ...] of the array operand 0
// names, found as array_item; `in` reads the indices.
template <typename Operands>
void LinkElement(const TOpeData& operation, TParamCollectionItem& temp, TValueHolder* array_item,
                 const Operands& in) {
  TParamVar* array = Operand(operation, 0).AsReference();
  if (array == nullptr || array_item == nullptr) {
    throw EScriptError(FormatText(texts::kVariableMissingFormat, Operand(operation, 0).GetAsString()));
  }
  TParamVar* reference = temp.Value().AsReference();
  reference->SetName(array->Name());
  reference->Link(array_item);
  TElementIndices buffer(operation.operands.size() - 1);
  const std::span<std::int32_t> indices = buffer.Span();
  for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = in.At(k + 1).GetAsInt();
  // The shape the reference now forwards to; a direct run reads a plain value's own.
  const TCustomParam* shape = reference;
  if constexpr (std::is_same_v<Operands, DirectOperands>) {
    if (const TCustomParam* value = PlainValue(*array_item)) shape = value;
  }
  reference->SetElementIndex(FlatElementIndex(array->Name(), indices, *shape));
}

// LinkElement for a run whose array operand is linked to the item it names.
void LinkElementThroughOperand(const TOpeData& operation, TParamCollectionItem& temp) {
  TParamVar* array = Operand(operation, 0).AsReference();
  LinkElement(operation, temp, array != nullptr ? array->Target() : nullptr, LinkedOperands{operation});
}

template <typename Value>
bool Compare(std::uint8_t op, const Value& a, const Value& b) {
  switch (a.ParamType()) {
    case PT_STR: {
      std::string a_made;
      std::string b_made;
      const int c = TextOf(a, a_made).compare(TextOf(b, b_made));
      return OrderHolds(op, c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    case PT_FLOAT:
      return FloatComparisonHolds(op, a.GetAsFloat(), b.GetAsFloat());
    case PT_BOOL:
      return OrderHolds(op, OrderOf(a.GetAsBool() ? 1 : 0, b.GetAsBool() ? 1 : 0));
    default:
      return OrderHolds(op, OrderOf(a.GetAsInt(), b.GetAsInt()));
  }
}

const std::string* HeldTextOf(const TOperandSource& source) { return source.value->HeldTextAt(source.index); }
const std::string* HeldTextOf(const TCustomParam& operand) { return operand.HeldText(); }

// "V = V ++ x ++ y ..." joins x, y, ... without V and adds them to V's text where V holds it, and
// "V = x ++ V" puts x before it, instead of copying V into each join and the last back into V: a
// text grown a piece at a time costs what the pieces add, one grown at its front a move of it.
// Nothing else runs between the join that reads V and the copy, so V is what it was when the join
// read it, and the copy writes where the join reads when `copy_target` holds that very text.
template <typename Operands>
bool JoinWithoutVariable(const TOpeData& operation, TCustomParam& target, const Operands& in,
                         const TCustomParam* copy_target) {
  if (copy_target == nullptr) return false;
  const std::size_t variable = operation.joins_in_front ? 1 : 0;
  const std::string* held = copy_target->HeldText();
  if (held == nullptr || HeldTextOf(in.At(variable)) != held) return false;
  std::string made;
  target.SetAsString(TextOf(in.At(1 - variable), made));
  operation.joined_without_variable = true;
  return true;
}

// Runs one operation into item; `copy_target` is JoinedCopyTarget's for a join that may leave its
// variable out.
template <typename Operands>
void Evaluate(const TOpeData& operation, TParamCollectionItem& item, const Operands& in,
              const TCustomParam* copy_target = nullptr) {
  TCustomParam& target = item.Value();
  switch (operation.op) {
    case ocTo: {
      const auto& a = in.At(0);
      if (operation.adds_to_target != TOpeData::TAddition::kNone) {
        const bool in_front = operation.adds_to_target == TOpeData::TAddition::kAtFront;
        operation.adds_to_target = TOpeData::TAddition::kNone;
        if (const std::string* held = target.HeldText()) {
          std::string made;
          target.ReplaceText(in_front ? 0 : held->size(), 0, TextOf(a, made));
          return;
        }
      }
      switch (target.ParamType()) {
        case PT_INT:
          target.SetAsInt(a.GetAsInt());
          break;
        case PT_FLOAT:
          target.SetAsFloat(a.GetAsFloat());
          break;
        case PT_BOOL:
          target.SetAsBool(a.GetAsBool());
          break;
        case PT_STR: {
          std::string made;
          target.SetAsString(TextOf(a, made));
          break;
        }
        default:
          break;
      }
      return;
    }
    case ocPlus:
    case ocMinus:
    case ocMul:
    case ocDiv: {
      const auto& a = in.At(0);
      const auto& b = in.At(1);
      if (target.ParamType() == PT_FLOAT) {
        target.SetAsFloat(FloatArithmetic(operation.op, a.GetAsFloat(), b.GetAsFloat()));
      } else {
        target.SetAsInt(IntegerArithmetic(operation.op, a.GetAsInt(), b.GetAsInt()));
      }
      return;
    }
    case ocMod:
      target.SetAsInt(IntegerArithmetic(ocMod, in.At(0).GetAsInt(), in.At(1).GetAsInt()));
      return;
    case ocOr:
    case ocAnd:
    case ocXor: {
      const std::int32_t a = in.At(0).GetAsInt();
      const std::int32_t b = in.At(1).GetAsInt();
      target.SetAsInt(operation.op == ocOr ? (a | b) : operation.op == ocAnd ? (a & b) : (a ^ b));
      return;
    }
    case ocShiftL:
    case ocShiftR: {
      const auto a = static_cast<std::uint32_t>(in.At(0).GetAsInt());
      const auto shift = static_cast<std::uint32_t>(in.At(1).GetAsInt()) & 31u;
      target.SetAsInt(static_cast<std::int32_t>(operation.op == ocShiftL ? a << shift : a >> shift));
      return;
    }
    case ocComboStr: {
      if (JoinWithoutVariable(operation, target, in, copy_target)) return;
      // The operands are read where they are held and the result made once, at its length.
      std::string a_made;
      std::string b_made;
      const std::string_view a = TextOf(in.At(0), a_made);
      const std::string_view b = TextOf(in.At(1), b_made);
      std::string joined;
      joined.reserve(a.size() + b.size());
      joined.append(a).append(b);
      target.TakeString(std::move(joined));
      return;
    }
    case ocEqual:
    case ocBig:
    case ocSmall:
    case ocEBig:
    case ocESmall:
    case ocNEqual:
      target.SetAsBool(Compare(operation.op, in.At(0), in.At(1)));
      return;
    case ocFunc: {
      if (operation.func_index >= vocabulary::kSysFuncCount) return;
      g_dispatcher->CallFunction(item, operation.func_index, operation.arguments);
      return;
    }
    default:  // ocNone, ocDimTo and unknown codes
      return;
  }
}

// Unlinks the reference operands of one operation on every way out, so the list keeps only
// names and can be saved or run again.
struct UnlinkOperands {
  explicit UnlinkOperands(TOpeData& operation) : operation(operation) {}
  ~UnlinkOperands() {
    for (TReferenceOperand& reference : operation.references) reference.reference->Unlink();
  }
  TOpeData& operation;
};


std::unique_ptr<TCustomParam> ReadOperand(TStream& stream) {
  const std::uint8_t type = ReadByteFromStream(stream);
  switch (type) {
    case kOperandInt: {
      auto value = std::make_unique<TParamInt>();
      value->SetAsInt(ReadIntFromStream(stream));
      return value;
    }
    case kOperandFloat: {
      auto value = std::make_unique<TParamFloat>();
      value->SetAsFloat(ReadExtendedFromStream(stream));
      return value;
    }
    case kOperandFlag: {
      auto value = std::make_unique<TParamFlag>();
      value->SetAsBool(ReadByteFromStream(stream) != 0);
      return value;
    }
    case kOperandStr: {
      auto value = std::make_unique<TParamStr>();
      value->SetAsString(ReadStrFromStream(stream));
      return value;
    }
    default:
      return std::make_unique<TParamVar>(ReadStrFromStream(stream));
  }
}

void WriteOperand(TStream& stream, const TCustomParam& operand) {
  if (const TParamVar* reference = operand.AsReference()) {
    WriteByteToStream(stream, PT_NONE);
    WriteStrToStream(stream, reference->Name());
    return;
  }
  const std::uint8_t type = operand.ParamType();
  WriteByteToStream(stream, type);
  switch (type) {
    case kOperandInt:
      WriteIntToStream(stream, operand.GetAsInt());
      break;
    case kOperandFloat:
      WriteExtendedToStream(stream, operand.GetAsFloat());
      break;
    case kOperandFlag:
      WriteByteToStream(stream, operand.GetAsBool() ? 1 : 0);
      break;
    default:
      WriteStrToStream(stream, operand.GetAsString());
      break;
  }
}

// Whether Evaluate, TempType and LinkElement read nothing of the operation's references but the
// values they stand for (and LinkElement the array's item), so DirectOperands may stand in for
// the linked ones.
bool ReadsOnlyValues(std::uint8_t op) { return op != ocNone && op != ocFunc && op <= ocNEqual; }

// Points source at what the reference, linked to item, would read when that is an element of a
// plain value, reached directly or through one reference (as an element temporary's is); false
// for anything else, which the linked reference then reads, its steps counted against the depth
// limit. Linking takes over the element index of a reference it lands on, and so does this.
bool PointAt(TOperandSource& source, TParamVar& reference, const TParamCollectionItem& item) {
  const TCustomParam* value = item.TParamCollectionItem::HeldValue();
  if (value == nullptr || item.IsSystem()) return false;
  if (const TParamVar* through = value->AsReference()) {
    reference.SetElementIndex(through->ElementIndex());
    const TValueHolder* holder = through->Target();
    value = holder != nullptr ? PlainValue(*holder) : nullptr;
    if (value == nullptr) return false;
  }
  source.value = value;
  source.index = reference.ElementIndex();
  return true;
}

void Prepare(TOpeData& operation) {
  operation.references.clear();
  operation.arguments.clear();
  operation.sources.clear();
  operation.reads_directly = ReadsOnlyValues(operation.op);
  operation.references.reserve(operation.operands.size());
  for (std::size_t i = 0; i < operation.operands.size(); ++i) {
    TCustomParam* operand = operation.operands[i].get();
    if (TParamVar* reference = operand->AsReference()) {
      TReferenceOperand& entry = operation.references.emplace_back();
      entry.reference = reference;
      entry.position = i;
    }
    if (operation.op == ocFunc) operation.arguments.push_back(operand);
  }
  if (operation.reads_directly) {
    operation.sources.resize(operation.operands.size());
    for (std::size_t i = 0; i < operation.operands.size(); ++i) {
      if (operation.operands[i]->AsReference() == nullptr) operation.sources[i].value = operation.operands[i].get();
    }
  }
  operation.folded_target = MakeFoldedName(operation.target);
  operation.found_target.reset();
  operation.found_generation = 0;
}

bool IsTemporary(const TFoldedName& name) { return name.text.starts_with(kTempPrefix); }

bool IsSystemVariableName(const std::string& folded) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> folded_names;
    for (std::string_view name : vocabulary::kSysVarNames) folded_names.push_back(Cp932LowerCase(name));
    return folded_names;
  }();
  return std::find(names.begin(), names.end(), folded) != names.end();
}

TParamCollectionItem* LookupAfresh(const TParamCollection& params, const TFoldedName& name,
                                   std::shared_ptr<TValueAnchor>& found);

// The item a name stands for now: the one found at the kept generation, or a fresh lookup, kept
// for later runs unless the name is a temporary's. Null when there is none.
TParamCollectionItem* Lookup(const TParamCollection& params, const TFoldedName& name, bool kept,
                             std::shared_ptr<TValueAnchor>& found) {
  if (kept && found && found->holder != nullptr) return static_cast<TParamCollectionItem*>(found->holder);
  return LookupAfresh(params, name, found);
}

// Lookup of a name whose kept item, if any, is no longer valid.
TParamCollectionItem* LookupAfresh(const TParamCollection& params, const TFoldedName& name,
                                   std::shared_ptr<TValueAnchor>& found) {
  TParamCollectionItem* item = params.FindParamFolded(name);
  if (item != nullptr && !IsTemporary(name)) {
    found = item->Anchor();
  } else {
    found.reset();
  }
  return item;
}

std::unique_ptr<TCustomParam> CopyOperand(const TCustomParam& operand) {
  if (const TParamVar* reference = operand.AsReference()) {
    return std::make_unique<TParamVar>(reference->Name());
  }
  auto copy = CreateParamByType(operand.ParamType());
  copy->Assign(operand);
  return copy;
}

// Links every reference operand to the item find(reference) gives; none raises the missing
// variable's error.
template <typename Find>
void LinkReferences(TOpeData& operation, Find&& find) {
  for (TReferenceOperand& reference : operation.references) {
    TParamCollectionItem* item = find(reference);
    if (item == nullptr) throw EScriptError(FormatText(texts::kVariableMissingFormat, reference.reference->Name()));
    reference.reference->LinkResolved(item);
  }
}

// Runs step on each operation in order. The first error ends the run and is kept as its reason:
// an expression that fails simply has no value, and what it assigned so far stays.
template <typename Step>
void RunInOrder(std::vector<std::unique_ptr<TOpeData>>& operations, std::string& last_error, Step&& step) {
  // The copy that adds what joins left their variable out of, while it is still to run.
  TOpeData* adding = nullptr;
  for (const auto& held : operations) {
    TOpeData& operation = *held;
    try {
      step(operation);
    } catch (const std::bad_alloc& e) {
      TellRefusedExpression(e);
      last_error = e.what();
      break;
    } catch (const ETextTooLarge& e) {
      TellRefusedText(e);
      last_error = e.what();
      break;
    } catch (const std::exception& e) {
      last_error = e.what();
      break;
    }
    if (&operation == adding) adding = nullptr;
    if (operation.joined_without_variable) {
      operation.joined_without_variable = false;
      adding = operation.joined_copy;
      adding->adds_to_target = operation.joins_in_front ? TOpeData::TAddition::kAtFront : TOpeData::TAddition::kAtEnd;
    }
  }
  if (adding != nullptr) adding->adds_to_target = TOpeData::TAddition::kNone;
}

// Whether the list hands its value out: its last operation copies into "____arg".
bool EndsWithArg(const std::vector<std::unique_ptr<TOpeData>>& operations) {
  return !operations.empty() && operations.back()->op == ocTo && operations.back()->target == kArgTempName;
}

}  // namespace

void FailArithmetic(const char* what) { throw EScriptError(what); }

void TellRefusedText(const ETextTooLarge& refusal) {
  std::string line = "the expression asks for a text ";
  line += refusal.Bytes() < 0 ? std::string("larger than a count holds")
                              : "of " + std::to_string(refusal.Bytes()) + " bytes";
  line += ", past the " + std::to_string(kMaxParamElements) + " one may hold, and has no value";
  LogScriptMistake(line);
}

void TellRefusedExpression(const std::bad_alloc& refusal) {
  const ScriptLocation* running = CurrentScriptLocation();
  const std::string where = running != nullptr ? DescribeScriptLocation(*running) + ": " : std::string();
  const bool gate = dynamic_cast<const EMemoryBudget*>(&refusal) != nullptr;
  LogLine(where + "the expression asks for " +
          (gate ? ErrorText(refusal) : std::string("more memory than the system gives the player")) +
          " and has no value");
}

TSysFuncDispatcher* SetSysFuncDispatcher(TSysFuncDispatcher* dispatcher) {
  TSysFuncDispatcher* previous = g_dispatcher == &g_missing_dispatcher ? nullptr : g_dispatcher;
  g_dispatcher = dispatcher != nullptr ? dispatcher : &g_missing_dispatcher;
  return previous;
}

TVornParser::TVornParser() = default;
TVornParser::~TVornParser() = default;

void TVornParser::Clear() {
  // The result outlives the list it came from.
  if (result_item_ != nullptr) TakeResult();
  operations_.clear();
  ends_with_arg_ = false;
  own_temps_.clear();
  temp_slots_.clear();
  shares_temporaries_ = false;
  reaches_out_ = false;
  ForgetTyped();
}

void TVornParser::ForgetTyped() {
  joins_marked_ = false;
  typed_result_ = nullptr;
  typed_generation_ = 0;
  seen_generation_ = 0;
  typed_ok_ = false;
}

void TVornParser::AddOperation(std::unique_ptr<TOpeData> operation) {
  Prepare(*operation);
  NumberTemporaries(*operation);
  operations_.push_back(std::move(operation));
  ends_with_arg_ = EndsWithArg(operations_);
  ForgetTyped();
}

void TVornParser::NumberTemporaries(TOpeData& operation) {
  const auto slot_of = [this](const std::string& folded) {
    const auto [it, fresh] = temp_slots_.try_emplace(folded, static_cast<int>(own_temps_.size()));
    if (fresh) own_temps_.emplace_back();
    return it->second;
  };
  for (TReferenceOperand& reference : operation.references) {
    const TFoldedName& name = reference.reference->FoldedName();
    reference.slot = IsTemporary(name) ? slot_of(name.text) : -1;
    if (reference.slot < 0 && IsSystemVariableName(name.text)) reaches_out_ = true;
  }
  operation.target_slot = StartsWith(operation.target, kTempPrefix) ? slot_of(operation.folded_target.text) : -1;
  // A system variable's write may act on the player (the screen mode, the cursor), which could
  // run other expressions while this one runs, as a function call can.
  if (operation.op == ocFunc || (operation.target_slot < 0 && IsSystemVariableName(operation.folded_target.text))) {
    shares_temporaries_ = true;
    reaches_out_ = true;
  }
}

void TVornParser::LoadFromStream(TStream& stream) {
  Clear();
  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0 || count * kMinOperationBytes > stream.Remaining()) {
    throw EReadError("bad operation count " + std::to_string(count));
  }
  std::vector<std::unique_ptr<TOpeData>> operations;
  operations.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto operation = std::make_unique<TOpeData>();
    operation->op = ReadByteFromStream(stream);
    operation->target = ReadStrFromStream(stream);
    const std::int32_t operand_count = ReadIntFromStream(stream);
    if (operation->op == ocFunc) operation->func_index = ReadByteFromStream(stream);
    if (operand_count < 0 || operand_count * kMinOperandBytes > stream.Remaining()) {
      throw EReadError("bad operand count " + std::to_string(operand_count));
    }
    operation->operands.reserve(static_cast<std::size_t>(operand_count));
    for (std::int32_t k = 0; k < operand_count; ++k) operation->operands.push_back(ReadOperand(stream));
    Prepare(*operation);
    operations.push_back(std::move(operation));
  }
  operations_ = std::move(operations);
  for (auto& operation : operations_) NumberTemporaries(*operation);
  ends_with_arg_ = EndsWithArg(operations_);
  ForgetTyped();
}

void TVornParser::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(operations_.size()));
  for (const auto& operation : operations_) {
    WriteByteToStream(stream, operation->op);
    WriteStrToStream(stream, operation->target);
    WriteIntToStream(stream, static_cast<std::int32_t>(operation->operands.size()));
    if (operation->op == ocFunc) WriteByteToStream(stream, operation->func_index);
    for (const auto& operand : operation->operands) WriteOperand(stream, *operand);
  }
}

void TVornParser::Assign(const TVornParser& other) {
  if (&other == this) return;
  Clear();
  for (const auto& source : other.operations_) {
    auto operation = std::make_unique<TOpeData>();
    operation->op = source->op;
    operation->target = source->target;
    operation->func_index = source->func_index;
    for (const auto& operand : source->operands) operation->operands.push_back(CopyOperand(*operand));
    AddOperation(std::move(operation));
  }
}

void TVornParser::RunOperation(TParamCollection& params, TOpeData& operation,
                               std::vector<std::shared_ptr<TValueAnchor>>& temps) {
  UnlinkOperands unlink(operation);
  // Nothing between these lookups changes the variable set, so all of them belong to one
  // generation.
  const std::uint64_t generation = params.Generation();
  const bool kept = operation.found_generation == generation;
  LinkReferences(operation, [&](TReferenceOperand& reference) {
    return Lookup(params, reference.reference->FoldedName(), kept, reference.found);
  });
  TParamCollectionItem* target = Lookup(params, operation.folded_target, kept, operation.found_target);
  operation.found_generation = generation;
  if (target == nullptr && StartsWith(operation.target, kTempPrefix)) {
    // Typed before it exists, so a failure here leaves no half-made temporary behind. Nothing
    // of that name was visible, so the new item is what a lookup would now find.
    const std::uint8_t type =
        operation.op == ocDimTo ? std::uint8_t{PT_NONE} : TempType(operation, LinkedOperands{operation});
    TParamCollectionItem& temp = CreateTemp(params, type, operation.target);
    temps.push_back(temp.Anchor());
    if (operation.op == ocDimTo) LinkElementThroughOperand(operation, temp);
    target = &temp;
  }
  if (target == nullptr) throw EScriptError(FormatText(texts::kVariableMissingFormat, operation.target));
  Evaluate(operation, *target, LinkedOperands{operation}, JoinedCopyTarget(params, operation, false));
}

TParamCollectionItem& TVornParser::CreateTemp(TParamCollection& params, std::uint8_t type, const std::string& name) {
  // An item that had this name before keeps it, so putting it back renames nothing.
  for (std::size_t k = pool_.size(); k-- > 0;) {
    if (pool_[k]->Name() != name || !pool_[k]->ResetForReuse(type)) continue;
    auto item = std::move(pool_[k]);
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(k));
    return params.AdoptItem(std::move(item));
  }
  for (std::size_t k = pool_.size(); k-- > 0;) {
    if (!pool_[k]->ResetForReuse(type)) continue;
    auto item = std::move(pool_[k]);
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(k));
    TParamCollectionItem& temp = params.AdoptItem(std::move(item));
    temp.SetName(name);
    return temp;
  }
  TParamCollectionItem& temp = params.AddParam(type);
  temp.SetName(name);
  return temp;
}

// Removes the run's temporaries from the variable set, keeping the items for the next run. A
// temporary freed meanwhile (by a function the run called) is simply gone.
void TVornParser::ReleaseTemps(TParamCollection& params, std::vector<std::shared_ptr<TValueAnchor>>& temps) {
  for (auto it = temps.rbegin(); it != temps.rend(); ++it) {
    TValueHolder* holder = (*it)->holder;
    it->reset();
    if (holder == nullptr) continue;
    auto* item = static_cast<TParamCollectionItem*>(holder);
    if (!params.Holds(*item)) continue;
    if (pool_.size() < kMaxPooledTemps) {
      pool_.push_back(params.ExtractItem(*item));
    } else {
      params.FreeItem(*item);
    }
  }
  temps.clear();
}

bool TVornParser::SetLetsListsRunAlone(const TParamCollection& params) {
  return !params.HasTemporaries() && !params.TempName().starts_with(kTempPrefix);
}

bool TVornParser::RunsAlone(const TParamCollection& params) const {
  return !shares_temporaries_ && SetLetsListsRunAlone(params);
}

void TVornParser::RunOperationAlone(TParamCollection& params, TOpeData& operation) {
  const std::uint64_t generation = params.Generation();
  const bool kept = operation.found_generation == generation;
  bool direct = reads_directly_ && operation.reads_directly;
  for (TReferenceOperand& reference : operation.references) {
    TParamCollectionItem* item = nullptr;
    if (reference.slot < 0) {
      // A variable read straight from its value in an earlier run of this generation: the same
      // item holds the same value, and the source still points at it.
      if (kept && direct && reference.source_kept) continue;
      if (kept && reference.found && reference.found->holder != nullptr) {
        item = static_cast<TParamCollectionItem*>(reference.found->holder);
      } else {
        item = LookupAfresh(params, reference.reference->FoldedName(), reference.found);
      }
    } else if (const TOwnTemp& temp = own_temps_[static_cast<std::size_t>(reference.slot)]; temp.made) {
      item = temp.item.get();
    }
    reference.source_kept = false;
    if (item == nullptr) throw EScriptError(FormatText(texts::kVariableMissingFormat, reference.reference->Name()));
    reference.resolved = item;
    if (!direct) continue;
    TOperandSource& source = operation.sources[reference.position];
    direct = PointAt(source, *reference.reference, *item);
    reference.source_kept = direct && reference.slot < 0 && source.value == item->TParamCollectionItem::HeldValue();
  }
  // Anything a direct read cannot stand for exactly goes through the linked references.
  std::optional<UnlinkOperands> unlink;
  if (!direct && !operation.references.empty()) {
    unlink.emplace(operation);
    for (TReferenceOperand& reference : operation.references) reference.reference->LinkResolved(reference.resolved);
  }
  TParamCollectionItem* target = nullptr;
  bool made_bare = false;
  operation.found_generation = generation;
  if (operation.target_slot < 0) {
    target = Lookup(params, operation.folded_target, kept, operation.found_target);
    if (target == nullptr) throw EScriptError(FormatText(texts::kVariableMissingFormat, operation.target));
  } else {
    TOwnTemp& temp = own_temps_[static_cast<std::size_t>(operation.target_slot)];
    if (!temp.made) {
      MakeOwnTemp(operation, temp, direct);
      made_bare = direct;
    }
    target = temp.item.get();
  }
  const TCustomParam* copy_target = JoinedCopyTarget(params, operation, true);
  if (!direct) {
    Evaluate(operation, *target, LinkedOperands{operation}, copy_target);
    return;
  }
  try {
    Evaluate(operation, *target, DirectOperands{operation}, copy_target);
  } catch (...) {
    // A temporary made bare is seen with its fresh value only when its first write fails.
    if (made_bare) target->ResetForReuse(target->ParamType());
    throw;
  }
}

// Gives the slot's item the type the operation's result takes, as fresh as a new item unless
// `bare`: then only the value's class is settled (its value, shape and flags being those a
// finished earlier run left: a single element, no extents, no scope).
void TVornParser::MakeOwnTemp(TOpeData& operation, TOwnTemp& temp, bool bare) {
  if (operation.op == ocDimTo) {
    if (temp.item == nullptr) temp.item = std::make_unique<TParamCollectionItem>();
    if (!temp.item->ResetForReuse(PT_NONE)) temp.item->SetType(PT_NONE);
    temp.made = true;
    if (bare) {
      const auto& references = operation.references;
      TValueHolder* array_item =
          references.empty() || references[0].position != 0 ? nullptr : references[0].resolved;
      LinkElement(operation, *temp.item, array_item, DirectOperands{operation});
    } else {
      LinkElementThroughOperand(operation, *temp.item);
    }
    return;
  }
  const std::uint8_t type =
      bare ? TempType(operation, DirectOperands{operation}) : TempType(operation, LinkedOperands{operation});
  if (temp.item == nullptr) {
    temp.item = std::make_unique<TParamCollectionItem>();
    temp.item->SetType(type);
  } else if (!bare || temp.item->Value().AsReference() != nullptr || temp.item->ParamType() != type) {
    if (!temp.item->ResetForReuse(type)) temp.item->SetType(type);
  }
  temp.made = true;
}

void TVornParser::ExecuteAlone(TParamCollection& params) {
  // The general run may give "____arg" another value of its own.
  typed_result_ = nullptr;
  for (TOwnTemp& temp : own_temps_) temp.made = false;
  // A run started by a value that is read through references counts those levels against the
  // depth limit on its own reads, which only the linked references do.
  reads_directly_ = !ReadingThroughReference();
  RunInOrder(operations_, last_error_, [&](TOpeData& operation) { RunOperationAlone(params, operation); });
  if (!ends_with_arg_) return;
  const TOwnTemp& arg = own_temps_[static_cast<std::size_t>(operations_.back()->target_slot)];
  if (!arg.made) return;
  result_item_ = arg.item.get();
  // A value that cannot be a result raises now, as copying it would; a reference is copied at
  // once, since what it reads may change before the copy is asked for.
  if (arg.item->Value().AsReference() != nullptr || arg.item->ParamType() < PT_INT || arg.item->ParamType() > PT_STR) {
    TakeResult();
  }
}

inline void TVornParser::RunCompiled() {
  const std::size_t reached = typed_->Run(last_error_);
  if (ends_with_arg_) HandOutCompiledResult(reached);
}

bool TVornParser::RunTyped(TParamCollection& params) {
  const std::uint64_t generation = params.Generation();
  if (typed_generation_ != generation) {
    // A list run once in a generation may never run in it again: compile on the second run.
    if (seen_generation_ != generation) {
      seen_generation_ = generation;
      return false;
    }
    if (!typed_) typed_ = std::make_unique<TTypedOperations>();
    typed_generation_ = generation;
    typed_result_ = nullptr;
    typed_ok_ = typed_->Compile(operations_, params, own_temps_.size(),
                                ends_with_arg_ ? operations_.back()->target_slot : -1);
    // A result that is an element reference is copied through the reference: the general run's.
    if (typed_ok_ && ends_with_arg_) typed_ok_ = !typed_->IsElement(operations_.back()->target_slot);
  }
  if (!typed_ok_) return false;
  RunCompiled();
  return true;
}

void TVornParser::ExecuteInLane(TParamCollection& params) {
  if (!typed_ok_ || typed_generation_ != params.Generation() || shares_temporaries_) {
    Execute();
    return;
  }
  result_item_ = nullptr;
  result_.reset();
  last_error_.clear();
  RunCompiled();
}

const TCustomParam* TVornParser::ResultOfLaneRun(TParamCollection& params) {
  ExecuteInLane(params);
  if (result_item_ != nullptr) return &result_item_->Value();
  return result_.get();
}

void TVornParser::HandOutCompiledResult(std::size_t reached) {
  const int slot = operations_.back()->target_slot;
  if (!typed_->Made(slot, reached)) return;
  // The result is handed out in the own temporary "____arg", as the general run leaves it.
  TOwnTemp& arg = own_temps_[static_cast<std::size_t>(slot)];
  const std::uint8_t type = typed_->TempType(slot);
  if (typed_result_ == nullptr) {
    if (arg.item == nullptr) {
      arg.item = std::make_unique<TParamCollectionItem>();
      arg.item->SetType(type);
    } else if (arg.item->Value().AsReference() != nullptr || arg.item->ParamType() != type) {
      if (!arg.item->ResetForReuse(type)) arg.item->SetType(type);
    }
    typed_result_ = &arg.item->Value();
  }
  if (typed_->FailedAtFirstWrite(slot, reached, reached < operations_.size())) {
    arg.item->ResetForReuse(type);
  } else if (type == PT_FLOAT) {
    static_cast<TTypedParam<param_detail::FloatElement>*>(typed_result_)->SetFirst(typed_->FloatOf(slot));
  } else if (type == PT_BOOL) {
    static_cast<TTypedParam<param_detail::FlagElement>*>(typed_result_)->SetFirst(typed_->IntOf(slot) != 0 ? 1 : 0);
  } else {
    static_cast<TTypedParam<param_detail::IntElement>*>(typed_result_)->SetFirst(typed_->IntOf(slot));
  }
  result_item_ = arg.item.get();
}

void TVornParser::TakeResult() const {
  const TParamCollectionItem* item = std::exchange(result_item_, nullptr);
  result_ = CopyVariableValue(*item, kArgTempName);
}

const TCustomParam* TVornParser::ResultOfRun() {
  Execute();
  if (result_item_ != nullptr) return &result_item_->Value();
  return result_.get();
}

void TVornParser::MarkJoinsOntoOperand() {
  joins_marked_ = true;
  // How many times each temporary is read and written in the whole list.
  std::vector<int> reads(own_temps_.size());
  std::vector<int> writes(own_temps_.size());
  for (const auto& operation : operations_) {
    for (const TReferenceOperand& reference : operation->references) {
      if (reference.slot >= 0) ++reads[static_cast<std::size_t>(reference.slot)];
    }
    if (operation->target_slot >= 0) ++writes[static_cast<std::size_t>(operation->target_slot)];
    operation->joined_copy = nullptr;
    operation->joins_in_front = false;
  }
  const auto once = [&](int slot) {
    return slot >= 0 && reads[static_cast<std::size_t>(slot)] == 1 && writes[static_cast<std::size_t>(slot)] == 1;
  };
  const auto join_of_two = [](const TOpeData& operation) {
    return operation.op == ocComboStr && operation.operands.size() == 2 && !operation.references.empty();
  };
  const auto joins = [&](const TOpeData& operation) {
    return join_of_two(operation) && operation.references[0].position == 0;
  };
  // Whether `copy` copies the temporary of `slot` into what `variable` names: the same variable,
  // or an element where both are element temporaries.
  const auto copies_into = [&](const TOpeData& copy, int slot, const TReferenceOperand& variable) {
    if (copy.op != ocTo || copy.operands.size() != 1 || copy.references.size() != 1 ||
        copy.references[0].slot != slot) {
      return false;
    }
    const std::string& name = variable.reference->FoldedName().text;
    if (variable.slot < 0) return copy.target_slot < 0 && copy.folded_target.text == name;
    return copy.target_slot >= 0 && name.starts_with(kElementTempPrefix) &&
           copy.folded_target.text.starts_with(kElementTempPrefix);
  };
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    TOpeData& join = *operations_[i];
    if (!join_of_two(join) || !once(join.target_slot)) continue;
    if (joins(join)) {
      // Joins in a row, each reading the one before's temporary first.
      std::size_t last = i;
      while (last + 1 < operations_.size()) {
        const TOpeData& next = *operations_[last + 1];
        if (!joins(next) || next.references[0].slot != operations_[last]->target_slot || !once(next.target_slot)) break;
        ++last;
      }
      if (last + 1 < operations_.size() &&
          copies_into(*operations_[last + 1], operations_[last]->target_slot, join.references[0])) {
        join.joined_copy = operations_[last + 1].get();
        // The joins after the first read no variable of their own.
        i = last + 1;
        continue;
      }
    }
    const TReferenceOperand& second = join.references.back();
    if (second.position == 1 && i + 1 < operations_.size() &&
        copies_into(*operations_[i + 1], join.target_slot, second)) {
      join.joined_copy = operations_[i + 1].get();
      join.joins_in_front = true;
      ++i;
    }
  }
}

const TCustomParam* TVornParser::JoinedCopyTarget(const TParamCollection& params, const TOpeData& join,
                                                  bool alone) const {
  const TOpeData* copy = join.joined_copy;
  if (copy == nullptr) return nullptr;
  const TParamCollectionItem* item = nullptr;
  if (alone && copy->target_slot >= 0) {
    const TOwnTemp& temp = own_temps_[static_cast<std::size_t>(copy->target_slot)];
    if (temp.made) item = temp.item.get();
  } else {
    item = params.FindParamFolded(copy->folded_target);
  }
  return item == nullptr || item->IsSystem() ? nullptr : &item->Value();
}

void TVornParser::Execute() {
  if (!joins_marked_) MarkJoinsOntoOperand();
  result_item_ = nullptr;
  result_.reset();
  last_error_.clear();
  TParamCollection* params = CurrentParams();
  if (params == nullptr) return;
  if (RunsAlone(*params)) {
    // A run started by a value read through references counts those levels against the depth
    // limit on its own reads, which only the general run does.
    if (!ReadingThroughReference() && RunTyped(*params)) return;
    ExecuteAlone(*params);
    return;
  }
  // Removes the temporaries on every way out, the "____arg" type error included.
  struct TempsGuard {
    TVornParser& parser;
    TParamCollection& params;
    std::vector<std::shared_ptr<TValueAnchor>> temps;
    // A destructor that raised would end the player: temporaries that cannot be put away for
    // want of memory stay in the set, as plain variables of their names.
    ~TempsGuard() {
      try {
        parser.ReleaseTemps(params, temps);
      } catch (const std::exception& e) {
        try {
          LogLine("expression temporaries left among the variables: " + ErrorText(e));
        } catch (...) {
        }
      }
    }
  } guard{*this, *params, {}};
  guard.temps.reserve(operations_.size());
  RunInOrder(operations_, last_error_, [&](TOpeData& operation) { RunOperation(*params, operation, guard.temps); });
  if (!ends_with_arg_) return;
  if (params->FindParam(kArgTempName) == nullptr) return;
  result_ = params->CopyParam(kArgTempName);
}

}  // namespace vorn
