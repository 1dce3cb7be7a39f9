/*
 * Maps the program's system helpers onto POSIX calls, GLib/GIO, libcurl and the Linux /proc and
 * /dev layouts. Most functions stand alone. The shared state is VolumeLabel's per-device label
 * cache behind a mutex, and DownloadFile's once-only libcurl initialization. A volume label is
 * found by following a path to its device number, then to the mount source in mountinfo, then to
 * the matching link in /dev/disk/by-label. Playlist lines become candidate paths, and only
 * existing regular files are kept; downloads stream into a TSafeFileWriter so the local file
 * changes only after a complete transfer.
 */
#include "common/system.h"

#include <curl/curl.h>
#include <dirent.h>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "common/encoding.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/safefile.h"
#include "common/version.h"

namespace fs = std::filesystem;

namespace qln {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Frees a GLib allocation at the end of a scope.
struct TGFree {
  void operator()(void* p) const { g_free(p); }
};
using TGString = std::unique_ptr<gchar, TGFree>;

}  // namespace

// ---- folders ----------------------------------------------------------------------------

std::string TempPath() {
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec);
  // When the environment gives no usable temporary folder, the call reports an error or an empty
  // path, and "/tmp" is used instead.
  if (ec || p.empty()) p = "/tmp";
  return IncludeTrailingPathDelimiter(p.string());
}

std::string WindowsDir() { return "/"; }

std::string ExpandSystemVars(const std::string& text) {
  // "%SYSTEMROOT%fonts" becomes "/fonts".
  std::string s = ReplaceAllFunc(text, "%SYSTEMROOT%", WindowsDir());
  return ReplaceAllFunc(s, "%SYSTEMDRIVE%", "");
}

// ---- file types -------------------------------------------------------------------------

std::string FileTypeFromExt(const std::string& ext) {
  const std::string fallback = ext + " File";
  // The extension goes into a made-up name such as "file.mp3", so a "/" would turn it into a path;
  // those extensions get the fallback.
  if (ext.empty() || ext.find('/') != std::string::npos) return fallback;
  const std::string name = "file." + ext;
  gboolean uncertain = FALSE;
  // No data is passed, so GIO guesses from the name alone.
  TGString type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
  if (!type || g_content_type_is_unknown(type.get())) return fallback;
  TGString description(g_content_type_get_description(type.get()));
  if (!description || !*description.get()) return fallback;
  return description.get();
}

// ---- volume labels ----------------------------------------------------------------------

namespace detail {

std::string UnescapeUdevName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Only a complete "\x" with two hex digits is decoded: "My\x20Disk" gives "My Disk", while a
    // trailing "\x2" is copied as it is.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string LabelOfDevice(const std::string& device, const std::string& byLabel) {
  std::error_code ec;
  // The device and each link are both resolved to canonical paths, so a link such as "../../sda1"
  // matches "/dev/sda1". A device that cannot be resolved gives the empty text, and a link that
  // cannot be resolved is skipped.
  const fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  for (fs::directory_iterator it(byLabel, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (fs::canonical(it->path(), ec2) == target && !ec2)
      return UnescapeUdevName(it->path().filename().string());
  }
  return {};
}

}  // namespace detail

namespace {

// The device node that holds the file system with device number `dev`, from the mount table.
std::string MountSource(dev_t dev) {
  std::ifstream f("/proc/self/mountinfo");
  // The third mountinfo field is "major:minor", which is built the same way here, for example
  // "8:1".
  const std::string want = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string id, parent, devno;
    in >> id >> parent >> devno;
    if (devno != want) continue;
    // The fields after the " - " separator: file-system type, then the source.
    const size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream rest(line.substr(sep + 3));
    std::string fstype, source;
    rest >> fstype >> source;
    // Only sources that are paths count, so sources such as "tmpfs" or "proc" are passed over.
    if (!source.empty() && source[0] == '/') return source;
  }
  // Some file systems are not listed with their device; the kernel's link may still exist.
  const std::string block = "/dev/block/" + want;
  return fs::exists(block) ? block : std::string();
}

}  // namespace

std::string VolumeLabel(const std::string& path) {
  // The fallback depends on the path, so it is built on every call. The cache holds only the
  // label, and an empty label is cached too, so a volume without a label is not looked up again on
  // each call.
  const std::string fallback = ReplaceAllFunc(LanguageText(128), "%s", path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fallback;
  // Reading rows asks for every file, so labels are remembered per device for a while.
  struct TCached {
    std::string label;
    std::chrono::steady_clock::time_point when;
  };
  static std::map<dev_t, TCached> cache;
  static std::mutex mutex;  // rows may be read on worker threads
  std::lock_guard<std::mutex> lock(mutex);
  const auto now = std::chrono::steady_clock::now();
  auto it = cache.find(st.st_dev);
  // An entry older than 10 seconds is looked up again, so a relabelled or swapped medium shows
  // after at most that long. The lookup runs under the lock, so threads wait rather than read the
  // mount table at the same time.
  if (it == cache.end() || now - it->second.when > std::chrono::seconds(10)) {
    std::string label;
    const std::string source = MountSource(st.st_dev);
    if (!source.empty()) label = detail::LabelOfDevice(source, "/dev/disk/by-label");
    it = cache.insert_or_assign(st.st_dev, TCached{label, now}).first;
  }
  return it->second.label.empty() ? fallback : it->second.label;
}

// ---- users ------------------------------------------------------------------------------

namespace {
bool UserName(uid_t uid, std::string& name) {
  struct passwd pw {};
  struct passwd* result = nullptr;
  // getpwuid_r stores the entry's strings in this 16 KiB buffer; an error or an unknown uid gives
  // false.
  std::vector<char> buf(16384);
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || !result) return false;
  name = result->pw_name;
  return true;
}
}  // namespace

bool FileOwner(const std::string& path, std::string& domain, std::string& account) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::string name;
  if (!UserName(st.st_uid, name)) return false;
  char host[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even when
  // gethostname cuts it short.
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  domain = host;
  account = name;
  return true;
}

std::string LoginName() {
  std::string name;
  // The user database comes first, then the USER variable, then LOGNAME.
  if (!UserName(::getuid(), name)) name = Env("USER");
  if (name.empty()) name = Env("LOGNAME");
  return AsciiLowerCase(name);
}

// ---- finding files ----------------------------------------------------------------------

namespace {

bool IsDirectory(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FindIn(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
            std::set<std::pair<dev_t, ino_t>>& visited) {
  // folder must end with "/", because names are appended to it directly.
  struct stat self {};
  if (!IsDirectory(folder, self)) return;
  // A link back up the tree would make the walk endless.
  if (!visited.insert({self.st_dev, self.st_ino}).second) return;
  // MatchesMask would demand a dot for "*.*"; this shortcut lets "README" count too.
  const bool all = mask == "*.*" || mask == "*";
  std::vector<std::string> subfolders;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = folder + name;
    struct stat st {};
    // stat follows symbolic links, so a link counts as its target, and a broken link is skipped.
    if (::stat(full.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // Hidden files count as files; devices, pipes and sockets do not.
      if (all || MatchesMask(name, mask, true)) list.push_back(full);
    } else if (S_ISDIR(st.st_mode) && name[0] != '.') {
      subfolders.push_back(full + "/");
    }
  }
  ::closedir(d);
  // Subfolders are walked only after closedir, so one directory stream is open at a time however
  // deep the tree is.
  for (const std::string& sub : subfolders) FindIn(sub, mask, list, visited);
}

}  // namespace

void FindFilesRecursive(const std::string& folderAndMask, std::vector<std::string>& list) {
  const size_t slash = folderAndMask.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string("./") : folderAndMask.substr(0, slash + 1);
  const std::string mask =
      slash == std::string::npos ? folderAndMask : folderAndMask.substr(slash + 1);
  std::set<std::pair<dev_t, ino_t>> visited;
  FindIn(folder, mask, list, visited);
}

// ---- M3U playlists ----------------------------------------------------------------------

namespace {

// A line as a path here: "\" separates folders, and a drive letter names the one root.
std::string MapWindowsPath(std::string line) {
  // "C:\Music\a.mp3" becomes "/Music/a.mp3".
  for (char& c : line)
    if (c == '\\') c = '/';
  if (line.size() >= 2 && line[1] == ':' &&
      ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z')))
    line.erase(0, 2);
  return line;
}

std::string Tidy(const std::string& path) {
  const std::string normal = fs::path(path).lexically_normal().string();
  // "/a/./b/../c.mp3" becomes "/a/c.mp3". The normalized spelling is kept only if it still names a
  // regular file, because ".." after a symbolic link can lead elsewhere.
  return IsRegularFile(normal) ? normal : path;
}

// The first existing file of: the root followed by the line, the playlist's folder followed
// by the line, and the line itself when it is an absolute path.
bool ResolveM3uLine(const std::string& line, const std::string& folder, std::string& found) {
  // For the line "Music\a.mp3" in "/home/u/list.m3u" the candidates are "/Music/a.mp3" and
  // "/home/u/Music/a.mp3", and the third is empty because the line is relative.
  const std::string mapped = MapWindowsPath(line);
  std::string rootRelative = mapped;
  while (!rootRelative.empty() && rootRelative[0] == '/') rootRelative.erase(0, 1);
  const std::string candidates[] = {"/" + rootRelative, folder + mapped,
                                    !mapped.empty() && mapped[0] == '/' ? mapped : std::string()};
  for (const std::string& c : candidates) {
    if (!c.empty() && c != "/" && IsRegularFile(c)) {
      found = Tidy(c);
      return true;
    }
  }
  return false;
}

}  // namespace

void ReadM3uFileList(const std::string& playlist, std::vector<std::string>& list) {
  std::ifstream f(playlist, std::ios::binary);
  if (!f) return;
  const size_t slash = playlist.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./")
                                                        : playlist.substr(0, slash + 1);
  std::string line;
  bool first = true;
  while (std::getline(f, line)) {
    // getline leaves the CR of a CR LF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 byte-order mark can only start the first line.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    // Lines holding "EXTINF" in any ASCII case carry track information, not a file.
    if (UpperCaseUmlaut(line).find("EXTINF") != std::string::npos) continue;
    std::string found;
    // Playlists written on Windows hold names in its code page.
    if (ResolveM3uLine(line, folder, found) ||
        (!IsValidUtf8(line) &&
         ResolveM3uLine(CodePageToUtf8(line, "WINDOWS-1252"), folder, found)))
      list.push_back(found);
  }
}

// ---- the desktop ------------------------------------------------------------------------

bool MoveToRecycleBin(const std::string& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  if (ec) return false;
  GFile* file = g_file_new_for_path(abs.c_str());
  GError* error = nullptr;
  const gboolean ok = g_file_trash(file, nullptr, &error);
  // Any error is freed and otherwise ignored; only the result counts.
  if (error) g_error_free(error);
  g_object_unref(file);
  return ok;
}

namespace {

// The scheme of a URI ("http"), empty for a plain path.
std::string SchemeOf(const std::string& s) {
  // g_uri_parse_scheme gives null for text without a valid scheme, such as "/music/a.mp3".
  TGString scheme(g_uri_parse_scheme(s.c_str()));
  return scheme ? AsciiLowerCase(scheme.get()) : std::string();
}

bool LaunchDefault(const std::string& uri) {
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}

std::string FileUri(const std::string& path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  if (ec) return {};
  TGString uri(g_filename_to_uri(abs.c_str(), nullptr, nullptr));
  return uri ? uri.get() : std::string();
}

}  // namespace

bool RunProgram(const std::string& file, const std::string&, const std::string&, int) {
  if (file.empty()) return false;
  // A drive letter such as "C:" parses as a scheme but is no URI.
  const std::string scheme = SchemeOf(file);
  const std::string uri = scheme.size() > 1 ? file : FileUri(file);
  return !uri.empty() && LaunchDefault(uri);
}

bool OpenInBrowser(const std::string& url) {
  if (url.empty()) return false;
  const std::string scheme = SchemeOf(url);
  // No scheme, or a one-letter one, means a local path.
  if (scheme.size() <= 1) {
    const std::string uri = FileUri(url);
    return !uri.empty() && LaunchDefault(uri);
  }
  static const std::set<std::string> kAllowed = {"http", "https", "ftp", "mailto", "file"};
  if (!kAllowed.count(scheme)) return false;
  return LaunchDefault(url);
}

// ---- downloads --------------------------------------------------------------------------

namespace {

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* writer = static_cast<TSafeFileWriter*>(user);
  // libcurl treats any return value other than the byte count as a write error and stops the
  // transfer, so a failed disk write ends the download.
  return writer->Write(data, size * count) ? size * count : 0;
}

}  // namespace

bool DownloadFile(const std::string& url, const std::string& localPath) {
  try {
    static std::once_flag once;
    // curl_global_init must run before other libcurl use and not on several threads at once, hence
    // call_once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TSafeFileWriter writer(localPath);
    // The temporary file exists from here on; every early return leaves it to the writer's
    // destructor, which removes it.
    if (!writer.Open()) return false;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return false;
    CURL* c = curl.get();
    const std::string agent = "Quillon/" + FileVersion();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The limit applies to the first request and to every redirect, and at most five redirects are
    // followed.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // An HTTP status of 400 or above counts as failure, so an error page is never saved.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without signals, libcurl's timeouts cannot disturb other threads of the program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // give up on a stalled transfer
    // Less than 1 byte per second for 60 seconds in a row ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &writer);
    if (curl_easy_perform(c) != CURLE_OK) return false;
    // Commit runs only after the whole transfer has succeeded, so a partial download never
    // replaces the file.
    return writer.Commit();
  } catch (...) {
    // Exceptions, for example from allocating strings, become a plain false.
    return false;
  }
}

bool IsRemoteSession() {
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "XRDP_SESSION"})
    if (!Env(name).empty()) return true;
  return false;
}

}  // namespace qln
