// dump's output: records as JSON or as CSV, written into one buffer that is handed on in large
// pieces. Room for a whole record is made before it is written, so bytes go in unchecked.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dump.h"

namespace {

constexpr size_t kFlushSize = 256 * 1024;

char* Put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

// JSON string escapes: quote, backslash, the short forms and \u00xx for other control bytes;
// the rest of the UTF-8 is written as it is. At most 6 bytes a byte, and the quotes.
char* PutJsonString(char* to, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  *to++ = '"';
  for (char c : text) {
    switch (c) {
      case '"': to = Put(to, "\\\""); break;
      case '\\': to = Put(to, "\\\\"); break;
      case '\b': to = Put(to, "\\b"); break;
      case '\f': to = Put(to, "\\f"); break;
      case '\n': to = Put(to, "\\n"); break;
      case '\r': to = Put(to, "\\r"); break;
      case '\t': to = Put(to, "\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          to = Put(to, "\\u00");
          *to++ = kDigits[c >> 4];
          *to++ = kDigits[c & 0x0F];
        } else {
          *to++ = c;
        }
    }
  }
  *to++ = '"';
  return to;
}

size_t JsonStringRoom(std::string_view text) { return 6 * text.size() + 2; }

class TJsonWriter : public TDumpWriter {
 public:
  explicit TJsonWriter(std::FILE* out) : TDumpWriter(out) {}
  void Begin(const std::vector<std::string>& names) override {
    FNames = names;
    Shrink(Put(Grow(1), "["));
  }
  void Record(int32_t recNo, bool deleted, const std::vector<TCell>& cells) override {
    size_t room = 64;
    for (size_t i = 0; i < cells.size(); ++i)
      room += JsonStringRoom(FNames[i]) + JsonStringRoom(cells[i].Value) + 16;
    char* to = Put(Grow(room), FFirst ? "\n{\"recno\":" : ",\n{\"recno\":");
    to = Put(to, std::to_string(recNo));
    to = Put(to, deleted ? ",\"deleted\":true,\"values\":{" : ",\"deleted\":false,\"values\":{");
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) *to++ = ',';
      to = PutJsonString(to, FNames[i]);
      *to++ = ':';
      to = PutValue(to, cells[i]);
    }
    Shrink(Put(to, "}}"));
    FFirst = false;
  }

 protected:
  void Finish() override {
    const std::string_view end = FFirst ? "]\n" : "\n]\n";
    Shrink(Put(Grow(end.size()), end));
  }

 private:
  static char* PutValue(char* to, const TCell& cell) {
    switch (cell.Kind) {
      case TCell::Null: return Put(to, "null");
      case TCell::Text: return PutJsonString(to, cell.Value);
      case TCell::Literal: return Put(to, cell.Value);
      case TCell::Hex: return Put(Put(Put(to, "{\"hex\":\""), cell.Value), "\"}");
    }
    return to;
  }

  std::vector<std::string> FNames;
  bool FFirst = true;
};

// Every byte that makes a CSV value need quotes.
constexpr auto kCsvSpecial = [] {
  std::array<bool, 256> special{};
  special[','] = special['"'] = special['\r'] = special['\n'] = true;
  return special;
}();

// RFC 4180: CRLF line ends; a value holding a comma, a quote or a line break is quoted, its
// quotes doubled. Null is empty, binary values are their hex digits.
class TCsvWriter : public TDumpWriter {
 public:
  TCsvWriter(std::FILE* out, bool withDeleted) : TDumpWriter(out), FWithDeleted(withDeleted) {}
  void Begin(const std::vector<std::string>& names) override {
    size_t room = 16;
    for (const std::string& name : names) room += 2 * name.size() + 3;
    char* to = FWithDeleted ? Put(Grow(room), "deleted") : Grow(room);
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0 || FWithDeleted) *to++ = ',';
      to = PutValue(to, names[i]);
    }
    Shrink(Put(to, "\r\n"));
  }
  void Record(int32_t, bool deleted, const std::vector<TCell>& cells) override {
    size_t room = 16;
    for (const TCell& cell : cells) room += 2 * cell.Value.size() + 3;
    char* to = FWithDeleted ? Put(Grow(room), deleted ? "true" : "false") : Grow(room);
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0 || FWithDeleted) *to++ = ',';
      if (cells[i].Kind == TCell::Text)
        to = PutValue(to, cells[i].Value);
      else
        to = Put(to, cells[i].Value);  // numbers, true, false and hex digits need no quotes
    }
    Shrink(Put(to, "\r\n"));
  }

 protected:
  void Finish() override {}

 private:
  static char* PutValue(char* to, std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
      return kCsvSpecial[static_cast<unsigned char>(c)];
    });
    if (plain) return Put(to, text);
    *to++ = '"';
    for (char c : text) {
      if (c == '"') *to++ = '"';
      *to++ = c;
    }
    *to++ = '"';
    return to;
  }

  bool FWithDeleted;
};

}  // namespace

TDumpWriter::~TDumpWriter() = default;

void TDumpWriter::End() {
  Finish();
  Flush();
  if (std::fflush(FOut) != 0 || std::ferror(FOut))
    throw EToolError(Format("The output could not be written: %s.", std::strerror(errno)));
}

char* TDumpWriter::Grow(size_t room) {
  const size_t used = FBuffer.size();
  FBuffer.resize(used + room);
  return FBuffer.data() + used;
}

void TDumpWriter::Shrink(const char* end) {
  FBuffer.resize(static_cast<size_t>(end - FBuffer.data()));
  if (FBuffer.size() >= kFlushSize) Flush();
}

void TDumpWriter::Flush() {
  if (!FBuffer.empty() && std::fwrite(FBuffer.data(), 1, FBuffer.size(), FOut) != FBuffer.size())
    throw EToolError(Format("The output could not be written: %s.", std::strerror(errno)));
  FBuffer.clear();
}

std::unique_ptr<TDumpWriter> MakeDumpWriter(const std::string& format, bool withDeleted,
                                            std::FILE* out) {
  if (format == "csv") return std::make_unique<TCsvWriter>(out, withDeleted);
  return std::make_unique<TJsonWriter>(out);
}
