#pragma once
// A small chart of entries written with the library's own writer, shared by the tests.

namespace zqtest {

}  // namespace zqtest
