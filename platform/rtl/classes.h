// The run-time library's streams: the abstract TStream and the growable in-memory TMemoryStream.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/sysutils.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with a position. Read and Write transfer what they can and return the count;
// ReadBuffer and WriteBuffer raise EReadError / EWriteError on a short transfer.
class TStream {
public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position. A position before 0 is refused with EStreamError
  // "Invalid stream position"; one past the end is allowed (a later write extends).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's current position; count 0 copies all of source from its
  // start. Returns the bytes copied; a short source raises EReadError.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growable byte block it owns.
class TMemoryStream : public TStream {
public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

  // The bytes; valid until the next size change.
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  // Empties the stream and sets the position to 0.
  void Clear();
  // Replaces the content with all of source (from its start); position 0 afterwards.
  void LoadFromStream(TStream& source);
  // Writes the whole content to dest at dest's position.
  void SaveToStream(TStream& dest) const;

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};
