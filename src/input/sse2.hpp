#pragma once

// The reader flags and classifies sixteen characters at once with SSE2,
// which every x86-64 processor has; a build for any other processor has no
// such fast path written for it.

#ifndef __SSE2__
#error "the sample reader needs SSE2: build for x86-64, or for x86 with -msse2"
#endif

#include <emmintrin.h>
