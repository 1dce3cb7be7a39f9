// The desktop's applications that open a file type ("open with"), from the
// desktop-entry database through GIO. Kept free of Qt so that the GLib headers
// and Qt's keywords never meet.
#pragma once

#include <string>
#include <vector>

namespace qln {

struct TOpenWithApp {
  std::string id;    // desktop-entry id ("vlc.desktop")
  std::string name;  // display name
  std::string icon;  // themed icon name or icon file, may be empty
  std::string command;
};

// The applications registered for files of type `ext` ("MP3"), default first.
std::vector<TOpenWithApp> OpenWithApps(const std::string& ext);
// Starts application `id` with one file; false when it cannot be started.
bool LaunchOpenWith(const std::string& id, const std::string& path);

}  // namespace qln
