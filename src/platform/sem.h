#pragma once
#include <cstdint>

// The counting semaphore that wakes the main loop: initial count 0, maximum 65536. Released by
// reader threads, waited on by the main thread.

struct sem_handle;

constexpr uint32_t SEM_MAX_COUNT = 65536;

sem_handle *sem_create();
void sem_destroy(sem_handle *sem);
// Increments the count by one (not beyond the maximum); does nothing for a null handle.
void sem_release(sem_handle *sem);
// -1 when the count was taken, 0 on timeout. A null handle just sleeps for the time.
// On the fake clock a wait that finds nothing advances the fake time by ms instead of waiting.
int sem_wait(sem_handle *sem, uint32_t ms);
// Current count; for tests.
uint32_t sem_count(sem_handle *sem);
