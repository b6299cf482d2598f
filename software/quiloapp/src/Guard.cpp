// The call guard of every export: crate lock, fault injection, journal and module checks.
#include "Crate.h"

#include <QuiloSim.h>

#include <deque>
#include <exception>
#include <new>
#include <stdexcept>

namespace quilo {
namespace {

// Process-wide state shared by every guard and by the fault and journal functions below; each
// field is read or written only while mutex is held.
struct GuardState
{
    std::mutex mutex;
    // Armed faults, kept in the order added; the constructor's search fires the earliest one that
    // matches.
    std::vector<Fault> faults;
    // The most recent calls, oldest at the front, at most kJournalMax of them.
    std::deque<JournalEntry> journal;
    bool journalOn = true;
};

GuardState& State()
{
    // A function-local static, built on first use.
    static GuardState s;
    return s;
}

// The call that an exception is ending: set by its Guard as the exception leaves it, taken by
// Caught() in the export's handler.
struct Thrown
{
    const char* function = nullptr;
    std::string args;
};
// Per thread, so an exception ending a call on one thread never hands its arguments to another
// thread's handler.
thread_local Thrown t_thrown;
thread_local Guard* t_outermost = nullptr; // the call in progress on this thread

// Appends nothing while the journal is off; otherwise pushes the entry and drops from the front
// until at most kJournalMax remain, so a push onto a full journal evicts exactly the oldest entry.
void Journal(GuardState& s, const char* function, std::string args, int32_t status)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.journalOn)
        return;
    s.journal.push_back(JournalEntry {function, std::move(args), status});
    while (s.journal.size() > kJournalMax)
        s.journal.pop_front();
}

// Names the exception in flight by rethrowing it into typed handlers; the current_exception test
// comes first because a bare throw with no exception in flight calls std::terminate.
std::string ExceptionText()
{
    if (!std::current_exception())
        return "unexpected failure inside the library";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory (std::bad_alloc)";
    } catch (const std::exception& e) {
        return std::string("unexpected failure inside the library (") + e.what() + ")";
    } catch (...) {
        return "unexpected failure inside the library";
    }
}

// A fault matches only while it has calls left and names this function. A negative module or
// channel matches any, and so does an empty parameter; a non-empty one needs the key to name the
// same parameter, and a null key parameter never matches it.
bool Matches(const Fault& f, const char* function, const Key& key)
{
    if (f.calls <= 0 || f.function != function)
        return false;
    if (f.module >= 0 && f.module != key.module)
        return false;
    if (f.channel >= 0 && f.channel != key.channel)
        return false;
    if (!f.parameter.empty() && (!key.parameter || f.parameter != key.parameter))
        return false;
    return true;
}

} // namespace

// Quotes a string for the log and journal, or gives NULL for a null pointer; only the first 512
// characters are kept and none are escaped.
std::string FormatArg(const char* s)
{
    if (!s)
        return "NULL";
    std::string out = "\"";
    for (const char* p = s; *p && p - s < 512; ++p)
        out += *p;
    return out + "\"";
}
std::string FormatArg(char* s) { return FormatArg(static_cast<const char*>(s)); }
// %.15g keeps 15 significant digits, e.g. 1.0/3 prints as 0.333333333333333; 40 bytes hold any
// such result.
std::string FormatArg(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
std::string FormatArg(float v) { return FormatArg(static_cast<double>(v)); }

void AddFault(Fault f)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().faults.push_back(std::move(f));
}

void ClearFaults()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().faults.clear();
}

void JournalEnable(bool on)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().journalOn = on;
}

void JournalClear()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().journal.clear();
}

std::vector<JournalEntry> JournalSnapshot()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return {State().journal.begin(), State().journal.end()};
}

size_t JournalSize()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().journal.size();
}

// Restores the defaults of no faults, an empty journal and the journal on; the log is cleared
// after the state mutex is released.
void ResetGuardState()
{
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().faults.clear();
        State().journal.clear();
        State().journalOn = true;
    }
    LogClear();
}

// The crate lock is taken when lock_ is initialized and is held for the guard's lifetime, fault
// search included. The exception count is kept so the destructor can tell whether the call ends by
// an exception. Each firing decrements calls, so a fault armed with calls 3 fires on three
// matching calls and then stops matching.
Guard::Guard(const char* function, Key key, std::string args, int)
    : lock_(Crate::Get().Lock()), function_(function), args_(std::move(args)), uncaught_(std::uncaught_exceptions())
{
    GuardState& s = State();
    bool throws = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (Fault& f : s.faults) {
            if (!Matches(f, function, key))
                continue;
            --f.calls;
            throws = f.status == QUILOSIM_FAULT_THROW;
            // A negative fault status is injected as given; any other becomes QUILO16_E_INJECTED,
            // and status_ carries it to the journal entry.
            injected_ = f.status < 0 ? f.status : QUILO16_E_INJECTED;
            status_ = injected_;
            break;
        }
    }
    // Thrown from the constructor, so the destructor never runs; t_thrown is filled here instead,
    // for Caught, and the members already built are destroyed as the exception leaves.
    if (throws) {
        t_thrown = Thrown {function_, args_};
        throw std::bad_alloc();
    }
    if (injected_)
        Log(function_, args_, "injected fault");
    // Only the first guard on a thread becomes outermost, so locks held by nested exports belong
    // to the enclosing call.
    if (!t_outermost)
        t_outermost = this;
}

// Locks m until the outermost call on this thread ends and keeps owner alive with it. A mutex
// already held for the call is not locked again, which would deadlock a std::mutex. Throws when no
// call is in progress.
void Guard::HoldForCall(std::shared_ptr<void> owner, std::mutex& m)
{
    Guard* call = t_outermost;
    if (!call)
        throw std::logic_error("held for a call outside any call");
    for (const auto& held : call->held_)
        if (held.second.mutex() == &m)
            return;
    call->held_.emplace_back(std::move(owner), std::unique_lock<std::mutex>(m));
}

// Only the outermost guard releases, unlocking in the reverse order of locking; clearing
// t_outermost first lets the thread's next call become outermost.
void Guard::ReleaseHeld()
{
    if (t_outermost != this)
        return;
    t_outermost = nullptr;
    while (!held_.empty()) {
        held_.back().second.unlock();
        held_.pop_back();
    }
}

// Held locks are released first on both paths. When the call ends by an exception, its arguments
// are swapped into t_thrown instead of journaled, so the call is journaled once, by Caught.
Guard::~Guard()
{
    ReleaseHeld();
    if (std::uncaught_exceptions() > uncaught_) { // the export's handler logs and journals the call
        t_thrown.function = function_;
        t_thrown.args.swap(args_);
        return;
    }
    // Making the entry can allocate, and a destructor must not let that escape.
    try {
        Journal(State(), function_, std::move(args_), status_);
    } catch (...) { // no memory for the entry: the call's result stands without it
    }
}

// Returns QUILO16_E_INTERNAL on every path, whether or not the log and journal entries could be
// made.
int32_t Caught(const char* function) noexcept
{
    try {
        // Under the crate lock as every other use of the log and the journal, so that a fork finds
        // their locks free (see RunUpdater.cpp).
        const auto lock = Crate::Get().Lock();
        std::string args;
        // The stored arguments are taken only when they belong to this export; t_thrown is reset
        // either way, so a stale entry never reaches a later call.
        if (t_thrown.function && std::string_view(t_thrown.function) == function)
            args.swap(t_thrown.args);
        t_thrown = Thrown {};
        const std::string reason = ExceptionText() + "; the call was abandoned";
        Log(function, args, reason);
        Journal(State(), function, std::move(args), QUILO16_E_INTERNAL);
    } catch (...) { // not even the log entry could be made: the status still tells
    }
    return QUILO16_E_INTERNAL;
}

// Sets the status that the destructor journals, logs the reason with the call's arguments, and
// returns status for the caller to return.
int32_t Guard::Fail(int32_t status, std::string_view reason)
{
    status_ = status;
    Log(function_, args_, reason);
    return status;
}

// Initialization is checked before the lookup, so an uninitialized system reports NOT_INITIALIZED
// whatever m is. With 4 modules, m 7 fails with "out of range 0..3".
Module* Guard::InSystem(int m)
{
    Crate& crate = Crate::Get();
    if (!crate.Initialized()) {
        Fail(QUILO16_E_NOT_INITIALIZED, "the system is not initialized (call Quilo16InitSystem first)");
        return nullptr;
    }
    Module* mod = crate.Find(m);
    if (!mod) {
        Fail(QUILO16_E_ARGUMENT,
             "module number " + std::to_string(m) + " is out of range 0.." + std::to_string(crate.NumModules() - 1));
        return nullptr;
    }
    return mod;
}

Module* Guard::Booted(int m)
{
    Module* mod = InSystem(m);
    if (mod && !mod->Booted()) {
        Fail(QUILO16_E_NOT_BOOTED, "module " + std::to_string(m) + " is not booted");
        return nullptr;
    }
    return mod;
}

// As Booted, but a module that is offline is also accepted.
Module* Guard::BootedOrOffline(int m)
{
    Module* mod = InSystem(m);
    if (mod && !mod->Booted() && !mod->Offline()) {
        Fail(QUILO16_E_NOT_BOOTED, "module " + std::to_string(m) + " is not booted");
        return nullptr;
    }
    return mod;
}

bool Guard::Channel(int ch)
{
    if (ch >= 0 && ch < kChannels)
        return true;
    Fail(QUILO16_E_ARGUMENT, "channel number " + std::to_string(ch) + " is out of range 0..15");
    return false;
}

// what names the argument in the message, e.g. "buffer is a NULL pointer".
bool Guard::Pointer(const void* p, const char* what)
{
    if (p)
        return true;
    Fail(QUILO16_E_ARGUMENT, std::string(what) + " is a NULL pointer");
    return false;
}

} // namespace quilo
