/*
 * Tests how TContSelList reads the button-menu file: a 27-byte head (tag, three version digits,
 * width, height, button count) followed by one record per button, whose optional fields depend on
 * the version. The same two-button menu is spelled out in hex for versions 100 to 103, and those
 * bytes are checked against the reader, the fixture writer and seed files in the fuzz corpus, so
 * the three cannot drift apart. Further tests cover refused tags and versions, default button
 * names, files cut short, and counts weighed against the bytes left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/prevmenu_writer.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "motion/cont_sel_list.h"
#include "support/motion/hex_bytes.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using testing::Hex;
using Bytes = std::vector<std::uint8_t>;

// Relative paths in a record are joined to this folder; it ends in a backslash so a name appends
// directly.
constexpr char kFolder[] = "D:\\GAME\\MENU\\";

// "VornPrevMenu" + the version digits + width 320, height 200, two buttons.
std::string Head(int version) {
  // Any version other than 100 to 102 gets the digit byte of 103.
  return "56 6F 72 6E 50 72 65 76 4D 65 6E 75  # VornPrevMenu\n"
         "31 30 " + std::string(version == 100 ? "30" : version == 101 ? "31" : version == 102 ? "32" : "33") +
         "  # version digits\n"
         "40 01 00 00  # width 320\n"
         "C8 00 00 00  # height 200\n"
         "02 00 00 00  # two buttons\n";
}

// Every field different; the version picks which are present.
std::string FirstRecord(int v) {
  // Each string is a 4-byte length and then that many bytes; the disabled image comes above 100,
  // the disabled overlays above 101 and the disabled hover and leave images above 102.
  std::string s =
      "0A 00 00 00  # x 10\n"
      "14 00 00 00  # y 20\n"
      "05 00 00 00 61 2E 70 65 6C  # image a.pel\n"
      "01  # capture mask\n"
      "03 00 00 00 95 5C 31  # name, double-byte 表 whose trail byte is a backslash, then 1\n"
      "08 00 00 00 2E 2E 5C 68 2E 70 65 6C  # hover image ..\\h.pel\n"
      "08 00 00 00 43 3A 5C 6C 2E 70 65 6C  # leave image C:\\l.pel\n"
      "00 00 00 00  # select image: length 0\n";
  if (v > 100) s += "FF FF FF FF  # disabled image: length -1\n";
  if (v > 102) {
    s += "06 00 00 00 64 68 2E 70 65 6C  # disabled hover image dh.pel\n"
         "06 00 00 00 64 6C 2E 70 65 6C  # disabled leave image dl.pel\n";
  }
  s += "06 00 00 00 68 6F 2E 70 65 6C  # hover overlay ho.pel\n"
       "06 00 00 00 6C 6F 2E 70 65 6C  # leave overlay lo.pel\n"
       "06 00 00 00 73 6F 2E 70 65 6C  # select overlay so.pel\n";
  if (v > 101) {
    s += "07 00 00 00 70 31 35 2E 70 65 6C  # disabled hover overlay p15.pel\n"
         "07 00 00 00 70 31 36 2E 70 65 6C  # disabled leave overlay p16.pel\n";
  }
  s += "FD FF FF FF  # overlay offset x -3\n"
       "07 00 00 00  # overlay offset y 7\n"
       "05 00 00 00 63 2E 61 6E 69  # cursor c.ani\n";
  return s;
}

// The second record leaves most strings empty and has a negative offset y, so empty fields and
// signs are checked as well.
std::string SecondRecord(int v) {
  std::string s =
      "64 00 00 00  # x 100\n"
      "00 00 00 00  # y 0\n"
      "05 00 00 00 62 2E 70 65 6C  # image b.pel\n"
      "00  # capture mask\n"
      "01 00 00 00 42  # name B\n"
      "06 00 00 00 62 68 2E 70 65 6C  # hover image bh.pel\n"
      "00 00 00 00  # leave image: empty\n"
      "06 00 00 00 62 73 2E 70 65 6C  # select image bs.pel\n";
  if (v > 100) s += "06 00 00 00 62 64 2E 70 65 6C  # disabled image bd.pel\n";
  if (v > 102) s += "00 00 00 00  # disabled hover image: empty\n00 00 00 00  # disabled leave image: empty\n";
  s += "00 00 00 00  # hover overlay: empty\n"
       "00 00 00 00  # leave overlay: empty\n"
       "00 00 00 00  # select overlay: empty\n";
  if (v > 101) s += "00 00 00 00  # disabled hover overlay: empty\n00 00 00 00  # disabled leave overlay: empty\n";
  s += "00 00 00 00  # overlay offset x 0\n"
       "F6 FF FF FF  # overlay offset y -10\n"
       "00 00 00 00  # cursor: empty\n";
  return s;
}

Bytes VersionFixture(int v) { return Hex(Head(v) + FirstRecord(v) + SecondRecord(v)); }

// The same menu as the writer's field table.
fixture::PrevMenuFixture WriterFixture(int v) {
  // Fields left unset on b must be written as empty strings and zeros to match SecondRecord.
  fixture::PrevMenuFixture menu;
  menu.version = std::to_string(v);
  menu.width = 320;
  menu.height = 200;
  fixture::PrevMenuButton a;
  a.x = 10;
  a.y = 20;
  a.image = "a.pel";
  a.captureMask = 1;
  a.name = "\x95\x5c" "1";
  a.hoverImage = "..\\h.pel";
  a.leaveImage = "C:\\l.pel";
  // Written with length -1 so the bytes match the hex record; the reader turns it into an empty
  // string.
  a.disabledImage = fixture::PrevMenuString::WithLength(-1);
  a.disabledHoverImage = "dh.pel";
  a.disabledLeaveImage = "dl.pel";
  a.hoverOverlay = "ho.pel";
  a.leaveOverlay = "lo.pel";
  a.selectOverlay = "so.pel";
  a.disabledHoverOverlay = "p15.pel";
  a.disabledLeaveOverlay = "p16.pel";
  a.offsetX = -3;
  a.offsetY = 7;
  a.cursor = "c.ani";
  fixture::PrevMenuButton b;
  b.x = 100;
  b.image = "b.pel";
  b.name = "B";
  b.hoverImage = "bh.pel";
  b.selectImage = "bs.pel";
  b.disabledImage = "bd.pel";
  b.offsetY = -10;
  menu.buttons = {a, b};
  return menu;
}

void Load(TContSelList& list, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  list.LoadFromStream(stream, kFolder);
}

// The expected result for a relative name: the folder and the name joined as they stand.
std::string In(const std::string& name) { return std::string(kFolder) + name; }

class PrevMenuVersions : public ::testing::TestWithParam<int> {};

TEST_P(PrevMenuVersions, ReadsEveryFieldOfTheVersion) {
  const int v = GetParam();
  TContSelList list;
  Load(list, VersionFixture(v));
  EXPECT_EQ(list.GetWidth(), 320);
  EXPECT_EQ(list.GetHeight(), 200);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ShownCount(), 2);

  const TContSelButton& a = *list.GetShownButton(0);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(a.image, In("a.pel"));
  EXPECT_TRUE(a.capture_mask);
  EXPECT_EQ(a.name, "\x95\x5c" "1");  // the name is never taken for a path
  // "..\\h.pel" climbs one folder out of D:\GAME\MENU\, and an absolute path is kept as written;
  // lengths 0 and -1 below both read as empty.
  EXPECT_EQ(a.hover_image, "D:\\GAME\\h.pel");
  EXPECT_EQ(a.leave_image, "C:\\l.pel");
  EXPECT_EQ(a.select_image, "");
  EXPECT_EQ(a.disabled_image, "");
  // A field the version lacks stays empty rather than taking bytes from the next one.
  EXPECT_EQ(a.disabled_hover_image, v > 102 ? In("dh.pel") : "");
  EXPECT_EQ(a.disabled_leave_image, v > 102 ? In("dl.pel") : "");
  EXPECT_EQ(a.hover_overlay, In("ho.pel"));
  EXPECT_EQ(a.leave_overlay, In("lo.pel"));
  EXPECT_EQ(a.select_overlay, In("so.pel"));
  EXPECT_EQ(a.disabled_hover_overlay, v > 101 ? In("p15.pel") : "");
  EXPECT_EQ(a.disabled_leave_overlay, v > 101 ? In("p16.pel") : "");
  EXPECT_EQ(a.GetOffsetX(), -3);
  EXPECT_EQ(a.GetOffsetY(), 7);
  EXPECT_EQ(a.cursor, In("c.ani"));

  const TContSelButton& b = *list.GetShownButton(1);
  EXPECT_EQ(b.x, 100);
  EXPECT_EQ(b.y, 0);
  EXPECT_EQ(b.image, In("b.pel"));
  EXPECT_FALSE(b.capture_mask);
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.hover_image, In("bh.pel"));
  EXPECT_EQ(b.leave_image, "");
  EXPECT_EQ(b.select_image, In("bs.pel"));
  EXPECT_EQ(b.disabled_image, v > 100 ? In("bd.pel") : "");
  EXPECT_EQ(b.hover_overlay, "");
  EXPECT_EQ(b.GetOffsetX(), 0);
  EXPECT_EQ(b.GetOffsetY(), -10);
  EXPECT_EQ(b.cursor, "");
  // An index past the end, or negative, gives null instead of throwing.
  EXPECT_EQ(list.GetShownButton(2), nullptr);
  EXPECT_EQ(list.GetButton(-1), nullptr);
}

TEST_P(PrevMenuVersions, WriterReproducesTheHandWrittenBytes) {
  EXPECT_EQ(fixture::WritePrevMenuFixture(WriterFixture(GetParam())), VersionFixture(GetParam()));
}

// The fuzz seeds were made by a Python script of their own from the format's table.
TEST_P(PrevMenuVersions, HandWrittenBytesEqualTheIndependentlyMadeSeed) {
  const std::string seed = std::string(VORN_SOURCE_DIR) + "/tests/fuzz/corpus/prevmenu_file/two-buttons-v" +
                           std::to_string(GetParam()) + ".bin";
  EXPECT_EQ(testing::ReadWholeFile(seed), VersionFixture(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(AllVersions, PrevMenuVersions, ::testing::Values(100, 101, 102, 103));

TEST(PrevMenuFile, RefusesForeignTagsAndVersionsWithTheListCleared) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::string tag = "VornPrevMenu";
  // The tail is a complete rest of the head with a zero count, so each row can fail only on its
  // tag or version.
  const std::string tail = std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0", 12);
  const Row rows[] = {
      {"099", tag + "099" + tail, kPrevMenuVersionMessage},
      {"104", tag + "104" + tail, kPrevMenuVersionMessage},
      {"letter", tag + "1a0" + tail, kPrevMenuVersionMessage},
      {"hex form", tag + "$65" + tail, kPrevMenuVersionMessage},
      {"sign", tag + "+10" + tail, kPrevMenuVersionMessage},
      {"space", tag + " 10" + tail, kPrevMenuVersionMessage},
      {"11 bytes", tag.substr(0, 11), kPrevMenuFormatMessage},
      {"14 bytes", tag + "10", kPrevMenuVersionMessage},
      {"other tag", "VornPreviewMenu103" + tail, kPrevMenuFormatMessage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TContSelList list;
    // Each row starts from a loaded list, so the test can see that a refusal also clears the
    // buttons.
    Load(list, VersionFixture(103));
    ASSERT_EQ(list.Count(), 2);
    try {
      Load(list, Bytes(row.bytes.begin(), row.bytes.end()));
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // Eleven bytes cannot hold the tag and give the format error; fourteen hold the tag but only
      // two digits and give the version error; only three decimal digits from 100 to 103 pass.
      EXPECT_STREQ(e.what(), row.message);
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST(PrevMenuFile, ButtonsAreNamedByTheirNumberUntilTheirRecordNamesThem) {
  TContSelList list;
  // The number is padded to two digits, and a three-digit number is not cut.
  EXPECT_EQ(list.AddButton().name, "Button00");
  EXPECT_EQ(list.AddButton().name, "Button01");
  EXPECT_EQ(list.AddButton().name, "Button02");
  for (int i = 3; i < 101; ++i) list.AddButton();
  EXPECT_EQ(list.AddButton().name, "Button101");
}

// A cut file loads as far as it goes: the field that runs past the end and every later one keep
// what they had, and the count still makes every button.
TEST(PrevMenuFile, FileCutShortLoadsLeniently) {
  fixture::PrevMenuFixture menu = WriterFixture(103);
  // Count 5 with only two records written: buttons 2 to 4 are still made, with numbered names and
  // empty fields.
  menu.countStored = 5;
  TContSelList list;
  Load(list, fixture::WritePrevMenuFixture(menu));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.GetButton(1)->name, "B");
  for (int i = 2; i < 5; ++i) {
    const TContSelButton& b = *list.GetButton(i);
    EXPECT_EQ(b.name, "Button0" + std::to_string(i));
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.image, "");
    EXPECT_EQ(b.cursor, "");
  }

  // Cut inside the first record's name: x, y, image and mask are read, the name stays.
  const Bytes whole = VersionFixture(103);
  // 27 head + 4 x + 4 y + 9 image (4 length + 5 bytes) + 1 mask = 45, where the name begins; +5
  // keeps its length and one of its three bytes.
  const std::size_t name_at = 27 + 4 + 4 + 9 + 1;
  TContSelList cut;
  Load(cut, Bytes(whole.begin(), whole.begin() + name_at + 5));
  ASSERT_EQ(cut.Count(), 2);
  EXPECT_EQ(cut.GetButton(0)->image, In("a.pel"));
  EXPECT_TRUE(cut.GetButton(0)->capture_mask);
  EXPECT_EQ(cut.GetButton(0)->name, "Button00");
  EXPECT_EQ(cut.GetButton(0)->hover_image, "");
  // The second button is still made from the count, though no record bytes remain for it.
  EXPECT_EQ(cut.GetButton(1)->name, "Button01");

  // A string length beyond the bytes left reads nothing (and allocates nothing).
  Bytes huge = Hex(Head(103) + "00 00 00 00  00 00 00 00  # x, y\nFF FF FF 7F 61  # image: 2^31-1 bytes claimed\n");
  TContSelList claimed;
  Load(claimed, huge);
  ASSERT_EQ(claimed.Count(), 2);
  EXPECT_EQ(claimed.GetButton(0)->image, "");
}

TEST(PrevMenuFile, ButtonCountsAgainstTheBytesLeft) {
  // A bare head claiming 2^31-1 buttons is refused before any is made.
  fixture::PrevMenuFixture bare;
  // A head with no records but a count of 2^31 - 1 buttons.
  bare.countStored = 0x7FFFFFFF;
  TContSelList list;
  Load(list, VersionFixture(103));
  try {
    Load(list, fixture::WritePrevMenuFixture(bare));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), kPrevMenuCountMessage);
  }
  EXPECT_EQ(list.Count(), 0);

  // Within the slack a short file still makes every button it names.
  fixture::PrevMenuFixture within = WriterFixture(103);
  // 4098 buttons over two records are accepted, so the check allows that many beyond the bytes
  // present; the extra ones get default names up to Button4097.
  within.countStored = 4098;
  Load(list, fixture::WritePrevMenuFixture(within));
  EXPECT_EQ(list.Count(), 4098);
  EXPECT_EQ(list.GetButton(4097)->name, "Button4097");

  fixture::PrevMenuFixture negative = WriterFixture(103);
  negative.countStored = -1;
  // A negative count makes no buttons and raises no error, yet the rest of the head is still read,
  // as the width of 320 shows.
  Load(list, fixture::WritePrevMenuFixture(negative));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetWidth(), 320);
}

}  // namespace
}  // namespace vorn
