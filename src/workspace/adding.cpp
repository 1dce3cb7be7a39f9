/*
 * Collects media files from folders into the workspace's PendingFiles and then turns them into
 * list rows. ScanFolder walks a folder, and its subfolders when asked, adding files whose type is
 * switched on in TAddFolderOptions and which pass AcceptFoundFile. ReadPendingFiles reads the
 * collected files through TReadAhead, which runs the file reads on worker threads but hands the
 * results back in list order, so rows are inserted one after another on the calling thread.
 * AddFolder, AddFileByDialog and DropFiles return at once when qln::BusyNow() is true, and each
 * step pumps UI messages and checks for an abort.
 */
#include "workspace/adding.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "common/language.h"
#include "workspace/filereader.h"
#include "workspace/playlist.h"
#include "common/action.h"
#include "common/uihost.h"
#include "common/helpers.h"
#include "workspace/wshelpers.h"

namespace qln {

// types[] in TAddFolderOptions is indexed in this order, which differs from the scan order below.
const std::array<const char*, 12> TAddFolderOptions::kTypes = {
    ".mp3", ".mp2", ".mp1", ".ogg", ".wma", ".ape", ".mpc", ".vqf", ".aac", ".flac", ".cda", ".asf"};

namespace {

// The order in which a folder's files are collected, type by type.
constexpr const char* kScanOrder[] = {".mp1", ".mp2", ".mp3", ".cda", ".ogg", ".wma",
                                      ".asf", ".ape", ".flac", ".aac", ".mpc", ".vqf"};

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool EndsWithNoCase(const std::string& name, const std::string& lowerSuffix) {
  if (name.size() < lowerSuffix.size()) return false;
  return LowerAscii(name.substr(name.size() - lowerSuffix.size())) == lowerSuffix;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// One directory entry as the scan needs it.
struct TEntry {
  std::string name;
  bool file = false;
  bool folder = false;
};

// The entries of a folder in the order the file system lists them.
std::vector<TEntry> ListFolder(const std::string& folder) {
  std::vector<TEntry> list;
  DIR* d = opendir(folder.c_str());
  if (!d) return list;
  // When the type is unknown or the entry is a link, stat follows it, so a link to a folder counts
  // as a folder. An entry that is neither a regular file nor a folder gets both flags false.
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TEntry entry{name};
    unsigned char t = e->d_type;
    if (t == DT_UNKNOWN || t == DT_LNK) {
      struct stat st;
      if (stat((folder + name).c_str(), &st) == 0)
        t = S_ISDIR(st.st_mode) ? DT_DIR : (S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN);
    }
    entry.file = t == DT_REG;
    entry.folder = t == DT_DIR;
    list.push_back(std::move(entry));
  }
  closedir(d);
  return list;
}

// Reads ahead of the list on worker threads: entry k is read while the user
// interface thread is still at k - window. Only pure file reads run there; the
// rows are made on the calling thread, in order, so the result is the same as
// reading one file after the other.
class TReadAhead {
 public:
  // No threads start for zero or one file, so Take then reads directly on the calling thread.
  explicit TReadAhead(const std::vector<std::string>& files) : files_(files), slots_(kWindow) {
    const size_t threads = std::min<size_t>(WorkerCount(), files.size() > 1 ? files.size() : 0);
    for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  // Workers finish the file they are reading, see stop_ and return, and join waits for all of
  // them, so no worker touches files_ after the destructor returns.
  ~TReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    space_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  // The values of entry k (k = 0, 1, 2, ... in turn); false when no row.
  bool Take(size_t k, TRowValues& values) {
    if (workers_.empty()) return ReadRowValues(files_[k], values);
    std::unique_lock<std::mutex> lock(mu_);
    Slot& s = slots_[k % kWindow];
    // An index equal to k + 1 means a worker has stored entry k in this slot; until then the
    // caller sleeps on ready_.
    if (s.index != k + 1) {
      ++mainWaiting_;
      ready_.wait(lock, [&] { return s.index == k + 1; });
      --mainWaiting_;
    }
    values = std::move(s.values);
    const bool ok = s.ok;
    // Clearing index frees the slot, and raising consumed_ lets workers claim entries up to
    // consumed_ + kWindow - 1.
    s.index = 0;
    consumed_ = k + 1;
    // Wake the workers only when one waits for room (no signal per file).
    const bool wake = workersWaiting_ > 0;
    lock.unlock();
    if (wake) space_.notify_all();
    return ok;
  }

 private:
  static constexpr size_t kWindow = 256;
  struct Slot {
    size_t index = 0;  // k + 1 when the slot holds entry k
    bool ok = false;
    TRowValues values;
  };
  // QUILLON_READ_THREADS overrides the number of reading threads (0: read in turn).
  static size_t WorkerCount() {
    const char* e = std::getenv("QUILLON_READ_THREADS");
    if (e && *e) return std::strtoul(e, nullptr, 10);
    // Without the variable, the count is hardware_concurrency clamped to 2..4: 8 cores give 4, and
    // 1 core or an unknown count (0) gives 2.
    return std::min(4u, std::max(2u, std::thread::hardware_concurrency()));
  }
  void Work() {
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> lock(mu_);
        // A claim waits while entry next_ would land in a slot not yet taken. With consumed_ = 10,
        // the last claimable entry is 265, which shares slot 9 with entry 9, already taken.
        if (!stop_ && next_ >= consumed_ + kWindow) {
          ++workersWaiting_;
          space_.wait(lock, [&] { return stop_ || next_ < consumed_ + kWindow; });
          --workersWaiting_;
        }
        if (stop_ || next_ >= files_.size()) return;
        k = next_++;
      }
      TRowValues values;
      // The read runs outside the lock so workers read files in parallel. Results may finish out
      // of order, but each goes to the slot of its own index.
      const bool ok = ReadRowValues(files_[k], values);
      bool wake;
      {
        std::lock_guard<std::mutex> lock(mu_);
        Slot& s = slots_[k % kWindow];
        s.values = std::move(values);
        s.ok = ok;
        s.index = k + 1;
        wake = mainWaiting_ > 0;
      }
      if (wake) ready_.notify_all();
    }
  }

  const std::vector<std::string>& files_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable ready_, space_;
  size_t next_ = 0, consumed_ = 0;
  int mainWaiting_ = 0, workersWaiting_ = 0;
  bool stop_ = false;
};

}  // namespace

bool TAddFolderOptions::SetType(const std::string& type, bool on) {
  // Example: "MP3" becomes ".mp3" and switches types[0]. An unlisted type leaves types unchanged
  // and gives false.
  std::string t = LowerAscii(type);
  if (t.empty() || t[0] != '.') t = "." + t;
  for (size_t i = 0; i < kTypes.size(); ++i)
    if (t == kTypes[i]) {
      types[i] = on;
      return true;
    }
  return false;
}

bool TAddFolderOptions::TypeOn(const std::string& dotType) const {
  for (size_t i = 0; i < kTypes.size(); ++i)
    if (dotType == kTypes[i]) return types[i];
  return false;
}

bool AcceptFoundFile(const std::string& path, const TAddFolderOptions& o) {
  // A path that matches the mask is left out, with both sides upper-cased first. Sizes are in KB,
  // so minSizeKB 100 rejects files under 102,400 bytes.
  if (o.useMask &&
      qln::MatchesMask(ws::UpperCaseUmlaut(path), ws::UpperCaseUmlaut(o.mask), false))
    return false;
  if (o.useMinSize && FileSizeOf(path) < static_cast<int64_t>(o.minSizeKB) * 1024) return false;
  if (o.useMaxSize && FileSizeOf(path) > static_cast<int64_t>(o.maxSizeKB) * 1024) return false;
  return true;
}

namespace {

bool ScanFolderInner(TWorkspace& ws, const std::string& F, bool recurse,
                     const TAddFolderOptions& o, std::set<std::pair<dev_t, ino_t>>& seen) {
  ws.UpdateStatus(2, "ignore", F);
  UIHost().ProcessMessages();
  if (qln::CheckAbort(ws)) return false;

  // A folder reached twice through links is scanned once (no endless loops).
  struct stat st;
  // A folder that cannot be examined is skipped without stopping the scan.
  if (stat(F.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) return true;

  const std::vector<TEntry> entries = ListFolder(F);
  // Files are grouped by type in kScanOrder, not by name: with a.mp3 and b.mp1 both switched on,
  // b.mp1 is added first.
  for (const char* type : kScanOrder) {
    if (!o.TypeOn(type)) continue;
    for (const TEntry& e : entries) {
      if (!e.file || !EndsWithNoCase(e.name, type)) continue;
      UIHost().ProcessMessages();
      const std::string path = F + e.name;
      if (AcceptFoundFile(path, o)) ws.PendingFiles.push_back(path);
    }
  }
  // Only an abort gives false, and it is passed up through every level. Folders whose names begin
  // with '.' are not entered, and below this level o.subfolders decides whether to go deeper.
  if (!recurse) return true;
  for (const TEntry& e : entries) {
    if (qln::CheckAbort(ws)) return false;
    if (e.folder && e.name[0] != '.')
      if (!ScanFolderInner(ws, F + e.name + "/", o.subfolders, o, seen)) return false;
  }
  return true;
}

}  // namespace

bool ScanFolder(TWorkspace& ws, const std::string& folder, bool recurse,
                const TAddFolderOptions& options) {
  std::set<std::pair<dev_t, ino_t>> seen;
  return ScanFolderInner(ws, WithSlash(folder), recurse, options, seen);
}

void AddFolder(TWorkspace& ws, const std::string& folder, const TAddFolderOptions& options,
               bool playSound) {
  if (qln::BusyNow()) return;
  const std::string F = WithSlash(folder);
  if (!IsFolder(F)) return;
  ws.PendingFiles.clear();
  qln::ShowProgress(ws, 0);
  ws.UpdateStatus(1, LanguageText(25), "");
  UIHost().ProcessMessages();
  ws.ShowAbortCommand(true);
  // The scan only collects paths; ReadPendingFiles does the reading.
  if (!ScanFolder(ws, F, options.subfolders, options)) return;  // aborted: status reset
  ws.UpdateStatus(2, "", "ignore");
  qln::ShowProgress(ws, 0);
  if (!ws.PendingFiles.empty()) {
    ReadPendingFiles(ws, playSound);
  } else {
    ws.UpdateStatus(0, "ignore", "ignore");
  }
  ws.ShowAbortCommand(false);
}

void ReadPendingFiles(TWorkspace& ws, bool playSound) {
  if (ws.PendingFiles.empty()) return;
  qln::ShowProgress(ws, 0);
  ws.UpdateStatus(1, LanguageText(47), "");
  qln::SetActionStartTick(qln::TickCount());
  ws.BeginUpdate();
  // The list of files stays as it is while the read runs (the abort clears it after).
  const std::vector<std::string> files = ws.PendingFiles;
  const size_t n = files.size();
  {
    // Leaving this block, including by the abort return, ends TReadAhead, whose destructor joins
    // the workers; on the normal path this happens before the columns are rebuilt.
    TReadAhead ahead(files);
    for (size_t k = 1; k <= n; ++k) {
      if (qln::CheckAbort(ws)) {
        ws.PendingFiles.clear();
        ws.RebuildColumns();
        ws.EndUpdate();
        return;
      }
      // Example: with n = 3, the progress goes 33, 66, 100.
      qln::ShowProgress(ws, static_cast<int>(k * 100 / n));
      ws.UpdateStatus(2, "ignore", std::string(ws::ExtractFileName(files[k - 1])));
      UIHost().ProcessMessages();
      TRowValues values;
      if (ahead.Take(k - 1, values)) ws.InsertRow(-1, values);
    }
  }
  ws.RebuildColumns();
  ws.EndUpdate();
  qln::ShowProgress(ws, 0);
  ws.UpdateStatus(0, "", "");
  if (playSound) qln::PlayActionSound();
}

void AddFileByDialog(TWorkspace& ws, const std::string& path) {
  if (qln::BusyNow()) return;
  ws.ShowAbortCommand(true);
  ws.PendingFiles.assign(1, path);
  ReadPendingFiles(ws, true);
  ws.ShowAbortCommand(false);
}

void DropFiles(TWorkspace& ws, const std::vector<std::string>& items,
               const TAddFolderOptions& options) {
  if (qln::BusyNow()) return;
  ws.UpdateStatus(1, LanguageText(43), "ignore");
  qln::SetActionStartTick(qln::TickCount());
  const size_t n = items.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& item = items[i];
    ws.UpdateStatus(0, "", "");
    if (IsFolder(item)) {
      // Only the last item, if it is a folder, plays the sound at the end.
      AddFolder(ws, item, options, i + 1 == n);
    } else {
      if (qln::IsTypeInList(item, qln::MediaTypes)) ReadFileIntoRow(ws, item, -1);
      if (qln::IsTypeInList(item, qln::PlaylistTypes)) ImportPlaylist(ws, item);
    }
    UIHost().ProcessMessages();
    // Progress is i * 100 / n after item i, so the first item shows 0 and the last shows just
    // under 100.
    qln::ShowProgress(ws, static_cast<int>(i * 100 / n));
    ws.UpdateStatus(1, LanguageText(43), std::string(ws::ExtractFileName(item)));
  }
  ws.RebuildColumns();
  qln::ShowProgress(ws, 0);
  ws.UpdateStatus(0, "", "");
}

}  // namespace qln
