// File-name cutting, relative folders and the file-type lists.
#include "common/helpers.h"
#include "common/textindex.h"

namespace qln {

const char* const MediaTypes = "AAC, APE, ASF, FLAC, MP1, MP2, MP3, MPC, OGG, VQF, WMA, CDA, ";
const char* const PlaylistTypes = "M3U, PLS, WPL, FPL, ";
const char* const EditableTypes = "AAC, APE, MP1, MP2, MP3, MPC, OGG, ";
const char* const ID3v2Types = "AAC, FLAC, MP1, MP2, MP3, OGG, APE, MPC, ";
const char* const ID3v1Types = "FLAC, MP1, MP2, MP3, OGG, APE, MPC, ";
const char* const PlayerTypes = "MP1, MP2, MP3, OGG, WMA, ";

namespace {

// The scan that finds the extension's dot: start at the last character and move left
// until the character before is a "." or the second character is reached. Returns the
// 1-based position i of the first character after the dot (or 2 when none was found).
size_t ExtensionStart(const std::u32string& s) {
  size_t i = s.size();
  while (s[i - 2] != U'.' && i - 1 != 1) --i;
  return i;
}

}  // namespace

std::string FileExtension(std::string_view path) {
  if (path.find('.') == std::string_view::npos) return {};
  const std::u32string s = ToCodePoints(path);
  if (s.size() <= 1) return {};
  const size_t i = ExtensionStart(s);
  TCharIndex idx(path);
  return std::string(path.substr(idx.Start(i - 1)));
}

std::string CutExtension(std::string_view path) { return UpperCaseUmlaut(FileExtension(path)); }

std::string CutFilename(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.find('.') == std::string_view::npos) return {};
  const std::u32string s = ToCodePoints(name);
  if (s.size() <= 1) return {};
  const size_t i = ExtensionStart(s);
  TCharIndex idx(name);
  return std::string(name.substr(0, idx.Start(i - 2)));
}

namespace {

std::vector<std::string_view> FolderComponents(std::string_view file) {
  std::vector<std::string_view> parts;
  const size_t last = file.find_last_of("/\\");
  if (last == std::string_view::npos) return parts;  // no folder at all
  std::string_view folder = file.substr(0, last);
  size_t start = 0;
  while (true) {
    const size_t p = folder.find_first_of("/\\", start);
    parts.push_back(folder.substr(start, p == std::string_view::npos ? p : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return parts;
}

}  // namespace

std::string RelativePath(std::string_view Absolutefile, std::string_view Relativefile) {
  const std::vector<std::string_view> a = FolderComponents(Absolutefile);
  const std::vector<std::string_view> r = FolderComponents(Relativefile);
  // Folder names differing only in case are different folders here, so they compare exactly.
  size_t common = 0;
  while (common < a.size() && common < r.size() && a[common] == r[common]) ++common;
  std::string out;
  for (size_t i = common; i < a.size(); ++i) out += "../";
  for (size_t i = common; i < r.size(); ++i) {
    out += r[i];
    out += '/';
  }
  return out;
}

bool IsTypeInList(std::string_view path, std::string_view list) {
  const std::string type = CutExtension(path);
  if (type.empty()) return false;
  size_t start = 0;
  while (start < list.size()) {
    size_t p = list.find(", ", start);
    if (p == std::string_view::npos) p = list.size();
    if (list.substr(start, p - start) == type) return true;
    start = p + 2;
  }
  return false;
}

}  // namespace qln
