/*
 * Builds what the file properties window shows for the highlighted rows, and computes file
 * checksums and read-only changes for that window. CollectFileProperties starts from the rows'
 * stored fields. For several rows it sums their sizes and reduces type and folder to one shared
 * value or language text 130. For one row it fills name, location, size, date and attributes, then
 * adds the format reader's details through TypeDetails. For MPEG files the details end with two
 * empty rows whose indexes are recorded, so the results of FileChecksums can be written into them
 * later.
 */
#include "workspace/fileproperties.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

#include "common/checksum.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/system.h"
#include "tags/aacfile.h"
#include "tags/flacfile.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/monkey.h"
#include "tags/mpegaudio.h"
#include "tags/oggvorbis.h"
#include "tags/twinvq.h"
#include "tags/wmafile.h"
#include "workspace/filereader.h"
#include "workspace/wshelpers.h"

namespace qln {

namespace {

// Uses the C locale's thousands separator. When it is empty, as in the "C" locale, the result is
// "." if the decimal separator is "," and "," otherwise, so the two separators never match.
std::string ThousandSeparator() {
  const std::lconv* lc = std::localeconv();
  if (lc && lc->thousands_sep && *lc->thousands_sep) return lc->thousands_sep;
  return DecimalSeparator() == "," ? "." : ",";
}

std::string YesNo(bool on) { return LanguageText(on ? 68 : 75); }

// The size of a CD audio track from its length: 1411.2 kbit/s, the fraction cut off.
int64_t CdaSize(const TRowFields& f) {
  // The length field is in milliseconds, and 1411.2 kbit/s is 176.4 bytes per millisecond: a 60000
  // ms track gives 10584000 bytes. ReadRowValues uses the same formula for the row's size field.
  return static_cast<int64_t>(static_cast<double>(TextToInt(f[fiLength])) * 1411.2 / 8);
}

// Three decimals and no minimum integer digits, so half a second reads ".500 sec.".
std::string Seconds(double d) { return FormatFixed(d, 3, 0) + " sec."; }

// Appends name/value rows to a properties' details vector. It holds only a reference, so it must
// not outlive that vector. Tags adds a separator row before the two tag-presence rows.
class TDetails {
 public:
  explicit TDetails(std::vector<TDetailRow>& rows) : rows_(rows) {}
  void Add(int text, const std::string& value) { rows_.push_back({LanguageText(text), value}); }
  void Empty() { rows_.push_back({}); }
  void Tags(bool id3v1, bool id3v2) {
    Empty();
    Add(80, YesNo(id3v1));
    Add(81, YesNo(id3v2));
  }

 private:
  std::vector<TDetailRow>& rows_;
};

// The CRC and MD5 rows are added in both branches, and each index is taken just before its push.
// With an empty list, a valid stream gives 17 rows plus a separator, so crcRow is 18 and md5Row is
// 19. An invalid stream gives crcRow 2 and md5Row 3.
void MpegDetails(const std::string& path, TDetails& d, TFileProperties& out) {
  TMPEGaudio mpeg;
  if (mpeg.ReadFromFile(path) && mpeg.Valid()) {
    const TFrameData& fr = mpeg.Frame();
    d.Add(66, YesNo(true));
    d.Add(67, mpeg.Version() + " " + mpeg.Layer());
    d.Add(34, std::string(mpeg.VBR().Found ? "VBR " : "CBR ") + std::to_string(mpeg.BitRate()) +
                  " kbit/s");
    d.Add(69, std::to_string(mpeg.SampleRate()) + " hz");
    d.Add(70, mpeg.ChannelMode());
    d.Add(71, Seconds(mpeg.Duration()));
    d.Add(72, std::to_string(fr.Position) + " bytes");
    d.Add(73, std::to_string(mpeg.Frames()));
    d.Add(74, YesNo(fr.ProtectionBit));
    d.Add(76, YesNo(fr.CopyrightBit));
    d.Add(77, YesNo(fr.OriginalBit));
    d.Add(78, mpeg.Emphasis());
    d.Add(79, mpeg.Encoder());
    d.Tags(mpeg.ID3v1().Exists(), mpeg.ID3v2().Exists());
  } else {
    d.Add(66, YesNo(false));
  }
  d.Empty();
  out.crcRow = static_cast<int>(out.details.size());
  d.Add(82, {});
  out.md5Row = static_cast<int>(out.details.size());
  d.Add(83, {});
}

// Chooses the reader from the upper-case type. Only the MPEG branch sets crcRow and md5Row; the
// other types leave them at -1. Each branch adds a single row with a false value when its reader
// fails or finds no valid stream.
void TypeDetails(const std::string& type, const std::string& path, TFileProperties& out) {
  TDetails d(out.details);
  if (type == "MP2" || type == "MP3") {
    MpegDetails(path, d, out);
  } else if (type == "WMA" || type == "ASF") {
    TWMAfile f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, YesNo(true));
      d.Add(70, f.ChannelMode());
      d.Add(71, Seconds(f.Duration()));
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      d.Add(34, std::to_string(f.BitRate()) + " kbit/s");
    } else {
      d.Add(84, YesNo(false));
    }
  } else if (type == "AAC") {
    TAACfile f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, ReplaceAllFunc(LanguageText(86), "%s", f.HeaderType()));
      d.Add(85, std::to_string(f.Channels()));
      d.Add(87, f.MPEGVersionID() != 0 ? f.MPEGVersion() + " " + f.Profile() : f.Profile());
      d.Add(71, Seconds(f.Duration()));
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      // The bit rate is in bit/s. nearbyint under the default rounding mode rounds ties to even,
      // so 128500 shows as 128 kbit/s.
      const long kbit = std::lround(std::nearbyint(f.BitRate() / 1000.0));
      d.Add(34, std::string(f.BitRateTypeID() == 2 ? "VBR " : "CBR ") + std::to_string(kbit) +
                    " kbit/s");
      d.Tags(f.ID3v1().Exists(), f.ID3v2().Exists());
    } else {
      d.Add(84, YesNo(false));
    }
  } else if (type == "APE" || type == "MPC") {
    TMonkey f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, ReplaceAllFunc(LanguageText(88), "%s", std::to_string(f.Version())));
      d.Add(70, std::to_string(f.Channels()));
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      d.Add(89, std::to_string(f.Bits()) + " bit");
      d.Add(71, Seconds(f.Duration()));
      d.Add(90, std::to_string(f.FormatFlags()));
      d.Add(93, FormatFixed(f.PeakLevelRatio(), 2, 2) + "% - " + std::to_string(f.PeakLevel()));
      d.Add(95, FormatFixed(f.Ratio(), 2, 1) + "% - " + f.CompressionModeStr());
      d.Tags(f.ID3v1().Exists(), f.ID3v2().Exists());
    } else {
      d.Add(84, YesNo(false));
    }
  } else if (type == "FLAC") {
    TFLACfile f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, YesNo(true));
      d.Add(85, std::to_string(f.Channels()));
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      d.Add(89, std::to_string(f.BitsPerSample()) + " bit");
      d.Add(71, Seconds(f.Duration()));
      d.Add(92, std::to_string(f.Samples()));
      d.Add(95, FormatFixed(f.Ratio(), 2, 1) + "%");
      TID3v1 v1;
      v1.ReadFromFile(path);
      // The FLAC reader gives no ID3v1 object, so the tag is read on its own here. ID3v2 presence
      // is taken from a non-zero tag size.
      d.Tags(v1.Exists(), f.ID3v2Size() > 0);
    } else {
      d.Add(84, YesNo(false));
    }
  } else if (type == "OGG") {
    TOggVorbis f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, f.ID3v2() ? LanguageText(96) : YesNo(true));
      d.Add(70, f.ChannelMode());
      d.Add(71, Seconds(f.Duration()));
      d.Add(97, f.Vendor());
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      d.Add(34, std::to_string(f.BitRate()) + " kbit/s, nominal " +
                    std::to_string(f.BitRateNominal()));
    } else {
      d.Add(84, YesNo(false));
    }
  } else if (type == "VQF") {
    TTwinVQ f;
    if (f.ReadFromFile(path) && f.Valid()) {
      d.Add(84, YesNo(true));
      d.Add(70, f.ChannelMode());
      d.Add(71, Seconds(f.Duration()));
      d.Add(69, std::to_string(f.SampleRate()) + " hz");
      d.Add(34, std::to_string(f.BitRate()) + " kbit/s");
    } else {
      d.Add(84, YesNo(false));
    }
  }
  // MP1 and CDA: no details rows.
}

// For one row, `shown` is the size stored in the row and `counted` is the size found now, so the
// two can differ. For several rows both are the same sum.
std::string SizeText(int64_t shown, int64_t counted) {
  return BestSize(shown) + " (" + FormatThousands(counted) + " Bytes)";
}

}  // namespace

// Formats the absolute value and adds the minus sign afterwards, and only when some digit is
// non-zero, so -0.0004 with 3 decimals gives ".000" and not "-.000". A zero integer part is
// dropped unless minIntDigits asks for digits: (0.5, 3, 0) gives ".500", while (1234.5, 2, 1)
// gives "1234.50". Non-finite values print as 0.
std::string FormatFixed(double value, int decimals, int minIntDigits) {
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
  std::string s = buf;
  // snprintf follows LC_NUMERIC; take the digits apart around whatever it used.
  size_t point = s.find_first_not_of("0123456789");
  std::string ip = s.substr(0, point);
  std::string fp = point == std::string::npos ? std::string() : s.substr(point + 1);
  const size_t lead = ip.find_first_not_of('0');
  ip = lead == std::string::npos ? std::string("0") : ip.substr(lead);
  if (ip == "0") ip.clear();
  if (static_cast<int>(ip.size()) < minIntDigits)
    ip = std::string(static_cast<size_t>(minIntDigits) - ip.size(), '0') + ip;
  const bool zero = ip.find_first_not_of('0') == std::string::npos &&
                    fp.find_first_not_of('0') == std::string::npos;
  std::string out = value < 0 && !zero ? "-" : "";
  out += ip;
  if (decimals > 0) out += DecimalSeparator() + fp;
  // Only reached with no digits at all, as for 0 with no decimals and no minimum digits, which
  // then yields "0".
  if (out.empty() || out == "-") out += "0";
  return out;
}

// Negates through unsigned arithmetic, so the most negative int64 still converts. Padding to
// minDigits happens before grouping: 5 gives "005", -42 gives "-042", and 1234567 gives
// "1,234,567" when the separator is ",".
std::string FormatThousands(int64_t value, int minDigits) {
  const bool negative = value < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < minDigits)
    digits = std::string(static_cast<size_t>(minDigits) - digits.size(), '0') + digits;
  const std::string sep = ThousandSeparator();
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return negative ? std::string("-") + out : out;
}

// Works on the local time of unixTime. Letters match in either case, and each run of one letter is
// consumed whole. For y, three or more letters give four digits and fewer give two. For the other
// letters, two or more give zero-padded two digits and one gives no padding. So with day 5 and
// month 3, "d.mm" gives "5.03". Other characters, unknown letters included, are copied one at a
// time.
std::string FormatDateTimePattern(const std::string& pattern, int64_t unixTime) {
  const std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm {};
  localtime_r(&t, &tm);
  auto two = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  std::string out;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      size_t end = pattern.find(c, i + 1);
      if (end == std::string::npos) end = pattern.size();
      out += pattern.substr(i + 1, end - i - 1);
      // An unclosed quote copies the rest of the pattern. i then passes the end and the loop
      // stops.
      i = end + 1;
      continue;
    }
    const char lc = static_cast<char>(c | 0x20);
    size_t n = (lc >= 'a' && lc <= 'z') ? run(lc) : 0;
    switch (n ? lc : 0) {
      case 'y':
        out += n >= 3 ? std::to_string(tm.tm_year + 1900) : two((tm.tm_year + 1900) % 100);
        break;
      case 'm': out += n >= 2 ? two(tm.tm_mon + 1) : std::to_string(tm.tm_mon + 1); break;
      case 'd': out += n >= 2 ? two(tm.tm_mday) : std::to_string(tm.tm_mday); break;
      case 'h': out += n >= 2 ? two(tm.tm_hour) : std::to_string(tm.tm_hour); break;
      case 'n': out += n >= 2 ? two(tm.tm_min) : std::to_string(tm.tm_min); break;
      case 's': out += n >= 2 ? two(tm.tm_sec) : std::to_string(tm.tm_sec); break;
      default:
        out += c;
        n = 1;
    }
    i += n;
  }
  return out;
}

// A desktop description of the form "<ext> File" counts as unknown. For example, "MP3" with "mp3
// File" gives "MP3 " plus language text 24.
std::string FileTypeDescription(const std::string& type) {
  const std::string desc = FileTypeFromExt(AsciiLowerCase(type));
  if (type.empty() || desc == AsciiLowerCase(type) + " File") return type + " " + LanguageText(24);
  return desc + " (" + type + ")";
}

bool ReadFileAttributes(const std::string& path, bool& readOnly, bool& hidden) {
  struct stat st {};
  readOnly = hidden = false;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Only the owner's write bit decides read-only. Hidden means the name starts with a dot,
  // following the Unix convention.
  readOnly = (st.st_mode & S_IWUSR) == 0;
  const std::string name(ws::ExtractFileName(path));
  hidden = !name.empty() && name[0] == '.';
  return true;
}

bool SetFileReadOnly(const std::string& path, bool on) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Keeps only the permission bits, since chmod takes no file-type bits. Setting read-only clears
  // all three write bits; clearing it restores only the owner's write bit.
  mode_t mode = st.st_mode & 07777;
  if (on) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  return ::chmod(path.c_str(), mode) == 0;
}

// `out` is reset first, so a false return leaves every field at its default. Only the first row's
// type is checked against the media types.
bool CollectFileProperties(const std::vector<TRowFields>& rows, TFileProperties& out) {
  out = TFileProperties{};
  if (rows.empty()) return false;
  const TRowFields& r = rows.front();
  if (!IsTypeInList("." + r[fiFiletype], MediaTypes)) return false;
  out.iconType = r[fiFiletype];
  if (rows.size() > 1) {
    out.single = false;
    out.caption = LanguageText(64) + " ...";
    out.name = std::to_string(rows.size()) + " " + LanguageText(23);
    out.created = LanguageText(130);
    std::set<std::string> types, folders;
    int64_t sum = 0;
    for (const TRowFields& f : rows) {
      types.insert(f[fiFiletype]);
      folders.insert(f[fiPath]);
      if (f[fiFiletype] != "CDA") {
        const int64_t s = FileSizeOf(f[fiPath] + f[fiFilename]);
        // A file that is gone counts nothing rather than taking a byte off the sum.
        if (s > 0) sum += s;
      } else {
        sum += CdaSize(f);
      }
    }
    out.type = types.size() == 1 ? FileTypeDescription(*types.begin()) : LanguageText(130);
    out.location = folders.size() == 1 ? *folders.begin() : LanguageText(130);
    out.size = SizeText(sum, sum);
    return true;
  }
  out.path = r[fiPath] + r[fiFilename];
  out.caption = LanguageText(64) + " " + r[fiFilename];
  out.name = r[fiFilename];
  out.location = r[fiPath];
  while (out.location.size() > 1 && out.location.back() == '/') out.location.pop_back();
  const int64_t c = r[fiFiletype] == "CDA" ? CdaSize(r) : FileSizeOf(out.path);
  out.size = SizeText(TextToInt(r[fiFilesize]), c);
  // The stored date text is reformatted with the pattern in language text 65. When the text does
  // not parse, it is shown as stored.
  if (auto t = ws::ParseFileDateText(r[fiFiledate]))
    out.created = FormatDateTimePattern(LanguageText(65), *t);
  else
    out.created = r[fiFiledate];
  ReadFileAttributes(out.path, out.readOnly, out.hidden);
  out.type = FileTypeDescription(r[fiFiletype]);
  TypeDetails(r[fiFiletype], out.path, out);
  return true;
}

// Reads the file once in 256 KiB blocks and feeds each block to both CRC-32 and MD5. The cancel
// flag is checked before every read, so a cancel takes effect within one block. Reads interrupted
// by a signal are retried. On any failure `out` keeps its reset values.
bool FileChecksums(const std::string& path, TChecksums& out, const std::atomic<bool>* cancel) {
  out = TChecksums{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
    ::close(fd);
    return false;
  }
  constexpr size_t kBuffer = 256 * 1024;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBuffer]);
  uLong crc = crc32(0L, Z_NULL, 0);
  bool ok = true;
  while (true) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      ok = false;
      break;
    }
    const ssize_t n = ::read(fd, buf.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    crc = crc32(crc, buf.get(), static_cast<uInt>(n));
    EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;
  TMD5Digest digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  char hex[16];
  // zlib's CRC is printed as eight upper-case hexadecimal digits, padded with zeros.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc));
  out.crc32 = hex;
  out.md5 = DigestToHex(digest);
  return true;
}

}  // namespace qln
