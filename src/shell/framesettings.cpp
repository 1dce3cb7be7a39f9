/*
 * Holds the frame's settings in TFrameSettings and copies them to and from a TXMLConfig under the
 * key prefix p. The constructor fills the designed defaults; LoadFrameSettings then reads each
 * group using the current field values, or the keys' own defaults, as fallbacks, so it expects an
 * already constructed object. SaveFrameSettings writes the same groups back. Counted lists are
 * kept as a count key plus one key per item, with both key names taken from the keys helpers.
 */
#include "shell/framesettings.h"

#include <algorithm>
#include <filesystem>

#include "settings/keys.h"
#include "settings/xmlconfig.h"

namespace qln {

TFrameSettings::TFrameSettings() {
  // This map also decides which check boxes are loaded and saved, since both functions iterate
  // only over its entries.
  for (const auto& c : keys::kForm3CheckBoxes) checkBoxes[std::string(c.name)] = c.def;
  // The designed order of the column list.
  columnOrder = {10001, 10002, 10003, 10004, 10007, 10009, 10010, 10005, 10006, 10008,
                 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019};
  // Every column number in the range gets an entry, so its visibility is always read and written.
  for (int id = keys::kFirstColumnNumber; id <= keys::kLastColumnNumber; ++id)
    columnShown[id] = keys::ColumnCheckedDefault(id);
  soundFile = keys::SoundFileDefault();
  cddbHost = std::string(keys::kCddbHost.def);
}

bool TFrameSettings::Checked(const std::string& name) const {
  auto it = checkBoxes.find(name);
  // Names missing from the map fall back to keys::Form3CheckedDefault, not to false.
  return it != checkBoxes.end() ? it->second : keys::Form3CheckedDefault(name);
}

namespace {
int ReadInt(TXMLConfig& c, const std::string& key, int def) {
  // A stored text that is not a number makes ReadInteger throw EVariantTypeCastError, which leaves
  // the whole load.
  return static_cast<int>(c.ReadInteger(key, def));
}

std::vector<std::string> ReadHistory(TXMLConfig& c, const std::string& p,
                                     const keys::TListSetting& list, bool foldersOnly) {
  std::vector<std::string> out;
  // A zero, negative or missing count reads nothing.
  int n = ReadInt(c, p + list.Count(), 0);
  for (int i = 0; i < n; ++i) {
    std::string v = c.ReadString(p + list.Item(i));
    if (v.empty()) continue;
    if (foldersOnly) {
      std::error_code ec;
      // Empty entries and, for folder lists, paths that are not directories now are skipped, so
      // the result can be shorter than the count; the error_code form keeps is_directory from
      // throwing on access errors.
      if (!std::filesystem::is_directory(v, ec)) continue;
    }
    out.push_back(v);
  }
  return out;
}

void WriteHistory(TXMLConfig& c, const std::string& p, const keys::TListSetting& list,
                  const std::vector<std::string>& items) {
  // Only items.size() keys are written; older keys with higher numbers stay in the file, but the
  // count written with them keeps ReadHistory from reaching them.
  for (size_t i = 0; i < items.size(); ++i)
    c.WriteValue(p + list.Item(static_cast<int>(i)), items[i]);
}
}  // namespace

void LoadFrameSettings(TXMLConfig& c, const std::string& p, TFrameSettings& s) {
  // 1. the control centre's check boxes
  for (auto& [name, on] : s.checkBoxes) on = c.ReadBool(p + keys::Form3Checked(name), on);
  // Derived after the check boxes are read, so it reflects the file.
  s.placesHiddenAtStart = s.Checked("FlatCheckBox1");
  // 2. the column list: the number at each row, then each column's visibility
  std::vector<int> order;
  for (int row = 0; row < keys::kColumnRows; ++row) {
    // Rows beyond the current order default to 0, which fails the permutation check unless the
    // file supplies them.
    int present = row < static_cast<int>(s.columnOrder.size()) ? s.columnOrder[row] : 0;
    order.push_back(ReadInt(c, p + keys::ColumnItem(row), present));
  }
  // Only a permutation of the 19 numbers is taken; a damaged list keeps the present one.
  std::vector<int> sorted = order;
  // Any arrangement of 10001 to 10019 sorts to that run and is accepted; a list holding 10003
  // twice sorts to 10003, 10003 in the slots meant for 10003 and 10004, so the current order
  // stays.
  std::sort(sorted.begin(), sorted.end());
  bool valid = true;
  for (int i = 0; i < keys::kColumnRows; ++i)
    if (sorted[i] != keys::kFirstColumnNumber + i) valid = false;
  if (valid) s.columnOrder = order;
  // Visibility is read even when the order was rejected.
  for (auto& [id, shown] : s.columnShown) shown = c.ReadBool(p + keys::ColumnChecked(id), shown);
  // 3. the interface font
  s.fontName = ReadSetting(c, p, keys::kFontName);
  s.fontSize = static_cast<int>(ReadSetting(c, p, keys::kFontSize));
  s.fontStyle = ReadSetting(c, p, keys::kFontStyle);
  // 4. the language (the pack itself is loaded by the frame)
  s.language = ReadSetting(c, p, keys::kLanguage);
  // 5. sound, replacement texts, CDDB server
  s.soundFile = c.ReadString(p + std::string(keys::kSoundFile), keys::SoundFileDefault());
  for (int i = 0; i < keys::kReplacementCount; ++i)
    s.replacements[i] = c.ReadString(p + keys::ReplacementText(i), s.replacements[i]);
  s.cddbHost = ReadSetting(c, p, keys::kCddbHost);
  s.cddbPort = ReadSetting(c, p, keys::kCddbPort);
  // 6. player panel
  s.playerLeft = static_cast<int>(ReadSetting(c, p, keys::kPlayerLeft));
  s.playerTop = ReadInt(c, p + std::string(keys::kPlayerTop), s.playerTop);
  s.playerTimeMode = static_cast<int>(ReadSetting(c, p, keys::kPlayerTimeMode));
  // 7. item actions and start-up action
  s.doubleClickAction = static_cast<int>(ReadSetting(c, p, keys::kDoubleClickAction));
  s.clickAction = static_cast<int>(ReadSetting(c, p, keys::kClickAction));
  s.ctrlDelAction = static_cast<int>(ReadSetting(c, p, keys::kCtrlDelAction));
  s.startupAction = static_cast<int>(ReadSetting(c, p, keys::kStartupAction));
  // 8. frame position, size and state
  s.frameTop = static_cast<int>(ReadSetting(c, p, keys::kFrameTop));
  s.frameLeft = static_cast<int>(ReadSetting(c, p, keys::kFrameLeft));
  // The current values serve as defaults here, matching the save, which writes these only when
  // they are positive or non-negative.
  s.frameWidth = ReadInt(c, p + std::string(keys::kFrameWidth), s.frameWidth);
  s.frameHeight = ReadInt(c, p + std::string(keys::kFrameHeight), s.frameHeight);
  s.frameWindowState = ReadInt(c, p + std::string(keys::kFrameWindowState), s.frameWindowState);
  // 9. player and tag editor options
  s.playerShown = ReadSetting(c, p, keys::kPlayerShown);
  s.autoSkip = ReadSetting(c, p, keys::kAutoSkip);
  s.shuffle = ReadSetting(c, p, keys::kShuffle);
  s.repeatAll = ReadSetting(c, p, keys::kRepeatAll);
  s.autoCycle = ReadSetting(c, p, keys::kAutoCycle);
  for (size_t i = 0; i < s.patternEntries.size(); ++i)
    s.patternEntries[i] = c.ReadBool(p + std::string(keys::kPatternEntries[i]), s.patternEntries[i]);
  // 10. log panel
  s.logWindow = ReadSetting(c, p, keys::kLogWindow);
  // 11. places
  s.places.clear();
  int places = ReadInt(c, p + keys::kPlaces.Count(), 0);
  for (int n = 0; n < places; ++n)
    s.places.push_back({c.ReadString(p + keys::PlaceCaption(n)), c.ReadString(p + keys::PlacePath(n))});
  // 12. filters
  s.filters.clear();
  int filters = ReadInt(c, p + keys::kFilters.Count(), 0);
  for (int n = 0; n < filters; ++n) {
    TFilterSetting f;
    f.caption = c.ReadString(p + keys::FilterCaption(n));
    for (int k = 0; k < 4; ++k) f.values[k] = c.ReadString(p + keys::FilterValue(n, k));
    // A filter with no stored flag is inactive.
    f.active = c.ReadBool(p + keys::FilterActive(n), false);
    s.filters.push_back(f);
  }
  // 13. histories (folders of the add-files window only when they still exist)
  s.filterHistory = ReadHistory(c, p, keys::kFilterHistory, false);
  s.renameHistory = ReadHistory(c, p, keys::kRenameHistory, false);
  s.folderHistory = ReadHistory(c, p, keys::kFolderHistory, true);
  // 14. skin
  s.skin = ReadSetting(c, p, keys::kSkin);
}

void SaveFrameSettings(TXMLConfig& c, const std::string& p, TFrameSettings& s,
                       const std::vector<std::string>& lastUsedTemplates) {
  // Empty rename entries are removed before the count is written, so the count matches the items
  // written; the other two histories are written as they are.
  s.renameHistory.erase(std::remove(s.renameHistory.begin(), s.renameHistory.end(), std::string()),
                        s.renameHistory.end());
  WriteSetting(c, p, keys::kLanguage, s.language);
  c.WriteValue(p + std::string(keys::kSoundFile), s.soundFile);
  for (int i = 0; i < keys::kReplacementCount; ++i)
    c.WriteValue(p + keys::ReplacementText(i), s.replacements[i]);
  WriteSetting(c, p, keys::kCddbHost, s.cddbHost);
  WriteSetting(c, p, keys::kCddbPort, s.cddbPort);
  WriteSetting(c, p, keys::kSkin, s.skin);
  WriteSetting(c, p, keys::kPlayerLeft, s.playerLeft);
  c.WriteValue(p + std::string(keys::kPlayerTop), s.playerTop);
  WriteSetting(c, p, keys::kPlayerTimeMode, s.playerTimeMode);
  WriteSetting(c, p, keys::kDoubleClickAction, s.doubleClickAction);
  WriteSetting(c, p, keys::kClickAction, s.clickAction);
  WriteSetting(c, p, keys::kCtrlDelAction, s.ctrlDelAction);
  WriteSetting(c, p, keys::kStartupAction, s.startupAction);
  // The cast to int selects the signed integral overload, so the count is stored in decimal.
  c.WriteValue(p + keys::kFilterHistory.Count(), static_cast<int>(s.filterHistory.size()));
  c.WriteValue(p + keys::kRenameHistory.Count(), static_cast<int>(s.renameHistory.size()));
  c.WriteValue(p + keys::kPlaces.Count(), static_cast<int>(s.places.size()));
  c.WriteValue(p + keys::kFolderHistory.Count(), static_cast<int>(s.folderHistory.size()));
  WriteSetting(c, p, keys::kPlayerShown, s.playerShown);
  WriteSetting(c, p, keys::kAutoSkip, s.autoSkip);
  WriteSetting(c, p, keys::kShuffle, s.shuffle);
  WriteSetting(c, p, keys::kRepeatAll, s.repeatAll);
  WriteSetting(c, p, keys::kAutoCycle, s.autoCycle);
  for (size_t i = 0; i < s.patternEntries.size(); ++i)
    c.WriteValue(p + std::string(keys::kPatternEntries[i]), s.patternEntries[i]);
  for (size_t row = 0; row < s.columnOrder.size(); ++row)
    c.WriteValue(p + keys::ColumnItem(static_cast<int>(row)), std::to_string(s.columnOrder[row]));
  for (const auto& [id, shown] : s.columnShown) c.WriteValue(p + keys::ColumnChecked(id), shown);
  for (const auto& [name, on] : s.checkBoxes) c.WriteValue(p + keys::Form3Checked(name), on);
  for (size_t n = 0; n < s.places.size(); ++n) {
    c.WriteValue(p + keys::PlaceCaption(static_cast<int>(n)), s.places[n].caption);
    c.WriteValue(p + keys::PlacePath(static_cast<int>(n)), s.places[n].path);
  }
  for (size_t n = 0; n < s.filters.size(); ++n) {
    int i = static_cast<int>(n);
    c.WriteValue(p + keys::FilterCaption(i), s.filters[n].caption);
    for (int k = 0; k < 4; ++k) c.WriteValue(p + keys::FilterValue(i, k), s.filters[n].values[k]);
    c.WriteValue(p + keys::FilterActive(i), s.filters[n].active);
  }
  // The filter count is written after its items.
  c.WriteValue(p + keys::kFilters.Count(), static_cast<int>(s.filters.size()));
  WriteHistory(c, p, keys::kFilterHistory, s.filterHistory);
  WriteHistory(c, p, keys::kRenameHistory, s.renameHistory);
  WriteHistory(c, p, keys::kFolderHistory, s.folderHistory);
  // No count key is written for the templates here.
  for (size_t n = 0; n < lastUsedTemplates.size(); ++n)
    c.WriteValue(p + keys::LastUsedTemplate(static_cast<int>(n)), lastUsedTemplates[n]);
  // The frame's own window values, so the next start opens where this one ended.
  WriteSetting(c, p, keys::kFrameTop, s.frameTop);
  WriteSetting(c, p, keys::kFrameLeft, s.frameLeft);
  // A zero or negative size, or a negative window state, skips the write and leaves the value
  // already in the file.
  if (s.frameWidth > 0) c.WriteValue(p + std::string(keys::kFrameWidth), s.frameWidth);
  if (s.frameHeight > 0) c.WriteValue(p + std::string(keys::kFrameHeight), s.frameHeight);
  if (s.frameWindowState >= 0)
    c.WriteValue(p + std::string(keys::kFrameWindowState), s.frameWindowState);
}

}  // namespace qln
