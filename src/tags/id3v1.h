// ID3v1 and ID3v1.1: the 128-byte tag at the end of a file, and the genre list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

class TReadFile;

// The 148 genre names of ID3v1, index 0 to 147.
inline constexpr size_t GenreCount = 148;
extern const std::array<const char*, GenreCount> GenreNames;

class TID3v1 {
 public:
  static constexpr uint8_t NoGenre = 255;

  TID3v1() { ResetData(); }

  void ResetData();
  // False only when the file cannot be read; a file without a tag gives true and !Exists().
  bool ReadFromFile(const std::string& path);
  // The same on a file that is already open (the stream classes read every tag through one open).
  bool ReadFromFile(const TReadFile& file);
  // Removes an existing tag; true also when there was none.
  bool RemoveFromFile(const std::string& path);
  // Writes the fields as the file's last 128 bytes, replacing an existing tag.
  bool SaveToFile(const std::string& path);

  bool Exists() const { return exists_; }
  uint8_t VersionID() const { return versionID_; }  // 1 = ID3v1.0, 2 = ID3v1.1
  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& Album() const { return album_; }
  const std::string& Year() const { return year_; }
  const std::string& Comment() const { return comment_; }
  uint8_t Track() const { return track_; }
  uint8_t GenreID() const { return genreID_; }
  // The genre name, empty for GenreID() 148 and above.
  std::string Genre() const;

  // Texts are UTF-8; trailing blanks (codes 0..32) go and the text is cut to
  // 30 characters (4 for the year) without splitting one.
  void SetTitle(std::string_view value);
  void SetArtist(std::string_view value);
  void SetAlbum(std::string_view value);
  void SetYear(std::string_view value);
  void SetComment(std::string_view value);
  void SetTrack(uint8_t value) { track_ = value; }
  void SetGenreID(uint8_t value) { genreID_ = value; }

  // The 128 bytes SaveToFile writes for the current fields.
  std::string BuildTag() const;

 private:
  void Parse(const unsigned char* tag);

  bool exists_ = false;
  uint8_t versionID_ = 1;
  std::string title_, artist_, album_, year_, comment_;
  uint8_t track_ = 0;
  uint8_t genreID_ = NoGenre;
};

}  // namespace qln
