#include "settings/settingsprefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/paths.h"

namespace qln {

std::string SettingsLoginName() {
  // TODO(foundation): use LoginName() from common once it is there.
  std::string name;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* result = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
      result->pw_name)
    name = result->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

std::string BuildSettingsPrefix(const std::string& loginName) {
  std::string user;
  for (char c : loginName) {
    if (c == ' ') continue;
    unsigned char u = static_cast<unsigned char>(c);
    bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
              u == '_' || u == '-' || u >= 0x80;
    char out = ok ? c : '_';
    if (out >= 'A' && out <= 'Z') out = static_cast<char>(out - 'A' + 'a');
    user += out;
  }
  if (!user.empty() && user[0] == '-') user[0] = '_';
  if (user.empty()) user.push_back('_');
  return "qln." + user;
}

std::string SettingsPrefix() { return BuildSettingsPrefix(SettingsLoginName()); }

std::string SettingsFileName() { return apppath() + "data.xml"; }

}  // namespace qln
