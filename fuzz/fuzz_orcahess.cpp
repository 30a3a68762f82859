// Feeds arbitrary bytes to ReadOrcaHessian and ReadOrcaHessianModes.
#include <cstddef>
#include <cstdint>

#include "fuzz_format.h"
#include "readers/orcahess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormat(ReadOrcaHessian, ReadOrcaHessianModes, data, size);
}
