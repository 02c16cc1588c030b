// The page around the game (whirl.js and whirl.wasm, built from the same sources as the desktop
// game): the loading bar, progress kept in IndexedDB, the pixel-ratio cap, the text box for the
// player's name, the offline cache, and window.whirl, which tells the page (and its test) what
// the game is doing.
'use strict';
(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = loading.querySelector('.fill');
  const loadingText = loading.querySelector('.text');
  const nameBox = document.getElementById('name');
  const notice = document.getElementById('notice');
  const progressDir = '/home/web_user/.local/share/whirl-arena';  // where the game keeps prefs.sqlite3

  // Full phone resolution costs more than it shows: at most two pixels per CSS pixel (?dpr=N
  // sets another cap). SDL reads the ratio through window.devicePixelRatio.
  const maxRatio = Number(params.get('dpr')) || 2;
  const owner = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ? window : Window.prototype;
  const ratio = Object.getOwnPropertyDescriptor(owner, 'devicePixelRatio');
  if (ratio && ratio.get) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get: () => Math.min(ratio.get.call(window) || 1, maxRatio),
    });
  }

  // Phones start sound only from a touch: every audio context the game makes (emscripten's
  // OpenAL over Web Audio) is resumed by the first tap, key or click.
  const audioContexts = [];
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Base = window[name];
    if (!Base) continue;
    window[name] = class extends Base {
      constructor(...args) { super(...args); audioContexts.push(this); }
    };
  }
  const resumeAudio = () => { for (const c of audioContexts) if (c.state === 'suspended') c.resume(); };
  for (const type of ['touchend', 'pointerup', 'click', 'keydown']) document.addEventListener(type, resumeAudio, true);

  const whirl = window.whirl = {
    audio: () => audioContexts.map((c) => c.state),
    status: null,          // the game's state, published every frame
    menuAt: null,          // ms after navigation when the menu was first drawn
    syncs: 0,              // finished copies of the progress folder to IndexedDB
    syncing: false,
    // 'indexeddb' once this tab keeps progress there; 'other-tab' when another tab of the game
    // keeps it (this one plays without saving); 'memory' when the browser keeps nothing.
    storage: 'pending',
    generation: 0,         // of the progress saved last (each save counts one up)
    lastSave: null,        // { snapshotMs, storedMs }: from a save to its copies being written
    errors: [],
    notices: [],           // every notice the page showed
    log: [],               // the game's latest console lines
    errorLines: [],        // every one of them that is an error
    events: '',            // with ?events=N: the event log of N seeded autopilot matches
    eventsDone: false,
    loads: null,           // the download: { bytes, downloadedAt, compiledAt, startedAt } (ms after navigation)
    // Every frame moves the game on by 1/hz of a second instead of the clock's time (0: the clock
    // again): the page's test measures a 60 Hz phone's frame where software WebGL draws a few.
    pace: (hz) => Module.ccall('whirl_pace', null, ['number'], [hz]),
    // The replay in the window: { playing, ended, frames, total }, and as each one ends its
    // event log and whether it played to its last frame.
    replay: { playing: false, ended: 0, frames: 0, total: 0, events: '', playedOut: false },
  };

  function showNotice(text, ms = 6000) {
    whirl.notices.push(text);
    notice.textContent = text;
    notice.style.display = 'block';
    clearTimeout(showNotice.timer);
    showNotice.timer = setTimeout(() => { notice.style.display = 'none'; }, ms);
  }

  // Progress lives in IndexedDB; the game sees it as an ordinary folder. An IndexedDB copy takes
  // a moment to finish and is lost when the page goes first, so every save is also written at
  // once, in the same call, to localStorage. Each copy carries the save's generation, and the
  // next visit starts from the newer of the two. Only one tab keeps progress: the others play
  // on what was saved, keep nothing, and say so.
  const progressFile = progressDir + '/prefs.sqlite3';
  const generationFile = progressDir + '/generation';
  const snapshotKey = 'whirl-arena-progress';
  const lockName = 'whirl-arena-progress';

  function readSnapshot() {
    try {
      const snap = JSON.parse(localStorage.getItem(snapshotKey) || 'null');
      return snap && Number.isInteger(snap.generation) && typeof snap.file === 'string' ? snap : null;
    } catch (err) {
      return null;
    }
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // The newer of the two copies, put where the game reads its progress.
  function takeNewestCopy() {
    const FS = Module.FS;
    let stored = 0;
    try { stored = Number(FS.readFile(generationFile, { encoding: 'utf8' })) || 0; } catch (err) { /* none yet */ }
    const snap = readSnapshot();
    whirl.generation = Math.max(stored, snap ? snap.generation : 0);
    if (!snap || snap.generation <= stored) return false;
    for (const suffix of ['-wal', '-shm']) {
      try { FS.unlink(progressFile + suffix); } catch (err) { /* not there */ }
    }
    FS.writeFile(progressFile, fromBase64(snap.file));
    FS.writeFile(generationFile, String(snap.generation));
    return true;
  }

  let syncAgain = false;
  let savedAt = 0;
  function copyToIndexedDb() {
    if (whirl.syncing) { syncAgain = true; return; }
    whirl.syncing = true;
    Module.FS.syncfs(false, (err) => {
      whirl.syncing = false;
      if (err) {
        whirl.errors.push('progress copy failed: ' + err);
        showNotice('Progress could not be saved on this device (its storage is full or refused): the game plays on.');
      } else {
        whirl.syncs += 1;
        if (whirl.lastSave && whirl.lastSave.storedMs === null) whirl.lastSave.storedMs = performance.now() - savedAt;
      }
      if (syncAgain) { syncAgain = false; copyToIndexedDb(); }
    });
  }

  // After every save of the game (and when the page is left).
  function sync() {
    if (whirl.storage !== 'indexeddb') return;
    const FS = Module.FS;
    let bytes = null;
    try { bytes = FS.readFile(progressFile); } catch (err) { /* nothing saved yet */ }
    // A missing or empty file is never copied over progress that was kept.
    if (!bytes || bytes.length === 0) return;
    savedAt = performance.now();
    whirl.generation += 1;
    FS.writeFile(generationFile, String(whirl.generation));
    try {
      localStorage.setItem(snapshotKey, JSON.stringify({ generation: whirl.generation, file: toBase64(bytes) }));
    } catch (err) {
      whirl.errors.push('progress snapshot failed: ' + err);
    }
    whirl.lastSave = { snapshotMs: performance.now() - savedAt, storedMs: null };
    copyToIndexedDb();
  }

  function mountProgress() {
    const FS = Module.FS;
    FS.mkdirTree(progressDir);
    try {
      FS.mount(Module.IDBFS, {}, progressDir);
    } catch (err) {
      whirl.storage = 'memory';
      showNotice('This browser keeps no game data: progress is not kept after the page closes.');
      return;
    }
    Module.addRunDependency('whirl-progress');
    const mounted = (owner) => FS.syncfs(true, (err) => {
      if (err) {
        whirl.storage = 'memory';
        whirl.errors.push('progress read failed: ' + err);
        showNotice('Saved progress could not be read here: this visit starts fresh and is not kept.');
      } else if (owner) {
        whirl.storage = 'indexeddb';
        if (takeNewestCopy()) copyToIndexedDb();  // the last save's IndexedDB copy had not finished
      } else {
        whirl.storage = 'other-tab';
        takeNewestCopy();
        showNotice('Whirl Arena is open in another tab, which keeps your progress: this tab plays without saving.', 10000);
        waitToTakeOver();
      }
      Module.removeRunDependency('whirl-progress');
    });
    if (!navigator.locks || !navigator.locks.request) {
      mounted(true);  // no way to tell tabs apart: keep it, as before
      return;
    }
    // Held for as long as this page lives; the browser drops it when the page goes. A tab that
    // was just reloaded or closed may hold it a moment longer: wait a little before deciding
    // that another tab keeps the progress.
    const patience = typeof AbortSignal !== 'undefined' && AbortSignal.timeout
      ? { signal: AbortSignal.timeout(2000) } : { ifAvailable: true };
    navigator.locks.request(lockName, patience, (lock) => {
      mounted(lock !== null);
      return lock ? new Promise(() => {}) : undefined;
    }).catch((err) => mounted(err.name !== 'TimeoutError' && err.name !== 'AbortError'));  // waited in vain: another tab has it
  }

  // The tab that kept progress went away: this one takes over at its next menu, by loading
  // again, so it starts from what the other tab saved last.
  let takingOver = false;
  function waitToTakeOver() {
    navigator.locks.request(lockName, () => {
      takingOver = true;
      showNotice('Your other tab closed: loading your saved progress…', 10000);
      return new Promise(() => {});
    });
  }

  // Leaving the page (tab switched, app closed, reload) copies the progress folder right away.
  document.addEventListener('visibilitychange', () => { if (document.hidden && whirl.storage === 'indexeddb') copyToIndexedDb(); });
  window.addEventListener('pagehide', () => { if (whirl.storage === 'indexeddb') copyToIndexedDb(); });

  // No long-press menus, pinch zoom or scrolling: every gesture belongs to the game.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => { if (e.target !== nameBox) e.preventDefault(); }, { passive: false });
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // The name box: the game tells where its name field is each frame; typing goes to the game
  // as it happens, and leaving the box (or Done / Enter) ends the edit, which stores the name.
  let nameShown = false;
  function placeNameBox(shown, x, y, w, h, text, limit) {
    if (!shown) {
      if (nameShown) {
        if (document.activeElement === nameBox) nameBox.blur();
        nameBox.style.display = 'none';
        nameShown = false;
      }
      return;
    }
    const r = canvas.getBoundingClientRect();
    nameBox.style.left = (r.left + x) + 'px';
    nameBox.style.top = (r.top + y) + 'px';
    nameBox.style.width = w + 'px';
    nameBox.style.height = h + 'px';
    nameBox.style.fontSize = Math.max(12, Math.round(h * 0.45)) + 'px';
    if (limit > 0) nameBox.maxLength = limit; else nameBox.removeAttribute('maxlength');
    if (document.activeElement !== nameBox) nameBox.value = text;
    if (!nameShown) { nameBox.style.display = 'block'; nameShown = true; }
  }
  // The whole name is selected on a tap, so typing replaces it (as the game's own field does).
  nameBox.addEventListener('focus', () => nameBox.select());
  nameBox.addEventListener('input', () => Module.ccall('whirl_name_typed', null, ['string'], [nameBox.value]));
  nameBox.addEventListener('blur', () => Module.ccall('whirl_name_done', null, [], []));
  nameBox.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') nameBox.blur();
  });
  // Keys typed into the box are not the game's (SDL listens on the whole window).
  for (const type of ['keydown', 'keyup', 'keypress']) nameBox.addEventListener(type, (e) => e.stopPropagation());
  // A tap on the game ends the typing, as it does on the desktop.
  canvas.addEventListener('pointerdown', () => { if (document.activeElement === nameBox) nameBox.blur(); });

  // ---- replays: save the last match, share it, open one from a file, a drop or a link -------
  // A link names a replay file on this site (?replay=replays/best.whirlreplay) or carries a small
  // one itself (#replay=<base64url of the file>); either plays once the menu is up.
  const replays = document.getElementById('replays');
  const saveButton = document.getElementById('replay-save');
  const shareButton = document.getElementById('replay-share');
  const openButton = document.getElementById('replay-open');
  const replayFile = document.getElementById('replay-file');

  // The last match as a file: its bytes and its name (whirl-replay-<date>-<seed>.whirlreplay).
  function lastReplay() {
    const text = Module.ccall('whirl_replay_take', 'string', [], []);
    if (!text) return null;
    const seed = Module.ccall('whirl_replay_seed', 'number', [], []);
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const date = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${two(d.getMinutes())}`;
    const name = `whirl-replay-${date}-${seed}.whirlreplay`;
    return new File([fromBase64(text)], name, { type: 'application/octet-stream' });
  }

  // Plays replay bytes in the game, or shows why not in the game's own words, after the name of
  // the file (or "the linked replay"), as the desktop game says it.
  function openReplay(bytes, name = 'the replay') {
    const text = toBase64(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
    const ptr = Module.allocateUTF8(text);
    let refusal;
    try { refusal = Module.ccall('whirl_replay_open', 'string', ['number'], [ptr]); } finally { Module._free(ptr); }
    if (refusal) showNotice(`${name}: ${refusal}`, 10000);
    return refusal;
  }
  whirl.openReplay = openReplay;

  function openReplayFile(file) {
    if (!file) return;
    file.arrayBuffer().then((bytes) => openReplay(bytes, file.name),
      (err) => showNotice(`${file.name}: could not be read (${err.message})`, 10000));
  }

  saveButton.addEventListener('click', () => {
    const file = lastReplay();
    if (!file) { showNotice('No match to save yet.'); return; }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });
  shareButton.addEventListener('click', () => {
    const file = lastReplay();
    if (!file || !navigator.canShare || !navigator.canShare({ files: [file] })) return;
    navigator.share({ files: [file], title: 'Whirl Arena replay' }).catch(() => {});  // a share taken back is no error
  });
  openButton.addEventListener('click', () => replayFile.click());
  replayFile.addEventListener('change', () => {
    openReplayFile(replayFile.files[0]);
    replayFile.value = '';
  });
  document.addEventListener('dragover', (e) => { e.preventDefault(); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) openReplayFile(e.dataTransfer.files[0]);
  });

  // Web Share with files (phones mostly); without it the button stays away.
  const canShareFiles = (() => {
    try { return !!navigator.canShare && navigator.canShare({ files: [new File([''], 'x.whirlreplay')] }); } catch (err) { return false; }
  })();

  // Shown on the outcome screen (all three) and the menu (open), never over a replay or a match.
  // Asked every frame: the styles are written only when what shows changes.
  let linkTaken = false;
  let shownControls = '';
  function placeReplayControls() {
    const s = whirl.status;
    const outcome = s && s.outcome !== null && !whirl.replay.playing;
    const menu = s && s.state === 'menu' && s.outcome === null && !whirl.replay.playing;
    const shown = `${!!(outcome || menu)} ${!!outcome}`;
    if (shown !== shownControls) {
      shownControls = shown;
      replays.style.display = outcome || menu ? 'flex' : 'none';
      saveButton.style.display = outcome ? '' : 'none';
      shareButton.style.display = outcome && canShareFiles ? '' : 'none';
    }
    if (menu && !linkTaken) {
      linkTaken = true;
      openReplayLink();
    }
  }

  function openReplayLink() {
    const fragment = /^#replay=([A-Za-z0-9_-]+={0,2})$/.exec(location.hash);
    if (fragment) {
      let bytes = null;
      try { bytes = fromBase64(fragment[1].replace(/-/g, '+').replace(/_/g, '/')); } catch (err) { /* refused below */ }
      if (bytes) openReplay(bytes, 'the linked replay'); else showNotice('the linked replay: is not a replay (its text is not base64url)', 10000);
      return;
    }
    const link = params.get('replay');
    if (!link) return;
    let url = null;
    try { url = new URL(link, location.href); } catch (err) { /* refused below */ }
    if (!url || url.origin !== location.origin) {
      showNotice(`${link}: a replay link names a file on this site; this one is elsewhere`, 10000);
      return;
    }
    fetch(url).then((r) => {
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }).then((bytes) => openReplay(bytes, link), (err) => showNotice(`${link}: could not be fetched (${err.message})`, 10000));
  }

  function replayState(state) {
    Object.assign(whirl.replay, state);
    placeReplayControls();
  }
  function replayEnded(events, playedOut) {
    whirl.replay.events = events;
    whirl.replay.playedOut = playedOut;
  }

  // The download, drawn by the page from its first moment: the game (whirl.wasm), its script
  // (whirl.js) and its data (whirl.data) are fetched here, side by side, each byte counted as it
  // arrives; the game compiles while it downloads and starts once all three are in.
  const expectedBytes = {}; // filled in by scripts/web
  const files = ['whirl.wasm', 'whirl.js', 'whirl.data'];
  const received = Object.fromEntries(files.map((f) => [f, 0]));
  const total = Object.fromEntries(files.map((f) => [f, expectedBytes[f] || 0]));
  const loads = whirl.loads = { downloadedAt: null, compiledAt: null, startedAt: null, bytes: 0 };
  function showProgress() {
    const all = files.reduce((n, f) => n + Math.max(total[f], received[f]), 0);
    const got = files.reduce((n, f) => n + received[f], 0);
    loads.bytes = got;
    if (all > 0 && got >= all && loads.downloadedAt === null) loads.downloadedAt = performance.now();
    fill.style.width = (all > 0 ? Math.min(100, (100 * got) / all) : 0) + '%';
    loadingText.textContent = all > 0 ? `Loading… ${Math.round(got / 1024)} of ${Math.round(all / 1024)} KB` : 'Loading…';
  }
  // The file's response, its body counted on the way through. A file served by the offline
  // cache comes as it is: nothing to wait for, and the browser keeps the game compiled for it.
  async function fetchCounted(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    if (!total[name]) total[name] = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || navigator.serviceWorker && navigator.serviceWorker.controller) {
      received[name] = total[name];
      showProgress();
      return response;
    }
    const reader = response.body.getReader();
    const counted = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) { controller.close(); return; }
        received[name] += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel(reason) { return reader.cancel(reason); },
    });
    return new Response(counted, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } });
  }
  function failed(err) {
    whirl.errors.push('download failed: ' + err);
    loadingText.textContent = 'The game could not be loaded: ' + (err.message || err) + '. Reload to try again.';
  }
  showProgress();
  const wasmResponse = fetchCounted('whirl.wasm');
  const compiled = wasmResponse.then((r) => (WebAssembly.compileStreaming && r.headers.get('Content-Type') === 'application/wasm'
    ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((bytes) => WebAssembly.compile(bytes))))
    .then((module) => { loads.compiledAt = performance.now(); return module; });
  const scriptText = fetchCounted('whirl.js').then((r) => r.text());
  const dataBytes = fetchCounted('whirl.data').then((r) => r.arrayBuffer());
  Promise.all([scriptText, dataBytes, wasmResponse]).then(([text, data]) => {
    window.Module.getPreloadedPackage = () => data;
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    document.body.appendChild(script);
  }).catch(failed);
  compiled.catch(failed);

  // Emscripten's own word while the game starts ("Running...").
  function setStatus(text) {
    if (text) loadingText.textContent = text.replace(/\.\.\.$/, '…');
  }

  const args = [];
  if (params.get('seed') !== null) args.push('--seed', params.get('seed'));

  // The game's lines: the latest few hundred kept for the page (every error line kept), and
  // written to the console only when they warn or fail (?verbose=1: every line), since the
  // console costs a phone's frame time.
  const verbose = params.get('verbose') === '1';
  const keepLines = 300;
  function gameLine(line) {
    const error = line.includes('[error]');
    if (error) whirl.errorLines.push(line);
    whirl.log.push(line);
    if (whirl.log.length > 2 * keepLines) whirl.log.splice(0, whirl.log.length - keepLines);
    if (error) console.error(line);
    else if (verbose || line.includes('[warning]')) console.warn(line);
  }

  window.Module = {
    canvas,
    arguments: args,
    preRun: [mountProgress],
    setStatus,
    print: gameLine,
    printErr: gameLine,
    locateFile: (path) => new URL(path, location.href).href,
    // The game compiled while it downloaded (above): instantiated here with the imports.
    instantiateWasm(imports, ready) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => ready(instance, module)))
        .catch(failed);
      return {};
    },
    onAbort: (what) => {
      whirl.errors.push('aborted: ' + what);
      loadingText.textContent = 'The game stopped: ' + what;
      loading.style.display = 'flex';
    },
    // The same object every frame, written over by the game (storeWas: its store the frame before).
    whirlPublish(status, storeWas) {
      // The game draws its own loading screen once it runs.
      if (whirl.status === null) {
        loading.style.display = 'none';
        loads.startedAt = performance.now();
      }
      if (status.store === 'newer' && storeWas !== 'newer') newerStore();
      whirl.status = status;
      // The frame that opens the arena draws nothing: the menu shows from the next one.
      if (status.state === 'menu' && status.drawn && whirl.menuAt === null) whirl.menuAt = performance.now();
      if (takingOver && status.state === 'menu' && status.outcome === null) {
        takingOver = false;
        location.reload();
      }
      placeReplayControls();
    },
    whirlPlaceNameBox: placeNameBox,
    whirlReplayState: replayState,
    whirlReplayEnded: replayEnded,
    whirlSync: sync,
    whirlEvents(text, done) {
      whirl.events += text;
      whirl.eventsDone = done;
      loadingText.textContent = done ? 'Event log ready (window.whirl.events)' : 'Playing seeded matches…';
    },
    whirlFatal(text) {
      whirl.errors.push(text);
      loadingText.textContent = text;
    },
  };

  // A newer version of the game saved the progress this page found (an old build served from
  // the offline cache, say): the game keeps it as it is and plays without saving, and the page
  // fetches the newer build, which takes over at once.
  function newerStore() {
    showNotice('Your progress was saved by a newer version of Whirl Arena: it is kept as it is, and this page ' +
      'plays without saving until the newer version loads.', 12000);
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
    navigator.serviceWorker.getRegistration().then((r) => r && r.update()).catch(() => {});
  }

  // Works offline after the first visit, and can be added to the home screen.
  if ('serviceWorker' in navigator && params.get('offline') !== '0') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((err) => whirl.errors.push('service worker: ' + err));
    });
  }
})();
