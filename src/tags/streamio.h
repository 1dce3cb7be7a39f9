// Small byte helpers shared by the stream readers of the tag library.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/safefile.h"

namespace qln::streamio {

inline uint8_t U8(const void* p) { return *static_cast<const uint8_t*>(p); }
inline uint16_t LE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t LE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t LE64(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint64_t>(LE32(b)) | (static_cast<uint64_t>(LE32(b + 4)) << 32);
}
inline uint16_t BE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint32_t BE24(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (static_cast<uint32_t>(b[0]) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[2];
}
inline uint32_t BE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}
inline void PutLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void SetLE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void SetLE64(void* p, uint64_t v) {
  SetLE32(p, static_cast<uint32_t>(v));
  SetLE32(static_cast<uint8_t*>(p) + 4, static_cast<uint32_t>(v >> 32));
}

// Size of an ID3v2 tag at the start of the file (header, body and footer), 0 when
// there is none or when its size claims more than the file holds.
uint64_t LeadingID3v2Size(const TReadFile& file);

// The text without leading and trailing characters of codes 0..32.
std::string StripControls(std::string_view s);

// A whole decimal number with an optional sign, as a string-to-integer conversion
// takes it; false for anything else (empty text, other characters, overflow).
bool ParseInteger(std::string_view s, long long& value);

// ASCII upper case.
std::string UpperAscii(std::string_view s);

}  // namespace qln::streamio
