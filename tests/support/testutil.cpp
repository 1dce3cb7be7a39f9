#include "testutil.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qln::test {

std::string DataPath(const std::string& relative) {
  return std::string(QUILLON_TEST_DATA) + "/" + relative;
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qlntest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = std::string(buf.data()) + "/";
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // Restore write access first, so tests that made folders read-only still clean up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CopyFileTo(const std::string& from, const std::string& to) {
  WriteFileBytes(to, ReadFileBytes(from));
}

}  // namespace qln::test

// GLib's content-type database (xdgmime inside libgio) keeps its allocations for the life of
// the process; LeakSanitizer would report them at exit in every test that asks for a type.
// Fontconfig's caches (the desktop tests lay out text) live as long as the process too.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libgio-2.0.so\nleak:libfontconfig.so\n";
}
