/*
 * Converts text between UTF-8, UTF-16 and single-byte code pages, and keeps the code page used for
 * tags. NextCodePoint is the decoder every other function uses: each malformed byte yields U+FFFD
 * and advances by one. Code-page tables are built once per name through iconv, under a mutex, and
 * cached in a map that is never cleared, so returned references stay valid. The tag code page
 * defaults to WINDOWS-1252, and setting it to empty restores that default.
 */
#include "common/encoding.h"

#include <iconv.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qln {

// Requires pos < s.size(). Decodes one code point and advances pos past it. For example, C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9 with pos += 2. A bad lead byte, a truncated or broken sequence,
// an overlong form, a value above 0x10FFFF or a surrogate returns U+FFFD and advances only one
// byte, so the next call resynchronizes.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms, e.g. C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Code points that UTF-8 cannot carry are written as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t before = pos;
    // Only a three-byte step can be a genuine EF BF BD in the input.
    if (NextCodePoint(s, pos) == 0xFFFD) {
      // A real U+FFFD is three bytes long; a malformed byte advances by one.
      if (pos - before != 3) return false;
    }
  }
  return true;
}

std::string SanitizeUtf8(std::string_view s) {
  // Valid input is returned unchanged; otherwise each malformed byte becomes a U+FFFD.
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) AppendUtf8(out, NextCodePoint(s, pos));
  return out;
}

// Counts code points, with each malformed byte counted as one.
size_t Utf8Length(std::string_view s) {
  size_t n = 0, pos = 0;
  while (pos < s.size()) {
    NextCodePoint(s, pos);
    ++n;
  }
  return n;
}

std::string Utf8Left(std::string_view s, size_t count) {
  size_t pos = 0;
  for (size_t i = 0; i < count && pos < s.size(); ++i) NextCodePoint(s, pos);
  return std::string(s.substr(0, pos));
}

// Cuts at the last whole code point that fits, e.g. "aé" (3 bytes) with a limit of 2 gives "a".
std::string Utf8LeftBytes(std::string_view s, size_t bytes) {
  if (s.size() <= bytes) return std::string(s);
  size_t pos = 0, last = 0;
  while (pos < s.size()) {
    NextCodePoint(s, pos);
    if (pos > bytes) break;
    last = pos;
  }
  return std::string(s.substr(0, last));
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool stopAtNul) {
  std::string out;
  out.reserve(bytes.size());
  // A trailing odd byte is ignored.
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  for (size_t i = 0; i < units; ++i) {
    char32_t u = unit(i);
    if (u == 0 && stopAtNul) break;
    // A high surrogate followed by a low one forms one code point. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      char32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u);  // lone surrogates become U+FFFD
  }
  return out;
}

std::string Utf16BomToUtf8(std::string_view bytes, bool defaultBigEndian) {
  if (bytes.size() >= 2) {
    const auto a = static_cast<unsigned char>(bytes[0]);
    const auto b = static_cast<unsigned char>(bytes[1]);
    // A byte-order mark chooses the endianness and is dropped; without one the caller's default
    // applies.
    if (a == 0xFF && b == 0xFE) return Utf16ToUtf8(bytes.substr(2), false);
    if (a == 0xFE && b == 0xFF) return Utf16ToUtf8(bytes.substr(2), true);
  }
  return Utf16ToUtf8(bytes, defaultBigEndian);
}

std::string Utf8ToUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size() * 2);
  auto put = [&](char16_t u) {
    if (bigEndian) {
      out += static_cast<char>(u >> 8);
      out += static_cast<char>(u & 0xFF);
    } else {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
  };
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = NextCodePoint(s, pos);
    // Code points above the BMP are split into a surrogate pair, the reverse of the pairing in
    // Utf16ToUtf8.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (cp >> 10)));
      put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {

// A single-byte code page as a 256-entry table and its inverse, built once through iconv.
struct TCodePageTable {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
  bool known = false;
};

// The slot is created under the lock before the table is filled, so each name is built once. A
// name iconv does not know gives a Latin-1 table with known set to false.
const TCodePageTable& Table(const std::string& codePage) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<TCodePageTable>> tables;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = tables[codePage];
  if (slot) return *slot;
  slot = std::make_unique<TCodePageTable>();
  TCodePageTable& t = *slot;
  iconv_t cd = iconv_open("UTF-32LE", codePage.c_str());
  t.known = cd != reinterpret_cast<iconv_t>(-1);
  for (int b = 0; b < 256; ++b) {
    char32_t cp = static_cast<char32_t>(b);  // Latin-1 for what the code page leaves undefined
    if (t.known) {
      char in = static_cast<char>(b);
      unsigned char outBuf[8] = {};
      char* inPtr = &in;
      size_t inLeft = 1;
      char* outPtr = reinterpret_cast<char*>(outBuf);
      size_t outLeft = sizeof outBuf;
      // Resets iconv's shift state so each byte converts on its own.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A byte counts only when it converts to exactly one four-byte code point.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
          outLeft == sizeof outBuf - 4) {
        cp = static_cast<char32_t>(outBuf[0] | outBuf[1] << 8 | outBuf[2] << 16 | outBuf[3] << 24);
      }
    }
    t.toUnicode[b] = cp;
  }
  if (t.known) iconv_close(cd);
  // The loop runs downward, so when two bytes map to the same code point the lowest byte is
  // written last and wins.
  for (int b = 255; b >= 0; --b) t.fromUnicode[t.toUnicode[b]] = static_cast<unsigned char>(b);
  return t;
}

std::string& TagCodePageSetting() {
  static std::string cp = "WINDOWS-1252";
  return cp;
}

}  // namespace

bool IsKnownCodePage(const std::string& codePage) { return Table(codePage).known; }

std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage) {
  const TCodePageTable& t = Table(codePage);
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    // ASCII bytes that the table maps to themselves are copied directly.
    if (b < 0x80 && t.toUnicode[b] == b)
      out += static_cast<char>(b);
    else
      AppendUtf8(out, t.toUnicode[b]);
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view s, const std::string& codePage, bool* lossless,
                           char replacement) {
  const TCodePageTable& t = Table(codePage);
  std::string out;
  out.reserve(s.size());
  bool all = true;
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = NextCodePoint(s, pos);
    auto it = t.fromUnicode.find(cp);
    // A code point the code page lacks becomes the replacement byte and marks the result as lossy.
    if (it == t.fromUnicode.end()) {
      out += replacement;
      all = false;
    } else {
      out += static_cast<char>(it->second);
    }
  }
  if (lossless) *lossless = all;
  return out;
}

bool FitsCodePage(std::string_view s, const std::string& codePage) {
  bool lossless = true;
  Utf8ToCodePage(s, codePage, &lossless);
  return lossless;
}

const std::string& TagCodePage() { return TagCodePageSetting(); }

void SetTagCodePage(const std::string& codePage) {
  // Empty text restores WINDOWS-1252 instead of storing an empty name.
  TagCodePageSetting() = codePage.empty() ? std::string("WINDOWS-1252") : codePage;
}

}  // namespace qln
