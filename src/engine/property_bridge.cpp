/*
 * Maps a property index taken from a script's property number to the object's getters and setters.
 * Indices handled by hand are the fixed constants below; the rest come from the VORN_*_PROPERTIES
 * lists, where each entry's macro expands to a case label plus the call to Get or Set followed by
 * its name. PropertyKind and IsReadOnlyProperty describe an index, GetObjectProp reads it into a
 * parameter item, and SetObjectProp writes a script value to the object. Any index that no case
 * matches raises a script error, and text writes pass through WriteText so the object can bound
 * and recount what it stores.
 */
#include "engine/property_bridge.h"

#include <string>

#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/script_object.h"
#include "engine/scene_services.h"
#include "engine/script_scene.h"
#include "foundation/system_texts.h"

namespace vorn {

namespace {

// A message window's text set through a property is never tracked as read.
void ClearReadTracking(TScriptObject& object) {
  // AsMessageWindow yields null for any other kind of object, which is then left untouched.
  if (TScriptMessageWindow* window = AsMessageWindow(&object)) window->SetReadTracking(false);
}

constexpr std::uint8_t kName = 0;
constexpr std::uint8_t kParent = 1;
constexpr std::uint8_t kPriority = 12;
constexpr std::uint8_t kText = 50;
// Inclusive ranges: 54..62 are nine border source cells, 63..65 horizontal and 66..68 vertical
// alignments.
constexpr std::uint8_t kBorderSourceFirst = 54;
constexpr std::uint8_t kBorderSourceLast = 62;
constexpr std::uint8_t kBorderHAlignFirst = 63;
constexpr std::uint8_t kBorderHAlignLast = 65;
constexpr std::uint8_t kBorderVAlignFirst = 66;
constexpr std::uint8_t kBorderVAlignLast = 68;
constexpr std::uint8_t kCaretX = 78;
constexpr std::uint8_t kCaretY = 79;
constexpr std::uint8_t kAppearX = 92;
constexpr std::uint8_t kAppearY = 93;
constexpr std::uint8_t kParam1 = 95;
constexpr std::uint8_t kParam2 = 96;
constexpr std::uint8_t kParam3 = 102;
constexpr std::uint8_t kPlaying = 138;
constexpr std::uint8_t kCompoType = 140;
constexpr std::uint8_t kTag = 151;
constexpr std::uint8_t kCaretHeight = 161;

// Only called with the three particle indices: 95 gives 0, 96 gives 1, and anything else (102)
// gives 2.
int ParticleNumber(std::uint8_t index) { return index == kParam1 ? 0 : index == kParam2 ? 1 : 2; }

// Marked noreturn so the switch defaults need no return after them.
[[noreturn]] void GetPropError() { throw EScriptError(std::string(texts::kGetPropError)); }
[[noreturn]] void SetPropError() { throw EScriptError(std::string(texts::kSetPropError)); }

}  // namespace

// Each list entry expands to a bare case label, so it falls through to the return of its group. An
// index in no group yields kNone.
TPropertyKind PropertyKind(std::uint8_t index) {
  switch (index) {
#define VORN_KIND_CASE(i, Name, fallback) case i:
    VORN_STRING_PROPERTIES(VORN_KIND_CASE)
    VORN_EVENT_PROPERTIES(VORN_KIND_CASE)
    case kName:
    case kParent:
    case kTag:
    // A case range, a GCC and Clang extension, inclusive at both ends.
    case kBorderSourceFirst ... kBorderSourceLast:
      return TPropertyKind::kString;
    VORN_INT_PROPERTIES(VORN_KIND_CASE)
    VORN_STYLE_PROPERTIES(VORN_KIND_CASE)
    case kPriority:
    case kCaretX:
    case kCaretY:
    case kCaretHeight:
      return TPropertyKind::kInteger;
    VORN_BYTE_PROPERTIES(VORN_KIND_CASE)
    case kBorderHAlignFirst ... kBorderVAlignLast:
    case kCompoType:
      return TPropertyKind::kByte;
    VORN_BOOL_PROPERTIES(VORN_KIND_CASE)
    case kPlaying:
      return TPropertyKind::kBoolean;
    case kParam1:
    case kParam2:
    case kParam3:
      return TPropertyKind::kFloat;
#undef VORN_KIND_CASE
    default:
      return TPropertyKind::kNone;
  }
}

// These are the indices SetObjectProp accepts and silently ignores.
bool IsReadOnlyProperty(std::uint8_t index) {
  return index == kCaretX || index == kCaretY || index == kPlaying || index == kCompoType ||
         index == kCaretHeight;
}

// An index with no case raises GetPropError, so target is left unchanged on failure.
void GetObjectProp(TParamCollectionItem& target, const TScriptObject& object, std::int32_t prop) {
  const std::uint8_t index = PropertyIndexOf(prop);
  switch (index) {
    case kName:
      target.SetAsString(object.GetName());
      return;
    case kParent: {
      const TScriptObject* parent = object.GetParentObject();
      // An object without a parent reads as an empty name.
      target.SetAsString(parent != nullptr ? parent->GetName() : std::string());
      return;
    }
    case kPriority:
      target.SetAsInt(object.GetPriority());
      return;
    case kTag:
      target.SetAsString(object.GetTag());
      return;
    case kBorderSourceFirst ... kBorderSourceLast:
      // The cell is index minus 54, so 54..62 reads cells 0..8.
      target.SetAsString(object.GetBorderSource(index - kBorderSourceFirst));
      return;
    case kBorderHAlignFirst ... kBorderHAlignLast:
      // The alignment argument steps by three: 63 reads 1, 64 reads 4, 65 reads 7.
      target.SetAsInt(object.GetBorderHAlign(3 * (index - kBorderHAlignFirst) + 1));
      return;
    case kBorderVAlignFirst ... kBorderVAlignLast:
      target.SetAsInt(object.GetBorderVAlign(index - kBorderHAlignFirst));
      return;
    case kCaretX:
      target.SetAsInt(object.GetCaretPoint().x);
      return;
    case kCaretY:
      target.SetAsInt(object.GetCaretPoint().y);
      return;
    case kCaretHeight:
      target.SetAsInt(object.GetCaretHeight());
      return;
    // These two always read as 0 and are not matched by a case in SetObjectProp.
    case kAppearX:
    case kAppearY:
      target.SetAsInt(0);
      return;
    case kParam1:
    case kParam2:
    case kParam3:
      target.SetAsFloat(object.GetParticleParam(ParticleNumber(index)));
      return;
    case kPlaying:
      target.SetAsBool(object.GetPlaying());
      return;
    case kCompoType:
      target.SetAsInt(object.GetCompoType());
      return;
#define VORN_GET_STRING(i, Name, fallback) \
  case i:                                  \
    target.SetAsString(object.Get##Name()); \
    return;
#define VORN_GET_INT(i, Name, fallback) \
  case i:                               \
    target.SetAsInt(object.Get##Name()); \
    return;
// Style sets are exchanged with scripts as an integer bit mask; SetObjectProp converts back with
// FromBits.
#define VORN_GET_STYLE(i, Name, fallback)         \
  case i:                                         \
    target.SetAsInt(object.Get##Name().ToBits()); \
    return;
#define VORN_GET_BOOL(i, Name, fallback) \
  case i:                                \
    target.SetAsBool(object.Get##Name()); \
    return;
      VORN_STRING_PROPERTIES(VORN_GET_STRING)
      VORN_EVENT_PROPERTIES(VORN_GET_STRING)
      VORN_INT_PROPERTIES(VORN_GET_INT)
      VORN_BYTE_PROPERTIES(VORN_GET_INT)
      VORN_STYLE_PROPERTIES(VORN_GET_STYLE)
      VORN_BOOL_PROPERTIES(VORN_GET_BOOL)
#undef VORN_GET_STRING
#undef VORN_GET_INT
#undef VORN_GET_STYLE
#undef VORN_GET_BOOL
    default:
      GetPropError();
  }
}

namespace {

// Layers never change parent. Without a scene, or with no control of that name, the write does
// nothing and raises nothing.
void SetParentByName(TScriptObject& object, const std::string& name) {
  if (object.IsLayer()) return;
  TScriptScene* scene = GetScriptScene();
  if (scene == nullptr) return;
  // The object model refuses a parent that would close a cycle (the object itself or one of its
  // descendants), so no check is needed here.
  if (TScriptObject* parent = scene->FindControl(name)) object.SetParentObject(parent);
}

// Keeps the low eight bits of the integer: 300 gives 44, and -1 gives 255.
std::uint8_t LowByte(const TCustomParam& value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value.GetAsInt()) & 0xFFu);
}

// A text the object keeps written: refused before anything changes when what it would count
// does not fit in the saved game; counted again once written, whatever the setter made of it.
template <typename Write>
void WriteText(TScriptObject& object, std::size_t from, const std::string& text, Write&& write) {
  // The growth is measured from the old text's size. A refusal raises before Recount exists, so
  // TextsWritten is not called then.
  object.CheckTextGrowth(from, text.size());
  struct Recount {
    TScriptObject& object;
    // A destructor so that the recount also runs when write raises after the check passed.
    ~Recount() { object.TextsWritten(); }
  } recount{object};
  write();
}

}  // namespace

// PropertyWritten is called before the index is checked, so it happens even when SetPropError is
// raised.
void SetObjectProp(TScriptObject& object, std::int32_t prop, const TCustomParam& value) {
  object.PropertyWritten();
  const std::uint8_t index = PropertyIndexOf(prop);
  switch (index) {
    case kName:
      object.SetName(value.GetAsString());
      return;
    case kParent:
      SetParentByName(object, value.GetAsString());
      return;
    case kPriority:
      object.SetPriority(value.GetAsInt());
      return;
    case kTag: {
      const std::string tag = value.GetAsString();
      // The old tag's size is passed so only the difference in length is checked.
      WriteText(object, object.GetTag().size(), tag, [&] { object.SetTag(tag); });
      return;
    }
    case kBorderSourceFirst ... kBorderSourceLast: {
      const int cell = index - kBorderSourceFirst;
      const std::string source = value.GetAsString();
      WriteText(object, object.GetBorderSource(cell).size(), source, [&] { object.SetBorderSource(cell, source); });
      return;
    }
    // The same 1, 4, 7 mapping as the getter, with the value cut to its low byte.
    case kBorderHAlignFirst ... kBorderHAlignLast:
      object.SetBorderHAlign(3 * (index - kBorderHAlignFirst) + 1, LowByte(value));
      return;
    case kBorderVAlignFirst ... kBorderVAlignLast:
      object.SetBorderVAlign(index - kBorderHAlignFirst, LowByte(value));
      return;
    case kParam1:
    case kParam2:
    case kParam3:
      object.SetParticleParam(ParticleNumber(index), value.GetAsFloat());
      return;
    // Read-only properties: assigning them is accepted and has no effect.
    case kCaretX:
    case kCaretY:
    case kPlaying:
    case kCompoType:
    case kCaretHeight:
      return;
// TEXT written through the property never counts as read text in a message window. The texts
// an object holds in its scene's room (TEXT) are bounded there; a message window counts what it
// keeps of its text itself.
#define VORN_SET_STRING(i, Name, fallback)                                                 \
  case i: {                                                                                \
    std::string text = value.GetAsString();                                                \
    if (i == kText) {                                                                      \
      ClearReadTracking(object);                                                           \
      object.Set##Name(text);                                                              \
    } else {                                                                               \
      WriteText(object, object.Get##Name().size(), text, [&] { object.Set##Name(text); }); \
    }                                                                                      \
    return;                                                                                \
  }
// The int value is passed unchanged; byte properties below keep only its low eight bits.
#define VORN_SET_INT(i, Name, fallback) \
  case i:                               \
    object.Set##Name(value.GetAsInt()); \
    return;
#define VORN_SET_BYTE(i, Name, fallback) \
  case i:                                \
    object.Set##Name(LowByte(value));    \
    return;
// Inverse of the ToBits used when reading.
#define VORN_SET_STYLE(i, Name, fallback)                         \
  case i:                                                         \
    object.Set##Name(TFontStyleSet::FromBits(value.GetAsInt())); \
    return;
#define VORN_SET_BOOL(i, Name, fallback) \
  case i:                                \
    object.Set##Name(value.GetAsBool()); \
    return;
      // Any index in none of these lists and no case above falls to SetPropError.
      VORN_STRING_PROPERTIES(VORN_SET_STRING)
      VORN_EVENT_PROPERTIES(VORN_SET_STRING)
      VORN_INT_PROPERTIES(VORN_SET_INT)
      VORN_BYTE_PROPERTIES(VORN_SET_BYTE)
      VORN_STYLE_PROPERTIES(VORN_SET_STYLE)
      VORN_BOOL_PROPERTIES(VORN_SET_BOOL)
#undef VORN_SET_STRING
#undef VORN_SET_INT
#undef VORN_SET_BYTE
#undef VORN_SET_STYLE
#undef VORN_SET_BOOL
    default:
      SetPropError();
  }
}

}  // namespace vorn
