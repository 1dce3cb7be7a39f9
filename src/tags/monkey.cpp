/*
 * Reads a Monkey's Audio file through one open file: the ID3v2, ID3v1 and APE tag readers run
 * first, then the "MAC " stream header is read right after any ID3v2 tag. Versions below 3980 keep
 * a fixed 30-byte block after the 6-byte signature and version; later ones start with a descriptor
 * whose length decides where a 24-byte header begins. Both layouts fill the same fields, and the
 * mode name, duration and validity are derived only when a header was read. Ratio and BitRate
 * compute from the stored fields on each call.
 */
#include "tags/monkey.h"

#include <cmath>
#include <cstring>

#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

// Indexed by compression mode / 1000, so the multiples of 1000 from 0 to 6000 map onto the seven
// names; 3000 gives "High".
const char* const kCompressionNames[] = {"Unknown", "Fast", "Normal", "High", "Extra High",
                                         "Insane", "BrainDead"};

}  // namespace

// ReadFromFile calls this first, so a read that fails part-way never leaves values from an earlier
// file.
void TMonkey::ResetData() {
  valid_ = false;
  version_ = channels_ = sampleRate_ = bits_ = compressionMode_ = 0;
  peakLevel_ = 0;
  peakLevelRatio_ = duration_ = 0;
  totalSamples_ = fileSize_ = 0;
  compressionModeStr_.clear();
  formatFlags_ = 0;
  id3v1_.ResetData();
  id3v2_.ResetData();
  apeTag_.ResetData();
}

bool TMonkey::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    if (!file.Open(path)) return false;
    // The tag results are not checked; only the ID3v2 size matters below, as the offset of the
    // stream header.
    id3v2_.ReadFromFile(file);
    id3v1_.ReadFromFile(file);
    apeTag_.ReadFromFile(file);
    fileSize_ = static_cast<int64_t>(file.Size());
    // Size() already covers the ID3v2 header and footer, and is 0 when the tag claims more than
    // the file holds, so the header is then sought at offset 0.
    const uint64_t start = id3v2_.Exists() ? static_cast<uint64_t>(id3v2_.Size()) : 0;

    uint8_t h[6];
    // Without the signature the call returns false, but the tags read above stay filled.
    if (!file.ReadExact(start, h, sizeof h) || std::memcmp(h, "MAC ", 4) != 0) return false;
    version_ = LE16(h + 4);
    bool headerRead = false;
    if (version_ < 3980) {
      uint8_t o[30];
      if (file.ReadExact(start + 6, o, sizeof o)) {
        headerRead = true;
        compressionMode_ = LE16(o);
        formatFlags_ = LE16(o + 2);
        channels_ = LE16(o + 4);
        // Offsets are relative to o, which starts 6 bytes into the header.
        sampleRate_ = static_cast<int32_t>(LE32(o + 6));
        const uint32_t totalFrames = LE32(o + 18);
        const uint32_t finalBlocks = LE32(o + 22);
        if (formatFlags_ & 0x01) bits_ = 8;
        else if (formatFlags_ & 0x08) bits_ = 24;
        else bits_ = 16;
        if (formatFlags_ & 0x20) {
          peakLevel_ = LE32(o + 26);
          // Peak as a percentage of half the full range 2^bits; 16 bits and a peak of 16384 give
          // 16384 / 65536 / 2 * 100 = 12.5.
          peakLevelRatio_ = peakLevel_ / std::ldexp(1.0, bits_) / 2 * 100;
        }
        int64_t blocksPerFrame = 9216;
        // Samples per frame depend on version and, for 3800 to 3899, on the compression mode.
        if (version_ >= 3950) blocksPerFrame = 294912;
        else if (version_ >= 3900 || (version_ >= 3800 && compressionMode_ == 4000))
          blocksPerFrame = 73728;
        // With 10 frames of 73728 and 1000 final blocks: 9 * 73728 + 1000 = 664552 samples. Zero
        // frames leave the total 0, which makes the file invalid below.
        if (totalFrames > 0)
          totalSamples_ = (static_cast<int64_t>(totalFrames) - 1) * blocksPerFrame + finalBlocks;
      }
    } else {
      uint8_t d[46];
      if (file.ReadExact(start + 6, d, sizeof d)) {
        // The two lengths sit 8 and 12 bytes into the header, counted from start.
        const uint32_t descriptorLength = LE32(d + 2);
        const uint32_t headerLength = LE32(d + 6);
        // A descriptor longer than the 52 bytes known is skipped; a shorter one cannot be.
        uint64_t pos = start + 52;
        if (descriptorLength > 52) pos += descriptorLength - 52;
        // Zero-filled so that a header shorter than 24 bytes leaves the fields it lacks at 0.
        uint8_t hd[24] = {};
        const size_t want = std::min<uint32_t>(headerLength, 24);
        if (file.ReadExact(pos, hd, want)) {
          headerRead = true;
          compressionMode_ = LE16(hd);
          formatFlags_ = LE16(hd + 2);
          const uint32_t blocksPerFrame = LE32(hd + 4);
          const uint32_t finalBlocks = LE32(hd + 8);
          const uint32_t totalFrames = LE32(hd + 12);
          bits_ = LE16(hd + 16);
          channels_ = LE16(hd + 18);
          sampleRate_ = static_cast<int32_t>(LE32(hd + 20));
          // The same formula as the old layout, but with the samples per frame taken from the
          // file.
          if (totalFrames > 0)
            totalSamples_ = static_cast<int64_t>(blocksPerFrame) * (totalFrames - 1) + finalBlocks;
        }
      }
    }
    if (headerRead) {
      // Only multiples of 1000 up to 6000 get a name; 2500 is shown as "2500".
      if (compressionMode_ % 1000 != 0 || compressionMode_ > 6000)
        compressionModeStr_ = std::to_string(compressionMode_);
      else
        compressionModeStr_ = kCompressionNames[compressionMode_ / 1000];
      if (sampleRate_ > 0) duration_ = static_cast<double>(totalSamples_) / sampleRate_;
      // All four values must be positive; any zero or negative one leaves the file invalid.
      valid_ = bits_ > 0 && sampleRate_ > 0 && totalSamples_ > 0 && channels_ > 0;
    }
    return valid_;
  } catch (...) {
    return false;
  }
}

// 1,000,000 stereo 16-bit samples make 4,000,000 + 44 bytes uncompressed; a 2,000,000-byte file
// then gives about 50.
double TMonkey::Ratio() const {
  if (!valid_) return 0.0;
  return static_cast<double>(fileSize_) /
         (static_cast<double>(totalSamples_) * (channels_ * bits_ / 8.0) + 44) * 100.0;
}

// Not gated on valid_: any zero field gives 0. 16 bits, 2 channels, 44100 Hz give 1411.2, rounded
// to 1411.
int TMonkey::BitRate() const {
  return static_cast<int>(std::lround(static_cast<double>(bits_) * channels_ * sampleRate_ / 1000.0));
}

}  // namespace qln
