// Helper for the crash-safety test: writes camera rows to Camera.db in a loop
// and reports each row on stdout only after its write has returned.
// Usage: store_crash_writer <Camera.db path> <uid prefix>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "store/CameraDB.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    CCameraDB db(argv[1]);
    const std::string prefix = argv[2];
    for (long i = 0;; ++i) {
        const std::string uid = prefix + std::to_string(i);
        if (!db.SaveDeviceInfo(uid, "camera " + uid, "pw", "52063714", "user", 1, 1, 0)) return 1;
        if (!db.AddIOSendInfo(uid, 0x330, i, 8, i)) return 1;
        const std::string line = uid + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    }
}
