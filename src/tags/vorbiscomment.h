// A Vorbis comment block: the vendor text and a list of NAME=value comments, as
// kept in Ogg Vorbis comment packets and FLAC VORBIS_COMMENT blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// The fields a Vorbis comment shows as a tag.
struct TVorbisFields {
  std::string title, artist, album, trackText, date, genre, comment;
  uint16_t track = 0;               // the number before a "/" of TRACKNUMBER, 0 when none
  bool artistFromPerformer = false;  // ARTIST was empty and PERFORMER stood in
  bool commentFromDescription = false;
};

class TVorbisComment {
 public:
  TVorbisComment() = default;

  void Clear();

  // Reads a comment block body (vendor length, vendor, count, comments; all lengths
  // little-endian). Every length is checked against the bytes left, so a damaged block
  // keeps the comments read before the damage. `end` receives the offset just after the
  // last comment read. True when the whole block was read.
  bool ReadFromBody(std::string_view body, size_t* end = nullptr);
  // The body in the same layout (no packet type, no framing byte).
  std::string BuildBody() const;

  // Each comment exactly as stored ("NAME=value", UTF-8 bytes not decoded).
  const std::vector<std::string>& Items() const { return items_; }
  const std::vector<uint32_t>& ItemSizes() const { return itemSizes_; }
  uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
  const std::string& Vendor() const { return vendor_; }
  uint32_t VendorLength() const { return static_cast<uint32_t>(vendor_.size()); }
  // True when the last read stopped at a length that did not fit.
  bool Damaged() const { return damaged_; }

  void SetVendor(std::string vendor) { vendor_ = std::move(vendor); }
  void SetItems(std::vector<std::string> items);

  // The value of the last comment with that name (names compare without regard to
  // ASCII case), stripped of leading and trailing characters of codes 0..32, as valid
  // UTF-8. Empty when there is none.
  std::string Field(std::string_view name) const;
  // TITLE, ARTIST (PERFORMER when ARTIST is empty), ALBUM, TRACKNUMBER, DATE, GENRE and
  // COMMENT (DESCRIPTION when COMMENT is empty).
  TVorbisFields ShownFields() const;
  // The number of a track text: the whole number before the first "/", 0 when there is
  // none or it does not fit 16 bits.
  static uint16_t TrackNumber(std::string_view text);

  // Every value of that name, in order, as stored.
  std::vector<std::string> Values(std::string_view name) const;

  // The name part of a comment (before the first "="), upper-cased; empty when the
  // comment has no "=".
  static std::string NameOf(std::string_view item);
  // The value part (after the first "="), raw.
  static std::string_view ValueOf(std::string_view item);

 private:
  std::string vendor_;
  std::vector<std::string> items_;
  std::vector<uint32_t> itemSizes_;
  bool damaged_ = false;
};

}  // namespace qln
