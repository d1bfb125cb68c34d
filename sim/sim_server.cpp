/*
 * Connects the engine to the outside: UDP, TCP, a serial line, and text control over TCP or
 * standard input. One pass of sim_server_poll_once reads what has arrived, hands extracted frames
 * to the engine, ticks it, saves changed state and then sends what the engine queued. The engine
 * knows clients by number; endpoints maps that number to an address or descriptor, and udp_peers
 * maps an address back to the number. These tables and the engine's own peer list must change
 * together. Opening comes first, and closing saves pending changes and releases the descriptors.
 */
#include "sim_server.h"

#include "sim_show.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "platform/tick.h"
#include "sim_control.h"
#include "sim_kv.h"

namespace {

constexpr int UDP_BATCH = 512;             // datagrams taken per pass before answering
constexpr size_t STREAM_OUT_MAX = 1 << 20; // a client that reads nothing is dropped
constexpr size_t CONTROL_LINE_MAX = 4096;

void set_nonblock(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

uint64_t udp_key(const sockaddr_in &a) {
    return uint64_t(ntohl(a.sin_addr.s_addr)) << 16 | ntohs(a.sin_port);
}

std::string addr_text(const sockaddr_in &a) {
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

// Returns a non-blocking descriptor, or -1 with the reason in *error. *bound receives the real
// port.
int open_listener(const char *ip, int port, int type, uint16_t *bound, std::string *error, const char *what) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot create the ") + what + " socket: " + strerror(errno);
        return -1;
    }
    if (type == SOCK_STREAM) {
        int one = 1;
        // Lets a restarted simulator bind its TCP port while connections of the previous run are
        // still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    } else {
        // Asks for 4 MiB each way so that bursts can wait in the kernel between passes. The
        // results are not checked, because the system may grant less and the socket still works.
        int size = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        *error = std::string("cannot bind the ") + what + " port " + ip + ":" + std::to_string(port) + ": " +
                 strerror(errno);
        // Closed after the message is built, since close may change errno.
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    // With port 0 the kernel has picked the port, so it is read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *bound = ntohs(a.sin_port);
    set_nonblock(fd);
    return fd;
}

// Raw mode turns off echo, line editing and character translation, which would alter the bytes of
// binary frames.
bool make_raw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Secrets never reach the trace: password and key values are masked.
std::string trace_text(const uint8_t *frame, size_t n) {
    uint8_t cmd = frame[2];
    if (cmd == CMD_SETTINGS || cmd == CMD_COMMAND) {
        // The text starts after three leading bytes and stops before two trailing ones, so a
        // 20-byte frame holds 15 characters. n must be at least 5.
        sim_kv_list kv = sim_kv_parse(reinterpret_cast<const char *>(frame + 3), n - 5);
        std::string t = "cmd " + std::to_string(cmd) + " text:";
        for (auto &[k, v] : kv) {
            // A masked value shows as three stars whatever its length; an empty one stays visibly
            // empty.
            bool secret = k == "PWD" || k == "NEWPWD" || k == "AP_KEY" || k == "STA_KEY";
            t += " " + k + "=" + (secret && !v.empty() ? std::string("***") : v);
        }
        return t;
    }
    std::string t;
    char hex[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(hex, sizeof hex, "%02X", frame[i]);
        t += hex;
    }
    return t;
}

// Calls frame_extract until it returns 0, then, if bytes are left in the ring, repeats with the
// last argument true. A negative result is skipped without ending the loop. The frame buffer is
// reused for the next frame, so on_frame must not keep the pointer.
template <class F> void extract_all(byte_ring *ring, F on_frame) {
    uint8_t frame[FRAME_BUF_SIZE];
    int r;
    while ((r = frame_extract(ring, frame, sizeof frame, false)) != 0)
        if (r > 0) on_frame(frame, size_t(r));
    if (ring_count(ring) == 0) return;
    while ((r = frame_extract(ring, frame, sizeof frame, true)) != 0)
        if (r > 0) on_frame(frame, size_t(r));
}

void deliver(sim_server *s, int peer, const uint8_t *frame, size_t n, uint32_t now) {
    if (s->opt.verbose) sim_log(s, "R %d: %s", peer, trace_text(frame, n).c_str());
    sim_engine_receive(s->engine.get(), peer, frame, n, now);
}

// The address key comes from the endpoint, so udp_peers has to be cleaned before the endpoint is
// erased.
void forget_udp_peer(sim_server *s, int id) {
    auto it = s->endpoints.find(id);
    if (it != s->endpoints.end() && it->second.kind == SIM_EP_UDP)
        s->udp_peers.erase(udp_key(it->second.addr));
    s->endpoints.erase(id);
    sim_engine_peer_remove(s->engine.get(), id);
}

// Many senders (a flood of forged addresses on an open network) cannot grow the table for ever.
// Peers heard in the same millisecond go in the order they came (lowest id first).
bool forget_oldest_udp_peer(sim_server *s) {
    int oldest = -1;
    uint32_t now = tick_get(), age = 0;
    for (const auto &[id, p] : s->engine->peers) {
        // Stream peers are passed over, as they live as long as their connection. The <= keeps the
        // first of equals: with ages 5, 9 and 9 the second peer is chosen.
        if (p.stream || (oldest >= 0 && now - p.last_rx <= age)) continue;
        age = now - p.last_rx;
        oldest = id;
    }
    if (oldest < 0) return false;
    forget_udp_peer(s, oldest);
    return true;
}

// Finds the client number of a sender, or registers a new client in udp_peers, endpoints and the
// engine.
int udp_peer(sim_server *s, const sockaddr_in &from, uint32_t now) {
    uint64_t key = udp_key(from);
    auto it = s->udp_peers.find(key);
    if (it != s->udp_peers.end()) return it->second;
    // Makes room before adding: with a limit of 64 and 64 known clients, one goes first. A limit
    // of 0 is treated as 1. The break prevents an endless loop if the engine has no UDP peer left
    // to remove.
    while (!s->udp_peers.empty() && s->udp_peers.size() >= std::max<size_t>(s->opt.udp_clients_max, 1))
        if (!forget_oldest_udp_peer(s)) break;
    // Numbers count up and are not handed out again when a client leaves, so a delayed packet for
    // a forgotten client finds no endpoint instead of reaching a newcomer.
    int id = s->next_peer++;
    s->udp_peers[key] = id;
    s->endpoints[id] = sim_endpoint{SIM_EP_UDP, from, -1};
    sim_engine_peer_add(s->engine.get(), id, false, now, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
    if (s->opt.verbose) sim_log(s, "client %d: udp %s", id, addr_text(from).c_str());
    return id;
}

void read_udp(sim_server *s, int fd, uint32_t now) {
    uint8_t buf[2048];
    uint8_t storage[sizeof buf];
    for (int k = 0; k < UDP_BATCH; k++) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // MSG_TRUNC makes recvfrom return the datagram's real length. One of 3000 bytes thus shows
        // up as larger than the 2048-byte buffer and is discarded below, not parsed in part.
        ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0) break;
        s->link.datagrams_in++;
        // Muted input is still read and thrown away; left in the socket, it would keep poll
        // returning at once.
        if (s->faults.mute) continue;
        // The simulated loss comes before the sender is looked up, so a dropped datagram neither
        // registers a client nor reaches the engine.
        if (sim_faults_chance(&s->faults, s->faults.drop_in)) {
            s->faults.dropped_in++;
            continue;
        }
        if (n == 0 || size_t(n) > sizeof buf) {
            s->link.unreadable++;
            continue;
        }
        int peer = udp_peer(s, from, now);
        // Each datagram gets a fresh ring, so a partial frame is not joined to bytes from another
        // datagram or sender.
        byte_ring ring;
        ring_init(&ring, storage, sizeof storage, false);
        ring_write(&ring, buf, size_t(n));
        bool any = false;
        extract_all(&ring, [&](const uint8_t *frame, size_t fn) {
            any = true;
            deliver(s, peer, frame, fn, now);
        });
        if (!any) s->link.unreadable++;
    }
}

// Control connections get no client number and stay unknown to the engine; the others are
// registered as stream peers. The returned pointer survives growth of the vector, which holds
// unique_ptrs.
sim_stream *add_stream(sim_server *s, int fd, bool control, bool serial, uint32_t now) {
    auto st = std::make_unique<sim_stream>();
    st->fd = fd;
    st->control = control;
    st->serial = serial;
    ring_init(&st->ring, st->storage, sizeof st->storage, false);
    if (!control) {
        st->peer = s->next_peer++;
        s->endpoints[st->peer] = sim_endpoint{SIM_EP_STREAM, {}, fd};
        sim_engine_peer_add(s->engine.get(), st->peer, true, now);
    }
    s->streams.push_back(std::move(st));
    return s->streams.back().get();
}

void accept_all(sim_server *s, int listen_fd, bool control, uint32_t now) {
    // Takes the whole backlog; the listening socket is non-blocking, so accept4 fails once it is
    // empty.
    while (true) {
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        add_stream(s, fd, control, false, now);
        if (s->opt.verbose) sim_log(s, "%s connection accepted", control ? "control" : "tcp");
    }
}

// Writes as much as the descriptor takes. The rest stays in outbuf, and the poll pass asks for
// POLLOUT until it is gone. A serial device needs write, since send works on sockets only;
// MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE.
void stream_write(sim_server *s, sim_stream *st) {
    while (!st->outbuf.empty()) {
        ssize_t w = st->serial ? write(st->fd, st->outbuf.data(), st->outbuf.size())
                               : send(st->fd, st->outbuf.data(), st->outbuf.size(), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) s->link.send_errors++;
            return;
        }
        st->outbuf.erase(0, size_t(w));
    }
}

// Input may arrive in any pieces: "he" followed by "lp\n" runs one command, "help". Replies go
// straight to out_fd if it is not negative, else through the stream's outbuf.
void control_lines(sim_server *s, sim_stream *st, const char *data, size_t n, int out_fd) {
    st->line.append(data, n);
    size_t nl;
    while ((nl = st->line.find('\n')) != std::string::npos) {
        std::string line = st->line.substr(0, nl);
        st->line.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string reply = sim_control_exec(s, line) + "\n";
        if (out_fd >= 0) {
            if (write(out_fd, reply.data(), reply.size()) < 0) s->link.send_errors++;
        } else {
            st->outbuf += reply;
            stream_write(s, st);
        }
    }
    // Measured after the complete lines have been taken out, so the limit applies to an unfinished
    // line.
    if (st->line.size() > CONTROL_LINE_MAX) {
        st->line.clear();
        std::string reply = "ERR line too long\n";
        if (out_fd >= 0) {
            if (write(out_fd, reply.data(), reply.size()) < 0) s->link.send_errors++;
        } else {
            st->outbuf += reply;
        }
    }
}

// Returns false when the connection is gone.
bool read_stream(sim_server *s, sim_stream *st, uint32_t now) {
    uint8_t buf[4096];
    while (true) {
        // A frame link reads no more than the ring still has room for. Control text does not use
        // the ring, so it may fill the buffer.
        size_t room = st->control ? sizeof buf : st->ring.capacity - ring_count(&st->ring);
        if (room == 0) {
            ring_consume(&st->ring, 1); // a stuck, undecodable head: let the stream move on
            continue;
        }
        ssize_t n = st->serial ? read(st->fd, buf, room) : recv(st->fd, buf, room, 0);
        if (n < 0 && errno == EINTR) continue;
        // Everything available has been read and the connection is still open.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            // The end of a connection, or a serial device that went away (our own hold on the
            // pseudo-terminal keeps its reads quiet while no client has it open).
            if (st->serial) sim_log(s, "serial link closed");
            return false;
        }
        if (st->control) {
            control_lines(s, st, reinterpret_cast<const char *>(buf), size_t(n), -1);
            continue;
        }
        if (s->faults.mute) continue;
        ring_write(&st->ring, buf, size_t(n));
        extract_all(&st->ring,
                    [&](const uint8_t *frame, size_t fn) { deliver(s, st->peer, frame, fn, now); });
    }
}

// The endpoint goes before the descriptor is closed. The kernel may give the same descriptor
// number to the next connection, and send_now finds streams by that number.
void remove_stream(sim_server *s, size_t index) {
    sim_stream *st = s->streams[index].get();
    if (!st->control) {
        s->endpoints.erase(st->peer);
        sim_engine_peer_remove(s->engine.get(), st->peer);
    }
    close(st->fd);
    s->streams.erase(s->streams.begin() + long(index));
}

void send_now(sim_server *s, const sim_packet &p) {
    auto it = s->endpoints.find(p.peer);
    // The client may have left after the packet was queued or delayed; such a packet is silently
    // discarded.
    if (it == s->endpoints.end()) return;
    if (s->opt.verbose) sim_log(s, "S %d: %s", p.peer, trace_text(p.bytes, p.len).c_str());
    if (it->second.kind == SIM_EP_UDP) {
        ssize_t w = sendto(s->udp_fd, p.bytes, p.len, MSG_DONTWAIT | MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr *>(&it->second.addr), sizeof it->second.addr);
        if (w < 0)
            s->link.send_errors++;
        else
            s->link.datagrams_out++;
        return;
    }
    for (auto &st : s->streams) {
        if (st->fd != it->second.fd) continue;
        // With more than 1 MiB already waiting, the new frame is discarded whole and counted as a
        // send error, while the connection stays. The test precedes the append, so the buffer can
        // pass the limit by up to one frame.
        if (st->outbuf.size() > STREAM_OUT_MAX) {
            s->link.send_errors++;
            return;
        }
        st->outbuf.append(reinterpret_cast<const char *>(p.bytes), p.len);
        stream_write(s, st.get());
        s->link.datagrams_out++;
        return;
    }
}

// The packet is taken by value, so corruption touches this transmission alone; a report kept for
// resending still has its good bytes. Duplicates share the same corruption and the same decision
// to delay, and a delayed pair counts as two.
void send_with_faults(sim_server *s, sim_packet p, uint32_t now) {
    sim_faults *f = &s->faults;
    if (f->mute) return;
    if (sim_faults_chance(f, f->drop_out)) {
        f->dropped_out++;
        return;
    }
    int copies = 1;
    if (sim_faults_chance(f, f->duplicate)) {
        f->duplicated++;
        copies = 2;
    }
    if (sim_faults_chance(f, f->corrupt)) {
        f->corrupted++;
        sim_faults_corrupt(f, p.bytes, p.len);
    }
    bool hold = f->delay_ms > 0 && sim_faults_chance(f, f->delay);
    for (int i = 0; i < copies; i++) {
        if (hold) {
            f->delayed++;
            s->delayed.push_back({now + f->delay_ms, p});
        } else {
            send_now(s, p);
        }
    }
}

// Delayed packets go directly to send_now, so they do not pass through the fault injection a
// second time. After an erase the index stays put, because the next packet has moved into its
// place.
void send_due(sim_server *s, uint32_t now) {
    for (size_t i = 0; i < s->delayed.size();) {
        if (int32_t(now - s->delayed[i].due) >= 0) {
            send_now(s, s->delayed[i].packet);
            s->delayed.erase(s->delayed.begin() + long(i));
        } else {
            i++;
        }
    }
}

void forget_quiet_peers(sim_server *s, uint32_t now) {
    // The scan runs at most once a second, so a silent client may outlive its time by about that
    // long.
    if (now - s->last_gc < 1000) return;
    s->last_gc = now;
    // The numbers are collected first because removing a peer changes the map being walked.
    std::vector<int> gone;
    for (const auto &[id, p] : s->engine->peers)
        if (!p.stream && now - p.last_rx > s->opt.udp_client_forget_ms) gone.push_back(id);
    for (int id : gone) {
        auto it = s->endpoints.find(id);
        if (it != s->endpoints.end() && it->second.kind == SIM_EP_UDP)
            s->udp_peers.erase(udp_key(it->second.addr));
        s->endpoints.erase(id);
        sim_engine_peer_remove(s->engine.get(), id);
    }
}

// Moves a damaged state file to FILE.corrupt, or FILE.corrupt.1, .2, ... when that is taken: an
// earlier damaged copy is never overwritten. link() refuses an existing name, so two starts at
// once cannot pick the same one either.
bool set_aside(const std::string &path, std::string *aside) {
    for (int k = 0; k < 1000; k++) {
        std::string name = path + ".corrupt" + (k ? "." + std::to_string(k) : "");
        // The new name is made before the old one is removed, so the damaged file has at least one
        // name at every moment.
        if (link(path.c_str(), name.c_str()) == 0) {
            unlink(path.c_str());
            *aside = name;
            return true;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: take the name only if it is free.
        struct stat st;
        // rename would replace an existing file, so a name already in use has to be skipped first.
        if (stat(name.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), name.c_str()) != 0) return false;
        *aside = name;
        return true;
    }
    return false;
}

bool load_state(sim_server *s, std::string *error) {
    const char *path = s->opt.state_path.c_str();
    std::string why;
    switch (sim_store_load(&s->engine->store, path, &why)) {
    case SIM_LOAD_OK:
        sim_log(s, "state loaded from %s", path);
        // A state that loaded well is not written back. The other two cases fall through to the
        // save below.
        return true;
    case SIM_LOAD_MISSING:
        sim_log(s, "new mixer; its state will be kept in %s", path);
        break;
    case SIM_LOAD_DAMAGED: {
        std::string aside;
        bool moved = set_aside(s->opt.state_path, &aside);
        fprintf(stderr, "ktm20-sim: state file %s is unusable (%s); %s; starting from factory settings\n",
                path, why.c_str(), moved ? ("kept as " + aside).c_str() : "left in place");
        break;
    }
    }
    // Write the fresh state at once: it proves the path is writable before anything is acknowledged.
    if (!sim_store_save(&s->engine->store, path, s->opt.sync, &why)) {
        *error = "cannot keep the state: " + why;
        return false;
    }
    return true;
}

// The whole file is read and checked before anything changes; a refused file ends the start.
bool load_show(sim_server *s, std::string *error) {
    auto show = std::make_unique<show_data>();
    const show_read_status status = show_file_load(s->opt.show_path.c_str(), show.get());
    if (status != SHOW_READ_OK) {
        *error = "show file " + s->opt.show_path + ": " + show_read_message(status);
        if (status == SHOW_READ_UNREADABLE) *error += std::string(" (") + strerror(errno) + ")";
        return false;
    }
    sim_store_apply_show(&s->engine->store, *show);
    sim_log(s, "show loaded from %s", s->opt.show_path.c_str());
    // Without a state file the show lives in memory only. With one, it is saved at once so that
    // the next start finds it there.
    if (s->opt.state_path.empty()) return true;
    std::string why;
    if (!sim_store_save(&s->engine->store, s->opt.state_path.c_str(), s->opt.sync, &why)) {
        *error = "cannot keep the state: " + why;
        return false;
    }
    return true;
}

} // namespace

// Prints to standard output unless quiet; a line is cut at 1023 characters. The flush lets a
// program reading through a pipe see each line at once. Problems that must show even when quiet go
// to stderr directly.
void sim_log(const sim_server *s, const char *fmt, ...) {
    if (s->opt.quiet) return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    printf("ktm20-sim: %s\n", line);
    fflush(stdout);
}

// Builds the engine, then applies the state, then the show, so that the show overrides the loaded
// state, and only then opens the links. On failure it returns false with the reason in *error.
bool sim_server_open(sim_server *s, const sim_options &opt, std::string *error) {
    s->opt = opt;
    uint32_t now = tick_get();
    s->engine = sim_engine_create(opt.config, now);
    // The callback keeps the pointer s, so the server object must stay at the same address while
    // the engine can log.
    s->engine->log = [s](const std::string &line) { sim_log(s, "%s", line.c_str()); };
    sim_faults_seed(&s->faults, opt.seed);

    if (opt.disk) {
        sim_disk disk;
        if (opt.media == "demo") {
            sim_disk_demo(&disk);
        } else if (opt.media == "library") {
            sim_disk_library(&disk);
        } else if (!sim_disk_from_dir(&disk, opt.media, error)) {
            return false;
        }
        sim_media_plug(&s->engine->media, std::move(disk));
    }
    if (!opt.state_path.empty() && !load_state(s, error)) return false;
    if (!opt.show_path.empty() && !load_show(s, error)) return false;
    sim_engine_media_release(s->engine.get(), now); // no client holds the player after a start

    s->udp_fd = open_listener(opt.bind.c_str(), opt.port, SOCK_DGRAM, &s->udp_port, error, "UDP");
    if (s->udp_fd < 0) return false;
    // The interface discovers mixers by broadcasting to the .255 address of each of its networks,
    // loopback included. A socket bound to one address does not see those datagrams, so the .255
    // address of that network is bound as well; the answers leave through the main socket.
    std::string bcast = opt.bind.substr(0, opt.bind.rfind('.') + 1) + "255";
    if (opt.bind != "0.0.0.0" && bcast != opt.bind) {
        std::string ignored;
        uint16_t p = 0;
        // Uses the port really bound, which differs from the option when that is 0. A failure is
        // not fatal: its message goes to ignored and the main socket works without it.
        s->bcast_fd = open_listener(bcast.c_str(), s->udp_port, SOCK_DGRAM, &p, &ignored, "broadcast");
        if (s->bcast_fd >= 0) sim_log(s, "discovery broadcasts on udp %s:%u", bcast.c_str(), s->udp_port);
    }
    if (opt.tcp_port >= 0) {
        s->tcp_fd = open_listener("127.0.0.1", opt.tcp_port, SOCK_STREAM, &s->tcp_port, error, "TCP");
        if (s->tcp_fd < 0) {
            sim_server_close(s);
            return false;
        }
    }
    if (opt.control_port >= 0) {
        s->control_fd =
            open_listener("127.0.0.1", opt.control_port, SOCK_STREAM, &s->control_port, error, "control");
        if (s->control_fd < 0) {
            sim_server_close(s);
            return false;
        }
    }
    if (!opt.serial.empty()) {
        int fd;
        if (opt.serial == "pty") {
            fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || !ptsname(fd)) {
                *error = std::string("cannot create a pseudo-terminal: ") + strerror(errno);
                if (fd >= 0) close(fd);
                sim_server_close(s);
                return false;
            }
            // ptsname returns a buffer that a later call may overwrite, so the name is copied.
            s->serial_name = ptsname(fd);
            // Holding the other end open keeps it raw and keeps reads quiet until a client comes.
            s->pty_slave_fd = open(s->serial_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (s->pty_slave_fd >= 0) make_raw(s->pty_slave_fd);
        } else {
            fd = open(opt.serial.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                *error = "cannot open " + opt.serial + ": " + strerror(errno);
                sim_server_close(s);
                return false;
            }
            s->serial_name = opt.serial;
        }
        make_raw(fd);
        set_nonblock(fd);
        add_stream(s, fd, false, true, now);
    }
    // Lets sim_server_request_stop interrupt a waiting poll: it writes to one end, and the poll
    // pass watches the other.
    if (pipe2(s->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = std::string("cannot create a pipe: ") + strerror(errno);
        sim_server_close(s);
        return false;
    }
    // Standard input is kept out of the streams list, so its descriptor is neither made
    // non-blocking nor closed by the server, and its replies go to standard output.
    if (opt.control_stdin) {
        s->stdin_control = std::make_unique<sim_stream>();
        s->stdin_control->fd = STDIN_FILENO;
        s->stdin_control->control = true;
    }

    sim_log(s, "listening on udp %s:%u", opt.bind.c_str(), s->udp_port);
    if (s->tcp_fd >= 0) sim_log(s, "listening on tcp 127.0.0.1:%u", s->tcp_port);
    if (s->control_fd >= 0) sim_log(s, "control on tcp 127.0.0.1:%u", s->control_port);
    if (!s->serial_name.empty()) sim_log(s, "serial on %s", s->serial_name.c_str());
    sim_log(s, "device \"%s\" code 0x%04X model 0x%02X; USB disk: %s", s->engine->store.devname,
            opt.config.device_code, opt.config.device_model,
            s->engine->media.disk_present ? s->engine->media.disk.origin.c_str() : "none");
    return true;
}

// Saves when the engine has marked its state dirty. Without a state file just the mark is cleared.
void sim_server_persist(sim_server *s) {
    if (!s->engine->dirty) return;
    s->engine->dirty = false;
    if (s->opt.state_path.empty()) return;
    std::string why;
    if (sim_store_save(&s->engine->store, s->opt.state_path.c_str(), s->opt.sync, &why)) {
        s->link.saves++;
        if (!s->save_error.empty()) sim_log(s, "state file writable again");
        s->save_error.clear();
        return;
    }
    s->link.save_errors++;
    // save_error remembers the last message, so a failure that repeats is printed once. The next
    // good save clears it and logs the recovery.
    if (why != s->save_error) fprintf(stderr, "ktm20-sim: %s\n", why.c_str());
    s->save_error = why;
}

void sim_server_flush(sim_server *s) {
    uint32_t now = tick_get();
    std::vector<sim_packet> out;
    // Swapping empties the engine's queue in one step and leaves a private list to walk.
    out.swap(s->engine->out);
    for (const sim_packet &p : out)
        send_with_faults(s, p, now);
    // A packet delayed in the loop above is due at least 1 ms after now, so it does not leave in
    // this same flush.
    send_due(s, now);
}

// Input comes first, then the engine's timers, the save and the sending. Saving before sending is
// what puts the state on file before the acknowledgement leaves; do not swap the last two calls.
void sim_server_poll_once(sim_server *s, int timeout_ms) {
    std::vector<pollfd> fds;
    fds.push_back({s->wake[0], POLLIN, 0});
    fds.push_back({s->udp_fd, POLLIN, 0});
    fds.push_back({s->bcast_fd, POLLIN, 0}); // ignored by poll while -1
    if (s->tcp_fd >= 0) fds.push_back({s->tcp_fd, POLLIN, 0});
    if (s->control_fd >= 0) fds.push_back({s->control_fd, POLLIN, 0});
    // The order in which descriptors are added here must match the order in which their results
    // are read after poll.
    size_t first_stream = fds.size();
    for (auto &st : s->streams)
        fds.push_back({st->fd, short(POLLIN | (st->outbuf.empty() ? 0 : POLLOUT)), 0});
    if (s->stdin_control) fds.push_back({STDIN_FILENO, POLLIN, 0});

    uint32_t now = tick_get();
    // Shortens the wait to the nearest delayed packet: with a timeout of 10 and a packet due in 4
    // ms, poll waits 4; an overdue one makes it 0.
    for (const sim_delayed &d : s->delayed) {
        int32_t left = int32_t(d.due - now);
        if (left < timeout_ms) timeout_ms = left < 0 ? 0 : left;
    }
    int r = poll(fds.data(), fds.size(), timeout_ms);
    // Read again because poll may have slept, and the arrivals should carry the time after the
    // wait.
    now = tick_get();
    if (r > 0) {
        if (fds[0].revents) {
            char drain[64];
            while (read(s->wake[0], drain, sizeof drain) > 0) {}
        }
        if (fds[1].revents & POLLIN) read_udp(s, s->udp_fd, now);
        if (fds[2].revents & POLLIN) read_udp(s, s->bcast_fd, now);
        size_t k = 3;
        if (s->tcp_fd >= 0 && (fds[k++].revents & POLLIN)) accept_all(s, s->tcp_fd, false, now);
        if (s->control_fd >= 0 && (fds[k++].revents & POLLIN)) accept_all(s, s->control_fd, true, now);
        // Counted from fds and not from the streams list, because accept_all may just have added
        // streams that have no poll result yet. They get their turn in the next pass.
        size_t stream_count = fds.size() - first_stream - (s->stdin_control ? 1 : 0);
        std::vector<size_t> dead;
        for (size_t i = 0; i < stream_count; i++) {
            short ev = fds[first_stream + i].revents;
            sim_stream *st = s->streams[i].get();
            if (ev & POLLOUT) stream_write(s, st);
            // A hang-up or error also leads to a read, which first delivers any data still waiting
            // and then reports the end.
            if ((ev & (POLLIN | POLLHUP | POLLERR)) && !read_stream(s, st, now)) dead.push_back(i);
        }
        // Removed from the highest index down, so that the remaining indexes in dead stay correct.
        for (size_t i = dead.size(); i-- > 0;)
            remove_stream(s, dead[i]);
        if (s->stdin_control && (fds.back().revents & (POLLIN | POLLHUP))) {
            char buf[1024];
            // One read per pass, since standard input may be blocking and a second read could
            // stall the whole server.
            ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                control_lines(s, s->stdin_control.get(), buf, size_t(n), STDOUT_FILENO);
            } else if (n == 0) {
                s->stdin_control.reset(); // end of input: keep running without it
            }
        }
    }
    sim_engine_tick(s->engine.get(), now);
    forget_quiet_peers(s, now);
    sim_server_persist(s);
    sim_server_flush(s);
}

void sim_server_run(sim_server *s) {
    // The 10 ms limit keeps the engine's timers and resends running when no traffic arrives.
    while (!s->stop.load())
        sim_server_poll_once(s, 10);
}

// The flag is set before the wake-up byte is written, so the loop finds it when poll returns. The
// pipe is non-blocking, so a full one cannot hold up the caller.
void sim_server_request_stop(sim_server *s) {
    s->stop.store(true);
    if (s->wake[1] >= 0) {
        char c = 1;
        ssize_t r = write(s->wake[1], &c, 1);
        (void)r;
    }
}

// Also used to clean up after a partly failed open, hence the tests for a missing engine and for
// descriptors below 0. Each one is set to -1 after closing, so a second call does not close a
// number that has since been reused.
void sim_server_close(sim_server *s) {
    if (s->engine) sim_server_persist(s);
    for (auto &st : s->streams)
        close(st->fd);
    s->streams.clear();
    for (int *fd :
         {&s->udp_fd, &s->bcast_fd, &s->tcp_fd, &s->control_fd, &s->pty_slave_fd, &s->wake[0], &s->wake[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}
