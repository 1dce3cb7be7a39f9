/*
 * Entries go into a function-local deque, newest at the front. Each AddLog stamps the time and the
 * active window's caption, tells the UI host, and then rewrites the whole log file from FormatLog.
 * The host calls in AddLog swallow exceptions; ClearLog calls the host without that guard.
 */
#include "common/log.h"

#include <ctime>
#include <fstream>

#include "common/paths.h"
#include "common/uihost.h"

namespace qln {

namespace {
std::deque<TLogEntry>& Entries() {
  static std::deque<TLogEntry> entries;
  return entries;
}

std::string LongTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  // %X is the locale's time format; strftime returns 0 when the text does not fit, which leaves
  // the time empty.
  size_t n = std::strftime(buf, sizeof buf, "%X", &local);
  return std::string(buf, n);
}
}  // namespace

const char* LogLevelLetter(int level) {
  switch (level) {
    case LogInfo:
      return "I";
    case LogError:
      return "E";
    case LogWarning:
      return "W";
    default:
      return "?";
  }
}

void AddLog(const std::string& message, int level) {
  TLogEntry entry;
  entry.level = level;
  entry.time = LongTimeNow();
  try {
    entry.window = UIHost().ActiveWindowCaption();
  } catch (...) {
  }
  if (entry.window.empty()) entry.window = "Mainwindow";
  entry.message = message;
  Entries().push_front(entry);
  try {
    // The host gets the stored entry at the front of the deque, not the local copy.
    UIHost().LogAdded(Entries().front());
  } catch (...) {
  }
  // The whole file is rewritten on every entry, and SaveLog's result is ignored.
  SaveLog(apppath() + "qln.log");
}

const std::deque<TLogEntry>& LogEntries() { return Entries(); }

void ClearLog() {
  Entries().clear();
  UIHost().LogCleared();
}

std::string FormatLog() {
  std::string out;
  for (const TLogEntry& e : Entries()) {
    out += LogLevelLetter(e.level);
    out += " > ";
    out += e.time;
    out += " > ";
    out += e.window;
    out += " > ";
    out += e.message;
    out += "\r\n";
  }
  return out;
}

bool SaveLog(const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  const std::string text = FormatLog();
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(f.flush());
}

}  // namespace qln
