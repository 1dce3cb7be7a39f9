// Text, number and system helpers as the workspace uses them: the shared helpers
// of common/helpers.h in the forms the row store needs (64-bit, no exceptions),
// and the file-system values of a row.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qln::ws {

// a-z and the UTF-8 forms of ä ö ü to upper case; every other byte unchanged.
std::string UpperCaseUmlaut(std::string_view s);
void UpperCaseUmlautInPlace(std::string& s);

// "" -> -1; a decimal integer -> its value; anything else -> nullopt (the shared
// helper raises a conversion error there).
std::optional<int64_t> TryTextToInt(std::string_view s);

std::string MilliSecondsToString(int64_t ms);
// Number of ":" decides the form; fields that are not numbers count as 0.
int64_t StringToMilliSeconds(std::string_view s);

double StringToKBytes(std::string_view s);

// File name and folder of a path ("/" separated; the folder keeps its trailing "/").
std::string_view ExtractFileName(std::string_view path);
std::string_view ExtractFilePath(std::string_view path);

// The file's last-write time as the date in the locale's short date format, a
// blank and the time in its long time format (time left out at midnight).
std::string FileDateText(int64_t unixTime);
// The inverse, for texts of that form; nullopt when the text is not one.
std::optional<int64_t> ParseFileDateText(std::string_view text);

// FileOwner as the row shows it: "host\user", or "\" alone when the owner cannot be
// found. Asked once per owner id (`path` is a file of that owner). Thread-safe.
std::string OwnerText(uint32_t uid, const std::string& path);
// VolumeLabel of the file system with device number `dev` (`path` is a file on it),
// asked once per file system; without a label, language text 128 for the root "/".
std::string VolumeLabelOf(uint64_t dev, const std::string& path);

}  // namespace qln::ws
