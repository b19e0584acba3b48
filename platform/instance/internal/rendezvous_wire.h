// SPDX-License-Identifier: MIT
// What travels between copies at the rendezvous: the address a name is
// published at, and the request lines. Shared by the published side
// (rendezvous_serve.cpp) and the asking side (rendezvous_find.cpp).
//
// A request is one line: "raise\n" or "raise TOKEN\n" (come to the front,
// with an activation token), or "copy KIND BASE64\n" (a WM_COPYDATA of that
// kind; no bytes: "copy KIND\n"). Each request served is answered "ok\n".
//
// A raise may be preceded by "startup-id BASE64\n", the X11 startup ID of
// the asking copy's launch, for the raise that follows on the connection. It
// is answered "taken\n" at once: the copy that comes to the front ends that
// launch. A copy of an earlier version, which knew no startup ID, leaves the
// line unanswered as any line that is no request, and answers the raise
// alone; the asking copy then knows to end its launch itself.
#pragma once

#include <QByteArray>
#include <string>

namespace rendezvouswire {

inline constexpr char kRaise[] = "raise";
inline constexpr char kCopyData[] = "copy ";
inline constexpr char kDone[] = "ok\n";
inline constexpr char kStartupId[] = "startup-id ";
inline constexpr char kStartupIdTaken[] = "taken\n";

// How long a copy that asks waits for the other to accept, and then for each
// step of the answer.
inline constexpr int kConnectMs = 1000;

// The path a name is published at; empty when this user has no directory that
// others cannot reach: then nothing is published and nothing found.
std::string AddressOf(const std::wstring& className, const std::wstring& title);

// A token is the compositor's opaque text; one that could not travel in the
// line (a space, a control, far too long) is not handed on.
bool UsableToken(const QByteArray& token);
// A startup ID travels in base64, so any that a launcher makes may; only an
// empty one, one with a NUL (which would end the X11 message early) and one
// far too long are not handed on.
bool UsableStartupId(const QByteArray& startupId);

// A connection to the socket at `address` whose listener runs as this user,
// or -1.
int ConnectToOwn(const std::string& address);

} // namespace rendezvouswire
