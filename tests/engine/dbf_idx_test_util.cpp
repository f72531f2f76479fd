// Helpers shared by the index tests.
#include "tests/engine/dbf_idx_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/rtl/sysutils.h"
#include "tests/engine/test_util.h"

// Holds the shared index-test helpers: text forms of keys and entries for test messages, a walk
// over one tag in both directions, a check that every tag of every open index file agrees with the
// table's records, and the record numbers Perl's XBase::Index reads from a file. WalkTag and
// ExpectTagMatches both drive a TTagTree built over an index and one of its tags, moving it with
// First and Next or Last and Prev. ExpectIndexesMatch calls ExpectTagMatches once for each tag of
// each active index. The operator here lets gtest print entries as RECNO:KEY when vectors of them
// differ.
std::ostream& operator<<(std::ostream& out, const TEntry& entry) { return out << entry.RecNo << ":" << entry.Key; }

std::string KeyText(const TIndexTag& tag, const uint8_t* key) {
  if (tag.Order.Kind == TIndexKeyKind::Character) {
    std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength));
    // Trailing blanks are cut; an all-blank key gives an empty string, since find_last_not_of
    // returns npos and npos + 1 wraps to 0.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Numeric kinds are decoded to a double and printed with %g, so 12.5 becomes "12.5".
  return Format("%g", NumericKeyValue(tag.Order.Kind, key));
}

std::vector<TEntry> WalkTag(TIndexFile& index, const std::string& tagName) {
  // An empty name keeps whatever tag is already selected.
  if (!tagName.empty()) {
    EXPECT_TRUE(index.SelectTag(tagName));
  }
  const TIndexTag& tag = index.Tag(index.SelectedTag());
  TTagTree tree(index, tag);
  std::vector<TEntry> entries;
  // An entry is taken only after each successful Next, so First has to leave the tree ahead of the
  // first entry.
  tree.First();
  while (tree.Next()) entries.push_back({tree.RecNo(), KeyText(tag, tree.Key())});
  std::vector<TEntry> backward;
  tree.Last();
  while (tree.Prev()) backward.push_back({tree.RecNo(), KeyText(tag, tree.Key())});
  // The reversed backward walk must equal the forward one, so a broken link between pages shows up
  // even when each direction alone looks sorted.
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, entries);
  return entries;
}

namespace {

// Keys must never decrease, and must strictly increase unless Unique is None; each record number
// may appear only once; each entry's record must take part in the tag and give exactly the stored
// key now. Then, for every tag that is not unique, the count of entries must equal the count of
// records that take part.
void ExpectTagMatches(TDbfFile& table, TIndexFile& index, const TIndexTag& tag) {
  SCOPED_TRACE(tag.Name);
  (void)WalkTag(index, tag.Name);  // forward and backward agree
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  TTagTree tree(index, tag);
  tree.First();
  std::vector<uint8_t> previous;
  std::set<int32_t> seen;
  while (tree.Next()) {
    const int32_t recNo = tree.RecNo();
    std::vector<uint8_t> key(tree.Key(), tree.Key() + tag.Geometry.KeyLength);
    if (!previous.empty()) {
      int order = tag.Order.Compare(previous.data(), key.data());
      EXPECT_LE(order, tag.Unique == TIndexUniqueKind::None ? 0 : -1) << "out of order at record " << recNo;
    }
    previous = key;
    EXPECT_TRUE(seen.insert(recNo).second) << "record " << recNo << " twice";
    // ASSERT ends this tag's check when a record cannot be read in full, since the checks after it
    // would read a partly filled buffer.
    ASSERT_EQ(table.ReadRecordAt(recNo, record.data()), table.RecordSize()) << "record " << recNo;
    EXPECT_TRUE(TIndexFile::TakesPart(tag, record.data())) << "record " << recNo << " does not belong";
    EXPECT_EQ(tag.Order.Compare(index.RecordKey(tag, record.data()).data(), key.data()), 0)
        << "record " << recNo << " under key " << KeyText(tag, key.data());
  }
  // A unique tag keeps one entry per key, so records that share a key are rightly absent and the
  // count cannot be compared.
  if (tag.Unique == TIndexUniqueKind::Unique) return;
  size_t belonging = 0;
  for (int32_t n = 1; n <= table.CountRecords(); ++n) {
    table.ReadRecordAt(n, record.data());
    if (TIndexFile::TakesPart(tag, record.data())) ++belonging;
  }
  EXPECT_EQ(seen.size(), belonging);
}

}  // namespace

void ExpectIndexesMatch(TDbfFile& table) {
  for (const auto& file : table.IndexFiles()) {
    auto& index = dynamic_cast<TIndexFile&>(*file);
    if (!index.Active()) continue;
    for (int t = 0; t < index.TagCount(); ++t) ExpectTagMatches(table, index, index.Tag(t));
  }
}

std::vector<int32_t> RecNos(const std::vector<TEntry>& entries) {
  std::vector<int32_t> recNos;
  for (const TEntry& entry : entries) recNos.push_back(entry.RecNo);
  return recNos;
}

std::vector<int32_t> PerlRecNos(const std::string& indexFile, const std::string& tag) {
  // The tag option is added only when a tag is named; with no tag the file is opened as a single
  // index.
  std::string open = "XBase::Index->new(\"" + indexFile + "\"" + (tag.empty() ? "" : ", tag => \"" + tag + "\"") + ")";
  std::string out = RunCommand("perl -MXBase::Index -e 'my $i = " + open +
                               " or die; $i->prepare_select; while (my ($k, $v) = $i->fetch) { print \"$v\\n\" }'");
  std::vector<int32_t> recNos;
  std::istringstream in(out);
  // The printed record numbers are read back one per line, stopping at the first token that is not
  // a number.
  for (int32_t n; in >> n;) recNos.push_back(n);
  return recNos;
}
