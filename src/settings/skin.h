// Skins: folders below skinpath() described by "skin.qln" (an INI file) with a
// set of bitmaps. The core lists skins, reads their palette and colours and
// keeps the program-wide skin state; the desktop program puts the bitmaps on
// its widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qln {

// Colours as the program stores them: red | green << 8 | blue << 16. Values with
// the high bit set name a system colour the desktop program maps to its theme.
using TSkinColor = uint32_t;
inline constexpr TSkinColor MakeSkinColor(int r, int g, int b) {
  return static_cast<TSkinColor>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
inline constexpr TSkinColor kColorWhite = 0xFFFFFF;
inline constexpr TSkinColor kColorBlack = 0;
inline constexpr TSkinColor kSysCaptionText = 0x80000009;
inline constexpr TSkinColor kSysWindow = 0x80000005;
inline constexpr TSkinColor kSysButtonFace = 0x8000000F;
inline constexpr TSkinColor kSysButtonText = 0x80000012;
// The colour every accent-coloured control is designed with (red 168, green 0, blue 4).
inline constexpr TSkinColor kDesignAccentColor = 262312;

// Three decimal numbers red.green.blue; black when the text holds no "."
// (RGBStringToColor). Throws EConvertError when a part is not a number.
TSkinColor SkinRGBStringToColor(const std::string& text);

// ---- bitmaps --------------------------------------------------------------
// An uncompressed Windows bitmap (1, 4, 8 bits with a palette; 16, 24, 32 bits).
class TBmpImage {
 public:
  // False when the file is missing, too large or not a bitmap this reader knows.
  bool Load(const std::string& path);
  bool LoadFromBytes(std::string bytes);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour at (x, y), y = 0 being the top row; false outside the image.
  bool Pixel(int x, int y, TSkinColor& color) const;

 private:
  std::string data_;
  int width_ = 0;
  int height_ = 0;
  int bpp_ = 0;
  bool topDown_ = false;
  size_t pixelOffset_ = 0;
  size_t rowSize_ = 0;
  std::vector<TSkinColor> palette_;
  uint32_t masks_[3] = {0, 0, 0};
};

// ---- skin.qln ---------------------------------------------------------------
// A value of an INI text: section and key names without regard to case, the
// value trimmed and without enclosing quotes; `def` when missing.
std::string IniValue(const std::string& iniText, const std::string& section,
                     const std::string& key, const std::string& def = {});

// A listed skin: the caption (About/Name) and the folder's own name.
struct TSkinEntry {
  std::string caption;
  std::string folder;  // last path component
  std::string path;    // full path of the folder, ending with "/"
};
// Every folder below skinpath() (recursively, hidden folders skipped) whose
// "skin.qln" says About/Type=QLN_SK exactly; folders in name order.
std::vector<TSkinEntry> ListSkins();

// The bitmaps a skin may carry, in the order they are applied.
const std::vector<std::string>& SkinBitmapNames();

// The action bar palette: column x = 1 of "background.bmp".
struct TSkinPalette {
  TSkinColor barBackground = kColorWhite;  // (1, 1): the accent colour
  TSkinColor groupBackground = kSysWindow;  // (1, 7)
  TSkinColor groupHeader = kSysButtonFace;  // (1, 13)
  TSkinColor text = kSysButtonText;         // (1, 19)
  TSkinColor hotText = kSysButtonText;      // (1, 25)
  TSkinColor captionText = kSysCaptionText;  // (1, 31)
  TSkinColor hotCaptionText = kSysCaptionText;  // (1, 37)
};
// The palette of a bitmap; roles whose pixel lies outside it keep their fallback.
TSkinPalette PaletteOfBitmap(const TBmpImage& background);
// The palette of folder's "background.bmp"; false (and the fallbacks) when it is
// missing or unreadable.
bool ReadSkinPalette(const std::string& folder, TSkinPalette& palette);

// The program-wide skin state.
struct TSkinState {
  std::string CurrentSkin;  // the applied folder, ending with "/"
  TSkinPalette palette;     // the action bars' palette
  TSkinColor SkinAccentColor = kDesignAccentColor;
  TSkinColor SkinGroupColor = kSysWindow;
  TSkinColor SkinHotTextColor = kSysButtonText;
  TSkinColor AnalyzerPeak = kColorBlack;
  TSkinColor AnalyzerBackground = kColorBlack;
};
TSkinState& SkinState();

// What applying a skin changed, for the windows to follow.
struct TSkinApplyResult {
  bool applied = false;                  // false: no skin.qln, nothing changed
  TSkinColor oldAccent = kDesignAccentColor;  // the colour to recolour from
  bool hasBackground = false;            // a new palette was read
  std::vector<std::string> present;      // full paths of the bitmaps found
};
// Applies a skin folder to the state: the palette from "background.bmp" (kept
// when it is missing), the analyser colours from "skin.qln", CurrentSkin.
// Every missing bitmap is logged ("Skins: " + language text 138). `oldAccent`
// is the accent colour the windows show now (the state's accent while the
// control centre is visible, else the design accent colour).
TSkinApplyResult ApplySkinFolder(const std::string& folder, TSkinColor oldAccent);

// The skin folder at start-up: skinpath() + name, or skinpath() + "QLN" when
// that folder does not exist. Ends with "/".
std::string StartupSkinFolder(const std::string& settingName);
// The ".skin" value to save: the last path component of the current skin.
std::string SkinSettingValue(const std::string& currentSkin);

}  // namespace qln
