#include "tags/twinvq.h"

#include <cmath>
#include <cstring>

#include "common/encoding.h"
#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

// The low 16 bits of a big-endian 32-bit header number.
uint16_t Low16(const uint8_t* p) { return BE16(p + 2); }

// A chunk text as UTF-8: up to the first NUL, UTF-8 when valid, else the legacy code page.
std::string ChunkText(std::string_view raw) {
  raw = raw.substr(0, raw.find('\0'));
  std::string text = IsValidUtf8(raw) ? std::string(raw) : CodePageToUtf8(raw, TagCodePage());
  return Trim(text);
}

}  // namespace

void TTwinVQ::ResetData() { *this = TTwinVQ(); }

std::string TTwinVQ::ChannelMode() const {
  switch (channelModeID_) {
    case 1: return "Mono";
    case 2: return "Stereo";
    default: return "Unknown";
  }
}

bool TTwinVQ::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    uint8_t h[40];
    if (!file.Open(path) || !file.ReadExact(0, h, sizeof h)) return false;
    fileSize_ = static_cast<int64_t>(file.Size());
    if (std::memcmp(h, "TWIN", 4) != 0) return true;
    valid_ = true;
    const uint16_t mode = Low16(h + 24);
    channelModeID_ = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    bitRate_ = Low16(h + 28);
    const uint16_t rate = Low16(h + 32);
    sampleRate_ = rate == 11 ? 11025 : rate == 22 ? 22050 : rate == 44 ? 44100 : rate * 1000u;
    if (bitRate_ > 0)
      duration_ = std::fabs(static_cast<double>(fileSize_ - Low16(h + 12) - 20)) / 125.0 / bitRate_;

    // Text chunks up to the sound data; each moves the scan at least 8 bytes forward.
    uint64_t pos = 16;
    while (pos + 8 <= file.Size()) {
      uint8_t ch[8];
      if (!file.ReadExact(pos, ch, sizeof ch)) break;
      if (std::memcmp(ch, "DATA", 4) == 0) break;
      bool printable = true;
      for (int i = 0; i < 4; ++i) printable = printable && ch[i] >= 32;
      if (!printable) break;
      const uint32_t size = BE32(ch + 4);
      std::string* target = nullptr;
      if (std::memcmp(ch, "NAME", 4) == 0) target = &title_;
      else if (std::memcmp(ch, "COMT", 4) == 0) target = &comment_;
      else if (std::memcmp(ch, "AUTH", 4) == 0) target = &author_;
      else if (std::memcmp(ch, "(c) ", 4) == 0) target = &copyright_;
      else if (std::memcmp(ch, "FILE", 4) == 0) target = &originalFile_;
      else if (std::memcmp(ch, "ALBM", 4) == 0) target = &album_;
      if (target) {
        const size_t want = std::min<uint32_t>(size, 250);
        std::string raw(want, '\0');
        if (!file.ReadExact(pos + 8, raw.data(), want)) break;  // keeps the texts read so far
        *target = ChunkText(raw);
      }
      pos += 8 + static_cast<uint64_t>(size);
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qln
