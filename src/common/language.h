// The language texts: 202 messages and captions (index 0 to 201) filled from the
// chosen language pack, English where the pack lacks one. Empty until a pack is loaded.
#pragma once

#include <string>

namespace qln {

constexpr int kLanguageTextCount = 202;

// Language text `index`; the empty text for an index outside 0..201.
const std::string& LanguageText(int index);
// Sets language text `index` (ignored outside 0..201).
void SetLanguageText(int index, std::string text);
// Empties every language text.
void ClearLanguageTexts();

}  // namespace qln
