// The program's version texts.
#pragma once

#include <string>

namespace qln {

// The file version, four numbers ("3.1.0.1000").
std::string FileVersion();
// "Quillon " + file version + " " + release comment ("Quillon 3.1.0.1000 beta").
std::string QLNVersion();
// "Quillon " + the first character of the file version + "." + its third and fifth ("Quillon 3.10").
std::string ProductVersionShort();
// The two rights lines of the about box joined by " - ".
std::string QLNCopyright();

}  // namespace qln
