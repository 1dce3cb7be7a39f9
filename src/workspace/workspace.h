// The media workspace model: rows of 20 RowData fields, item sets, the columns
// list, sorting, the status group and the action protocol. No Qt: a GUI item
// model follows it through TWorkspaceObserver and derives every cell on demand.
//
// Storage is built for very large lists. Each row is a fixed record of 20 cells
// of 32 bits; a cell holds either an interned text id (one pool per field, so a
// repeated folder or artist costs its bytes once) or, for numeric fields, the
// number itself when the text is its plain decimal form (the text read back is
// exactly the same). The list order is a separate array of record numbers, so
// sorting and inserting move 4 bytes per row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/action.h"
#include "workspace/stringpool.h"

namespace qln {

constexpr int kFieldCount = 20;
constexpr int kColumnIdBase = 10000;

enum TFieldIndex {
  fiFilename = 0, fiArtist, fiTitle, fiLength, fiFilesize, fiBitrate, fiFiletype, fiGenre,
  fiFiledate, fiAlbum, fiTrack, fiYear, fiVolume, fiPath, fiComment, fiCopyright, fiComposer,
  fiEncoder, fiDisplayedTag, fiFileOwner
};

// "Filename", "Artist", ... "File owner".
extern const std::array<const char*, kFieldCount> kFieldNames;

// The item sets every tool works on; the numbers are the choosers' indices.
enum class TItemSet { All = 0, Marked = 1, Selected = 2, Unselected = 3 };

// The 20 fields of one row as texts, as the file reader produces them.
struct TRowValues {
  std::array<std::string, kFieldCount> field;
  // The file time that field 8 was formatted from, when known (saves parsing it back).
  std::optional<int64_t> fileTime;
};

// One entry of the Columns list: column id 10001..10019, its caption and shown flag.
struct TColumnEntry {
  int id = 0;
  bool shown = false;
  std::string caption;
};
// The 19 entries in their default order, captions from the language texts.
std::vector<TColumnEntry> DefaultColumns();
// Language text index of the caption of a column id (29 for the file name column).
int ColumnCaptionText(int columnId);

// The status group of the action bar: 0 progress text, 1 state text, 2 item
// counts, 3 remaining time, 4 action name, 5 current item; and the progress bar.
struct TStatusGroup {
  std::array<std::string, 6> entry;
  int progress = 0;
};

// What a view of the workspace follows. "About to" calls come before the change,
// the others after it; positions are list positions.
class TWorkspaceObserver {
 public:
  virtual ~TWorkspaceObserver() = default;
  virtual void RowsAboutToBeInserted(int /*first*/, int /*last*/) {}
  virtual void RowsInserted(int /*first*/, int /*last*/) {}
  virtual void RowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
  virtual void RowsRemoved(int /*first*/, int /*last*/) {}
  // RowData, check box or highlight of these rows changed.
  virtual void RowsChanged(int /*first*/, int /*last*/) {}
  // The order of the rows changes (sorting, moving rows).
  virtual void LayoutAboutToChange() {}
  virtual void LayoutChanged() {}
  virtual void ModelAboutToReset() {}
  virtual void ModelReset() {}
  // The visible columns or their captions changed (RebuildColumns).
  virtual void ColumnsChanged() {}
  // The status group, the progress or the abort command's visibility changed.
  virtual void StatusChanged() {}
  // Drawing suspended (true) / resumed (false) around bulk changes.
  virtual void UpdatesSuspended(bool /*suspended*/) {}
};

class TWorkspace : public TActionTarget {
 public:
  TWorkspace();
  ~TWorkspace() override;
  TWorkspace(const TWorkspace&) = delete;
  TWorkspace& operator=(const TWorkspace&) = delete;

  // ---- rows ----------------------------------------------------------------
  int RowCount() const { return static_cast<int>(order_.size()); }
  // RowData field `field` (0..19) of the row at list position `row`.
  std::string GetField(int row, int field) const;
  // Appends the field's text to `out` (no allocation when `out` has room).
  void AppendField(int row, int field, std::string& out) const;
  // The stored form of a field, for code that works over many rows (search):
  // either an id into Pool(field) or, when IsInlineCell, a number (a date field's
  // number is its file time) whose text AppendField gives.
  uint32_t Cell(int row, int field) const { return RowRec(row).cell[field]; }
  static bool IsInlineCell(uint32_t cell) { return (cell & kInline) != 0; }
  static uint32_t InlineValue(uint32_t cell) { return cell & ~kInline; }
  const TStringPool& Pool(int field) const { return pools_[static_cast<size_t>(field)]; }
  // Sets RowData only; views follow through RowsChanged.
  void SetField(int row, int field, std::string_view text);
  // The caption shown in the first column: field 0.
  std::string Caption(int row) const { return GetField(row, fiFilename); }
  // Field 13 with a trailing "/" followed by field 0.
  std::string FullPath(int row) const;

  bool Checked(int row) const;
  void SetChecked(int row, bool on);
  bool Highlighted(int row) const;
  void SetHighlighted(int row, bool on);
  // Tick / untick / toggle every row; mark / unmark / toggle every row.
  void SetAllChecked(bool on);
  void InvertChecked();
  void SetAllHighlighted(bool on);
  void InvertHighlighted();

  // Inserts a row at `position` (appends when it is below 0 or not below the
  // row count); ticked, not highlighted. Returns the position it took.
  int InsertRow(int position, const TRowValues& values);
  void RemoveRow(int row);
  // Takes the rows of a set out of the list (files untouched).
  void RemoveRows(TItemSet set);
  // Deletes every row.
  void ClearRows();
  // Moves the highlighted rows, in order, in front of the row at `target` (or to
  // the end when target < 0); they are no longer highlighted afterwards.
  void MoveHighlightedRows(int target);

  bool InSet(int row, TItemSet set) const;
  // The list positions of a set, top to bottom.
  std::vector<int> ItemsOf(TItemSet set) const;
  int CountOf(TItemSet set) const;

  // ---- columns -------------------------------------------------------------
  const std::vector<TColumnEntry>& Columns() const { return columns_; }
  void SetColumns(std::vector<TColumnEntry> columns) { columns_ = std::move(columns); }
  // Re-applies the captions from the language texts (after a language change).
  void ApplyColumnCaptions();
  // The columns of the last RebuildColumns: field 0 first, then the shown entries.
  int VisibleColumnCount() const { return static_cast<int>(visibleFields_.size()); }
  int VisibleColumnField(int column) const;
  std::string VisibleColumnCaption(int column) const;
  // The text a cell shows: Length as m:ss, Filesize by BestSize, others as stored.
  std::string CellText(int row, int column) const;
  static std::string DisplayText(int field, std::string_view value);
  // Recreates the visible columns from the Columns list and sorts again when sorted.
  void RebuildColumns();

  // ---- sorting -------------------------------------------------------------
  // A click on a column header: sorts by it, or reverses the direction when it is
  // the sorted column already.
  void HeaderClick(int column);
  // Sets the sort column (index among the visible columns) and direction and sorts.
  void SetSort(int column, bool descending);
  int SortColumn() const { return sortColumn_; }
  bool SortDescending() const { return sortDescending_; }
  // True once the list has been sorted by the user or by a restored state.
  bool SortActive() const { return sortActive_; }
  // Sorts the rows by one field's comparison (equal rows keep their order).
  void SortByField(int field, bool descending);
  // The comparison of two cell texts of a field (-1, 0, +1); what a column compares.
  static int CompareCells(int field, std::string_view a, std::string_view b);

  // ---- status and the action protocol --------------------------------------
  // state 0 idle, 1 busy, 2 unchanged; "ignore" leaves a text as it is.
  void UpdateStatus(int state, const std::string& actionName, const std::string& currentItem);
  const TStatusGroup& Status() const { return status_; }
  // Cuts the current item from the left until it fits (the GUI measures); default: no cut.
  std::function<bool(const std::string&)> CurrentItemFits;

  // "Abort current Action": visible while an abortable action runs.
  void ShowAbortCommand(bool visible);
  bool AbortCommandVisible() const { return abortVisible_; }
  // The user chose the abort command: sets the request when the command is visible.
  void RequestAbort();

  bool AbortRequested() const override { return abortTag_; }
  void ResetAbortRequest() override;
  void SetProgress(int percent) override;
  void SetIdleStatus() override { UpdateStatus(0, "ignore", "ignore"); }
  int Progress() const { return status_.progress; }

  // Files collected by an add command and not yet read into rows.
  std::vector<std::string> PendingFiles;

  // ---- observers -----------------------------------------------------------
  void AddObserver(TWorkspaceObserver* o);
  void RemoveObserver(TWorkspaceObserver* o);
  // Drawing suspended around bulk changes (nests).
  void BeginUpdate();
  void EndUpdate();

  // Bytes held by the rows (records, order, pools), for the memory figures.
  size_t MemoryBytes() const;

 private:
  struct TRowRec {
    uint32_t cell[kFieldCount];
    uint8_t flags;
  };
  static constexpr uint32_t kInline = 0x80000000u;
  static constexpr uint8_t kChecked = 1, kHighlighted = 2;
  static constexpr uint32_t kBlockShift = 12, kBlockSize = 1u << kBlockShift;

  TRowRec& Rec(uint32_t r) { return blocks_[r >> kBlockShift][r & (kBlockSize - 1)]; }
  const TRowRec& Rec(uint32_t r) const { return blocks_[r >> kBlockShift][r & (kBlockSize - 1)]; }
  const TRowRec& RowRec(int row) const { return Rec(order_[static_cast<size_t>(row)]); }
  TRowRec& RowRec(int row) { return Rec(order_[static_cast<size_t>(row)]); }
  uint32_t NewRecord();
  // Every change of a record's flags goes through here (keeps the counts).
  void SetFlags(uint32_t r, uint8_t flags);
  // mode 0 clear, 1 set, 2 toggle `bit` on every row.
  void ChangeAllFlags(uint8_t bit, int mode);
  uint32_t Encode(int field, std::string_view text, const std::optional<int64_t>& time = {});
  void AppendCell(int field, uint32_t cell, std::string& out) const;
  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

  // Sort keys, one per row.
  void SortRows(int field, bool descending);
  std::vector<uint32_t> TextRanks(int field) const;

  template <class F>
  void Notify(F f) {
    for (TWorkspaceObserver* o : observers_) f(*o);
  }

  std::vector<std::unique_ptr<TRowRec[]>> blocks_;
  uint32_t recordCount_ = 0;
  std::vector<uint32_t> freeRecords_;
  std::vector<uint32_t> order_;
  std::array<TStringPool, kFieldCount> pools_;
  int checked_ = 0;  // rows ticked
  int marked_ = 0;   // rows highlighted

  std::vector<TColumnEntry> columns_;
  std::vector<int> visibleFields_;
  std::vector<std::string> visibleCaptions_;
  int sortColumn_ = 0;
  bool sortDescending_ = false;
  bool sortActive_ = false;

  TStatusGroup status_;
  bool abortVisible_ = false;
  bool abortTag_ = false;
  int updateDepth_ = 0;
  std::vector<TWorkspaceObserver*> observers_;
};

// The workspace that scripts and the shared row helpers address (the frame's
// active child window); nullptr when none is open.
TWorkspace* ActiveWorkspace();
void SetActiveWorkspace(TWorkspace* ws);
// RowData field of a row of the active workspace; "" when none is active or out of range.
std::string GetCellText(int row, int field);
// Sets RowData only; nothing happens when no workspace is active.
void SetCellText(int row, int field, const std::string& text);
// Number of rows of the active workspace (the scripts' GetDataCount).
int GetDataCount();

}  // namespace qln
