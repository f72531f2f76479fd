// Finding the elements by scanning the markup: comments, processing instructions, CDATA and end
// tags are passed over whole, start tags read to their closing '>' outside quoted values. Only
// the text from the element being read on is kept.
#include "list/xml_elements.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kNone = std::string::npos;

EXmlFault TooLarge() {
  return EXmlFault("one element, comment or run of text is larger than " + std::to_string(kXmlMaxElement >> 20) +
                   " MiB");
}

class TXmlText {
public:
  explicit TXmlText(const TXmlRead& read) : FRead(read) {}

  const std::string& Text() const { return FText; }
  // Drops the text before `pos` once it is large; answers where `pos` is then. The piece read
  // on from there may hold at most kXmlMaxElement bytes.
  std::size_t Forget(std::size_t pos) {
    if (pos >= kBlock) {
      FText.erase(0, pos);
      pos = 0;
    }
    FPiece = pos;
    return pos;
  }
  // Whether the text reaches `pos`, reading on as needed.
  bool Reaches(std::size_t pos) {
    while (pos >= FText.size())
      if (!ReadMore()) return false;
    return true;
  }
  // Where `what` begins at or after `from`, reading on as needed; kNone when the text ends.
  std::size_t Find(std::string_view what, std::size_t from) {
    for (;;) {
      const std::size_t found = FText.find(what, from);
      if (found != kNone) return found;
      // A match may begin in the last bytes read and end in the next block.
      from = std::max(from, FText.size() >= what.size() ? FText.size() - what.size() + 1 : 0);
      if (!ReadMore()) return kNone;
    }
  }
  // The end of the markup beginning at `pos` (just past its closing `close`).
  std::size_t EndOf(std::size_t pos, std::string_view close) {
    const std::size_t found = Find(close, pos);
    if (found == kNone) throw EXmlFault("the text ends inside markup");
    return found + close.size();
  }
  // Just past the '>' that closes the start tag at `pos`; quoted values may hold '>'.
  std::size_t StartTagEnd(std::size_t pos) {
    char quote = 0;
    for (std::size_t i = pos + 1;; ++i) {
      if (!Reaches(i)) throw EXmlFault("the text ends inside markup");
      const char c = FText[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i + 1;
      }
    }
  }
  bool StartsWith(std::size_t pos, std::string_view what) {
    return Reaches(pos + what.size() - 1) && std::string_view(FText).substr(pos, what.size()) == what;
  }

private:
  bool ReadMore() {
    const std::size_t size = FText.size();
    // Checked a block at a time; the element's own end checks it to the byte.
    if (size - FPiece > kXmlMaxElement) throw TooLarge();
    FText.resize(size + kBlock);
    const std::size_t read = FRead(FText.data() + size, kBlock);
    FText.resize(size + read);
    return read > 0;
  }

  const TXmlRead& FRead;
  std::string FText;
  std::size_t FPiece = 0;  // where the piece being read on begins
};

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

}  // namespace

void ForEachXmlElement(const TXmlRead& read, std::string_view name,
                       const std::function<void(const pugi::xml_node&)>& onElement) {
  TXmlText text(read);
  pugi::xml_document document;
  std::size_t pos = 0;
  for (;;) {
    pos = text.Forget(pos);
    pos = text.Find("<", pos);
    if (pos == kNone) return;
    if (text.StartsWith(pos, "<!--")) {
      pos = text.EndOf(pos, "-->");
    } else if (text.StartsWith(pos, "<![CDATA[")) {
      pos = text.EndOf(pos, "]]>");
    } else if (text.StartsWith(pos, "<?")) {
      pos = text.EndOf(pos, "?>");
    } else if (text.StartsWith(pos, "<!") || text.StartsWith(pos, "</")) {
      pos = text.EndOf(pos, ">");
    } else {
      const std::size_t tagEnd = text.StartTagEnd(pos);
      const std::string& t = text.Text();
      std::size_t nameEnd = pos + 1;
      while (nameEnd < tagEnd && !IsNameEnd(t[nameEnd])) ++nameEnd;
      const std::string qualified = t.substr(pos + 1, nameEnd - pos - 1);
      const std::size_t colon = qualified.find(':');
      const std::string_view local =
          colon == kNone ? std::string_view(qualified) : std::string_view(qualified).substr(colon + 1);
      if (local != name) {
        pos = tagEnd;
        continue;
      }
      std::size_t end = tagEnd;
      if (t[tagEnd - 2] != '/') {
        // Its end tag: "</" and the same name, then blanks and '>'.
        const std::string close = "</" + qualified;
        for (std::size_t from = tagEnd;; from = end) {
          const std::size_t found = text.Find(close, from);
          if (found == kNone) throw EXmlFault("the text ends inside <" + qualified + ">");
          end = text.EndOf(found, ">");
          if (IsNameEnd(text.Text()[found + close.size()])) break;
        }
      }
      if (end - pos > kXmlMaxElement) throw TooLarge();
      const pugi::xml_parse_result parsed = document.load_buffer(
          text.Text().data() + pos, end - pos, pugi::parse_default | pugi::parse_ws_pcdata_single);
      if (!parsed) throw EXmlFault(parsed.description());
      onElement(document.first_child());
      pos = end;
    }
  }
}
