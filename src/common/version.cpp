/*
 * Composes the version strings from the build-supplied QUILLON_VERSION and a fixed release
 * comment.
 */
#include "common/version.h"

namespace qln {

namespace {
constexpr const char* kReleaseComment = "beta";
}

std::string FileVersion() { return QUILLON_VERSION; }

std::string QLNVersion() { return "Quillon " + FileVersion() + " " + kReleaseComment; }

// Picks characters by position and skips positions past the end, so "3.1" yields "Quillon 3.1".
std::string ProductVersionShort() {
  const std::string v = FileVersion();
  std::string s = "Quillon ";
  if (!v.empty()) s += v[0];
  s += ".";
  if (v.size() > 2) s += v[2];
  if (v.size() > 4) s += v[4];
  return s;
}

std::string QLNCopyright() {
  return "Copyright (c) 2026 the Quillon developers - Released under the GNU General Public "
         "License, version 3 or later";
}

}  // namespace qln
