// Fuzz target of the expression engine: arbitrary text compiled against a small table of every
// field kind, then evaluated over a few records, some with damaged values. The first byte picks
// the parser's options. Any outcome but a value or one of the engine's expected errors aborts.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_parser.h"

namespace {

struct TField {
  const char* Name;
  char Type;
  int Size;
  int Decimals;
};

constexpr TField kFields[] = {
    {"NAME", 'C', 10, 0}, {"SMALL", 'N', 4, 0}, {"CNT", 'N', 9, 0},  {"BIG", 'N', 12, 0},
    {"RATE", 'N', 8, 2},  {"RATIO", 'F', 10, 3}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
    {"NOTES", 'M', 10, 0},
};

// Record bytes after the deletion flag: ordinary values, empty values, damaged values.
const char* const kRecords[] = {
    "Ali Reza    -5   120000 5000000000   12.50  1000.125 20240101T          ",
    "                                                                        ",
    "\xff\x00zz\t\"'*  9x9-1e999999999999999999--.. NaN     1e308 99999999?\x01         ",
};

int RecordSize() {
  int size = 1;
  for (const TField& f : kFields) size += f.Size;
  return size;
}

// Writes the table once and keeps it open for the whole run.
TDbfFile& Table() {
  static TDbfFile* table = [] {
    std::string path = "/tmp/expr_fuzz_" + std::to_string(::getpid()) + ".dbf";
    constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];
    std::vector<uint8_t> header(32 + 32 * kFieldCount + 1, 0);
    header[0] = 0x03;
    header[8] = static_cast<uint8_t>(header.size());
    header[9] = static_cast<uint8_t>(header.size() >> 8);
    header[10] = static_cast<uint8_t>(RecordSize());
    for (int i = 0; i < kFieldCount; ++i) {
      uint8_t* d = header.data() + 32 + 32 * i;
      std::memcpy(d, kFields[i].Name, std::strlen(kFields[i].Name));
      d[11] = static_cast<uint8_t>(kFields[i].Type);
      d[16] = static_cast<uint8_t>(kFields[i].Size);
      d[17] = static_cast<uint8_t>(kFields[i].Decimals);
    }
    header.back() = 0x0D;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), file);
    std::fputc(0x1A, file);
    std::fclose(file);
    auto* opened = new TDbfFile();
    opened->SetFileName(path);
    opened->SetMode(amReadOnly);
    opened->OpenTable();
    std::remove(path.c_str());
    return opened;
  }();
  return *table;
}

std::vector<std::vector<uint8_t>> Records() {
  std::vector<std::vector<uint8_t>> records;
  for (const char* text : kRecords) {
    std::vector<uint8_t> record(RecordSize(), ' ');
    std::memcpy(record.data() + 1, text, std::min<size_t>(std::strlen(text), record.size() - 1));
    records.push_back(record);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<std::vector<uint8_t>> records = Records();
  const uint8_t options = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::unique_ptr<TDbfParser> parser = options & 8 ? std::make_unique<TDbfIndexParser>(&Table())
                                                   : std::make_unique<TDbfParser>(&Table());
  try {
    parser->SetRawStrings(options & 1);
    parser->SetPartialMatch(options & 2);
    parser->SetCaseInsensitive(options & 4);
    parser->UseExpression(text);
    for (const auto& record : records) {
      try {
        const char* value = parser->EvaluateRecord(record.data());
        int32_t length = parser->ResultLength();
        volatile char sink = 0;
        if (parser->ResultType() == etString && length < 0) length = std::strlen(value);
        for (int32_t i = 0; i < length; ++i) sink = sink + value[i];
      } catch (const EIntError&) {  // integer division by zero
      } catch (const EMathError&) {  // float division by zero
      }
    }
    // Changing the options recompiles the same text.
    parser->SetPartialMatch(!(options & 2));
  } catch (const EParserException&) {
  } catch (const EDbfError&) {
  } catch (const EConvertError&) {
  } catch (const EIntError&) {  // a constant division by zero while folding
  } catch (const EMathError&) {
  }
  return 0;
}
