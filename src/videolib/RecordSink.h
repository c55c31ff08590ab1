#pragma once
// Where a recording's units end up; the MP4 writer in the product, a slow or
// failing stand-in in tests.  Called by the recorder's thread only.
#include "videolib/MediaUnit.h"

namespace videolib {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // False stops the recording (the error has been logged).
  virtual bool Write(const MediaUnit& unit) = 0;
  virtual void Close() = 0;
};

}  // namespace videolib
