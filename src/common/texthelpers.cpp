#include <algorithm>
#include <map>

#include "common/encoding.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/textindex.h"

namespace qln {

std::u32string ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out.push_back(NextCodePoint(text, pos));
  return out;
}

std::string FromCodePoints(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) AppendUtf8(out, c);
  return out;
}

TCharIndex::TCharIndex(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    starts_.push_back(pos);
    NextCodePoint(text, pos);
  }
  starts_.push_back(text.size());
}

// ---- replacing -------------------------------------------------------------------------

void ReplaceAllProc(std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return;
  const size_t lenP = pattern.size();
  if (replacement.find(pattern) != std::string::npos) {
    // Searching again from the start would never end: replace each occurrence once.
    std::string out;
    size_t i = 0, p;
    while ((p = text.find(pattern, i)) != std::string::npos) {
      out.append(text, i, p - i);
      out += replacement;
      i = p + lenP;
    }
    out.append(text, i, std::string::npos);
    text.swap(out);
    return;
  }
  // Everything left of the leftmost occurrence holds no occurrence, and a replacement only
  // changes the text from there on, so the next search may start lenP - 1 characters before
  // the change instead of at the very beginning: same result, without rescanning the text.
  auto back = [lenP](size_t pos) { return pos >= lenP - 1 ? pos - (lenP - 1) : 0; };
  size_t from = 0;
  // Cascades cannot go on for ever without the replacement containing the pattern in all
  // ordinary cases; the bound only guards against pathological ones.
  uint64_t budget = 1000000 + 64ull * text.size();
  while (budget-- > 0) {
    const size_t pos = text.find(pattern, from);
    if (pos == std::string::npos) break;
    // Insert the replacement in front of the occurrence, then delete the leftmost
    // occurrence of the new text, which is usually the original one.
    text.insert(pos, replacement);
    const size_t q = text.find(pattern, back(pos));
    text.erase(q, lenP);
    from = back(std::min(pos, q));
  }
}

std::string ReplaceAllFunc(std::string text, const std::string& pattern,
                           const std::string& replacement) {
  ReplaceAllProc(text, pattern, replacement);
  return text;
}

void ReplaceAllKeepDrive(std::string& text, const std::string& pattern,
                         const std::string& replacement) {
  TCharIndex idx(text);
  if (idx.Count() < 2) {
    ReplaceAllProc(text, pattern, replacement);
    return;
  }
  const std::string saved = text.substr(idx.Start(1), idx.Start(2) - idx.Start(1));
  text[idx.Start(1)] = 'a';
  text.erase(idx.Start(1) + 1, saved.size() - 1);
  ReplaceAllProc(text, pattern, replacement);
  TCharIndex after(text);
  if (after.Count() >= 2) text.replace(after.Start(1), after.Start(2) - after.Start(1), saved);
}

void UnescapeApos(std::string& text) { ReplaceAllProc(text, "&apos;", "'"); }

std::string StripAmpersands(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

int ContainsString(std::string Searchin, const std::string& Searchfor) {
  if (Searchfor.empty()) return 0;
  const size_t len = Searchfor.size();
  int count = 0;
  size_t from = 0;
  size_t pos;
  while ((pos = Searchin.find(Searchfor, from)) != std::string::npos) {
    Searchin.erase(pos, len);
    ++count;
    // Deleting can only form a new occurrence across the gap.
    from = pos >= len - 1 ? pos - (len - 1) : 0;
  }
  return count;
}

int CountChar(char32_t c, std::string_view text) {
  int n = 0;
  size_t pos = 0;
  while (pos < text.size())
    if (NextCodePoint(text, pos) == c) ++n;
  return n;
}

std::string UpperCaseUmlaut(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 'a' && b <= 'z') {
      text[i] = static_cast<char>(b - 32);
    } else if (b == 0xC3 && i + 1 < text.size()) {
      // ä ö ü are C3 A4, C3 B6, C3 BC; Ä Ö Ü are C3 84, C3 96, C3 9C.
      unsigned char n = static_cast<unsigned char>(text[i + 1]);
      if (n == 0xA4 || n == 0xB6 || n == 0xBC) text[i + 1] = static_cast<char>(n - 0x20);
      ++i;
    }
  }
  return text;
}

std::string AsciiUpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

std::string AsciiLowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// ---- numbers in text ------------------------------------------------------------------

int32_t StrToInt(const std::string& text) {
  auto fail = [&]() -> int32_t { throw EConvertError("'" + text + "' is not a valid integer value"); };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return fail();
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return fail();
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return fail();
  return static_cast<int32_t>(value);
}

int32_t TextToInt(const std::string& text) { return text.empty() ? -1 : StrToInt(text); }

bool IsAllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIntegerText(std::string_view text) {
  if (!text.empty() && text[0] == '-') {
    if (text.size() == 1) return false;
    text.remove_prefix(1);
  }
  return IsAllDigits(text);
}

// ---- character classes ------------------------------------------------------------------

bool IsAlpha(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xDD) || (c >= 0xDF && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD) ||
         c == 0xFF;
}

bool IsNumeric(char32_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(char32_t c) { return c == ' '; }
bool IsOtherChar(char32_t c) { return !IsAlpha(c) && !IsNumeric(c) && !IsBlank(c); }

int posoffirstotherchar(std::string_view text) {
  size_t pos = 0;
  int n = 0;
  while (pos < text.size()) {
    ++n;
    if (IsOtherChar(NextCodePoint(text, pos))) return n;
  }
  return 0;
}

std::string cutotherleftright(std::string_view text) {
  const std::u32string cps = ToCodePoints(text);
  TCharIndex idx(text);
  size_t first = 0, last = cps.size();
  auto cut = [](char32_t c) { return IsOtherChar(c) || IsBlank(c); };
  while (last > 0 && cut(cps[last - 1])) --last;
  while (first < last && cut(cps[first])) ++first;
  return std::string(text.substr(idx.Start(first), idx.Start(last) - idx.Start(first)));
}

// ---- masks ------------------------------------------------------------------------------

bool MatchesMask(std::string_view text, std::string_view maskText, bool ignoreCase) {
  std::u32string t = ToCodePoints(text);
  std::u32string m = ToCodePoints(maskText);
  if (m == U"*") return true;
  // Once the text is used up, only an empty mask or a lone "*" still matches, so a
  // trailing run of two or more stars needs at least one character: it means "?*".
  // With that rewrite the usual star-backtracking scan gives the same answers as the
  // recursive definition, without its exponential cost.
  size_t stars = 0;
  while (stars < m.size() && m[m.size() - 1 - stars] == U'*') ++stars;
  if (stars >= 2) {
    m.resize(m.size() - stars);
    m += U"?*";
  }
  auto up = [ignoreCase](char32_t c) {
    return ignoreCase && c >= U'a' && c <= U'z' ? c - 32 : c;
  };
  size_t ti = 0, mi = 0;
  size_t starM = std::u32string::npos, starT = 0;
  while (ti < t.size()) {
    if (mi < m.size() && m[mi] == U'*') {
      starM = mi++;
      starT = ti;
    } else if (mi < m.size() && (m[mi] == U'?' || up(m[mi]) == up(t[ti]))) {
      ++mi;
      ++ti;
    } else if (starM != std::u32string::npos) {
      mi = starM + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == U'*') ++mi;
  return mi == m.size();
}

// ---- language texts --------------------------------------------------------------------

std::string GetStringFromLanguageFile(int index) { return LanguageText(index); }

std::string ExpandLanguageArray(std::string text) {
  static const std::string kOpen = "%languagearray[";
  // Replacements are never scanned again, so a language text that itself holds a
  // placeholder cannot make the expansion run for ever.
  std::map<std::string, std::string> done;
  std::string out;
  size_t from = 0;
  const std::string lower = AsciiLowerCase(text);
  while (true) {
    const size_t p = lower.find(kOpen, from);
    if (p == std::string::npos) break;
    const size_t q = text.find("]%", p + kOpen.size());
    if (q == std::string::npos) break;  // no closing mark: the rest stays as it is
    const std::string placeholder = text.substr(p, q + 2 - p);
    auto it = done.find(placeholder);
    if (it == done.end()) {
      const std::string n = text.substr(p + kOpen.size(), q - p - kOpen.size());
      const int32_t index = TextToInt(n);
      std::string replacement;
      if (index > kLanguageTextCount - 1 || index < 0) {
        replacement = "[error]";
        AddLog("Item " + n + " does not exist within languagearray.", LogWarning);
      } else {
        replacement = LanguageText(index);
      }
      it = done.emplace(placeholder, std::move(replacement)).first;
    }
    out.append(text, from, p - from);
    out += it->second;
    from = q + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace qln
