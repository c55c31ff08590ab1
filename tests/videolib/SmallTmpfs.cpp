#include "SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace videolib_test {

SmallTmpfs::SmallTmpfs(size_t bytes) {
  char folder[] = "/tmp/ravik-tmpfs-XXXXXX";
  if (!::mkdtemp(folder)) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  path_ = folder;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("mounting a tmpfs needs root (") + std::strerror(errno) + ")";
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) ::rmdir(path_.c_str());
}

void SmallTmpfs::FillUp(size_t leave, const std::string& name) const {
  const int fd = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'x');
  for (;;) {
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || uint64_t(fs.f_bavail) * fs.f_frsize <= leave) break;
    if (::write(fd, block.data(), block.size()) <= 0) break;
  }
  ::close(fd);
}

namespace {

// Walks the file's top-level boxes from its start while their headers can be
// read; `visit` gets each box's type and whether all of it is in the file.
// True when the file ends where a whole box ends.
template <typename Visit>
bool WalkTopLevelBoxes(const std::string& path, Visit visit) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const uint64_t size = uint64_t(file.tellg());
  uint64_t at = 0;
  while (at + 8 <= size) {
    unsigned char head[16];
    file.seekg(std::streamoff(at));
    file.read(reinterpret_cast<char*>(head), 8);
    uint64_t box = (uint64_t(head[0]) << 24) | (uint64_t(head[1]) << 16) | (uint64_t(head[2]) << 8) | head[3];
    if (box == 1) {  // 64-bit size follows the type
      file.read(reinterpret_cast<char*>(head + 8), 8);
      box = 0;
      for (int i = 8; i < 16; ++i) box = (box << 8) | head[i];
    }
    if (box < 8) return false;
    visit(std::string(reinterpret_cast<const char*>(head + 4), 4), at + box <= size);
    at += box;
  }
  return at == size;
}

}  // namespace

bool EndsAtWholeBox(const std::string& path) {
  return WalkTopLevelBoxes(path, [](const std::string&, bool) {});
}

int WholeFragments(const std::string& path) {
  int fragments = 0;
  // A fragment is a "moof" box and the "mdat" box after it; a whole mdat closes one.
  WalkTopLevelBoxes(path, [&](const std::string& type, bool whole) { fragments += whole && type == "mdat"; });
  return fragments;
}

}  // namespace videolib_test
