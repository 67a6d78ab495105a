#pragma once

namespace zq {

}  // namespace zq
