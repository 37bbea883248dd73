#pragma once

// FreeType libraries whose memory passes the memory gate (platform/memory_blocks.h): a face or a
// glyph made inside a scope is charged to it, and refused past its budget as FreeType's
// out-of-memory error.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

namespace vorn::platform {

// A library with FreeType's default modules and properties, or null when it cannot start (also
// when memory for a module was refused). It ends with FT_Done_Library (FT_Done_FreeType would free
// the memory record, which is ours).
FT_Library NewGatedFreeTypeLibrary();

}  // namespace vorn::platform
