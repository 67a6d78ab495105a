#include "items/core/ZQFnFIUtils.h"

#include <cstdlib>

#include "foundation/QvCrypt.h"

namespace zq {

std::int32_t NewUniqueID(const std::string& text) {
  // MakeUniqueID mixes the clock and a random number into the hash, so each draw differs; an
  // identifier below 1000 in absolute value is drawn again.
  for (;;) {
    const std::int32_t id = MakeUniqueID(text);
    if (id <= -1000 || id >= 1000) return id;
  }
}

}  // namespace zq
