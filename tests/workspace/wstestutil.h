// Shared set-up of the workspace tests: English texts for the language entries
// the workspace shows, and a UI host that can answer and abort.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/language.h"
#include "common/uihost.h"
#include "workspace/workspace.h"

namespace qln::test {

inline void SetWorkspaceTexts() {
  SetLanguageText(19, "Selected");
  SetLanguageText(20, "Unselected");
  SetLanguageText(21, "Marked");
  SetLanguageText(22, "Remaining: %s");
  SetLanguageText(23, "items");
  SetLanguageText(25, "Searching files");
  SetLanguageText(29, "Filename");
  SetLanguageText(30, "Artist");
  SetLanguageText(41, "idle");
  SetLanguageText(42, "busy");
  SetLanguageText(47, "Reading files");
  SetLanguageText(80, "ID3v1");
  SetLanguageText(81, "ID3v2");
  SetLanguageText(105, "Busy");
  SetLanguageText(107, "Search again from the top?");
  SetLanguageText(109, "Progress: %s");
  SetLanguageText(110, "State: %s");
  SetLanguageText(128, "no label (%s)");
  SetLanguageText(139, "Action aborted");
  SetLanguageText(174, "FileTag");
  SetLanguageText(176, "none");
}

// A host whose message pump runs a hook and whose questions get a fixed answer.
struct TFakeHost : TUIHost {
  std::function<void()> onMessages;
  int answer = mrNo;
  std::vector<std::string> boxes;
  void ProcessMessages() override {
    if (onMessages) onMessages();
  }
  int MessageBox(const std::string& text, const std::string&, TMsgKind, TMsgButtons) override {
    boxes.push_back(text);
    return answer;
  }
};

// A row whose fields are given by index.
inline TRowValues Row(std::initializer_list<std::pair<int, std::string>> fields) {
  TRowValues v;
  for (const auto& [i, s] : fields) v.field[static_cast<size_t>(i)] = s;
  return v;
}

}  // namespace qln::test
