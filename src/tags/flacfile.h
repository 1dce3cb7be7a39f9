// FLAC: STREAMINFO values and the Vorbis comment block (read only).
#pragma once

#include <cstdint>
#include <string>

#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/vorbiscomment.h"

namespace qln {

class TFLACfile {
 public:
  TFLACfile() = default;

  void ResetData();
  // True when the stream (after an ID3v2 tag, if there is one) starts with "fLaC" and its
  // metadata could be read. A damaged comment block makes it false; the stream values
  // read before stay. Never throws.
  bool ReadFromFile(const std::string& path);

  uint8_t Channels() const { return channels_; }
  int32_t SampleRate() const { return sampleRate_; }
  uint8_t BitsPerSample() const { return bitsPerSample_; }
  int64_t FileSize() const { return fileSize_; }
  // Total samples per channel (all 36 bits of the stream's count).
  int64_t Samples() const { return samples_; }
  // Size of an ID3v2 tag in front of the stream, 0 when none.
  int64_t ID3v2Size() const { return id3v2Size_; }

  bool Valid() const;
  double Duration() const;
  // File size against the uncompressed size, in percent.
  double Ratio() const;
  // Channels x sample rate x bits per sample in kbit/s, rounded.
  int BitRate() const;

  const TVorbisComment& VorbisComment() const { return comments_; }
  // True when the file has a comment block with at least one comment.
  bool Exists() const { return comments_.Count() > 0; }
  // The comment fields, as valid UTF-8 (see TVorbisComment::ShownFields).
  const std::string& Title() const { return fields_.title; }
  const std::string& Artist() const { return fields_.artist; }
  const std::string& Album() const { return fields_.album; }
  uint16_t Track() const { return fields_.track; }
  const std::string& TrackString() const { return fields_.trackText; }
  const std::string& Date() const { return fields_.date; }
  const std::string& Year() const { return fields_.date; }
  const std::string& Genre() const { return fields_.genre; }
  const std::string& Comment() const { return fields_.comment; }
  std::string Composer() const { return comments_.Field("COMPOSER"); }
  std::string Copyright() const { return comments_.Field("COPYRIGHT"); }
  std::string Encoder() const { return comments_.Field("ENCODER"); }
  std::string Performer() const { return comments_.Field("PERFORMER"); }
  std::string Description() const { return comments_.Field("DESCRIPTION"); }
  std::string Vendor() const;

  // ID3 tags of the file: an ID3v2 tag in front of the stream, an ID3v1 tag at its end.
  const TID3v1& ID3v1() const { return id3v1_; }
  const TID3v2& ID3v2() const { return id3v2_; }

 private:
  uint8_t channels_ = 0;
  int32_t sampleRate_ = 0;
  uint8_t bitsPerSample_ = 0;
  int64_t fileSize_ = 0;
  int64_t samples_ = 0;
  int64_t id3v2Size_ = 0;
  TVorbisComment comments_;
  TVorbisFields fields_;
  TID3v1 id3v1_;
  TID3v2 id3v2_;
};

}  // namespace qln
