// Language placeholders in arbitrary text, with language texts that hold placeholders
// themselves: the expansion must end and never crash. A bad number is a conversion error.
#include <cstdint>
#include <string>

#include "common/helpers.h"
#include "common/language.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    qln::fuzz::Folder();  // log writes go to the private folder
    qln::SetLanguageText(0, "zero");
    qln::SetLanguageText(1, "%languagearray[1]%%languagearray[1]%");
    qln::SetLanguageText(2, "%languagearray[");
    qln::SetLanguageText(201, "]%");
    return true;
  }();
  (void)once;
  qln::ClearLog();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string out = qln::ExpandLanguageArray(text);
    // Every replacement is at most 36 bytes for a placeholder of at least 17.
    if (out.size() > text.size() * 3 + 64) __builtin_trap();
  } catch (const qln::EConvertError&) {
  }
  return 0;
}
