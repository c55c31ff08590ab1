// A writer killed with SIGKILL at an arbitrary moment leaves a sound file
// that holds every row whose write had returned.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "store/StoreTestSupport.h"

// Needed for posix_spawn so the writer inherits this process's environment.
extern char** environ;

namespace {

// acknowledged holds every line the writer printed. waitStatus is the status collected by waitpid.
struct WriterRun {
    std::set<std::string> acknowledged;
    int waitStatus = 0;
};

// Starts the writer, kills it after `killAfter` acknowledged rows, and
// collects every acknowledgement it managed to send before dying.
WriterRun RunAndKill(const std::string& file, const std::string& prefix, int killAfter) {
    WriterRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and both original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // The writer program's path comes from the RAVIK_STORE_CRASH_WRITER macro and is passed the
    // file and the uid prefix.
    std::string program = RAVIK_STORE_CRASH_WRITER;
    char* argv[] = {program.data(), const_cast<char*>(file.c_str()), const_cast<char*>(prefix.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 once the child has exited.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }

    std::string pending;
    char buffer[4096];
    bool killed = false;
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // end of file: the writer is gone
        pending.append(buffer, static_cast<size_t>(n));
        // Only complete lines count. A partial line stays in pending until the rest arrives.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            run.acknowledged.insert(pending.substr(0, end));
        // The kill is sent once, and reading goes on afterwards so acknowledgements already in the
        // pipe are still collected.
        if (!killed && static_cast<int>(run.acknowledged.size()) >= killAfter) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    // Reaps the child and records how it ended.
    waitpid(pid, &run.waitStatus, 0);
    return run;
}

TEST(CameraDBCrashSafetyTest, KilledWriterLeavesEveryReturnedWriteIntact) {
    TempFolder folder;
    const std::string file = folder.file("Camera.db");
    std::set<std::string> allAcknowledged;

    // All three rounds use the same file, with growing kill points. The acknowledgements add up
    // across rounds, so each round also checks every row acknowledged in the earlier ones.
    const int killPoints[] = {1, 37, 150};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const WriterRun run = RunAndKill(file, "r" + std::to_string(round) + "-", killPoints[round]);
        // WIFSIGNALED rules out a writer that finished normally before the kill was sent.
        ASSERT_TRUE(WIFSIGNALED(run.waitStatus)) << "writer ended on its own, status " << run.waitStatus;
        EXPECT_EQ(WTERMSIG(run.waitStatus), SIGKILL);
        ASSERT_GE(static_cast<int>(run.acknowledged.size()), killPoints[round]);
        allAcknowledged.insert(run.acknowledged.begin(), run.acknowledged.end());

        // Opening the file read-write rolls back whatever the kill left half done.
        ExecuteSql(file, "SELECT 1");
        EXPECT_EQ(ReadOne(file, "PRAGMA integrity_check"), "ok");
        std::set<std::string> stored;
        for (const auto& row : ReadRows(file, "SELECT uid FROM deviceInfo")) stored.insert(row[0]);
        std::set<std::string> pending;
        for (const auto& row : ReadRows(file, "SELECT uid FROM IOSendInfo")) pending.insert(row[0]);
        // Each acknowledged uid must appear in both deviceInfo and IOSendInfo.
        for (const std::string& uid : allAcknowledged) {
            EXPECT_TRUE(stored.count(uid)) << "row lost: " << uid;
            EXPECT_TRUE(pending.count(uid)) << "pending entry lost: " << uid;
        }
    }
}

}  // namespace
