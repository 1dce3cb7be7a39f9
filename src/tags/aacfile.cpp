/*
 * Reads an AAC file's framing and stream properties along with its ID3v2, ID3v1 and APE tags.
 * ReadFromFile resets everything, reads the three tags, then looks at the four bytes after any
 * leading ID3v2 tag to choose ADIF or ADTS. It pulls the header fields through TBitReader at
 * absolute bit positions. The name getters, Duration and Valid only interpret the stored fields,
 * so they mean something only after a read.
 */
#include "tags/aacfile.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

// Indexed by a 4-bit field; indexes 12 to 15 give 0, which makes Valid false.
const int32_t kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                  16000, 12000, 11025, 8000, 0, 0, 0, 0};

// Big-endian bits at absolute bit positions, read through a window of the file. Bytes past
// the end read as zero.
class TBitReader {
 public:
  explicit TBitReader(const TReadFile& file) : file_(file) {}

  // `count` (at most 25) bits starting at bit `pos`.
  uint32_t Bits(uint64_t pos, int count) {
    const uint64_t byte = pos / 8;
    if (byte < start_ || byte + 4 > start_ + buffer_.size()) Fill(byte);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer_.data()) + (byte - start_);
    const uint32_t v = BE32(p);
    // Takes 32 bits from the byte holding pos, shifts the bits before pos out, and keeps the top
    // `count` bits. This is why `count` is at most 25, since 25 plus a shift of 7 fills 32.
    // Example: pos 13 and count 3 read byte 1, shift left by 5 and right by 29.
    return (v << (pos % 8)) >> (32 - count);
  }

 private:
  void Fill(uint64_t byte) {
    buffer_.assign(kWindow, '\0');
    const size_t got = file_.ReadAt(byte, buffer_.data(), kWindow);
    // At least 4 bytes are kept, so a read near or past the end yields zero bits rather than
    // reading outside the buffer.
    buffer_.resize(std::max<size_t>(got, 4), '\0');
    start_ = byte;
  }

  static constexpr size_t kWindow = 64 * 1024;
  const TReadFile& file_;
  std::string buffer_;
  uint64_t start_ = 0;
};

}  // namespace

void TAACfile::ResetData() {
  fileSize_ = 0;
  headerTypeID_ = mpegVersionID_ = profileID_ = channels_ = bitRateTypeID_ = 0;
  sampleRate_ = bitRate_ = totalFrames_ = 0;
  id3v1_.ResetData();
  id3v2_.ResetData();
  apeTag_.ResetData();
}

bool TAACfile::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    if (!file.Open(path)) return false;
    if (!id3v2_.ReadFromFile(file) || !id3v1_.ReadFromFile(file) || !apeTag_.ReadFromFile(file))
      return false;
    fileSize_ = static_cast<int64_t>(file.Size());
    const uint64_t tagEnd = id3v2_.Exists() ? static_cast<uint64_t>(id3v2_.Size()) : 0;

    uint8_t head[4] = {};
    // The result is ignored; `head` starts zeroed, so a file too short for it stays at header type
    // 0.
    file.ReadAt(tagEnd, head, sizeof head);
    if (std::memcmp(head, "ADIF", 4) == 0) headerTypeID_ = 1;
    else if (head[0] == 0xFF) headerTypeID_ = 2;

    TBitReader bits(file);
    if (headerTypeID_ == 1) {
      const uint64_t b = tagEnd * 8;
      // When bit 32 after the "ADIF" magic is set, 72 more bits come before the bit-rate flag, so
      // p is 107 instead of 35.
      uint64_t p = bits.Bits(b + 32, 1) ? b + 107 : b + 35;
      bitRateTypeID_ = bits.Bits(p, 1) ? 2 : 1;
      bitRate_ = static_cast<int32_t>(bits.Bits(p + 1, 23));
      // The fields after the bit rate start 52 bits on for CBR and 32 bits on for VBR.
      p += bitRateTypeID_ == 1 ? 52 : 32;
      mpegVersionID_ = 2;
      profileID_ = static_cast<uint8_t>(bits.Bits(p, 2) + 1);
      sampleRate_ = kSampleRates[bits.Bits(p + 2, 4)];
      // The channel count is the sum of four element counts.
      channels_ = static_cast<uint8_t>(bits.Bits(p + 6, 4) + bits.Bits(p + 10, 4) +
                                       bits.Bits(p + 14, 4) + bits.Bits(p + 18, 2));
    } else if (headerTypeID_ == 2) {
      // Walk the frames: a constant-rate stream needs one, a variable-rate one is walked to
      // its end. Only frames with a sync word count; a frame too short for its own header
      // (damaged data) ends the walk.
      uint64_t a = 0;
      int64_t count = 0;
      while (tagEnd + a < file.Size()) {
        const uint64_t p = (tagEnd + a) * 8;
        // Any position without the 12-bit sync ends the walk.
        if (bits.Bits(p, 12) != 0xFFF) break;
        mpegVersionID_ = bits.Bits(p + 12, 1) ? 1 : 2;
        profileID_ = static_cast<uint8_t>(bits.Bits(p + 16, 2) + 1);
        sampleRate_ = kSampleRates[bits.Bits(p + 18, 4)];
        channels_ = static_cast<uint8_t>(bits.Bits(p + 23, 3));
        // The frame length follows the fixed header's 30 bits in both versions.
        const uint32_t length = bits.Bits(p + 30, 13);
        // A field of all ones (0x7FF) marks the stream as VBR. Otherwise it is CBR, and the loop
        // stops after this one frame.
        bitRateTypeID_ = bits.Bits(p + 43, 11) == 0x7FF ? 2 : 1;
        if (length < 7) break;
        ++count;
        a += length;
        if (bitRateTypeID_ == 1) break;
      }
      totalFrames_ = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
      // Average frame bytes times 8, divided by 1024 samples per frame, times the sample rate.
      // Example: 3720 bytes in 10 frames at 44100 Hz gives 372*8/1024*44100, which rounds to
      // 128166 bit/s.
      if (count > 0)
        bitRate_ = static_cast<int32_t>(
            std::lround(sampleRate_ * (static_cast<double>(a) * 8 / 1024 / count)));
    }
    return true;
  } catch (...) {
    // Fields set before the exception keep their values.
    return false;
  }
}

std::string TAACfile::HeaderType() const {
  static const char* const names[] = {"Unknown", "ADIF", "ADTS"};
  return headerTypeID_ < 3 ? names[headerTypeID_] : names[0];
}

std::string TAACfile::MPEGVersion() const {
  static const char* const names[] = {"Unknown", "MPEG-2", "MPEG-4"};
  return mpegVersionID_ < 3 ? names[mpegVersionID_] : names[0];
}

std::string TAACfile::Profile() const {
  static const char* const names[] = {"Unknown", "AAC Main", "AAC LC", "AAC SSR", "AAC LTP"};
  return profileID_ < 5 ? names[profileID_] : names[0];
}

std::string TAACfile::BitRateType() const {
  static const char* const names[] = {"Unknown", "CBR", "VBR"};
  return bitRateTypeID_ < 3 ? names[bitRateTypeID_] : names[0];
}

double TAACfile::Duration() const {
  if (bitRate_ == 0) return 0.0;
  const int64_t tag = id3v2_.Exists() ? id3v2_.Size() : 0;
  // The length counts everything after the ID3v2 tag, trailing tags included. Example: 1,000,000
  // bytes at 128000 bit/s gives 62.5 s.
  return static_cast<double>(fileSize_ - tag) * 8 / bitRate_;
}

bool TAACfile::Valid() const {
  return headerTypeID_ != 0 && channels_ > 0 && sampleRate_ > 0 && bitRate_ > 0;
}

}  // namespace qln
