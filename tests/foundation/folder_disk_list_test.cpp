#include "foundation/folder_disk_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/host_names.h"
#include "foundation/path_utils.h"
#include "foundation/sjis.h"
#include "support/growth.h"

namespace vorn {
namespace {

// The walk as a plain reading of its rule: the whole name upper-cased, then cut before its last
// delimiter again and again, each cut compared with every entry (both with a trailing delimiter,
// ignoring case); the first entry that matches gives the disc.
std::int32_t DiscByPlainWalk(const TFolderDiskList& list, std::string_view name) {
  std::string path = Cp932UpperCase(name);
  while (!path.empty()) {
    for (const TFolderDiskList::Entry& entry : list.Entries()) {
      if (Cp932SameText(IncludeTrailingDelimiter(entry.name), IncludeTrailingDelimiter(path))) return entry.disc;
    }
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < path.size(); i += CharLengthAt(path, i)) {
      if (path[i] == '\\' || path[i] == '/') cut = i;
    }
    path.resize(cut == std::string::npos ? 0 : cut);
  }
  return 0;
}

int IndexByPlainScan(const TFolderDiskList& list, std::string_view name) {
  for (int i = 0; i < list.Count(); ++i) {
    if (Cp932SameText(IncludeTrailingDelimiter(list.Item(i).name), IncludeTrailingDelimiter(name))) return i;
  }
  return -1;
}

TFolderDiskList ListOfNames() {
  TFolderDiskList list;
  list.AddDisk("DATA\\BGM", 2);
  list.AddDisk("movie\\", 3);
  list.AddDisk("\x83\x5C", 4);                          // ソ: ends in a trail byte 5C
  list.AddDisk("X\x95", 9);                             // ends in a lone lead byte
  list.AddDisk("\x82\x63\x82\x60\x82\x73\x82\x60", 6);  // ＤＡＴＡ in full-width letters
  list.AddDisk("a/b/", 7);
  list.AddDisk("C:", 8);
  list.AddDisk("D:\\", 10);
  list.AddDisk("dup", 11);
  list.AddDisk("DUP\\", 12);
  list.AddDisk("\xB1", 13);  // ｱ, a half-width katakana
  return list;
}

TEST(TFolderDiskList, GetDiskAnswersForATableOfNames) {
  const TFolderDiskList list = ListOfNames();
  struct Case {
    std::string name;
    std::int32_t disc;
  };
  const Case cases[] = {
      {"data\\bgm\\op.ogg", 2},
      {"data\\bgm", 2},
      {"DATA\\BGM\\\\op.ogg", 2},  // a doubled delimiter: "DATA\BGM\" is looked up as it stands
      {"data/bgm/op.ogg", 0},      // "/" and "\" are different bytes of a key
      {"data\\bgmx\\a", 0},
      {"\\data\\bgm\\x", 0},  // the walk ends at a leading delimiter
      {"other.dat", 0},
      {"", 0},
      {"MOVIE\\a\\b.avi", 3},
      {"movie", 3},
      {"\x83\x5C\\a.ogg", 4},
      {"\x83\x5C", 4},
      {"\x83\\a.ogg", 0},  // ソ's 5C does not cut the name
      {"X\x95\x5CY", 0},   // nor does 表's: cut there it would name "X" and a lone lead
      {"X\x95", 9},
      {"x\x95", 9},
      {"\x82\x84\x82\x81\x82\x94\x82\x81\\x", 6},  // ｄａｔａ: full-width letters fold too
      {"a/b/", 7},
      {"A/B//c", 7},
      {"a/b/c", 0},  // cut to "A/B", which gains "\", not "/"
      {"c:\\games\\x.dat", 8},
      {"C:", 8},
      {"d:\\x", 10},
      {"d:", 10},
      {"dup\\x", 11},  // the first of two equal keys
      {"\xB1\\x", 13},
      {"\xB1\xB1\\x", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.GetDisk(c.name), c.disc) << testing::PrintToString(c.name);
    EXPECT_EQ(DiscByPlainWalk(list, c.name), c.disc) << testing::PrintToString(c.name);
  }
  EXPECT_EQ(list.IndexOfName("Dup"), 8);
  EXPECT_EQ(list.IndexOfName("DUP\\"), 8);
  EXPECT_EQ(list.IndexOfName("movie"), 1);
  EXPECT_EQ(list.IndexOfName("movie/"), -1);
  EXPECT_EQ(list.IndexOfName("nothing"), -1);
}

// Names and lists made of delimiters, letters of both cases, trail bytes 5C, lone lead bytes and
// drive colons: the same answers as the plain walk, through adding, loading and clearing.
TEST(TFolderDiskList, GetDiskAnswersAsThePlainWalkForMixedNames) {
  const std::string pieces[] = {"a", "A", "b", "\\", "/", ":", "\x83\x5C", "\x95", "\x95\x5C", "\x81",
                                "\x82\x60", "\x82\x81", "\xB1", "."};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  const auto random_name = [&](int most) {
    std::string name;
    for (int n = static_cast<int>(random() % (most + 1)); n > 0; --n) name += pieces[piece(random)];
    return name;
  };
  for (int round = 0; round < 400; ++round) {
    TFolderDiskList list;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      list.AddDisk(random_name(4), static_cast<std::int32_t>(1 + random() % 5));
    }
    if (round % 2 == 1) {
      TMemoryStream stream;
      list.SaveToStream(stream);
      stream.SetPosition(0);
      TFolderDiskList loaded;
      loaded.AddDisk("a", 99);
      loaded.LoadFromStream(stream);
      list = loaded;
    }
    for (int lookup = 0; lookup < 50; ++lookup) {
      // Most names begin with an entry's name, so that the walk finds something.
      std::string name = list.Count() > 0 && random() % 4 != 0
                             ? list.Item(static_cast<int>(random() % list.Count())).name + random_name(6)
                             : random_name(8);
      ASSERT_EQ(list.GetDisk(name), DiscByPlainWalk(list, name)) << testing::PrintToString(name);
      ASSERT_EQ(list.IndexOfName(name), IndexByPlainScan(list, name)) << testing::PrintToString(name);
    }
  }
  TFolderDiskList list = ListOfNames();
  list.Clear();
  EXPECT_EQ(list.GetDisk("data\\bgm\\op.ogg"), 0);
  list.AddDisk("data", 5);
  EXPECT_EQ(list.GetDisk("data\\bgm\\op.ogg"), 5);
}

TEST(TFolderDiskList, ANameLongerThanAnyHostPathIsFoundOnNoDisc) {
  TFolderDiskList list;
  list.AddDisk("a", 1);
  std::string longest = "a\\";
  longest.resize(kMaxHostPathBytes, 'x');
  EXPECT_EQ(list.GetDisk(longest), 1);
  EXPECT_EQ(list.GetDisk(longest + "x"), 0);
}

// Many parts: the walk costs the name's bytes, not its bytes times its parts; many entries: each
// part is looked up through the hash, not compared with every entry. Ten walks of a tenth of the
// name (of the entries) against one of the whole: about the same work when the walk is linear,
// ten times as much when it grows with parts times bytes (parts times entries).
TEST(TFolderDiskList, GetDiskGrowsWithTheNameAndNotWithItsPartsTimesTheEntries) {
  const auto parts = [](int count) {
    std::string name;
    for (int i = 0; i < count; ++i) name += "a/";
    return name + "x";
  };
  static const auto list_of = [](int count) {
    TFolderDiskList list;
    for (int i = 0; i < count; ++i) list.AddDisk("folder" + std::to_string(i), 1 + i % 3);
    return list;
  };
  const auto walks = [](const TFolderDiskList& list, const std::string& name, int times) {
    return [&list, name, times] {
      return test::BestSeconds([] {}, [&] {
        for (int i = 0; i < times; ++i) EXPECT_EQ(list.GetDisk(name), 0);
      });
    };
  };

  const TFolderDiskList few = list_of(1);
  const std::string short_name = parts(200);
  const std::string long_name = parts(2000);  // 4001 bytes, within the longest host path
  const double by_name = test::GrowthRatio(walks(few, short_name, 100), walks(few, long_name, 10));
  EXPECT_LT(by_name, 4) << "one walk of 2000 parts against ten of 200";

  const TFolderDiskList many = list_of(7000);
  const TFolderDiskList some = list_of(70);
  const double by_entries = test::GrowthRatio(walks(some, short_name, 100), walks(many, short_name, 100));
  EXPECT_LT(by_entries, 4) << "7000 entries against 70";

  // Loading a list indexes each entry once.
  const auto loads = [](int entries, int times) {
    TMemoryStream saved;
    list_of(entries).SaveToStream(saved);
    return [bytes = saved.Bytes(), times] {
      return test::BestSeconds([] {}, [&] {
        for (int i = 0; i < times; ++i) {
          TMemoryStream stream(bytes);
          TFolderDiskList list;
          list.LoadFromStream(stream);
          EXPECT_EQ(list.Count(), static_cast<int>(bytes[0] | bytes[1] << 8 | bytes[2] << 16));
        }
      });
    };
  };
  EXPECT_LT(test::GrowthRatio(loads(2000, 10), loads(20000, 1)), 4) << "a list of 20,000 entries against ten of 2000";

  // A name past the longest host path is answered before it is walked.
  const std::string past_any_path = parts(20000);
  const double by_length = test::GrowthRatio(walks(few, short_name, 1), walks(few, past_any_path, 1));
  EXPECT_LT(by_length, 4) << "a name of 40,001 bytes against one of 401";
}

}  // namespace
}  // namespace vorn
