/*
 * Turns playlist files into file paths and queues them on the workspace for adding. Text formats
 * are split into lines with a size cap and BOM removal: PLS goes through a small ini reader and
 * WPL through a scan for the media source attribute, while M3U is left to ReadM3uFileList. The
 * binary FPL format is parsed by TFPLfile into entries that carry info fields. PLS and WPL entries
 * are resolved by ResolvePlaylistEntry, and FPL paths are made local and joined to the playlist's
 * folder. ImportPlaylist fills ws.PendingFiles and then passes them to ReadPendingFiles.
 */
#include "workspace/playlist.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "common/helpers.h"
#include "common/safefile.h"
#include "common/system.h"
#include "workspace/adding.h"
#include "common/action.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"

namespace qln {

namespace {

// Playlists are small text files; a bigger one is not read past this.
constexpr uint64_t kMaxPlaylistSize = 64ull << 20;

// Only regular files count; folders, other entries and an empty path give false.
bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The lines of a text file, without line ends (LF, CR LF or CR).
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  TReadFile f;
  if (!f.Open(path)) return lines;
  // At most 64 MiB is read, and a longer file is cut there.
  std::string text = f.ReadString(0, static_cast<size_t>(std::min(f.Size(), kMaxPlaylistSize)));
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // A CR directly followed by LF ends one line, not two. Empty lines in between are kept as
      // empty strings.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end is kept, and a trailing line end adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The playlist section of a PLS file: keys in upper case (ini names ignore case).
std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& path,
                                                                  const std::string& section) {
  std::vector<std::pair<std::string, std::string>> values;
  bool in = false;
  for (const std::string& raw : ReadLines(path)) {
    const std::string line = Trim(raw);
    // Lines before the first section header never count, because `in` starts false.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      in = close != std::string::npos &&
           ws::UpperCaseUmlaut(Trim(line.substr(1, close - 1))) == ws::UpperCaseUmlaut(section);
      continue;
    }
    if (!in) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Duplicate keys are all kept in file order; IniValue returns the first of them, or an empty
    // string when the key is missing.
    values.emplace_back(ws::UpperCaseUmlaut(Trim(line.substr(0, eq))), value);
  }
  return values;
}

std::string IniValue(const std::vector<std::pair<std::string, std::string>>& values,
                     const std::string& key) {
  const std::string k = ws::UpperCaseUmlaut(key);
  for (const auto& [name, value] : values)
    if (name == k) return value;
  return {};
}

}  // namespace

std::string WindowsPathToLocal(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // Example: "C:\music\a.mp3" becomes "/music/a.mp3" and "C:a.mp3" becomes "/a.mp3". Only an ASCII
  // letter followed by ':' counts as a drive.
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p.erase(0, 2);
    if (p.empty() || p[0] != '/') p = std::string("/") + p;
  }
  return p;
}

std::string ResolvePlaylistEntry(const std::string& entry, const std::string& playlist) {
  // The same rule as the M3U lines of ReadM3uFileList: the drive root ("/"), the
  // playlist's folder, then the entry itself when it is absolute (never the
  // program's current folder, which would make the result depend on where it runs).
  const std::string e = WindowsPathToLocal(entry);
  std::string rest = e;
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  if (rest.empty()) return {};
  // Example: entry "music\a.mp3" tries "/music/a.mp3", then the playlist's folder followed by
  // "music/a.mp3". For a relative entry the third candidate is empty, and FileExists rejects it.
  const std::string candidates[] = {"/" + rest, std::string(ws::ExtractFilePath(playlist)) + rest,
                                    e[0] == '/' ? e : std::string()};
  for (const std::string& c : candidates)
    if (FileExists(c)) {
      const std::string normal = std::filesystem::path(c).lexically_normal().string();
      // The normalised form is returned only if it still names a file; otherwise the candidate as
      // found is kept.
      return FileExists(normal) ? normal : c;
    }
  return {};
}

// ---- FPL ------------------------------------------------------------------------

namespace {

// UTF-8 text up to the first malformed sequence (one to three bytes a character).
std::string Utf8Prefix(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Lead bytes of four-byte sequences (0xF0 and up) and stray continuation bytes give length 0
    // and end the prefix, as do lead bytes 0xC0 and 0xC1 and a sequence cut off by the end.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || (len > 1 && c < 0xC2 && len == 2) || i + len > s.size()) break;
    bool ok = true;
    for (size_t j = 1; j < len; ++j)
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) ok = false;
    if (!ok) break;
    i += len;
  }
  return s.substr(0, i);
}

std::string* InfoField(TFPLitem& item, const std::string& key) {
  // Keys are compared case-sensitively, exactly as spelled here.
  if (key == "tracknumber") return &item.tracknumber;
  if (key == "Artist") return &item.artist;
  if (key == "Title") return &item.title;
  if (key == "Album") return &item.album;
  if (key == "date") return &item.date;
  if (key == "Genre") return &item.genre;
  if (key == "Comment") return &item.comment;
  if (key == "samplerate") return &item.samplerate;
  if (key == "channels") return &item.channels;
  if (key == "bitrate") return &item.bitrate;
  if (key == "codec") return &item.codec;
  return nullptr;
}

// A string longer than this ends the parse of the rest of the file.
constexpr uint32_t kMaxFplString = 999;

}  // namespace

bool TFPLfile::Load(const std::string& path) {
  items_.clear();
  count_ = 0;
  TReadFile f;
  if (!f.Open(path)) return false;
  unsigned char head[28];
  if (!f.ReadExact(0, head, sizeof head)) return false;
  // The first four bytes must sum to 669. Otherwise, or when the file is shorter than 28 bytes,
  // Load returns false with no entries.
  if (head[0] + head[1] + head[2] + head[3] != 669) return false;
  auto u32 = [](const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  };
  const uint32_t announced = u32(head + 20);
  // The count is a little-endian 32-bit value at offset 20, clamped to fit an int.
  count_ = static_cast<int>(std::min<uint32_t>(announced, 0x7fffffff));
  path_ = path;
  const std::string folder(ws::ExtractFilePath(path));

  uint64_t pos = 28;
  const uint64_t size = f.Size();
  auto readNumber = [&](uint32_t& v) {
    unsigned char b[4];
    if (!f.ReadExact(pos, b, 4)) return false;
    v = u32(b);
    pos += 4;
    return true;
  };
  // due counts the strings that the current info block announces, two per key/value pair, and done
  // counts those read. When the two meet, a new count is read. Before the first file record due is
  // 0, so no count is read.
  uint64_t due = 0, done = 0;
  std::string previousKeyName;
  while (pos < size) {
    if (due == done && due != 0) {
      uint32_t c;
      if (!readNumber(c)) break;
      due = 2ull * c;
      done = 0;
    }
    uint32_t len;
    if (!readNumber(len) || len > kMaxFplString) break;
    std::string s(len, '\0');
    if (len && !f.ReadExact(pos, s.data(), len)) break;
    pos += len;
    if (s.compare(0, 7, "file://") == 0) {
      if (static_cast<int>(items_.size()) >= count_) break;  // more records than announced
      std::string p = Utf8Prefix(s.substr(7));
      // Absoluteness is judged before the conversion, by a drive letter, a leading "\\" or a
      // leading '/'. A relative path loses its leading slashes and is joined to the playlist's
      // folder.
      const bool absolute = (p.size() >= 2 && p[1] == ':') || p.compare(0, 2, "\\\\") == 0 ||
                            (!p.empty() && p[0] == '/');
      p = WindowsPathToLocal(p);
      if (!absolute) {
        while (!p.empty() && p[0] == '/') p.erase(0, 1);
        p = folder + p;
      }
      TFPLitem item;
      item.path = p;
      items_.push_back(std::move(item));
      previousKeyName.clear();
      // 28 bytes after the path are skipped and then the info count is read. A count of 0 is
      // followed by a second count, which is used instead.
      pos += 28;
      uint32_t c;
      if (!readNumber(c)) break;
      if (c == 0 && !readNumber(c)) break;
      due = 2ull * c;
    } else {
      if (!previousKeyName.empty() && !items_.empty())
        if (std::string* field = InfoField(items_.back(), previousKeyName)) *field = s;
      TFPLitem probe;
      // Example: the strings "Artist" and "X" set artist to "X". "X" itself is no key, so the next
      // string cannot fill a field.
      previousKeyName = InfoField(probe, s) ? s : "";
      ++done;
    }
  }
  // Once the header matches, the result is true even if parsing stopped early.
  return true;
}

const TFPLitem* TFPLfile::Entry(int k) const {
  // k is 1-based; 0, negative values and values past the entries read give nullptr.
  if (k < 1 || k > static_cast<int>(items_.size())) return nullptr;
  return &items_[static_cast<size_t>(k - 1)];
}

// ---- import ---------------------------------------------------------------------

void ImportPlaylist(TWorkspace& ws, const std::string& path) {
  // While another operation runs, nothing is done, and PendingFiles is not cleared.
  if (qln::BusyNow()) return;
  ws.ShowAbortCommand(true);
  ws.PendingFiles.clear();
  const std::string type = qln::CutExtension(path);
  if (type == "PLS") {
    const auto values = ReadIniSection(path, "playlist");
    // A missing or non-numeric NumberofEntries gives 0, which admits no entry.
    const int64_t n = ws::TryTextToInt(IniValue(values, "NumberofEntries")).value_or(0);
    // Entries File1..FileN; a missing one names nothing. Only the keys that are there
    // are visited (in order), so a huge announced count costs nothing.
    std::map<int64_t, std::string> entries;
    for (const auto& [name, value] : values) {
      if (name.size() <= 4 || name.compare(0, 4, "FILE") != 0) continue;
      const std::string digits = name.substr(4);
      // Keys with a leading zero (FILE0 among them), with more than ten digits or with other
      // characters are skipped. Ten digits always fit stoll.
      if (digits[0] == '0' || digits.size() > 10 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const int64_t k = std::stoll(digits);
      // The map orders the entries by number, so File2 listed before File1 still comes second.
      if (k >= 1 && k <= n) entries.emplace(k, value);  // the first of equal keys counts
    }
    for (const auto& [k, entry] : entries) {
      if (qln::CheckAbort(ws)) return;
      const std::string resolved = ResolvePlaylistEntry(entry, path);
      if (!resolved.empty()) ws.PendingFiles.push_back(resolved);
    }
  } else if (type == "M3U") {
    ReadM3uFileList(path, ws.PendingFiles);
  } else if (type == "WPL") {
    static const std::string kMarker = "<MEDIA SRC=\"";
    for (const std::string& line : ReadLines(path)) {
      if (qln::CheckAbort(ws)) return;
      // The marker is matched in an upper-cased copy of the line. The path is cut from the
      // original line, up to the next quote or the end of the line.
      const size_t at = ws::UpperCaseUmlaut(line).find(kMarker);
      if (at == std::string::npos) continue;
      const size_t start = at + kMarker.size();
      const size_t end = line.find('"', start);
      std::string e = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      UnescapeApos(e);  // no other entity is decoded
      const std::string resolved = ResolvePlaylistEntry(e, path);
      if (!resolved.empty()) ws.PendingFiles.push_back(resolved);
    }
  } else if (type == "FPL") {
    TFPLfile fpl;
    if (fpl.Load(path)) {
      // Entries past the last record read do not exist: the loop stops there.
      const int last = std::min(fpl.Count(), fpl.EntriesRead());
      for (int k = 1; k <= last; ++k) {
        if (qln::CheckAbort(ws)) return;
        const TFPLitem* item = fpl.Entry(k);
        if (item && FileExists(item->path)) ws.PendingFiles.push_back(item->path);
      }
    }
  }
  ReadPendingFiles(ws, true);
  ws.ShowAbortCommand(false);
}

}  // namespace qln
