// What the file properties window shows for the highlighted rows: the file
// facts of the "Default" page and, for one file, the "Details" rows the format
// readers give. Built here without any window so that it can be tested alone;
// the CRC-32 and MD5 of MPEG files are left for the window to compute in the
// background (see FileChecksums).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/workspace.h"

namespace qln {

using TRowFields = std::array<std::string, kFieldCount>;

// A details row; both texts empty separate two groups.
struct TDetailRow {
  std::string name;
  std::string value;
};

struct TFileProperties {
  bool single = true;           // exactly one row: details page and attribute boxes shown
  std::string caption;          // the window caption
  std::string name;             // Edit1
  std::string type;             // Edit2: the type description
  std::string location;         // Edit3
  std::string size;             // Edit4
  std::string created;          // Edit5
  std::string iconType;         // the file type whose icon the window shows ("MP3")
  std::string path;             // one row: the file
  bool readOnly = false;        // one row: the file's attributes as they are
  bool hidden = false;
  std::vector<TDetailRow> details;
  // MPEG files: the rows whose values are the file's CRC-32 and MD5, filled
  // when the checksums are done (-1 when there are none).
  int crcRow = -1;
  int md5Row = -1;
};

// The properties of `rows` (the highlighted rows in list order). False, and
// nothing to show, when there is no row or the first row's type is not a media type.
bool CollectFileProperties(const std::vector<TRowFields>& rows, TFileProperties& out);

// The description of a file type: the desktop's name of it + " (MP3)", or the
// type, a blank and language text 24 when the desktop does not know it.
std::string FileTypeDescription(const std::string& type);

// Number patterns of the program's tables: "0.00" (digits after the point,
// and at least `minIntDigits` before it; 0 writes ".500" for a half) and ",000"
// (thousands separators, at least `minDigits` digits).
std::string FormatFixed(double value, int decimals, int minIntDigits);
std::string FormatThousands(int64_t value, int minDigits = 3);
// A time in the letters of the date-time patterns (yyyy, yy, mm, m, dd, d, hh,
// h, nn, n, ss, s; text in double or single quotes is copied).
std::string FormatDateTimePattern(const std::string& pattern, int64_t unixTime);

// The CRC-32 (8 upper-case hexadecimal digits) and MD5 (32 digits) of a file,
// computed in one pass. Stops early and gives false when `cancel` is set or the
// file cannot be read to its end; the CRC of an unreadable file is "00000000"
// and its MD5 empty.
struct TChecksums {
  std::string crc32 = "00000000";
  std::string md5;
};
bool FileChecksums(const std::string& path, TChecksums& out, const std::atomic<bool>* cancel);

// The file's read-only (no write permission for anyone) and hidden (name
// starting with ".") attributes; false when the file cannot be found.
bool ReadFileAttributes(const std::string& path, bool& readOnly, bool& hidden);
// Sets or clears read-only (the write permissions, restoring the owner's
// write permission when cleared) keeping the other permissions.
bool SetFileReadOnly(const std::string& path, bool on);

}  // namespace qln
