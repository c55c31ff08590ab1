/*
 * Formats printf-style lines once and passes each to the shared sink under one mutex, or to
 * standard error when no sink is installed and the variable is set.
 */
#include "util/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {
std::mutex sinkLock;  // guards sink
LogSink sink;
}  // namespace

void SetLogSink(LogSink newSink) {
  std::lock_guard<std::mutex> guard(sinkLock);
  sink = std::move(newSink);
}

void WriteLogV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A first pass with a null buffer measures the text. It reads a copy because args can be used
  // only once.
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) return;
  std::string line(static_cast<size_t>(needed), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);

  std::lock_guard<std::mutex> guard(sinkLock);
  if (sink) {
    sink(line);
  } else if (std::getenv("RAVIK_LOG_STDERR")) {
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
  }
}

void WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogV(format, args);
  va_end(args);
}
