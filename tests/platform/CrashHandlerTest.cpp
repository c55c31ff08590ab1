/*
 * Each crash kind runs in a forked child that installs the crash handler and then crashes. The
 * test checks three things: the fatal signal still ends the child, exactly one log file holds two
 * timestamped lines with version, process id, thread id, fault address and registers, and one dump
 * lies beside that log with its register, backtrace and memory-map sections. A second test points
 * the dump folder at a regular file and expects the log to report that the dump could not be
 * written, with the full intended path.
 */
#include "platform/CrashHandler.h"
#include "TestHome.h"
#include "util/MessageThread.h"
#include "util/SerialWorker.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Volatile, so the compiler must read it on every call and cannot treat the recursion as endless
// and remove or reshape it.
volatile int keepRecursing = 1;

// The noinline attribute, the volatile 1 KiB frame and the addition done after the recursive call
// keep every level a real stack frame, so the call cannot become a loop and the stack really
// overflows.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return keepRecursing ? Recurse(depth + 1) + frame[0] : 0;
}

// The volatile pointer keeps the store from being dropped, so the write through null raises
// SIGSEGV.
void WriteThroughNull() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// On a thread of its own, because the test framework would catch it on this one.
void ThrowUncaught() {
  // An exception leaving a thread's function calls std::terminate, which aborts, so this case
  // expects SIGABRT rather than SIGSEGV.
  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

// The fault happens off the main thread, so the logged thread id must differ from the process id.
void CrashOnSecondThread() {
  std::thread(WriteThroughNull).join();
}

// Threads that Ravik starts run out of stack: each made its own signal stack.
void OverflowOnMessageThread() {
  CMessageThread thread;
  // The handler never returns because Recurse only ends by overflowing; the posted message starts
  // it, and the process dies before Join can finish.
  thread.Start([](const ThreadMessage&) { return Recurse(0) != 0; });
  thread.Post(ThreadMessage{1, 0, 0, {}});
  thread.Join();
}

void OverflowOnSerialWorker() {
  SerialWorker worker;
  worker.Run([] { Recurse(0); });
  worker.Flush();
}

std::string ReadFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Runs `crash` in a child process with the handler installed and returns how
// the child ended.
int RunCrashingChild(const CrashHandlerSettings& settings, void (*crash)()) {
  // Only the child installs the handler and crashes, so the test process itself is never touched;
  // _exit(0) is reached only if the crash did not kill the child, and that makes WIFSIGNALED fail.
  const pid_t child = fork();
  if (child == 0) {
    InstallCrashHandler(settings);
    crash();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

std::vector<fs::path> FilesNamed(const fs::path& root, const std::regex& pattern) {
  std::vector<fs::path> found;
  // A root that was never created yields an empty list rather than an iterator error.
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (std::regex_match(entry.path().filename().string(), pattern)) found.push_back(entry.path());
  return found;
}

const std::regex kStamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]: )");

TEST(CrashHandler, FatalSignalsLeaveLogLinesAndADump) {
  const struct {
    const char* name;
    void (*crash)();
    int signal;
    bool otherThread;
  } cases[] = {
      {"null-write", WriteThroughNull, SIGSEGV, false},
      {"stack-overflow", [] { Recurse(0); }, SIGSEGV, false},
      {"uncaught-exception", ThrowUncaught, SIGABRT, true},
      {"second-thread", CrashOnSecondThread, SIGSEGV, true},
      {"message-thread-stack-overflow", OverflowOnMessageThread, SIGSEGV, true},
      {"serial-worker-stack-overflow", OverflowOnSerialWorker, SIGSEGV, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a freshly emptied folder, so files counted below come only from this crash.
    const fs::path root = fs::path(TestHome()) / "crash" / c.name / "Log";
    fs::remove_all(root.parent_path());
    fs::create_directories(root);
    // The fields are, in order: the version, the log folder, the log file name and the dump
    // folder; the folders end in '/'.
    const CrashHandlerSettings settings{"1.2.3.4", root.string() + "/", "Ravik.log", root.string() + "/"};

    const int status = RunCrashingChild(settings, c.crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal must still end the process";
    EXPECT_EQ(WTERMSIG(status), c.signal);

    // The log is searched below root rather than in it directly, because the handler may place it
    // in a subfolder.
    const auto logs = FilesNamed(root, std::regex("Ravik\\.log"));
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadFile(logs[0]);
    std::smatch match;
    // regex_match must cover the whole file, so the log holds exactly these two lines and nothing
    // else.
    ASSERT_TRUE(std::regex_match(
        log, match,
        std::regex(R"(\[[-0-9 :]{19}\]: Crash: version:1\.2\.3\.4 processId:(\d+) threadId:(\d+)\n)"
                   R"(\[[-0-9 :]{19}\]: Address:[0-9a-f]+, CPU register: rax:[0-9a-f]+ rbx:[0-9a-f]+ )"
                   R"(rcx:[0-9a-f]+ rdx:[0-9a-f]+\n)")))
        << log;
    // Group 1 is the process id and group 2 the thread id; on Linux the main thread's id equals
    // the process id, so they differ only for the other-thread cases.
    EXPECT_EQ(match[1] != match[2], c.otherThread) << log;

    const auto dumps = FilesNamed(root, std::regex(R"(CrashDump\(\d{14}\)\.dmp)"));
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].parent_path(), logs[0].parent_path()) << "the dump lies beside the day's log";
    const std::string dump = ReadFile(dumps[0]);
    for (const char* part : {"version: 1.2.3.4", "rip: ", "backtrace:", "memory map:", "[stack]"})
      EXPECT_NE(dump.find(part), std::string::npos) << part;
  }
}

TEST(CrashHandler, DumpThatCannotBeCreatedIsReportedInTheLog) {
  const fs::path base = fs::path(TestHome()) / "crash" / "no-dump";
  fs::remove_all(base);
  fs::create_directories(base / "Log");
  // A regular file takes the name the dump folder would need, so nothing can be created under it.
  std::ofstream(base / "not-a-folder") << "x";
  const std::string blocked = (base / "not-a-folder").string() + "/";
  const CrashHandlerSettings settings{"1.2.3.4", (base / "Log").string() + "/", "Ravik.log", blocked};

  const int status = RunCrashingChild(settings, WriteThroughNull);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto logs = FilesNamed(base / "Log", std::regex("Ravik\\.log"));
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = ReadFile(logs[0]);
  // The failure line must end the log and name the blocked folder, then an eight-digit subfolder,
  // then the dump name.
  const std::regex failure(R"(\]: Write crash file fail:20, path:)" + blocked +
                           R"(\d{8}/CrashDump\(\d{14}\)\.dmp\n$)");
  EXPECT_TRUE(std::regex_search(log, failure)) << log;
}

}  // namespace
