// The program's own folders. Every folder result ends with "/".
#pragma once

#include <string>

namespace qln {

// The folder of the running executable; the environment variable QUILLON_HOME overrides it.
std::string apppath();
// Overrides apppath() for this process (tests); an empty text restores the default.
void SetAppPath(const std::string& folder);

std::string langpath();          // apppath() + "languages/"
std::string skinpath();          // apppath() + "skins/"
std::string templatespath();     // apppath() + "templates/"
std::string tagdetectionpath();  // apppath() + "templates/functions/tag detection/"

// Appends "/" unless the text already ends with one (or "\").
std::string IncludeTrailingPathDelimiter(const std::string& s);

}  // namespace qln
