// What the main window hands the script functions: the screen manager's display modes, the
// host's web-address opener and the project's files, seen from expressions run in a started window.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/form_view.h"
#include "engine/build_vorn_parser.h"
#include "engine/engine_seams.h"
#include "engine/param_collection.h"
#include "engine/url_opening.h"
#include "engine/vorn_parser.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/screen_manager.h"
#include "media/media_managers.h"
#include "media/midi_items.h"
#include "platform/headless_display.h"
#include "player_harness.h"
#include "support/script_expression.h"

namespace vorn {
namespace {

using testing::HeadlessForm;
using testing::TempDir;

struct Started {
  explicit Started(const std::string& name) : dir(name), form(dir.str()) {}
  void Start() {
    form.form->FormCreate();
    form.Activate();
    // These are declared only after the form is created and activated, so that the script calls in
    // each test have variables to write their output arguments into.
    for (const char* name : {"w", "h", "b", "f"}) CurrentParams()->AddParam(PT_INT).SetName(name);
    CurrentParams()->AddParam(PT_STR).SetName("lines");
  }
  std::string Evaluate(std::string_view text) {
    return vorn::testing::EvaluateScriptText(text);
  }

  // Members are built in declaration order, so dir must stay above form: the form is constructed
  // from dir.str().
  TempDir dir;
  HeadlessForm form;
};

TEST(ScriptDesktopServices, DisplayModesAreTheScreenManagers) {
  Started s("modes");
  // The mode is added before Start, so the screen manager already has it when the form is created.
  s.form.headless.display.modes.push_back(platform::MakeDisplayMode(1024, 768, 16, 75));
  s.Start();
  TScreenControl* control = GetScreenControl();
  ASSERT_NE(control, nullptr);
  ASSERT_NE(ScreenManager, nullptr);
  const int count = ScreenManager->GetModeCount();
  ASSERT_GE(count, 1);
  for (int i = 0; i < count; ++i) {
    const TDisplayModeRecord record = ScreenManager->GetMode(i);
    TDisplayModeInfo mode;
    ASSERT_TRUE(control->GetDisplayMode(i, mode));
    EXPECT_EQ(mode, (TDisplayModeInfo{record.Width, record.Height, record.BitsPerPixel, record.RefreshRate}));
  }
  // A lookup that fails must leave its out-parameter untouched; 1, 2, 3, 4 are sentinels checked
  // afterwards.
  TDisplayModeInfo untouched{1, 2, 3, 4};
  EXPECT_FALSE(control->GetDisplayMode(count, untouched));
  EXPECT_FALSE(control->GetDisplayMode(-1, untouched));
  EXPECT_EQ(untouched, (TDisplayModeInfo{1, 2, 3, 4}));

  // The mode added last, as a script reads it.
  const std::string last = std::to_string(count - 1);
  // Script indices match the manager's, so count - 1 names the mode added above and w, h, b, f
  // read 1024, 768, 16, 75.
  EXPECT_EQ(s.Evaluate("GetDisplayMode(" + last + ", w, h, b, f)"), "TRUE");
  EXPECT_EQ(s.Evaluate("w") + " " + s.Evaluate("h") + " " + s.Evaluate("b") + " " + s.Evaluate("f"), "1024 768 16 75");
  EXPECT_EQ(s.Evaluate("GetDisplayMode(" + std::to_string(count) + ", w, h, b, f)"), "FALSE");
}

TEST(ScriptDesktopServices, WebAddressesGoToThePlatformsOpener) {
  Started s("urls");
  s.Start();
  s.Evaluate("OpenUrl(\"http://example.com/a;b\")");
  s.Evaluate("OpenUrl(\"mailto:x@example.com\")");
  // Only the http address is expected at the opener; the mailto address is not passed on.
  EXPECT_EQ(s.form.headless.url_opener.urls, std::vector<std::string>{"http://example.com/a;b"});
  s.form.form->FormClose();
  // Destroying the form must clear the global opener, so later code cannot reach an opener that no
  // longer exists.
  s.form.form.reset();
  EXPECT_EQ(GetUrlOpener(), nullptr);
}

TEST(ScriptDesktopServices, ProjectFilesAreReadThroughTheDataFolder) {
  Started s("files");
  // The file is written in lower case with one CRLF and one LF line end: the lookups below use
  // other cases, and both line ends must split lines.
  std::ofstream(s.dir.path() / "notes.txt", std::ios::binary) << "first\r\nsecond\n";
  s.Start();
  EXPECT_EQ(s.Evaluate("FileExists(\"NOTES.TXT\")"), "TRUE");
  EXPECT_EQ(s.Evaluate("FileExists(\"absent.txt\")"), "FALSE");
  EXPECT_EQ(s.Evaluate("LoadTextFile(lines, \"Notes.txt\")"), "TRUE");
  EXPECT_EQ(s.Evaluate("ArrayToString(lines, \"|\")"), "first|second");
}

TEST(ScriptDesktopServices, MidiDevicesAreTheMidiManagers) {
  Started s("midi");
  s.form.headless.midi_out.set_device_names({"FluidSynth", "Second synth"});
  s.Start();
  ASSERT_NE(MidiManager, nullptr);
  ASSERT_EQ(GetMidiControl(), MidiManager);
  TCustomParam& ports = CurrentParams()->FindParam("@MidiPorts")->Value();
  // The mapper comes first, followed by each device in the order given, so two devices make three
  // entries.
  ASSERT_EQ(ports.Count(), 3);
  EXPECT_EQ(ports.GetStrAt(0), texts::kMidiMapperName);
  EXPECT_EQ(ports.GetStrAt(1), "FluidSynth");
  EXPECT_EQ(ports.GetStrAt(2), "Second synth");
  EXPECT_EQ(s.Evaluate("@MidiPort"), texts::kMidiMapperName);

  s.Evaluate("@MidiPort = \"Second synth\"");
  EXPECT_EQ(MidiManager->GetDeviceName(), "Second synth");
  EXPECT_EQ(s.Evaluate("@MidiPort"), "Second synth");
  // A name no device has selects the mapper.
  s.Evaluate("@MidiPort = \"absent\"");
  EXPECT_EQ(s.Evaluate("@MidiPort"), texts::kMidiMapperName);

  s.form.form->FormClose();
  s.form.form.reset();
  // As with the opener, closing and destroying the form clears the global MIDI control.
  EXPECT_EQ(GetMidiControl(), nullptr);
}

}  // namespace
}  // namespace vorn
