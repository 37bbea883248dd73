#pragma once

// The sound of a container decoded by libavcodec, as whole frames of 44100 Hz 16-bit stereo.

#include <cstdint>
#include <memory>

#include "media/frame_source.h"
#include "media/libav_input.h"

namespace vorn {

// Null when the bytes hold no sound libavcodec decodes. After the sound, silence runs on until
// `min_frames` frames were given: a movie's pictures may outlast its sound.
std::unique_ptr<FrameSource> OpenLibavAudioSource(std::shared_ptr<ByteSource> source, std::int64_t min_frames = 0);
// Frames of silence in the same layout: the timeline of a movie without sound.
std::unique_ptr<FrameSource> SilenceSource(std::int64_t frames);

}  // namespace vorn
