// Fuzz target for memo-file parsing: any bytes as a DBT or FPT file, memos read from its first
// blocks, and a memo written into it and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/dbf_memo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the level; the rest is the file.
  static constexpr int kLevels[] = {3, 4, 7, 25};
  const int level = kLevels[data[0] % 4];
  auto file = std::make_shared<TMemoryStream>();
  file->WriteBuffer(data + 1, static_cast<int64_t>(size - 1));

  std::unique_ptr<TMemoFile> memo = NewMemoFile(level);
  memo->SetTableLevel(level);
  memo->SetStream(file);
  memo->SetMode(amMemoryOpen);
  memo->OpenMemo();

  TMemoryStream text;
  for (int32_t block = -1; block < 12; ++block) {
    memo->LoadMemo(block, text);
    // A memo is never longer than the file it comes from.
    if (text.Size() > static_cast<int64_t>(size)) std::abort();
  }

  const std::string written = "fuzz \x1A memo";
  TMemoryStream in;
  in.WriteBuffer(written.data(), static_cast<int64_t>(written.size()));
  int32_t block = 0;
  memo->StoreMemo(block, in);
  memo->LoadMemo(block, text);
  if (std::string(reinterpret_cast<const char*>(text.Memory()), text.Size()) != written) std::abort();
  return 0;
}
