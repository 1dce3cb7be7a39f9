// The standard library of the script engine: the System, SysUtils, StrUtils,
// Math and DateUtils routines that scripts use, TStringList and Exception, and
// the internal helpers behind Write, SetLength, Copy and friends.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "scripting/pas_compiler.h"
#include "scripting/pas_vm.h"

namespace qln::pas {
namespace {

using C = THostCall;

// Raises a script exception of class cls from host code as the TScriptException that the program
// header describes. It is marked noreturn, so callers such as ToInt32Checked need no return
// statement after the call.
[[noreturn]] void Throw(ClassId cls, const std::string& msg) { throw TScriptException{cls, msg}; }

// Maps case byte by byte through unsigned char, so bytes above 127 never reach toupper or tolower
// as negative values. The length is always kept, which ReplaceAll relies on when it searches a
// lowered copy and cuts text from the original.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Strips every byte at or below the space character from the chosen ends, including tabs, line
// breaks and other control bytes. A string made only of such bytes becomes empty.
std::string TrimS(const std::string& s, bool left, bool right) {
  size_t a = 0, b = s.size();
  if (left)
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  if (right)
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Parses an optional sign, then decimal digits, or hex digits after '$' or '0x', into a 64-bit
// value. Leading blanks are skipped, but trailing ones make it fail. It returns false and leaves
// out untouched on empty input, a lone sign or prefix, any stray character, or overflow.
bool ParseInt(const std::string& in, int64_t& out) {
  std::string s = TrimS(in, true, false);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  // The sign is read once, before the hex prefix, so "-$10" gives -16 while "$-10" fails.
  if (s[i] == '-' || s[i] == '+') neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) d = std::tolower(c) - 'a' + 10;
    else return false;
    // Checks before multiplying that v*base+d still fits in 64 unsigned bits, so the accumulation
    // itself never wraps.
    if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(d);
  }
  // Decimal input must fit Int64, or one more when negative so that INT64_MIN parses. Hex input
  // only has to fit 64 bits, so "$FFFFFFFFFFFFFFFF" reads as -1 through the cast below.
  if (base == 10 && v > uint64_t(INT64_MAX) + (neg ? 1 : 0)) return false;
  // Negation is done on the unsigned value, so the magnitude of INT64_MIN converts without signed
  // overflow.
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

// Accepts only a plain decimal or exponent float that strtod consumes completely, after blanks at
// both ends are trimmed.
bool ParseFloat(const std::string& in, double& out) {
  std::string s = TrimS(in, true, true);
  if (s.empty()) return false;
  // The character filter stops strtod from taking forms such as "inf", "nan" or hex floats.
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // Requires strtod to stop at the terminator. "1.5" passes, while "1.5.2" and "." fail because
  // parsing stops early.
  return end && *end == 0;
}

// Gives StrToInt semantics: the text must parse and fit the signed 32-bit range, or EConvertError
// is raised with the text quoted in the message.
int32_t ToInt32Checked(const std::string& s) {
  int64_t v;
  if (!ParseInt(s, v) || v < INT32_MIN || v > INT32_MAX)
    Throw(ClassId::EConvertError, "\"" + s + "\" is an invalid integer");
  return int32_t(v);
}

// ---- number formatting (Write, Str, Format) ----------------------------------

std::string Pad(const std::string& s, int64_t w) {
  // Right-aligns s in a field of w characters with leading spaces. A width that is zero, negative
  // or not larger than the text leaves s unchanged.
  if (w > 0 && int64_t(s.size()) < w) return std::string(size_t(w - int64_t(s.size())), ' ') + s;
  return s;
}

// Fixed notation with d decimals, rounded half away from zero on the shortest
// decimal form of the value (2.675 gives 2.68, as Free Pascal writes it).
std::string FixedReal(double v, int64_t d) {
  // Decimals are clamped to 0..60, so a negative count yields an integer with no decimal point.
  if (d > 60) d = 60;
  if (d < 0) d = 0;
  if (std::isnan(v)) return "Nan";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Tries 15, 16 and then 17 significant digits and stops at the first that reads back as the same
  // double, so rounding below works on the shortest decimal form rather than the binary expansion.
  // For 2.675, which is stored slightly below that value, 15 digits already round-trip as
  // 2.67500000000000.
  int p = 15;
  for (; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  if (p > 17) p = 17;
  std::string s = buf;
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  // Splits the scientific text into a digit string without the point and a decimal exponent. With
  // "2.67500000000000e+00", digits is "267500000000000" and exp is 0, so there is one integer
  // digit.
  size_t e = s.find('e');
  int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  // value = 0.digits * 10^(exp+1)
  int64_t intDigits = exp + 1;
  // keep is how many leading digits survive: the integer digits plus the requested decimals. For
  // 2.675 with d=2 that is 3.
  int64_t keep = intDigits + d;
  std::string kept;
  // When even the first digit lies beyond the requested decimals, the answer is zero or one unit
  // in the last decimal. 0.006 with d=2 has keep 0 and first digit 6, so it gives "0.01". 0.004
  // gives "0.00", and so does 0.0006 (keep -1). A negative input keeps its minus sign, as in
  // "-0.00".
  if (keep <= 0) {
    bool up = keep == 0 && digits[0] >= '5';
    kept = up ? "1" : "0";
    intDigits = up ? 1 - d : 1 - d;  // the kept digit is the last decimal
    // build directly
    std::string r = "0";
    if (d > 0) {
      r += ".";
      r += std::string(size_t(d - 1), '0');
      r += up ? "1" : "0";
    } else if (up) {
      r = "1";
    }
    return (neg ? "-" : "") + r;
  }
  // Truncates to keep digits and rounds half up on the next digit, carrying through nines. 2.675
  // keeps "267", sees a 5 and becomes "268". 9.996 with d=2 keeps "999", the carry turns it into
  // "000", and the new leading 1 adds an integer digit, giving "10.00".
  if (size_t(keep) < digits.size()) {
    kept = digits.substr(0, size_t(keep));
    if (digits[size_t(keep)] >= '5') {
      int64_t i = int64_t(kept.size()) - 1;
      for (; i >= 0; --i) {
        if (kept[size_t(i)] == '9') kept[size_t(i)] = '0';
        else {
          ++kept[size_t(i)];
          break;
        }
      }
      if (i < 0) {
        kept = "1" + kept;
        ++intDigits;
      }
    }
  } else {
    // When there are fewer significant digits than needed, the string is padded with zeros. For
    // 1e20 with d=2, the 15-digit string grows to 23 digits.
    kept = digits + std::string(size_t(keep) - digits.size(), '0');
  }
  std::string ip, fp;
  // Handles a value below 1 whose kept digits start after the point. 0.0123 with d=3 has intDigits
  // -1 and kept "12", so one zero is prefixed and the result is "0.012".
  if (intDigits <= 0) {
    ip = "0";
    fp = std::string(size_t(-intDigits), '0') + kept;
    fp = fp.substr(0, size_t(d));
  } else {
    ip = kept.substr(0, size_t(intDigits));
    fp = kept.substr(size_t(intDigits));
  }
  std::string r = (neg ? "-" : "") + ip;
  if (d > 0) r += "." + fp;
  return r;
}

// The scientific form of Write for Doubles: " 3.1400000000000001E+000".
std::string SciReal(double v, int digits) {
  // Takes C's %E output and widens the exponent to at least three digits. 3.14 with 16 digits
  // becomes " 3.1400000000000001E+000".
  if (std::isnan(v)) return "Nan";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*E", digits, v);
  std::string s = buf;
  size_t e = s.find('E');
  std::string mant = s.substr(0, e);
  std::string ex = s.substr(e + 1);
  char sign = ex[0];
  ex.erase(0, 1);
  while (ex.size() < 3) ex = "0" + ex;
  std::string r = mant + "E" + sign + ex;
  // Values that compare >= 0, negative zero included, get a leading space where a minus sign would
  // stand, so positive and negative numbers take the same width.
  if (v >= 0 || (v == 0 && !std::signbit(v))) r = " " + r;
  return r;
}

// Formats one Write or Str argument from its static type code vt, width w and decimals d, where d
// < 0 means no decimals were given. Integer, char, boolean and string codes are simply
// right-aligned, and booleans print as TRUE or FALSE.
std::string FmtValue(const Value& v, int64_t w, int64_t d, int vt) {
  switch (vt) {
    case vtInt:
    case vtInt64: return Pad(std::to_string(v.i), w);
    case vtChar: return Pad(std::string(1, char(v.i)), w);
    case vtBool: return Pad(v.i ? "TRUE" : "FALSE", w);
    case vtStr: return Pad(StrOf(v), w);
    case vtReal: {
      double x = v.k == VK::Real ? v.d : double(v.i);
      if (d >= 0) return Pad(FixedReal(x, d), w);
      // A real with neither a width nor decimals uses the full 16 fractional digits of the
      // scientific form.
      if (w < 0) return SciReal(x, 16);
      // With only a width, the mantissa digits are chosen so the scientific text fills the field.
      // SciReal output has 8 characters besides those digits: sign or space, first digit, point,
      // 'E', exponent sign and three exponent digits. Width 20 gives 12 digits, as in "
      // 3.140000000000E+000". Widths below 9 still get one digit and so overflow the field.
      int digits = int(w) - 8;
      if (digits < 1) digits = 1;
      return Pad(SciReal(x, digits), w);
    }
    case vtVariant:
      // Variants choose a format from their run-time kind. Reals go through the real path with the
      // same width and decimals, booleans print as True or False, and everything else goes through
      // VariantToString.
      if (v.k == VK::Real) return FmtValue(v, w, d, vtReal);
      if (v.k == VK::Bool) return Pad(v.i ? "True" : "False", w);
      return Pad(VariantToString(v), w);
  }
  return "";
}

// Format('%d %s', [...])
std::string FormatStr(const std::string& fmt, const ArrObj* args) {
  // Implements Format. It copies plain text, turns "%%" into '%', and for each specifier reads an
  // optional "index:", a '-' for left alignment, a width or '*', and ".prec", then consumes one
  // argument (a nil array counts as empty). Any malformed specifier, missing argument or kind
  // mismatch raises EConvertError.
  std::string out;
  size_t argi = 0;
  size_t n = args ? args->v.size() : 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    ++i;
    // A '%' at the very end of the format has no type letter and is rejected.
    if (i >= fmt.size()) Throw(ClassId::EConvertError, "Invalid format string");
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    // %[index:][-][width][.prec]type
    size_t st = i;
    int64_t num = -1;
    while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) ++i;
    // An explicit "n:" index moves the argument cursor, and later specifiers continue from there,
    // so Format('%1:s %s', ['a','b','c']) gives "b c". Digits not followed by ':' are scanned
    // again as the width.
    if (i < fmt.size() && fmt[i] == ':') {
      argi = size_t(std::atoll(fmt.substr(st, i - st).c_str()));
      ++i;
    } else {
      i = st;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') left = true, ++i;
    int64_t width = -1, prec = -1;
    // '*' takes the width from the next argument, consuming it before the value argument.
    if (i < fmt.size() && fmt[i] == '*') {
      if (argi >= n) Throw(ClassId::EConvertError, "Format '" + fmt + "' invalid or incompatible with argument");
      width = args->v[argi++].i;
      ++i;
    } else {
      st = i;
      while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) ++i;
      if (i > st) width = std::atoll(fmt.substr(st, i - st).c_str());
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      st = i;
      while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) ++i;
      prec = std::atoll(fmt.substr(st, i - st).c_str());
    }
    // Width and precision are capped at 4096 and 100, so a format string cannot request huge
    // padding.
    if (width > 4096) width = 4096;
    if (prec > 100) prec = 100;
    if (i >= fmt.size()) Throw(ClassId::EConvertError, "Invalid format string");
    char t = char(std::tolower(static_cast<unsigned char>(fmt[i])));
    if (argi >= n) Throw(ClassId::EConvertError, "Format '" + fmt + "' invalid or incompatible with argument");
    const Value& a = args->v[argi++];
    std::string piece;
    auto bad = [&]() { Throw(ClassId::EConvertError, "Format '" + fmt + "' invalid or incompatible with argument"); };
    switch (t) {
      case 'd':
      case 'u': {
        if (a.k != VK::Int) bad();
        int64_t x = a.i;
        // %u shows a negative value as its 32-bit unsigned form, so -1 gives 4294967295.
        if (t == 'u' && x < 0) x = int64_t(uint32_t(x));
        std::string digits = std::to_string(x < 0 ? -(x + 1) + 1 : x);
        // Negative magnitudes are taken through unsigned arithmetic, so INT64_MIN produces its
        // digits without signed overflow.
        if (x < 0) digits = std::to_string(uint64_t(0) - uint64_t(x));
        // Precision on %d is a minimum digit count, with the sign kept outside the zeros:
        // Format('%.4d', [-7]) gives "-0007".
        if (prec > 0 && int64_t(digits.size()) < prec) digits = std::string(size_t(prec) - digits.size(), '0') + digits;
        piece = (x < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (a.k != VK::Int) bad();
        char buf[32];
        // Negative values in the 32-bit range print as 8 hex digits and other values as 64-bit, so
        // -1 gives "FFFFFFFF". Precision zero-pads as it does for %d.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a.i < 0 && a.i >= INT32_MIN ? uint32_t(a.i) : uint64_t(a.i)));
        piece = buf;
        if (prec > 0 && int64_t(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        break;
      }
      // %s also accepts an empty variant as "". Precision cuts the string to at most that many
      // bytes.
      case 's':
        if (a.k == VK::Str) piece = StrOf(a);
        else if (a.k == VK::Empty) piece = "";
        else bad();
        if (prec >= 0 && int64_t(piece.size()) > prec) piece.resize(size_t(prec));
        break;
      case 'f':
      case 'n':
      case 'm': {
        double x = 0;
        if (a.k == VK::Real) x = a.d;
        else if (a.k == VK::Int) x = double(a.i);
        else bad();
        // %f, %n and %m all print fixed notation with two decimals unless a precision is given. %n
        // and %m then add a comma every three integer digits, so 1234567.891 with %n gives
        // "1,234,567.89".
        piece = FixedReal(x, prec < 0 ? 2 : prec);
        if (t == 'n' || t == 'm') {
          // thousands separators
          size_t dot = piece.find('.');
          std::string ip = piece.substr(0, dot), fp = dot == std::string::npos ? "" : piece.substr(dot);
          bool neg = !ip.empty() && ip[0] == '-';
          if (neg) ip.erase(0, 1);
          std::string g;
          for (size_t k = 0; k < ip.size(); ++k) {
            if (k > 0 && (ip.size() - k) % 3 == 0) g += ',';
            g += ip[k];
          }
          piece = (neg ? "-" : "") + g + fp;
        }
        break;
      }
      case 'e': {
        double x = 0;
        if (a.k == VK::Real) x = a.d;
        else if (a.k == VK::Int) x = double(a.i);
        else bad();
        // %e uses the precision as a count of significant digits, defaulting to 17 with a minimum
        // of 1, and widens the exponent to three digits. Format('%.3e', [1234.5]) goes from
        // "1.23E+03" to "1.23E+003".
        int p = int(prec < 0 ? 17 : prec);
        if (p < 1) p = 1;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.*E", p - 1, x);
        std::string s = buf;
        size_t e = s.find('E');
        // The substring from e+2 holds only the exponent digits. The 'E' and its sign are put back
        // by the prefix taken up to e+2.
        std::string ex = s.substr(e + 2);
        while (ex.size() < 3) ex = "0" + ex;
        piece = s.substr(0, e + 2) + ex;
        break;
      }
      case 'g': {
        double x = 0;
        if (a.k == VK::Real) x = a.d;
        else if (a.k == VK::Int) x = double(a.i);
        else bad();
        piece = FormatFloatG(x);
        break;
      }
      // %p prints a fixed eight-zero placeholder and ignores the argument's value, though it still
      // consumes one argument.
      case 'p': piece = "00000000"; break;
      default: bad();
    }
    (void)num;
    // Pads with spaces on the left, or on the right after '-'. A width narrower than the text
    // changes nothing.
    if (width > 0 && int64_t(piece.size()) < width) {
      std::string padding(size_t(width) - piece.size(), ' ');
      piece = left ? piece + padding : padding + piece;
    }
    out += piece;
    // Limits the accumulated output to 2^28 bytes; beyond that, EOutOfMemory is raised.
    if (out.size() > (size_t(1) << 28)) Throw(ClassId::EOutOfMemory, "Out of memory");
  }
  return out;
}

// FormatFloat('0.00', x), '#,##0.00', '0.###', '000'
std::string FormatFloatPattern(const std::string& fmtIn, double v) {
  std::string fmt = fmtIn;
  // Text after ';' is the pattern for negative values. When it is used, the value is made
  // positive, so that section alone decides how the sign appears. An empty negative section falls
  // back to the first one.
  size_t semi = fmt.find(';');
  if (semi != std::string::npos) {
    std::string neg = fmt.substr(semi + 1);
    fmt = fmt.substr(0, semi);
    if (v < 0 && !neg.empty()) {
      fmt = neg;
      v = -v;
    }
  }
  // literal prefix/suffix (text outside the digit placeholders)
  size_t first = fmt.find_first_of("0#.,");
  size_t last = fmt.find_last_of("0#.,");
  // A pattern with no 0, #, '.' or ',' has no placeholder and is returned verbatim. Otherwise the
  // text before the first placeholder and after the last one is kept as a literal prefix and
  // suffix.
  if (first == std::string::npos) return fmt;
  std::string prefix = fmt.substr(0, first), suffix = fmt.substr(last + 1);
  std::string core = fmt.substr(first, last - first + 1);
  // A comma anywhere in the placeholder part turns on grouping. The commas are then dropped, so
  // only digits and the point are counted.
  bool thousands = core.find(',') != std::string::npos;
  core.erase(std::remove(core.begin(), core.end(), ','), core.end());
  size_t dot = core.find('.');
  std::string ip = dot == std::string::npos ? core : core.substr(0, dot);
  std::string dp = dot == std::string::npos ? "" : core.substr(dot + 1);
  // minInt counts the '0' placeholders before the point, which are always shown. minDec counts the
  // leading '0's after the point, and maxDec counts all decimal placeholders. For "#,##0.0#" these
  // are 1, 1 and 2.
  int minInt = int(std::count(ip.begin(), ip.end(), '0'));
  int minDec = 0;
  for (char c : dp)
    if (c == '0') ++minDec;
    else break;
  int maxDec = int(dp.size());
  // Rounds the magnitude to maxDec decimals, then trims trailing zeros down to minDec. With
  // "#,##0.0#", 1234.5 gives "1234.50", which is trimmed to "1234.5" and grouped to "1,234.5".
  std::string s = FixedReal(std::fabs(v), maxDec);
  // The minus sign is written only when the rounded value is not zero, so -0.001 with "0.00" gives
  // "0.00".
  bool neg = v < 0 && std::stod(s) != 0;
  size_t sd = s.find('.');
  std::string si = sd == std::string::npos ? s : s.substr(0, sd);
  std::string sf = sd == std::string::npos ? "" : s.substr(sd + 1);
  while (int(sf.size()) > minDec && !sf.empty() && sf.back() == '0') sf.pop_back();
  // With no '0' in the integer part, a zero integer is dropped, so '#.##' turns 0.5 into ".5". If
  // nothing remains at all, "0" is returned.
  if (si == "0" && minInt == 0) si = "";
  while (int(si.size()) < minInt) si = "0" + si;
  if (thousands) {
    std::string g;
    for (size_t k = 0; k < si.size(); ++k) {
      if (k > 0 && (si.size() - k) % 3 == 0) g += ',';
      g += si[k];
    }
    si = g;
  }
  std::string r = si;
  if (!sf.empty()) r += "." + sf;
  if (r.empty()) r = "0";
  return prefix + (neg ? "-" : "") + r + suffix;
}

// ---- dates: days since 1899-12-30, fraction = time of day ----

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Converts a proleptic Gregorian date to a day count. It shifts January and February to the end
  // of the previous year so that leap days fall last. Working in eras of 400 years keeps the
  // arithmetic exact for negative years as well.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
// Is the inverse of DaysFromCivil: it turns a day count since 1970-01-01 back into year, month and
// day, again using March-based years inside 400-year eras.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}
// Adding this to a day count from DaysFromCivil gives the date part of a TDateTime, so
// EncodeDateV(1970, 1, 1) is 25569.
constexpr int64_t kDelphiEpoch = 25569;  // 1970-01-01 as a TDateTime
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// Gives the days in month m of year y, following the leap rule. An invalid month gives 0, which
// makes EncodeDateV reject any day.
int DaysIn(int64_t y, int64_t m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeap(y) ? 29 : d[m - 1];
}
// Accepts only years 1 to 9999 with a valid month and day; anything else raises EConvertError. The
// result is always a whole number of days.
double EncodeDateV(int64_t y, int64_t m, int64_t d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysIn(y, m))
    Throw(ClassId::EConvertError, "Invalid date");
  return double(DaysFromCivil(y, m, d) + kDelphiEpoch);
}
void DecodeDateV(double dt, int64_t& y, int64_t& m, int64_t& d) {
  // The date is the floor of the value. The tiny added amount keeps values a hair below a whole
  // day from dropping to the day before through float error.
  int64_t days = int64_t(std::floor(dt + 1e-9 / 86400)) - kDelphiEpoch;
  CivilFromDays(days, y, m, d);
}
void DecodeTimeV(double dt, int64_t& h, int64_t& n, int64_t& s, int64_t& ms) {
  // Takes the time of day from the fractional part, made positive even for dates before the epoch,
  // and rounds it to the nearest millisecond. For example, 0.5 gives 12:00:00.000.
  double frac = std::fabs(dt - std::trunc(dt));
  int64_t total = int64_t(std::llround(frac * 86400000.0));
  // A fraction that rounds up to a full day is held at 23:59:59.999 instead of wrapping to
  // midnight.
  if (total >= 86400000) total = 86399999;
  h = total / 3600000;
  n = total / 60000 % 60;
  s = total / 1000 % 60;
  ms = total % 1000;
}
// Returns the local calendar date and time of the system clock as a TDateTime, with milliseconds
// taken from the same clock reading.
double NowV() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateV(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
         (lt.tm_hour * 3600000.0 + lt.tm_min * 60000.0 + lt.tm_sec * 1000.0 + double(ms)) / 86400000.0;
}
// Formats a TDateTime by reading the pattern in runs of the same letter, ignoring case. The
// letters y, m, d, h, n, s and z select parts, and the run length picks the form: "yy" gives two
// digits, "yyyy" the full year, "mmm" a short month name, "dddd" the full weekday. Quoted text is
// copied, '/' is written as '-', and any other run is copied as is.
std::string FormatDateTimeV(const std::string& f, double dt) {
  int64_t y, m, d, h, n, s, ms;
  DecodeDateV(dt, y, m, d);
  DecodeTimeV(dt, h, n, s, ms);
  static const char* mon[] = {"January", "February", "March", "April", "May", "June", "July",
                              "August", "September", "October", "November", "December"};
  static const char* day[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Computes a weekday index 0..6 with Sunday as 0. Day 0 is a Saturday, so (0 - 1) mod 7, kept
  // non-negative, gives 6.
  int64_t dow = ((int64_t(std::floor(dt)) - 1) % 7 + 7) % 7;  // 1899-12-30 was a Saturday
  std::string out;
  auto two = [](int64_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02lld", static_cast<long long>(v));
    return std::string(b);
  };
  bool lastWasHour = false;
  for (size_t i = 0; i < f.size();) {
    char c = char(std::tolower(static_cast<unsigned char>(f[i])));
    size_t run = 1;
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == c) ++run;
    // A quote opens a literal that runs to the same quote character. An unterminated literal
    // copies the rest of the pattern.
    if (f[i] == '"' || f[i] == '\'') {
      size_t e = f.find(f[i], i + 1);
      if (e == std::string::npos) e = f.size();
      out += f.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    switch (c) {
      case 'y': out += run <= 2 ? two(y % 100) : std::to_string(y); break;
      // 'm' or 'mm' right after an hour field means minutes, so "hh:mm" prints the hour and minute
      // while "yyyy-mm" prints the month.
      case 'm':
        if (lastWasHour && run <= 2) out += run == 1 ? std::to_string(n) : two(n);
        else if (run == 1) out += std::to_string(m);
        else if (run == 2) out += two(m);
        else if (run == 3) out += std::string(mon[m - 1]).substr(0, 3);
        else out += mon[m - 1];
        break;
      case 'd':
        if (run == 1) out += std::to_string(d);
        else if (run == 2) out += two(d);
        else if (run == 3) out += std::string(day[dow]).substr(0, 3);
        else out += day[dow];
        break;
      case 'h': out += run == 1 ? std::to_string(h) : two(h); break;
      case 'n': out += run == 1 ? std::to_string(n) : two(n); break;
      case 's': out += run == 1 ? std::to_string(s) : two(s); break;
      case 'z': {
        char b[16];
        std::snprintf(b, sizeof b, run >= 3 ? "%03lld" : "%lld", static_cast<long long>(ms));
        out += b;
        break;
      }
      case '/': out += '-'; break;
      case ':': out += ':'; break;
      default: out += f.substr(i, run); break;
    }
    // Only ':' and spaces keep the hour context alive between 'h' and 'm'; any other run ends it.
    if (c == 'h') lastWasHour = true;
    else if (c != ':' && c != ' ') lastWasHour = false;
    i += run;
  }
  return out;
}

// ---- string lists ----

StringListObj* SL(C& c, int i = 0) {
  // Fetches argument i as a string list. A nil or non-instance value raises EAccessViolation, and
  // an instance of any other class raises EInvalidCast. Methods call it with the default 0, the
  // object the method was invoked on.
  Value& v = c.Arg(i);
  if (v.k != VK::Inst || !v.o) Throw(ClassId::EAccessViolation, "Access violation");
  auto* o = static_cast<InstObj*>(v.o);
  if (o->cls != ClassId::TStringList && o->cls != ClassId::TStrings)
    Throw(ClassId::EInvalidCast, "Invalid class typecast");
  return static_cast<StringListObj*>(o);
}
// Performs a three-way comparison that honours the list's caseSensitive flag, comparing lowered
// copies when the flag is off.
int CompareItems(const StringListObj* l, const std::string& a, const std::string& b) {
  if (l->caseSensitive) return a.compare(b);
  return Lower(a).compare(Lower(b));
}
void CheckIndex(const StringListObj* l, int64_t i) {
  if (i < 0 || uint64_t(i) >= l->items.size())
    Throw(ClassId::EStringListError, "List index (" + std::to_string(i) + ") out of bounds");
}
// Runs a lower-bound binary search. at ends at the first item not less than s, which is where s
// would be inserted, and found tells whether an equal item exists. For ["a","c","c"], "c" gives at
// 1 and true, and "b" gives at 1 and false.
bool FindSorted(const StringListObj* l, const std::string& s, int64_t& at) {
  int64_t lo = 0, hi = int64_t(l->items.size()) - 1;
  bool found = false;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    int c = CompareItems(l, l->items[size_t(mid)], s);
    if (c < 0) lo = mid + 1;
    else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  at = lo;
  return found;
}
// Adds one item, refusing more than 2^26 items, and passes the size to ChargeMemory first.
// Unsorted lists append, and sorted lists insert at the binary-search position so the order is
// kept. Returns the index where the item now stands.
int64_t AddItem(StringListObj* l, const std::string& s) {
  if (l->items.size() >= (size_t(1) << 26)) Throw(ClassId::EOutOfMemory, "Out of memory");
  ChargeMemory(int64_t(s.size() + sizeof(std::string)));
  if (!l->sorted) {
    l->items.push_back(s);
    return int64_t(l->items.size()) - 1;
  }
  int64_t at;
  // For an equal item already present, duplicates value 0 returns the existing index without
  // adding and value 2 raises EStringListError. Any other value inserts another copy in front of
  // the existing equal items.
  if (FindSorted(l, s, at)) {
    if (l->duplicates == 0) return at;
    if (l->duplicates == 2) Throw(ClassId::EStringListError, "String list does not allow duplicates");
  }
  l->items.insert(l->items.begin() + at, s);
  return at;
}
// Uses a stable sort, so items that compare equal keep their order, for example items that differ
// only in case when the list is not case-sensitive.
void SortList(StringListObj* l) {
  std::stable_sort(l->items.begin(), l->items.end(), [l](const std::string& a, const std::string& b) {
    return CompareItems(l, a, b) < 0;
  });
}
// Each item is followed by a line feed, the last one included; an empty list gives "".
std::string ListText(const StringListObj* l) {
  std::string r;
  for (auto& s : l->items) r += s + "\n";
  return r;
}
// Replaces the items with the lines of t, splitting at CR, LF or CR LF. A final line break adds no
// empty item, but blank lines in between do, so "a\r\nb\n" gives two items and "a\n\nb" gives
// three. It goes through AddItem, so sorted lists sort and apply the duplicates rule.
void SetListText(StringListObj* l, const std::string& t) {
  l->items.clear();
  size_t i = 0;
  while (i < t.size()) {
    size_t e = t.find_first_of("\r\n", i);
    if (e == std::string::npos) {
      AddItem(l, t.substr(i));
      break;
    }
    AddItem(l, t.substr(i, e - i));
    if (t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ++e;
    i = e + 1;
  }
}
// Joins the items with commas. Any item that is empty or contains a space, comma or double quote
// is wrapped in double quotes, with quotes inside doubled. For example, the items a b and c give
// the text "a b",c.
std::string CommaTextOf(const StringListObj* l) {
  std::string r;
  for (size_t i = 0; i < l->items.size(); ++i) {
    const std::string& s = l->items[i];
    bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
    if (i) r += ',';
    if (quote) {
      r += '"';
      for (char c : s) {
        if (c == '"') r += '"';
        r += c;
      }
      r += '"';
    } else {
      r += s;
    }
  }
  return r;
}
// Parses delimited text into items. A quoted item may contain delimiters and uses two quotes for
// one, and anything after the closing quote up to the next delimiter is skipped. With spaceDelim,
// spaces also separate items and leading spaces are skipped, so "a b",c d gives the items a b, c
// and d. "a,,b" gives an empty middle item, and a trailing delimiter adds nothing.
void SetDelimited(StringListObj* l, const std::string& t, char delim, bool spaceDelim) {
  l->items.clear();
  size_t i = 0;
  while (i <= t.size()) {
    while (spaceDelim && i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size()) break;
    std::string item;
    if (t[i] == '"') {
      ++i;
      while (i < t.size()) {
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += t[i++];
      }
      while (i < t.size() && t[i] != delim && !(spaceDelim && t[i] == ' ')) ++i;
    } else {
      while (i < t.size() && t[i] != delim && !(spaceDelim && t[i] == ' ')) item += t[i++];
    }
    AddItem(l, item);
    // Steps over the delimiter that ended the item; at the end of the text the loop stops.
    if (i < t.size()) ++i;
    else break;
  }
}
// Returns the name part of a "name=value" line: the text before the first '='. A line without '='
// has an empty name.
std::string NameOf(const std::string& s) {
  size_t e = s.find('=');
  return e == std::string::npos ? "" : s.substr(0, e);
}
// Searches linearly for the first item whose name matches n under the list's case rule, returning
// -1 if none does.
int64_t IndexOfName(const StringListObj* l, const std::string& n) {
  for (size_t i = 0; i < l->items.size(); ++i) {
    size_t e = l->items[i].find('=');
    if (e != std::string::npos && CompareItems(l, l->items[i].substr(0, e), n) == 0) return int64_t(i);
  }
  return -1;
}

// Reads the message of the exception object in argument 0, with the same nil and kind checks as
// SL. An instance whose class IsClassId does not accept as Exception yields "".
std::string ExcMessage(C& c) {
  Value& v = c.Arg(0);
  if (v.k != VK::Inst || !v.o) Throw(ClassId::EAccessViolation, "Access violation");
  auto* o = static_cast<InstObj*>(v.o);
  if (!IsClassId(o->cls, ClassId::Exception)) return "";
  return static_cast<ExceptionObj*>(o)->message;
}

// Keeps one generator per thread with a fixed starting seed, so the Random sequence on a thread is
// the same each time until _Randomize reseeds it.
std::mt19937_64& Rng() {
  static thread_local std::mt19937_64 r(12345);
  return r;
}

// Replaces the first occurrence, or every non-overlapping occurrence from left to right. An empty
// pattern returns s unchanged, and ReplaceAll("aaa", "aa", "b", true, false) gives "ba".
std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to,
                       bool all, bool ignoreCase) {
  if (from.empty()) return s;
  // With ignoreCase, the search runs on lowered copies but text is cut from the original s. This
  // works because Lower keeps every byte position, and unmatched text keeps its case.
  std::string hay = ignoreCase ? Lower(s) : s;
  std::string needle = ignoreCase ? Lower(from) : from;
  std::string r;
  size_t i = 0;
  for (;;) {
    size_t p = hay.find(needle, i);
    if (p == std::string::npos) break;
    r += s.substr(i, p - i);
    r += to;
    i = p + from.size();
    if (!all) break;
  }
  r += s.substr(i);
  return r;
}

}  // namespace

// ---- variants ------------------------------------------------------------------

bool VarConvert(Value& v, int vt, std::string& err) {
  // Names the source kind for the conversion error message.
  auto typeName = [&]() -> std::string {
    switch (v.k) {
      case VK::Int: return "Int64";
      case VK::Real: return "Double";
      case VK::Bool: return "Boolean";
      case VK::Str: return "String";
      case VK::Empty: return "Empty";
      default: return "Unknown";
    }
  };
  auto fail = [&](const char* to) {
    err = "Could not convert variant of type (" + typeName() + ") into type (" + to + ")";
    return false;
  };
  // Converts v in place to the static type vt, returning false with err set when the kind cannot
  // be converted. An empty variant becomes 0 for integer, real and boolean targets.
  switch (vt) {
    case vtInt:
    case vtInt64: {
      int64_t r = 0;
      if (v.k == VK::Int || v.k == VK::Bool) r = v.i;
      else if (v.k == VK::Real) r = std::llrint(v.d);
      else if (v.k == VK::Str) {
        if (!ParseInt(StrOf(v), r)) return fail(vt == vtInt ? "Integer" : "Int64");
      } else if (v.k != VK::Empty) return fail("Integer");
      // Integer targets wrap to 32 bits through unsigned truncation, so 4294967297 becomes 1 and
      // 2147483648 becomes -2147483648. Reals arrive here already rounded by llrint in the current
      // rounding mode.
      if (vt == vtInt) r = int32_t(uint32_t(r));
      v = Value::Int(r);
      return true;
    }
    case vtReal: {
      double r = 0;
      if (v.k == VK::Int || v.k == VK::Bool) r = double(v.i);
      else if (v.k == VK::Real) r = v.d;
      else if (v.k == VK::Str) {
        if (!ParseFloat(StrOf(v), r)) return fail("Double");
      } else if (v.k != VK::Empty) return fail("Double");
      v = Value::Real(r);
      return true;
    }
    case vtBool: {
      int64_t r = 0;
      if (v.k == VK::Int || v.k == VK::Bool) r = v.i != 0;
      else if (v.k == VK::Real) r = v.d != 0;
      else if (v.k == VK::Str) {
        // Strings convert to Boolean when they read "true" or "false" in any case, or parse as an
        // integer, where nonzero means true.
        std::string s = Lower(StrOf(v));
        if (s == "true") r = 1;
        else if (s == "false") r = 0;
        else {
          int64_t x;
          if (!ParseInt(s, x)) return fail("Boolean");
          r = x != 0;
        }
      } else if (v.k != VK::Empty) return fail("Boolean");
      v = Value::Int(r);
      return true;
    }
    case vtStr: {
      if (v.k == VK::Str) return true;
      if (v.k == VK::Real || v.k == VK::Int || v.k == VK::Bool || v.k == VK::Empty) {
        v = MakeStr(VariantToString(v));
        return true;
      }
      return fail("String");
    }
    // A Char comes from a one-byte string or from the low byte of an integer. Empty or longer
    // strings fail.
    case vtChar: {
      if (v.k == VK::Str) {
        std::string s = StrOf(v);
        if (s.size() != 1) return fail("Char");
        v = Value::Int(static_cast<unsigned char>(s[0]));
        return true;
      }
      if (v.k == VK::Int) {
        v = Value::Int(v.i & 255);
        return true;
      }
      return fail("Char");
    }
    // Variant and other codes need no conversion and leave v as it is.
    default: return true;
  }
}

// Applies a variant operation to the top of the VM stack. Unary operations work on sp[0]; binary
// ones read sp[-1] and sp[0], leave the result in sp[-1] and clear sp[0]. On failure it returns
// false with the message in err and the exception class in cls.
bool VarOperate(Value* sp, int op, std::string& err, int& cls) {
  // The class defaults to EVariantError; only the division paths change it.
  cls = int(ClassId::EVariantError);
  if (op == voNeg || op == voNot) {
    Value& a = sp[0];
    // For not, Booleans negate logically and integers bitwise, so not 5 is -6. Any other kind is
    // invalid.
    if (op == voNot) {
      if (a.k == VK::Bool) a.i = !a.i;
      else if (a.k == VK::Int) a.i = ~a.i;
      else {
        err = "Invalid variant operation";
        return false;
      }
      return true;
    }
    // Integer negation wraps through unsigned arithmetic. A string operand is first converted to a
    // real, so -'2' gives -2.0.
    if (a.k == VK::Int) a.i = int64_t(0 - uint64_t(a.i));
    else if (a.k == VK::Real) a.d = -a.d;
    else if (a.k == VK::Str) {
      if (!VarConvert(a, vtReal, err)) return false;
      a.d = -a.d;
    } else {
      err = "Invalid variant operation";
      return false;
    }
    return true;
  }
  Value& a = sp[-1];
  Value& b = sp[0];
  bool isCmp = op >= voEq && op <= voGe;
  // strings: concatenation and comparison when both are strings
  if (a.k == VK::Str && b.k == VK::Str && (op == voAdd || isCmp)) {
    if (op == voAdd) {
      a = MakeStr(StrOf(a) + StrOf(b));
    } else {
      int c = StrOf(a).compare(StrOf(b));
      bool r = op == voEq ? c == 0 : op == voNe ? c != 0 : op == voLt ? c < 0 : op == voLe ? c <= 0 : op == voGt ? c > 0 : c >= 0;
      a = Value::Int(r);
    }
    b.Clear();
    return true;
  }
  // A string compared with an empty variant is compared as text on both sides.
  if (isCmp && (a.k == VK::Str || b.k == VK::Str) && (a.k == VK::Empty || b.k == VK::Empty)) {
    std::string x = VariantToString(a), y = VariantToString(b);
    int c = x.compare(y);
    bool r = op == voEq ? c == 0 : op == voNe ? c != 0 : op == voLt ? c < 0 : op == voLe ? c <= 0 : op == voGt ? c > 0 : c >= 0;
    a = Value::Int(r);
    b.Clear();
    return true;
  }
  // and, or and xor work on 64-bit integers after conversion. The result is marked Boolean only
  // when both operands were Boolean.
  if (op == voAnd || op == voOr || op == voXor) {
    bool boolRes = a.k == VK::Bool && b.k == VK::Bool;
    if (!VarConvert(a, vtInt64, err) || !VarConvert(b, vtInt64, err)) return false;
    int64_t r = op == voAnd ? (a.i & b.i) : op == voOr ? (a.i | b.i) : (a.i ^ b.i);
    a = Value::Int(r);
    if (boolRes) a.k = VK::Bool;
    b.Clear();
    return true;
  }
  // Real arithmetic is used when either side is real, for '/', or when a string operand contains
  // '.', 'e' or 'E'. So '1.5' + 2 gives 3.5, while '3' + 2 gives 5. div and mod always stay
  // integer.
  bool real = a.k == VK::Real || b.k == VK::Real || op == voDiv ||
              (a.k == VK::Str && StrOf(a).find_first_of(".eE") != std::string::npos) ||
              (b.k == VK::Str && StrOf(b).find_first_of(".eE") != std::string::npos);
  if (real) {
    if (op == voIDiv || op == voMod) real = false;
  }
  if (real) {
    if (!VarConvert(a, vtReal, err) || !VarConvert(b, vtReal, err)) return false;
    double x = a.d, y = b.d, r = 0;
    switch (op) {
      case voAdd: r = x + y; break;
      case voSub: r = x - y; break;
      case voMul: r = x * y; break;
      case voDiv:
        // Real division by zero fails with EZeroDivide, while integer div or mod by zero fails
        // with EDivByZero.
        if (y == 0) {
          err = "Division by zero";
          cls = int(ClassId::EZeroDivide);
          return false;
        }
        r = x / y;
        break;
      default: {
        bool c = op == voEq ? x == y : op == voNe ? x != y : op == voLt ? x < y : op == voLe ? x <= y : op == voGt ? x > y : x >= y;
        a = Value::Int(c);
        b.Clear();
        return true;
      }
    }
    a = Value::Real(r);
    b.Clear();
    return true;
  }
  // The remaining cases convert both sides to Int64, and non-numeric strings fail here.
  if (!VarConvert(a, vtInt64, err) || !VarConvert(b, vtInt64, err)) return false;
  int64_t x = a.i, y = b.i, r = 0;
  switch (op) {
    // Integer arithmetic wraps modulo 2^64 instead of overflowing.
    case voAdd: r = int64_t(uint64_t(x) + uint64_t(y)); break;
    case voSub: r = int64_t(uint64_t(x) - uint64_t(y)); break;
    case voMul: r = int64_t(uint64_t(x) * uint64_t(y)); break;
    case voIDiv:
    case voMod:
      if (y == 0) {
        err = "Division by zero";
        cls = int(ClassId::EDivByZero);
        return false;
      }
      // Division by -1 is done by negation, so INT64_MIN div -1 wraps to INT64_MIN instead of
      // trapping. mod -1 is always 0.
      if (y == -1) r = op == voIDiv ? int64_t(0 - uint64_t(x)) : 0;
      else r = op == voIDiv ? x / y : x % y;
      break;
    default: {
      bool c = op == voEq ? x == y : op == voNe ? x != y : op == voLt ? x < y : op == voLe ? x <= y : op == voGt ? x > y : x >= y;
      a = Value::Int(c);
      b.Clear();
      return true;
    }
  }
  a = Value::Int(r);
  b.Clear();
  return true;
}

// ---- internal helpers ------------------------------------------------------------

const THostFn* FindInternalHelper(const std::string& name) {
  // The map is built once on first use, and the returned pointer points into it, staying valid for
  // the rest of the program. Each helper reads its operands by position; for example, _Fmt takes a
  // value, a width, the decimals and a VarType code.
  static const std::map<std::string, THostFn> helpers = {
      {"_Fmt", [](C& c) { c.ReturnStr(FmtValue(c.Arg(0), c.Int(1), c.Int(2), int(c.Int(3)))); }},
      {"_FmtEnum",
       [](C& c) {
         // Argument 3 holds the enum's names. An ordinal inside that array prints its name;
         // anything else, or a missing array, prints the number.
         auto* names = static_cast<ArrObj*>(c.Arg(3).o);
         int64_t v = c.Int(0);
         std::string s = (names && v >= 0 && uint64_t(v) < names->v.size()) ? StrOf(names->v[size_t(v)])
                                                                            : std::to_string(v);
         c.ReturnStr(Pad(s, c.Int(1)));
       }},
      {"_Write", [](C& c) { c.vm->Write(c.Str(0)); }},
      {"_Writeln", [](C& c) { c.vm->Writeln(c.Str(0)); }},
      {"_LenS", [](C& c) { c.ReturnInt(int64_t(c.Str(0).size())); }},
      {"_LenA",
       [](C& c) {
         Value& a = c.Arg(0);
         // A nil dynamic array has length 0.
         c.ReturnInt(a.k == VK::Arr && a.o ? int64_t(static_cast<ArrObj*>(a.o)->v.size()) : 0);
       }},
      {"_SetLenS",
       [](C& c) {
         Value& s = c.Arg(0);
         int64_t n = c.Int(1);
         // Negative lengths become 0, and more than 2^30 bytes raises EOutOfMemory. Growing pads
         // with spaces and shrinking cuts.
         if (n < 0) n = 0;
         if (n > (int64_t(1) << 30)) Throw(ClassId::EOutOfMemory, "Out of memory");
         std::string t = StrOf(s);
         t.resize(size_t(n), ' ');
         s = MakeStr(std::move(t));
       }},
      {"_SetLenA",
       [](C& c) {
         Value& a = c.Arg(0);
         int64_t n = c.Int(1);
         if (n < 0) n = 0;
         if (n > (int64_t(1) << 27)) Throw(ClassId::EOutOfMemory, "Out of memory");
         auto* old = static_cast<ArrObj*>(a.o);
         // Length 0 leaves the variable as a nil array.
         if (n == 0) {
           a.Clear();
           a.k = VK::Arr;
           a.o = nullptr;
           return;
         }
         ArrObj* arr;
         // The existing array is resized in place only when this variable holds the single
         // reference and nothing pins it. Otherwise a new array gets a copy of the surviving
         // prefix and replaces the variable, so other holders keep their data. Shrinking a shared
         // array of 5 to 3 copies elements 0..2 into a fresh array.
         if (old && old->rc == 1 && old->pins == 0) {
           arr = old;
         } else {
           arr = new ArrObj();
           if (old) {
             arr->Resize(std::min(old->v.size(), size_t(n)));
             for (size_t i = 0; i < arr->v.size(); ++i) arr->v[i] = old->v[i];
           }
           Value nv;
           nv.Take(VK::Arr, arr);
           a = std::move(nv);
         }
         size_t was = arr->v.size();
         arr->Resize(size_t(n));
         // Each new slot past the old length receives a copy of argument 2.
         for (size_t i = was; i < arr->v.size(); ++i) arr->v[i] = c.Arg(2);
       }},
      {"_SetLenA2",
       [](C& c) {
         Value& a = c.Arg(0);
         int64_t n = c.Int(1), m = c.Int(3);
         if (n < 0) n = 0;
         if (m < 0) m = 0;
         // Allocates n rows of m elements. The limit applies to n*(m+1), which counts the elements
         // plus one per row.
         if (n * (m + 1) > (int64_t(1) << 26)) Throw(ClassId::EOutOfMemory, "Out of memory");
         auto* arr = new ArrObj(size_t(n));
         Value nv;
         nv.Take(VK::Arr, arr);
         for (auto& row : arr->v) {
           // With m = 0 each row is a nil array; otherwise every element is a copy of argument 2.
           // A fresh outer array always replaces the old value.
           if (m == 0) {
             row.k = VK::Arr;
             row.o = nullptr;
             continue;
           }
           auto* r = new ArrObj(size_t(m));
           for (auto& e : r->v) e = c.Arg(2);
           row.Take(VK::Arr, r);
         }
         a = std::move(nv);
       }},
      {"_Val",
       [](C& c) {
         const std::string& s = c.Str(0);
         Value& target = c.Arg(1);
         Value& code = c.Arg(2);
         int vt = int(c.Int(3));
         // Implements Val(S, Target, Code). Leading blanks are skipped. On success Target gets the
         // number and Code is 0; otherwise Target is left alone and Code is the 1-based position
         // in S of the first unusable character.
         std::string t = TrimS(s, true, false);
         if (vt == vtReal) {
           double d;
           if (ParseFloat(t, d)) {
             target = Value::Real(d);
             code = Value::Int(0);
           } else {
             size_t bad = 0;
             while (bad < t.size() && (std::isdigit(static_cast<unsigned char>(t[bad])) || t[bad] == '.' || t[bad] == '-' || t[bad] == '+' || t[bad] == 'e' || t[bad] == 'E')) ++bad;
             // The real case counts the leading characters from the float alphabet. For " 1.5x", t
             // is "1.5x" and bad is 3; adding one skipped blank gives code 5, the position of the
             // 'x'.
             code = Value::Int(int64_t(bad + 1 + (s.size() - t.size())));
           }
         } else {
           int64_t v;
           if (ParseInt(t, v) && (vt == vtInt64 || (v >= INT32_MIN && v <= INT32_MAX))) {
             target = Value::Int(v);
             code = Value::Int(0);
           } else {
             size_t bad = 0;
             if (bad < t.size() && (t[bad] == '-' || t[bad] == '+')) ++bad;
             while (bad < t.size() && std::isdigit(static_cast<unsigned char>(t[bad]))) ++bad;
             // In the integer case, " 12x" gives code 4, the position of the 'x'. When every
             // character is a digit but the value does not fit, such as 3000000000 for Integer,
             // the code points at the last character.
             if (bad == t.size()) bad = t.size() ? t.size() - 1 : 0;
             code = Value::Int(int64_t(bad + 1 + (s.size() - t.size())));
           }
         }
       }},
      {"_CopyS",
       [](C& c) {
         const std::string& s = c.Str(0);
         int64_t i = c.Int(1), n = c.Int(2);
         // Implements Copy on strings. The 1-based start is raised to at least 1 and the count is
         // clipped to what remains. A start past the end or a count below 1 gives '', and
         // Copy('hello', 2, 3) is 'ell'.
         if (i < 1) i = 1;
         if (n <= 0 || uint64_t(i) > s.size()) {
           c.ReturnStr("");
           return;
         }
         c.ReturnStr(s.substr(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1))));
       }},
      {"_CopyA",
       [](C& c) {
         // Implements Copy on arrays, using argument 1 as a zero-based offset. A nil source, an
         // offset past the end or a count below 1 gives a nil array, and the count is clipped to
         // the remaining elements.
         auto* a = static_cast<ArrObj*>(c.Arg(0).o);
         int64_t i = c.Int(1), n = c.Int(2);
         Value r;
         r.k = VK::Arr;
         r.o = nullptr;
         if (a) {
           if (i < 0) i = 0;
           int64_t size = int64_t(a->v.size());
           if (i < size && n > 0) {
             int64_t cnt = std::min(n, size - i);
             auto* o = new ArrObj(size_t(cnt));
             for (int64_t k = 0; k < cnt; ++k) o->v[size_t(k)] = a->v[size_t(i + k)];
             r.Take(VK::Arr, o);
           }
         }
         c.result = std::move(r);
       }},
      {"_NewObj",
       [](C& c) {
         Value r;
         // A TStringList gets the list object that SL casts to; any other class gets a plain
         // instance.
         if (ClassId(c.Int(0)) == ClassId::TStringList) r.Take(VK::Inst, new StringListObj());
         else r.Take(VK::Inst, new InstObj(ClassId(c.Int(0))));
         c.result = std::move(r);
       }},
      {"_NewExc",
       [](C& c) {
         Value r;
         r.Take(VK::Inst, new ExceptionObj(ClassId(c.Int(0)), c.Str(1)));
         c.result = std::move(r);
       }},
      {"_Format",
       [](C& c) { c.ReturnStr(FormatStr(c.Str(0), static_cast<ArrObj*>(c.Arg(1).o))); }},
      {"_NewArr",
       [](C& c) {
         Value r;
         r.Take(VK::Arr, new ArrObj());
         c.result = std::move(r);
       }},
      {"_ArrAppend",
       [](C& c) {
         // Grows the array by one and stores a copy of argument 1 at the end.
         auto* a = static_cast<ArrObj*>(c.Arg(0).o);
         a->Resize(a->v.size() + 1);
         a->v.back() = c.Arg(1);
       }},
      {"_SameObj", [](C& c) { c.ReturnBool(c.Arg(0).o == c.Arg(1).o); }},
      {"_IsClass",
       [](C& c) {
         Value& v = c.Arg(0);
         // Returns false for nil and non-instances; otherwise IsClassId decides on the object's
         // class.
         c.ReturnBool(v.k == VK::Inst && v.o && IsClassId(static_cast<InstObj*>(v.o)->cls, ClassId(c.Int(1))));
       }},
      {"_Randomize", [](C&) { Rng().seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())); }},
  };
  // Returns nullptr for an unknown helper name.
  auto it = helpers.find(name);
  return it == helpers.end() ? nullptr : &it->second;
}

// ---- the library ---------------------------------------------------------------------

const std::vector<std::pair<std::string, THostFn>>& StandardLibrary() {
  // Each entry pairs a declaration in script syntax with its host code. Arguments arrive in
  // declaration order; for methods, Arg(0) is the object, so the first declared parameter is
  // Arg(1). The list is built once, on the first call.
  static const std::vector<std::pair<std::string, THostFn>> lib = {
      // strings
      {"function Pos(SubStr, S: string): Integer;",
       [](C& c) {
         size_t p = c.Str(1).find(c.Str(0));
         // Returns the 1-based position of the first occurrence, or 0 when it is absent. An empty
         // SubStr also gives 0.
         c.ReturnInt(c.Str(0).empty() || p == std::string::npos ? 0 : int64_t(p) + 1);
       }},
      {"function PosEx(SubStr, S: string; Offset: Integer): Integer;",
       [](C& c) {
         int64_t off = c.Int(2);
         // Offset is 1-based and must lie within S. Outside it, or with an empty SubStr, the
         // result is 0.
         if (off < 1 || uint64_t(off) > c.Str(1).size() || c.Str(0).empty()) {
           c.ReturnInt(0);
           return;
         }
         size_t p = c.Str(1).find(c.Str(0), size_t(off - 1));
         c.ReturnInt(p == std::string::npos ? 0 : int64_t(p) + 1);
       }},
      {"function AnsiPos(SubStr, S: string): Integer;",
       [](C& c) {
         size_t p = c.Str(1).find(c.Str(0));
         c.ReturnInt(c.Str(0).empty() || p == std::string::npos ? 0 : int64_t(p) + 1);
       }},
      {"procedure Delete(var S: string; Index, Count: Integer);",
       [](C& c) {
         std::string s = c.Str(0);
         int64_t i = c.Int(1), n = c.Int(2);
         // An index outside 1..Length(S) or a count below 1 leaves S unchanged, and the count is
         // clipped. With S = 'hello', Delete(S, 2, 10) leaves 'h'.
         if (i < 1 || uint64_t(i) > s.size() || n <= 0) return;
         s.erase(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1)));
         c.SetStr(c.Arg(0), s);
       }},
      {"procedure Insert(Source: string; var S: string; Index: Integer);",
       [](C& c) {
         std::string s = c.Str(1);
         int64_t i = c.Int(2);
         // The index is clamped to 1..Length(S)+1, so with S = 'abc', Insert('X', S, 10) appends
         // and gives 'abcX'.
         if (i < 1) i = 1;
         if (uint64_t(i) > s.size() + 1) i = int64_t(s.size()) + 1;
         s.insert(size_t(i - 1), c.Str(0));
         c.SetStr(c.Arg(1), s);
       }},
      {"function UpperCase(S: string): string;", [](C& c) { c.ReturnStr(Upper(c.Str(0))); }},
      {"function LowerCase(S: string): string;", [](C& c) { c.ReturnStr(Lower(c.Str(0))); }},
      {"function AnsiUpperCase(S: string): string;", [](C& c) { c.ReturnStr(Upper(c.Str(0))); }},
      {"function AnsiLowerCase(S: string): string;", [](C& c) { c.ReturnStr(Lower(c.Str(0))); }},
      {"function UpCase(Ch: Char): Char;",
       [](C& c) { c.ReturnInt(std::toupper(int(c.Int(0) & 255)) & 255); }},
      {"function LowCase(Ch: Char): Char;",
       [](C& c) { c.ReturnInt(std::tolower(int(c.Int(0) & 255)) & 255); }},
      {"function Trim(S: string): string;", [](C& c) { c.ReturnStr(TrimS(c.Str(0), true, true)); }},
      {"function TrimLeft(S: string): string;", [](C& c) { c.ReturnStr(TrimS(c.Str(0), true, false)); }},
      {"function TrimRight(S: string): string;", [](C& c) { c.ReturnStr(TrimS(c.Str(0), false, true)); }},
      {"function IntToStr(Value: Int64): string;", [](C& c) { c.ReturnStr(std::to_string(c.Int(0))); }},
      {"function StrToInt(S: string): Integer;", [](C& c) { c.ReturnInt(ToInt32Checked(c.Str(0))); }},
      {"function StrToInt64(S: string): Int64;",
       [](C& c) {
         int64_t v;
         if (!ParseInt(c.Str(0), v)) Throw(ClassId::EConvertError, "\"" + c.Str(0) + "\" is an invalid integer");
         c.ReturnInt(v);
       }},
      {"function StrToIntDef(S: string; Default: Integer): Integer;",
       [](C& c) {
         int64_t v;
         // Values that parse but lie outside 32 bits also return Default.
         c.ReturnInt(ParseInt(c.Str(0), v) && v >= INT32_MIN && v <= INT32_MAX ? v : c.Int(1));
       }},
      {"function StrToInt64Def(S: string; Default: Int64): Int64;",
       [](C& c) {
         int64_t v;
         c.ReturnInt(ParseInt(c.Str(0), v) ? v : c.Int(1));
       }},
      {"function TryStrToInt(S: string; var Value: Integer): Boolean;",
       [](C& c) {
         int64_t v;
         bool ok = ParseInt(c.Str(0), v) && v >= INT32_MIN && v <= INT32_MAX;
         // On failure the var parameter is left unchanged.
         if (ok) c.Arg(1) = Value::Int(v);
         c.ReturnBool(ok);
       }},
      {"function FloatToStr(Value: Double): string;", [](C& c) { c.ReturnStr(FormatFloatG(c.Real(0))); }},
      {"function StrToFloat(S: string): Double;",
       [](C& c) {
         double d;
         if (!ParseFloat(c.Str(0), d)) Throw(ClassId::EConvertError, "\"" + c.Str(0) + "\" is an invalid float");
         c.ReturnReal(d);
       }},
      {"function StrToFloatDef(S: string; Default: Double): Double;",
       [](C& c) {
         double d;
         c.ReturnReal(ParseFloat(c.Str(0), d) ? d : c.Real(1));
       }},
      {"function FloatToStrF(Value: Double; Format: Integer; Precision, Digits: Integer): string;",
       [](C& c) { c.ReturnStr(FixedReal(c.Real(0), c.Int(3))); }},
      {"function Format(Fmt: string; Args: array of const): string;",
       [](C& c) { c.ReturnStr(FormatStr(c.Str(0), static_cast<ArrObj*>(c.Arg(1).o))); }},
      {"function FormatFloat(Fmt: string; Value: Double): string;",
       [](C& c) { c.ReturnStr(FormatFloatPattern(c.Str(0), c.Real(1))); }},
      {"function IntToHex(Value: Int64; Digits: Integer): string;",
       [](C& c) {
         char buf[32];
         int64_t v = c.Int(0);
         // Uses the same hex rule as Format's %x, so negative 32-bit values print as 8 digits.
         // Digits is a minimum, capped at 64, and IntToHex(255, 4) is '00FF'.
         std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v < 0 && v >= INT32_MIN ? uint32_t(v) : uint64_t(v)));
         std::string s = buf;
         int64_t d = std::min<int64_t>(c.Int(1), 64);
         if (int64_t(s.size()) < d) s = std::string(size_t(d) - s.size(), '0') + s;
         c.ReturnStr(s);
       }},
      {"function StringOfChar(Ch: Char; Count: Integer): string;",
       [](C& c) {
         int64_t n = c.Int(1);
         // A count of zero or less gives '', and more than 2^28 raises EOutOfMemory.
         if (n > (int64_t(1) << 28)) Throw(ClassId::EOutOfMemory, "Out of memory");
         c.ReturnStr(n > 0 ? std::string(size_t(n), char(c.Int(0))) : "");
       }},
      {"function DupeString(S: string; Count: Integer): string;",
       [](C& c) {
         int64_t n = c.Int(1);
         // The total size is checked before building. A count of zero or less gives ''.
         if (n * int64_t(c.Str(0).size()) > (int64_t(1) << 28)) Throw(ClassId::EOutOfMemory, "Out of memory");
         std::string r;
         for (int64_t i = 0; i < n; ++i) r += c.Str(0);
         c.ReturnStr(r);
       }},
      {"function StringReplace(S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;",
       [](C& c) {
         auto* f = static_cast<SetObj*>(c.Arg(3).o);
         // Bit 0 of the flag set selects replacing every occurrence, and bit 1 selects ignoring
         // case. A nil set means neither, so only the first match is replaced, case-sensitively.
         bool all = f && (f->bits[0] & 1), ic = f && (f->bits[0] & 2);
         c.ReturnStr(ReplaceAll(c.Str(0), c.Str(1), c.Str(2), all, ic));
       }},
      {"function ReplaceStr(S, OldPattern, NewPattern: string): string;",
       [](C& c) { c.ReturnStr(ReplaceAll(c.Str(0), c.Str(1), c.Str(2), true, false)); }},
      {"function AnsiReplaceStr(S, OldPattern, NewPattern: string): string;",
       [](C& c) { c.ReturnStr(ReplaceAll(c.Str(0), c.Str(1), c.Str(2), true, false)); }},
      {"function CompareStr(S1, S2: string): Integer;",
       [](C& c) {
         int r = c.Str(0).compare(c.Str(1));
         // std::string::compare may return any magnitude, so the result is normalized to -1, 0 or
         // 1.
         c.ReturnInt(r < 0 ? -1 : r > 0 ? 1 : 0);
       }},
      {"function CompareText(S1, S2: string): Integer;",
       [](C& c) {
         int r = Lower(c.Str(0)).compare(Lower(c.Str(1)));
         c.ReturnInt(r < 0 ? -1 : r > 0 ? 1 : 0);
       }},
      {"function AnsiCompareText(S1, S2: string): Integer;",
       [](C& c) {
         int r = Lower(c.Str(0)).compare(Lower(c.Str(1)));
         c.ReturnInt(r < 0 ? -1 : r > 0 ? 1 : 0);
       }},
      {"function AnsiCompareStr(S1, S2: string): Integer;",
       [](C& c) {
         int r = c.Str(0).compare(c.Str(1));
         c.ReturnInt(r < 0 ? -1 : r > 0 ? 1 : 0);
       }},
      {"function SameText(S1, S2: string): Boolean;", [](C& c) { c.ReturnBool(Lower(c.Str(0)) == Lower(c.Str(1))); }},
      {"function AnsiSameText(S1, S2: string): Boolean;", [](C& c) { c.ReturnBool(Lower(c.Str(0)) == Lower(c.Str(1))); }},
      {"function QuotedStr(S: string): string;",
       [](C& c) { c.ReturnStr("'" + ReplaceAll(c.Str(0), "'", "''", true, false) + "'"); }},
      {"function ReverseString(S: string): string;",
       [](C& c) { c.ReturnStr(std::string(c.Str(0).rbegin(), c.Str(0).rend())); }},
      {"function LeftStr(S: string; Count: Integer): string;",
       [](C& c) { c.ReturnStr(c.Int(1) <= 0 ? "" : c.Str(0).substr(0, size_t(c.Int(1)))); }},
      {"function RightStr(S: string; Count: Integer): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         int64_t n = std::min<int64_t>(std::max<int64_t>(c.Int(1), 0), int64_t(s.size()));
         c.ReturnStr(s.substr(s.size() - size_t(n)));
       }},
      {"function MidStr(S: string; Start, Count: Integer): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         int64_t i = std::max<int64_t>(c.Int(1), 1), n = c.Int(2);
         c.ReturnStr(n <= 0 || uint64_t(i) > s.size() ? "" : s.substr(size_t(i - 1), size_t(n)));
       }},
      {"function StartsStr(SubText, Text: string): Boolean;",
       [](C& c) { c.ReturnBool(c.Str(1).compare(0, c.Str(0).size(), c.Str(0)) == 0); }},
      {"function EndsStr(SubText, Text: string): Boolean;",
       [](C& c) {
         const std::string &a = c.Str(0), &b = c.Str(1);
         // The length is checked first, so the offset into Text cannot underflow.
         c.ReturnBool(a.size() <= b.size() && b.compare(b.size() - a.size(), a.size(), a) == 0);
       }},
      {"function StartsText(SubText, Text: string): Boolean;",
       [](C& c) { c.ReturnBool(Lower(c.Str(1)).compare(0, c.Str(0).size(), Lower(c.Str(0))) == 0); }},
      {"function EndsText(SubText, Text: string): Boolean;",
       [](C& c) {
         std::string a = Lower(c.Str(0)), b = Lower(c.Str(1));
         c.ReturnBool(a.size() <= b.size() && b.compare(b.size() - a.size(), a.size(), a) == 0);
       }},
      {"function ContainsStr(Text, SubText: string): Boolean;",
       [](C& c) { c.ReturnBool(c.Str(0).find(c.Str(1)) != std::string::npos); }},
      {"function ContainsText(Text, SubText: string): Boolean;",
       [](C& c) { c.ReturnBool(Lower(c.Str(0)).find(Lower(c.Str(1))) != std::string::npos); }},
      {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;",
       [](C& c) { c.ReturnStr(c.Bool(1) ? (c.Bool(0) ? "True" : "False") : (c.Bool(0) ? "-1" : "0")); }},
      {"function StrToBool(S: string): Boolean;",
       [](C& c) {
         // Accepts 'true' or 'false' in any case, after trimming blanks on both sides, or an
         // integer where nonzero means True. Anything else raises EConvertError.
         std::string s = Lower(TrimS(c.Str(0), true, true));
         int64_t v;
         if (s == "true") c.ReturnBool(true);
         else if (s == "false") c.ReturnBool(false);
         else if (ParseInt(s, v)) c.ReturnBool(v != 0);
         else Throw(ClassId::EConvertError, "\"" + c.Str(0) + "\" is not a valid boolean.");
       }},
      {"function WrapText(Line: string; MaxCol: Integer): string;", [](C& c) { c.ReturnStr(c.Str(0)); }},
      // math
      {"function Abs(X: Integer): Integer;", [](C& c) { c.ReturnInt(int32_t(uint32_t(c.Int(0) < 0 ? -c.Int(0) : c.Int(0)))); }},
      {"function Abs(X: Int64): Int64;", [](C& c) { c.ReturnInt(c.Int(0) < 0 ? int64_t(0 - uint64_t(c.Int(0))) : c.Int(0)); }},
      {"function Abs(X: Double): Double;", [](C& c) { c.ReturnReal(std::fabs(c.Real(0))); }},
      {"function Sqr(X: Integer): Integer;", [](C& c) { c.ReturnInt(int32_t(uint32_t(uint64_t(c.Int(0)) * uint64_t(c.Int(0))))); }},
      {"function Sqr(X: Int64): Int64;", [](C& c) { c.ReturnInt(int64_t(uint64_t(c.Int(0)) * uint64_t(c.Int(0)))); }},
      {"function Sqr(X: Double): Double;", [](C& c) { c.ReturnReal(c.Real(0) * c.Real(0)); }},
      {"function Sqrt(X: Double): Double;",
       [](C& c) {
         // Negative arguments raise EInvalidOp instead of returning NaN.
         if (c.Real(0) < 0) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         c.ReturnReal(std::sqrt(c.Real(0)));
       }},
      {"function Sin(X: Double): Double;", [](C& c) { c.ReturnReal(std::sin(c.Real(0))); }},
      {"function Cos(X: Double): Double;", [](C& c) { c.ReturnReal(std::cos(c.Real(0))); }},
      {"function Tan(X: Double): Double;", [](C& c) { c.ReturnReal(std::tan(c.Real(0))); }},
      {"function ArcTan(X: Double): Double;", [](C& c) { c.ReturnReal(std::atan(c.Real(0))); }},
      {"function ArcTan2(Y, X: Double): Double;", [](C& c) { c.ReturnReal(std::atan2(c.Real(0), c.Real(1))); }},
      {"function ArcSin(X: Double): Double;", [](C& c) { c.ReturnReal(std::asin(c.Real(0))); }},
      {"function ArcCos(X: Double): Double;", [](C& c) { c.ReturnReal(std::acos(c.Real(0))); }},
      {"function Exp(X: Double): Double;", [](C& c) { c.ReturnReal(std::exp(c.Real(0))); }},
      {"function Ln(X: Double): Double;",
       [](C& c) {
         // Zero and negative arguments raise EInvalidOp.
         if (c.Real(0) <= 0) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         c.ReturnReal(std::log(c.Real(0)));
       }},
      {"function Log10(X: Double): Double;", [](C& c) { c.ReturnReal(std::log10(c.Real(0))); }},
      {"function Log2(X: Double): Double;", [](C& c) { c.ReturnReal(std::log2(c.Real(0))); }},
      {"function Power(Base, Exponent: Double): Double;", [](C& c) { c.ReturnReal(std::pow(c.Real(0), c.Real(1))); }},
      {"function IntPower(Base: Double; Exponent: Integer): Double;", [](C& c) { c.ReturnReal(std::pow(c.Real(0), double(c.Int(1)))); }},
      {"function Hypot(X, Y: Double): Double;", [](C& c) { c.ReturnReal(std::hypot(c.Real(0), c.Real(1))); }},
      {"function Int(X: Double): Double;", [](C& c) { c.ReturnReal(std::trunc(c.Real(0))); }},
      {"function Frac(X: Double): Double;", [](C& c) { c.ReturnReal(c.Real(0) - std::trunc(c.Real(0))); }},
      {"function Trunc(X: Double): Int64;",
       [](C& c) {
         double d = c.Real(0);
         // The negated range test also rejects NaN, which fails every comparison. In-range values
         // truncate toward zero.
         if (!(d > -9.2233720368547758e18 && d < 9.2233720368547758e18)) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         c.ReturnInt(int64_t(d));
       }},
      {"function Round(X: Double): Int64;",
       [](C& c) {
         double d = c.Real(0);
         if (!(d > -9.2233720368547758e18 && d < 9.2233720368547758e18)) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         // nearbyint follows the current rounding mode, which rounds ties to even by default:
         // Round(2.5) is 2 and Round(3.5) is 4.
         c.ReturnInt(int64_t(std::nearbyint(d)));
       }},
      {"function Ceil(X: Double): Integer;",
       [](C& c) {
         double d = std::ceil(c.Real(0));
         // The result must land in the 32-bit range, and NaN fails this test too; otherwise
         // EInvalidOp is raised.
         if (!(d >= INT32_MIN && d <= INT32_MAX)) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         c.ReturnInt(int64_t(d));
       }},
      {"function Floor(X: Double): Integer;",
       [](C& c) {
         double d = std::floor(c.Real(0));
         if (!(d >= INT32_MIN && d <= INT32_MAX)) Throw(ClassId::EInvalidOp, "Invalid floating point operation");
         c.ReturnInt(int64_t(d));
       }},
      {"function Max(A, B: Integer): Integer;", [](C& c) { c.ReturnInt(std::max(c.Int(0), c.Int(1))); }},
      {"function Max(A, B: Int64): Int64;", [](C& c) { c.ReturnInt(std::max(c.Int(0), c.Int(1))); }},
      {"function Max(A, B: Double): Double;", [](C& c) { c.ReturnReal(std::max(c.Real(0), c.Real(1))); }},
      {"function Min(A, B: Integer): Integer;", [](C& c) { c.ReturnInt(std::min(c.Int(0), c.Int(1))); }},
      {"function Min(A, B: Int64): Int64;", [](C& c) { c.ReturnInt(std::min(c.Int(0), c.Int(1))); }},
      {"function Min(A, B: Double): Double;", [](C& c) { c.ReturnReal(std::min(c.Real(0), c.Real(1))); }},
      {"function Odd(X: Int64): Boolean;", [](C& c) { c.ReturnBool(c.Int(0) & 1); }},
      {"function Sign(X: Double): Integer;", [](C& c) { c.ReturnInt(c.Real(0) > 0 ? 1 : c.Real(0) < 0 ? -1 : 0); }},
      {"function InRange(Value, AMin, AMax: Int64): Boolean;",
       [](C& c) { c.ReturnBool(c.Int(0) >= c.Int(1) && c.Int(0) <= c.Int(2)); }},
      {"function EnsureRange(Value, AMin, AMax: Integer): Integer;",
       [](C& c) { c.ReturnInt(std::min(std::max(c.Int(0), c.Int(1)), c.Int(2))); }},
      {"function Random(Range: Integer): Integer;",
       [](C& c) {
         int64_t r = c.Int(0);
         // Takes a 64-bit draw modulo Range to give 0..Range-1. A Range of zero or less returns 0.
         c.ReturnInt(r <= 0 ? 0 : int64_t(Rng()() % uint64_t(r)));
       }},
      {"function Random: Double;", [](C& c) { c.ReturnReal(double(Rng()() >> 11) / 9007199254740992.0); }},
      // dates
      {"function Now: TDateTime;", [](C& c) { c.ReturnReal(NowV()); }},
      {"function Date: TDateTime;", [](C& c) { c.ReturnReal(std::floor(NowV())); }},
      {"function Time: TDateTime;", [](C& c) { double n = NowV(); c.ReturnReal(n - std::floor(n)); }},
      {"function EncodeDate(Year, Month, Day: Word): TDateTime;",
       [](C& c) { c.ReturnReal(EncodeDateV(c.Int(0), c.Int(1), c.Int(2))); }},
      {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
       [](C& c) {
         // Fields above 23, 59, 59 or 999 raise EConvertError.
         if (c.Int(0) > 23 || c.Int(1) > 59 || c.Int(2) > 59 || c.Int(3) > 999)
           Throw(ClassId::EConvertError, "Invalid time");
         // The result is the fraction of a day, so 12:00:00.000 gives 0.5.
         c.ReturnReal((c.Int(0) * 3600000.0 + c.Int(1) * 60000.0 + c.Int(2) * 1000.0 + double(c.Int(3))) / 86400000.0);
       }},
      {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word);",
       [](C& c) {
         int64_t y, m, d;
         // The var parameters are written in place through Arg.
         DecodeDateV(c.Real(0), y, m, d);
         c.Arg(1) = Value::Int(y), c.Arg(2) = Value::Int(m), c.Arg(3) = Value::Int(d);
       }},
      {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word);",
       [](C& c) {
         int64_t h, n, s, ms;
         DecodeTimeV(c.Real(0), h, n, s, ms);
         c.Arg(1) = Value::Int(h), c.Arg(2) = Value::Int(n), c.Arg(3) = Value::Int(s), c.Arg(4) = Value::Int(ms);
       }},
      {"function FormatDateTime(Fmt: string; DateTime: TDateTime): string;",
       [](C& c) { c.ReturnStr(FormatDateTimeV(c.Str(0), c.Real(1))); }},
      {"function DateToStr(D: TDateTime): string;", [](C& c) { c.ReturnStr(FormatDateTimeV("yyyy-mm-dd", c.Real(0))); }},
      {"function TimeToStr(D: TDateTime): string;", [](C& c) { c.ReturnStr(FormatDateTimeV("hh:nn:ss", c.Real(0))); }},
      {"function DateTimeToStr(D: TDateTime): string;",
       [](C& c) { c.ReturnStr(FormatDateTimeV("yyyy-mm-dd hh:nn:ss", c.Real(0))); }},
      {"function DayOfWeek(D: TDateTime): Integer;",
       [](C& c) { c.ReturnInt(((int64_t(std::floor(c.Real(0))) - 1) % 7 + 7) % 7 + 1); }},
      {"function IsLeapYear(Year: Word): Boolean;", [](C& c) { c.ReturnBool(IsLeap(c.Int(0))); }},
      {"function DaysInAMonth(Year, Month: Word): Word;", [](C& c) { c.ReturnInt(DaysIn(c.Int(0), c.Int(1))); }},
      {"function YearOf(D: TDateTime): Word;", [](C& c) { int64_t y, m, d; DecodeDateV(c.Real(0), y, m, d); c.ReturnInt(y); }},
      {"function MonthOf(D: TDateTime): Word;", [](C& c) { int64_t y, m, d; DecodeDateV(c.Real(0), y, m, d); c.ReturnInt(m); }},
      {"function DayOf(D: TDateTime): Word;", [](C& c) { int64_t y, m, d; DecodeDateV(c.Real(0), y, m, d); c.ReturnInt(d); }},
      {"function HourOf(D: TDateTime): Word;", [](C& c) { int64_t h, n, s, ms; DecodeTimeV(c.Real(0), h, n, s, ms); c.ReturnInt(h); }},
      {"function MinuteOf(D: TDateTime): Word;", [](C& c) { int64_t h, n, s, ms; DecodeTimeV(c.Real(0), h, n, s, ms); c.ReturnInt(n); }},
      {"function SecondOf(D: TDateTime): Word;", [](C& c) { int64_t h, n, s, ms; DecodeTimeV(c.Real(0), h, n, s, ms); c.ReturnInt(s); }},
      {"function IncDay(D: TDateTime; N: Integer): TDateTime;", [](C& c) { c.ReturnReal(c.Real(0) + double(c.Int(1))); }},
      {"function DaysBetween(A, B: TDateTime): Integer;",
       [](C& c) { c.ReturnInt(int64_t(std::fabs(c.Real(0) - c.Real(1)) + 1e-9)); }},
      {"function IncMonth(D: TDateTime; N: Integer): TDateTime;",
       [](C& c) {
         int64_t y, m, d;
         DecodeDateV(c.Real(0), y, m, d);
         // Months are counted from year 0, so the addition carries into years. IncMonth of
         // 2024-01-31 by 1 gives month 2 of 2024, and the day is clamped to 29.
         int64_t t = y * 12 + (m - 1) + c.Int(1);
         y = t / 12;
         m = t % 12 + 1;
         d = std::min<int64_t>(d, DaysIn(y, m));
         // The time-of-day fraction is carried over unchanged.
         double frac = c.Real(0) - std::floor(c.Real(0));
         c.ReturnReal(EncodeDateV(y, m, d) + frac);
       }},
      {"function GetTickCount: Cardinal;",
       [](C& c) {
         // Returns the milliseconds of the steady clock truncated to 32 bits, so the count wraps.
         c.ReturnInt(int64_t(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count())));
       }},
      {"procedure Sleep(Milliseconds: Integer);",
       [](C& c) {
         // Waits are clamped to 0..10000 milliseconds.
         int64_t ms = std::min<int64_t>(std::max<int64_t>(c.Int(0), 0), 10000);
         std::this_thread::sleep_for(std::chrono::milliseconds(ms));
       }},
      // files and paths (plain run-time library versions; the host may register its own)
      {"function ExtractFileName(FileName: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         // Both '/' and '\' count as separators, so 'dir/a.txt' gives 'a.txt'.
         size_t p = s.find_last_of("/\\");
         c.ReturnStr(p == std::string::npos ? s : s.substr(p + 1));
       }},
      {"function ExtractFilePath(FileName: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         size_t p = s.find_last_of("/\\");
         // The path keeps its trailing separator, so 'dir/a.txt' gives 'dir/'.
         c.ReturnStr(p == std::string::npos ? "" : s.substr(0, p + 1));
       }},
      {"function ExtractFileDir(FileName: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         size_t p = s.find_last_of("/\\");
         // Drops the trailing separator except at a root, so '/a.txt' gives '/'.
         c.ReturnStr(p == std::string::npos ? "" : p == 0 ? s.substr(0, 1) : s.substr(0, p));
       }},
      {"function ExtractFileExt(FileName: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         // The last '.', '/' or '\' decides: only a dot after the last separator starts an
         // extension. So 'dir.d/file' has none, and 'a.tar.gz' gives '.gz'.
         size_t p = s.find_last_of("./\\");
         c.ReturnStr(p == std::string::npos || s[p] != '.' ? "" : s.substr(p));
       }},
      {"function ChangeFileExt(FileName, Extension: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         size_t p = s.find_last_of("./\\");
         // When there is no extension, the new one is appended.
         c.ReturnStr((p == std::string::npos || s[p] != '.' ? s : s.substr(0, p)) + c.Str(1));
       }},
      {"function IncludeTrailingPathDelimiter(S: string): string;",
       [](C& c) {
         const std::string& s = c.Str(0);
         // Appends '/' when it is missing, so an empty string becomes '/'.
         c.ReturnStr(!s.empty() && (s.back() == '/' || s.back() == '\\') ? s : s + "/");
       }},
      {"function ExcludeTrailingPathDelimiter(S: string): string;",
       [](C& c) {
         std::string s = c.Str(0);
         // A lone separator is kept, so the root stays a path.
         if (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
         c.ReturnStr(s);
       }},
      {"function FileExists(FileName: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         // The error_code overloads make filesystem failures report False instead of throwing.
         c.ReturnBool(std::filesystem::is_regular_file(c.Str(0), ec));
       }},
      {"function DirectoryExists(Directory: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         c.ReturnBool(std::filesystem::is_directory(c.Str(0), ec));
       }},
      {"function ForceDirectories(Dir: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         // Success is judged by the directory existing afterwards, so an existing directory also
         // gives True.
         std::filesystem::create_directories(c.Str(0), ec);
         c.ReturnBool(std::filesystem::is_directory(c.Str(0), ec));
       }},
      {"function CreateDir(Dir: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         c.ReturnBool(std::filesystem::create_directory(c.Str(0), ec));
       }},
      {"function DeleteFile(FileName: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         // Only regular files are removed; directories give False.
         c.ReturnBool(std::filesystem::is_regular_file(c.Str(0), ec) && std::filesystem::remove(c.Str(0), ec));
       }},
      {"function RenameFile(OldName, NewName: string): Boolean;",
       [](C& c) {
         std::error_code ec;
         // An existing target makes the call fail without touching either name.
         if (std::filesystem::exists(c.Str(1), ec)) {
           c.ReturnBool(false);
           return;
         }
         std::filesystem::rename(c.Str(0), c.Str(1), ec);
         c.ReturnBool(!ec);
       }},
      {"function GetCurrentDir: string;",
       [](C& c) {
         std::error_code ec;
         // On error, current_path returns an empty path, so the result is ''.
         c.ReturnStr(std::filesystem::current_path(ec).string());
       }},
      // variants
      {"function VarToStr(V: Variant): string;", [](C& c) { c.ReturnStr(VariantToString(c.Arg(0))); }},
      {"function VarIsEmpty(V: Variant): Boolean;", [](C& c) { c.ReturnBool(c.Arg(0).k == VK::Empty); }},
      {"function VarIsNull(V: Variant): Boolean;", [](C& c) { c.ReturnBool(c.Arg(0).k == VK::Empty); }},
      {"function VarType(V: Variant): Integer;",
       [](C& c) {
         switch (c.Arg(0).k) {
           // Integers inside and outside the 32-bit range report different type codes.
           case VK::Int: c.ReturnInt(c.Arg(0).i >= INT32_MIN && c.Arg(0).i <= INT32_MAX ? 3 : 20); break;
           case VK::Real: c.ReturnInt(5); break;
           case VK::Bool: c.ReturnInt(11); break;
           case VK::Str: c.ReturnInt(256); break;
           default: c.ReturnInt(0);
         }
       }},
      // objects
      {"function TObject.ClassName: string;",
       [](C& c) {
         Value& v = c.Arg(0);
         // ClassName requires a live instance in argument 0.
         if (v.k != VK::Inst || !v.o) Throw(ClassId::EAccessViolation, "Access violation");
         c.ReturnStr(ClassNameOf(static_cast<InstObj*>(v.o)->cls));
       }},
      {"procedure TObject.Free;", [](C&) {}},
      {"procedure TObject.Destroy;", [](C&) {}},
      {"function Exception.Message: string;", [](C& c) { c.ReturnStr(ExcMessage(c)); }},
      {"procedure Exception.Set_Message(Value: string);",
       [](C& c) {
         // ExcMessage is called for its nil and kind checks on the object before the message is
         // stored.
         ExcMessage(c);
         static_cast<ExceptionObj*>(c.Arg(0).o)->message = c.Str(1);
       }},
      {"function TStrings.Add(S: string): Integer;", [](C& c) { c.ReturnInt(AddItem(SL(c), c.Str(1))); }},
      {"procedure TStrings.Append(S: string);", [](C& c) { AddItem(SL(c), c.Str(1)); }},
      {"procedure TStrings.Clear;", [](C& c) { SL(c)->items.clear(); }},
      {"procedure TStrings.Delete(Index: Integer);",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         l->items.erase(l->items.begin() + c.Int(1));
       }},
      {"procedure TStrings.Insert(Index: Integer; S: string);",
       [](C& c) {
         auto* l = SL(c);
         // Insert accepts indexes 0..Count, where Count appends. Sorted lists refuse insertion at
         // a chosen place.
         if (c.Int(1) < 0 || uint64_t(c.Int(1)) > l->items.size())
           Throw(ClassId::EStringListError, "List index (" + std::to_string(c.Int(1)) + ") out of bounds");
         if (l->sorted) Throw(ClassId::EStringListError, "Operation not allowed on sorted list");
         l->items.insert(l->items.begin() + c.Int(1), c.Str(2));
       }},
      {"procedure TStrings.Exchange(Index1, Index2: Integer);",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         CheckIndex(l, c.Int(2));
         std::swap(l->items[size_t(c.Int(1))], l->items[size_t(c.Int(2))]);
       }},
      {"function TStrings.IndexOf(S: string): Integer;",
       [](C& c) {
         auto* l = SL(c);
         int64_t at;
         // Sorted lists use the binary search, so the index returned is the first equal item;
         // unsorted lists are searched linearly. Both honour CaseSensitive.
         if (l->sorted) {
           c.ReturnInt(FindSorted(l, c.Str(1), at) ? at : -1);
           return;
         }
         for (size_t i = 0; i < l->items.size(); ++i)
           if (CompareItems(l, l->items[i], c.Str(1)) == 0) {
             c.ReturnInt(int64_t(i));
             return;
           }
         c.ReturnInt(-1);
       }},
      {"function TStrings.IndexOfName(Name: string): Integer;", [](C& c) { c.ReturnInt(IndexOfName(SL(c), c.Str(1))); }},
      {"function TStrings.Count: Integer;", [](C& c) { c.ReturnInt(int64_t(SL(c)->items.size())); }},
      {"function TStrings.Strings(Index: Integer): string;",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         c.ReturnStr(l->items[size_t(c.Int(1))]);
       }},
      {"procedure TStrings.Set_Strings(Index: Integer; Value: string);",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         // The item is replaced in place without re-sorting.
         l->items[size_t(c.Int(1))] = c.Str(2);
       }},
      {"function TStrings.Names(Index: Integer): string;",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         c.ReturnStr(NameOf(l->items[size_t(c.Int(1))]));
       }},
      {"function TStrings.ValueFromIndex(Index: Integer): string;",
       [](C& c) {
         auto* l = SL(c);
         CheckIndex(l, c.Int(1));
         const std::string& s = l->items[size_t(c.Int(1))];
         size_t e = s.find('=');
         c.ReturnStr(e == std::string::npos ? "" : s.substr(e + 1));
       }},
      {"function TStrings.Values(Name: string): string;",
       [](C& c) {
         auto* l = SL(c);
         int64_t i = IndexOfName(l, c.Str(1));
         // Returns everything after the first '=' of the matching line.
         c.ReturnStr(i < 0 ? "" : l->items[size_t(i)].substr(l->items[size_t(i)].find('=') + 1));
       }},
      {"procedure TStrings.Set_Values(Name: string; Value: string);",
       [](C& c) {
         auto* l = SL(c);
         int64_t i = IndexOfName(l, c.Str(1));
         // An empty value deletes the matching line. Otherwise the line is replaced or, if absent,
         // added as 'Name=Value'.
         if (c.Str(2).empty()) {
           if (i >= 0) l->items.erase(l->items.begin() + i);
         } else if (i >= 0) {
           l->items[size_t(i)] = c.Str(1) + "=" + c.Str(2);
         } else {
           AddItem(l, c.Str(1) + "=" + c.Str(2));
         }
       }},
      {"function TStrings.Text: string;", [](C& c) { c.ReturnStr(ListText(SL(c))); }},
      {"procedure TStrings.Set_Text(Value: string);", [](C& c) { SetListText(SL(c), c.Str(1)); }},
      {"function TStrings.CommaText: string;", [](C& c) { c.ReturnStr(CommaTextOf(SL(c))); }},
      {"procedure TStrings.Set_CommaText(Value: string);", [](C& c) { SetDelimited(SL(c), c.Str(1), ',', true); }},
      {"function TStrings.DelimitedText: string;", [](C& c) { c.ReturnStr(CommaTextOf(SL(c))); }},
      {"procedure TStrings.Set_DelimitedText(Value: string);", [](C& c) { SetDelimited(SL(c), c.Str(1), ',', true); }},
      {"function TStringList.Sorted: Boolean;", [](C& c) { c.ReturnBool(SL(c)->sorted); }},
      {"procedure TStringList.Set_Sorted(Value: Boolean);",
       [](C& c) {
         auto* l = SL(c);
         // Turning Sorted on sorts the items once; turning it off leaves their order as it is.
         if (c.Bool(1) && !l->sorted) SortList(l);
         l->sorted = c.Bool(1);
       }},
      {"function TStringList.CaseSensitive: Boolean;", [](C& c) { c.ReturnBool(SL(c)->caseSensitive); }},
      {"procedure TStringList.Set_CaseSensitive(Value: Boolean);",
       [](C& c) {
         auto* l = SL(c);
         l->caseSensitive = c.Bool(1);
         // A sorted list is re-sorted under the new comparison, so binary searches stay consistent
         // with it.
         if (l->sorted) SortList(l);
       }},
      {"function TStringList.Duplicates: TDuplicates;", [](C& c) { c.ReturnInt(SL(c)->duplicates); }},
      {"procedure TStringList.Set_Duplicates(Value: TDuplicates);", [](C& c) { SL(c)->duplicates = int(c.Int(1)); }},
      {"procedure TStringList.Sort;", [](C& c) { SortList(SL(c)); }},
      {"function TStringList.Find(S: string; var Index: Integer): Boolean;",
       [](C& c) {
         int64_t at;
         // Uses the binary search regardless of the Sorted flag. When nothing matches, Index
         // receives the insertion point.
         bool f = FindSorted(SL(c), c.Str(1), at);
         c.Arg(2) = Value::Int(at);
         c.ReturnBool(f);
       }},
      {"procedure TStrings.AddStrings(Strings: TStrings);",
       [](C& c) {
         auto* l = SL(c);
         auto* o = SL(c, 1);
         // Copying the source first keeps the loop valid when a list is added to itself; for an
         // unsorted list, L.AddStrings(L) doubles L.
         std::vector<std::string> copy = o->items;
         for (auto& s : copy) AddItem(l, s);
       }},
      {"procedure TStrings.Assign(Source: TStrings);",
       [](C& c) {
         auto* l = SL(c);
         auto* o = SL(c, 1);
         // The copy is taken before clearing, so assigning a list to itself keeps its items.
         std::vector<std::string> copy = o->items;
         l->items.clear();
         for (auto& s : copy) AddItem(l, s);
       }},
      {"procedure TStrings.SaveToFile(FileName: string);",
       [](C& c) {
         // The file is truncated and written in binary mode, with one line feed after each item.
         // Failures to open or write raise EInOutError.
         std::ofstream f(c.Str(1), std::ios::binary | std::ios::trunc);
         if (!f) Throw(ClassId::EInOutError, "Unable to create file \"" + c.Str(1) + "\"");
         f << ListText(SL(c));
         if (!f) Throw(ClassId::EInOutError, "Unable to write file \"" + c.Str(1) + "\"");
       }},
      {"procedure TStrings.LoadFromFile(FileName: string);",
       [](C& c) {
         std::ifstream f(c.Str(1), std::ios::binary);
         if (!f) Throw(ClassId::EInOutError, "Unable to open file \"" + c.Str(1) + "\"");
         std::ostringstream ss;
         ss << f.rdbuf();
         std::string t = ss.str();
         // The whole file is read into memory, and its size is passed to ChargeMemory and then
         // back through RefundMemory before splitting. AddItem then charges each line.
         ChargeMemory(int64_t(t.size()));
         RefundMemory(int64_t(t.size()));
         SetListText(SL(c), t);
       }},
  };
  return lib;
}

}  // namespace qln::pas
