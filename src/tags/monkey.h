// Monkey's Audio (APE): stream header and the file's ID3v2, ID3v1 and APE tags. The APE
// tag object also serves Musepack files, whose header this class does not accept.
#pragma once

#include <cstdint>
#include <string>

#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"

namespace qln {

class TMonkey {
 public:
  TMonkey() = default;

  void ResetData();
  // Reads the three tags, then the header; returns Valid() (false for Musepack files,
  // whose tags are read all the same). Never throws.
  bool ReadFromFile(const std::string& path);

  bool Valid() const { return valid_; }
  int32_t Version() const { return version_; }  // 3990 = 3.99
  int32_t Channels() const { return channels_; }
  int32_t SampleRate() const { return sampleRate_; }
  int32_t Bits() const { return bits_; }
  uint32_t PeakLevel() const { return peakLevel_; }
  double PeakLevelRatio() const { return peakLevelRatio_; }
  int64_t TotalSamples() const { return totalSamples_; }
  double Duration() const { return duration_; }
  int32_t CompressionMode() const { return compressionMode_; }
  const std::string& CompressionModeStr() const { return compressionModeStr_; }
  uint16_t FormatFlags() const { return formatFlags_; }
  int64_t FileSize() const { return fileSize_; }
  // File size against the uncompressed size (with a 44-byte WAV header), in percent.
  double Ratio() const;
  // Bits x channels x sample rate in kbit/s, rounded.
  int BitRate() const;

  const TID3v1& ID3v1() const { return id3v1_; }
  const TID3v2& ID3v2() const { return id3v2_; }
  const TAPEtag& APEtag() const { return apeTag_; }
  TID3v1& ID3v1() { return id3v1_; }
  TID3v2& ID3v2() { return id3v2_; }
  TAPEtag& APEtag() { return apeTag_; }

 private:
  bool valid_ = false;
  int32_t version_ = 0;
  int32_t channels_ = 0;
  int32_t sampleRate_ = 0;
  int32_t bits_ = 0;
  uint32_t peakLevel_ = 0;
  double peakLevelRatio_ = 0;
  int64_t totalSamples_ = 0;
  double duration_ = 0;
  int32_t compressionMode_ = 0;
  std::string compressionModeStr_;
  uint16_t formatFlags_ = 0;
  int64_t fileSize_ = 0;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
  TAPEtag apeTag_;
};

}  // namespace qln
