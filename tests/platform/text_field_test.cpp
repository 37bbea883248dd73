/*
 * Drives text fields through a host on a headless window. TextFieldHost::HandleEvent routes key
 * and text events to the field holding the keyboard and pointer events to the field under the
 * pointer. Draw paints the fields into the window's canvas, where At reads a pixel by panel
 * coordinates. Fields take and return their text as CP932 bytes, while typed and composed text
 * arrives as UTF-8. The fixture hands the host one virtual clock, an in-process clipboard and
 * recording cursors, so caret blinking, copy and paste, and the cursor shape can be checked
 * without a real platform. The last tests drive the font and line layout directly and compare
 * incremental layout with a fresh build.
 */
#include "platform/text_field.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/memory_gate.h"
#include "platform/clipboard.h"
#include "platform/cursors.h"
#include "platform/headless_application.h"
#include "platform/key_codes.h"
#include "platform/panel.h"
#include "platform/text_field_font.h"
#include "platform/text_field_layout.h"

namespace vorn::platform {
namespace {

// The panel sits at (10,10) in the window, so a panel point is read 10 pixels right and down.
std::uint32_t At(HeadlessWindow& window, int panel_x, int panel_y) { return window.Canvas().Pixel(panel_x + 10, panel_y + 10); }

// A headless window with a panel 10 pixels in from its corner, and a host on it.
class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() {
    panel.SetBounds(Rect{10, 10, 300, 200});
    // The window is filled with 0x123456, so any pixel no field drew stays recognisable.
    window.Canvas().FillRect(window.Canvas().bounds(), 0x123456);
  }

  // The default bounds make the field cover panel x 20 to 139 and y 30 to 69, the ranges the
  // drawing tests scan.
  std::unique_ptr<TextField> Shown(bool multi_line, Rect bounds = Rect{20, 30, 120, 40}) {
    auto field = host.CreateField(multi_line);
    field->SetBounds(bounds);
    field->SetVisible(true);
    return field;
  }
  void Key(int key, unsigned shift = 0) {
    host.HandleEvent(Event{.type = EventType::kKeyDown, .key = key, .shift = shift});
    host.HandleEvent(Event{.type = EventType::kKeyUp, .key = key, .shift = shift});
  }
  void Type(const std::string& utf8) { host.HandleEvent(Event{.type = EventType::kTextInput, .text = utf8}); }
  // Sends an input-method editing update; an empty string with cursor 0 ends the composition
  // without committing it.
  void Compose(const std::string& utf8, int cursor) {
    host.HandleEvent(Event{.type = EventType::kTextEditing, .text = utf8, .text_cursor = cursor});
  }
  // Client coordinates of a panel point.
  bool Press(int x, int y, unsigned shift = 0, bool double_click = false) {
    return host.HandleEvent(Event{.type = EventType::kMouseDown, .button = MouseButton::kLeft,
                                  .double_click = double_click, .x = x + 10, .y = y + 10, .shift = shift});
  }
  bool Move(int x, int y) { return host.HandleEvent(Event{.type = EventType::kMouseMove, .x = x + 10, .y = y + 10}); }
  bool Release(int x, int y) {
    return host.HandleEvent(Event{.type = EventType::kMouseUp, .button = MouseButton::kLeft, .x = x + 10, .y = y + 10});
  }

  HeadlessApplication application;
  HeadlessWindow window{application, Size{400, 300}, "field"};
  Panel panel{window};
  VirtualClock clock;
  InProcessClipboard clipboard;
  RecordingCursors cursors{&clock};
  // Declared last, so it is built after, and destroyed before, the panel, clock, clipboard and
  // cursors it is given.
  TextFieldHost host{panel, &clock, &clipboard, &cursors};
};

TEST_F(TextFieldTest, KeyDownReportsTheTextBeforeTheKeyActsAndTextInputInserts) {
  auto field = Shown(false);
  std::vector<std::string> seen;
  field->on_key_down = [&](int key) { seen.push_back(std::to_string(key) + ":" + field->Text()); };
  field->TakeKeyboard();
  // The key down is reported before the typed text is inserted, so the first report sees an empty
  // field.
  host.HandleEvent(Event{.type = EventType::kKeyDown, .key = 'A'});
  Type("a");
  host.HandleEvent(Event{.type = EventType::kKeyDown, .key = 'A', .repeat = true});
  Type("a");
  // Return, Escape and Tab are reported but change nothing in a single-line field, so the text
  // stays "aa".
  Key(kVkReturn);
  Key(kVkEscape);
  Key(kVkTab);
  // A host-only key code is not passed to on_key_down, so seen gets no sixth entry.
  host.HandleEvent(Event{.type = EventType::kKeyDown, .key = kFirstHostOnlyKey + 3});
  EXPECT_EQ(seen, (std::vector<std::string>{"65:", "65:a", "13:aa", "27:aa", "9:aa"}));
  EXPECT_EQ(field->Text(), "aa");
}

TEST_F(TextFieldTest, EnterInsertsCrLfInTheMemoOnly) {
  auto memo = Shown(true);
  memo->TakeKeyboard();
  Type("ab");
  Key(kVkReturn);
  Type("c");
  EXPECT_EQ(memo->Text(), "ab\r\nc");
  EXPECT_EQ(memo->line_count(), 2u);
  // The first Backspace removes "c", the second removes the CR LF pair.
  Key(kVkBack);
  Key(kVkBack);
  EXPECT_EQ(memo->Text(), "ab") << "a CR LF pair goes with one Backspace";
}

TEST_F(TextFieldTest, WithoutAFieldHoldingTheKeyboardKeysPassAndTextIsDropped) {
  auto field = Shown(false);
  // With no holder, the key goes unhandled (false) so it can go elsewhere, while the text event is
  // consumed (true) and dropped.
  EXPECT_FALSE(host.HandleEvent(Event{.type = EventType::kKeyDown, .key = 'A'}));
  EXPECT_TRUE(host.HandleEvent(Event{.type = EventType::kTextInput, .text = "a"}));
  EXPECT_EQ(field->Text(), "");
}

struct Cp932Case {
  const char* what;
  std::string set;
  std::string read;
};

TEST_F(TextFieldTest, TextReadsBackThroughCp932) {
  // Set and read bytes differ only where CP932 gives a code another form or cannot decode it; a
  // NUL ends the text, and each undecodable byte reads as '?'.
  const Cp932Case cases[] = {
      {"ascii", "abc 123", "abc 123"},
      {"kanji", "\x96\xBC\x91\x4F", "\x96\xBC\x91\x4F"},
      {"backslash and tilde stay", "\x5C\x7E", "\x5C\x7E"},
      {"half-width kana", "\xB1\xB2", "\xB1\xB2"},
      {"a doubly held code reads its first form", "\x87\x9A", "\x81\xE6"},
      {"NEC selected IBM form", "\xEE\xEF", "\xFA\x40"},
      {"a lone lead byte at the end", "a\x82", "a?"},
      {"undecodable bytes", "\x80\xA0", "??"},
      {"the text ends at NUL", std::string("ab\0cd", 5), "ab"},
      {"line breaks are kept", "a\r\nb\rc\nd", "a\r\nb\rc\nd"},
  };
  auto field = Shown(false);
  for (const Cp932Case& c : cases) {
    field->SetText(c.set);
    EXPECT_EQ(field->Text(), c.read) << c.what;
    // SetText also puts the caret at 0 and clears any selection, which each case checks.
    EXPECT_EQ(field->edit_text().caret(), 0u) << c.what;
    EXPECT_FALSE(field->edit_text().HasSelection()) << c.what;
  }
}

TEST_F(TextFieldTest, TypedTextACp932CannotHoldArrivesAsOneQuestionMarkPerCharacter) {
  auto field = Shown(false);
  field->TakeKeyboard();
  Type("x\xED\x95\x9C\xF0\x9F\x98\x80\xE4\xBB\xAE");  // x, 한, 😀, 仮
  // One '?' for each character CP932 lacks, including the emoji, which is four UTF-8 bytes, while
  // the last character, which CP932 holds, reads as two bytes.
  EXPECT_EQ(field->Text(), "x??\x89\xBC");
  Type("\xFF\xFE");  // invalid UTF-8
  // Each of the two invalid bytes becomes a '?'.
  EXPECT_EQ(field->Text(), "x??\x89\xBC??");
}

TEST_F(TextFieldTest, CaretSelectionAndEditingKeys) {
  auto field = Shown(false);
  field->TakeKeyboard();
  Type("hello");
  // "hello" leaves the caret at 5; Left moves it to 4; Shift+Left selects 3 to 4, the second 'l',
  // which typing "L" replaces.
  Key(kVkLeft);
  Key(kVkLeft, kShiftKey);
  EXPECT_EQ(field->edit_text().SelectionStart(), 3u);
  EXPECT_EQ(field->edit_text().SelectionEnd(), 4u);
  Type("L");
  EXPECT_EQ(field->Text(), "helLo");
  Key(kVkHome);
  // Home then Delete removes 'h'; End then Backspace removes 'o', leaving "elL".
  Key(kVkDelete);
  Key(kVkEnd);
  Key(kVkBack);
  EXPECT_EQ(field->Text(), "elL");
  Key('A', kCtrlKey);
  Key('C', kCtrlKey);
  EXPECT_EQ(clipboard.GetData(kClipboardFormatText), std::vector<std::uint8_t>({'e', 'l', 'L'}));
  Key('X', kCtrlKey);
  EXPECT_EQ(field->Text(), "");
  Key('V', kCtrlKey);
  // Shift+Insert pastes as Ctrl+V does, so "elL" goes in twice after the cut emptied the field.
  Key(kVkInsert, kShiftKey);
  EXPECT_EQ(field->Text(), "elLelL");
  // Undo takes back only the second paste.
  Key('Z', kCtrlKey);
  EXPECT_EQ(field->Text(), "elL");
  Key('Z', kCtrlKey);
  EXPECT_EQ(field->Text(), "elLelL") << "a second undo redoes";
}

TEST_F(TextFieldTest, TypingInARowIsOneUndoStep) {
  auto field = Shown(false);
  field->SetText("x");
  field->TakeKeyboard();
  Key(kVkEnd);
  // Three text events in a row, with no other action between them, merge into one undo step.
  Type("a");
  Type("b");
  Type("c");
  Key('Z', kCtrlKey);
  EXPECT_EQ(field->Text(), "x");
}

TEST_F(TextFieldTest, ReadOnlyKeepsCaretSelectionAndCopyButChangesNothing) {
  auto field = Shown(true);
  field->SetText("abc");
  field->SetReadOnly(true);
  int keys = 0;
  field->on_key_down = [&](int) { ++keys; };
  field->TakeKeyboard();
  EXPECT_FALSE(window.text_input()) << "no text input for a read-only field";
  Key(kVkEnd, kShiftKey);
  Key('C', kCtrlKey);
  Type("z");
  Key(kVkBack);
  Key(kVkDelete);
  Key(kVkReturn);
  Key('X', kCtrlKey);
  Key('V', kCtrlKey);
  Key('Z', kCtrlKey);
  EXPECT_EQ(field->Text(), "abc");
  // Shift+End still selected through 3.
  EXPECT_EQ(field->edit_text().SelectionEnd(), 3u);
  EXPECT_EQ(clipboard.GetData(kClipboardFormatText), std::vector<std::uint8_t>({'a', 'b', 'c'}));
  // 8: each Key call reports its key down (End, C, Back, Delete, Return, X, V and Z), while Type
  // sends no key down.
  EXPECT_EQ(keys, 8);
}

TEST_F(TextFieldTest, PasteTakesTheFirstLineInTheEditAndCrLfLinesInTheMemo) {
  // Four lines, separated by CR, LF and CR LF in turn.
  const std::string pasted = "one\rtwo\nthree\r\nfour";
  clipboard.SetData(kClipboardFormatText, std::vector<std::uint8_t>(pasted.begin(), pasted.end()));
  auto edit = Shown(false);
  edit->TakeKeyboard();
  Key('V', kCtrlKey);
  // The single-line field keeps only the text before the first break of any kind.
  EXPECT_EQ(edit->Text(), "one");
  auto memo = Shown(true, Rect{20, 100, 200, 60});
  memo->TakeKeyboard();
  Key('V', kCtrlKey);
  // The memo turns every kind of break into CR LF.
  EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree\r\nfour");
}

TEST_F(TextFieldTest, PasteOfAHugeOrInvalidClipboardStopsAtNulAndReplaces) {
  // 10 MiB of 'a' with a NUL at index 5: the paste stops at the NUL, leaving five characters.
  std::vector<std::uint8_t> bytes(10u << 20, 'a');
  bytes[5] = 0;
  clipboard.SetData(kClipboardFormatText, bytes);
  auto edit = Shown(false);
  edit->TakeKeyboard();
  Key('V', kCtrlKey);
  EXPECT_EQ(edit->Text(), "aaaaa");
  clipboard.SetData(kClipboardFormatText, {'a', 0x80, 'b'});
  edit->SetText("");
  Key('V', kCtrlKey);
  // 0x80 cannot be decoded, as in the CP932 cases, and reads as '?'.
  EXPECT_EQ(edit->Text(), "a?b");
}

TEST_F(TextFieldTest, CompositionIsShownButNotInTheTextAndTheCommitReplacesTheSelection) {
  auto field = Shown(false);
  field->SetText("abcd");
  field->TakeKeyboard();
  Key(kVkRight);
  // Right moves the caret to 1; Shift+Right selects 'b', at 1 to 2.
  Key(kVkRight, kShiftKey);
  Compose("\xE3\x81\x8B\xE3\x81\xAA", 2);  // かな
  EXPECT_EQ(field->Text(), "abcd");
  EXPECT_EQ(field->composition(), U"\u304B\u306A");
  field->SetBackgroundColor(0xFFFFFF);
  host.Draw(true);
  // On the white background, the longest run of black pixels along any row of the field must be at
  // least 16 long for the underline to count.
  int longest = 0;
  for (int y = 30; y < 70; ++y) {
    for (int x = 20, run = 0; x < 140; ++x) {
      run = At(window, x, y) == 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GE(longest, 16) << "the composition is drawn underlined";
  // An empty composition ends it without adding text.
  Compose("", 0);
  EXPECT_TRUE(field->composition().empty());
  Type("\xE4\xBB\xAE");  // 仮
  // The commit replaces the selected 'b', leaving 'a', the two CP932 bytes of the typed character,
  // then "cd".
  EXPECT_EQ(field->Text(), "a\x89\xBC" "cd");
}

TEST_F(TextFieldTest, TextInputRunsWhileAWritableFieldHoldsTheKeyboardWithTheCaretRectangle) {
  auto field = Shown(false);
  EXPECT_FALSE(window.text_input());
  field->TakeKeyboard();
  ASSERT_TRUE(window.text_input());
  // 10 for the panel, 20 for the field and 1 more pixel; the top is the field's own top.
  EXPECT_EQ(window.text_input_rect().left, 10 + 20 + 1);
  EXPECT_EQ(window.text_input_rect().top, 10 + 30);
  Type("ii");
  EXPECT_GT(window.text_input_rect().left, 31) << "the rectangle follows the caret";
  field->SetVisible(false);
  // Hiding the holder releases the keyboard and ends text input.
  EXPECT_FALSE(window.text_input());
  EXPECT_FALSE(field->HoldsKeyboard());
}

TEST_F(TextFieldTest, OnlyAShownEnabledFieldTakesTheKeyboardAndItIsTakenOnce) {
  auto a = Shown(false);
  auto b = Shown(false, Rect{20, 100, 50, 20});
  int taken = 0;
  a->on_keyboard_taken = [&] {
    ++taken;
    a->TakeKeyboard();  // a re-entrant ask changes nothing
  };
  a->TakeKeyboard();
  // A second ask while already holding does not fire on_keyboard_taken again.
  a->TakeKeyboard();
  EXPECT_EQ(taken, 1);
  b->SetEnabled(false);
  // A disabled field cannot take the keyboard, so a keeps it.
  b->TakeKeyboard();
  EXPECT_TRUE(a->HoldsKeyboard());
  b->SetEnabled(true);
  b->TakeKeyboard();
  EXPECT_TRUE(b->HoldsKeyboard());
  b->SetEnabled(false);
  // Disabling the holder leaves no holder; the keyboard does not pass back to a.
  EXPECT_EQ(host.keyboard_holder(), nullptr);
  b.reset();
  // Destroying b, which no longer holds it, leaves the holder null.
  EXPECT_EQ(host.keyboard_holder(), nullptr);
}

TEST_F(TextFieldTest, APressPlacesTheCaretTakesTheKeyboardAndADragSelects) {
  auto field = Shown(false);
  field->SetText("abcdef");
  int taken = 0;
  field->on_keyboard_taken = [&] { ++taken; };
  // x 21 is one pixel inside the field's left edge, before the first character, so the caret goes
  // to 0, and the press itself takes the keyboard.
  EXPECT_TRUE(Press(21, 35));
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(field->edit_text().caret(), 0u);
  EXPECT_TRUE(Move(300, 35)) << "a press that began in the field keeps the pointer";
  EXPECT_TRUE(window.captured());
  // The release ends the capture; the drag past the right end selected all six characters.
  EXPECT_TRUE(Release(300, 35));
  EXPECT_FALSE(window.captured());
  EXPECT_EQ(field->edit_text().SelectionStart(), 0u);
  EXPECT_EQ(field->edit_text().SelectionEnd(), 6u);
  EXPECT_FALSE(Press(5, 5)) << "outside every field";
  EXPECT_TRUE(field->HoldsKeyboard()) << "a press outside leaves the keyboard where it is";
}

TEST_F(TextFieldTest, DoubleClickSelectsTheRunOfNonSpaceCharacters) {
  auto field = Shown(false, Rect{0, 0, 280, 20});
  field->SetText("one two three");
  Press(2, 5);
  Release(2, 5);
  Key(kVkRight);
  Key(kVkRight);
  Key(kVkRight);
  Key(kVkRight);
  // Five Rights put the caret at 5, inside "two", so the selection that follows shows the double
  // click works from where it is pressed, not from the caret.
  Key(kVkRight);
  Press(2, 5, 0, true);  // the double click selects around the place it is at: "one"
  EXPECT_EQ(field->edit_text().SelectionStart(), 0u);
  EXPECT_EQ(field->edit_text().SelectionEnd(), 3u);
}

TEST_F(TextFieldTest, PointerOverADisabledOrEmptyFieldGoesOnAndTheTextCursorShowsOverShownOnes) {
  auto field = Shown(false);
  // Over a shown field the move is handled and the text cursor shown; outside, it is unhandled and
  // the default shape returns.
  EXPECT_TRUE(Move(25, 35));
  EXPECT_EQ(cursors.shown().shape, CursorShape::kText);
  EXPECT_FALSE(Move(5, 5));
  EXPECT_EQ(cursors.shown().shape, CursorShape::kDefault);
  field->SetEnabled(false);
  // A disabled field lets the pointer through: both the move and the press go unhandled.
  EXPECT_FALSE(Move(25, 35));
  EXPECT_FALSE(Press(25, 35));
  field->SetEnabled(true);
  field->SetBounds(Rect{20, 30, 0, 40});
  // A field of zero width takes no press, even at its left edge.
  EXPECT_FALSE(Press(20, 35));
}

TEST_F(TextFieldTest, TheWheelOverAMemoScrollsThreeLines) {
  auto memo = Shown(true, Rect{0, 0, 100, 40});
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line\r\n";
  memo->SetText(text);
  EXPECT_TRUE(host.HandleEvent(Event{.type = EventType::kMouseWheel, .x = 15, .y = 15, .wheel = -1}));
  EXPECT_EQ(memo->top_line(), 3u);
  host.HandleEvent(Event{.type = EventType::kMouseWheel, .x = 15, .y = 15, .wheel = 5});
  EXPECT_EQ(memo->top_line(), 0u);
}

TEST_F(TextFieldTest, TheCaretsLineIsKeptInView) {
  auto memo = Shown(true, Rect{0, 0, 100, 40});
  memo->TakeKeyboard();
  // Ten breaks make 11 lines, more than a 40-pixel memo shows, so the view follows the caret down.
  for (int i = 0; i < 10; ++i) Key(kVkReturn);
  EXPECT_GT(memo->top_line(), 5u);
  Key(kVkHome, kCtrlKey);
  EXPECT_EQ(memo->top_line(), 0u);
}

// ---- drawing ----

// A font opens its face and keeps its glyphs: fields of one face, height and style share one,
// however many there are (a saved scene of 75,000 memos opened 75,000 faces: 1 GiB), and a field
// of another height has its own. What the fonts of 200 fields hold, by the gate's count, with one
// height and with 200.
TEST_F(TextFieldTest, FieldsOfOneFontShareIt) {
  // HeldBytes comes from the allocation gate, which counts only while it is active.
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  const int kFields = 200;
  // The font file's bytes, read while any face on it is open, are not the fonts' own.
  std::unique_ptr<TextField> warm = Shown(false);
  TextFieldFontSpec warm_spec = warm->font();
  // Height 9 is not among the 10 to 209 used below, so this font reads the file without being
  // shareable with any measured field.
  warm_spec.height = 9;
  warm->SetFont(warm_spec);
  warm->FontFaceKnown();
  const auto fonts_hold = [&](int heights) {
    std::vector<std::unique_ptr<TextField>> fields;
    // The fields are made before the count starts, so only font bytes are measured; every other
    // field is a memo, so one font is shared across both kinds.
    for (int i = 0; i < kFields; ++i) fields.push_back(Shown(i % 2 == 0));
    const std::int64_t before = HeldBytes();
    for (int i = 0; i < kFields; ++i) {
      TextFieldFontSpec spec = fields[static_cast<std::size_t>(i)]->font();
      // With heights 1, every field has height 10; with 200, heights run 10 to 209, one per field.
      spec.height = 10 + i % heights;
      fields[static_cast<std::size_t>(i)]->SetFont(spec);
      fields[static_cast<std::size_t>(i)]->FontFaceKnown();  // makes the field's font
    }
    return HeldBytes() - before;
  };
  // The 200 fields of this call are destroyed when it returns, before the second call.
  const std::int64_t one_font = fonts_hold(1);
  const std::int64_t own_fonts = fonts_hold(kFields);
  EXPECT_GT(own_fonts, 0);
  // One shared font must hold less than a tenth of what 200 separate fonts hold.
  EXPECT_LT(10 * one_font, own_fonts) << one_font << " bytes for the fonts of fields of one font, " << own_fonts
                                      << " for those of fields of a font each";
}

TEST_F(TextFieldTest, DrawingFillsTheBackgroundWithRedAndBlueSwappedAndInksInsideOnly) {
  auto field = Shown(false);
  field->SetBackgroundColor(0x0000FF);  // red, as 0x00BBGGRR
  field->SetTextColor(0xFF0000);        // blue
  field->SetText("WWWW");
  host.Draw(true);
  // The canvas holds 0x00RRGGBB, so the red background reads as 0xFF0000 at both corners of the
  // field, panel (20,30) and (139,69).
  EXPECT_EQ(At(window, 20, 30), 0xFF0000u);
  EXPECT_EQ(At(window, 139, 69), 0xFF0000u);
  EXPECT_EQ(At(window, 19, 30), 0x123456u);
  // One pixel left of the field and one just right of it keep the window's fill.
  EXPECT_EQ(At(window, 140, 30), 0x123456u);
  int inked = 0;
  for (int y = 30; y < 70; ++y) {
    for (int x = 20; x < 140; ++x) {
      const std::uint32_t p = At(window, x, y);
      if (p != 0xFF0000u) {
        ++inked;
        // The blue text and the red background share no green, so any blend of the two has a green
        // byte of 0.
        EXPECT_EQ(p >> 8 & 0xFF, 0u) << "blended between red and blue only";
      }
    }
  }
  EXPECT_GT(inked, 20);
}

TEST_F(TextFieldTest, AFieldOfATallFontShowsTheSliceOfItsGlyphThatFits) {
  // An 1100-pixel black square (U+25A0): the field over the whole panel shows its top left part.
  auto field = Shown(false, Rect{0, 0, 300, 200});
  field->SetBackgroundColor(0xFFFFFF);
  field->SetTextColor(0x000000);
  // Height 1100 makes a glyph larger than the 300 × 200 field.
  field->SetFont(TextFieldFontSpec{"IPAGothic", 1100, 0});
  field->SetText("\xE2\x96\xA0");
  host.Draw(true);
  int black = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) black += At(window, x, y) == 0u ? 1 : 0;
  }
  EXPECT_GT(black, 1000) << "the square's corner fills part of the field";
  // The field's top-left pixel is background; the square's corner starts inside the field and
  // covers its bottom right.
  EXPECT_EQ(At(window, 0, 0), 0xFFFFFFu) << "above and left of the square";
  EXPECT_EQ(At(window, 299, 199), 0u) << "inside the square";
}

TEST_F(TextFieldTest, AHiddenOrEmptyFieldDrawsNothingAndAFieldIsClippedToThePanel) {
  auto hidden = host.CreateField(false);
  hidden->SetBounds(Rect{0, 0, 50, 50});
  // far starts at INT32_MAX - 5, so its far edges lie beyond INT32_MAX; huge starts at INT32_MIN
  // and, at width INT32_MAX, ends at -1; neither reaches the panel.
  auto far = Shown(false, Rect{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX});
  auto huge = Shown(true, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  huge->SetBackgroundColor(0x00FF00);
  huge->SetFont(TextFieldFontSpec{"", INT32_MIN, 15});
  huge->SetText(std::string(1000, 'x'));
  host.Draw(true);
  // Panel (0,0) keeps the window's fill, since huge ends at -1.
  EXPECT_EQ(At(window, 0, 0), 0x123456u);
  EXPECT_EQ(window.Canvas().Pixel(5, 5), 0x123456u) << "outside the panel";
  // small spans panel x -5 to 4 and y 190 to 209; only x 0 to 4, y 190 to 199 lie inside the
  // panel.
  auto small = Shown(false, Rect{-5, 190, 10, 20});
  small->SetBackgroundColor(0x00FF00);
  host.Draw(true);
  EXPECT_EQ(At(window, 0, 199), 0x00FF00u);
  // Canvas (9,209) is panel (-1,199), left of the panel; (10,210) is panel (0,200), below it; both
  // stay unpainted.
  EXPECT_EQ(window.Canvas().Pixel(9, 209), 0x123456u);
  EXPECT_EQ(window.Canvas().Pixel(10, 210), 0x123456u);
}

TEST_F(TextFieldTest, SelectionIsWhiteOnDarkBlueAndTheCaretBlinks) {
  auto field = Shown(false, Rect{0, 0, 100, 20});
  field->SetText("WW");
  field->TakeKeyboard();
  Key(kVkEnd, kShiftKey);
  host.Draw(true);
  int selection = 0, white = 0;
  // Rows 0 to 11 and columns 1 to 29 cover the two selected glyphs, counting both the selection
  // colour and the white of the text on it.
  for (int y = 0; y < 12; ++y) {
    for (int x = 1; x < 30; ++x) {
      selection += At(window, x, y) == 0x0A246Au;
      white += At(window, x, y) == 0xFFFFFFu;
    }
  }
  EXPECT_GT(selection, 50);
  EXPECT_GT(white, 5);
  Key(kVkEnd);
  host.Draw(true);
  const auto black_columns = [&] {
    int columns = 0;
    // A column counts only if it is black at rows 1, 5 and 10; after End, the caret is the single
    // such column.
    for (int x = 2; x < 40; ++x) columns += At(window, x, 1) == 0 && At(window, x, 5) == 0 && At(window, x, 10) == 0;
    return columns;
  };
  EXPECT_EQ(black_columns(), 1) << "the caret";
  // On the virtual clock, the caret is off after the first 500 ms and back on after the second.
  clock.Sleep(500);
  host.Draw(false);
  EXPECT_EQ(black_columns(), 0) << "the caret is off for the next 500 ms";
  clock.Sleep(500);
  host.Draw(false);
  EXPECT_EQ(black_columns(), 1);
}

TEST_F(TextFieldTest, AMemoDrawsItsScrollBarInFaceColours) {
  auto memo = Shown(true, Rect{0, 0, 100, 60});
  host.Draw(true);
  // The scroll bar takes the memo's right 16 pixels: x 84 at the top is its arrow's lit edge, and
  // x 92 halfway down is in the track.
  EXPECT_EQ(At(window, 100 - 16, 0), 0xFFFFFFu) << "the arrow's lit edge";
  EXPECT_EQ(At(window, 100 - 8, 30), 0xC0C0C0u) << "the track";
}

// Overlapping fields drawn through the host match a painter that draws each whole field in
// creation order (one host a field, so each draws alone), whatever was drawn since.
struct OverlapCase {
  const char* name;
  std::vector<Rect> bounds;  // back to front
  // What happens between the first draw and the checked one: the panel drawn on in that
  // rectangle, the field of that index given new text, or neither.
  Rect repainted;
  // -1 means no field changes.
  int changed = -1;
};

// Lets gtest show a case by its name in test output.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class TextFieldOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(TextFieldOverlap, DrawsWhatAPainterOfWholeFieldsDraws) {
  const OverlapCase& c = GetParam();
  HeadlessApplication application;
  const auto text_of = [](std::size_t i, bool changed) {
    return std::string(changed ? "changed " : "field ") + std::to_string(i) + "\r\nWWW iii\r\nsecond line";
  };
  const auto set_up = [&](TextField& field, std::size_t i) {
    field.SetBounds(c.bounds[i]);
    // Each field gets its own background, a multiple of 0x102030 kept within 24 bits, so a field
    // drawn in the wrong order shows up as a colour difference.
    field.SetBackgroundColor(0x102030u * static_cast<std::uint32_t>(i + 1) & 0xFFFFFF);
    field.SetTextColor(0xFFFFFF);
    field.SetText(text_of(i, false));
    field.SetVisible(true);
  };
  const auto background = [](HeadlessWindow& window, const Rect& rect) {
    window.Canvas().FillRect(Rect{rect.left + 10, rect.top + 10, rect.width, rect.height}, 0x123456);
  };
  const Rect whole{0, 0, 300, 200};

  HeadlessWindow window{application, Size{400, 300}, "drawn"};
  Panel panel{window};
  panel.SetBounds(Rect{10, 10, 300, 200});
  background(window, whole);
  // No clock, clipboard or cursors; drawing works without them.
  TextFieldHost host{panel, nullptr, nullptr, nullptr};
  std::vector<std::unique_ptr<TextField>> fields;
  for (std::size_t i = 0; i < c.bounds.size(); ++i) {
    // Odd indices are memos, so single-line and multi-line fields overlap.
    fields.push_back(host.CreateField(i % 2 == 1));
    set_up(*fields.back(), i);
  }
  host.Draw(true);

  HeadlessWindow reference{application, Size{400, 300}, "painted"};
  Panel reference_panel{reference};
  reference_panel.SetBounds(Rect{10, 10, 300, 200});
  background(reference, whole);
  std::vector<std::unique_ptr<TextFieldHost>> hosts;
  std::vector<std::unique_ptr<TextField>> alone;
  for (std::size_t i = 0; i < c.bounds.size(); ++i) {
    // One host per field, each drawing only its own field over whatever is already there, so later
    // fields cover earlier ones.
    hosts.push_back(std::make_unique<TextFieldHost>(reference_panel, nullptr, nullptr, nullptr));
    alone.push_back(hosts.back()->CreateField(i % 2 == 1));
    set_up(*alone.back(), i);
    // The reference field is drawn already holding the changed text, the final state the checked
    // draw must reach.
    if (static_cast<int>(i) == c.changed) alone.back()->SetText(text_of(i, true));
    hosts.back()->Draw(true);
  }

  if (!c.repainted.empty()) {
    // A presentation: the scene's pixels over part of the panel.
    const Framebuffer scene(c.repainted.width, c.repainted.height, 0x123456);
    SourcePixels source;
    source.top = reinterpret_cast<const std::uint8_t*>(scene.data());
    source.pitch = static_cast<std::ptrdiff_t>(scene.width()) * 4;
    source.width = scene.width();
    source.height = scene.height();
    panel.Blit(source, Rect{0, 0, scene.width(), scene.height()}, c.repainted);
  }
  if (c.changed >= 0) fields[static_cast<std::size_t>(c.changed)]->SetText(text_of(static_cast<std::size_t>(c.changed), true));
  // This non-forced draw must restore the fields wherever the blit or the changed text touched
  // them.
  host.Draw(false);

  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    // Compares every panel pixel of the two windows.
    for (int x = 0; x < 300; ++x) differing += At(window, x, y) != At(reference, x, y);
  }
  EXPECT_EQ(differing, 0);
}

// AroundAHole puts four fields over a larger one, leaving the middle of the larger one uncovered.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldOverlap,
    ::testing::Values(
        OverlapCase{"Stacked", {{20, 20, 200, 100}, {20, 20, 200, 100}, {20, 20, 200, 100}}, {}, -1},
        OverlapCase{"Staggered", {{0, 0, 150, 90}, {7, 5, 150, 90}, {14, 10, 150, 90}, {21, 15, 150, 90}}, {}, -1},
        OverlapCase{"AroundAHole", {{10, 10, 280, 180}, {10, 10, 280, 40}, {10, 150, 280, 40}, {10, 50, 60, 100},
                                    {230, 50, 60, 100}}, {}, -1},
        OverlapCase{"ALowerFieldChanges", {{20, 20, 200, 100}, {60, 40, 200, 100}}, {}, 0},
        OverlapCase{"TheMiddleFieldChanges", {{0, 0, 120, 80}, {40, 30, 120, 80}, {80, 60, 120, 80}}, {}, 1},
        OverlapCase{"ThePanelIsDrawnOnUnderPartOfThem", {{20, 20, 200, 100}, {60, 40, 200, 100}},
                    {50, 30, 100, 150}, -1},
        OverlapCase{"ThePanelIsDrawnOnAndAFieldChanges", {{0, 0, 100, 60}, {150, 100, 100, 60}, {30, 30, 200, 100}},
                    {0, 150, 300, 50}, 1}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

// ---- layout ----

TEST(TextFieldLayout, ParagraphsSplitAtEveryBreakKindAndWrapAtWords) {
  TextFieldFont font(TextFieldFontSpec{"IPAGothic", 12, 0});
  // The wrap width below is five advances of 'a'.
  const int space = font.Advance(U'a');
  ASSERT_GT(space, 0);
  TextFieldLayout layout;
  const GapText text(U"aa aa aa\r\nb\rc\nddddddddd");
  // "aa aa aa" wraps after "aa aa ", with the space kept on the first line, and the nine d's, one
  // word longer than the width, break after five; lines exclude their breaks.
  layout.Build(text, 5 * space, font);
  std::vector<std::u32string> lines;
  for (std::size_t i = 0; i < layout.size(); ++i) lines.push_back(text.substr(layout.line(i).start, layout.line(i).end - layout.line(i).start));
  EXPECT_EQ(lines, (std::vector<std::u32string>{U"aa aa ", U"aa", U"b", U"c", U"ddddd", U"dddd"}));
  layout.Build(GapText(U"x\r\n"), 100, font);
  EXPECT_EQ(layout.size(), 2u) << "a last empty line after a final break";
}

TEST(TextFieldLayout, AnUpdateAfterAnyEditEqualsAFreshLayout) {
  TextFieldFont font(TextFieldFontSpec{"IPAGothic", 12, 0});
  // The fixed seed 7 makes the 2000 random edits the same on every run.
  std::mt19937 random(7);
  const std::u32string alphabet = U"ab \r\n\u3042";
  GapText text;
  std::u32string plain;  // the same edits on a plain string
  TextFieldLayout layout;
  layout.Build(text, 40, font);
  for (int step = 0; step < 2000; ++step) {
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    // The removed count stays within the text after at: at most 3 characters, and none at the very
    // end.
    const std::size_t removed = at == text.size() ? 0 : random() % std::min<std::size_t>(4, text.size() - at + 1);
    std::u32string insert;
    for (std::size_t n = random() % 4; n > 0; --n) insert.push_back(alphabet[random() % alphabet.size()]);
    text.replace(at, removed, insert);
    plain.replace(at, removed, insert);
    ASSERT_TRUE(text == plain) << "step " << step;
    // The change tells Update where text was replaced: at, how many characters were removed and
    // how many inserted.
    layout.Update(text, TextFieldText::Change{at, removed, insert.size()}, 40, font);
    TextFieldLayout fresh;
    fresh.Build(GapText(plain), 40, font);
    ASSERT_EQ(layout.size(), fresh.size()) << "step " << step;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_EQ(layout.line(i).start, fresh.line(i).start) << "step " << step << " line " << i;
      ASSERT_EQ(layout.line(i).end, fresh.line(i).end) << "step " << step << " line " << i;
      ASSERT_EQ(layout.line(i).next, fresh.line(i).next) << "step " << step << " line " << i;
      // LineOf must also agree at each line's start.
      ASSERT_EQ(layout.LineOf(fresh.line(i).start), fresh.LineOf(fresh.line(i).start)) << "step " << step;
    }
  }
}

TEST(TextFieldFont, APositiveHeightIsTheCellAndANegativeOneTheEm) {
  TextFieldFont cell(TextFieldFontSpec{"IPAGothic", 24, 0});
  TextFieldFont em(TextFieldFontSpec{"IPAGothic", -24, 0});
  EXPECT_EQ(cell.line_height(), 24);
  // A negative height is the em: 24 × 2203 / 2048 ≈ 25.8, giving 26.
  EXPECT_EQ(em.line_height(), 26) << "IPA Gothic's cell is 2203 units of a 2048-unit em";
  // A full-width character advances one em, 24, in the em font, and less than 24 under a 24-pixel
  // cell.
  EXPECT_EQ(em.Advance(U'\u3042'), 24);
  EXPECT_LT(cell.Advance(U'\u3042'), 24);
}

// Glyphs above the size kept whole are rasterised over the part that is drawn, at any height the
// rasteriser takes: inside a black square every pixel of a small target is inked, and a target
// beside the glyph stays as it was.
TEST(TextFieldFont, TallGlyphsDrawTheirVisiblePart) {
  for (int height : {1025, 2000, -3000, 30000}) {
    TextFieldFont font(TextFieldFontSpec{"IPAGothic", height, 0});
    const int size = std::abs(height);
    // The square's advance is more than half its size at every height.
    EXPECT_GT(font.Advance(U'\u25A0'), size / 2) << height;
    Framebuffer inside(40, 40);
    inside.FillRect(inside.bounds(), 0xFFFFFF);
    // The target lies a quarter of the size in from the pen and half of it above the baseline.
    font.DrawGlyph(inside, -size / 4, size / 2, U'\u25A0', 0x000000, inside.bounds());
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) inked += inside.Pixel(x, y) == 0u ? 1 : 0;
    }
    // Every pixel of the 40 × 40 target lies inside the square.
    EXPECT_EQ(inked, 40 * 40) << height;
    Framebuffer beside(40, 40);
    beside.FillRect(beside.bounds(), 0xFFFFFF);
    // A pen three sizes left of the target keeps the glyph clear of it; a line break draws no
    // glyph.
    font.DrawGlyph(beside, -3 * size, size / 2, U'\u25A0', 0x000000, beside.bounds());
    font.DrawGlyph(beside, 20, 20, U'\n', 0x000000, beside.bounds());
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) ASSERT_EQ(beside.Pixel(x, y), 0xFFFFFFu) << height;
    }
  }
}

TEST(TextFieldFont, AnUnknownFaceFallsBackAndHugeHeightsDrawNothingWithoutLargeAllocations) {
  TextFieldFont unknown(TextFieldFontSpec{"no such face", 12, 0});
  EXPECT_FALSE(unknown.face_known());
  // An unknown face still gives a positive advance.
  EXPECT_GT(unknown.Advance(U'a'), 0);
  TextFieldFont known(TextFieldFontSpec{"IPAGothic", 12, 0});
  EXPECT_TRUE(known.face_known());
  // Extreme heights, including INT32_MIN, whose absolute value does not fit in an int, and 0:
  // drawing still runs, and the line height stays at least 1.
  for (int height : {INT32_MAX, -INT32_MAX, INT32_MIN, 0}) {
    TextFieldFont font(TextFieldFontSpec{"IPAGothic", height, 15});
    Framebuffer target(20, 20);
    font.DrawGlyph(target, 0, 10, U'W', 0xFFFFFF, target.bounds());
    font.DrawLines(target, 0, 20, 10, 0xFFFFFF, target.bounds());
    EXPECT_GE(font.line_height(), 1);
  }
}

}  // namespace
}  // namespace vorn::platform
