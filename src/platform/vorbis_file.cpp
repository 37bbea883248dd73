#include "platform/vorbis_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vorn::platform {
namespace {

std::size_t ReadBytes(void* buffer, std::size_t size, std::size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<VorbisByteSource*>(source)->Read(buffer, size * count) / size;
}

int SeekBytes(void* raw, ogg_int64_t offset, int whence) {
  auto* source = static_cast<VorbisByteSource*>(raw);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = source->Tell();
  if (whence == SEEK_END) base = source->Size();
  if (base < 0) return -1;
  const std::int64_t target = base + offset;
  if (target < 0) return -1;
  return source->SeekTo(target) ? 0 : -1;
}

long TellBytes(void* source) { return static_cast<long>(static_cast<VorbisByteSource*>(source)->Tell()); }

// A Vorbis stream whose set-up header has not come yet: its pages are assembled into packets.
struct PendingSetup {
  long serial = 0;
  int packets = 0;
  ogg_stream_state stream{};
  explicit PendingSetup(long serial_number) : serial(serial_number) { ogg_stream_init(&stream, static_cast<int>(serial)); }
  PendingSetup(const PendingSetup&) = delete;
  PendingSetup& operator=(const PendingSetup&) = delete;
  ~PendingSetup() { ogg_stream_clear(&stream); }
};

struct SyncState {
  ogg_sync_state sync{};
  SyncState() { ogg_sync_init(&sync); }
  SyncState(const SyncState&) = delete;
  SyncState& operator=(const SyncState&) = delete;
  ~SyncState() { ogg_sync_clear(&sync); }
};

}  // namespace

bool VorbisFile::EachSetup(VorbisByteSource& source,
                           const std::function<bool(std::span<const std::uint8_t>)>& accept) {
  if (!source.SeekTo(0)) return false;
  SyncState state;
  std::vector<std::unique_ptr<PendingSetup>> pending;
  constexpr long kChunk = 8192;
  while (true) {
    ogg_page page;
    const int found = ogg_sync_pageout(&state.sync, &page);
    if (found < 0) continue;  // bytes skipped to the next page
    if (found == 0) {
      char* buffer = ogg_sync_buffer(&state.sync, kChunk);
      if (buffer == nullptr) return false;
      const std::size_t got = source.Read(buffer, kChunk);
      if (got == 0) return true;
      ogg_sync_wrote(&state.sync, static_cast<long>(got));
      continue;
    }
    const long serial = ogg_page_serialno(&page);
    auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p->serial == serial; });
    if (ogg_page_bos(&page) != 0) {
      // A new stream (or a link that reuses the serial): its first packet says whether it is Vorbis.
      if (it != pending.end()) pending.erase(it);
      if (static_cast<int>(pending.size()) >= kMaxPendingSetups) return false;
      pending.push_back(std::make_unique<PendingSetup>(serial));
      it = pending.end() - 1;
    } else if (it == pending.end()) {
      continue;
    }
    PendingSetup& stream = **it;
    if (ogg_stream_pagein(&stream.stream, &page) != 0) continue;
    bool done = false;
    ogg_packet packet;
    while (!done) {
      const int out = ogg_stream_packetout(&stream.stream, &packet);
      if (out == 0) break;
      // libvorbis refuses a stream with a hole in its headers; so is the file, rather than guess
      // which packet it would take for the set-up.
      if (out < 0) return false;
      ++stream.packets;
      if (stream.packets == 1) {
        constexpr char kIdentTag[] = "\x01vorbis";
        done = packet.bytes < 7 || std::memcmp(packet.packet, kIdentTag, 7) != 0;
      } else if (stream.packets == 3) {
        if (!accept(std::span<const std::uint8_t>(packet.packet, static_cast<std::size_t>(packet.bytes)))) return false;
        done = true;
      }
    }
    // Not Vorbis, or its set-up seen: its later pages are not looked at.
    if (done) pending.erase(it);
  }
}

// libvorbis's buffers belong to the file from a successful open on, however the opening ends.
struct VorbisFile::State {
  OggVorbis_File file{};
  bool open = false;
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (open) ov_clear(&file);
  }
};

VorbisFile::VorbisFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

VorbisFile::~VorbisFile() = default;

std::unique_ptr<VorbisFile> VorbisFile::Open(VorbisByteSource& source) {
  auto state = std::make_unique<State>();
  const ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
  if (ov_open_callbacks(&source, &state->file, nullptr, 0, callbacks) != 0) return nullptr;
  state->open = true;
  // Opening a chain measures every link and can leave decoding at the last one.
  if (ov_seekable(&state->file) && ov_pcm_seek(&state->file, 0) != 0) return nullptr;
  return std::unique_ptr<VorbisFile>(new VorbisFile(std::move(state)));
}

int VorbisFile::Links() const { return static_cast<int>(ov_streams(&state_->file)); }

VorbisLinkFormat VorbisFile::Format(int link) const {
  const vorbis_info* info = ov_info(&state_->file, link);
  if (info == nullptr) return {};
  return VorbisLinkFormat{info->channels, info->rate};
}

std::int64_t VorbisFile::LinkFrames(int link) const { return ov_pcm_total(&state_->file, link); }

long VorbisFile::Read(std::int16_t* out, std::size_t samples, int& link) {
  const int bytes = static_cast<int>(std::min<std::size_t>(samples * 2, 1 << 20));
  // A hole (lost or corrupt pages) is skipped; a run of them is a broken stream.
  for (int attempt = 0; attempt < 64; ++attempt) {
    int current = 0;
    const long got = ov_read(&state_->file, reinterpret_cast<char*>(out), bytes, 0, 2, 1, &current);
    if (got == OV_HOLE) continue;
    if (got < 0) return -1;
    // ov_read names the link it decoded; its channel count may differ from the one before.
    const vorbis_info* decoded = ov_info(&state_->file, current);
    link = current;
    if (decoded == nullptr || decoded->channels <= 0) return -1;
    return got / (decoded->channels * 2);
  }
  return -1;
}

bool VorbisFile::SeekFrame(std::int64_t frame) { return ov_pcm_seek(&state_->file, frame) == 0; }

}  // namespace vorn::platform
