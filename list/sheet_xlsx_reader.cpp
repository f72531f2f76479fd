// Reading an .xlsx workbook: libzip opens the package, pugixml parses its parts; the sheets and
// the string table a row or string at a time as they are unpacked (list/xml_elements.h), keeping
// only the cells that hold a value. Element names are compared without their namespace prefix,
// which some writers add. Part names come from the file's relationships: messages quote them cut.
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>

#include "list/sheet_data.h"
#include "list/xml_elements.h"

namespace {

// The last row and column a sheet has (Excel's; column XFD): a cell with a value beyond them
// is refused, not stored.
constexpr int kSheetRows = 1048576;
constexpr int kSheetColumns = 16384;

std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (LocalName(child) == name) return child;
  return {};
}

// An attribute by its local name (r:id and plain id both answer "id" only when asked so).
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view attribute = a.name();
    const std::size_t colon = attribute.find(':');
    if (colon != std::string_view::npos) attribute = attribute.substr(colon + 1);
    if (attribute == name) return a;
  }
  return {};
}

// Rich text nests a few levels (a string item holds runs holding text); deeper nesting can only
// be a file made to exhaust the reader.
constexpr int kMaxTextDepth = 32;

// The text of every <t> below `root`, in order, leaving out phonetic runs (<rPh>); walked
// without recursion, however deep the file nests.
void AppendText(const pugi::xml_node& root, std::string& out) {
  int depth = 1;
  pugi::xml_node node = root.first_child();
  while (node) {
    const std::string_view name = LocalName(node);
    if (name == "t") {
      out += node.child_value();
    } else if (name != "rPh" && node.first_child()) {
      if (++depth > kMaxTextDepth)
        throw EXmlFault("text nests deeper than " + std::to_string(kMaxTextDepth) + " elements");
      node = node.first_child();
      continue;
    }
    while (!node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == root) return;
    }
    node = node.next_sibling();
  }
}

class TPackage {
public:
  explicit TPackage(const std::string& fileName) : FFileName(fileName) {
    int error = 0;
    FZip = zip_open(fileName.c_str(), ZIP_RDONLY, &error);
    if (!FZip) {
      zip_error_t reason;
      zip_error_init_with_code(&reason, error);
      const std::string message = zip_error_strerror(&reason);
      zip_error_fini(&reason);
      throw std::runtime_error("Cannot open the workbook \"" + fileName + "\": " + message + ".");
    }
  }
  ~TPackage() { zip_discard(FZip); }
  TPackage(const TPackage&) = delete;
  TPackage& operator=(const TPackage&) = delete;

  // Parses a part; a missing part gives an empty document when `optional`.
  void Load(const std::string& part, pugi::xml_document& document, bool optional = false) const {
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    if (zip_stat(FZip, part.c_str(), 0, &stat) == 0) file = zip_fopen(FZip, part.c_str(), 0);
    if (!file) {
      if (optional) return;
      throw std::runtime_error("\"" + FFileName + "\" is not an Excel workbook: " + Excerpt(part) + " is missing.");
    }
    if (stat.size > kXlsxMaxWholePart) {
      zip_fclose(file);
      throw TooLarge(part, kXlsxMaxWholePart);
    }
    const std::size_t size = static_cast<std::size_t>(stat.size);
    void* buffer = pugi::get_memory_allocation_function()(size == 0 ? 1 : size);
    const zip_int64_t read = zip_fread(file, buffer, size);
    zip_fclose(file);
    if (read < 0 || static_cast<std::size_t>(read) != size) {
      pugi::get_memory_deallocation_function()(buffer);
      throw std::runtime_error("Cannot read " + Excerpt(part) + " of \"" + FFileName + "\".");
    }
    // The document owns the buffer and parses it in place: a large sheet is not copied.
    const pugi::xml_parse_result result =
        document.load_buffer_inplace_own(buffer, size, pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
      throw std::runtime_error("Cannot read " + Excerpt(part) + " of \"" + FFileName + "\": " +
                               result.description() + ".");
  }

  // Hands every element of that local name in a part to `onElement` (ForEachXmlElement),
  // unpacking the part a block at a time.
  void ForEach(const std::string& part, std::string_view name,
               const std::function<void(const pugi::xml_node&)>& onElement, bool optional = false) const {
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(FZip, part.c_str(), 0), zip_fclose);
    if (!file) {
      if (optional) return;
      throw std::runtime_error("\"" + FFileName + "\" is not an Excel workbook: " + Excerpt(part) + " is missing.");
    }
    // The size the package states may be false: the bytes are counted as they come.
    std::size_t total = 0;
    auto read = [&](char* buffer, std::size_t size) {
      const zip_int64_t read = zip_fread(file.get(), buffer, size);
      if (read < 0) throw std::runtime_error("Cannot read " + Excerpt(part) + " of \"" + FFileName + "\".");
      total += static_cast<std::size_t>(read);
      if (total > kXlsxMaxStreamedPart) throw TooLarge(part, kXlsxMaxStreamedPart);
      return static_cast<std::size_t>(read);
    };
    try {
      ForEachXmlElement(read, name, onElement);
    } catch (const EXmlFault& fault) {
      throw std::runtime_error("Cannot read " + Excerpt(part) + " of \"" + FFileName + "\": " + fault.what() + ".");
    }
  }

private:
  std::runtime_error TooLarge(const std::string& part, std::size_t limit) const {
    return std::runtime_error("Cannot read " + Excerpt(part) + " of \"" + FFileName + "\": it unpacks to more than " +
                              std::to_string(limit >> 20) + " MiB, more than a workbook of a list needs.");
  }

  std::string FFileName;
  zip_t* FZip;
};

// A part's name from a relationship target, relative to the folder of the part that refers.
std::string PartName(const std::string& folder, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  return folder + target;
}

// Text of the file as a cell's: UTF-8, as the sheet data promises.
void CheckText(const std::string& text) {
  if (!IsUtf8Text(text)) throw EXmlFault("a value is not UTF-8 text");
}

std::vector<std::string> SharedStrings(const TPackage& package, const std::string& part, TSheetMemory& memory) {
  std::vector<std::string> strings;
  if (part.empty()) return strings;
  package.ForEach(part, "si", [&](const pugi::xml_node& item) {
    strings.emplace_back();
    AppendText(item, strings.back());
    CheckText(strings.back());
    memory.Add(sizeof(std::string) + strings.back().size());
  }, true);
  return strings;
}

// Whether a number format shows a date: the built-in date formats, or a format code with a
// day, month or year letter outside quoted text and brackets.
bool IsDateFormat(int id, const std::string& code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  if (code.empty()) return false;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\\' || c == '_') ++i;
    else if (c == '[') bracket = true;
    else if (c == ']') bracket = false;
    else if (!bracket && std::strchr("dDmMyY", c)) return true;
  }
  return false;
}

// For each cell format (the s attribute of a cell), whether it shows a date.
std::vector<bool> DateStyles(const TPackage& package, const std::string& part) {
  std::vector<bool> dates;
  if (part.empty()) return dates;
  pugi::xml_document document;
  package.Load(part, document, true);
  const pugi::xml_node styles = Child(document, "styleSheet");
  std::map<int, std::string> codes;
  for (pugi::xml_node format : Child(styles, "numFmts").children())
    codes[Attribute(format, "numFmtId").as_int()] = Attribute(format, "formatCode").value();
  for (pugi::xml_node xf : Child(styles, "cellXfs").children()) {
    if (LocalName(xf) != "xf") continue;
    const int id = Attribute(xf, "numFmtId").as_int();
    dates.push_back(IsDateFormat(id, codes.count(id) ? codes[id] : std::string()));
  }
  return dates;
}

// The column of a reference such as "AB12"; -1 when it has no letters; kSheetColumns for any
// column past the last.
int ColumnOf(std::string_view reference) {
  int column = 0, letters = 0;
  for (const char c : reference) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') break;
    column = std::min(column * 26 + (upper - 'A' + 1), kSheetColumns + 1);
    ++letters;
  }
  return letters == 0 ? -1 : column - 1;
}

// The row of a reference or row number; kSheetRows + 1 for any row past the last.
int RowOf(std::string_view reference) {
  int row = 0;
  for (const char c : reference)
    if (c >= '0' && c <= '9') row = std::min(row * 10 + (c - '0'), kSheetRows + 1);
  return row;
}

void ReadSheet(const TPackage& package, const std::string& part, const std::vector<std::string>& strings,
               const std::vector<bool>& dateStyles, TSheetMemory& memory, TSheet& sheet) {
  int nextRow = 1;
  package.ForEach(part, "row", [&](const pugi::xml_node& row) {
    const pugi::xml_attribute number = Attribute(row, "r");
    const int rowNumber = number ? RowOf(number.value()) : nextRow;
    nextRow = rowNumber + 1;
    if (rowNumber < 1) return;
    int nextColumn = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (LocalName(c) != "c") continue;
      const pugi::xml_attribute reference = Attribute(c, "r");
      int column = reference ? ColumnOf(reference.value()) : nextColumn;
      if (column < 0) column = nextColumn;
      if (reference && RowOf(reference.value()) != rowNumber) continue;
      nextColumn = column + 1;
      const std::string_view type = Attribute(c, "t").value();
      TSheetCell cell;
      if (type == "inlineStr") {
        AppendText(Child(c, "is"), cell.Text);
        cell.Type = TSheetCell::TType::Text;
      } else {
        const char* value = Child(c, "v").child_value();
        if (type == "s") {
          const std::size_t index = static_cast<std::size_t>(std::strtoul(value, nullptr, 10));
          if (*value && index < strings.size()) cell = {TSheetCell::TType::Text, strings[index]};
        } else if (type == "str" || type == "e" || type == "d") {
          cell = {TSheetCell::TType::Text, value};
        } else if (type == "b") {
          cell = {TSheetCell::TType::Number, value};
        } else if (*value) {
          const std::size_t style = Attribute(c, "s").as_uint();
          const bool date = style < dateStyles.size() && dateStyles[style];
          cell = {date ? TSheetCell::TType::Date : TSheetCell::TType::Number, value};
        }
      }
      if (cell.Type == TSheetCell::TType::Text && cell.Text.empty()) continue;
      if (cell.Type == TSheetCell::TType::Empty) continue;
      // Rows and cells without a value take no room, however many the sheet lists.
      if (rowNumber > kSheetRows || column >= kSheetColumns)
        throw EXmlFault("a value lies past the last row or column a sheet has (" +
                        ColumnLetters(kSheetColumns - 1) + std::to_string(kSheetRows) + ")");
      TSheetMemory::CheckColumn(column);
      CheckText(cell.Text);
      // Rows and cells up to this value are held, empty or not: counted before they are made.
      const std::size_t rows = sheet.Rows.size(), row = static_cast<std::size_t>(rowNumber);
      const std::size_t width = row <= rows ? sheet.Rows[row - 1].size() : 0;
      memory.Add((row > rows ? (row - rows) * sizeof(std::vector<TSheetCell>) : 0) +
                 (static_cast<std::size_t>(column) >= width ? (column + 1 - width) * sizeof(TSheetCell) : 0) +
                 cell.Text.size());
      if (rows < row) sheet.Rows.resize(row);
      std::vector<TSheetCell>& cells = sheet.Rows[row - 1];
      if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(column + 1);
      cells[column] = std::move(cell);
    }
  });
}

// The relationships of a part: id to target.
std::map<std::string, std::string> Relationships(const TPackage& package, const std::string& part) {
  std::map<std::string, std::string> targets;
  pugi::xml_document document;
  package.Load(part, document, true);
  for (pugi::xml_node r : Child(document, "Relationships").children())
    if (LocalName(r) == "Relationship") targets[Attribute(r, "Id").value()] = Attribute(r, "Target").value();
  return targets;
}

// The part of the given relationship type (its last word, e.g. "sharedStrings"); empty if none.
std::string PartOfType(const TPackage& package, const std::string& relsPart, const std::string& folder,
                       std::string_view type) {
  pugi::xml_document document;
  package.Load(relsPart, document, true);
  for (pugi::xml_node r : Child(document, "Relationships").children()) {
    const std::string_view t = Attribute(r, "Type").value();
    if (t.size() > type.size() && t.substr(t.size() - type.size()) == type &&
        t[t.size() - type.size() - 1] == '/')
      return PartName(folder, Attribute(r, "Target").value());
  }
  return {};
}

}  // namespace

TWorkbook ReadXlsx(const std::string& fileName) {
  const TPackage package(fileName);
  const std::string workbookPart = "xl/workbook.xml";
  const std::string folder = "xl/";
  const std::string rels = "xl/_rels/workbook.xml.rels";
  pugi::xml_document workbook;
  package.Load(workbookPart, workbook);
  const std::map<std::string, std::string> targets = Relationships(package, rels);
  TSheetMemory memory;
  const auto tooLarge = [&](const std::string& what, const ESheetTooLarge& e) {
    return std::runtime_error(what + " of \"" + fileName + "\" is too large: " + e.what() + ".");
  };
  std::vector<std::string> strings;
  try {
    strings = SharedStrings(package, PartOfType(package, rels, folder, "sharedStrings"), memory);
  } catch (const ESheetTooLarge& e) {
    throw tooLarge("The string table", e);
  }
  const std::vector<bool> dateStyles = DateStyles(package, PartOfType(package, rels, folder, "styles"));

  TWorkbook book;
  for (pugi::xml_node sheet : Child(Child(workbook, "workbook"), "sheets").children()) {
    if (LocalName(sheet) != "sheet") continue;
    const auto target = targets.find(Attribute(sheet, "id").value());
    if (target == targets.end()) continue;
    const std::string name = Attribute(sheet, "name").value();
    if (!IsUtf8Text(name))
      throw std::runtime_error("Cannot read " + workbookPart + " of \"" + fileName + "\": a sheet's name is not UTF-8 text.");
    book.Sheets.push_back({name, {}});
    try {
      ReadSheet(package, PartName(folder, target->second), strings, dateStyles, memory, book.Sheets.back());
    } catch (const ESheetTooLarge& e) {
      throw tooLarge("The sheet \"" + Excerpt(name) + "\"", e);
    }
  }
  if (book.Sheets.empty()) throw std::runtime_error("The workbook \"" + fileName + "\" has no sheet.");
  return book;
}
