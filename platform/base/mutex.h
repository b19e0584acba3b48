// SPDX-License-Identifier: MIT
// Mutexes and their scoped locks that clang's thread-safety analysis follows
// (platform/base/thread_safety.h): std::mutex and std::lock_guard as
// libstdc++ has them carry no annotations, so data guarded by them cannot
// be checked.
//
//     Mutex s_lock;
//     int s_count GUARDED_BY(s_lock) = 0;
//     void Add() {
//         MutexLock hold(s_lock);
//         ++s_count;
//     }
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/thread_safety.h"

class CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

  private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex for its lifetime; it may let it go for a while, and waits
// on a condition variable with it.
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() RELEASE() { lock_.unlock(); }
    void Lock() ACQUIRE() { lock_.lock(); }

    // Lets the mutex go until `changed` is notified (or wakes spuriously),
    // and holds it again before it returns: check the condition in a loop.
    void Wait(std::condition_variable& changed) { changed.wait(lock_); }
    // The same, up to `deadline`; false once it has passed.
    bool WaitUntil(std::condition_variable& changed,
                   std::chrono::steady_clock::time_point deadline) {
        return changed.wait_until(lock_, deadline) == std::cv_status::no_timeout;
    }

  private:
    std::unique_lock<std::mutex> lock_;
};

// A mutex that its holder may take again, for state whose callbacks come
// back from within calls made under it. The checker sees each function on
// its own: one that holds it must not take it again itself.
class CAPABILITY("mutex") RecursiveMutex {
  public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

  private:
    std::recursive_mutex mutex_;
};

class SCOPED_CAPABILITY RecursiveMutexLock {
  public:
    explicit RecursiveMutexLock(RecursiveMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) {
        mutex_.lock();
    }
    ~RecursiveMutexLock() RELEASE() { mutex_.unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

  private:
    RecursiveMutex& mutex_;
};
