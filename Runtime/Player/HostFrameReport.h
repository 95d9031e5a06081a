#pragma once
// Frames the game played, told to a host that asks for them. Our host loader and the played-game
// tests act on frames, not on seconds, so that a slow or loaded machine plays the same game: the
// host names a file descriptor of its process in OSTRA_HOST_FRAME_FD (the write end of a pipe it
// reads), and each frame the loop played is written to it as a 32-bit number, 1 for the first
// scene's first frame. The TV's host names none, and nothing is written.

// At the start of a run: reads the variable and starts the count again.
void BeginHostFrameReport();
// After each frame the loop played (not during the splash, nor while paused).
void ReportPlayedFrameToHost();
