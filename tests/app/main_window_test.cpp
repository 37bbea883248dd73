/*
 * Runs the whole player and its main form on a headless platform and checks them from start to
 * close: the order of start and shutdown steps, how a failed start is shown and ends the run with
 * 1, where archives are mounted from, how the window is sized and centred, and how the quit button
 * asks before closing. Most tests either call RunPlayer with an after-idle hook that posts a close
 * once FrameCount reaches 2, or build a HeadlessForm and call FormCreate on it directly. A
 * Recording collects the named steps that were traced, and Recording::Only narrows that trace to a
 * list so its order can be compared. LogRecorder collects the log lines, and the scripted message
 * boxes keep every box shown. Globals such as FrameCount, StopFlag, the system-function dispatcher
 * and the trace callback are shared with the player, and the tests read them between steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/form_view.h"
#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "app/player.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/param_var.h"
#include "engine/script_host.h"
#include "engine/sys_func_man.h"
#include "fixture/archive_fixture.h"
#include "fixture/flow_page_commands.h"
#include "text/font_pixel.h"
#include "foundation/system_texts.h"
#include "platform/face_colors.h"
#include "platform/font_catalog.h"
#include "platform/message_box.h"
#include "player_harness.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

using testing::HeadlessForm;
using testing::WriteProject;
using testing::Recording;
using testing::TempDir;

// The start steps in the order they must appear in the trace. Other trace lines may come between
// them, since only these names are compared.
const std::vector<std::string> kStartSteps = {"FormCreate",         "TBasePanel.Create", "VornInitialize", "TProject.Create",
                                              "DXSound.Initialize", "MediaInit",         "VornInitColor"};
// The shutdown steps in their required order. Freeing Project, SysFuncMan and ParamMan before
// VornFinalize is what the alive check in the first test depends on.
const std::vector<std::string> kShutdownSteps = {"Project.Free", "SysFuncMan.Free", "ParamMan.Free",  "VornFinalize",
                                                 "Bases.Free",   "SelRectDIB.Free", "TransBGDIB.Free", "ClipMan.Free",
                                                 "MediaFinal"};
// Frees that happen only when a project was made. A failed engine start must trace none of them,
// while a stop at start traces all of them.
const std::vector<std::string> kFreeCalls = {"ScreenMan.Free", "VideoMan.Free", "WaveMan.Free", "WmpMan.Free",
                                             "OggMan.Free",    "CddaMan.Free",  "MidiMan.Free", "vornFinal"};

// The two ways a running player is made to close: the window's close event, or the quit button
// answered with Yes.
enum class CloseBy { kCloseBox, kQuitYes };

// File names of the mounted archives, in mount order. Index 0 is expected to be an entry with an
// empty name, and every real archive follows it.
std::vector<std::string> Mounted(const TVrFileManager& files) {
  std::vector<std::string> names;
  for (int i = 0; i < files.ArchiveCount(); ++i) names.push_back(files.GetArchive(i).FileName());
  return names;
}

// Runs a whole player that closes after its second frame, the close box or the quit button.
Recording* RunAndClose(Recording& recording, const std::string& exe_dir, CloseBy how, std::string* deleted_file) {
  // A fresh headless platform whose executable sits in exe_dir, so the player looks for its
  // project there.
  platform::HeadlessPlatform headless;
  headless.executable.set_path(exe_dir + "vornplayer");
  // Ensures the close is posted only once, even though the idle hook keeps running until the loop
  // ends.
  bool closing = false;
  headless.application.set_after_idle([&](platform::Window&) {
    if (FrameCount < 2 || closing) return;
    closing = true;
    // The file is registered for deletion only after two frames, just before the close, so only
    // the shutdown path can remove it.
    if (deleted_file != nullptr && DeleteAtExit != nullptr) DeleteAtExit->Add(*deleted_file);
    if (how == CloseBy::kCloseBox) {
      headless.application.Post(platform::Event{.type = platform::EventType::kClose});
    } else {
      // The Yes answer is queued before the click, so the quit question that the click raises
      // finds its answer waiting.
      headless.boxes.Script(platform::MessageAnswer::kYes);
      headless.application.Post(platform::Event{.type = platform::EventType::kMouseDown, .x = 10, .y = 10});
      headless.application.Post(platform::Event{.type = platform::EventType::kMouseUp, .x = 10, .y = 10});
    }
  });
  platform::Platform services = headless.services();
  // With no arguments the player runs on exe_dir. Exit code 0 means a game ran and closed
  // normally.
  EXPECT_EQ(RunPlayer(services, {}, PlayerOptions{3}), 0);
  EXPECT_TRUE(closing);
  // Any box shown with no scripted answer would be counted here. The count must be 0.
  EXPECT_EQ(headless.boxes.unscripted(), 0);
  return &recording;
}

// What of the engine is still in place: the system functions and the variable collection.
std::string LiveEngineParts() {
  // Setting the dispatcher returns the one it replaces, so swapping null in and then back reads
  // the current dispatcher without losing it.
  TSysFuncDispatcher* dispatcher = SetSysFuncDispatcher(nullptr);
  SetSysFuncDispatcher(dispatcher);
  std::string parts;
  if (dynamic_cast<TSysFuncMan*>(dispatcher) != nullptr) parts += "functions ";
  // The variables count as present only while the reference resolver is still a TParamCollection.
  if (dynamic_cast<TParamCollection*>(CurrentReferenceResolver()) != nullptr) parts += "variables";
  return parts;
}

// Both close paths must give the same trace, the same teardown and the same deletion of the
// registered file.
TEST(MainWindow, StartAndShutdownOrderForCloseBoxAndQuitButton) {
  for (CloseBy how : {CloseBy::kCloseBox, CloseBy::kQuitYes}) {
    TempDir dir("order");
    // A real file written before the run. It is registered for deletion during the run and must be
    // gone afterwards.
    const std::string doomed = dir.str() + "doomed.tmp";
    std::ofstream(doomed) << "x";
    Recording recording;
    // Each free happens under its own step: the functions go before the variables they read.
    std::vector<std::string> alive;
    bool glyph_cache_at_form_create = false;
    // Samples the engine at three shutdown steps and the glyph cache at FormCreate, while the run
    // is still going.
    recording.on_trace = [&](std::string_view step) {
      if (step == "SysFuncMan.Free" || step == "ParamMan.Free" || step == "VornFinalize")
        alive.push_back(std::string(step) + ": " + LiveEngineParts());
      // True only if the font pixel manager already exists when the form is created.
      if (step == "FormCreate") glyph_cache_at_form_create = FontPixelManager() != nullptr;
    };
    // A copy is handed in, so the check on doomed below still looks at the original path.
    std::string doomed_copy = doomed;
    RunAndClose(recording, dir.str(), how, &doomed_copy);
    EXPECT_EQ(Recording::Only(recording.trace, kStartSteps), kStartSteps);
    EXPECT_EQ(Recording::Only(recording.trace, kShutdownSteps), kShutdownSteps);
    // FormClose runs exactly once on either path, so the quit button does not add a second close.
    EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "FormClose"), 1);
    EXPECT_EQ(Recording::Only(recording.trace, kFreeCalls), kFreeCalls);
    // At SysFuncMan.Free both parts are still live. At ParamMan.Free only the variables remain. At
    // VornFinalize nothing remains, which shows the functions go first.
    EXPECT_EQ(alive, (std::vector<std::string>{"SysFuncMan.Free: functions variables",
                                               "ParamMan.Free: variables", "VornFinalize: "}));
    EXPECT_FALSE(std::filesystem::exists(doomed));
    // The glyph cache lives from before the window until after it.
    EXPECT_EQ(Recording::Only(recording.trace, {"TFontPixelManager.Create", "FormCreate"}),
              (std::vector<std::string>{"TFontPixelManager.Create", "FormCreate"}));
    EXPECT_TRUE(glyph_cache_at_form_create);
    // After the run the glyph cache is gone, so it does not outlive the window.
    EXPECT_EQ(FontPixelManager(), nullptr);
  }
}

// A start that throws shows the message in one warning box, logs it, and still runs the whole
// shutdown once.
TEST(MainWindow, ExceptionInEngineStartShowsItAndShutsDown) {
  TempDir dir("throw");
  Recording recording;
  // A global variable whose name the project file cannot declare ends the start with its message.
  fixture::ProjectWriter project = testing::DefaultProject();
  // The name "1x" begins with a digit. The project file writes it anyway, and the engine rejects
  // it while starting.
  project.globals = {fixture::ProjectGlobal::Int("1x", 0)};
  WriteProject(dir.str(), project);
  platform::HeadlessPlatform headless;
  headless.executable.set_path(dir.str() + "vornplayer");
  // One Ok is scripted for the single warning box.
  headless.boxes.Script(platform::MessageAnswer::kOk);
  platform::Platform services = headless.services();
  test::LogRecorder log;
  EXPECT_EQ(RunPlayer(services, {}), 1);  // the start failed: so does the run
  ASSERT_EQ(headless.boxes.shown().size(), 1u);
  // The box text is compared as raw bytes in the player's code page. The log line below is
  // compared as UTF-8.
  EXPECT_EQ(headless.boxes.shown()[0].text, "\"1x\"\x81\x46\x95\xcf\x90\x94\x96\xbc\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7");
  // "1x"：変数名が不正です, in a line too.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"\"1x\"\xEF\xBC\x9A\xE5\xA4\x89\xE6\x95\xB0\xE5\x90\x8D\xE3\x81\x8C"
                                                  "\xE4\xB8\x8D\xE6\xAD\xA3\xE3\x81\xA7\xE3\x81\x99"});
  EXPECT_EQ(headless.boxes.shown()[0].caption, texts::kWarningCaption);
  EXPECT_EQ(headless.boxes.shown()[0].icon, platform::MessageIcon::kWarning);
  EXPECT_EQ(headless.boxes.shown()[0].buttons, platform::MessageButtons::kOk);
  EXPECT_EQ(Recording::Only(recording.trace, kShutdownSteps), kShutdownSteps);
  EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "FormClose"), 1);
  // No project was made, so nothing of it is freed; the rest goes in order, exactly once.
  EXPECT_EQ(Recording::Only(recording.trace, kFreeCalls), std::vector<std::string>{});
  EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "MediaInit"), 0);
  // The window is still made once before the failure, so the failed start happens with a window in
  // place.
  EXPECT_EQ(headless.application.windows_created(), 1);
}

// A missing start page ends the start with its own box and exit code 1. Teardown runs fully, while
// the main loop and the exit page never run.
TEST(MainWindow, StopAtStartFreesEverythingWithoutTheLoopOrExitPage) {
  TempDir dir("stop");
  // No start page: the project says so and sets the stop flag; its exit page must not run.
  fixture::ProjectWriter project = testing::DefaultProject();
  project.start_page = "missing.vsb";
  // An exit page containing one Calc exists, so the test can show that the stop skips it and does
  // not merely fail to find it.
  project.exit_page = "exit.vsb";
  project.WriteTo(dir.str());
  fixture::PageWriter exit_page;
  exit_page.Add(fixture::flow::Calc("1", 0, 1));
  exit_page.WriteTo(dir.str(), "exit.vsb");
  Recording recording;
  platform::HeadlessPlatform headless;
  headless.executable.set_path(dir.str() + "vornplayer");
  // Ok answers the start-page box.
  headless.boxes.Script(platform::MessageAnswer::kOk);
  platform::Platform services = headless.services();
  // No game ran: 1. It would throw a stall if it entered the loop.
  EXPECT_EQ(RunPlayer(services, {}), 1);
  EXPECT_EQ(Recording::Only(recording.trace, kShutdownSteps), kShutdownSteps);
  // FormClose is never traced, unlike the start failure above, where it is traced once.
  EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "FormClose"), 0);
  // All kFreeCalls appear, since a project was made before the stop.
  EXPECT_EQ(Recording::Only(recording.trace, kFreeCalls), kFreeCalls);
  ASSERT_EQ(headless.boxes.shown().size(), 1u);
  EXPECT_EQ(headless.boxes.shown()[0].text, texts::kStartPageMissing);
  // The box has no owner window, unlike the quit question, which is owned by the window.
  EXPECT_EQ(headless.boxes.shown()[0].owner, nullptr);
  // Zero frames shows the loop was never entered.
  EXPECT_EQ(FrameCount, 0);
  // A start that fails touches no sound device.
  EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "DXSound.Initialize"), 0);
  // Neither the DirectSound step nor any opening of the audio device is seen.
  EXPECT_EQ(headless.audio.device_opens(), 0);
}

// Checks that the system functions are already installed while the start page runs, and that no
// dispatcher is left once the player has finished.
TEST(MainWindow, SystemFunctionsAreInstalledBeforeTheProjectAndRemovedAtClose) {
  TempDir dir("sysfunc");
  // The project's reading of its file is the first use: a trace line of the start page shows the
  // dispatcher that was in place while the project ran; the start page is missing, so it stops.
  bool installed = false;
  fixture::ProjectWriter project = testing::DefaultProject();
  fixture::PageWriter start;
  // One label gives the start page a command to trace, so the callback below is reached.
  start.Add(fixture::flow::Label("l", 0, 1));
  WriteProject(dir.str(), project, start);
  // The callback reads the dispatcher by swapping it out and back, then sets StopFlag to end the
  // game. The returned callback is kept so it can be put back.
  TTraceCallback previous = SetTraceCallback([&](const char*) {
    TSysFuncDispatcher* current = SetSysFuncDispatcher(nullptr);
    installed = dynamic_cast<TSysFuncMan*>(current) != nullptr;
    SetSysFuncDispatcher(current);
    StopFlag = true;
  });
  platform::HeadlessPlatform headless;
  headless.executable.set_path(dir.str() + "vornplayer");
  platform::Platform services = headless.services();
  // Closes the window at the first idle in case the loop is reached.
  headless.application.set_after_idle([](platform::Window& window) { window.PostClose(); });
  EXPECT_EQ(RunPlayer(services, {}), 0);
  // Puts back the trace callback that was there before, so later tests do not call into this
  // test's lambda.
  SetTraceCallback(std::move(previous));
  EXPECT_TRUE(installed);
  // A null dispatcher after the run means closing removed it. Installing null here also leaves it
  // null.
  EXPECT_EQ(SetSysFuncDispatcher(nullptr), nullptr);
}

// A device that fails to open leaves DirectSound uninitialised with no box. With DirectSound=0 in
// GAME.INI, the DirectSound step is skipped entirely.
TEST(MainWindow, DirectSoundFailureIsSwallowedAndOptionOffSkipsIt) {
  TempDir dir("dxsound");
  {
    Recording recording;
    HeadlessForm form(dir.str());
    // Makes every open of the headless audio device fail.
    form.headless.audio.set_fail_open(true);
    test::LogRecorder log;
    form.form->FormCreate();
    EXPECT_FALSE(form.form->dx_sound().Initialized());
    // The missing device has its own line (the program's); DirectSound adds none.
    EXPECT_FALSE(log.Contains("DirectSound did not start"));
    // The idle handler is still installed, so the form goes on working without sound.
    EXPECT_TRUE(form.form->idle_installed());
    EXPECT_TRUE(form.headless.boxes.shown().empty());
    EXPECT_EQ(Recording::Only(recording.trace, kStartSteps), kStartSteps);
  }
  // CRLF lines in the INI file. The DelayTime value read from it is checked below.
  std::ofstream(dir.path() / "GAME.INI") << "[Sound]\r\nDirectSound=0\r\nDelayTime=250\r\n";
  Recording recording;
  HeadlessForm form(dir.str());
  form.form->FormCreate();
  EXPECT_FALSE(form.form->sound_options().direct_sound);
  // The test expects 200 even though the file holds 250.
  EXPECT_EQ(DelayTimeOption, 200);
  EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "DXSound.Initialize"), 0);
  EXPECT_FALSE(form.form->dx_sound().Initialized());
}

// FormCreate removes an old VornPlay.LOG, makes the client 640 by 480 plus the dock height, and
// centres the outer window in the work area.
TEST(MainWindow, DeletesTheLogAndSizesAndCentresTheWindow) {
  TempDir dir("layout");
  std::ofstream(dir.path() / "VornPlay.LOG") << "old";
  HeadlessForm form(dir.str());
  // The work area starts at (10, 20) and spans 1001 by 700, the sizes the centring below subtracts
  // from.
  form.headless.application.set_work_area(platform::Rect{10, 20, 1001, 700});
  form.form->FormCreate();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "VornPlay.LOG"));
  const int dock = form.form->dock().Height();
  EXPECT_GT(dock, 0);
  EXPECT_EQ(form.window->ClientSize(), (platform::Size{640, 480 + dock}));
  auto* window = static_cast<platform::HeadlessWindow*>(form.window.get());
  const platform::Size outer = window->OuterSize();
  // Centred with integer halving: an outer width of 650 gives 10 + 351/2 = 10 + 175 = 185.
  EXPECT_EQ(window->left(), 10 + (1001 - outer.width) / 2);
  EXPECT_EQ(window->top(), 20 + (700 - outer.height) / 2);
  // The panel sits just below the dock and takes the project's 640 by 480 screen size.
  EXPECT_EQ(form.form->panel().bounds(), (platform::Rect{0, dock, 640, 480}));
  EXPECT_EQ(Bases->GetWidth(), 640);
  EXPECT_EQ(Bases->GetHeight(), 480);
  // The pixel at (300, 5) of the window canvas is expected in the face colour.
  EXPECT_EQ(window->Canvas().Pixel(300, 5), platform::FaceXrgb(platform::kFaceColors.face));
}

// A 320 by 200 project screen sizes the client and the panel the same way as 640 by 480 does.
TEST(MainWindow, SmallProjectScreenSizesTheClientAndPanel) {
  TempDir dir("small");
  fixture::ProjectWriter project = testing::DefaultProject();
  project.screen_width = 320;
  project.screen_height = 200;
  WriteProject(dir.str(), project);
  HeadlessForm form(dir.str());
  // A work area smaller than the window makes the centring offset negative.
  form.headless.application.set_work_area(platform::Rect{0, 0, 101, 51});  // smaller than the window
  form.form->FormCreate();
  EXPECT_EQ(form.window->ClientSize(), (platform::Size{320, 200 + form.form->dock().Height()}));
  auto* window = static_cast<platform::HeadlessWindow*>(form.window.get());
  // C++ division truncates toward zero: an outer width of 336 gives (101 - 336)/2 = -235/2 = -117,
  // not -118.
  EXPECT_EQ(window->left(), (101 - window->OuterSize().width) / 2);  // toward zero
  EXPECT_EQ(form.form->panel().bounds(), (platform::Rect{0, form.form->dock().Height(), 320, 200}));
}

// Each argument folder that holds a game.dat is mounted in argument order, the first argument
// becomes the base folder, and a folder with no archive is skipped.
TEST(MainWindow, MountsArgumentsFirstToLastAndTheOverrideDirectory) {
  TempDir root("mount");
  std::filesystem::create_directories(root.path() / "t" / "a");
  std::filesystem::create_directories(root.path() / "t" / "b");
  std::filesystem::create_directories(root.path() / "t" / "c");
  const fixture::Bytes empty_archive = fixture::BuildArchive(fixture::ArchivePlan{});
  fixture::WriteWholeFile((root.path() / "t" / "a" / "game.dat").string(), empty_archive);
  // The file is spelt Game.Dat, and the expected mount keeps that spelling, so the lookup is not
  // bound to one letter case.
  fixture::WriteWholeFile((root.path() / "t" / "b" / "Game.Dat").string(), empty_archive);
  const std::string a = root.str() + "t/a";
  const std::string b = root.str() + "t/b/";
  const std::string c = root.str() + "t/c";
  Recording recording;
  // The arguments are given in the order a, c, b, so b's archive must come after a's and c adds
  // nothing.
  HeadlessForm form(root.str(), {a, c, b});
  form.form->FormCreate();
  // A slash is added to a, which has none.
  EXPECT_EQ(form.files.BaseDir(), a + "/");
  // b already ends with a slash, so its file is joined without adding another.
  EXPECT_EQ(Mounted(form.files), (std::vector<std::string>{"", a + "/game.dat", b + "Game.Dat"}));
}

// With no arguments, the executable itself is mounted only when its last bytes are "vo".
TEST(MainWindow, WithoutArgumentsMountsTheExecutableOnlyWhenItEndsWithVo) {
  for (const char* tail : {"xxvo", "xxvf", "o"}) {
    TempDir dir("selfmount");
    // A file that ends with "vo" is taken for the player with its archive appended.
    fixture::Bytes player = std::string(tail) == "xxvo" ? fixture::BuildArchive(fixture::ArchivePlan{}) : fixture::Bytes{};
    player.insert(player.end(), tail, tail + std::strlen(tail));
    fixture::WriteWholeFile((dir.path() / "vornplayer").string(), player);
    HeadlessForm form(dir.str());
    form.form->FormCreate();
    // The base folder is always the executable's folder, whether or not anything was mounted.
    EXPECT_EQ(form.files.BaseDir(), dir.str());
    const bool mounted = std::string(tail) == "xxvo";
    std::vector<std::string> expected{""};
    if (mounted) expected.push_back(dir.str() + "vornplayer");
    EXPECT_EQ(Mounted(form.files), expected) << tail;
  }
}

// The executable carries the project in its resource section (an archive ending with "vf"); the
// folder beside it holds only install.dat.
TEST(MainWindow, WithoutArgumentsTheResourceArchiveOfTheExecutableIsMounted) {
  // The loose project files are removed from the folder, so the project can only come from the
  // resource section.
  TempDir dir("resource");
  fixture::ProjectWriter project = testing::DefaultProject();
  project.title = "FromResource";
  fixture::PageWriter start;
  start.Add(fixture::flow::Calc("1", 0, 1));
  fixture::Bytes archive = fixture::PackFiles({{"vorn.vpb", project.Bytes()}, {"start.vsb", start.Bytes()}});
  // "vf" appended after the packed files marks the resource as an archive.
  archive.push_back('v');
  archive.push_back('f');
  std::filesystem::remove(dir.path() / "vorn.vpb");
  std::filesystem::remove(dir.path() / "start.vsb");
  fixture::WriteWholeFile((dir.path() / "vornplayer").string(),
                          fixture::MinimalElfWithSection(".res.BINTYPE.DUMMY", archive));
  HeadlessForm form(dir.str());
  form.form->FormCreate();
  EXPECT_FALSE(StopFlag);
  EXPECT_FALSE(form.form->start_refused());
  EXPECT_EQ(Mounted(form.files), (std::vector<std::string>{"", dir.str() + "vornplayer"}));
  // The second mount is of the resource kind and not the appended kind, though both come from the
  // same file.
  EXPECT_EQ(form.files.GetArchive(1).DataKind(), TArchiveDataKind::kResource);
  // The window caption takes the project title, which shows the project was read from the
  // resource.
  EXPECT_EQ(static_cast<platform::HeadlessWindow*>(form.window.get())->caption(), "FromResource");

  // A resource that does not end with "vf" is no archive of ours.
  archive.resize(archive.size() - 2);
  fixture::WriteWholeFile((dir.path() / "vornplayer").string(),
                          fixture::MinimalElfWithSection(".res.BINTYPE.DUMMY", archive));
  HeadlessForm plain(dir.str());
  plain.form->FormCreate();
  EXPECT_EQ(Mounted(plain.files), std::vector<std::string>{""});
}

// A data folder (or the executable's folder) whose name the code page cannot spell plays like any
// other: its save.dat goes beside the game's files.
TEST(MainWindow, FoldersWithoutACp932NamePlay) {
  // The same folder is used once as the argument and once as the folder of the executable.
  for (const bool argument : {true, false}) {
    SCOPED_TRACE(argument ? "argument folder" : "executable folder");
    TempDir root("unnamed");
    // A path whose bytes the player's code page cannot spell, with a nested data folder.
    const std::filesystem::path folder = root.path() / "T\xC3\xA9l\xC3\xA9" "chargements-\xF0\x9F\x98\x80" / "data";
    std::filesystem::create_directories(folder);
    WriteProject(folder.string() + "/");
    platform::HeadlessPlatform headless;
    // With an argument, the executable sits in the root; otherwise it sits in the data folder
    // itself.
    headless.executable.set_path((argument ? root.str() : folder.string() + "/") + "vornplayer");
    bool closing = false;
    headless.application.set_after_idle([&](platform::Window&) {
      if (FrameCount < 2 || closing) return;
      closing = true;
      headless.application.Post(platform::Event{.type = platform::EventType::kClose});
    });
    platform::Platform services = headless.services();
    std::vector<std::string> arguments;
    if (argument) arguments.push_back(folder.string());
    EXPECT_EQ(RunPlayer(services, arguments), 0);
    EXPECT_TRUE(closing);
    EXPECT_TRUE(headless.boxes.shown().empty());
    // save.dat exists beside the game's files after a normal close.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "save.dat"));
  }
}

// What a user who started the player from a desktop must see when it cannot start on its data:
// a line naming the archive as the host does, a box in the player's words, then exit code 1, and
// no project read from anywhere else.
TEST(MainWindow, DataThatCannotBeMountedIsShownInABoxAndEndsThePlayer) {
  // One damaged archive per case, read either from an argument folder or from the executable's own
  // folder.
  struct Case {
    const char* what;
    bool argument;        // the data folder is given as argument (else the executable's folder)
    const char* folder;   // leaf of the data folder
    const char* file;     // the damaged archive: game.dat, else the executable with an appended one
    const char* reason;   // what the line says is wrong with it
  };
  const Case cases[] = {
      {"damaged game.dat", true, "data", "game.dat", "member count larger than the directory"},
      {"damaged game.dat in a folder without a CP932 name", true, "donn\xC3\xA9" "es", "game.dat",
       "member count larger than the directory"},
      {"damaged appended archive", false, "exe", "vornplayer", "member count larger than the directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root("refused");
    const std::filesystem::path folder = root.path() / c.folder;
    std::filesystem::create_directories(folder);
    // A valid project is written beside the damaged archive. It must still not be read, since
    // TProject.Create is never traced.
    WriteProject(folder.string() + "/");
    if (c.argument) {
      // "vf", version 102, then a member count far beyond the bytes that follow.
      fixture::WriteWholeFile((folder / "game.dat").string(), {'v', 'f', 102, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    } else {
      // Not the running executable, so read from its start: no archive there.
      fixture::WriteWholeFile((folder / "vornplayer").string(), {'x', 'x', 0xF0, 0xFF, 0, 0, 'v', 'o'});
    }
    Recording recording;
    test::LogRecorder log;
    platform::HeadlessPlatform headless;
    // The executable's folder is the root when the data comes from the argument, so the damaged
    // file is never the executable in that case.
    const std::string exe_dir = c.argument ? root.str() : folder.string() + "/";
    headless.executable.set_path(exe_dir + "vornplayer");
    headless.boxes.Script(platform::MessageAnswer::kOk);
    platform::Platform services = headless.services();
    std::vector<std::string> arguments;
    if (c.argument) arguments.push_back(folder.string());
    EXPECT_EQ(RunPlayer(services, arguments), 1);
    const std::string file = (folder / c.file).string();
    // The log names the damaged file by its full path and reason, in exactly one line.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{file + " is damaged: " + c.reason});
    ASSERT_EQ(headless.boxes.shown().size(), 1u);
    const platform::MessageBoxRequest& box = headless.boxes.shown()[0];
    // The box names only the file's leaf, followed by the fixed text after a space.
    EXPECT_EQ(platform::TextOfBox(box), std::string(c.file) + " \xE3\x81\x8C\xE5\xA3\x8A\xE3\x82\x8C\xE3\x81\xA6"
              "\xE3\x81\x84\xE3\x81\xA6\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93");
    EXPECT_EQ(box.caption, texts::kWarningCaption);
    EXPECT_EQ(box.icon, platform::MessageIcon::kWarning);
    EXPECT_EQ(box.buttons, platform::MessageButtons::kOk);
    EXPECT_EQ(std::count(recording.trace.begin(), recording.trace.end(), "TProject.Create"), 0);
    // One window is made before the refusal, as in the failed engine start.
    EXPECT_EQ(headless.application.windows_created(), 1);
  }
}

// The host's font list answers the scripts while the player runs; the fixed one stays otherwise.
TEST(MainWindow, ThePlatformsFontCatalogueIsInstalledForTheRun) {
  TempDir dir("fonts");
  // A catalogue with a single face, so the faces seen during the run show which catalogue was
  // active.
  platform::FixedFontCatalog fonts({{"OnlyFace", true, false, "", 0, ""}});
  platform::HeadlessPlatform headless;
  headless.executable.set_path(dir.str() + "vornplayer");
  std::vector<std::string> seen;
  headless.application.set_after_idle([&](platform::Window&) {
    // The faces are recorded once, at the first idle, and then the close is posted.
    if (!seen.empty()) return;
    for (const platform::FontFace& face : platform::ActiveFontCatalog().Faces()) seen.push_back(face.family);
    headless.application.Post(platform::Event{.type = platform::EventType::kClose});
  });
  platform::Platform services = headless.services();
  services.fonts = &fonts;
  EXPECT_EQ(RunPlayer(services, {}, PlayerOptions{3}), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"OnlyFace"});
  // After the run the active catalogue is no longer the one supplied, so the run put the earlier
  // one back.
  EXPECT_NE(&platform::ActiveFontCatalog(), &fonts);
}

// Without a sound device every client of it (DirectSound, the media library, the wave output)
// finds it missing: the player says so once, with the host's reason, and plays on.
TEST(MainWindow, AMissingSoundDeviceIsToldInOneLine) {
  TempDir dir("no-sound");
  platform::HeadlessPlatform headless;
  headless.executable.set_path(dir.str() + "vornplayer");
  headless.audio.set_fail_open(true);
  headless.application.set_after_idle([&](platform::Window&) {
    // Closes at frame 2 to show that playing went on after the failure.
    if (FrameCount == 2) headless.application.Post(platform::Event{.type = platform::EventType::kClose});
  });
  test::LogRecorder log;
  platform::Platform services = headless.services();
  EXPECT_EQ(RunPlayer(services, {}, PlayerOptions{3}), 0);
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "no sound device, the player goes on without sound: the headless device is set to fail"),
            1)
      << ::testing::PrintToString(lines);
  EXPECT_GE(FrameCount, 2);
}

// The quit question uses the project title as its caption and fills it into the format. Answering
// No leaves StopFlag as it was before the click.
TEST(MainWindow, QuitButtonAsksWithTheTitleAndNoResumes) {
  TempDir dir("quit");
  fixture::ProjectWriter project = testing::DefaultProject();
  // The title holds "%s" and a byte pair. The expected text below shows both are copied literally
  // and not read as format directives.
  project.title = "100%s\x95\x5C";
  WriteProject(dir.str(), project);
  for (bool stop_before : {false, true}) {
    HeadlessForm form(dir.str());
    form.form->FormCreate();
    StopFlag = stop_before;
    form.headless.boxes.Script(platform::MessageAnswer::kNo);
    form.form->quit_button().Click();
    EXPECT_EQ(StopFlag, stop_before);
    ASSERT_EQ(form.headless.boxes.shown().size(), 1u);
    const platform::MessageBoxRequest& box = form.headless.boxes.shown()[0];
    const std::string format(texts::kQuitConfirmFormat);
    // The title replaces the two characters at offsets 2 and 3 of the format. The rest of the
    // format from offset 4 follows unchanged.
    EXPECT_EQ(box.text, format.substr(0, 2) + "100%s\x95\x5C" + format.substr(4));
    EXPECT_EQ(box.caption, "100%s\x95\x5C");
    EXPECT_EQ(box.icon, platform::MessageIcon::kQuestion);
    EXPECT_EQ(box.buttons, platform::MessageButtons::kYesNo);
    // The window owns the question box.
    EXPECT_EQ(box.owner, form.window.get());
  }
}

// While the question is open, the idle handler reports done without drawing a frame. After the box
// closes, one idle draws exactly one frame.
TEST(MainWindow, QuitQuestionStopsFramesWhileOpen) {
  TempDir dir("quitopen");
  // Asks the idle handler for a frame while the question is open, then answers No.
  struct AnswerNo final : platform::MessageBoxes {
    platform::MessageAnswer Show(const platform::MessageBoxRequest&) override {
      // Calls the idle handler from inside the box, the moment the question is on screen.
      done_while_open = form->ApplicationEventsIdle();
      return platform::MessageAnswer::kNo;
    }
    TFormView* form = nullptr;
    bool done_while_open = false;
  } boxes;
  HeadlessForm form(dir.str(), {}, &boxes);
  boxes.form = form.form.get();
  form.form->FormCreate();
  form.Activate();
  form.form->quit_button().Click();
  EXPECT_TRUE(boxes.done_while_open);
  // The idle call made inside the box did not add a frame.
  EXPECT_EQ(FrameCount, 0);
  // False from the same handler once the box is gone, and the frame count goes up to 1.
  EXPECT_FALSE(form.form->ApplicationEventsIdle());
  EXPECT_EQ(FrameCount, 1);
}

TEST(MainWindow, TheQuitButtonIsDrawnUpWhileItsQuestionIsOpen) {
  TempDir dir("quitdrawn");
  // Samples two canvas pixels at the moment the box is shown, to see how the quit button looks
  // then.
  struct Look final : platform::MessageBoxes {
    platform::MessageAnswer Show(const platform::MessageBoxRequest&) override {
      top_left = window->Canvas().Pixel(2, 2);
      bottom_right = window->Canvas().Pixel(68, 19);
      return platform::MessageAnswer::kNo;
    }
    platform::Window* window = nullptr;
    std::uint32_t top_left = 0;
    std::uint32_t bottom_right = 0;
  } boxes;
  HeadlessForm form(dir.str(), {}, &boxes);
  boxes.window = form.window.get();
  form.form->FormCreate();
  form.Activate();
  using platform::Event;
  using platform::EventType;
  // Move, press and release over (30, 10) make a click, with the button's look checked between the
  // press and the release.
  form.form->HandleEvent(Event{.type = EventType::kMouseMove, .x = 30, .y = 10});
  form.form->HandleEvent(Event{.type = EventType::kMouseDown, .x = 30, .y = 10});
  // Pressed, the top-left pixel takes the shadow colour, the sunken look.
  EXPECT_EQ(form.window->Canvas().Pixel(2, 2), platform::FaceXrgb(platform::kFaceColors.shadow));  // sunken
  form.form->HandleEvent(Event{.type = EventType::kMouseUp, .x = 30, .y = 10});
  // When the question appears after the release, both corners are back to the face colour, so the
  // button is drawn raised again before the box shows.
  EXPECT_EQ(boxes.top_left, platform::FaceXrgb(platform::kFaceColors.face));
  EXPECT_EQ(boxes.bottom_right, platform::FaceXrgb(platform::kFaceColors.face));
  // No stops the quit, so StopFlag stays false.
  EXPECT_FALSE(StopFlag);
}

}  // namespace
}  // namespace vorn
