// Compiles the streamed transfer headers once inside the library so they stay self-contained.
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
template class StreamedBinaryWrite<false>;
template class StreamedBinaryWrite<true>;
