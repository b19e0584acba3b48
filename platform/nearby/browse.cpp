// SPDX-License-Identifier: MIT
// Browses: one service browser each, one resolver per instance found for its
// IPv4 address, and the few seconds after which a browse has had its answers.
#include <avahi-common/address.h>
#include <avahi-common/timeval.h>

#include "platform/base/utf8.h"
#include "platform/base/window_post.h"
#include "platform/nearby/nearby_service.h"

namespace nearby {

namespace {

// An ended browse stays in the map until ReconcileBrowses erases it, but counts as gone here, so
// late callbacks leave it alone.
Browse* Find(Service& s, int id) REQUIRES(Lock()) {
    auto it = s.browses.find(id);
    return it == s.browses.end() || it->second->ended ? nullptr : it->second.get();
}

// Setting the state it already has tells the window nothing.
void SetState(Browse& b, DWORD state) REQUIRES(Lock()) {
    if (b.state != state) {
        b.state = state;
        Notify(b);
    }
}

// The resolver holds a bare pointer to the tag as its callback data, so it must be freed before
// the tag is.
void FreeInstance(Instance& instance) REQUIRES(Lock()) {
    if (instance.resolver) {
        avahi_service_resolver_free(instance.resolver);
        instance.resolver = nullptr;
    }
    instance.tag.reset();
}

// The tag carries the browse's id and the instance's key, not pointers to them, so both are looked
// up afresh and an event for something already removed does nothing.
void Resolved(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char*, const char*, const char*, const char*, const AvahiAddress* address,
              uint16_t, AvahiStringList*, AvahiLookupResultFlags flags, void* data) {
    RecursiveMutexLock hold(Lock());
    Service& s = *Get();
    const ResolverTag* tag = static_cast<const ResolverTag*>(data);
    Browse* b = Find(s, tag->browse);
    if (!b)
        return;
    auto it = b->found.find(tag->key);
    if (it == b->found.end())
        return;
    Instance& instance = it->second;
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        std::wstring wide;
        // A text of exactly NEARBY_ADDRESS_CHARS is refused too, which leaves room for a closing
        // NUL. The instance then keeps whatever address it had.
        if (!Utf8ToWide(text, wide) || wide.size() >= NEARBY_ADDRESS_CHARS)
            return;
        instance.address = wide;
        instance.flags = (flags & (AVAHI_LOOKUP_RESULT_LOCAL | AVAHI_LOOKUP_RESULT_OUR_OWN))
                             ? NEARBYF_THIS_COMPUTER
                             : 0;
        instance.resolved = true;
        Notify(*b);
    } else if (event == AVAHI_RESOLVER_FAILURE) {
        // No IPv4 address came (the computer may have IPv6 only): not shown.
        bool shown = instance.resolved;
        // The entry and its resolver stay, so an address found later shows the instance again.
        instance.resolved = false;
        if (shown)
            Notify(*b);
    }
}

// Instances are told apart by interface and protocol as well as name and domain, so one service
// seen on two interfaces makes two entries. A new entry is not announced to the window until
// Resolved has an address for it.
void Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* data) {
    RecursiveMutexLock hold(Lock());
    Service& s = *Get();
    Browse* b = Find(s, (int)(intptr_t)data);
    if (!b)
        return;
    switch (event) {
    case AVAHI_BROWSER_NEW: {
        InstanceKey key{interface, protocol, name ? name : "", domain ? domain : ""};
        std::wstring wideName;
        // A name that is not UTF-8 cannot be shown: left out.
        if (b->found.count(key) || !Utf8ToWide(key.name, wideName) ||
            wideName.size() >= NEARBY_NAME_CHARS)
            return;
        Instance& instance = b->found[key];
        instance.name = wideName;
        // Allocated on its own so that its address stays the same for as long as the resolver
        // refers to it.
        instance.tag.reset(new ResolverTag{b->id, key});
        // The resolver stays and reports an address that changes.
        instance.resolver = avahi_service_resolver_new(
            s.client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
            (AvahiLookupFlags)0, Resolved, instance.tag.get());
        // Without a resolver the entry could never get an address, and it would block a later NEW
        // event with the same key.
        if (!instance.resolver)
            b->found.erase(key);
        break;
    }
    case AVAHI_BROWSER_REMOVE: {
        InstanceKey key{interface, protocol, name ? name : "", domain ? domain : ""};
        auto it = b->found.find(key);
        if (it == b->found.end())
            return;
        // Read before the erase destroys the entry. An instance that never had an address was not
        // shown, so its going is no news.
        bool shown = it->second.resolved;
        FreeInstance(it->second);
        b->found.erase(it);
        if (shown)
            Notify(*b);
        break;
    }
    case AVAHI_BROWSER_FAILURE:
        SetState(*b, NEARBY_NO_SERVICE);
        break;
    default:
        break;
    }
}

// Only a browse still searching moves on; one that has failed meanwhile keeps its state. The timer
// object itself is freed in Stop.
void Quiet(AvahiTimeout*, void* data) {
    RecursiveMutexLock hold(Lock());
    Service& s = *Get();
    Browse* b = Find(s, (int)(intptr_t)data);
    if (b && b->state == NEARBY_SEARCHING)
        SetState(*b, NEARBY_SEARCHED);
}

// Frees a browse's Avahi objects, forgetting what it found.
void Stop(Service& s, Browse& b) REQUIRES(Lock()) {
    for (auto& [key, instance] : b.found)
        FreeInstance(instance);
    b.found.clear();
    if (b.browser) {
        avahi_service_browser_free(b.browser);
        b.browser = nullptr;
    }
    if (b.quiet) {
        // The timer belongs to the poll object, so s.poll must still exist whenever a browse is
        // stopped.
        avahi_threaded_poll_get(s.poll)->timeout_free(b.quiet);
        b.quiet = nullptr;
    }
}

void StartBrowser(Service& s, Browse& b) REQUIRES(Lock()) {
    // The callbacks get the id in place of a pointer, so Find can tell when the browse has gone.
    b.browser =
        avahi_service_browser_new(s.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, b.type.c_str(),
                                  nullptr, (AvahiLookupFlags)0, Browsed, (void*)(intptr_t)b.id);
    if (!b.browser) {
        SetState(b, NEARBY_NO_SERVICE);
        return;
    }
    timeval when;
    // Sets the time to NEARBY_QUIET_MS from now, with no random delay added.
    avahi_elapse_time(&when, NEARBY_QUIET_MS, 0);
    const AvahiPoll* api = avahi_threaded_poll_get(s.poll);
    b.quiet = api->timeout_new(api, &when, Quiet, (void*)(intptr_t)b.id);
    SetState(b, NEARBY_SEARCHING);
}

} // namespace

// While posted is set, further changes add no message, so a burst of finds costs the window one.
// If posting fails the flag stays false and the next change tries again.
void Notify(Browse& b) {
    if (b.posted || b.ended)
        return;
    b.posted = PostToWindow(b.window, b.message, 0, 0) != FALSE;
}

// Can be run again at any time: a browse that has its browser is left as it is, and one without
// gets its browser once the client is running.
void ReconcileBrowses(Service& s) {
    for (auto it = s.browses.begin(); it != s.browses.end();) {
        Browse& b = *it->second;
        if (b.ended) {
            Stop(s, b);
            it = s.browses.erase(it);
            continue;
        }
        if (!b.browser && s.client && s.running)
            StartBrowser(s, b);
        else if (!b.browser && s.absent)
            // Started while the daemon is known to be missing.
            SetState(b, NEARBY_NO_SERVICE);
        ++it;
    }
}

// Keeps the browses in the map without their Avahi objects, so ReconcileBrowses can start them
// again; ended ones are left for it to erase.
void DropBrowses(Service& s, DWORD state) {
    for (auto& [id, b] : s.browses) {
        bool hadFound = false;
        // Must come before Stop, which clears the list.
        for (auto& [key, instance] : b->found)
            hadFound = hadFound || instance.resolved;
        Stop(s, *b);
        if (b->ended)
            continue;
        // SetState is silent when the state does not change, yet the window still has to learn
        // that its instances are gone. When both report, posted keeps it to one message.
        if (hadFound)
            Notify(*b);
        SetState(*b, state);
    }
}

} // namespace nearby
