/*
 * Reads a FLAC stream's properties and its Vorbis comments, and skips an ID3v2 tag in front of the
 * stream. The ID3v1 tag is read as well. The properties come from the STREAMINFO block right after
 * "fLaC". The block chain is then walked to the first comment block. Duration, Ratio and BitRate
 * are computed from the stored numbers.
 */
#include "tags/flacfile.h"

#include <cmath>
#include <cstring>

#include "common/encoding.h"
#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

void TFLACfile::ResetData() {
  channels_ = bitsPerSample_ = 0;
  sampleRate_ = 0;
  fileSize_ = samples_ = id3v2Size_ = 0;
  comments_.Clear();
  fields_ = TVorbisFields();
  id3v1_.ResetData();
  id3v2_.ResetData();
}

bool TFLACfile::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    if (!file.Open(path)) return false;
    fileSize_ = static_cast<int64_t>(file.Size());
    // A stream with an ID3v2 tag in front starts after the tag.
    const uint64_t start = LeadingID3v2Size(file);
    id3v2Size_ = static_cast<int64_t>(start);
    if (start > 0) id3v2_.ReadFromFile(file);
    id3v1_.ReadFromFile(file);
    uint8_t b[42] = {};
    const size_t got = file.ReadAt(start, b, sizeof b);
    if (got < 4 || std::memcmp(b, "fLaC", 4) != 0) return false;
    // The 42 bytes are the magic, a 4-byte block header and 34 STREAMINFO bytes. They are parsed
    // only when the first block is type 0 and at least 34 bytes long.
    if (got == sizeof b && (b[4] & 0x7F) == 0 && BE24(b + 5) >= 34) {
      sampleRate_ = static_cast<int32_t>((b[18] << 12) | (b[19] << 4) | (b[20] >> 4));
      channels_ = static_cast<uint8_t>(((b[20] >> 1) & 7) + 1);
      bitsPerSample_ = static_cast<uint8_t>((((b[20] & 1) << 4) | (b[21] >> 4)) + 1);
      // The sample count is 36 bits: the low nibble of b[21] on top of the next 32 bits.
      samples_ = (static_cast<int64_t>(b[21] & 0x0F) << 32) | BE32(b + 22);
    }
    // The block chain; a chain without a last-block flag ends at the end of the file.
    uint64_t pos = start + 4;
    while (pos + 4 <= file.Size()) {
      uint8_t h[4];
      if (!file.ReadExact(pos, h, 4)) break;
      const uint32_t length = BE24(h + 1);
      if ((h[0] & 0x7F) == 4) {
        std::string body(length, '\0');
        if (!file.ReadExact(pos + 4, body.data(), length)) return false;
        const bool whole = comments_.ReadFromBody(body);
        fields_ = comments_.ShownFields();
        // Fields decoded from a partly read body are kept even though the read reports false.
        if (!whole) return false;
        break;
      }
      if (h[0] & 0x80) break;
      // A length that points past the file end ends the loop through its own condition.
      pos += 4 + static_cast<uint64_t>(length);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TFLACfile::Valid() const {
  return channels_ > 0 && sampleRate_ > 0 && bitsPerSample_ > 0 && samples_ > 0;
}

double TFLACfile::Duration() const {
  return Valid() ? static_cast<double>(samples_) / sampleRate_ : 0.0;
}

double TFLACfile::Ratio() const {
  if (!Valid()) return 0.0;
  // This is the file size as a percentage of raw PCM. Example: 441000 stereo 16-bit samples are
  // 1,764,000 bytes, so a file of 882,000 bytes gives 50.
  return static_cast<double>(fileSize_) /
         (static_cast<double>(samples_) * (bitsPerSample_ * channels_ / 8.0)) * 100.0;
}

int TFLACfile::BitRate() const {
  // This is the raw PCM rate in kbit/s, not the file's. Example: 2*44100*16/1000 rounds to 1411.
  return static_cast<int>(std::lround(channels_ * static_cast<double>(sampleRate_) * bitsPerSample_ / 1000.0));
}

std::string TFLACfile::Vendor() const { return SanitizeUtf8(Trim(comments_.Vendor())); }

}  // namespace qln
