// Hexadecimal spelling of byte strings, so codec cases read like the byte tables they come from.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// "FC F3 E4" -> the three bytes; blanks between bytes are optional.
inline std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') { ++i; continue; }
    if (i + 1 >= hex.size()) throw std::invalid_argument("odd hex digit count");
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return bytes;
}

// The bytes as "FC F3 E4".
inline std::string ToHex(std::string_view bytes) {
  std::string hex;
  char buffer[4];
  for (char ch : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned char>(ch));
    if (!hex.empty()) hex += ' ';
    hex += buffer;
  }
  return hex;
}
