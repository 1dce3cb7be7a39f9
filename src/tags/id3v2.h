// ID3v2 tags at the start of a file: versions 2.2, 2.3 and 2.4 are read, 2.3 is written.
// Twelve text fields are edited; every other frame (pictures, user texts,
// described comments, private data, ...) is kept by a save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

class TReadFile;

class TID3v2 {
 public:
  TID3v2() { ResetData(); }

  void ResetData();
  // False only when the first 10 bytes cannot be read; a file without a tag gives true, !Exists().
  bool ReadFromFile(const std::string& path);
  // The same on a file that is already open.
  bool ReadFromFile(const TReadFile& file);
  // Writes the fields as an ID3v2.3 tag, in place when the old tag has room, else by rebuilding.
  bool SaveToFile(const std::string& path);
  // Removes the tag; false when the file has none.
  bool RemoveFromFile(const std::string& path);

  bool Exists() const { return exists_; }
  uint8_t VersionID() const { return versionID_; }
  // The whole tag in bytes (header and footer included); 0 when absent or larger than the file.
  int32_t Size() const { return size_; }

  // All texts are UTF-8.
  const std::string& Title() const { return fields_[kTitle]; }
  const std::string& Artist() const { return fields_[kArtist]; }
  const std::string& Album() const { return fields_[kAlbum]; }
  const std::string& Track() const { return fields_[kTrack]; }
  const std::string& Year() const { return fields_[kYear]; }
  const std::string& Genre() const { return fields_[kGenre]; }
  const std::string& Comment() const { return fields_[kComment]; }
  const std::string& Composer() const { return fields_[kComposer]; }
  const std::string& Encoder() const { return fields_[kEncoder]; }
  const std::string& Copyright() const { return fields_[kCopyright]; }
  const std::string& Language() const { return fields_[kLanguage]; }
  const std::string& Link() const { return fields_[kLink]; }

  // Setters strip blanks (codes 0..32) at both ends; the track is stored as given.
  void SetTitle(std::string_view v) { Set(kTitle, v); }
  void SetArtist(std::string_view v) { Set(kArtist, v); }
  void SetAlbum(std::string_view v) { Set(kAlbum, v); }
  void SetTrack(std::string_view v) { Set(kTrack, v); }
  void SetYear(std::string_view v) { Set(kYear, v); }
  void SetGenre(std::string_view v) { Set(kGenre, v); }
  void SetComment(std::string_view v) { Set(kComment, v); }
  void SetComposer(std::string_view v) { Set(kComposer, v); }
  void SetEncoder(std::string_view v) { Set(kEncoder, v); }
  void SetCopyright(std::string_view v) { Set(kCopyright, v); }
  void SetLanguage(std::string_view v) { Set(kLanguage, v); }
  void SetLink(std::string_view v) { Set(kLink, v); }

  // Field indices, in the order frames are written.
  enum : int {
    kTitle, kArtist, kAlbum, kTrack, kYear, kGenre, kComment, kComposer, kEncoder, kCopyright,
    kLanguage, kLink, kFieldCount
  };

 private:
  void Set(int field, std::string_view value);

  bool exists_ = false;
  uint8_t versionID_ = 0;
  int32_t size_ = 0;
  std::string fields_[kFieldCount];
};

}  // namespace qln
