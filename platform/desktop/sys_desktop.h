// SPDX-License-Identifier: MIT
// Where the desktop service meets the desktop around it: the file manager,
// and the end of each batch of receive notifications. The program links the
// plain definitions (seam.cpp, each calling its host:: twin below); the tests
// link the testing library's instead (platform/testing/desktop/), which can
// stand in for the file manager and the opening of a file and counts the
// batches, and otherwise calls
// the same host:: code.
#pragma once

#include <QString>
#include <QStringList>

namespace sysdesktop {

// Opens a directory in the user's file manager, selecting the given files
// where the file manager can.
void OpenFolder(const QString& directory, const QStringList& files);

// Opens a file with the desktop's application for its type.
void OpenFile(const QString& file);

// A batch of ended receives is done with: told, or given up for want of a bus
// or a notification server. The host has nothing more to do then.
void BatchDone();

} // namespace sysdesktop

namespace sysdesktop::host {

void OpenFolder(const QString& directory, const QStringList& files);
void OpenFile(const QString& file);
void BatchDone();

} // namespace sysdesktop::host
