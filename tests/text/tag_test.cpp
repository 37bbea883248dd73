#include "text/tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/growth.h"
#include "support/text/glyph_listing.h"
#include "text/text_values.h"

namespace vorn {
namespace {

struct ParseCase {
  const char* item;
  int id;
  const char* text;
  std::vector<std::string> lines;
};

TEST(TTag, ParsesNamesAndAttributes) {
  const std::vector<ParseCase> cases = {
      {"<font size='3' COLOR=\"#00ff00\">", kTagFont, "<font>", {"size\r3", "COLOR\r#00ff00"}},
      {"<BR CLEAR>", kTagBr, "<BR>", {"CLEAR\r"}},
      {"<FONT SIZE=>", kTagFont, "<FONT>", {"SIZE\r"}},
      {"<FONT SIZE= COLOR=#fff>", kTagFont, "<FONT>", {"SIZE\r", "COLOR\r#fff"}},
      {"<IMG SRC=a.png ALIGN=top>", kTagImg, "<IMG>", {"SRC\ra.png", "ALIGN\rtop"}},
      {"<A HREF=\"a b\">", kTagA, "<A>", {"HREF\ra b"}},
      {"<A HREF=\"open end>", kTagA, "<A>", {"HREF\ropen", "end\r"}},
      {"<XYZ>", kTagUnknown, "<XYZ>", {}},
      {"<>", kTagNone, "<>", {}},
      {"</wait>", kTagEndWait, "</wait>", {}},
      {"<!-- x -->", kTagUnknown, "<!-- x -->", {}},
      {"<B", kTagNone, "<B", {}},
      {"<B =>", kTagB, "<B>", {}},
      {"<B = >", kTagB, "<B>", {}},
      {"<B =\">", kTagB, "<B>", {}},
      {"<B ==x>", kTagB, "<B>", {"\r=x"}},
  };
  for (const ParseCase& c : cases) {
    TTag tag;
    tag.Parse(c.item);
    EXPECT_EQ(tag.TagId(), c.id) << c.item;
    EXPECT_EQ(tag.Text(), c.text) << c.item;
    EXPECT_EQ(tag.Lines(), c.lines) << c.item;
  }
}

// How the text inside the brackets is cut: a quoted value ends at its closing quote, spaces and
// all, and the next attribute may follow the quote at once; an unquoted value, or a quoted one
// without its closing quote, ends at the next space. Values are read byte by byte, names character
// by character (a lead byte takes the byte after it, a space or "=" included). Only a space ends a
// name or an unquoted value: tabs and line breaks stay in them, and go only before an attribute.
TEST(TTag, CutsAttributesAtQuotesAndSpaces) {
  const std::vector<ParseCase> cases = {
      {"<X a='x'>", kTagUnknown, "<X>", {"a\rx"}},
      {"<X a=\"x\">", kTagUnknown, "<X>", {"a\rx"}},
      {"<X a=x>", kTagUnknown, "<X>", {"a\rx"}},
      {"<X a='x'b=\"y\"c=z>", kTagUnknown, "<X>", {"a\rx", "b\ry", "c\rz"}},
      {"<X a='x'a='x'a='x'>", kTagUnknown, "<X>", {"a\rx", "a\rx", "a\rx"}},
      {"<X a='x'b>", kTagUnknown, "<X>", {"a\rx", "b\r"}},
      {"<X a='x'   b='y'>", kTagUnknown, "<X>", {"a\rx", "b\ry"}},
      {"<X a=b=c>", kTagUnknown, "<X>", {"a\rb=c"}},
      {"<X a=b=c d=e>", kTagUnknown, "<X>", {"a\rb=c", "d\re"}},
      {"<X a=x'y' b>", kTagUnknown, "<X>", {"a\rx'y'", "b\r"}},
      {"<X a='x y' b=\"p  q\">", kTagUnknown, "<X>", {"a\rx y", "b\rp  q"}},
      {"<X a=\"it's\" b='say \"hi\"'>", kTagUnknown, "<X>", {"a\rit's", "b\rsay \"hi\""}},
      {"<X a='x b='y'>", kTagUnknown, "<X>", {"a\rx b=", "y'\r"}},
      {"<X a='>'>", kTagUnknown, "<X>", {"a\r>"}},
      // Without the closing quote.
      {"<X a='open end>", kTagUnknown, "<X>", {"a\ropen", "end\r"}},
      {"<X a='open>", kTagUnknown, "<X>", {"a\ropen"}},
      {"<X a='x\" b=\"y>", kTagUnknown, "<X>", {"a\rx\"", "b\ry"}},
      {"<X a='x'b='y c=z>", kTagUnknown, "<X>", {"a\rx", "b\ry", "c\rz"}},
      {"<X a='>", kTagUnknown, "<X>", {"a\r"}},
      {"<X a=\">", kTagUnknown, "<X>", {"a\r"}},
      // Empty values, and "=" apart from its name or value.
      {"<X a='' b=\"\" c=>", kTagUnknown, "<X>", {"a\r", "b\r", "c\r"}},
      {"<X a=''b=''>", kTagUnknown, "<X>", {"a\r", "b\r"}},
      {"<X a= 'x'>", kTagUnknown, "<X>", {"a\r", "'x'\r"}},
      {"<X a ='x'>", kTagUnknown, "<X>", {"a\r", "\rx"}},
      {"<X 'a'='b'>", kTagUnknown, "<X>", {"'a'\rb"}},
      // Tabs and line breaks.
      {"<X a=1\tb=2>", kTagUnknown, "<X>", {"a\r1\tb=2"}},
      {"<X a='x\ny'\tb=2>", kTagUnknown, "<X>", {"a\rx\ny", "b\r2"}},
      {"<X\ta=1>", kTagUnknown, "<X\ta>", {}},
      {"<\t\nB a=1 \t\r\n>", kTagB, "<B>", {"a\r1"}},
      // CP932: a value's bytes are searched as bytes, a name's as characters.
      {"<X a='\x95\x5C' b='\x82\xA0'>", kTagUnknown, "<X>", {"a\r\x95\x5C", "b\r\x82\xA0"}},
      {"<X a='\x82'b='\x82 '>", kTagUnknown, "<X>", {"a\r\x82", "b\r\x82 "}},
      {"<X a=\x82 b=\x82\"c>", kTagUnknown, "<X>", {"a\r\x82", "b\r\x82\"c"}},
      {"<X a='\x82>", kTagUnknown, "<X>", {"a\r\x82"}},
      {"<X \x82=1>", kTagUnknown, "<X>", {"\x82=1\r"}},
      {"<X \x82 a=1 \x82'=2>", kTagUnknown, "<X>", {"\x82 a\r1", "\x82'\r2"}},
      {"<\x82=B a=1>", kTagUnknown, "<\x82=B>", {"a\r1"}},
  };
  for (const ParseCase& c : cases) {
    TTag tag;
    tag.Parse(c.item);
    EXPECT_EQ(tag.TagId(), c.id) << test::Printable(c.item);
    EXPECT_EQ(tag.Text(), c.text) << test::Printable(c.item);
    EXPECT_EQ(tag.Lines(), c.lines) << test::Printable(c.item);
  }
}

TEST(TTag, EveryTableNameHasItsIdentifierInAnyCase) {
  const std::vector<std::pair<const char*, int>> names = {
      {"a", 2}, {"/A", 3}, {"b", 4}, {"/b", 5}, {"Font", 6}, {"/FONT", 7}, {"i", 8}, {"/I", 9}, {"s", 10},
      {"/S", 11}, {"u", 12}, {"/U", 13}, {"nobr", 14}, {"/NOBR", 15}, {"ruby", 16}, {"/RUBY", 17},
      {"div", 18}, {"/DIV", 19}, {"indent", 20}, {"UNDENT", 21}, {"br", 22}, {"CLEAR", 23},
      {"event", 24}, {"WAIT", 25}, {"/wait", 26}, {"var", 27}, {"IMG", 28}};
  for (const auto& [name, id] : names) {
    TTag tag;
    tag.Parse(std::string("<") + name + ">");
    EXPECT_EQ(tag.TagId(), id) << name;
  }
}

TEST(TTag, AttributeLookupIgnoresCaseAndTakesTheFirst) {
  TTag tag;
  tag.Parse("<X a=1 A=2 b>");
  EXPECT_EQ(tag.IndexOfAttr("A"), 0);
  EXPECT_EQ(tag.IndexOfAttr("B"), 2);
  EXPECT_EQ(tag.IndexOfAttr("c"), -1);
  EXPECT_EQ(tag.AttrValue("a", "d"), "1");
  EXPECT_EQ(tag.AttrValue("b", "d"), "");
  EXPECT_EQ(tag.AttrValue("c", "d"), "d");
}

TEST(TTag, AttrColorReadsHashRrggbb) {
  const std::vector<std::pair<const char*, std::int32_t>> cases = {
      {"#ff0000", 255},  {"#FF0000", 255},     {"#00FF00", 0xFF00}, {"#0000ff", 0xFF0000},
      {"#12", 0x120000}, {"#1234567", 0x563412}, {"red", 77},        {"#gg", 77},
      {"#", 77},         {"", 77},             {"#\x82\xA0", 77},
  };
  for (const auto& [value, expected] : cases) {
    TTag tag;
    tag.Parse(std::string("<FONT COLOR=\"") + value + "\">");
    EXPECT_EQ(tag.AttrColor("COLOR", 77), expected) << value;
  }
  TTag absent;
  absent.Parse("<FONT>");
  EXPECT_EQ(absent.AttrColor("COLOR", -1), -1);
}

TEST(TTag, AttrAlignKeepsToTheAllowedWords) {
  struct Case {
    const char* item;
    std::uint8_t div;
    std::uint8_t img;
  };
  const std::vector<Case> cases = {
      {"<X ALIGN=TOP>", kAlignLeft, kAlignTop},        {"<X ALIGN=left>", kAlignLeft, kAlignBottom},
      {"<X align=Right>", kAlignRight, kAlignBottom},  {"<X ALIGN=center>", kAlignCenter, kAlignCenter},
      {"<X ALIGN=bottom>", kAlignLeft, kAlignBottom},  {"<X ALIGN=middle>", kAlignLeft, kAlignBottom},
      {"<X>", kAlignLeft, kAlignBottom},
  };
  for (const Case& c : cases) {
    TTag tag;
    tag.Parse(c.item);
    EXPECT_EQ(tag.AttrAlign({kAlignLeft, kAlignRight, kAlignCenter}, kAlignLeft), c.div) << c.item;
    EXPECT_EQ(tag.AttrAlign({kAlignCenter, kAlignTop, kAlignBottom}, kAlignBottom), c.img) << c.item;
  }
}

// However the text inside a tag is written, each fetch eats something, so parsing ends.
TEST(FetchAttribute, AlwaysConsumesOrEnds) {
  const std::vector<std::string> texts = {"=", " = ", "=\"", "==", "= = =", "'", "\"", "a=", "a='", "\x82", "\x01=\x01"};
  for (const std::string& text : texts) {
    std::string_view rest = text;
    int rounds = 0;
    while (!rest.empty() && rounds < 100) {
      std::size_t before = rest.size();
      FetchAttribute(rest);
      EXPECT_LT(rest.size(), before) << test::Printable(text);
      ++rounds;
    }
    EXPECT_TRUE(rest.empty()) << test::Printable(text);
  }
}

// A tag of many attributes costs in proportion to its bytes, however they are written: each
// attribute once read the rest of the tag to its next space (the square of its length when no
// space follows).
TEST(TTag, ATagOfManyAttributesIsCutInProportionToItsLength) {
  struct Shape {
    const char* what;
    const char* attribute;
    const char* end;
    std::size_t lines_per_attribute;
  };
  const std::vector<Shape> shapes = {
      {"single quotes, no spaces", "a='x'", "", 1},
      {"double quotes, no spaces", "a=\"x\"", "", 1},
      {"both quotes, one left open at the end", "a='x'b=\"y\"", "c='open", 2},
      {"unquoted, spaced", " a=x", "", 1},
      {"names alone", " a", "", 1},
  };
  for (const Shape& shape : shapes) {
    TTag tag;
    const auto seconds = [&](int count) {
      std::string item = "<B ";
      for (int i = 0; i < count; ++i) item += shape.attribute;
      item = item + shape.end + ">";
      return test::BestSeconds([] {}, [&] { tag.Parse(item); });
    };
    EXPECT_LT(test::GrowthRatio([&] { return seconds(2000); }, [&] { return seconds(32000); }), 64) << shape.what;
    EXPECT_EQ(tag.Lines().size(), 32000 * shape.lines_per_attribute + (*shape.end != 0 ? 1 : 0)) << shape.what;
  }
}

}  // namespace
}  // namespace vorn
