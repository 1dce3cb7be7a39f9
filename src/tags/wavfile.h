// WAV: the canonical 44-byte header of a PCM RIFF WAVE file.
#pragma once

#include <cstdint>
#include <string>

namespace qln {

class TWAVfile {
 public:
  TWAVfile() = default;

  void ResetData();
  // True when 44 header bytes could be read (Valid() tells whether they make sense).
  bool ReadFromFile(const std::string& path);

  bool Valid() const { return valid_; }
  uint8_t Channels() const { return channels_; }
  uint32_t SampleRate() const { return sampleRate_; }
  uint8_t BitsPerSample() const { return bitsPerSample_; }
  // The RIFF size field + 8 (not the size on disk).
  int64_t FileSize() const { return fileSize_; }
  double Duration() const;

 private:
  bool valid_ = false;
  uint8_t channels_ = 0;
  uint32_t sampleRate_ = 0;
  uint8_t bitsPerSample_ = 0;
  int64_t fileSize_ = 0;
};

}  // namespace qln
