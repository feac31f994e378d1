// Passes over every reading are plain loops without branches in their
// bodies, which the compiler turns into vector code. QRV_WIDE on such a
// function also makes an AVX2 copy on x86-64, picked at run time when the
// processor has it.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QRV_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define QRV_WIDE
#endif
