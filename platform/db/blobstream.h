// TBlobStream: what TDataSet::CreateBlobStream hands out for one blob field of the current
// record, and TBlobStreamPtr, the owning handle whose release is the caller's "free".
#pragma once

#include <memory>

#include "platform/rtl/classes.h"

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// The bytes of one blob value held in memory. A dataset that shares one stream among all
// requests for a field (reference counting, cached memo text) overrides Release; the default
// frees the stream.
class TBlobStream : public TMemoryStream {
public:
  // Called exactly once per stream handed out, when the caller is done with it.
  virtual void Release() { delete this; }

protected:
  // Streams die through Release only.
  ~TBlobStream() override = default;
};

struct TBlobStreamRelease {
  void operator()(TBlobStream* stream) const { stream->Release(); }
};
using TBlobStreamPtr = std::unique_ptr<TBlobStream, TBlobStreamRelease>;
