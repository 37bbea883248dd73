/*
 * Opens SDL's default playback device and feeds it through Callback, which hands each buffer to
 * MixVoices as whole frames. The audio subsystem and an event watch are set up on the first
 * OpenDevice and torn down only in the destructor, so closing and reopening the device keeps both.
 * The watch runs on whatever thread SDL raises device events on. Removal of the open device is
 * passed to the main thread as HandleDeviceLoss, and any newly added playback device is reported
 * through NoticeDeviceAdded.
 */
#include "platform/sdl/sdl_audio_output.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/main_thread_tasks.h"
#include "platform/shared_library.h"

namespace vorn::platform::sdl {

namespace {

// Capture devices are ignored, so only playback changes reach the output.
int WatchAudioEvents(void* self, SDL_Event* event) {
  if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) {
    static_cast<SdlAudioOutput*>(self)->NoticeRemoved(event->adevice.which);
  } else if (event->type == SDL_AUDIODEVICEADDED && event->adevice.iscapture == 0) {
    static_cast<SdlAudioOutput*>(self)->NoticeDeviceAdded();
  }
  return 1;
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libasound writes every failed step of finding a device to stderr (eight lines for a machine
// without a sound card); SDL's error already says why the open failed. The library stays loaded
// for the process, so the handler stays set.
void QuietAlsa() {
  static std::once_flag once;
  std::call_once(once, [] {
    SharedLibrary alsa = SharedLibrary::Open("libasound.so.2", nullptr);
    int (*set_handler)(snd_lib_error_handler_t) = nullptr;
    if (!alsa.is_open() || !alsa.Bind(set_handler, "snd_lib_error_set_handler", nullptr)) return;
    // If the library or the symbol is missing, the lambda returns early and libasound keeps its
    // own messages.
    set_handler(&IgnoreAlsaError);
    alsa.Keep();
  });
}

}  // namespace

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() {
  // The device closes first so no Callback runs into a half-destroyed object; the watch goes next
  // so no removal event reaches it.
  CloseDevice();
  if (watching_) SDL_DelEventWatch(&WatchAudioEvents, this);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::OpenDevice(std::string& reason) {
  if (!subsystem_) {
    QuietAlsa();
    // subsystem_ is set only on success, so a failed init is tried again on the next OpenDevice.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    subsystem_ = true;
  }
  if (!watching_) {
    SDL_AddEventWatch(&WatchAudioEvents, this);
    watching_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With allowed changes 0, SDL converts from want to the device's own format, so have is not
  // read.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    reason = SDL_GetError();
    return false;
  }
  // Stored before unpausing, so a removal event can already match this device.
  device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlAudioOutput::CloseDevice() {
  // The exchange makes a second call, such as the destructor after an earlier CloseDevice, see 0
  // and close nothing.
  const SDL_AudioDeviceID device = device_.exchange(0);
  if (device != 0) SDL_CloseAudioDevice(device);
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  output->MixVoices(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / kAudioBytesPerFrame);
}

// The reopening waits for the main thread.
void SdlAudioOutput::NoticeRemoved(std::uint32_t device) {
  // Device 0 is never an open device; a removal of another device, or one after CloseDevice, is
  // dropped.
  if (device == 0 || device != device_.load()) return;
  MainTasks().Post([this] { HandleDeviceLoss(); });
}

}  // namespace vorn::platform::sdl
