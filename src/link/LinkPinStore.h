#pragma once
// The cameras' pinned identities: per UID the SHA-256 of the public key the
// camera showed at its first successful sign-in.  A camera that later shows
// another key is refused before it hears anything from us.
//
// The file is small text, one pin per line after a header line:
//   ravik-camera-pins 1
//   <uid> <64 lower-case hex digits>
// It is read as hostile input: at most kMaxPinFileBytes and kMaxPins are
// taken; a damaged file (wrong header, oversized) counts as "no pins", a
// damaged line as "no pin" for that line only, each with one log line.
// Writes are atomic (temporary file, fsync, rename, fsync of the folder) and
// merge: the file is read again just before a write and only the UIDs this
// store changed are replaced, so a second program on the same file (ravik-cam
// next to the client) does not lose its pins, and a damaged file is kept
// beside the new one as <file>.damaged instead of vanishing.  Each such
// read-modify-write holds an exclusive flock on <file>.lock (made beside it
// and left there), so two programs writing at once cannot interleave; a lock
// held by another program for more than 10 s fails the write (logged).
//
// Threads: every member may be called from any thread.  Changes go to the
// file on a writer thread of the store's own (started with the first change),
// so no caller ever waits for a disk; Flush waits for it.  The first Check
// reads the file on the caller's thread (a camera's connection thread).
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/LinkTls.h"

inline constexpr size_t kMaxPinFileBytes = 1024 * 1024;
inline constexpr size_t kMaxPins = 10000;

// Parses pin file text into *pins (emptied first).  False when the file as a
// whole is not a pin file (then *pins stays empty); *damagedLines counts lines
// that were skipped.  *why says what was wrong first.
bool ParseLinkPins(const std::string& text, std::map<std::string, LinkKeyHash>* pins,
                   size_t* damagedLines, std::string* why);
std::string FormatLinkPins(const std::map<std::string, LinkKeyHash>& pins);

class LinkPinStore {
 public:
  // An empty path keeps the pins in memory only (for the life of the store).
  explicit LinkPinStore(std::string path);
  ~LinkPinStore();  // writes what is still pending, then ends the writer
  LinkPinStore(const LinkPinStore&) = delete;
  LinkPinStore& operator=(const LinkPinStore&) = delete;

  enum class Verdict { Unknown, Match, Mismatch };
  Verdict Check(const std::string& uid, const LinkKeyHash& key);
  void Remember(const std::string& uid, const LinkKeyHash& key);
  void Forget(const std::string& uid);

  // Waits until every change so far has been written (or failed to be);
  // false when the last write failed.
  bool Flush();
  const std::string& Path() const { return path_; }

 private:
  void LoadLocked();   // lock_ held
  void WriterLoop();
  bool WriteChanges(const std::map<std::string, std::optional<LinkKeyHash>>& changes);

  const std::string path_;
  std::mutex lock_;  // guards everything below
  std::condition_variable changed_;
  bool loaded_ = false;
  std::map<std::string, LinkKeyHash> pins_;
  // Changes not yet in the file: a key to set, or nullopt to remove.
  std::map<std::string, std::optional<LinkKeyHash>> pending_;
  // Every change of this run, laid over the file when it is first read (so a
  // change stays in force when the file was not read yet or its write failed).
  std::map<std::string, std::optional<LinkKeyHash>> changes_;
  bool stopping_ = false;
  bool lastWriteOk_ = true;
  uint64_t changeCount_ = 0, writtenCount_ = 0;
  std::thread writer_;
};
