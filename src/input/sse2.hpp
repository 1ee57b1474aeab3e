#pragma once

// The reader flags and classifies sixteen characters at once with SSE2,
// which every x86-64 processor has. The program is built for x86-64 alone
// (a 32-bit x86 build's default x87 arithmetic is refused by the exact
// decimal path's check, number_conversion.hpp); for any other processor no
// such fast path is written.

#ifndef __SSE2__
#error "the sample reader needs SSE2: build for x86-64"
#endif

#include <emmintrin.h>
