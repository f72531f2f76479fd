// Workbooks written as a test spells them out, without a spreadsheet library: sheets whose rows
// are the XML text given (any number of them, empty ones included), packed with the few other
// parts a reader needs. For sheets other writers make only slowly or not at all: a million
// empty rows, a cell past a sheet's last row.
#pragma once

#include <zip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace raw_workbook {

inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

// A worker sheet's titles (the fields' names) and a worker in them the checker finds nothing
// wrong with; the titles and values of a header sheet for the list they make.
inline const std::vector<std::string> kWorkerTitles = {
    "DSW_ID1", "DSW_FNAME", "DSW_LNAME", "DSW_DD",    "DSW_ROOZ",  "DSW_MAH", "DSW_MASH", "PER_NATCOD",
    "DSW_SEX", "DSW_NAT",   "DSW_BDATE", "DSW_SDATE", "DSW_JOB",   "DSW_MAZ", "DSW_TOTL"};
inline std::vector<std::string> SoundWorker(const std::string& days = "31") {
  return {"84315835", "لیلا",       "احمدی",      days,     "339500",   "10524500", "11074500", "0048249866",
          "زن",       "ایرانی",     "1360/05/01", "1392/01/22", "741101", "550000",   "11074500"};
}
inline const std::vector<std::string> kHeaderTitles = {"DSK_ID", "DSK_NAME", "DSK_FARM", "DSK_YY", "DSK_MM"};
// The year is that of the workers' wages (1393), which the table of legal wages does not hold:
// a list of it gets one note and no wage warning.
inline const std::vector<std::string> kHeaderValues = {"2100234512", "کارگاه نمونه", "کارفرما", "1393", "5"};

// Row `row` of inline-string cells from column A on; an empty value leaves its cell out.
inline std::string Row(int row, const std::vector<std::string>& values) {
  std::string xml = "<row r=\"" + std::to_string(row) + "\">";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    const std::string column(1, static_cast<char>('A' + i));  // at most 26 columns
    xml += "<c r=\"" + column + std::to_string(row) + "\" t=\"inlineStr\"><is><t>" + Escaped(values[i]) +
           "</t></is></c>";
  }
  return xml + "</row>";
}

// A sheet: its name, the rows of its <sheetData> as XML text, the used range it claims.
struct TSheetXml {
  std::string Name;
  std::string Rows;
  std::string Dimension = "A1";
};

// A part of the workbook besides its sheets, by its relationship's type ("sharedStrings",
// "styles"): stored as xl/<type>.xml.
struct TPartXml {
  std::string Type;
  std::string Text;
};

// Writes an .xlsx file of these sheets, in order, and these other parts.
inline void Write(const std::string& fileName, const std::vector<TSheetXml>& sheets,
                  const std::vector<TPartXml>& others = {}) {
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string types, entries, targets;
  std::vector<std::pair<std::string, std::string>> parts;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    entries += "<sheet name=\"" + Escaped(sheets[i].Name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    targets += "<Relationship Id=\"rId" + n + "\" Type=\"" + relationships + "/worksheet\" Target=\"worksheets/sheet" +
               n + ".xml\"/>";
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"" +
                           sheets[i].Dimension + "\"/><sheetData>" + sheets[i].Rows + "</sheetData></worksheet>");
  }
  for (const TPartXml& other : others) {
    targets += "<Relationship Id=\"rId" + other.Type + "\" Type=\"" + relationships + "/" + other.Type +
               "\" Target=\"" + other.Type + ".xml\"/>";
    parts.emplace_back("xl/" + other.Type + ".xml", other.Text);
  }
  parts.emplace_back("[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                     "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
                         types + "</Types>");
  parts.emplace_back("_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"" + relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  parts.emplace_back("xl/workbook.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + relationships +
                         "\"><sheets>" + entries + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + targets +
                         "</Relationships>");
  int error = 0;
  zip_t* zip = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot make " + fileName);
  for (const auto& [name, text] : parts) {
    // libzip reads the sources when the archive is closed; `parts` outlives that.
    zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + name + " to " + fileName);
    }
  }
  if (zip_close(zip) < 0) {
    zip_discard(zip);
    throw std::runtime_error("cannot write " + fileName);
  }
}

}  // namespace raw_workbook
