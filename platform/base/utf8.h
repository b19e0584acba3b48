// SPDX-License-Identifier: MIT
// UTF-8 and wide strings, for the layer's own use. Both conversions are
// strict, as MultiByteToWideChar and WideCharToMultiByte are: text that does
// not convert (a lone surrogate, invalid UTF-8) fails and leaves `out` empty.
#pragma once

#include <string>
#include <string_view>

bool WideToUtf8(std::wstring_view wide, std::string& out);
bool Utf8ToWide(std::string_view narrow, std::wstring& out);
