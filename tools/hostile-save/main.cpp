// A real saved game made hostile, for the whole-player test of damaged saves:
//   hostile-save wave DIR             a project whose start page makes a wave of 100 x 4321 pixels
//                                     and saves the game in slot 1
//   hostile-save reload DIR           the start page instead loads slot 1
//   hostile-save drill DIR            a project whose start page makes six images of pic.pel,
//                                     doubles a string, saves the game in slot 1 and resets
//   hostile-save drill-reload DIR     its start page instead makes the six images and loads slot 1
//   hostile-save mes DIR COUNT        a project whose start page makes COUNT message windows m0,
//                                     m1, ... with a line of text each, window i of (437 + i) x
//                                     (313 + i) pixels, and saves the game in slot 1
//   hostile-save cinema DIR COUNT     the same with COUNT cinemas c0, c1, ... without a film
//   hostile-save label DIR HEIGHT     a project whose start page makes a label "roll" of 900 lines
//                                     of 60 characters at FONTHEIGHT HEIGHT and LINESPACE 8 (a
//                                     staff roll) and saves the game in slot 1
//   hostile-save set-int DIR FROM TO [COUNT]
//                                     rewrites slot 1 of DIR/save.dat with every 32-bit value FROM
//                                     of its game entry replaced by TO (fails unless FROM occurs
//                                     exactly COUNT times, 1 by default); FROM and TO may be runs
//                                     of values apart by commas, as many in each
//   hostile-save scene DIR FILE       writes slot 1's scene record to FILE as a seed of the scene
//                                     record fuzz target (its first byte picks the version 134);
//                                     the record must load
//   hostile-save sound DIR KIND       a project whose start page makes a sound named "s" as its only
//                                     component, lets it play a few frames and saves the game in
//                                     slot 1; KIND is ogg-loop (a.ogg looping, fading in), midi
//                                     (c.mid playing, rewound on load) or wav-ended (b.wav played
//                                     to its end, muted on load)
//   hostile-save sound-seed DIR KIND FILE
//                                     writes the class bytes of slot 1's sound (its record after
//                                     name, priorities and tag) to FILE as a seed of the sound
//                                     record fuzz target (its first byte picks the version 134);
//                                     laid out as that target does, they must load a sound with
//                                     the source, repeat, volume and balance the page gave
//   hostile-save make DIR KIND COUNT [PROPERTY=VALUE]...
//                                     a project of 640 x 480 whose start page makes COUNT
//                                     components by the creating command KIND (MesNew, Caption,
//                                     FireNew, ...) named x0, x1, ..., each with the properties
//                                     given (FONTHEIGHT=24, TEXT="..."; values are page
//                                     expressions, %XX a byte), and saves the game in slot 1;
//                                     the project has the pictures pic.pel of 640 x 480 and
//                                     blink.pel, the same in two colours, 50 ms each
//   hostile-save set-str DIR FROM TO [REPEAT [COUNT]]
//                                     rewrites slot 1 with every stored string FROM (its length
//                                     before it) replaced by TO REPEAT times (fails unless FROM
//                                     occurs COUNT times, 1 by default); %XX is a byte in both
//   hostile-save set-strs DIR FROM FILE
//                                     the same with each stored string FROM in turn replaced by
//                                     the next line of FILE (fails unless FROM occurs as many
//                                     times as FILE has lines)
//   hostile-save set-bytes DIR FROM TO [COUNT]
//                                     the same for the bytes FROM and TO, in hex
//   hostile-save repeat DIR NAME COUNT
//                                     rewrites slot 1 with the record of the component NAME, the
//                                     only one on the first layer, repeated COUNT times (names and
//                                     all: the repeats compress to a few bytes each)
//   hostile-save loop DIR KIND COUNT [PROPERTY=VALUE]...
//                                     a project like make's whose start page makes the COUNT
//                                     components, left unnamed, in a While loop, then idles
//   hostile-save motions DIR COUNT    a project like loop's whose start page makes COUNT property
//                                     motions of the LEFT of "gone", which no object bears, in a
//                                     While loop, then idles
//   hostile-save cinema-fires DIR CINEMAS FIRES SIZE
//                                     a project whose start page plays the film fires.vmn (a
//                                     background colour, so it plays in each cinema's own scene) of
//                                     FIRES fire tracks of SIZE x SIZE cells in CINEMAS cinemas, then
//                                     idles
//   hostile-save cinema-nest DIR DEPTH
//                                     a project whose start page makes DEPTH boxes n0, n1, ... of
//                                     200 x 150 pixels at (0, 0), each inside the one before, and
//                                     in the deepest (on the layer for 0) the cinema c at (10, 10)
//                                     playing film.vmn: a background colour, so in the cinema's own
//                                     scene, and a yellow box sliding across it; then idles
//   hostile-save nest DIR DEPTH       a project whose start page makes DEPTH boxes n0, n1, ...
//                                     of 40 x 30 pixels, each inside the one before (n0 on the
//                                     layer), and saves the game in slot 1; a load of it plays
//                                     two frames, saves the game in slot 2 and idles
//   hostile-save deepen DIR DEPTH     rewrites slot 1 of a nest project saved with DEPTH 2: n0
//                                     holds a chain of DEPTH nested boxes, each further one the
//                                     saved record of n1, the only child of the one before
//   hostile-save calc DIR EXPR...    a project of 640 x 480 whose start page runs each EXPR (a page
//                                     expression, %XX a byte) as a Calc command, on lines 1, 2, ...,
//                                     then plays a frame, saves the game in slot 1 and idles; an
//                                     EXPR "var TYPE NAME" or "status TYPE NAME" (TYPE int or str)
//                                     declares a game or a status variable there instead (one the
//                                     status holds keeps its value), and an EXPR "load" loads the
//                                     game of slot 1 there (saved by a page of as many EXPRs, it
//                                     resumes in the idle loop)
//   hostile-save spin DIR            a project whose start page adds 1 to the status integer n,
//                                     saves the game in slot 1, then adds 1 to the status integer
//                                     i for ever without waiting (a Calc and a Jump back)
//   hostile-save font DIR HOW SIZE [BORDER]
//                                     a project showing 田 at font size SIZE and border BORDER, HOW
//                                     text, piled, piled-script, script or film
//                                     (fixture/font_ceiling_project.h)
//   hostile-save script DIR FILE     a project like make's whose pages are written from FILE, one
//                                     command a line (%XX a byte, %20 a space): "calc EXPR", "var
//                                     TYPE NAME", "status TYPE NAME", "new KIND PROPERTY=VALUE...",
//                                     "while COND" ... "end", "if COND" ... ["else" ...] "fi" (the
//                                     commands between indented), "jump INDEX COND", "call PAGE
//                                     INDEX ARG...", "exit", "frame", "save SLOT", "load SLOT",
//                                     "reset INDEX", "label NAME", "del EXPR" (ObjDel of the object it names), "vardel NAME", "set OBJECT PROPERTY
//                                     EXPR", "raw COMMAND FIELD..." (e:EXPR, s:TEXT, i:INT, b:BYTE, the
//                                     record as stored), and "page NAME [TYPE]" to start
//                                     another page (returning a value of TYPE); the start page then plays two frames, saves the game in
//                                     slot 1 and idles
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "engine/save_data.h"
#include "engine/script_files.h"
#include "fixture/component_page_commands.h"
#include "fixture/demo_sounds.h"
#include "fixture/flow_page_commands.h"
#include "fixture/font_ceiling_project.h"
#include "fixture/motion_fixture.h"
#include "fixture/page_writer.h"
#include "fixture/demo_pictures.h"
#include "fixture/project_writer.h"
#include "fixture/scene_record_writer.h"
#include "foundation/archive.h"
#include "foundation/replace_file.h"
#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary.h"
#include "foundation/vocabulary_codes.h"
#include "motion/motion_components.h"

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
// So does the sound record fuzz target's.
constexpr std::uint8_t kSoundSeedVersionIndex = 0;
constexpr std::int32_t kSaveVersion = 134;
// The size of the first component the sized projects make.
constexpr std::int32_t kFirstWidth = 437;
constexpr std::int32_t kFirstHeight = 313;
constexpr int kRollLines = 900;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr vorn::fixture::demo::Rgb kPictureColor{0xC0, 0x40, 0x20};
constexpr vorn::fixture::demo::Rgb kBlinkColor{0x20, 0x40, 0xC0};
constexpr int kBlinkMs = 50;
constexpr std::size_t kRollColumns = 60;

// Property indexes of the sound.
constexpr int kName = 0;
constexpr int kSource = 2;
constexpr int kDelay = 26;
constexpr int kVolume = 28;
constexpr int kRepeat = 29;
constexpr int kBalance = 30;
constexpr int kOnPlayEnd = 43;
constexpr int kRewindOnLoad = 139;
constexpr int kMuteOnLoad = 158;

// A sound the start page makes, and what a load of its saved record must give back.
struct SoundKind {
  const char* name;
  const char* source;
  std::map<int, std::string> slots;
  int frames_before_save;
  bool repeat;
  std::int32_t loaded_volume;
  std::int32_t balance;
};

// The file names are those the sound record fuzz target's project has.
const SoundKind kSoundKinds[] = {
    // Still fading in over 3 s when saved.
    {"ogg-loop", "a.ogg",
     {{kSource, "\"a.ogg\""}, {kDelay, "3000"}, {kVolume, "800"}, {kRepeat, "1"}, {kBalance, "-2500"}},
     6, true, 800, -2500},
    // Longer than a one-shot sound that comes back stopped.
    {"midi", "c.mid",
     {{kSource, "\"c.mid\""}, {kVolume, "600"}, {kRepeat, "0"}, {kBalance, "0"}, {kOnPlayEnd, "\"tune-end\""},
      {kRewindOnLoad, "1"}},
     6, false, 600, 0},
    // 100 ms long, over by the save.
    {"wav-ended", "b.wav",
     {{kSource, "\"b.wav\""}, {kVolume, "1000"}, {kRepeat, "0"}, {kBalance, "3000"}, {kMuteOnLoad, "1"}},
     20, false, 0, 3000},
};

const SoundKind& FindSoundKind(const std::string& name) {
  for (const SoundKind& kind : kSoundKinds) {
    if (name == kind.name) return kind;
  }
  throw std::runtime_error("no sound kind " + name);
}



void WriteProject(const std::string& dir) {
  ProjectWriter project(kPageVersion);
  project.title = "Hostile save";
  project.screen_width = 160;
  project.screen_height = 120;
  project.start_page = "start.vsb";
  project.WriteTo(dir);
}

// The start page: its first `made` commands (given), `frames` frames, a save in slot 1 and the idle
// loop, where a load resumes; the loop lies after the save, so a run saves once.
void WriteSavingPage(const std::string& dir, PageWriter& start, std::int32_t made, int frames,
                     std::string_view caption) {
  const std::int32_t save_index = made + frames;
  const std::int32_t resume_index = std::max(kResumeIndex, save_index + 2);
  for (std::int32_t i = made; i < save_index; ++i) start.Add(flow::EndFrame(i + 1));
  start.Add(scene::GameSave(std::to_string(kSlot), "start.vsb", resume_index, caption, save_index + 1));
  start.Add(flow::EndFrame(save_index + 2));
  for (std::int32_t i = save_index + 2; i < resume_index; ++i) start.Add(flow::Comment("", 0, i + 1));
  flow::AddIdleLoop(start, resume_index);
  start.WriteTo(dir, "start.vsb");
}

void WriteSavingProject(const std::string& dir) {
  WriteProject(dir);
  PageWriter start(kPageVersion);
  start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::WaveNew),
                          {{0, "\"pond\""}, {1, "\"\""}, {3, "10"}, {4, "20"}, {5, "100"}, {6, "4321"}, {107, "3"}},
                          1));
  WriteSavingPage(dir, start, 1, 1, "\"pond\"");
}

// COUNT components of one kind, the first of kFirstWidth x kFirstHeight pixels and each further one
// a pixel larger both ways (so that every size occurs once in the save); message windows get a
// line of text each.
void WriteSizedProject(const std::string& dir, vorn::TCommandCode code, const std::string& prefix, int count) {
  WriteProject(dir);
  PageWriter start(kPageVersion);
  for (int i = 0; i < count; ++i) {
    std::map<int, std::string> slots{{vorn::PR_NAME, "\"" + prefix + std::to_string(i) + "\""},
                                     {vorn::PR_WIDTH, std::to_string(kFirstWidth + i)},
                                     {vorn::PR_HEIGHT, std::to_string(kFirstHeight + i)}};
    if (code == vorn::TCommandCode::MesNew) slots[vorn::PR_TEXT] = "\"window " + std::to_string(i) + "\"";
    start.Add(scene::Create(start, static_cast<std::uint8_t>(code), slots, i + 1));
  }
  WriteSavingPage(dir, start, count, 2, "\"sizes\"");
}

// Line i of the roll: its number, then letters, 60 characters in all.
std::string RollText() {
  std::string text;
  for (int i = 0; i < kRollLines; ++i) {
    std::string line = std::to_string(1000 + i) + " ";
    for (int k = 0; line.size() < kRollColumns; ++k) line.push_back(static_cast<char>('A' + (i + k) % 26));
    text += line + "\\n";
  }
  return text;
}

void WriteLabelProject(const std::string& dir, const std::string& font_height) {
  WriteProject(dir);
  PageWriter start(kPageVersion);
  start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::Caption),
                          {{vorn::PR_NAME, "\"roll\""},
                           {vorn::PR_FONTHEIGHT, font_height},
                           {vorn::PR_LINESPACE, "8"},
                           {vorn::PR_FONTCOLOR, "16777215"},
                           {vorn::PR_TEXT, "\"" + RollText() + "\""}},
                          1));
  WriteSavingPage(dir, start, 1, 2, "\"roll\"");
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteSoundProject(const std::string& dir, const SoundKind& kind) {
  WriteProject(dir);
  WriteFile(dir + "a.ogg", vorn::fixture::DemoOggLoop(2000));
  WriteFile(dir + "b.wav", vorn::fixture::DemoWavEffect(100));
  WriteFile(dir + "c.mid", vorn::fixture::DemoMidiTune(4));
  std::map<int, std::string> slots = kind.slots;
  slots[kName] = "\"s\"";
  PageWriter start(kPageVersion);
  start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::Sound), slots, 1));
  WriteSavingPage(dir, start, 1, kind.frames_before_save, "\"sound\"");
}

void WriteReloadingPage(const std::string& dir) {
  PageWriter start(kPageVersion);
  start.Add(scene::GameLoad(std::to_string(kSlot), 1)).Add(flow::EndFrame(2));
  flow::AddIdleLoop(start, 3);
  start.WriteTo(dir, "start.vsb");
}

std::vector<std::uint8_t> GameEntry(const std::string& save_file) {
  vorn::TVrFileCollection archive;
  archive.Open(save_file);
  vorn::TMemoryStream entry;
  archive.LoadToStream(entry, vorn::GameEntryName(kSlot));
  return entry.Bytes();
}

// "31,7": the values, apart by commas.
std::vector<std::int32_t> Ints(const std::string& text) {
  std::vector<std::int32_t> values;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    values.push_back(std::stoi(text.substr(at, comma - at)));
    at = comma + 1;
  }
  return values;
}

// Rewrites slot 1's game entry with every run of the bytes `from` replaced by `to` (which must
// occur `count` times).
// The n-th occurrence of `from` becomes the n-th of `tos` (taken round again when they run out).
void ReplaceEachInGameEntry(const std::string& dir, const std::vector<std::uint8_t>& from,
                            const std::vector<std::vector<std::uint8_t>>& tos, std::size_t count,
                            const std::string& what) {
  const std::string save_file = dir + "save.dat";
  const std::vector<std::uint8_t> entry = GameEntry(save_file);
  std::vector<std::uint8_t> changed;
  std::size_t found = 0;
  for (std::size_t at = 0; at < entry.size();) {
    if (!from.empty() && at + from.size() <= entry.size() &&
        std::equal(from.begin(), from.end(), entry.begin() + static_cast<std::ptrdiff_t>(at))) {
      const std::vector<std::uint8_t>& to = tos[found % tos.size()];
      changed.insert(changed.end(), to.begin(), to.end());
      at += from.size();
      ++found;
    } else {
      changed.push_back(entry[at++]);
    }
  }
  if (found != count) {
    throw std::runtime_error(what + " occurs " + std::to_string(found) + " times in the game entry");
  }
  vorn::TMemoryStream bytes;
  {
    vorn::TVrFileCollection archive;
    archive.Open(save_file);
    for (int i = 0; i < archive.Count(); ++i) {
      vorn::TVrFile& member = archive.GetItem(i);
      if (!member.own_data) member.copy_stored_bytes = true;
    }
    archive.Delete(vorn::GameEntryName(kSlot));
    archive.AddMemoryFile(vorn::GameEntryName(kSlot)).own_data->WriteBuffer(changed.data(), changed.size());
    archive.SaveToStream(bytes);
  }
  vorn::ReplaceFileContent(save_file, bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
}

void ReplaceInGameEntry(const std::string& dir, const std::vector<std::uint8_t>& from,
                        const std::vector<std::uint8_t>& to, std::size_t count, const std::string& what) {
  ReplaceEachInGameEntry(dir, from, {to}, count, what);
}

std::vector<std::uint8_t> IntBytes(const std::vector<std::int32_t>& values) {
  std::vector<std::uint8_t> bytes(4 * values.size());
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

void SetInt(const std::string& dir, const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to,
            std::size_t count) {
  if (from.size() != to.size()) throw std::runtime_error("set-int: FROM and TO differ in length");
  ReplaceInGameEntry(dir, IntBytes(from), IntBytes(to), count, "the values from " + std::to_string(from[0]));
}

// The argument with each %XX as the byte of that hex value.
std::string Unpercent(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

std::vector<std::uint8_t> StoredString(const std::string& text) {
  vorn::TMemoryStream stream;
  vorn::WriteStrToStream(stream, text);
  return stream.Bytes();
}

// Each stored string FROM in turn becomes the next line of the file.
void SetStrs(const std::string& dir, const std::string& from, const std::string& lines_file) {
  std::ifstream lines(lines_file);
  std::vector<std::vector<std::uint8_t>> tos;
  for (std::string line; std::getline(lines, line);) tos.push_back(StoredString(Unpercent(line)));
  if (tos.empty()) throw std::runtime_error(lines_file + " holds no line");
  ReplaceEachInGameEntry(dir, StoredString(from), tos, tos.size(), "the string " + from);
}

void SetStr(const std::string& dir, const std::string& from, const std::string& to, std::size_t repeat,
            std::size_t count) {
  std::string repeated;
  repeated.reserve(to.size() * repeat);
  for (std::size_t i = 0; i < repeat; ++i) repeated += to;
  ReplaceInGameEntry(dir, StoredString(from), StoredString(repeated), count, "the string " + from);
}

// The first layer's record ends with its child count and children, and the second layer's record
// follows: the only child's record lies between its header (count 1, kind, name) and the second
// layer's name.
void RepeatComponent(const std::string& dir, const std::string& name, std::int32_t count) {
  const std::vector<std::uint8_t> entry = GameEntry(dir + "save.dat");
  const std::vector<std::uint8_t> layer = StoredString(vorn::kLayer1Name);
  const std::vector<std::uint8_t> named = StoredString(name);
  const auto find_all = [&entry](const std::vector<std::uint8_t>& pattern, std::size_t from) {
    std::vector<std::size_t> found;
    for (std::size_t at = from; at + pattern.size() <= entry.size(); ++at) {
      if (std::equal(pattern.begin(), pattern.end(), entry.begin() + static_cast<std::ptrdiff_t>(at))) {
        found.push_back(at);
      }
    }
    return found;
  };
  const std::vector<std::size_t> layers = find_all(layer, 0);
  if (layers.size() != 1) throw std::runtime_error("the second layer's name occurs " + std::to_string(layers.size()) + " times");
  std::vector<std::size_t> headers;
  for (const std::size_t at : find_all(named, 5)) {
    const std::vector<std::uint8_t> one = IntBytes({1});
    if (at < layers[0] && std::equal(one.begin(), one.end(), entry.begin() + static_cast<std::ptrdiff_t>(at - 5))) {
      headers.push_back(at - 1);
    }
  }
  if (headers.size() != 1) {
    throw std::runtime_error("the only child " + name + " of the first layer occurs " + std::to_string(headers.size()) +
                             " times");
  }
  const std::vector<std::uint8_t> record(entry.begin() + static_cast<std::ptrdiff_t>(headers[0]),
                                         entry.begin() + static_cast<std::ptrdiff_t>(layers[0]));
  std::vector<std::uint8_t> from = IntBytes({1});
  from.insert(from.end(), record.begin(), record.end());
  std::vector<std::uint8_t> to = IntBytes({count});
  for (std::int32_t i = 0; i < count; ++i) to.insert(to.end(), record.begin(), record.end());
  ReplaceInGameEntry(dir, from, to, 1, "the record of " + name);
}

std::vector<std::uint8_t> HexBytes(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("set-bytes: an odd number of hex digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// "FONTHEIGHT=24": the property's index and the value's expression.
std::pair<int, std::string> PropertySlot(const std::string& assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) throw std::runtime_error("no PROPERTY=VALUE: " + assignment);
  const std::string name = "PR_" + assignment.substr(0, equals);
  for (int i = 0; i < vorn::vocabulary::kPropertyCount; ++i) {
    if (vorn::vocabulary::kProperties[static_cast<std::size_t>(i)].name == name) {
      return {i, Unpercent(assignment.substr(equals + 1))};
    }
  }
  throw std::runtime_error("no property " + name);
}

std::uint8_t CommandCode(const std::string& name) {
  for (int i = 0; i < vorn::vocabulary::kCommandCount; ++i) {
    if (vorn::vocabulary::kCommands[static_cast<std::size_t>(i)].name == name) return static_cast<std::uint8_t>(i);
  }
  throw std::runtime_error("no command " + name);
}

void WriteMadeProject(const std::string& dir, const std::string& kind, int count,
                      const std::vector<std::string>& assignments) {
  ProjectWriter project(kPageVersion);
  project.title = "Hostile save";
  project.screen_width = 640;
  project.screen_height = 480;
  project.start_page = "start.vsb";
  project.WriteTo(dir);
  WriteFile(dir + "pic.pel", vorn::fixture::demo::SolidPicture(kPictureWidth, kPictureHeight, kPictureColor));
  WriteFile(dir + "blink.pel", vorn::fixture::demo::BlinkingPicture(kPictureWidth, kPictureHeight,
                                                                   {kPictureColor, kBlinkColor}, kBlinkMs));
  std::map<int, std::string> slots;
  for (const std::string& assignment : assignments) slots.insert(PropertySlot(assignment));
  const std::uint8_t code = CommandCode(kind);
  PageWriter start(kPageVersion);
  for (int i = 0; i < count; ++i) {
    slots[vorn::PR_NAME] = "\"x" + std::to_string(i) + "\"";
    start.Add(scene::Create(start, code, slots, i + 1));
  }
  WriteSavingPage(dir, start, count, 2, "\"made\"");
}

// The boxes n0, n1, ... each inside the one before, a frame, the save and the idle loop. A load
// resumes on after.vsb, which plays two frames, saves the game again in slot 2 and idles.
void WriteNestProject(const std::string& dir, int depth) {
  WriteProject(dir);
  PageWriter start(kPageVersion);
  for (int i = 0; i < depth; ++i) {
    start.Add(scene::Create(start, scene::kBoxNew,
                            {{vorn::PR_NAME, "\"n" + std::to_string(i) + "\""},
                             {vorn::PR_PARENT, i == 0 ? "\"\"" : "\"n" + std::to_string(i - 1) + "\""},
                             {vorn::PR_LEFT, "1"},
                             {vorn::PR_TOP, "1"},
                             {vorn::PR_WIDTH, "40"},
                             {vorn::PR_HEIGHT, "30"},
                             {vorn::PR_COLOR, std::to_string(0x102030 + i)}},
                            i + 1));
  }
  start.Add(flow::EndFrame(depth + 1));
  start.Add(scene::GameSave(std::to_string(kSlot), "after.vsb", 0, "\"nest\"", depth + 2));
  start.Add(flow::EndFrame(depth + 3));
  flow::AddIdleLoop(start, depth + 3);
  start.WriteTo(dir, "start.vsb");
  PageWriter after(kPageVersion);
  after.Add(flow::EndFrame(1)).Add(flow::EndFrame(2));
  after.Add(scene::GameSave(std::to_string(kSlot + 1), "after.vsb", 4, "\"nest again\"", 3));
  after.Add(flow::EndFrame(4));
  after.Add(flow::Label("idle", 0, 5)).Add(flow::EndFrame(6)).Add(flow::Jump("after.vsb", 4, "1", 0, 7));
  after.WriteTo(dir, "after.vsb");
}

void WriteCinemaNestProject(const std::string& dir, int depth) {
  WriteProject(dir);
  constexpr int kFilmVersion = 108;
  constexpr std::uint8_t kBoxTrackType = 2;
  vorn::fixture::MotionFixture film;
  film.width = 80;
  film.height = 60;
  film.color = 0x800000;
  vorn::fixture::MotionFixtureTrack box;
  box.type = kBoxTrackType;
  box.length = 30;
  vorn::fixture::MotionFixtureBoxPart part;
  part.toX = 60;
  part.toY = 40;
  part.fromWidth = part.toWidth = part.fromHeight = part.toHeight = 20;
  part.fromColor = part.toColor = 0x00FFFF;
  box.ownPart = vorn::fixture::BoxTrackPart(part, kFilmVersion);
  film.tracks.push_back(box);
  WriteFile(dir + "film.vmn", vorn::fixture::WriteMotionFixture(film));
  PageWriter start(kPageVersion);
  std::int32_t line = 1;
  start.Add(scene::SetProperty("\"\"", vorn::PR_COLOR, "65280", line++));
  for (int i = 0; i < depth; ++i) {
    start.Add(scene::Create(start, scene::kBoxNew,
                            {{vorn::PR_NAME, "\"n" + std::to_string(i) + "\""},
                             {vorn::PR_PARENT, i == 0 ? "\"\"" : "\"n" + std::to_string(i - 1) + "\""},
                             {vorn::PR_WIDTH, "200"},
                             {vorn::PR_HEIGHT, "150"}},
                            line++));
  }
  start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::Cinema),
                          {{vorn::PR_NAME, "\"c\""},
                           {vorn::PR_PARENT, depth == 0 ? "\"\"" : "\"n" + std::to_string(depth - 1) + "\""},
                           {vorn::PR_LEFT, "10"},
                           {vorn::PR_TOP, "10"},
                           {vorn::PR_SOURCE, "\"film.vmn\""},
                           {vorn::PR_REPEAT, "1"}},
                          line));
  flow::AddIdleLoop(start, line);
  start.WriteTo(dir, "start.vsb");
}

std::vector<std::uint8_t> ControlRecord(const vorn::TVornObject& object) {
  vorn::TMemoryStream stream;
  object.SaveToStream(stream);
  return stream.Bytes();
}

// n0's record as saved (n0 holding n1) replaced by a chain: n0's fields, then `depth` - 1 times
// the child count 1, the box kind and n1's fields, the child count 0, and each box's class fields
// from the deepest out.
void WriteDeepChain(const std::string& dir, int depth) {
  vorn::TMemoryStream entry(GameEntry(dir + "save.dat"));
  entry.SetPosition(0);
  vorn::ReadIntFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadIntFromStream(entry);
  vorn::RegisterMotionComponents();
  vorn::TVornBaseList reader;
  reader.LoadFromStream(entry, kSaveVersion);
  const vorn::TVornObject* outer = reader.FindComponent("n0");
  const vorn::TVornObject* inner = reader.FindComponent("n1");
  if (outer == nullptr || inner == nullptr || outer->GetChildCount() != 1 || inner->GetChildCount() != 0) {
    throw std::runtime_error("slot 1 does not hold n0 with n1 as its only child");
  }
  const std::vector<std::uint8_t> whole = ControlRecord(*outer);
  const std::vector<std::uint8_t> own = ControlRecord(*inner);
  const auto at = std::search(whole.begin(), whole.end(), own.begin(), own.end());
  constexpr std::ptrdiff_t kCountAndKind = 5;
  if (at == whole.end() || at - whole.begin() < kCountAndKind) throw std::runtime_error("n1 is not inside n0's record");
  // n0 and n1 have names of one length and the same class fields: their fields are as long.
  const auto fields = static_cast<std::size_t>(at - whole.begin() - kCountAndKind);
  if (own.size() < fields + 4) throw std::runtime_error("n1's record is shorter than n0's fields");
  // The child count 1 and n1's kind.
  const std::vector<std::uint8_t> link(whole.begin() + static_cast<std::ptrdiff_t>(fields), at);
  std::vector<std::uint8_t> chain(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(fields));
  const std::vector<std::uint8_t> class_fields(own.begin() + static_cast<std::ptrdiff_t>(fields + 4), own.end());
  for (int i = 1; i < depth; ++i) {
    chain.insert(chain.end(), link.begin(), link.end());
    chain.insert(chain.end(), own.begin(), own.begin() + static_cast<std::ptrdiff_t>(fields));
  }
  chain.insert(chain.end(), {0, 0, 0, 0});
  for (int i = 0; i < depth; ++i) chain.insert(chain.end(), class_fields.begin(), class_fields.end());
  reader.ResetScene();
  ReplaceInGameEntry(dir, whole, chain, 1, "n0's record");
}

void WriteMadeProjectFile(const std::string& dir, std::vector<vorn::fixture::ProjectGlobal> globals = {}) {
  ProjectWriter project(kPageVersion);
  project.title = "Hostile save";
  project.screen_width = 640;
  project.screen_height = 480;
  project.start_page = "start.vsb";
  project.globals = std::move(globals);
  project.WriteTo(dir);
}

// Globals: "name=text" declares a string variable holding text.
void WriteCalcProject(const std::string& dir, const std::vector<std::string>& expressions,
                      std::vector<vorn::fixture::ProjectGlobal> globals = {}) {
  WriteMadeProjectFile(dir, std::move(globals));
  PageWriter start(kPageVersion);
  const auto count = static_cast<std::int32_t>(expressions.size());
  struct Declaration {
    std::string_view words;
    std::uint8_t type;
    std::uint8_t scope;
  };
  constexpr Declaration kDeclarations[] = {{"var int ", vorn::PT_INT, 0},
                                           {"var str ", vorn::PT_STR, 0},
                                           {"status int ", vorn::PT_INT, 3},
                                           {"status str ", vorn::PT_STR, 3}};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string expression = Unpercent(expressions[static_cast<std::size_t>(i)]);
    const auto declaration = std::find_if(std::begin(kDeclarations), std::end(kDeclarations),
                                          [&](const Declaration& d) { return expression.starts_with(d.words); });
    if (declaration != std::end(kDeclarations)) {
      start.Add(flow::VarNew(expression.substr(declaration->words.size()), declaration->type, "",
                             declaration->scope, 0, i + 1));
    } else if (expression == "load") {
      start.Add(scene::GameLoad(std::to_string(kSlot), i + 1));
    } else {
      start.Add(flow::Calc(expression, 0, i + 1));
    }
  }
  WriteSavingPage(dir, start, count, 1, "\"calc\"");
}

// Six images of pic.pel, a string s doubled and lengthened, a frame, the save in slot 1 and a
// frame; then a Reset to the idle loop. The reloading page makes the six images again and loads
// slot 1 over them. Both pages have the idle loop at the same index, where a load resumes.
constexpr int kDrillImages = 6;
constexpr std::int32_t kDrillIdleIndex = 12;

void AddDrillImages(PageWriter& start) {
  for (int i = 0; i < kDrillImages; ++i) {
    start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::ImgNew),
                            {{kName, "\"x" + std::to_string(i) + "\""}, {kSource, "\"pic.pel\""}}, i + 1));
  }
}

void WriteDrillProject(const std::string& dir) {
  WriteMadeProjectFile(dir, {vorn::fixture::ProjectGlobal::Str("s", "ab")});
  WriteFile(dir + "pic.pel", vorn::fixture::demo::SolidPicture(kPictureWidth, kPictureHeight, kPictureColor));
  PageWriter start(kPageVersion);
  AddDrillImages(start);
  start.Add(flow::Calc("s = s + s", 0, 7))
      .Add(flow::Calc("s = s + \"c\"", 0, 8))
      .Add(flow::EndFrame(9))
      .Add(scene::GameSave(std::to_string(kSlot), "start.vsb", kDrillIdleIndex, "\"drill\"", 10))
      .Add(flow::EndFrame(11))
      .Add(scene::Reset("start.vsb", kDrillIdleIndex, 12));
  flow::AddIdleLoop(start, kDrillIdleIndex);
  start.WriteTo(dir, "start.vsb");
}

void WriteDrillReloadingPage(const std::string& dir) {
  PageWriter start(kPageVersion);
  AddDrillImages(start);
  start.Add(scene::GameLoad(std::to_string(kSlot), 7)).Add(flow::EndFrame(8));
  for (std::int32_t i = 8; i < kDrillIdleIndex; ++i) start.Add(flow::Comment("", 0, i + 1));
  flow::AddIdleLoop(start, kDrillIdleIndex);
  start.WriteTo(dir, "start.vsb");
}

// The start page counts its starts in the status integer n, saves the game in slot 1 and then adds
// 1 to the status integer i for ever: a Calc and a Jump back, never waiting.
void WriteSpinProject(const std::string& dir) {
  WriteMadeProjectFile(dir, {vorn::fixture::ProjectGlobal::Int("n", 0), vorn::fixture::ProjectGlobal::Int("i", 0)});
  constexpr std::int32_t kSpin = 2;
  PageWriter start(kPageVersion);
  start.Add(flow::Calc("n = n + 1", 0, 1))
      .Add(scene::GameSave(std::to_string(kSlot), "start.vsb", kSpin, "\"spin\"", 2))
      .Add(flow::Label("spin", 0, 3))
      .Add(flow::Calc("i = i + 1", 0, 4))
      .Add(flow::Jump("start.vsb", kSpin, "1", 0, 5));
  start.WriteTo(dir, "start.vsb");
}

// The start page: i counts the components made, one each round of the loop.
void WriteLoopProject(const std::string& dir, const std::string& kind, int count,
                      const std::vector<std::string>& assignments) {
  WriteMadeProjectFile(dir, {vorn::fixture::ProjectGlobal::Int("i", 0)});
  std::map<int, std::string> slots;
  for (const std::string& assignment : assignments) slots.insert(PropertySlot(assignment));
  constexpr std::int32_t kLoop = 1;
  constexpr std::int32_t kAfter = 4;
  PageWriter start(kPageVersion);
  start.Add(flow::WhileInit("i = 0", 0, 1))
      .Add(flow::While("i < " + std::to_string(count), kAfter, 0, 2))
      .Add(scene::Create(start, CommandCode(kind), slots, 3))
      .Add(flow::WhileLoop("i = i + 1", kLoop, 0, 4));
  flow::AddIdleLoop(start, kAfter);
  start.WriteTo(dir, "start.vsb");
}

// A component of KIND, the game saved after it, then COUNT loads of that game, one a frame: the
// status integer n counts them (a load leaves the status as it is).
void WriteReloadLoopProject(const std::string& dir, int count, const std::string& kind,
                            const std::vector<std::string>& assignments) {
  WriteMadeProjectFile(dir);
  std::map<int, std::string> slots;
  for (const std::string& assignment : assignments) slots.insert(PropertySlot(assignment));
  constexpr std::int32_t kAfterSave = 3;
  constexpr std::int32_t kIdle = 7;
  PageWriter start(kPageVersion);
  start.Add(flow::VarNew("n", vorn::PT_INT, "", 3, 0, 1))
      .Add(scene::Create(start, CommandCode(kind), slots, 2))
      .Add(scene::GameSave(std::to_string(kSlot), "start.vsb", kAfterSave, "\"reload\"", 3))
      .Add(flow::EndFrame(4))
      .Add(flow::Calc("n = n + 1", 0, 5))
      .Add(flow::Jump("start.vsb", kIdle, "n > " + std::to_string(count), 0, 6))
      .Add(scene::GameLoad(std::to_string(kSlot), 7));
  flow::AddIdleLoop(start, kIdle);
  start.WriteTo(dir, "start.vsb");
}

// A page's commands from the lines of a script file; the start page ends as WriteSavingPage's.
void WriteScriptProject(const std::string& dir, const std::string& script_file) {
  std::ifstream in(script_file);
  if (!in) throw std::runtime_error("cannot read " + script_file);
  WriteMadeProjectFile(dir);
  WriteFile(dir + "pic.pel", vorn::fixture::demo::SolidPicture(kPictureWidth, kPictureHeight, kPictureColor));
  WriteFile(dir + "blink.pel", vorn::fixture::demo::BlinkingPicture(kPictureWidth, kPictureHeight,
                                                                   {kPictureColor, kBlinkColor}, kBlinkMs));
  struct Page {
    std::string name;
    PageWriter writer{kPageVersion};
    std::int32_t count = 0;
    // The While commands still open: their index, to be patched at "end".
    std::vector<std::pair<std::int32_t, std::string>> open;
    std::vector<vorn::fixture::PageCommand> commands;
    // The indent of the next command: the If blocks it is in.
    std::int32_t depth = 0;
  };
  std::vector<Page> pages(1);
  pages[0].name = "start.vsb";
  struct Declaration {
    std::string_view words;
    std::uint8_t type;
  };
  constexpr Declaration kTypes[] = {{"int", vorn::PT_INT}, {"float", vorn::PT_FLOAT}, {"bool", vorn::PT_BOOL},
                                    {"str", vorn::PT_STR}};
  const auto type_of = [&](const std::string& word) {
    for (const Declaration& d : kTypes) {
      if (d.words == word) return d.type;
    }
    throw std::runtime_error("no type " + word);
  };
  for (std::string text; std::getline(in, text);) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (verb == "page") {
      std::istringstream named(rest);
      std::string name;
      std::string result;
      named >> name >> result;
      pages.emplace_back();
      pages.back().name = name;
      if (!result.empty()) pages.back().writer = PageWriter(kPageVersion, type_of(result));
      continue;
    }
    Page& page = pages.back();
    const std::int32_t line = page.count + 1;
    std::istringstream args(rest);
    std::vector<std::string> fields;
    for (std::string field; args >> field;) fields.push_back(Unpercent(field));
    const auto field = [&](std::size_t i) {
      if (i >= fields.size()) throw std::runtime_error("too few fields: " + text);
      return fields[i];
    };
    if (verb == "calc") {
      page.commands.push_back(flow::Calc(Unpercent(rest), 0, line));
    } else if (verb == "var" || verb == "status") {
      page.commands.push_back(flow::VarNew(field(1), type_of(field(0)), "", verb == "status" ? 3 : 0, 0, line));
    } else if (verb == "new") {
      std::map<int, std::string> slots;
      for (std::size_t i = 1; i < fields.size(); ++i) slots.insert(PropertySlot(fields[i]));
      page.commands.push_back(scene::Create(page.writer, CommandCode(field(0)), slots, line));
    } else if (verb == "while") {
      page.commands.push_back(flow::WhileInit("", 0, line));
      page.open.emplace_back(page.count + 1, Unpercent(rest));
      page.commands.push_back(flow::While("", 0, 0, line + 1));
    } else if (verb == "end") {
      if (page.open.empty()) throw std::runtime_error("end without while");
      const auto [at, condition] = page.open.back();
      page.open.pop_back();
      page.commands[static_cast<std::size_t>(at)] = flow::While(condition, page.count + 1, 0, at + 1);
      page.commands.push_back(flow::WhileLoop("", at, 0, line));
    } else if (verb == "jump") {
      page.commands.push_back(flow::Jump(page.name, std::stoi(field(0)), fields.size() > 1 ? field(1) : "1", 0, line));
    } else if (verb == "call") {
      std::vector<std::string_view> arguments;
      for (std::size_t i = 2; i < fields.size(); ++i) arguments.push_back(fields[i]);
      page.commands.push_back(flow::Call(field(0), std::stoi(field(1)), "", arguments, "1", 0, line));
    } else if (verb == "exit") {
      page.commands.push_back(flow::Exit("1", 0, line));
    } else if (verb == "vardel") {
      page.commands.push_back(flow::VarDel(field(0), 0, line));
    } else if (verb == "set") {
      page.commands.push_back(scene::SetProperty(field(0), PropertySlot(field(1) + "=").first, field(2), line));
    } else if (verb == "raw") {
      // The command of that name, its record fields as written: e:EXPR, s:TEXT, i:INT or b:BYTE.
      vorn::fixture::PageCommand command(CommandCode(field(0)));
      command.Header(0, 0, 1, line);
      for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (f.size() < 2 || f[1] != ':') throw std::runtime_error("no raw field " + f);
        const std::string value = f.substr(2);
        if (f[0] == 'e') {
          command.Expr(value);
        } else if (f[0] == 's') {
          command.Str(value);
        } else if (f[0] == 'i') {
          command.Int(std::stoi(value));
        } else if (f[0] == 'b') {
          command.Byte(static_cast<std::uint8_t>(std::stoi(value)));
        } else {
          throw std::runtime_error("no raw field " + f);
        }
      }
      page.commands.push_back(std::move(command));
    } else if (verb == "del") {
      page.commands.push_back(scene::Delete(Unpercent(rest), line));
    } else if (verb == "frame") {
      page.commands.push_back(flow::EndFrame(line));
    } else if (verb == "save") {
      page.commands.push_back(scene::GameSave(field(0), page.name, page.count + 1, "\"script\"", line));
    } else if (verb == "load") {
      page.commands.push_back(scene::GameLoad(field(0), line));
    } else if (verb == "reset") {
      page.commands.push_back(scene::Reset(page.name, std::stoi(field(0)), line));
    } else if (verb == "label") {
      page.commands.push_back(flow::Label(rest, 0, line));
    } else if (verb == "if") {
      page.commands.push_back(flow::If(Unpercent(rest), 0, line));
      page.commands.back().indent = page.depth++;
    } else if (verb == "else" || verb == "fi") {
      if (page.depth == 0) throw std::runtime_error(verb + " without if");
      --page.depth;
      if (verb == "fi") continue;
      page.commands.push_back(flow::Else(0, line));
      page.commands.back().indent = page.depth++;
    } else {
      throw std::runtime_error("no script command " + verb);
    }
    if (verb != "if" && verb != "else") page.commands.back().indent = page.depth;
    page.count = static_cast<std::int32_t>(page.commands.size());
  }
  for (Page& page : pages) {
    if (!page.open.empty()) throw std::runtime_error("while without end on " + page.name);
    for (vorn::fixture::PageCommand& command : page.commands) page.writer.Add(std::move(command));
    if (&page == &pages[0]) {
      WriteSavingPage(dir, page.writer, page.count, 2, "\"script\"");
    } else {
      page.writer.WriteTo(dir, page.name);
    }
  }
}

void WriteMotionLoopProject(const std::string& dir, int count) {
  WriteMadeProjectFile(dir, {vorn::fixture::ProjectGlobal::Int("i", 0)});
  constexpr std::int32_t kLoop = 1;
  constexpr std::int32_t kAfter = 4;
  // PropMotion: motion name, target name, property, target value, duration, easing, paused.
  vorn::fixture::PageCommand motion(static_cast<std::uint8_t>(vorn::TCommandCode::PropMotion));
  motion.Expr("\"\"").Expr("\"gone\"").Expr(std::to_string(vorn::PR_LEFT)).Expr("100").Expr("1000").Expr("0").Expr("0");
  motion.Header(0, 0, 1, 3);
  PageWriter start(kPageVersion);
  start.Add(flow::WhileInit("i = 0", 0, 1))
      .Add(flow::While("i < " + std::to_string(count), kAfter, 0, 2))
      .Add(motion)
      .Add(flow::WhileLoop("i = i + 1", kLoop, 0, 4));
  flow::AddIdleLoop(start, kAfter);
  start.WriteTo(dir, "start.vsb");
}

void WriteCinemaFiresProject(const std::string& dir, int cinemas, int fires, std::int32_t size) {
  WriteMadeProjectFile(dir);
  vorn::fixture::MotionFixture film;
  film.width = 320;
  film.height = 240;
  film.color = 0x000040;
  for (int i = 0; i < fires; ++i) {
    vorn::fixture::MotionFixtureFirePart part;
    part.rect.fromX = part.rect.toX = 10 * i;
    part.rect.fromWidth = part.rect.toWidth = size;
    part.rect.fromHeight = part.rect.toHeight = size;
    vorn::fixture::MotionFixtureTrack track;
    track.type = 7;
    track.length = 600;
    track.ownPart = vorn::fixture::FireTrackPart(part);
    film.tracks.push_back(track);
  }
  WriteFile(dir + "fires.vmn", vorn::fixture::WriteMotionFixture(film));
  PageWriter start(kPageVersion);
  for (int i = 0; i < cinemas; ++i) {
    start.Add(scene::Create(start, static_cast<std::uint8_t>(vorn::TCommandCode::Cinema),
                            {{vorn::PR_NAME, "\"c" + std::to_string(i) + "\""},
                             {vorn::PR_LEFT, std::to_string(20 * i)},
                             {vorn::PR_SOURCE, "\"fires.vmn\""},
                             {vorn::PR_REPEAT, "1"}},
                            i + 1));
  }
  flow::AddIdleLoop(start, cinemas);
  start.WriteTo(dir, "start.vsb");
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> front, const std::vector<std::uint8_t>& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// Slot 1's scene record, as long as the scene reader takes (which must load it).
std::vector<std::uint8_t> SavedSceneRecord(const std::string& dir) {
  vorn::TMemoryStream entry(GameEntry(dir + "save.dat"));
  entry.SetPosition(0);
  if (vorn::ReadIntFromStream(entry) != kSaveVersion) throw std::runtime_error("the game entry is not of version 134");
  vorn::ReadStrFromStream(entry);
  vorn::ReadStrFromStream(entry);
  vorn::ReadIntFromStream(entry);
  const std::int64_t start = entry.Position();
  // As the player does at its start: cinemas and preview menus live with the films.
  vorn::RegisterMotionComponents();
  vorn::TVornBaseList reader;
  reader.LoadFromStream(entry, kSaveVersion);
  return {entry.Bytes().begin() + start, entry.Bytes().begin() + entry.Position()};
}

void WriteSceneSeed(const std::string& dir, const std::string& out_file) {
  WriteFile(out_file, Concat({kSceneSeedVersionIndex}, SavedSceneRecord(dir)));
}

// The sound record fuzz target's scene around class bytes: an empty scene whose one top-level
// component is a sound named "s" (priorities 0, no tag), no events and no focus.
std::vector<std::uint8_t> SceneAroundSound(const std::vector<std::uint8_t>& class_bytes) {
  std::vector<std::uint8_t> bytes = vorn::fixture::SceneRecordBytes(vorn::fixture::SavedScene{}, kSaveVersion);
  // Without its component count, event count and focus name.
  bytes.resize(bytes.size() - 12);
  vorn::TMemoryStream sound;
  vorn::WriteIntToStream(sound, 1);
  vorn::WriteByteToStream(sound, vorn::LT_SOUND);
  vorn::WriteStrToStream(sound, "s");
  vorn::WriteIntToStream(sound, 0);
  vorn::WriteIntToStream(sound, 0);
  vorn::WriteStrToStream(sound, "");
  sound.WriteBuffer(class_bytes.data(), class_bytes.size());
  vorn::WriteIntToStream(sound, 0);
  vorn::WriteStrToStream(sound, "");
  return Concat(std::move(bytes), sound.Bytes());
}

// The class bytes of the saved sound "s": after the header of the record's one component, up to
// the event count and focus name that end the record (which must be none and empty).
std::vector<std::uint8_t> SavedSoundClassBytes(const std::vector<std::uint8_t>& record) {
  vorn::TMemoryStream header;
  vorn::WriteIntToStream(header, 1);
  vorn::WriteByteToStream(header, vorn::LT_SOUND);
  vorn::WriteStrToStream(header, "s");
  const std::vector<std::uint8_t>& pattern = header.Bytes();
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + pattern.size() <= record.size(); ++at) {
    const auto from = record.begin() + static_cast<std::ptrdiff_t>(at);
    if (std::equal(pattern.begin(), pattern.end(), from)) found.push_back(at);
  }
  if (found.size() != 1) {
    throw std::runtime_error("the header of the sound s occurs " + std::to_string(found.size()) +
                             " times in the scene record");
  }
  vorn::TMemoryStream stream(record);
  stream.SetPosition(static_cast<std::int64_t>(found[0] + pattern.size()));
  vorn::ReadIntFromStream(stream);  // priority
  vorn::ReadIntFromStream(stream);  // sub-priority
  vorn::ReadStrFromStream(stream);  // tag
  const std::size_t start = static_cast<std::size_t>(stream.Position());
  constexpr std::size_t kTrailer = 8;
  if (record.size() < start + kTrailer ||
      !std::all_of(record.end() - kTrailer, record.end(), [](std::uint8_t byte) { return byte == 0; })) {
    throw std::runtime_error("the scene record does not end in no events and no focus");
  }
  return {record.begin() + static_cast<std::ptrdiff_t>(start), record.end() - kTrailer};
}

// Loads the class bytes as the fuzz target lays them out; the sound must come back as the page
// made it.
void CheckSoundLoads(const std::vector<std::uint8_t>& class_bytes, const SoundKind& kind) {
  vorn::TMemoryStream stream(SceneAroundSound(class_bytes));
  vorn::TVornBaseList scene;
  scene.LoadFromStream(stream, kSaveVersion);
  if (stream.Position() != stream.Size()) throw std::runtime_error("the seed's scene ends early");
  const auto* sound = dynamic_cast<const vorn::TVornSound*>(scene.FindComponent("s"));
  if (sound == nullptr || scene.GetObjectCount() != 1) throw std::runtime_error("the seed does not load the sound s");
  if (sound->GetSource() != kind.source || sound->GetRepeat() != kind.repeat ||
      sound->GetVolume() != kind.loaded_volume || sound->GetBalance() != kind.balance) {
    throw std::runtime_error("the seed loads the sound s with source " + sound->GetSource() + ", repeat " +
                             std::to_string(sound->GetRepeat()) + ", volume " + std::to_string(sound->GetVolume()) +
                             ", balance " + std::to_string(sound->GetBalance()));
  }
  scene.ResetScene();
}

void WriteSoundSeed(const std::string& dir, const SoundKind& kind, const std::string& out_file) {
  // The loaded sound finds its file (and, with no sound managers here, opens nothing).
  vorn::TMemoryScriptFiles files;
  files.files[kind.source] = {0};
  vorn::ScopedSeam<vorn::TScriptFiles> files_seam(vorn::SetScriptFiles);
  files_seam.Install(&files);
  const std::vector<std::uint8_t> class_bytes = SavedSoundClassBytes(SavedSceneRecord(dir));
  CheckSoundLoads(class_bytes, kind);
  WriteFile(out_file, Concat({kSoundSeedVersionIndex}, class_bytes));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::cerr << "usage: hostile-save wave|reload|drill|drill-reload DIR | mes|cinema DIR COUNT | label DIR HEIGHT |\n"
                 "       make DIR KIND COUNT [PROPERTY=VALUE]... | set-str DIR FROM TO [REPEAT [COUNT]] |\n"
                 "       set-bytes DIR FROM TO [COUNT] | repeat DIR NAME COUNT | cinema-nest DIR DEPTH |\n"
                 "       loop DIR KIND COUNT [PROPERTY=VALUE]... | reload-loop DIR COUNT KIND [PROPERTY=VALUE]... |\n"
                 "       motions DIR COUNT |\n"
                 "       cinema-fires DIR CINEMAS FIRES SIZE |\n"
                 "       set-int DIR FROM TO [COUNT] | scene DIR FILE | sound DIR KIND | sound-seed DIR KIND FILE |\n"
                 "       font DIR text|piled|piled-script|script|film SIZE [BORDER] |\n"
                 "       nest DIR DEPTH | deepen DIR DEPTH | calc DIR EXPR... | spin DIR |\n"
                 "       calc-vars DIR NAME,... EXPR... | script DIR FILE\n";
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
    } else if (args[0] == "drill" && args.size() == 2) {
      std::filesystem::create_directories(dir);
      WriteDrillProject(dir);
    } else if (args[0] == "drill-reload" && args.size() == 2) {
      WriteDrillReloadingPage(dir);
    } else if (args[0] == "mes" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteSizedProject(dir, vorn::TCommandCode::MesNew, "m", std::stoi(args[2]));
    } else if (args[0] == "cinema" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteSizedProject(dir, vorn::TCommandCode::Cinema, "c", std::stoi(args[2]));
    } else if (args[0] == "label" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteLabelProject(dir, args[2]);
    } else if (args[0] == "set-int" && (args.size() == 4 || args.size() == 5)) {
      SetInt(dir, Ints(args[2]), Ints(args[3]), args.size() == 5 ? std::stoul(args[4]) : 1);
    } else if (args[0] == "make" && args.size() >= 4) {
      std::filesystem::create_directories(dir);
      WriteMadeProject(dir, args[2], std::stoi(args[3]), {args.begin() + 4, args.end()});
    } else if (args[0] == "set-str" && args.size() >= 4 && args.size() <= 6) {
      SetStr(dir, Unpercent(args[2]), Unpercent(args[3]), args.size() >= 5 ? std::stoul(args[4]) : 1,
             args.size() == 6 ? std::stoul(args[5]) : 1);
    } else if (args[0] == "set-strs" && args.size() == 4) {
      SetStrs(dir, Unpercent(args[2]), args[3]);
    } else if (args[0] == "set-bytes" && (args.size() == 4 || args.size() == 5)) {
      ReplaceInGameEntry(dir, HexBytes(args[2]), HexBytes(args[3]), args.size() == 5 ? std::stoul(args[4]) : 1,
                         "the bytes " + args[2]);
    } else if (args[0] == "scene" && args.size() == 3) {
      WriteSceneSeed(dir, args[2]);
    } else if (args[0] == "sound" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteSoundProject(dir, FindSoundKind(args[2]));
    } else if (args[0] == "nest" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteNestProject(dir, std::stoi(args[2]));
    } else if (args[0] == "calc-vars" && args.size() >= 4) {
      std::filesystem::create_directories(dir);
      std::vector<vorn::fixture::ProjectGlobal> globals;
      std::istringstream names(args[2]);
      for (std::string name; std::getline(names, name, ',');) globals.push_back(vorn::fixture::ProjectGlobal::Str(name, ""));
      WriteCalcProject(dir, {args.begin() + 3, args.end()}, std::move(globals));
    } else if (args[0] == "calc" && args.size() >= 3) {
      std::filesystem::create_directories(dir);
      WriteCalcProject(dir, {args.begin() + 2, args.end()});
    } else if (args[0] == "script" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteScriptProject(dir, args[2]);
    } else if (args[0] == "spin" && args.size() == 2) {
      std::filesystem::create_directories(dir);
      WriteSpinProject(dir);
    } else if (args[0] == "deepen" && args.size() == 3) {
      WriteDeepChain(dir, std::stoi(args[2]));
    } else if (args[0] == "font" && (args.size() == 4 || args.size() == 5)) {
      std::filesystem::create_directories(dir);
      vorn::fixture::WriteFontCeilingProject(dir, args[2], std::stoi(args[3]), args.size() == 5 ? std::stoi(args[4]) : 0);
    } else if (args[0] == "repeat" && args.size() == 4) {
      RepeatComponent(dir, Unpercent(args[2]), std::stoi(args[3]));
    } else if (args[0] == "loop" && args.size() >= 4) {
      std::filesystem::create_directories(dir);
      WriteLoopProject(dir, args[2], std::stoi(args[3]), {args.begin() + 4, args.end()});
    } else if (args[0] == "reload-loop" && args.size() >= 4) {
      std::filesystem::create_directories(dir);
      WriteReloadLoopProject(dir, std::stoi(args[2]), args[3], {args.begin() + 4, args.end()});
    } else if (args[0] == "motions" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteMotionLoopProject(dir, std::stoi(args[2]));
    } else if (args[0] == "cinema-fires" && args.size() == 5) {
      std::filesystem::create_directories(dir);
      WriteCinemaFiresProject(dir, std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]));
    } else if (args[0] == "cinema-nest" && args.size() == 3) {
      std::filesystem::create_directories(dir);
      WriteCinemaNestProject(dir, std::stoi(args[2]));
    } else if (args[0] == "sound-seed" && args.size() == 4) {
      WriteSoundSeed(dir, FindSoundKind(args[2]), args[3]);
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
