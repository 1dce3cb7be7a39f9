// The file reader: one audio file into the 20 RowData fields of a new row.
#pragma once

#include <cstdint>
#include <string>

#include "workspace/workspace.h"

namespace qln {

// Reads the values of one file (tags, stream, file system). Touches no workspace
// and no shared state but thread-safe caches, so worker threads may run it ahead
// of the list. False when the file's type is not one of the media types (no row).
bool ReadRowValues(const std::string& path, TRowValues& values);

// Reads `path` into a new row at `position` (appended when below 0 or not below
// the row count). A type that is not a media type makes no row.
void ReadFileIntoRow(TWorkspace& ws, const std::string& path, int position);

// The size of the directory entry of `path` in bytes, -1 when there is none.
int64_t FileSizeOf(const std::string& path);

}  // namespace qln
