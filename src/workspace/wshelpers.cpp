#include "workspace/wshelpers.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "common/helpers.h"
#include "common/language.h"
#include "common/system.h"

namespace qln::ws {

const char* const kMediaTypes = MediaTypes;
const char* const kPlaylistTypes = PlaylistTypes;
const char* const kEditableTypes = EditableTypes;
const char* const kID3v2Types = ID3v2Types;
const char* const kID3v1Types = ID3v1Types;

void UpperCaseUmlautInPlace(std::string& s) { s = qln::UpperCaseUmlaut(std::move(s)); }

std::string UpperCaseUmlaut(std::string_view s) { return qln::UpperCaseUmlaut(std::string(s)); }

bool IsIntegerText(std::string_view s) { return qln::IsIntegerText(s); }

std::optional<int64_t> TryTextToInt(std::string_view s) {
  if (s.empty()) return -1;
  if (!qln::IsIntegerText(s)) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string MilliSecondsToString(int64_t ms) {
  return qln::MilliSecondsToString(
      static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)));
}

int64_t StringToMilliSeconds(std::string_view s) {
  try {
    return qln::StringToMilliSeconds(std::string(s));
  } catch (const std::exception&) {
    return 0;  // a field that is no number
  }
}

std::string BestSize(int64_t n) { return qln::BestSize(n); }

double StringToKBytes(std::string_view s) {
  try {
    return qln::StringToKBytes(std::string(s));
  } catch (const std::exception&) {
    return 0;
  }
}

std::string CutExtension(std::string_view path) { return qln::CutExtension(path); }

bool IsTypeInList(std::string_view path, std::string_view list) {
  return qln::IsTypeInList(path, list);
}

bool MatchesMask(std::string_view text, std::string_view mask, bool ignoreCase) {
  return qln::MatchesMask(text, mask, ignoreCase);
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

std::string OwnerText(uint32_t uid, const std::string& path) {
  static std::mutex mu;
  static std::unordered_map<uint32_t, std::string> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(uid);
  if (it != cache.end()) return it->second;
  std::string domain, account;
  std::string result = "\\";
  if (FileOwner(path, domain, account)) result = domain + "\\" + account;
  cache.emplace(uid, result);
  return result;
}

std::string VolumeLabelOf(uint64_t dev, const std::string& path) {
  static std::mutex mu;
  static std::unordered_map<uint64_t, std::string> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(dev);
  if (it != cache.end()) return it->second;
  // Asked once per file system; a file system without a label is named by the root "/".
  std::string label = VolumeLabel(path);
  if (label == ReplaceAllFunc(LanguageText(128), "%s", path))
    label = ReplaceAllFunc(LanguageText(128), "%s", "/");
  cache.emplace(dev, label);
  return label;
}

}  // namespace qln::ws
