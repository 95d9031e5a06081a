#pragma once
// The player's wall clock in seconds, 0 at its first call; the frame-rate limit and the splash
// timing measure with it until the time manager takes it over.
double GetPlayerTimeSinceStartup();
