#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// Owed items: a write, read or name request that used up its four transmissions while the link
// was online is not forgotten. A quiet link comes back without going offline, so nothing else
// would re-read or re-write what was lost in between. Owed items are sent again with a growing
// pause (0.5 s, 1 s, 2 s, then every 5 s) until the mixer answers, at most one frame per sender
// tick and after the fresh senders, so they never delay a fresh request nor flood the link.
//
// After a stretch of losses the mixer's own reports (cmd 37) may have been lost as well, and
// nothing would ever bring them: once every owed item is settled, the whole image is read once
// more through the owed slot (the catch-up read), at most once every OWED_CATCH_UP_GAP_MS.
//
// Main thread only. Time comes from tick_get(), so tests run it on the fake clock.

enum owed_kind : uint8_t {
    OWED_WRITE,
    OWED_READ,
    OWED_SCENE_NAME_READ,
    OWED_SCENE_NAME_WRITE,
    OWED_STRIP_NAME_READ,
    OWED_STRIP_NAME_WRITE,
    OWED_KINDS,
};

constexpr uint32_t OWED_PAUSES_MS[] = {500, 1000, 2000, 5000}; // the last one repeats
constexpr uint32_t OWED_CATCH_UP_GAP_MS = 5000;

// An item ran out of transmissions. Owed only while the link is online; otherwise the re-read
// on the rising edge of the link brings everything back. Index: the word id, the scene number
// minus one or the strip name index.
void owed_given_up(owed_kind kind, size_t index);

bool owed_test(owed_kind kind, size_t index);
void owed_clear(owed_kind kind, size_t index);
// Forgets every owed item of a kind.
void owed_clear_kind(owed_kind kind);
// Forgets everything, the wish for a catch-up read included.
void owed_clear_all();
size_t owed_count(owed_kind kind);
bool owed_any();
// A full re-read began: it covers the catch-up read.
void owed_catch_up_cancel();
// A catch-up read is wanted (losses were seen) or running (its reads are owed).
bool owed_catch_up_wanted();

// The milliseconds until an owed item is sent again; for tests. UINT32_MAX when not owed.
uint32_t owed_due_in(owed_kind kind, size_t index);

// One owed frame at most: the first kind, in turn after the one served last, with an item due.
// Parameter writes and reads go out up to 60 to the frame; names one at a time. Called by the
// dispatcher at the end of each sender group.
void send_owed();

void owed_reset();
