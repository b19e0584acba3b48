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
