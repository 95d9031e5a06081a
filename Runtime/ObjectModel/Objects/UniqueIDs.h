#pragma once
// The process-wide generator of small reusable IDs, made at start-up and freed at shut-down.
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"

template<typename T>
class RuntimeStatic;

// Creates the generator on first use when called before start-up.
UniqueIDGenerator& GetUniqueIDGenerator();
RuntimeStatic<UniqueIDGenerator>& GetUniqueIDGeneratorStatic();
