#pragma once
// Process-wide logging entry for every layer below the application.
// The application's log writer (CLogFile) installs itself as the sink at
// start-up; until then, and in tools and tests that install none, lines are
// dropped unless RAVIK_LOG_STDERR is set.  Any thread may call WriteLog.
#include <cstdarg>
#include <functional>
#include <string>

using LogSink = std::function<void(const std::string& line)>;

// Installs (or, with an empty function, removes) the sink.  The sink is
// called under the log mutex, one line at a time.
void SetLogSink(LogSink sink);

// printf-style; the text is formatted once and handed to the sink.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLogV(const char* format, va_list args);
