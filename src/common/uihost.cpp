/*
 * Silent fallback host: yes/no questions answer No, other boxes answer OK, input queries report a
 * cancel, and a file-local pointer names the active host.
 */
#include "common/uihost.h"

namespace qln {

int TUIHost::MessageBox(const std::string&, const std::string&, TMsgKind, TMsgButtons buttons) {
  switch (buttons) {
    case mbYesNo:
    case mbYesNoCancel:
      return mrNo;
    default:
      return mrOK;
  }
}

bool TUIHost::InputQuery(const std::string&, const std::string&, std::string&) { return false; }

namespace {
TUIHost g_silentHost;
TUIHost* g_host = &g_silentHost;
}  // namespace

TUIHost& UIHost() { return *g_host; }

void SetUIHost(TUIHost* host) { g_host = host ? host : &g_silentHost; }

}  // namespace qln
