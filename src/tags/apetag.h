// APE tags (versions 1.0 and 2.0) at the end of a file, before an optional ID3v1 tag.
// Eight items are edited; a save keeps every other item (ReplayGain, cover art, ...)
// and writes version 2.0 with UTF-8 values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

class TReadFile;

class TAPEtag {
 public:
  TAPEtag() { ResetData(); }

  void ResetData();
  // False only when the footer cannot be read (a file shorter than 32 bytes or unreadable);
  // a file without a tag gives true and !Exists().
  bool ReadFromFile(const std::string& path);
  bool ReadFromFile(const TReadFile& file);
  // Removes the APE tag (an ID3v1 tag after it stays); true also when there is none.
  bool RemoveFromFile(const std::string& path);
  // Writes the fields, replacing an existing APE tag and keeping its other items.
  bool SaveToFile(const std::string& path);

  bool Exists() const { return exists_; }
  int32_t Version() const { return version_; }  // 1000 or 2000
  int32_t Size() const { return size_; }        // items plus footer, without a header

  const std::string& Title() const { return fields_[kTitle]; }
  const std::string& Artist() const { return fields_[kArtist]; }
  const std::string& Album() const { return fields_[kAlbum]; }
  uint8_t Track() const { return track_; }
  const std::string& Year() const { return fields_[kYear]; }
  const std::string& Genre() const { return fields_[kGenre]; }
  const std::string& Comment() const { return fields_[kComment]; }
  const std::string& Copyright() const { return fields_[kCopyright]; }

  // Setters strip blanks (codes 0..32) at both ends.
  void SetTitle(std::string_view v) { Set(kTitle, v); }
  void SetArtist(std::string_view v) { Set(kArtist, v); }
  void SetAlbum(std::string_view v) { Set(kAlbum, v); }
  void SetTrack(uint8_t v) { track_ = v; }
  void SetYear(std::string_view v) { Set(kYear, v); }
  void SetGenre(std::string_view v) { Set(kGenre, v); }
  void SetComment(std::string_view v) { Set(kComment, v); }
  void SetCopyright(std::string_view v) { Set(kCopyright, v); }

  // Item order of writing; kTrack has no text field (Track() is a number).
  enum : int { kTitle, kArtist, kAlbum, kTrack, kYear, kGenre, kComment, kCopyright, kFieldCount };

 private:
  void Set(int field, std::string_view value);

  bool exists_ = false;
  int32_t version_ = 0;
  int32_t size_ = 0;
  uint8_t track_ = 0;
  std::string fields_[kFieldCount];
};

}  // namespace qln
