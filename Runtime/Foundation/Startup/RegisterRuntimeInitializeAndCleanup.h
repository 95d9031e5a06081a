#pragma once
// The process-wide table of start-up work. Source files register an initialise / clean-up pair
// with an order value during static initialisation (usually through a static object of this
// type); the host's start-up runs the initialisations in ascending order once the memory manager
// is active, and its shut-down runs the clean-ups in reverse.

class RegisterRuntimeInitializeAndCleanup
{
public:
    typedef void (*CallbackFunction)(void* userData);

    enum { kMaxCallbacks = 400 };

    // One table entry. Plain data so the table needs no constructor of its own and is ready
    // before any static initialiser of another file runs.
    struct OrderedCallback
    {
        int order; // smaller runs earlier; -1, 0 and 1 are the values in use
        void* userData;
        CallbackFunction init;
        CallbackFunction cleanup;
        bool done;

        bool operator<(const OrderedCallback& other) const { return order < other.order; }
    };

    RegisterRuntimeInitializeAndCleanup(CallbackFunction init, CallbackFunction cleanup, int order = 0,
                                        void* userData = nullptr);

    // Appends an entry. A registration beyond kMaxCallbacks ends the process with status -1; it
    // happens during static initialisation, where nothing could report it.
    static void Register(CallbackFunction init, CallbackFunction cleanup, int order = 0, void* userData = nullptr);

    // Sorts the table by ascending order (entries with equal order keep their registration order)
    // and runs every initialisation that has not run yet.
    static void ExecuteInitializations();
    // Runs every clean-up from the last entry to the first, whether or not its initialisation ran;
    // the next ExecuteInitializations runs every initialisation again.
    static void ExecuteCleanup();

    static int GetCallbackCount();
    static const OrderedCallback& GetCallback(int index);
};
