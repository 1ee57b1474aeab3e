#pragma once

// The main thread's sleep while it waits for another thread, and what ends
// it. The waits of the main thread (the window's set-up, the key wait) sleep
// with no time limit: whatever they wait for wakes them. The presentation
// thread wakes the main thread when it has something for it, and the
// handler of an interrupt or a termination request wakes it too, so that
// the request reaches its safe point at once. A waiting program thus wakes
// for nothing else. An eventfd on POSIX (posix/main_thread_wake.cpp), an
// event object on Windows (windows/main_thread_wake.cpp).

namespace sigdots {

// Makes the wake ready; false when it cannot be had. It lasts for the rest
// of the process, and a later call only tells that it is there.
bool open_main_thread_wake();

// From any thread, and from a signal handler (async-signal-safe). A wake
// given while the main thread does not sleep ends its next sleep at once;
// before the open, a wake does nothing.
void wake_main_thread();

// Main thread only, after a successful open: sleeps until a wake comes, or
// returns at once for the wakes given since the last sleep. It may also
// return for no wake at all, so the caller tests what it waits for before
// it sleeps again.
void sleep_until_woken();

}  // namespace sigdots
