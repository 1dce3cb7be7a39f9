// The start page's private links: an address containing "qln://" is a command
// to the program instead of a page to load.
#pragma once

#include <string>

namespace qln {

enum class TStartPageCommand {
  NotACommand,        // an ordinary address: load it
  Unknown,            // a "qln://" address naming no command: do nothing
  NewMediaWorkspace,  // "qln://newmediaworkspace"
  OpenMwsOnStart,     // "qln://openmwsonstart": open a workspace at start-up from now on
};

// Decides what an address clicked on the start page does: lower-cased, the
// part after "qln://" with one trailing "/" dropped names the command.
TStartPageCommand StartPageCommand(const std::string& address);

}  // namespace qln
