#!/usr/bin/env python3
"""Packs the asset volume: a FAT12 image with the interface's pictures and font.

The image is made with mkfs.fat (dosfstools) and filled with mmd/mcopy (mtools), which write
long file names. Directories and files are added in sorted order, so the directory order of
the image does not depend on the build machine.

    mkvolume.py --stage DIR --list FILES.txt --out volume.img [--sectors 5119] [--cluster 2]

FILES.txt names the files to pack, one path below DIR per line; their directories are created
as needed. The script can also tell how many bytes a set of files leaves free on such a volume
(volume_budget), which the font builder uses to size the font.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SECTOR = 512
# mtools checks the geometry of the image against its own table; our image has no real disk.
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def run(cmd, **kw):
    res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=MTOOLS_ENV, **kw)
    if res.returncode != 0:
        sys.exit(f"mkvolume: {' '.join(cmd)} failed:\n{res.stdout}")
    return res.stdout


def make_empty(path, sectors, cluster):
    """An empty FAT12 volume of exactly `sectors` sectors, no volume label."""
    with open(path, "wb") as f:
        f.truncate(sectors * SECTOR)
    # -a: no alignment of the data area, so that mkfs.fat keeps every sector instead of rounding
    # the size down to whole tracks.
    # --invariant: fixed volume id and times, so that two builds give the same boot sector.
    run(["mkfs.fat", "-F", "12", "-s", str(cluster), "-S", str(SECTOR), "-a", "--invariant", path])


def geometry(path):
    """Reads the boot sector: (total sectors, cluster bytes, data clusters, root entries)."""
    with open(path, "rb") as f:
        bs = f.read(SECTOR)
    bps, spc, rsvd, nfats, root_ent, tot16 = struct.unpack_from("<HBHBHH", bs, 11)
    fatsz = struct.unpack_from("<H", bs, 22)[0]
    tot32 = struct.unpack_from("<I", bs, 32)[0]
    total = tot16 or tot32
    root_sectors = (root_ent * 32 + bps - 1) // bps
    first_data = rsvd + nfats * fatsz + root_sectors
    return total, spc * bps, (total - first_data) // spc, root_ent


def needs_long_name(name):
    """Whether a name needs long-name entries: anything but an upper-case 8.3 name."""
    base, dot, ext = name.partition(".")
    ok = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$%'-_@~`!(){}^#&")
    return not (1 <= len(base) <= 8 and len(ext) <= 3 and "." not in ext and set(base + ext) <= ok
                and (ext or not dot))


def entries_for(name):
    if not needs_long_name(name):
        return 1
    return 1 + math.ceil(len(name.encode("utf-16-le")) // 2 / 13)


def tree(files):
    """Directory path -> list of child names (files and directories), root is ''."""
    dirs = {"": set()}
    for rel in files:
        parts = rel.split("/")
        for i in range(len(parts)):
            parent = "/".join(parts[:i])
            dirs.setdefault(parent, set()).add(parts[i])
            if i < len(parts) - 1:
                dirs.setdefault("/".join(parts[: i + 1]), set())
    return dirs


def volume_budget(stage, files, extra, sectors, cluster):
    """Bytes left for one more file at `extra` (a path below the root) after packing `files`.

    Counts whole clusters for every file and for every subdirectory (dot entries, long-name
    entries and short entries). The caller keeps a margin of its own.
    """
    with tempfile.TemporaryDirectory() as tmp:
        img = os.path.join(tmp, "probe.img")
        make_empty(img, sectors, cluster)
        _, cbytes, clusters, root_ent = geometry(img)
    used = 0
    for rel in files:
        used += math.ceil(os.path.getsize(os.path.join(stage, rel)) / cbytes)
    dirs = tree(list(files) + [extra])
    for d, children in dirs.items():
        n = sum(entries_for(c) for c in children)
        if d == "":
            if n > root_ent:
                sys.exit(f"mkvolume: {n} root entries do not fit in {root_ent}")
            continue
        used += math.ceil((n + 2) * 32 / cbytes)
    return (clusters - used) * cbytes


def pack(stage, files, out, sectors, cluster):
    tmp = out + ".tmp"
    make_empty(tmp, sectors, cluster)
    dirs = tree(files)
    for d in sorted(k for k in dirs if k):
        run(["mmd", "-i", tmp, "::/" + d])
    for rel in sorted(files):
        run(["mcopy", "-i", tmp, "-m", "-o", os.path.join(stage, rel), "::/" + rel])
    if os.path.getsize(tmp) != sectors * SECTOR:
        sys.exit("mkvolume: the image does not have the expected size")
    listing = run(["mdir", "-i", tmp, "-/", "-a", "::/"])
    free = None
    for line in listing.splitlines():
        if "bytes free" in line:
            free = int(line.split("bytes free")[0].replace(" ", "").replace(",", ""))
    os.replace(tmp, out)
    return free


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stage", required=True)
    ap.add_argument("--list", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--report")
    ap.add_argument("--sectors", type=int, default=5119)
    ap.add_argument("--cluster", type=int, default=2)
    a = ap.parse_args()
    with open(a.list) as f:
        files = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    missing = [p for p in files if not os.path.isfile(os.path.join(a.stage, p))]
    if missing:
        sys.exit(f"mkvolume: missing {missing}")
    free = pack(a.stage, files, a.out, a.sectors, a.cluster)
    total, cbytes, clusters, _ = geometry(a.out)
    data = clusters * cbytes
    size = sum(os.path.getsize(os.path.join(a.stage, p)) for p in files)
    text = (f"volume: {total} sectors of {SECTOR} bytes, {clusters} clusters of {cbytes} bytes\n"
            f"files: {len(files)}, {size} bytes\n"
            f"data area: {data} bytes, used {data - (free or 0)}, free {free}\n")
    if a.report:
        with open(a.report, "w") as f:
            f.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
