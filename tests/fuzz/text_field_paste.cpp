// Bytes another program left on the clipboard, pasted into a text field: the first byte picks an
// edit (even) or a memo (odd), whether the paste replaces a selection of text already there (bit 1)
// and how the memo aligns its lines (bits 2-3); the rest is the clipboard's text. Pasted, drawn,
// copied back, undone and pasted again. An edit never holds a line break; a memo's are CR LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cursors.h"
#include "platform/headless_application.h"
#include "platform/key_codes.h"
#include "platform/panel.h"
#include "platform/text_field.h"

namespace {

using vorn::platform::Event;
using vorn::platform::EventType;

void Key(vorn::platform::TextFieldHost& host, int key, unsigned shift) {
  host.HandleEvent(Event{.type = EventType::kKeyDown, .key = key, .shift = shift});
  host.HandleEvent(Event{.type = EventType::kKeyUp, .key = key, .shift = shift});
}

bool LineBreaksKept(const std::string& text, bool multi_line) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool cr = text[i] == '\r', lf = text[i] == '\n';
    if (!multi_line && (cr || lf)) return false;
    if (cr && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (lf && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool multi_line = (data[0] & 1) != 0;
  const bool over_selection = (data[0] & 2) != 0;
  namespace platform = vorn::platform;
  platform::HeadlessApplication application;
  platform::HeadlessWindow window{application, platform::Size{200, 120}, "paste"};
  platform::Panel panel{window};
  panel.SetBounds(platform::Rect{0, 0, 200, 120});
  platform::VirtualClock clock;
  platform::InProcessClipboard clipboard;
  platform::RecordingCursors cursors{&clock};
  platform::TextFieldHost host{panel, &clock, &clipboard, &cursors};
  auto field = host.CreateField(multi_line);
  field->SetBounds(platform::Rect{4, 4, 150, multi_line ? 80 : 20});
  field->SetVisible(true);
  field->SetAlignment((data[0] >> 2) & 3);
  field->TakeKeyboard();
  if (over_selection) {
    field->SetText(multi_line ? "ab\r\ncd" : "abcd");
    field->Select(1, 4);
  }
  clipboard.SetData(platform::kClipboardFormatText, std::vector<std::uint8_t>(data + 1, data + size));
  Key(host, 'V', platform::kCtrlKey);
  host.Draw(true);
  if (!LineBreaksKept(field->Text(), multi_line)) __builtin_trap();
  Key(host, 'A', platform::kCtrlKey);
  Key(host, 'C', platform::kCtrlKey);
  Key(host, 'Z', platform::kCtrlKey);
  Key(host, platform::kVkEnd, 0);
  Key(host, 'V', platform::kCtrlKey);
  Key(host, platform::kVkLeft, platform::kShiftKey);
  Key(host, platform::kVkBack, 0);
  host.Draw(false);
  if (!LineBreaksKept(field->Text(), multi_line)) __builtin_trap();
  return 0;
}
