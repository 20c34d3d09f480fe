// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Tells ThreadSanitizer of a hand-over that Qt
// orders but the sanitizer cannot see: Qt is not built with it, so its
// event queue's locks are invisible and an event posted by one thread and
// handled by the window thread would look like a race. Nothing in other
// builds.

#if defined(__SANITIZE_THREAD__)
#define QUENDRIX_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENDRIX_TSAN_HANDOVER 1
#endif
#endif

#ifdef QUENDRIX_TSAN_HANDOVER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace pmq {

// The posting thread, after it has written the object and before it posts it.
inline void HandOver([[maybe_unused]] void* object)
{
#ifdef QUENDRIX_TSAN_HANDOVER
    __tsan_release(object);
#endif
}

// The receiving thread, before it reads the object.
inline void TakeOver([[maybe_unused]] void* object)
{
#ifdef QUENDRIX_TSAN_HANDOVER
    __tsan_acquire(object);
#endif
}

}  // namespace pmq
