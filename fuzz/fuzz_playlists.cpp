// The playlist readers on hostile input: the FPL parser, and the PLS and WPL
// imports (entries that name nothing are passed over).
#include "fuzzfile.h"
#include "workspace/playlist.h"
#include "workspace/workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qln::fuzz::InputFile(data, size);
  qln::TFPLfile fpl;
  if (fpl.Load(path))
    for (int k = 1; k <= fpl.EntriesRead(); ++k) (void)fpl.Entry(k)->path.size();
  // The same bytes as a PLS and a WPL playlist (the type comes from the name).
  for (const char* name : {"input.pls", "input.wpl"}) {
    qln::TWorkspace ws;
    qln::ImportPlaylist(ws, qln::fuzz::InputFile(data, size, name));
  }
  return 0;
}
