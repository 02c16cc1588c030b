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
    menuAt: null,          // ms after navigation when the menu first showed
    syncs: 0,              // finished copies of the progress folder to IndexedDB
    syncing: false,
    storage: 'pending',    // 'indexeddb' once progress was read from it, 'memory' when it cannot be
    errors: [],
    log: [],               // the game's console lines
  };

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = 'block';
    setTimeout(() => { notice.style.display = 'none'; }, 6000);
  }

  // Progress lives in IndexedDB; the game sees it as an ordinary folder. Copies back are queued
  // so two never overlap, and one more runs when a flush came in during a copy.
  let syncAgain = false;
  function sync() {
    if (whirl.storage !== 'indexeddb') return;
    if (whirl.syncing) { syncAgain = true; return; }
    whirl.syncing = true;
    Module.FS.syncfs(false, (err) => {
      whirl.syncing = false;
      if (err) {
        whirl.errors.push('progress copy failed: ' + err);
        console.warn('Whirl Arena: progress could not be copied to IndexedDB', err);
      } else {
        whirl.syncs += 1;
      }
      if (syncAgain) { syncAgain = false; sync(); }
    });
  }

  function mountProgress() {
    const FS = Module.FS;
    FS.mkdirTree(progressDir);
    try {
      FS.mount(Module.IDBFS, {}, progressDir);
    } catch (err) {
      whirl.storage = 'memory';
      showNotice('This browser keeps no game data: progress lasts until the page closes.');
      return;
    }
    Module.addRunDependency('whirl-progress');
    FS.syncfs(true, (err) => {
      if (err) {
        whirl.storage = 'memory';
        whirl.errors.push('progress read failed: ' + err);
        showNotice('Saved progress could not be read here: this visit starts fresh and is not kept.');
      } else {
        whirl.storage = 'indexeddb';
      }
      Module.removeRunDependency('whirl-progress');
    });
  }

  // Leaving the page (tab switched, app closed, reload) copies the progress folder right away.
  document.addEventListener('visibilitychange', () => { if (document.hidden) sync(); });
  window.addEventListener('pagehide', sync);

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

  // Emscripten reports the data download as "Downloading data... (done/total)".
  function setStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (m) {
      fill.style.width = Math.min(100, (100 * Number(m[1])) / Math.max(1, Number(m[2]))) + '%';
      loadingText.textContent = 'Loading… ' + Math.round(Number(m[2]) / 1024) + ' KB';
    } else if (text) {
      loadingText.textContent = text.replace(/\.\.\.$/, '…');
    }
  }

  const args = [];
  if (params.get('seed') !== null) args.push('--seed', params.get('seed'));

  window.Module = {
    canvas,
    arguments: args,
    preRun: [mountProgress],
    setStatus,
    print: (line) => { whirl.log.push(line); console.log(line); },
    printErr: (line) => { whirl.log.push(line); console.warn(line); },
    onAbort: (what) => {
      whirl.errors.push('aborted: ' + what);
      loadingText.textContent = 'The game stopped: ' + what;
      loading.style.display = 'flex';
    },
    whirlPublish(status) {
      // The game draws its own loading screen once it runs.
      if (whirl.status === null) loading.style.display = 'none';
      whirl.status = status;
      if (status.state === 'menu' && whirl.menuAt === null) whirl.menuAt = performance.now();
    },
    whirlPlaceNameBox: placeNameBox,
    whirlSync: sync,
    whirlFatal(text) {
      whirl.errors.push(text);
      loadingText.textContent = text;
    },
  };

  // Works offline after the first visit, and can be added to the home screen.
  if ('serviceWorker' in navigator && params.get('offline') !== '0') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((err) => whirl.errors.push('service worker: ' + err));
    });
  }
})();
