// SPDX-License-Identifier: MIT
// The announcement: one entry group holding the service under the host's
// name, renamed the way Avahi names alternatives when another has the name.
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <unistd.h>

#include "platform/nearby/nearby_service.h"

namespace nearby {

namespace {

// An instance name is one DNS label: at most 63 bytes.
const size_t kMaxNameBytes = 63;

void TakeAlternativeName(Announcement& a) {
    char* next = avahi_alternative_service_name(a.name.c_str());
    if (next) {
        a.name = next;
        avahi_free(next);
    }
}

void Register(Service& s) REQUIRES(Lock());

void GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void*) {
    RecursiveMutexLock hold(Lock());
    Service& s = *Get();
    Announcement& a = s.announcement;
    if (group != a.group)
        return;
    switch (state) {
    case AVAHI_ENTRY_GROUP_COLLISION:
        // Someone on the network has the name: the next one, as Avahi names them.
        TakeAlternativeName(a);
        avahi_entry_group_reset(group);
        Register(s);
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        // The daemon refused it; tried again with the next change of state.
        avahi_entry_group_reset(group);
        a.changed = true;
        break;
    default:
        break;
    }
}

// Adds the service to the (empty) group and commits it.
void Register(Service& s) REQUIRES(Lock()) {
    Announcement& a = s.announcement;
    if (a.name.empty())
        a.name = HostInstanceName();
    for (int tries = 0; tries < 100; ++tries) {
        int result = avahi_entry_group_add_service(
            a.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, (AvahiPublishFlags)0, a.name.c_str(),
            a.type.c_str(), nullptr, nullptr, a.port, a.text.empty() ? nullptr : a.text.c_str(),
            nullptr);
        if (result == AVAHI_ERR_COLLISION) {
            // Another client of this daemon has the name.
            TakeAlternativeName(a);
            continue;
        }
        if (result < 0)
            return;
        avahi_entry_group_commit(a.group);
        a.changed = false;
        return;
    }
}

} // namespace

std::string HostInstanceName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "Zaprel";
    std::string name(host);
    // The computer's own name, without its domain.
    size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.size() > kMaxNameBytes) {
        // Cut at a character's start, never inside one.
        size_t end = kMaxNameBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return name;
}

void ReconcileAnnouncement(Service& s) {
    Announcement& a = s.announcement;
    if (!a.wanted) {
        if (a.group) {
            // Freeing the group takes the service off the network.
            avahi_entry_group_free(a.group);
            a.group = nullptr;
        }
        return;
    }
    if (!s.client || !s.running)
        return;
    if (!a.group) {
        a.group = avahi_entry_group_new(s.client, GroupChanged, nullptr);
        if (!a.group)
            return;
        a.changed = true;
    }
    if (a.changed) {
        if (!avahi_entry_group_is_empty(a.group))
            avahi_entry_group_reset(a.group);
        Register(s);
    }
}

void DropAnnouncement(Service& s) {
    if (s.announcement.group) {
        avahi_entry_group_free(s.announcement.group);
        s.announcement.group = nullptr;
    }
}

} // namespace nearby
