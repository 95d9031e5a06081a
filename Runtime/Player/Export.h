#pragma once
// Marks the functions the host application may call; everything else stays hidden.
#define OSTRA_EXPORT extern "C" __attribute__((visibility("default")))
