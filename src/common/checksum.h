// Whole-file checksums: CRC-32 (IEEE 802.3, as zlib computes it) and MD5.
// Both stream the file through a fixed buffer and never load it whole.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qln {

// A file that must be opened cannot be (the stream library's open error).
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The CRC-32 of the whole file; 0 for an empty file and for a file that cannot be read.
uint32_t CalcCRC32(const std::string& path);

using TMD5Digest = std::array<uint8_t, 16>;
// The MD5 digest of the whole file. Throws EFOpenError when the file cannot be opened.
TMD5Digest MD5OfFile(const std::string& path);
// 32 upper-case hexadecimal digits in digest order.
std::string DigestToHex(const TMD5Digest& digest);

}  // namespace qln
