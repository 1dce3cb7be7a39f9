// Helpers shared by the tests.
#pragma once

#include <string>

namespace qln::test {

// The folder of committed test files ("tests/data/").
std::string DataPath(const std::string& relative = {});

// A fresh temporary folder, removed with everything in it when the object dies.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // The folder, ending with "/".
  const std::string& Path() const { return path_; }
  // Path() + name.
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Whole-file helpers for test set-up and checks.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Copies a file, keeping nothing but its content.
void CopyFileTo(const std::string& from, const std::string& to);

}  // namespace qln::test
