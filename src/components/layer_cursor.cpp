// The panel's mouse cursor follows the object under the mouse: its own cursor file, else the
// scene-wide one ("@Cursor"), else the system arrow.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "components/cursor_files.h"
#include "components/vorn_base_list.h"
#include "engine/project.h"
#include "engine/system_vars.h"
#include "foundation/file_stream.h"
#include "foundation/host_names.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/vr_file_manager.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

constexpr std::int64_t kCursorBytesPerStoredByte = 64;
constexpr std::int64_t kCursorBytesBeside = std::int64_t{8} << 20;
// Cursors a layer keeps decoded, the one installed among them, and their bytes at the most: four
// of the largest a file may hold (about 256 MiB), so that the pointer going round three or four
// objects finds them all. With the installed copy and a cursor being read beside them they stay
// under four fifths of the least the gate ever lets the process hold (about a quarter of the most).
constexpr std::size_t kCursorsKept = 4;
constexpr std::size_t kLargestCursorBytes =
    std::size_t{kMaxCursorFrames} * kMaxCursorSide * kMaxCursorSide * sizeof(std::uint32_t) +
    std::size_t{kMaxCursorSteps} * sizeof(platform::CursorStep);
constexpr std::size_t kCursorBytesKept = kCursorsKept * kLargestCursorBytes;
static_assert(kCursorBytesKept + 2 * kLargestCursorBytes < static_cast<std::size_t>(kMinHeldBytesCap) / 5 * 4);

std::size_t HeldBytes(const TCursorPictures& pictures) {
  std::size_t bytes = pictures.steps.size() * sizeof(platform::CursorStep);
  for (const platform::CursorImage& frame : pictures.frames) bytes += frame.pixels.size() * sizeof(std::uint32_t);
  return bytes;
}

// What the kept cursors are told apart by: the file a name opens, so that spellings of one file
// share one; else the name.
std::string CursorKey(const std::string& name) {
  TProject* project = CurrentProject();
  std::string identity = project != nullptr ? project->Files().FileIdentity(name) : std::string();
  return identity.empty() ? "name:" + name : identity;
}

// The project's file of that name (extracted from an archive when it lies in one), as pictures.
// The file is opened by its real name: neither the icon chooser nor a picture load may run here.
TCursorPictures LoadCursorFile(const std::string& name) {
  TProject* project = CurrentProject();
  if (project == nullptr) throw Exception("no project to find the file in");
  const std::string real = project->Files().GetRealFileName(name);
  const std::optional<std::string> host = FindHostPath(real);
  if (!host) throw Exception("no such file");
  TFileStream stream(*host, FileMode::kOpenRead);
  // Its frames are at most 256 pixels square whatever the file claims; each costs in proportion
  // to its stored rows, and beside them the conversions of one frame.
  return WithinScope(
      TMemoryScopeKind::kPicture, ScopeBudget(stream.Size(), kCursorBytesPerStoredByte, kCursorBytesBeside),
      [&] { return ReadCursorPictures(stream); },
      []() -> TCursorPictures { throw Exception("more memory than the player gives one cursor"); });
}

}  // namespace

void TVornBase::UpdateCursor(const TVornObject& target) {
  const TVornBaseList* scene = GetOwner();
  platform::Cursors* cursors = scene != nullptr ? scene->GetCursors() : nullptr;
  if (cursors == nullptr) return;
  std::string name = target.GetCursorName();
  if (name.empty()) name = CursorText();
  if (name.empty()) {
    if (cursors->PanelCursor() != platform::CursorShape::kDefault) cursors->SetPanelCursor(platform::CursorShape::kDefault);
    return;
  }
  // Loading again only when the file changed or the panel went back to the arrow: resolving a
  // name may extract the file from an archive, which must not happen every frame.
  if (name == mouse_.cursor_name &&
      (mouse_.cursor_failed || cursors->PanelCursor() == platform::CursorShape::kCustom)) {
    return;
  }
  mouse_.cursor_name = name;
  mouse_.cursor_failed = false;
  std::string why;
  try {
    auto& kept = mouse_.cursors_shown;
    std::string key = CursorKey(name);
    auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.first == key; });
    std::shared_ptr<const TCursorPictures> pictures;
    if (found != kept.end()) {
      pictures = found->second;
      kept.erase(found);
    } else {
      pictures = std::make_shared<const TCursorPictures>(LoadCursorFile(name));
    }
    kept.emplace_back(std::move(key), pictures);
    std::size_t kept_bytes = 0;
    for (const auto& entry : kept) kept_bytes += HeldBytes(*entry.second);
    while (kept.size() > 1 && (kept.size() > kCursorsKept || kept_bytes > kCursorBytesKept)) {
      kept_bytes -= HeldBytes(*kept.front().second);
      kept.erase(kept.begin());
    }
    if (cursors->InstallCustom(name, pictures->frames, pictures->steps)) {
      cursors->SetPanelCursor(platform::CursorShape::kCustom);
      return;
    }
    why = "the desktop refused the cursor";
  } catch (const std::exception& error) {
    why = ErrorText(error);
  }
  mouse_.cursor_failed = true;
  if (cursors->PanelCursor() != platform::CursorShape::kDefault) cursors->SetPanelCursor(platform::CursorShape::kDefault);
  // Told where the object under the mouse was made: the cursor is looked for at a frame, when no
  // command runs.
  const TVornControl* control = target.AsControl();
  const ScriptLocation* made_at = control != nullptr ? control->MadeAt() : nullptr;
  LogScriptMistakeAt("The cursor file " + platform::Cp932ToUtf8(name) + " cannot be shown: " + why,
                     made_at != nullptr ? DescribeScriptLocation(*made_at) : std::string());
}

}  // namespace vorn
