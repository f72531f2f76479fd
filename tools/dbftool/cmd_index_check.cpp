// dbftool index check: every tag of the table's index files through the engine's index check,
// keys in its problems shown as the other index commands show them.
#include "engine/dbf_idxcheck.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/index.h"

TJson CheckIndexes(TOpenTable& table, const TTableIndexes& indexes) {
  const TKeyText keyText = [&](const TIndexTag& tag, const uint8_t* key) {
    try {
      TJson json = KeyJson(tag, key, table.TextCodePage());
      return json.is_string() ? "'" + json.get<std::string>() + "'" : json.dump();
    } catch (const EToolError&) {
      return "0x" + ToHex(std::string_view(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength)));
    }
  };
  TJson tags = TJson::array();
  for (TIndexFile* file : indexes.Files()) {
    if (const TLocaleMismatch* mismatch = file->LocaleMismatch())
      return {{"ok", false}, {"file", IndexFileLabel(*file)}, {"problem", LocaleMismatchText(*mismatch)}};
    for (int i = 0; i < file->TagCount(); ++i) {
      const TIndexTag& tag = file->Tag(i);
      const TTagCheckResult result = CheckTag(table.File(), *file, tag, keyText);
      if (!result.Problem.empty())
        return {{"ok", false}, {"file", IndexFileLabel(*file)}, {"tag", TagLabel(*file, tag)}, {"problem", result.Problem}};
      tags.push_back({{"tag", TagLabel(*file, tag)}, {"entries", result.Entries}});
    }
  }
  return {{"ok", true}, {"tags", tags}};
}
