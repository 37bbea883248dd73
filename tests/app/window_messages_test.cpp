/*
 * Drives a started main window on the headless display with platform events and checks what
 * reaches the scene's input tables, the media managers, the screen manager and the presented
 * canvas. Started writes a project into a temporary directory and opens a HeadlessForm on it.
 * Start must run before any event is sent, because it creates the form and then activates it.
 * Every test reads its results through globals such as Bases, ScreenManager, the media managers
 * and GetScreenControl. WatchLayerSurfaces hooks a Recording so that the layer-1 surface state is
 * captured at the moment the video library is suspended or resumed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_view.h"
#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "engine/engine_seams.h"
#include "engine/engine_values.h"
#include "graphics/screen_manager.h"
#include "media/media_managers.h"
#include "platform/face_colors.h"
#include "platform/headless_display.h"
#include "player_harness.h"
#include "support/recording_media_item.h"

namespace vorn {
namespace {

using platform::Event;
using platform::EventType;
using platform::MouseButton;
using testing::HeadlessForm;
using testing::Recording;
using testing::TempDir;

// Whether the layers' own pictures are there when the media library hears of a screen switch:
// released before it suspends the videos, restored before it resumes them.
const std::vector<std::string>& WatchLayerSurfaces(Recording& recording) {
  // The vector is static so the returned reference outlives the call, and it is cleared so each
  // watcher starts empty. It keeps filling for as long as the recording's hook stays installed.
  static std::vector<std::string> states;
  states.clear();
  // A captureless lambda can still reach states, because a static local needs no capture.
  recording.on_call = [](std::string_view call) {
    if (call != "vornVidmanSuspend" && call != "vornVidmanResume") return;
    // Only layer 1's surface is sampled, so Bases must exist and hold that layer whenever a
    // suspend or resume is recorded.
    states.push_back(std::string(call) + (Bases->GetBase(1)->LayerSurface() != nullptr ? " restored" : " released"));
  };
  return states;
}

// A started main window, active, on the headless display.
struct Started {
  // The comma operator writes the project before the HeadlessForm is built on the same path. This
  // depends on dir being declared before form.
  explicit Started(const std::string& name, const fixture::ProjectWriter& project = testing::DefaultProject())
      : dir(name), form((testing::WriteProject(dir.str(), project), dir.str())) {}
  void Start() {
    // FormCreate comes before Activate. FirstActivationStartsFrames shows that frames start only
    // on activation.
    form.form->FormCreate();
    form.Activate();
    // Layer 0 blue (0x00BBGGRR), so that every presented frame shows the scene's picture.
    if (Bases != nullptr) Bases->GetBase(0)->SetColor(0xFF0000);
  }
  // The event goes straight to HandleEvent. Work the form posts for later only happens through
  // DeliverPosted.
  void Send(const Event& event) { form.form->HandleEvent(event); }
  // The static_cast holds only because HeadlessForm opens a headless window.
  platform::HeadlessWindow& window() { return static_cast<platform::HeadlessWindow&>(*form.window); }
  TFormView& view() { return *form.form; }

  // dir must stay declared above form, since form's initialiser uses the directory's path.
  TempDir dir;
  HeadlessForm form;
};

TEST(WindowKeys, OneClickPerPressAndOnlyWhileActive) {
  Started s("keys");
  s.Start();
  s.Send(Event{.type = EventType::kKeyDown, .key = 0x41});
  // A held key shows at once, while the click only shows after ProcessInput has run.
  EXPECT_TRUE(Bases->GetKeyDown(0x41));
  Bases->ProcessInput();
  EXPECT_TRUE(Bases->GetKeyClick(0x41));
  // With repeat set, the key stays down but produces no second click, so a key held by the window
  // counts as one click per press.
  s.Send(Event{.type = EventType::kKeyDown, .key = 0x41, .repeat = true});
  Bases->ProcessInput();
  EXPECT_FALSE(Bases->GetKeyClick(0x41));  // the window's own repeats are no clicks
  s.Send(Event{.type = EventType::kKeyUp, .key = 0x41});
  EXPECT_FALSE(Bases->GetKeyDown(0x41));

  // The codes 256 and 300 lie outside the key table. Reduced modulo 256, the first would land on
  // slot 0, and the check shows it does not.
  s.Send(Event{.type = EventType::kKeyDown, .key = 256});
  s.Send(Event{.type = EventType::kKeyDown, .key = 300});
  EXPECT_FALSE(Bases->GetKeyDown(0));  // nothing wrapped into the table

  s.Send(Event{.type = EventType::kKeyDown, .key = 0x42});
  // Deactivation clears the keys already held, and while the window is inactive, new key-downs are
  // not recorded at all.
  s.Send(Event{.type = EventType::kDeactivate});
  EXPECT_FALSE(s.view().active());
  EXPECT_FALSE(Bases->GetKeyDown(0x42));  // cleared on deactivation
  Bases->ProcessInput();
  EXPECT_FALSE(Bases->GetKeyClick(0x42));
  s.Send(Event{.type = EventType::kKeyDown, .key = 0x43});
  EXPECT_FALSE(Bases->GetKeyDown(0x43));
  Bases->ProcessInput();
  EXPECT_FALSE(Bases->GetKeyClick(0x43));
}

TEST(WindowMouse, ButtonsMovesAndWheel) {
  Started s("mouse");
  s.Start();
  // The panel sits below the dock, so a window y of kDock + 50 is panel y 50.
  const int kDock = s.view().dock().Height();
  // With layer 1 active, press requests reach only that layer, while held buttons and moves reach
  // every layer (0 and 1).
  Bases->SetActiveLayerIndex(1);
  auto mouse = [](int layer) -> TLayerMouse& { return Bases->GetBase(layer)->Mouse(); };
  s.Send(Event{.type = EventType::kMouseDown, .button = MouseButton::kRight, .x = 100, .y = kDock + 50});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mouse(i).left_held, 0);
    EXPECT_EQ(mouse(i).right_held, 1);
  }
  EXPECT_EQ(mouse(1).right_press_request, 1);
  EXPECT_EQ(mouse(1).left_press_request, 0);
  EXPECT_EQ(mouse(0).right_press_request, 0);
  EXPECT_TRUE(s.window().captured());

  // The capture keeps the moves coming, outside the panel too.
  s.Send(Event{.type = EventType::kMouseMove, .x = 5, .y = 3});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mouse(i).x, 5);
    EXPECT_EQ(mouse(i).y, 3 - kDock);
    EXPECT_EQ(mouse(i).moved, 1);
  }
  s.Send(Event{.type = EventType::kMouseUp, .button = MouseButton::kRight, .x = 5, .y = 3});
  EXPECT_EQ(mouse(0).right_held, 0);
  EXPECT_EQ(mouse(1).right_held, 0);
  EXPECT_FALSE(s.window().captured());

  s.Send(Event{.type = EventType::kMouseWheel, .wheel = -1});
  EXPECT_EQ(mouse(1).wheel_down_request, 1);
  EXPECT_EQ(mouse(1).wheel_up_request, 0);
  // A wheel step of 2 still leaves the up request at 1, so the magnitude is not added up.
  s.Send(Event{.type = EventType::kMouseWheel, .wheel = 2});
  EXPECT_EQ(mouse(1).wheel_up_request, 1);
  EXPECT_EQ(mouse(0).wheel_up_request, 0);

  // Inactive: a press does not reach the scene, a release still clears.
  s.Send(Event{.type = EventType::kMouseDown, .button = MouseButton::kLeft, .x = 100, .y = kDock + 50});
  s.Send(Event{.type = EventType::kDeactivate});
  // This resets the request set by the press made while active, so the check at the end sees only
  // what the inactive press did.
  mouse(1).left_press_request = 0;
  s.Send(Event{.type = EventType::kMouseUp, .button = MouseButton::kLeft, .x = 100, .y = kDock + 50});
  s.Send(Event{.type = EventType::kMouseDown, .button = MouseButton::kLeft, .x = 100, .y = kDock + 50});
  EXPECT_EQ(mouse(0).left_held, 0);
  EXPECT_EQ(mouse(1).left_press_request, 0);
}

TEST(WindowActivation, PausesAndResumesEveryManagerInOrder) {
  Started s("activation");
  s.Start();
  std::vector<std::string> log;
  // The list order is the order the pause and play log is expected in.
  const std::vector<std::pair<TMediaManager*, std::string>> managers = {
      {VideoManager, "Video"}, {WmpManager, "Wmp"}, {OggManager, "Ogg"}, {CddaManager, "Cdda"}, {MidiManager, "Midi"}};
  std::vector<TDMediaItem*> items;
  for (const auto& [manager, name] : managers) {
    ASSERT_NE(manager, nullptr) << name;
    // Append takes ownership of the item and returns a raw pointer, which is kept for the Remove
    // calls below.
    items.push_back(manager->Append(std::make_unique<testing::RecordingMediaItem>(manager, name, log)));
  }
  s.Send(Event{.type = EventType::kDeactivate});
  // The clock is set while inactive. Activation stores it as last_tick, which gives 5000.
  s.form.headless.clock.Set(5000);
  s.Send(Event{.type = EventType::kActivate});
  EXPECT_EQ(log, (std::vector<std::string>{"Video.Pause", "Wmp.Pause", "Ogg.Pause", "Cdda.Pause", "Midi.Pause",
                                           "Video.Play", "Wmp.Play", "Ogg.Play", "Cdda.Play", "Midi.Play"}));
  EXPECT_TRUE(s.view().active());
  EXPECT_EQ(s.view().last_tick(), 5000u);
  EXPECT_TRUE(s.window().screen_saver_held());
  {
    SCOPED_TRACE("sound managers without items are left alone on deactivation");
    // Indices 2 and 4 are the Ogg and Midi items, following the order of the managers list.
    OggManager->Remove(items[2]);
    MidiManager->Remove(items[4]);
    log.clear();
    s.Send(Event{.type = EventType::kDeactivate});
    EXPECT_FALSE(s.window().screen_saver_held());
    EXPECT_EQ(log, (std::vector<std::string>{"Video.Pause", "Wmp.Pause", "Cdda.Pause"}));
    EXPECT_FALSE(OggManager->paused_all());
    EXPECT_FALSE(MidiManager->paused_all());
    EXPECT_TRUE(CddaManager->paused_all());
  }
  {
    SCOPED_TRACE("modal loops pause and resume whatever exists");
    s.Send(Event{.type = EventType::kActivate});
    log.clear();
    // The size-move loop pauses Ogg and Midi even with no items, yet they log nothing, since only
    // items write to the log.
    s.Send(Event{.type = EventType::kEnterSizeMove});
    EXPECT_TRUE(OggManager->paused_all());
    EXPECT_TRUE(MidiManager->paused_all());
    s.form.headless.clock.Set(9000);
    s.Send(Event{.type = EventType::kExitSizeMove});
    EXPECT_FALSE(OggManager->paused_all());
    s.Send(Event{.type = EventType::kEnterMenuLoop});
    s.Send(Event{.type = EventType::kExitMenuLoop});
    const std::vector<std::string> once = {"Video.Pause", "Wmp.Pause", "Cdda.Pause", "Video.Play", "Wmp.Play",
                                           "Cdda.Play"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // The size-move pair and the menu-loop pair each log a pause and a play for the three managers
    // that still have items.
    EXPECT_EQ(log, twice);
    EXPECT_EQ(s.view().last_tick(), 9000u);
  }
  {
    Recording recording;
    s.view().DXSoundRestore();
    EXPECT_EQ(Recording::Only(recording.calls, {"vornWmpmanRestore", "vornOggmanRestore"}),
              (std::vector<std::string>{"vornWmpmanRestore", "vornOggmanRestore"}));
  }
  // The initialise event gave the primary buffer the device's format.
  ASSERT_NE(s.view().dx_sound().Primary(), nullptr);
  // At 44100 Hz, 16 bits and 2 channels, block_align is 2 * 16 / 8 = 4, and bytes_per_second is
  // 44100 * 4 = 176400.
  EXPECT_EQ(s.view().dx_sound().Primary()->format(), MakePCMWaveFormat(44100, 16, 2));
  EXPECT_EQ(s.view().dx_sound().Primary()->format().block_align, 4);
  EXPECT_EQ(s.view().dx_sound().Primary()->format().bytes_per_second, 176400u);
}

TEST(WindowActivation, FirstActivationStartsFrames) {
  Started s("firstactivation");
  s.form.form->FormCreate();
  EXPECT_FALSE(s.view().active());
  // Before the first activation the form's application events are idle; activation is what starts
  // frames.
  EXPECT_TRUE(s.view().ApplicationEventsIdle());
  s.form.Activate();
  EXPECT_TRUE(s.view().active());
  EXPECT_FALSE(s.view().ApplicationEventsIdle());
}

TEST(WindowMessages, MediaLibraryMessagesAndTheFrameMessage) {
  Started s("messages");
  s.Start();
  Recording recording;
  // Recorded lines print the message in decimal: 0x680 is 1664 and 0x682 is 1666, and 0x682 is the
  // one expected to go to the video manager.
  for (std::uint32_t message : {0x680u, 0x681u, 0x682u, 0x683u, 0x684u}) {
    s.Send(Event{.type = EventType::kUserMessage, .message = message, .wparam = 1, .lparam = 2});
  }
  s.Send(Event{.type = EventType::kDisplayChange});
  // Recording::Only keeps just the listed calls in their recorded order, so this checks both their
  // presence and their sequence.
  EXPECT_EQ(Recording::Only(recording.calls, {"vornWmpmanProcessEvent 1664", "vornWmpmanProcessEvent 1665",
                                              "vornVidmanProcessEvent 1666", "vornWmpmanProcessEvent 1667",
                                              "vornVidmanProcessEvent 126"}),
            (std::vector<std::string>{"vornWmpmanProcessEvent 1664", "vornWmpmanProcessEvent 1665",
                                      "vornVidmanProcessEvent 1666", "vornWmpmanProcessEvent 1667",
                                      "vornVidmanProcessEvent 126"}));
  const std::int32_t frames = FrameCount;
  // Message 0x6B0 advances FrameCount by exactly one.
  s.Send(Event{.type = EventType::kUserMessage, .message = 0x6B0});
  EXPECT_EQ(FrameCount, frames + 1);
}

// The headless display offers 800 x 600 at the desktop's 32 bits as the preferred size.
fixture::ProjectWriter Prefer800() {
  fixture::ProjectWriter project = testing::DefaultProject();
  project.full_screen_width = 800;
  project.full_screen_height = 600;
  return project;
}

TEST(FullScreen, RoundTripRestoresTheWindow) {
  Started s("roundtrip", Prefer800());
  s.Start();
  const int kDock = s.view().dock().Height();
  // The placement is taken after moving the window, so the return trip must restore this position.
  s.window().SetPosition(100, 70);
  const platform::WindowPlacement before = s.window().GetPlacement();
  const platform::Rect panel_before = s.view().panel().bounds();
  // In windowed mode the panel is 640 x 480 at the top-left, directly below the dock.
  ASSERT_EQ(panel_before, (platform::Rect{0, kDock, 640, 480}));
  s.view().RunFrame();

  Recording recording;
  // Only the suspend and resume during this switch are captured, since the watch starts here.
  const std::vector<std::string>& surfaces = WatchLayerSurfaces(recording);
  s.view().ScreenSwitchButtonClick();
  EXPECT_TRUE(s.view().IsFullScreen());
  EXPECT_EQ(ScreenManager->CurrentMode(), ScreenManager->ChosenMode());
  EXPECT_EQ(ScreenManager->GetMode(ScreenManager->CurrentMode()), (TDisplayModeRecord{800, 600, 32, 60}));
  EXPECT_FALSE(s.window().Bordered());
  EXPECT_EQ(s.window().ClientSize(), (platform::Size{800, 600}));
  EXPECT_FALSE(s.view().StripShown());
  // Centring gives (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
  EXPECT_EQ(s.view().panel().bounds(), (platform::Rect{80, 60, 640, 480}));
  EXPECT_EQ(surfaces, (std::vector<std::string>{"vornVidmanSuspend released", "vornVidmanResume restored"}));
  // The scene draws on the new surface; the picture sits centred on black.
  s.view().RunFrame();
  const platform::Framebuffer& canvas = s.window().Canvas();
  // x 79 is the last column left of the panel, so it stays black.
  EXPECT_EQ(canvas.Pixel(79, 300), 0u);
  // Layer 0's 0xFF0000 in the 0x00BBGGRR order is blue, which reads as 0x0000FF in the canvas's
  // XRGB.
  EXPECT_EQ(canvas.Pixel(80 + 120, 60 + 100), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(799, 599), 0u);
  EXPECT_EQ(canvas.Pixel(10, 5), 0u);  // no strip left over

  s.view().ScreenSwitchButtonClick();
  EXPECT_FALSE(s.view().IsFullScreen());
  EXPECT_EQ(ScreenManager->CurrentMode(), TScreenManager::kWindowed);
  // The restored client height is 480 + kDock, because the strip comes back above the panel.
  EXPECT_EQ(s.window().GetPlacement(), (platform::WindowPlacement{before.left, before.top, {640, 480 + kDock}}));
  EXPECT_TRUE(s.window().Bordered());
  EXPECT_TRUE(s.view().StripShown());
  EXPECT_EQ(s.view().panel().bounds(), panel_before);
  s.view().RunFrame();
  EXPECT_EQ(s.window().Canvas().Pixel(120, kDock + 100), 0x0000FFu);
  EXPECT_EQ(s.window().Canvas().Pixel(200, 5), platform::FaceXrgb(platform::kFaceColors.face));  // the strip is back
}

// A display that keeps its mode (Xvfb, Wayland, many desktops): the window manager answers the
// full-screen request with the desktop's size, after the request. The panel goes to the middle of
// what the window really got, the strip comes at the top edge, and its button leads back.
TEST(FullScreen, ThePanelIsCentredInTheSizeTheWindowReallyGot) {
  Started s("realsize", Prefer800());
  // The headless application answers the full-screen request with 1280 x 1024, but only once
  // posted work is delivered.
  s.form.headless.application.set_full_screen_client(platform::Size{1280, 1024});
  s.Start();
  const int kDock = s.view().dock().Height();
  s.window().SetPosition(100, 70);
  const platform::WindowPlacement before = s.window().GetPlacement();
  s.view().RunFrame();

  s.view().ScreenSwitchButtonClick();
  ASSERT_TRUE(s.view().IsFullScreen());
  EXPECT_EQ(s.window().ClientSize(), (platform::Size{800, 600}));  // what was asked for
  s.view().RunFrame();
  // Until this delivery the window keeps the requested 800 x 600.
  s.form.headless.application.DeliverPosted(s.window(), s.view());
  ASSERT_EQ(s.window().ClientSize(), (platform::Size{1280, 1024}));
  // Centring gives (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272.
  EXPECT_EQ(s.view().panel().bounds(), (platform::Rect{320, 272, 640, 480}));
  // The whole scene shows at once, centred on black, without waiting for a frame that changes it.
  const platform::Framebuffer& canvas = s.window().Canvas();
  EXPECT_EQ(canvas.Pixel(320 + 120, 272 + 100), 0x0000FFu);
  // This is the panel's bottom-right pixel, at 959, 751.
  EXPECT_EQ(canvas.Pixel(320 + 639, 272 + 479), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(319, 500), 0u);
  EXPECT_EQ(canvas.Pixel(1279, 1023), 0u);
  s.view().RunFrame();
  EXPECT_EQ(s.window().Canvas().Pixel(320 + 120, 272 + 100), 0x0000FFu);

  // The way back: the pointer at the top edge shows the strip, its switch button restores the window.
  EXPECT_FALSE(s.view().StripShown());
  // A move onto row 0 shows the strip over the full-screen scene.
  s.Send(Event{.type = EventType::kMouseMove, .x = 600, .y = 0});
  ASSERT_TRUE(s.view().StripShown());
  const platform::Rect button = s.view().switch_button().WindowRect();
  // The button's centre is used so the press and release land inside it.
  const int x = button.left + button.width / 2;
  const int y = button.top + button.height / 2;
  s.Send(Event{.type = EventType::kMouseMove, .x = x, .y = y});
  s.Send(Event{.type = EventType::kMouseDown, .button = MouseButton::kLeft, .x = x, .y = y});
  s.Send(Event{.type = EventType::kMouseUp, .button = MouseButton::kLeft, .x = x, .y = y});
  EXPECT_FALSE(s.view().IsFullScreen());
  // Leaving full screen also posts work, and the placement is only checked once that work is
  // delivered.
  s.form.headless.application.DeliverPosted(s.window(), s.view());
  EXPECT_EQ(s.window().GetPlacement(), (platform::WindowPlacement{before.left, before.top, {640, 480 + kDock}}));
  EXPECT_TRUE(s.window().Bordered());
  EXPECT_TRUE(s.view().StripShown());
  EXPECT_EQ(s.view().panel().bounds(), (platform::Rect{0, kDock, 640, 480}));
}

TEST(FullScreen, RefusedSwitchRestoresTheFrameWithTheStripHidden) {
  Started s("refused");
  s.Start();
  s.window().SetPosition(30, 40);
  // The mode set fails. The window comes back bordered, but with the strip hidden and the dock at
  // height 0, so its client area is 640 x 480 and the panel sits at 0, 0.
  s.form.headless.display.fail_mode_set = true;
  s.view().SetFullScreen(true);
  EXPECT_FALSE(s.view().IsFullScreen());
  EXPECT_EQ(ScreenManager->CurrentMode(), TScreenManager::kWindowed);
  EXPECT_TRUE(s.window().Bordered());
  EXPECT_FALSE(s.view().StripShown());
  EXPECT_EQ(s.view().dock().Height(), 0);
  EXPECT_EQ(s.window().GetPlacement(), (platform::WindowPlacement{30, 40, {640, 480}}));
  EXPECT_EQ(s.view().panel().bounds(), (platform::Rect{0, 0, 640, 480}));
  // A screen surface still exists after the refusal, so the next frame draws the scene.
  ASSERT_NE(ScreenManager->GetSurface(), nullptr);
  s.view().RunFrame();
  EXPECT_EQ(s.window().Canvas().Pixel(120, 100), 0x0000FFu);
}

TEST(FullScreen, ReapplyToAnotherModeThenBackRestoresThePlacement) {
  Started s("reapply", Prefer800());
  // The appended 16-bit mode is expected to be the last index in the control's mode list.
  s.form.headless.display.modes.push_back(platform::MakeDisplayMode(1024, 768, 16, 60));
  s.Start();
  const int kDock = s.view().dock().Height();
  s.window().SetPosition(120, 90);
  const platform::WindowPlacement before = s.window().GetPlacement();
  s.view().SetFullScreen(true);
  ASSERT_TRUE(s.view().IsFullScreen());
  ASSERT_EQ(ScreenManager->GetSurface()->GetBitCount(), 32);

  TScreenControl* control = GetScreenControl();
  ASSERT_NE(control, nullptr);
  const int deep16 = control->GetDisplayModeCount() - 1;
  control->SetChosenMode(deep16);
  Recording recording;
  const std::vector<std::string>& surfaces = WatchLayerSurfaces(recording);
  control->ReapplyFullScreen();
  EXPECT_EQ(control->GetCurrentMode(), deep16);
  EXPECT_EQ(s.window().ClientSize(), (platform::Size{1024, 768}));
  // Centring in 1024 x 768 gives (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
  EXPECT_EQ(s.view().panel().bounds(), (platform::Rect{192, 144, 640, 480}));
  EXPECT_EQ(ScreenManager->GetSurface()->GetBitCount(), 16);
  EXPECT_EQ(surfaces, (std::vector<std::string>{"vornVidmanSuspend released", "vornVidmanResume restored"}));
  s.view().RunFrame();
  EXPECT_EQ(s.window().Canvas().Pixel(192 + 120, 144 + 100), 0x0000FFu);

  control->ReapplyFullScreen();  // already in the chosen mode
  // Reapplying the mode already current does no suspend or resume, so the two entries stay two.
  EXPECT_EQ(surfaces.size(), 2u);

  control->SetFullScreen(false);
  EXPECT_EQ(s.window().GetPlacement(), (platform::WindowPlacement{before.left, before.top, {640, 480 + kDock}}));
  EXPECT_TRUE(s.window().Bordered());
  // Going back to windowed mode brings the 32-bit surface back as well.
  EXPECT_EQ(ScreenManager->GetSurface()->GetBitCount(), 32);
}

TEST(FullScreen, NothingHappensWhereNothingCan) {
  {
    SCOPED_TRACE("no screen manager");
    fixture::ProjectWriter project = testing::DefaultProject();
    // With a screen width of 0 there is no screen control, and the calls that follow are expected
    // to do nothing.
    project.screen_width = 0;
    Started s("noscreen", project);
    s.Start();
    EXPECT_EQ(GetScreenControl(), nullptr);
    s.view().ScreenSwitchButtonClick();
    s.view().ReapplyFullScreen();
    s.view().SetCursorX(3);
    EXPECT_FALSE(s.view().IsFullScreen());
  }
  {
    SCOPED_TRACE("a chosen mode outside the list");
    Started s("badindex");
    s.Start();
    TScreenControl* control = GetScreenControl();
    ASSERT_NE(control, nullptr);
    // Neither a negative index nor one past the list can switch the screen, and no recorded call
    // is made.
    for (int index : {-1, 99, -7}) {
      control->SetChosenMode(index);
      EXPECT_EQ(control->GetChosenMode(), index);  // stored as given
      Recording recording;
      control->SetFullScreen(true);
      EXPECT_FALSE(control->IsFullScreen());
      EXPECT_TRUE(recording.calls.empty());
    }
  }
  {
    SCOPED_TRACE("no display service");
    Started s("nodisplay");
    // Without a display service the switch is refused and the surface keeps its 16 bits.
    s.form.services->display = nullptr;
    s.Start();
    s.view().SetFullScreen(true);
    EXPECT_FALSE(s.view().IsFullScreen());
    EXPECT_EQ(ScreenManager->GetSurface()->GetBitCount(), 16);
  }
  // Once every Started has gone out of scope, the screen control is gone too.
  EXPECT_EQ(GetScreenControl(), nullptr);
}

TEST(FullScreen, StripShowsOnTheTopRowWhenThePanelFillsTheScreen) {
  Started s("strip");
  s.Start();
  // At 640 x 480 the panel fills the screen, so a shown strip overlays the scene itself.
  s.view().SetFullScreen(true);  // 640 x 480: the panel fills the screen
  ASSERT_EQ(s.view().panel().bounds(), (platform::Rect{0, 0, 640, 480}));
  s.view().RunFrame();
  EXPECT_EQ(s.window().Canvas().Pixel(200, 5), 0x0000FFu);  // scene, not strip
  // Flushes are cleared so that only what showing the strip presents gets counted.
  s.window().flushed_rects().clear();
  s.Send(Event{.type = EventType::kMouseMove, .x = 200, .y = 0});
  EXPECT_TRUE(s.view().StripShown());
  EXPECT_EQ(s.window().Canvas().Pixel(200, 5), platform::FaceXrgb(platform::kFaceColors.face));
  // Showing presents the dock's rectangle once, nothing else.
  EXPECT_EQ(s.window().flushed_rects(), std::vector<platform::Rect>{s.view().dock().WindowRect()});
  s.view().RunFrame();  // the frame does not paint over the strip
  EXPECT_EQ(s.window().Canvas().Pixel(200, 5), platform::FaceXrgb(platform::kFaceColors.face));
  // Moves over the shown strip reach the strip and keep it; one onto the panel below hides it.
  s.Send(Event{.type = EventType::kMouseMove, .x = 200, .y = 1});
  EXPECT_TRUE(s.view().StripShown());
  // A move down to row 30, onto the panel, hides the strip and gives the dock a height of 0 again.
  s.Send(Event{.type = EventType::kMouseMove, .x = 200, .y = 30});
  EXPECT_FALSE(s.view().StripShown());
  EXPECT_EQ(s.view().dock().Height(), 0);
  EXPECT_EQ(s.window().Canvas().Pixel(200, 5), 0x0000FFu);  // repainted from the screen surface
}

TEST(FullScreen, AHotStripButtonGoesColdWhenThePointerGoesToThePanel) {
  Started s("strip-hot");
  s.Start();
  s.view().SetFullScreen(true);
  s.Send(Event{.type = EventType::kMouseMove, .x = 200, .y = 0});
  // The point 30, 10 lies over the quit button on the shown strip.
  s.Send(Event{.type = EventType::kMouseMove, .x = 30, .y = 10});  // over the quit button
  EXPECT_EQ(TToolbarButton97::HotButton(), &s.view().quit_button());
  // Moving onto the panel hides the strip, clears the hot button, and leaves the quit button up.
  s.Send(Event{.type = EventType::kMouseMove, .x = 30, .y = 100});
  EXPECT_FALSE(s.view().StripShown());
  EXPECT_EQ(TToolbarButton97::HotButton(), nullptr);
  EXPECT_EQ(s.view().quit_button().ButtonState(), TToolbarButton97::kUp);
}

TEST(Cursor, SetCursorKeepsTheOtherCoordinate) {
  Started s("cursor");
  s.Start();
  const int kDock = s.view().dock().Height();
  s.Send(Event{.type = EventType::kMouseMove, .x = 50, .y = kDock + 60});
  // SetCursorX moves the pointer's x and keeps its y.
  s.view().SetCursorX(300);
  EXPECT_EQ(s.window().pointer_x(), 300);
  EXPECT_EQ(s.window().pointer_y(), kDock + 60);
  // SetCursorY takes a panel coordinate, so 7 becomes window y kDock + 7.
  s.view().SetCursorY(7);
  EXPECT_EQ(s.window().pointer_x(), 300);
  EXPECT_EQ(s.window().pointer_y(), kDock + 7);
}

}  // namespace
}  // namespace vorn
