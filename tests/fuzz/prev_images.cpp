// Any bytes as the picture a preview menu's items and overlays show: byte 0 bit 0 makes it a motion
// film (".vmn"), else a layered image (".pel"); the rest is the file. A menu of two items naming it
// for every picture is loaded, its items hovered, disabled, hidden and selected, played a few frames
// (its item pictures report their ends to the menu) and painted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "fixture/prevmenu_writer.h"
#include "fixture/scratch_project.h"
#include "foundation/errors.h"
#include "motion/vorn_prev_menu.h"

namespace {

using namespace vorn;

constexpr int kItems = 2;
constexpr int kFrames = 6;

std::vector<std::uint8_t> MenuFile(const std::string& picture) {
  fixture::PrevMenuFixture menu;
  menu.width = 80;
  menu.height = 40;
  for (int i = 0; i < kItems; ++i) {
    fixture::PrevMenuButton button;
    button.x = 40 * i;
    button.name = "item" + std::to_string(i);
    for (fixture::PrevMenuString* name :
         {&button.image, &button.hoverImage, &button.leaveImage, &button.selectImage, &button.disabledImage,
          &button.disabledHoverImage, &button.disabledLeaveImage, &button.hoverOverlay, &button.leaveOverlay,
          &button.selectOverlay, &button.disabledHoverOverlay, &button.disabledLeaveOverlay}) {
      *name = picture;
    }
    button.offsetX = 5;
    button.offsetY = 5;
    menu.buttons.push_back(button);
  }
  return fixture::WritePrevMenuFixture(menu);
}

// The project whose files the menu reads; each picture gets a fresh name, so that no copy of an
// earlier one is read.
class MenuFiles {
 public:
  // The name of a new menu showing the picture.
  std::string Add(const std::vector<std::uint8_t>& picture, bool film) {
    project_.RemoveFile(picture_);
    project_.RemoveFile(menu_);
    ++count_;
    picture_ = "pict" + std::to_string(count_) + (film ? ".vmn" : ".pel");
    menu_ = "menu" + std::to_string(count_) + ".pmn";
    project_.AddFile(picture_, picture);
    project_.AddFile(menu_, MenuFile(picture_));
    return menu_;
  }

 private:
  fixture::ScratchProject project_;
  std::string picture_ = "none.pel";
  std::string menu_ = "none.pmn";
  int count_ = 0;
};

void RunFrames(TVornBaseList& scene) {
  for (int frame = 0; frame < kFrames; ++frame) {
    scene.Tick();
    scene.Paint();
    scene.FreePendingDeletes();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static MenuFiles files;
  const std::string menu_name = files.Add(std::vector<std::uint8_t>(data + 1, data + size), (data[0] & 1) != 0);
  TPelkCollection cache;
  TPelkCollection* previous_cache = PelkMan;
  PelkMan = &cache;
  {
    TVornBaseList scene;
    scene.SetWidth(96);
    scene.SetHeight(48);
    auto* menu = CreateObject<TVornPrevMenu>(scene);
    menu->SetName("pm");
    menu->SetParent(scene.GetBase(0));
    try {
      menu->SetSource(menu_name);
      menu->SetHover(0);
      RunFrames(scene);
      menu->SetItemEnabled(0, false);
      menu->SetHover(1);
      menu->SetItemVisible(0, false);
      menu->Select();
      RunFrames(scene);
      menu->SetItemVisible(0, true);
      menu->SetItemEnabled(0, true);
      menu->SetHover(-1);
      RunFrames(scene);
    } catch (const Exception&) {
      // A picture that cannot be decoded: the error the player reports.
    }
    scene.ResetScene();
  }
  PelkMan = previous_cache;
  return 0;
}
