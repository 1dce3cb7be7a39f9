/*
 * Reads the fixed 44-byte header of a RIFF WAVE file and derives the playing time from the RIFF
 * size, counting everything after those 44 bytes as sound data.
 */
#include "tags/wavfile.h"

#include <cstring>

#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

void TWAVfile::ResetData() { *this = TWAVfile(); }

bool TWAVfile::ReadFromFile(const std::string& path) {
  ResetData();
  TReadFile file;
  uint8_t h[44];
  if (!file.Open(path) || !file.ReadExact(0, h, sizeof h)) return false;
  const uint16_t channels = LE16(h + 22);
  if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
      std::memcmp(h + 12, "fmt ", 4) == 0 && (channels == 1 || channels == 2)) {
    valid_ = true;
    channels_ = static_cast<uint8_t>(channels);
    sampleRate_ = LE32(h + 24);
    bitsPerSample_ = static_cast<uint8_t>(LE16(h + 34));
    fileSize_ = static_cast<int64_t>(LE32(h + 4)) + 8;
  }
  return true;
}

double TWAVfile::Duration() const {
  if (!valid_ || sampleRate_ == 0 || bitsPerSample_ == 0 || channels_ == 0) return 0.0;
  // Example: a RIFF size of 176436 gives 176444, and minus 44 leaves 176400 bytes; times 8,
  // divided by 44100, 16 and 2, that is 1 second.
  return static_cast<double>(fileSize_ - 44) * 8.0 / sampleRate_ / bitsPerSample_ / channels_;
}

}  // namespace qln
