// The per-user prefix of every settings key and the settings file.
#pragma once

#include <string>

namespace qln {

// The log-in name of the user running the program, ASCII letters in lower case.
std::string SettingsLoginName();

// "qln." + the log-in name without spaces. Characters that cannot be part of an
// XML element name (a "." or "@" in a directory-service user name) become "_",
// so every user gets one element below "qln" and the settings can be saved.
std::string BuildSettingsPrefix(const std::string& loginName);

// BuildSettingsPrefix(SettingsLoginName()).
std::string SettingsPrefix();

// apppath() + "data.xml".
std::string SettingsFileName();

}  // namespace qln
