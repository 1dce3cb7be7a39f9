// The search over a workspace's rows: words separated by blanks, each matched as
// "*word*" against the row's text (a blank before each of the 20 fields), all of
// them ("and") or any ("or"), letters a-z folded unless case-sensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

struct TSearchOptions {
  bool caseSensitive = false;  // "Case-sensitive"
  bool orCombination = false;  // "or" instead of "and"
};

// A search text compiled once and matched against many rows.
//
// A word without "?" can only match inside one field (the fields are joined by
// blanks and a word has none), so before a row's text is put together the
// matcher asks, per distinct text of each field, which words it contains; most
// rows are decided from those answers alone.
class TRowMatcher {
 public:
  TRowMatcher(const std::string& searchText, const TSearchOptions& options);
  bool Matches(const TWorkspace& ws, int row) const;
  // Matches a row text made as the search makes it (for tests).
  bool MatchesText(std::string rowText) const;

 private:
  struct TPattern {
    std::vector<std::string> pieces;  // the word split at "*"
    uint32_t need = 0;                // its pieces without "?" (bits of literals_)
    bool exact = false;               // one such piece is the whole pattern
    bool always = false;              // no pieces: matches every row
  };
  bool MatchPattern(const TPattern& p, const std::string& text) const;
  bool MatchesRowText(const TWorkspace& ws, int row) const;
  void Prepare(const TWorkspace& ws) const;
  uint32_t PiecesIn(std::string_view text) const;
  uint32_t Presence(const TWorkspace& ws, int row) const;

  std::vector<TPattern> patterns_;
  TSearchOptions options_;
  std::vector<std::string> literals_;  // distinct pieces without "?", at most 32
  uint32_t digitPieces_ = 0;           // literals made of digits only
  uint32_t datePieces_ = 0;            // literals a date text may contain
  bool prefilter_ = true;
  mutable const TWorkspace* prepared_ = nullptr;
  mutable std::vector<std::vector<uint32_t>> masks_;  // per field, per pool id
  mutable std::vector<uint32_t> fieldAny_;            // per field: the pieces any text holds
  mutable std::string buffer_;
  mutable std::string folded_;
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
