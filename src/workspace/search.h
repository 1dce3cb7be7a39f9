// The search over a workspace's rows: words separated by blanks, each matched as
// "*word*" against the row's text (a blank before each of the 20 fields), all of
// them ("and") or any ("or"), letters a-z folded unless case-sensitive.
#pragma once

#include <string>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

struct TSearchOptions {
  bool caseSensitive = false;  // "Case-sensitive"
  bool orCombination = false;  // "or" instead of "and"
};

// A search text compiled once and matched against many rows.
class TRowMatcher {
 public:
  TRowMatcher(const std::string& searchText, const TSearchOptions& options);
  bool Matches(const TWorkspace& ws, int row) const;
  // Matches a row text made as the search makes it (for tests).
  bool MatchesText(std::string rowText) const;

 private:
  struct TPattern {
    std::vector<std::string> pieces;  // the word split at "*"
  };
  bool MatchPattern(const TPattern& p, const std::string& text) const;
  std::vector<TPattern> patterns_;
  TSearchOptions options_;
  mutable std::string buffer_;
};

// The first row from `start` on whose text matches, or -1.
int FindNextRow(const TWorkspace& ws, const std::string& searchText,
                const TSearchOptions& options, int start);

// The search window's state: the text, options and last hit, one for all workspaces.
class TSearchState {
 public:
  std::string text;
  TSearchOptions options;
  int lastHit = -1;
  // "Search": from the first row. "Search again": from the row after the last hit.
  // A hit is highlighted alone; without one, language text 107 asks whether to
  // start again from the top. Returns the row found or -1.
  int Search(TWorkspace& ws);
  int SearchAgain(TWorkspace& ws);

 private:
  int Run(TWorkspace& ws, int start);
};

}  // namespace qln
