#pragma once
// Captures the messages logged during a test.
#include "Support/LogCapture.h"
