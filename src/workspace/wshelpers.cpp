/*
 * Adapts the shared text, number and system helpers to the forms the row store needs. It widens
 * values to 64 bits and turns thrown conversion errors into neutral results. It formats and parses
 * file dates in the locale's formats through a per-thread formatter that caches compiled formats
 * and UTC offsets. It also looks up owner and volume texts once per owner id or device, in
 * mutex-guarded caches shared by all threads.
 */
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

void UpperCaseUmlautInPlace(std::string& s) { s = qln::UpperCaseUmlaut(std::move(s)); }

std::string UpperCaseUmlaut(std::string_view s) { return qln::UpperCaseUmlaut(std::string(s)); }

std::optional<int64_t> TryTextToInt(std::string_view s) {
  if (s.empty()) return -1;
  if (!qln::IsIntegerText(s)) return std::nullopt;
  int64_t v = 0;
  // from_chars also rejects text that IsIntegerText accepts but that overflows int64 or leaves
  // characters unread.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string MilliSecondsToString(int64_t ms) {
  // The shared helper takes 32 bits, so out-of-range values are clamped first; 3000000000 ms is
  // passed as 2147483647.
  return qln::MilliSecondsToString(
      static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)));
}

int64_t StringToMilliSeconds(std::string_view s) {
  try {
    return qln::StringToMilliSeconds(std::string(s));
  } catch (const std::exception&) {
    // Any exception the shared parser throws is mapped to 0, so callers never see a throw.
    return 0;  // a field that is no number
  }
}

double StringToKBytes(std::string_view s) {
  try {
    return qln::StringToKBytes(std::string(s));
  } catch (const std::exception&) {
    return 0;
  }
}

std::string_view ExtractFileName(std::string_view path) {
  size_t p = path.find_last_of('/');
  // "/music/a.mp3" gives "a.mp3"; text without "/" is returned whole.
  return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view ExtractFilePath(std::string_view path) {
  size_t p = path.find_last_of('/');
  // "/music/a.mp3" gives "/music/"; text without "/" gives an empty view.
  return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

namespace {
std::string DateFormat(bool withTime) {
  const char* d = nl_langinfo(D_FMT);
  const char* t = nl_langinfo(T_FMT);
  // An empty or null locale format falls back to a fixed pattern, so the result is never an empty
  // format.
  std::string f = (d && *d) ? d : "%m/%d/%y";
  if (withTime) {
    f += ' ';
    f += (t && *t) ? t : "%H:%M:%S";
  }
  return f;
}

// Formats file times fast: the locale's date and time formats are compiled once
// (again when the locale changes), the offset from UTC is looked up once per
// quarter of an hour, and the common conversions are written directly. Anything
// else goes to strftime.
class TDateFormatter {
 public:
  std::string Format(int64_t t) {
    Refresh();
    const int64_t off = Offset(t);
    if (off == kNoOffset) return {};
    const int64_t local = t + off;
    // C++ division truncates toward zero, so negative local times are corrected to floor division:
    // local -1 gives days -1 and secs 86399, i.e. 23:59:59 of the previous day.
    int64_t days = local / 86400, secs = local % 86400;
    if (secs < 0) {
      secs += 86400;
      --days;
    }
    TCivil c = Civil(days);
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    const bool midnight = secs == 0;
    const std::vector<TToken>& tokens = midnight ? dateOnly_ : dateTime_;
    std::string out;
    // One conversion that Put cannot write sends the whole value to strftime, so partial output is
    // discarded.
    for (const TToken& k : tokens)
      if (!Put(k, c, t, out)) return Fallback(t, midnight);
    return out;
  }

 private:
  static constexpr int64_t kNoOffset = INT64_MIN;
  struct TToken {
    char conv;         // 0: literal
    std::string text;  // the literal
  };
  struct TCivil {
    int64_t year;
    int month, day, hour = 0, minute = 0, second = 0;
  };

  void Refresh() {
    const char* d = nl_langinfo(D_FMT);
    const char* t = nl_langinfo(T_FMT);
    const char* ampm = nl_langinfo(T_FMT_AMPM);
    // Compares the pointers and the texts, so the tokens are rebuilt whenever either one differs.
    if (d == dRaw_ && t == tRaw_ && dText_ == d && tText_ == t) return;
    dRaw_ = d;
    tRaw_ = t;
    dText_ = d ? d : "";
    tText_ = t ? t : "";
    ampm_ = ampm ? ampm : "%I:%M:%S %p";
    am_ = nl_langinfo(AM_STR);
    pm_ = nl_langinfo(PM_STR);
    dateTime_ = Compile(DateFormat(true));
    dateOnly_ = Compile(DateFormat(false));
  }

  std::vector<TToken> Compile(const std::string& f, int depth = 0) {
    std::vector<TToken> out;
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] != '%' || i + 1 >= f.size()) {
        // Consecutive literal characters share one token; a "%" in last place is kept as a
        // literal.
        if (out.empty() || out.back().conv) out.push_back({0, {}});
        out.back().text += f[i];
        continue;
      }
      char c = f[++i];
      while ((c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') && i + 1 < f.size()) c = f[++i];
      const char* expand = c == 'D' ? "%m/%d/%y" : c == 'T' ? "%H:%M:%S" : c == 'R' ? "%H:%M"
                         : c == 'F' ? "%Y-%m-%d" : c == 'r' ? ampm_.c_str() : nullptr;
      // Shorthand conversions expand into their parts, e.g. "%D" into m, "/", d, "/", y; depth
      // stops expansion after two levels, and a deeper one stays a single token that Put rejects.
      if (expand && depth < 2) {
        for (TToken& k : Compile(expand, depth + 1)) out.push_back(std::move(k));
      } else if (c == '%') {
        out.push_back({0, "%"});
      } else {
        out.push_back({c, {}});
      }
    }
    return out;
  }

  // Writes only the last two digits, so 2024 gives "24"; v must not be negative.
  static void Two(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
  }

  bool Put(const TToken& k, const TCivil& c, int64_t, std::string& out) const {
    switch (k.conv) {
      case 0: out += k.text; return true;
      case 'd': Two(out, c.day); return true;
      case 'e': out += c.day < 10 ? ' ' : static_cast<char>('0' + c.day / 10); out += static_cast<char>('0' + c.day % 10); return true;
      case 'm': Two(out, c.month); return true;
      // Adding 100 before the second modulo keeps negative years in 0..99: year -5 gives 95.
      case 'y': Two(out, static_cast<int>(((c.year % 100) + 100) % 100)); return true;
      case 'Y': out += std::to_string(c.year); return true;
      case 'H': Two(out, c.hour); return true;
      // 12-hour clock: hour 0 shows 12 and hour 13 shows 01.
      case 'I': Two(out, c.hour % 12 == 0 ? 12 : c.hour % 12); return true;
      case 'M': Two(out, c.minute); return true;
      case 'S': Two(out, c.second); return true;
      case 'p': out += c.hour < 12 ? am_ : pm_; return true;
      case 'n': out += '\n'; return true;
      case 't': out += '\t'; return true;
      default: return false;
    }
  }

  std::string Fallback(int64_t unixTime, bool midnight) const {
    time_t tt = static_cast<time_t>(unixTime);
    struct tm tmv;
    if (!localtime_r(&tt, &tmv)) return {};
    const std::string fmt = DateFormat(!midnight);
    char buf[128];
    // strftime returns 0 when the text does not fit in 128 bytes, which yields an empty string.
    const size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tmv);
    return std::string(buf, n);
  }

  // The local time's offset from UTC at `t`, cached per quarter of an hour
  // (every time zone changes its offset on such a boundary).
  int64_t Offset(int64_t t) {
    // Floor division into 900-second buckets: t = -1 falls in bucket -1 and t = 899 in bucket 0.
    const int64_t bucket = t >= 0 ? t / 900 : (t - 899) / 900;
    // Slots are picked by the bucket's low 12 bits; the stored bucket tells a hit from a different
    // bucket sharing the slot.
    TSlot& s = cache_[static_cast<size_t>(bucket) & (kSlots - 1)];
    if (s.valid && s.bucket == bucket) return s.offset;
    time_t tt = static_cast<time_t>(t);
    struct tm tmv;
    if (!localtime_r(&tt, &tmv)) return kNoOffset;
    s = {bucket, static_cast<int64_t>(tmv.tm_gmtoff), true};
    return s.offset;
  }

  // Days since 1970-01-01 to year, month, day (proleptic Gregorian).
  static TCivil Civil(int64_t z) {
    // Days are counted from a year starting on 1 March, so a leap day ends its year. Trace z = 0:
    // z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month 1, year 369 + 1600 + 1 =
    // 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the next calendar year in the March-based count, hence the +1.
    return {yoe + era * 400 + (m <= 2), m, d};
  }

  struct TSlot {
    int64_t bucket = 0;
    int64_t offset = 0;
    bool valid = false;
  };
  static constexpr size_t kSlots = 4096;
  std::vector<TSlot> cache_ = std::vector<TSlot>(kSlots);
  const char* dRaw_ = nullptr;
  const char* tRaw_ = nullptr;
  std::string dText_, tText_, ampm_, am_, pm_;
  std::vector<TToken> dateTime_, dateOnly_;
};
}  // namespace

std::string FileDateText(int64_t unixTime) {
  // One formatter per thread: rows are read on worker threads too.
  thread_local TDateFormatter formatter;
  return formatter.Format(unixTime);
}

std::optional<int64_t> ParseFileDateText(std::string_view text) {
  // Empty texts and texts over 100 characters are rejected before strptime runs.
  if (text.empty() || text.size() > 100) return std::nullopt;
  const std::string s(text);
  // The date-and-time format is tried first, then the date-only form written at midnight; a format
  // counts only if it consumes the whole text.
  for (bool withTime : {true, false}) {
    struct tm tmv {};
    tmv.tm_isdst = -1;
    const std::string fmt = DateFormat(withTime);
    const char* end = strptime(s.c_str(), fmt.c_str(), &tmv);
    if (!end || *end != '\0') continue;
    // Set again after strptime so mktime decides daylight saving itself; a mktime result of -1
    // counts as failure.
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
  // The lock is held during the lookup, so concurrent callers for any owner id wait for it.
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(uid);
  if (it != cache.end()) return it->second;
  std::string domain, account;
  std::string result = "\\";
  // A failed lookup is cached as "\" too, so it is not retried for that owner id.
  if (FileOwner(path, domain, account)) result = domain + "\\" + account;
  cache.emplace(uid, result);
  return result;
}

std::string VolumeLabelOf(uint64_t dev, const std::string& path) {
  static std::mutex mu;
  static std::unordered_map<uint64_t, std::string> cache;
  std::lock_guard<std::mutex> lock(mu);
  // The first path seen on a device decides the cached label for every later file on it.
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
