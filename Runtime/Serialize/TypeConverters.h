#pragma once
// The standard converters between the basic number types and bool, used by the tolerant reader
// when a field's stored type differs from the one its class declares now.
#include "Runtime/Serialize/SafeBinaryRead.h"

// Registers the 75 standard (stored type, requested type) pairs.
void InitializeStdConverters();
// Empties the whole converter table.
void CleanupStdConverters();
