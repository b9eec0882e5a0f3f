// libFuzzer driver: the bytes through fuzzDropFiles; a broken invariant stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem = qcc::fuzz::fuzzDropFiles({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "dropfile: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
