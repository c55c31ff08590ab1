/*
 * Hooks five fatal signals so that the first crashing thread appends a crash line and a register
 * line to the day's log, writes a dump file (registers on x86-64, backtrace, memory map), and then
 * re-raises the signal with its default action. InstallCrashHandler copies the version and the
 * paths into fixed global buffers and takes the time-zone offset once, so the handler only reads
 * data prepared in advance. Text builds every line in a fixed buffer, and ClockNow works out the
 * local date by arithmetic, so neither needs the heap or the C library's time functions.
 */
#include "platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// The signals InstallCrashHandler hooks; each gets the same handler.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathSize = 1024;

// Copied at installation; read-only in the handler.
char versionText[64];
char logRoot[kPathSize];
char logFileName[128];
char dumpRoot[kPathSize];
long utcOffsetSeconds = 0;  // local time zone at installation
alignas(16) char alternateStack[128 * 1024];
// Set by the first thread to enter the handler and never cleared; any later thread parks in
// pause().
std::atomic<bool> handling{false};

// A bounded text builder that only touches its own buffer.
class Text {
 public:
  // Copies until the text ends or one byte is left for the terminator, so longer input is cut and
  // buffer_ stays terminated.
  Text& Add(const char* text) {
    while (*text && length_ + 1 < sizeof buffer_) buffer_[length_++] = *text++;
    buffer_[length_] = 0;
    return *this;
  }
  // Collects digits least significant first, zero-pads to width, then emits them reversed:
  // Decimal(7, 2) gives "07". A wider value is never cut.
  Text& Decimal(int64_t value, int width = 0) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: 0 - 2^63 as uint64_t is
    // 2^63.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    while (count < width) digits[count++] = '0';
    // The sign goes before the padding, so Decimal(-5, 3) gives "-005".
    if (negative) Add("-");
    char out[2] = {0, 0};
    while (count) {
      out[0] = digits[--count];
      Add(out);
    }
    return *this;
  }
  Text& Hex(uint64_t value) {
    char digits[17];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value);
    char out[2] = {0, 0};
    while (count) {
      out[0] = digits[--count];
      Add(out);
    }
    return *this;
  }
  const char* c_str() const { return buffer_; }
  size_t size() const { return length_; }

 private:
  char buffer_[kPathSize + 256] = {};
  size_t length_ = 0;
};

struct LocalClock {
  int year, month, day, hour, minute, second;
};

// Civil date from a day count (proleptic Gregorian); localtime_r may take
// locks and read files, so the conversion is done by hand.
LocalClock ClockNow() {
  // Real-time seconds plus the offset saved at installation give local seconds since the epoch.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t seconds = static_cast<int64_t>(now.tv_sec) + utcOffsetSeconds;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Floors for times before 1970: seconds -1 gives days -1 and rest 86399, that is, 23:59:59 of
  // the previous day.
  if (rest < 0) rest += 86400, --days;
  // From here on, years are counted from March (month index 0 maps to March below), so a leap day
  // is the last day of its year.
  days += 719468;
  // 146097 is the number of days in 400 Gregorian years; subtracting 146096 first makes the
  // division floor for negative counts.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  // Indices 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
  // next calendar year.
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
          static_cast<int>(rest % 60)};
}

// Retries on EINTR and continues after short writes; any other error or a zero-byte write drops
// the rest.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// Appends one "[YYYY-MM-DD hh:mm:ss]: message" line to the day folder's log. The mkdir result is
// ignored, and a file that cannot be opened drops the line.
void AppendLogLine(const LocalClock& clock, const char* message) {
  Text folder;
  folder.Add(logRoot).Decimal(clock.year, 4).Decimal(clock.month, 2).Decimal(clock.day, 2).Add("/");
  mkdir(folder.c_str(), 0755);
  Text path;
  path.Add(folder.c_str()).Add(logFileName);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  Text line;
  line.Add("[").Decimal(clock.year, 4).Add("-").Decimal(clock.month, 2).Add("-").Decimal(clock.day, 2);
  line.Add(" ").Decimal(clock.hour, 2).Add(":").Decimal(clock.minute, 2).Add(":").Decimal(clock.second, 2);
  line.Add("]: ").Add(message).Add("\n");
  WriteAll(fd, line.c_str(), line.size());
  close(fd);
}

// Fault address and four registers for the short log line; other architectures keep the
// placeholder names and zero values.
struct Registers {
  uint64_t address = 0;
  const char* names[4] = {"r0", "r1", "r2", "r3"};
  uint64_t values[4] = {};
};

Registers ReadRegisters(const void* context) {
  Registers registers;
  const auto* uc = static_cast<const ucontext_t*>(context);
  if (!uc) return registers;
#if defined(__x86_64__)
  registers.address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  const int which[4] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX};
  const char* names[4] = {"rax", "rbx", "rcx", "rdx"};
  for (int i = 0; i < 4; ++i) {
    registers.names[i] = names[i];
    registers.values[i] = static_cast<uint64_t>(uc->uc_mcontext.gregs[which[i]]);
  }
#elif defined(__aarch64__)
  registers.address = uc->uc_mcontext.pc;
  const char* names[4] = {"x0", "x1", "x2", "x3"};
  for (int i = 0; i < 4; ++i) {
    registers.names[i] = names[i];
    registers.values[i] = uc->uc_mcontext.regs[i];
  }
#endif
  return registers;
}

// Copies /proc/self/maps in 4 KiB reads so that backtrace addresses can be matched to loaded
// libraries; a read error ends the copy.
void CopyMemoryMap(int fd) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char chunk[4096];
  ssize_t got;
  while ((got = read(maps, chunk, sizeof chunk)) > 0) WriteAll(fd, chunk, static_cast<size_t>(got));
  close(maps);
}

// Header first, then every general register on x86-64, then up to 64 frames written by
// backtrace_symbols_fd straight to fd, then the memory map.
void WriteDumpBody(int fd, int signalNumber, const siginfo_t* info, const void* context) {
  Text header;
  header.Add("Ravik crash dump\nversion: ").Add(versionText);
  header.Add("\nprocessId: ").Decimal(getpid()).Add(" threadId: ").Decimal(gettid());
  header.Add("\nsignal: ").Decimal(signalNumber).Add(" code: ").Decimal(info ? info->si_code : 0);
  header.Add(" faultAddress: ").Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0).Add("\n\nregisters:\n");
  WriteAll(fd, header.c_str(), header.size());

  if (const auto* uc = static_cast<const ucontext_t*>(context)) {
#if defined(__x86_64__)
    // Names in the order of the gregs indices, so kNames[i] labels gregs[i].
    static const char* const kNames[NGREG] = {"r8",  "r9",  "r10", "r11", "r12", "r13",    "r14",
                                              "r15", "rdi", "rsi", "rbp", "rbx", "rdx",    "rax",
                                              "rcx", "rsp", "rip", "efl", "csgsfs", "err", "trapno",
                                              "oldmask", "cr2"};
    for (int i = 0; i < NGREG; ++i) {
      Text line;
      line.Add(kNames[i]).Add(": ").Hex(static_cast<uint64_t>(uc->uc_mcontext.gregs[i])).Add("\n");
      WriteAll(fd, line.c_str(), line.size());
    }
#else
    (void)uc;
#endif
  }

  WriteAll(fd, "\nbacktrace:\n", 12);
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);
  WriteAll(fd, "\nmemory map:\n", 13);
  CopyMemoryMap(fd);
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (handling.exchange(true)) {
    // Another thread is already writing the report; it ends the process.
    for (;;) pause();
  }
  // One clock reading names the log lines, the dump folder and the dump file, so they agree.
  const LocalClock clock = ClockNow();

  Text crash;
  crash.Add("Crash: version:").Add(versionText).Add(" processId:").Decimal(getpid());
  crash.Add(" threadId:").Decimal(gettid());
  AppendLogLine(clock, crash.c_str());

  const Registers registers = ReadRegisters(context);
  Text registerLine;
  registerLine.Add("Address:").Hex(registers.address).Add(", CPU register:");
  for (int i = 0; i < 4; ++i) registerLine.Add(" ").Add(registers.names[i]).Add(":").Hex(registers.values[i]);
  AppendLogLine(clock, registerLine.c_str());

  Text dumpFolder;
  dumpFolder.Add(dumpRoot).Decimal(clock.year, 4).Decimal(clock.month, 2).Decimal(clock.day, 2).Add("/");
  mkdir(dumpFolder.c_str(), 0755);
  Text dumpPath;
  dumpPath.Add(dumpFolder.c_str()).Add("CrashDump(").Decimal(clock.year, 4).Decimal(clock.month, 2);
  dumpPath.Decimal(clock.day, 2).Decimal(clock.hour, 2).Decimal(clock.minute, 2).Decimal(clock.second, 2);
  dumpPath.Add(").dmp");
  // Mode 0600 keeps the dump readable by the user alone; O_TRUNC means a second crash within the
  // same second replaces the earlier dump.
  const int fd = open(dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Text failure;
    failure.Add("Write crash file fail:").Decimal(errno).Add(", path:").Add(dumpPath.c_str());
    AppendLogLine(clock, failure.c_str());
  } else {
    WriteDumpBody(fd, signalNumber, info, context);
    close(fd);
  }

  // Let the signal end the process as it would have without us (core file,
  // exit status); it is delivered again once the handler returns.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signalNumber, &standard, nullptr);
  errno = savedErrno;
  raise(signalNumber);
}

// Copies at most size - 1 bytes and always terminates, so versionText keeps 63 characters of a
// longer string.
void CopyText(char* target, size_t size, const std::string& text) {
  const size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(target, text.data(), length);
  target[length] = 0;
}

}  // namespace

// Fills the globals, warms the unwinder and sets the calling thread's alternate stack before
// hooking any signal, so no handler runs before its data is in place.
void InstallCrashHandler(const CrashHandlerSettings& settings) {
  CopyText(versionText, sizeof versionText, settings.versionText);
  CopyText(logRoot, sizeof logRoot, settings.logRoot);
  CopyText(logFileName, sizeof logFileName, settings.logFileName);
  // An empty dumpRoot puts dumps in the log's day folders.
  CopyText(dumpRoot, sizeof dumpRoot, settings.dumpRoot.empty() ? settings.logRoot : settings.dumpRoot);

  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The offset is taken once, so times written after a later daylight-saving change keep this
  // offset.
  utcOffsetSeconds = local.tm_gmtoff;

  // The first backtrace loads the unwinder, which allocates; do it now.
  void* warmUp[2];
  backtrace(warmUp, 2);

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // Without SA_NODEFER the signal stays blocked while the handler runs, which lets the raise in
  // OnFatalSignal wait until the handler returns.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kFatalSignals) sigaction(signalNumber, &action, nullptr);
}
