#include "tags/streamio.h"

#include <limits>

namespace qln::streamio {

uint64_t LeadingID3v2Size(const TReadFile& file) {
  uint8_t h[10];
  if (!file.ReadExact(0, h, sizeof h)) return 0;
  if (std::memcmp(h, "ID3", 3) != 0) return 0;
  uint64_t size = (static_cast<uint64_t>(h[6] & 0x7F) << 21) | ((h[7] & 0x7F) << 14) |
                  ((h[8] & 0x7F) << 7) | (h[9] & 0x7F);
  size += 10;
  if (h[5] & 0x10) size += 10;  // footer
  if (size > file.Size()) return 0;
  return size;
}

std::string StripControls(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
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
