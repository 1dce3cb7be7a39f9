// What a workspace keeps: its view state in the settings file (read when it is
// created, written when it closes) and, on request, its rows in list.ini.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

class TXMLConfig;

// The window values a workspace stores; the GUI fills and applies the window parts.
struct TWorkspaceViewState {
  int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
  int top = 0, left = 0, width = 0, height = 0;
  // View style entries: Details is on as designed.
  bool details = true, list = false, smallIcons = false, icons = false;
  bool logWindow = false;  // the workspace's "Log window" entry
  bool actionBar = true;   // the action bar is shown
  std::string fontName;
  int fontSize = 0;
  std::string fontStyle;  // FontStyleToName form
};

// Reads the view style, the recently used templates (appended to `templates`
// when new) and the sort column and direction; applies the sort to the list and
// rebuilds its columns. `prefix` is the per-user settings prefix.
void LoadWorkspaceState(TXMLConfig& config, const std::string& prefix, TWorkspace& ws,
                        TWorkspaceViewState& state, std::vector<std::string>& templates);
// Writes the keys in their fixed order.
void SaveWorkspaceState(TXMLConfig& config, const std::string& prefix, const TWorkspace& ws,
                        const TWorkspaceViewState& state,
                        const std::vector<std::string>& templates);

// The Columns list in the settings: ".form3.columns.i" + row + ".item" (the column
// id at row 0..18) and ".form3.columns.i" + id + ".checked". A stored list that
// names an id twice or an unknown one keeps the valid rows; ids it misses follow
// in their default order, so the list always holds the 19 columns once.
void LoadColumnsList(TXMLConfig& config, const std::string& prefix,
                     std::vector<TColumnEntry>& columns);
void SaveColumnsList(TXMLConfig& config, const std::string& prefix,
                     const std::vector<TColumnEntry>& columns);

// The text of list.ini: section "Data", per row its caption, check box, the 20
// fields and their count, then "Items.count". Keys and values are single lines
// cut to 255 characters.
std::string ListIniText(const TWorkspace& ws);
// Replaces `path` (normally apppath() + "list.ini") with the list; false on failure.
bool WriteListIni(const TWorkspace& ws, const std::string& path);

}  // namespace qln
