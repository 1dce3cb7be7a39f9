// quillon-cli scan: fills a workspace as "Add files by folder", a drop of files
// and "Add files by playlist" do, and prints its rows in list order.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>

#include "app/cli/commands.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/uihost.h"
#include "settings/languagepack.h"
#include "workspace/adding.h"
#include "workspace/workspace.h"

namespace qln::cli {
namespace {

// The same text serves as the help of the registered command and is printed after an unknown
// option or when no path is given.
const char* const kUsage =
    "Usage: quillon-cli scan [OPTIONS] PATH...\n"
    "\n"
    "Fills a media workspace from folders (as \"Add files by folder\"), single files (as a\n"
    "drop) and playlists (.pls, .m3u, .wpl, .fpl, as \"Add files by playlist\"), then prints\n"
    "one row per line in list order: the 20 fields tab-separated under a header of the\n"
    "field names.\n"
    "\n"
    "Options:\n"
    "  --json              print JSON lines (one object per row) instead\n"
    "  --no-subfolders     do not search in subfolders\n"
    "  --types LIST        search folders only for these types (comma-separated, e.g.\n"
    "                      mp3,ogg,flac; default: all of mp3 mp2 mp1 ogg wma ape mpc vqf\n"
    "                      aac flac cda asf)\n"
    "  --exclude PATTERN   leave out files whose full path matches the wildcard pattern\n"
    "                      (\"*\" any run, \"?\" one character; e.g. \"*LIVE*\")\n"
    "  --min-size KB       leave out files smaller than KB kilobytes\n"
    "  --max-size KB       leave out files larger than KB kilobytes\n"
    "  --no-progress       no progress line on standard error\n"
    "\n"
    "A progress line goes to standard error when it is a terminal. Ctrl+C aborts the\n"
    "running scan or read as \"Abort current Action\" does: the rows read so far are\n"
    "printed and the exit code is 130.";

// Atomic because it is set from the SIGINT handler and read by the scanning code and at the end of
// Run.
std::atomic<bool> gInterrupted{false};

// The handler only sets the flag; ProcessMessages turns it into the abort request.
void OnInterrupt(int) { gInterrupted = true; }

// The terminal side of the workspace: Ctrl+C becomes the abort command, the
// status becomes a progress line, warnings and errors go to standard error.
class TScanHost : public TUIHost, public TWorkspaceObserver {
 public:
  TScanHost(TWorkspace& ws, bool progress) : ws_(ws), progress_(progress) {}
  // The abort is requested once, and only while the workspace shows its abort command. A Ctrl+C
  // given outside that window stays pending until the command shows.
  void ProcessMessages() override {
    if (gInterrupted && !abortSent_ && ws_.AbortCommandVisible()) {
      abortSent_ = true;
      ws_.RequestAbort();
    }
  }
  int MessageBox(const std::string& text, const std::string&, TMsgKind, TMsgButtons) override {
    std::cerr << "quillon-cli: " << text << "\n";
    // Every question is answered No at once, so a scan never waits for input.
    return mrNo;
  }
  void LogAdded(const TLogEntry& e) override {
    if (e.level == LogInfo) return;
    // The progress line is erased first, so the message does not run into it.
    ClearLine();
    std::cerr << "quillon-cli: " << e.message << "\n";
  }
  void StatusChanged() override {
    if (!progress_) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 100 ms. last_ starts at the clock's epoch, so the first status change
    // always draws.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const TStatusGroup& s = ws_.Status();
    std::string line = std::to_string(ws_.Progress()) + "% " + s.entry[4] + " " + s.entry[5];
    // Lines over 78 characters keep their first 30 and last 45 characters with "..." between them:
    // a 100-character line becomes 30 + 3 + 45 = 78.
    if (line.size() > 78) line = line.substr(0, 30) + "..." + line.substr(line.size() - 45);
    // A carriage return and an erase-line sequence make each redraw replace the line before it.
    std::cerr << "\r\033[K" << line << std::flush;
    shown_ = true;
  }
  void ClearLine() {
    // Erases only when a progress line is showing, so output stays untouched when progress is off.
    if (shown_) std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
  }
  bool Aborted() const { return abortSent_; }

 private:
  TWorkspace& ws_;
  bool progress_;
  bool abortSent_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// A field as one TSV cell: tabs and line breaks would break the table.
std::string TsvCell(const std::string& s) {
  // Tabs, CR and LF each become one space, so every row stays one line with exactly one cell per
  // field.
  std::string out = s;
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// False when StrToInt throws a std::exception or the number is negative; value is still written
// when it is negative.
bool ParseKB(const std::string& s, int& value) {
  try {
    value = StrToInt(s);
    return value >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

int Run(const std::vector<std::string>& args) {
  TAddFolderOptions options;
  // A progress line is on by default only when standard error is a terminal.
  bool json = false, progress = isatty(STDERR_FILENO);
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value. When the option comes last this fails, and
    // the option falls through to the unknown-option branch, which reports it.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--json") {
      json = true;
    } else if (a == "--no-subfolders") {
      options.subfolders = false;
    } else if (a == "--no-progress") {
      progress = false;
    } else if (a == "--types" && value(v)) {
      // --types replaces the default set: every type is cleared, then each listed type is set, and
      // empty pieces such as the one in "mp3,,ogg" are skipped.
      options.types.fill(false);
      size_t start = 0;
      for (;;) {
        const size_t comma = v.find(',', start);
        // The length is npos for the last piece: "mp3,ogg" gives "mp3" (start 0, comma 3), then
        // "ogg" (start 4, no comma).
        const std::string t = v.substr(start, comma == std::string::npos ? comma : comma - start);
        if (!t.empty() && !options.SetType(t, true)) {
          std::cerr << "quillon-cli scan: unknown type '" << t << "'\n";
          return 2;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--exclude" && value(v)) {
      options.useMask = true;
      options.mask = v;
    } else if ((a == "--min-size" || a == "--max-size") && value(v)) {
      int kb;
      if (!ParseKB(v, kb)) {
        std::cerr << "quillon-cli scan: " << a << " needs a number of kilobytes\n";
        return 2;
      }
      (a == "--min-size" ? options.useMinSize : options.useMaxSize) = true;
      (a == "--min-size" ? options.minSizeKB : options.maxSizeKB) = kb;
    } else if (a == "--") {
      // Everything after "--" is a path, even when it starts with a dash.
      paths.insert(paths.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "quillon-cli scan: unknown option '" << a << "'\n" << kUsage << "\n";
      return 2;
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) {
    std::cerr << kUsage << "\n";
    return 2;
  }

  // The texts rows carry (displayed tag, volume without label) come from the English pack.
  const TLanguagePack pack = ReadLanguagePack(LanguagePackFile("English"));
  for (int i = 0; i < kLanguageTextCount; ++i)
    if (LanguageText(i).empty()) SetLanguageText(i, pack.texts[static_cast<size_t>(i)]);

  int rc = 0;
  std::vector<std::string> items;
  for (const std::string& p : paths) {
    struct stat st;
    // A missing path is reported and sets exit code 1, but the other paths are still scanned.
    if (stat(p.c_str(), &st) != 0) {
      std::cerr << "quillon-cli scan: no such file or folder: " << p << "\n";
      rc = 1;
      continue;
    }
    items.push_back(std::filesystem::absolute(p).lexically_normal().string());
  }

  TWorkspace ws;
  TScanHost host(ws, progress);
  ws.AddObserver(&host);
  SetUIHost(&host);
  SetActiveWorkspace(&ws);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  // The handler runs once and is then reset, so a second Ctrl+C ends the program at once.
  sa.sa_flags = SA_RESETHAND;  // a second Ctrl+C ends the program at once
  sigaction(SIGINT, &sa, nullptr);

  // The whole scan runs here; the ProcessMessages calls made during it are where Ctrl+C becomes an
  // abort request.
  DropFiles(ws, items, options);

  // The progress line is erased and the host detached before any row is printed, so rows never mix
  // with progress output.
  host.ClearLine();
  ws.RemoveObserver(&host);
  SetActiveWorkspace(nullptr);
  SetUIHost(nullptr);

  std::string line;
  if (!json) {
    for (int f = 0; f < kFieldCount; ++f) {
      if (f) line += '\t';
      line += kFieldNames[static_cast<size_t>(f)];
    }
    std::cout << line << "\n";
  }
  std::string field;
  for (int r = 0; r < ws.RowCount(); ++r) {
    line.clear();
    line += json ? "{" : "";
    for (int f = 0; f < kFieldCount; ++f) {
      field.clear();
      // AppendField appends to field, so field is cleared for each cell.
      ws.AppendField(r, f, field);
      if (json) {
        if (f) line += ", ";
        line += JsonString(kFieldNames[static_cast<size_t>(f)]) + ": " + JsonString(field);
      } else {
        if (f) line += '\t';
        line += TsvCell(field);
      }
    }
    if (json) line += "}";
    line += '\n';
    std::cout << line;
  }
  std::cout.flush();
  // After Ctrl+C, 130 is returned even when a missing path set the code to 1.
  if (gInterrupted) return 130;
  return rc;
}

// Registers the command under the name scan, with kUsage as its help and Run as its handler.
const TCliCommandRegistrar kScan({"scan", "fill a workspace from folders, files and playlists and print its rows",
                                  kUsage, Run});

}  // namespace
}  // namespace qln::cli
