// SPDX-License-Identifier: MIT
// Host directories the layer's services keep their files in.
#pragma once

#include <string>
#include <sys/types.h>

// The user's home directory: $HOME when it is absolute, else the password
// database's entry; empty when neither gives one.
std::string UserHomeDirectory();

// Creates the directory and its missing parents, each made with mode (less
// the umask). True when a directory stands at path afterwards.
bool MakeDirectories(const std::string& path, mode_t mode);

// The directory for this user's sockets and locks of a run: $XDG_RUNTIME_DIR
// when it names an existing directory; else "zaprel-runtime" in the user's
// cache directory ($XDG_CACHE_HOME, else ~/.cache), made with mode 0700. That
// one must be a directory of this user's own, no link, that nobody else may
// enter (a wider mode of ours is narrowed). Empty when none can be trusted:
// nothing that other users could reach or plant is ever used in its place.
std::string UserRuntimeDirectory();
