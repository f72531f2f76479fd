// TStream's buffer helpers and copying, and the in-memory TMemoryStream.
#include "platform/rtl/classes.h"

#include <algorithm>
#include <cstring>

// Finds the end by seeking to it and then seeks back to the caller's position, so a derived stream
// only needs Seek; TMemoryStream overrides this with its vector's size.
int64_t TStream::Size() {
  const int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A zero count never calls Read, and a short read raises EReadError, so the caller either gets
  // every byte asked for or an exception.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source: it is rewound first, so its previous position is lost.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t ChunkSize = 64 * 1024;
  // The buffer is at most 64 KiB and is reused for every chunk; for example, 150000 bytes are
  // copied as 65536, 65536 and 18928.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, ChunkSize)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min(left, ChunkSize);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // A position past the end (Seek allows it) gives 0 available bytes, so Read returns 0 and the
  // position stays where it was.
  const int64_t available = std::max<int64_t>(0, Size() - FPosition);
  const int64_t n = std::clamp<int64_t>(count, 0, available);
  if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // When Seek left the position past the end, resize zero-fills the gap between the old size and
  // the write.
  const int64_t end = FPosition + count;
  if (end > Size()) {
    // Grow geometrically so appending record by record stays linear.
    if (static_cast<size_t>(end) > FData.capacity())
      FData.reserve(std::max<size_t>(static_cast<size_t>(end), FData.capacity() * 2));
    FData.resize(static_cast<size_t>(end));
  }
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPosition;
  if (origin == TSeekOrigin::soEnd) base = Size();
  const int64_t position = base + offset;
  // Only a negative result is refused; a position past the end is kept and only takes effect on
  // the next Write.
  if (position < 0) throw EStreamError("Invalid stream position");
  FPosition = position;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream position");
  FData.resize(static_cast<size_t>(newSize));
  // Shrinking pulls the position back to the new end; growing leaves it unchanged and zero-fills
  // the added bytes.
  FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  // Gives the reserved capacity back as well as emptying the vector.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  // The content is replaced before reading, so if ReadBuffer throws, the stream holds size zero
  // bytes at position 0.
  FData.assign(static_cast<size_t>(size), 0);
  FPosition = 0;
  source.ReadBuffer(FData.data(), size);
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}
