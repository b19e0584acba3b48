// SPDX-License-Identifier: MIT
// Finding the other running copies of this user, and being found by them.
//
// A copy publishes a name, made of a class and a title, as a local socket in
// the user's runtime directory (XDG_RUNTIME_DIR), named from the class, the
// title and the user id. Another process finds it by connecting to that name,
// and asks it, one line at a time, to come to the front (handing over the
// tokens of the launch it was started for, launch_tokens.h: a Wayland
// compositor then lets the other copy's window take the focus, and an X11
// launcher's feedback ends with it) or to take a block of bytes (a
// WM_COPYDATA). Only processes of the same user are
// served, and what they take is bounded over all names: a few connections at
// once (the others wait in the system's queue), a limited time for each
// request, and a bounded number of bytes of unfinished requests
// (internal/rendezvous_seam.h holds the limits).
//
// Nothing here needs a window system: a copy without a display publishes and
// is found as a copy with a window is. The published side runs on the thread
// of Qt's event loop (the UI thread where there are windows); finding and
// asking may be done from any thread, and wait at most about a second for a
// copy that does not answer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/base.h"
#include "platform/instance/launch_tokens.h"

namespace rendezvous {

// What a published name does with the requests of other copies, on the
// thread of the event loop. A request may run a nested event loop; the
// connection it came on is served no further meanwhile.
class Listener {
  public:
    // Another copy asks this one to come to the front, with the tokens of
    // its launch that it handed over (each empty: none, or one that could
    // not travel). The listener ends that launch.
    virtual void raiseRequested(const LaunchTokens& launch) = 0;
    // Another copy hands over a block, as WM_COPYDATA carries one.
    virtual void copyDataArrived(ULONG_PTR kind, const std::string& bytes) = 0;

  protected:
    ~Listener() = default;
};

// Publishes the listener under a class and title (moving it from the name it
// had); an empty title withdraws it. A name that a copy which ended without
// withdrawing left behind is taken over. Nothing is published when the user
// has no runtime directory of their own, or another copy holds the name.
void Publish(Listener* listener, const std::wstring& className, const std::wstring& title);
// The name goes, and the connections made to it are closed; the listener is
// called no more (also when it is withdrawn from within one of its requests).
void Withdraw(Listener* listener);

// Where a copy of this user answers under class and title; empty when none
// does.
std::string Find(const std::wstring& className, const std::wstring& title);
// Asks the copy at `address` to come to the front, handing over this
// process's launch tokens (PendingLaunchTokens) and forgetting those it took:
// a token is used once. A copy of an earlier version takes no startup ID;
// then this process keeps it, to end its launch itself. False when the copy
// cannot be reached.
bool Raise(const std::string& address);
// Hands a block to the copy at `address` and waits until it was taken; false
// when it cannot be reached.
bool CopyData(const std::string& address, ULONG_PTR kind, const void* bytes, size_t size);

} // namespace rendezvous
