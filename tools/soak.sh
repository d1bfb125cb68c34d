#!/usr/bin/env bash
# Soak run: the simulator and the interface (offscreen) for N minutes with live meters, random
# changes on both sides (words set on the mixer, encoder turns on its panel that the interface
# turns into writes) and a lossy link (steady 10 % both ways, and one-second bursts of total loss).
# Not part of CI. Uses UDP port 8086: run it in its own network namespace, e.g.
#   unshare -rn sh -c 'ip link set lo up; tools/soak.sh 10'
# Usage: tools/soak.sh [MINUTES] [BUILD_DIR]   (defaults 10 and build)
# Reports: resident memory drift and CPU of both programs, the longest time any word stayed
# different after its last change (sampled every 2 s through SIGUSR1 and -dump-state), and the
# number of words and names different at the end, after the faults are cleared (must be 0).
set -euo pipefail

MINUTES=${1:-10}
BUILD=${2:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
SIM="$BUILD/sim/ktm20-sim"
APP="$BUILD/src/ktm20"
[ -x "$SIM" ] && [ -x "$APP" ] || { echo "soak: build ktm20 and ktm20-sim first ($BUILD)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/ktm20-soak.XXXXXX")
echo "soak: $MINUTES min, work folder $WORK"

exec python3 - "$MINUTES" "$SIM" "$APP" "$WORK" <<'PY'
import os, random, signal, socket, subprocess, sys, time

minutes, sim_bin, app_bin, work = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
PARAM_COUNT = 2607
# Not one value for everybody: measured meters, and media words that read per client.
SKIP = set(range(2, 48)) | set(range(2270, 2279))
random.seed(20240611)

def log(*a):
    print(time.strftime("%H:%M:%S"), *a, flush=True)

sim_out = open(os.path.join(work, "sim.log"), "w+")
sim = subprocess.Popen([sim_bin, "--state", os.path.join(work, "sim.bin"), "--control", "0", "--seed", "99"],
                       stdout=sim_out, stderr=subprocess.STDOUT)
port = None
for _ in range(100):
    time.sleep(0.05)
    sim_out.seek(0)
    for line in sim_out.read().splitlines():
        if "control on tcp 127.0.0.1:" in line:
            port = int(line.rsplit(":", 1)[1])
    if port:
        break
if not port:
    sys.exit("soak: the simulator did not start")
ctl = socket.create_connection(("127.0.0.1", port))
ctl_file = ctl.makefile("rw", encoding="utf-8", newline="\n")

def control(line):
    ctl_file.write(line + "\n")
    ctl_file.flush()
    return ctl_file.readline().rstrip("\n")

def sim_words():
    words = [0] * PARAM_COUNT
    for first in range(0, PARAM_COUNT, 400):
        ans = control("get " + " ".join(str(i) for i in range(first, min(first + 400, PARAM_COUNT))))
        for pair in ans[3:].split():
            i, v = pair.split("=")
            words[int(i)] = int(v)
    return words

def sim_names():
    strips = [control("strip %d" % k)[3:] for k in range(40)]
    scenes = [control("scene name %d" % n)[3:] for n in range(1, 17)]
    return strips, scenes

dump = os.path.join(work, "app-state.txt")
app_out = open(os.path.join(work, "app.log"), "w+")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TMPDIR=work)
app = subprocess.Popen([app_bin, "-connect", "127.0.0.1", "-dump-state", dump], cwd=work, env=env,
                       stdout=app_out, stderr=subprocess.STDOUT)

def read_dump():
    words, strips, scenes = [0] * PARAM_COUNT, [""] * 40, [""] * 16
    with open(dump, encoding="utf-8", errors="replace") as f:
        for line in f.read().split("\n"):
            if line.startswith("strip "):
                _, n, *rest = line.split(" ", 2)
                strips[int(n)] = rest[0] if rest else ""
            elif line.startswith("scene "):
                _, n, *rest = line.split(" ", 2)
                scenes[int(n) - 1] = rest[0] if rest else ""
            elif line:
                i, v = line.split()
                words[int(i)] = int(v)
    return words, strips, scenes

def app_snapshot():
    before = os.stat(dump).st_mtime_ns if os.path.exists(dump) else 0
    app.send_signal(signal.SIGUSR1)
    for _ in range(200):
        time.sleep(0.01)
        if os.path.exists(dump) and os.stat(dump).st_mtime_ns != before:
            return read_dump()
    return None

def proc_stat(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    return ticks / os.sysconf("SC_CLK_TCK"), rss

def wait_log(text, count, seconds):
    end = time.time() + seconds
    while time.time() < end:
        app_out.seek(0)
        if app_out.read().count(text) >= count:
            return True
        time.sleep(0.1)
    return False

if not wait_log("read finished!", 2, 30):
    sys.exit("soak: the interface did not finish its first reads")
control("meters live")
time.sleep(2)
t_start = time.time()
cpu0 = {"app": proc_stat(app.pid), "sim": proc_stat(sim.pid)}
log("start: app rss %d kB, sim rss %d kB" % (cpu0["app"][1], cpu0["sim"][1]))

STEADY = ["fault drop 10", "fault drop-in 10"]
BURST = ["fault drop 100", "fault drop-in 100"]
for c in STEADY:
    control(c)

last_change = [t_start] * PARAM_COUNT
prev = None
worst, worst_id = 0.0, None
sets = encoders = bursts = samples = 0
next_sample = time.time() + 2
next_burst = time.time() + random.uniform(8, 20)
end = t_start + minutes * 60
rss_max = {"app": 0, "sim": 0}

def sample():
    global prev, worst, worst_id, samples
    theirs = sim_words()
    snap = app_snapshot()
    if snap is None:
        return
    mine = snap[0]
    now = time.time()
    samples += 1
    for i in range(PARAM_COUNT):
        if i in SKIP:
            continue
        if prev is not None and (prev[0][i] != theirs[i] or prev[1][i] != mine[i]):
            last_change[i] = now
        if mine[i] != theirs[i]:
            stale = now - last_change[i]
            if stale > worst:
                worst, worst_id = stale, i
    prev = (theirs, mine)
    for k in ("app", "sim"):
        rss_max[k] = max(rss_max[k], proc_stat(app.pid if k == "app" else sim.pid)[1])

while time.time() < end:
    now = time.time()
    r = random.random()
    if r < 0.5:
        wid = random.randint(64, 2195)
        control("set %d %d" % (wid, random.randint(0, 65535)))
        last_change[wid] = now
        sets += 1
    else:
        control("encoder %d %d" % (random.randint(0, 15), random.choice([-3, -2, -1, 1, 2, 3])))
        encoders += 1
    if now >= next_burst:
        for c in BURST:
            control(c)
        time.sleep(1.0)
        for c in STEADY:
            control(c)
        bursts += 1
        next_burst = time.time() + random.uniform(8, 20)
    if now >= next_sample:
        sample()
        next_sample = time.time() + 2
    if app.poll() is not None or sim.poll() is not None:
        sys.exit("soak: a program ended early (app %s, sim %s)" % (app.poll(), sim.poll()))
    time.sleep(random.uniform(0.05, 0.35))

# Quiet link, no more changes: the two must agree within seconds.
control("fault clear")
t_quiet = time.time()
agree_after = None
while time.time() - t_quiet < 30:
    snap = app_snapshot()
    theirs = sim_words()
    if snap and all(snap[0][i] == theirs[i] for i in range(PARAM_COUNT) if i not in SKIP):
        agree_after = time.time() - t_quiet
        break
    time.sleep(0.5)

wall = time.time() - t_start
cpu1 = {"app": proc_stat(app.pid), "sim": proc_stat(sim.pid)}
app.send_signal(signal.SIGTERM)
status = app.wait(timeout=20)
words, strips, scenes = read_dump()
theirs = sim_words()
sim_strips, sim_scenes = sim_names()
differ = [i for i in range(PARAM_COUNT) if i not in SKIP and words[i] != theirs[i]]
name_differ = [k for k in range(40) if strips[k] != sim_strips[k]] + \
              ["scene %d" % (n + 1) for n in range(16) if scenes[n] != sim_scenes[n]]
faults = control("fault")
status_line = control("status")
control("quit")
sim.wait(timeout=10)

print()
print("soak figures (%.1f min, %d samples, %d mixer sets, %d encoder turns, %d bursts)" %
      (wall / 60, samples, sets, encoders, bursts))
for k in ("app", "sim"):
    print("  %-3s rss start %6d kB  end %6d kB  drift %+6d kB  max %6d kB  cpu %.1f %%" %
          (k, cpu0[k][1], cpu1[k][1], cpu1[k][1] - cpu0[k][1], rss_max[k],
           100.0 * (cpu1[k][0] - cpu0[k][0]) / wall))
print("  longest time a word stayed different after its last change: %.1f s (word %s)" % (worst, worst_id))
print("  agree after the faults were cleared: %s" % ("%.1f s" % agree_after if agree_after is not None else "NO"))
print("  interface exit status on SIGTERM: %d" % status)
print("  words different at the end: %d %s" % (len(differ), differ[:20]))
print("  names different at the end: %d %s" % (len(name_differ), name_differ[:10]))
print("  simulator: %s" % faults)
print("  simulator: %s" % status_line)
print("  logs and state in %s" % work)
sys.exit(0 if not differ and not name_differ and status == 0 else 1)
PY
