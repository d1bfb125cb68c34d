#include "platform/thread.h"

#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace {

// The std::thread objects live here so that a thread can be joined by id. The registry is never
// destroyed: a thread still running at exit must not meet a destroyed std::thread.
struct thread_registry {
    std::mutex lock;
    std::map<thread_id, std::thread> threads;
    thread_id next_id = 1;
};

thread_registry &registry() {
    static thread_registry *r = new thread_registry;
    return *r;
}

} // namespace

int thread_start(thread_fn fn, void *arg, thread_id *out_id) {
    if (out_id) *out_id = 0;
    if (!fn) return -1;
    thread_registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    thread_id id = r.next_id++;
    if (r.next_id == 0) r.next_id = 1;
    try {
        r.threads.emplace(id, std::thread(fn, arg));
    } catch (...) {
        return -1;
    }
    if (out_id) *out_id = id;
    return 0;
}

void thread_join(thread_id id) {
    if (id == 0) return;
    std::thread t;
    {
        thread_registry &r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.threads.find(id);
        if (it == r.threads.end()) return;
        t = std::move(it->second);
        r.threads.erase(it);
    }
    if (t.joinable() && t.get_id() != std::this_thread::get_id())
        t.join();
    else if (t.joinable())
        t.detach();
}

void thread_detach(thread_id id) {
    if (id == 0) return;
    thread_registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.threads.find(id);
    if (it == r.threads.end()) return;
    if (it->second.joinable()) it->second.detach();
    r.threads.erase(it);
}
