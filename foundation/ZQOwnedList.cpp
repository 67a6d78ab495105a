/*
 * Puts the rejected position, negative ones included, into the EListError text.
 */
#include "foundation/ZQOwnedList.h"

#include <string>

#include "platform/ZQException.h"

namespace zq {

void ThrowListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace zq
