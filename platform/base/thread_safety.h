// SPDX-License-Identifier: MIT
// Which lock guards what, said so that clang checks it (-Wthread-safety):
// a member or global named GUARDED_BY(lock) may be touched only with that
// lock held, a function that REQUIRES(lock) only be called with it held.
// Other compilers take them as nothing. Locks that carry the annotations
// are in platform/base/mutex.h: libstdc++'s own carry none.
#pragma once

#if defined(__clang__)
#define ZAPREL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZAPREL_THREAD_ANNOTATION(x)
#endif

// A type that is a lock.
#define CAPABILITY(name) ZAPREL_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock from their making to their end.
#define SCOPED_CAPABILITY ZAPREL_THREAD_ANNOTATION(scoped_lockable)
// Data that may be read or written only with the lock held.
#define GUARDED_BY(lock) ZAPREL_THREAD_ANNOTATION(guarded_by(lock))
// Data a pointer leads to that may be touched only with the lock held.
#define PT_GUARDED_BY(lock) ZAPREL_THREAD_ANNOTATION(pt_guarded_by(lock))
// The caller must hold the locks; or must not hold them.
#define REQUIRES(...) ZAPREL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ZAPREL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the locks and returns with them held; or lets them go.
#define ACQUIRE(...) ZAPREL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZAPREL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function returns the lock named.
#define RETURN_CAPABILITY(lock) ZAPREL_THREAD_ANNOTATION(lock_returned(lock))
// The function checks at run time that the lock is held, or is sure of it
// where the checker cannot follow: the checker takes it as held after it.
#define ASSERT_CAPABILITY(lock) ZAPREL_THREAD_ANNOTATION(assert_capability(lock))
// Left out of the check: say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS ZAPREL_THREAD_ANNOTATION(no_thread_safety_analysis)
