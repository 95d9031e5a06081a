/*
 * Logs the fixed message for a registration refused by a full array.
 */
#include "Runtime/Foundation/Utilities/CallbackArray.h"
#include "Runtime/Foundation/Utilities/Log.h"

void ReportCallbackArrayFull()
{
    DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, "", 93, 0x11);
}
