#include "workspace/search.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>

#include "common/language.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"

namespace qln {

namespace {

void FoldAscii(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

size_t CharLen(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// Length of the match of `piece` ("?" = any one character) at `pos`, or npos.
size_t MatchAt(const std::string& text, size_t pos, const std::string& piece) {
  size_t t = pos;
  for (char c : piece) {
    if (t >= text.size()) return std::string::npos;
    if (c == '?') {
      t += std::min(CharLen(static_cast<unsigned char>(text[t])), text.size() - t);
    } else {
      if (text[t] != c) return std::string::npos;
      ++t;
    }
  }
  return t - pos;
}

}  // namespace

TRowMatcher::TRowMatcher(const std::string& searchText, const TSearchOptions& options)
    : options_(options) {
  // Every blank ends a word, so two blanks make an empty word (which matches all).
  size_t start = 0;
  for (;;) {
    const size_t blank = searchText.find(' ', start);
    std::string word = searchText.substr(start, blank == std::string::npos ? std::string::npos
                                                                            : blank - start);
    if (!options_.caseSensitive) FoldAscii(word);
    TPattern p;
    size_t s = 0;
    for (;;) {
      const size_t star = word.find('*', s);
      std::string piece = word.substr(s, star == std::string::npos ? std::string::npos : star - s);
      if (!piece.empty()) p.pieces.push_back(std::move(piece));
      if (star == std::string::npos) break;
      s = star + 1;
    }
    patterns_.push_back(std::move(p));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  // The literal pieces and which patterns need them.
  for (TPattern& p : patterns_) {
    p.always = p.pieces.empty();
    size_t literal = 0;
    for (const std::string& piece : p.pieces) {
      if (piece.find('?') != std::string::npos) continue;
      ++literal;
      size_t j = std::find(literals_.begin(), literals_.end(), piece) - literals_.begin();
      if (j == literals_.size()) {
        if (literals_.size() == 32) {
          prefilter_ = false;  // more words than the masks hold: plain matching
          continue;
        }
        literals_.push_back(piece);
      }
      p.need |= 1u << j;
    }
    p.exact = p.pieces.size() == 1 && literal == 1;
  }
  // Which pieces a number or a date text can hold: digits, the format's own
  // characters (separators, AM/PM) and, for formats with names, any letter.
  std::string dateChars = "0123456789 ";
  for (nl_item item : {D_FMT, T_FMT, T_FMT_AMPM, AM_STR, PM_STR}) {
    const char* f = nl_langinfo(item);
    for (; f && *f; ++f) {
      if (*f == '%' && f[1]) {
        ++f;
        if (std::strchr("dmyYHIMSepDTRFrnt%EO", *f) == nullptr) dateChars.clear();  // anything
        continue;
      }
      dateChars += *f;
    }
    if (dateChars.empty()) break;
  }
  std::string foldedDateChars = dateChars;
  if (!options_.caseSensitive) FoldAscii(foldedDateChars);
  // Runs of digits in a date text are short (two, four for the year): a longer
  // number cannot be found there.
  size_t longestRun = 0, run = 0;
  for (char c : ws::FileDateText(253402300799 / 2)) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  for (size_t j = 0; j < literals_.size(); ++j) {
    const std::string& l = literals_[j];
    const bool digits = l.find_first_not_of("0123456789") == std::string::npos;
    if (digits) digitPieces_ |= 1u << j;
    if (dateChars.empty() || (l.find_first_not_of(foldedDateChars) == std::string::npos &&
                              !(digits && l.size() > longestRun)))
      datePieces_ |= 1u << j;
  }
}

uint32_t TRowMatcher::PiecesIn(std::string_view text) const {
  std::string_view t = text;
  if (!options_.caseSensitive) {
    folded_.assign(text);
    FoldAscii(folded_);
    t = folded_;
  }
  uint32_t mask = 0;
  for (size_t j = 0; j < literals_.size(); ++j)
    if (t.find(literals_[j]) != std::string_view::npos) mask |= 1u << j;
  return mask;
}

void TRowMatcher::Prepare(const TWorkspace& ws) const {
  if (prepared_ != &ws) {
    masks_.assign(kFieldCount, {});
    fieldAny_.assign(kFieldCount, 0);
  }
  prepared_ = &ws;
  for (int f = 0; f < kFieldCount; ++f) {
    const TStringPool& pool = ws.Pool(f);
    std::vector<uint32_t>& m = masks_[static_cast<size_t>(f)];
    uint32_t& any = fieldAny_[static_cast<size_t>(f)];
    if (m.size() > pool.Size()) {  // the pool started afresh
      m.clear();
      any = 0;
    }
    for (uint32_t id = static_cast<uint32_t>(m.size()); id < pool.Size(); ++id) {
      m.push_back(PiecesIn(pool.Get(id)));
      any |= m.back();
    }
  }
}

// The literal pieces found in any field of the row. The texts stored as numbers
// (and dates) are only written out when a piece they could hold is still missing
// and could still decide the row.
uint32_t TRowMatcher::Presence(const TWorkspace& ws, int row) const {
  uint32_t mask = 0;
  uint32_t inlineFields = 0;  // bit f: field f holds a number
  for (int f = 0; f < kFieldCount; ++f) {
    const uint32_t cell = ws.Cell(row, f);
    if (TWorkspace::IsInlineCell(cell)) {
      inlineFields |= 1u << f;
      continue;
    }
    // A field none of whose texts holds a piece needs no look-up.
    if (fieldAny_[static_cast<size_t>(f)] & ~mask) mask |= masks_[static_cast<size_t>(f)][cell];
  }
  if (!inlineFields) return mask;
  if (!options_.orCombination) {
    // "and": a pattern missing a piece that no number or date can hold fails the row anyway.
    for (const TPattern& p : patterns_)
      if (p.need & ~mask & ~(digitPieces_ | datePieces_)) return mask;
  }
  for (int f = 0; f < kFieldCount; ++f) {
    if (!(inlineFields & (1u << f))) continue;
    const uint32_t wanted = f == fiFiledate ? datePieces_ : digitPieces_;
    if (!(wanted & ~mask)) continue;
    std::string text;
    ws.AppendField(row, f, text);
    mask |= PiecesIn(text) & wanted;
  }
  return mask;
}

bool TRowMatcher::MatchPattern(const TPattern& p, const std::string& text) const {
  size_t pos = 0;
  for (const std::string& piece : p.pieces) {
    if (piece.find('?') == std::string::npos) {
      const size_t at = text.find(piece, pos);
      if (at == std::string::npos) return false;
      pos = at + piece.size();
      continue;
    }
    bool found = false;
    for (size_t at = pos; at < text.size(); ++at) {
      const size_t len = MatchAt(text, at, piece);
      if (len != std::string::npos) {
        pos = at + len;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool TRowMatcher::MatchesText(std::string rowText) const {
  if (!options_.caseSensitive) FoldAscii(rowText);
  for (const TPattern& p : patterns_) {
    const bool m = MatchPattern(p, rowText);
    if (options_.orCombination && m) return true;
    if (!options_.orCombination && !m) return false;
  }
  return !options_.orCombination;
}

bool TRowMatcher::Matches(const TWorkspace& ws, int row) const {
  if (!prefilter_) return MatchesRowText(ws, row);
  Prepare(ws);
  const uint32_t present = Presence(ws, row);
  bool unsure = false;
  for (const TPattern& p : patterns_) {
    const bool possible = p.always || (present & p.need) == p.need;
    const bool sure = p.always || (p.exact && possible);
    if (options_.orCombination) {
      if (sure) return true;
      unsure = unsure || possible;
    } else {
      if (!possible) return false;
      unsure = unsure || !sure;
    }
  }
  if (!unsure) return !options_.orCombination;
  return MatchesRowText(ws, row);
}

bool TRowMatcher::MatchesRowText(const TWorkspace& ws, int row) const {
  buffer_.clear();
  for (int f = 0; f < kFieldCount; ++f) {
    buffer_ += ' ';
    ws.AppendField(row, f, buffer_);
  }
  if (!options_.caseSensitive) FoldAscii(buffer_);
  for (const TPattern& p : patterns_) {
    const bool m = MatchPattern(p, buffer_);
    if (options_.orCombination && m) return true;
    if (!options_.orCombination && !m) return false;
  }
  return !options_.orCombination;
}

int FindNextRow(const TWorkspace& ws, const std::string& searchText,
                const TSearchOptions& options, int start) {
  TRowMatcher matcher(searchText, options);
  for (int r = std::max(start, 0); r < ws.RowCount(); ++r)
    if (matcher.Matches(ws, r)) return r;
  return -1;
}

int TSearchState::Search(TWorkspace& ws) {
  lastHit = -1;
  return Run(ws, 0);
}

int TSearchState::SearchAgain(TWorkspace& ws) { return Run(ws, lastHit + 1); }

int TSearchState::Run(TWorkspace& ws, int start) {
  const int r = FindNextRow(ws, text, options, start);
  if (r >= 0) {
    ws.SetAllHighlighted(false);
    ws.SetHighlighted(r, true);
    lastHit = r;
    return r;
  }
  const int answer = UIHost().MessageBox(LanguageText(107), "", mkQuestion, mbYesNo);
  // From the first row a second run finds nothing new: asking once is enough.
  if (answer == mrYes && start > 0) return Search(ws);
  return -1;
}

}  // namespace qln
