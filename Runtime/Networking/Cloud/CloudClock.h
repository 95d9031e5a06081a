#pragma once
// The one clock of the cloud web service: first-add times, the expiry timer, retries and session
// expiry all read seconds since 1970 from here, so a caller (or a test) can put its own clock in.
#include <cstdint>

namespace OstraEngine
{
namespace CloudWebService
{
typedef uint64_t (*SecondsSinceEpochFunction)();

uint64_t GetSecondsSinceEpoch();
// A null function puts the system clock back.
void SetSecondsSinceEpochFunction(SecondsSinceEpochFunction function);
} // namespace CloudWebService
} // namespace OstraEngine
