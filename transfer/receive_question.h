// SPDX-License-Identifier: MIT
// The question that asks the user whether to receive a file.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// Room for the question: a nearby name, an address, a stored name and a size.
constexpr int RECEIVE_QUESTION_SIZE = MAX_PATH + 160;

// "beta (192.0.2.7) wants to send photo.jpg (3.2 MiB)." with the nearby
// name when one is known (null or empty: none), else "192.0.2.7 wants to
// send ...". A name's characters that would hide what it is show as '_'.
void ReceiveQuestionText(LPCWSTR nearbyName, LPCWSTR address, LPCWSTR fileName, int64_t size,
                         WCHAR* text, int textSize);
