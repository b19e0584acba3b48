// SPDX-License-Identifier: MIT
// The nearby service's thread: Avahi's threaded poll, one client of the
// daemon for the announcement and every browse, made again when the daemon
// or the bus goes away.
#include <avahi-common/error.h>
#include <avahi-common/timeval.h>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/nearby/nearby_service.h"

namespace nearby {

namespace {

// After a client fails (no system bus, or the daemon went away), a new one
// is tried this much later.
const int kRetryMs = 2000;

Service s_service;

void Reconcile(Service& s) REQUIRES(Lock());

void ScheduleRetry(Service& s) REQUIRES(Lock());

void ClientChanged(AvahiClient* client, AvahiClientState state, void*) {
    RecursiveMutexLock hold(Lock());
    Service& s = s_service;
    // The first call comes from within avahi_client_new, before it returns.
    if (!s.client)
        s.client = client;
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        s.running = true;
        s.absent = false;
        Reconcile(s);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is (re)choosing its host name: services wait for it.
        if (s.announcement.group) {
            avahi_entry_group_reset(s.announcement.group);
            s.announcement.changed = true;
        }
        s.running = false;
        break;
    case AVAHI_CLIENT_CONNECTING:
        // No daemon on the bus yet; the client waits for one to appear.
        s.running = false;
        s.absent = true;
        DropBrowses(s, NEARBY_NO_SERVICE);
        break;
    case AVAHI_CLIENT_FAILURE:
        // The daemon went away or the bus broke: every object of the client
        // is gone with it. A new client follows, off this call.
        s.running = false;
        s.absent = true;
        DropAnnouncement(s);
        DropBrowses(s, NEARBY_NO_SERVICE);
        ScheduleRetry(s);
        break;
    }
}

void MakeClient(Service& s) REQUIRES(Lock()) {
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing.
    AvahiClient* client = avahi_client_new(avahi_threaded_poll_get(s.poll), AVAHI_CLIENT_NO_FAIL,
                                           ClientChanged, nullptr, &error);
    if (!client) {
        // No system bus at all.
        s.client = nullptr;
        s.absent = true;
        DropBrowses(s, NEARBY_NO_SERVICE);
        ScheduleRetry(s);
        return;
    }
    s.client = client;
}

void Retry(AvahiTimeout*, void*) {
    RecursiveMutexLock hold(Lock());
    Service& s = s_service;
    if (s.retry) {
        avahi_threaded_poll_get(s.poll)->timeout_free(s.retry);
        s.retry = nullptr;
    }
    if (s.client) {
        avahi_client_free(s.client);
        s.client = nullptr;
    }
    MakeClient(s);
    if (s.client && s.running)
        Reconcile(s);
}

void ScheduleRetry(Service& s) REQUIRES(Lock()) {
    if (s.retry)
        return;
    timeval when;
    avahi_elapse_time(&when, kRetryMs, 0);
    s.retry = avahi_threaded_poll_get(s.poll)->timeout_new(avahi_threaded_poll_get(s.poll), &when,
                                                           Retry, nullptr);
}

void Reconcile(Service& s) REQUIRES(Lock()) {
    if (!s.client && !s.retry)
        MakeClient(s);
    ReconcileAnnouncement(s);
    ReconcileBrowses(s);
}

void Woken(AvahiWatch*, int fd, AvahiWatchEvent, void*) {
    uint64_t count;
    if (read(fd, &count, sizeof count) < 0) {
        // Nothing to read: woken by another wake already read.
    }
    RecursiveMutexLock hold(Lock());
    Reconcile(s_service);
}

bool Start(Service& s) {
    s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wakeFd < 0)
        return false;
    s.poll = avahi_threaded_poll_new();
    if (!s.poll)
        return false;
    const AvahiPoll* api = avahi_threaded_poll_get(s.poll);
    if (!api->watch_new(api, s.wakeFd, AVAHI_WATCH_IN, Woken, nullptr))
        return false;
    return avahi_threaded_poll_start(s.poll) == 0;
}

} // namespace

RecursiveMutex& Lock() {
    static RecursiveMutex lock;
    return lock;
}

Service* Get() {
    static const bool started = Start(s_service);
    return started ? &s_service : nullptr;
}

void Wake() {
    uint64_t one = 1;
    if (write(s_service.wakeFd, &one, sizeof one) < 0) {
        // The counter is full: a wake is pending anyway.
    }
}

} // namespace nearby
