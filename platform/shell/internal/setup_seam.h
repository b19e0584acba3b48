// SPDX-License-Identifier: MIT
// Whether the shell sets a dialog up: its soft-key bar (SHCreateMenuBar) and
// its full-screen form (SHInitDialog). On the device either can fail; this
// shell always can. The one definition here answers yes; the testing library
// links a variant in its place that can be told to refuse, so the program
// itself holds no failure switch.
#pragma once

enum class ShellSetUp { MenuBar, InitDialog };

bool ShellCanSetUp(ShellSetUp step);
