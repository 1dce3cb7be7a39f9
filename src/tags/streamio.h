// Helpers of the stream readers beyond the shared byte helpers of tagbytes.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/safefile.h"
#include "tags/tagbytes.h"

namespace qln::streamio {

// Fixed-width numbers and the blank trimming rule come from the shared tag helpers.
using tagbytes::BE16;
using tagbytes::BE24;
using tagbytes::BE32;
using tagbytes::LE16;
using tagbytes::LE32;
using tagbytes::LE64;
using tagbytes::PutLE32;
using tagbytes::Trim;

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

// A whole decimal number with an optional sign, as a string-to-integer conversion
// takes it; false for anything else (empty text, other characters, overflow).
bool ParseInteger(std::string_view s, long long& value);

// ASCII upper case.
std::string UpperAscii(std::string_view s);

}  // namespace qln::streamio
