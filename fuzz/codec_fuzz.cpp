// Fuzz target of the Persian text codec: arbitrary bytes through both directions of the Iran
// System codec and through the Windows-1256 <-> Unicode helper.

#include "codec/iransystem.h"
#include "codec/win1256.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Check(IranSystemToDisplay(bytes).size() <= 2 * size);
  Check(DecodePersianRun(bytes).size() <= 2 * size);
  Check(EncodePersianRun(bytes).size() == size);
  // Only line breaks grow (a lone CR or LF becomes CR LF).
  Check(DisplayToIranSystem(bytes).size() <= 2 * size);

  Check(Utf8ToWin1256(Win1256ToUtf8(bytes)) == bytes);
  Check(Utf16ToWin1256(Win1256ToUtf16(bytes)) == bytes);
  try {
    (void)Utf8ToWin1256(bytes);
  } catch (const EWin1256Error&) {
    // Malformed or unmappable input is an answer, not a fault.
  }
  return 0;
}
