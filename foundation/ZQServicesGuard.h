#pragma once
// A scope guard for a table of calls to neighbouring subsystems: it puts a table in place of the
// one Get() returns and gives the previous table back when the scope ends, on every path. Tests use
// it to put small fakes in place of calls whose subsystem is not built or not wanted.
#include <utility>

namespace zq {

template <class T, T& (*Get)()>
class TServicesGuard {
public:
  explicit TServicesGuard(T Calls) : fSaved(std::move(Get())) { Get() = std::move(Calls); }
  ~TServicesGuard() { Get() = std::move(fSaved); }
  TServicesGuard(const TServicesGuard&) = delete;
  TServicesGuard& operator=(const TServicesGuard&) = delete;

private:
  T fSaved;
};

}  // namespace zq
