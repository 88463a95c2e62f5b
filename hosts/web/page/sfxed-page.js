// The page around the editor: the canvas, the input events (mouse, touch,
// keys), the chip in an audio worklet, the drive in the browser's storage
// (IndexedDB) with its list, upload, download and share links, the undo of
// changes of the bank, and the sound tools. The program itself is
// sfxed.js/sfxed.wasm; it calls the page through hosts/web/web_host.js. The
// rules of banks, DOS names and every sound tool are the C++ code's, asked
// through the tools' worker (sfxtools-worker.js, tools/sfxtool/web/page_tools.cpp).
'use strict';

(function () {
  const kWidth = 640, kHeight = 480;
  const kDrive = '/drive';
  const kEmulators = ['nuked', 'mame', 'woody'];
  const kEffects = 26, kFields = 23;
  // The parts of a share link: #bank=NAME.SFX:DATA, DATA the file's bytes
  // deflated (raw) and in base64url; #effect=NAME.SFX:N:LINE, LINE the
  // effect's line of the bank file in base64url.
  const kSharePrefix = '#bank=';
  const kEffectPrefix = '#effect=';
  // A bank's file is a few kilobytes (26 lines of at most about a hundred
  // characters); a link's data never inflates to more than this, and of an
  // upload no more than this (and one byte, to tell a larger one) is read.
  const kLinkBytesMax = 65536;
  // How long the chip rests (silent, nothing written) before the page lets
  // the audio device go.
  const kSuspendAfterRestMs = 4000;
  // How many states of the bank Undo keeps.
  const kUndoSteps = 200;
  // A touch held this long is the right button.
  const kLongPressMs = 500;
  // A touch that moves this far (CSS pixels) before that is a drag.
  const kTouchSlop = 8;
  // The Save As item of the menu bar (its columns, and the rows of the bar).
  const kSaveAsItem = { left: 100, right: 160, top: 0, bottom: 12 };
  // More files than this at once are summed up, each named in a list that
  // folds.
  const kFilesNamedInLine = 4;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const overlayChoices = document.getElementById('overlay-choices');
  const messageLine = document.getElementById('message');
  const messageDetails = document.getElementById('message-details');
  const messageList = document.getElementById('message-list');
  const typeIn = document.getElementById('type-in');
  const $ = function (id) { return document.getElementById(id); };

  const params = new URLSearchParams(location.search);
  // The name in any case, as SFXED_OPL takes it.
  let emulator = (params.get('opl') || 'nuked').toLowerCase();
  let startWarning = '';
  if (!kEmulators.includes(emulator)) {
    startWarning = 'Unknown OPL emulator "' + params.get('opl') + '" in ?opl= (nuked, mame or woody); using nuked.';
    emulator = 'nuked';
  }

  // ------------------------------------------------------------ messages

  // One line; lines (when given) are every file's, in a list that folds.
  function say(text, isError, lines) {
    messageLine.textContent = text;
    messageLine.className = isError ? 'error' : '';
    messageList.textContent = '';
    messageDetails.hidden = !lines || lines.length === 0;
    messageDetails.open = false;
    for (const line of lines || []) {
      const item = document.createElement('li');
      item.textContent = line;
      messageList.appendChild(item);
    }
  }

  // ----------------------------------------------------------- the screen

  // The screen at the largest whole number of device pixels per PC pixel
  // that fits the window below the header and above the message line; where
  // that leaves it narrower than the page or than 640 CSS pixels (a phone),
  // at the scale that fills the width; where not even one device pixel fits
  // (a low window), at the scale that fits, smoothed.
  let fractionalScale = false;
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const top = canvas.parentElement.getBoundingClientRect().top + window.scrollY;
    const spaceWidth = Math.max(1, document.documentElement.clientWidth - 8);
    const spaceHeight = Math.max(1, window.innerHeight - top - $('messages').offsetHeight - 8);
    const fits = Math.min(spaceWidth * ratio / kWidth, spaceHeight * ratio / kHeight);
    let scale = Math.floor(fits);
    fractionalScale = scale < 1 || kWidth * scale / ratio < Math.min(kWidth, spaceWidth) - 1;
    if (fractionalScale) scale = fits;
    canvas.classList.toggle('smooth', scale < 1);
    canvas.style.width = (kWidth * scale / ratio) + 'px';
    canvas.style.height = (kHeight * scale / ratio) + 'px';
    $('turn-hint').hidden = !(fractionalScale && window.innerHeight > window.innerWidth && scale >= 1);
  }
  window.addEventListener('resize', fitCanvas);

  // ------------------------------------------------------ the program run

  let program = null;     // the module instance while the editor runs
  let running = false;
  let firstFrameAt = 0, startClickAt = 0, framesShown = 0;
  const events = [];
  let waiter = null;      // the program's wake-up while it waits
  let waiterTimer = 0;
  let inputWaits = 0;     // waits for input that found no input (tests)
  let chipBatches = 0;    // batches of register writes handed to the chip (tests)
  let waitingForInput = false;  // the program waits for input now (tests)
  const immediate = new MessageChannel();
  let immediateCall = null;
  immediate.port1.onmessage = function () {
    const call = immediateCall;
    immediateCall = null;
    if (call) call();
  };

  function wakeProgram() {
    if (!waiter) return;
    waitingForInput = false;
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

  // -------------------------------------------------- the bank in the editor

  // The editor's bank as its records: 26 x 23 int16 fields (a view of the
  // program's memory, valid until the program next runs).
  function liveRecords() {
    return new Int16Array(program.HEAP16.buffer, program._sfxEffectTable(), kEffects * kFields);
  }
  function sameRecords(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // Undo: the bank after each change, steps[at] the one in the editor;
  // clean is the bank as its file holds it (or the start values), which a
  // save brings up to date. A bank handed to the editor waits in offer until
  // its main screen takes it (index: which of steps it is, for Undo
  // and Redo).
  let steps = [], at = 0, clean = null, offer = null, recleanAtNextLook = false;
  // The bank the editor held when it ended: { name, records, text, effect,
  // dirty }.
  let lastBank = null;
  let lookedAtEffect = -1;

  function startHistory(records) {
    steps = [records.slice()];
    at = 0;
    clean = records.slice();
  }

  // Looks at the bank whenever the editor waits for input: a change is a
  // step of Undo.
  function lookAtBank() {
    if (!program) return;
    const records = liveRecords();
    let changed = false;
    if (steps.length === 0) {
      startHistory(records);
      changed = true;
    } else if (!sameRecords(records, steps[at])) {
      steps.length = at + 1;
      steps.push(records.slice());
      if (steps.length > kUndoSteps) steps.shift();
      at = steps.length - 1;
      changed = true;
    }
    if (recleanAtNextLook) {
      clean = records.slice();
      recleanAtNextLook = false;
    }
    const effect = program._sfxCurrentEffect();
    if (changed || effect !== lookedAtEffect) {
      lookedAtEffect = effect;
      bankChanged();
    }
  }

  // Whether leaving now would lose an edit.
  function bankUnsaved() {
    if (program && running) return clean !== null && !sameRecords(liveRecords(), clean);
    return !!(lastBank && lastBank.dirty);
  }

  // Hands the editor a bank: it takes it at its main screen's next poll.
  function offerBank(records, index) {
    offer = { records: records, index: index === undefined ? null : index };
    wakeProgram();
    updateControls();
  }
  // The bank the editor will hold once it has taken what waits for it.
  function pendingRecords() {
    return (offer ? offer.records : liveRecords()).slice();
  }

  // (The program is held at a wait whenever the page's code runs, so the
  // bank can be looked at any time.)
  function undo() {
    if (!running) return say('Undo works while the editor runs.', true);
    lookAtBank();
    const from = offer && offer.index !== null ? offer.index : at;
    if (from > 0) offerBank(steps[from - 1], from - 1);
  }
  function redo() {
    if (!running) return say('Redo works while the editor runs.', true);
    lookAtBank();
    const from = offer && offer.index !== null ? offer.index : at;
    if (from + 1 < steps.length) offerBank(steps[from + 1], from + 1);
  }

  // The bank to download, share or use: the editor's, or the last it held.
  function currentBank() {
    if (program && running) {
      const name = program.UTF8ToString(program._sfxBankName());
      return {
        name: name || 'UNTITLED.SFX', hasName: !!name, records: liveRecords().slice(),
        text: program.UTF8ToString(program._sfxBankText()), effect: program._sfxCurrentEffect(),
      };
    }
    return lastBank;
  }

  // What the program calls (web_host.js).
  const host = {
    takeEvent: function () { return events.shift() || null; },
    waitForEvent: function (timeoutMs, forInput, wake) {
      if (forInput) lookAtBank();
      if (forInput && events.length === 0) inputWaits++;
      waitingForInput = !!forInput;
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
    chipWrites: function (pairs) {
      chipBatches++;
      chip.write(pairs);
    },
    chipGains: function (left, right) { chip.gains(left, right); },
    keepDrive: function (done) {
      // A save: the bank in the editor is what its file holds now.
      clean = liveRecords().slice();
      keepDrive(program.FS).then(function (ok) {
        done(ok);
        showDrive();
        updateControls();
      });
    },
    consoleLine: function (text) { say(text, true); },
    bankName: function (name) {
      document.title = name ? 'sfxed - ' + name : 'sfxed';
      // A bank opened: what its file holds is the bank that is saved (the
      // one of the start-up is the first step of Undo already).
      if (steps.length > 0) recleanAtNextLook = true;
    },
    takeOfferedBank: function () {
      if (!offer) return null;
      if (steps.length === 0) startHistory(liveRecords());
      const taken = offer;
      offer = null;
      if (taken.index !== null) at = taken.index;
      updateControls();
      return taken.records;
    },
    ended: function (status) {
      const bank = currentBank();
      lastBank = bank && Object.assign(bank, { dirty: bankUnsaved() });
      running = false;
      program = null;
      events.length = 0;
      offer = null;
      steps = [];
      // The next start is a fresh instance, with the drive as it is now.
      loaded = loadProgram();
      showEndOverlay(status);
      updateControls();
      showDrive();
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

  // ------------------------------------------------------------ the tools

  // The C++ tools in their worker: call(name, args) resolves to the answer.
  const tools = {
    worker: new Worker('sfxtools-worker.js'),
    waiting: new Map(),
    next: 1,
    call: function (name, args) {
      const id = this.next++;
      const self = this;
      return new Promise(function (resolve, reject) {
        self.waiting.set(id, { resolve: resolve, reject: reject });
        self.worker.postMessage({ id: id, call: name, args: args || [] });
      });
    },
  };
  tools.worker.onmessage = function (e) {
    const w = tools.waiting.get(e.data.id);
    tools.waiting.delete(e.data.id);
    if (!w) return;
    if (e.data.error) w.reject(new Error(e.data.error));
    else w.resolve(e.data.result);
  };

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

  function screenPoint(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((clientX - r.left) * kWidth / r.width);
    const y = Math.floor((clientY - r.top) * kHeight / r.height);
    return { x: Math.min(Math.max(x, 0), kWidth - 1), y: Math.min(Math.max(y, 0), kHeight - 1) };
  }

  function pointerAt(p, buttons) { queueEvent({ kind: 1, x: p.x, y: p.y, buttons: buttons }); }

  // A touch is a left click when it is let go soon, the right button when
  // it is held (kLongPressMs), and a drag with the left button when it
  // moves first. Nothing is sent until the touch has shown which it is.
  let touch = null;  // { id, start, at, timer, buttons (0 until decided) }
  function touchDecided(buttons) {
    clearTimeout(touch.timer);
    touch.buttons = buttons;
    pointerAt(touch.at, buttons);
  }

  function mouseEvent(e) {
    if (!running) return;
    // The PC's mask: 1 left, 2 right, 4 middle, as the browser's buttons.
    pointerAt(screenPoint(e.clientX, e.clientY), e.buttons & 7);
  }
  canvas.addEventListener('pointerdown', function (e) {
    canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
    if (e.pointerType !== 'touch') {
      canvas.focus({ preventScroll: true });
      mouseEvent(e);
      return;
    }
    if (!running || touch) return;
    const p = screenPoint(e.clientX, e.clientY);
    touch = { id: e.pointerId, start: { x: e.clientX, y: e.clientY }, at: p, buttons: 0, timer: 0 };
    pointerAt(p, 0);  // the pointer goes where the finger is
    touch.timer = setTimeout(function () { if (touch && !touch.buttons) touchDecided(2); }, kLongPressMs);
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerType !== 'touch') return mouseEvent(e);
    if (!touch || e.pointerId !== touch.id) return;
    touch.at = screenPoint(e.clientX, e.clientY);
    if (!touch.buttons) {
      if (Math.hypot(e.clientX - touch.start.x, e.clientY - touch.start.y) > kTouchSlop) touchDecided(1);
      return;
    }
    pointerAt(touch.at, touch.buttons);
  });
  canvas.addEventListener('pointerup', function (e) {
    if (e.pointerType !== 'touch') return mouseEvent(e);
    if (!touch || e.pointerId !== touch.id) return;
    const tap = !touch.buttons;
    if (tap) touchDecided(1);
    pointerAt(touch.at, 0);
    // A tap on Save As brings up the phone's keyboard for the name, as
    // only a tap may; a tap elsewhere puts it away.
    const a = touch.at, s = kSaveAsItem;
    if (tap && a.x >= s.left && a.x <= s.right && a.y > s.top && a.y < s.bottom) openKeyboard();
    else if (document.activeElement === typeIn) canvas.focus({ preventScroll: true });
    touch = null;
  });
  canvas.addEventListener('pointercancel', function () {
    if (touch) clearTimeout(touch.timer);
    touch = null;
    queueEvent({ kind: 3 });
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  window.addEventListener('blur', function () { queueEvent({ kind: 3 }); });

  function keyEvent(code, key, modifiers) { queueEvent({ kind: 2, code: code, key: key, modifiers: modifiers || 0 }); }

  // Keys the browser keeps for itself: reload, full screen, its tools.
  function browserKey(e) {
    return e.metaKey || e.code === 'F5' || e.code === 'F11' || e.code === 'F12';
  }
  // The editor has the keys while the screen (or nothing) has the focus.
  function editorHasKeys() {
    const f = document.activeElement;
    return running && (f === canvas || f === document.body || f === null || f === typeIn);
  }
  window.addEventListener('keydown', function (e) {
    // F6 (which the editor never read) moves the focus between the screen
    // and the page's controls.
    if (e.code === 'F6' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      if (document.activeElement === canvas || document.activeElement === typeIn) $('upload').focus();
      else if (running) canvas.focus({ preventScroll: true });
      else overlay.focus({ preventScroll: true });
      return;
    }
    if (!editorHasKeys() || browserKey(e) || e.target === typeIn) return;
    // Ctrl+Z and Ctrl+Y (and Ctrl+Shift+Z), keys the editor has no use
    // for, undo and redo.
    const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
    if (e.ctrlKey && !e.altKey && (letter === 'z' || letter === 'y')) {
      e.preventDefault();
      if (letter === 'y' || e.shiftKey) redo();
      else undo();
      return;
    }
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    keyEvent(e.code, e.key, (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey || altGraph ? 4 : 0));
    e.preventDefault();
  });

  // The phone's keyboard types into a hidden field, whose text goes into
  // the editor's key buffer as typed keys; Enter, Backspace and Esc come as
  // those keys. The field keeps one blank, so that Backspace has something
  // to delete.
  function openKeyboard() {
    typeIn.value = ' ';
    typeIn.focus({ preventScroll: true });
  }
  typeIn.addEventListener('keydown', function (e) {
    const named = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape' };
    if (!named[e.key]) return;
    e.preventDefault();
    keyEvent(named[e.key], e.key);
    if (e.key !== 'Backspace') canvas.focus({ preventScroll: true });
  });
  typeIn.addEventListener('input', function (e) {
    if (e.inputType === 'deleteContentBackward') keyEvent('Backspace', 'Backspace');
    else for (const c of (e.data || '')) keyEvent('', c);
    typeIn.value = ' ';
  });
  $('keyboard').hidden = !window.matchMedia('(pointer: coarse)').matches;
  $('keyboard').addEventListener('click', openKeyboard);
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);

  // ---------------------------------------------------------- the drive

  // The drive's files (every name but . and ..).
  function driveNames(fs) {
    return fs.readdir(kDrive).filter(function (n) { return n !== '.' && n !== '..'; }).sort();
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  async function keepOrSay(fs) {
    if (!(await keepDrive(fs))) throw new Error('the browser\'s storage did not take it');
  }

  // Puts a bank into the drive under its name and keeps it; an existing
  // file of that name (as DOS finds names) is replaced only when the user
  // agrees. Resolves to the name used, or null when nothing changed.
  async function putIntoDrive(fs, name, bytes, sameAs) {
    if (sameAs) {
      if (sameBytes(fs.readFile(kDrive + '/' + sameAs), bytes)) return sameAs;
      if (!window.confirm(sameAs + ' is already in the drive and differs. Replace it?')) return null;
      name = sameAs;
    }
    fs.writeFile(kDrive + '/' + name, bytes);
    await keepOrSay(fs);
    return name;
  }

  function downloadBytes(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }

  // The list of the drive's files, with what each may be made of.
  let driveShown = 0;
  async function showDrive() {
    const shown = ++driveShown;
    const fs = await driveFs();
    const names = driveNames(fs);
    const dosNames = await tools.call('toolsDosNames', [names.join('\n')]);
    if (shown !== driveShown) return;
    const body = document.querySelector('#drive-list tbody');
    body.textContent = '';
    names.forEach(function (name, i) {
      const st = fs.stat(kDrive + '/' + name);
      const row = body.insertRow();
      row.dataset.name = name;
      row.insertCell().textContent = name;
      row.insertCell().textContent = dosNames[i] || '(hidden)';
      const size = row.insertCell();
      size.className = 'size';
      size.textContent = st.size + ' bytes';
      row.insertCell().textContent = new Date(st.mtime).toLocaleString();
      const actions = row.insertCell();
      for (const [label, act] of [['Download', downloadFile], ['Rename', renameFile], ['Delete', deleteFile]]) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = label;
        b.dataset.action = label.toLowerCase();
        b.addEventListener('click', function () { act(name).catch(function (e) { say(e.message, true); }); });
        actions.appendChild(b);
      }
    });
    $('drive-list').hidden = names.length === 0;
    $('drive-empty').hidden = names.length > 0;
  }

  async function downloadFile(name) {
    const fs = await driveFs();
    downloadBytes(name, fs.readFile(kDrive + '/' + name));
    say(name + ' is downloaded from the drive.');
  }

  async function deleteFile(name) {
    if (!window.confirm('Delete ' + name + ' from the drive?')) return;
    const fs = await driveFs();
    fs.unlink(kDrive + '/' + name);
    await keepOrSay(fs);
    say(name + ' is deleted from the drive.');
    showDrive();
  }

  // A rename gives the file a DOS name (".SFX" added); a name another file
  // has replaces that file only when the user agrees.
  async function renameFile(name, typed) {
    if (typed === undefined) typed = window.prompt('Rename ' + name + ' to (a DOS name; .SFX is added):', '');
    if (typed === null || typed === '') return;
    const fs = await driveFs();
    const r = await tools.call('toolsRename', [name, typed, driveNames(fs).join('\n')]);
    if (r.refused) return say(name + ' is not renamed: ' + r.refused + '.', true);
    if (r.clash && !window.confirm(r.clash + ' is already in the drive. Replace it with ' + name + '?')) return;
    if (r.clash) fs.unlink(kDrive + '/' + r.clash);
    fs.rename(kDrive + '/' + name, kDrive + '/' + r.name);
    await keepOrSay(fs);
    say(name + ' is now ' + r.name + '.');
    showDrive();
  }

  // ---------------------------------------------------------- upload

  // Each file is taken or refused on its own, by the bank library's rules;
  // the message names them all (a few in a line; many summed up, with a
  // list that folds).
  async function upload(files) {
    const fs = await driveFs();
    const done = [], kept = [], refused = [], notes = [];
    for (const file of files) {
      let problem = '', bytes = null;
      // A dropped folder comes as a file that cannot be read.
      try {
        const part = file.size > kLinkBytesMax + 1 ? file.slice(0, kLinkBytesMax + 1) : file;
        bytes = new Uint8Array(await part.arrayBuffer());
      } catch (e) {
        problem = 'it cannot be read (a folder is not a bank)';
      }
      let check = null;
      if (!problem) {
        check = await tools.call('toolsCheckUpload', [file.name, bytes, bytes.length, file.size, driveNames(fs).join('\n')]);
        problem = check.refused;
      }
      if (!problem) {
        try {
          const name = await putIntoDrive(fs, file.name, bytes, check.sameAs);
          const shown = name + (check.alias ? ' (as ' + check.dosName + ')' : '');
          if (name) done.push(shown);
          else kept.push(check.sameAs);
          if (name && check.notes.length) notes.push(name + ' loads with findings: ' + check.notes.join('; ') + '.');
        } catch (e) {
          problem = e.message;
        }
      }
      if (problem) refused.push(file.name + ' is not put into the drive: ' + problem + '.');
    }
    const lines = [];
    if (done.length) lines.push(done.join(', ') + (done.length > 1 ? ' are' : ' is') + ' in the drive: Open lists ' +
      (done.length > 1 ? 'them.' : 'it.'));
    if (kept.length) lines.push(kept.join(', ') + (kept.length > 1 ? ' stay' : ' stays') + ' as before.');
    const all = lines.concat(notes, refused);
    if (files.length > kFilesNamedInLine) {
      const each = done.map(function (n) { return n + ' is in the drive.'; })
        .concat(kept.map(function (n) { return n + ' stays as before.'; }), notes, refused);
      say(files.length + ' files: ' + done.length + ' put into the drive, ' + kept.length + ' as before, ' +
        refused.length + ' refused' + (notes.length ? ', ' + notes.length + ' with findings' : '') +
        ' (each below).', refused.length > 0, each);
    } else if (all.length) {
      say(all.join(' '), refused.length > 0);
    }
    showDrive();
  }

  const fileInput = document.getElementById('upload-file');
  document.getElementById('upload').addEventListener('click', function () { fileInput.click(); });
  fileInput.addEventListener('change', function () {
    const files = Array.from(fileInput.files);
    fileInput.value = '';
    upload(files);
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

  document.getElementById('download').addEventListener('click', function () {
    const bank = currentBank();
    if (!bank) {
      say('Start the editor first: Download saves the bank that is in it.', true);
      return;
    }
    downloadBytes(bank.name, new TextEncoder().encode(bank.text));
    say(bank.name + ' is downloaded as it is in the editor ' + (running ? 'now.' : 'at its end.'));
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
    const packed = await streamBytes(new TextEncoder().encode(bank.text), new CompressionStream('deflate-raw'));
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
    const dosName = (await tools.call('toolsBankName', [name])).name;
    if (!dosName) throw new Error('"' + name + '" is not the name of a bank');
    let bytes;
    try {
      bytes = await inflatedUpTo(fromBase64url(body.slice(colon + 1)), kLinkBytesMax + 1);
    } catch (e) {
      throw new Error('its data is cut or changed');
    }
    if (bytes.length > kLinkBytesMax) throw new Error('its data is larger than a bank');
    const check = await tools.call('toolsCheckBank', [bytes, bytes.length, bytes.length]);
    if (check.refused) throw new Error(check.refused);
    return { name: dosName, bytes: bytes };
  }

  async function copyLink(link, what) {
    window.sfxedLastShareLink = link;
    try {
      await navigator.clipboard.writeText(link);
      say('A link to ' + what + ' is on the clipboard (' + link.length + ' characters).');
    } catch (e) {
      window.prompt('The link to ' + what + ':', link);
    }
  }

  document.getElementById('share').addEventListener('click', async function () {
    const bank = currentBank();
    if (!bank) {
      say('Start the editor first: Share makes a link of the bank that is in it.', true);
      return;
    }
    copyLink(await shareLink(bank), bank.name);
  });

  // One effect's link: its line of the bank file, and where it came from.
  async function effectLink(bank) {
    const line = await tools.call('toolsEffectLine', [bank.records, bank.effect]);
    return location.origin + location.pathname + location.search + kEffectPrefix +
      encodeURIComponent(bank.name) + ':' + bank.effect + ':' + base64url(new TextEncoder().encode(line));
  }

  // The effect a link carries: { effect (23 fields), from, slot }.
  async function effectOfLink(hash) {
    const parts = hash.slice(kEffectPrefix.length).split(':');
    if (parts.length !== 3 || !/^([0-9]|1[0-9]|2[0-5])$/.test(parts[1])) throw new Error('it has no effect in it');
    let line;
    try {
      line = new TextDecoder('latin1').decode(fromBase64url(parts[2]));
    } catch (e) {
      throw new Error('its effect is cut or changed');
    }
    const r = await tools.call('toolsEffectOfLine', [line]);
    if (r.error) throw new Error(r.error);
    return { effect: r.effect, from: 'effect ' + parts[1] + ' of ' + nameOfLink(parts[0]), slot: +parts[1] };
  }

  let incoming = null;
  function showIncoming(e) {
    incoming = e;
    $('incoming').hidden = !e;
    if (!e) return;
    $('incoming-text').textContent = 'The link carries ' + e.from + '. Put it into a slot of the bank in the editor' +
      (running ? '' : ' once it runs') + '; a slot that holds an effect is replaced only when you agree.';
    $('incoming-slot').value = String(e.slot);
  }
  async function putIncoming() {
    if (!incoming) return;
    if (!running) return say('Start the editor first: the effect goes into the bank in it.', true);
    const n = +$('incoming-slot').value;
    const records = pendingRecords();
    const empty = await tools.call('toolsSlotIsEmpty', [records, n]);
    if (!empty && !window.confirm('Effect number ' + n + ' is not empty. Overwrite it with ' + incoming.from + '?')) return;
    if (!running) return;
    const next = pendingRecords();
    next.set(incoming.effect, n * kFields);
    offerBank(next);
    say(incoming.from + ' is effect ' + n + ' of the bank in the editor now (not saved).');
    showIncoming(null);
  }
  $('incoming-put').addEventListener('click', function () { putIncoming().catch(function (e) { say(e.message, true); }); });
  $('incoming-drop').addEventListener('click', function () { showIncoming(null); });

  $('share-effect').addEventListener('click', async function () {
    const bank = currentBank();
    if (!bank) return say('Start the editor first: Share effect makes a link of its current effect.', true);
    copyLink(await effectLink(bank), 'effect ' + bank.effect + ' of ' + bank.name);
  });

  function nameOfLink(text) {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return 'a bank';
    }
  }

  // ------------------------------------------------------- the sound tools

  // A seed as sfxtool takes one: a whole number from 0 to 2^64 - 1.
  function freshSeed() {
    const v = new BigUint64Array(1);
    crypto.getRandomValues(v);
    return v[0].toString();
  }
  $('seed').value = freshSeed();
  $('new-seed').addEventListener('click', function () { $('seed').value = freshSeed(); });

  let fieldNames = [];
  const toolsReady = Promise.all([tools.call('toolsCategories'), tools.call('toolsFieldNames')]).then(function (r) {
    for (const c of r[0]) {
      const o = document.createElement('option');
      o.value = c.name;
      o.textContent = c.name;
      o.title = c.summary;
      $('category').appendChild(o);
    }
    fieldNames = r[1];
    for (const name of fieldNames) {
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = name;
      label.appendChild(box);
      label.appendChild(document.createTextNode(' ' + name));
      $('locks').appendChild(label);
    }
  });
  for (let n = 0; n < kEffects; n++) {
    const o = document.createElement('option');
    o.value = String(n);
    o.textContent = String(n);
    $('incoming-slot').appendChild(o);
  }

  function locks() {
    return Array.from($('locks').querySelectorAll('input:checked')).map(function (b) { return b.value; }).join(',');
  }

  // Puts what a tool made into the current effect of the bank in the
  // editor (a step of Undo; the drive changes only when the user saves).
  async function designEffect(call, args) {
    if (!running) return say('Start the editor first: the sound tools change its current effect.', true);
    const n = program._sfxCurrentEffect();
    const r = await tools.call(call, [pendingRecords(), n].concat(args));
    if (r.error) return say('Effect ' + n + ' stays as it was: ' + r.error + '.', true);
    if (!running) return;
    const next = pendingRecords();
    next.set(r.effect, n * kFields);
    offerBank(next);
    say('Effect ' + n + ': ' + r.what + ' (not saved).');
  }
  function designButton(id, call, args) {
    $(id).addEventListener('click', function () {
      designEffect(call, args()).catch(function (e) { say(e.message, true); });
    });
  }
  designButton('generate', 'toolsGenerate', function () { return [$('category').value, $('seed').value.trim()]; });
  designButton('mutate', 'toolsVary', function () { return [false, +$('amount').value, locks(), $('seed').value.trim()]; });
  designButton('random', 'toolsVary', function () { return [true, 0, locks(), $('seed').value.trim()]; });

  // The exports of the current effect (the header: of the bank), named as
  // sfxtool's commands would be given them.
  const kExports = {
    wav: { call: 'toolsWav', ext: '.wav', type: 'audio/wav' },
    dro: { call: 'toolsDro', ext: '.dro' },
    vgm: { call: 'toolsVgm', ext: '.vgm', named: true },
    sbi: { call: 'toolsSbi', ext: '.sbi', named: true },
    header: { call: 'toolsHeader', ext: '.h', type: 'text/x-c', whole: true },
  };
  async function exportBytes(kind) {
    const bank = currentBank();
    if (!bank) throw new Error('Start the editor first: the exports are of its current effect');
    const x = kExports[kind];
    const args = x.whole ? [bank.records, bank.name] : [bank.records, bank.effect].concat(x.named ? [bank.name] : []);
    const bytes = await tools.call(x.call, args);
    const base = bank.name.replace(/\.[^.]*$/, '');
    return { bytes: bytes, name: x.whole ? base + x.ext : base + '-fx' + String(bank.effect).padStart(2, '0') + x.ext,
      type: x.type };
  }
  document.querySelectorAll('[data-export]').forEach(function (b) {
    b.addEventListener('click', async function () {
      try {
        const e = await exportBytes(b.dataset.export);
        downloadBytes(e.name, e.bytes, e.type);
        say(e.name + ' is downloaded.');
      } catch (error) {
        say(error.message + '.', true);
      }
    });
  });

  // ----------------------------------------------------------- the picture

  // The picture of the current effect, as sfxtool plot draws it (its
  // waveform, its envelope with each operator's phases, and its
  // spectrogram), drawn again a moment after each change.
  const picture = $('picture');
  const pictureContext = picture.getContext('2d');
  let pictureTimer = 0, pictureAsked = null, pictureDrawn = null, picturesDrawn = 0, lastPicture = null;
  function bankChanged() {
    updateControls();
    clearTimeout(pictureTimer);
    pictureTimer = setTimeout(drawPicture, 150);
  }

  const kInk = '#000', kWave = 'rgb(110,110,130)', kEnvelope = 'rgb(0,230,255)', kGrid = 'rgb(190,190,190)';
  const kOperators = [['modulator', 'mod', 'rgb(30,80,220)'], ['carrier', 'car', 'rgb(210,30,30)']];
  // The spectrogram's colours, as plot's: black through purple, red and
  // orange to pale yellow (from the floor to 0 dB), straight between these.
  const kHeat = [[0, [0, 0, 0]], [0.35, [0.35, 0, 0.47]], [0.6, [0.86, 0.12, 0.12]], [0.8, [1, 0.63, 0]],
    [1, [1, 1, 0.7]]];
  function heat(v) {
    let k = 1;
    while (k < kHeat.length - 1 && v > kHeat[k][0]) k++;
    const [a, ca] = kHeat[k - 1], [b, cb] = kHeat[k];
    const f = Math.min(1, Math.max(0, (v - a) / (b - a)));
    return ca.map(function (c, i) { return Math.round(255 * (c + (cb[i] - c) * f)); });
  }
  // Where each panel is, in the canvas's pixels; the spectrogram has a line
  // of pixels for each of the log axis' 320 rows, so none is blended away.
  const kPanels = {
    left: 58, right: 584, wave: { top: 18, bottom: 118 }, bars: 142,
    envelope: { top: 180, bottom: 316 }, spectrogram: { top: 340, bottom: 660 },
  };

  // What a picture is of: the effect, the bank's records and the
  // spectrogram's frequency axis (logarithmic as plot's, or linear as plot
  // --linear's).
  const linearAxis = $('linear-axis');
  function pictureKey(bank) {
    return bank ? bank.effect + ':' + bank.records.join(',') + (linearAxis.checked ? ':linear' : '') : null;
  }
  linearAxis.addEventListener('change', drawPicture);

  async function drawPicture() {
    const bank = currentBank();
    if (!bank) return;
    const key = pictureKey(bank);
    if (key === pictureDrawn || key === pictureAsked) return;
    pictureAsked = key;
    let p;
    try {
      p = await tools.call('toolsPicture', [bank.records, bank.effect, linearAxis.checked]);
    } finally {
      pictureAsked = null;
    }
    pictureDrawn = key;
    picturesDrawn++;
    lastPicture = p;
    $('effect-title').textContent = 'Effect ' + bank.effect + ' of ' + bank.name + (p.heard ? '' : ' (silent)');
    paintPicture(p);
  }

  function paintPicture(p) {
    const g = pictureContext, W = picture.width, H = picture.height;
    const left = kPanels.left, right = kPanels.right, width = right - left;
    const x = function (ms) { return left + ms / p.length_ms * width; };
    g.fillStyle = '#fff';
    g.fillRect(0, 0, W, H);
    g.font = '11px sans-serif';
    g.lineWidth = 1;
    // The waveform: the least and the largest sample of each column.
    const wave = kPanels.wave;
    const wy = function (v) { return (wave.top + wave.bottom) / 2 - v / p.wave.peak * (wave.bottom - wave.top) / 2; };
    g.fillStyle = kWave;
    g.beginPath();
    p.wave.time_ms.forEach(function (t, i) { g.lineTo(x(t), wy(p.wave.high[i])); });
    for (let i = p.wave.time_ms.length; i-- > 0;) g.lineTo(x(p.wave.time_ms[i]), wy(p.wave.low[i]));
    g.fill();
    frame(g, left, wave.top, width, wave.bottom - wave.top, 'Waveform (full scale 1)');
    // The phases of each operator as bars, and the envelope below them.
    const env = kPanels.envelope;
    const ey = function (db) { return env.top + (-db / 90) * (env.bottom - env.top); };
    kOperators.forEach(function (o, i) {
      const e = p.phases[o[0]];
      const barTop = kPanels.bars + i * 18;
      g.fillStyle = kInk;
      g.fillText(o[1], left - 30, barTop + 11);
      const ms = function (v) { return v === null ? Infinity : v; };
      const ends = [ms(e.attack_ms), ms(e.attack_ms) + ms(e.decay_ms), ms(e.attack_ms) + ms(e.decay_ms) + ms(e.release_ms)];
      const names = ['A', e.hold === 'atFullLevel' ? 'D 0, held' : 'D',
        e.hold === 'atSustainLevel' ? 'S ' + Math.round(-e.sustain_db) + ' dB, held' : 'R from S ' + Math.round(-e.sustain_db) + ' dB'];
      if (e.hold === 'neverStarts') {
        g.fillStyle = o[2];
        g.fillText('attack rate 0: never starts', left + 4, barTop + 11);
        return;
      }
      let from = 0;
      for (let k = 0; k < 3; k++) {
        const end = ends[k];
        const to = Math.min(end, p.length_ms);
        if (to > from && from < p.length_ms) {
          g.fillStyle = o[2];
          g.fillRect(x(from), barTop, x(to) - x(from), 14);
          g.fillStyle = '#fff';
          if (x(to) - x(from) > 7 * (names[k].length + 1)) g.fillText(names[k], (x(from) + x(to)) / 2 - 3 * names[k].length, barTop + 11);
          g.fillStyle = kInk;
          g.fillRect(x(from), barTop, 1, 14);
          if (end > 0 && end < p.length_ms) {
            g.strokeStyle = o[2];
            g.setLineDash([4, 3]);
            g.beginPath();
            g.moveTo(x(end), env.top);
            g.lineTo(x(end), env.bottom);
            g.stroke();
            g.setLineDash([]);
          }
        }
        from = end;
      }
    });
    g.strokeStyle = kGrid;
    for (let db = -80; db < 0; db += 20) {
      g.beginPath();
      g.moveTo(left, ey(db));
      g.lineTo(right, ey(db));
      g.stroke();
    }
    g.strokeStyle = kEnvelope;
    g.lineWidth = 2.5;
    g.beginPath();
    p.envelope.forEach(function (db, i) { g.lineTo(x((i + 0.5) * 5), ey(db)); });
    g.stroke();
    g.lineWidth = 1;
    frame(g, left, env.top, width, env.bottom - env.top);
    g.fillText('Envelope (RMS of 5 ms, dB of full scale), and each operator\'s phases', left, kPanels.bars - 5);
    g.fillStyle = kInk;
    g.fillText('0', left - 14, env.top + 4);
    g.fillText('-90', left - 24, env.bottom + 4);
    paintSpectrogram(g, p);
    g.fillStyle = kInk;
    g.fillText('0 ms', left, H - 12);
    const total = Math.round(p.length_ms) + ' ms';
    g.fillText(total, right - g.measureText(total).width, H - 12);
  }

  // The spectrogram: column c of the numbers spans the c-th equal part of
  // the sound; row r is the bin of r times binHz on a linear axis, or the
  // r-th of the rows spaced evenly in log frequency from lowHz to topHz.
  // Its scale beside it.
  function paintSpectrogram(g, p) {
    const s = p.spectrogram, panel = kPanels.spectrogram, left = kPanels.left, right = kPanels.right;
    const cells = new ImageData(s.columns, s.rows);
    for (let c = 0; c < s.columns; c++)
      for (let r = 0; r < s.rows; r++) {
        const rgb = heat((p.floats[c * s.rows + r] - s.floorDb) / -s.floorDb);
        const at = ((s.rows - 1 - r) * s.columns + c) * 4;
        cells.data.set(rgb, at);
        cells.data[at + 3] = 255;
      }
    const image = document.createElement('canvas');
    image.width = s.columns;
    image.height = s.rows;
    image.getContext('2d').putImageData(cells, 0, 0);
    const height = panel.bottom - panel.top;
    const hzY = s.log
      ? function (hz) { return panel.bottom - Math.log(hz / s.lowHz) / Math.log(s.topHz / s.lowHz) * height; }
      : function (hz) { return panel.bottom - hz / s.topHz * height; };
    g.save();
    g.beginPath();
    g.rect(left, panel.top, right - left, height);
    g.clip();
    // Scaled as plot's cells are drawn, each a share of the panel: a row
    // narrower than a pixel is blended into it, never left out.
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    const top = s.log ? panel.top : hzY((s.rows - 0.5) * s.binHz);
    const bottom = s.log ? panel.bottom : hzY(-0.5 * s.binHz);
    g.drawImage(image, left, top, right - left, bottom - top);
    g.restore();
    frame(g, left, panel.top, right - left, height, 'Spectrogram (dB below the loudest)');
    g.fillStyle = kInk;
    const marks = s.log ? [[50, '50'], [100, '100'], [200, '200'], [500, '500'], [1000, '1k'], [2000, '2k'],
      [5000, '5k'], [10000, '10k']] : [0, 2, 4, 6, 8, 10].map(function (k) { return [1000 * k, String(k)]; });
    for (const [hz, name] of marks) {
      g.fillText(name, left - 6 - g.measureText(name).width, hzY(hz) + 4);
      g.fillRect(left, Math.round(hzY(hz)), 5, 1);
    }
    g.fillText(s.log ? 'Hz' : 'kHz', left - 56, (panel.top + panel.bottom) / 2 + 4);
    // The scale: from the floor at the bottom to 0 dB at the top.
    const barLeft = right + 14, barWidth = 12;
    for (let y = panel.top; y < panel.bottom; y++) {
      const rgb = heat(1 - (y + 0.5 - panel.top) / (panel.bottom - panel.top));
      g.fillStyle = 'rgb(' + rgb.join(',') + ')';
      g.fillRect(barLeft, y, barWidth, 1);
    }
    g.strokeStyle = kInk;
    g.strokeRect(barLeft + 0.5, panel.top + 0.5, barWidth, panel.bottom - panel.top);
    g.fillStyle = kInk;
    g.fillText('0', barLeft + barWidth + 4, panel.top + 8);
    g.fillText(String(s.floorDb), barLeft + barWidth + 4, panel.bottom);
    g.fillText('dB', barLeft, panel.bottom + 14);
  }
  // A panel's frame, with its title above it when given.
  function frame(g, x, y, w, h, title) {
    g.strokeStyle = kInk;
    g.strokeRect(x + 0.5, y + 0.5, w, h);
    g.fillStyle = kInk;
    if (title) g.fillText(title, x, y - 4);
  }

  function updateControls() {
    const from = offer && offer.index !== null ? offer.index : at;
    $('undo').disabled = !running || from <= 0;
    $('redo').disabled = !running || from + 1 >= steps.length;
  }

  // --------------------------------------------------------- starting

  let loaded = null;  // a program instance loaded and not yet started
  function driveFs() {
    if (program) return Promise.resolve(program.FS);
    if (!loaded) loaded = loadProgram();
    return loaded.then(function (m) { return m.FS; });
  }

  let tail = [];  // the command tail the next start gets
  let restartBank = null;  // the bank the next start offers to start on

  function showOverlay(text, choices) {
    overlayText.textContent = text;
    overlayChoices.hidden = !choices;
    overlay.classList.remove('hidden');
    overlay.focus({ preventScroll: true });
  }

  function showEndOverlay(status) {
    const ended = 'The editor has ended' + (status ? ' (status ' + status + ')' : '') + '.';
    const b = lastBank;
    // The bank it held, when that is not what a fresh start gives.
    restartBank = b && (b.dirty || b.hasName) ? b : null;
    if (!restartBank) return showOverlay(ended + '\nClick to start again.');
    showOverlay(ended + '\nClick to start again on the bank it held (' + (b.hasName ? b.name : 'no file') +
      (b.dirty ? ', not saved' : '') + '), or:', true);
  }

  // fresh: with the start values and no bank, whatever the last run held.
  async function start(at, fresh) {
    if (running || !loaded) return;
    overlay.classList.add('hidden');
    startClickAt = performance.now();
    firstFrameAt = 0;
    const m = await loaded;
    loaded = null;
    program = m;
    running = true;
    steps = [];
    offer = null;
    lookedAtEffect = -1;
    const resume = fresh ? null : restartBank;
    restartBank = null;
    if (resume) {
      tail = resume.hasName ? [resume.name] : [];
      if (resume.dirty) offer = { records: resume.records, index: null };
    }
    canvas.focus({ preventScroll: true });
    const starting = chip.start().catch(function (error) {
      say('No sound: ' + error.message, true);
    });
    m.callMain(tail.concat([String(at.x), String(at.y)]));
    tail = [];
    updateControls();
    await starting;
  }
  overlay.addEventListener('click', function (e) {
    if (e.target === $('start-fresh')) return start(screenPoint(e.clientX, e.clientY), true);
    start(screenPoint(e.clientX, e.clientY), false);
  });
  // Enter or Space on the overlay starts the editor with its pointer in the
  // middle of the screen, where the mouse driver puts it at a reset.
  overlay.addEventListener('keydown', function (e) {
    if (e.target !== overlay || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    start({ x: kWidth / 2, y: kHeight / 2 }, false);
  });

  async function openPage() {
    loaded = loadProgram();
    const fs = (await loaded).FS;
    let text = 'Click to start';
    if (location.hash.startsWith(kSharePrefix)) {
      try {
        const bank = await bankOfLink(location.hash);
        const sameAs = (await tools.call('toolsSameName', [bank.name, driveNames(fs).join('\n')])).sameAs;
        const name = await putIntoDrive(fs, bank.name, bank.bytes, sameAs);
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
      window.history.replaceState(null, '', location.pathname + location.search);
    } else if (location.hash.startsWith(kEffectPrefix)) {
      await takeEffectLink();
    }
    // After what the link brought, not instead of it.
    if (startWarning) say((messageLine.textContent ? messageLine.textContent + ' ' : '') + startWarning, true);
    showOverlay(text);
    showDrive();
  }
  function sayLinkDamaged(error) {
    say('This share link is damaged (' + error.message + '): nothing was changed.', true);
  }
  async function takeEffectLink() {
    try {
      showIncoming(await effectOfLink(location.hash));
      say('The link carries ' + incoming.from + ': pick the slot it goes into (below).');
    } catch (error) {
      sayLinkDamaged(error);
    }
    window.history.replaceState(null, '', location.pathname + location.search);
  }

  // A share link put into the address of the open page: a bank's opens the
  // page anew with it (after asking, while the editor runs; a damaged link
  // does not end the editor); an effect's offers its slot at once.
  window.addEventListener('hashchange', async function () {
    if (location.hash.startsWith(kEffectPrefix)) return takeEffectLink();
    if (!location.hash.startsWith(kSharePrefix)) return;
    if (running) {
      try {
        await bankOfLink(location.hash);
      } catch (error) {
        sayLinkDamaged(error);
        window.history.replaceState(null, '', location.pathname + location.search);
        return;
      }
      if (!window.confirm('Open the shared bank? The editor starts again; what is not saved is lost.')) return;
    }
    location.reload();
  });

  // Leaving the page asks first while the bank in the editor is not what
  // its file holds.
  window.addEventListener('beforeunload', function (e) {
    if (!bankUnsaved()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  fitCanvas();
  openPage().catch(function (error) {
    showOverlay('sfxed cannot start here:\n' + error.message);
  });

  // ------------------------------------------------------ tests, benchmarks

  // What the tests and benchmarks of bench/ and tests/web read.
  window.sfxedPage = {
    state: function () {
      if (running) lookAtBank();
      const from = offer && offer.index !== null ? offer.index : at;
      return {
        running: running, loaded: !!loaded, inputWaits: inputWaits,
        waitingForInput: !!waiter && waitingForInput && events.length === 0, queued: events.length,
        framesShown: framesShown, audio: chip.context ? chip.context.state : 'none', resumeMs: chip.resumedMs,
        firstFrameMs: firstFrameAt ? firstFrameAt - startClickAt : -1,
        overlay: overlay.classList.contains('hidden') ? '' : overlayText.textContent,
        message: messageLine.textContent, messageLines: Array.from(messageList.children, function (li) { return li.textContent; }),
        emulator: emulator, title: document.title, unsaved: bankUnsaved(), offered: !!offer,
        undoSteps: from, redoSteps: Math.max(0, steps.length - 1 - from), picturesDrawn: picturesDrawn,
        pictureShowsTheBank: pictureDrawn !== null && pictureDrawn === pictureKey(currentBank()), chipBatches: chipBatches,
        pictureCss: picture.getBoundingClientRect().width, innerHeight: window.innerHeight,
        canvasCss: [canvas.getBoundingClientRect().left, canvas.getBoundingClientRect().top,
          canvas.getBoundingClientRect().width, canvas.getBoundingClientRect().height],
      };
    },
    // The last picture's spectrogram: what it is of (drawn, a picture's
    // key), its numbers ({columns, rows, log, lowHz, topHz, binHz, floorDb}
    // as toolsPicture gives them; with cells, its dB as the base64url of
    // their 32-bit floats, and the RGBA pixels of its panel likewise) and
    // its panel on the picture's canvas ({left, right, top, bottom}, in the
    // canvas's pixels).
    spectrogram: function (cells) {
      if (!lastPicture) return null;
      const panel = { left: kPanels.left, right: kPanels.right, top: kPanels.spectrogram.top,
        bottom: kPanels.spectrogram.bottom };
      const s = Object.assign({ panel: panel, drawn: pictureDrawn }, lastPicture.spectrogram);
      if (cells) {
        s.db = base64url(new Uint8Array(lastPicture.floats.buffer));
        s.pixels = base64url(pictureContext.getImageData(panel.left, panel.top, panel.right - panel.left,
          panel.bottom - panel.top).data);
      }
      return s;
    },
    // The screen as the canvas shows it, RGBA.
    canvasPixels: function () { return Array.from(context.getImageData(0, 0, kWidth, kHeight).data); },
    driveFiles: async function () {
      const fs = await driveFs();
      const files = {};
      for (const name of driveNames(fs)) files[name] = Array.from(fs.readFile(kDrive + '/' + name));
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
    effectLink: function () { const b = currentBank(); return b ? effectLink(b) : Promise.resolve(''); },
    upload: function (name, bytes) { return upload([new File([new Uint8Array(bytes)], name)]); },
    // An export as the buttons download it: { name, bytes }.
    exportFile: async function (kind) {
      const e = await exportBytes(kind);
      return { name: e.name, bytes: Array.from(e.bytes) };
    },
    bankText: function () { const b = currentBank(); return b ? b.text : null; },
    renameFile: function (name, typed) { return renameFile(name, typed); },
    toolsReady: function () { return toolsReady; },
  };
})();
