// Durations, file sizes, colours and font styles as text.
#include <clocale>
#include <cstdio>

#include "common/helpers.h"
#include "common/textindex.h"

namespace qln {

namespace {

// A field with at least `width` digits; a negative value keeps its sign in front.
std::string Field(int64_t v, int width) {
  char buf[32];
  if (v < 0)
    std::snprintf(buf, sizeof buf, "-%0*lld", width, static_cast<long long>(-v));
  else
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  return buf;
}

// Delphi-style Copy: 1-based, an index below 1 starts at the first character.
std::u32string Copy(const std::u32string& s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (index > static_cast<int64_t>(s.size()) || count <= 0) return {};
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

}  // namespace

std::string MilliSecondsToString(int32_t msIn) {
  const int64_t ms = msIn;
  if (static_cast<double>(ms) / 86400000.0 >= 1) {
    const int64_t days = ms / 86400000;
    const int64_t hours = (ms - days * 86400000) / 3600000;
    const int64_t rest = ms - hours * 3600000 - days * 86400000;
    const int64_t minutes = rest / 60000;
    const int64_t seconds = (rest - minutes * 60000) / 1000;
    return Field(days, 1) + ":" + Field(hours, 2) + ":" + Field(minutes, 2) + ":" +
           Field(seconds, 2);
  }
  if (static_cast<double>(ms) / 3600000.0 >= 1) {
    const int64_t hours = ms / 3600000;
    const int64_t rest = ms - hours * 3600000;
    const int64_t minutes = rest / 60000;
    const int64_t seconds = (rest % 60000) / 1000;
    return Field(hours, 1) + ":" + Field(minutes, 2) + ":" + Field(seconds, 2);
  }
  // C++ division truncates towards zero like the original's trunc and div.
  const int64_t minutes = ms / 60000;
  const int64_t seconds = (ms - minutes * 60000) / 1000;
  return Field(minutes, 1) + ":" + Field(seconds, 2);
}

int64_t StringToMilliSeconds(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0, p;
  while ((p = text.find(':', start)) != std::string::npos) {
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  parts.push_back(text.substr(start));
  // Computed in 64 bits: four fields of 32 bits each cannot overflow that.
  switch (parts.size()) {
    case 2:
      return int64_t{TextToInt(parts[0])} * 60000 + int64_t{TextToInt(parts[1])} * 1000;
    case 3:
      return int64_t{TextToInt(parts[0])} * 3600000 + int64_t{TextToInt(parts[1])} * 60000 +
             int64_t{TextToInt(parts[2])} * 1000;
    case 4:
      return int64_t{TextToInt(parts[0])} * 86400000 + int64_t{TextToInt(parts[1])} * 3600000 +
             int64_t{TextToInt(parts[2])} * 60000 + int64_t{TextToInt(parts[3])} * 1000;
    default:
      return 0;
  }
}

std::string DecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  if (lc && lc->decimal_point && *lc->decimal_point) return lc->decimal_point;
  return ".";
}

std::string BestSize(int64_t bytes) {
  // Hundredths of the unit, rounded half away from zero in exact integer arithmetic
  // (the sizes are binary fractions, so a floating-point printf would round 0.125 down).
  const char* unit;
  int shift;
  if (bytes < 1048576) {
    unit = " KB";
    shift = 10;
  } else if (bytes < 1073741824) {
    unit = " MB";
    shift = 20;
  } else {
    unit = " GB";
    shift = 30;
  }
  const bool negative = bytes < 0;
  const unsigned __int128 n = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(bytes))
                                       : static_cast<unsigned __int128>(bytes);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  const unsigned __int128 h = (n * 100 + half) >> shift;
  char frac[8];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(h % 100));
  std::string out = negative && h != 0 ? "-" : "";
  out += std::to_string(static_cast<unsigned long long>(h / 100));
  out += DecimalSeparator();
  out += frac;
  out += unit;
  return out;
}

double StringToKBytes(const std::string& text) {
  // Positions count characters, so a separator of several bytes still works.
  const std::u32string s = ToCodePoints(text);
  const int64_t L = static_cast<int64_t>(s.size());
  const double fraction = TextToInt(FromCodePoints(Copy(s, L - 4, 2)));
  // The text without the six characters from L-5 on (nothing is deleted when L-5 is
  // before the first character), cut from the original bytes.
  TCharIndex idx(text);
  const std::string whole =
      L - 5 >= 1 ? text.substr(0, idx.Start(static_cast<size_t>(L - 6))) : text;
  const double w = TextToInt(whole);
  const std::string upper = AsciiUpperCase(text);
  double result = 0;
  if (upper.find("GB") != std::string::npos) result = w * 1048576 + fraction * 1024;
  if (upper.find("MB") != std::string::npos) result = w * 1024 + fraction;
  if (upper.find("KB") != std::string::npos) result = w + fraction / 1024;
  return result;
}

// ---- colours ---------------------------------------------------------------------------

std::string HexColor(TColor color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                (color >> 16) & 0xFF);
  return buf;
}

TColor HexToColor(std::string_view text) {
  const std::u32string s = ToCodePoints(text);
  auto digit = [&](size_t i) -> uint32_t {
    if (i >= s.size()) return 0;
    const char32_t c = s[i];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  const uint32_t r = digit(0) * 16 + digit(1);
  const uint32_t g = digit(2) * 16 + digit(3);
  const uint32_t b = digit(4) * 16 + digit(5);
  return r | (g << 8) | (b << 16);
}

TColor RGBStringToColor(const std::string& text) {
  const size_t p1 = text.find('.');
  if (p1 == std::string::npos) return 0;
  const int32_t r = StrToInt(text.substr(0, p1));
  const std::string rest = text.substr(p1 + 1);
  const size_t p2 = rest.find('.');
  // Without a second "." the green part is empty, which is not a number.
  const int32_t g = StrToInt(p2 == std::string::npos ? std::string() : rest.substr(0, p2));
  const int32_t b = StrToInt(rest.substr(p2 + 1));
  // Each part is taken as a byte, as the system's RGB() does.
  return (static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
         ((static_cast<uint32_t>(b) & 0xFF) << 16);
}

// ---- font styles ------------------------------------------------------------------------

namespace {
// Indexed by the style set; the set of all four styles has a name of our own.
const char* const kStyleNames[16] = {"",
                                     "Bold",
                                     "Italic",
                                     "BoldItalic",
                                     "UnderLine",
                                     "BoldUnderLine",
                                     "ItalicUnderLine",
                                     "BoldItalicUnderLine",
                                     "StrikeOut",
                                     "BoldStrike",
                                     "ItalicStrike",
                                     "BoldItalicStrike",
                                     "UnderLineStrike",
                                     "BoldStrikeUnderLine",
                                     "ItalicUnderLineStrike",
                                     "BoldItalicUnderLineStrike"};
}  // namespace

std::string FontStyleToName(TFontStyles styles) { return kStyleNames[styles & 15]; }

TFontStyles NameToFontStyle(const std::string& name) {
  const std::string upper = AsciiUpperCase(name);
  for (int i = 1; i < 16; ++i)
    if (upper == AsciiUpperCase(kStyleNames[i])) return static_cast<TFontStyles>(i);
  return 0;
}

}  // namespace qln
