#pragma once

// The transport in use. Every transport call goes to the backend of link_kind (link/transport.h),
// so switching it to LINK_KIND_NONE (a rejected mixer) silences them all at once.

enum : int {
    LINK_KIND_SERIAL = 1,
    LINK_KIND_UDP = 2,
    LINK_KIND_TCP = 3,
    LINK_KIND_DEMO = 4,
    LINK_KIND_NONE = 5,
};

// Main thread only; starts as LINK_KIND_DEFAULT (link/link_config.h).
extern int link_kind;
