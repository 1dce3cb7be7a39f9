/*
 * Handles Ogg pages: the CRC, reading and writing page headers, checking checksums, collecting the
 * first packets of a stream and cutting packets into pages. ReadOggPageHeader parses one page and
 * checks that it lies inside the file; ScanOggHeaders walks the pages of one logical stream from a
 * start position, joins packets from the lacing values, and records where the wanted packets end.
 * OggPaginate does the reverse, building header bytes with OggHeaderBytes and sealing each page
 * with SetOggPageChecksum. The CRC tables are built once, on first use.
 */
#include "tags/oggpage.h"

#include <array>
#include <cstring>

#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

// The CRC-32 polynomial 0x04C11DB7, processed most significant bit first without reflection, as
// Ogg uses.
struct TCrcTables {
  std::array<std::array<uint32_t, 256>, 4> t{};
  TCrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int j = 0; j < 8; ++j) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
      t[0][i] = r;
    }
    // Slicing tables: t[k][i] is the CRC of byte i followed by k zero bytes.
    for (int k = 1; k < 4; ++k)
      for (uint32_t i = 0; i < 256; ++i)
        t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  }
};

const TCrcTables& Tables() {
  // A function-local static, built on the first call and reused afterwards.
  static const TCrcTables tables;
  return tables;
}

}  // namespace

// Lacing values 255, 255 and 10 give a 520-byte body; the largest possible is 255 * 255 = 65025.
size_t TOggPageHeader::BodySize() const {
  size_t n = 0;
  for (int i = 0; i < segments; ++i) n += lacing[i];
  return n;
}

// crc carries a running value, so a CRC can be built over pieces, as OggPageChecksumValid does.
// Four bytes per step: the big-endian word is XORed in and four table lookups replace 32
// single-bit shifts; leftover bytes go one at a time.
uint32_t OggCRC(const void* data, size_t size, uint32_t crc) {
  const auto& t = Tables().t;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size >= 4) {
    crc ^= BE32(p);
    crc = t[3][crc >> 24] ^ t[2][(crc >> 16) & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[0][crc & 0xFF];
    p += 4;
    size -= 4;
  }
  while (size--) crc = (crc << 8) ^ t[0][((crc >> 24) ^ *p++) & 0xFF];
  return crc;
}

bool ReadOggPageHeader(const TReadFile& file, uint64_t pos, TOggPageHeader& page) {
  uint8_t h[OggMaxHeader];
  if (pos >= file.Size()) return false;
  size_t got = file.ReadAt(pos, h, sizeof h);
  // A short read near the end of the file is allowed, as long as it covers the fixed 27 bytes and
  // then the lacing table.
  if (got < 27 || std::memcmp(h, "OggS", 4) != 0) return false;
  page.version = h[4];
  page.flags = h[5];
  page.granule = LE64(h + 6);
  page.serial = LE32(h + 14);
  page.sequence = LE32(h + 18);
  page.checksum = LE32(h + 22);
  page.segments = h[26];
  if (page.version != 0 || got < page.HeaderSize()) return false;
  std::memcpy(page.lacing, h + 27, page.segments);
  // The page must end inside the file, body included.
  return pos + page.HeaderSize() + page.BodySize() <= file.Size();
}

// Fields are written little-endian; the checksum is copied as stored, so a new page needs
// SetOggPageChecksum afterwards.
std::string OggHeaderBytes(const TOggPageHeader& page) {
  std::string h(27, '\0');
  std::memcpy(h.data(), "OggS", 4);
  h[4] = static_cast<char>(page.version);
  h[5] = static_cast<char>(page.flags);
  SetLE64(h.data() + 6, page.granule);
  SetLE32(h.data() + 14, page.serial);
  SetLE32(h.data() + 18, page.sequence);
  SetLE32(h.data() + 22, page.checksum);
  h[26] = static_cast<char>(page.segments);
  h.append(reinterpret_cast<const char*>(page.lacing), page.segments);
  return h;
}

void SetOggPageChecksum(std::string& page) {
  if (page.size() < 27) return;
  // The CRC covers the page with its checksum field zeroed, so the field is cleared before
  // computing.
  SetLE32(page.data() + 22, 0);
  SetLE32(page.data() + 22, OggCRC(page.data(), page.size()));
}

// Computes over bytes 0 to 21, four zero bytes in place of the stored checksum, then the rest,
// leaving the page unchanged.
bool OggPageChecksumValid(std::string_view page) {
  if (page.size() < 27) return false;
  uint32_t stored = LE32(page.data() + 22);
  static const char zero[4] = {0, 0, 0, 0};
  uint32_t crc = OggCRC(page.data(), 22);
  crc = OggCRC(zero, 4, crc);
  crc = OggCRC(page.data() + 26, page.size() - 26, crc);
  return crc == stored;
}

// Collects the first wanted packets of the stream whose serial the first page carries; pages of
// other streams are skipped and noted. A wanted count of 0 returns true after reading only the
// first page header.
bool ScanOggHeaders(const TReadFile& file, uint64_t pos, size_t wanted, TOggHeaderScan& scan) {
  scan = TOggHeaderScan{};
  scan.firstPos = pos;
  if (!ReadOggPageHeader(file, pos, scan.first)) return false;
  const uint32_t serial = scan.first.serial;
  std::string body;
  bool firstPage = true;
  while (scan.packets.size() < wanted) {
    TOggPageHeader page;
    if (firstPage) {
      page = scan.first;
    } else if (!ReadOggPageHeader(file, pos, page)) {
      return false;  // damaged or cut short: what was found stays in `scan`
    }
    const uint64_t bodyPos = pos + page.HeaderSize();
    const size_t bodySize = page.BodySize();
    pos = bodyPos + bodySize;  // every page moves at least 27 bytes forward
    // pos has already moved past a foreign page, so skipping it cannot loop.
    if (page.serial != serial) {
      scan.foreignPages = true;
      continue;
    }
    ++scan.pageCount;
    body.resize(bodySize);
    if (!file.ReadExact(bodyPos, body.data(), bodySize)) return false;
    size_t offset = 0;
    for (int i = 0; i < page.segments; ++i) {
      const uint8_t lace = page.lacing[i];
      scan.partial.append(body, offset, lace);
      offset += lace;
      // 255 means the packet goes on, possibly on the next page; partial carries it across pages.
      if (lace == 255) continue;
      scan.packets.push_back(std::move(scan.partial));
      scan.partial.clear();
      // The first packet stands alone when it ends in the first page's last segment.
      if (scan.packets.size() == 1 && firstPage) scan.firstPageAlone = (i == page.segments - 1);
      if (scan.packets.size() == wanted) {
        scan.endPos = pos;
        scan.endSequence = page.sequence;
        scan.endFlags = page.flags;
        // True when segments follow the one that closed the last wanted packet, so the end page
        // also holds later data.
        scan.moreOnEndPage = i != page.segments - 1;
        return true;
      }
    }
    // The first packet ended on the first page, but another packet began after it there.
    if (firstPage && scan.packets.size() == 1 && !scan.partial.empty()) scan.firstPageAlone = false;
    firstPage = false;
  }
  return true;
}

// Packets are laid end to end; a page gets the granule only when some packet ends on it, a page
// starting mid-packet gets OggContinued, and lastPageFlags goes onto the final page. No packets
// give no pages.
std::vector<std::string> OggPaginate(const std::vector<std::string_view>& packets,
                                     uint32_t serial, uint32_t sequence, uint64_t granule,
                                     uint8_t lastPageFlags) {
  // The segment table of all packets: each packet is a run of 255s closed by a value
  // below 255 (0 when its length is a multiple of 255).
  struct TSeg {
    uint8_t lace;
    bool endsPacket;
  };
  std::vector<TSeg> segs;
  std::string data;
  for (std::string_view p : packets) {
    size_t n = p.size();
    while (n >= 255) {
      segs.push_back({255, false});
      n -= 255;
    }
    // A 600-byte packet gives 255, 255, 90; a 510-byte one gives 255, 255, 0.
    segs.push_back({static_cast<uint8_t>(n), true});
    data.append(p);
  }
  std::vector<std::string> pages;
  size_t s = 0, offset = 0;
  bool continued = false;
  while (s < segs.size()) {
    TOggPageHeader page;
    page.serial = serial;
    page.sequence = sequence++;
    page.flags = continued ? OggContinued : 0;
    // At most 255 segments per page: 300 segments make pages of 255 and 45.
    size_t count = std::min<size_t>(255, segs.size() - s);
    bool packetEnds = false;
    size_t bodySize = 0;
    for (size_t i = 0; i < count; ++i) {
      page.lacing[i] = segs[s + i].lace;
      bodySize += segs[s + i].lace;
      packetEnds = packetEnds || segs[s + i].endsPacket;
    }
    page.segments = static_cast<uint8_t>(count);
    page.granule = packetEnds ? granule : OggNoGranule;
    s += count;
    // The next page is continued when this one's last segment does not close a packet.
    continued = !segs[s - 1].endsPacket;
    if (s == segs.size()) page.flags |= lastPageFlags;
    std::string bytes = OggHeaderBytes(page);
    bytes.append(data, offset, bodySize);
    offset += bodySize;
    SetOggPageChecksum(bytes);
    pages.push_back(std::move(bytes));
  }
  return pages;
}

}  // namespace qln
