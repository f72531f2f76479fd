// What both directions of the codec share: the byte classes they agree on, and reading a run
// from right to left and putting it back into left-to-right order. Private to codec/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace visual_runs {

using Byte = unsigned char;

// 00 and the DOS blank FF are left out of text in both directions.
inline bool IsDropped(Byte b) { return b == 0x00 || b == 0xFF; }
inline bool IsAsciiDigit(Byte b) { return b >= '0' && b <= '9'; }
inline bool IsLatinLetter(Byte b) { return b >= 0x41 && b <= 0x7A; }  // "A".."z" and the signs between

// Collects bytes leftwards from text[end - 1] while they belong to the run, so the result is in
// the order read; `end` is left at the byte that stopped the run.
template <typename Belongs>
std::string CollectLeftwards(std::string_view text, std::size_t& end, Belongs belongs) {
  std::string run;
  while (end > 0 && belongs(static_cast<Byte>(text[end - 1]))) {
    run += text[end - 1];
    --end;
  }
  return run;
}

// The run reversed, except that a sign found at its end (last byte collected, i.e. leftmost in
// the source) stays last, or else a sign at its start stays first. Such a sign stood outside the
// number or word it touches, so it keeps its place instead of being mirrored with it.
[[nodiscard]] inline std::string ReadingOrder(std::string_view collected, std::string_view trailingSigns,
                                              std::string_view leadingSigns) {
  std::string result;
  result.reserve(collected.size());
  if (!collected.empty() && trailingSigns.find(collected.back()) != std::string_view::npos) {
    result.append(collected.rbegin() + 1, collected.rend());
    result += collected.back();
  } else if (!collected.empty() && leadingSigns.find(collected.front()) != std::string_view::npos) {
    result += collected.front();
    result.append(collected.rbegin(), collected.rend() - 1);
  } else {
    result.append(collected.rbegin(), collected.rend());
  }
  return result;
}

}  // namespace visual_runs
