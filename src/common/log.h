// The program log: an in-memory list, newest entry first, mirrored to
// apppath() + "qln.log" after every entry.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace qln {

enum TLogLevel : uint8_t { LogWarning = 0, LogError = 1, LogInfo = 2 };

struct TLogEntry {
  int level = LogInfo;
  std::string time;     // the local time in the locale's long time format
  std::string window;   // caption of the active workspace, or "Mainwindow"
  std::string message;
};

// Adds one entry at the top of the log and rewrites the log file. Never throws:
// a log file that cannot be written leaves the entry in the list and is not logged again.
void AddLog(const std::string& message, int level);

// The entries, newest first.
const std::deque<TLogEntry>& LogEntries();
void ClearLog();

// The level letter of a log line: "I", "E", "W" or "?".
const char* LogLevelLetter(int level);
// The text of a log file: one line per entry, newest first, CR LF line ends.
std::string FormatLog();
// Writes the log to a file; false when it cannot be written.
bool SaveLog(const std::string& path);

}  // namespace qln
