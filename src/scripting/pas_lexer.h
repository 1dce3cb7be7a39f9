// Tokens of the script language, with the preprocessor ({$I}, {$DEFINE}, {$IFDEF}...).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scripting/pas_engine.h"

namespace qln::pas {

enum class Tk : uint8_t {
  Eof, Ident, IntLit, RealLit, StrLit,
  // symbols
  Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, Assign, Dot, DotDot, Comma, Semi, Colon,
  LParen, RParen, LBrack, RBrack, Caret, At,
};

struct TToken {
  Tk kind = Tk::Eof;
  std::string text;  // identifiers: lower case; strings: the value
  std::string orig;  // identifiers as written
  int64_t ival = 0;
  double rval = 0;
  int file = 0;
  int row = 1, col = 1;
};

struct TLexResult {
  std::vector<TToken> tokens;
  std::vector<std::string> files;  // file names; 0 = "Unnamed"
};

// Splits the text into tokens; messages get the lexical and preprocessor errors.
bool Tokenize(const std::string& source, const std::vector<std::string>& defines,
              const std::function<bool(const std::string&, std::string&)>& includeReader,
              TLexResult& out, std::vector<TCompilerMessage>& messages);

}  // namespace qln::pas
