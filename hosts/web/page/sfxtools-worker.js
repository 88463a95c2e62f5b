// The page's tools in a worker of their own: sfxtools.js/.wasm (the bank
// library, the DOS name rules and sfxtool's sound design, renders and
// exports, tools/sfxtool/web/page_tools.cpp), so that a render never holds up the
// editor. The page posts { id, call, args } and gets { id, result } or
// { id, error } back.
'use strict';

importScripts('sfxtools.js');

const ready = createSfxtools();

// Arguments into the module's memory, freed after the call.
function argumentsIn(m, args, held) {
  return args.map(function (a) {
    if (typeof a === 'string') {
      const size = m.lengthBytesUTF8(a) + 1;
      const at = m._malloc(size);
      m.stringToUTF8(a, at, size);
      held.push(at);
      return at;
    }
    if (a instanceof Int16Array) {
      const at = m._malloc(a.length * 2 || 2);
      m.HEAP16.set(a, at >> 1);
      held.push(at);
      return at;
    }
    if (a instanceof Uint8Array) {
      const at = m._malloc(a.length || 1);
      m.HEAPU8.set(a, at);
      held.push(at);
      return at;
    }
    return typeof a === 'boolean' ? (a ? 1 : 0) : a;
  });
}

// How each call's answer comes back: JSON, a string, bytes, a number, or
// JSON with the bytes of 32-bit floats beside it (as its member floats).
const kAnswers = {
  toolsCheckUpload: 'json', toolsCheckBank: 'json', toolsSameName: 'json', toolsDosNames: 'json',
  toolsRename: 'json', toolsCategories: 'json', toolsFieldNames: 'json', toolsGenerate: 'json',
  toolsVary: 'json', toolsPicture: 'json+floats', toolsEffectOfLine: 'json', toolsEffectLine: 'text',
  toolsWav: 'bytes', toolsDro: 'bytes', toolsVgm: 'bytes', toolsSbi: 'bytes', toolsHeader: 'bytes',
  toolsBankText: 'bytes', toolsSlotIsEmpty: 'number', toolsBankName: 'json',
};

// The last bytes a call gave, a copy of size bytes of them.
function resultBytes(m, size) {
  return m.HEAPU8.slice(m._toolsResultBytes(), m._toolsResultBytes() + size);
}

onmessage = async function (e) {
  const { id, call, args } = e.data;
  const m = await ready;
  const held = [];
  try {
    const kind = kAnswers[call];
    if (!kind) throw new Error('no tool ' + call);
    const value = m['_' + call].apply(null, argumentsIn(m, args, held));
    let result = value;
    if (kind === 'json') result = JSON.parse(m.UTF8ToString(value));
    else if (kind === 'text') result = m.UTF8ToString(value);
    else if (kind === 'bytes') result = resultBytes(m, value);
    else if (kind === 'json+floats') {
      result = JSON.parse(m.UTF8ToString(value));
      result.floats = new Float32Array(resultBytes(m, m._toolsResultSize()).buffer);
    }
    postMessage({ id: id, result: result }, result && result.floats ? [result.floats.buffer] : []);
  } catch (error) {
    postMessage({ id: id, error: String(error && error.message || error) });
  } finally {
    for (const at of held) m._free(at);
  }
};
