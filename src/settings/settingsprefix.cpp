/*
 * Builds the per-user settings key prefix "qln." + a cleaned log-in name, and names the settings
 * file.
 */
#include "settings/settingsprefix.h"

#include "common/paths.h"
#include "common/system.h"

namespace qln {

std::string SettingsLoginName() { return LoginName(); }

// Example: "John Smith" gives "qln.johnsmith", and "j.doe@corp" gives "qln.j_doe_corp". Bytes of
// 0x80 and above are kept, so non-ASCII UTF-8 names stay whole.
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
  // XML names cannot start with "-". An empty name, or one of spaces only, gives "qln._".
  if (!user.empty() && user[0] == '-') user[0] = '_';
  if (user.empty()) user.push_back('_');
  return "qln." + user;
}

std::string SettingsPrefix() { return BuildSettingsPrefix(SettingsLoginName()); }

std::string SettingsFileName() { return apppath() + "data.xml"; }

}  // namespace qln
