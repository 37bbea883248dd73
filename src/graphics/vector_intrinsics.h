#pragma once

// The instruction-set headers of the vector blit loops. SSE2 is the x86-64 baseline; the AVX2
// loops are compiled on x86-64 with per-function target attributes and run only where the
// processor probe says so.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VORN_HAVE_AVX2_LOOPS 1
#endif
