/*
 * Creates and frees the scene's process-wide objects. Each one is owned by a unique_ptr in a
 * single function-local TSceneGlobals and published through a raw global pointer.
 * CreateSceneGlobals makes them in order and installs the history and the read list into the seams
 * the windows and commands use. FreeSceneGlobals removes those seams before freeing what they
 * point to and clears each raw pointer before its object is destroyed. It skips anything not made,
 * so calling it again does nothing.
 */
#include "components/scene_globals.h"

#include "components/mes_links.h"
#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_new_history.h"
#include "components/vorn_read_list.h"
#include "engine/scene_services.h"
#include "foundation/scoped_seam.h"
#include "foundation/debug_trace.h"
#include "graphics/memory_dibx.h"

namespace vorn {

// These pointers are null until CreateSceneGlobals runs and null again after FreeSceneGlobals;
// they never own what they point to.
TVornBaseList* Bases = nullptr;
TVornNewHistory* TextHistory = nullptr;
TVornReadList* TextRead = nullptr;
TCustomDIBX* SelRectDIB = nullptr;
TCustomDIBX* TransBGDIB = nullptr;
TClipList* ClipMan = nullptr;

namespace {

// The checkerboard is one tile of 32 x 32 pixels, made of four squares of 16 pixels each.
constexpr int kCheckerSize = 32;
constexpr int kCheckerSquare = 16;
constexpr std::int32_t kCheckerDark = 0x808080;
constexpr std::int32_t kCheckerLight = 0xC0C0C0;

struct TSceneGlobals {
  std::unique_ptr<TVornBaseList> scene;
  std::unique_ptr<TVornNewHistory> history;
  std::unique_ptr<TVornReadList> read_list;
  // The windows and the commands reach the backlog and the registry through these.
  ScopedSeam<TMesBacklog> backlog_seam{ExchangeMesBacklog};
  ScopedSeam<TMesReadMarks> read_marks_seam{ExchangeMesReadMarks};
  ScopedSeam<TScriptBacklog> script_backlog_seam{SetScriptBacklog};
  ScopedSeam<TScriptReadList> script_read_list_seam{SetScriptReadList};
  std::unique_ptr<TClipList> clip_man;
  std::unique_ptr<TCustomDIBX> sel_rect;
  std::unique_ptr<TCustomDIBX> trans_bg;
  std::unique_ptr<TPelkCollection> pelk_man;
};

// The holder is made on first use, so neither function depends on the order in which static
// objects are made.
TSceneGlobals& Globals() {
  static TSceneGlobals globals;
  return globals;
}

// A 2 x 2 tile: white at (0,0) and (1,1), black at the other two, so it alternates pixel by pixel
// when tiled.
std::unique_ptr<TCustomDIBX> MakeSelectionPattern() {
  auto pattern = std::make_unique<TMemoryDIBX>(2, 2, 32);
  const auto white = static_cast<std::uint32_t>(pattern->ColorToPixel(0xFFFFFF));
  const auto black = static_cast<std::uint32_t>(pattern->ColorToPixel(0x000000));
  pattern->SetPixel(0, 0, white);
  pattern->SetPixel(1, 1, white);
  pattern->SetPixel(1, 0, black);
  pattern->SetPixel(0, 1, black);
  return pattern;
}

std::unique_ptr<TCustomDIBX> MakeCheckerboard() {
  auto board = std::make_unique<TMemoryDIBX>(kCheckerSize, kCheckerSize, 32);
  // The whole tile is filled dark, then the top-left and bottom-right quarters are filled light,
  // giving two squares of each shade.
  board->FillRect(board->GetBoundsRect(), static_cast<std::uint32_t>(board->ColorToPixel(kCheckerDark)));
  const auto light = static_cast<std::uint32_t>(board->ColorToPixel(kCheckerLight));
  board->FillRect(TRect{0, 0, kCheckerSquare, kCheckerSquare}, light);
  board->FillRect(TRect{kCheckerSquare, kCheckerSquare, kCheckerSize, kCheckerSize}, light);
  return board;
}

}  // namespace

void CreateSceneGlobals(TSceneScreen& screen) {
  TSceneGlobals& g = Globals();
  g.scene = std::make_unique<TVornBaseList>();
  g.scene->CountTowardSavedGame(true);
  g.scene->SetScreen(&screen);
  Bases = g.scene.get();
  g.history = std::make_unique<TVornNewHistory>();
  TextHistory = g.history.get();
  // The history serves both the message backlog and the script backlog, and the read list serves
  // both read-mark seams below.
  g.backlog_seam.Install(TextHistory);
  g.script_backlog_seam.Install(TextHistory);
  g.read_list = std::make_unique<TVornReadList>();
  TextRead = g.read_list.get();
  g.read_marks_seam.Install(TextRead);
  g.script_read_list_seam.Install(TextRead);
  g.clip_man = std::make_unique<TClipList>();
  ClipMan = g.clip_man.get();
  g.sel_rect = MakeSelectionPattern();
  SelRectDIB = g.sel_rect.get();
  // The selection pattern is handed to the scene only after both exist.
  Bases->SetSelRectDIB(SelRectDIB);
  g.trans_bg = MakeCheckerboard();
  TransBGDIB = g.trans_bg.get();
  // The pelk collection is given the scene, so it must be made after Bases is set.
  g.pelk_man = std::make_unique<TPelkCollection>(Bases);
  PelkMan = g.pelk_man.get();
}

void FreeSceneGlobals() {
  TSceneGlobals& g = Globals();
  // The seams are removed before the read list is reset, so neither seam is left pointing at a
  // freed list. The history below follows the same order.
  if (g.read_list) {
    DebugTrace("TextRead.Free");
    g.read_marks_seam.Remove();
    g.script_read_list_seam.Remove();
    TextRead = nullptr;
    g.read_list.reset();
  }
  if (g.history) {
    DebugTrace("TextHistory.Free");
    g.backlog_seam.Remove();
    g.script_backlog_seam.Remove();
    TextHistory = nullptr;
    g.history.reset();
  }
  if (g.scene) {
    DebugTrace("Bases.Free");
    // The global is cleared before reset, so it never points at a scene that is being destroyed.
    Bases = nullptr;
    g.scene.reset();
  }
  if (g.sel_rect) {
    DebugTrace("SelRectDIB.Free");
    SelRectDIB = nullptr;
    g.sel_rect.reset();
  }
  if (g.trans_bg) {
    DebugTrace("TransBGDIB.Free");
    TransBGDIB = nullptr;
    g.trans_bg.reset();
  }
  // After the scene: its pictures give their cached frames back when they are freed.
  if (g.pelk_man) {
    DebugTrace("PelkMan.Free");
    PelkMan = nullptr;
    g.pelk_man.reset();
  }
  // The clip list is freed last, after every other object has gone.
  if (g.clip_man) {
    DebugTrace("ClipMan.Free");
    ClipMan = nullptr;
    g.clip_man.reset();
  }
}

}  // namespace vorn
