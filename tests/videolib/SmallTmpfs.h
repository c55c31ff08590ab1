#pragma once
// A small tmpfs of its own for tests of a full disk.  Mounting needs root
// (CI runs as root); elsewhere Mounted() is false and Why() says so, and the
// test skips with that message.
#include <cstddef>
#include <string>

namespace videolib_test {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t bytes);
  ~SmallTmpfs();  // unmounts and removes the folder
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }
  // Writes a filler file until no more than `leave` bytes are free.
  void FillUp(size_t leave = 0, const std::string& name = "filler") const;

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

// The file is a sequence of whole top-level MP4 boxes: nothing half written at its end.
bool EndsAtWholeBox(const std::string& path);
// The whole fragments of a recording the file holds so far.
int WholeFragments(const std::string& path);

}  // namespace videolib_test
