// Small byte helpers shared by the tag readers and writers: fixed-width
// integers in either byte order, ID3v2 "syncsafe" numbers (7 bits per byte),
// and the trimming rule the tag fields use (codes 0..32 at either end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qln::tagbytes {

inline uint8_t Byte(const void* p, size_t i = 0) { return static_cast<const uint8_t*>(p)[i]; }

inline uint16_t BE16(const void* p) { return static_cast<uint16_t>(Byte(p, 0) << 8 | Byte(p, 1)); }
inline uint32_t BE24(const void* p) {
  return uint32_t(Byte(p, 0)) << 16 | uint32_t(Byte(p, 1)) << 8 | Byte(p, 2);
}
inline uint32_t BE32(const void* p) {
  return uint32_t(Byte(p, 0)) << 24 | uint32_t(Byte(p, 1)) << 16 | uint32_t(Byte(p, 2)) << 8 |
         Byte(p, 3);
}
inline uint16_t LE16(const void* p) { return static_cast<uint16_t>(Byte(p, 1) << 8 | Byte(p, 0)); }
inline uint32_t LE32(const void* p) {
  return uint32_t(Byte(p, 3)) << 24 | uint32_t(Byte(p, 2)) << 16 | uint32_t(Byte(p, 1)) << 8 |
         Byte(p, 0);
}
inline uint64_t LE64(const void* p) {
  return uint64_t(LE32(static_cast<const uint8_t*>(p) + 4)) << 32 | LE32(p);
}

// Four 7-bit groups, most significant first (top bits masked off).
inline uint32_t Syncsafe32(const void* p) {
  return uint32_t(Byte(p, 0) & 0x7F) << 21 | uint32_t(Byte(p, 1) & 0x7F) << 14 |
         uint32_t(Byte(p, 2) & 0x7F) << 7 | (Byte(p, 3) & 0x7F);
}
// True when no byte has its top bit set, i.e. the number really is syncsafe.
inline bool IsSyncsafe(const void* p) {
  return ((Byte(p, 0) | Byte(p, 1) | Byte(p, 2) | Byte(p, 3)) & 0x80) == 0;
}

inline void PutBE32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}
inline void PutBE16(std::string& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}
inline void PutLE32(std::string& out, uint32_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 24);
}
inline void PutLE16(std::string& out, uint16_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}
// Values above 0x0FFFFFFF do not fit and are cut to 28 bits; callers bound sizes first.
inline void PutSyncsafe32(std::string& out, uint32_t v) {
  out += static_cast<char>((v >> 21) & 0x7F);
  out += static_cast<char>((v >> 14) & 0x7F);
  out += static_cast<char>((v >> 7) & 0x7F);
  out += static_cast<char>(v & 0x7F);
}

// Tag fields treat every byte 0..32 (controls, space, NUL padding) as blank.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline std::string_view TrimRightView(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}
inline std::string_view TrimView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return TrimRightView(s.substr(b));
}
inline std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }
inline std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Case-insensitive comparison of ASCII keys (APE item keys, Vorbis comment names).
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace qln::tagbytes
