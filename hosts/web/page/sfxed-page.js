// The page around the editor: the canvas, the input events, the chip in an
// audio worklet, the drive in the browser's storage (IndexedDB), upload,
// download and share links. The program itself is sfxed.js/sfxed.wasm; it
// calls the page through hosts/web/web_host.js.
'use strict';

(function () {
  const kWidth = 640, kHeight = 480;
  const kDrive = '/drive';
  const kEmulators = ['nuked', 'mame', 'woody'];
  // A bank file holds at least this many lines; the editor refuses fewer.
  const kBankLines = 26;
  // The parts of a share link: #bank=NAME.SFX:DATA, DATA the file's bytes
  // deflated (raw) and in base64url.
  const kSharePrefix = '#bank=';
  // A bank's file is a few kilobytes (26 lines of at most about a hundred
  // characters); a link's data never inflates to more than this.
  const kLinkBytesMax = 65536;
  // How long the chip rests (silent, nothing written) before the page lets
  // the audio device go.
  const kSuspendAfterRestMs = 4000;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const messageLine = document.getElementById('message');

  const params = new URLSearchParams(location.search);
  let emulator = params.get('opl') || 'nuked';
  let startWarning = '';
  if (!kEmulators.includes(emulator)) {
    startWarning = 'Unknown OPL emulator "' + emulator + '" in ?opl= (nuked, mame or woody); using nuked.';
    emulator = 'nuked';
  }

  // ------------------------------------------------------------ messages

  function say(text, isError) {
    messageLine.textContent = text;
    messageLine.className = isError ? 'error' : '';
  }

  // ----------------------------------------------------------- the screen

  // The largest whole number of device pixels per PC pixel that fits the
  // window below the header and above the message line.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const top = canvas.parentElement.getBoundingClientRect().top + window.scrollY;
    const spaceWidth = document.documentElement.clientWidth;
    const spaceHeight = window.innerHeight - top - messageLine.offsetHeight - 12;
    const scale = Math.max(1, Math.floor(Math.min(spaceWidth * ratio / kWidth, spaceHeight * ratio / kHeight)));
    canvas.style.width = (kWidth * scale / ratio) + 'px';
    canvas.style.height = (kHeight * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  // ------------------------------------------------------ the program run

  let program = null;     // the module instance while the editor runs
  let running = false;
  let firstFrameAt = 0, startClickAt = 0, framesShown = 0;
  const events = [];
  let waiter = null;      // the program's wake-up while it waits
  let waiterTimer = 0;
  let inputWaits = 0;     // waits for input that found no input (tests)
  const immediate = new MessageChannel();
  let immediateCall = null;
  immediate.port1.onmessage = function () {
    const call = immediateCall;
    immediateCall = null;
    if (call) call();
  };

  function wakeProgram() {
    if (!waiter) return;
    const wake = waiter;
    waiter = null;
    clearTimeout(waiterTimer);
    // The program goes on in a task of its own, after the event's handler.
    immediateCall = wake;
    immediate.port2.postMessage(0);
  }

  function queueEvent(e) {
    if (!running) return;
    events.push(e);
    wakeProgram();
  }

  // The drive as this page last saw it in IndexedDB: path -> time of change.
  let driveSeen = {};
  function noteDriveSeen(fs) {
    const idbfs = fs.filesystems.IDBFS;
    idbfs.getLocalSet(fs.lookupPath(kDrive).node.mount, function (error, local) {
      driveSeen = {};
      if (error) return;
      for (const path in local.entries) driveSeen[path] = local.entries[path].timestamp.getTime();
    });
  }

  // Every tab of the page shares the storage, and each has the drive in
  // memory as it was at its start. A copy into IndexedDB therefore writes
  // only the files changed here since this page last saw the storage and
  // removes only those it saw there and removed here: what another tab saved
  // meanwhile stays. (IDBFS's own copy would make the storage this tab's
  // drive.) The program's fsync of a file copies the drive the same way.
  function copyDrive(idbfs, mount, callback) {
    idbfs.getLocalSet(mount, function (error, local) {
      if (error) return callback(error);
      idbfs.getRemoteSet(mount, function (error, remote) {
        if (error) return callback(error);
        const write = { type: 'local', entries: {} };
        const stored = { type: 'remote', db: remote.db, entries: {} };
        for (const path in local.entries) {
          if (driveSeen[path] === local.entries[path].timestamp.getTime()) continue;
          write.entries[path] = local.entries[path];
          if (remote.entries[path]) stored.entries[path] = remote.entries[path];
        }
        const removed = [];
        for (const path in remote.entries) {
          if (local.entries[path] || driveSeen[path] !== remote.entries[path].timestamp.getTime()) continue;
          stored.entries[path] = remote.entries[path];
          removed.push(path);
        }
        idbfs.reconcile(write, stored, function (error) {
          if (!error) {
            for (const path in write.entries) driveSeen[path] = write.entries[path].timestamp.getTime();
            for (const path of removed) delete driveSeen[path];
          }
          callback(error);
        });
      });
    });
  }

  // The drive: every copy into IndexedDB waits for the one before.
  let driveSync = Promise.resolve();
  function keepDrive(fs) {
    const done = driveSync.then(function () {
      return new Promise(function (resolve) {
        fs.syncfs(false, function (error) { resolve(!error); });
      });
    });
    driveSync = done.then(function () {}, function () {});
    return done;
  }

  // What the program calls (web_host.js).
  const host = {
    takeEvent: function () { return events.shift() || null; },
    waitForEvent: function (timeoutMs, forInput, wake) {
      if (forInput && events.length === 0) inputWaits++;
      waiter = wake;
      if (events.length > 0) {
        wakeProgram();
        return;
      }
      waiterTimer = setTimeout(wakeProgram, timeoutMs);
    },
    present: function (heap, address, top, bottom) {
      const pixels = new Uint8ClampedArray(heap.buffer, address, kWidth * kHeight * 4);
      context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0, 0, top, kWidth, bottom - top + 1);
      framesShown++;
      if (!firstFrameAt) firstFrameAt = performance.now();
    },
    chipWrites: function (pairs) { chip.write(pairs); },
    chipGains: function (left, right) { chip.gains(left, right); },
    keepDrive: function (done) { keepDrive(program.FS).then(done); },
    consoleLine: function (text) { say(text, true); },
    bankName: function (name) { document.title = name ? 'sfxed - ' + name : 'sfxed'; },
    ended: function (status) {
      running = false;
      program = null;
      events.length = 0;
      // The next start is a fresh instance, with the drive as it is now.
      loaded = loadProgram();
      showOverlay('The editor has ended' + (status ? ' (status ' + status + ')' : '') + '.\nClick to start again.');
    },
  };

  // A fresh instance of the program with the drive read from the browser's
  // storage: each start of the editor is a new run, as on the PC.
  function loadProgram() {
    return createSfxed({
      sfxPage: host,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      preRun: [function (module) {
        module.FS.mkdir(kDrive);
        const idbfs = module.FS.filesystems.IDBFS;
        const fromStorage = idbfs.syncfs;
        idbfs.syncfs = function (mount, populate, callback) {
          if (populate) fromStorage(mount, populate, callback);
          else copyDrive(idbfs, mount, callback);
        };
        module.FS.mount(idbfs, {}, kDrive);
        module.addRunDependency('drive');
        module.FS.syncfs(true, function (error) {
          if (error) say('The browser\'s storage cannot be read: the drive starts empty.', true);
          noteDriveSeen(module.FS);
          module.removeRunDependency('drive');
        });
      }],
    });
  }

  // ------------------------------------------------------------- the chip

  // The emulated OPL2 runs in an audio worklet (chip-worklet.js) from
  // sfxchip.wasm. Writes made before it is up wait here, in order.
  const chip = {
    context: null,
    node: null,
    pending: [],
    bytes: fetch('sfxchip.wasm').then(function (r) {
      if (!r.ok) throw new Error('sfxchip.wasm: ' + r.status);
      return r.arrayBuffer();
    }),
    write: function (pairs) {
      if (!this.node) {
        this.pending.push({ writes: pairs });
        return;
      }
      const posted = Math.round(this.context.currentTime * this.context.sampleRate);
      this.node.port.postMessage({ writes: pairs, posted: posted }, [pairs.buffer]);
      this.wake();
    },
    // The audio device is let go once the chip has rested for a while, so
    // that an idle page costs next to nothing; the next write takes it
    // again (which delays that one note by the device's start).
    suspendTimer: 0,
    resumedMs: -1,
    rested: function () {
      clearTimeout(this.suspendTimer);
      const self = this;
      this.suspendTimer = setTimeout(function () {
        if (self.context.state === 'running') self.context.suspend();
      }, kSuspendAfterRestMs);
    },
    wake: function () {
      clearTimeout(this.suspendTimer);
      if (this.context.state !== 'suspended') return;
      const asked = performance.now();
      const self = this;
      this.context.resume().then(function () { self.resumedMs = performance.now() - asked; });
    },
    gains: function (left, right) {
      if (this.node) this.node.port.postMessage({ gains: [left, right] });
      else this.pending.push({ gains: [left, right] });
    },
    // Called from the start click: browsers start audio only after one.
    start: async function () {
      if (this.context) {
        this.node.port.postMessage({ reset: true });
        await this.context.resume();
        return;
      }
      try {
        this.context = new AudioContext({ sampleRate: 49716, latencyHint: 'interactive' });
      } catch (e) {
        // A browser that does not take the chip's own rate resamples.
        this.context = new AudioContext({ latencyHint: 'interactive' });
      }
      const resumed = this.context.resume();
      await this.context.audioWorklet.addModule('chip-worklet.js');
      const bytes = await this.bytes;
      this.node = new AudioWorkletNode(this.context, 'sfxed-chip', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { chipBytes: bytes, emulator: kEmulators.indexOf(emulator) },
      });
      const self = this;
      this.node.port.onmessage = function (e) { self.answer(e.data); };
      this.node.connect(this.context.destination);
      for (const message of this.pending) this.node.port.postMessage(message);
      this.pending = [];
      await resumed;
    },
    questions: [],
    ask: function (question) {
      const self = this;
      return new Promise(function (resolve) {
        self.questions.push(resolve);
        self.node.port.postMessage(question);
      });
    },
    answer: function (data) {
      if (data.resting) {
        this.rested();
        return;
      }
      const resolve = this.questions.shift();
      if (resolve) resolve(data);
    },
  };

  // -------------------------------------------------------------- input

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * kWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * kHeight / r.height);
    return { x: Math.min(Math.max(x, 0), kWidth - 1), y: Math.min(Math.max(y, 0), kHeight - 1) };
  }

  function pointerEvent(e) {
    if (!running) return;
    const p = screenPoint(e);
    // The PC's mask: 1 left, 2 right, 4 middle, as the browser's buttons.
    queueEvent({ kind: 1, x: p.x, y: p.y, buttons: e.buttons & 7 });
  }
  canvas.addEventListener('pointerdown', function (e) {
    canvas.setPointerCapture(e.pointerId);
    canvas.focus();
    pointerEvent(e);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', pointerEvent);
  canvas.addEventListener('pointerup', pointerEvent);
  canvas.addEventListener('pointercancel', function () { queueEvent({ kind: 3 }); });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  window.addEventListener('blur', function () { queueEvent({ kind: 3 }); });

  // Keys the browser keeps for itself: reload, full screen, its tools.
  function browserKey(e) {
    return e.metaKey || e.code === 'F5' || e.code === 'F11' || e.code === 'F12';
  }
  window.addEventListener('keydown', function (e) {
    if (!running || browserKey(e)) return;
    const t = e.target;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA')) return;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    queueEvent({
      kind: 2, code: e.code, key: e.key,
      modifiers: (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey || altGraph ? 4 : 0),
    });
    e.preventDefault();
  });

  // ---------------------------------------------------------- the drive

  // Bank files as the editor reads them: lines end in CR LF, LF or CR, and
  // a last line without an end counts.
  function countLines(bytes) {
    let lines = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 13) {
        lines++;
        if (bytes[i + 1] === 10) i++;
      } else if (bytes[i] === 10) {
        lines++;
      }
    }
    const last = bytes[bytes.length - 1];
    if (bytes.length > 0 && last !== 10 && last !== 13) lines++;
    return lines;
  }

  // Why the bytes are not a bank, or '' when they are one.
  function bankProblem(bytes) {
    const lines = countLines(bytes);
    if (lines < kBankLines) return 'it has ' + lines + ' of the ' + kBankLines + ' lines of a bank';
    return '';
  }

  // A file name the drive can take: no folder, nothing hidden, at most 255
  // bytes in UTF-8 (the program reads no longer name in a folder).
  function nameProblem(name) {
    if (!name || new TextEncoder().encode(name).length > 255) return 'the name is empty or too long';
    if (/[\/\\\x00-\x1f]/.test(name) || name.startsWith('.')) return 'the name is not one a drive can hold';
    return '';
  }

  // A name as the drive compares it: blind to the case of a to z only, as
  // DOS is ("straße" and "STRASSE" are two files there).
  function dosUpper(name) {
    return name.replace(/[a-z]/g, function (c) { return c.toUpperCase(); });
  }

  // The name already in the drive that stands for this one, or null.
  function sameNameInDrive(fs, name) {
    const wanted = dosUpper(name);
    for (const entry of fs.readdir(kDrive))
      if (dosUpper(entry) === wanted) return entry;
    return null;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // Puts a bank into the drive under its name and keeps it. An existing
  // file of that name is replaced only when the user agrees. Resolves to
  // the name used, or null when nothing changed.
  async function putIntoDrive(fs, name, bytes) {
    const existing = sameNameInDrive(fs, name);
    if (existing) {
      if (sameBytes(fs.readFile(kDrive + '/' + existing), bytes)) return existing;
      if (!window.confirm(existing + ' is already in the drive and differs. Replace it?')) return null;
      name = existing;
    }
    fs.writeFile(kDrive + '/' + name, bytes);
    if (!(await keepDrive(fs))) throw new Error('the browser\'s storage did not take it');
    return name;
  }

  // ---------------------------------------------------------- upload

  // Each file is taken or refused on its own; the message names them all.
  async function upload(files) {
    const fs = await driveFs();
    const done = [], kept = [], refused = [];
    for (const file of files) {
      let problem = nameProblem(file.name), bytes = null;
      // A dropped folder comes as a file that cannot be read.
      if (!problem) {
        try {
          bytes = new Uint8Array(await file.arrayBuffer());
        } catch (e) {
          problem = 'it cannot be read (a folder is not a bank)';
        }
      }
      if (!problem) problem = bankProblem(bytes);
      if (!problem) {
        try {
          const name = await putIntoDrive(fs, file.name, bytes);
          if (name) done.push(name);
          else kept.push(sameNameInDrive(fs, file.name));
        } catch (e) {
          problem = e.message;
        }
      }
      if (problem) refused.push(file.name + ' is not put into the drive: ' + problem + '.');
    }
    const parts = [];
    if (done.length) parts.push(done.join(', ') + (done.length > 1 ? ' are' : ' is') + ' in the drive: Open lists ' +
      (done.length > 1 ? 'them.' : 'it.'));
    if (kept.length) parts.push(kept.join(', ') + (kept.length > 1 ? ' stay' : ' stays') + ' as before.');
    if (parts.length || refused.length) say(parts.concat(refused).join(' '), refused.length > 0);
  }

  const fileInput = document.getElementById('upload-file');
  document.getElementById('upload').addEventListener('click', function () { fileInput.click(); });
  fileInput.addEventListener('change', function () {
    const files = Array.from(fileInput.files);
    fileInput.value = '';
    upload(files);
    canvas.focus();
  });
  document.addEventListener('dragover', function (e) {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer && e.dataTransfer.files.length) upload(Array.from(e.dataTransfer.files));
  });

  // ----------------------------------------------- download and share

  // The bank in the editor, as its file holds it, with its name.
  function currentBank() {
    if (!program) return null;
    const text = program.UTF8ToString(program._sfxBankText());
    const name = program.UTF8ToString(program._sfxBankName()) || 'UNTITLED.SFX';
    return { name: name, bytes: new TextEncoder().encode(text) };
  }

  document.getElementById('download').addEventListener('click', function () {
    canvas.focus();
    const bank = currentBank();
    if (!bank) {
      say('Start the editor first: Download saves the bank that is in it.', true);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bank.bytes], { type: 'application/octet-stream' }));
    link.download = bank.name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    say(bank.name + ' is downloaded as it is in the editor now.');
  });

  async function streamBytes(bytes, transform) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The first `limit` bytes (or all, when fewer) that the stream of
  // DecompressionStream gives: a link's few kilobytes may inflate to
  // gigabytes, which are not taken in.
  async function inflatedUpTo(packed, limit) {
    const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const bytes = new Uint8Array(limit);
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return bytes.slice(0, size);
      const taken = Math.min(value.length, limit - size);
      bytes.set(value.subarray(0, taken), size);
      size += taken;
      if (size === limit) {
        reader.cancel().catch(function () {});
        return bytes;
      }
    }
  }

  function base64url(bytes) {
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters a link of sfxed does not');
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(plain, function (c) { return c.charCodeAt(0); });
  }

  async function shareLink(bank) {
    const packed = await streamBytes(bank.bytes, new CompressionStream('deflate-raw'));
    return location.origin + location.pathname + location.search + kSharePrefix +
      encodeURIComponent(bank.name) + ':' + base64url(packed);
  }

  // The bank a share link carries: { name, bytes }; throws with the reason
  // when the link is damaged.
  async function bankOfLink(hash) {
    const body = hash.slice(kSharePrefix.length);
    const colon = body.indexOf(':');
    if (colon < 0) throw new Error('it has no bank in it');
    const name = decodeURIComponent(body.slice(0, colon));
    // A bank's DOS name: 8.3, of the characters DOS allows in one.
    if (!/^[A-Z0-9_~!#$%&'()@^`{}-]{1,8}\.SFX$/i.test(name)) throw new Error('"' + name + '" is not the name of a bank');
    let bytes;
    try {
      bytes = await inflatedUpTo(fromBase64url(body.slice(colon + 1)), kLinkBytesMax + 1);
    } catch (e) {
      throw new Error('its data is cut or changed');
    }
    if (bytes.length > kLinkBytesMax) throw new Error('its data is larger than a bank');
    const problem = bankProblem(bytes);
    if (problem) throw new Error(problem);
    return { name: name.toUpperCase(), bytes: bytes };
  }

  document.getElementById('share').addEventListener('click', async function () {
    canvas.focus();
    const bank = currentBank();
    if (!bank) {
      say('Start the editor first: Share makes a link of the bank that is in it.', true);
      return;
    }
    const link = await shareLink(bank);
    window.sfxedLastShareLink = link;
    try {
      await navigator.clipboard.writeText(link);
      say('A link to ' + bank.name + ' is on the clipboard (' + link.length + ' characters).');
    } catch (e) {
      window.prompt('The link to ' + bank.name + ':', link);
    }
  });

  // --------------------------------------------------------- starting

  let loaded = null;  // a program instance loaded and not yet started
  function driveFs() {
    if (program) return Promise.resolve(program.FS);
    if (!loaded) loaded = loadProgram();
    return loaded.then(function (m) { return m.FS; });
  }

  let tail = [];  // the command tail the next start gets

  function showOverlay(text) {
    overlayText.textContent = text;
    overlay.classList.remove('hidden');
  }

  async function start(e) {
    if (running || !loaded) return;
    overlay.classList.add('hidden');
    startClickAt = performance.now();
    firstFrameAt = 0;
    const m = await loaded;
    loaded = null;
    program = m;
    running = true;
    const at = screenPoint(e);
    canvas.focus();
    const starting = chip.start().catch(function (error) {
      say('No sound: ' + error.message, true);
    });
    m.callMain(tail.concat([String(at.x), String(at.y)]));
    tail = [];
    await starting;
  }
  overlay.addEventListener('click', start);

  async function openPage() {
    loaded = loadProgram();
    const fs = (await loaded).FS;
    let text = 'Click to start';
    if (location.hash.startsWith(kSharePrefix)) {
      try {
        const bank = await bankOfLink(location.hash);
        const name = await putIntoDrive(fs, bank.name, bank.bytes);
        if (name) {
          tail = [name];
          text = 'Click to start on ' + name;
          say(name + ' from the link is in the drive.');
        } else {
          say('The bank of the link was not put into the drive.');
        }
      } catch (error) {
        sayLinkDamaged(error);
      }
      // A reload does not bring the link in again.
      history.replaceState(null, '', location.pathname + location.search);
    }
    // After what the link brought, not instead of it.
    if (startWarning) say((messageLine.textContent ? messageLine.textContent + ' ' : '') + startWarning, true);
    showOverlay(text);
  }
  function sayLinkDamaged(error) {
    say('This share link is damaged (' + error.message + '): nothing was changed.', true);
  }

  // A share link put into the address of the open page: the page opens
  // anew with it (after asking, while the editor runs; a damaged link does
  // not end the editor).
  window.addEventListener('hashchange', async function () {
    if (!location.hash.startsWith(kSharePrefix)) return;
    if (running) {
      try {
        await bankOfLink(location.hash);
      } catch (error) {
        sayLinkDamaged(error);
        history.replaceState(null, '', location.pathname + location.search);
        return;
      }
      if (!window.confirm('Open the shared bank? The editor starts again; what is not saved is lost.')) return;
    }
    location.reload();
  });

  openPage().catch(function (error) {
    showOverlay('sfxed cannot start here:\n' + error.message);
  });

  // ------------------------------------------------------ tests, benchmarks

  // What the tests and benchmarks of bench/ and tests/web read.
  window.sfxedPage = {
    state: function () {
      return {
        running: running, loaded: !!loaded, inputWaits: inputWaits, queued: events.length,
        framesShown: framesShown, audio: chip.context ? chip.context.state : 'none', resumeMs: chip.resumedMs,
        firstFrameMs: firstFrameAt ? firstFrameAt - startClickAt : -1,
        overlay: overlay.classList.contains('hidden') ? '' : overlayText.textContent,
        message: messageLine.textContent, emulator: emulator, title: document.title,
      };
    },
    // The screen as the canvas shows it, RGBA.
    canvasPixels: function () { return Array.from(context.getImageData(0, 0, kWidth, kHeight).data); },
    driveFiles: async function () {
      const fs = await driveFs();
      const files = {};
      for (const name of fs.readdir(kDrive))
        if (name !== '.' && name !== '..') files[name] = Array.from(fs.readFile(kDrive + '/' + name));
      return files;
    },
    // The last second the worklet played, the left side: { rate, samples }.
    lastSecond: function () { return chip.ask({ lastSecond: true }); },
    latency: function () {
      return chip.ask({ latency: true }).then(function (frames) {
        return {
          rate: chip.context.sampleRate, applyFrames: frames,
          baseLatencyFrames: Math.round((chip.context.baseLatency || 0) * chip.context.sampleRate),
          outputLatencyFrames: Math.round((chip.context.outputLatency || 0) * chip.context.sampleRate),
        };
      });
    },
    shareLink: function () { const b = currentBank(); return b ? shareLink(b) : Promise.resolve(''); },
    upload: function (name, bytes) { return upload([new File([new Uint8Array(bytes)], name)]); },
  };
})();
