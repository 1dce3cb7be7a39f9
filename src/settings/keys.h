// The settings keys of the program with their defaults. Every key here follows
// the per-user prefix (SettingsPrefix(), "qln.<user>"), so each starts with ".":
//
//   TXMLConfig config(SettingsFileName());
//   bool splash = ReadSetting(config, prefix, keys::kShowSplash);
//
// Callers use these names instead of spelling keys by hand. Defaults that
// depend on the running program (window sizes, the program folder) are
// functions or are passed by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/xmlconfig.h"

namespace qln {

struct TBoolSetting {
  std::string_view key;
  bool def;
};
struct TIntSetting {
  std::string_view key;
  int64_t def;
};
struct TTextSetting {
  std::string_view key;
  std::string_view def;
};

namespace keys {

// ---- control centre (TForm3) check boxes: ".form3." + name + ".checked" ----
// The check boxes whose state is stored, with their design state.
struct TCheckBoxDefault {
  std::string_view name;
  bool def;
};
inline constexpr TCheckBoxDefault kForm3CheckBoxes[] = {
    {"FlatCheckBox1", true},   // do not show places (needs a restart)
    {"FlatCheckBox2", true},   // show local drives
    {"FlatCheckBox3", true},   // "Add your own" item
    {"FlatCheckBox4", false},  // override automatic language detection
    {"FlatCheckBox5", true},   // copy files instead of moving them to new folders
    {"FlatCheckBox6", false},  // set fields: Artist
    {"FlatCheckBox7", false},  // Title
    {"FlatCheckBox8", false},  // Album
    {"FlatCheckBox9", false},  // Year
    {"FlatCheckBox10", false},  // Genre
    {"FlatCheckBox11", false},  // Comment
    {"FlatCheckBox12", false},  // Track
    {"FlatCheckBox13", false},  // compare: Artist
    {"FlatCheckBox14", false},  // Title
    {"FlatCheckBox15", false},  // Album
    {"FlatCheckBox16", false},  // Filename
    {"FlatCheckBox17", false},  // Length
    {"FlatCheckBox18", false},  // Size
    {"FlatCheckBox19", false},  // CRC checksum
    {"FlatCheckBox20", false},  // MD5 hash sum
    {"FlatCheckBox21", false},  // case-sensitive filters
    {"FlatCheckBox22", true},   // show the splash screen
    {"CheckBox1", false},       // player available in remote sessions
    {"CheckBox2", false},       // grid lines
    {"CheckBox3", false},       // save the list on exit
    {"CheckBox4", true},        // play a sound when an action ends
};
// ".form3." + name + ".checked"
std::string Form3Checked(std::string_view checkBoxName);
// The design state of a check box above (false for names not listed).
bool Form3CheckedDefault(std::string_view checkBoxName);

inline constexpr TBoolSetting kShowSplash{".form3.FlatCheckBox22.checked", true};
inline constexpr TBoolSetting kOverrideLanguage{".form3.FlatCheckBox4.checked", false};
inline constexpr TBoolSetting kHidePlaces{".form3.FlatCheckBox1.checked", true};

// ---- column list --------------------------------------------------------
inline constexpr int kFirstColumnNumber = 10001;  // 10001..10019
inline constexpr int kLastColumnNumber = 10019;
inline constexpr int kColumnRows = 19;             // rows 0..18
// ".form3.columns.i" + row + ".item": the column number at that row.
std::string ColumnItem(int row);
// ".form3.columns.i" + number + ".checked": the column is shown.
std::string ColumnChecked(int columnNumber);
// Shown by default: the columns below 10011.
constexpr bool ColumnCheckedDefault(int columnNumber) { return columnNumber < 10011; }

// ---- interface font and log panel (written by the workspace save) -------
inline constexpr TTextSetting kFontName{".form1.font.name", "Tahoma"};
inline constexpr TIntSetting kFontSize{".form1.font.size", 8};
inline constexpr TTextSetting kFontStyle{".form1.font.style", ""};
inline constexpr TBoolSetting kLogWindow{".form1.logwindow1.checked", false};

// ---- language, sound, replacement texts, CDDB ----------------------------
inline constexpr TTextSetting kLanguage{".form3.language", "English"};
inline constexpr std::string_view kSoundFile = ".form3.flatedit1.text";
// Default of kSoundFile: apppath() + "notify.wav".
std::string SoundFileDefault();
// ".form3.flatedit" + (2 + i) + ".text", i = 0..7: the replacement texts of the
// characters "/", "|", "*", "?", "<", ">", ":" and the double quote.
inline constexpr int kReplacementCount = 8;
inline constexpr char kReplacedCharacters[kReplacementCount] = {'/', '|', '*', '?',
                                                                 '<', '>', ':', '"'};
std::string ReplacementText(int i);
inline constexpr TTextSetting kCddbHost{".form3.flatedit10.text", "gnudb.gnudb.org"};
inline constexpr TTextSetting kCddbPort{".form3.flatedit11.text", "8880"};

// ---- player panel -------------------------------------------------------
inline constexpr TIntSetting kPlayerLeft{".frameform.panel4.left", 16};
// Default: frame height - panel height - 100.
inline constexpr std::string_view kPlayerTop = ".frameform.panel4.top";
constexpr int64_t PlayerTopDefault(int64_t frameHeight, int64_t panelHeight) {
  return frameHeight - panelHeight - 100;
}
inline constexpr TIntSetting kPlayerTimeMode{".frameform.label7.tag", 0};  // 0 elapsed, 1 remaining
inline constexpr TBoolSetting kPlayerShown{".frameform.player1.checked", false};
inline constexpr TBoolSetting kAutoSkip{".frameform.autoskip1.checked", true};
inline constexpr TBoolSetting kShuffle{".frameform.shuffle1.checked", false};
inline constexpr TBoolSetting kRepeatAll{".frameform.repeatall1.checked", true};

// ---- item actions and start-up ------------------------------------------
// 0 do nothing, 1 edit its tag, 2 open with the default player, 3 show properties.
inline constexpr TIntSetting kDoubleClickAction{".form3.flatcombobox1.itemindex", 1};
inline constexpr TIntSetting kClickAction{".form3.combobox1.itemindex", 0};
// 0 all items, 1 marked, 2 selected, 3 unselected.
inline constexpr TIntSetting kCtrlDelAction{".form3.flatcombobox2.itemindex", 1};
// 0 show the start page, 1 open a new media workspace.
inline constexpr TIntSetting kStartupAction{".form3.flatcombobox19.itemindex", 0};

// ---- frame window -------------------------------------------------------
inline constexpr TIntSetting kFrameTop{".frameform.top", 50};
inline constexpr TIntSetting kFrameLeft{".frameform.left", 50};
// Defaults: the present size and state of the window.
inline constexpr std::string_view kFrameWidth = ".frameform.width";
inline constexpr std::string_view kFrameHeight = ".frameform.height";
inline constexpr std::string_view kFrameWindowState = ".frameform.windowstate";  // 0, 1, 2

// ---- tag editor (TForm14) -----------------------------------------------
inline constexpr TBoolSetting kAutoCycle{".form14.autocycle1.checked", true};
// The five entries of the pattern menu; default: their present state.
inline constexpr std::string_view kPatternEntries[] = {
    ".form14.artisttitle1.checked", ".form14.titleartist1.checked",
    ".form14.n01artisttitle1.checked", ".form14.artisttitleremix1.checked",
    ".form14.n01artisttitleremix1.checked"};

// ---- lists: places, filters, histories, templates -----------------------
// A list stored as a count and one entry per index: base + ".items.count" and
// base + ".items.i" + n (n from 0).
struct TListSetting {
  std::string_view base;
  std::string Count() const;
  std::string Item(int n) const;
};
inline constexpr TListSetting kPlaces{".form3.listview1"};
// Place n: its caption and its folder path.
std::string PlaceCaption(int n);  // ".form3.listview1.items.i" + n + ".caption"
std::string PlacePath(int n);     // ".form3.listview1.items.i" + n + ".i0"
inline constexpr TListSetting kFilters{".form3.listview6"};
// Filter n: caption (".items.i" + n), sub-values 0..3 (".items.i" + n + ".i" + k),
// active (".form3.listview6.checked.i" + n, default false).
std::string FilterCaption(int n);
std::string FilterValue(int n, int k);
std::string FilterActive(int n);
inline constexpr TListSetting kFilterHistory{".form3.flatcombobox18"};
inline constexpr TListSetting kRenameHistory{".form3.flatcombobox5"};
inline constexpr TListSetting kFolderHistory{".form8.combobox1"};
// ".LastUsedTemplates.i" + n; readers take at most kLastUsedTemplatesRead.
std::string LastUsedTemplate(int n);
inline constexpr int kLastUsedTemplatesRead = 5;

// ---- skin ---------------------------------------------------------------
inline constexpr TTextSetting kSkin{".skin", "QLN"};

}  // namespace keys

// Reads and writes a catalogue key below `prefix` (SettingsPrefix()).
inline bool ReadSetting(TXMLConfig& config, const std::string& prefix, const TBoolSetting& s) {
  return config.ReadBool(prefix + std::string(s.key), s.def);
}
inline int64_t ReadSetting(TXMLConfig& config, const std::string& prefix, const TIntSetting& s) {
  return config.ReadInteger(prefix + std::string(s.key), s.def);
}
inline std::string ReadSetting(TXMLConfig& config, const std::string& prefix,
                               const TTextSetting& s) {
  return config.ReadString(prefix + std::string(s.key), std::string(s.def));
}
inline void WriteSetting(TXMLConfig& config, const std::string& prefix, const TBoolSetting& s,
                         bool value) {
  config.WriteValue(prefix + std::string(s.key), value);
}
inline void WriteSetting(TXMLConfig& config, const std::string& prefix, const TIntSetting& s,
                         int64_t value) {
  config.WriteValue(prefix + std::string(s.key), value);
}
inline void WriteSetting(TXMLConfig& config, const std::string& prefix, const TTextSetting& s,
                         const std::string& value) {
  config.WriteValue(prefix + std::string(s.key), value);
}

// The start-up read of the splash setting: `fileName` (default data.xml in the
// program folder) under the user's prefix; true when the file cannot be read.
bool ReadShowSplashSetting(const std::string& fileName = {});

}  // namespace qln
