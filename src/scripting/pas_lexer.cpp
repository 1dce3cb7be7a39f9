/*
 * Turns Pascal source into one flat token list, lowercasing identifiers and tagging each token
 * with a file index, row and column. Tokenize seeds the file table with the main text at index 0
 * and seeds the define set, then runs TLexer::Scan. Scan sends every `{$...}` or `(*$...*)`
 * comment to Directive, which keeps a stack of conditional branches shared across all files.
 * Include directives scan the included text recursively, appending its tokens at the directive's
 * place. Errors are appended to the messages and clear ok, but scanning mostly goes on, and an Eof
 * token always ends the list.
 */
#include "scripting/pas_lexer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qln::pas {
namespace {

// Identifiers, directive names and define symbols are compared in lower case.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsIdStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct TLexer {
  const std::function<bool(const std::string&, std::string&)>& reader;
  TLexResult& out;
  std::vector<TCompilerMessage>& messages;
  std::set<std::string> defines;
  // One entry per open {$IFDEF}: whether its branch is active, whether an enclosing one is.
  struct TCond {
    bool active;
    bool parentActive;
    // Set by the first $ELSE so a second one on the same level is an error.
    bool elseSeen;
  };
  std::vector<TCond> conds;
  // Include nesting depth, capped at 16.
  int depth = 0;
  bool ok = true;

  // Outside any conditional, everything is active.
  bool Active() const { return conds.empty() || conds.back().active; }

  void Error(int file, int row, int col, const std::string& text) {
    messages.push_back({TMsgType::Error, out.files[size_t(file)], row, col, text});
    ok = false;
  }

  void Directive(const std::string& body, int file, int row, int col) {
    // body: text between "{$" and "}"
    size_t i = 0;
    while (i < body.size() && (IsIdChar(body[i]) || body[i] == '+' || body[i] == '-')) ++i;
    std::string name = Lower(body.substr(0, i));
    std::string arg = body.substr(i);
    // The argument is trimmed on both sides. "IFDEF Debug  " yields name "ifdef", arg "Debug" and
    // key "debug".
    arg.erase(0, arg.find_first_not_of(" \t"));
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t' || arg.back() == '\r' ||
                            arg.back() == '\n'))
      arg.pop_back();
    // Only the first word is the symbol. When there is no blank, find_first_of returns npos and
    // min takes the whole argument.
    std::string word = arg.substr(0, std::min(arg.size(), arg.find_first_of(" \t")));
    std::string key = Lower(word);
    if (name == "ifdef" || name == "ifndef") {
      bool parent = Active();
      bool def = defines.count(key) > 0;
      conds.push_back({parent && (name == "ifdef" ? def : !def), parent, false});
    } else if (name == "else") {
      if (conds.empty() || conds.back().elseSeen) return Error(file, row, col, "$ELSE without $IFDEF");
      conds.back().elseSeen = true;
      bool wasActive = conds.back().active;
      // The $ELSE branch is active only if the enclosing level is active and the $IFDEF branch was
      // not.
      conds.back().active = conds.back().parentActive && !wasActive;
    } else if (name == "endif" || name == "ifend") {
      if (conds.empty()) return Error(file, row, col, "$ENDIF without $IFDEF");
      conds.pop_back();
    } else if (!Active()) {
      return;
    } else if (name == "define") {
      defines.insert(key);
    } else if (name == "undef") {
      defines.erase(key);
    } else if (name == "i" || name == "include") {
      // The whole argument is used, not just the first word, so a name may contain blanks.
      // Surrounding single quotes are stripped.
      std::string fname = arg;
      if (fname.size() >= 2 && fname.front() == '\'' && fname.back() == '\'')
        fname = fname.substr(1, fname.size() - 2);
      if (fname.empty()) return Error(file, row, col, "Missing include file name");
      std::string text;
      if (depth >= 16) return Error(file, row, col, "Include files nested too deeply");
      if (!reader || !reader(fname, text))
        return Error(file, row, col, "Unable to find file '" + fname + "'");
      out.files.push_back(fname);
      ++depth;
      // The included text gets a new file index and its own row count. Its tokens land between
      // those before and after the directive.
      Scan(text, int(out.files.size()) - 1);
      --depth;
    }
    // every other directive ($MODE, $H+, $APPTYPE...) is accepted and ignored
  }

  void Scan(const std::string& s, int file) {
    size_t i = 0, n = s.size();
    int row = 1;
    size_t lineStart = 0;
    // Columns are 1-based offsets from the last newline of the current text.
    auto col = [&](size_t p) { return int(p - lineStart) + 1; };
    auto newline = [&](size_t p) {
      ++row;
      lineStart = p + 1;
    };
    while (i < n) {
      char c = s[i];
      if (c == '\n') {
        newline(i);
        ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
        ++i;
        continue;
      }
      int trow = row, tcol = col(i);
      // comments and directives
      if (c == '{' || (c == '(' && i + 1 < n && s[i + 1] == '*')) {
        bool brace = c == '{';
        size_t start = i + (brace ? 1 : 2);
        size_t end = brace ? s.find('}', start) : s.find("*)", start);
        if (end == std::string::npos) {
          Error(file, trow, tcol, "Comment not terminated");
          // An unterminated comment ends scanning of this text only; an including file goes on
          // after its directive.
          return;
        }
        std::string body = s.substr(start, end - start);
        // Newlines inside the comment still advance the row so later positions stay correct.
        for (size_t p = start; p < end; ++p)
          if (s[p] == '\n') newline(p);
        i = end + (brace ? 1 : 2);
        if (!body.empty() && body[0] == '$') Directive(body.substr(1), file, trow, tcol);
        continue;
      }
      if (c == '/' && i + 1 < n && s[i + 1] == '/') {
        while (i < n && s[i] != '\n') ++i;
        continue;
      }
      // In an inactive branch, characters are skipped one at a time. Quoted text is skipped as a
      // whole so a brace inside it cannot open a comment.
      if (!Active()) {
        // skip a token in an inactive branch (strings may hold braces)
        if (c == '\'') {
          ++i;
          while (i < n && s[i] != '\'' && s[i] != '\n') ++i;
          if (i < n && s[i] == '\'') ++i;
        } else {
          ++i;
        }
        continue;
      }
      TToken t;
      t.file = file;
      t.row = trow;
      t.col = tcol;
      if (IsIdStart(c)) {
        size_t st = i;
        while (i < n && IsIdChar(s[i])) ++i;
        t.kind = Tk::Ident;
        // The original spelling is kept in orig, while text holds the lowercased form used for
        // matching.
        t.orig = s.substr(st, i - st);
        t.text = Lower(t.orig);
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '%' ||
                 (c == '&' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
        int base = 10;
        size_t st = i;
        // st moves past the prefix so strtoull sees only the digits.
        if (c == '$') base = 16, ++i, ++st;
        else if (c == '%') base = 2, ++i, ++st;
        else if (c == '&') base = 8, ++i, ++st;
        auto digit = [&](char d) {
          if (base == 16) return std::isxdigit(static_cast<unsigned char>(d)) != 0;
          if (base == 2) return d == '0' || d == '1';
          if (base == 8) return d >= '0' && d <= '7';
          return std::isdigit(static_cast<unsigned char>(d)) != 0;
        };
        while (i < n && digit(s[i])) ++i;
        bool real = false;
        if (base == 10) {
          // A digit must follow the dot, so "1..5" stays an integer followed by DotDot.
          if (i + 1 < n && s[i] == '.' && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            real = true;
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
          }
          // The exponent needs a digit after the optional sign. Otherwise "1e" ends at "1" and 'e'
          // starts the next token.
          if (i < n && (s[i] == 'e' || s[i] == 'E')) {
            size_t j = i + 1;
            if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
            if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
              real = true;
              i = j;
              while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
          }
        }
        std::string lit = s.substr(st, i - st);
        if (lit.empty()) {
          Error(file, trow, tcol, "Syntax error");
          ++i;
          continue;
        }
        if (real) {
          t.kind = Tk::RealLit;
          t.rval = std::strtod(lit.c_str(), nullptr);
        } else {
          t.kind = Tk::IntLit;
          errno = 0;
          unsigned long long v = std::strtoull(lit.c_str(), nullptr, base);
          // A decimal literal above the int64 maximum becomes a real. Hex, binary and octal values
          // are accepted up to the unsigned 64-bit range and then cast to int64_t.
          if (errno == ERANGE || (base == 10 && v > 9223372036854775807ULL)) {
            if (base == 10) {
              t.kind = Tk::RealLit;
              t.rval = std::strtod(lit.c_str(), nullptr);
            } else {
              Error(file, trow, tcol, "Integer constant too large");
            }
          }
          t.ival = int64_t(v);
        }
      } else if (c == '\'' || c == '#') {
        std::string v;
        bool okStr = true;
        // Quoted parts and #codes next to each other join into one literal: 'a'#13#10'b' gives a,
        // CR, LF, b.
        while (i < n && (s[i] == '\'' || s[i] == '#')) {
          if (s[i] == '#') {
            ++i;
            int base = 10;
            if (i < n && s[i] == '$') base = 16, ++i;
            size_t st = i;
            while (i < n && (base == 16 ? std::isxdigit(static_cast<unsigned char>(s[i]))
                                        : std::isdigit(static_cast<unsigned char>(s[i]))))
              ++i;
            // A '#' with no digits is reported with the same message as an unterminated string.
            if (st == i) {
              okStr = false;
              break;
            }
            long code = std::strtol(s.substr(st, i - st).c_str(), nullptr, base);
            // Codes up to 255 become one raw byte; larger ones are written as UTF-8. #8364
            // (0x20AC) gives the bytes E2 82 AC, and anything above 0x10FFFF becomes '?'.
            if (code > 255) {
              // a code point beyond Latin-1: write it as UTF-8
              if (code > 0x10FFFF) code = '?';
              if (code < 0x800) {
                v += char(0xC0 | (code >> 6));
                v += char(0x80 | (code & 0x3F));
              } else if (code < 0x10000) {
                v += char(0xE0 | (code >> 12));
                v += char(0x80 | ((code >> 6) & 0x3F));
                v += char(0x80 | (code & 0x3F));
              } else {
                v += char(0xF0 | (code >> 18));
                v += char(0x80 | ((code >> 12) & 0x3F));
                v += char(0x80 | ((code >> 6) & 0x3F));
                v += char(0x80 | (code & 0x3F));
              }
            } else {
              v += char(code);
            }
          } else {
            ++i;
            for (;;) {
              if (i >= n || s[i] == '\n') {
                okStr = false;
                break;
              }
              if (s[i] == '\'') {
                // A doubled quote inside a string stands for one quote character.
                if (i + 1 < n && s[i + 1] == '\'') {
                  v += '\'';
                  i += 2;
                  continue;
                }
                ++i;
                break;
              }
              v += s[i++];
            }
            if (!okStr) break;
          }
        }
        // After a bad string, the rest of the line is skipped so scanning resumes on the next
        // line.
        if (!okStr) {
          Error(file, trow, tcol, "String exceeds end of line");
          while (i < n && s[i] != '\n') ++i;
          continue;
        }
        t.kind = Tk::StrLit;
        t.text = v;
      } else {
        // Two-character operators are tried first, so ":=" is not read as Colon then Eq. "(." and
        // ".)" are the alternative spellings of the brackets.
        auto two = [&](char a, char b) { return c == a && i + 1 < n && s[i + 1] == b; };
        if (two(':', '=')) t.kind = Tk::Assign, i += 2;
        else if (two('<', '>')) t.kind = Tk::Ne, i += 2;
        else if (two('<', '=')) t.kind = Tk::Le, i += 2;
        else if (two('>', '=')) t.kind = Tk::Ge, i += 2;
        else if (two('.', '.')) t.kind = Tk::DotDot, i += 2;
        else if (two('(', '.')) t.kind = Tk::LBrack, i += 2;
        else if (two('.', ')')) t.kind = Tk::RBrack, i += 2;
        else {
          ++i;
          switch (c) {
            case '+': t.kind = Tk::Plus; break;
            case '-': t.kind = Tk::Minus; break;
            case '*': t.kind = Tk::Star; break;
            case '/': t.kind = Tk::Slash; break;
            case '=': t.kind = Tk::Eq; break;
            case '<': t.kind = Tk::Lt; break;
            case '>': t.kind = Tk::Gt; break;
            case '.': t.kind = Tk::Dot; break;
            case ',': t.kind = Tk::Comma; break;
            case ';': t.kind = Tk::Semi; break;
            case ':': t.kind = Tk::Colon; break;
            case '(': t.kind = Tk::LParen; break;
            case ')': t.kind = Tk::RParen; break;
            case '[': t.kind = Tk::LBrack; break;
            case ']': t.kind = Tk::RBrack; break;
            case '^': t.kind = Tk::Caret; break;
            case '@': t.kind = Tk::At; break;
            default:
              Error(file, trow, tcol, std::string("Illegal character '") + c + "'");
              // An illegal character is reported and dropped without producing a token.
              continue;
          }
        }
      }
      out.tokens.push_back(std::move(t));
      // The cap counts tokens from every file together; reaching it ends this Scan.
      if (out.tokens.size() > 4000000) {
        Error(file, trow, tcol, "Script too large");
        return;
      }
    }
  }
};

}  // namespace

bool Tokenize(const std::string& source, const std::vector<std::string>& defines,
              const std::function<bool(const std::string&, std::string&)>& includeReader,
              TLexResult& out, std::vector<TCompilerMessage>& messages) {
  out.files = {"Unnamed"};
  // The error flag starts true and is cleared by the first Error.
  TLexer lx{includeReader, out, messages, {}, {}, 0, true};
  for (const auto& d : defines) lx.defines.insert(Lower(d));
  // These two symbols are always defined, in addition to the caller's defines.
  lx.defines.insert("pascalscript");
  lx.defines.insert("quillon");
  lx.Scan(source, 0);
  // An unclosed conditional is reported at row 1, column 1 of the main text.
  if (!lx.conds.empty()) lx.Error(0, 1, 1, "Missing $ENDIF");
  TToken eof;
  eof.kind = Tk::Eof;
  if (!out.tokens.empty()) {
    eof.file = out.tokens.back().file;
    eof.row = out.tokens.back().row;
    // orig is filled only for identifiers, so Eof sits just after a final identifier and at the
    // start of any other final token.
    eof.col = out.tokens.back().col + int(out.tokens.back().orig.size());
  }
  out.tokens.push_back(eof);
  return lx.ok;
}

}  // namespace qln::pas
