#pragma once
// Where a recording's units end up; the MP4 writer in the product, a slow or
// failing stand-in in tests.  Called by the recorder's thread only.
#include <cerrno>
#include <functional>
#include <memory>

#include "videolib/MediaUnit.h"

namespace videolib {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // False stops the recording (the error has been logged).
  virtual bool Write(const MediaUnit& unit) = 0;
  // Finishes the file; false when that failed (logged).
  virtual bool Close() = 0;
  // After a failed Write or Close: the errno behind it (ENOSPC for a full disk).
  virtual int ErrorCode() const { return EIO; }
};

// Puts a slow or failing disk under every camera's recording, for tests:
// from the next file on, each opened writer passes through `wrap` before its
// recorder gets it.  An empty function leaves the writers as they are.
using RecordSinkWrap = std::function<std::unique_ptr<RecordSink>(std::unique_ptr<RecordSink>)>;
void SetRecordSinkWrap(RecordSinkWrap wrap);
std::unique_ptr<RecordSink> WrapRecordSink(std::unique_ptr<RecordSink> sink);

}  // namespace videolib
