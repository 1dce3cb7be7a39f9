/*
 * Reads skins, which are folders below skinpath() marked by a skin.qln INI file whose
 * background.bmp holds the colour palette in fixed pixels. TBmpImage decodes uncompressed and
 * bit-field BMP files in memory and answers single pixels, and PaletteOfBitmap samples it.
 * ApplySkinFolder checks the expected bitmaps, then stores the palette, the colours derived from
 * it and the analyzer colours from skin.qln in the shared SkinState, and records the folder.
 * StartupSkinFolder and SkinSettingValue convert between the stored setting, which is a bare
 * folder name, and the full folder path.
 */
#include "settings/skin.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/safefile.h"

namespace fs = std::filesystem;

namespace qln {

namespace {

// Limits for a skin bitmap: files above 64 MiB and sides above 32768 pixels are refused before any
// pixel data is kept.
constexpr uint64_t kMaxBitmapFile = 64ull * 1024 * 1024;
constexpr int kMaxBitmapSide = 32768;

// Little-endian reads; callers must have checked that at + 3 (at + 1 for Le16) lies inside the
// string.
uint32_t Le32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
uint16_t Le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                               static_cast<unsigned char>(d[at + 1]) << 8);
}

// The 8-bit value of a masked channel.
int Channel(uint32_t value, uint32_t mask) {
  // Shifts the mask down to its lowest set bit and scales the field to 0..255. Example: mask
  // 0x7C00 shifts by 10 to 0x1F, so a field of 16 gives 16 * 255 / 31 = 131 and a full 31 gives
  // 255. An empty mask gives 0.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  uint32_t v = (value >> shift) & mask;
  return static_cast<int>(v * 255u / mask);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A text file above 1 MiB, or one ReadWholeFile cannot read, gives an empty string, for which
// IniValue returns its defaults.
std::string ReadSmallText(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text, 1024 * 1024)) return {};
  return text;
}

}  // namespace

TSkinColor SkinRGBStringToColor(const std::string& text) { return RGBStringToColor(text); }

// ---- TBmpImage ----------------------------------------------------------------

bool TBmpImage::Load(const std::string& path) {
  // The whole file is read, up to kMaxBitmapFile bytes, and parsed from memory.
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kMaxBitmapFile)) return false;
  return LoadFromBytes(std::move(bytes));
}

// Resetting first means a failed load leaves an empty image, for which Pixel returns false. The
// bytes are moved into data_ only after every check has passed.
bool TBmpImage::LoadFromBytes(std::string bytes) {
  *this = TBmpImage();
  const std::string& d = bytes;
  // 26 bytes cover the file header and every field of the 12-byte core header read below.
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t offBits = Le32(d, 10);
  uint32_t headerSize = Le32(d, 14);
  int64_t width = 0, height = 0;
  uint32_t compression = 0, colorsUsed = 0;
  size_t paletteAt = 14 + static_cast<size_t>(headerSize);
  size_t paletteEntry = 4;
  // A 12-byte core header has 16-bit sides and 3-byte palette entries. A header of 40 to 256 bytes
  // that is fully present in the data has 32-bit sides, compression and palette size. Any other
  // size is refused.
  if (headerSize == 12) {
    width = Le16(d, 18);
    height = static_cast<int16_t>(Le16(d, 20));
    bpp_ = Le16(d, 24);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 256 && d.size() >= 14 + headerSize) {
    width = static_cast<int32_t>(Le32(d, 18));
    height = static_cast<int32_t>(Le32(d, 22));
    bpp_ = Le16(d, 28);
    compression = Le32(d, 30);
    colorsUsed = Le32(d, 46);
  } else {
    return false;
  }
  // A negative height marks rows stored top to bottom; otherwise the first stored row is the
  // bottom one.
  topDown_ = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);

  // Compression 3 brings its own channel masks. They sit inside the header at byte 54 when it is
  // at least 52 bytes long, otherwise as 12 bytes right after it, which pushes the palette back by
  // 12.
  if (compression == 3 && (bpp_ == 16 || bpp_ == 32)) {
    size_t at = headerSize >= 52 ? 54 : paletteAt;
    if (d.size() < at + 12) return false;
    masks_[0] = Le32(d, at);
    masks_[1] = Le32(d, at + 4);
    masks_[2] = Le32(d, at + 8);
    if (headerSize < 52) paletteAt += 12;
  } else if (compression != 0) {
    return false;  // run-length and embedded formats are not used by skins
  } else if (bpp_ == 16) {
    // Uncompressed 16-bit pixels are 5-5-5, and 32-bit ones are 8-8-8 with the top byte unused.
    masks_[0] = 0x7C00;
    masks_[1] = 0x03E0;
    masks_[2] = 0x001F;
  } else if (bpp_ == 32) {
    masks_[0] = 0x00FF0000;
    masks_[1] = 0x0000FF00;
    masks_[2] = 0x000000FF;
  }
  if (bpp_ == 1 || bpp_ == 4 || bpp_ == 8) {
    // The palette holds colorsUsed entries, or 2^bpp when that is 0 (256 for 8 bits); entries are
    // stored blue, green, red.
    size_t count = colorsUsed ? colorsUsed : (1u << bpp_);
    if (count > 256) return false;
    if (d.size() < paletteAt + count * paletteEntry) return false;
    for (size_t i = 0; i < count; ++i) {
      size_t at = paletteAt + i * paletteEntry;
      palette_.push_back(MakeSkinColor(static_cast<unsigned char>(d[at + 2]),
                                       static_cast<unsigned char>(d[at + 1]),
                                       static_cast<unsigned char>(d[at])));
    }
  } else if (bpp_ != 16 && bpp_ != 24 && bpp_ != 32) {
    return false;
  }
  // Rows are padded to whole 32-bit words. Example: 3 pixels of 24 bits are 72 bits, (72 + 31) /
  // 32 = 3 words, which is 12 bytes.
  rowSize_ = ((static_cast<size_t>(width_) * static_cast<size_t>(bpp_) + 31) / 32) * 4;
  pixelOffset_ = offBits;
  // The pixel data must start inside the file and leave room for every row; dividing instead of
  // multiplying keeps the check itself from overflowing.
  if (pixelOffset_ > d.size() || (d.size() - pixelOffset_) / rowSize_ < static_cast<size_t>(height_))
    return false;
  data_ = std::move(bytes);
  return true;
}

bool TBmpImage::Pixel(int x, int y, TSkinColor& color) const {
  if (data_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  // Maps image row y to stored row: for bottom-up data, y = 0 is the last stored row.
  size_t row = topDown_ ? static_cast<size_t>(y) : static_cast<size_t>(height_ - 1 - y);
  size_t at = pixelOffset_ + row * rowSize_;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(data_[i]); };
  switch (bpp_) {
    case 1:
    case 4:
    case 8: {
      size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp_);
      unsigned b = byte(at + bit / 8);
      // Pixels of 1 and 4 bits are packed from the high bits down. Example at 4 bits: x = 2 is bit
      // 8, the high nibble of the second byte (shift 4), and x = 3 is its low nibble (shift 0).
      unsigned index = (b >> (8 - bpp_ - bit % 8)) & ((1u << bpp_) - 1);
      // An index beyond a short palette gives black instead of reading past the palette.
      color = index < palette_.size() ? palette_[index] : kColorBlack;
      return true;
    }
    case 24:
      at += static_cast<size_t>(x) * 3;
      color = MakeSkinColor(byte(at + 2), byte(at + 1), byte(at));
      return true;
    case 16: {
      uint32_t v = Le16(data_, at + static_cast<size_t>(x) * 2);
      color = MakeSkinColor(Channel(v, masks_[0]), Channel(v, masks_[1]), Channel(v, masks_[2]));
      return true;
    }
    case 32: {
      uint32_t v = Le32(data_, at + static_cast<size_t>(x) * 4);
      color = MakeSkinColor(Channel(v, masks_[0]), Channel(v, masks_[1]), Channel(v, masks_[2]));
      return true;
    }
  }
  return false;
}

// ---- skin.qln -----------------------------------------------------------------

std::string IniValue(const std::string& iniText, const std::string& section,
                     const std::string& key, const std::string& def) {
  // Section and key match regardless of case, and only the first matching key is returned. A
  // section header repeated later is searched as well. Lines starting with ";" are comments.
  const std::string wantSection = Lower(section);
  const std::string wantKey = Lower(key);
  bool inSection = false;
  size_t pos = 0;
  while (pos < iniText.size()) {
    size_t end = iniText.find('\n', pos);
    if (end == std::string::npos) end = iniText.size();
    std::string line = Trim(iniText.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header without "]" ends any section, so the following keys are ignored until the next
      // valid header.
      inSection = close != std::string::npos && Lower(Trim(line.substr(1, close - 1))) == wantSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || Lower(Trim(line.substr(0, eq))) != wantKey) continue;
    std::string value = Trim(line.substr(eq + 1));
    // A value in matching single or double quotes loses them: 'My Skin' gives My Skin.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return def;
}

std::vector<TSkinEntry> ListSkins() {
  std::vector<TSkinEntry> result;
  // The same front-insert, depth-first walk as for language packs, but each folder, starting with
  // skinpath() itself, is checked for skin.qln before its subfolders.
  std::vector<fs::path> pending{fs::path(skinpath())};
  while (!pending.empty()) {
    fs::path folder = pending.front();
    pending.erase(pending.begin());
    std::string qln = (folder / "skin.qln").string();
    if (IsFile(qln)) {
      std::string text = ReadSmallText(qln);
      // Only a skin.qln whose [About] Type is exactly "QLN_SK" marks a skin; the value is compared
      // with case.
      if (IniValue(text, "About", "Type") == "QLN_SK") {
        TSkinEntry e;
        e.caption = IniValue(text, "About", "Name");
        e.folder = folder.filename().string();
        // A path ending in a separator has an empty filename, so the name is taken from its
        // parent: "skins/" gives "skins".
        if (e.folder.empty()) e.folder = folder.parent_path().filename().string();
        e.path = IncludeTrailingPathDelimiter(folder.string());
        result.push_back(std::move(e));
      }
    }
    std::vector<fs::path> subs;
    std::error_code ec;
    // Names starting with "." are skipped, which hides such folders and everything below them.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      std::string name = it->path().filename().string();
      // Symbolic links are not followed, so a loop of links cannot trap the walk.
      if (!name.empty() && name[0] != '.' && it->is_directory(ec2) && !it->is_symlink(ec2))
        subs.push_back(it->path());
    }
    std::sort(subs.begin(), subs.end());
    pending.insert(pending.begin(), subs.begin(), subs.end());
  }
  return result;
}

// The bitmaps a complete skin provides; ApplySkinFolder logs each missing one but applies the skin
// anyway.
const std::vector<std::string>& SkinBitmapNames() {
  static const std::vector<std::string> names = {
      "background.bmp",          "status.bmp", "group0.bmp", "player_background.bmp", "hint.bmp",
      "player_analyzer_bar.bmp", "preview_wallpaper.bmp", "up.bmp", "down.bmp", "check.bmp",
      "uncheck.bmp"};
  return names;
}

// The seven colours sit in column 1 at rows 1, 7, 13, 19, 25, 31 and 37, in the order of the roles
// listed. A pixel outside a smaller bitmap leaves that colour at its default.
TSkinPalette PaletteOfBitmap(const TBmpImage& background) {
  TSkinPalette p;
  TSkinColor* roles[] = {&p.barBackground, &p.groupBackground, &p.groupHeader,   &p.text,
                         &p.hotText,       &p.captionText,     &p.hotCaptionText};
  for (int i = 0; i < 7; ++i) background.Pixel(1, 1 + 6 * i, *roles[i]);
  return p;
}

// A missing or unreadable background resets the palette to its defaults and returns false.
bool ReadSkinPalette(const std::string& folder, TSkinPalette& palette) {
  TBmpImage bmp;
  if (!bmp.Load(IncludeTrailingPathDelimiter(folder) + "background.bmp")) {
    palette = TSkinPalette();
    return false;
  }
  palette = PaletteOfBitmap(bmp);
  return true;
}

TSkinState& SkinState() {
  static TSkinState state;
  return state;
}

TSkinApplyResult ApplySkinFolder(const std::string& folderIn, TSkinColor oldAccent) {
  TSkinApplyResult result;
  const std::string folder = IncludeTrailingPathDelimiter(folderIn);
  // Without skin.qln nothing changes and applied stays false; with it the skin is applied even
  // when bitmaps are missing.
  if (!IsFile(folder + "skin.qln")) return result;
  result.applied = true;
  result.oldAccent = oldAccent;
  for (const std::string& name : SkinBitmapNames()) {
    std::string path = folder + name;
    if (IsFile(path)) {
      result.present.push_back(path);
    } else {
      std::string text = LanguageText(138);
      // Every "%s" in the message becomes the path. The search resumes after the inserted path, so
      // a "%s" inside the path is not replaced again.
      for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size())) {
        text.replace(at, 2, path);
      }
      AddLog("Skins: " + text, LogError);
    }
  }
  TSkinState& state = SkinState();
  TSkinPalette palette;
  // The palette in SkinState changes only when background.bmp loads; the three colours below are
  // then copied from whichever palette is current.
  if (ReadSkinPalette(folder, palette)) {
    result.hasBackground = true;
    state.palette = palette;
  }
  // Without a background the bars keep the palette they had.
  state.SkinAccentColor = state.palette.barBackground;
  state.SkinGroupColor = state.palette.groupBackground;
  state.SkinHotTextColor = state.palette.hotText;
  std::string qln = ReadSmallText(folder + "skin.qln");
  auto colour = [&](const char* key) {
    try {
      // A missing colour defaults to "0.0.0"; text the converter rejects with an exception is
      // logged and gives black.
      return SkinRGBStringToColor(IniValue(qln, "Colors", key, "0.0.0"));
    } catch (const std::exception&) {
      AddLog("Skins: " + folder + "skin.qln: the colour " + key + " is not valid", LogError);
      return kColorBlack;
    }
  };
  state.AnalyzerPeak = colour("Player_Analyzer_Peak");
  state.AnalyzerBackground = colour("Player_Analyzer_Background");
  // Stored with a trailing delimiter; SkinSettingValue turns it back into the bare folder name.
  state.CurrentSkin = folder;
  return result;
}

std::string StartupSkinFolder(const std::string& settingName) {
  std::string folder = skinpath() + settingName;
  // Only a folder directly below the skins folder (the setting names one by its name).
  bool plain = settingName.find('/') == std::string::npos && settingName != "." &&
               settingName != "..";
  // Example: "Dark" gives skinpath() + "Dark/" when that folder exists. An empty name, a name with
  // "/", ".", ".." or a missing folder gives the "QLN" skin.
  if (settingName.empty() || !plain || !IsFolder(folder)) folder = skinpath() + "QLN";
  return IncludeTrailingPathDelimiter(folder);
}

std::string SkinSettingValue(const std::string& currentSkin) {
  std::string s = currentSkin;
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  // Trailing separators are stripped first, so ".../skins/Dark/" gives "Dark"; both "/" and "\"
  // count as separators.
  size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace qln
