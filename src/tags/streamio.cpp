/*
 * Reads the size of a leading ID3v2 tag, parses strict signed decimals and upper-cases ASCII
 * letters, leaving every other byte as it is.
 */
#include "tags/streamio.h"

#include <limits>

namespace qln::streamio {

uint64_t LeadingID3v2Size(const TReadFile& file) {
  uint8_t h[10];
  if (!file.ReadExact(0, h, sizeof h)) return 0;
  if (std::memcmp(h, "ID3", 3) != 0) return 0;
  // The syncsafe size leaves out the 10-byte header, so bytes 00 00 02 01 give 257 + 10 = 267.
  uint64_t size = tagbytes::Syncsafe32(h + 6) + 10ull;
  if (h[5] & 0x10) size += 10;  // footer
  if (size > file.Size()) return 0;
  return size;
}

bool ParseInteger(std::string_view s, long long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i >= s.size()) return false;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
    // Checked after every digit, so the magnitude of the most negative value is already refused.
    if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
  }
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

}  // namespace qln::streamio
