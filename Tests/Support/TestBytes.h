#pragma once
// The byte buffers the test writers build and the readers are fed: one name for every helper
// namespace, so suites that use several of them in one translation unit see one type.
#include <cstdint>
#include <vector>

namespace TestSupport
{
using Bytes = std::vector<uint8_t>;
}
