// Replays every saved input of a fuzz target's corpus folder through LLVMFuzzerTestOneInput, so the
// saved inputs run in the normal test build (under the sanitizers) without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/ZQLibraryInit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  zq::LibraryInit library(zq::ProgramUnits());
  // In the order of their bytes, so that every replay runs the inputs alike and inputs that begin
  // alike (for a target whose first byte chooses what it reads, those of one case) run together.
  std::vector<std::vector<char>> inputs;
  for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::sort(inputs.begin(), inputs.end());
  int n = 0;
  for (const auto& buf : inputs) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(buf.data()), buf.size());
    ++n;
  }
  std::printf("replayed %d inputs\n", n);
  return n > 0 ? 0 : 1;
}
