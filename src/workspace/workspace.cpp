/*
 * Holds the rows of one workspace as fixed records in blocks. Each of the 20 cells is a uint32:
 * either a small number or file time stored inline under kInline, or an id into that field's
 * string pool. order_ maps each shown row position to a record, and freed records are reused
 * before new ones are made. Every flag change goes through SetFlags, which keeps the checked and
 * highlighted counters right. Each change is bracketed by observer notifications. Sorting builds
 * keys from sortkeys and then rewrites order_. A global active workspace serves the free functions
 * at the end.
 */
#include "workspace/workspace.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/helpers.h"
#include "common/language.h"
#include "workspace/sortkeys.h"
#include "common/action.h"
#include "common/uihost.h"
#include "workspace/wshelpers.h"

namespace qln {

const std::array<const char*, kFieldCount> kFieldNames = {
    "Filename", "Artist",  "Title",  "Length", "Filesize",  "Bitrate",   "Filetype",
    "Genre",    "Filedate/time", "Album", "Track", "Year",   "Volume",    "Path",
    "Comment",  "Copyright", "Composer", "Encoder", "Displayed Tag", "File owner"};

namespace {

struct TDefaultColumn {
  int id;
  int caption;
};
// Default order of the Columns list and the language text of each caption.
constexpr TDefaultColumn kDefaultColumns[] = {
    {10001, 30}, {10002, 31}, {10003, 32}, {10004, 33}, {10007, 36},  {10009, 38}, {10010, 39},
    {10005, 34}, {10006, 35}, {10008, 37}, {10011, 40}, {10012, 127}, {10013, 129},
    {10014, 159}, {10015, 160}, {10016, 161}, {10017, 162}, {10018, 175}, {10019, 201}};

bool IsNumericField(int field) {
  return field == fiLength || field == fiFilesize || field == fiBitrate || field == fiTrack ||
         field == fiYear;
}

// The plain decimal form of a number 0..2^31-1 (no sign, no leading zeros).
bool PlainNumber(std::string_view s, uint32_t& value) {
  // At most 10 digits and no leading zero. "007" stays pooled text, because AppendCell writes the
  // value back with to_chars and would drop the zeros. The 2^31 limit keeps the value under the
  // kInline bit.
  if (s.empty() || s.size() > 10) return false;
  if (s[0] == '0') {
    if (s.size() != 1) return false;
    value = 0;
    return true;
  }
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v >= 0x80000000ull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// The workspace that GetCellText, SetCellText and GetDataCount act on. The destructor resets it
// when that workspace goes away.
TWorkspace* gActive = nullptr;

}  // namespace

std::vector<TColumnEntry> DefaultColumns() {
  std::vector<TColumnEntry> list;
  for (const TDefaultColumn& c : kDefaultColumns)
    list.push_back({c.id, c.id < 10011, LanguageText(c.caption)});
  return list;
}

int ColumnCaptionText(int columnId) {
  // The column id equal to the base is the fixed Filename column. It uses the same caption (29)
  // that the constructor and RebuildColumns give column 0.
  if (columnId == kColumnIdBase) return 29;
  for (const TDefaultColumn& c : kDefaultColumns)
    if (c.id == columnId) return c.caption;
  return -1;
}

TWorkspace::TWorkspace() : columns_(DefaultColumns()) {
  visibleFields_.push_back(fiFilename);
  visibleCaptions_.push_back(LanguageText(29));
}

TWorkspace::~TWorkspace() {
  if (gActive == this) gActive = nullptr;
}

// ---- storage ----------------------------------------------------------------

uint32_t TWorkspace::NewRecord() {
  // Freed records are reused last-in first-out. Otherwise a new block is allocated as soon as
  // recordCount_ >> kBlockShift reaches the number of blocks.
  if (!freeRecords_.empty()) {
    uint32_t r = freeRecords_.back();
    freeRecords_.pop_back();
    return r;
  }
  if ((recordCount_ >> kBlockShift) >= blocks_.size())
    blocks_.push_back(std::make_unique<TRowRec[]>(kBlockSize));
  return recordCount_++;
}

uint32_t TWorkspace::Encode(int field, std::string_view text, const std::optional<int64_t>& time) {
  // 0 is the pool id of the empty text in every pool, so an empty cell needs no storage.
  if (text.empty()) return 0;
  uint32_t v;
  if (IsNumericField(field) && PlainNumber(text, v)) return kInline | v;
  if (field == fiFiledate) {
    std::optional<int64_t> t = time;
    // A time parsed from the text is kept only if formatting it back gives the same text, so the
    // cell reproduces its text exactly. A time passed in by the caller skips this check.
    if (!t) {
      t = ws::ParseFileDateText(text);
      if (t && ws::FileDateText(*t) != text) t.reset();
    }
    // Times outside 0..2^31-1 are not stored inline and fall through to the pool.
    if (t && *t >= 0 && *t < 0x80000000ll) return kInline | static_cast<uint32_t>(*t);
  }
  return pools_[static_cast<size_t>(field)].Intern(text);
}

void TWorkspace::AppendCell(int field, uint32_t cell, std::string& out) const {
  // A cell without the kInline bit is a pool id, and id 0 reads as the empty text.
  if (!(cell & kInline)) {
    out += pools_[static_cast<size_t>(field)].Get(cell);
    return;
  }
  const uint32_t v = cell & ~kInline;
  if (field == fiFiledate) {
    out += ws::FileDateText(v);
    return;
  }
  char buf[16];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, p);
}

std::string TWorkspace::GetField(int row, int field) const {
  std::string s;
  AppendField(row, field, s);
  return s;
}

void TWorkspace::AppendField(int row, int field, std::string& out) const {
  // A row or field out of range appends nothing, so GetField returns an empty string.
  if (!ValidRow(row) || field < 0 || field >= kFieldCount) return;
  AppendCell(field, RowRec(row).cell[field], out);
}

void TWorkspace::SetField(int row, int field, std::string_view text) {
  if (!ValidRow(row) || field < 0 || field >= kFieldCount) return;
  // No time is passed here, so a file date given as text is parsed and checked by Encode.
  RowRec(row).cell[field] = Encode(field, text);
  Notify([&](TWorkspaceObserver& o) { o.RowsChanged(row, row); });
}

std::string TWorkspace::FullPath(int row) const {
  std::string p = GetField(row, fiPath);
  // Adds a slash unless the path already ends in one. An empty path gives "/" followed by the file
  // name.
  if (p.empty() || p.back() != '/') p += '/';
  AppendField(row, fiFilename, p);
  return p;
}

// ---- check boxes and highlight ------------------------------------------------

bool TWorkspace::Checked(int row) const { return ValidRow(row) && (RowRec(row).flags & kChecked); }
bool TWorkspace::Highlighted(int row) const {
  return ValidRow(row) && (RowRec(row).flags & kHighlighted);
}

// Every flag change must pass through here. The counters move by the difference of each bit: a
// checked row that is unchecked gives 0 - 1 = -1 to checked_.
void TWorkspace::SetFlags(uint32_t r, uint8_t flags) {
  uint8_t& f = Rec(r).flags;
  checked_ += ((flags & kChecked) != 0) - ((f & kChecked) != 0);
  marked_ += ((flags & kHighlighted) != 0) - ((f & kHighlighted) != 0);
  f = flags;
}

void TWorkspace::SetChecked(int row, bool on) {
  // Nothing changes and no observer is told when the row already has the asked state.
  if (!ValidRow(row) || Checked(row) == on) return;
  const uint32_t r = order_[static_cast<size_t>(row)];
  SetFlags(r, static_cast<uint8_t>(Rec(r).flags ^ kChecked));
  Notify([&](TWorkspaceObserver& o) { o.RowsChanged(row, row); });
}

void TWorkspace::SetHighlighted(int row, bool on) {
  if (!ValidRow(row) || Highlighted(row) == on) return;
  const uint32_t r = order_[static_cast<size_t>(row)];
  SetFlags(r, static_cast<uint8_t>(Rec(r).flags ^ kHighlighted));
  Notify([&](TWorkspaceObserver& o) { o.RowsChanged(row, row); });
}

void TWorkspace::ChangeAllFlags(uint8_t bit, int mode) {
  for (uint32_t r : order_) {
    const uint8_t f = Rec(r).flags;
    // Mode 0 clears the bit, mode 1 sets it, and mode 2 toggles it.
    const uint8_t nf = static_cast<uint8_t>(mode == 0 ? f & ~bit : mode == 1 ? f | bit : f ^ bit);
    SetFlags(r, nf);
  }
  // One notification covers every row, and none is sent for an empty workspace.
  if (RowCount()) Notify([&](TWorkspaceObserver& o) { o.RowsChanged(0, RowCount() - 1); });
}

void TWorkspace::SetAllChecked(bool on) { ChangeAllFlags(kChecked, on ? 1 : 0); }
void TWorkspace::InvertChecked() { ChangeAllFlags(kChecked, 2); }
void TWorkspace::SetAllHighlighted(bool on) { ChangeAllFlags(kHighlighted, on ? 1 : 0); }
void TWorkspace::InvertHighlighted() { ChangeAllFlags(kHighlighted, 2); }

// ---- rows coming and going -----------------------------------------------------

int TWorkspace::InsertRow(int position, const TRowValues& values) {
  const int n = RowCount();
  // A negative or too large position appends. For example, with 5 rows, position 7 becomes 5.
  const int pos = (position < 0 || position >= n) ? n : position;
  Notify([&](TWorkspaceObserver& o) { o.RowsAboutToBeInserted(pos, pos); });
  const uint32_t r = NewRecord();
  TRowRec& rec = Rec(r);
  for (int f = 0; f < kFieldCount; ++f)
    rec.cell[f] = Encode(f, values.field[static_cast<size_t>(f)],
                         f == fiFiledate ? values.fileTime : std::nullopt);
  // SetFlags takes the counter change from the current flags, so they are zeroed first. After
  // that, a new row adds exactly one to checked_, and new rows start checked.
  rec.flags = 0;
  SetFlags(r, kChecked);
  order_.insert(order_.begin() + pos, r);
  Notify([&](TWorkspaceObserver& o) { o.RowsInserted(pos, pos); });
  return pos;
}

void TWorkspace::RemoveRow(int row) {
  if (!ValidRow(row)) return;
  Notify([&](TWorkspaceObserver& o) { o.RowsAboutToBeRemoved(row, row); });
  // Clearing the flags before the record is freed takes the row out of the counters.
  SetFlags(order_[static_cast<size_t>(row)], 0);
  freeRecords_.push_back(order_[static_cast<size_t>(row)]);
  order_.erase(order_.begin() + row);
  Notify([&](TWorkspaceObserver& o) { o.RowsRemoved(row, row); });
  // Once the last row is gone, ClearRows also empties the pools, because no cell refers to them
  // any more.
  if (order_.empty()) ClearRows();
}

// A full reset: records, blocks and pooled texts are dropped, so every earlier pool id and record
// index becomes invalid.
void TWorkspace::ClearRows() {
  Notify([](TWorkspaceObserver& o) { o.ModelAboutToReset(); });
  order_.clear();
  freeRecords_.clear();
  blocks_.clear();
  recordCount_ = 0;
  checked_ = marked_ = 0;
  // Nothing refers to the texts any more: start the pools afresh.
  for (TStringPool& p : pools_) p.Clear();
  Notify([](TWorkspaceObserver& o) { o.ModelReset(); });
}

void TWorkspace::RemoveRows(TItemSet set) {
  if (set == TItemSet::All) {
    ClearRows();
    // State 2 leaves the running flag and entry 1 as they are, and "ignore" keeps entries 4 and 5.
    UpdateStatus(2, "ignore", "ignore");
    return;
  }
  BeginUpdate();
  // Runs of adjacent rows go in one step; the status follows after each step.
  int row = 0;
  // After a removal, row is not advanced, because the rows that followed have moved into it. For
  // example, if rows 2 to 4 are in the set, they go in one step and row 2 then holds the former
  // row 5.
  while (row < RowCount()) {
    if (!InSet(row, set)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < RowCount() && InSet(last + 1, set)) ++last;
    Notify([&](TWorkspaceObserver& o) { o.RowsAboutToBeRemoved(row, last); });
    for (int i = row; i <= last; ++i) {
      SetFlags(order_[static_cast<size_t>(i)], 0);
      freeRecords_.push_back(order_[static_cast<size_t>(i)]);
    }
    order_.erase(order_.begin() + row, order_.begin() + last + 1);
    Notify([&](TWorkspaceObserver& o) { o.RowsRemoved(row, last); });
    UpdateStatus(2, "ignore", "ignore");
    UIHost().ProcessMessages();
  }
  // If the set covered every row, the pools are reset as in RemoveRow.
  if (order_.empty()) ClearRows();
  EndUpdate();
}

void TWorkspace::MoveHighlightedRows(int target) {
  std::vector<uint32_t> moved, rest;
  // target is a row position in the old order. The moved rows go before the first row at or after
  // it that stays.
  int targetIndex = -1;  // index into `rest` before which the moved rows go
  for (int i = 0; i < RowCount(); ++i) {
    const uint32_t r = order_[static_cast<size_t>(i)];
    if (Rec(r).flags & kHighlighted) {
      moved.push_back(r);
    } else {
      // For example, with rows 0 to 4, rows 1 and 3 highlighted and target 3, rest becomes 0, 2, 4
      // and targetIndex is 2. The new order is 0, 2, 1, 3, 4.
      if (i >= target && target >= 0 && targetIndex < 0)
        targetIndex = static_cast<int>(rest.size());
      rest.push_back(r);
    }
  }
  // When no row is highlighted, the order stays as it is and no layout notification is sent.
  if (moved.empty()) return;
  // A drop onto one of the dragged rows puts them before the next row that stays.
  if (targetIndex < 0) targetIndex = static_cast<int>(rest.size());
  Notify([](TWorkspaceObserver& o) { o.LayoutAboutToChange(); });
  // The moved rows lose their highlight, and the marked counter follows through SetFlags.
  for (uint32_t r : moved) SetFlags(r, static_cast<uint8_t>(Rec(r).flags & ~kHighlighted));
  rest.insert(rest.begin() + targetIndex, moved.begin(), moved.end());
  order_.swap(rest);
  Notify([](TWorkspaceObserver& o) { o.LayoutChanged(); });
}

bool TWorkspace::InSet(int row, TItemSet set) const {
  if (!ValidRow(row)) return false;
  const uint8_t f = RowRec(row).flags;
  switch (set) {
    case TItemSet::All: return true;
    case TItemSet::Marked: return f & kHighlighted;
    case TItemSet::Selected: return f & kChecked;
    case TItemSet::Unselected: return !(f & kChecked);
  }
  return false;
}

std::vector<int> TWorkspace::ItemsOf(TItemSet set) const {
  std::vector<int> rows;
  for (int i = 0; i < RowCount(); ++i)
    if (InSet(i, set)) rows.push_back(i);
  return rows;
}

// Answered from the counters without a pass over the rows. Unselected is the rows minus the
// checked ones.
int TWorkspace::CountOf(TItemSet set) const {
  switch (set) {
    case TItemSet::All: return RowCount();
    case TItemSet::Marked: return marked_;
    case TItemSet::Selected: return checked_;
    case TItemSet::Unselected: return RowCount() - checked_;
  }
  return 0;
}

// ---- columns -------------------------------------------------------------------

void TWorkspace::ApplyColumnCaptions() {
  for (TColumnEntry& c : columns_) c.caption = LanguageText(ColumnCaptionText(c.id));
}

int TWorkspace::VisibleColumnField(int column) const {
  // A column out of range gives -1, which CellText turns into an empty text.
  if (column < 0 || column >= VisibleColumnCount()) return -1;
  return visibleFields_[static_cast<size_t>(column)];
}

std::string TWorkspace::VisibleColumnCaption(int column) const {
  if (column < 0 || column >= VisibleColumnCount()) return {};
  return visibleCaptions_[static_cast<size_t>(column)];
}

std::string TWorkspace::DisplayText(int field, std::string_view value) {
  // Only Length and Filesize are reformatted, and only when the stored text reads as an integer.
  if (field == fiLength || field == fiFilesize) {
    // A script may have put other text here: it is shown as it stands.
    std::optional<int64_t> v = ws::TryTextToInt(value);
    if (!v) return std::string(value);
    return field == fiLength ? ws::MilliSecondsToString(*v) : qln::BestSize(*v);
  }
  return std::string(value);
}

std::string TWorkspace::CellText(int row, int column) const {
  const int f = VisibleColumnField(column);
  if (f < 0) return {};
  if (f == fiLength || f == fiFilesize) return DisplayText(f, GetField(row, f));
  return GetField(row, f);
}

void TWorkspace::RebuildColumns() {
  BeginUpdate();
  // Column 0 is always Filename. The loop then adds each shown column whose id maps to a field
  // above 0, because the base id is Filename itself.
  visibleFields_.assign(1, fiFilename);
  visibleCaptions_.assign(1, LanguageText(29));
  for (const TColumnEntry& c : columns_) {
    if (!c.shown || c.id <= kColumnIdBase || c.id >= kColumnIdBase + kFieldCount) continue;
    visibleFields_.push_back(c.id - kColumnIdBase);
    visibleCaptions_.push_back(c.caption);
  }
  Notify([](TWorkspaceObserver& o) { o.ColumnsChanged(); });
  // sortColumn_ is a visible column position, so after a rebuild it may name a different field.
  // That field is what gets re-sorted, while updates are suspended.
  if (sortActive_ && sortColumn_ >= 0 && sortColumn_ < VisibleColumnCount())
    SortByField(VisibleColumnField(sortColumn_), sortDescending_);
  EndUpdate();
}

// ---- sorting -------------------------------------------------------------------

void TWorkspace::HeaderClick(int column) {
  if (column < 0 || column >= VisibleColumnCount()) return;
  // Clicking the sorted column again reverses the direction, and any other column starts
  // ascending.
  if (sortActive_ && column == sortColumn_) {
    sortDescending_ = !sortDescending_;
  } else {
    sortColumn_ = column;
    sortDescending_ = false;
  }
  sortActive_ = true;
  SortByField(VisibleColumnField(column), sortDescending_);
}

void TWorkspace::SetSort(int column, bool descending) {
  sortColumn_ = column;
  sortDescending_ = descending;
  // The list is in its collected order until a sort is asked for; the stored
  // default (first column, ascending) asks for none.
  sortActive_ = sortActive_ || column != 0 || descending;
  // A column out of range is remembered but nothing is sorted.
  if (sortActive_ && column >= 0 && column < VisibleColumnCount())
    SortByField(VisibleColumnField(column), descending);
}

int TWorkspace::CompareCells(int field, std::string_view a, std::string_view b) {
  return ws::CompareCellTexts(field, a, b);
}

std::vector<uint32_t> TWorkspace::TextRanks(int field) const {
  const TStringPool& pool = pools_[static_cast<size_t>(field)];
  // Ranks are indexed by pool id, with id 0 (the empty text) included, so a cell's value indexes
  // them directly.
  return ws::FoldedRanks(pool.Size(), [&](uint32_t id) { return pool.Get(id); });
}

void TWorkspace::SortByField(int field, bool descending) {
  if (field < 0 || field >= kFieldCount) return;
  Notify([](TWorkspaceObserver& o) { o.LayoutAboutToChange(); });
  SortRows(field, descending);
  Notify([](TWorkspaceObserver& o) { o.LayoutChanged(); });
}

// Builds one key per row position i (items[i].pos = i), sorts the keys, and then rebuilds order_
// from those positions. The mixed Number case reorders order_ itself instead.
void TWorkspace::SortRows(int field, bool descending) {
  const size_t n = order_.size();
  std::vector<ws::TSortItem> items(n);
  const TStringPool& pool = pools_[static_cast<size_t>(field)];
  auto text = [&](uint32_t cell) -> std::string_view { return pool.Get(cell); };

  const ws::TFieldGroup group = ws::GroupOf(field);
  bool useComparator = false;
  if (group == ws::TFieldGroup::Text) {
    const std::vector<uint32_t> ranks = TextRanks(field);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cell = Rec(order_[i]).cell[field];
      items[i] = {ranks[cell], static_cast<uint32_t>(i)};
    }
  } else if (group == ws::TFieldGroup::Length || group == ws::TFieldGroup::Size) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cell = Rec(order_[i]).cell[field];
      std::optional<int64_t> v;
      // An inline cell is the number itself. A pooled text that is not an integer gives nullopt,
      // which LengthKey and SizeKey treat as 0.
      if (cell & kInline) v = cell & ~kInline;
      else v = ws::TryTextToInt(text(cell));
      uint64_t key = group == ws::TFieldGroup::Length ? ws::LengthKey(v) : ws::SizeKey(v);
      items[i] = {key, static_cast<uint32_t>(i)};
    }
  } else if (group == ws::TFieldGroup::Date) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cell = Rec(order_[i]).cell[field];
      std::optional<int64_t> t;
      if (cell & kInline) t = cell & ~kInline;
      else if (cell) t = ws::ParseFileDateText(text(cell));
      items[i] = {ws::DateKey(t), static_cast<uint32_t>(i)};
    }
  } else {  // Bitrate, Track, Year: numbers when every text is one, else as the pairs say
    int ints = 0;
    std::vector<std::optional<int64_t>> values(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t cell = Rec(order_[i]).cell[field];
      if (cell & kInline) values[i] = cell & ~kInline;
      else if (qln::IsIntegerText(text(cell))) values[i] = ws::TryTextToInt(text(cell));
      if (values[i]) ++ints;
    }
    // If every cell is an integer, the rows sort by signed value. If none is, they sort by folded
    // text rank. A mix takes the pairwise rule below.
    if (static_cast<size_t>(ints) == n) {
      for (size_t i = 0; i < n; ++i) items[i] = {ws::SignedKey(*values[i]), static_cast<uint32_t>(i)};
    } else if (ints == 0) {
      const std::vector<uint32_t> ranks = TextRanks(field);
      for (size_t i = 0; i < n; ++i)
        items[i] = {ranks[Rec(order_[i]).cell[field]], static_cast<uint32_t>(i)};
    } else {
      useComparator = true;
      // Mixed numbers and texts: the pairwise rule is not a total order, so a
      // merge sort (which never reads out of bounds, whatever the answers) runs
      // on the comparison itself.
      std::vector<std::string> folded(n);
      for (size_t i = 0; i < n; ++i) {
        // GetField takes the row position i, the same index as values[i].
        folded[i] = GetField(static_cast<int>(i), field);
        ws::UpperCaseUmlautInPlace(folded[i]);
      }
      std::vector<uint32_t> idx(n);
      for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint32_t>(i);
      ws::MergeSort(idx, [&](uint32_t a, uint32_t b) {
        int c;
        if (values[a] && values[b]) c = (*values[a] < *values[b]) ? -1 : (*values[a] > *values[b]);
        else c = folded[a] < folded[b] ? -1 : (folded[a] > folded[b] ? 1 : 0);
        // Negating the result reverses the order. Because the merge takes the left element on 0,
        // equal rows keep their previous order in both directions.
        return descending ? -c : c;
      });
      std::vector<uint32_t> newOrder(n);
      for (size_t i = 0; i < n; ++i) newOrder[i] = order_[idx[i]];
      order_.swap(newOrder);
    }
  }
  // The merge sort has already rewritten order_, and items holds no keys.
  if (useComparator) return;
  ws::SortItems(items, descending);
  std::vector<uint32_t> newOrder(n);
  for (size_t i = 0; i < n; ++i) newOrder[i] = order_[items[i].pos];
  order_.swap(newOrder);
}

// ---- status and the action protocol ----------------------------------------------

void TWorkspace::UpdateStatus(int state, const std::string& actionName,
                              const std::string& currentItem) {
  const int n = RowCount();
  std::string counts = std::to_string(n) + " " + LanguageText(23);
  if (n > 0) {
    const int ticked = checked_, marked = marked_;
    counts += " (" + LanguageText(19) + ": " + std::to_string(ticked) + ", " + LanguageText(20) +
              ": " + std::to_string(n - ticked) + ", " + LanguageText(21) + ": " +
              std::to_string(marked) + ")";
  }
  // The entries hold progress (0), running state (1), counts (2), remaining time (3), action name
  // (4) and current item (5).
  const int p = status_.progress;
  status_.entry[0] = ReplaceAllFunc(LanguageText(109), "%s", std::to_string(p) + "%");
  status_.entry[2] = counts;
  status_.entry[3] = ReplaceAllFunc(LanguageText(22), "%s", qln::RemainingTime(p));
  // State 0 marks the action stopped and state 1 running. Any other state leaves the running flag
  // and entry 1 as they are.
  if (state == 0) {
    qln::SetActionRunning(false);
    status_.entry[1] = ReplaceAllFunc(LanguageText(110), "%s", LanguageText(41));
  } else if (state == 1) {
    qln::SetActionRunning(true);
    status_.entry[1] = ReplaceAllFunc(LanguageText(110), "%s", LanguageText(42));
  }
  // "ignore" keeps the entry's previous text.
  if (actionName != "ignore") status_.entry[4] = actionName;
  if (currentItem != "ignore") {
    std::string item = currentItem;
    if (CurrentItemFits) {
      size_t cut = 0;
      // Drops leading bytes until the rest fits the callback. The whole item may be dropped if
      // nothing fits.
      while (cut < item.size() && !CurrentItemFits(item.substr(cut))) {
        ++cut;
        // Never split a UTF-8 sequence.
        while (cut < item.size() && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) ++cut;
      }
      item.erase(0, cut);
    }
    // "..." is added even when nothing was cut or no callback is set.
    status_.entry[5] = "..." + item;
  }
  Notify([](TWorkspaceObserver& o) { o.StatusChanged(); });
}

void TWorkspace::ShowAbortCommand(bool visible) {
  if (abortVisible_ == visible) return;
  abortVisible_ = visible;
  Notify([](TWorkspaceObserver& o) { o.StatusChanged(); });
}

void TWorkspace::RequestAbort() {
  // A request counts only while the abort command is visible.
  if (abortVisible_) abortTag_ = true;
}

void TWorkspace::ResetAbortRequest() {
  abortTag_ = false;
  ShowAbortCommand(false);
}

void TWorkspace::SetProgress(int percent) {
  // Out-of-range percentages are clamped. For example, 150 is shown as 100 and -5 as 0.
  status_.progress = std::clamp(percent, 0, 100);
  Notify([](TWorkspaceObserver& o) { o.StatusChanged(); });
}

// ---- observers and memory ------------------------------------------------------

void TWorkspace::AddObserver(TWorkspaceObserver* o) {
  // Null and duplicate observers are ignored.
  if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
    observers_.push_back(o);
}

void TWorkspace::RemoveObserver(TWorkspaceObserver* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void TWorkspace::BeginUpdate() {
  // Calls may nest: only the outermost Begin and End tell observers. An EndUpdate without a
  // matching BeginUpdate does nothing.
  if (updateDepth_++ == 0) Notify([](TWorkspaceObserver& o) { o.UpdatesSuspended(true); });
}

void TWorkspace::EndUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0)
    Notify([](TWorkspaceObserver& o) { o.UpdatesSuspended(false); });
}

size_t TWorkspace::MemoryBytes() const {
  // Every allocated block counts in full, including records not yet in use.
  size_t n = blocks_.size() * kBlockSize * sizeof(TRowRec) + order_.capacity() * 4 +
             freeRecords_.capacity() * 4 + blocks_.capacity() * sizeof(void*);
  for (const TStringPool& p : pools_) n += p.MemoryBytes();
  return n;
}

// ---- the active workspace --------------------------------------------------------

TWorkspace* ActiveWorkspace() { return gActive; }
void SetActiveWorkspace(TWorkspace* ws) { gActive = ws; }

std::string GetCellText(int row, int field) {
  // Without an active workspace, reads give an empty text or 0 rows, and writes do nothing.
  return gActive ? gActive->GetField(row, field) : std::string();
}

void SetCellText(int row, int field, const std::string& text) {
  if (gActive) gActive->SetField(row, field, text);
}

int GetDataCount() { return gActive ? gActive->RowCount() : 0; }

}  // namespace qln
