// MPEG audio streams (MPEG 1, 2 and 2.5; layers I, II and III): the first frame,
// a Xing or VBRI header, derived bit rate, length and an encoder guess. Reads the
// file's ID3v2, ID3v1 and (optionally) APE tag first, all through one open file.
#pragma once

#include <cstdint>
#include <string>

#include "tags/apetag.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"

namespace qln {

class TReadFile;

// The variable-bit-rate header of the first frame.
struct TVBRData {
  bool Found = false;
  std::string ID;        // "Xing" or "VBRI"
  int32_t Frames = 0;
  int32_t Bytes = 0;
  uint8_t Scale = 0;
  std::string VendorID;  // Xing only: the 8 characters at offset 120 ("LAME3.99")
};

// The first frame found and its decoded header.
struct TFrameData {
  bool Found = false;
  int32_t Position = 0;  // offset of the header within the buffer it was found in
  uint16_t Size = 0;     // frame length in bytes
  bool Xing = false;     // the six bytes after the header are all zero
  uint8_t Data[4] = {};
  uint8_t VersionID = 1;  // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
  uint8_t LayerID = 0;    // 1 Layer III, 2 Layer II, 3 Layer I
  bool ProtectionBit = false;
  uint16_t BitRateID = 0;
  uint16_t SampleRateID = 3;
  bool PaddingBit = false, PrivateBit = false;
  uint8_t ModeID = 4;  // 0 Stereo, 1 Joint Stereo, 2 Dual Channel, 3 Mono, 4 unknown
  uint8_t ModeExtensionID = 4;
  bool CopyrightBit = false, OriginalBit = false;
  uint8_t EmphasisID = 2;
};

class TMPEGaudio {
 public:
  // The player's copy owns no APE tag: pass false.
  explicit TMPEGaudio(bool withApeTag = true) : withApeTag_(withApeTag) { ResetData(); }

  void ResetData();
  bool ReadFromFile(const std::string& path);

  uint32_t FileSize() const { return fileSize_; }
  const std::string& VendorID() const { return vendorID_; }
  const TVBRData& VBR() const { return vbr_; }
  const TFrameData& Frame() const { return frame_; }
  const TID3v1& ID3v1() const { return id3v1_; }
  const TID3v2& ID3v2() const { return id3v2_; }
  const TAPEtag& APEtag() const { return apeTag_; }

  std::string Version() const;      // "MPEG 1", ...
  std::string Layer() const;        // "Layer III", ...
  std::string ChannelMode() const;  // "Joint Stereo", ...
  std::string Emphasis() const;
  uint16_t SampleRate() const;  // Hz
  uint16_t BitRate() const;     // kbit/s
  uint32_t Frames() const;
  double Duration() const;  // seconds
  uint8_t EncoderID() const;  // 0 Unknown, 1 Xing, 2 FhG, 3 LAME, 4 Blade, 5 GoGo, 6 Shine, 7 QDesign
  std::string Encoder() const;
  bool Valid() const;

 private:
  bool withApeTag_;
  uint32_t fileSize_ = 0;
  std::string vendorID_;
  TVBRData vbr_;
  TFrameData frame_;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
  TAPEtag apeTag_;
};

}  // namespace qln
