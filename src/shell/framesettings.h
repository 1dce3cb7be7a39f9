// The frame's settings pass: the values the frame, the control centre, the tag
// editor and the add-files window keep in data.xml, read once when the frame is
// first shown and written when it closes.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qln {

class TXMLConfig;

struct TPlaceSetting {
  std::string caption;
  std::string path;
};

struct TFilterSetting {
  std::string caption;
  std::array<std::string, 4> values;
  bool active = false;
};

struct TFrameSettings {
  // The control centre's stored check boxes by component name ("FlatCheckBox1", "CheckBox3").
  std::map<std::string, bool> checkBoxes;
  // The column list: column numbers 10001..10019 in row order, and which are shown.
  std::vector<int> columnOrder;
  std::map<int, bool> columnShown;
  std::string fontName = "Tahoma";
  int fontSize = 8;
  std::string fontStyle;
  std::string language = "English";
  std::string soundFile;
  std::array<std::string, 8> replacements;
  std::string cddbHost;
  std::string cddbPort = "8880";
  int playerLeft = 16;
  int playerTop = -1;  // -1: not stored (placed from the frame's height)
  int playerTimeMode = 0;
  int doubleClickAction = 1;
  int clickAction = 0;
  int ctrlDelAction = 1;
  int startupAction = 0;
  int frameTop = 50, frameLeft = 50;
  int frameWidth = -1, frameHeight = -1, frameWindowState = -1;  // -1: keep the present
  bool playerShown = false, autoSkip = true, shuffle = false, repeatAll = true;
  bool autoCycle = true;
  std::array<bool, 5> patternEntries{true, false, false, false, false};
  bool logWindow = false;
  std::vector<TPlaceSetting> places;
  std::vector<TFilterSetting> filters;
  std::vector<std::string> filterHistory, renameHistory, folderHistory;
  std::string skin = "QLN";
  // "Do not show places" as it was at start-up (a change needs a restart).
  bool placesHiddenAtStart = true;

  TFrameSettings();
  // A stored check box of the control centre (its design state when not stored).
  bool Checked(const std::string& name) const;
  void SetChecked(const std::string& name, bool on) { checkBoxes[name] = on; }
};

// Reads every frame key below `prefix` in the fixed order; missing keys keep the
// values `s` has (the defaults, or the present window values the caller put in).
void LoadFrameSettings(TXMLConfig& config, const std::string& prefix, TFrameSettings& s);
// Writes every frame key in the fixed order, with the recently used templates.
void SaveFrameSettings(TXMLConfig& config, const std::string& prefix, TFrameSettings& s,
                       const std::vector<std::string>& lastUsedTemplates);

}  // namespace qln
