#!/usr/bin/env python3
"""One-off check of the golden records' change of form.

  old OUTPUTS OLD_EXPECTED RECORD  reads what the old golden test ran
        (OUTPUTS: the session and sfxtool directories it kept), checks every
        file against the old manifests (size and FNV-1a) and writes RECORD:
        for every file its size and FNV-1a, and for every PNG the SHA-256 of
        its decoded palette and pixels.
  OLD_EXPECTED=DIR new RECORD NEW_EXPECTED GOLDEN  checks the new records
        (NEW_EXPECTED, with the sessions and banks of GOLDEN) against RECORD
        and the old records in DIR: every stored file has the recorded size
        and hash, every PNG decodes to the recorded pixels, every file of the
        old records is in the new ones (stored, as set up, or by size and
        hash) and no other, the port logs are the old ones byte for byte, and
        status, stdout and stderr are those of the old one-line form.
"""
import hashlib, os, re, struct, sys, zlib


def fnv(data):
    h = 14695981039346656037
    for c in data:
        h ^= c
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%d %016x" % (len(data), h)


def png_pixels(data):
    """Palette and colour indices of an indexed PNG, decoded here without libpng."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, plte = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            plte = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    assert ctype == 3 and interlace == 0 and depth in (1, 2, 4, 8), "not a plain indexed PNG"
    raw = zlib.decompress(idat)
    stride = (w * depth + 7) // 8
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - 1] if i >= 1 else 0
            b, c = prev[i], (prev[i - 1] if i >= 1 else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        per = 8 // depth
        idx = bytearray(line[x // per] >> (8 - depth * (x % per + 1)) & ((1 << depth) - 1) for x in range(w))
        rows.append(bytes(idx))
    return "%dx%d %s" % (w, h, hashlib.sha256(plte + b"".join(rows)).hexdigest())


def files_under(top):
    out = {}
    for root, _, names in os.walk(top):
        for n in names:
            p = os.path.join(root, n)
            out[os.path.relpath(p, top)] = open(p, "rb").read()
    return out


def old_manifest(text, section):
    """name -> 'size fnv' of the 'file' lines of one section of an old record."""
    out, current = {}, "out"
    for line in text.splitlines():
        if line == "--- directory":
            current = "dir"
        m = re.match(r"file (.*) (\d+ [0-9a-f]{16})$", line)
        if m and current == section:
            out[m.group(1)] = m.group(2)
    return out


def phase_old(outputs, expected, record_path):
    record, bad = [], 0
    for case in sorted(os.listdir(outputs)):
        if case == "sfxtool":
            continue
        name = case.strip('"')
        text = open(os.path.join(expected, name + ".txt")).read()
        for section in ("out", "dir"):
            want = old_manifest(text, section)
            have = files_under(os.path.join(outputs, case, section))
            if set(want) != set(have):
                print("MISMATCH names", name, section, sorted(want), sorted(have)); bad += 1
            for f, data in sorted(have.items()):
                if want.get(f) != fnv(data):
                    print("MISMATCH", name, section, f); bad += 1
                line = "%s %s %s %s" % (name, section, f.replace(" ", "%20"), fnv(data).replace(" ", ":"))
                if f.endswith(".png"):
                    line += " " + png_pixels(data)
                record.append(line)
    # The sfxtool cases, in the order of the old table.
    blocks = open(os.path.join(expected, "sfxtool.txt")).read().split("=== sfxtool ")[1:]
    for k, block in enumerate(blocks):
        cmd = block.split("\n", 1)[0]
        assert open(os.path.join(outputs, "sfxtool", "%d.cmd" % k)).read() == cmd
        want = old_manifest(block, "out")
        have = files_under(os.path.join(outputs, "sfxtool", str(k)))
        if set(want) != set(have):
            print("MISMATCH names sfxtool", cmd); bad += 1
        for f, data in sorted(have.items()):
            if want.get(f) != fnv(data):
                print("MISMATCH sfxtool", cmd, f); bad += 1
            record.append("sfxtool:%s O %s %s" % (cmd.replace(" ", "%20"), f, fnv(data).replace(" ", ":")))
    open(record_path, "w").write("\n".join(record) + "\n")
    print("%d files recorded, %d mismatches" % (len(record), bad))
    return 1 if bad else 0



def escaped(data):
    """The old records' form of an output stream, on one line."""
    out = ""
    for c in data:
        if c == 10: out += "\\n"
        elif c == 92: out += "\\\\"
        elif c < 32 or c > 126: out += "\\x%02X" % c
        else: out += chr(c)
    return out


def parse_run(text):
    """status, stdout, stderr and the file listing of a new run.txt."""
    data = text.encode()
    lines = data.split(b"\n")
    at = 0
    command = None
    if lines[0].startswith(b"$ "):
        command = lines[0][2:].decode()
        at = len(lines[0]) + 1
    rest = data[at:]
    m = re.match(rb"status (-?\d+)\n", rest)
    status = int(m.group(1))
    pos = m.end()
    streams = {}
    for name in (b"stdout", b"stderr"):
        m = re.compile(rb"--- " + name + rb": (\d+) bytes(, escaped)?(, no line break at the end)?\n").match(rest, pos)
        assert m, (name, rest[pos:pos + 80])
        assert not m.group(2), "escaped streams are not expected here"
        n = int(m.group(1))
        streams[name.decode()] = rest[m.end():m.end() + n]
        pos = m.end() + n + (1 if m.group(3) else 0)
    assert rest[pos:pos + 10] == b"--- files\n", rest[pos:pos + 20]
    listing = {}
    for line in rest[pos + 10:].decode().splitlines():
        m = re.match(r"(.*?)(: as set up|: (\d+) bytes, FNV-1a ([0-9a-f]{16}))?$", line)
        if m.group(2) is None: listing[m.group(1)] = "stored"
        elif m.group(2) == ": as set up": listing[m.group(1)] = "as set up"
        else: listing[m.group(1)] = "%s:%s" % (m.group(3), m.group(4))
    return command, status, streams["stdout"], streams["stderr"], listing


def setup_files(setup, banks):
    varied = open(os.path.join(banks, "VARIED.SFX"), "rb").read()
    odd = open(os.path.join(banks, "ODD.SFX"), "rb").read()
    if setup == "banks":
        return {"VARIED.SFX": varied, "ODD.SFX": odd, "BROKEN.SFX": open(os.path.join(banks, "BROKEN.SFX"), "rb").read(),
                "long name.sfx": varied, "lower.sfx": odd, "readme.txt": b"not a bank\n"}
    if setup == "many":
        out = {}
        for i in range(40):
            b = bytearray(varied)
            b[7] = ord("0123456789ABCDEF"[i % 16])
            out["F%02d.SFX" % i] = bytes(b)
        return out
    return {}


def phase_new(record_path, new_expected, golden):
    """golden: tests/golden of the new tree; OLD_EXPECTED taken from $OLD_EXPECTED."""
    old_expected = os.environ["OLD_EXPECTED"]
    banks = os.path.join(golden, "banks")
    old = {}
    for line in open(record_path).read().splitlines():
        parts = line.split(" ")
        case, section, name, sf = parts[0], parts[1], parts[2].replace("%20", " "), parts[3].replace(":", " ")
        old.setdefault(case, {})[(section, name)] = (sf, parts[5] if len(parts) > 5 else None)
    bad, checked = 0, 0

    def fail(*what):
        nonlocal bad
        bad += 1
        print("FAIL", *what)

    def check_file(case, key, old_sf_pix, stored, listing_kind, setup_bytes):
        nonlocal checked
        sf, pix = old_sf_pix
        checked += 1
        if listing_kind == "stored":
            if stored is None: return fail(case, key, "listed as stored but missing")
            if fnv(stored) != sf: return fail(case, key, "stored bytes differ", fnv(stored), sf)
            if pix is not None:
                p = png_pixels(stored).split(" ")[1]
                if p != pix: return fail(case, key, "pixels differ")
        elif listing_kind == "as set up":
            if setup_bytes is None or fnv(setup_bytes) != sf: return fail(case, key, "as set up, but not the set-up bytes")
        elif listing_kind is None:
            return fail(case, key, "not in the new listing")
        else:
            if listing_kind.replace(":", " ") != sf: return fail(case, key, "hash differs", listing_kind, sf)

    # Sessions.
    sessions_dir = os.path.join(new_expected, "sessions")
    names = sorted(n[:-6] for n in os.listdir(old_expected) if n.endswith(".ports"))
    if sorted(os.listdir(sessions_dir)) != names: fail("session folders differ from the old sessions")
    for name in names:
        folder = os.path.join(sessions_dir, name)
        new = files_under(folder)
        if new.get("ports.txt") != open(os.path.join(old_expected, name + ".ports"), "rb").read():
            fail(name, "ports.txt is not the old .ports file")
        old_text = open(os.path.join(old_expected, name + ".txt")).read().splitlines()
        _, status, out, err, listing = parse_run(new["run.txt"].decode())
        if old_text[0] != "status %d" % status: fail(name, "status")
        if old_text[1] != "stdout " + escaped(out): fail(name, "stdout")
        if old_text[2] != "stderr " + escaped(err): fail(name, "stderr")
        if old_text[3] != "ports " + fnv(new["ports.txt"]): fail(name, "ports hash")
        setup = re.search(r"^# setup: (.*)$", open(os.path.join(golden, "sessions", name + ".txt")).read(), re.M)
        sfiles = setup_files(setup.group(1) if setup else "empty", banks)
        wanted = set()
        for (section, fname), v in old[name].items():
            key = fname if section == "out" else "DIR/" + fname
            wanted.add(key)
            check_file(name, key, v, new.get(key), listing.get(key), sfiles.get(fname) if section == "dir" else None)
        if set(listing) != wanted: fail(name, "listing names other files", set(listing) ^ wanted)
        extra = set(new) - wanted - {"run.txt", "ports.txt"}
        if extra: fail(name, "files beyond the old record", extra)
    # sfxtool.
    sfx_dir = os.path.join(new_expected, "sfxtool")
    by_command = {}
    for f in os.listdir(sfx_dir):
        files = files_under(os.path.join(sfx_dir, f))
        by_command[parse_run(files["run.txt"].decode())[0]] = files
    blocks = open(os.path.join(old_expected, "sfxtool.txt")).read().split("=== sfxtool ")[1:]
    if len(blocks) != len(by_command): fail("sfxtool: %d old cases, %d new" % (len(blocks), len(by_command)))
    varied = open(os.path.join(banks, "VARIED.SFX"), "rb").read()
    for block in blocks:
        lines = block.split("\n")
        cmd = lines[0]
        new = by_command.get("sfxtool " + cmd)
        if new is None:
            fail("sfxtool", cmd, "has no new record"); continue
        _, status, out, err, listing = parse_run(new["run.txt"].decode())
        if lines[1] != "status %d" % status: fail(cmd, "status")
        if lines[2] != "stdout " + escaped(out): fail(cmd, "stdout")
        if lines[3] != "stderr " + escaped(err): fail(cmd, "stderr")
        wanted = set()
        for (section, fname), v in old["sfxtool:" + cmd.replace(" ", "%20")].items():
            key = "O/" + fname
            wanted.add(key)
            check_file(cmd, key, v, new.get(key), listing.get(key), varied if fname == "copy.SFX" else None)
        if set(listing) != wanted: fail(cmd, "listing names other files", set(listing) ^ wanted)
        extra = set(new) - wanted - {"run.txt"}
        if extra: fail(cmd, "files beyond the old record", extra)
        # The old record's text outputs in full, after "--- NAME".
        for i, l in enumerate(lines):
            if l.startswith("--- ") and l != "--- directory":
                fname = l[4:]
                body = "\n".join(lines[i + 1:]).encode()
                if not body.startswith(new["O/" + fname]): fail(cmd, fname, "old inline text differs")
    print("%d files checked against the old records, %d failures" % (checked, bad))
    return 1 if bad else 0


def main():
    if sys.argv[1] == "old":
        return phase_old(*sys.argv[2:5])
    return phase_new(*sys.argv[2:5])


if __name__ == "__main__":
    sys.exit(main())
