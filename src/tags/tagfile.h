// File helpers shared by the tag classes: lifting read-only before a write,
// replacing the tail of a file (tags kept at the end) so that a failure leaves
// the file as it was, and a windowed reader that walks a tag with few reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/safefile.h"

namespace qln {

// Gives the owner write permission (the program's "clear the attributes" before a write).
// False only when the file cannot be examined or changed.
bool ClearReadOnly(const std::string& path, std::string* error = nullptr);

// Replaces everything from `offset` to the end of the file with `newTail`.
// `oldTail` must be the bytes now there (used to undo a half-done write). Space
// for a growing file is reserved first, so a full disk or a file-size limit fails
// before any byte changes. The file is opened once and flushed.
bool ReplaceFileTail(const std::string& path, uint64_t offset, std::string_view newTail,
                     std::string_view oldTail, std::string* error = nullptr);

// Reads a byte range of a file (or of a block in memory) through a window, so that
// walking many small structures costs a few large reads and nothing is allocated
// per item. Offsets are absolute; nothing at or past `end` is ever returned.
class TWindowReader {
 public:
  TWindowReader(const TReadFile& file, uint64_t begin, uint64_t end, size_t window = 65536);
  // Over bytes already in memory; offsets count from the start of `data`.
  explicit TWindowReader(std::string_view data);

  uint64_t End() const { return end_; }
  // `count` bytes at `offset`, valid until the next call; nullptr when they pass the end
  // or the read fails. `count` may exceed the window: the window then grows to hold it.
  const unsigned char* Get(uint64_t offset, size_t count);

 private:
  const TReadFile* file_ = nullptr;
  std::string_view memory_;
  std::string buffer_;
  uint64_t bufferStart_ = 0;
  size_t bufferLen_ = 0;
  uint64_t end_ = 0;
  size_t window_ = 0;
};

}  // namespace qln
