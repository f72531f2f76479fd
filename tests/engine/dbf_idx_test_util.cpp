// Helpers shared by the index tests.
#include "tests/engine/dbf_idx_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/rtl/sysutils.h"
#include "tests/engine/test_util.h"

std::ostream& operator<<(std::ostream& out, const TEntry& entry) { return out << entry.RecNo << ":" << entry.Key; }

std::string KeyText(const TIndexTag& tag, const uint8_t* key) {
  if (tag.Order.Kind == TIndexKeyKind::Character) {
    std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  return Format("%g", NumericKeyValue(tag.Order.Kind, key));
}

std::vector<TEntry> WalkTag(TIndexFile& index, const std::string& tagName) {
  if (!tagName.empty()) {
    EXPECT_TRUE(index.SelectTag(tagName));
  }
  const TIndexTag& tag = index.Tag(index.SelectedTag());
  TTagTree tree(index, tag);
  std::vector<TEntry> entries;
  tree.First();
  while (tree.Next()) entries.push_back({tree.RecNo(), KeyText(tag, tree.Key())});
  std::vector<TEntry> backward;
  tree.Last();
  while (tree.Prev()) backward.push_back({tree.RecNo(), KeyText(tag, tree.Key())});
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, entries);
  return entries;
}

std::vector<int32_t> RecNos(const std::vector<TEntry>& entries) {
  std::vector<int32_t> recNos;
  for (const TEntry& entry : entries) recNos.push_back(entry.RecNo);
  return recNos;
}

std::vector<int32_t> PerlRecNos(const std::string& indexFile, const std::string& tag) {
  std::string open = "XBase::Index->new(\"" + indexFile + "\"" + (tag.empty() ? "" : ", tag => \"" + tag + "\"") + ")";
  std::string out = RunCommand("perl -MXBase::Index -e 'my $i = " + open +
                               " or die; $i->prepare_select; while (my ($k, $v) = $i->fetch) { print \"$v\\n\" }'");
  std::vector<int32_t> recNos;
  std::istringstream in(out);
  for (int32_t n; in >> n;) recNos.push_back(n);
  return recNos;
}
