// The elements of one name out of XML text that arrives in pieces (a part of a workbook read from
// its package a block at a time), each parsed as a document of its own: a sheet of a million rows
// is never held in memory as one document.
#pragma once

#include <cstddef>
#include <functional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

// A fault of the text: not well-formed where it was read, or content its reader refuses. The
// message says what, not where; the reader of the part adds that.
class EXmlFault : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The most text that one element, comment or run of text between markup may span: a row of a
// sheet or a string of its table is far smaller, and only as much is held at a time.
inline constexpr std::size_t kXmlMaxElement = std::size_t{64} << 20;

// Reads at most `size` bytes of the text into `buffer`; 0 at its end.
using TXmlRead = std::function<std::size_t(char* buffer, std::size_t size)>;

// Hands every element whose local name (the name without a namespace prefix) is `name` to
// `onElement`, in document order, as the root of a document of its own. Elements of that name
// may not nest (the rows of a sheet, the strings of a string table); everything outside them is
// passed over. Raises EXmlFault when the text ends inside markup, an element is not
// well-formed or a piece passes kXmlMaxElement; exceptions of `read` and `onElement` pass through.
void ForEachXmlElement(const TXmlRead& read, std::string_view name,
                       const std::function<void(const pugi::xml_node&)>& onElement);
