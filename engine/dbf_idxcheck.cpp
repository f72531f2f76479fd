// The index check: a tag's tree walked from its root, every page and entry against the file
// and the table.
#include "engine/dbf_idxcheck.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_idxkey.h"
#include "engine/dbf_idxpage.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"

namespace {

// As deep as the engine walks a tree before calling it damaged.
constexpr int kMaxDepth = 64;

struct TTagProblem {
  std::string Text;
};

class TTagCheck {
 public:
  TTagCheck(TDbfFile& table, TIndexFile& file, const TIndexTag& tag, const TKeyText& keyText)
      : FTable(table), FFile(file), FTag(tag), FKeyText(keyText), FKeyLength(static_cast<size_t>(tag.Geometry.KeyLength)) {}

  int64_t Run() {
    LoadRecordKeys();
    Visit(FTag.Root(), 0, nullptr, nullptr);
    CheckNoneMissing();
    return FEntries;
  }

 private:
  const uint8_t* RecordKey(int32_t recNo) const {
    return FKeys.data() + static_cast<size_t>(recNo) * FKeyLength;
  }

  std::string Text(const uint8_t* key) const { return FKeyText(FTag, key); }

  [[noreturn]] static void Fail(std::string text) { throw TTagProblem{std::move(text)}; }

  // Every record's key as its expression gives it now, and whether the record belongs in the
  // tag at all (a deleted record is not in a distinct tag).
  void LoadRecordKeys() {
    TDbfFile& table = FTable;
    FRecords = table.CountRecords();
    FKeys.assign(static_cast<size_t>(FRecords + 1) * FKeyLength, 0);
    FBelongs.assign(static_cast<size_t>(FRecords + 1), false);
    FSeen.assign(static_cast<size_t>(FRecords + 1), false);
    std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
    for (int32_t n = 1; n <= FRecords; ++n) {
      if (table.ReadRecordAt(n, record.data()) != table.RecordSize()) {
        FRecords = n - 1;
        break;
      }
      if (!TIndexFile::TakesPart(FTag, record.data())) continue;
      std::vector<uint8_t> key = FFile.RecordKey(FTag, record.data());
      std::copy(key.begin(), key.end(), FKeys.begin() + static_cast<ptrdiff_t>(n * FKeyLength));
      FBelongs[static_cast<size_t>(n)] = true;
    }
  }

  // Pages are read where the file allocated them: NDX below its page count, MDX below its next
  // free block.
  void CheckAllocated(int32_t page) {
    const bool mdx = IsMdx(FFile.Kind());
    const int64_t limit = mdx ? GetLE32(FFile.Header() + kMdxNextBlock) : GetLE32(FTag.Header.data() + kTagPageCounter);
    const int32_t span = mdx ? kMdxPageSize / kIndexUnit : 1;
    if (page < FirstPageOf(FFile.Kind()) || page + span > limit)
      Fail(Format("page %d lies beyond the pages the file has allocated", page));
  }

  bool Before(const uint8_t* a, const uint8_t* b) const { return FTag.Order.Compare(a, b) < 0; }

  // `low` and `high` are the keys of the parent entries around this page (null: no bound).
  void Visit(int32_t page, int depth, const uint8_t* low, const uint8_t* high) {
    if (depth >= kMaxDepth) Fail(Format("the tree is deeper than %d pages", kMaxDepth));
    if (!FVisited.insert(page).second) Fail(Format("page %d is reached twice", page));
    CheckAllocated(page);
    std::vector<uint8_t> buffer;
    FFile.ReadPage(page, buffer);
    const TIndexPageView view(FFile.Kind(), FTag.Geometry, buffer.data());
    if (!view.Fits()) Fail(Format("page %d holds more keys than fit", page));
    for (int32_t i = 0; i < view.KeyCount(); ++i) {
      const uint8_t* key = view.Key(i);
      if ((low && Before(key, low)) || (high && Before(high, key)))
        Fail(Format("key %s on page %d lies outside the keys its parent page gives it", Text(key), page));
      if (i > 0 && Before(key, view.Key(i - 1)))
        Fail(Format("keys out of order on page %d: %s after %s", page, Text(key), Text(view.Key(i - 1))));
    }
    if (!view.IsInner()) {
      if (FLeafDepth < 0) FLeafDepth = depth;
      if (depth != FLeafDepth) Fail(Format("leaf page %d lies at another depth than the first leaf", page));
      for (int32_t i = 0; i < view.KeyCount(); ++i) TakeEntry(view.RecNo(i), view.Key(i));
      return;
    }
    for (int32_t i = 0; i < view.PointerCount(); ++i) {
      Visit(view.LowerPage(i), depth + 1, i > 0 ? view.Key(i - 1) : low, i < view.KeyCount() ? view.Key(i) : high);
    }
  }

  void TakeEntry(int32_t recNo, const uint8_t* key) {
    if (recNo < 1 || recNo > FRecords)
      Fail(Format("an entry names record %d; the table has %d records", recNo, FRecords));
    if (!FLastKey.empty() && Before(key, FLastKey.data()))
      Fail(Format("keys out of order: %s (record %d) after %s", Text(key), recNo, Text(FLastKey.data())));
    const size_t n = static_cast<size_t>(recNo);
    if (FSeen[n]) Fail(Format("record %d is in the tag twice", recNo));
    if (!FBelongs[n]) Fail(Format("record %d is deleted but still in the tag", recNo));
    if (!KeyMatches(key, RecordKey(recNo)))
      Fail(Format("record %d is filed under %s but its key is %s", recNo, Text(key), Text(RecordKey(recNo))));
    if (FTag.Unique != TIndexUniqueKind::None && !FLastKey.empty() && !Before(FLastKey.data(), key))
      Fail(Format("key %s is in the tag twice, but the tag holds each key once", Text(key)));
    FSeen[n] = true;
    FLastKey.assign(key, key + FKeyLength);
    if (FTag.Unique == TIndexUniqueKind::Unique) FUniqueKeys.insert(FUniqueKeys.end(), key, key + FKeyLength);
    ++FEntries;
  }

  // Character keys are the expression's very bytes; numbers compare by value, since other
  // programs spell MDX numbers differently.
  bool KeyMatches(const uint8_t* stored, const uint8_t* expected) const {
    if (FTag.Order.Kind == TIndexKeyKind::Character) return std::equal(stored, stored + FKeyLength, expected);
    return FTag.Order.Compare(stored, expected) == 0;
  }

  // Every record that belongs is in the tag; in a unique tag, its key is (held by the record
  // that came first).
  void CheckNoneMissing() {
    const size_t keys = FUniqueKeys.size() / std::max<size_t>(FKeyLength, 1);
    for (int32_t n = 1; n <= FRecords; ++n) {
      if (!FBelongs[static_cast<size_t>(n)] || FSeen[static_cast<size_t>(n)]) continue;
      if (FTag.Unique == TIndexUniqueKind::Unique) {
        size_t lo = 0, hi = keys;
        while (lo < hi) {
          const size_t mid = lo + (hi - lo) / 2;
          if (Before(FUniqueKeys.data() + mid * FKeyLength, RecordKey(n))) lo = mid + 1; else hi = mid;
        }
        if (lo < keys && FTag.Order.Compare(FUniqueKeys.data() + lo * FKeyLength, RecordKey(n)) == 0) continue;
      }
      Fail(Format("record %d (key %s) is missing from the tag", n, Text(RecordKey(n))));
    }
  }

  TDbfFile& FTable;
  TIndexFile& FFile;
  const TIndexTag& FTag;
  const TKeyText& FKeyText;
  size_t FKeyLength;
  int32_t FRecords = 0;
  std::vector<uint8_t> FKeys;  // record n's key at n * key length
  std::vector<bool> FBelongs;
  std::vector<bool> FSeen;
  std::unordered_set<int32_t> FVisited;
  int FLeafDepth = -1;
  std::vector<uint8_t> FLastKey;
  std::vector<uint8_t> FUniqueKeys;  // a unique tag's keys in order, one run
  int64_t FEntries = 0;
};

}  // namespace

TTagCheckResult CheckTag(TDbfFile& table, TIndexFile& file, const TIndexTag& tag, const TKeyText& keyText) {
  try {
    return {{}, TTagCheck(table, file, tag, keyText).Run()};
  } catch (const TTagProblem& found) {
    return {found.Text, 0};
  } catch (const EDbfError& error) {
    return {error.Message(), 0};
  }
}

std::string CheckOpenIndexes(TDbfFile& table) {
  const TKeyText keyText = [](const TIndexTag& tag, const uint8_t* key) {
    if (tag.Order.Kind != TIndexKeyKind::Character) return Format("%g", NumericKeyValue(tag.Order.Kind, key));
    std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength));
    return "'" + text.substr(0, text.find_last_not_of(' ') + 1) + "'";
  };
  for (const auto& open : table.IndexFiles()) {
    auto* file = dynamic_cast<TIndexFile*>(open.get());
    if (file == nullptr || !file->Active()) continue;
    for (int i = 0; i < file->TagCount(); ++i) {
      const TTagCheckResult result = CheckTag(table, *file, file->Tag(i), keyText);
      if (!result.Problem.empty()) return file->FileName() + " tag " + file->Tag(i).Name + ": " + result.Problem;
    }
  }
  return {};
}
