// TIndexFile: creating files and tags, allocating pages, and keeping the tags in step with the
// records (keys from each tag's expression; unique and distinct tags).
#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_parser.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "platform/rtl/sysutils.h"

namespace {

// The expression field holds 220 bytes and must stay zero-terminated, so the text gets one byte
// less (219 characters).
constexpr int32_t kMaxExpressionText = kTagExpressionSize - 1;
// Goes into a tag entry's key-format byte when the tag is created without ixExpression; TagOptions
// reads a 0 in that byte back as ixExpression.
constexpr uint8_t kKeyFormatPlain = 16;
constexpr uint8_t kTagEntryFixedTwo = 2;
// Written only into NDX tag headers, as a little-endian 16-bit value at offsets 10 and 11,
// straight after the key type byte.
constexpr uint16_t kNdxHeaderMark = 0x5800;
// Unique-byte values for tag header offset 23, matching the flag bits set beside them in
// CreateTag.
constexpr uint8_t kUniqueByteDistinct = 0x21;
constexpr uint8_t kUniqueByteUnique = 1;
// A new MDX tag's page counter, before pages are allocated for it.
constexpr int32_t kMdxTagCounterStart = 4;
// Day number of 30 December 1899, the date-time numbers' day 0: dBase date keys count days
// from 1 January 4713 BC.
constexpr double kDateKeyOffset = 2415019;

// Stores three bytes from the local clock: the year as an offset from 1900, then month, then day.
void PutDate(uint8_t* p) {
  TOsLocalTime now = OsServices().LocalTime();
  p[0] = static_cast<uint8_t>(now.Year - 1900);
  p[1] = static_cast<uint8_t>(now.Month);
  p[2] = static_cast<uint8_t>(now.Day);
}

// Drops the part FileFolder reports and the extension FileExtension reports, then keeps at most 15
// characters. The callers' memcpy therefore never runs past the table-name field.
std::string TableNameOf(const std::string& fileName) {
  std::string name = fileName.substr(FileFolder(fileName).size());
  name = name.substr(0, name.size() - FileExtension(name).size());
  return name.substr(0, kMdxTableNameSize);
}

}  // namespace

// ---- Files and tags ----

int TIndexFile::MaxTags() const {
  // NDX files hold exactly one tag. The MDX table starts at byte 512 and its first slot is not a
  // tag, so with 32-byte entries (2048 - 512) / 32 - 1 = 47 tags fit, and with 44-byte entries
  // 1536 / 44 - 1 = 33; kMaxMdxTags can lower either figure.
  if (!IsMdx(FKind)) return 1;
  return std::min(kMaxMdxTags, (kMdxHeaderSize - kMdxTagTable) / TagEntrySize() - 1);
}

// Taken from the header byte rather than from the kind, so an opened file is read with whatever
// entry size it was written with.
int32_t TIndexFile::TagEntrySize() const { return Header()[kMdxTagEntrySize]; }

// Tag i sits in slot i + 1 because slot 0 is skipped. With 32-byte entries, tag 0 therefore starts
// at byte 544.
uint8_t* TIndexFile::TagEntry(int i) { return Header() + kMdxTagTable + TagEntrySize() * (i + 1); }
const uint8_t* TIndexFile::TagEntry(int i) const { return Header() + kMdxTagTable + TagEntrySize() * (i + 1); }

// The write-error state is reset before raising, so a later write does not meet a failure that was
// already reported.
void TIndexFile::WriteHeader() {
  MarkHeaderModified();
  SaveHeader();
  if (!WriteError()) return;
  ResetWriteError();
  RaiseDbfWriteError(STRING_WRITE_INDEX_ERROR);
}

void TIndexFile::SetTableName(const std::string& tableFileName) {
  if (!IsMdx(FKind)) return;
  std::string table = TableNameOf(tableFileName);
  // The field is zeroed first, so a shorter new name leaves no tail of the old one.
  std::fill(Header() + kMdxTableName, Header() + kMdxTableName + kMdxTableNameSize, 0);
  std::memcpy(Header() + kMdxTableName, table.data(), table.size());
  WriteHeader();
}

// Distinct and unique tags map to ixPrimary and ixUnique respectively. ixExpression is inferred
// only from an MDX tag entry's key-format byte being 0.
TIndexOptions TIndexFile::TagOptions(int i) const {
  const TIndexTag& tag = FTags[static_cast<size_t>(i)];
  TIndexOptions options = tag.Order.Descending ? ixDescending : 0;
  if (tag.Unique == TIndexUniqueKind::Distinct) options |= ixPrimary;
  if (tag.Unique == TIndexUniqueKind::Unique) options |= ixUnique;
  if (IsMdx(FKind) && TagEntry(i)[FKind == TIndexKind::Mdx7 ? kTagEntryKeyFormat7 : kTagEntryKeyFormat4] == 0)
    options |= ixExpression;
  return options;
}

// Needs exclusive use, and an unknown name is ignored. The cursor and the selection are dropped
// because either may rest on the removed tag.
void TIndexFile::DeleteTag(const std::string& name) {
  RequireExclusive();
  const int i = FindTag(name);
  if (i < 0) return;
  FCursor.reset();
  FSelected = -1;
  // An NDX file is its single tag, so removing the tag means closing and deleting the file; the
  // result of the delete is ignored.
  if (!IsMdx(FKind)) {
    CloseIndex();
    (void)DeleteFile();
    return;
  }
  const int count = TagCount();
  const size_t entrySize = static_cast<size_t>(TagEntrySize());
  // Later entries shift down one slot. With three tags and i = 0, two entries move; removing the
  // last tag moves nothing. The vacated last slot is then zeroed.
  std::memmove(TagEntry(i), TagEntry(i + 1), entrySize * static_cast<size_t>(count - 1 - i));
  std::memset(TagEntry(count - 1), 0, entrySize);
  PutLE16(Header() + kMdxTagCount, static_cast<uint16_t>(count - 1));
  PutDate(Header() + kMdxChanged);
  WriteHeader();
  FTags.erase(FTags.begin() + i);
  // Once the tag is gone, the first remaining tag, if any, becomes the selected one.
  if (!FTags.empty()) SelectTag(FTags.front().Name);
}

// The whole 2048-byte header is built from zero. A page is two 512-byte blocks, and the next free
// block starts at 4, the first block after the header.
void TIndexFile::WriteNewMdxHeader() {
  uint8_t* header = Header();
  std::fill(header, header + kMdxHeaderSize, 0);
  header[kMdxLayout] = FKind == TIndexKind::Mdx7 ? kMdxLayoutDbase7 : kMdxLayoutDbase4;
  PutDate(header + kMdxCreated);
  std::string table = TableNameOf(FTable.FileName());
  std::memcpy(header + kMdxTableName, table.data(), table.size());
  PutLE16(header + kMdxBlocksPerPage, kMdxPageSize / kIndexUnit);
  PutLE16(header + kMdxPageSizeField, kMdxPageSize);
  header[kMdxProduction] = 1;
  header[kMdxTagSlots] = kMaxMdxTags + 1;
  header[kMdxTagEntrySize] = static_cast<uint8_t>(FKind == TIndexKind::Mdx7 ? kTagEntrySize7 : kTagEntrySize4);
  header[kMdxLanguageId] = FTable.LanguageId();
  PutLE32(header + kMdxNextBlock, kMdxFirstBlock);
  PutDate(header + kMdxChanged);
  header[kMdxTagTableMark] = 1;
  WriteHeader();
}

// The expression is parsed once to learn the key's type. Character keys take their length from the
// parser, numeric results take a fixed length per kind, and any other result type is refused.
void TIndexFile::CreateTag(const std::string& expression, const std::string& name, TIndexOptions options) {
  if (static_cast<int32_t>(expression.size()) > kMaxExpressionText)
    RaiseDbfError(Format(STRING_INDEX_EXPRESSION_TEXT_TOO_LONG, expression, static_cast<int>(expression.size()),
                         kMaxExpressionText));
  TDbfIndexParser parser(&FTable);
  parser.UseExpression(expression);
  char keyType;
  int32_t keyLength;
  switch (parser.ResultType()) {
    case etString:
      keyType = 'C';
      keyLength = parser.KeyLength();
      break;
    case etInteger:
    case etLargeInt:
    case etFloat:
      keyType = 'N';
      keyLength = IsMdx(FKind) ? kMdxNumericKeyLength : kNdxNumericKeyLength;
      break;
    default:
      RaiseDbfError(STRING_INVALID_INDEX_TYPE);
  }
  // The capacity check applies only to MDX; an NDX file's single tag is replaced further down.
  if (IsMdx(FKind) && TagCount() >= MaxTags()) RaiseDbfError(STRING_TOO_MANY_INDEXES);

  TIndexTag tag;
  // MDX names are upper-cased and cut to one less than the name field, keeping a terminating zero:
  // 10 characters for dBase IV, 32 for dBase 7. An NDX tag takes the file's name.
  tag.Name = IsMdx(FKind) ? UpperCase(name).substr(0, static_cast<size_t>(
                                (FKind == TIndexKind::Mdx7 ? kTagEntryNameSize7 : kTagEntryNameSize4) - 1))
                          : FileName();
  tag.Header.assign(static_cast<size_t>(PageSizeOf(FKind)), 0);
  uint8_t* header = tag.Header.data();
  // For example, an NDX key of length 10 gives an entry size of (10 + 8 + 3) / 4 * 4 = 20 and a
  // page maximum of (512 - 4) / 20 = 25 keys.
  const TTagGeometry geometry = TTagGeometry::ForKeyLength(FKind, keyLength);
  uint8_t flags = keyType == 'C' ? kTagFlagCharacter : 0;
  if (options & ixDescending) flags |= kTagFlagDescending;
  // ixPrimary wins over ixUnique: a distinct tag sets both flag bits and unique byte 0x21.
  if (options & ixPrimary) {
    flags |= kTagFlagDistinct | kTagFlagUnique;
    header[kTagUniqueByte] = kUniqueByteDistinct;
  } else if (options & ixUnique) {
    flags |= kTagFlagUnique;
    header[kTagUniqueByte] = kUniqueByteUnique;
  }
  header[kTagFlags] = flags;
  header[kTagKeyType] = static_cast<uint8_t>(keyType);
  if (!IsMdx(FKind)) PutLE16(header + kTagKeyType + 1, kNdxHeaderMark);
  PutLE16(header + kTagKeyLength, static_cast<uint16_t>(keyLength));
  PutLE16(header + kTagMaxKeys, static_cast<uint16_t>(geometry.MaxKeys));
  // Code 1 is written only for NDX numeric keys; character keys and MDX numeric keys get 0.
  PutLE16(header + kTagKeyTypeCode, keyType == 'N' && !IsMdx(FKind) ? 1 : 0);
  PutLE16(header + kTagEntrySize, static_cast<uint16_t>(geometry.EntrySize));
  PutLE16(header + kTagEntrySize + 2, 2);
  // The header is zero-filled and the text is at most 219 bytes, so the expression always ends
  // with a zero.
  std::memcpy(header + kTagExpression, expression.data(), expression.size());
  header[kTagFixedOne] = 1;

  // The pages first, the header that makes them a tag last: a failure in between leaves unused
  // pages, never a tag that points at nothing.
  std::vector<uint8_t> emptyRoot(tag.Header.size(), 0);
  // The tag is not in FTags yet, so AllocatePages only advances the file-wide block counter. The
  // tag's own page counter is set to its starting value afterwards.
  if (IsMdx(FKind)) {
    tag.HeaderPage = AllocatePages(tag, 1);
    const int32_t root = AllocatePages(tag, 1);
    PutLE32(header + kTagRoot, static_cast<uint32_t>(root));
    PutLE32(header + kTagPageCounter, kMdxTagCounterStart);
    WritePage(root, emptyRoot);
  } else {
    // An NDX file holds only this tag, so any earlier tag and its cursor are dropped. The header
    // is page 0, the root is page 1, and the page counter 2 names the next free page.
    FTags.clear();
    FCursor.reset();
    CarryMark(tag.Header);
    PutLE32(header + kTagRoot, 1);
    PutLE32(header + kTagPageCounter, 2);
    WritePage(1, emptyRoot);
    ResizeToRecords(2);
  }
  WriteTagHeader(tag);
  // Reading the just-written header back fills the tag's fields from the same bytes the file now
  // holds.
  ReadTagHeader(tag);
  if (IsMdx(FKind)) {
    // TagCount() is the first unused slot, which becomes the new tag's entry.
    const int index = TagCount();
    uint8_t* entry = TagEntry(index);
    const bool level7 = FKind == TIndexKind::Mdx7;
    std::memset(entry, 0, static_cast<size_t>(TagEntrySize()));
    PutLE32(entry, static_cast<uint32_t>(tag.HeaderPage));
    std::memcpy(entry + kTagEntryName, tag.Name.data(), tag.Name.size());
    entry[level7 ? kTagEntryKeyFormat7 : kTagEntryKeyFormat4] = (options & ixExpression) ? 0 : kKeyFormatPlain;
    // The byte just before the key type letter is the one the layout fixes at 2.
    entry[(level7 ? kTagEntryKeyType7 : kTagEntryKeyType4) - 1] = kTagEntryFixedTwo;
    entry[level7 ? kTagEntryKeyType7 : kTagEntryKeyType4] = static_cast<uint8_t>(keyType);
    PutLE16(Header() + kMdxTagCount, static_cast<uint16_t>(index + 1));
    PutDate(Header() + kMdxChanged);
    WriteHeader();
  }
  FTags.push_back(std::move(tag));
  // FSelected is cleared so that SelectTag sets the new tag up even if its name matches the
  // current selection.
  FSelected = -1;
  SelectTag(FTags.back().Name);
}

void TIndexFile::WriteTagHeader(const TIndexTag& tag) {
  WritePage(tag.HeaderPage, tag.Header);
  // The NDX tag header is the file header the paged file keeps.
  if (!IsMdx(FKind)) std::memcpy(Header(), tag.Header.data(), kNdxPageSize);
}

// Turns a const reference back into the mutable element by its distance from the start of FTags.
// The tag must therefore be an element of FTags.
TIndexTag& TIndexFile::TagOf(const TIndexTag& tag) {
  return FTags[static_cast<size_t>(&tag - FTags.data())];
}

// MDX pages come from the file-wide next-block counter, two blocks per page: with the counter at 4
// and count 1, the call returns 4 and leaves 6. NDX pages come from the tag's own counter.
int32_t TIndexFile::AllocatePages(const TIndexTag& tag, int32_t count) {
  const int32_t step = IsMdx(FKind) ? kMdxPageSize / kIndexUnit : 1;
  const bool listed = &tag >= FTags.data() && &tag < FTags.data() + FTags.size();
  int32_t first;
  if (IsMdx(FKind)) {
    first = static_cast<int32_t>(GetLE32(Header() + kMdxNextBlock));
    PutLE32(Header() + kMdxNextBlock, static_cast<uint32_t>(first + step * count));
    WriteHeader();
  } else {
    first = static_cast<int32_t>(GetLE32(tag.Header.data() + kTagPageCounter));
  }
  // A tag being created is not listed yet; its header is written when it is complete.
  if (!listed) return first;
  TIndexTag& owner = TagOf(tag);
  // For NDX, bumping this counter is itself the allocation. For MDX it is only the tag's own
  // count. Either way the header is written at once.
  PutLE32(owner.Header.data() + kTagPageCounter, GetLE32(owner.Header.data() + kTagPageCounter) + step * count);
  WriteTagHeader(owner);
  return first;
}

// Called after the new root page has been written, so the header never names a page that does not
// exist yet.
void TIndexFile::SetTagRoot(const TIndexTag& tag, int32_t root) {
  TIndexTag& owner = TagOf(tag);
  PutLE32(owner.Header.data() + kTagRoot, static_cast<uint32_t>(root));
  WriteTagHeader(owner);
}

// ---- Keys ----

std::vector<uint8_t> TIndexFile::RecordKey(const TIndexTag& tag, const uint8_t* record) const {
  TDbfIndexParser& parser = *tag.Parser;
  const char* result = parser.EvaluateRecord(record);
  const ExprValueType type = parser.ResultType();
  // A string result's length is capped at the key length; other result types have no text length.
  const size_t textLength =
      type == etString ? parser.ResultTextLength(result, static_cast<size_t>(tag.Geometry.KeyLength)) : 0;
  return ResultKey(tag, type, result, textLength);
}

std::vector<uint8_t> TIndexFile::ResultKey(const TIndexTag& tag, ExprValueType type, const char* result,
                                           size_t textLength) {
  const int32_t keyLength = tag.Geometry.KeyLength;
  // The key starts as blanks. Shorter text therefore ends space-padded, and a character tag given
  // a non-string result stays all blanks.
  std::vector<uint8_t> key(static_cast<size_t>(keyLength), ' ');
  if (tag.Order.Kind == TIndexKeyKind::Character) {
    if (type != etString) return key;
    std::memcpy(key.data(), result, std::min(textLength, key.size()));
    return key;
  }
  double value = 0;
  switch (type) {
    case etInteger: {
      int32_t n;
      std::memcpy(&n, result, sizeof n);
      value = n;
      break;
    }
    case etLargeInt: {
      int64_t n;
      std::memcpy(&n, result, sizeof n);
      value = static_cast<double>(n);
      break;
    }
    case etFloat:
    case etDateTime:
      std::memcpy(&value, result, sizeof value);
      // Date-times count from day 0 of the date-time numbers; adding the offset moves them to
      // dBase day numbers, so day 0 becomes 2415019.
      if (type == etDateTime) value += kDateKeyOffset;
      break;
    default:
      break;
  }
  // MDX numeric keys take their own encoding; NDX keys store the little-endian double itself.
  if (tag.Order.Kind == TIndexKeyKind::MdxNumeric) {
    EncodeMdxNumber(value, key.data());
  } else {
    PutLEDouble(key.data(), value);
  }
  return key;
}

// ---- Record changes ----

// Every change of the keys (and KeyRefusal's look, which `marks` false) runs inside one, so
// that in shared modes the first page stays locked, waiting, from before the headers are read
// again until the change's last write, and a change that writes is marked (BeginChange). A
// change left by an exception does not settle: its mark stays for the next change to repair.
class TIndexFile::TSharedChange {
 public:
  TSharedChange(TIndexFile& file, bool marks) : FFile(file) { FFile.BeginChange(marks); }
  // The change settles only when no exception has started since construction. FExceptions is
  // captured before BeginChange runs, because member initializers run before the constructor body.
  ~TSharedChange() { FFile.EndChange(std::uncaught_exceptions() == FExceptions); }
  TSharedChange(const TSharedChange&) = delete;
  TSharedChange& operator=(const TSharedChange&) = delete;

 private:
  TIndexFile& FFile;
  int FExceptions = std::uncaught_exceptions();
};

// Inside a failure already on its way, so a write that fails here is not reported: the header,
// and with it the mark, goes back only after every page did, so that a page that could not be
// put back leaves the mark for the next change to repair.
bool TIndexFile::PutBackChange() {
  // Write errors here are reset rather than raised. The header goes back only if every page did,
  // and a failing refresh is swallowed. The result says whether everything went back.
  for (const auto& [page, bytes] : FPagesBefore) WriteRecordAt(page, bytes.data());
  bool whole = !WriteError();
  ResetWriteError();
  if (whole) {
    std::copy(FHeaderBefore.begin(), FHeaderBefore.end(), Header());
    MarkHeaderModified();
    SaveHeader();
    whole = !WriteError();
    ResetWriteError();
  }
  try {
    RefreshHeaders();
  } catch (const EDbfError&) {
  }
  return whole;
}

bool TIndexFile::TakesPart(const TIndexTag& tag, const uint8_t* record) {
  // A tag with key length 0 never holds entries. A distinct tag leaves out records carrying the
  // deleted flag.
  if (tag.Geometry.KeyLength == 0) return false;
  return !(tag.Unique == TIndexUniqueKind::Distinct && record[0] == kDbfDeletedFlag);
}

void TIndexFile::BuildKeyViolation(const TIndexTag& tag, const uint8_t* key, int32_t heldBy) {
  // Only the first violation is kept until TakeKeyViolation clears it.
  if (!FKeyViolation.empty()) return;
  // A numeric key's bytes mean nothing to a reader: the message shows its number.
  std::string text = tag.Order.Kind == TIndexKeyKind::Character
                         ? std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength))
                         : Format("%g", NumericKeyValue(tag.Order.Kind, key));
  // Trailing blanks are trimmed, so "AB  " becomes "AB". An all-blank key gives npos, and npos + 1
  // wraps to 0, which leaves empty text.
  text.erase(text.find_last_not_of(' ') + 1);
  FKeyViolation = Format(STRING_KEY_VIOLATION, tag.Name, heldBy, text);
}

std::string TIndexFile::TakeKeyViolation() { return std::exchange(FKeyViolation, std::string()); }

// `done` ends at the tag being handled when the loop stops. On a false return, it names the
// distinct tag that refused the key.
bool TIndexFile::InsertKeys(int32_t recNo, const uint8_t* record, size_t& done) {
  for (done = 0; done < FTags.size(); ++done) {
    const TIndexTag& tag = FTags[done];
    if (!TakesPart(tag, record)) continue;
    std::vector<uint8_t> key = RecordKey(tag, record);
    TTagTree tree(*this, tag);
    if (tag.Unique != TIndexUniqueKind::None && tree.Search(key.data(), TIndexSearchMode::Exact)) {
      // A unique tag keeps the key's existing entry and quietly leaves this record out.
      if (tag.Unique == TIndexUniqueKind::Unique) continue;
      BuildKeyViolation(tag, key.data(), tree.RecNo());
      return false;
    }
    tree.Insert(key.data(), recNo);
  }
  return true;
}

bool TIndexFile::Insert(int32_t recNo, const uint8_t* record) {
  // Under FNoEdit, nothing is written and the insert reports success.
  if (FNoEdit) return true;
  const TSharedChange change(*this, true);
  size_t done = 0;
  // A write that fails may leave the failing tag with or without the key: it is tried too.
  const TUndoOnFailure undo([&] { RemoveKeys(std::min(done + 1, FTags.size()), recNo, record); });
  if (InsertKeys(recNo, record, done)) return true;
  // On a refusal, only the tags before the refusing one hold the new key, so only those are
  // cleared.
  RemoveKeys(done, recNo, record);
  return false;
}

// Keys are recomputed from the same record, so the entries removed are exactly those an insert of
// that record would add.
void TIndexFile::RemoveKeys(size_t count, int32_t recNo, const uint8_t* record) {
  for (size_t i = 0; i < count; ++i) {
    const TIndexTag& tag = FTags[i];
    if (TakesPart(tag, record)) (void)TTagTree(*this, tag).Remove(RecordKey(tag, record).data(), recNo);
  }
}

void TIndexFile::Delete(int32_t recNo, const uint8_t* record) {
  if (FNoEdit) return;
  const TSharedChange change(*this, true);
  RemoveKeys(FTags.size(), recNo, record);
}

bool TIndexFile::MoveKey(const TIndexTag& tag, int32_t recNo, const uint8_t* from, const uint8_t* to) {
  const bool inFrom = TakesPart(tag, from);
  const bool inTo = TakesPart(tag, to);
  std::vector<uint8_t> fromKey = RecordKey(tag, from);
  std::vector<uint8_t> toKey = RecordKey(tag, to);
  // When the record's membership and its key are both unchanged, the tag is left alone.
  if (inFrom == inTo && tag.Order.Compare(fromKey.data(), toKey.data()) == 0) return true;
  TTagTree tree(*this, tag);
  // Search lands on the first equal key. If that entry is this record's own, there is no conflict.
  if (inTo && tag.Unique != TIndexUniqueKind::None && tree.Search(toKey.data(), TIndexSearchMode::Exact) &&
      tree.RecNo() != recNo) {
    if (tag.Unique == TIndexUniqueKind::Distinct) {
      BuildKeyViolation(tag, toKey.data(), tree.RecNo());
      return false;
    }
    // In a unique tag that already holds the new key, the old entry goes and no new one is added,
    // so the record drops out of the tag.
    if (inFrom) (void)tree.Remove(fromKey.data(), recNo);
    return true;
  }
  if (inFrom) (void)tree.Remove(fromKey.data(), recNo);
  if (inTo) tree.Insert(toKey.data(), recNo);
  return true;
}

bool TIndexFile::Update(int32_t recNo, const uint8_t* oldRecord, const uint8_t* newRecord) {
  if (FNoEdit) return true;
  const TSharedChange change(*this, true);
  size_t moved = 0;
  // Tags whose entry moved go back, last first; after a failed write the failing tag too (its
  // old entry may be gone and the new one not yet in).
  auto moveBack = [&](size_t count) {
    while (count > 0) (void)MoveKey(FTags[--count], recNo, newRecord, oldRecord);
  };
  const TUndoOnFailure undo([&] { moveBack(std::min(moved + 1, FTags.size())); });
  for (; moved < FTags.size(); ++moved) {
    // A refusing MoveKey returns before changing its tag, so only the `moved` tags before it are
    // moved back.
    if (MoveKey(FTags[moved], recNo, oldRecord, newRecord)) continue;
    moveBack(moved);
    return false;
  }
  return true;
}

std::string TIndexFile::KeyRefusal(int32_t recNo, const uint8_t* oldRecord, const uint8_t* newRecord) {
  if (FNoEdit) return {};
  // The change marks nothing because it only looks: only distinct tags are checked, and an empty
  // string means the keys are accepted.
  const TSharedChange change(*this, false);
  for (const TIndexTag& tag : FTags) {
    if (tag.Unique != TIndexUniqueKind::Distinct || !TakesPart(tag, newRecord)) continue;
    std::vector<uint8_t> key = RecordKey(tag, newRecord);
    TTagTree tree(*this, tag);
    if (!tree.Search(key.data(), TIndexSearchMode::Exact)) continue;
    // An edited record's own entry is no conflict (a distinct tag holds each key once).
    if (oldRecord != nullptr && tree.RecNo() == recNo) continue;
    BuildKeyViolation(tag, key.data(), tree.RecNo());
    return TakeKeyViolation();
  }
  return {};
}
