/*
 * Reads, builds and writes the 128-byte ID3v1/ID3v1.1 tag that sits at the very end of a file.
 * Reading loads the file's last 128 bytes through ReadLast128, and Parse fills the fields only
 * when IsTag accepts those bytes. The setters clean UTF-8 text before storing it. BuildTag renders
 * the fields into 128 bytes in the tag code page. SaveToFile and RemoveFromFile locate an existing
 * tag the same way, then rewrite the file tail with ReplaceFileTail, handing it the old tag bytes
 * when there are any.
 */
#include "tags/id3v1.h"

#include <cstring>

#include "common/encoding.h"
#include "common/log.h"
#include "common/safefile.h"
#include "tags/tagbytes.h"
#include "tags/tagfile.h"

namespace qln {

// Indexed by the genre byte of the tag; Genre() turns any index outside the table into an empty
// name.
const std::array<const char*, GenreCount> GenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "JPop", "Synthpop"};

namespace {

constexpr size_t kTagSize = 128;

// Decodes a fixed-width slice of the tag: it trims trailing blanks, then converts the rest from
// the tag code page to UTF-8.
std::string Field(const unsigned char* p, size_t n) {
  // The whole width counts: a zero byte inside a field does not end it.
  std::string_view raw(reinterpret_cast<const char*>(p), n);
  return CodePageToUtf8(tagbytes::TrimRightView(raw), TagCodePage());
}

// Sanitising comes first so that Utf8Left counts whole valid characters. Trimming before the cut
// keeps blanks from using up the limit.
std::string CleanSetterText(std::string_view value, size_t maxChars) {
  std::string s = SanitizeUtf8(value);
  return Utf8Left(tagbytes::TrimRightView(s), maxChars);
}

// Reads the last 128 bytes; all zero when the file is shorter or the read fails.
void ReadLast128(const TReadFile& f, unsigned char* buf) {
  // The second clear also wipes a partly filled buffer after a failed read, so IsTag always
  // rejects it.
  std::memset(buf, 0, kTagSize);
  if (f.Size() < kTagSize || !f.ReadExact(f.Size() - kTagSize, buf, kTagSize))
    std::memset(buf, 0, kTagSize);
}

// "TAG" 128 bytes before the end, unless those bytes are the end of an APE tag
// (whose footer would then sit where year and comment are).
bool IsTag(const unsigned char* b) {
  // Offset 96 is 32 bytes before the end of the file, where an APE footer starts with "APETAGEX".
  return b[0] == 'T' && b[1] == 'A' && b[2] == 'G' && std::memcmp(b + 96, "APETAGEX", 8) != 0;
}

}  // namespace

void TID3v1::ResetData() {
  exists_ = false;
  versionID_ = 1;
  title_.clear();
  artist_.clear();
  album_.clear();
  year_.clear();
  comment_.clear();
  track_ = 0;
  genreID_ = NoGenre;
}

void TID3v1::Parse(const unsigned char* b) {
  if (!IsTag(b)) return;
  exists_ = true;
  // In ID3v1.1, a zero (or space) at byte 125 followed by a different byte marks byte 126 as a
  // track number. For example, bytes 0x00 0x07 give track 7 and a 28-byte comment; 0x41 0x07 gives
  // a 30-byte comment and no track.
  const bool v11 = (b[125] == 0 && b[126] != 0) || (b[125] == 32 && b[126] != 32);
  versionID_ = v11 ? 2 : 1;
  title_ = Field(b + 3, 30);
  artist_ = Field(b + 33, 30);
  album_ = Field(b + 63, 30);
  year_ = Field(b + 93, 4);
  comment_ = Field(b + 97, v11 ? 28 : 30);
  if (v11) track_ = b[126];
  // Stored raw; 255 (NoGenre) and other values of 148 and above name no genre.
  genreID_ = b[127];
}

bool TID3v1::ReadFromFile(const TReadFile& file) {
  ResetData();
  unsigned char buf[kTagSize];
  ReadLast128(file, buf);
  Parse(buf);
  // Always true, because a short or unreadable tail leaves zeros that IsTag rejects.
  return true;
}

bool TID3v1::ReadFromFile(const std::string& path) {
  ResetData();
  TReadFile f;
  // An unreadable file simply has no tag.
  if (!f.Open(path)) return true;
  return ReadFromFile(f);
}

std::string TID3v1::Genre() const {
  return genreID_ < GenreCount ? std::string(GenreNames[genreID_]) : std::string();
}

void TID3v1::SetTitle(std::string_view v) { title_ = CleanSetterText(v, 30); }
void TID3v1::SetArtist(std::string_view v) { artist_ = CleanSetterText(v, 30); }
void TID3v1::SetAlbum(std::string_view v) { album_ = CleanSetterText(v, 30); }
void TID3v1::SetYear(std::string_view v) { year_ = CleanSetterText(v, 4); }
void TID3v1::SetComment(std::string_view v) { comment_ = CleanSetterText(v, 30); }

std::string TID3v1::BuildTag() const {
  std::string tag(kTagSize, '\0');
  tag.replace(0, 3, "TAG");
  // Writes at most `width` bytes; a shorter text leaves the zero fill behind it, and the tag stays
  // 128 bytes long.
  auto put = [&](size_t at, const std::string& text, size_t width) {
    // Characters the code page cannot hold become "?".
    std::string bytes = Utf8ToCodePage(text, TagCodePage());
    tag.replace(at, std::min(bytes.size(), width), bytes.substr(0, width));
  };
  put(3, title_, 30);
  put(33, artist_, 30);
  put(63, album_, 30);
  put(93, year_, 4);
  put(97, comment_, 30);
  // With track 0 the tag keeps the ID3v1.0 layout, so the comment may use all 30 bytes. Otherwise
  // the zero and the track replace the comment's last two bytes.
  if (track_ != 0) {
    tag[125] = '\0';
    tag[126] = static_cast<char>(track_);
  }
  tag[127] = static_cast<char>(genreID_);
  return tag;
}

bool TID3v1::RemoveFromFile(const std::string& path) {
  std::string error;
  TReadFile f;
  if (!f.Open(path)) return true;  // nothing readable, nothing to remove
  unsigned char buf[kTagSize];
  ReadLast128(f, buf);
  // Without a recognised tag there is nothing to cut, which counts as success.
  if (!IsTag(buf)) return true;
  const uint64_t size = f.Size();
  f.Close();
  // The file is cut at size-128 with an empty new tail; the old tag bytes are passed along.
  if (!ClearReadOnly(path, &error) ||
      !ReplaceFileTail(path, size - kTagSize, {}, std::string_view(reinterpret_cast<char*>(buf), kTagSize),
                       &error)) {
    AddLog("ID3v1: " + error, LogError);
    return false;
  }
  return true;
}

bool TID3v1::SaveToFile(const std::string& path) {
  std::string error;
  TReadFile f;
  if (!f.Open(path)) {
    AddLog("ID3v1: cannot open " + path, LogError);
    return false;
  }
  unsigned char buf[kTagSize];
  ReadLast128(f, buf);
  const uint64_t size = f.Size();
  f.Close();
  // An existing tag is overwritten where it stands; otherwise the tag is appended.
  const bool had = IsTag(buf);
  // For example, a 5000-byte file with a tag is written from 4872 over the old tag; one without a
  // tag gets the new tag from 5000.
  const uint64_t at = had ? size - kTagSize : size;
  std::string_view old = had ? std::string_view(reinterpret_cast<char*>(buf), kTagSize)
                             : std::string_view();
  if (!ClearReadOnly(path, &error) || !ReplaceFileTail(path, at, BuildTag(), old, &error)) {
    AddLog("ID3v1: " + error, LogError);
    return false;
  }
  return true;
}

}  // namespace qln
