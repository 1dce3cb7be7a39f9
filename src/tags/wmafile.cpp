/*
 * Reads the header object of an ASF (WMA) file to get its stream values and text attributes.
 * ReadHeader walks the header's child objects, reads whole only those of four known kinds, and
 * fills a TFileData. The text objects are parsed through TCursor, whose reads stop at the object's
 * end. TWMAfile::ReadFromFile then accepts the values only when they fall in plausible ranges and
 * copies them, trimmed, into its fields.
 */
#include "tags/wmafile.h"

#include <cstring>

#include "common/encoding.h"
#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

using TGuid = uint8_t[16];

// GUIDs in their file byte order.
constexpr TGuid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr TGuid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr TGuid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr TGuid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                               0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr TGuid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr TGuid kExtendedContent = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                    0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

bool IsGuid(const void* p, const TGuid& g) { return std::memcmp(p, g, 16) == 0; }

// Objects larger than this are not read whole (a text object never is).
constexpr uint64_t kMaxObject = 64ull * 1024 * 1024;

// A bounded cursor over one object's bytes.
struct TCursor {
  std::string_view data;
  size_t pos = 0;
  bool ok = true;
  // Once any read runs short, ok stays false and every later read returns zero or empty, so
  // callers can check ok once after a group of reads.
  bool Has(size_t n) const { return ok && data.size() - pos >= n; }
  uint16_t U16() {
    if (!Has(2)) { ok = false; return 0; }
    uint16_t v = LE16(data.data() + pos);
    pos += 2;
    return v;
  }
  // A UTF-16 string of n bytes: at most 250 characters are kept, the rest is skipped.
  std::string Text(size_t n) {
    if (!Has(n)) { ok = false; return {}; }
    // Example: n = 600 bytes is 300 UTF-16 units; 250 are decoded, and pos still moves forward by
    // all 600.
    size_t units = std::min<size_t>(n / 2, 250);
    // Never keep half of a surrogate pair.
    if (units == 250 && n / 2 > 250) {
      // Index 249 is the 250th unit; if it opens a pair, only 249 units are kept.
      uint16_t last = LE16(data.data() + pos + 2 * 249);
      if (last >= 0xD800 && last <= 0xDBFF) --units;
    }
    std::string s = Utf16ToUtf8(data.substr(pos, units * 2), false, false);
    pos += n;
    return s;
  }
  void Skip(size_t n) {
    if (!Has(n)) { ok = false; return; }
    pos += n;
  }
};

struct TFileData {
  uint32_t maxBitRate = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  std::string title, artist, album, track, year, genre, comment;
};

// After the object's 24-byte header come five 16-bit lengths and then those texts in order; only
// the first, second and fourth become title, artist and comment. A field is set whenever its
// stored length is non-zero, even if the text came out empty, and this replaces a value from an
// earlier object.
void ReadContentDescription(std::string_view obj, TFileData& d) {
  TCursor c{obj, 24};
  uint16_t len[5];
  for (auto& l : len) l = c.U16();
  std::string texts[5];
  for (int i = 0; i < 5 && c.ok; ++i)
    if (len[i]) texts[i] = c.Text(len[i]);
  if (!texts[0].empty() || len[0]) d.title = texts[0];
  if (!texts[1].empty() || len[1]) d.artist = texts[1];
  if (!texts[3].empty() || len[3]) d.comment = texts[3];
}

// Each entry is a name length, the name, a value type, a value length and the value. Only type 0
// values are decoded as text, and other types are skipped by their length. A later entry or object
// with the same name overwrites an earlier one.
void ReadExtendedContent(std::string_view obj, TFileData& d) {
  TCursor c{obj, 24};
  const uint16_t count = c.U16();
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    const std::string name = UpperAscii(Trim(c.Text(c.U16())));
    const uint16_t type = c.U16();
    const uint16_t length = c.U16();
    if (!c.ok) break;
    if (type != 0) {
      c.Skip(length);
      continue;
    }
    std::string value = c.Text(length);
    if (!c.ok) break;
    if (name == "WM/TITLE") d.title = value;
    else if (name == "WM/AUTHOR") d.artist = value;
    else if (name == "WM/ALBUMTITLE") d.album = value;
    else if (name == "WM/TRACK") d.track = value;
    else if (name == "WM/YEAR") d.year = value;
    else if (name == "WM/GENRE") d.genre = value;
    else if (name == "WM/DESCRIPTION") d.comment = value;
  }
}

void ReadHeader(const TReadFile& file, TFileData& d) {
  uint8_t h[30];
  if (!file.ReadExact(0, h, sizeof h) || !IsGuid(h, kHeader)) return;
  const uint32_t count = LE32(h + 24);
  uint64_t pos = 30;
  // Each object header is 24 bytes: an identifier and, at offset 16, a 64-bit size that includes
  // the header itself.
  for (uint32_t i = 0; i < count && pos + 24 <= file.Size(); ++i) {
    uint8_t oh[24];
    if (!file.ReadExact(pos, oh, sizeof oh)) break;
    const uint64_t size = LE64(oh + 16);
    if (size < 24) break;  // an object that does not move forward ends the scan
    const bool wanted = IsGuid(oh, kFileProperties) || IsGuid(oh, kStreamProperties) ||
                        IsGuid(oh, kContentDescription) || IsGuid(oh, kExtendedContent);
    // Objects larger than kMaxObject are not read, but the code below still steps over them.
    if (wanted && size <= kMaxObject) {
      const std::string obj = file.ReadString(pos, static_cast<size_t>(size));
      if (IsGuid(oh, kFileProperties)) {
        // The 32-bit value at offset 100 needs 104 bytes.
        if (obj.size() >= 104) d.maxBitRate = LE32(obj.data() + 100);
      } else if (IsGuid(oh, kStreamProperties)) {
        // Only audio streams describe the sound; a video stream's format is something else.
        if (obj.size() >= 90 && IsGuid(obj.data() + 24, kAudioMedia)) {
          d.channels = LE16(obj.data() + 80);
          d.sampleRate = LE32(obj.data() + 82);
          d.byteRate = LE32(obj.data() + 86);
        }
      } else if (IsGuid(oh, kContentDescription)) {
        ReadContentDescription(obj, d);
      } else {
        ReadExtendedContent(obj, d);
      }
    }
    // An object reaching past the end of the file is the last one (and never wraps around).
    if (size > file.Size() - pos) break;
    pos += size;
  }
}

}  // namespace

void TWMAfile::ResetData() { *this = TWMAfile(); }

std::string TWMAfile::ChannelMode() const {
  switch (channels_) {
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Unknown";
  }
}

bool TWMAfile::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    if (!file.Open(path)) return false;
    TFileData d;
    ReadHeader(file, d);
    // Example: a maximum bit rate of 128000, 2 channels, 44100 Hz and 16000 bytes per second pass.
    // A zero left by a missing object fails the test.
    const bool plausible = d.maxBitRate > 0 && d.maxBitRate < 320000 &&
                           (d.channels == 1 || d.channels == 2) && d.sampleRate >= 8000 &&
                           d.sampleRate <= 96000 && d.byteRate > 0 && d.byteRate < 40000;
    if (!plausible) return true;
    valid_ = true;
    fileSize_ = static_cast<int64_t>(file.Size());
    channels_ = d.channels;
    sampleRate_ = static_cast<int32_t>(d.sampleRate);
    // Example: a 4,000,000-byte file with a maximum bit rate of 128000 gives 250 seconds, and a
    // byte rate of 16000 gives a bit rate of 128.
    duration_ = static_cast<double>(fileSize_) * 8.0 / d.maxBitRate;
    bitRate_ = static_cast<int32_t>(d.byteRate * 8 / 1000);
    title_ = Trim(d.title);
    artist_ = Trim(d.artist);
    album_ = Trim(d.album);
    year_ = Trim(d.year);
    genre_ = Trim(d.genre);
    comment_ = Trim(d.comment);
    long long n = 0;
    // A track text that is not a whole number, or does not fit 32 bits, gives 0.
    track_ = ParseInteger(Trim(d.track), n) && n >= INT32_MIN && n <= INT32_MAX
                 ? static_cast<int32_t>(n) : 0;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qln
