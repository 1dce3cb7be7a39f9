// Ogg pages: header parsing, the page checksum, the scan of a stream's header
// packets and the layout of packets over new pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/safefile.h"

namespace qln {

constexpr uint64_t OggNoGranule = ~0ull;  // a page on which no packet ends
constexpr size_t OggMaxHeader = 27 + 255;

enum : uint8_t { OggContinued = 0x01, OggFirstPage = 0x02, OggLastPage = 0x04 };

struct TOggPageHeader {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  uint32_t checksum = 0;
  uint8_t segments = 0;
  uint8_t lacing[255] = {};

  size_t HeaderSize() const { return 27u + segments; }
  size_t BodySize() const;
};

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, start 0, no final XOR.
uint32_t OggCRC(const void* data, size_t size, uint32_t crc = 0);

// Reads and checks the page header at `pos`: capture pattern, version 0, and header and
// body inside the file. False otherwise.
bool ReadOggPageHeader(const TReadFile& file, uint64_t pos, TOggPageHeader& page);

// Serialises a page header (checksum field as stored in `page`).
std::string OggHeaderBytes(const TOggPageHeader& page);

// Computes and stores the checksum of a whole page held in memory (header and body).
void SetOggPageChecksum(std::string& page);
// True when the checksum stored in the page matches its content.
bool OggPageChecksumValid(std::string_view page);

// The first packets of the logical stream that starts at `pos`.
struct TOggHeaderScan {
  TOggPageHeader first;                 // the stream's first page
  uint64_t firstPos = 0;                // its file offset
  std::vector<std::string> packets;     // the complete packets, in order
  std::string partial;                  // a packet begun but not finished
  uint64_t endPos = 0;                  // offset just after the page on which the last wanted
                                        // packet ends
  uint32_t endSequence = 0;             // that page's sequence number
  uint8_t endFlags = 0;                 // that page's flags
  int pageCount = 0;                    // pages of the stream read, first page included
  bool firstPageAlone = false;          // the first packet ends exactly with the first page
  bool moreOnEndPage = false;           // that page holds data after the last wanted packet
  bool foreignPages = false;            // pages of other streams lay among them
};

// Collects the first `wanted` packets of the stream whose first page is at `pos`.
// Returns true when all of them were found complete; `scan` holds what was read in any case.
// Bounded by the file: every page moves forward and the packets hold only bytes of the file.
bool ScanOggHeaders(const TReadFile& file, uint64_t pos, size_t wanted, TOggHeaderScan& scan);

// Lays packets out over pages of the given stream, the first page numbered `sequence`,
// every page at most 255 segments. A page on which no packet ends gets granule -1, the
// others `granule`; a page beginning inside a packet gets the continuation flag.
// Each returned string is a complete page with its checksum.
std::vector<std::string> OggPaginate(const std::vector<std::string_view>& packets,
                                     uint32_t serial, uint32_t sequence, uint64_t granule,
                                     uint8_t lastPageFlags = 0);

}  // namespace qln
