/*
 * apppath tries, in order, a folder set by SetAppPath, the QUILLON_HOME environment variable, and
 * the executable's folder from /proc/self/exe, which falls back to the working directory. The
 * other paths are fixed subfolders of it, and every result ends with a separator.
 */
#include "common/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qln {

namespace {
std::string& Override() {
  static std::string folder;
  return folder;
}

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return IncludeTrailingPathDelimiter(std::filesystem::current_path(ec).string());
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}
}  // namespace

std::string IncludeTrailingPathDelimiter(const std::string& s) {
  if (!s.empty() && (s.back() == '/' || s.back() == '\\')) return s;
  return s + "/";
}

void SetAppPath(const std::string& folder) {
  // An empty folder clears the override.
  Override() = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

std::string apppath() {
  if (!Override().empty()) return Override();
  if (const char* home = std::getenv("QUILLON_HOME"); home && *home)
    return IncludeTrailingPathDelimiter(home);
  // Computed once and cached, while the override and the environment variable are read again on
  // each call.
  static const std::string folder = ExecutableFolder();
  return folder;
}

std::string langpath() { return apppath() + "languages/"; }
std::string skinpath() { return apppath() + "skins/"; }
std::string templatespath() { return apppath() + "templates/"; }
std::string tagdetectionpath() { return apppath() + "templates/functions/tag detection/"; }

}  // namespace qln
