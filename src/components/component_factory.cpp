/*
 * Maps a component kind code to a function that builds that component in a scene's object list. A
 * constexpr table holds one row per kind code, in code order, so the code indexes it directly. A
 * row creates nothing, names a creator of a class of this library, or is a slot whose creator a
 * higher library installs at run time through SetComponentCreator. CreateComponentByType masks off
 * the code's top bit, finds the row, takes either its fixed creator or the slot's installed one,
 * and calls it. Installed slot creators live in one function-local static array that every call
 * shares.
 */
#include "components/component_factory.h"

#include <array>
#include <stdexcept>
#include <string>

#include "components/box.h"
#include "components/timer.h"
#include "components/vorn_base_list.h"
#include "components/vorn_button.h"
#include "components/vorn_cg_label.h"
#include "components/vorn_control.h"
#include "components/vorn_edit.h"
#include "components/vorn_fire.h"
#include "components/vorn_gauge.h"
#include "components/vorn_http.h"
#include "components/vorn_images.h"
#include "components/vorn_label.h"
#include "components/vorn_map_image.h"
#include "components/vorn_menu.h"
#include "components/vorn_particle.h"
#include "components/vorn_mes.h"
#include "components/vorn_prop_motion.h"
#include "components/vorn_slider.h"
#include "components/vorn_sound.h"
#include "components/vorn_tile.h"
#include "components/vorn_video.h"
#include "components/vorn_wave.h"

namespace vorn {
namespace {

// How a row yields its creator: not at all, from the row itself, or from the slot array.
enum class TRowKind : std::uint8_t {
  kNone,   // no class: creates nothing
  kClass,  // a class of this library (create stays null until the class is built)
  kSlot,   // a class of a higher library, filled at start-up
};

// The kind must equal the row's index, and only kClass rows may name a creator;
// RowsFollowTheKindCodes checks both at compile time.
struct TKindRow {
  TComponentKind kind;
  TRowKind row;
  TComponentCreator create;
};

// Adapts CreateObject<T> to the TComponentCreator signature, so the table can hold one plain
// function pointer per class.
template <typename T>
TVornObject* Create(TVornBaseList& owner) {
  return CreateObject<T>(owner);
}

// Rows whose class is not built yet keep a null creator and create nothing until it lands.
constexpr std::array<TKindRow, 28> kKindRows = {{
    {LT_NONE, TRowKind::kNone, nullptr},
    {LT_AUDIO, TRowKind::kNone, nullptr},
    {LT_BOX, TRowKind::kClass, &Create<TVornBox>},
    {LT_BUTTON, TRowKind::kClass, &Create<TVornButton>},
    {LT_CINEMA, TRowKind::kSlot, nullptr},      // TVornCinema (films)
    {LT_EDIT, TRowKind::kClass, &Create<TVornEdit>},
    {LT_FIRE, TRowKind::kClass, &Create<TVornFire>},
    {LT_HTTP, TRowKind::kClass, &Create<TVornHttp>},
    {LT_IMAGES, TRowKind::kClass, &Create<TVornImages>},
    {LT_LABEL, TRowKind::kClass, &Create<TVornLabel>},
    {LT_MAP, TRowKind::kNone, nullptr},
    {LT_MEMO, TRowKind::kClass, &Create<TVornMemo>},
    {LT_MENU, TRowKind::kClass, &Create<TVornMenu>},
    {LT_MES, TRowKind::kClass, &Create<TVornMes>},
    {LT_PARTICLE, TRowKind::kClass, &Create<TVornParticle>},
    {LT_TIMER, TRowKind::kClass, &Create<TVornTimer>},
    {LT_VIDEO, TRowKind::kClass, &Create<TVornVideo>},
    {LT_SOUND, TRowKind::kClass, &Create<TVornSound>},
    {LT_MAPIMG, TRowKind::kClass, &Create<TVornMapImage>},
    {LT_WAVE, TRowKind::kClass, &Create<TVornWave>},
    {LT_TILE, TRowKind::kClass, &Create<TVornTile>},
    {LT_SLIDER, TRowKind::kClass, &Create<TVornSlider>},
    {LT_SCROLLBAR, TRowKind::kClass, &Create<TVornScrollbar>},
    {LT_GAUGE, TRowKind::kClass, &Create<TVornGauge>},
    {LT_CGLABEL, TRowKind::kClass, &Create<TVornCGLabel>},
    {LT_PREVMENU, TRowKind::kSlot, nullptr},    // TVornPrevMenu (films)
    {LT_PROPMOTION, TRowKind::kClass, &Create<TVornPropMotion>},
    {LT_CABINET, TRowKind::kClass, &Create<TVornCabinet>},
}};

// A row out of place would make RowOf return the wrong kind's row. A slot row with a fixed creator
// would hold a creator that is never used, because slot rows read theirs from SlotCreators.
constexpr bool RowsFollowTheKindCodes() {
  for (std::size_t i = 0; i < kKindRows.size(); ++i) {
    if (static_cast<std::size_t>(kKindRows[i].kind) != i) return false;
    if (kKindRows[i].row != TRowKind::kClass && kKindRows[i].create != nullptr) return false;
  }
  return true;
}
static_assert(RowsFollowTheKindCodes(), "one row per kind code, in code order; only class rows name a creator");

// The creators that higher libraries put into the slot rows.
std::array<TComponentCreator, kKindRows.size()>& SlotCreators() {
  // Value-initialised, so every slot starts null and creates nothing until a higher library fills
  // it.
  static std::array<TComponentCreator, kKindRows.size()> creators{};
  return creators;
}

// Codes outside the table, such as -1 or 28, give null rather than an out-of-range row.
const TKindRow* RowOf(int kind) {
  return kind >= 0 && kind < static_cast<int>(kKindRows.size()) ? &kKindRows[static_cast<std::size_t>(kind)] : nullptr;
}

}  // namespace

TVornObject* CreateComponentByType(TVornBaseList& owner, std::uint8_t kind) {
  // Bit 7 is dropped before the lookup: 0x83 and 0x03 both reach row 3, the LT_BUTTON row. Masked
  // codes from 28 to 127 find no row and give null.
  const TKindRow* row = RowOf(kind & 0x7F);
  if (row == nullptr) return nullptr;
  const TComponentCreator create =
      row->row == TRowKind::kSlot ? SlotCreators()[static_cast<std::size_t>(row->kind)] : row->create;
  // kNone rows and unfilled slots end here with null, and no object is made.
  return create != nullptr ? create(owner) : nullptr;
}

bool IsComponentCreatorSlot(TComponentKind kind) {
  const TKindRow* row = RowOf(kind);
  return row != nullptr && row->row == TRowKind::kSlot;
}

TComponentCreator SetComponentCreator(TComponentKind kind, TComponentCreator creator) {
  // Only slot rows can be set. Passing a kind whose class is in this library, or a code outside
  // the table, raises std::logic_error.
  if (!IsComponentCreatorSlot(kind)) {
    throw std::logic_error("component kind " + std::to_string(static_cast<int>(kind)) +
                           " has no creator slot: its class belongs to the components library");
  }
  TComponentCreator& slot = SlotCreators()[static_cast<std::size_t>(kind)];
  // The creator that was there before is returned so that a caller can put it back. Passing
  // nullptr empties the slot.
  const TComponentCreator previous = slot;
  slot = creator;
  return previous;
}

}  // namespace vorn
