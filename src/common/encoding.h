// Text encodings. Every text inside the program is UTF-8; these functions
// convert from and to what files hold (UTF-16, 8-bit code pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

// Decodes the code point at s[pos] and advances pos. A malformed sequence
// yields U+FFFD and advances by one byte, so every loop over a text ends.
char32_t NextCodePoint(std::string_view s, size_t& pos);
// Appends the UTF-8 form of a code point (invalid ones become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view s);
// Replaces malformed sequences by U+FFFD.
std::string SanitizeUtf8(std::string_view s);
// Number of code points.
size_t Utf8Length(std::string_view s);
// The first `count` code points, never splitting a sequence.
std::string Utf8Left(std::string_view s, size_t count);
// The longest prefix of at most `bytes` bytes that ends on a character boundary.
std::string Utf8LeftBytes(std::string_view s, size_t bytes);

// UTF-16 bytes (without a byte-order mark) to UTF-8; an unpaired surrogate becomes U+FFFD.
// A trailing odd byte is ignored. Decoding stops at the first U+0000 when stopAtNul is set.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool stopAtNul = true);
// UTF-16 with an optional byte-order mark (little endian when there is none, unless
// defaultBigEndian is set).
std::string Utf16BomToUtf8(std::string_view bytes, bool defaultBigEndian = false);
// UTF-8 to UTF-16 bytes without a byte-order mark.
std::string Utf8ToUtf16(std::string_view s, bool bigEndian);

// 8-bit code pages, by their iconv name ("WINDOWS-1252", "WINDOWS-1251", "ISO-8859-1", ...).
// Bytes that a code page does not define read as the Latin-1 character of the same value.
std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage);
// Encodes UTF-8 into a code page; characters it cannot hold become `replacement`,
// and `lossless` (when given) tells whether every character was held.
std::string Utf8ToCodePage(std::string_view s, const std::string& codePage, bool* lossless = nullptr,
                           char replacement = '?');
// True when every character of the text exists in the code page.
bool FitsCodePage(std::string_view s, const std::string& codePage);
bool IsKnownCodePage(const std::string& codePage);

// The code page of legacy 8-bit tag text (ID3v1 fields, ID3v2 encoding 0 and the like).
// Default "WINDOWS-1252".
const std::string& TagCodePage();
void SetTagCodePage(const std::string& codePage);

}  // namespace qln
