// SPDX-License-Identifier: MIT
// The launch tokens of this process (see launch_tokens.h).
#include <cstdlib>

#include "platform/base/mutex.h"
#include "platform/instance/launch_tokens.h"

namespace {

const char kActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";
const char kStartupIdVariable[] = "DESKTOP_STARTUP_ID";

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

Mutex s_lock;
// The startup ID is read before main, while the environment still holds it;
// the variable itself stays for the window system to use for this process's
// own window.
LaunchTokens s_pending GUARDED_BY(s_lock) = {std::string(), FromEnvironment(kStartupIdVariable)};

// Under s_lock: what the environment holds now takes the place of what was
// kept, and leaves the environment.
void MoveFromEnvironment(const char* name, std::string* kept) {
    if (const char* value = std::getenv(name)) {
        *kept = value;
        unsetenv(name);
    }
}

} // namespace

LaunchTokens PendingLaunchTokens() {
    MutexLock hold(s_lock);
    MoveFromEnvironment(kActivationTokenVariable, &s_pending.activationToken);
    MoveFromEnvironment(kStartupIdVariable, &s_pending.startupId);
    return s_pending;
}

void ForgetActivationToken() {
    MutexLock hold(s_lock);
    s_pending.activationToken.clear();
}

void ForgetStartupId() {
    MutexLock hold(s_lock);
    s_pending.startupId.clear();
}
