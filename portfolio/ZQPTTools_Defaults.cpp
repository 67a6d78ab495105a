// The built-in rows of the portfolio library: the library sub-classes and their returns.
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Classes.h"

namespace zq {

std::string_view LibSubClassRows(int Row) {
  if (Row < 1 || Row > kLibSubClassRowCount) return {};
  ZQ_PENDING("LibSubClassRows");
}

std::string_view LibReturnsRows(int Row) {
  if (Row == 0) return "0,0,Miscellaneous,5460819";  // never looked up
  if (Row < 1 || Row > kLibSubClassRowCount) return {};
  ZQ_PENDING("LibReturnsRows");
}

}  // namespace zq
