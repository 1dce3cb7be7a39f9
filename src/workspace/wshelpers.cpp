#include "workspace/wshelpers.h"

#include <dirent.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "common/language.h"

namespace qln::ws {

const char* const kMediaTypes = "AAC, APE, ASF, FLAC, MP1, MP2, MP3, MPC, OGG, VQF, WMA, CDA, ";
const char* const kPlaylistTypes = "M3U, PLS, WPL, FPL, ";
const char* const kEditableTypes = "AAC, APE, MP1, MP2, MP3, MPC, OGG, ";
const char* const kID3v2Types = "AAC, FLAC, MP1, MP2, MP3, OGG, APE, MPC, ";
const char* const kID3v1Types = "FLAC, MP1, MP2, MP3, OGG, APE, MPC, ";

void UpperCaseUmlautInPlace(std::string& s) {
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < n) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if (d == 0xA4 || d == 0xB6 || d == 0xBC) s[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
}

std::string UpperCaseUmlaut(std::string_view s) {
  std::string r(s);
  UpperCaseUmlautInPlace(r);
  return r;
}

bool IsIntegerText(std::string_view s) {
  size_t i = 0;
  if (!s.empty() && s[0] == '-') {
    if (s.size() == 1) return false;
    i = 1;
  }
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::optional<int64_t> TryTextToInt(std::string_view s) {
  if (s.empty()) return -1;
  if (!IsIntegerText(s)) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

namespace {
std::string Pad2(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}
}  // namespace

std::string MilliSecondsToString(int64_t ms) {
  const double msd = static_cast<double>(ms);
  if (msd / 86400000.0 >= 1) {
    int64_t days = static_cast<int64_t>(msd / 86400000.0);
    int64_t hours = static_cast<int64_t>((msd - days * 86400000.0) / 3600000.0);
    int64_t rest = ms - hours * 3600000 - days * 86400000;
    int64_t minutes = rest / 60000;
    int64_t seconds = (rest - minutes * 60000) / 1000;
    return std::to_string(days) + ":" + Pad2(hours) + ":" + Pad2(minutes) + ":" + Pad2(seconds);
  }
  if (msd / 3600000.0 >= 1) {
    int64_t hours = static_cast<int64_t>(msd / 3600000.0);
    int64_t rest = ms - hours * 3600000;
    int64_t minutes = rest / 60000;
    int64_t seconds = (rest % 60000) / 1000;
    return std::to_string(hours) + ":" + Pad2(minutes) + ":" + Pad2(seconds);
  }
  int64_t minutes = static_cast<int64_t>(msd / 60000.0);
  int64_t seconds = (ms - minutes * 60000) / 1000;
  return std::to_string(minutes) + ":" + Pad2(seconds);
}

namespace {
int64_t FieldValue(std::string_view s) { return TryTextToInt(s).value_or(0); }
}  // namespace

int64_t StringToMilliSeconds(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ':') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  static const int64_t unit2[] = {60000, 1000};
  static const int64_t unit3[] = {3600000, 60000, 1000};
  static const int64_t unit4[] = {86400000, 3600000, 60000, 1000};
  const int64_t* units = nullptr;
  if (parts.size() == 2) units = unit2;
  else if (parts.size() == 3) units = unit3;
  else if (parts.size() == 4) units = unit4;
  else return 0;
  int64_t r = 0;
  for (size_t i = 0; i < parts.size(); ++i) r += FieldValue(parts[i]) * units[i];
  return r;
}

std::string BestSize(int64_t n) {
  const uint32_t u = static_cast<uint32_t>(n);
  const int32_t sgn = static_cast<int32_t>(u);
  double v;
  const char* unit;
  if (n >= 0x80000000ll) {
    // Sizes beyond 32 bits (files of 2 GiB and more) are shown as they are.
    v = static_cast<double>(n) / 1024.0 / 1024.0 / 1024.0;
    unit = "GB";
  } else if (u < 1048576u) {
    v = u / 1024.0;
    unit = "KB";
  } else if (u <= 1073741823u) {
    v = u / 1024.0 / 1024.0;
    unit = "MB";
  } else {
    v = sgn / 1024.0 / 1024.0 / 1024.0;
    unit = "GB";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
  return buf;
}

double StringToKBytes(std::string_view s) {
  const size_t L = s.size();
  if (L < 6) return 0;
  const double fraction = static_cast<double>(FieldValue(s.substr(L - 5, 2)));
  const double whole = static_cast<double>(FieldValue(s.substr(0, L - 6)));
  std::string up = UpperCaseUmlaut(s);
  double r = 0;
  if (up.find("GB") != std::string::npos) r = whole * 1048576 + fraction * 1024;
  if (up.find("MB") != std::string::npos) r = whole * 1024 + fraction;
  if (up.find("KB") != std::string::npos) r = whole + fraction / 1024;
  return r;
}

std::string CutExtension(std::string_view path) {
  if (path.size() <= 1 || path.find('.') == std::string_view::npos) return {};
  size_t i = path.size();  // 1-based position
  while (path[i - 2] != '.' && i - 1 != 1) --i;
  return UpperCaseUmlaut(path.substr(i - 1));
}

bool IsTypeInList(std::string_view path, std::string_view list) {
  const std::string t = CutExtension(path);
  if (t.empty()) return false;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(", ", start);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(start, end - start) == t) return true;
    start = end + 2;
  }
  return false;
}

namespace {
size_t Utf8Len(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

bool MatchesMask(std::string_view text, std::string_view mask, bool ignoreCase) {
  // Iterative glob with one backtrack point (the last "*"): linear in practice.
  size_t t = 0, m = 0;
  size_t starM = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starT = t;
      continue;
    }
    if (m < mask.size() && mask[m] == '?') {
      size_t len = std::min(Utf8Len(static_cast<unsigned char>(text[t])), text.size() - t);
      t += len;
      ++m;
      continue;
    }
    if (m < mask.size() &&
        (ignoreCase ? Up(mask[m]) == Up(text[t]) : mask[m] == text[t])) {
      ++t;
      ++m;
      continue;
    }
    if (starM == std::string_view::npos) return false;
    m = starM + 1;
    t = ++starT;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string_view ExtractFileName(std::string_view path) {
  size_t p = path.find_last_of('/');
  return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view ExtractFilePath(std::string_view path) {
  size_t p = path.find_last_of('/');
  return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

namespace {
std::string DateFormat(bool withTime) {
  const char* d = nl_langinfo(D_FMT);
  const char* t = nl_langinfo(T_FMT);
  std::string f = (d && *d) ? d : "%m/%d/%y";
  if (withTime) {
    f += ' ';
    f += (t && *t) ? t : "%H:%M:%S";
  }
  return f;
}
}  // namespace

std::string FileDateText(int64_t unixTime) {
  time_t tt = static_cast<time_t>(unixTime);
  struct tm tmv;
  if (!localtime_r(&tt, &tmv)) return {};
  const bool midnight = tmv.tm_hour == 0 && tmv.tm_min == 0 && tmv.tm_sec == 0;
  const std::string fmt = DateFormat(!midnight);
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tmv);
  return std::string(buf, n);
}

std::optional<int64_t> ParseFileDateText(std::string_view text) {
  if (text.empty() || text.size() > 100) return std::nullopt;
  const std::string s(text);
  for (bool withTime : {true, false}) {
    struct tm tmv {};
    tmv.tm_isdst = -1;
    const std::string fmt = DateFormat(withTime);
    const char* end = strptime(s.c_str(), fmt.c_str(), &tmv);
    if (!end || *end != '\0') continue;
    tmv.tm_isdst = -1;
    time_t t = mktime(&tmv);
    if (t == static_cast<time_t>(-1)) continue;
    return static_cast<int64_t>(t);
  }
  return std::nullopt;
}

std::string OwnerText(uint32_t uid) {
  static std::mutex mu;
  static std::unordered_map<uint32_t, std::string> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(uid);
  if (it != cache.end()) return it->second;
  std::string result = "\\";
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buf(4096);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    result = std::string(host) + "\\" + found->pw_name;
  }
  cache.emplace(uid, result);
  return result;
}

std::string VolumeLabelOf(uint64_t dev, const std::string& root) {
  static std::mutex mu;
  static std::unordered_map<uint64_t, std::string> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(dev);
    if (it != cache.end()) return it->second;
  }
  std::string label;
  if (DIR* d = opendir("/dev/disk/by-label")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string p = std::string("/dev/disk/by-label/") + e->d_name;
      struct stat st;
      if (stat(p.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
        label = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  if (label.empty()) {
    label = LanguageText(128);
    const size_t p = label.find("%s");
    if (p != std::string::npos) label.replace(p, 2, root);
  }
  std::lock_guard<std::mutex> lock(mu);
  cache.emplace(dev, label);
  return label;
}

}  // namespace qln::ws
