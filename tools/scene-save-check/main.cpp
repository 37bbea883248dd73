// The two halves of the whole-player test of saved scenes, and its check:
//   scene-save-check save DIR     a project whose start page makes boxes (bordered, translucent,
//                                 additive, one that handles keys and so takes the focus), a
//                                 cabinet holding two boxes of the inactive layer, a paused
//                                 timer and, on the inactive layer, a picture whose file is
//                                 damaged and one whose file is sound, then saves the game in
//                                 slot 1
//   scene-save-check reload DIR   the start page instead loads slot 1, and the loaded game then
//                                 saves slot 2; the sound picture's file is now damaged too (a
//                                 game updated between the save and the load)
//   scene-save-check compare DIR  reads both slots from DIR/save.dat with the archive reader and
//                                 exits 0 when their scene records are the same bytes
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "engine/save_data.h"
#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/pel_fixture.h"
#include "fixture/project_writer.h"
#include "foundation/archive.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr int kPageVersion = 110;
// Where a loaded game resumes: the GameSave of the reloading page.
constexpr std::int32_t kResumeIndex = 14;

// A box with every slot the page's boxes share.
struct Box {
  const char* name;
  const char* parent;
  int left, top, width, height;
  const char* colour;
  int border_width;
  const char* border_colour;
  int alpha;
  int handle_key;
};

vorn::fixture::PageCommand BoxNew(PageWriter& page, const Box& box, std::int32_t line) {
  return scene::Create(page, scene::kBoxNew,
                       {{0, std::string("\"") + box.name + "\""},
                        {1, box.parent},
                        {3, std::to_string(box.left)},
                        {4, std::to_string(box.top)},
                        {5, std::to_string(box.width)},
                        {6, std::to_string(box.height)},
                        {8, box.colour},
                        {9, std::to_string(box.border_width)},
                        {10, box.border_colour},
                        {11, std::to_string(box.alpha)},
                        {147, std::to_string(box.handle_key)}},
                       line);
}

// Frames end at a Calc with a false run flag.

// A layered image whose frame count no writer writes.
const std::vector<std::uint8_t> kDamagedPicture = {'P', 'e', 'l', 'k', '1', '0', '6', 0, 1, 2};

// One 8 x 8 frame: the size of the blank frame a picture that cannot be read gives, so that the
// picture's size is the same in both slots once its file is damaged.
std::vector<std::uint8_t> SoundPicture() {
  vorn::fixture::PelFixtureFrame frame;
  frame.width = 8;
  frame.height = 8;
  frame.depth = 24;
  vorn::fixture::PelFixtureLayer layer;
  layer.pixelRows.assign(vorn::fixture::PelFixtureRowBytes(8, 24) * 8, 0x80);
  frame.layers.push_back(layer);
  vorn::fixture::PelFixtureImage image;
  image.frames.push_back(frame);
  return vorn::fixture::WritePelFixture(image);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Paused: the frames' time would otherwise run on in the frame between the load and the second
// save, and the slots would differ by it.
vorn::fixture::PageCommand PictureNew(PageWriter& page, const char* name, const char* source, std::int32_t line) {
  return scene::Create(page, scene::kImagesNew,
                       {{0, std::string("\"") + name + "\""},
                        {1, "\"\x01\""},
                        {2, std::string("\"") + source + "\""},
                        {27, "1"}},
                       line);
}


void WriteSavingProject(const std::string& dir) {
  ProjectWriter project(kPageVersion);
  project.title = "Scene save";
  project.screen_width = 160;
  project.screen_height = 120;
  project.start_page = "start.vsb";
  project.WriteTo(dir);

  PageWriter start(kPageVersion);
  const Box boxes[] = {
      {"bordered", "\"\"", 10, 10, 60, 40, "255", 3, "16777215", 255, 0},
      {"glass", "\"\"", 40, 30, 60, 40, "16711680", 0, "0", 128, 0},
      {"glow", "\"\"", 80, 20, 40, 60, "65280", 0, "0", 384, 0},
      {"keyed", "\"\"", 100, 70, 30, 30, "65535", 1, "0", 255, 1},
      {"c1", "\"\x01\"", 5, 5, 10, 10, "255", 0, "0", 255, 0},
      {"c2", "\"\x01\"", 20, 5, 10, 10, "65280", 0, "0", 255, 0},
  };
  std::int32_t line = 1;
  for (const Box& box : boxes) start.Add(BoxNew(start, box, line++));
  start.Add(scene::SaveCabinet(start, "\"cab\"", {"\"c1\"", "\"c2\""}, line++));
  start.Add(scene::Create(start, scene::kTimerNew,
                          {{0, "\"tick\""}, {26, "500"}, {27, "1"}, {33, "\"start.vsb:never\""}}, line++));
  // A creating command whose picture does not decode must let the script go on to the save.
  WriteFile(dir + "broken.pel", kDamagedPicture);
  WriteFile(dir + "changed.pel", SoundPicture());
  start.Add(PictureNew(start, "broken", "broken.pel", line++));
  start.Add(PictureNew(start, "changed", "changed.pel", line++));
  // Two frames pass, so that the input step has chosen the focus, before the save.
  start.Add(flow::EndFrame(line++));
  start.Add(flow::EndFrame(line++));
  start.Add(scene::GameSave("1", "start.vsb", kResumeIndex, "\"first\"", line++));
  start.Add(flow::EndFrame(line++));
  flow::AddIdleLoop(start, kResumeIndex);
  start.WriteTo(dir, "start.vsb");
}

void WriteReloadingPage(const std::string& dir) {
  WriteFile(dir + "changed.pel", kDamagedPicture);
  PageWriter start(kPageVersion);
  // Waits for the load, which resumes the saved game below.
  start.Add(scene::GameLoad("1", 1)).Add(flow::EndFrame(2));
  start.Add(flow::Label("wait", 0, 3)).Add(flow::EndFrame(4)).Add(flow::Jump("start.vsb", 2, "1", 0, 5));
  for (std::int32_t i = 5; i < kResumeIndex; ++i) start.Add(flow::Comment("the loaded game resumes below", 0, i + 1));
  start.Add(scene::GameSave("2", "start.vsb", kResumeIndex + 2, "\"second\"", kResumeIndex + 1));
  start.Add(flow::EndFrame(kResumeIndex + 2));
  flow::AddIdleLoop(start, kResumeIndex + 2);
  start.WriteTo(dir, "start.vsb");
}

// What the saving page made must be in the saved scene: the focus on the key-handling box, the
// cabinet on layer 0 with its two boxes, the paused timer.
void CheckSavedScene(vorn::TVornBaseList& loaded, std::int32_t slot) {
  const std::string where = "slot " + std::to_string(slot) + ": ";
  const vorn::TVornControl* focused = loaded.GetFocusedControl();
  if (focused == nullptr || focused->GetName() != "keyed") throw std::runtime_error(where + "no focus on keyed");
  const vorn::TVornControl* cabinet = loaded.FindControl("cab");
  if (cabinet == nullptr || cabinet->GetParent() != loaded.GetBase(0) || cabinet->GetChildCount() != 2 ||
      cabinet->GetChild(0)->GetName() != "c1" || cabinet->GetChild(1)->GetName() != "c2") {
    throw std::runtime_error(where + "no cabinet holding c1 and c2 on layer 0");
  }
  for (const char* name : {"broken", "changed"}) {
    const vorn::TVornControl* picture = loaded.FindControl(name);
    if (picture == nullptr || picture->GetParent() != loaded.GetBase(1)) {
      throw std::runtime_error(where + "no picture " + name + " on layer 1");
    }
  }
  const vorn::TVornObject* timer = loaded.FindComponent("tick");
  if (timer == nullptr || !timer->GetPaused() || timer->GetDelay() != 500) {
    throw std::runtime_error(where + "no paused timer");
  }
}

// The scene record of a slot's game entry: after the version, caption, resume page and index, as
// long as the scene reader takes.
std::vector<std::uint8_t> SceneRecordOf(const std::string& save_file, std::int32_t slot) {
  vorn::TVrFileCollection archive;
  archive.Open(save_file);
  vorn::TMemoryStream entry;
  archive.LoadToStream(entry, vorn::GameEntryName(slot));
  entry.SetPosition(0);
  const std::int32_t version = vorn::ReadIntFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadIntFromStream(entry);
  const std::int64_t start = entry.Position();
  // The pictures the record names come from a cache of blank frames: no project is open here.
  vorn::TPelkCollection cache;
  struct TCacheScope {
    vorn::TPelkCollection* previous;
    ~TCacheScope() { vorn::PelkMan = previous; }
  } cache_scope{std::exchange(vorn::PelkMan, &cache)};
  vorn::TVornBaseList reader;
  reader.LoadFromStream(entry, version);
  CheckSavedScene(reader, slot);
  const std::vector<std::uint8_t> bytes = entry.Bytes();
  return {bytes.begin() + start, bytes.begin() + entry.Position()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: scene-save-check save|reload|compare DIR\n";
    return 2;
  }
  const std::string mode = argv[1];
  std::string dir = argv[2];
  if (dir.back() != '/') dir += '/';
  try {
    if (mode == "save") {
      std::filesystem::create_directories(dir);
      WriteSavingProject(dir);
    } else if (mode == "reload") {
      WriteReloadingPage(dir);
    } else if (mode == "compare") {
      const std::vector<std::uint8_t> first = SceneRecordOf(dir + "save.dat", 1);
      const std::vector<std::uint8_t> second = SceneRecordOf(dir + "save.dat", 2);
      std::cout << "slot 1 scene record: " << first.size() << " bytes, slot 2: " << second.size() << " bytes\n";
      if (first != second) {
        std::size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
        std::cerr << "scene-save-check: the scene records differ from byte " << at << ":";
        for (const auto* record : {&first, &second}) {
          std::cerr << "\n ";
          for (std::size_t i = at - std::min<std::size_t>(at, 8); i < at + 8 && i < record->size(); ++i) {
            std::cerr << ' ' << static_cast<int>((*record)[i]);
          }
        }
        std::cerr << "\n";
        return 1;
      }
    } else {
      std::cerr << "scene-save-check: unknown mode " << mode << "\n";
      return 2;
    }
  } catch (const std::exception& failure) {
    std::cerr << "scene-save-check: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
