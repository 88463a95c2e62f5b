// The chip in the page's audio worklet: sfxchip.wasm (AdPlug's emulators
// behind the desktop's renderer) fed with the program's register writes in
// the order it made them. Writes that arrive before a render quantum reach
// the chip at its start, as at the start of a buffer of the desktop's audio
// device.
'use strict';

const kHistorySeconds = 1;
const kLatencyRecords = 64;

class SfxedChip extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    const module = new WebAssembly.Module(o.chipBytes);
    // The module's one import: the C library's exit, never called.
    this.chip = new WebAssembly.Instance(module, { wasi_snapshot_preview1: { proc_exit: function () {} } }).exports;
    this.chip._initialize();
    this.emulator = o.emulator;
    this.chip.chipStart(this.emulator, sampleRate);
    this.area = this.chip.chipWriteArea();
    this.areaPairs = this.chip.chipWriteAreaPairs();
    this.pending = [];
    this.history = new Float32Array(Math.round(sampleRate * kHistorySeconds));
    this.historyAt = 0;
    this.running = false;
    // For each batch of writes: the frame at which it arrived and the one
    // at whose start it reached the chip.
    this.latency = [];
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(m) {
    if (m.writes) {
      this.pending.push({ writes: m.writes, posted: m.posted, arrived: currentFrame });
    } else if (m.gains) {
      this.pending.push({ gains: m.gains });
    } else if (m.reset) {
      this.pending = [];
      this.chip.chipStart(this.emulator, sampleRate);
    } else if (m.lastSecond) {
      const n = this.history.length;
      const samples = new Float32Array(n);
      samples.set(this.history.subarray(this.historyAt), 0);
      samples.set(this.history.subarray(0, this.historyAt), n - this.historyAt);
      this.port.postMessage({ rate: sampleRate, samples: samples }, [samples.buffer]);
    } else if (m.latency) {
      this.port.postMessage(this.latency.slice());
    }
  }

  applyPending() {
    for (const p of this.pending) {
      if (p.gains) {
        this.chip.chipGains(p.gains[0], p.gains[1]);
        continue;
      }
      const bytes = new Uint8Array(this.chip.memory.buffer, this.area, 2 * this.areaPairs);
      for (let at = 0; at < p.writes.length; at += 2 * this.areaPairs) {
        const part = p.writes.subarray(at, at + 2 * this.areaPairs);
        bytes.set(part);
        this.chip.chipWrite(part.length / 2);
      }
      this.latency.push({ posted: p.posted, arrived: p.arrived, applied: currentFrame });
      if (this.latency.length > kLatencyRecords) this.latency.shift();
    }
    this.pending.length = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    if (this.pending.length) this.applyPending();
    const address = this.chip.chipRender(frames);
    // The page lets the audio device go while the chip rests.
    const running = this.chip.chipRunning();
    if (this.running && !running) this.port.postMessage({ resting: true });
    this.running = running;
    const planes = new Float32Array(this.chip.memory.buffer, address, 2 * frames);
    out[0].set(planes.subarray(0, frames));
    if (out.length > 1) out[1].set(planes.subarray(frames, 2 * frames));
    // The last second played, for the page's tests.
    const n = this.history.length;
    const first = Math.min(frames, n - this.historyAt);
    this.history.set(out[0].subarray(0, first), this.historyAt);
    if (first < frames) this.history.set(out[0].subarray(first), 0);
    this.historyAt = (this.historyAt + frames) % n;
    return true;
  }
}

registerProcessor('sfxed-chip', SfxedChip);
