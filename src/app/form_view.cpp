/*
 * Hosts the player's main window and drives the engine through it. FormCreate starts everything in
 * a fixed order: it removes the old log, seeds the random source, reads game.ini, adds archive 0,
 * installs the seams and the tool strip, mounts the data, builds the base panel and then starts
 * the project, media and screen in StartEngine. HandleEvent sends each platform event first to the
 * text fields, then to the strip, the scene panel or the media managers. ApplicationEventsIdle
 * measures the time since the last tick and calls RunFrame, which steps, paints and presents one
 * frame. FreeEngine tears the engine down once, and StopFlag, Bases and the media manager globals
 * are read throughout to decide what may run.
 */
#include "app/form_view.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "app/data_mount.h"
#include "app/missing_project.h"
#include "engine/command.h"
#include "engine/engine_values.h"
#include "engine/run_time_random.h"
#include "engine/script_scene.h"
#include "engine/url_opening.h"
#include "components/component_scene_parts.h"
#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "foundation/debug_trace.h"
#include "foundation/desktop.h"
#include "foundation/host_names.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "net/net_pump.h"
#include "foundation/system_texts.h"
#include "graphics/colour_tables.h"
#include "graphics/screen_manager.h"
#include "media/media_managers.h"
#include "platform/ini_file.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

// A gap above this many milliseconds counts as a stall: the tick restarts and no frame runs, so a
// 5-second drag of the window does not jump the game clock by 5000.
constexpr std::uint32_t kMaxFrameGapMs = 3000;
// Floor of the fixed-wait sleep, kept even when a frame took longer than FrameWait.
constexpr std::int64_t kMinFrameSleepMs = 2;
constexpr int kButtonWidth = 67;
constexpr int kButtonHeight = 18;
// Only key codes 0 to 255 reach Bases->SetKeyDown; PanelKeyDown and PanelKeyUp drop any other
// code.
constexpr int kFirstNonKey = 256;

// Window messages of the media library.
constexpr std::uint32_t kWmpEventFirst = 0x680;
// These media-library messages go unchanged to ForwardWmpEvent in UserMessage.
constexpr std::uint32_t kWmpEventSecond = 0x681;
constexpr std::uint32_t kVideoEvent = 0x682;
// A CD play reached its end (posted from the drive's thread).
constexpr std::uint32_t kCdNotifyMessage = 0x3B9;
// Grouped with the first two media-library messages in UserMessage.
constexpr std::uint32_t kWmpEventThird = 0x683;
// A posted message that runs one frame through UserMessage, outside the idle pass.
constexpr std::uint32_t kRunFrameMessage = 0x6B0;
constexpr std::uint32_t kDisplayChangeMessage = 0x007E;  // WM_DISPLAYCHANGE

// Format of the primary sound buffer, set in DXSoundInitialize: 44100 Hz, 16 bits, 2 channels.
constexpr int kPrimarySamplesPerSecond = 44100;
constexpr int kPrimaryBits = 16;
constexpr int kPrimaryChannels = 2;

// The title goes in as an argument, never as a format of its own ("%" in a title stays "%").
std::string FormatWithTitle(std::string_view format, const std::string& title) {
  // Only the first "%s" is replaced, and the title is not scanned again: format "Quit %s?" with
  // title "A%sB" gives "Quit A%sB?".
  std::string text(format);
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, title);
  return text;
}

}  // namespace

// The strip form starts unpainted, and the sound callbacks capture this, which holds because
// dx_sound_ is a member and goes with the form.
TFormView::TFormView(FormViewContext context)
    : context_(std::move(context)),
      window_(context_.window),
      panel_(context_.window),
      strip_form_(context_.window, context_.platform.clock, nullptr),
      dx_sound_(context_.platform.audio, true) {
  if (context_.strip_font) strip_form_.SetFontSource(context_.strip_font);
  // Nothing of the strip is drawn before the window has its size.
  strip_form_.SetPaintingEnabled(false);
  // DirectSound's initialize and restore events lead back into the form, which sets the primary
  // format and restores the streaming managers.
  dx_sound_.OnInitialize = [this](TCustomDXSound&) { DXSoundInitialize(); };
  dx_sound_.OnRestore = [this](TCustomDXSound&) { DXSoundRestore(); };
}

// ReleaseEngine frees the engine without the project's Destroy, and does nothing if FormClose
// already did it; the seams go after the engine.
TFormView::~TFormView() {
  ReleaseEngine();
  host_seam_.Remove();
  files_seam_.Remove();
  url_opener_seam_.Remove();
}

// window_created_ is set only at the end of FormCreate, so every box shown during mounting or the
// engine start has no owner.
platform::MessageAnswer TFormView::ScriptHost::ShowMessage(platform::MessageBoxRequest request) {
  // Boxes of the start-up belong to no window yet; later ones to the main window.
  request.owner = form_.window_created_ ? &form_.window_ : nullptr;
  return form_.context_.platform.boxes.Show(request);
}

// Before the window exists there is nothing to post a close to, so the request is dropped.
void TFormView::ScriptHost::CloseMainWindow() {
  if (form_.window_created_) form_.window_.PostClose();
}

// Scripts poll this to learn whether the application was asked to close.
bool TFormView::ScriptHost::StopAsked() { return form_.context_.platform.application.CloseAsked(); }

// The title goes to the application and to the window caption together; TProject reaches this
// through environment.set_title.
void TFormView::SetProjectTitle(const std::string& title) {
  context_.platform.application.SetTitle(title);
  window_.SetCaption(title);
}

// The order matters: seams and archive 0 come before mounting, and mounting comes before the base
// panel and the engine, so a refused mount leaves no panel and no engine.
void TFormView::FormCreate() {
  DebugTrace("FormCreate");
  platform::Platform& platform = context_.platform;

  std::error_code ignored;
  // A missing log is not an error: the error code is dropped.
  std::filesystem::remove(platform::FindInDirectory(context_.executable_dir, "vornplay.log"), ignored);

  // A given seed makes runs repeatable. Otherwise TimeGetTime fills the high 32 bits and the
  // milliseconds of the day the low ones, so 12:00:01.500 gives ((12*60+0)*60+1)*1000+500 =
  // 43201500.
  if (context_.random_seed) {
    Randomize(*context_.random_seed);
  } else {
    const platform::LocalTime now = platform.clock.Now();
    Randomize((static_cast<std::uint64_t>(platform.clock.TimeGetTime()) << 32) ^
              static_cast<std::uint64_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond));
  }

  // The options are copied into the globals here, before StartEngine decides on DirectSound.
  sound_options_ = ReadSoundOptions(platform::IniFile::Load(platform::FindInDirectory(context_.executable_dir, "game.ini")));
  DirectSoundOption = sound_options_.direct_sound;
  DelayTimeOption = sound_options_.delay_time;

  // Archive 0 is an empty archive with an empty name; it holds no members.
  context_.file_manager.AddCollection(std::make_unique<TVrFileCollection>());
  // The script file view sits over the file manager and is reached through its seam.
  script_files_ = std::make_unique<TVrScriptFiles>(context_.file_manager);
  files_seam_.Install(script_files_.get());
  host_seam_.Install(&script_host_);
  url_opener_seam_.Install(platform.url_opener);

  // The quit and switch buttons sit on a toolbar inside a dock that lies on the strip form.
  dock_.SetAllowDrag(false);
  dock_.SetBoundLines(blBottom);
  dock_.SetParent(&strip_form_);
  toolbar_.SetParent(&dock_);
  toolbar_.SetBorderStyle(TBorderStyle::bsNone);
  quit_button_.SetCaption(std::string(texts::kQuitButtonCaption));
  quit_button_.SetBounds(platform::Rect{0, 0, kButtonWidth, kButtonHeight});
  quit_button_.OnClick = [this] { QuitButtonClick(); };
  quit_button_.SetParent(&toolbar_);
  switch_button_.SetCaption(std::string(texts::kScreenSwitchButtonCaption));
  switch_button_.SetBounds(platform::Rect{0, 0, kButtonWidth, kButtonHeight});
  switch_button_.OnClick = [this] { ScreenSwitchButtonClick(); };
  switch_button_.SetParent(&toolbar_);

  // A refused mount returns here with StopFlag set, leaving window_created_ and idle_installed_
  // false, so no frame ever runs.
  if (!MountData()) return;

  DebugTrace("TBasePanel.Create");
  // The panel's pointer and key callbacks go into the form's Panel handlers, which write into
  // Bases.
  base_panel_ = std::make_unique<TBasePanel>(panel_, context_.platform.cursors, &context_.platform.clock,
                                             context_.platform.clipboard);
  base_panel_->OnMouseDown = [this](platform::MouseButton b, unsigned s, int x, int y) { PanelMouseDown(b, s, x, y); };
  base_panel_->OnMouseMove = [this](unsigned s, int x, int y) { PanelMouseMove(s, x, y); };
  base_panel_->OnMouseUp = [this](platform::MouseButton b, unsigned s, int x, int y) { PanelMouseUp(b, s, x, y); };
  base_panel_->OnKeyDown = [this](int key) { PanelKeyDown(key); };
  base_panel_->OnKeyUp = [this](int key) { PanelKeyUp(key); };

  params_ = std::make_unique<TParamCollection>();
  sys_funcs_ = std::make_unique<TSysFuncMan>();

  // A failed start never propagates: FailStart shows the error and closes. An EPageError has
  // already logged its own line, so only other exceptions are logged here.
  try {
    StartEngine();
  } catch (const EPageError& error) {
    // The page has told its fault in its own line.
    FailStart(error);
  } catch (const std::exception& error) {
    LogLine(ErrorText(error));
    FailStart(error);
  }

  // Also reached after a failed start; since FormClose has set StopFlag, the window is closed
  // instead of idling.
  window_created_ = true;
  if (StopFlag) {
    window_.PostClose();
  } else {
    idle_installed_ = true;
  }
}

// The box is owned by the window even though window_created_ is still false, and FormClose then
// frees whatever part of the engine had started.
void TFormView::FailStart(const std::exception& error) {
  platform::MessageBoxRequest box;
  box.text = error.what();
  box.caption = std::string(texts::kWarningCaption);
  box.icon = platform::MessageIcon::kWarning;
  box.buttons = platform::MessageButtons::kOk;
  box.owner = &window_;
  context_.platform.boxes.Show(box);
  start_failed_ = true;
  FormClose();
}

// Returns false after showing the refusal; FormCreate then stops before building the panel.
bool TFormView::MountData() {
  std::optional<platform::MessageBoxRequest> refusal =
      MountStartData(context_.file_manager, context_.arguments, context_.executable_path, context_.executable_dir);
  if (!refusal) return true;
  // Told like a failed engine start; then the player ends without a window.
  refusal->owner = &window_;
  context_.platform.boxes.Show(*refusal);
  start_refused_ = true;
  StopFlag = true;
  return false;
}

// CreateScene must come first: the saved scene parts are built from *Bases right after it.
void TFormView::StartEngine() {
  DebugTrace("VornInitialize");
  base_panel_->CreateScene();
  saved_scene_parts_ = std::make_unique<TComponentSceneParts>(*Bases);
  saved_scene_parts_seam_.Install(saved_scene_parts_.get());

  DebugTrace("TProject.Create");
  TProjectEnvironment environment;
  environment.files = &context_.file_manager;
  environment.params = params_.get();
  environment.data_directory_given = !context_.arguments.empty();
  environment.executable_dir = SystemNameOfHostPath(context_.executable_dir);
  // Without arguments saves go to the executable's folder; otherwise to the first argument with a
  // trailing slash, the same folder MountStartData uses as its base dir.
  if (context_.arguments.empty()) {
    environment.save_dir = environment.executable_dir;
  } else {
    std::string first = context_.arguments.front();
    if (!first.empty() && first.back() != '/') first += '/';
    environment.save_dir = SystemNameOfHostPath(first);
  }
  environment.set_title = [this](const std::string& title) { SetProjectTitle(title); };
  // The unreadable-project text is built from the same arguments and folder the data was mounted
  // from.
  environment.describe_unreadable_project = [this](const std::string& error) {
    return DescribeUnreadableProject(context_.arguments, context_.executable_dir, error);
  };
  // StopFlag is read only after the project has been built, so a project whose construction
  // stopped the start opens no sound device.
  project_ = std::make_unique<TProject>(std::move(environment));
  const TProjectSettings& settings = project_->settings;

  // Only for a project that starts: a start that fails touches no sound device.
  if (sound_options_.direct_sound && !StopFlag) {
    DebugTrace("DXSound.Initialize");
    // Any failure here is swallowed, and the player continues without DirectSound.
    try {
      dx_sound_.Initialize();
    } catch (const std::exception& error) {
      // The player runs on without DirectSound; a missing device has had its own line.
      if (!dx_sound_.DeviceMissing()) {
        LogLine("DirectSound did not start, the player goes on without it: " + ErrorText(error));
      }
    } catch (...) {
      LogLine("DirectSound did not start, the player goes on without it");
    }
  }

  DebugTrace("MediaInit");
  MediaInitParams media;
  media.view = &window_;
  media.panel = &panel_;
  media.screen_width = settings.screen_width;
  media.screen_height = settings.screen_height;
  media.full_screen_width = settings.full_screen_width;
  media.full_screen_height = settings.full_screen_height;
  media.display = context_.platform.display;
  media.files = &context_.file_manager;
  media.audio = context_.platform.audio;
  media.clock = &context_.platform.clock;
  media.midi_out = context_.platform.midi_out;
  media.cd_drives = context_.platform.cd_drives;
  media.mixers = context_.platform.mixers;
  media.key_store = context_.platform.key_store;
  media.registry_key = settings.registry_key;
  // A CD end arrives as user message kCdNotifyMessage with wparam 1 and reaches
  // CddaManager->Notify through UserMessage.
  media.post_cd_notify = [&window = window_] { window.PostUserMessage(kCdNotifyMessage, 1, 0); };
  media.dx_sound = &dx_sound_;
  // Set before MediaInit, so if MediaInit throws, FreeEngine still calls MediaFinal for what it
  // began.
  media_started_ = true;
  MediaInit(media);

  // Without a screen manager there is no screen control seam, and ScreenControl answers 0 or -1.
  if (ScreenManager != nullptr) screen_control_seam_.Install(&screen_control_);
  InstallSceneSeams();

  DebugTrace("VornInitColor");
  // Without Bases the grey tables are built for 32 bits.
  BuildGreyTables(Bases != nullptr ? Bases->GetScreenBitCount() : 32);

  const int width = settings.screen_width;
  const int height = settings.screen_height;
  // The client area is the scene plus the dock. It is then centred on the work area: a 1920 x 1040
  // area at 0,0 and an 806 x 653 outer size give a position of 557,193.
  window_.SetClientSize(platform::Size{width, height + dock_.Height()});
  const platform::Size outer = window_.OuterSize();
  const TRect work = GetDesktopWorkArea(context_.platform.application);
  window_.SetPosition(work.left + (work.Width() - outer.width) / 2, work.top + (work.Height() - outer.height) / 2);

  Bases->SetWidth(width);
  Bases->SetHeight(height);

  PlacePanel();
  PaintToolStrip();
}

// Each part is installed only when it is not already, so calling this again adds nothing twice.
void TFormView::InstallSceneSeams() {
  if (Bases != nullptr && !script_scene_seam_.installed()) {
    script_scene_seam_.Install(Bases);
    scene_state_ = std::make_unique<TVornSceneState>(*Bases);
    scene_state_seam_.Install(scene_state_.get());
    wd_image_source_ = std::make_unique<TVornWdImageSource>(Bases);
    wd_image_source_seam_.Install(wd_image_source_.get());
  }
  if (MidiManager != nullptr && !midi_control_seam_.installed()) midi_control_seam_.Install(MidiManager);
}

// Each seam is removed before its object is reset, so nothing reaches an object after it is freed.
void TFormView::RemoveSceneSeams() {
  if (script_scene_seam_.installed()) {
    wd_image_source_seam_.Remove();
    wd_image_source_.reset();
    scene_state_seam_.Remove();
    script_scene_seam_.Remove();
    scene_state_.reset();
  }
  midi_control_seam_.Remove();
}

// The panel is centred across the window. Full screen centres it vertically as well, so a client
// of 1024 x 768 puts an 800 x 600 scene at 112,84; windowed it sits right under the dock, at 0,18
// with an 18-pixel dock. Without Bases it has zero size.
void TFormView::PlacePanel() {
  const platform::Size client = window_.ClientSize();
  const int width = Bases ? Bases->GetWidth() : 0;
  const int height = Bases ? Bases->GetHeight() : 0;
  const int left = (client.width - width) / 2;
  const int top = IsFullScreen() ? (client.height - height) / 2 : dock_.Height();
  panel_.SetBounds(platform::Rect{left, top, width, height});
  strip_form_.SetBounds(platform::Rect{0, 0, client.width, client.height});
  panel_.SetCoveredAbove(dock_.Height());
}

// The first call is what turns strip painting on after the constructor disabled it; the dock is
// repainted only while the strip shows.
void TFormView::PaintToolStrip() {
  strip_form_.SetPaintingEnabled(true);
  if (!StripShown()) return;
  strip_form_.Repaint(dock_.WindowRect());
}

// While a strip control holds the capture, the strip keeps every pointer event, even outside the
// dock.
bool TFormView::StripTakesPointer(int x, int y) {
  if (strip_form_.Captured()) return true;
  return StripShown() && dock_.WindowRect().Contains(x, y);
}

// StopFlag goes up first, so no frame runs while FreeEngine takes the engine apart; closing also
// runs the project's Destroy.
void TFormView::FormClose() {
  DebugTrace("FormClose");
  StopFlag = true;
  FreeEngine(true);
}

void TFormView::ReleaseEngine() { FreeEngine(false); }

// The nested try makes a failure while building or logging the message still reach the close
// below.
void TFormView::EndAfterFault(std::exception_ptr fault) noexcept {
  try {
    std::string what = "an unknown error";
    try {
      std::rethrow_exception(fault);
    } catch (const EMemoryBudget& error) {
      what = ErrorText(error);
    } catch (const std::bad_alloc&) {
      what = "more memory than the system gives the player";
    } catch (const std::exception& error) {
      what = ErrorText(error);
    } catch (...) {
    }
    LogLine("the player ends after a failure outside every request: " + what);
  } catch (...) {
  }
  try {
    FormClose();
  } catch (...) {
    // A second failure on the way out is not told again; what the close could not free goes with
    // the form.
  }
}

// engine_freed_ makes every call after the first do nothing. Clearing idle_installed_ stops the
// frames, and the rest frees in reverse of the start: project, functions, parameters, scene,
// media.
void TFormView::FreeEngine(bool closing) {
  if (engine_freed_) return;
  engine_freed_ = true;
  idle_installed_ = false;

  DebugTrace("Project.Free");
  if (project_ && closing) project_->Destroy();
  project_.reset();
  DebugTrace("SysFuncMan.Free");
  sys_funcs_.reset();
  DebugTrace("ParamMan.Free");
  params_.reset();
  DebugTrace("VornFinalize");
  RemoveSceneSeams();
  FreeSceneGlobals();
  saved_scene_parts_seam_.Remove();
  saved_scene_parts_.reset();
  DebugTrace("MediaFinal");
  screen_control_seam_.Remove();
  // MediaFinal runs only when MediaInit was at least entered.
  if (media_started_) MediaFinal();
  media_started_ = false;
}

// Text fields get the first offer of every event. Pointer events are held back while a scene press
// holds the pointer or the strip takes it, and on a move the fields get a leave, so a hovered
// field lets go.
bool TFormView::OfferToTextFields(const platform::Event& event) {
  using platform::EventType;
  if (!base_panel_) return false;
  switch (event.type) {
    case EventType::kMouseDown:
    case EventType::kMouseUp:
    case EventType::kMouseMove:
    case EventType::kMouseWheel:
      // A press the scene or the strip took keeps its pointer events.
      if (mouse_on_panel_ || StripTakesPointer(event.x, event.y)) {
        if (event.type == EventType::kMouseMove) base_panel_->TextFields().HandleEvent(platform::Event{.type = EventType::kMouseLeave});
        return false;
      }
      break;
    default:
      break;
  }
  return base_panel_->TextFields().HandleEvent(event);
}

void TFormView::HandleEvent(const platform::Event& event) {
  using platform::EventType;
  const platform::Rect panel = panel_.bounds();
  // Even when a field takes the event, the position is kept for SetCursorX and SetCursorY.
  if (OfferToTextFields(event)) {
    if (event.type == EventType::kMouseDown || event.type == EventType::kMouseUp || event.type == EventType::kMouseMove) {
      pointer_x_ = event.x;
      pointer_y_ = event.y;
      if (event.type == EventType::kMouseMove && context_.platform.cursors != nullptr) {
        context_.platform.cursors->SetPointerOverPanel(true);
      }
    }
    return;
  }
  switch (event.type) {
    case EventType::kClose:
      FormClose();
      break;
    case EventType::kActivate:
      Activate();
      break;
    case EventType::kDeactivate:
      Deactivate();
      break;
    case EventType::kMouseDown:
      pointer_x_ = event.x;
      pointer_y_ = event.y;
      // The strip wins over the scene; a press elsewhere outside the panel goes nowhere.
      if (StripTakesPointer(event.x, event.y)) {
        strip_form_.WindowMouseDown(event.button, event.shift, event.x, event.y, event.double_click);
      } else if (base_panel_ && panel.Contains(event.x, event.y)) {
        // A press with no move before it (a click that brings the window back): the pointer is
        // back over the scene, where it pressed.
        if (Bases && Bases->ActiveLayer()->Mouse().outside != 0) {
          // The position is given in panel coordinates: a press at window 130,40 with the panel at
          // 112,18 arrives as 18,22.
          PanelMouseMove(event.shift, event.x - panel.left, event.y - panel.top);
        }
        mouse_on_panel_ = true;
        // The capture keeps the release coming here when it happens outside the window.
        window_.CaptureMouse(true);
        base_panel_->OnMouseDown(event.button, event.shift, event.x - panel.left, event.y - panel.top);
      }
      break;
    case EventType::kMouseUp:
      pointer_x_ = event.x;
      pointer_y_ = event.y;
      // A release after a scene press always goes to the scene, even over the strip.
      if (!mouse_on_panel_ && StripTakesPointer(event.x, event.y)) {
        strip_form_.WindowMouseUp(event.button, event.shift, event.x, event.y);
      } else if (base_panel_ && (mouse_on_panel_ || panel.Contains(event.x, event.y))) {
        if (mouse_on_panel_) window_.CaptureMouse(false);
        mouse_on_panel_ = false;
        base_panel_->OnMouseUp(event.button, event.shift, event.x - panel.left, event.y - panel.top);
      }
      break;
    case EventType::kMouseMove:
      pointer_x_ = event.x;
      pointer_y_ = event.y;
      // On the strip the scene loses the pointer and the panel stops showing as under the pointer.
      if (!mouse_on_panel_ && StripTakesPointer(event.x, event.y)) {
        if (context_.platform.cursors != nullptr) context_.platform.cursors->SetPointerOverPanel(false);
        PointerLeftScene();
        strip_form_.WindowMouseMove(event.shift, event.x, event.y);
        break;
      }
      if (context_.platform.cursors != nullptr) context_.platform.cursors->SetPointerOverPanel(true);
      // Off the strip: a hot strip button goes cold at once.
      strip_form_.WindowMouseMove(event.shift, event.x, event.y);
      // Outside the panel without a scene press the move may still show the strip in full screen,
      // through WindowMouseMove.
      if (base_panel_ && (mouse_on_panel_ || panel.Contains(event.x, event.y))) {
        base_panel_->OnMouseMove(event.shift, event.x - panel.left, event.y - panel.top);
      } else {
        PointerLeftScene();
        WindowMouseMove(event.x, event.y);
      }
      break;
    case EventType::kMouseLeave:
      PointerLeftScene();
      strip_form_.WindowMouseLeave();
      break;
    case EventType::kKeyDown:
      WindowKeyDown(event.key, event.repeat);
      break;
    case EventType::kKeyUp:
      WindowKeyUp(event.key);
      break;
    case EventType::kMouseWheel:
      WindowMouseWheel(event.wheel);
      break;
    case EventType::kUserMessage:
      UserMessage(event);
      break;
    case EventType::kEnterMenuLoop:
    case EventType::kEnterSizeMove:
      // With false, every existing manager pauses, including sound managers with no items.
      PauseAllMedia(false);
      break;
    case EventType::kExitMenuLoop:
    case EventType::kExitSizeMove:
      // The time spent in the menu or the sizing loop is not counted as a frame gap.
      last_tick_ = context_.platform.clock.TimeGetTime();
      ResumeAllMedia(false);
      break;
    case EventType::kDisplayChange:
      // A display change reaches the video side as the WM_DISPLAYCHANGE message.
      ForwardVideoEvent(window_, kDisplayChangeMessage, event.wparam, event.lparam);
      break;
    case EventType::kExpose:
      if (base_panel_) base_panel_->Paint();
      break;
    case EventType::kTextInput:
    case EventType::kTextEditing:
      // No field holds the keyboard: the scene has no use for text.
      break;
    case EventType::kResize:
      WindowResized();
      break;
  }
}

void TFormView::WindowResized() {
  // The window manager had the last word on the size (a display that keeps its mode gives a full
  // screen the desktop's): the panel goes where step 6 puts it in what the window really got.
  if (!Bases) return;
  PlacePanel();
  RepaintFrame();
  TScreenManager* screen = screen_manager();
  if (screen == nullptr || screen->GetSurface() == nullptr) return;
  TScenePresentation frame;
  frame.Surface = screen->GetSurface();
  // The whole scene is presented, since RepaintFrame has just blackened the window.
  frame.OwnDirty = TRect{0, 0, Bases->GetWidth(), Bases->GetHeight()};
  frame.Zoom = Bases->GetDisplayScale();
  screen->Present(&frame);
  if (base_panel_) base_panel_->RepaintVideos();
}

void TFormView::UserMessage(const platform::Event& event) {
  switch (event.message) {
    case kWmpEventFirst:
    case kWmpEventSecond:
    case kWmpEventThird:
      ForwardWmpEvent(window_, event.message, event.wparam, event.lparam);
      break;
    case kVideoEvent:
      ForwardVideoEvent(window_, event.message, event.wparam, event.lparam);
      break;
    case kRunFrameMessage:
      RunFrame();
      break;
    case kCdNotifyMessage:
      if (CddaManager != nullptr) CddaManager->Notify();
      break;
    default:
      break;
  }
}

// Resetting last_tick_ keeps the inactive time out of the first frame's gap; ResumeAllMedia(true)
// skips sound managers that have no items.
void TFormView::Activate() {
  window_.HoldScreenSaver(true);
  strip_form_.SetActive(true);
  if (!Bases) return;
  active_ = true;
  last_tick_ = context_.platform.clock.TimeGetTime();
  ResumeAllMedia(true);
}

// Keys are cleared so that a key released while another window had focus does not stay down.
void TFormView::Deactivate() {
  window_.HoldScreenSaver(false);
  strip_form_.SetActive(false);
  if (!Bases) return;
  active_ = false;
  PauseAllMedia(true);
  Bases->ClearKeys();
  PointerLeftScene();
}

// Both layers lose the pointer together.
void TFormView::PointerLeftScene() {
  // While a scene press holds the pointer, the scene goes on following it wherever it goes.
  if (!Bases || mouse_on_panel_) return;
  Bases->GetBase(0)->PointerLeft();
  Bases->GetBase(1)->PointerLeft();
}

void TFormView::PauseAllMedia(bool deactivation) {
  // Deactivation leaves sound managers without items alone; the wave list is never made.
  auto sound = [deactivation](TMediaManager* manager) {
    // Example: a deactivation with an empty OggManager leaves it alone, but a menu loop pauses it
    // too.
    return manager != nullptr && (!deactivation || !manager->items().empty());
  };
  if (VideoManager != nullptr) VideoManager->PauseAll();
  if (sound(WmpManager)) WmpManager->PauseAll();
  if (sound(OggManager)) OggManager->PauseAll();
  if (sound(CddaManager)) CddaManager->PauseAll();
  // On deactivation the CD volume is applied after the pause; activation reads it again before
  // resuming.
  if (deactivation && CddaManager != nullptr) CddaManager->ApplyVolume();
  if (sound(MidiManager)) MidiManager->PauseAll();
}

void TFormView::ResumeAllMedia(bool activation) {
  auto sound = [activation](TMediaManager* manager) {
    return manager != nullptr && (!activation || !manager->items().empty());
  };
  if (VideoManager != nullptr) VideoManager->ResumeAll();
  if (sound(WmpManager)) WmpManager->ResumeAll();
  if (sound(OggManager)) OggManager->ResumeAll();
  if (activation && CddaManager != nullptr) CddaManager->ReadVolume();
  if (sound(CddaManager)) CddaManager->ResumeAll();
  if (sound(MidiManager)) MidiManager->ResumeAll();
}

// The held flags are set on both layers and are exclusive, so a left press clears right_held; only
// the active layer gets the press request, and an inactive window gets none.
void TFormView::PanelMouseDown(platform::MouseButton button, unsigned, int, int) {
  if (!active_ || !Bases) return;
  const bool left = button == platform::MouseButton::kLeft;
  const bool right = button == platform::MouseButton::kRight;
  for (int i = 0; i < 2; ++i) {
    Bases->GetBase(i)->Mouse().left_held = left ? 1 : 0;
    Bases->GetBase(i)->Mouse().right_held = right ? 1 : 0;
  }
  Bases->ActiveLayer()->Mouse().left_press_request = left ? 1 : 0;
  Bases->ActiveLayer()->Mouse().right_press_request = right ? 1 : 0;
}

// A release clears both held flags on both layers whatever the button, even while inactive.
void TFormView::PanelMouseUp(platform::MouseButton, unsigned, int, int) {
  if (!Bases) return;
  for (int i = 0; i < 2; ++i) {
    Bases->GetBase(i)->Mouse().left_held = 0;
    Bases->GetBase(i)->Mouse().right_held = 0;
  }
}

void TFormView::PanelMouseMove(unsigned, int x, int y) {
  if (Bases) {
    Bases->GetBase(0)->SetMousePos(x, y);
    Bases->GetBase(1)->SetMousePos(x, y);
  }
  const TScreenManager* screen = screen_manager();
  // This covers a full-screen panel that fills the client height: the strip shows while the
  // pointer is on the panel's top row and hides elsewhere.
  if (screen != nullptr && screen->IsFullScreen() && panel_.bounds().height >= window_.ClientSize().height) {
    ShowToolStrip(y == 0);
  }
}

void TFormView::WindowMouseMove(int, int y) {
  const TScreenManager* screen = screen_manager();
  // The opposite height test to PanelMouseMove: when the panel is shorter than the client, the
  // window's top row shows the strip.
  if (screen != nullptr && screen->IsFullScreen() && panel_.bounds().height < window_.ClientSize().height) {
    ShowToolStrip(y == 0);
  }
}

void TFormView::PanelKeyDown(int key) {
  // A down both holds the key and latches one click; an inactive window gets neither.
  if (!active_ || !Bases || key < 0 || key >= kFirstNonKey) return;
  Bases->SetKeyDown(key, true);
  Bases->SetKeyClick(key, true);
}

void TFormView::PanelKeyUp(int key) {
  if (!Bases || key < 0 || key >= kFirstNonKey) return;
  Bases->SetKeyDown(key, false);
}

void TFormView::WindowKeyDown(int key, bool repeat) {
  // A repeat means the key was already down: holding a key latches one click.
  if (repeat || !active_) return;
  PanelKeyDown(key);
}

void TFormView::WindowKeyUp(int key) { PanelKeyUp(key); }

// Zero is ignored; a negative value requests a wheel-down, a positive one a wheel-up, on the
// active layer only.
void TFormView::WindowMouseWheel(int wheel) {
  if (!Bases || wheel == 0) return;
  if (wheel < 0) {
    Bases->ActiveLayer()->Mouse().wheel_down_request = 1;
  } else {
    Bases->ActiveLayer()->Mouse().wheel_up_request = 1;
  }
}

void TFormView::DXSoundInitialize() {
  if (TDirectSoundBuffer* primary = dx_sound_.Primary()) {
    primary->SetFormat(MakePCMWaveFormat(kPrimarySamplesPerSecond, kPrimaryBits, kPrimaryChannels));
  }
}

// After DirectSound restores its buffers, the WMP and Ogg streams restore theirs.
void TFormView::DXSoundRestore() {
  if (WmpManager != nullptr) WmpManager->Restore();
  if (OggManager != nullptr) OggManager->Restore();
}

// Every ScreenControl query goes through screen_manager, so before media start or after the free
// it answers 0 modes and index -1.
std::int32_t TFormView::ScreenControl::GetDisplayModeCount() const {
  const TScreenManager* screen = form_.screen_manager();
  return screen != nullptr ? screen->GetModeCount() : 0;
}

bool TFormView::ScreenControl::GetDisplayMode(std::int32_t index, TDisplayModeInfo& mode) const {
  const TScreenManager* screen = form_.screen_manager();
  // An index outside 0 to count-1 leaves mode untouched and returns false.
  if (screen == nullptr || index < 0 || index >= screen->GetModeCount()) return false;
  const TDisplayModeRecord record = screen->GetMode(index);
  mode = TDisplayModeInfo{record.Width, record.Height, record.BitsPerPixel, record.RefreshRate};
  return true;
}

std::int32_t TFormView::ScreenControl::GetChosenMode() const {
  const TScreenManager* screen = form_.screen_manager();
  return screen != nullptr ? screen->ChosenMode() : -1;
}

void TFormView::ScreenControl::SetChosenMode(std::int32_t index) {
  if (TScreenManager* screen = form_.screen_manager()) screen->SetChosenMode(index);
}

std::int32_t TFormView::ScreenControl::GetCurrentMode() const {
  const TScreenManager* screen = form_.screen_manager();
  return screen != nullptr ? screen->CurrentMode() : -1;
}

// ScreenManager is used only between MediaInit and FreeEngine's MediaFinal.
TScreenManager* TFormView::screen_manager() const { return media_started_ ? ScreenManager : nullptr; }

bool TFormView::IsFullScreen() const {
  const TScreenManager* screen = screen_manager();
  return screen != nullptr && screen->IsFullScreen();
}

// Dereferences Bases; every caller has already checked it.
platform::Size TFormView::WindowedClientSize() const {
  return platform::Size{Bases->GetWidth(), Bases->GetHeight() + dock_.Height()};
}

// Does nothing when the strip is already in the asked state. Showing holds the strip updates so
// that the toolbar, the dock's size and the paint go out as one rectangle.
void TFormView::ShowToolStrip(bool shown) {
  if (StripShown() == shown) return;
  const platform::Rect strip{0, 0, window_.ClientSize().width, dock_.Height()};
  if (shown) {
    // The toolbar, the dock's new size and the paint go to the screen as one rectangle.
    TStripUpdateHold hold(&strip_form_);
    toolbar_.SetVisible(true);
    panel_.SetCoveredAbove(dock_.Height());
    PaintToolStrip();
    return;
  }
  toolbar_.SetVisible(false);
  panel_.SetCoveredAbove(dock_.Height());
  // The rows the strip covered show what is under them again: black outside the panel, the
  // screen surface inside it.
  window_.Canvas().FillRect(strip, 0);
  window_.Flush(std::span<const platform::Rect>(&strip, 1));
  TScreenManager* screen = screen_manager();
  if (screen == nullptr || screen->GetSurface() == nullptr) return;
  const platform::Rect panel = panel_.bounds();
  // Only the strip rows that lie over the panel need the scene back. A full-screen panel at 0,0 in
  // an 800-wide client under an 18-row strip gives a dirty rectangle from 0,0 to 800,18; with the
  // panel lower down the overlap is empty.
  const platform::Rect uncovered = platform::Intersect(strip, panel);
  if (uncovered.empty()) return;
  TScenePresentation frame;
  frame.Surface = screen->GetSurface();
  frame.OwnDirty = TRect{uncovered.left - panel.left, uncovered.top - panel.top, uncovered.right() - panel.left,
                         uncovered.bottom() - panel.top};
  screen->Present(&frame);
}

// Everything outside the panel becomes black; the scene itself comes back only through a later
// Present.
void TFormView::RepaintFrame() {
  platform::Framebuffer& canvas = window_.Canvas();
  canvas.FillRect(canvas.bounds(), 0);
  const platform::Rect all = canvas.bounds();
  window_.Flush(std::span<const platform::Rect>(&all, 1));
  PaintToolStrip();
}

// Surfaces are released and videos suspended before the switch and restored after it, so the
// layers follow the new mode's depth.
void TFormView::SetFullScreen(bool on) {
  TScreenManager* screen = screen_manager();
  if (screen == nullptr || !Bases) return;
  if (on == screen->IsFullScreen()) return;
  if (on && !screen->FullScreenOffered()) return;
  Bases->ReleaseSurfaces();
  MediaSuspendVideos();
  const platform::Size scene{Bases->GetWidth(), Bases->GetHeight()};
  if (on) {
    ShowToolStrip(false);
    screen->Release();
    // The windowed placement is saved only on the way in, and every return to a window, including
    // ReapplyFullScreen's, uses it.
    saved_placement_ = window_.GetPlacement();
    window_.SetBordered(false);
    window_.SetPosition(0, 0);
    window_.SetClientSize(scene);
    screen->SetMode(screen->ChosenMode());
    // The chosen mode did not take, so the window goes back to its bordered placement and windowed
    // client size.
    if (screen->CurrentMode() != screen->ChosenMode()) {
      window_.SetPlacement(saved_placement_);
      window_.SetBordered(true);
      window_.SetClientSize(WindowedClientSize());
    }
  } else {
    ShowToolStrip(true);
    screen->Release();
    window_.SetPlacement(saved_placement_);
    window_.SetBordered(true);
    window_.SetClientSize(WindowedClientSize());
    screen->SetMode(TScreenManager::kWindowed);
  }
  MediaSetHandles(window_, panel_);
  PlacePanel();
  RepaintFrame();
  Bases->RestoreSurfaces();
  MediaResumeVideos();
}

void TFormView::ReapplyFullScreen() {
  TScreenManager* screen = screen_manager();
  if (screen == nullptr || !Bases || !screen->IsFullScreen()) return;
  const int chosen = screen->ChosenMode();
  // Only a full screen whose chosen mode differs from the current one is switched again.
  if (!screen->FullScreenOffered() || chosen == screen->CurrentMode()) return;
  // The surfaces go and come back around the switch, as for SetFullScreen: a mode of another
  // depth must not leave the layers at the old one.
  Bases->ReleaseSurfaces();
  MediaSuspendVideos();
  const platform::Size scene{Bases->GetWidth(), Bases->GetHeight()};
  screen->Release();
  window_.SetBordered(false);
  window_.SetPosition(0, 0);
  window_.SetClientSize(scene);
  screen->SetMode(chosen);
  if (screen->CurrentMode() != chosen) {
    window_.SetPlacement(saved_placement_);
    window_.SetBordered(true);
    window_.SetClientSize(WindowedClientSize());
  }
  PlacePanel();
  RepaintFrame();
  Bases->RestoreSurfaces();
  MediaResumeVideos();
}

void TFormView::SetCursorX(int x) {
  // Panel coordinates become window coordinates; the other axis keeps the last pointer position
  // recorded.
  pointer_x_ = panel_.bounds().left + x;
  window_.WarpPointer(pointer_x_, pointer_y_);
}

void TFormView::SetCursorY(int y) {
  pointer_y_ = panel_.bounds().top + y;
  window_.WarpPointer(pointer_x_, pointer_y_);
}

// Returns true only when no strip timer is due, the one case where the loop may wait; otherwise it
// sleeps up to the due time and returns false.
bool TFormView::ApplicationEventsIdle() {
  // The strip's timers run first, whatever else stops the frames; while one runs the loop must
  // not block, so the wait goes up to its due time instead.
  strip_form_.PollTimers();
  if (CddaManager != nullptr) CddaManager->Poll(context_.platform.clock.TimeGetTime());
  // Downloads go on in every pass, frames or not (an inactive window runs no frames).
  NetPump::Instance().Service();
  const std::optional<std::uint32_t> strip_due = strip_form_.NextTimerDue();
  const auto done = [&]() {
    // With live downloads the message loop waits for them (platform::BackgroundWork).
    if (!strip_due) return true;
    platform::Clock& clock = context_.platform.clock;
    // The difference is read as signed, so a due time already past gives a negative wait and no
    // sleep.
    const std::int32_t wait = static_cast<std::int32_t>(*strip_due - clock.TimeGetTime());
    if (wait > 0) clock.Sleep(static_cast<std::uint32_t>(wait));
    return false;
  };
  if (!idle_installed_) return done();
  const bool has_screen_manager = screen_manager() != nullptr;
  if (StopFlag || !active_ || context_.platform.application.Terminating() || !has_screen_manager) return done();

  platform::Clock& clock = context_.platform.clock;
  const std::uint32_t now = clock.TimeGetTime();
  // Unsigned difference: the timer wraps, and a gap that would read as negative counts as a stall.
  const std::uint32_t gap = now - last_tick_;
  // Example: last_tick_ 1000 and now 5000 give a gap of 4000, so only the tick resets. A clock
  // that went back gives a huge unsigned gap and is treated the same way.
  if (gap > kMaxFrameGapMs) {
    last_tick_ = now;
    return false;
  }
  // The game clock and FrameDelta both get the measured gap, which RunFrame uses for the lock
  // list.
  AdvanceGameClock(gap);
  FrameDelta = static_cast<std::int32_t>(gap);
  last_tick_ = now;

  RunFrame();

  if (project_ && project_->settings.fixed_wait) {
    const std::uint32_t elapsed = clock.TimeGetTime() - now;
    // Example: FrameWait 16 and a 10 ms frame sleep 6; a 20 ms frame gives -4, so it sleeps the 2
    // ms floor.
    const std::int64_t rest = static_cast<std::int64_t>(FrameWait) - static_cast<std::int64_t>(elapsed);
    clock.Sleep(static_cast<std::uint32_t>(std::max(kMinFrameSleepMs, rest)));
  }
  return false;
}

void TFormView::RunFrame() {
  // Without a project, not even the network pump runs from here.
  if (!project_) return;
  NetPump::Instance().Service();
  context_.file_manager.TickLockList(FrameDelta);
  context_.file_manager.DeleteReleasedTempFiles();
  if (Bases) Bases->ProcessInput();
  project_->Step();
  // The project step can stop the player; then no tick, count or paint follows.
  if (StopFlag) return;
  if (Bases) Bases->Tick();
  IncrementFrameCount();
  const bool loaded = project_->ProcessPending();
  // A pending load drops the next paint: draw_skip_ 1 is counted down to 0 and the frame returns
  // unpainted.
  if (loaded) draw_skip_ = 1;
  if (draw_skip_ > 0) {
    --draw_skip_;
    return;
  }
  if (Bases) Bases->Paint();
  if (TScreenManager* screen = screen_manager(); screen != nullptr && Bases) {
    TScenePresentation frame;
    frame.Surface = screen->GetSurface();
    // Only the transition rectangle and each layer's dirty rectangles are presented, with the
    // active layer and zoom.
    frame.OwnDirty = Bases->TransitionRect();
    frame.LayerDirty[0] = &Bases->GetBase(0)->DirtyRects();
    frame.LayerDirty[1] = &Bases->GetBase(1)->DirtyRects();
    frame.ActiveLayer = Bases->GetActiveLayerIndex();
    frame.Zoom = Bases->GetDisplayScale();
    screen->Present(&frame);
    // The presentation drew over the videos and text fields on the panel.
    if (base_panel_) base_panel_->RepaintVideosOverFrame();
  }
  if (base_panel_) base_panel_->DrawChangedTextFields();
}

void TFormView::QuitButtonClick() {
  // The old StopFlag is put back on No, so a player that was already stopping stays stopped.
  const bool remembered = StopFlag;
  StopFlag = true;  // no frame runs while the question is open
  const std::string title = project_ ? project_->settings.title : std::string();
  platform::MessageBoxRequest box;
  box.text = FormatWithTitle(texts::kQuitConfirmFormat, title);
  box.caption = title;
  box.icon = platform::MessageIcon::kQuestion;
  box.buttons = platform::MessageButtons::kYesNo;
  box.owner = &window_;
  if (context_.platform.boxes.Show(box) == platform::MessageAnswer::kYes) {
    window_.PostClose();
  } else {
    StopFlag = remembered;
  }
}

// Toggles between full screen and the window; SetFullScreen ignores it when full screen is not
// offered or there is no scene.
void TFormView::ScreenSwitchButtonClick() { SetFullScreen(!IsFullScreen()); }

}  // namespace vorn
