#pragma once

// Whether this program's heap is a sanitizer's instead of the C library's. AddressSanitizer and
// ThreadSanitizer bring allocators of their own: they keep freed memory in quarantine, stop the process
// on an impossible request instead of failing it, and ignore the C library's tuning. Tests of how the
// program uses the C library's heap say so and skip there. g++ names the sanitizer with a macro, clang
// answers through __has_feature.

#if defined(__has_feature)
#define TESS_TEST_HAS_FEATURE(x) __has_feature(x)
#else
#define TESS_TEST_HAS_FEATURE(x) 0
#endif

namespace testheap {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || TESS_TEST_HAS_FEATURE(address_sanitizer) || \
    TESS_TEST_HAS_FEATURE(thread_sanitizer)
constexpr bool UNDER_SANITIZER_HEAP = true;
#else
constexpr bool UNDER_SANITIZER_HEAP = false;
#endif

}  // namespace testheap

#undef TESS_TEST_HAS_FEATURE
