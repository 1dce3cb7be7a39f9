/*
 * Keeps a settings document in memory as a pugixml tree and maps each dotted key onto a path of
 * elements ending in one attribute. The constructor reads the file, converts older 8-bit text to
 * UTF-8, parses it, and rejects fragments and repeated attributes. Reads and writes walk or extend
 * the tree through SplitKey, and every write path sets Modified. Flush, called by the destructor
 * and by SettingsPass, saves only when Modified: it optionally copies the old file to ".bak", then
 * writes the serialised text in pieces through TSafeFileWriter, calling the test probe between
 * steps.
 */
#include "settings/xmlconfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>
#include <unordered_set>
#include <sys/stat.h>

#include "common/encoding.h"
#include "common/log.h"
#include "common/safefile.h"
#include "common/uihost.h"

namespace qln {

namespace {

// The root element of every new document; Store recreates it if the document has none.
constexpr const char* kDocumentElement = "Configuration";
// SaveToString always writes this declaration first and skips any parsed one, so a file loaded
// from a code page is saved as UTF-8 with a matching declaration.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// ListKeys stops once its keys add up to this many characters: a hostile file
// of deeply nested elements would otherwise produce quadratically long lists.
constexpr size_t kMaxListedChars = 64u * 1024 * 1024;
// Pieces in which a save is written (the save probe fires after each).
constexpr size_t kSavePiece = 4096;

// A function-local static, so one probe is shared by every store in the process and exists before
// any store is built.
std::function<void(int)>& SaveProbe() {
  static std::function<void(int)> probe;
  return probe;
}

// With no probe set this does nothing; Save supplies the step numbers.
void Probe(int step) {
  if (SaveProbe()) SaveProbe()(step);
}

// ASCII letters, '_' and ':', plus any byte from 0x80 up, so multibyte UTF-8 names pass without
// decoding; digits cannot start a name, hence the "i_" rule.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A key component as stored: "i_" before a leading digit.
std::string StoredName(const std::string& component) {
  // "0" becomes "i_0" and "x0" stays as it is; an empty component stays empty and fails
  // IsValidName later.
  if (!component.empty() && component[0] >= '0' && component[0] <= '9') return "i_" + component;
  return component;
}

// Every byte is checked, the first one more strictly; "a b" fails on the space and "-a" fails on
// its first byte.
bool IsValidName(const std::string& name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// Splits a key into stored component names: one trailing "." dropped, the "i_"
// rule applied. Empty result for an empty key.
std::vector<std::string> SplitKey(const std::string& key) {
  // "Data.0.x." loses its dot and gives ["Data", "i_0", "x"]; "a..b" gives ["a", "", "b"], whose
  // empty middle fails AllValid; only one dot is dropped, so "a.." gives ["a", ""].
  std::string k = key;
  if (!k.empty() && k.back() == '.') k.pop_back();
  std::vector<std::string> parts;
  if (k.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t dot = k.find('.', start);
    parts.push_back(StoredName(k.substr(start, dot == std::string::npos ? std::string::npos
                                                                         : dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// An empty list (from the key "" or ".") counts as invalid, so ReadValue returns its default and
// Store logs an error.
bool AllValid(const std::vector<std::string>& parts) {
  if (parts.empty()) return false;
  for (const auto& p : parts)
    if (!IsValidName(p)) return false;
  return true;
}

// The encoding named in an XML declaration at the start of the text, lower-cased.
std::string DeclaredEncoding(const std::string& text) {
  // Only a declaration at byte 0 counts; leading blanks or a BOM mean no declared encoding.
  if (text.compare(0, 5, "<?xml") != 0) return {};
  size_t end = text.find("?>");
  if (end == std::string::npos) return {};
  std::string decl = text.substr(0, end);
  size_t pos = decl.find("encoding");
  if (pos == std::string::npos) return {};
  // Either quote may open the value, and the closing quote must be the same character.
  pos = decl.find_first_of("\"'", pos);
  if (pos == std::string::npos) return {};
  size_t close = decl.find(decl[pos], pos + 1);
  if (close == std::string::npos) return {};
  std::string enc = decl.substr(pos + 1, close - pos - 1);
  for (char& c : enc)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return enc;
}

// UTF-8 and both UTF-16 byte order marks; with encoding_auto the parser detects these itself.
bool HasBom(const std::string& text) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return true;
  if (text.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)))
    return true;
  return false;
}

// Files written by older versions may be in an 8-bit code page (declared, or
// undeclared and not valid UTF-8); everything inside is UTF-8.
std::string ToUtf8Text(std::string text, pugi::xml_encoding& encoding) {
  // encoding_utf8 is set only when this function converted the text, so the parser does not
  // reinterpret the new UTF-8 by the old declaration.
  encoding = pugi::encoding_auto;
  if (HasBom(text)) return text;
  std::string enc = DeclaredEncoding(text);
  if (enc.empty() || enc == "utf-8" || enc == "utf8") {
    // Undeclared text that is not valid UTF-8 is read as windows-1252; text declared as UTF-8 is
    // passed on unchanged.
    if (enc.empty() && !IsValidUtf8(text)) {
      encoding = pugi::encoding_utf8;
      return CodePageToUtf8(text, "windows-1252");
    }
    return text;
  }
  // UTF-16 documents go to the parser untouched, for its own detection.
  if (enc.rfind("utf-16", 0) == 0) return text;
  // An encoding name that is not a known code page leaves the text unchanged, with automatic
  // detection.
  std::string cp = enc == "latin1" ? "iso-8859-1" : enc;
  if (IsKnownCodePage(cp)) {
    encoding = pugi::encoding_utf8;
    return CodePageToUtf8(text, cp);
  }
  return text;
}

// The parser does not check that an element's attributes differ; a document
// where one does not is not well-formed. Walked without recursion.
bool UniqueAttributes(pugi::xml_node root) {
  // The views point into the document's attribute names, which outlive the loop; the set is
  // cleared for each element.
  std::unordered_set<std::string_view> seen;
  pugi::xml_node n = root;
  while (n) {
    if (n.type() == pugi::node_element) {
      seen.clear();
      for (pugi::xml_attribute a : n.attributes())
        if (!seen.insert(a.name()).second) return false;
    }
    if (pugi::xml_node c = n.first_child()) {
      n = c;
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return true;
}

// Collects the printed document in a string so SaveToString can put the declaration in front.
class TStringWriter : public pugi::xml_writer {
 public:
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// The offset counts bytes of the buffer given to the parser, which is the converted UTF-8 text
// when a code page was converted.
std::string ParseErrorText(const std::string& file, const pugi::xml_parse_result& r) {
  std::ostringstream s;
  s << file << ": not a well-formed XML file (" << r.description() << " at byte " << r.offset
    << ")";
  return s.str();
}

}  // namespace

// Replaces any earlier probe; an empty function turns probing off.
void TXMLConfig::SetSaveProbe(std::function<void(int step)> probe) {
  SaveProbe() = std::move(probe);
}

TXMLConfig::TXMLConfig(std::string fileName)
    : fileName_(std::move(fileName)), doc_(std::make_unique<pugi::xml_document>()) {
  // Any stat failure counts as a missing file: an empty <Configuration> is started and nothing is
  // read.
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) {
    doc_->append_child(kDocumentElement);
    return;
  }
  std::string text;
  // Directories, devices and files over kMaxFileSize are refused; ReadWholeFile gets the same
  // limit in case the file grew after stat.
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileSize ||
      !ReadWholeFile(fileName_, text, kMaxFileSize))
    throw EXMLConfigError(fileName_ + ": cannot be read");
  pugi::xml_encoding encoding;
  text = ToUtf8Text(std::move(text), encoding);
  // No entity expansion (pugixml has none), comments kept so a save keeps them.
  unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_declaration;
  pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), options, encoding);
  if (!r) throw EXMLConfigError(ParseErrorText(fileName_, r));
  // The parser accepts fragments; a document has exactly one element and no text around it.
  int elements = 0;
  // Top-level text or CDATA sets the count to 2, so the check below fails however many elements
  // there are.
  for (pugi::xml_node n : doc_->children()) {
    if (n.type() == pugi::node_element) ++elements;
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) elements = 2;
  }
  if (elements != 1)
    throw EXMLConfigError(fileName_ +
                          ": not a well-formed XML file (not exactly one document element)");
  if (!UniqueAttributes(doc_->document_element()))
    throw EXMLConfigError(fileName_ + ": not a well-formed XML file (an attribute given twice)");
}

TXMLConfig::~TXMLConfig() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; Flush logs its own failures.
  }
}

// With a one-component key the loop runs zero times and the attribute is read from the document
// element itself.
std::string TXMLConfig::ReadValue(const std::string& key, const std::string& def) {
  std::vector<std::string> parts = SplitKey(key);
  if (!AllValid(parts)) return def;
  pugi::xml_node node = doc_->document_element();
  if (!node) return def;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    pugi::xml_node child = node.child(parts[i].c_str());
    // Added in memory only: written with the next save of this store, if any.
    if (!child) child = node.append_child(parts[i].c_str());
    node = child;
  }
  // An attribute that exists with an empty value gives "", not `def`.
  pugi::xml_attribute a = node.attribute(parts.back().c_str());
  return a ? std::string(a.value()) : def;
}

namespace {
// Decimal integer with optional sign and surrounding blanks; a decimal real is
// rounded (half to even, as the variant conversion does).
bool ParseNumber(const std::string& text, int64_t& out) {
  // Only spaces and tabs are trimmed: "12\n" leaves the newline after the number, so both parses
  // below fail.
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // An integer out of range sets errno to ERANGE and falls through to the real parse:
  // "99999999999999999999" reads as 1e20, which the bound below rejects.
  if (end && *end == '\0' && errno == 0) {
    out = v;
    return true;
  }
  double d = std::strtod(t.c_str(), &end);
  // The 9.2e18 bound keeps the cast below the int64 limit of about 9.22e18; isfinite rejects "inf"
  // and "nan".
  if (!end || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
  // strtod also accepts hexadecimal forms, so they are rejected after the fact; "1e3" still passes
  // and gives 1000.
  if (t.find_first_of("xXpP") != std::string::npos) return false;  // no hex forms
  // With the default rounding mode, "2.5" gives 2 and "3.5" gives 4.
  out = static_cast<int64_t>(std::nearbyint(d));
  return true;
}
}  // namespace

int64_t TXMLConfig::ReadInteger(const std::string& key, int64_t def) {
  // The default goes through the same text path, so a missing key returns `def` exactly, while a
  // stored empty value throws.
  std::string text = ReadValue(key, std::to_string(def));
  int64_t v = 0;
  if (!ParseNumber(text, v))
    throw EVariantTypeCastError("Could not convert variant of type (String) into type (Integer): " +
                                key + " = \"" + text + "\"");
  return v;
}

bool TXMLConfig::ReadBool(const std::string& key, bool def) {
  // Defaults use the stored forms "-1" and "0".
  std::string text = ReadValue(key, def ? "-1" : "0");
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only the exact words match; " true " with blanks reaches ParseNumber and throws.
  if (lower == "true") return true;
  if (lower == "false") return false;
  int64_t v = 0;
  if (!ParseNumber(text, v))
    throw EVariantTypeCastError("Could not convert variant of type (String) into type (Boolean): " +
                                key + " = \"" + text + "\"");
  // "-1", "1" and "2.0" are true; "0.4" rounds to 0 and is false.
  return v != 0;
}

void TXMLConfig::Store(const std::string& key, const std::string& text) {
  // Modified is set before the key is checked, so even a rejected key makes the next Flush save.
  Modified = true;
  std::vector<std::string> parts = SplitKey(key);
  if (!AllValid(parts)) {
    AddLog("Settings: the key \"" + key + "\" cannot be stored in " + fileName_, LogError);
    return;
  }
  pugi::xml_node node = doc_->document_element();
  if (!node) node = doc_->append_child(kDocumentElement);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    pugi::xml_node child = node.child(parts[i].c_str());
    // Where several children share a name, pugixml's child() takes the first, as ReadValue does.
    if (!child) child = node.append_child(parts[i].c_str());
    node = child;
  }
  pugi::xml_attribute a = node.attribute(parts.back().c_str());
  // An existing attribute keeps its position and gets the new text; a new one is appended after
  // the others.
  if (!a) a = node.append_attribute(parts.back().c_str());
  a.set_value(text.c_str());
}

void TXMLConfig::WriteValue(const std::string& key, std::string_view value) {
  Store(key, std::string(value));
}

void TXMLConfig::WriteValue(const std::string& key, bool value) { Store(key, value ? "-1" : "0"); }

void TXMLConfig::WriteInteger(const std::string& key, int64_t value) {
  Store(key, std::to_string(value));
}

void TXMLConfig::WriteUnsigned(const std::string& key, uint64_t value) {
  Store(key, std::to_string(value));
}

// The fraction is not kept: 2.5f is stored as "2" and -1.7f as "-2".
void TXMLConfig::WriteValue(const std::string& key, float value) {
  // A non-finite value or one beyond the int64 range is logged and not stored, but Modified is
  // still set.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18f) {
    Modified = true;
    AddLog("Settings: the value of \"" + key + "\" is out of range", LogError);
    return;
  }
  Store(key, std::to_string(static_cast<int64_t>(std::nearbyint(value))));
}

void TXMLConfig::WriteValue(const std::string& key, double /*value*/) { WriteUnsupported(key, 5); }

void TXMLConfig::WriteUnsupported(const std::string& /*key*/, int typeNumber) {
  Modified = true;
  // The store itself is left unchanged; only Modified records the attempt.
  UIHost().MessageBox("Type " + std::to_string(typeNumber) + " not supported!", "Quillon",
                      mkError, mbOK);
}

// An empty section yields no components, so the walk starts at the document element and keys get
// no prefix.
void TXMLConfig::ListKeys(const std::string& section, std::vector<std::string>& list) {
  pugi::xml_node node = doc_->document_element();
  if (!node) return;
  for (const std::string& part : SplitKey(section)) {
    if (!IsValidName(part)) return;
    node = node.child(part.c_str());
    if (!node) return;
  }
  // Depth-first in document order, without recursion (files may nest deeply).
  struct TFrame {
    pugi::xml_node node;
    std::string name;
  };
  size_t listed = 0;
  std::vector<TFrame> stack;
  // The section as given, less a trailing "." (so every listed key reads back).
  std::string name = section;
  if (!name.empty() && name.back() == '.') name.pop_back();
  stack.push_back({node, name});
  while (!stack.empty()) {
    TFrame f = std::move(stack.back());
    stack.pop_back();
    std::string prefix = f.name.empty() ? std::string() : f.name + ".";
    for (pugi::xml_attribute a : f.node.attributes()) {
      std::string k = prefix + a.name();
      // Element names count toward the cap too (below), so a deep chain of elements without
      // attributes still reaches it.
      listed += k.size();
      if (listed > kMaxListedChars) {
        AddLog("Settings: " + fileName_ + " holds too many keys to list", LogWarning);
        return;
      }
      list.push_back(std::move(k));
    }
    // Children pushed in reverse so the first is visited first.
    size_t mark = stack.size();
    for (pugi::xml_node c : f.node.children()) {
      if (c.type() != pugi::node_element) continue;
      stack.push_back({c, prefix + c.name()});
      listed += stack.back().name.size();
      if (listed > kMaxListedChars) {
        AddLog("Settings: " + fileName_ + " holds too many keys to list", LogWarning);
        return;
      }
    }
    // Children c1, c2, c3 are pushed in that order and reversed to c3, c2, c1, so c1 is popped
    // next and the output follows document order.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
}

std::string TXMLConfig::SaveToString() const {
  TStringWriter w;
  w.out = kDeclaration;
  for (pugi::xml_node n : doc_->children()) {
    if (n.type() == pugi::node_declaration) continue;
    // Top-level comments are printed as well, since the constructor parses with parse_comments.
    n.print(w, "  ", pugi::format_indent, pugi::encoding_utf8);
  }
  return w.out;
}

// The text is built before anything on disk changes; when the backup copy fails, Save returns
// before the main file is touched.
bool TXMLConfig::Save() {
  std::string content = SaveToString();
  Probe(0);
  if (Backup) {
    std::string old;
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) == 0) {
      std::string error;
      if (!ReadWholeFile(fileName_, old, kMaxFileSize) ||
          !WriteFileAtomically(fileName_ + ".bak", old, &error)) {
        AddLog("Settings: cannot copy " + fileName_ + " to " + fileName_ + ".bak " + error,
               LogError);
        return false;
      }
    }
  }
  // Probe steps: 0 before the backup, 1 after Open, one per piece, and the last after Commit;
  // 10000 bytes make pieces of 4096, 4096 and 1808, so the probes run for steps 0 to 5.
  TSafeFileWriter writer(fileName_);
  if (!writer.Open()) {
    AddLog("Settings: cannot save " + fileName_ + ": " + writer.Error(), LogError);
    return false;
  }
  int step = 1;
  Probe(step++);
  for (size_t pos = 0; pos < content.size(); pos += kSavePiece) {
    if (!writer.Write(std::string_view(content).substr(pos, kSavePiece))) {
      AddLog("Settings: cannot save " + fileName_ + ": " + writer.Error(), LogError);
      return false;
    }
    Probe(step++);
  }
  if (!writer.Commit()) {
    AddLog("Settings: cannot save " + fileName_ + ": " + writer.Error(), LogError);
    return false;
  }
  Probe(step);
  return true;
}

// Modified is cleared only after a successful save, so a failed save is tried again by the next
// Flush, including the one in the destructor.
bool TXMLConfig::Flush() {
  if (!Modified) return true;
  if (!Save()) return false;
  Modified = false;
  return true;
}

// When `work` throws, the destructor runs during unwinding and still flushes whatever was written
// before the throw; when the constructor throws, nothing is saved.
bool SettingsPass(const std::string& fileName, const std::function<void(TXMLConfig&)>& work) {
  try {
    TXMLConfig config(fileName);
    work(config);
    return config.Flush();
  } catch (const EXMLConfigError& e) {
    AddLog(std::string("EXMLConfigError: ") + e.what(), LogError);
  } catch (const EVariantTypeCastError& e) {
    AddLog(std::string("EVariantTypeCastError: ") + e.what(), LogError);
  } catch (const std::exception& e) {
    AddLog(std::string("Exception: ") + e.what(), LogError);
  }
  return false;
}

}  // namespace qln
