/*
 * Finds the first MPEG audio frame of a file and derives the stream's properties from it.
 * ReadFromFile reads the tags through one open file, loads a fixed window after the ID3v2 tag, and
 * FindFrame looks there for a frame header that is confirmed by a second header right after it,
 * decoding it and any Xing or VBRI header. FindVendor then searches backwards for a LAME or GOGO
 * mark, first in that window and, when that finds nothing, near the end of the file. The accessors
 * compute bit rate, frame count, duration and an encoder guess from frame_, vbr_, vendorID_ and
 * the tag sizes on every call.
 */
#include "tags/mpegaudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/encoding.h"
#include "common/safefile.h"
#include "tags/tagbytes.h"

namespace qln {

namespace {

using namespace tagbytes;

constexpr size_t kBufferSize = 3458;
// Stopping at half the buffer leaves at least 1729 bytes after any candidate, so the Xing and VBRI
// fields, read up to 128 bytes past an offset of at most 36, stay inside the buffer.
constexpr size_t kSearchEnd = kBufferSize - 1729;  // last position the frame search tries

// kbit/s by [MPEG 1 or not][layer id][bit-rate index]; MPEG 2.5 uses the MPEG 2 rows.
const uint16_t kBitRates[2][4][16] = {
    {// MPEG 2 and 2.5
     {0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},     // Layer III
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},     // Layer II
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},  // Layer I
    {// MPEG 1
     {0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}}};

// Indexed by [VersionID][SampleRateID]; the reserved version row and sample-rate index 3 give 0.
const uint16_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

const char* const kVersionNames[4] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
const char* const kLayerNames[4] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
const char* const kModeNames[5] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
const char* const kEmphasisNames[4] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};
const char* const kEncoderNames[8] = {"Unknown", "Xing", "FhG",   "LAME",
                                      "Blade",   "GoGo", "Shine", "QDesign"};

// Accepts 11 sync bits (0xFF and b[1] of at least 0xE0), a version other than reserved 1, a
// nonzero layer, a bit-rate index from 1 to 14, a sample-rate index other than 3 and an emphasis
// other than 2. Four bytes are read from b.
bool IsHeader(const unsigned char* b) {
  return b[0] == 0xFF && b[1] > 0xDF && ((b[1] >> 3) & 3) != 1 && (b[1] & 6) != 0 && b[2] < 0xF0 &&
         b[2] > 0x0F && ((b[2] >> 2) & 3) != 3 && (b[3] & 3) != 2;
}

void Decode(const unsigned char* b, TFrameData& f) {
  std::memcpy(f.Data, b, 4);
  f.VersionID = (b[1] >> 3) & 3;
  f.LayerID = (b[1] >> 1) & 3;
  // The bit is inverted: a 0 in the stream means a CRC follows, so true here means protected.
  f.ProtectionBit = (b[1] & 1) == 0;
  f.BitRateID = b[2] >> 4;
  f.SampleRateID = (b[2] >> 2) & 3;
  f.PaddingBit = (b[2] >> 1) & 1;
  f.PrivateBit = b[2] & 1;
  f.ModeID = b[3] >> 6;
  f.ModeExtensionID = (b[3] >> 4) & 3;
  f.CopyrightBit = (b[3] >> 3) & 1;
  f.OriginalBit = (b[3] >> 2) & 1;
  f.EmphasisID = b[3] & 3;
}

uint16_t TableBitRate(const TFrameData& f) {
  if (f.VersionID == 1 || f.LayerID == 0 || f.BitRateID > 15) return 0;
  // MPEG 2 (2) and MPEG 2.5 (0) share row 0; only MPEG 1 (3) uses row 1.
  return kBitRates[f.VersionID == 3 ? 1 : 0][f.LayerID][f.BitRateID];
}

uint16_t TableSampleRate(const TFrameData& f) {
  return f.SampleRateID < 4 ? kSampleRates[f.VersionID & 3][f.SampleRateID] : 0;
}

// Frame length is Coefficient * kbit/s * 1000 / sample rate, plus padding.
int Coefficient(const TFrameData& f) {
  if (f.VersionID == 3) return f.LayerID == 3 ? 48 : 144;
  if (f.LayerID == 3) return 24;
  if (f.LayerID == 2) return 144;
  return 72;
}

int Padding(const TFrameData& f) {
  if (!f.PaddingBit) return 0;
  return f.LayerID == 3 ? 4 : 1;
}

uint16_t FrameLength(const TFrameData& f) {
  const uint32_t rate = TableSampleRate(f);
  if (rate == 0) return 0;
  // The division truncates: MPEG 1 Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100
  // = 417.96, so 417 bytes.
  const uint64_t len = uint64_t(Coefficient(f)) * TableBitRate(f) * 1000 / rate + Padding(f);
  return static_cast<uint16_t>(len);
}

// The 4-byte header plus side information: 32 bytes for MPEG 1 stereo, 17 for MPEG 1 mono and MPEG
// 2/2.5 stereo, 9 for MPEG 2/2.5 mono.
int XingOffset(const TFrameData& f) {
  if (f.VersionID == 3) return f.ModeID == 3 ? 21 : 36;
  return f.ModeID == 3 ? 13 : 21;
}

// Printable form of vendor bytes (they come from audio data and may be anything).
std::string VendorText(const unsigned char* p, size_t n) {
  std::string_view raw(reinterpret_cast<const char*>(p), n);
  while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  return CodePageToUtf8(raw, "ISO-8859-1");
}

void FindFrame(const unsigned char* buf, TFrameData& frame, TVBRData& vbr) {
  // Cleared first so the caller sees Found false when no frame is confirmed; vbr is replaced only
  // when one is.
  frame = TFrameData();
  // A byte-by-byte scan; the first candidate whose length leads to a second header wins, and the
  // function returns there.
  for (size_t p = 0; p <= kSearchEnd; ++p) {
    if (!IsHeader(buf + p)) continue;
    TFrameData f;
    Decode(buf + p, f);
    const uint16_t len = FrameLength(f);
    // The next frame must follow at once (a frame of length 0 is no frame).
    if (len == 0 || p + len + 4 > kBufferSize || !IsHeader(buf + p + len)) continue;
    frame = f;
    frame.Found = true;
    frame.Position = static_cast<int32_t>(p);
    frame.Size = len;
    // Six bytes after the header, offsets 4 to 9.
    frame.Xing = std::all_of(buf + p + 4, buf + p + 10, [](unsigned char c) { return c == 0; });
    const unsigned char* x = buf + p + XingOffset(f);
    vbr = TVBRData();
    // Xing fields are read at fixed offsets: frame count at +8, byte count at +12 (big-endian),
    // scale at +119, vendor text at +120.
    if (std::memcmp(x, "Xing", 4) == 0) {
      vbr.Found = true;
      vbr.ID = "Xing";
      vbr.Frames = static_cast<int32_t>(BE32(x + 8));
      vbr.Bytes = static_cast<int32_t>(BE32(x + 12));
      vbr.Scale = x[119];
      vbr.VendorID = VendorText(x + 120, 8);
    } else if (std::memcmp(x, "VBRI", 4) == 0) {
      // VBRI fields at their own fixed offsets: scale at +9, byte count at +10, frame count at
      // +14.
      vbr.Found = true;
      vbr.ID = "VBRI";
      vbr.Scale = x[9];
      vbr.Bytes = static_cast<int32_t>(BE32(x + 10));
      vbr.Frames = static_cast<int32_t>(BE32(x + 14));
    }
    return;
  }
}

// Checks windows + 1 positions, backwards from the last 8-byte window; the cap keeps w inside buf.
// A 417-byte frame gives 2085 windows, so positions 3450 down to 1365.
std::string FindVendor(const unsigned char* buf, uint32_t windows) {
  if (windows > kBufferSize - 8) windows = kBufferSize - 8;
  for (uint32_t i = 0; i <= windows; ++i) {
    const unsigned char* w = buf + kBufferSize - 8 - i;
    // A LAME mark keeps its 8 bytes (such as "LAME3.99"); GOGO yields only the four letters.
    if (std::memcmp(w, "LAME", 4) == 0) return VendorText(w, 8);
    if (std::memcmp(w, "GOGO", 4) == 0) return "GOGO";
  }
  return {};
}

bool StartsWith(const std::string& s, const char* prefix) {
  // A string shorter than the prefix compares unequal, so it gives false.
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// withApeTag_ is not touched, so the constructor's choice survives every reset.
void TMPEGaudio::ResetData() {
  fileSize_ = 0;
  vendorID_.clear();
  vbr_ = TVBRData();
  frame_ = TFrameData();
  id3v1_.ResetData();
  id3v2_.ResetData();
  apeTag_.ResetData();
}

// False only when the file cannot be opened or a tag read fails; a file with no frame gives true,
// with all data reset.
bool TMPEGaudio::ReadFromFile(const std::string& path) {
  ResetData();
  TReadFile f;
  if (!f.Open(path)) return false;
  if (!id3v2_.ReadFromFile(f) || !id3v1_.ReadFromFile(f)) return false;
  if (withApeTag_ && !apeTag_.ReadFromFile(f)) return false;
  // Clamped so fileSize_ fits in 32 bits.
  fileSize_ = static_cast<uint32_t>(std::min<uint64_t>(f.Size(), UINT32_MAX));

  unsigned char buf[kBufferSize];
  // Bytes past a short read stay 0, and IsHeader rejects them since it needs 0xFF first.
  std::memset(buf, 0, sizeof buf);
  const size_t got = f.ReadAt(static_cast<uint32_t>(id3v2_.Size()), buf, kBufferSize);
  FindFrame(buf, frame_, vbr_);
  // With no frame, Size is 0 and only the single window at 3450 is checked.
  vendorID_ = FindVendor(buf, uint32_t(frame_.Size) * 5);
  // A second try only when the first read filled the buffer; a shorter file has already been
  // searched whole.
  if (!frame_.Found && got == kBufferSize) {
    std::memset(buf, 0, sizeof buf);
    // Half the audio length, taken as a file offset: a 10,000,000-byte file with a 2000-byte tag
    // reads at 4,999,000. Position then refers to this buffer.
    f.ReadAt((uint64_t(fileSize_) - uint64_t(id3v2_.Size())) / 2, buf, kBufferSize);
    FindFrame(buf, frame_, vbr_);
  }
  if (frame_.Found && vendorID_.empty()) {
    // The ID3v1 tag's 128 bytes are stepped over so the window ends at the audio's end.
    const uint64_t back = id3v1_.Exists() ? kBufferSize + 128 : kBufferSize;
    std::memset(buf, 0, sizeof buf);
    // A file shorter than that is searched from its start.
    f.ReadAt(fileSize_ > back ? fileSize_ - back : 0, buf, kBufferSize);
    vendorID_ = FindVendor(buf, uint32_t(frame_.Size) * 5);
  }
  // Clears the tags too, although true is still returned.
  if (!frame_.Found) ResetData();
  return true;
}

// With default frame data these give "MPEG ?", "Layer ?", "Unknown" and "Unknown"; the masks and
// the min keep every index in range.
std::string TMPEGaudio::Version() const { return kVersionNames[frame_.VersionID & 3]; }
std::string TMPEGaudio::Layer() const { return kLayerNames[frame_.LayerID & 3]; }
std::string TMPEGaudio::ChannelMode() const { return kModeNames[std::min<int>(frame_.ModeID, 4)]; }
std::string TMPEGaudio::Emphasis() const { return kEmphasisNames[frame_.EmphasisID & 3]; }

uint16_t TMPEGaudio::SampleRate() const { return TableSampleRate(frame_); }

// Average bytes per frame, less padding, turned back into kbit/s. 4,000,000 bytes over 10,000
// frames of MPEG 1 Layer III at 44100 Hz: 400 * 44100 / 144 / 1000 = 122.5, rounded to 123.
uint16_t TMPEGaudio::BitRate() const {
  if (vbr_.Found && vbr_.Frames > 0) {
    const double rate = SampleRate();
    const double v = (double(vbr_.Bytes) / vbr_.Frames - Padding(frame_)) * rate /
                     Coefficient(frame_) / 1000.0;
    // Rejects zero, negative and NaN results (a zero sample rate gives 0 * ... = 0).
    if (!(v > 0)) return 0;
    return static_cast<uint16_t>(std::min(std::lround(v), 65535L));
  }
  return TableBitRate(frame_);
}

namespace {
// File size less the ID3v2 tag and a 128-byte ID3v1 tag; an APE tag is not subtracted.
int64_t AudioBytes(const TMPEGaudio& m) {
  int64_t a = int64_t(m.FileSize()) - m.ID3v2().Size();
  if (m.ID3v1().Exists()) a -= 128;
  return a;
}
}  // namespace

uint32_t TMPEGaudio::Frames() const {
  if (vbr_.Found) return static_cast<uint32_t>(vbr_.Frames);
  if (frame_.Size == 0) return 0;
  // Constant-bit-rate estimate: bytes after the frame's position divided by the frame length.
  const int64_t n = (AudioBytes(*this) - frame_.Position) / frame_.Size;
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

double TMPEGaudio::Duration() const {
  if (!frame_.Found) return 0;
  const uint16_t rate = SampleRate();
  if (vbr_.Found && vbr_.Frames > 0) {
    if (rate == 0) return 0;
    // Coefficient * 8 is the samples per frame: 10,000 MPEG 1 Layer III frames at 44100 Hz give
    // 144 * 10000 * 8 / 44100 = 261.2 s.
    return double(Coefficient(frame_)) * vbr_.Frames * 8 / rate;
  }
  const uint16_t bitRate = TableBitRate(frame_);
  if (bitRate == 0) return 0;
  // 4,000,000 audio bytes at 128 kbit/s give 4,000,000 / 128 / 1000 * 8 = 250 s.
  return double(AudioBytes(*this) - frame_.Position) / bitRate / 1000 * 8;
}

bool TMPEGaudio::Valid() const {
  const uint16_t br = BitRate();
  // Bit rates outside 8 to 448 kbit/s or streams under 0.1 s count as invalid.
  return frame_.Found && br >= 8 && br <= 448 && Duration() >= 0.1;
}

// Each later test overrides the earlier ones, so their order decides the result; a LAME mark found
// by FindVendor always wins in both branches.
uint8_t TMPEGaudio::EncoderID() const {
  if (!frame_.Found) return 0;
  uint8_t id = 0;
  if (vbr_.Found) {
    const std::string& v = vbr_.VendorID;
    if (StartsWith(v, "LAME")) id = 3;
    if (StartsWith(v, "GOGO") || StartsWith(v, "MPGE")) id = 5;
    if (vbr_.ID == "Xing" && !StartsWith(v, "LAME") && !StartsWith(v, "GOGO") &&
        !StartsWith(v, "MPGE"))
      id = 1;
    if (vbr_.ID == "VBRI") id = 2;
    if (StartsWith(vendorID_, "LAME")) id = 3;
    return id;
  }
  // Without a VBR header the guess starts at FhG and is changed by header-bit heuristics.
  id = 2;
  const TFrameData& f = frame_;
  if (f.OriginalBit && f.ProtectionBit) id = 3;
  if (TableBitRate(f) <= 160 && f.ModeID == 0) id = 4;
  if (f.CopyrightBit && f.OriginalBit && !f.ProtectionBit) id = 1;
  if (f.Xing && f.OriginalBit) id = 1;
  if (f.LayerID == 2) id = 7;
  if (f.ModeID == 2 && f.ProtectionBit) id = 6;
  if (StartsWith(vendorID_, "LAME")) id = 3;
  if (StartsWith(vendorID_, "GOGO")) id = 5;
  return id;
}

std::string TMPEGaudio::Encoder() const {
  const uint8_t id = EncoderID();
  std::string name = kEncoderNames[id & 7];
  // The mark found by FindVendor is preferred over the Xing vendor text.
  const std::string& vendor = vendorID_.empty() ? vbr_.VendorID : vendorID_;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Only a LAME vendor shaped like "LAMEd.dd" adds its version: "LAME3.99" gives "LAME 3.99".
  if (id == 3 && vendor.size() > 7 && digit(vendor[4]) && vendor[5] == '.' && digit(vendor[6]) &&
      digit(vendor[7])) {
    name += ' ';
    name.append(vendor, 4, 4);
  }
  return name;
}

}  // namespace qln
