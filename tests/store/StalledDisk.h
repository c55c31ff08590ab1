#pragma once
// A disk that stops answering flushes: an SQLite VFS over the default one
// whose xSync waits while the stall is on.  A write that commits then sits in
// the disk wait with whatever locks it holds, as on a slow or sleeping disk,
// and a test can see what else still gets through.  Installed as the default
// VFS for the test's lifetime, so the code under test needs no hook.
//
// Threads: any; Stall/Resume/WaitingFlushes from the test thread.
#include <sqlite3.h>

#include <stdexcept>

#include "support/StallSwitch.h"

class StalledDisk {
 public:
  StalledDisk() {
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("no default SQLite VFS");
    vfs_ = *real_;
    vfs_.iVersion = 2;  // no system-call overrides
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.zName = "ravik-test-stalled-disk";
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) { return Real(v)->xDelete(Real(v), name, syncDir); };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
      return Real(v)->xAccess(Real(v), name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
      return Real(v)->xFullPathname(Real(v), name, n, out);
    };
    vfs_.xDlOpen = nullptr;
    vfs_.xDlError = nullptr;
    vfs_.xDlSym = nullptr;
    vfs_.xDlClose = nullptr;
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) { return Real(v)->xRandomness(Real(v), n, out); };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return Real(v)->xSleep(Real(v), us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) { return Real(v)->xCurrentTime(Real(v), out); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) { return Real(v)->xGetLastError(Real(v), n, out); };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
      return Real(v)->xCurrentTimeInt64(Real(v), out);
    };
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~StalledDisk() {
    Resume();
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  StalledDisk(const StalledDisk&) = delete;
  StalledDisk& operator=(const StalledDisk&) = delete;

  // Every flush from now on waits until Resume.
  void Stall() { switch_.Stall(); }
  void Resume() { switch_.Resume(); }
  // Flushes waiting right now.
  int WaitingFlushes() { return switch_.Waiting(); }

 private:
  StallSwitch switch_;  // declared before kMethods, which reaches it

  struct File {
    sqlite3_file base;
    StalledDisk* disk;
    sqlite3_file* real;  // lives right after this struct
  };

  static sqlite3_vfs* Real(sqlite3_vfs* v) { return static_cast<StalledDisk*>(v->pAppData)->real_; }
  static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->disk = static_cast<StalledDisk*>(v->pAppData);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = Real(v)->xOpen(Real(v), name, file->real, flags, outFlags);
    if (file->real->pMethods) file->base.pMethods = &kMethods;
    return rc;
  }

  static const sqlite3_io_methods* M(sqlite3_file* f) { return R(f)->pMethods; }

  static inline const sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return M(f)->xClose(R(f)); },
      [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return M(f)->xRead(R(f), out, n, at); },
      [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) { return M(f)->xWrite(R(f), in, n, at); },
      [](sqlite3_file* f, sqlite3_int64 size) { return M(f)->xTruncate(R(f), size); },
      [](sqlite3_file* f, int flags) {
        reinterpret_cast<File*>(f)->disk->switch_.WaitWhileStalled();
        return M(f)->xSync(R(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(R(f), size); },
      [](sqlite3_file* f, int level) { return M(f)->xLock(R(f), level); },
      [](sqlite3_file* f, int level) { return M(f)->xUnlock(R(f), level); },
      [](sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(R(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return M(f)->xFileControl(R(f), op, arg); },
      [](sqlite3_file* f) { return M(f)->xSectorSize(R(f)); },
      [](sqlite3_file* f) { return M(f)->xDeviceCharacteristics(R(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return M(f)->xShmMap(R(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return M(f)->xShmLock(R(f), offset, n, flags); },
      [](sqlite3_file* f) { M(f)->xShmBarrier(R(f)); },
      [](sqlite3_file* f, int deleteFlag) { return M(f)->xShmUnmap(R(f), deleteFlag); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return M(f)->xFetch(R(f), at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return M(f)->xUnfetch(R(f), at, p); },
  };

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};
