#pragma once
// The compiled account patterns of the chart of entries. Only the sources that compile or match
// patterns include this header, so that foundation/ZQFnEntries.h (which nearly every unit includes)
// does not pull in <regex>.
#include <regex>
#include <string>
#include <utility>

namespace zq {

// A compiled account pattern: a std::regex (ECMAScript syntax, case-sensitive).
class TAccPattern : public std::regex {
public:
  using std::regex::regex;
  explicit TAccPattern(std::regex expr) : std::regex(std::move(expr)) {}
};

// Compiles an account pattern with a matcher whose stack use does not grow with the length of the
// text; back-references are not supported. An invalid pattern raises ERegularExpression. Patterns
// passed to TEntries::RemoveAccounts should come from here.
TAccPattern CompileAccPattern(const std::string& RegExStr);

}  // namespace zq
