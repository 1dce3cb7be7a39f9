// WMA and ASF: stream values and the text attributes of the header (read only).
#pragma once

#include <cstdint>
#include <string>

namespace qln {

class TWMAfile {
 public:
  TWMAfile() = default;

  void ResetData();
  // False only when the file cannot be read; a file that is not a plausible WMA file
  // gives true with Valid() false. Never throws.
  bool ReadFromFile(const std::string& path);

  bool Valid() const { return valid_; }
  int64_t FileSize() const { return fileSize_; }
  uint32_t ChannelModeID() const { return channels_; }
  uint32_t Channels() const { return channels_; }
  int32_t SampleRate() const { return sampleRate_; }
  double Duration() const { return duration_; }
  int32_t BitRate() const { return bitRate_; }
  std::string ChannelMode() const;

  // Texts as UTF-8.
  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& Album() const { return album_; }
  int32_t Track() const { return track_; }
  const std::string& Year() const { return year_; }
  const std::string& Genre() const { return genre_; }
  const std::string& Comment() const { return comment_; }

 private:
  bool valid_ = false;
  int64_t fileSize_ = 0;
  uint32_t channels_ = 0;
  int32_t sampleRate_ = 0;
  double duration_ = 0;
  int32_t bitRate_ = 0;
  std::string title_, artist_, album_, year_, genre_, comment_;
  int32_t track_ = 0;
};

}  // namespace qln
