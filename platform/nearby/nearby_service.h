// SPDX-License-Identifier: MIT
// The nearby service's shared state and its thread (see nearby.h). All of it
// lives under Lock(); the Avahi objects are touched on the service's thread
// only, which runs Avahi's threaded poll.
#pragma once

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/base/mutex.h"
#include "platform/nearby/nearby.h"

namespace nearby {

// The service's state; recursive, since Avahi calls back from within some of
// the calls made under it on the service's thread.
RecursiveMutex& Lock();

// One service instance as the daemon reports it: per interface and protocol.
struct InstanceKey {
    AvahiIfIndex interface;
    AvahiProtocol protocol;
    std::string name, domain;
    bool operator<(const InstanceKey& o) const {
        return std::tie(interface, protocol, name, domain) <
               std::tie(o.interface, o.protocol, o.name, o.domain);
    }
};

// What a resolver's callback gets: which instance of which browse.
struct ResolverTag {
    int browse;
    InstanceKey key;
};

struct Instance {
    AvahiServiceResolver* resolver = nullptr;
    std::unique_ptr<ResolverTag> tag; // lives as long as the resolver
    bool resolved = false;
    std::wstring name, address;
    DWORD flags = 0;
};

struct Browse {
    int id = 0;
    std::string type; // UTF-8
    HWND window = nullptr;
    UINT message = 0;
    DWORD state = NEARBY_STARTING;
    bool posted = false; // a message waits to be read
    bool ended = false;  // SHEndBrowseNearby: freed on the service's thread
    std::map<InstanceKey, Instance> found;
    AvahiServiceBrowser* browser = nullptr;
    AvahiTimeout* quiet = nullptr;
};

struct Announcement {
    bool wanted = false;
    std::string type, text; // UTF-8
    WORD port = 0;
    bool changed = false; // wanted details differ from those registered
    std::string name;     // the instance name in use, once chosen
    AvahiEntryGroup* group = nullptr;
};

struct Service {
    // Made once as the service starts, before any other thread sees it.
    AvahiThreadedPoll* poll = nullptr;
    int wakeFd = -1;
    AvahiClient* client GUARDED_BY(Lock()) = nullptr;
    bool running GUARDED_BY(Lock()) = false;          // the client's daemon is up and registered
    bool absent GUARDED_BY(Lock()) = false;           // known: no daemon, or no system bus
    AvahiTimeout* retry GUARDED_BY(Lock()) = nullptr; // a new client after a failure
    Announcement announcement GUARDED_BY(Lock());
    std::map<int, std::unique_ptr<Browse>> browses GUARDED_BY(Lock());
    int nextId GUARDED_BY(Lock()) = 1;
};

// The service, its thread started on first use; null when it cannot start.
Service* Get();
// Has the service's thread bring the Avahi objects in line with the state.
void Wake();

// On the service's thread, under Lock():
// the announcement: made, renamed or taken back as wanted.
void ReconcileAnnouncement(Service& s) REQUIRES(Lock());
// Forgets the announcement's Avahi objects (the client is gone).
void DropAnnouncement(Service& s) REQUIRES(Lock());
// The host's name turned into an instance name.
std::string HostInstanceName();
// browses: started, ended or marked as having no daemon.
void ReconcileBrowses(Service& s) REQUIRES(Lock());
void DropBrowses(Service& s, DWORD state) REQUIRES(Lock());
// Posts the browse's message unless one waits already.
void Notify(Browse& b) REQUIRES(Lock());

} // namespace nearby
