// A message window's record after its control record (any bytes), inside a saved scene; the first
// byte picks the save version. The window is rebuilt, revealed a few frames, painted and saved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_mes.h"
#include "fixture/scene_record_writer.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

namespace {

constexpr std::array<std::int32_t, 9> kVersions = {134, 103, 110, 112, 113, 119, 120, 123, 124};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t version = kVersions[data[0] % kVersions.size()];
  vorn::fixture::SavedScene saved;
  vorn::fixture::SavedComponent window;
  window.kind = 13;
  window.name = "m";
  window.control.width = 16;
  window.control.height = 16;
  window.class_bytes.assign(data + 1, data + size);
  saved.layers[0].children.push_back(window);
  vorn::TPelkCollection cache;
  vorn::TPelkCollection* previous_cache = vorn::PelkMan;
  vorn::PelkMan = &cache;
  vorn::TVornBaseList scene;
  vorn::TMemoryStream stream(vorn::fixture::SceneRecordBytes(saved, version));
  try {
    scene.LoadFromStream(stream, version);
    if (auto* mes = dynamic_cast<vorn::TVornMes*>(scene.FindControl("m"))) {
      mes->RestoreAfterLoad();
      for (int i = 0; i < 4; ++i) mes->Tick();
    }
    scene.Paint();
    vorn::TMemoryStream out;
    scene.SaveToStream(out);
  } catch (const vorn::EReadError&) {
  }
  scene.ResetScene();
  vorn::PelkMan = previous_cache;
  return 0;
}
