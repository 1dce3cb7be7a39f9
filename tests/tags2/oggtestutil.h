// Helpers of the Ogg tests: building small Vorbis streams and checking pages
// independently of the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qln::test {

// Little-endian numbers appended to a byte string.
void AddLE32(std::string& s, uint32_t v);
// A Vorbis identification header (30 bytes).
std::string VorbisIdent(uint8_t channels, uint32_t rate, int32_t nominal);
// A comment packet with the given vendor and comments, with framing byte.
std::string VorbisCommentPacket(const std::string& vendor, const std::vector<std::string>& items);
// A stand-in setup header ("\x05vorbis" and filler).
std::string VorbisSetup(size_t size = 300);
// A whole stream: identification page, header pages, then `audioPages` pages of filler,
// the last one with `lastGranule`.
std::string VorbisStream(const std::string& commentPacket, uint64_t lastGranule,
                         int audioPages = 2, uint8_t channels = 2, uint32_t rate = 44100,
                         int32_t nominal = 128000);

struct TPageInfo {
  uint64_t pos;
  uint8_t flags;
  uint64_t granule;
  uint32_t serial;
  uint32_t sequence;
  bool crcOk;
  int segments;
};
// Walks every page of an Ogg stream starting at `start`, checking each checksum with a
// plain bitwise CRC. `trailing` receives the bytes left after the last page.
std::vector<TPageInfo> WalkPages(const std::string& bytes, size_t start, size_t* trailing = nullptr);

// Decodes a file with oggdec to raw samples; empty when it fails (exit code not 0).
std::string DecodeWithOggdec(const std::string& path);

}  // namespace qln::test
