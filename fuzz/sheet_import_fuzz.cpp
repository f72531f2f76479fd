// Fuzz target for the sheet import: any bytes as a CSV file, as an .xlsx file, or as the XML
// parts of a workbook packed here, made into a list as dbftool list import makes it. Acceptable
// outcomes: the reader's or the engine's error, or findings (and a written pair); never a crash,
// a hang, memory past the sheet's limits, text that is not UTF-8 in a finding (dbftool prints
// them as JSON) or a finding quoting more than an excerpt of a cell.
//
// Input: one byte of mode, then the file. Mode % 3: 0 CSV, 1 .xlsx as it is, 2 workbook parts
// (the workbook, its relationships, the string table, the styles and three sheets, in that order,
// separated by NUL bytes), packed uncompressed so that the fuzzer's changes reach the XML rather
// than a checksum. Mode & 4: go on despite the checker's findings (the pair is written).
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "list/sheet_data.h"
#include "list/sheet_import.h"
#include "platform/rtl/sysutils.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, in memory where the system has it.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("sheet_import_fuzz." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::atexit([] { std::error_code ignored; fs::remove_all(Folder(), ignored); });
    return dir;
  }();
  return folder;
}

void WriteFile(const fs::path& name, std::string_view bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

// The parts of a workbook the input gives, beside the two every package has.
constexpr const char* kParts[] = {"xl/workbook.xml",          "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                  "xl/styles.xml",            "xl/worksheets/sheet1.xml",   "xl/worksheets/sheet2.xml",
                                  "xl/worksheets/sheet3.xml"};

void WritePackage(const fs::path& name, std::string_view input) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", "<Relationships/>"},
  };
  for (const char* part : kParts) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    parts.emplace_back(part, std::string(input.substr(0, end)));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  int error = 0;
  zip_t* zip = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) std::abort();
  for (const auto& [part, text] : parts) {
    zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, part.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 || zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
      std::abort();
  }
  if (zip_close(zip) < 0) std::abort();
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// What dbftool prints of a finding is UTF-8, and a cell is quoted no longer than an excerpt.
void CheckText(const std::string& text) {
  Check(IsUtf8Text(text) || text.empty());
  Check(text.size() <= kExcerptChars * 4 + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const fs::path sheet = Folder() / (mode % 3 == 0 ? "sheet.csv" : "sheet.xlsx");
  if (mode % 3 == 2)
    WritePackage(sheet, input);
  else
    WriteFile(sheet, input);

  TImportOptions options;
  options.HeaderValues = {{"DSK_ID", "2100234512"}, {"DSK_NAME", "a"}, {"DSK_FARM", "b"},
                          {"DSK_YY", "1403"},       {"DSK_MM", "5"}};
  options.Force = (mode & 4) != 0;
  options.Replace = true;
  try {
    const TImportResult result = ImportList(sheet.string(), (Folder() / "out").string(), options);
    for (const TSheetFinding& f : result.Findings) {
      CheckText(f.Sheet);
      CheckText(f.Value);
      Check(IsUtf8Text(f.MessageEn) && IsUtf8Text(f.MessageFa));
    }
  } catch (const std::runtime_error&) {
    // the reader's message: the file and what is wrong with it
  } catch (const Exception&) {
    // the engine's message about the tables written
  }
  return 0;
}
