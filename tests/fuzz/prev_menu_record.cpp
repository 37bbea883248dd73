// A preview menu's record after its control record (any bytes), inside a saved scene; the first
// byte picks the save version. The project holds "menu.pmn", a preview-menu file of three items
// whose pictures are missing files (blank pictures from the cache), so a record may name it. The
// scene is loaded, every item hovered and the last one selected by the keys, played a few frames,
// painted and saved again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "fixture/prevmenu_writer.h"
#include "fixture/scratch_project.h"
#include "foundation/vocabulary_codes.h"
#include "fuzz/saved_component_run.h"
#include "motion/vorn_prev_menu.h"

namespace {

using namespace vorn;

// Either side of the versions at which the item flags appear.
constexpr std::array<std::int32_t, 5> kVersions = {134, 126, 127, 131, 132};
constexpr int kItems = 3;
constexpr int kKeyRight = 39;
constexpr int kKeyEnter = 13;

std::vector<std::uint8_t> MenuFile() {
  fixture::PrevMenuFixture menu;
  menu.width = 120;
  menu.height = 40;
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    fixture::PrevMenuButton button;
    button.x = 40 * i;
    button.image = "n" + n + ".pel";
    button.name = "item" + n;
    button.hoverImage = "h" + n + ".pel";
    button.selectImage = "s" + n + ".pel";
    button.disabledImage = "d" + n + ".pel";
    button.hoverOverlay = "ho" + n + ".pel";
    button.selectOverlay = "so" + n + ".pel";
    menu.buttons.push_back(button);
  }
  return fixture::WritePrevMenuFixture(menu);
}

void Project() {
  static fixture::ScratchProject project;
  static const bool menu_written = [] {
    project.AddFile("menu.pmn", MenuFile());
    return true;
  }();
  (void)menu_written;
}

void PressKey(TVornBaseList& scene, int code) {
  scene.SetKeyDown(code, true);
  scene.ProcessInput();
  scene.SetKeyDown(code, false);
  scene.ProcessInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Project();
  fixture::SavedComponent menu;
  menu.kind = LT_PREVMENU;
  menu.name = "pm";
  menu.control.width = 120;
  menu.control.height = 40;
  menu.control.handle_key = 1;
  fuzz::RunSavedComponent(menu, {data + 1, data + size}, kVersions[data[0] % kVersions.size()], 160, 60,
                          [](TVornBaseList& scene) {
                            auto* loaded = dynamic_cast<TVornPrevMenu*>(scene.FindControl("pm"));
                            if (loaded == nullptr) return;
                            scene.SetFocusedControl(loaded);
                            for (int i = 0; i < kItems; ++i) PressKey(scene, kKeyRight);
                            PressKey(scene, kKeyEnter);
                          });
  return 0;
}
