// Any bytes as a picture inside message text, loaded through the player's own image source (the
// layered-image cache over the project's files, as a message window shows it): byte 0 bits 0-1
// pick its extension (.pel, .png, .bmp, .dib); the rest is the file. Text naming it twice is laid
// out in pages, and the picture's frames are played, released and restored.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/wd_image_adapter.h"
#include "fixture/scratch_project.h"
#include "foundation/errors.h"
#include "foundation/scoped_seam.h"
#include "text/zk_word.h"

namespace {

using namespace vorn;

constexpr int kFrames = 8;

// The project whose files the text names; each picture gets a fresh name, so that no copy of an
// earlier one is read.
class PictureFiles {
 public:
  std::string Add(const std::vector<std::uint8_t>& picture, const char* extension) {
    project_.RemoveFile(picture_);
    picture_ = "pict" + std::to_string(++count_) + extension;
    project_.AddFile(picture_, picture);
    return picture_;
  }

 private:
  fixture::ScratchProject project_;
  std::string picture_ = "none.pel";
  int count_ = 0;
};

void PlayFrames(TWdImageFrames& frames) {
  (void)frames.FrameCount();
  (void)frames.FirstSurface();
  for (int i = 0; i < kFrames; ++i) {
    frames.Animate();
    (void)frames.CurrentSurface();
    (void)frames.CurrentMask();
  }
  frames.ReleaseAll();
  frames.RestoreAll();
  (void)frames.CurrentSurface();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {".pel", ".png", ".bmp", ".dib"};
  static PictureFiles files;
  const std::string name = files.Add(std::vector<std::uint8_t>(data + 1, data + size), kExtensions[data[0] & 3]);
  TPelkCollection cache;
  TPelkCollection* previous_cache = PelkMan;
  PelkMan = &cache;
  {
    TVornBaseList scene;
    scene.SetWidth(96);
    scene.SetHeight(48);
    TVornWdImageSource source(&scene);
    ScopedSeam<TWdImageSource> installed{SetWdImageSource};
    installed.Install(&source);
    try {
      TZkWord doc;
      doc.VisibleWidth = 200;
      doc.VisibleHeight = 120;
      doc.SetText({"a<IMG SRC=" + name + ">b", "<IMG SRC=" + name + " ALIGN=TOP>c"});
      TWdPageList pages;
      doc.Layout(pages, 0, -1);
      for (const auto& page : pages) (void)page->GetText();
    } catch (const Exception&) {
      // A picture that cannot be decoded: the error the player reports.
    }
    try {
      if (std::unique_ptr<TWdImageFrames> frames = source.Load(name)) PlayFrames(*frames);
    } catch (const Exception&) {
    }
    scene.ResetScene();
  }
  PelkMan = previous_cache;
  return 0;
}
