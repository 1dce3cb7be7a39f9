/*
 * Builds settings key strings by joining fixed pieces with numbers and looks up check-box
 * defaults. ReadShowSplashSetting reads one flag at start-up through SettingsPass.
 */
#include "settings/keys.h"

#include "common/paths.h"
#include "settings/settingsprefix.h"

namespace qln::keys {

std::string Form3Checked(std::string_view checkBoxName) {
  return ".form3." + std::string(checkBoxName) + ".checked";
}

// Linear search over the table; an unlisted name gives false.
bool Form3CheckedDefault(std::string_view checkBoxName) {
  for (const auto& c : kForm3CheckBoxes)
    if (c.name == checkBoxName) return c.def;
  return false;
}

std::string ColumnItem(int row) { return ".form3.columns.i" + std::to_string(row) + ".item"; }

// Indexed by column number, unlike ColumnItem's row: row 0 gives ".form3.columns.i0.item", and
// column 10001 gives ".form3.columns.i10001.checked".
std::string ColumnChecked(int columnNumber) {
  return ".form3.columns.i" + std::to_string(columnNumber) + ".checked";
}

std::string SoundFileDefault() { return apppath() + "notify.wav"; }

// i = 0 gives ".form3.flatedit2.text"; i = 7 gives ".form3.flatedit9.text".
std::string ReplacementText(int i) { return ".form3.flatedit" + std::to_string(2 + i) + ".text"; }

std::string TListSetting::Count() const { return std::string(base) + ".items.count"; }

std::string TListSetting::Item(int n) const {
  return std::string(base) + ".items.i" + std::to_string(n);
}

std::string PlaceCaption(int n) { return kPlaces.Item(n) + ".caption"; }
// PlacePath(2) gives ".form3.listview1.items.i2.i0".
std::string PlacePath(int n) { return kPlaces.Item(n) + ".i0"; }
std::string FilterCaption(int n) { return kFilters.Item(n); }
std::string FilterValue(int n, int k) { return kFilters.Item(n) + ".i" + std::to_string(k); }
std::string FilterActive(int n) { return ".form3.listview6.checked.i" + std::to_string(n); }
std::string LastUsedTemplate(int n) { return ".LastUsedTemplates.i" + std::to_string(n); }

}  // namespace qln::keys

namespace qln {

bool ReadShowSplashSetting(const std::string& fileName) {
  bool show = keys::kShowSplash.def;
  // An empty name means SettingsFileName(); if the pass never calls the lambda, the default stays.
  SettingsPass(fileName.empty() ? SettingsFileName() : fileName, [&](TXMLConfig& config) {
    show = ReadSetting(config, SettingsPrefix(), keys::kShowSplash);
  });
  return show;
}

}  // namespace qln
