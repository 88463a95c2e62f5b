"""The runs of SFXPLAY.COM in DOSBox (tests/scripts/dosbox_player.sh) against
sfxtool: for each run, the register state at the key-on against sfxtool
dro's, the pitch within 0.1 % and the envelope within 1.5 dB against sfxtool
wav (the Woody emulator as a plain OPL2, DOSBox's oplmode=opl2), DOSBox
twice as loud (its mixer); and the wave form played without 0x01 as the
sine sfxtool renders with --as-played, with it as the wave form.

    dosbox_player.py runs                        the command line of each run
    dosbox_player.py compare SFXTOOL BANK WORKDIR   (runN.wav, runN.dro there)
"""
import struct
import subprocess
import sys
import wave

import numpy as np

# The command line of each run (SFXPLAY.COM, or ASMPLAY.COM of
# dosbox_player.asm, which plays effect 6 with the routines of sfxtool asm);
# the effect of dosbox_player.SFX it plays, the channel it plays on and
# whether 0x01 = 0x20 was left out (/A).
RUNS = [
    ("SFXPLAY.COM /A TEST.SFX 11", 11, 3, True, "wave form 2 without 0x01"),
    ("SFXPLAY.COM TEST.SFX 12", 12, 4, False, "wave form 2 with 0x01"),
    ("SFXPLAY.COM TEST.SFX 0", 0, 0, False, "the default effect"),
    ("SFXPLAY.COM TEST.SFX 1 8", 1, 8, False, "pickup, on channel 8"),
    ("SFXPLAY.COM TEST.SFX 2", 2, 1, False, "laser"),
    ("SFXPLAY.COM TEST.SFX 3", 3, 2, False, "explosion"),
    ("SFXPLAY.COM TEST.SFX 4 5", 4, 5, False, "powerup, on channel 5"),
    ("SFXPLAY.COM TEST.SFX 5", 5, 6, False, "hit"),
    ("SFXPLAY.COM TEST.SFX 6", 6, 7, False, "jump"),
    ("SFXPLAY.COM TEST.SFX 7 3", 7, 3, False, "blip, on channel 3"),
    ("SFXPLAY.COM TEST.SFX 8", 8, 4, False, "alarm"),
    ("SFXPLAY.COM TEST.SFX 9", 9, 0, False, "bell"),
    ("SFXPLAY.COM TEST.SFX 10 1", 10, 1, False, "engine, on channel 1"),
    ("ASMPLAY.COM", 6, 7, False, "jump, by sfxtool asm"),
]
RATE = 49716
PITCH_TOLERANCE = 0.001
ENVELOPE_TOLERANCE_DB = 1.5
# The AM LFO's period (tremolo): an envelope measured over it is the same
# whatever the phase the LFO had at the key-on.
TREMOLO_PERIOD = 210 * 64
# Two periods of the vibrato LFO.
PITCH_WINDOW = 2 * 8192
OPERATOR = [0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12]


def read_dro(path):
    """The (time in ms, register, value) writes of a DOSBox Raw OPL 2.0 file."""
    data = open(path, "rb").read()
    if data[:8] != b"DBRAWOPL" or struct.unpack_from("<HH", data, 8) != (2, 0):
        raise SystemExit("%s: not a DRO 2.0 file" % path)
    short_delay, long_delay, codes = data[23], data[24], data[25]
    codemap = data[26:26 + codes]
    at, now, writes = 26 + codes, 0, []
    while at + 1 < len(data):
        code, value = data[at], data[at + 1]
        at += 2
        if code == short_delay:
            now += value + 1
        elif code == long_delay:
            now += (value + 1) << 8
        else:
            reg = codemap[code & 0x7F] | (0x100 if code & 0x80 else 0)
            writes.append((now, reg, value))
    return writes


def read_wav(path):
    w = wave.open(path, "rb")
    if w.getsampwidth() != 2 or w.getframerate() != RATE:
        raise SystemExit("%s: %d-byte samples at %d Hz, not 16-bit at %d Hz" % (
            path, w.getsampwidth(), w.getframerate(), RATE))
    samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return samples.reshape(-1, w.getnchannels())[:, 0]


def onset(samples, start, level):
    above = np.nonzero(np.abs(samples[start:]) > level)[0]
    return start + int(above[0]) if len(above) else None


def pitch_hz(samples, period, near=None):
    """The frequency of the strongest spectral peak (or of the one near a
    frequency), and how far it stands above the median of the spectrum, in
    dB. The peak is found by a parabola through the log magnitudes of a
    finely sampled spectrum. Over a window of whole periods of the LFO that
    moves the pitch (whose phase each chip has of its own) its mean
    frequency is taken instead: the turn of the phase of a narrow band around
    it over the window, which the LFO moves back and forth by as much."""
    n = len(samples)
    fine = 1 << 20
    power = np.abs(np.fft.rfft(samples * np.hanning(n), fine)) ** 2 + 1e-18
    hz = np.arange(len(power)) * RATE / fine
    usable = hz > 20
    if near is not None:
        usable &= np.abs(hz - near) < near * 0.02
    k = int(np.argmax(np.where(usable, power, 0)))
    prominence = 10 * np.log10(power[k] / np.median(power[hz < 8000]))
    a, b, c = np.log(power[k - 1:k + 2])
    peak = (k + 0.5 * (a - c) / (a - 2 * b + c)) * RATE / fine
    span = (n - period // 3) // period * period
    if span <= 0:
        return float(peak), prominence
    f = np.fft.fftfreq(n, 1.0 / RATE)
    band = np.abs(f - peak) < max(peak * 0.015, 6.0 * RATE / n)
    phase = np.unwrap(np.angle(np.fft.ifft(np.where(band, np.fft.fft(samples), 0))))
    # The ends of the window, where the band's filter rings, left out.
    edge = (n - span) // 2
    return float((phase[n - edge] - phase[edge]) / (2 * np.pi) * RATE / (n - 2 * edge)), prominence


def envelope_db(samples, length):
    """The level in dB of frames of 1/48 of a tremolo period, averaged in dB
    over two periods (or a quarter of a short sound): tremolo adds a
    triangle in dB, whose mean over whole periods is the same whatever the
    phase its LFO (of its own on each chip) had at the key-on."""
    frame = TREMOLO_PERIOD // 48
    n = length // frame
    parts = samples[:n * frame].reshape(n, frame)
    db = 10 * np.log10(np.mean(parts * parts, axis=1) + 1e-9)
    span = 96 if n >= 2 * 96 else max(1, n // 4)
    return np.convolve(db, np.ones(span) / span, "valid")


def log_spectrum(samples):
    s = np.abs(np.fft.rfft(samples * np.hanning(len(samples)))) + 1e-9
    return 20 * np.log10(s / s.max())


def compare(sfxtool, bank, work):
    lines = open(bank, "rb").read().split(b"\r\n")[:26]
    zero = b"&H00&H00&H00&H00&H00&H00&H00&H00&H00&H00&HC0&H00&H00&H00&H20&H0"
    expected = [lines[e][:60] + b"&H%X" % c for _, e, c, _, _ in RUNS]
    expected += [zero] * (26 - len(expected))
    exp_bank = work + "/EXP.SFX"
    open(exp_bank, "wb").write(b"\r\n".join(expected) + b"\r\n")
    failures = []

    print("%-28s %3s %12s %12s %8s %9s %9s %5s" % (
        "run", "ch", "DOSBox Hz", "sfxtool Hz", "pitch", "level dB", "env. dB", "regs"))
    spectra = {}
    for i, (_, _, c, as_played, name) in enumerate(RUNS):
        extra = ["--as-played"] if as_played else []
        subprocess.run([sfxtool, "dro", exp_bank, str(i), "%s/exp%d.dro" % (work, i)] + extra, check=True)
        subprocess.run([sfxtool, "wav", exp_bank, str(i), "%s/exp%d.wav" % (work, i), "--emulator", "woody",
                        "--chip", "opl2"] + extra, check=True, stderr=subprocess.DEVNULL)
        ref = read_wav("%s/exp%d.wav" % (work, i))
        expected_state = {}
        for _, reg, value in read_dro("%s/exp%d.dro" % (work, i)):
            expected_state[reg] = value

        # The register state at the run's key-on, its channel's 0xB0 with
        # the key bit. A register the capture never names holds 0, the
        # chip's value after a reset: the capture begins with the registers
        # its copy (0 at first) holds, and leaves out a write of the value a
        # register already has.
        writes = read_dro("%s/run%d.dro" % (work, i))
        keyon = next((j for j, (_, reg, value) in enumerate(writes) if reg == 0xB0 + c and value & 0x20), None)
        if keyon is None:
            failures.append("%s: the raw OPL capture has no key-on on channel %d" % (name, c))
            continue
        state = {}
        for _, reg, value in writes[:keyon + 1]:
            state[reg] = value
        wrong = [r for r, v in expected_state.items() if state.get(r, 0) != v]
        if wrong:
            failures.append("%s: registers %s differ from sfxtool dro's: %s against %s" % (
                name, " ".join("%02X" % r for r in wrong), " ".join("%02X" % state.get(r, 0) for r in wrong),
                " ".join("%02X" % expected_state[r] for r in wrong)))

        # The sound from its onset on, as long as sfxtool's lasts.
        dosbox = read_wav("%s/run%d.wav" % (work, i))
        start, ref_start = onset(dosbox, 0, 2), onset(ref, 0, 1)
        if start is None or ref_start is None:
            failures.append("%s: no sound" % name)
            continue
        start -= ref_start
        length = min(len(ref), len(dosbox) - start)
        got = dosbox[start:start + length]
        ref = ref[:length]

        # Vibrato moves the pitch at 6.1 Hz, and tremolo (through the
        # modulator's level) at 3.7 Hz: whole periods of the one that is on.
        characters = [expected_state.get(0x20 + o, 0) for o in (OPERATOR[c], OPERATOR[c] + 3)]
        period = PITCH_WINDOW
        if any(x & 0x80 for x in characters) and not any(x & 0x40 for x in characters):
            period = TREMOLO_PERIOD
        lead = min(2400, length // 10)
        window = min(period + period // 3, length - lead)
        ref_hz, prominence = pitch_hz(ref[lead:lead + window], period)
        got_hz, _ = pitch_hz(got[lead:lead + window], period, ref_hz)
        pitch_error = got_hz / ref_hz - 1
        # A modulator fed back on itself at 6 or 7 makes noise more than a
        # note; so does a spectrum without a peak that stands out.
        feedback = (expected_state.get(0xC0 + c, 0) >> 1) & 7
        tonal = prominence >= 30 and feedback < 6
        if tonal and abs(pitch_error) > PITCH_TOLERANCE:
            failures.append("%s: pitch %.2f Hz in DOSBox, %.2f Hz by sfxtool" % (name, got_hz, ref_hz))

        ref_env, got_env = envelope_db(ref, length), envelope_db(got, length)
        heard = ref_env > ref_env.max() - 40
        diff = got_env[heard] - ref_env[heard]
        level = float(np.median(diff))
        worst = float(np.max(np.abs(diff - level)))
        if worst > ENVELOPE_TOLERANCE_DB:
            failures.append("%s: envelope %.2f dB off (DOSBox %.2f dB louder)" % (name, worst, level))
        if abs(level - 20 * np.log10(2)) > ENVELOPE_TOLERANCE_DB:
            failures.append("%s: DOSBox %.2f dB louder, not twice as loud" % (name, level))
        if i < 2:
            spectra[i] = (log_spectrum(got[:RATE // 4]), log_spectrum(ref[:RATE // 4]))
        print("%-28s %3d %12.2f %12.2f %7.3f%% %9.2f %9.2f %2d/%-2d" % (
            name, c, got_hz, ref_hz, 100 * pitch_error, level, worst, len(expected_state) - len(wrong),
            len(expected_state)) + ("" if tonal else "  (noise: pitch not compared)"))

    # Without 0x01 DOSBox's OPL2 plays wave form 2 as sfxtool's sine, with it
    # as sfxtool's wave form 2, and the two differ.
    def distance(a, b):
        keep = (a > -60) | (b > -60)
        return float(np.mean(np.abs(a[keep] - b[keep])))
    if 0 in spectra and 1 in spectra:
        sine_dosbox, sine_ref = spectra[0]
        wave_dosbox, wave_ref = spectra[1]
        own = (distance(sine_dosbox, sine_ref), distance(wave_dosbox, wave_ref))
        crossed = (distance(sine_dosbox, wave_ref), distance(wave_dosbox, sine_ref))
        print("spectra, mean dB apart: without 0x01 %.2f from sfxtool's sine, %.2f from its wave form; "
              "with 0x01 %.2f from the wave form, %.2f from the sine" % (own[0], crossed[0], own[1], crossed[1]))
        if not (own[0] < crossed[0] and own[1] < crossed[1]):
            failures.append("the wave form runs match the wrong renders")

    for f in failures:
        print("dosbox_player: " + f, file=sys.stderr)
    print("dosbox_player: %d runs, %d findings" % (len(RUNS), len(failures)))
    return 1 if failures else 0


def main():
    if sys.argv[1:2] == ["runs"]:
        for args, _, _, _, _ in RUNS:
            print(args)
        return 0
    if sys.argv[1:2] == ["compare"] and len(sys.argv) == 5:
        return compare(*sys.argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
