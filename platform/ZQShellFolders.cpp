#include "platform/ZQShellFolders.h"

namespace zq {

}  // namespace zq
