// SPDX-License-Identifier: MIT
// Makes a close of a written file fail, as a close that loses buffered data
// on a full or broken disk does. The test binary is linked with
// -Wl,--wrap=fclose, so every fclose of the code under test passes here.
#pragma once

// The next fclose of a stream open for writing closes it and reports EIO.
void FailNextWrittenFileClose();
// True once the armed failure has been used.
bool WrittenFileCloseFailed();
