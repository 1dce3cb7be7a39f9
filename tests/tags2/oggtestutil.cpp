/*
 * Builds small Vorbis-in-Ogg streams for tests and checks Ogg pages without using the page reader
 * under test. The packet builders write their numeric fields little-endian through AddLE32.
 * VorbisStream hands the packets to OggPaginate with one serial number and consecutive sequence
 * numbers. WalkPages parses the result byte by byte and recomputes each checksum with its own CRC.
 * DecodeWithOggdec checks a written file against the external oggdec decoder.
 */
#include "oggtestutil.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "tags/oggpage.h"
#include "testutil.h"

namespace qln::test {

void AddLE32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Identification packet: type 1 and "vorbis", a zero version, channels, sample rate, then zero,
// the nominal bit rate and zero, followed by two fixed bytes.
std::string VorbisIdent(uint8_t channels, uint32_t rate, int32_t nominal) {
  std::string s("\x01vorbis", 7);
  AddLE32(s, 0);
  s.push_back(static_cast<char>(channels));
  AddLE32(s, rate);
  AddLE32(s, 0);
  AddLE32(s, static_cast<uint32_t>(nominal));
  AddLE32(s, 0);
  s.push_back('\xB8');
  s.push_back('\x01');
  return s;
}

std::string VorbisCommentPacket(const std::string& vendor, const std::vector<std::string>& items) {
  std::string s("\x03vorbis", 7);
  AddLE32(s, static_cast<uint32_t>(vendor.size()));
  s += vendor;
  AddLE32(s, static_cast<uint32_t>(items.size()));
  for (const auto& i : items) {
    AddLE32(s, static_cast<uint32_t>(i.size()));
    s += i;
  }
  s.push_back('\x01');
  return s;
}

// The filler is i * 7, so the bytes are the same on every call and the packet is exactly `size`
// bytes long. Any size below 7 still returns the 7-byte prefix.
std::string VorbisSetup(size_t size) {
  std::string s("\x05vorbis", 7);
  for (size_t i = 7; i < size; ++i) s.push_back(static_cast<char>(i * 7));
  return s;
}

std::string VorbisStream(const std::string& commentPacket, uint64_t lastGranule, int audioPages,
                         uint8_t channels, uint32_t rate, int32_t nominal) {
  const uint32_t serial = 0x1234;
  std::string out;
  const std::string ident = VorbisIdent(channels, rate, nominal);
  for (auto& p : OggPaginate({ident}, serial, 0, 0, OggFirstPage)) out += p;
  auto headers = OggPaginate({commentPacket, VorbisSetup()}, serial, 1, 0);
  for (auto& p : headers) out += p;
  // Sequence 0 is the identification page, so the header pages start at 1 and audio continues
  // after them.
  uint32_t seq = 1 + static_cast<uint32_t>(headers.size());
  for (int i = 0; i < audioPages; ++i) {
    std::string audio(1000, static_cast<char>(i));
    const bool last = i == audioPages - 1;
    // Earlier audio pages get granules 1000, 2000 and so on. Only the last page carries
    // lastGranule and the last-page flag, so a test sets the stream length through that page
    // alone. Only the first page returned for each packet is kept.
    auto pages = OggPaginate({audio}, serial, seq++, last ? lastGranule : 1000u * (i + 1),
                             last ? OggLastPage : 0);
    out += pages[0];
  }
  return out;
}

namespace {
// The Ogg CRC-32 computed one bit at a time: polynomial 0x04C11DB7, initial value 0, no
// reflection. The checksum field at offsets 22 to 25 is counted as zero.
uint32_t BitwiseCrc(const std::string& page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    uint8_t b = (i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(page[i]);
    crc ^= static_cast<uint32_t>(b) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}
uint32_t Le32(const std::string& s, size_t p) {
  return static_cast<uint8_t>(s[p]) | (static_cast<uint8_t>(s[p + 1]) << 8) |
         (static_cast<uint8_t>(s[p + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(s[p + 3])) << 24);
}
}  // namespace

std::vector<TPageInfo> WalkPages(const std::string& bytes, size_t start, size_t* trailing) {
  std::vector<TPageInfo> pages;
  size_t pos = start;
  // Parsing stops at the first spot that lacks "OggS", or where the 27-byte header, segment table
  // or body runs past the end. The rest is reported through trailing.
  while (pos + 27 <= bytes.size() && bytes.compare(pos, 4, "OggS") == 0) {
    const int segs = static_cast<uint8_t>(bytes[pos + 26]);
    if (pos + 27 + segs > bytes.size()) break;
    size_t body = 0;
    for (int i = 0; i < segs; ++i) body += static_cast<uint8_t>(bytes[pos + 27 + i]);
    // Two segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
    const size_t len = 27 + segs + body;
    if (pos + len > bytes.size()) break;
    const std::string page = bytes.substr(pos, len);
    TPageInfo info;
    info.pos = pos;
    info.flags = static_cast<uint8_t>(page[5]);
    info.granule = Le32(page, 6) | (static_cast<uint64_t>(Le32(page, 10)) << 32);
    info.serial = Le32(page, 14);
    info.sequence = Le32(page, 18);
    info.crcOk = BitwiseCrc(page) == Le32(page, 22);
    info.segments = segs;
    pages.push_back(info);
    pos += len;
  }
  if (trailing) *trailing = bytes.size() - pos;
  return pages;
}

std::string DecodeWithOggdec(const std::string& path) {
  TTempDir dir;
  const std::string out = dir.File("out.raw");
  const std::string cmd = "oggdec -Q -R -o '" + out + "' '" + path + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFileBytes(out);
}

}  // namespace qln::test
