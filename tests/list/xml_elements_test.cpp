// Elements of one name out of XML text read in pieces: found whole whatever the pieces' sizes,
// with the markup that may hide or imitate them passed over, and a clear fault for text that
// ends inside markup or is not well-formed.
#include "list/xml_elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each `name` element of `xml` as "its name:the text in it", the text handed over `piece` bytes
// at a time.
std::vector<std::string> Elements(const std::string& xml, const char* name, std::size_t piece) {
  std::size_t at = 0;
  auto read = [&](char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, piece, xml.size() - at});
    std::memcpy(buffer, xml.data() + at, n);
    at += n;
    return n;
  };
  std::vector<std::string> found;
  ForEachXmlElement(read, name, [&](const pugi::xml_node& element) {
    std::string text;
    for (const pugi::xpath_node& node : element.select_nodes(".//text()")) text += node.node().value();
    found.push_back(std::string(element.name()) + ":" + text);
  });
  return found;
}

TEST(XmlElements, FindsEveryElementWhateverThePiecesAndPassesOverWhatOnlyLooksLikeOne) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:worksheet xmlns:x=\"urn:main\"><x:sheetData>"
      "<!-- <x:row>in a comment</x:row> -->"
      "<x:row r=\"1\" note=\"a > b\" other='c/>'><x:c><x:v>1</x:v></x:c></x:row>"
      "<row r=\"2\"/>"
      "<x:row\tr=\"3\"><![CDATA[<row>]]></x:row >"
      "<rowBreaks><brk/></rowBreaks>"
      "<row r=\"4\"><c><v>4 &amp; 5</v></c></row>"
      "</x:sheetData></x:worksheet>";
  const std::vector<std::string> expected = {"x:row:1", "row:", "x:row:<row>", "row:4 & 5"};
  for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), xml.size()})
    EXPECT_EQ(Elements(xml, "row", piece), expected) << piece << " bytes at a time";
}

TEST(XmlElements, TextEndingInsideMarkupOrABrokenElementIsAFault) {
  const struct {
    const char* Name;
    std::string Xml;
    const char* Says;
  } cases[] = {
      {"cut in a start tag", "<sheetData><row r=\"1", "the text ends inside markup"},
      {"cut in a row", "<sheetData><row r=\"1\"><c><v>1</v>", "the text ends inside <row>"},
      {"cut in a comment", "<sheetData><!-- <row/>", "the text ends inside markup"},
      {"a row not well-formed", "<row><c><v>1</c></row>", "Start-end tags mismatch"},
  };
  for (const auto& c : cases) {
    try {
      Elements(c.Xml, "row", 5);
      ADD_FAILURE() << c.Name << ": no fault";
    } catch (const EXmlFault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.Says) << c.Name;
    }
  }
  // Nothing of the name in well-formed text: no element, no fault.
  EXPECT_TRUE(Elements("<sheetData><col/></sheetData>", "row", 4).empty());
}

// An element past the limit is a fault, by a single byte too, and one far past it is refused
// before it is read whole; just under it, the element is found.
TEST(XmlElements, AnElementPastTheLimitIsAFault) {
  const std::string open = "<sheetData><row><c><v>", close = "</v></c></row></sheetData>";
  const std::string_view row = "<row><c><v>";
  const std::string_view rowEnd = "</v></c></row>";
  const struct {
    const char* Name;
    std::ptrdiff_t Past;  // bytes of the row beyond the limit
    bool ReadWhole;
  } cases[] = {{"under it", 0, true}, {"a byte past it", 1, true}, {"far past it", 4 << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::size_t filler = kXmlMaxElement - row.size() - rowEnd.size() + c.Past;
    const std::string text = open + std::string(filler, '1') + close;
    std::size_t at = 0;
    auto read = [&](char* buffer, std::size_t size) {
      const std::size_t n = std::min(size, text.size() - at);
      std::memcpy(buffer, text.data() + at, n);
      at += n;
      return n;
    };
    int found = 0;
    auto count = [&](const pugi::xml_node&) { ++found; };
    if (c.Past > 0)
      EXPECT_THROW(ForEachXmlElement(read, "row", count), EXmlFault);
    else
      ForEachXmlElement(read, "row", count);
    EXPECT_EQ(found, c.Past > 0 ? 0 : 1);
    EXPECT_EQ(at == text.size(), c.ReadWhole);
  }
}

}  // namespace
