// Fuzz target for index files: any bytes as an NDX or MDX file beside a small valid table, every
// tag walked both ways and searched. A damaged file may only raise the engine's errors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"

namespace {

// A dBase IV table with no records: NAME C(20), CITY C(12), BORN D, AMOUNT N(10,2).
std::shared_ptr<TMemoryStream> Table() {
  struct Field {
    const char* Name;
    char Type;
    uint8_t Length, Decimals;
  } fields[] = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}, {"BORN", 'D', 8, 0}, {"AMOUNT", 'N', 10, 2}};
  std::vector<uint8_t> bytes(32);
  uint16_t recordLength = 1;
  for (const Field& f : fields) {
    uint8_t desc[32] = {};
    for (int i = 0; f.Name[i]; ++i) desc[i] = static_cast<uint8_t>(f.Name[i]);
    desc[11] = static_cast<uint8_t>(f.Type);
    desc[16] = f.Length;
    desc[17] = f.Decimals;
    bytes.insert(bytes.end(), desc, desc + 32);
    recordLength = static_cast<uint16_t>(recordLength + f.Length);
  }
  bytes.push_back(0x0D);
  bytes.push_back(0x1A);
  bytes[0] = 0x03;
  PutLE16(bytes.data() + 8, static_cast<uint16_t>(bytes.size() - 1));
  PutLE16(bytes.data() + 10, recordLength);
  bytes[29] = 0x1B;
  auto stream = std::make_shared<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the kind; the rest is the file.
  const bool mdx = data[0] & 1;
  auto file = std::make_shared<TMemoryStream>();
  file->WriteBuffer(data + 1, static_cast<int64_t>(size - 1));

  TDbfFile table;
  table.SetFileName("fuzz.dbf");
  table.SetStream(Table());
  table.SetMode(amMemoryOpen);
  table.OpenTable();

  TIndexFile index(table, mdx ? "fuzz.mdx" : "fuzz.ndx");
  index.SetStream(file);
  index.SetMode(amMemoryOpen);
  try {
    index.OpenIndex();
    for (int i = 0; i < index.TagCount(); ++i) {
      index.SelectTag(index.Tag(i).Name);
      const TIndexTag& tag = index.Tag(i);
      index.Cursor().First();
      while (index.Cursor().Next()) {
        if (!index.Cursor().Key()) std::abort();
      }
      index.Cursor().Last();
      while (index.Cursor().Prev()) {
      }
      std::vector<uint8_t> key(static_cast<size_t>(tag.Geometry.KeyLength) + 1, 'M');
      (void)index.Cursor().Search(key.data(), TIndexSearchMode::Partial);
      (void)index.Cursor().Next();
    }
  } catch (const Exception&) {
    // The engine's errors (damaged file, key expressions that do not compile) are answers.
  }
  return 0;
}
