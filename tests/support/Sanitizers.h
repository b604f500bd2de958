// Tells a test whether a sanitizer's runtime runs under it, whichever compiler built it.
#pragma once

// The sanitizers' runtimes replace the allocation functions and the mutex lock, and reserve more
// address space than a test's limit may leave: the tests that count or limit those step aside.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIROVEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MIROVEL_UNDER_SANITIZER 1
#endif
#endif
#ifndef MIROVEL_UNDER_SANITIZER
#define MIROVEL_UNDER_SANITIZER 0
#endif

// The thread sanitizer alone, for a test whose path meets a race known and left.
#if defined(__SANITIZE_THREAD__)
#define MIROVEL_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIROVEL_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef MIROVEL_UNDER_THREAD_SANITIZER
#define MIROVEL_UNDER_THREAD_SANITIZER 0
#endif
