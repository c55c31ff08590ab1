/*
 * Keeps a per-UID map of pinned key hashes in memory and mirrors changes to a text file. Check
 * loads the file lazily on first use under lock_, then lays this run's changes_ over it; Remember
 * and Forget update memory, queue the change in pending_, bump changeCount_ and start the writer
 * thread on first use. The writer copies pending_, writes it without the mutex held, then advances
 * writtenCount_, which Flush waits on. Each write takes a lock file, rereads and merges the file,
 * and replaces it by renaming a fsynced temporary file.
 */
#include "link/LinkPinStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/LinkMessages.h"
#include "util/Hex.h"
#include "util/Log.h"
#include "util/ThreadSignalStack.h"

namespace {
constexpr char kHeader[] = "ravik-camera-pins 1";

// Missing is kept apart from Failed because an absent file just means no pins yet, while a failed
// read is logged and makes WriteChanges set the file aside as damaged.
enum class ReadOutcome { Read, Missing, TooLarge, Failed };

// Reads at most kMaxPinFileBytes; a longer file is not read at all.
ReadOutcome ReadBounded(const std::string& path, std::string* text, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadOutcome::Missing;
    *why = std::strerror(errno);
    return ReadOutcome::Failed;
  }
  text->clear();
  char buffer[16384];
  ReadOutcome outcome = ReadOutcome::Read;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      outcome = ReadOutcome::Failed;
      break;
    }
    if (n == 0) break;
    // The size check runs before the append, so the text never exceeds kMaxPinFileBytes; on
    // TooLarge it holds a partial read that callers ignore.
    if (text->size() + size_t(n) > kMaxPinFileBytes) {
      *why = "larger than " + std::to_string(kMaxPinFileBytes) + " bytes";
      outcome = ReadOutcome::TooLarge;
      break;
    }
    text->append(buffer, size_t(n));
  }
  close(fd);
  return outcome;
}

// Loops because write may accept fewer bytes than asked; a zero return is treated as failure so
// the loop cannot spin for ever.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Holds an exclusive flock on `<pin file>.lock` for one read-modify-write.
// The lock is on a file of its own because the pin file itself is replaced by
// a rename: a lock on it would stay with the old inode.  The lock file is
// never removed (a removed one would let two programs lock two inodes).
class PinFileLock {
 public:
  // Waits at most kWait for a program that holds it (its write takes
  // milliseconds; a stopped one must not stall this store for ever).
  static constexpr std::chrono::milliseconds kWait{10000};

  explicit PinFileLock(const std::string& pinPath, std::string* why) {
    fd_ = open((pinPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      *why = std::string("cannot open its lock file: ") + std::strerror(errno);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    // The pause doubles up to 20 ms: 1, 2, 4, 8, 16, 20, 20… until the 10 s deadline.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return;
      }
      // EINTR is retried like a busy lock; any other errno means the lock cannot be had at all.
      if (errno != EWOULDBLOCK && errno != EINTR) {
        *why = std::string("cannot lock its lock file: ") + std::strerror(errno);
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        *why = "another program has held its lock file for more than " +
               std::to_string(kWait.count() / 1000) + " s";
        return;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
  ~PinFileLock() {
    if (fd_ >= 0) close(fd_);  // closing lets go of the lock
  }
  PinFileLock(const PinFileLock&) = delete;
  PinFileLock& operator=(const PinFileLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// "pins" gives ".", "/pins" gives "/", "a/b/pins" gives "a/b"; WriteChanges fsyncs that folder
// after its rename.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool ParseLinkPins(const std::string& text, std::map<std::string, LinkKeyHash>* pins,
                   size_t* damagedLines, std::string* why) {
  pins->clear();
  *damagedLines = 0;
  if (text.size() > kMaxPinFileBytes) {
    *why = "pin file too large";
    return false;
  }
  size_t at = 0, lineNumber = 0;
  bool header = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Moving past the '\n' means a trailing newline ends the loop without an extra empty line.
    at = end + 1;
    ++lineNumber;
    if (header) {
      // The header must be the very first line, so text that starts with a blank line is refused
      // as a whole.
      if (line != kHeader) {
        *why = "not a pin file (unknown first line)";
        return false;
      }
      header = false;
      continue;
    }
    if (line.empty()) continue;
    const size_t blank = line.find(' ');
    std::vector<uint8_t> key;
    // With no blank, uid and hex are both left empty for the checks below.
    const std::string uid = blank == std::string::npos ? std::string() : line.substr(0, blank);
    const std::string hex = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Once kMaxPins distinct UIDs are held, every later line counts as damaged, even one that
    // repeats a held UID; a repeat before that limit simply overwrites the earlier key.
    if (!IsValidLinkUid(uid) || hex.size() != 2 * LinkKeyHash().size() || !ParseHexBytes(hex, &key) ||
        pins->size() >= kMaxPins) {
      // Only the first damaged line sets *why, so the log names where trouble began.
      if ((*damagedLines)++ == 0)
        *why = pins->size() >= kMaxPins ? "more than " + std::to_string(kMaxPins) + " pins"
                                        : "damaged line " + std::to_string(lineNumber);
      continue;
    }
    LinkKeyHash hash;
    std::copy(key.begin(), key.end(), hash.begin());
    (*pins)[uid] = hash;
  }
  // Still true only for empty text, as any first line either matches the header or returns
  // earlier.
  if (header) {
    *why = "empty pin file";
    return false;
  }
  return true;
}

std::string FormatLinkPins(const std::map<std::string, LinkKeyHash>& pins) {
  std::string text = std::string(kHeader) + "\n";
  // The map iterates in UID order, so output is sorted and parses back into the same map.
  for (const auto& [uid, key] : pins) text += uid + " " + HexText(key.data(), key.size()) + "\n";
  return text;
}

LinkPinStore::LinkPinStore(std::string path) : path_(std::move(path)) {}

LinkPinStore::~LinkPinStore() {
  // Flush comes first so pending changes reach the file before stopping_ lets WriterLoop return.
  Flush();
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void LinkPinStore::LoadLocked() {
  // loaded_ is set before reading, so a missing, damaged or unreadable file is not retried on
  // later Checks.
  if (loaded_) return;
  loaded_ = true;
  if (path_.empty()) return;
  std::string text, why;
  switch (ReadBounded(path_, &text, &why)) {
    case ReadOutcome::Missing:
      break;
    case ReadOutcome::Read: {
      size_t damaged = 0;
      if (!ParseLinkPins(text, &pins_, &damaged, &why))
        WriteLog("camera pins: %s: %s; no camera is pinned", path_.c_str(), why.c_str());
      else if (damaged)
        WriteLog("camera pins: %s: %zu damaged lines skipped (first: %s)", path_.c_str(), damaged,
                 why.c_str());
      break;
    }
    case ReadOutcome::TooLarge:
    case ReadOutcome::Failed:
      WriteLog("camera pins: cannot read %s: %s; no camera is pinned", path_.c_str(), why.c_str());
      break;
  }
  // Changes made before the first read (a forget) stay on top of the file.
  for (const auto& [uid, key] : changes_) {
    if (key)
      pins_[uid] = *key;
    else
      pins_.erase(uid);
  }
}

LinkPinStore::Verdict LinkPinStore::Check(const std::string& uid, const LinkKeyHash& key) {
  std::lock_guard<std::mutex> guard(lock_);
  LoadLocked();
  auto it = pins_.find(uid);
  if (it == pins_.end()) return Verdict::Unknown;
  return it->second == key ? Verdict::Match : Verdict::Mismatch;
}

void LinkPinStore::Remember(const std::string& uid, const LinkKeyHash& key) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Before the first load pins_ is left alone; LoadLocked applies changes_ when it reads.
    if (loaded_) pins_[uid] = key;
    pending_[uid] = key;
    changes_[uid] = key;
    ++changeCount_;
    // The writer starts lazily and only with a path; an empty path keeps changes in memory and
    // Flush returns at once.
    if (!path_.empty() && !writer_.joinable()) writer_ = std::thread([this] {
      ThreadSignalStack signalStack;
      WriterLoop();
    });
  }
  changed_.notify_all();
}

void LinkPinStore::Forget(const std::string& uid) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (loaded_) pins_.erase(uid);
    // nullopt marks a removal, which WriteChanges applies by erasing the UID from the reread file.
    pending_[uid] = std::nullopt;
    changes_[uid] = std::nullopt;
    ++changeCount_;
    if (!path_.empty() && !writer_.joinable()) writer_ = std::thread([this] {
      ThreadSignalStack signalStack;
      WriterLoop();
    });
  }
  changed_.notify_all();
}

bool LinkPinStore::Flush() {
  std::unique_lock<std::mutex> guard(lock_);
  if (path_.empty()) return true;
  // Only changes made before this call are waited for; later ones need another Flush.
  const uint64_t wanted = changeCount_;
  // The !joinable test releases a caller when no writer was ever started.
  changed_.wait(guard, [&] { return writtenCount_ >= wanted || !writer_.joinable(); });
  return lastWriteOk_;
}

void LinkPinStore::WriterLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping with nothing left
    // A copy is written so Remember and Forget can keep changing pending_ while the mutex is
    // released for the disk.
    const std::map<std::string, std::optional<LinkKeyHash>> changes = pending_;
    const uint64_t upTo = changeCount_;
    guard.unlock();
    const bool ok = WriteChanges(changes);
    guard.lock();
    // Changes made meanwhile stay pending for the next round.
    for (const auto& [uid, key] : changes) {
      auto it = pending_.find(uid);
      // An entry changed again during the write compares unequal and stays for the next round.
      if (it != pending_.end() && it->second == key) pending_.erase(it);
    }
    lastWriteOk_ = ok;
    // writtenCount_ moves only when nothing is left pending, so Flush does not return while newer
    // changes wait.
    if (pending_.empty()) writtenCount_ = upTo;
    if (!ok) {
      // On failure the queue is dropped and writtenCount_ caught up so Flush waiters wake and see
      // false.
      pending_.clear();  // logged; memory keeps the pins for this run
      writtenCount_ = changeCount_;
    }
    changed_.notify_all();
  }
}

bool LinkPinStore::WriteChanges(const std::map<std::string, std::optional<LinkKeyHash>>& changes) {
  std::string text, why;
  // From the read to the rename no other program may write the file, or
  // the pins it adds meanwhile would be lost when ours replaces it.
  const PinFileLock lock(path_, &why);
  if (!lock.Locked()) {
    WriteLog("camera pins: cannot write %s: %s", path_.c_str(), why.c_str());
    return false;
  }
  // Read the file again: another program may have pinned cameras meanwhile.
  std::map<std::string, LinkKeyHash> pins;
  bool keepDamaged = false;
  const ReadOutcome read = ReadBounded(path_, &text, &why);
  if (read == ReadOutcome::Read) {
    size_t damaged = 0;
    // Any damaged line or a refused file sets keepDamaged, and the file is then set aside as
    // damaged.
    keepDamaged = !ParseLinkPins(text, &pins, &damaged, &why) || damaged > 0;
  } else if (read != ReadOutcome::Missing) {
    keepDamaged = true;
  }
  for (const auto& [uid, key] : changes) {
    if (key)
      pins[uid] = *key;
    else
      pins.erase(uid);
  }
  // If this rename fails the damaged file is simply replaced by the new one below.
  if (keepDamaged && std::rename(path_.c_str(), (path_ + ".damaged").c_str()) == 0)
    WriteLog("camera pins: the damaged %s is kept as %s.damaged", path_.c_str(), path_.c_str());

  const std::string temp = path_ + ".tmp";
  const std::string out = FormatLinkPins(pins);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && WriteAll(fd, out) && fsync(fd) == 0;
  // errno is saved before close can overwrite it, so the log names the first failure.
  const int error = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    WriteLog("camera pins: cannot write %s: %s", path_.c_str(), std::strerror(error ? error : errno));
    // On any failure the temporary file is removed and the real file is left as it was.
    unlink(temp.c_str());
    return false;
  }
  const int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // Syncing the folder makes the rename itself durable; a failure here does not fail the write.
    fsync(folder);
    close(folder);
  }
  return true;
}
