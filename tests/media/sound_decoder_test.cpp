/*
 * Checks SoundDecoder against fixture files. Each test opens bytes from an in-memory stream
 * through Open, which keeps the stream and decoder together. It then compares Format, Size,
 * LengthMs, positions and the bytes ReadAll collects with raw reference PCM. Formats that need no
 * change must come out byte for byte, while 24-bit, six-channel and 48000 Hz input are checked
 * against conversions computed here. Broken WAV layouts and Ogg streams must be refused or end
 * early, and Vorbis set-ups are screened by ProbeVorbisSetup, their table sizes reserved against
 * the process's memory total. A stream whose reads start failing ends the sound.
 */
#include "media/sound_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "media/frame_source.h"
#include "media/vorbis_setup_probe.h"
#include "platform/vorbis_file.h"
#include "support/sound_fixtures.h"

namespace vorn {
namespace {

using testing::AppendChunk;
using testing::PcmFormatBody;
using testing::RiffWave;
using testing::SoundFixtureBytes;

// Holds the stream beside the decoder reading it: the decoder gets only a raw pointer, and since
// members are destroyed in reverse order, the decoder goes before the stream it reads.
struct Decoded {
  std::unique_ptr<TMemoryStream> stream;
  std::unique_ptr<SoundDecoder> decoder;
};

// Wraps the bytes in a memory stream and opens a decoder on it with the player's callbacks; a
// refused file leaves decoder null, which the tests check with ASSERT_TRUE or EXPECT_FALSE.
Decoded Open(std::vector<std::uint8_t> bytes, bool is_ogg) {
  Decoded d;
  d.stream = std::make_unique<TMemoryStream>(std::move(bytes));
  d.decoder = SoundDecoder::Open(PlayerStreamCallbacks(), d.stream.get(), is_ogg);
  return d;
}

// Reads chunk bytes at a time until a read returns 0, keeping only the count each read reports, so
// a short final read adds no stale buffer bytes.
std::vector<std::uint8_t> ReadAll(SoundDecoder& decoder, std::size_t chunk = 4096) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(chunk);
  while (true) {
    const std::size_t got = decoder.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

// Reinterprets bytes as 16-bit samples in host byte order; an odd trailing byte is dropped because
// the count is size / 2.
std::vector<std::int16_t> Samples16(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// One fixture whose decoded output must equal its reference file byte for byte, with the format
// the decoder must report.
struct PassCase {
  const char* file;
  const char* reference;
  bool is_ogg;
  int channels, rate, bits;
};

class DecoderPassesUnchanged : public ::testing::TestWithParam<PassCase> {};

// Formats the mixer plays directly come out exactly as sox wrote them or oggdec decodes them.
TEST_P(DecoderPassesUnchanged, PcmEqualsTheReference) {
  const PassCase& c = GetParam();
  Decoded d = Open(SoundFixtureBytes(c.file), c.is_ogg);
  ASSERT_TRUE(d.decoder);
  const PcmFormat f = d.decoder->Format();
  EXPECT_EQ(f, PcmFormat::Pcm(c.rate, c.bits, c.channels));
  EXPECT_EQ(f.block_align, c.channels * c.bits / 8);
  const auto reference = SoundFixtureBytes(c.reference);
  EXPECT_EQ(d.decoder->Size(), static_cast<std::int64_t>(reference.size()));
  // LengthMs is whole frames times 1000 over the rate, truncated: a 22050-byte mono 16-bit
  // reference at 22050 Hz is 11025 frames, 500 ms.
  EXPECT_EQ(d.decoder->LengthMs(), static_cast<std::int64_t>(reference.size() / f.block_align) * 1000 / c.rate);
  EXPECT_EQ(ReadAll(*d.decoder), reference);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecoderPassesUnchanged,
    ::testing::Values(PassCase{"u8-mono-22050.wav", "u8-mono-22050.raw", false, 1, 22050, 8},
                      PassCase{"s16-mono-44100.wav", "s16-mono-44100.raw", false, 1, 44100, 16},
                      PassCase{"s16-stereo-44100.wav", "s16-stereo-44100.raw", false, 2, 44100, 16},
                      PassCase{"s16-mono-22050.wav", "s16-mono-22050.raw", false, 1, 22050, 16},
                      PassCase{"s16-stereo-22050.wav", "s16-stereo-22050.raw", false, 2, 22050, 16},
                      PassCase{"ogg-mono-44100.ogg", "ogg-mono-44100.ogg.raw", true, 1, 44100, 16},
                      PassCase{"ogg-stereo-44100.ogg", "ogg-stereo-44100.ogg.raw", true, 2, 44100, 16},
                      PassCase{"ogg-stereo-22050.ogg", "ogg-stereo-22050.ogg.raw", true, 2, 22050, 16},
                      PassCase{"ogg-chained.ogg", "ogg-chained.ogg.raw", true, 1, 44100, 16},
                      // The second link changes the rate: the sound ends with the first.
                      PassCase{"ogg-chained-rate-change.ogg", "link-a.ogg.raw", true, 1, 44100, 16}));

TEST(DecoderConverts, TwentyFourBitKeepsTheTopSixteenBits) {
  Decoded d = Open(SoundFixtureBytes("s24-stereo-44100.wav"), false);
  ASSERT_TRUE(d.decoder);
  EXPECT_EQ(d.decoder->Format(), PcmFormat::Pcm(44100, 16, 2));
  const auto raw = SoundFixtureBytes("s24-stereo-44100.raw");
  std::vector<std::uint8_t> expected;
  // Takes bytes i+1 and i+2 of each three-byte little-endian sample, its upper two bytes, and
  // stops before a trailing partial sample.
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3) expected.insert(expected.end(), {raw[i + 1], raw[i + 2]});
  EXPECT_EQ(ReadAll(*d.decoder), expected);
}

TEST(DecoderConverts, SixChannelsFoldOntoStereoAsAverages) {
  Decoded d = Open(SoundFixtureBytes("s16-6ch-44100.wav"), false);
  ASSERT_TRUE(d.decoder);
  EXPECT_EQ(d.decoder->Format(), PcmFormat::Pcm(44100, 16, 2));
  const auto raw = Samples16(SoundFixtureBytes("s16-6ch-44100.raw"));
  std::vector<std::int16_t> expected;
  // Left is the truncated mean of samples 0, 2 and 4 of each six-sample frame, right of 1, 3 and
  // 5; for instance 300, 301 and 302 sum to 903 and give 301. The int16 values promote to int, so
  // the sum cannot overflow.
  for (std::size_t f = 0; f + 5 < raw.size(); f += 6) {
    expected.push_back(static_cast<std::int16_t>((raw[f] + raw[f + 2] + raw[f + 4]) / 3));
    expected.push_back(static_cast<std::int16_t>((raw[f + 1] + raw[f + 3] + raw[f + 5]) / 3));
  }
  EXPECT_EQ(Samples16(ReadAll(*d.decoder)), expected);
}

// A fixture at source_rate with source_frames frames per channel, expected to come out at 44100 Hz
// and 16 bits.
struct ResampleCase {
  const char* file;
  bool is_ogg;
  int channels;
  std::int64_t source_frames;
  int source_rate;
};

class DecoderResamples : public ::testing::TestWithParam<ResampleCase> {};

// 48000 Hz becomes 44100 Hz 16-bit of the same length and still holds the 440 Hz tone.
TEST_P(DecoderResamples, ToCdRateKeepingLengthAndTone) {
  const ResampleCase& c = GetParam();
  Decoded d = Open(SoundFixtureBytes(c.file), c.is_ogg);
  ASSERT_TRUE(d.decoder);
  EXPECT_EQ(d.decoder->Format(), PcmFormat::Pcm(44100, 16, c.channels));
  // 24000 frames at 48000 Hz are half a second, so 24000 * 44100 / 48000 = 22050 frames: 88200
  // bytes for stereo, 44100 for mono.
  const std::int64_t frames = c.source_frames * 44100 / c.source_rate;
  EXPECT_EQ(d.decoder->Size(), frames * 2 * c.channels);
  const auto samples = Samples16(ReadAll(*d.decoder));
  ASSERT_EQ(static_cast<std::int64_t>(samples.size()), frames * c.channels);
  const int crossings = testing::RisingZeroCrossings(testing::Channel(samples, c.channels, 0));
  // Half a second of a 440 Hz tone holds 220 rising zero crossings in the first channel; 2 either
  // way allows for the edges.
  EXPECT_NEAR(crossings, 220, 2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecoderResamples,
                         ::testing::Values(ResampleCase{"s16-stereo-48000.wav", false, 2, 24000, 48000},
                                           ResampleCase{"ogg-mono-48000.ogg", true, 1, 24000, 48000}));

TEST(DecoderPosition, SeeksAlignDownToWholeFramesAndReadOnFromThere) {
  Decoded d = Open(SoundFixtureBytes("s16-stereo-44100.wav"), false);
  ASSERT_TRUE(d.decoder);
  const auto raw = SoundFixtureBytes("s16-stereo-44100.raw");
  // Stereo 16-bit frames are 4 bytes: 529 aligns down to 528 and 1003 to 1000, a negative position
  // clamps to 0, and one far past the end clamps to the PCM size.
  EXPECT_EQ(d.decoder->SetPosition(529), 528);
  EXPECT_EQ(d.decoder->SetPosition(-5), 0);
  EXPECT_EQ(d.decoder->SetPosition(1 << 30), static_cast<std::int64_t>(raw.size()));
  EXPECT_EQ(d.decoder->SetPosition(1003), 1000);
  std::uint8_t buffer[8];
  ASSERT_EQ(d.decoder->Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(0, std::memcmp(buffer, raw.data() + 1000, sizeof buffer));
  // Reading 8 bytes from 1000 moves the position to 1008.
  EXPECT_EQ(d.decoder->Position(), 1008);
}

TEST(DecoderPosition, OggSeeksLandOnTheSameSamplesAsAReadFromTheStart) {
  Decoded d = Open(SoundFixtureBytes("ogg-stereo-44100.ogg"), true);
  ASSERT_TRUE(d.decoder);
  const auto raw = SoundFixtureBytes("ogg-stereo-44100.ogg.raw");
  // Each position is a whole 4-byte frame, so it is returned unchanged; going back to 4 after
  // 40000 checks a backward seek as well as forward ones.
  for (std::int64_t position : {40000, 4, 80000}) {
    ASSERT_EQ(d.decoder->SetPosition(position), position);
    std::uint8_t buffer[64];
    ASSERT_EQ(d.decoder->Read(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(0, std::memcmp(buffer, raw.data() + position, sizeof buffer)) << position;
  }
}

// Requests that split frames (the mixer's reads need not be whole frames) give the same bytes.
TEST(DecoderPosition, OddSizedReadsGiveTheSameBytes) {
  Decoded d = Open(SoundFixtureBytes("s16-stereo-22050.wav"), false);
  ASSERT_TRUE(d.decoder);
  // With 3-byte reads, every request ends inside a 4-byte frame.
  EXPECT_EQ(ReadAll(*d.decoder, 3), SoundFixtureBytes("s16-stereo-22050.raw"));
}

// Chunks in any order with pad bytes, an extensible header and a data size beyond the stream.
TEST(DecoderWavLayout, UnusualButValidFilesPlayTheirData) {
  const std::vector<std::uint8_t> data{1, 0, 2, 0, 3, 0, 4, 0};
  std::vector<std::uint8_t> chunks;
  AppendChunk(chunks, "LIST", {'a', 'b', 'c'});  // odd size: a pad byte follows
  AppendChunk(chunks, "data", data);              // data before fmt
  AppendChunk(chunks, "fmt ", PcmFormatBody(1, 1, 44100, 2, 16));
  Decoded before = Open(RiffWave(chunks), false);
  ASSERT_TRUE(before.decoder);
  EXPECT_EQ(ReadAll(*before.decoder), data);

  std::vector<std::uint8_t> extensible = PcmFormatBody(0xFFFE, 2, 22050, 4, 16);
  extensible.insert(extensible.end(), {22, 0, 16, 0, 3, 0, 0, 0});  // extra size, valid bits, channel mask
  extensible.insert(extensible.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});  // PCM sub-format
  std::vector<std::uint8_t> chunks2;
  AppendChunk(chunks2, "fmt ", extensible);
  AppendChunk(chunks2, "data", data, 0x7FFFFFF0);  // claims far more than the stream holds
  Decoded clamped = Open(RiffWave(chunks2), false);
  ASSERT_TRUE(clamped.decoder);
  EXPECT_EQ(clamped.decoder->Format(), PcmFormat::Pcm(22050, 16, 2));
  // The size comes from the 8 bytes the stream holds, not from the declared chunk size.
  EXPECT_EQ(clamped.decoder->Size(), 8);
  EXPECT_EQ(ReadAll(*clamped.decoder), data);
}

// Builds a WAV from one fmt chunk and, unless with_data is false, a 4-byte data chunk, so each bad
// case varies only the format body.
std::vector<std::uint8_t> WithFormat(std::vector<std::uint8_t> format_body, bool with_data = true) {
  std::vector<std::uint8_t> chunks;
  AppendChunk(chunks, "fmt ", format_body);
  if (with_data) AppendChunk(chunks, "data", {0, 0, 0, 0});
  return RiffWave(chunks);
}

// A byte image the decoder must refuse, with a label printed when it is accepted.
struct BadWav {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<BadWav> BadWavs() {
  std::vector<BadWav> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated RIFF header", {'R', 'I', 'F', 'F', 4, 0}});
  cases.push_back({"not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}});
  cases.push_back({"no chunks", RiffWave({})});
  cases.push_back({"no data chunk", WithFormat(PcmFormatBody(1, 2, 44100, 4, 16), false)});
  auto short_fmt = PcmFormatBody(1, 2, 44100, 4, 16);
  // Keeps only the first 14 bytes of the format body.
  short_fmt.resize(14);
  cases.push_back({"fmt shorter than 16 bytes", WithFormat(short_fmt)});
  cases.push_back({"0 channels", WithFormat(PcmFormatBody(1, 0, 44100, 0, 16))});
  cases.push_back({"9 channels", WithFormat(PcmFormatBody(1, 9, 44100, 18, 16))});
  cases.push_back({"rate 0", WithFormat(PcmFormatBody(1, 2, 0, 4, 16))});
  cases.push_back({"block align 0", WithFormat(PcmFormatBody(1, 2, 44100, 0, 16))});
  // Two 16-bit channels need a block align of 4, so 3 must be refused.
  cases.push_back({"block align not channels x bits / 8", WithFormat(PcmFormatBody(1, 2, 44100, 3, 16))});
  cases.push_back({"12 bits", WithFormat(PcmFormatBody(1, 1, 44100, 2, 12))});
  cases.push_back({"64 bits", WithFormat(PcmFormatBody(1, 1, 44100, 8, 64))});
  cases.push_back({"compressed format tag", WithFormat(PcmFormatBody(2, 1, 44100, 2, 16))});
  cases.push_back({"extensible without a sub-format", WithFormat(PcmFormatBody(0xFFFE, 1, 44100, 2, 16))});
  std::vector<std::uint8_t> huge;
  AppendChunk(huge, "JUNK", {1, 2}, 0xFFFFFFF0);  // skips past the end: fmt and data are never seen
  AppendChunk(huge, "fmt ", PcmFormatBody(1, 1, 44100, 2, 16));
  AppendChunk(huge, "data", {0, 0});
  cases.push_back({"chunk size near 2^32", RiffWave(huge)});
  std::vector<std::uint8_t> cut_fmt;
  AppendChunk(cut_fmt, "fmt ", PcmFormatBody(1, 1, 44100, 2, 16), 40);  // body ends with the stream
  cases.push_back({"fmt cut by the stream's end", RiffWave(std::vector<std::uint8_t>(cut_fmt.begin(), cut_fmt.end() - 4))});
  return cases;
}

TEST(DecoderWavLayout, BrokenFilesAreRefused) {
  for (const BadWav& c : BadWavs()) {
    // Each case builds a fresh stream, and the label names the one that was wrongly accepted.
    EXPECT_FALSE(Open(c.bytes, false).decoder) << c.what;
  }
}

TEST(DecoderOggLayout, BrokenStreamsAreRefusedOrEndEarly) {
  auto ogg = SoundFixtureBytes("ogg-stereo-44100-2s.ogg");
  EXPECT_FALSE(Open(SoundFixtureBytes("s16-mono-44100.wav"), true).decoder) << "a WAV is not Vorbis";
  // Forty bytes end inside the Ogg headers, before any audio, so opening must fail rather than
  // yield an empty sound.
  EXPECT_FALSE(Open(std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 40), true).decoder) << "cut in the headers";

  // Cut mid-page in the audio: what decodes is handed out, then the end.
  Decoded cut = Open(std::vector<std::uint8_t>(ogg.begin(), ogg.end() - 1000), true);
  ASSERT_TRUE(cut.decoder);
  const auto pcm = ReadAll(*cut.decoder);
  const auto full = SoundFixtureBytes("ogg-stereo-44100-2s.ogg.raw");
  EXPECT_GT(pcm.size(), 0u);
  EXPECT_LT(pcm.size(), full.size());
  // The cut output must be an exact prefix of the full decode, and Size then reports what was
  // actually handed out instead of the length known at open.
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), full.begin()));
  EXPECT_EQ(cut.decoder->Size(), static_cast<std::int64_t>(pcm.size()));

  // Scrambled audio pages never crash and never hand out more than the stream claims.
  for (std::size_t i = ogg.size() / 2; i < ogg.size(); i += 7) ogg[i] ^= 0x5A;
  // Every seventh byte of the second half is XORed with a fixed mask. Opening may succeed or fail,
  // so the output bound is checked only when it succeeds.
  Decoded corrupt = Open(ogg, true);
  if (corrupt.decoder) {
    EXPECT_LE(ReadAll(*corrupt.decoder).size(), full.size());
  }
}

// Every link's set-up, as the probe reads it before libvorbis does.
std::vector<VorbisSetupEstimate> LinkSetups(const std::vector<std::uint8_t>& bytes) {
  // Reads set-ups through the same callback stream the player uses.
  TMemoryStream file(bytes);
  CallbackStream stream(PlayerStreamCallbacks(), &file);
  std::vector<VorbisSetupEstimate> setups;
  // The visitor's return value tells EachSetup whether the probe accepted this link.
  platform::VorbisFile::EachSetup(stream, [&](std::span<const std::uint8_t> setup) {
    setups.push_back(ProbeVorbisSetup(setup));
    return setups.back().verdict == VorbisSetupVerdict::kAccepted;
  });
  return setups;
}

// oggenc's set-ups pass the probe, every link of a chain; what they decode to is checked against
// oggdec in DecoderPassesUnchanged.
TEST(DecoderOggSetup, EveryLinkOfARealFileIsReadAndAccepted) {
  for (const auto& [file, links] : {std::pair{"ogg-mono-44100.ogg", 1}, std::pair{"ogg-stereo-44100-2s.ogg", 1},
                                    std::pair{"ogg-chained.ogg", 2}, std::pair{"ogg-chained-rate-change.ogg", 2}}) {
    SCOPED_TRACE(file);
    const auto setups = LinkSetups(SoundFixtureBytes(file));
    // A chained file has one set-up per link, so the count checks that no link is skipped.
    ASSERT_EQ(setups.size(), static_cast<std::size_t>(links));
    for (const VorbisSetupEstimate& setup : setups) {
      EXPECT_EQ(setup.verdict, VorbisSetupVerdict::kAccepted);
      EXPECT_GT(setup.books, 0);
    }
  }
}

// The second link declares a codebook of 2^20 - 1 entries in a dozen bytes: libvorbis would take
// 8 MiB of stack building it (and the process would end). The file is refused before libvorbis
// reads any link.
TEST(DecoderOggSetup, AHostileBookInAnyLinkRefusesTheFile) {
  const auto bytes = SoundFixtureBytes("ogg-chained-huge-book.ogg");
  const auto setups = LinkSetups(bytes);
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_EQ(setups[0].verdict, VorbisSetupVerdict::kAccepted);
  // The first link passes and the second is flagged, yet Open must refuse the whole file.
  EXPECT_EQ(setups[1].verdict, VorbisSetupVerdict::kBookTooLarge);
  EXPECT_FALSE(Open(bytes, true).decoder);
}

// A decoder holds its links' codebook tables in the process's total while it lives, and is not
// started when they do not fit.
TEST(DecoderOggSetup, TheCodebooksAreReservedWhileTheDecoderLives) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  const auto bytes = SoundFixtureBytes("ogg-chained.ogg");
  std::int64_t tables = 0;
  for (const VorbisSetupEstimate& setup : LinkSetups(bytes)) tables += setup.table_bytes;
  ASSERT_GT(tables, 0);
  // The reservation is a fixed part beside the books plus every link's table bytes, summed above.
  const std::int64_t reserved = kVorbisDecoderBytesBesideBooks + tables;
  const std::int64_t before = HeldBytes();
  {
    Decoded d = Open(bytes, true);
    ASSERT_TRUE(d.decoder);
    EXPECT_GE(HeldBytes() - before, reserved);
  }
  // Once the decoder is destroyed, the held total drops back below one reservation above the
  // starting point.
  EXPECT_LT(HeldBytes() - before, reserved);
  {
    // Room for everything but the last of the tables.
    TMemoryReservation rest(HeldBytesCap() - HeldBytes() - reserved + 1024);
    // rest leaves cap - held - (cap - held - reserved + 1024) = reserved - 1024 bytes free, so the
    // decoder's reservation misses by 1024 bytes and Open refuses.
    ASSERT_TRUE(rest.Held());
    EXPECT_FALSE(Open(bytes, true).decoder);
  }
}

// A stream whose reads start failing (an archive cut underneath): the sound ends there.
class FailingStream final : public TMemoryStream {
 public:
  // fail_from_ is a stream offset: every Read starting at or past it throws, earlier reads behave
  // as in TMemoryStream, and seeking is untouched.
  FailingStream(std::vector<std::uint8_t> bytes, std::int64_t fail_from) : TMemoryStream(std::move(bytes)), fail_from_(fail_from) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    if (Position() >= fail_from_) throw std::runtime_error("read error");
    return TMemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t fail_from_;
};

TEST(DecoderFailingStream, ReadsThatStartFailingEndTheSound) {
  // 44 + 1000 puts the failure point 1000 bytes past a 44-byte header.
  FailingStream stream(SoundFixtureBytes("s16-stereo-44100.wav"), 44 + 1000);
  auto decoder = SoundDecoder::Open(PlayerStreamCallbacks(), &stream, false);
  ASSERT_TRUE(decoder);
  // The size comes from the data chunk at open, before any read fails.
  EXPECT_EQ(decoder->Size(), 88200);
  const auto pcm = ReadAll(*decoder, 512);
  // 512-byte reads from offset 44 end at 556 and 1068; the third starts at 1068, past 1044, and
  // throws. Two reads, 1024 bytes, are delivered, and Size shrinks to them.
  EXPECT_EQ(pcm.size(), 1024u);
  EXPECT_EQ(decoder->Size(), 1024);
}

TEST(StreamCallbacks, NullStreamsAndFailuresAnswerZero) {
  const StreamCallbacks callbacks = PlayerStreamCallbacks();
  std::uint8_t buffer[4];
  // With a null stream, each callback answers 0.
  EXPECT_EQ(callbacks.get_size(nullptr), 0);
  EXPECT_EQ(callbacks.read(nullptr, buffer, 4), 0);
  EXPECT_EQ(callbacks.get_pos(nullptr), 0);
  EXPECT_EQ(callbacks.set_pos(nullptr, 3), 0);
  FailingStream failing({1, 2, 3, 4, 5, 6}, 0);
  // The thrown read error comes back as a count of 0, while set_pos and get_size still answer
  // because only Read throws.
  EXPECT_EQ(callbacks.read(&failing, buffer, 4), 0);
  EXPECT_EQ(callbacks.set_pos(&failing, 5), 5);
  EXPECT_EQ(callbacks.get_size(&failing), 6);
}

}  // namespace
}  // namespace vorn
