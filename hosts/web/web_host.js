// The page's side of hosts/web/web_host.h, linked into sfxed.js. Each
// call goes to the page object that hosts/web/page/sfxed-page.js hands
// to the module as Module.sfxPage.
mergeInto(LibraryManager.library, {
  sfxHostNextEvent: function (event) {
    var e = Module.sfxPage.takeEvent();
    if (!e) return 0;
    HEAP32[event >> 2] = e.kind;
    HEAP32[(event + 4) >> 2] = e.x | 0;
    HEAP32[(event + 8) >> 2] = e.y | 0;
    HEAP32[(event + 12) >> 2] = e.buttons | 0;
    HEAP32[(event + 16) >> 2] = e.modifiers | 0;
    stringToUTF8(e.code || '', event + 20, 32);
    stringToUTF8(e.key || '', event + 52, 16);
    return 1;
  },

  sfxHostWait: function (timeoutMs, forInput) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.sfxPage.waitForEvent(timeoutMs, forInput, wakeUp);
    });
  },

  sfxHostPresent: function (rgba, top, bottom) {
    Module.sfxPage.present(HEAPU8, rgba, top, bottom);
  },

  sfxHostChipWrites: function (pairs, count) {
    Module.sfxPage.chipWrites(HEAPU8.slice(pairs, pairs + 2 * count));
  },

  sfxHostChipGains: function (left, right) {
    Module.sfxPage.chipGains(left, right);
  },

  sfxHostKeepDrive: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.sfxPage.keepDrive(function (ok) { wakeUp(ok ? 1 : 0); });
    });
  },

  sfxHostConsoleLine: function (text) {
    Module.sfxPage.consoleLine(UTF8ToString(text));
  },

  sfxHostBankName: function (name) {
    Module.sfxPage.bankName(UTF8ToString(name));
  },

  sfxHostEnded: function (status) {
    Module.sfxPage.ended(status);
  },

  sfxHostOfferedBank: function (records) {
    var offered = Module.sfxPage.takeOfferedBank();
    if (!offered) return 0;
    HEAP16.set(offered, records >> 1);
    return 1;
  },
});
