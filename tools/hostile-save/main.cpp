// A real saved game made hostile, for the whole-player test of damaged saves:
//   hostile-save wave DIR             a project whose start page makes a wave of 100 x 4321 pixels
//                                     and saves the game in slot 1
//   hostile-save reload DIR           the start page instead loads slot 1
//   hostile-save set-int DIR FROM TO  rewrites slot 1 of DIR/save.dat with the one 32-bit value
//                                     FROM of its game entry replaced by TO (fails unless FROM
//                                     occurs exactly once)
//   hostile-save scene DIR FILE       writes slot 1's scene record to FILE as a seed of the scene
//                                     record fuzz target (its first byte picks the version 134);
//                                     the record must load
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "engine/save_data.h"
#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/project_writer.h"
#include "foundation/archive.h"
#include "foundation/replace_file.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr int kPageVersion = 110;
constexpr std::int32_t kResumeIndex = 6;
constexpr std::int32_t kSlot = 1;
// The scene record fuzz target's version table holds 134 at this index.
constexpr std::uint8_t kSceneSeedVersionIndex = 11;

vorn::fixture::PageCommand EndFrame(std::int32_t line) { return flow::Calc("", 0, line).Header(0, 0, 0, line); }

void AddIdleLoop(PageWriter& page, std::int32_t at) {
  page.Add(flow::Label("idle", 0, at)).Add(EndFrame(at + 1)).Add(flow::Jump("start.vsb", at, "1", 0, at + 2));
}

void WriteSavingProject(const std::string& dir) {
  ProjectWriter project(kPageVersion);
  project.title = "Hostile save";
  project.screen_width = 160;
  project.screen_height = 120;
  project.start_page = "start.vsb";
  project.WriteTo(dir);

  PageWriter start(kPageVersion);
  start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::WaveNew),
                          {{0, "\"pond\""}, {1, "\"\""}, {3, "10"}, {4, "20"}, {5, "100"}, {6, "4321"}, {107, "3"}},
                          1));
  start.Add(EndFrame(2));
  start.Add(scene::GameSave(std::to_string(kSlot), "start.vsb", kResumeIndex, "\"pond\"", 3));
  start.Add(EndFrame(4));
  for (std::int32_t i = 4; i < kResumeIndex; ++i) start.Add(flow::Comment("", 0, i + 1));
  AddIdleLoop(start, kResumeIndex);
  start.WriteTo(dir, "start.vsb");
}

void WriteReloadingPage(const std::string& dir) {
  PageWriter start(kPageVersion);
  start.Add(scene::GameLoad(std::to_string(kSlot), 1)).Add(EndFrame(2));
  AddIdleLoop(start, 3);
  start.WriteTo(dir, "start.vsb");
}

std::vector<std::uint8_t> GameEntry(const std::string& save_file) {
  vorn::TVrFileCollection archive;
  archive.Open(save_file);
  vorn::TMemoryStream entry;
  archive.LoadToStream(entry, vorn::GameEntryName(kSlot));
  return entry.Bytes();
}

void SetInt(const std::string& dir, std::int32_t from, std::int32_t to) {
  const std::string save_file = dir + "save.dat";
  std::vector<std::uint8_t> entry = GameEntry(save_file);
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + 4 <= entry.size(); ++at) {
    std::int32_t value = 0;
    std::memcpy(&value, entry.data() + at, 4);
    if (value == from) found.push_back(at);
  }
  if (found.size() != 1) {
    throw std::runtime_error("the value " + std::to_string(from) + " occurs " + std::to_string(found.size()) +
                             " times in the game entry");
  }
  std::memcpy(entry.data() + found[0], &to, 4);
  vorn::TMemoryStream bytes;
  {
    vorn::TVrFileCollection archive;
    archive.Open(save_file);
    for (int i = 0; i < archive.Count(); ++i) {
      vorn::TVrFile& member = archive.GetItem(i);
      if (!member.own_data) member.copy_stored_bytes = true;
    }
    archive.Delete(vorn::GameEntryName(kSlot));
    archive.AddMemoryFile(vorn::GameEntryName(kSlot)).own_data->WriteBuffer(entry.data(), entry.size());
    archive.SaveToStream(bytes);
  }
  vorn::ReplaceFileContent(save_file, bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
}

void WriteSceneSeed(const std::string& dir, const std::string& out_file) {
  vorn::TMemoryStream entry(GameEntry(dir + "save.dat"));
  entry.SetPosition(0);
  if (vorn::ReadIntFromStream(entry) != 134) throw std::runtime_error("the game entry is not of version 134");
  vorn::ReadStrFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadIntFromStream(entry);
  // As long as the scene reader takes.
  const std::int64_t start = entry.Position();
  vorn::TVornBaseList reader;
  reader.LoadFromStream(entry, 134);
  const std::vector<std::uint8_t> bytes = entry.Bytes();
  std::ofstream out(out_file, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(kSceneSeedVersionIndex));
  out.write(reinterpret_cast<const char*>(bytes.data() + start),
            static_cast<std::streamsize>(entry.Position() - start));
  if (!out) throw std::runtime_error("cannot write " + out_file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::cerr << "usage: hostile-save wave|reload DIR | set-int DIR FROM TO | scene DIR FILE\n";
    return 2;
  }
  std::string dir = args[1];
  if (dir.back() != '/') dir += '/';
  try {
    if (args[0] == "wave" && args.size() == 2) {
      std::filesystem::create_directories(dir);
      WriteSavingProject(dir);
    } else if (args[0] == "reload" && args.size() == 2) {
      WriteReloadingPage(dir);
    } else if (args[0] == "set-int" && args.size() == 4) {
      SetInt(dir, std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "scene" && args.size() == 3) {
      WriteSceneSeed(dir, args[2]);
    } else {
      std::cerr << "hostile-save: unknown mode or arguments\n";
      return 2;
    }
  } catch (const std::exception& failure) {
    std::cerr << "hostile-save: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
