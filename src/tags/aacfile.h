// AAC in ADIF or ADTS framing, with the file's ID3v2, ID3v1 and APE tags.
#pragma once

#include <cstdint>
#include <string>

#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"

namespace qln {

class TAACfile {
 public:
  TAACfile() = default;

  void ResetData();
  // True unless one of the tag reads failed or the file could not be read. Never throws.
  bool ReadFromFile(const std::string& path);

  int64_t FileSize() const { return fileSize_; }
  uint8_t HeaderTypeID() const { return headerTypeID_; }      // 0 unknown, 1 ADIF, 2 ADTS
  uint8_t MPEGVersionID() const { return mpegVersionID_; }    // 0 unknown, 1 MPEG-2, 2 MPEG-4
  uint8_t ProfileID() const { return profileID_; }            // 0 unknown, 1 Main, 2 LC, 3 SSR, 4 LTP
  uint8_t Channels() const { return channels_; }
  int32_t SampleRate() const { return sampleRate_; }
  int32_t BitRate() const { return bitRate_; }                // bit/s
  uint8_t BitRateTypeID() const { return bitRateTypeID_; }    // 0 unknown, 1 CBR, 2 VBR
  int32_t TotalFrames() const { return totalFrames_; }

  std::string HeaderType() const;
  std::string MPEGVersion() const;
  std::string Profile() const;
  std::string BitRateType() const;  // "Unknown", "CBR", "VBR"
  double Duration() const;
  bool Valid() const;

  const TID3v1& ID3v1() const { return id3v1_; }
  const TID3v2& ID3v2() const { return id3v2_; }
  const TAPEtag& APEtag() const { return apeTag_; }
  TID3v1& ID3v1() { return id3v1_; }
  TID3v2& ID3v2() { return id3v2_; }
  TAPEtag& APEtag() { return apeTag_; }

 private:
  int64_t fileSize_ = 0;
  uint8_t headerTypeID_ = 0;
  uint8_t mpegVersionID_ = 0;
  uint8_t profileID_ = 0;
  uint8_t channels_ = 0;
  int32_t sampleRate_ = 0;
  int32_t bitRate_ = 0;
  uint8_t bitRateTypeID_ = 0;
  int32_t totalFrames_ = 0;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
  TAPEtag apeTag_;
};

}  // namespace qln
