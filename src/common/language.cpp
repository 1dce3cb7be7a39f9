/*
 * The 202 texts sit in one function-local static array created on first use; an index outside
 * 0..201 is ignored when writing and reads as a shared empty text.
 */
#include "common/language.h"

#include <array>

namespace qln {

namespace {
std::array<std::string, kLanguageTextCount>& Texts() {
  static std::array<std::string, kLanguageTextCount> texts;
  return texts;
}
const std::string kEmpty;
}  // namespace

const std::string& LanguageText(int index) {
  if (index < 0 || index >= kLanguageTextCount) return kEmpty;
  return Texts()[static_cast<size_t>(index)];
}

void SetLanguageText(int index, std::string text) {
  if (index < 0 || index >= kLanguageTextCount) return;
  Texts()[static_cast<size_t>(index)] = std::move(text);
}

void ClearLanguageTexts() {
  for (auto& t : Texts()) t.clear();
}

}  // namespace qln
