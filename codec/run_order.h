// Putting a run that was collected from right to left back into left-to-right order; shared by
// both directions of the codec, which mirror each other.
#pragma once

#include <string>
#include <string_view>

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
