/*
 * Moves a workspace's view settings, column layout and rows between settings keys under a per-user
 * prefix and the text of list.ini. Each load reads a value with the current or default value as
 * fallback, so a missing key leaves that value unchanged. The column list is repaired on load so
 * that it holds no duplicate or out-of-range ids. ListIniText builds the whole text in memory, and
 * WriteListIni hands it to TSafeFileWriter in one write.
 */
#include "workspace/persistence.h"

#include <algorithm>

#include "common/language.h"
#include "common/safefile.h"
#include "settings/xmlconfig.h"
#include "workspace/wshelpers.h"

namespace qln {

namespace {

// At most 255 characters (never splitting one), on one line.
std::string IniText(std::string_view s) {
  std::string out;
  size_t chars = 0;
  // Characters are counted by their UTF-8 lead byte, so a multi-byte character is copied whole or
  // not at all, and a stray continuation byte counts as one character. The min() stops a sequence
  // that is cut off at the end of the input from reading past it.
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (chars == 255) break;
    // Each CR and each LF becomes a space, so a CR LF pair gives two spaces and the value stays on
    // one ini line.
    if (c == '\r' || c == '\n') out += ' ';
    else out.append(s.substr(i, std::min(len, s.size() - i)));
    i += len;
    ++chars;
  }
  return out;
}

}  // namespace

void LoadWorkspaceState(TXMLConfig& config, const std::string& prefix, TWorkspace& ws,
                        TWorkspaceViewState& state, std::vector<std::string>& templates) {
  state.details = config.ReadBool(prefix + ".form1.details1.checked", state.details);
  state.list = config.ReadBool(prefix + ".form1.list1.checked", state.list);
  state.smallIcons = config.ReadBool(prefix + ".form1.smallicons1.checked", state.smallIcons);
  state.icons = config.ReadBool(prefix + ".form1.icons1.checked", state.icons);
  // Five slots, i0 to i4, are read. Empty names and names already in the list are skipped, so the
  // caller's order is kept and new names go to the end.
  for (int n = 0; n <= 4; ++n) {
    const std::string name = config.ReadString(prefix + ".LastUsedTemplates.i" + std::to_string(n));
    if (!name.empty() && std::find(templates.begin(), templates.end(), name) == templates.end())
      templates.push_back(name);
  }
  const int column = static_cast<int>(config.ReadInteger(prefix + ".form1.listview2.sortcolumn", 0));
  const bool descending = config.ReadBool(prefix + ".form1.listview2.sortdirection", false);
  // The columns are rebuilt before the stored sort is applied. Without sort keys the list sorts on
  // column 0, ascending.
  ws.RebuildColumns();
  ws.SetSort(column, descending);
}

void SaveWorkspaceState(TXMLConfig& config, const std::string& prefix, const TWorkspace& ws,
                        const TWorkspaceViewState& state,
                        const std::vector<std::string>& templates) {
  const std::string p = prefix + ".form1.";
  config.WriteValue(p + "windowstate", state.windowState);
  config.WriteValue(p + "listview2.sortcolumn", ws.SortColumn());
  // Position and size are written only for a normal window (0), so a minimised or maximised close
  // does not overwrite the stored geometry.
  if (state.windowState == 0) {
    config.WriteValue(p + "top", state.top);
    config.WriteValue(p + "left", state.left);
    config.WriteValue(p + "width", state.width);
    config.WriteValue(p + "height", state.height);
  }
  config.WriteValue(p + "details1.checked", state.details);
  config.WriteValue(p + "list1.checked", state.list);
  config.WriteValue(p + "smallicons1.checked", state.smallIcons);
  config.WriteValue(p + "icons1.checked", state.icons);
  config.WriteValue(p + "logwindow1.checked", state.logWindow);
  config.WriteValue(p + "actionbar1.checked", state.actionBar);
  config.WriteValue(p + "listview2.sortdirection", ws.SortDescending());
  for (size_t n = 0; n < templates.size(); ++n)
    config.WriteValue(prefix + ".LastUsedTemplates.i" + std::to_string(n), templates[n]);
  config.WriteValue(p + "font.name", state.fontName);
  config.WriteValue(p + "font.size", state.fontSize);
  config.WriteValue(p + "font.style", state.fontStyle);
}

void LoadColumnsList(TXMLConfig& config, const std::string& prefix,
                     std::vector<TColumnEntry>& columns) {
  const std::vector<TColumnEntry> defaults = DefaultColumns();
  std::vector<TColumnEntry> list;
  // An id is accepted only inside the open range after kColumnIdBase, and only once. This drops
  // duplicate and unknown rows.
  auto known = [&](int id) {
    return id > kColumnIdBase && id < kColumnIdBase + kFieldCount &&
           std::none_of(list.begin(), list.end(), [&](const TColumnEntry& c) { return c.id == id; });
  };
  for (size_t row = 0; row < defaults.size(); ++row) {
    const std::string key = prefix + ".form3.columns.i" + std::to_string(row) + ".item";
    const std::optional<int64_t> v =
        ws::TryTextToInt(config.ReadString(key, std::to_string(defaults[row].id)));
    const int id = v && *v > 0 && *v < 100000 ? static_cast<int>(*v) : 0;
    if (known(id)) list.push_back({id, false, LanguageText(ColumnCaptionText(id))});
  }
  // Example: stored rows 10003, 10003, 10005 keep 10003 and 10005, and each default id not yet
  // taken follows in default order.
  for (const TColumnEntry& d : defaults)
    if (known(d.id)) list.push_back(d);
  for (TColumnEntry& c : list) {
    const std::string key = prefix + ".form3.columns.i" + std::to_string(c.id) + ".checked";
    try {
      // Without a stored value, ids below 10011 are shown and the others are hidden.
      c.shown = config.ReadBool(key, c.id < 10011);
    } catch (const std::exception&) {
      c.shown = c.id < 10011;  // a stored text that is no boolean
    }
  }
  columns = std::move(list);
}

void SaveColumnsList(TXMLConfig& config, const std::string& prefix,
                     const std::vector<TColumnEntry>& columns) {
  // Order is stored by row position and visibility by id, so a column's shown flag follows it when
  // the order changes.
  for (size_t row = 0; row < columns.size(); ++row)
    config.WriteValue(prefix + ".form3.columns.i" + std::to_string(row) + ".item",
                      std::to_string(columns[row].id));
  for (const TColumnEntry& c : columns)
    config.WriteValue(prefix + ".form3.columns.i" + std::to_string(c.id) + ".checked", c.shown);
}

std::string ListIniText(const TWorkspace& ws) {
  std::string out = "[Data]\n";
  std::string field;
  auto put = [&](const std::string& key, std::string_view value) {
    out += IniText(key);
    out += '=';
    out += IniText(value);
    out += '\n';
  };
  for (int i = 0; i < ws.RowCount(); ++i) {
    const std::string item = "Item[" + std::to_string(i) + "].";
    put(item + "caption", ws.Caption(i));
    put(item + "checked", ws.Checked(i) ? "1" : "0");
    for (int k = 0; k < kFieldCount; ++k) {
      // AppendField appends to its argument, so the shared buffer is cleared before each field.
      field.clear();
      ws.AppendField(i, k, field);
      put(item + "subitems[" + std::to_string(k) + "]", field);
    }
    put(item + "subitems.count", std::to_string(kFieldCount));
  }
  put("Items.count", std::to_string(ws.RowCount()));
  return out;
}

bool WriteListIni(const TWorkspace& ws, const std::string& path) {
  TSafeFileWriter w(path);
  // Commit is reached only after Open and Write succeed; any failed step returns false.
  return w.Open() && w.Write(ListIniText(ws)) && w.Commit();
}

}  // namespace qln
