#pragma once

// Connects to a peer on 127.0.0.1 and sends it one time-stamped message; see StampSender.cpp.
int RunStampSender(const char* portText);
