#include "platform/sem.h"

#include "platform/tick.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

// A mutex and condition variable rather than std::counting_semaphore: releasing a full
// std::counting_semaphore is undefined, and the readers may release far more often than the
// main loop takes.
struct sem_handle {
    std::mutex lock;
    std::condition_variable cv;
    uint32_t count = 0;
};

sem_handle *sem_create() {
    return new (std::nothrow) sem_handle;
}

void sem_destroy(sem_handle *sem) {
    delete sem;
}

void sem_release(sem_handle *sem) {
    if (!sem) return;
    {
        std::lock_guard<std::mutex> guard(sem->lock);
        if (sem->count >= SEM_MAX_COUNT) return;
        sem->count++;
    }
    sem->cv.notify_one();
}

int sem_wait(sem_handle *sem, uint32_t ms) {
    if (!sem) {
        tick_sleep(ms);
        return 0;
    }
    std::unique_lock<std::mutex> guard(sem->lock);
    if (tick_is_fake()) {
        if (sem->count == 0) {
            guard.unlock();
            tick_fake_advance(ms);
            return 0;
        }
    } else if (!sem->cv.wait_for(guard, std::chrono::milliseconds(ms), [sem] { return sem->count > 0; })) {
        return 0;
    }
    sem->count--;
    return -1;
}

uint32_t sem_count(sem_handle *sem) {
    if (!sem) return 0;
    std::lock_guard<std::mutex> guard(sem->lock);
    return sem->count;
}
