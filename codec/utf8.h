// UTF-8 one code point at a time, for every converter that goes through Unicode: strict, so that
// no overlong form, surrogate or value beyond U+10FFFF passes either way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

void AppendUtf8(std::string& out, char32_t cp);
// Decodes the sequence at text[i] into `cp` and moves `i` past it; false, with `i` where it
// was, when the sequence is malformed or cut short. REQUIRES: i < text.size().
[[nodiscard]] bool NextUtf8(std::string_view text, std::size_t& i, char32_t& cp);
