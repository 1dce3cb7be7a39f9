// CD audio track files (".cda") with the disc texts of "cdplayer.ini".
#pragma once

#include <cstdint>
#include <string>

namespace qln {

class TCDAtrack {
 public:
  TCDAtrack() = default;

  void ResetData();
  // True when the file could be opened and its 44 bytes read. The disc texts come from
  // "cdplayer.ini" in the program folder; a missing file or section gives empty texts.
  bool ReadFromFile(const std::string& path);

  bool Valid() const { return valid_; }
  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& Album() const { return album_; }
  double Duration() const { return duration_; }
  int32_t Track() const { return track_; }
  const std::string& Genre() const { return genre_; }
  const std::string& Year() const { return year_; }
  // The disc's volume serial number (the section name in "cdplayer.ini").
  uint32_t VolumeSerial() const { return serial_; }

 private:
  bool valid_ = false;
  std::string title_, artist_, album_, genre_, year_;
  double duration_ = 0;
  int32_t track_ = 0;
  uint32_t serial_ = 0;
};

}  // namespace qln
