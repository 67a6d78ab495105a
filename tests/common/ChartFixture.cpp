#include "tests/common/ChartFixture.h"

namespace zqtest {

}  // namespace zqtest
