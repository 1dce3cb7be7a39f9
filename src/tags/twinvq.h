// TwinVQ (VQF): header values and the text chunks.
#pragma once

#include <cstdint>
#include <string>

namespace qln {

class TTwinVQ {
 public:
  TTwinVQ() = default;

  void ResetData();
  // False only when fewer than 40 header bytes could be read; a file that is not TwinVQ
  // gives true with Valid() false.
  bool ReadFromFile(const std::string& path);

  bool Valid() const { return valid_; }
  uint8_t ChannelModeID() const { return channelModeID_; }
  std::string ChannelMode() const;
  uint16_t BitRate() const { return bitRate_; }  // kbit/s
  uint32_t SampleRate() const { return sampleRate_; }
  int64_t FileSize() const { return fileSize_; }
  double Duration() const { return duration_; }

  const std::string& Title() const { return title_; }
  const std::string& Comment() const { return comment_; }
  const std::string& Author() const { return author_; }
  const std::string& Artist() const { return author_; }
  const std::string& Copyright() const { return copyright_; }
  const std::string& OriginalFile() const { return originalFile_; }
  const std::string& Album() const { return album_; }

 private:
  bool valid_ = false;
  uint8_t channelModeID_ = 0;
  uint16_t bitRate_ = 0;
  uint32_t sampleRate_ = 0;
  int64_t fileSize_ = 0;
  double duration_ = 0;
  std::string title_, comment_, author_, copyright_, originalFile_, album_;
};

}  // namespace qln
