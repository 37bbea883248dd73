#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/background_work.h"
#include "platform/display_format.h"
#include "platform/main_thread_tasks.h"
#include "platform/memory_blocks.h"
#include "platform/sdl/sdl_display_loss.h"
#include "platform/sdl/sdl_key_codes.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_surfaces.h"
#include "platform/stop_signals.h"
#include "platform/text_converter.h"

namespace vorn::platform::sdl {
namespace {

// The user-event code that stands for a posted close (WM_CLOSE's number).
constexpr Sint32 kPostedClose = 0x0010;
// Work was posted to the main thread (from any thread).
constexpr Sint32 kTasksPosted = 0x0011;

unsigned ShiftState() {
  unsigned shift = 0;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) shift |= kShiftKey;
  if (mod & KMOD_ALT) shift |= kAltKey;
  if (mod & KMOD_CTRL) shift |= kCtrlKey;
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) shift |= kLeftButtonHeld;
  if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) shift |= kRightButtonHeld;
  if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) shift |= kMiddleButtonHeld;
  return shift;
}

constexpr const char* kNoDisplay =
    "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY names one that answers)";

bool HasValue(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

MouseButton ButtonOf(Uint8 button) {
  if (button == SDL_BUTTON_RIGHT) return MouseButton::kRight;
  if (button == SDL_BUTTON_MIDDLE) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, Size client, std::uint32_t user_event_type)
      : window_(window), canvas_(client.width, client.height), user_event_type_(user_event_type) {}
  // Once the display is lost, every call below leaves SDL's video alone: the window lives on as
  // its canvas until the player has ended in order.
  ~SdlWindow() override {
    if (!DisplayLost()) SDL_DestroyWindow(window_);
  }

  void SetCaption(std::string_view cp932) override {
    if (!DisplayLost()) SDL_SetWindowTitle(window_, Cp932ToUtf8(cp932).c_str());
  }
  void SetClientSize(Size size) override {
    if (!DisplayLost()) SDL_SetWindowSize(window_, size.width, size.height);
    canvas_.Resize(size.width, size.height);
  }
  Size ClientSize() const override { return Size{canvas_.width(), canvas_.height()}; }
  Size OuterSize() const override {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (DisplayLost() || SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
      top = left = bottom = right = 0;
    }
    return Size{canvas_.width() + left + right, canvas_.height() + top + bottom};
  }
  void SetPosition(int left, int top) override {
    if (DisplayLost()) return;
    int border_top = 0, border_left = 0;
    if (SDL_GetWindowBordersSize(window_, &border_top, &border_left, nullptr, nullptr) != 0) {
      border_top = border_left = 0;
    }
    SDL_SetWindowPosition(window_, left + border_left, top + border_top);
  }
  void Show() override {
    if (DisplayLost()) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    FlushAll();
    // The offscreen and dummy drivers have no window manager to hand out focus, so their window
    // would never become active and the game would never start: a shown window there has it.
    if (VideoDriverDrawsIntoMemory() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) == 0) {
      SDL_Event focus{};
      focus.type = SDL_WINDOWEVENT;
      focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      focus.window.windowID = SDL_GetWindowID(window_);
      SDL_PushEvent(&focus);
    }
  }
  void PostClose() override { Push(kPostedClose, 0, 0); }
  void PostUserMessage(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
    Push(static_cast<Sint32>(message), wparam, lparam);
  }
  Framebuffer& Canvas() override { return canvas_; }
  void StartTextInput(const Rect& caret) override {
    if (DisplayLost()) return;
    SDL_Rect rect{caret.left, caret.top, caret.width, caret.height};
    SDL_SetTextInputRect(&rect);
    if (SDL_IsTextInputActive() == SDL_FALSE) SDL_StartTextInput();
  }
  void StopTextInput() override {
    if (!DisplayLost() && SDL_IsTextInputActive() != SDL_FALSE) SDL_StopTextInput();
  }
  void Flush(std::span<const Rect> rects) override {
    if (DisplayLost()) return;
    // The window surface is fetched anew each time: a size change invalidates the old one.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr || canvas_.width() == 0 || canvas_.height() == 0) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(canvas_.data(), canvas_.width(), canvas_.height(), 32,
                                                             canvas_.width() * 4, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    std::vector<SDL_Rect> updated;
    for (const Rect& rect : rects) {
      const Rect area = Intersect(rect, canvas_.bounds());
      if (area.empty()) continue;
      SDL_Rect from{area.left, area.top, area.width, area.height};
      SDL_Rect to = from;
      SDL_BlitSurface(source, &from, target, &to);
      updated.push_back(from);
    }
    SDL_FreeSurface(source);
    if (!updated.empty()) SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
  bool Closed() const override { return closed_; }
  void* NativeHandle() const override { return window_; }

  // Straight into the window surface when it holds 8-8-8 words: one conversion, no shadow copy.
  // The panel's pixels are then not in the canvas; an exposure has the owner present again.
  Rect PresentPixels(const SourcePixels& src, const Rect& src_rect, const Rect& dest, const Rect& clip) override {
    SDL_Surface* target = DisplayLost() ? nullptr : SDL_GetWindowSurface(window_);
    if (target == nullptr || target->format == nullptr || target->format->BytesPerPixel != 4 ||
        target->format->Rmask != 0xFF0000u || target->format->Gmask != 0xFF00u || target->format->Bmask != 0xFFu) {
      return Window::PresentPixels(src, src_rect, dest, clip);
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return Rect{};
    const Rect touched = BlitSourcePixels(static_cast<std::uint32_t*>(target->pixels), target->pitch / 4, target->w,
                                          target->h, src, src_rect, dest, clip);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (!touched.empty()) {
      const SDL_Rect area{touched.left, touched.top, touched.width, touched.height};
      SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    }
    return touched;
  }

  void SetBordered(bool bordered) override {
    if (!DisplayLost()) SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE);
    bordered_ = bordered;
  }
  bool Bordered() const override { return bordered_; }
  WindowPlacement GetPlacement() const override {
    int x = 0, y = 0, border_top = 0, border_left = 0;
    if (DisplayLost()) return WindowPlacement{x, y, ClientSize()};
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetWindowBordersSize(window_, &border_top, &border_left, nullptr, nullptr) != 0) {
      border_top = border_left = 0;
    }
    return WindowPlacement{x - border_left, y - border_top, ClientSize()};
  }
  void SetPlacement(const WindowPlacement& placement) override {
    SetClientSize(placement.client);
    SetPosition(placement.left, placement.top);
  }
  // Full screen in the mode where the display really switches to it; where it keeps its mode
  // (Xvfb, Wayland, many desktops, or a mode of the desktop's own size) a borderless window over
  // the whole desktop instead. Either way the client area is what the window really got.
  bool SetFullScreenMode(const DisplayMode* mode) override {
    if (DisplayLost()) return mode == nullptr;
    if (mode == nullptr) {
      if (full_screen_ == FullScreen::kNone) return true;
      SDL_SetWindowFullscreen(window_, 0);
      full_screen_ = FullScreen::kNone;
      SyncCanvasSize();
      return true;
    }
    if (mode->width <= 0 || mode->height <= 0) return false;
    const int display = DisplayIndex();
    SDL_Rect bounds{};
    SDL_DisplayMode desktop{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
    if (mode->width != desktop.w || mode->height != desktop.h) {
      // Without a window manager nothing moves the window for the new mode: it covers the
      // screen by itself.
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, mode->width, mode->height);
      if (SwitchMode(*mode, display)) {
        full_screen_ = FullScreen::kMode;
        SyncCanvasSize();
        return true;
      }
    }
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    // A window manager also takes it for a full-screen window (above its panels); without one the
    // size and place above already hold.
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    full_screen_ = FullScreen::kDesktop;
    SyncCanvasSize();
    return true;
  }
  void WarpPointer(int x, int y) override {
    if (!DisplayLost()) SDL_WarpMouseInWindow(window_, x, y);
  }
  void CaptureMouse(bool captured) override {
    if (!DisplayLost()) SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
  }
  void HoldScreenSaver(bool held) override {
    if (DisplayLost()) return;
    if (held) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
  }

  void FlushAll() {
    const Rect all = canvas_.bounds();
    Flush(std::span<const Rect>(&all, 1));
  }
  void MarkClosed() {
    closed_ = true;
    if (!DisplayLost()) SDL_HideWindow(window_);
  }
  Uint32 id() const { return SDL_GetWindowID(window_); }
  // In full screen with the display switched to the mode (not a desktop-sized window).
  bool in_display_mode() const { return full_screen_ == FullScreen::kMode; }
  SDL_Window* sdl_window() const { return window_; }
  int DisplayIndex() const {
    const int index = DisplayLost() ? 0 : SDL_GetWindowDisplayIndex(window_);
    return index < 0 ? 0 : index;
  }
  // The client area takes the window's size as SDL knows it now; true when that changed it.
  bool SyncCanvasSize() {
    int width = 0, height = 0;
    if (DisplayLost()) return false;
    SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0 || (width == canvas_.width() && height == canvas_.height())) return false;
    canvas_.Resize(width, height);
    return true;
  }

 private:
  enum class FullScreen { kNone, kMode, kDesktop };

  // The display really runs the mode afterwards, or the window is left as it was.
  bool SwitchMode(const DisplayMode& mode, int display) {
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.refreshRate;
    const int bits = mode.bitsPerPixel == 16 && Is555(mode) ? 15 : mode.bitsPerPixel;
    wanted.format = SDL_MasksToPixelFormatEnum(bits, mode.redMask, mode.greenMask, mode.blueMask, 0);
    if (SDL_SetWindowDisplayMode(window_, &wanted) != 0) return false;
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return false;
    // SDL reports the window's mode even where the display kept its own: ask the display.
    SDL_DisplayMode got{};
    SDL_DisplayMode running{};
    if (SDL_GetWindowDisplayMode(window_, &got) != 0 || got.w != mode.width || got.h != mode.height ||
        SDL_GetCurrentDisplayMode(display, &running) != 0 || running.w != mode.width || running.h != mode.height) {
      SDL_SetWindowFullscreen(window_, 0);
      return false;
    }
    return true;
  }

  void Push(Sint32 code, std::intptr_t wparam, std::intptr_t lparam) {
    SDL_Event event{};
    event.type = user_event_type_;
    event.user.windowID = id();
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(wparam);
    event.user.data2 = reinterpret_cast<void*>(lparam);
    SDL_PushEvent(&event);
  }

  SDL_Window* window_;
  Framebuffer canvas_;
  std::uint32_t user_event_type_;
  bool closed_ = false;
  bool bordered_ = true;
  FullScreen full_screen_ = FullScreen::kNone;
};

// Bits as the display reports them: 32 for every four-byte format, 16 for 5-5-5 and 5-6-5.
DisplayMode ModeFromSdl(const SDL_DisplayMode& sdl) {
  DisplayMode mode;
  mode.width = sdl.w;
  mode.height = sdl.h;
  mode.refreshRate = sdl.refresh_rate;
  const int bytes = SDL_BYTESPERPIXEL(sdl.format);
  mode.bitsPerPixel = bytes == 4 ? 32 : bytes == 3 ? 24 : bytes == 2 ? 16 : static_cast<int>(SDL_BITSPERPIXEL(sdl.format));
  int bpp = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  if (SDL_PixelFormatEnumToMasks(sdl.format, &bpp, &red, &green, &blue, &alpha) == SDL_TRUE) {
    mode.redMask = red;
    mode.greenMask = green;
    mode.blueMask = blue;
  }
  return mode;
}

class SdlDisplayConnection final : public DisplayConnection {
 public:
  explicit SdlDisplayConnection(SdlWindow& window) : window_(window) {}
  ~SdlDisplayConnection() override { LeaveFullScreen(); }

  bool CurrentMode(DisplayMode& mode) override {
    if (DisplayLost()) return false;
    SDL_DisplayMode sdl{};
    const int result = window_.in_display_mode() ? SDL_GetWindowDisplayMode(window_.sdl_window(), &sdl)
                                                 : SDL_GetCurrentDisplayMode(DisplayIndex(), &sdl);
    if (result != 0 || sdl.format == 0) return false;
    mode = ModeFromSdl(sdl);
    return true;
  }
  bool EnumerateModes(std::vector<DisplayMode>& modes) override {
    if (DisplayLost()) return false;
    const int count = SDL_GetNumDisplayModes(DisplayIndex());
    if (count < 0) return false;
    modes.clear();
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode sdl{};
      if (SDL_GetDisplayMode(DisplayIndex(), i, &sdl) == 0) modes.push_back(ModeFromSdl(sdl));
    }
    return true;
  }
  bool EnterFullScreen(const DisplayMode& mode) override { return window_.SetFullScreenMode(&mode); }
  void LeaveFullScreen() override { window_.SetFullScreenMode(nullptr); }
  std::unique_ptr<SurfaceService> CreateSurfaceService() override {
    return CreateWindowSurfaceService(window_.sdl_window());
  }

 private:
  int DisplayIndex() const { return window_.DisplayIndex(); }

  SdlWindow& window_;
};

}  // namespace

std::unique_ptr<DisplayConnection> SdlDisplayService::Open(Window& window) {
  auto* sdl_window = dynamic_cast<SdlWindow*>(&window);
  if (sdl_window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  return std::make_unique<SdlDisplayConnection>(*sdl_window);
}

bool VideoDriverDrawsIntoMemory() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

SdlApplication::SdlApplication(std::string video_driver) : video_driver_(std::move(video_driver)) {
  // Before SDL takes any memory, so that all it holds passes the memory gate. SDL's own threads
  // (the audio callback's) allocate outside every scope, where the gate counts and never refuses.
  static const bool gated =
      SDL_SetMemoryFunctions(&AllocateBlock, &AllocateZeroedBlock, &ReallocateBlock, &FreeBlock) == 0;
  static_cast<void>(gated);
}

SdlApplication::~SdlApplication() {
  if (initialized_) {
    MainTasks().SetWaker(nullptr);
    // Quitting would close the lost connections, which Xlib ends the process for; the process
    // ends in a moment anyway.
    if (!DisplayLost()) SDL_Quit();
  }
}

bool SdlApplication::Initialize(std::string& reason) {
  if (!video_driver_.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, video_driver_.c_str());
  // The window surface is filled by our own code and copied as is; a GPU texture in between only
  // loads the GL stack (which keeps allocations past its unloading).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Compositions of any length arrive whole, and the input method shows its candidate window.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // The stop signals are the player's own (platform/stop_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool driver_asked = !video_driver_.empty() || HasValue("SDL_VIDEODRIVER");
  if (!driver_asked && !HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY") && !HasValue("WAYLAND_SOCKET")) {
    reason = kNoDisplay;
    return false;
  }
  // Nothing names a Wayland display: probing for one anyway only makes libwayland complain on
  // stderr (about XDG_RUNTIME_DIR, say) when the X display does not answer.
  if (!driver_asked && !HasValue("WAYLAND_DISPLAY") && !HasValue("WAYLAND_SOCKET")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason = driver_asked ? std::string(SDL_GetError()) : std::string(kNoDisplay);
    return false;
  }
  // Without a display SDL falls back to drawing into memory, where nobody sees the window: unless
  // such a driver was asked for, there is no display to play on.
  if (!driver_asked && VideoDriverDrawsIntoMemory()) {
    SDL_Quit();
    reason = kNoDisplay;
    return false;
  }
  initialized_ = true;
  // On by default, text input would let an input method eat the scene's keys: it runs only while
  // a writable text field holds the keyboard.
  SDL_StopTextInput();
  user_event_type_ = SDL_RegisterEvents(1);
  // SDL_PushEvent is safe from any thread, so a post from a worker wakes a loop asleep in SDL.
  MainTasks().SetWaker([type = user_event_type_] {
    SDL_Event wake{};
    wake.type = type;
    wake.user.code = kTasksPosted;
    SDL_PushEvent(&wake);
  });
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.format != 0) {
    // A 15-bit desktop still stores 16 bits a pixel; only its 16-bit layout differs.
    SetDisplayFormat(DisplayFormat{static_cast<int>(SDL_BYTESPERPIXEL(desktop.format)) * 8,
                                   Display16FormatFor(SDL_BITSPERPIXEL(desktop.format))});
  }
  return true;
}

std::unique_ptr<Window> SdlApplication::CreateMainWindow(Size client, std::string_view caption_cp932) {
  SDL_Window* window = SDL_CreateWindow(Cp932ToUtf8(caption_cp932).c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, client.width, client.height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  WatchDisplayLoss(window);
  terminating_ = false;
  return std::make_unique<SdlWindow>(window, client, user_event_type_);
}

std::unique_ptr<Window> SdlApplication::CreateDialogWindow(Size client, std::string_view caption_cp932) {
  SDL_Window* window = SDL_CreateWindow(Cp932ToUtf8(caption_cp932).c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, client.width, client.height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  WatchDisplayLoss(window);
  return std::make_unique<SdlWindow>(window, client, user_event_type_);
}

Rect SdlApplication::WorkArea() {
  SDL_Rect area{};
  if (DisplayLost()) return Rect{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) {
    return Rect{0, 0, 640, 480};
  }
  return Rect{area.x, area.y, area.w, area.h};
}

void SdlApplication::DropEventsAnsweredByBox() {
  if (DisplayLost()) return;
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_QUIT);
  // While the box was up the window took no input, as an owner window under a modal box takes
  // none: presses, moves, the wheel and text go. Releases stay: they start nothing and let go of
  // what was held before the box.
  for (const Uint32 type : {SDL_KEYDOWN, SDL_TEXTEDITING, SDL_TEXTINPUT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                            SDL_MOUSEWHEEL}) {
    SDL_FlushEvent(type);
  }
  SDL_Event edit;
  while (SDL_PeepEvents(&edit, 1, SDL_GETEVENT, SDL_TEXTEDITING_EXT, SDL_TEXTEDITING_EXT) > 0) {
    SDL_free(edit.editExt.text);
  }
  std::vector<SDL_Event> kept;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
    const Uint8 what = event.window.event;
    if (what != SDL_WINDOWEVENT_FOCUS_GAINED && what != SDL_WINDOWEVENT_FOCUS_LOST && what != SDL_WINDOWEVENT_CLOSE) {
      kept.push_back(event);
    }
  }
  for (SDL_Event& again : kept) SDL_PushEvent(&again);
}

bool SdlApplication::Dispatch(const void* sdl_event, Window* main, EventSink& sink) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
  auto* window = static_cast<SdlWindow*>(main);
  Event event;
  bool close = false;
  if (e.type == SDL_QUIT) {
    close = true;
  } else if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE: close = true; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = EventType::kActivate; break;
      case SDL_WINDOWEVENT_FOCUS_LOST: event.type = EventType::kDeactivate; break;
      case SDL_WINDOWEVENT_LEAVE: event.type = EventType::kMouseLeave; break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A window manager that gives the window another size than was asked for.
        if (window != nullptr && e.window.windowID == window->id() && window->SyncCanvasSize()) {
          event.type = EventType::kResize;
          event.x = window->ClientSize().width;
          event.y = window->ClientSize().height;
          sink.HandleEvent(event);
        }
        if (window != nullptr) window->FlushAll();
        event = Event{};
        event.type = EventType::kExpose;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        if (window != nullptr) window->FlushAll();
        event.type = EventType::kExpose;
        break;
      default: return false;
    }
  } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    event.type = e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp;
    event.key = VirtualKeyFromScancode(e.key.keysym.scancode, HostKeyLayout());
    event.repeat = e.key.repeat != 0;
    event.shift = ShiftState();
  } else if (e.type == SDL_TEXTINPUT) {
    event.type = EventType::kTextInput;
    event.text = e.text.text;
  } else if (e.type == SDL_TEXTEDITING) {
    event.type = EventType::kTextEditing;
    event.text = e.edit.text;
    event.text_cursor = e.edit.start;
  } else if (e.type == SDL_TEXTEDITING_EXT) {
    event.type = EventType::kTextEditing;
    if (e.editExt.text != nullptr) {
      event.text = e.editExt.text;
      SDL_free(e.editExt.text);
    }
    event.text_cursor = e.editExt.start;
  } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    event.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::kMouseDown : EventType::kMouseUp;
    event.button = ButtonOf(e.button.button);
    event.double_click = e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks == 2;
    event.x = e.button.x;
    event.y = e.button.y;
    event.shift = ShiftState();
  } else if (e.type == SDL_MOUSEMOTION) {
    event.type = EventType::kMouseMove;
    event.x = e.motion.x;
    event.y = e.motion.y;
    event.shift = ShiftState();
  } else if (e.type == SDL_MOUSEWHEEL) {
    event.type = EventType::kMouseWheel;
    event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
    SDL_GetMouseState(&event.x, &event.y);
    event.shift = ShiftState();
  } else if (user_event_type_ != 0 && e.type == user_event_type_) {
    if (e.user.code == kPostedClose) {
      close = true;
    } else if (e.user.code == kTasksPosted) {
      // Only wakes the loop; the tasks run in the idle hook.
      return false;
    } else {
      event.type = EventType::kUserMessage;
      event.message = static_cast<std::uint32_t>(e.user.code);
      event.wparam = reinterpret_cast<std::intptr_t>(e.user.data1);
      event.lparam = reinterpret_cast<std::intptr_t>(e.user.data2);
    }
  } else {
    return false;
  }
  if (close) {
    if (window == nullptr) {
      // A dialog's loop (no main window): its sink decides what a close means.
      event.type = EventType::kClose;
      sink.HandleEvent(event);
      return false;
    }
    terminating_ = true;
    event.type = EventType::kClose;
    sink.HandleEvent(event);
    window->MarkClosed();
    return true;
  }
  sink.HandleEvent(event);
  return false;
}

void SdlApplication::Run(Window& main, EventSink& sink) {
  SDL_Event event;
  while (!main.Closed()) {
    while (!DisplayLost() && SDL_PollEvent(&event)) {
      if (Dispatch(&event, &main, sink)) return;
    }
    if (StopSignal() != 0 || DisplayLost()) {
      CloseForStop(&main, sink);
      return;
    }
    const bool done = sink.Idle();
    if (after_idle_) after_idle_(main);
    if (main.Closed()) return;
    if (done && WaitEvent(&event)) {
      if (Dispatch(&event, &main, sink)) return;
    }
  }
}

bool SdlApplication::WaitEvent(void* sdl_event) {
  auto* event = static_cast<SDL_Event*>(sdl_event);
  for (;;) {
    if (DisplayLost()) return false;
    std::optional<std::uint32_t> step = cursors_ != nullptr ? cursors_->Pump() : std::nullopt;
    if (DisplayWatched()) step = std::min<std::uint32_t>(step.value_or(kDisplayLossCheckMs), kDisplayLossCheckMs);
    // Live background work (a download) is serviced by the idle hook: never sleep past its bound.
    BackgroundWork* work = CurrentBackgroundWork();
    if (work != nullptr && work->Live()) {
      const auto limit = static_cast<std::uint32_t>(kBackgroundWaitLimit.count());
      return SDL_WaitEventTimeout(event, static_cast<int>(step ? std::min(*step, limit) : limit)) != 0;
    }
    if (!step) return SDL_WaitEvent(event) != 0;
    const int wait = static_cast<int>(std::min<std::uint32_t>(*step, 0x7FFFFFFF));
    if (SDL_WaitEventTimeout(event, wait) != 0) return true;
  }
}

void SdlApplication::ProcessMessages(EventSink& sink) {
  SDL_Event event;
  bool got = false;
  if (!DisplayWatched()) {
    got = StopSignal() == 0 && SDL_WaitEvent(&event) != 0;
  } else {
    while (!got && StopSignal() == 0 && !DisplayLost()) got = SDL_WaitEventTimeout(&event, kDisplayLossCheckMs) != 0;
  }
  if (got) {
    do {
      Dispatch(&event, nullptr, sink);
    } while (!DisplayLost() && SDL_PollEvent(&event));
  }
  if (StopSignal() != 0 || DisplayLost()) CloseForStop(nullptr, sink);
}

bool SdlApplication::CloseAsked() {
  if (StopSignal() != 0 || DisplayLost()) return true;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  // A close box comes as a window event (and, for the last window, as SDL_QUIT too).
  constexpr int kWindowEventsLooked = 64;
  SDL_Event events[kWindowEventsLooked];
  const int count = SDL_PeepEvents(events, kWindowEventsLooked, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  return false;
}

void SdlApplication::CloseForStop(Window* main, EventSink& sink) {
  if (DisplayLost() && !display_loss_told_) {
    display_loss_told_ = true;
    const std::string name = LostDisplayName();
    std::cerr << "vornplayer: the connection to the display" << (name.empty() ? "" : " " + name)
              << " is lost: the player ends as when its window is closed\n";
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Dispatch(&quit, main, sink);
}

}  // namespace vorn::platform::sdl
