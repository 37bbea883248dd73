/*
 * Checks how TZkWord::SetText turns one line of markup into glyphs by comparing the text listing
 * from test::ListGlyphs with expected strings. A table covers each tag and its edge values.
 * Further tests check that equal long styles share one decoration record, and that font sizes,
 * borders and shadows beyond their ceilings are held at them and logged once per value. Others
 * check that a link without HREF throws, that SetText replaces earlier state, and that deep
 * nesting and long lines are handled. The fixture pins the text delay so the default wait lists as
 * w30.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system_vars.h"
#include "foundation/errors.h"
#include "foundation/script_location.h"
#include "platform/text_converter.h"
#include "support/log_recorder.h"
#include "support/text/glyph_listing.h"
#include "text/wd_char.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// Every case runs with a text delay of 30, the default wait of characters.
class MarkupInterpretation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so TearDown can restore the global delay; a test that sets it again would otherwise
    // leak into later tests.
    saved_delay_ = TextDelayValue();
    SetTextDelayValue(30);
  }
  void TearDown() override { SetTextDelayValue(saved_delay_); }

  // A fresh document for each call, so no decoration records or variable values carry over between
  // cases.
  std::string Glyphs(const std::vector<std::string>& lines) {
    TZkWord doc;
    doc.SetText(lines);
    return test::ListGlyphs(doc);
  }

 private:
  std::int32_t saved_delay_ = 0;
};

// Listing of a character with no style: colour, border colour, shadow colour, size, style flags,
// face, nobr, reading, border and shadow, then wait and link. Unset colours, border and shadow
// list as -1. Colours keep red in the low byte, so #ff0000 lists as 255 and #0000ff as 16711680.
constexpr const char* kPlain = "<-1,-1,-1,0,0,'',0,'',-1,-1> w30 ''";

// Bytes outside printable ASCII come out escaped, so the double-byte case expects "\\x82\\xA0".
std::string Plain(const std::string& ch) { return "C '" + ch + "' " + kPlain + "\n"; }

struct InterpretCase {
  const char* name;
  std::string markup;
  std::string glyphs;
};

TEST_F(MarkupInterpretation, TurnsTagsIntoGlyphsAndStyles) {
  // Style flags add up: B alone is 1 and B, I, U and S together list 15, so closing B leaves 14.
  // SIZE=x and SIZE=2147483648 keep the enclosing 20, while -2147483648 fits int32 and is held at
  // -1024.
  const std::vector<InterpretCase> cases = {
      {"plain", "a", Plain("a")},
      {"double byte", "\x82\xA0", Plain("\\x82\\xA0")},
      {"font sets all seven",
       "<FONT SIZE=20 COLOR=#ff0000 BCOLOR=#00ff00 SCOLOR=#0000ff NAME=f BORDER=2 SHADOW=3>a</FONT>b",
       "C 'a' <255,65280,16711680,20,0,'f',0,'',2,3> w30 ''\n" + Plain("b")},
      {"font edges without value, negative, invalid",
       "<FONT BORDER SHADOW=-4>a<FONT BORDER=x SHADOW=99999999999>b",
       "C 'a' <-1,-1,-1,0,0,'',0,'',1,0> w30 ''\nC 'b' <-1,-1,-1,0,0,'',0,'',1,1> w30 ''\n"},
      {"font size invalid or outside int32 keeps the top, beyond the font ceiling is at it",
       "<FONT SIZE=20><FONT SIZE=x>a<FONT SIZE=2147483648>b<FONT SIZE=-2147483648>c",
       "C 'a' <-1,-1,-1,20,0,'',0,'',-1,-1> w30 ''\nC 'b' <-1,-1,-1,20,0,'',0,'',-1,-1> w30 ''\n"
       "C 'c' <-1,-1,-1,-1024,0,'',0,'',-1,-1> w30 ''\n"},
      {"nested fonts pop together", "<FONT SIZE=20 BORDER=1><FONT COLOR=#ff0000>a</FONT>b</FONT>c",
       "C 'a' <255,-1,-1,20,0,'',0,'',1,-1> w30 ''\nC 'b' <-1,-1,-1,20,0,'',0,'',1,-1> w30 ''\n" + Plain("c")},
      {"a font without a name keeps the face", "<FONT NAME=f><FONT SIZE=20>a</FONT>b</FONT>c",
       "C 'a' <-1,-1,-1,20,0,'f',0,'',-1,-1> w30 ''\nC 'b' <-1,-1,-1,0,0,'f',0,'',-1,-1> w30 ''\n" + Plain("c")},
      {"an empty name is the document's face", "<FONT NAME=f><FONT NAME=''>a", Plain("a")},
      {"red keeps the colour", "<FONT COLOR=#0000ff><FONT COLOR=red>a", "C 'a' <16711680,-1,-1,0,0,'',0,'',-1,-1> w30 ''\n"},
      {"stray /font", "</FONT>a", Plain("a")},
      {"style flags", "<B><I><U><S>a</B>b</I></U></S>c",
       "C 'a' <-1,-1,-1,0,15,'',0,'',-1,-1> w30 ''\nC 'b' <-1,-1,-1,0,14,'',0,'',-1,-1> w30 ''\n" + Plain("c")},
      {"nobr", "<NOBR>a</NOBR>b", "C 'a' <-1,-1,-1,0,0,'',1,'',-1,-1> w30 ''\n" + Plain("b")},
      {"ruby", "<RUBY VALUE=r>a</RUBY>b", "C 'a' <-1,-1,-1,0,0,'',0,'r',-1,-1> w30 ''\n" + Plain("b")},
      {"link is unescaped", "<A HREF=\"p\\nq\">a</A>b",
       "C 'a' <-1,-1,-1,0,0,'',0,'',-1,-1> w30 'p\\x0D\\x0Aq'\n" + Plain("b")},
      {"div pushes and pops", "<DIV ALIGN=RIGHT><DIV ALIGN=CENTER>a</DIV></DIV></DIV>",
       "ALIGN 2\nALIGN 3\n" + Plain("a") + "ALIGN 2\nALIGN 1\nALIGN 1\n"},
      {"div with a word it does not allow", "<DIV ALIGN=TOP>", "ALIGN 1\n"},
      {"operators", "<INDENT><UNDENT><BR><BR CLEAR><CLEAR>", "INDENT\nUNDENT\nBR\nBR CLEAR\nBR CLEAR\n"},
      {"event", "<EVENT VALUE=\"a\\nb\"><EVENT VALUE=x END><EVENT>",
       "EVENT 'a\\x0D\\x0Ab'\nEVENT '\\x01x'\nEVENT ''\n"},
      {"wait", "<WAIT VALUE=5>a<WAIT VALUE=x>b</WAIT>c</WAIT>d</WAIT>e",
       "C 'a' " + std::string("<-1,-1,-1,0,0,'',0,'',-1,-1> w5 ''\n") +
           "C 'b' <-1,-1,-1,0,0,'',0,'',-1,-1> w5 ''\nC 'c' <-1,-1,-1,0,0,'',0,'',-1,-1> w5 ''\n" + Plain("d") +
           Plain("e")},
      {"var takes the style", "<B><A HREF=l><WAIT VALUE=4><VAR NAME=v><VAR>",
       "VAR 'v' <-1,-1,-1,0,1,'',0,'',-1,-1> w4 'l'\n"},
      {"img takes source, align and four values", "<NOBR><RUBY VALUE=r><A HREF=l><WAIT VALUE=9><IMG SRC=p.png ALIGN=TOP><IMG>",
       "IMG 'p.png' a4 nobr1 'r' w9 'l'\n"},
      {"img never floats", "<IMG SRC=p ALIGN=LEFT>", "IMG 'p' a5 nobr0 '' w30 ''\n"},
      {"empty brackets are text", "<>", Plain("<") + Plain(">")},
      {"unknown tags and comments vanish", "<XYZ><!-- c -->a<SCRIPT>b</SCRIPT>", Plain("a")},
      {"escaped tag is text", "\\<B\\>", Plain("<") + Plain("B") + Plain(">")},
  };
  // The case name goes into the failure message, since the table shares one assertion.
  for (const InterpretCase& c : cases) EXPECT_EQ(Glyphs({c.markup}), c.glyphs) << c.name;
}

// A long face or reading is held once: the glyphs of equal styles share one record however often
// the face was written, and a picture shares the reading of the text around it.
TEST_F(MarkupInterpretation, EqualLongStylesShareOneRecordAndOneReading) {
  const std::string face(100, 'f');
  TZkWord doc;
  doc.SetText({"<FONT NAME=" + face + ">a<FONT SIZE=9>b</FONT>c</FONT><FONT NAME='" + face + "'>d<RUBY VALUE=" + face +
               ">e<IMG SRC=p>"});
  ASSERT_EQ(doc.GlyphCount(), 6);
  // Valid only for indices 0 to 3, which are characters; glyph 5 is the picture.
  const auto record = [&](int i) { return static_cast<const TWdChar*>(doc.GetGlyph(i))->DecorationRecord(); };
  EXPECT_EQ(record(0), record(2));
  EXPECT_EQ(record(0), record(3));
  // b adds SIZE=9, so it gets its own record, though the next check shows it holds the same face.
  EXPECT_NE(record(0), record(1));
  EXPECT_EQ(record(1)->values.face, record(0)->values.face);
  EXPECT_EQ(record(0)->values.face.str(), face);
  // Compares addresses: the picture and 'e' share one reading object, not equal copies.
  EXPECT_EQ(&doc.GetGlyph(4)->GetRuby(), &doc.GetGlyph(5)->GetRuby());
  EXPECT_EQ(doc.GetGlyph(5)->GetRuby(), face);
  // Records 0, 2 and 3 are one and record 1 is another, so the reading adds only one more.
  EXPECT_EQ(doc.Decorations.Count(), 3);
}

// <FONT SIZE=35000> in a message took 20 s and 1.8 GB to draw one character: sizes beyond the
// font ceiling are laid out and drawn at it, each size told once with the command.
TEST_F(MarkupInterpretation, FontSizesBeyondTheCeilingAreAtItAndToldOnce) {
  test::LogRecorder recorder;
  // Gives the script and line that the expected log lines quote.
  const ScopedScriptLocation running("start.vsb", 4);
  // 35000 appears twice but logs once. 1024 equals the ceiling, so it logs nothing. -999999 is
  // held at -1024 and logged.
  EXPECT_EQ(Glyphs({"<FONT SIZE=35000>a</FONT><FONT SIZE=1024>b<FONT SIZE=-999999>c<FONT SIZE=35000>d"}),
            "C 'a' <-1,-1,-1,1024,0,'',0,'',-1,-1> w30 ''\nC 'b' <-1,-1,-1,1024,0,'',0,'',-1,-1> w30 ''\n"
            "C 'c' <-1,-1,-1,-1024,0,'',0,'',-1,-1> w30 ''\nC 'd' <-1,-1,-1,1024,0,'',0,'',-1,-1> w30 ''\n");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 35000 of message text drawn at 1024 (start.vsb line 4)",
                                  "font size -999999 of message text drawn at -1024 (start.vsb line 4)",
                              }));
}

// <FONT SIZE=1024 BORDER=50> took 27 s for one character: wider borders are drawn at the border
// ceiling, and shadows set farther than theirs (each a page of cells as high) at it, told once each
// with the command.
TEST_F(MarkupInterpretation, FontBordersAndShadowsBeyondTheirCeilingsAreAtThemAndToldOnce) {
  test::LogRecorder recorder;
  const ScopedScriptLocation running("start.vsb", 5);
  // The border ceiling is 8 and the shadow ceiling 64. 'a' sits exactly at them and logs nothing.
  // Border 50 repeats and logs once, while shadows 300 and 2000000000 are different values and log
  // one line each.
  EXPECT_EQ(Glyphs({"<FONT BORDER=8 SHADOW=64>a<FONT BORDER=50 SHADOW=300>b</FONT></FONT><FONT BORDER=50 "
                    "SHADOW=2000000000>c"}),
            "C 'a' <-1,-1,-1,0,0,'',0,'',8,64> w30 ''\nC 'b' <-1,-1,-1,0,0,'',0,'',8,64> w30 ''\n"
            "C 'c' <-1,-1,-1,0,0,'',0,'',8,64> w30 ''\n");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font border 50 of message text drawn at 8 (start.vsb line 5)",
                                  "font shadow 300 of message text drawn at 64 (start.vsb line 5)",
                                  "font shadow 2000000000 of message text drawn at 64 (start.vsb line 5)",
                              }));
}

TEST_F(MarkupInterpretation, WaitDefaultIsTheDelayWhenTheTextStarts) {
  // Set after SetUp and before SetText, so w77 shows that the delay is read when the text is set.
  SetTextDelayValue(77);
  EXPECT_EQ(Glyphs({"a"}), "C 'a' <-1,-1,-1,0,0,'',0,'',-1,-1> w77 ''\n");
}

TEST_F(MarkupInterpretation, LinkWithoutHrefRaisesAndKeepsEarlierGlyphs) {
  // Converted so it compares byte for byte with what(), which carries the message in CP932.
  const std::string message = platform::Utf8ToCp932("<A>タグにHREF値がありません");
  // No HREF, an empty quoted value, HREF without a value and HREF= all count as missing.
  for (const char* tag : {"<A>", "<A HREF=\"\">", "<A HREF>", "<A HREF=>"}) {
    TZkWord doc;
    try {
      doc.SetText({std::string("ab") + tag + "c"});
      ADD_FAILURE() << tag << " did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), message) << tag;
    }
    // 'a' and 'b' stay from before the throw, and 'c' is never added.
    EXPECT_EQ(doc.GlyphCount(), 2) << tag;
  }
  TZkWord doc;
  EXPECT_NO_THROW(doc.SetText({"<A HREF=\"x\">c"}));
  EXPECT_EQ(doc.GlyphCount(), 1);
}

TEST_F(MarkupInterpretation, SetTextReplacesTheDocument) {
  TZkWord doc;
  // Set before SetText to show that SetText clears it.
  doc.VariableValues.push_back("a=1");
  doc.SetText({"<FONT COLOR=#ff0000>ab"});
  doc.SetText({"c"});
  EXPECT_EQ(test::ListGlyphs(doc), Plain("c"));
  // Only the record for 'c' remains; the red style of the first text is gone.
  EXPECT_EQ(doc.Decorations.Count(), 1);
  EXPECT_TRUE(doc.VariableValues.empty());
}

// Deep nesting and long lines from saved games: no recursion, and the work stays linear.
TEST_F(MarkupInterpretation, HugeInputsStayLinear) {
  std::string nested;
  // 100000 opening tags and 100001 closing ones, so the last close is stray and must be ignored,
  // as in "stray /font".
  for (int i = 0; i < 100000; ++i) nested += "<FONT SIZE=1>";
  nested += "a";
  for (int i = 0; i < 100001; ++i) nested += "</FONT>";
  TZkWord doc;
  doc.SetText({nested});
  EXPECT_EQ(doc.GlyphCount(), 1);

  std::string line(1 << 20, 'x');
  // Every seventh byte is a space, so no two spaces meet and collapse; more than half of the 2^20
  // bytes must still come out as glyphs.
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = ' ';
  doc.SetText({line});
  EXPECT_GT(doc.GlyphCount(), 1 << 19);

  std::string tag = "<FONT";
  // A single FONT tag with 200000 attributes it does not know, followed by one character.
  for (int i = 0; i < 200000; ++i) tag += " a=1";
  doc.SetText({tag + ">b"});
  EXPECT_EQ(doc.GlyphCount(), 1);
}

}  // namespace
}  // namespace vorn
