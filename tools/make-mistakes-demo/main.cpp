// Builds the projects of the whole-player test of authors' mistakes, one folder per mistake under
// the directory given on the command line: pictures, a sound, a movie, a film and a preview menu
// that the project does not hold, named by a creating command or by a property; a Jump, a Call and a
// timer's event that name pages that do not exist; a command of an unknown code on the start page
// and on a page reached by a Jump or a Call; a page reached by a Jump that is cut short; a loop
// that names a missing page every frame; files the story uses later or more than once: a
// transition's mask picture (missing, and damaged) in two flips, a damaged MIDI song played twice,
// and a picture that a film's particle track loads while the film plays; a film whose box names a
// transition track as its parent. Each mistake stands on a line of its own, so the log can be
// checked for the page and line that caused it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/motion_fixture.h"
#include "fixture/page_writer.h"
#include "fixture/prevmenu_writer.h"
#include "fixture/project_writer.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::fixture::PageCommand;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr int kPageVersion = 110;
constexpr std::uint8_t kImgNew = 9;
constexpr std::uint8_t kFlip = 13;
constexpr std::uint8_t kMovie = 12;
constexpr std::uint8_t kCinema = 23;
constexpr std::uint8_t kSound = 42;
constexpr std::uint8_t kPrevMenuNew = 56;
// No command has this code.
constexpr std::uint8_t kUnknownCode = 99;

constexpr int kName = 0;
constexpr int kSource = 2;
constexpr int kDelay = 26;
constexpr int kOnNotify = 33;

// A fade through a mask picture, as long as this.
constexpr int kMaskFadeKind = 19;
constexpr int kMaskFadeMs = 100;

// The line of the idle loop every start page ends in: it ends each frame and goes round again.
constexpr std::int32_t kIdleLine = 90;

void EndInIdleLoop(PageWriter& page, std::int32_t commands_before) {
  page.Add(flow::Label("idle", 0, kIdleLine))
      .Add(flow::Calc("", 0, kIdleLine + 1).Header(0, 0, 0, kIdleLine + 1))
      .Add(flow::Jump("start.vsb", commands_before, "1", 0, kIdleLine + 2));
}

PageCommand Unknown(std::int32_t line) {
  PageCommand command(kUnknownCode);
  command.Header(0, 0, 1, line);
  return command;
}

// Flips to the hidden layer through the mask: kind, duration, direction, carry mode, no carried
// names, then clear-old, the two parameters, the mask picture and the event block.
PageCommand MaskFlip(const std::string& mask, std::int32_t line) {
  PageCommand command(kFlip);
  command.Header(0, 0, 1, line);
  command.Expr(std::to_string(kMaskFadeKind)).Expr(std::to_string(kMaskFadeMs)).Expr("").Expr("").Int(0);
  command.Expr("").Expr("").Expr("").Expr("\"" + mask + "\"").Expr("");
  return command;
}

void WriteBytes(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(std::filesystem::path(dir) / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + name + " in " + dir);
}

// A film of one particle track, from its first tick on, whose particles are the given picture.
std::vector<std::uint8_t> SnowFilm(const std::string& picture) {
  constexpr std::uint8_t kParticleTrack = 6;
  vorn::fixture::MotionFixtureParticlePart snow;
  snow.source = picture;
  snow.motion = 1;
  snow.rect.fromWidth = snow.rect.toWidth = 100;
  snow.rect.fromHeight = snow.rect.toHeight = 100;
  vorn::fixture::MotionFixtureTrack track;
  track.type = kParticleTrack;
  track.length = 600;
  track.ownPart = vorn::fixture::ParticleTrackPart(snow);
  vorn::fixture::MotionFixture film;
  film.width = 100;
  film.height = 100;
  film.tracks = {track};
  return vorn::fixture::WriteMotionFixture(film);
}

// A transition of 2 ticks, then a box of 60 ticks that names it as the track it follows.
std::vector<std::uint8_t> BoxAfterTransitionFilm() {
  constexpr std::uint8_t kWipeTrack = 3;
  constexpr std::uint8_t kBoxTrack = 2;
  constexpr int kVersion = 108;
  vorn::fixture::MotionFixtureTrack wipe;
  wipe.type = kWipeTrack;
  wipe.length = 2;
  wipe.ownPart = vorn::fixture::WipeTrackPart({0, "", 0, 0, 0}, kVersion);
  vorn::fixture::MotionFixtureBoxPart part;
  part.toX = part.toY = 10;
  part.fromWidth = part.fromHeight = 20;
  part.toWidth = part.toHeight = 30;
  part.fromColor = 0xFF0000;
  part.toColor = 0x00FF00;
  vorn::fixture::MotionFixtureTrack box;
  box.type = kBoxTrack;
  box.parent = 0;
  box.length = 60;
  box.ownPart = vorn::fixture::BoxTrackPart(part, kVersion);
  vorn::fixture::MotionFixture film;
  film.width = 64;
  film.height = 48;
  film.color = 0;
  film.tracks = {wipe, box};
  return vorn::fixture::WriteMotionFixture(film);
}

void WriteProject(const std::string& dir, const std::function<void(PageWriter&, const std::string&)>& pages) {
  std::filesystem::create_directories(dir);
  ProjectWriter project(kPageVersion);
  project.title = "Vorn mistakes";
  project.screen_width = 320;
  project.screen_height = 240;
  project.start_page = "start.vsb";
  project.WriteTo(dir);
  PageWriter start(kPageVersion);
  pages(start, dir);
  start.WriteTo(dir, "start.vsb");
}

// A start page of the commands given, then the idle loop.
void WriteStart(const std::string& dir, const std::function<std::vector<PageCommand>(PageWriter&)>& commands) {
  WriteProject(dir, [&commands](PageWriter& start, const std::string&) {
    std::vector<PageCommand> list = commands(start);
    const auto count = static_cast<std::int32_t>(list.size());
    for (PageCommand& command : list) start.Add(std::move(command));
    EndInIdleLoop(start, count);
  });
}

void WriteAll(const std::string& root) {
  WriteStart(root + "/picture-command", [](PageWriter& page) {
    return std::vector<PageCommand>{flow::Calc("n = 1", 0, 1),
                                    scene::Create(page, kImgNew, {{kName, "\"pic\""}, {kSource, "\"missing.pel\""}}, 4)};
  });
  WriteStart(root + "/picture-property", [](PageWriter& page) {
    return std::vector<PageCommand>{scene::Create(page, kImgNew, {{kName, "\"pic\""}}, 3),
                                    scene::SetProperty("\"pic\"", kSource, "\"gone.pel\"", 6)};
  });
  WriteStart(root + "/sound", [](PageWriter& page) {
    return std::vector<PageCommand>{scene::Create(page, kSound, {{kName, "\"music\""}, {kSource, "\"missing.ogg\""}}, 4)};
  });
  WriteStart(root + "/movie", [](PageWriter& page) {
    return std::vector<PageCommand>{scene::Create(page, kMovie, {{kName, "\"clip\""}, {kSource, "\"missing.mpg\""}}, 4)};
  });
  WriteStart(root + "/film", [](PageWriter& page) {
    return std::vector<PageCommand>{scene::Create(page, kCinema, {{kName, "\"film\""}, {kSource, "\"missing.vmn\""}}, 4)};
  });
  WriteStart(root + "/preview-menu", [](PageWriter& page) {
    return std::vector<PageCommand>{
        scene::Create(page, kPrevMenuNew, {{kName, "\"menu\""}, {kSource, "\"missing.vpm\""}}, 4)};
  });
  WriteStart(root + "/jump", [](PageWriter&) {
    return std::vector<PageCommand>{flow::Calc("n = 1", 0, 2), flow::Jump("nowhere.vsb", 0, "1", 0, 6)};
  });
  WriteStart(root + "/call", [](PageWriter&) {
    return std::vector<PageCommand>{flow::Call("absent.vsb", 0, "", {}, "1", 0, 7)};
  });
  // The timer posts its event every 50 ms: the missing handler is told once all the same.
  WriteStart(root + "/handler", [](PageWriter& page) {
    return std::vector<PageCommand>{
        scene::Create(page, scene::kTimerNew, {{kName, "\"tick\""}, {kDelay, "50"}, {kOnNotify, "\"handler.vsb:go\""}}, 3)};
  });
  WriteStart(root + "/bad-start", [](PageWriter&) {
    return std::vector<PageCommand>{flow::Calc("n = 1", 0, 1), Unknown(7)};
  });
  WriteProject(root + "/bad-jumped", [](PageWriter& start, const std::string& dir) {
    start.Add(flow::Jump("bad.vsb", 0, "1", 0, 2));
    EndInIdleLoop(start, 1);
    PageWriter bad(kPageVersion);
    bad.Add(flow::Calc("n = 1", 0, 1)).Add(Unknown(9));
    bad.WriteTo(dir, "bad.vsb");
  });
  // Two flips through the same mask picture: it is told once, at the first.
  WriteStart(root + "/mask-missing", [](PageWriter&) {
    return std::vector<PageCommand>{MaskFlip("ramp.pel", 4), MaskFlip("ramp.pel", 6)};
  });
  WriteProject(root + "/mask-damaged", [](PageWriter& start, const std::string& dir) {
    start.Add(MaskFlip("ramp.pel", 4)).Add(MaskFlip("ramp.pel", 6));
    EndInIdleLoop(start, 2);
    WriteBytes(dir, "ramp.pel", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  });
  // Two sounds play the same damaged song: it is told once, at the first.
  WriteProject(root + "/midi", [](PageWriter& start, const std::string& dir) {
    start.Add(scene::Create(start, kSound, {{kName, "\"one\""}, {kSource, "\"broken.mid\""}}, 4))
        .Add(scene::Create(start, kSound, {{kName, "\"two\""}, {kSource, "\"broken.mid\""}}, 6));
    EndInIdleLoop(start, 2);
    WriteBytes(dir, "broken.mid", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'M', 'I', 'D', 'I'});
  });
  // The film loads its particles' picture only as it plays, frames after its command has run.
  WriteProject(root + "/film-picture", [](PageWriter& start, const std::string& dir) {
    start.Add(scene::Create(start, kCinema, {{kName, "\"snow\""}, {kSource, "\"snow.vmn\""}}, 4));
    EndInIdleLoop(start, 1);
    WriteBytes(dir, "snow.vmn", SnowFilm("flake.pel"));
  });
  // The film is read at its command, which the next command follows in the same frame; it plays
  // on in the frames after.
  WriteProject(root + "/film-loop", [](PageWriter& start, const std::string& dir) {
    start.Add(scene::Create(start, kCinema, {{kName, "\"loop\""}, {kSource, "\"loop.vmn\""}}, 4))
        .Add(scene::Create(start, kImgNew, {{kName, "\"after\""}, {kSource, "\"after.pel\""}}, 6));
    EndInIdleLoop(start, 2);
    WriteBytes(dir, "loop.vmn", BoxAfterTransitionFilm());
  });
  // A preview menu whose item shows a film whose particles' picture the project does not hold, and
  // on hover a picture it does not hold: both are read when the menu is made, not first when the
  // pointer comes, and named as the menu names them.
  WriteProject(root + "/menu-pictures", [](PageWriter& start, const std::string& dir) {
    start.Add(scene::Create(start, kPrevMenuNew, {{kName, "\"menu\""}, {kSource, "\"menu.vpm\""}}, 4));
    EndInIdleLoop(start, 1);
    vorn::fixture::PrevMenuButton button;
    button.image = "rest.vmn";
    button.name = "item";
    button.hoverImage = "Hover.pel";
    vorn::fixture::PrevMenuFixture menu;
    menu.width = 100;
    menu.height = 100;
    menu.buttons = {button};
    WriteBytes(dir, "menu.vpm", vorn::fixture::WritePrevMenuFixture(menu));
    WriteBytes(dir, "rest.vmn", SnowFilm("Flake.pel"));
  });
  WriteProject(root + "/bad-called", [](PageWriter& start, const std::string& dir) {
    start.Add(flow::Call("bad.vsb", 0, "", {}, "1", 0, 4));
    EndInIdleLoop(start, 1);
    PageWriter bad(kPageVersion);
    bad.Add(Unknown(3));
    bad.WriteTo(dir, "bad.vsb");
  });
  // The page's last command lost its end.
  WriteProject(root + "/cut-jumped", [](PageWriter& start, const std::string& dir) {
    start.Add(flow::Jump("cut.vsb", 0, "1", 0, 5));
    EndInIdleLoop(start, 1);
    PageWriter cut(kPageVersion);
    cut.Add(flow::Calc("n = 1", 0, 1)).Add(flow::Calc("n = 2", 0, 2));
    std::vector<std::uint8_t> bytes = cut.Bytes();
    bytes.resize(bytes.size() - 3);
    std::ofstream(dir + "/cut.vsb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
  });
  // The Jump to the missing page comes round every frame.
  WriteProject(root + "/loop", [](PageWriter& start, const std::string&) {
    start.Add(flow::Label("again", 0, 1))
        .Add(flow::Calc("", 0, 2).Header(0, 0, 0, 2))
        .Add(flow::Jump("nowhere.vsb", 0, "1", 0, 3))
        .Add(flow::Jump("start.vsb", 0, "1", 0, 4));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-mistakes-demo DIR\n";
    return 2;
  }
  try {
    WriteAll(argv[1]);
  } catch (const std::exception& failure) {
    std::cerr << "make-mistakes-demo: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
