#include "shell/startpage.h"

#include "common/helpers.h"

namespace qln {

TStartPageCommand StartPageCommand(const std::string& address) {
  std::string a = AsciiLowerCase(address);
  const std::string scheme = "qln://";
  size_t at = a.find(scheme);
  if (at == std::string::npos) return TStartPageCommand::NotACommand;
  // The command is what follows the scheme; a browser may also hand over the
  // address with text in front of it, which is cut off with the scheme.
  std::string cmd = a.substr(at + scheme.size());
  if (!cmd.empty() && cmd.back() == '/') cmd.pop_back();
  if (cmd == "newmediaworkspace") return TStartPageCommand::NewMediaWorkspace;
  if (cmd == "openmwsonstart") return TStartPageCommand::OpenMwsOnStart;
  return TStartPageCommand::Unknown;
}

}  // namespace qln
