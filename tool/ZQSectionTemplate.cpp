#include "tool/ZQSectionTemplate.h"

namespace zq {

}  // namespace zq
