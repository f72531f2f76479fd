// Streams: the memory stream and TStream's buffer and copy helpers.
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds the string from Memory() with an explicit length of Size() bytes, so zero bytes inside
// the stream are kept and can be compared.
std::string Content(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.Size()));
}

// A stream that accepts no bytes, as a full disk would.
class TFullStream : public TMemoryStream {
public:
  // Reports no bytes written for every call, so WriteBuffer sees a short write and must raise
  // EWriteError, as the test below checks.
  int64_t Write(const void*, int64_t) override { return 0; }
};

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  EXPECT_EQ(stream.Position(), 5);
  // Five bytes, three back from the end, gives position 2.
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 2);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 3);  // a short read returns what there is
  EXPECT_STREQ(buffer, "llo");
  EXPECT_EQ(stream.Read(buffer, 8), 0);

  stream.Seek(8, TSeekOrigin::soBeginning);  // writing past the end fills the gap with zeros
  stream.WriteBuffer("!", 1);
  EXPECT_EQ(Content(stream), std::string("hello\0\0\0!", 9));

  // Shrinking the stream from 9 bytes to 2 also pulls the position back from 9 to the new end.
  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(Content(stream), "he");
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, ShortTransfersRaise) {
  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  stream.SetPosition(0);
  char buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 3), EReadError);
  // A seek before the first byte is refused instead of being clamped to 0.
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  TFullStream full;
  try {
    full.WriteBuffer("x", 1);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}

TEST(MemoryStream, CopyLoadAndSave) {
  TMemoryStream source;
  // The byte pattern i * 7 varies along all 200000 bytes, so a dropped or reordered stretch in the
  // copy changes the result.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  source.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));

  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(source, 0), 200000);  // 0 copies all from the start
  EXPECT_EQ(Content(copy), big);

  source.SetPosition(199990);
  TMemoryStream tail;
  EXPECT_EQ(tail.CopyFrom(source, 10), 10);
  EXPECT_EQ(Content(tail), big.substr(199990));
  source.SetPosition(199990);
  // Eleven bytes are asked for but only ten remain; the ten-byte tail used below shows that the
  // failed copy added nothing to tail.
  EXPECT_THROW(tail.CopyFrom(source, 11), EReadError);

  TMemoryStream loaded;
  loaded.WriteBuffer("old", 3);
  // The old content is replaced, not added to. The whole of tail is loaded even though its
  // position is at its end.
  loaded.LoadFromStream(tail);
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_EQ(Content(loaded), big.substr(199990));

  TMemoryStream saved;
  saved.WriteBuffer(">", 1);
  // SaveToStream writes at saved's current position, after the ">", so the result is the two
  // joined.
  loaded.SaveToStream(saved);
  EXPECT_EQ(Content(saved), ">" + big.substr(199990));
}

}  // namespace
