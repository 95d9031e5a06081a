#pragma once
// Checks of the runtime's own invariants: conditions that only a programming error can break.
// They are on in debug and sanitizer builds and compile to nothing in release builds (the
// condition is then not evaluated). A failed check logs through the engine's log and stops the
// process. Bytes from outside (files, downloads, packets) are never checked this way: bad input
// gets its error and a clean failure in every build.
//
//   OSTRA_ASSERT(index < count);
//   OSTRA_ASSERT_MSG(previous > 0, "released more often than retained");
#if !defined(NDEBUG) || defined(OSTRA_SANITIZER_BUILD)
#define OSTRA_ASSERTIONS_ENABLED 1
#else
#define OSTRA_ASSERTIONS_ENABLED 0
#endif

// Logs "Assertion failed: <condition>" (with the message when given) as an assert entry, writes
// the same line to stderr in case the log goes nowhere, and aborts.
[[noreturn]] void OstraAssertionFailed(const char* condition, const char* message, const char* file, int line);

#if OSTRA_ASSERTIONS_ENABLED
#define OSTRA_ASSERT(condition)                                                                                 \
    do                                                                                                          \
    {                                                                                                           \
        if (!(condition))                                                                                       \
            OstraAssertionFailed(#condition, nullptr, __FILE__, __LINE__);                                      \
    } while (0)
#define OSTRA_ASSERT_MSG(condition, message)                                                                    \
    do                                                                                                          \
    {                                                                                                           \
        if (!(condition))                                                                                       \
            OstraAssertionFailed(#condition, message, __FILE__, __LINE__);                                      \
    } while (0)
#else
// sizeof keeps the condition compiled (names stay checked) without evaluating it.
#define OSTRA_ASSERT(condition)                                                                                 \
    do                                                                                                          \
    {                                                                                                           \
        (void)sizeof(!(condition));                                                                             \
    } while (0)
#define OSTRA_ASSERT_MSG(condition, message)                                                                    \
    do                                                                                                          \
    {                                                                                                           \
        (void)sizeof(!(condition));                                                                             \
        (void)sizeof(message);                                                                                  \
    } while (0)
#endif
