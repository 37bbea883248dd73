/*
 * Turns a list of parsed operations into steps that run over a register array, one register per
 * temporary slot. Compile resolves each operand to a source: a literal, a variable element at a
 * fixed index, a register, or an array element whose flat index a register holds. It rejects the
 * whole list with false as soon as an operation, operand or target falls outside those shapes.
 * FuseCopies then folds a temporary's single copy into the step that makes it. PickRun gives each
 * step either a run specialised for its operation and operand places, or the general RunStep.
 * Slots, registers and steps are rebuilt on every Compile.
 */
#include "engine/typed_operations.h"

#include <exception>
#include <span>

#include "engine/element_index.h"
#include "engine/number_text.h"
#include "engine/operation_arithmetic.h"
#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/temp_type.h"
#include "engine/typed_params.h"
#include "engine/vorn_parser.h"

namespace vorn {
namespace {

using Where = TTypedOperations::Where;
using Source = TTypedOperations::Source;
using Step = TTypedOperations::Step;
using Register = TTypedOperations::Register;
using IntParam = TTypedParam<param_detail::IntElement>;
using FloatParam = TTypedParam<param_detail::FloatElement>;
using FlagParam = TTypedParam<param_detail::FlagElement>;

// The element class of a value the steps may read and write directly, or PT_NONE.
std::uint8_t DirectClass(const TCustomParam* value) {
  // Null values and references give PT_NONE, so the caller treats them as unreachable; only values
  // holding typed elements themselves qualify.
  if (value == nullptr || value->AsReference() != nullptr) return PT_NONE;
  // The first cast that succeeds decides the class.
  if (dynamic_cast<const IntParam*>(value) != nullptr) return PT_INT;
  if (dynamic_cast<const FloatParam*>(value) != nullptr) return PT_FLOAT;
  if (dynamic_cast<const FlagParam*>(value) != nullptr) return PT_BOOL;
  return PT_NONE;
}

// This relies on ocPlus through ocDiv being contiguous codes; ocMod is tested on its own wherever
// these helpers are used.
bool IsArithmetic(std::uint8_t op) { return op >= ocPlus && op <= ocDiv; }
bool IsBitwise(std::uint8_t op) {
  return op == ocOr || op == ocAnd || op == ocXor || op == ocShiftL || op == ocShiftR;
}
bool IsComparison(std::uint8_t op) { return (op >= ocEqual && op <= ocESmall) || op == ocNEqual; }

[[gnu::always_inline]] inline std::int32_t IndexOf(const Source& s, const Register* regs) {
  // A variable source carries its element index from compile time, while an element source finds
  // the flat index that its ocDimTo step linked in the register.
  return s.where == Where::kVariable ? s.index : regs[s.reg].i;
}

[[gnu::always_inline]] inline std::int32_t ReadInt(const Source& s, const Register* regs) {
  // Literals return the reading precomputed at compile time; registers hold floats in .f and ints
  // and flags in .i, so the source's class picks the member.
  if (s.where == Where::kConst) return s.as_int;
  if (s.where == Where::kRegister) return s.type == PT_FLOAT ? FloatToInt(regs[s.reg].f) : regs[s.reg].i;
  const std::int32_t i = IndexOf(s, regs);
  switch (s.type) {
    case PT_INT:
      return static_cast<const IntParam*>(s.value)->At(i);
    case PT_FLOAT:
      return FloatToInt(static_cast<const FloatParam*>(s.value)->At(i));
    default:
      // Flags normalise to 0 or 1, so a stored 5 reads as 1.
      return static_cast<const FlagParam*>(s.value)->At(i) != 0 ? 1 : 0;
  }
}

[[gnu::always_inline]] inline TExtended ReadFloat(const Source& s, const Register* regs) {
  if (s.where == Where::kConst) return s.as_float;
  // An int register widens implicitly to TExtended.
  if (s.where == Where::kRegister) return s.type == PT_FLOAT ? regs[s.reg].f : regs[s.reg].i;
  const std::int32_t i = IndexOf(s, regs);
  switch (s.type) {
    case PT_INT:
      return static_cast<const IntParam*>(s.value)->At(i);
    case PT_FLOAT:
      return static_cast<const FloatParam*>(s.value)->At(i);
    default:
      return static_cast<const FlagParam*>(s.value)->At(i) != 0 ? 1 : 0;
  }
}

[[gnu::always_inline]] inline bool ReadBool(const Source& s, const Register* regs) {
  if (s.where == Where::kConst) return s.as_bool;
  // A register reads true when its member of the source's class is nonzero.
  if (s.where == Where::kRegister) return s.type == PT_FLOAT ? regs[s.reg].f != 0 : regs[s.reg].i != 0;
  const std::int32_t i = IndexOf(s, regs);
  switch (s.type) {
    case PT_INT:
      return static_cast<const IntParam*>(s.value)->At(i) != 0;
    case PT_FLOAT:
      return static_cast<const FloatParam*>(s.value)->At(i) != 0;
    default:
      return static_cast<const FlagParam*>(s.value)->At(i) != 0;
  }
}

// Stores an element value of the target's class where the step writes: a variable's scalar write,
// an element of an array, or a register.
template <typename Element>
[[gnu::always_inline]] inline void Store(const Step& step, Register* regs, typename Element::Type v) {
  // A variable target takes a scalar write through SetFirst; an element target writes at the flat
  // index held in its register.
  switch (step.target) {
    case Where::kVariable:
      static_cast<TTypedParam<Element>*>(step.target_value)->SetFirst(v);
      return;
    case Where::kElement:
      static_cast<TTypedParam<Element>*>(step.target_value)->At(regs[step.target_reg].i) = v;
      return;
    default:
      // The choice is made at compile time so each element class writes only the register member
      // of its own kind: floats go to .f, ints and flags to .i.
      if constexpr (std::is_same_v<Element, param_detail::FloatElement>) {
        regs[step.target_reg].f = v;
      } else {
        regs[step.target_reg].i = v;
      }
      return;
  }
}

// The scalar writes of the value classes: each converts into the target's class.
[[gnu::always_inline]] inline void WriteInt(const Step& step, Register* regs, std::int32_t v) {
  // Each target class converts through its own FromInt, so one computed value can land in an int,
  // float or flag target.
  switch (step.target_type) {
    case PT_INT:
      return Store<param_detail::IntElement>(step, regs, v);
    case PT_FLOAT:
      return Store<param_detail::FloatElement>(step, regs, param_detail::FloatElement::FromInt(v));
    default:
      return Store<param_detail::FlagElement>(step, regs, param_detail::FlagElement::FromInt(v));
  }
}

[[gnu::always_inline]] inline void WriteFloat(const Step& step, Register* regs, TExtended x) {
  switch (step.target_type) {
    case PT_INT:
      return Store<param_detail::IntElement>(step, regs, param_detail::IntElement::FromFloat(x));
    case PT_FLOAT:
      return Store<param_detail::FloatElement>(step, regs, x);
    default:
      return Store<param_detail::FlagElement>(step, regs, param_detail::FlagElement::FromFloat(x));
  }
}

[[gnu::always_inline]] inline void WriteBool(const Step& step, Register* regs, bool b) {
  switch (step.target_type) {
    case PT_INT:
      return Store<param_detail::IntElement>(step, regs, param_detail::IntElement::FromBool(b));
    case PT_FLOAT:
      return Store<param_detail::FloatElement>(step, regs, param_detail::FloatElement::FromBool(b));
    default:
      return Store<param_detail::FlagElement>(step, regs, param_detail::FlagElement::FromBool(b));
  }
}

// The element link of ocDimTo: the flat index of element [i1, i2, ...] of the array, with the
// errors of a subscript count that does not fit the array and of an index past its end.
std::int32_t LinkElement(const Step& step, const Register* regs) {
  // The buffer is sized to the subscript count; each subscript is read as an int, so a float
  // subscript goes through FloatToInt first.
  TElementIndices buffer(step.indices.size());
  const std::span<std::int32_t> indices = buffer.Span();
  for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = ReadInt(step.indices[k], regs);
  // The target value is the array itself here, since Compile sets it from the first operand of
  // ocDimTo.
  return FlatElementIndex(step.array_name, indices, *step.target_value);
}

[[gnu::always_inline]] inline void RunStep(const Step& step, Register* regs) {
  const std::uint8_t op = step.op;
  switch (op) {
    case ocTo:
      // A copy reads in compute_type, which Compile sets to the target's class; after fusion it
      // stays the temporary's class while the write converts into the new target.
      switch (step.compute_type) {
        case PT_INT:
          return WriteInt(step, regs, ReadInt(step.a, regs));
        case PT_FLOAT:
          return WriteFloat(step, regs, ReadFloat(step.a, regs));
        default:
          return WriteBool(step, regs, ReadBool(step.a, regs));
      }
    case ocPlus:
    case ocMinus:
    case ocMul:
    case ocDiv:
      // Int and flag compute classes both take integer arithmetic, and the write converts the
      // result.
      if (step.compute_type == PT_FLOAT) {
        return WriteFloat(step, regs, FloatArithmetic(op, ReadFloat(step.a, regs), ReadFloat(step.b, regs)));
      }
      return WriteInt(step, regs, IntegerArithmetic(op, ReadInt(step.a, regs), ReadInt(step.b, regs)));
    case ocMod:
      // Modulo is always integer, whatever the compute class.
      return WriteInt(step, regs, IntegerArithmetic(ocMod, ReadInt(step.a, regs), ReadInt(step.b, regs)));
    case ocOr:
    case ocAnd:
    case ocXor: {
      const std::int32_t a = ReadInt(step.a, regs);
      const std::int32_t b = ReadInt(step.b, regs);
      return WriteInt(step, regs, op == ocOr ? (a | b) : op == ocAnd ? (a & b) : (a ^ b));
    }
    case ocShiftL:
    case ocShiftR: {
      // Shifts work on the unsigned bit pattern and mask the count to 0..31, so a count of 33
      // shifts by 1 and -8 shifted right by 1 gives 2147483644.
      const auto a = static_cast<std::uint32_t>(ReadInt(step.a, regs));
      const auto shift = static_cast<std::uint32_t>(ReadInt(step.b, regs)) & 31u;
      return WriteInt(step, regs, static_cast<std::int32_t>(op == ocShiftL ? a << shift : a >> shift));
    }
    case ocDimTo:
      // The link's flat index goes straight into the register and bypasses Store, so later element
      // reads and writes find it there.
      regs[step.target_reg].i = LinkElement(step, regs);
      return;
    default:  // the comparisons, by the class of the first operand
      // The first operand alone picks the class: an int first operand compared with a float second
      // reads the float through FloatToInt.
      switch (step.a.type) {
        case PT_FLOAT:
          return WriteBool(step, regs, FloatComparisonHolds(op, ReadFloat(step.a, regs), ReadFloat(step.b, regs)));
        case PT_BOOL:
          return WriteBool(step, regs,
                           OrderHolds(op, OrderOf(ReadBool(step.a, regs) ? 1 : 0, ReadBool(step.b, regs) ? 1 : 0)));
        default:
          return WriteBool(step, regs, OrderHolds(op, OrderOf(ReadInt(step.a, regs), ReadInt(step.b, regs))));
      }
  }
}

// An out-of-line wrapper, so its address can sit in a step's run pointer.
void RunGeneric(const Step& step, Register* regs) { RunStep(step, regs); }

// Steps of the common shapes, each compiled for its operation and where its operands are read:
// integers and floats computed from literals, plain variables and registers of their own class
// into a plain variable or a register of their own class.
template <Where W>
[[gnu::always_inline]] inline std::int32_t IntFrom(const Source& s, const Register* regs) {
  // Each Where picks its read at compile time; elements have no branch here because ReadsAs keeps
  // element sources from the specialised runs.
  if constexpr (W == Where::kConst) {
    return s.as_int;
  } else if constexpr (W == Where::kRegister) {
    return regs[s.reg].i;
  } else {
    // The index is the fixed one taken from the reference when compiling.
    return static_cast<const IntParam*>(s.value)->At(s.index);
  }
}

template <Where W>
[[gnu::always_inline]] inline TExtended FloatFrom(const Source& s, const Register* regs) {
  // Float registers are read from .f without checking the class; PickRun admits only sources whose
  // class matches.
  if constexpr (W == Where::kConst) {
    return s.as_float;
  } else if constexpr (W == Where::kRegister) {
    return regs[s.reg].f;
  } else {
    return static_cast<const FloatParam*>(s.value)->At(s.index);
  }
}

template <std::uint8_t Op, Where A, Where B, Where Target>
struct IntArithmeticStep {
  static void Run(const Step& step, Register* regs) {
    // The target class equals the compute class, so no conversion is needed on either write.
    const std::int32_t v = IntegerArithmetic(Op, IntFrom<A>(step.a, regs), IntFrom<B>(step.b, regs));
    if constexpr (Target == Where::kVariable) {
      static_cast<IntParam*>(step.target_value)->SetFirst(v);
    } else {
      regs[step.target_reg].i = v;
    }
  }
};

template <std::uint8_t Op, Where A, Where B, Where Target>
struct IntComparisonStep {
  static void Run(const Step& step, Register* regs) {
    const bool holds = OrderHolds(Op, OrderOf(IntFrom<A>(step.a, regs), IntFrom<B>(step.b, regs)));
    if constexpr (Target == Where::kVariable) {
      // A comparison run is picked only for flag targets, so it stores 0 or 1 as Store would for a
      // flag.
      static_cast<FlagParam*>(step.target_value)->SetFirst(holds ? 1 : 0);
    } else {
      regs[step.target_reg].i = holds ? 1 : 0;
    }
  }
};

template <std::uint8_t Op, Where A, Where B, Where Target>
struct FloatArithmeticStep {
  static void Run(const Step& step, Register* regs) {
    // A register target keeps the result in .f, matching how float registers are read.
    const TExtended x = FloatArithmetic(Op, FloatFrom<A>(step.a, regs), FloatFrom<B>(step.b, regs));
    if constexpr (Target == Where::kVariable) {
      static_cast<FloatParam*>(step.target_value)->SetFirst(x);
    } else {
      regs[step.target_reg].f = x;
    }
  }
};

using StepRun = TTypedOperations::StepRun;

template <template <std::uint8_t, Where, Where, Where> class Kind, std::uint8_t Op, Where A, Where B>
StepRun WithTarget(Where target) {
  // Any target other than a variable takes the register version; PickRun passes only those two
  // places.
  return target == Where::kVariable ? &Kind<Op, A, B, Where::kVariable>::Run : &Kind<Op, A, B, Where::kRegister>::Run;
}

template <template <std::uint8_t, Where, Where, Where> class Kind, std::uint8_t Op, Where A>
StepRun WithSecond(Where b, Where target) {
  // Together with WithTarget this gives three first-operand places times three second-operand
  // places times two targets, eighteen runs for each kind and operation.
  switch (b) {
    case Where::kConst:
      return WithTarget<Kind, Op, A, Where::kConst>(target);
    case Where::kVariable:
      return WithTarget<Kind, Op, A, Where::kVariable>(target);
    default:
      return WithTarget<Kind, Op, A, Where::kRegister>(target);
  }
}

// The step compiled for where its operands are read and where it writes (a plain variable or a
// register).
template <template <std::uint8_t, Where, Where, Where> class Kind, std::uint8_t Op>
StepRun WithOperands(const Step& step) {
  // An element place would fall to the register branch here, but ReadsAs rules element operands
  // out before this is reached.
  switch (step.a.where) {
    case Where::kConst:
      return WithSecond<Kind, Op, Where::kConst>(step.b.where, step.target);
    case Where::kVariable:
      return WithSecond<Kind, Op, Where::kVariable>(step.b.where, step.target);
    default:
      return WithSecond<Kind, Op, Where::kRegister>(step.b.where, step.target);
  }
}

// Whether a source is read in the class `type` without conversion (a literal holds every class).
bool ReadsAs(const Source& source, std::uint8_t type) {
  // An element needs its linked index from a register, so it always goes to the general run.
  if (source.where == Where::kElement) return false;
  // A literal holds every class because Compile stores its int, float and flag readings together.
  return source.where == Where::kConst || source.type == type;
}

// The step's compiled shape, or the general step.
StepRun PickRun(const Step& step) {
  // Element targets and any other target place go to the general run.
  if (step.target != Where::kVariable && step.target != Where::kRegister) return &RunGeneric;
  if (IsComparison(step.op)) {
    // RunStep compares by the first operand's class, so the specialised int run is valid only when
    // that class is int; a second literal is read through as_int in both runs.
    if (step.target_type != PT_BOOL || step.a.type != PT_INT || !ReadsAs(step.a, PT_INT) || !ReadsAs(step.b, PT_INT)) {
      return &RunGeneric;
    }
    switch (step.op) {
      case ocEqual:
        return WithOperands<IntComparisonStep, ocEqual>(step);
      case ocBig:
        return WithOperands<IntComparisonStep, ocBig>(step);
      case ocSmall:
        return WithOperands<IntComparisonStep, ocSmall>(step);
      case ocEBig:
        return WithOperands<IntComparisonStep, ocEBig>(step);
      case ocESmall:
        return WithOperands<IntComparisonStep, ocESmall>(step);
      default:
        return WithOperands<IntComparisonStep, ocNEqual>(step);
    }
  }
  // After a fusion the target class can differ from the compute class, and such steps then need
  // the general run's conversion.
  if (step.target_type != step.compute_type || !ReadsAs(step.a, step.compute_type) ||
      !ReadsAs(step.b, step.compute_type)) {
    return &RunGeneric;
  }
  if (step.compute_type == PT_INT) {
    switch (step.op) {
      case ocPlus:
        return WithOperands<IntArithmeticStep, ocPlus>(step);
      case ocMinus:
        return WithOperands<IntArithmeticStep, ocMinus>(step);
      case ocMul:
        return WithOperands<IntArithmeticStep, ocMul>(step);
      case ocDiv:
        return WithOperands<IntArithmeticStep, ocDiv>(step);
      case ocMod:
        return WithOperands<IntArithmeticStep, ocMod>(step);
      default:
        // Copies, bitwise operations, shifts and links all take the general run.
        return &RunGeneric;
    }
  }
  // Flag compute classes fall through to the general run; float has no specialised modulo.
  if (step.compute_type == PT_FLOAT) {
    switch (step.op) {
      case ocPlus:
        return WithOperands<FloatArithmeticStep, ocPlus>(step);
      case ocMinus:
        return WithOperands<FloatArithmeticStep, ocMinus>(step);
      case ocMul:
        return WithOperands<FloatArithmeticStep, ocMul>(step);
      case ocDiv:
        return WithOperands<FloatArithmeticStep, ocDiv>(step);
      default:
        return &RunGeneric;
    }
  }
  // Any other compute class runs through the general step.
  return &RunGeneric;
}

}  // namespace

bool TTypedOperations::Compile(const std::vector<std::unique_ptr<TOpeData>>& operations,
                               const TParamCollection& params, std::size_t temp_slots, int result_slot) {
  // steps_ is cleared first, so a failed Compile leaves no steps from an earlier list.
  steps_.clear();
  operation_count_ = operations.size();
  result_slot_ = result_slot;
  slots_.assign(temp_slots, Slot{});
  registers_.assign(temp_slots, Register{});
  std::vector<Step> steps;
  steps.reserve(operations.size());
  // A variable the steps reach directly: a plain, non-system value of an element class.
  const auto variable = [&](const TFoldedName& name) -> TCustomParam* {
    const TParamCollectionItem* item = params.FindParamFolded(name);
    if (item == nullptr || item->IsSystem()) return nullptr;
    // The qualified call reads the base class's held value and does not dispatch virtually.
    TCustomParam* value = item->TParamCollectionItem::HeldValue();
    return DirectClass(value) != PT_NONE ? value : nullptr;
  };
  for (std::size_t n = 0; n < operations.size(); ++n) {
    const TOpeData& operation = *operations[n];
    const std::uint8_t op = operation.op;
    // An operation outside copies, links, modulo, arithmetic, bitwise and comparison operations
    // rejects the whole list.
    if (op != ocTo && op != ocDimTo && op != ocMod && !IsArithmetic(op) && !IsBitwise(op) && !IsComparison(op)) {
      return false;
    }
    // A copy needs one operand and a binary operation two; a link needs the array plus at least
    // one subscript, which the next line checks.
    const std::size_t wanted = op == ocTo ? 1 : op == ocDimTo ? 0 : 2;
    if (op == ocDimTo ? operation.operands.size() < 2 : operation.operands.size() < wanted) return false;
    // The operands, in order.
    std::vector<Source> sources(operation.operands.size());
    // references holds one entry per reference operand in operand order, so this counter advances
    // only on references.
    std::size_t next_reference = 0;
    for (std::size_t k = 0; k < operation.operands.size(); ++k) {
      Source& source = sources[k];
      const TCustomParam& operand = *operation.operands[k];
      const TParamVar* reference = operand.AsReference();
      if (reference == nullptr) {
        const std::uint8_t type = operand.ParamType();
        if (type != PT_INT && type != PT_FLOAT && type != PT_BOOL) return false;
        // A literal must be int, float or flag; all three readings are kept so any run can read it
        // without converting.
        source.where = Where::kConst;
        source.type = type;
        source.as_int = operand.GetAsInt();
        source.as_float = operand.GetAsFloat();
        source.as_bool = operand.GetAsBool();
        continue;
      }
      const TReferenceOperand& entry = operation.references[next_reference++];
      if (op == ocDimTo && k == 0) {
        // The array itself, read by its extents only: a variable, never a temporary.
        if (entry.slot >= 0) return false;
        source.value = variable(reference->FoldedName());
        if (source.value == nullptr) return false;
        // A link's array is known only by its extents and class; the link step itself is the
        // consumer.
        source.type = DirectClass(source.value);
        continue;
      }
      // A non-negative slot marks a temporary made by an earlier operation of this list.
      if (entry.slot >= 0) {
        const Slot& slot = slots_[static_cast<std::size_t>(entry.slot)];
        if (slot.first_write < 0) return false;  // read before it is made
        source.type = slot.type;
        source.reg = entry.slot;
        // An element temporary keeps its array in value, and its register holds the flat index
        // linked by its ocDimTo step.
        source.where = slot.element ? Where::kElement : Where::kRegister;
        source.value = slot.array;
        continue;
      }
      source.value = variable(reference->FoldedName());
      if (source.value == nullptr) return false;
      source.where = Where::kVariable;
      source.type = DirectClass(source.value);
      // A variable reference reads one element whose index is fixed at compile time.
      source.index = reference->ElementIndex();
    }
    Step step;
    step.op = op;
    if (!sources.empty()) step.a = sources[0];
    if (sources.size() > 1) step.b = sources[1];
    if (op == ocDimTo) {
      if (operation.operands[0]->AsReference() == nullptr) return false;
      // The subscripts are every operand after the array.
      step.indices.assign(sources.begin() + 1, sources.end());
      step.array_name = operation.operands[0]->AsReference()->Name();
      step.target_value = sources[0].value;
    }
    if (operation.target_slot >= 0) {
      Slot& slot = slots_[static_cast<std::size_t>(operation.target_slot)];
      if (slot.first_write >= 0) {
        // Written again: as a value of the class it was made with, or into the element it
        // links; linking it again does nothing in the general run, and is left to it.
        if (op == ocDimTo) return false;
      } else {
        // The first write fixes the temporary's class: a link takes the array's class, anything
        // else takes NewTempType's class from the first operand, or PT_NONE when it gives none.
        slot.first_write = static_cast<std::ptrdiff_t>(n);
        slot.element = op == ocDimTo;
        slot.type = op == ocDimTo ? sources[0].type : NewTempType(op, [&] { return sources[0].type; }).value_or(PT_NONE);
        slot.array = op == ocDimTo ? sources[0].value : nullptr;
      }
      step.target = Where::kRegister;
      step.target_reg = operation.target_slot;
      // Later writes to the slot use the class it was made with, so the write converts into it.
      step.target_type = slot.type;
    } else {
      if (op == ocDimTo) return false;  // links a variable: the general run's way
      step.target_value = variable(operation.folded_target);
      if (step.target_value == nullptr) return false;
      step.target = Where::kVariable;
      // A variable target's class comes from the value it holds directly.
      step.target_type = DirectClass(step.target_value);
    }
    // A write into an element temporary writes the array's element.
    if (step.target == Where::kRegister && slots_[static_cast<std::size_t>(step.target_reg)].element &&
        op != ocDimTo) {
      step.target = Where::kElement;
      step.target_value = slots_[static_cast<std::size_t>(step.target_reg)].array;
    }
    // Steps compute in the target's class; FuseCopies may later change the target but keeps this
    // class.
    step.compute_type = step.target_type;
    // Each step keeps the index of the operation it came from.
    step.operation = n;
    steps.push_back(std::move(step));
  }
  // Fusion runs before picking, so each pick sees the final targets and classes.
  steps_ = FuseCopies(std::move(steps));
  for (Step& step : steps_) step.run = PickRun(step);
  return true;
}

// Joins a step that makes a temporary with the copy that follows it when nothing else reads the
// temporary: the step computes in the temporary's class and the copy's conversion is the one the
// write makes. A copy into an element stays a step of its own, its write may raise.
std::vector<Step> TTypedOperations::FuseCopies(std::vector<Step> steps) const {
  // Reads and writes are counted per slot over the whole list, so a fusion can tell that no other
  // step touches the temporary.
  std::vector<int> reads(slots_.size(), 0);
  std::vector<int> writes(slots_.size(), 0);
  const auto count_read = [&](const Source& source) {
    if (source.where == Where::kRegister || source.where == Where::kElement) ++reads[static_cast<std::size_t>(source.reg)];
  };
  for (const Step& step : steps) {
    // A link's first operand is the array, not a slot, and a copy has only one operand to count.
    if (step.op != ocDimTo) {
      count_read(step.a);
      if (step.op != ocTo) count_read(step.b);
    }
    for (const Source& index : step.indices) count_read(index);
    // A step whose target register is below zero counts no write.
    if (step.target_reg >= 0) ++writes[static_cast<std::size_t>(step.target_reg)];
  }
  std::vector<Step> fused;
  fused.reserve(steps.size());
  for (std::size_t n = 0; n < steps.size(); ++n) {
    Step& step = steps[n];
    // Only steps that write a register and are not links can absorb a copy.
    if (n + 1 < steps.size() && step.target == Where::kRegister && step.op != ocDimTo) {
      const Step& copy = steps[n + 1];
      const auto temp = static_cast<std::size_t>(step.target_reg);
      if (copy.op == ocTo && copy.a.where == Where::kRegister && copy.a.reg == step.target_reg &&
          copy.target != Where::kElement && reads[temp] == 1 && writes[temp] == 1 && step.target_reg != result_slot_) {
        step.target = copy.target;
        step.target_reg = copy.target_reg;
        step.target_value = copy.target_value;
        step.target_type = copy.target_type;
        fused.push_back(std::move(step));
        // The copy has been absorbed, so it is skipped.
        ++n;
        continue;
      }
    }
    fused.push_back(std::move(step));
  }
  return fused;
}

}  // namespace vorn
