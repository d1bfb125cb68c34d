#include "link/discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

// The host side of discovery on POSIX systems: the adapters from getifaddrs and the broadcast
// permission of a datagram socket.

size_t host_ipv4_adapters(host_adapter *out, size_t max) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    size_t count = 0;
    for (ifaddrs *a = list; a && count < max; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        // An adapter counts once, with its first address, as the host lists it.
        bool seen = false;
        for (size_t i = 0; i < count && !seen; ++i)
            seen = std::strncmp(out[i].name, a->ifa_name, sizeof out[i].name - 1) == 0;
        if (seen) continue;
        host_adapter &h = out[count++];
        std::snprintf(h.name, sizeof h.name, "%s", a->ifa_name);
        h.address = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
    return count;
}

bool net_allow_broadcast(net_socket s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}
