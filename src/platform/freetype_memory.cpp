#include "platform/freetype_memory.h"

#include <cstddef>
#include <initializer_list>

#include "platform/memory_blocks.h"

namespace vorn::platform {
namespace {

void* Allocate(FT_Memory, long bytes) {
  return bytes <= 0 ? nullptr : AllocateBlock(static_cast<std::size_t>(bytes));
}

void Free(FT_Memory, void* block) { FreeBlock(block); }

void* Reallocate(FT_Memory, long, long bytes, void* block) {
  return bytes <= 0 ? nullptr : ReallocateBlock(block, static_cast<std::size_t>(bytes));
}

// Shared by every library: FreeType only reads it.
constinit FT_MemoryRec_ g_memory{nullptr, &Allocate, &Free, &Reallocate};

}  // namespace

FT_Library NewGatedFreeTypeLibrary() {
  FT_Library library = nullptr;
  if (FT_New_Library(&g_memory, &library) != 0) return nullptr;
  // Adding the default modules tells no failure: a module whose memory was refused is missing.
  FT_Add_Default_Modules(library);
  for (const char* needed : {"sfnt", "truetype", "cff", "smooth"}) {
    if (FT_Get_Module(library, needed) == nullptr) {
      FT_Done_Library(library);
      return nullptr;
    }
  }
  FT_Set_Default_Properties(library);
  return library;
}

}  // namespace vorn::platform
