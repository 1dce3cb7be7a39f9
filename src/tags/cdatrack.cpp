#include "tags/cdatrack.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "common/paths.h"
#include "common/safefile.h"
#include "tags/streamio.h"

namespace qln {

using namespace streamio;

namespace {

// An ini text as UTF-8: UTF-8 when it is valid UTF-8, else the legacy tag code page.
std::string IniText(std::string_view s) {
  return IsValidUtf8(s) ? std::string(s) : CodePageToUtf8(s, TagCodePage());
}

// Looks keys up in one section of an ini file the way the system's profile functions do:
// section and key names without regard to ASCII case, the first match wins, blanks around
// names and values are dropped and a value in double quotes loses them.
class TIniSection {
 public:
  TIniSection(const std::string& content, const std::string& section) {
    const std::string wanted = UpperAscii(section);
    bool inside = false;
    size_t pos = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < content.size()) {
      size_t end = content.find('\n', pos);
      if (end == std::string::npos) end = content.size();
      std::string_view line = tagbytes::TrimView(std::string_view(content).substr(pos, end - pos));
      pos = end + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        if (close == std::string_view::npos) continue;
        const bool match = UpperAscii(tagbytes::TrimView(line.substr(1, close - 1))) == wanted;
        if (inside && !match) break;  // only the first section of that name counts
        inside = match;
        continue;
      }
      if (!inside) continue;
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      std::string key = UpperAscii(tagbytes::TrimView(line.substr(0, eq)));
      std::string_view value = tagbytes::TrimView(line.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      bool known = false;
      for (const auto& kv : values_) known = known || kv.first == key;
      if (!known) values_.emplace_back(std::move(key), IniText(value));
    }
  }

  std::string Get(const std::string& key) const {
    const std::string k = UpperAscii(key);
    for (const auto& kv : values_)
      if (kv.first == k) return kv.second;
    return {};
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace

void TCDAtrack::ResetData() { *this = TCDAtrack(); }

bool TCDAtrack::ReadFromFile(const std::string& path) {
  ResetData();
  try {
    TReadFile file;
    uint8_t d[44];
    if (!file.Open(path) || !file.ReadExact(0, d, sizeof d)) return false;
    serial_ = LE32(d + 24);
    const uint16_t track = LE16(d + 22);

    char section[16];
    std::snprintf(section, sizeof section, "%02X", serial_);
    std::string ini;
    if (!ReadWholeFile(apppath() + "cdplayer.ini", ini, 16 * 1024 * 1024)) ini.clear();
    const TIniSection disc(ini, section);

    if (std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "CDDAfmt ", 8) == 0) {
      valid_ = true;
      title_ = disc.Get(std::to_string(static_cast<int>(track) - 1));
      artist_ = disc.Get("artist");
      album_ = disc.Get("title");
      year_ = disc.Get("year");
      genre_ = disc.Get("category");
      duration_ = LE32(d + 32) / 75.0;
      track_ = track;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qln
