// Ogg Vorbis: stream properties and the Vorbis comment (the file tag of OGG files).
#pragma once

#include <cstdint>
#include <string>

#include "tags/vorbiscomment.h"

namespace qln {

class TOggVorbis {
 public:
  TOggVorbis() = default;

  void ResetData();
  // True when the file is an Ogg Vorbis stream whose first page holds the
  // identification header. Never throws.
  bool ReadFromFile(const std::string& path);
  // Writes Title, Artist, Album, Track, Date, Genre and Comment into the comment packet.
  // Every other comment stays where it is. False, with a log line saying why, when the
  // file cannot be rewritten; the file is then unchanged.
  bool SaveTag(const std::string& path);
  // Empties the seven fields (and drops PERFORMER and DESCRIPTION) and saves.
  bool ClearTag(const std::string& path);

  int64_t FileSize() const { return fileSize_; }
  uint8_t ChannelModeID() const { return channels_; }
  uint8_t Channels() const { return channels_; }
  int32_t SampleRate() const { return sampleRate_; }
  uint16_t BitRateNominal() const { return bitRateNominal_; }
  // Granule position of the stream's last page (all 64 bits).
  int64_t Samples() const { return samples_; }
  int64_t ID3v2Size() const { return id3v2Size_; }

  const std::string& Title() const { return title_; }
  const std::string& Artist() const { return artist_; }
  const std::string& Album() const { return album_; }
  uint16_t Track() const { return track_; }
  const std::string& Date() const { return date_; }
  const std::string& Year() const { return date_; }
  const std::string& Genre() const { return genre_; }
  const std::string& Comment() const { return comment_; }
  const std::string& Vendor() const { return vendor_; }

  void SetTitle(std::string v) { title_ = std::move(v); }
  void SetArtist(std::string v) { artist_ = std::move(v); }
  void SetAlbum(std::string v) { album_ = std::move(v); }
  void SetTrack(uint16_t v) { track_ = v; }
  void SetDate(std::string v) { date_ = std::move(v); }
  void SetYear(std::string v) { date_ = std::move(v); }
  void SetGenre(std::string v) { genre_ = std::move(v); }
  void SetComment(std::string v) { comment_ = std::move(v); }

  // Every comment of the file as read, for fields beyond the seven above.
  const TVorbisComment& VorbisComment() const { return comments_; }
  // True when the file has a comment packet with at least one comment.
  bool Exists() const { return comments_.Count() > 0; }

  std::string ChannelMode() const;
  double Duration() const;
  uint16_t BitRate() const;
  bool ID3v2() const { return id3v2Size_ > 0; }
  bool Valid() const;

 private:
  bool SaveComments(const std::string& path, bool clearing);

  int64_t fileSize_ = 0;
  uint8_t channels_ = 0;
  int32_t sampleRate_ = 0;
  uint16_t bitRateNominal_ = 0;
  int64_t samples_ = 0;
  int64_t id3v2Size_ = 0;
  std::string title_, artist_, album_, date_, genre_, comment_, vendor_;
  uint16_t track_ = 0;
  TVorbisComment comments_;
};

}  // namespace qln
