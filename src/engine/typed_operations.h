#pragma once

// An operation list compiled for one generation of the variable set: when every operation is
// integer, float or flag arithmetic, a comparison, a copy or an element link over literals, plain
// variables and the list's own temporaries, the list runs as steps on typed registers and on the
// variables' elements directly, without a lookup, a virtual read or a temporary item. It computes
// what the general run computes, raises the same errors at the same operation and leaves the same
// values behind; what it cannot stand for exactly it refuses to compile.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/custom_param.h"
#include "engine/script_error.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

class TParamCollection;
struct TOpeData;

// An expression whose run is refused memory has no value, as for any error it meets; the refusal
// is still told, in one line naming the running command.
void TellRefusedExpression(const std::bad_alloc& refusal);
// So is a text the expression asks for past the size one may hold.
void TellRefusedText(const ETextTooLarge& refusal);

class TTypedOperations {
 public:
  // Compiles the list against the variable set as it stands now, with temp_slots slots for the
  // list's temporaries. False when some operation needs the general run; nothing is kept then.
  // result_slot is the slot of the list's result ("____arg"), -1 for none: its value is kept.
  bool Compile(const std::vector<std::unique_ptr<TOpeData>>& operations, const TParamCollection& params,
               std::size_t temp_slots, int result_slot);
  // Runs the compiled list while the variable set is in the generation it was compiled for. The
  // first error ends the run, its text kept in error; returns the index of the operation that
  // raised, or the operation count when none did.
  std::size_t Run(std::string& error) {
    Register* regs = registers_.data();
    const Step* step = steps_.data();
    const Step* const end = step + steps_.size();
    try {
      for (; step != end; ++step) step->run(*step, regs);
    } catch (const std::bad_alloc& e) {
      TellRefusedExpression(e);
      error = e.what();
      return step->operation;
    } catch (const ETextTooLarge& e) {
      TellRefusedText(e);
      error = e.what();
      return step->operation;
    } catch (const std::exception& e) {
      error = e.what();
      return step->operation;
    }
    return operation_count_;
  }

  // What temporary slot `slot` holds after a run that reached `reached`: whether its first write
  // was reached, whether that write raised (the temporary is then fresh), and its type and value.
  bool Made(int slot, std::size_t reached) const {
    const std::ptrdiff_t first = SlotAt(slot).first_write;
    return first >= 0 && static_cast<std::size_t>(first) <= reached;
  }
  bool FailedAtFirstWrite(int slot, std::size_t reached, bool raised) const {
    return raised && SlotAt(slot).first_write == static_cast<std::ptrdiff_t>(reached);
  }
  std::uint8_t TempType(int slot) const { return SlotAt(slot).type; }
  bool IsElement(int slot) const { return SlotAt(slot).element; }
  std::int32_t IntOf(int slot) const { return registers_[static_cast<std::size_t>(slot)].i; }
  TExtended FloatOf(int slot) const { return registers_[static_cast<std::size_t>(slot)].f; }

  enum class Where : std::uint8_t { kConst, kVariable, kRegister, kElement };
  struct Source {
    Where where = Where::kConst;
    std::uint8_t type = PT_INT;  // PT_INT, PT_FLOAT or PT_BOOL
    int reg = -1;                // kRegister, kElement (the flat index)
    std::int32_t index = 0;      // kVariable
    TCustomParam* value = nullptr;  // kVariable, kElement
    std::int32_t as_int = 0;     // kConst
    TExtended as_float = 0;      // kConst
    bool as_bool = false;        // kConst
  };
  struct Step;
  struct Register;
  using StepRun = void (*)(const Step&, Register*);
  struct Step {
    StepRun run = nullptr;
    std::uint8_t op = ocNone;
    std::uint8_t target_type = PT_INT;  // the class the written value takes
    // The class the operation computes in: the target's, or that of the temporary a following
    // copy read it from when the two are one step.
    std::uint8_t compute_type = PT_INT;
    std::size_t operation = 0;  // the first operation the step stands for
    Where target = Where::kVariable;    // kVariable, kRegister or kElement
    int target_reg = -1;                // kRegister; kElement: the flat index's register
    TCustomParam* target_value = nullptr;  // kVariable; kElement: the array
    Source a;
    Source b;
    // ocDimTo: the indices, and the array's name as the errors name it.
    std::vector<Source> indices;
    std::string array_name;
  };
  struct Register {
    std::int32_t i = 0;  // integers, flags (0 or 1), an element temporary's flat index
    TExtended f = 0;
  };

 private:
  struct Slot {
    bool element = false;  // an element temporary: its register holds the flat index
    std::uint8_t type = PT_NONE;
    TCustomParam* array = nullptr;  // an element temporary's array
    std::ptrdiff_t first_write = -1;
  };

  std::vector<Step> FuseCopies(std::vector<Step> steps) const;
  const Slot& SlotAt(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }

  std::vector<Step> steps_;
  std::size_t operation_count_ = 0;
  int result_slot_ = -1;
  std::vector<Register> registers_;
  std::vector<Slot> slots_;
};

}  // namespace vorn
