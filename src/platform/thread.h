#pragma once
#include <cstdint>

// Threads at the edges of the program (transport readers, scene-file workers). Everything that
// touches state runs on the main thread; these only move bytes and wake it.

using thread_fn = void (*)(void *arg);
using thread_id = uint32_t; // 0: none

// Runs fn(arg) on a new thread. On success stores its id and returns 0; on failure stores 0 and
// returns -1.
int thread_start(thread_fn fn, void *arg, thread_id *out_id);
// Waits without limit for the thread to end. Unknown ids (and 0) return at once.
void thread_join(thread_id id);
// Lets a thread run on without anyone joining it (scene-file workers end by themselves).
void thread_detach(thread_id id);
