// Relative folders and file-name cutting on arbitrary paths.
#include <cstdint>
#include <string>

#include "common/helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  // Bytes before the first zero byte are path a and the bytes after it are path b; with no zero
  // byte, b is empty.
  const size_t split = all.find('\0');
  const std::string a = all.substr(0, split);
  const std::string b = split == std::string::npos ? std::string() : all.substr(split + 1);
  const std::string rel = qln::RelativePath(a, b);
  // A non-empty relative path must end in a slash, and a path taken relative to itself must come
  // out empty.
  if (!rel.empty() && rel.back() != '/') __builtin_trap();
  if (!qln::RelativePath(a, a).empty()) __builtin_trap();
  const std::string ext = qln::FileExtension(a);
  if (ext.size() > a.size()) __builtin_trap();
  (void)qln::CutExtension(b);
  if (qln::CutFilename(a).size() > a.size()) __builtin_trap();
  (void)qln::IsTypeInList(a, qln::MediaTypes);
  // Gives an empty piece when pos lies past the end of b, where substr would throw.
  auto part = [&b](size_t pos, size_t n) { return pos < b.size() ? b.substr(pos, n) : std::string(); };
  std::string s = a;
  qln::ReplaceAllKeepDrive(s, part(0, 3), "_");
  (void)qln::ReplaceAllFunc(a, part(0, 4), part(4, 2));
  (void)qln::ContainsString(a, part(0, 3));
  (void)qln::cutotherleftright(a);
  return 0;
}
