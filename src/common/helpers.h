// The shared helpers every part of the program uses: text replacement and
// character classes, durations and sizes, colours and font styles, file names
// and the file-type lists. Texts are UTF-8; a "character" is a code point, and
// positions given to or returned by these functions are 1-based code-point
// positions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// A text that must be a number is not one. The message is the one the
// string library has always given: "'x' is not a valid integer value".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- text helpers --------------------------------------------------------

// Replaces the leftmost occurrence of `pattern` until none is left, searching again after
// every replacement, so occurrences that form where a replacement meets its neighbours are
// replaced too ("aabb", "ab" -> "" gives ""). An empty pattern changes nothing. When the
// replacement contains the pattern, every occurrence is replaced once, left to right.
void ReplaceAllProc(std::string& text, const std::string& pattern, const std::string& replacement);
std::string ReplaceAllFunc(std::string text, const std::string& pattern,
                           const std::string& replacement);
// As ReplaceAllProc, but the text's second character takes no part in any match (the
// colon after a drive letter survives when ":" is replaced).
void ReplaceAllKeepDrive(std::string& text, const std::string& pattern,
                         const std::string& replacement);
// "&apos;" -> "'".
void UnescapeApos(std::string& text);
// Removes every "&" (menu accelerator marks).
std::string StripAmpersands(std::string text);
// Counts occurrences by deleting the leftmost one until none is left.
int ContainsString(std::string Searchin, const std::string& Searchfor);
// Number of characters equal to `c`.
int CountChar(char32_t c, std::string_view text);
// "a".."z" -> "A".."Z" and ä ö ü -> Ä Ö Ü; everything else unchanged.
std::string UpperCaseUmlaut(std::string text);
// ASCII-only case changes.
std::string AsciiUpperCase(std::string text);
std::string AsciiLowerCase(std::string text);

// The string library's integer conversion: optional blanks, an optional sign and decimal
// digits that fit 32 bits; anything else throws EConvertError.
int32_t StrToInt(const std::string& text);
// As StrToInt, but the empty text gives -1.
int32_t TextToInt(const std::string& text);
bool IsAllDigits(std::string_view text);
bool IsIntegerText(std::string_view text);

bool IsAlpha(char32_t c);
bool IsNumeric(char32_t c);
bool IsBlank(char32_t c);
bool IsOtherChar(char32_t c);
// Position of the first character for which IsOtherChar holds; 0 when none does.
int posoffirstotherchar(std::string_view text);
// Strips other characters and blanks from both ends.
std::string cutotherleftright(std::string_view text);

// Wildcard match over the whole text ("*" any run, "?" one character). With ignoreCase,
// ASCII letters compare without case.
bool MatchesMask(std::string_view text, std::string_view mask, bool ignoreCase);

// Replaces every "%languagearray[N]%" (any letter case) by language text N; an index outside
// 0..201 becomes "[error]" and logs a warning. A number that is not one throws EConvertError.
std::string ExpandLanguageArray(std::string text);
// Language text `index`; the empty text outside 0..201.
std::string GetStringFromLanguageFile(int index);

// ---- durations, sizes -------------------------------------------------------

// m:ss, h:mm:ss or d:hh:mm:ss; seconds are truncated.
std::string MilliSecondsToString(int32_t ms);
// The inverse, by the number of ":"; any other count gives 0. An empty field counts as -1.
int64_t StringToMilliSeconds(const std::string& text);
// "0.00 KB", "0.00 MB" or "0.00 GB" with the locale's decimal separator.
std::string BestSize(int64_t bytes);
// Turns a BestSize text back into a number that sorts like the size.
double StringToKBytes(const std::string& text);
// The decimal separator of the process locale (LC_NUMERIC).
std::string DecimalSeparator();

// ---- colours and font styles -------------------------------------------------

// Colours keep red in the low byte, green in the second, blue in the third.
using TColor = uint32_t;
// "RRGGBB" in upper-case hexadecimal.
std::string HexColor(TColor color);
// The inverse; a character that is not a hexadecimal digit (or is missing) counts as 0.
TColor HexToColor(std::string_view text);
// "r.g.b" in decimal; a text without "." gives 0; a part that is not a number throws.
TColor RGBStringToColor(const std::string& text);

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
std::string FontStyleToName(TFontStyles styles);
TFontStyles NameToFontStyle(const std::string& name);

// ---- file names ---------------------------------------------------------------

// The characters after the last ".", case kept (see the scan in filenames.cpp).
std::string FileExtension(std::string_view path);
// UpperCaseUmlaut of FileExtension: the file type ("MP3").
std::string CutExtension(std::string_view path);
// The file name without folder and extension; empty when the name has no ".".
std::string CutFilename(std::string_view path);
// The folder of `Relativefile` relative to the folder of `Absolutefile`, ending with "/"
// ("../rock/"); empty for the same folder. Both "/" and "\" separate folders in the input.
std::string RelativePath(std::string_view Absolutefile, std::string_view Relativefile);

// ---- file-type lists ------------------------------------------------------------

extern const char* const MediaTypes;
extern const char* const PlaylistTypes;
extern const char* const EditableTypes;
extern const char* const ID3v2Types;
extern const char* const ID3v1Types;
extern const char* const PlayerTypes;
// True when CutExtension(path) is one of the list's entries.
bool IsTypeInList(std::string_view path, std::string_view list);

// ---- code points -----------------------------------------------------------------

std::u32string ToCodePoints(std::string_view text);
std::string FromCodePoints(std::u32string_view cps);

}  // namespace qln
