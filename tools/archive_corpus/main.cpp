// Writes the seed corpora of the archive fuzz targets from the fixture writer:
//   archive_corpus tests/fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>

#include "fixture/archive_fixture.h"

using namespace vorn::fixture;

namespace {

// Builds the three-member plan every archive seed starts from: 300 bytes of cycling letters, a
// 64-byte member and an empty member. Only the second member depends on the version: its third
// MakeMember argument is -1 for versions above 100 (101 and 102) and 1 for 0, 99 and 100.
ArchivePlan Sample(std::uint32_t version) {
  ArchivePlan plan;
  plan.version = version;
  Bytes text(300);
  // Cycles through the lowercase alphabet: byte 0 is 'a', byte 25 is 'z', byte 26 is 'a' again.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
  plan.members.push_back(MakeMember("vorn.vpb", text, 1, 0x5A210000));
  plan.members.push_back(MakeMember("bgm\\op.ogg", Bytes(64, 0x4F), version > 100 ? -1 : 1, 0x5A210001));
  plan.members.push_back(MakeMember("\x83\x5C.txt", Bytes(), 1));
  return plan;
}

// Creates the directory and any missing parents before each write, so the corpus root need not
// exist beforehand.
void Put(const std::string& dir, const std::string& leaf, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  WriteWholeFile(dir + "/" + leaf, bytes);
}

// Puts one layout byte before the archive bytes, so the output is one byte longer. The
// archive_directory seeds use 0 for a plain archive, 1 for one appended to an executable and 2 for
// the first part of a split archive.
Bytes Prefixed(std::uint8_t layout, const Bytes& bytes) {
  Bytes out;
  out.reserve(bytes.size() + 1);
  out.push_back(layout);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const std::string directory = root + "/archive_directory";
  const std::string member = root + "/archive_member";
  const std::string elf = root + "/elf_sections";
  // Each version gives two seeds: a plain archive_directory seed with layout byte 0, and an
  // archive_member seed that has no layout byte.
  for (std::uint32_t version : {0u, 99u, 100u, 101u, 102u}) {
    const Bytes archive = BuildArchive(Sample(version));
    const std::string tag = "v" + std::to_string(version);
    Put(directory, "plain-" + tag + ".bin", Prefixed(0, archive));
    Put(member, "archive-" + tag + ".bin", archive);
  }
  // This undamaged version-102 archive is reused below: its size fixes the cut, and it becomes the
  // ELF section and the split-volume seed.
  const Bytes archive = BuildArchive(Sample(102));
  // The archive follows a 64-byte front of 0x90 bytes that stands in for the executable.
  Put(directory, "appended-v102.bin", Prefixed(1, AppendToExecutable(Bytes(64, 0x90), archive)));
  Put(directory, "split-v102.bin", Prefixed(2, BuildSplitArchive(Sample(102)).first));
  ArchivePlan swapped = Sample(102);
  // Swaps the offsets of members 1 and 2 in the written archive.
  swapped.damage.swap_offsets = std::pair<int, int>{1, 2};
  Put(member, "archive-v102-swapped-offsets.bin", BuildArchive(swapped));
  ArchivePlan truncated = Sample(101);
  truncated.damage.truncate_at = 40;
  Put(directory, "plain-v101-truncated.bin", Prefixed(0, BuildArchive(truncated)));
  ArchivePlan huge = Sample(100);
  huge.damage.count = 0x10000000;
  Put(directory, "plain-v100-huge-count.bin", Prefixed(0, BuildArchive(huge)));
  ArchivePlan corrupt = Sample(102);
  // Halves the stored bytes of the 300-byte text member, so its stored data ends early.
  corrupt.members[0].stored_bytes.resize(corrupt.members[0].stored_bytes.size() / 2);
  Put(member, "archive-v102-truncated-zlib.bin", BuildArchive(corrupt));
  // Cut inside the stored member "bgm\\op.ogg" (64 bytes; the empty member after it ends at the
  // cut-off end too), and an offset moved past the end: what save.dat keeps marked.
  ArchivePlan cut = Sample(102);
  // Sample(102) builds the same bytes as `archive`, so this cut lands 32 bytes before that
  // archive's end.
  cut.damage.truncate_at = archive.size() - 32;
  Put(directory, "plain-v102-cut-inside-a-member.bin", Prefixed(0, BuildArchive(cut)));
  Put(member, "archive-v102-cut-inside-a-member.bin", BuildArchive(cut));
  ArchivePlan past = Sample(102);
  // Moves member 1's offset to 1 << 20, which is 1048576, far beyond the archive's own size.
  past.damage.offset = std::pair<int, std::uint64_t>{1, 1u << 20};
  Put(directory, "plain-v102-offset-past-the-end.bin", Prefixed(0, BuildArchive(past)));
  Put(member, "archive-v102-offset-past-the-end.bin", BuildArchive(past));
  // One ELF seed carries the archive in the resource section; the other has only an 8-byte section
  // under a different name.
  Put(elf, "elf64-with-resource.bin", MinimalElfWithSection(".res.BINTYPE.DUMMY", archive));
  Put(elf, "elf64-other-section.bin", MinimalElfWithSection(".res.BINTYPE.OTHER", Bytes(8, 1)));

  const std::string resource = root + "/resource_archive";
  Put(resource, "elf64-archive-v102.bin", MinimalElfWithSection(".res.BINTYPE.DUMMY", archive));
  Put(resource, "elf64-archive-v100.bin", MinimalElfWithSection(".res.BINTYPE.DUMMY", BuildArchive(Sample(100))));
  Put(resource, "elf64-archive-v101-truncated.bin",
      MinimalElfWithSection(".res.BINTYPE.DUMMY", BuildArchive(truncated)));
  // A matching section that holds no bytes at all.
  Put(resource, "elf64-empty-section.bin", MinimalElfWithSection(".res.BINTYPE.DUMMY", Bytes()));

  // Volume seeds: byte 0 the volume size - 1, byte 1 the cut (bit 7: a free cut at the low bits).
  const std::string volumes = root + "/big_file_volumes";
  // The payload bytes 0, 1, ..., 99, so any shift in where a volume splits shows in the data.
  Bytes counting(100);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  // Byte 0 is 15, which gives 16-byte volumes; byte 1 is 0, with bit 7 clear.
  Bytes full = {15, 0};
  full.insert(full.end(), counting.begin(), counting.end());
  Put(volumes, "sixteen-byte-volumes.bin", full);
  // Byte 0 is 63, which gives 64-byte volumes; byte 1 is 0x80 | 10 = 0x8A, which sets bit 7 and
  // leaves 10 in the low bits.
  Bytes short_first = {63, 0x80 | 10};
  short_first.insert(short_first.end(), counting.begin(), counting.end());
  Put(volumes, "short-first-volume.bin", short_first);
  // The same 64-byte volumes with 0x80 | 40 = 0xA8, cutting the real version-102 archive at 40.
  Bytes split_archive = {63, 0x80 | 40};
  split_archive.insert(split_archive.end(), archive.begin(), archive.end());
  Put(volumes, "archive-cut-into-two-volumes.bin", split_archive);
  return 0;
}
