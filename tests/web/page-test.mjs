// The phone page, played in headless chromium with phone emulation and real touch events sent
// through the DevTools protocol: a portrait phone, then the same phone turned to landscape.
// Everything waits on the game's own frame counter, never on the clock: software WebGL draws a
// few frames a second here. Writes screenshots and figures to OUT_DIR.
//   node --experimental-websocket page-test.mjs BUILD_DIR OUT_DIR
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchChromium, Page, startServer } from './cdp.mjs';
import { decodePng } from './png.mjs';

const [buildDir, outDir] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const failures = [];
const figures = {};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (...a) => console.log('page test:', ...a);

// A speed goal: said, met or not, but never a failure (the machine's load moves these figures;
// they are for reading, as the benchmarks' are).
function goal(ok, what) {
  log(ok ? 'goal met    ' : 'goal NOT met', what);
  (figures.goals = figures.goals || []).push({ met: !!ok, what });
  return ok;
}

function check(ok, what) {
  if (ok) { log('ok  ', what); } else { log('FAIL', what); failures.push(what); }
  return ok;
}

// ---- the game's state, read through window.whirl --------------------------------------------

const status = (page) => page.eval('window.whirl ? window.whirl.status : null');

// Waits until `pred(status)` holds, giving up after `frames` game frames (or, should the game
// stop drawing altogether, after `stallSeconds` without a new frame).
async function waitFor(page, what, pred, frames, stallSeconds = 120) {
  let first = null, last = -1, lastChange = Date.now();
  for (;;) {
    const s = await status(page).catch(() => null);
    if (s) {
      if (first === null) first = s.frame;
      if (s.frame !== last) { last = s.frame; lastChange = Date.now(); }
      if (pred(s)) return s;
      if (s.frame - first > frames) throw new Error(`${what}: not after ${frames} frames (${JSON.stringify(s)})`);
    }
    if (Date.now() - lastChange > stallSeconds * 1000) {
      const errors = await page.eval('window.whirl && window.whirl.errors').catch(() => null);
      throw new Error(`${what}: no new frame for ${stallSeconds} s (${JSON.stringify(s)} ${JSON.stringify(errors)})`);
    }
    await sleep(100);
  }
}

async function waitFrames(page, n) {
  const start = (await status(page)).frame;
  return waitFor(page, `${n} frames`, (s) => s.frame >= start + n, n + 5);
}

// Pictures to look at afterwards; one that cannot be taken is noted, not a failure.
async function screenshot(page, name) {
  try {
    const shot = await page.browser.send('Page.captureScreenshot', { format: 'png' }, page.sessionId, 60000);
    writeFileSync(join(outDir, name + '.png'), Buffer.from(shot.data, 'base64'));
  } catch (err) {
    log(`(no ${name} screenshot: ${err.message})`);
  }
}

// ---- touch ------------------------------------------------------------------------------------

const touch = (page, type, points) =>
  page.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })) });

async function tap(page, x, y) {
  await touch(page, 'touchStart', [[x, y, 1]]);
  await waitFrames(page, 2);
  await touch(page, 'touchEnd', []);
}

// ---- the stick, as drawn -------------------------------------------------------------------------

// The centre of the stick's knob as the page shows it within `reach` CSS px of `at`: the middle of
// the pixels of the knob's light inner disc in a screenshot of that square, and how many there are.
async function drawnKnob(page, at, reach = 80) {
  const clip = { x: Math.max(0, at[0] - reach), y: Math.max(0, at[1] - reach), width: 2 * reach, height: 2 * reach, scale: 1 };
  const shot = await page.browser.send('Page.captureScreenshot', { format: 'png', clip }, page.sessionId, 60000);
  const img = decodePng(Buffer.from(shot.data, 'base64'));
  const k = img.width / clip.width;  // image pixels per CSS px
  let n = 0, sx = 0, sy = 0;
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const i = (y * img.width + x) * 4;
      if (Math.abs(img.rgba[i] - 219) > 8 || Math.abs(img.rgba[i + 1] - 230) > 8 || Math.abs(img.rgba[i + 2] - 255) > 8) continue;
      n++; sx += x + 0.5; sy += y + 0.5;
    }
  }
  if (n === 0) return { pixels: 0, at: null };
  return { pixels: n / (k * k), at: [clip.x + sx / n / k, clip.y + sy / n / k] };
}

// A finger held at the bottom left, the bottom right and the middle of the lower half, then
// moved: the knob shows under it each time, so the base came down where the finger did.
async function checkStickUnderFinger(page, phone, label) {
  const scale = Math.min(phone.width / 720, phone.height / 960);  // the HUD canvas' points per unit
  const disc = Math.PI * (31 * scale) ** 2;  // the knob's inner disc, CSS px
  const presses = { 'bottom left': [0.14, 0.88], 'bottom right': [0.86, 0.88], middle: [0.5, 0.64] };
  for (const [where, [fx, fy]] of Object.entries(presses)) {
    const down = [Math.round(phone.width * fx), Math.round(phone.height * fy)];
    const moved = [down[0] + Math.round(28 * scale), down[1] - Math.round(22 * scale)];
    await touch(page, 'touchStart', [[down[0], down[1], 1]]);
    await waitFrames(page, 2);
    let k = await drawnKnob(page, down);
    check(k.at && k.pixels > disc / 3 && Math.hypot(k.at[0] - down[0], k.at[1] - down[1]) < 4,
      `${label}: a finger down at the ${where} (${down}) has the stick drawn under it (knob at ${k.at && k.at.map((v) => v.toFixed(1))})`);
    await touch(page, 'touchMove', [[moved[0], moved[1], 1]]);
    await waitFrames(page, 2);
    k = await drawnKnob(page, moved);
    check(k.at && k.pixels > disc / 3 && Math.hypot(k.at[0] - moved[0], k.at[1] - moved[1]) < 4,
      `${label}: moved to ${moved}, the knob follows the finger (knob at ${k.at && k.at.map((v) => v.toFixed(1))})`);
    if (where === 'middle') await screenshot(page, `${label}-stick`);
    await touch(page, 'touchEnd', []);
    await waitFrames(page, 2);
  }
}

// ---- the phone --------------------------------------------------------------------------------

async function setPhone(page, { width, height, landscape }) {
  await page.send('Emulation.setDeviceMetricsOverride', {
    width, height, mobile: true,
    // A phone's ratio of 3; the page is asked to cap it at 1, which keeps software WebGL quick
    // and shows that the cap holds.
    deviceScaleFactor: 3,
    screenOrientation: landscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
  });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
}

async function load(page, url, reload = false) {
  if (reload) await page.send('Page.reload', { ignoreCache: false });
  else await page.send('Page.navigate', { url });
  await sleep(500);
  return waitFor(page, 'the menu', (s) => s.state === 'menu' && s.play !== null, 600);
}

async function canvasFits(page, phone, what) {
  const c = await page.eval(`(() => { const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, iw: innerWidth, ih: innerHeight,
             scrollable: document.scrollingElement.scrollHeight > innerHeight }; })()`);
  check(c.cw === phone.width && c.ch === phone.height, `${what}: the canvas fills the ${phone.width}x${phone.height} view (${c.cw}x${c.ch})`);
  check(c.w === c.cw && c.h === c.ch, `${what}: drawn at the capped pixel ratio (${c.w}x${c.h})`);
  check(!c.scrollable, `${what}: nothing to scroll`);
}

// Taps play, drags the stick with one finger while a second one wanders about, and checks the
// hero went the way of the first finger; then lets the match run to its outcome.
async function playMatch(page, phone, label) {
  const before = await status(page);
  const silent = await page.eval('window.whirl.audio()');
  await tap(page, before.play[0], before.play[1]);
  await waitFor(page, `${label}: the match starts on a tap`, (s) => s.state === 'gameplay', 60);
  check(true, `${label}: a tap on play starts the match`);
  // The browser starts the sound when the tap's resume() settles, which can take a few frames
  // on a loaded machine.
  let sound = [];
  for (let i = 0; i < 50; i++) {
    sound = await page.eval('window.whirl.audio()');
    if (sound.length > 0 && sound.every((st) => st === 'running')) break;
    await sleep(100);
  }
  check(sound.length > 0 && sound.every((st) => st === 'running'), `${label}: sound runs after the tap (${silent} -> ${sound})`);
  // Paced while the fingers are down: every frame is 1/60 s of game time however slowly this
  // machine draws, so the stick's checks and the drag walk the hero a few metres at most, not
  // (at five frames a second on a busy machine) into a rival or the water.
  await page.eval('window.whirl.pace(60)');
  await waitFrames(page, 3);
  await checkStickUnderFinger(page, phone, label);
  const matchStart = await status(page);
  const matchStartAt = Date.now();
  const start = matchStart.hero;

  // Towards the middle of the arena, away from the water (a drag to the right walks to +x).
  const way = start[0] < 0 ? 1 : -1;
  const x0 = phone.width / 2, y0 = phone.height * 0.8;
  await touch(page, 'touchStart', [[x0, y0, 1]]);
  for (let i = 1; i <= 2; i++) {
    await touch(page, 'touchMove', [[x0 + way * 40 * i, y0, 1]]);
    await waitFrames(page, 1);
  }
  // A second finger lands on the upper half and moves: the stick keeps following the first.
  const fx = phone.width * 0.3, fy = phone.height * 0.25;
  await touch(page, 'touchStart', [[x0 + way * 80, y0, 1], [fx, fy, 2]]);
  for (let i = 1; i <= 3; i++) {
    await touch(page, 'touchMove', [[x0 + way * 80, y0, 1], [fx, fy + 15 * i, 2]]);
    await waitFrames(page, 1);
  }
  await waitFrames(page, 30);  // half a second of game time held
  await screenshot(page, `${label}-drag`);
  const end = (await status(page)).hero;
  log(`${label}: hero from ${start} to ${end}`);
  await touch(page, 'touchEnd', []);
  await page.eval('window.whirl.pace(0)');  // the rest of the match on the clock
  const dx = end[0] - start[0], dz = end[1] - start[1];
  const moved = Math.hypot(dx, dz);
  check(moved > 1.0 && Math.abs(dx) > Math.abs(dz) && Math.sign(dx) === way,
    `${label}: a sideways drag moves the hero sideways (moved ${moved.toFixed(2)} m: dx ${dx.toFixed(2)}, dz ${dz.toFixed(2)})`);

  const done = await waitFor(page, `${label}: the outcome`, (s) => s.outcome !== null, 4000);
  // The game's own share of a frame (its step, without the browser's drawing), and the whole
  // frame as seen here, which software WebGL dominates.
  const frames = done.frame - matchStart.frame;
  figures[label] = {
    frames,
    stepMs: Number(((done.busyMs - matchStart.busyMs) / frames).toFixed(2)),
    frameMs: Math.round((Date.now() - matchStartAt) / frames),
  };
  log(`${label}: ${frames} frames of play, the game's step ${figures[label].stepMs} ms a frame, ` +
    `${figures[label].frameMs} ms a whole frame`);
  // The outcome panel enters once the death has played, about a second of real time, and
  // then animates in: the picture is of the panel, not of the moment before it.
  await sleep(2000);
  await waitFrames(page, 3);
  await screenshot(page, `${label}-outcome`);
  const after = await status(page);
  check(after.matches === before.matches + 1, `${label}: the match counter went ${before.matches} -> ${after.matches}`);
  check(after.coins !== before.coins, `${label}: the ${done.outcome} paid out (${before.coins} -> ${after.coins} coins)`);
  return after;
}

// The progress folder is copied to IndexedDB after each flush: wait for the copy to finish.
async function waitStored(page, since) {
  for (let i = 0; i < 600; i++) {
    const w = await page.eval('({ syncs: window.whirl.syncs, syncing: window.whirl.syncing, storage: window.whirl.storage })');
    if (w.storage !== 'indexeddb') throw new Error('progress is not on IndexedDB: ' + w.storage);
    if (w.syncs > since && !w.syncing) return w.syncs;
    await sleep(100);
  }
  throw new Error(`the progress copy to IndexedDB never finished (${JSON.stringify(await gameErrors(page))})`);
}

const syncs = (page) => page.eval('window.whirl.syncs');

// The lines the game logged as errors (a save that failed, a file it could not read...).
const gameErrors = (page) => page.eval('window.whirl.errorLines');
async function checkGameLog(page, what) {
  const logged = await gameErrors(page);
  check(logged.length === 0, `${what}: the game logged no errors (${JSON.stringify(logged)})`);
}

async function main() {
  const server = await startServer(buildDir);
  const { browser, close } = await launchChromium();
  let serverUp = true;
  // WHIRL_PAGE_TEST=visits measures the three visits alone (while working on start-up).
  if (process.env.WHIRL_PAGE_TEST === 'visits') {
    await close();
    try {
      await measureVisits(`http://127.0.0.1:${server.port}`);
    } catch (err) {
      failures.push(String(err.stack || err));
      log('FAIL', err.stack || err);
    } finally {
      await server.stop();
    }
    if (failures.length) process.exit(1);
    return;
  }
  // WHIRL_PAGE_TEST=replays plays the replay part alone (while working on it).
  if (process.env.WHIRL_PAGE_TEST === 'replays') {
    try {
      await replayFiles(browser, server.port, { width: 390, height: 844, landscape: false }, { width: 844, height: 390, landscape: true });
    } finally {
      await close();
      await server.stop();
    }
    if (failures.length) process.exit(1);
    return;
  }
  try {
    let page = await Page.open(browser);
    const url = `http://127.0.0.1:${server.port}/index.html?countdown=25&dpr=1`;
    const portrait = { width: 390, height: 844, landscape: false };
    const landscape = { width: 844, height: 390, landscape: true };

    // Portrait: first visit, a match, the progress after a reload, a name typed.
    await setPhone(page, portrait);
    const navStart = Date.now();
    let s = await load(page, url);
    figures.menuMs = Math.round(await page.eval('window.whirl.menuAt'));
    log(`menu after ${figures.menuMs} ms from navigation (${Date.now() - navStart} ms as seen here)`);
    // What the first visit downloaded: the server sends the brotli copies scripts/web writes.
    const sizes = await page.eval(`performance.getEntriesByType('resource').filter((e) => /whirl\\.(wasm|js|data)$/.test(e.name))
      .map((e) => ({ name: e.name.split('/').pop(), encoded: e.encodedBodySize, decoded: e.decodedBodySize }))`);
    for (const name of ['whirl.wasm', 'whirl.js', 'whirl.data']) {
      const e = sizes.find((x) => x.name === name);
      const brotli = statSync(join(buildDir, `${name}.br`)).size;
      check(e && e.encoded === brotli && e.encoded < e.decoded,
        `first visit: ${name} arrives as its brotli copy (${e ? `${e.encoded} of ${e.decoded} bytes` : 'not fetched'}, the copy ${brotli})`);
    }
    figures.downloadBytes = sizes.reduce((sum, e) => sum + e.encoded, 0);
    check(await page.eval("window.whirl.storage === 'indexeddb'"), 'portrait: progress is kept in IndexedDB');
    await screenshot(page, 'portrait-menu');
    await canvasFits(page, portrait, 'portrait');

    let synced = await syncs(page);
    s = await playMatch(page, portrait, 'portrait');
    // Every save is kept even when the page goes at once: each is reloaded 0.3 s after it.
    const stored = { coins: s.coins, matches: s.matches };
    s = await quickReload(page, url);
    check(s.coins === stored.coins && s.matches === stored.matches,
      `portrait: a reload 0.3 s after the pay-out keeps the coins (${s.coins}) and the match counter (${s.matches})`);
    s = await buyACard(page, s);
    const bought = { coins: s.coins, cards: s.cards };
    s = await quickReload(page, url);
    check(s.coins === bought.coins && s.cards === bought.cards,
      `portrait: a reload 0.3 s after a purchase keeps it (${s.coins} coins, ${s.cards} cards)`);

    // The name: a tap on the field raises the page's text box (the phone's keyboard), typing
    // goes in through it, Done stores it.
    const box = await waitForNameBox(page);
    await tap(page, box.x, box.y);
    check(await page.eval("document.activeElement && document.activeElement.id === 'name'"),
      'portrait: a tap on the name field focuses a real text box');
    await page.send('Input.insertText', { text: 'Kai Tester' });
    await waitFrames(page, 2);
    synced = await syncs(page);
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    s = await waitFor(page, 'the typed name stored', (st) => st.storedName === 'Kai Tester', 60);
    check(true, 'portrait: the name typed into the text box is stored');
    await screenshot(page, 'portrait-name');
    await checkGameLog(page, 'portrait');
    s = await quickReload(page, url);
    check(s.storedName === 'Kai Tester', `portrait: a reload 0.3 s after the name was typed keeps it (${s.storedName})`);

    // A hidden tab pauses the game (game time stands still while frames go on) and saves.
    await hideAndShow(page);

    // Turned to landscape in place: the canvas follows.
    await setPhone(page, landscape);
    await waitFrames(page, 4);
    await canvasFits(page, landscape, 'landscape (rotated)');
    // The next visit, in landscape, in a new tab of the same browser (same storage). (A reload
    // right after emulating the turn can leave headless chromium's compositor without frames:
    // no screenshots, no touches.)
    const first = page;
    page = await Page.open(browser);
    await first.close();
    await setPhone(page, landscape);
    s = await load(page, url);
    check(s.storedName === 'Kai Tester', `landscape: the stored name is there on the next visit (${s.storedName})`);
    await screenshot(page, 'landscape-menu');
    synced = await syncs(page);
    s = await playMatch(page, landscape, 'landscape');
    await waitStored(page, synced);
    await checkGameLog(page, 'landscape');
    const stored2 = { coins: s.coins, matches: s.matches };

    // A second tab of the game: it plays on what was saved and keeps nothing, until the first
    // one goes; then it takes over with the first one's latest progress.
    page = await twoTabs(browser, page, landscape, url, stored2);

    // A newer game's store met by this page: kept as it is, played without saving.
    page = await newerStore(page, url, stored2);

    // Storage refused outright, and storage that takes no more: the page says so and plays on,
    // and the progress kept before is still there afterwards.
    page = await refusedStorage(browser, page, landscape, url, stored2);

    // A match's replay saved from the page, opened again from that file and from a link, and a
    // file that is no replay of this game refused.
    await replayFiles(browser, server.port, portrait, landscape);

    // Offline: the service worker has every file, so the page comes up with the server gone.
    const controlled = await page.eval('navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null)');
    check(controlled, 'the service worker controls the page');
    await server.stop();
    serverUp = false;
    s = await load(page, url, true);
    check(s.coins === stored2.coins && s.matches === stored2.matches,
      `offline: the page loads with the server stopped, progress intact (${s.coins} coins, ${s.matches} matches)`);
    await screenshot(page, 'offline-menu');
    const errors = await page.eval('window.whirl.errors');
    check(errors.length === 0, `no page errors (${JSON.stringify(errors)})`);
    await checkGameLog(page, 'offline');
  } catch (err) {
    failures.push(String(err.stack || err));
    log('FAIL', err.stack || err);
  } finally {
    await close();
    if (serverUp) await server.stop();
  }
  // The speed figures, each in a browser of its own (a fresh one for the first visit).
  const speedServer = await startServer(buildDir);
  const base = `http://127.0.0.1:${speedServer.port}`;
  try {
    const { browser, close: closeBrowser } = await launchChromium();
    try {
      await measureFrames(browser, base, { width: 390, height: 844, landscape: false }, 'portrait');
      await measureFrames(browser, base, { width: 844, height: 390, landscape: true }, 'landscape');
    } finally {
      await closeBrowser();
    }
    await measureVisits(base);
  } catch (err) {
    failures.push(String(err.stack || err));
    log('FAIL', err.stack || err);
  } finally {
    await speedServer.stop();
  }
  if (saveTimes.length) {
    // A save reloaded away before its IndexedDB copy finished lives on in the snapshot alone.
    const stored = saveTimes.map((t) => t.storedMs).filter((v) => v !== null);
    figures.saveToSnapshotMs = Number(Math.max(...saveTimes.map((t) => t.snapshotMs)).toFixed(1));
    figures.saveToIndexedDbMs = stored.length ? Math.round(Math.max(...stored)) : null;
    figures.savesReloadedBeforeIndexedDb = saveTimes.length - stored.length;
    log(`from a save to its copy: ${figures.saveToSnapshotMs} ms to the local snapshot at most; ` +
      `${figures.saveToIndexedDbMs} ms to IndexedDB at most, ${figures.savesReloadedBeforeIndexedDb} of ` +
      `${saveTimes.length} saves reloaded away before that copy finished (kept by the snapshot)`);
  }
  writeFileSync(join(outDir, 'figures.json'), JSON.stringify(figures, null, 2));
  if (failures.length) {
    // Named again at the end, where a log cut to its tail still shows them.
    log(`${failures.length} failure(s):`);
    for (const f of failures) log('  -', String(f).split('\n')[0]);
    writeFileSync(join(outDir, 'failures.txt'), failures.map((f) => String(f).split('\n')[0] + '\n').join(''));
    process.exit(1);
  }
  log('all good');
}

// ---- how fast, on a phone-like budget ---------------------------------------------------------

const metrics = async (page) => Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
const partNames = ['simulation', 'build', 'scene', 'ui', 'input', 'sound', 'present', 'page'];

// The page's main thread during an autopilot match (seed 1), at the CPU's own speed and slowed
// down four times as a stand-in for a mid-range phone: its busy time a frame (chromium's own
// count), the game's parts of it (timed inside the game's frame: the simulation, gathering the
// frame, the scene's WebGL calls, the UI, input, sound, presenting, telling the page), and the
// rest (the browser's own work for the page: scheduling, compositing, garbage collection).
async function measureFrames(browser, base, phone, label) {
  const page = await Page.open(browser);
  await setPhone(page, phone);
  await page.send('Performance.enable');
  let s = await load(page, `${base}/index.html?autopilot=1&seed=1&dpr=1&countdown=90&offline=0`);
  await tap(page, s.play[0], s.play[1]);
  s = await waitFor(page, `${label}: the autopilot's match`, (st) => st.state === 'gameplay', 60);
  await waitFrames(page, 30);
  const result = {};
  // Paced as a 60 Hz phone (each frame 1/60 s of game time, so one physics step a frame where the
  // slow software frames take five), the goal's frame; then as the clock goes.
  for (const pace of [60, 0]) {
    await page.eval(`window.whirl.pace(${pace})`);
    for (const rate of [1, 4]) {
      await page.send('Emulation.setCPUThrottlingRate', { rate });
      await waitFrames(page, 5);
      const m0 = await metrics(page);
      const s0 = await status(page);
      const t0 = Date.now();
      let s1 = s0, maxDraws = 0;
      while (s1.frame < s0.frame + (rate === 1 ? 120 : 60) && s1.state === 'gameplay') {
        await sleep(150);
        s1 = await status(page);
        maxDraws = Math.max(maxDraws, s1.draws.scene + s1.draws.ui);
      }
      const m1 = await metrics(page);
      const wallMs = Date.now() - t0;
      const n = s1.frame - s0.frame;
      if (n === 0) {
        log(`${label}: no frames of play left to measure at ${rate}x CPU${pace ? `, paced at ${pace} Hz` : ''} (${s1.state})`);
        continue;
      }
      const per = (v) => Number((v / n).toFixed(2));
      const parts = Object.fromEntries(partNames.map((k) => [k, per(s1.parts[k] - s0.parts[k])]));
      const busy = per(1000 * (m1.TaskDuration - m0.TaskDuration));
      const game = partNames.reduce((t, k) => t + parts[k], 0);
      // Software WebGL draws a few frames a second here: each frame then steps the game's physics
      // several times (a fixed step of 0.02 s), where a phone drawing 60 a second steps it once.
      const gameMs = per(1000 * (s1.time - s0.time));
      const key = `x${rate}${pace ? `at${pace}` : ''}`;
      result[key] = { frames: n, mainThreadMs: busy, parts, browserMs: Number((busy - game).toFixed(2)), maxDraws,
        frameMs: Math.round(wallMs / n), gameMsPerFrame: gameMs };
      log(`${label}${pace ? `, paced at ${pace} Hz` : ''}: main thread ${busy} ms a frame at ${rate}x CPU (${n} frames, one every ` +
        `${Math.round(wallMs / n)} ms of ${gameMs} ms of game time, at most ${maxDraws} draw calls): ` +
        partNames.map((k) => `${k} ${parts[k]}`).join(', ') + `, the browser's own ${result[key].browserMs}`);
    }
  }
  await page.eval('window.whirl.pace(0)');
  await page.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();
  figures.frame = figures.frame || {};
  figures.frame[label] = result;
  goal(result.x4at60 && result.x4at60.mainThreadMs <= 12, `${label}: the main thread's work a 60 Hz frame at 4x slowdown is at most 12 ms ` +
    `(${result.x4at60?.mainThreadMs} ms` + (result.x4 ? `; ${result.x4.mainThreadMs} ms a frame as the clock goes, ${result.x4.gameMsPerFrame} ms of game time each` : '; not measured as the clock goes: its match had ended') + ')');
  const draws = Math.max(...Object.values(result).map((r) => r.maxDraws));
  check(draws <= 150, `${label}: at most 150 draw calls a frame (${draws})`);
}

// A phone on a slow network (150 ms round trip, 1.6 Mbit/s down) with the CPU slowed four
// times: a first visit, from an empty browser, and two visits after it served by the service
// worker (the second with the compiled game in the browser's code cache). The loading picture
// must be up within a second, the menu within six, and a repeat visit's menu within the game's
// own loading bar's time (2 s) and one second more.
async function measureVisits(base) {
  const { browser, close } = await launchChromium();
  const visits = {};
  try {
    const page = await Page.open(browser);
    await setPhone(page, { width: 390, height: 844, landscape: false });
    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    await page.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const url = `${base}/index.html?dpr=1`;
    const visit = async (name, reload) => {
      if (reload) await page.send('Page.reload', { ignoreCache: false }); else await page.send('Page.navigate', { url });
      // The bar as drawn while it fills: the bytes the page counted, sampled as it goes.
      const progress = [];
      for (let i = 0; i < 600; i++) {
        const w = await page.eval('window.whirl ? { bytes: window.whirl.loads && window.whirl.loads.bytes, fill: document.querySelector("#loading .fill").style.width, shown: getComputedStyle(document.getElementById("loading")).display !== "none", status: window.whirl.status && window.whirl.status.state } : null').catch(() => null);
        if (w && w.bytes !== undefined && w.shown && (progress.length === 0 || progress[progress.length - 1] !== w.fill)) progress.push(w.fill);
        if (w && w.status === 'menu') break;
        await sleep(100);
      }
      await waitFor(page, `${name}: the menu`, (st) => st.state === 'menu' && st.play !== null, 600);
      const t = await page.eval(`(() => { const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
        return { picture: paint ? paint.startTime : null, menu: window.whirl.menuAt, loads: window.whirl.loads,
                 fromWorker: !!(navigator.serviceWorker && navigator.serviceWorker.controller) }; })()`);
      visits[name] = { pictureMs: Math.round(t.picture), menuMs: Math.round(t.menu), downloadedMs: Math.round(t.loads.downloadedAt),
        compiledMs: Math.round(t.loads.compiledAt), gameStartedMs: Math.round(t.loads.startedAt), fromWorker: t.fromWorker, bar: progress };
      log(`${name}: loading picture at ${visits[name].pictureMs} ms, downloaded at ${visits[name].downloadedMs} ms, compiled at ` +
        `${visits[name].compiledMs} ms, the game's first frame at ${visits[name].gameStartedMs} ms, the menu at ${visits[name].menuMs} ms ` +
        `(served by the service worker: ${t.fromWorker}; the bar went ${progress.join(' ')})`);
      return visits[name];
    };
    const first = await visit('first visit', false);
    goal(first.pictureMs <= 1000, `first visit: the page's loading picture is up within 1 s (${first.pictureMs} ms)`);
    check(first.bar.length >= 3, `first visit: the bar fills as the bytes come in (${first.bar.join(' ')})`);
    goal(first.menuMs <= 6000, `first visit: the menu within 6 s on a phone-like network and CPU (${first.menuMs} ms)`);
    // The service worker keeps every file once it has installed.
    for (let i = 0; i < 600; i++) {
      const ready = await page.eval(`caches.keys().then((keys) => keys.length ? caches.open(keys[0]).then((c) => c.keys()).then((k) => k.length) : 0)`);
      if (ready >= 9 && await page.eval('navigator.serviceWorker.controller !== null')) break;
      await sleep(200);
    }
    const repeat = await visit('repeat visit', true);
    const cached = await visit('repeat visit, compiled game cached', true);
    for (const r of [repeat, cached]) {
      goal(r.fromWorker && r.menuMs <= 3000, `a repeat visit served by the service worker reaches the menu within the loading bar's 2 s and 1 s more (${r.menuMs} ms)`);
    }
  } finally {
    await close();
  }
  figures.visits = visits;
}

// ---- progress that must survive the page going away ------------------------------------------

const saveTimes = [];

// Reloads 0.3 s after the last save, far sooner than an IndexedDB copy may take under load, and
// notes how long that save took to reach each copy.
async function quickReload(page, url) {
  await sleep(300);
  const last = await page.eval('window.whirl.lastSave');
  if (last) saveTimes.push(last);
  return load(page, url, true);
}

// UNLOCK, pressed as a player would (a second tap confirms where the game asks for one), until
// the coins are spent.
async function buyACard(page, before) {
  if (!check(before.unlock !== null, `a card can be bought with ${before.coins} coins`)) return before;
  await tap(page, before.unlock[0], before.unlock[1]);
  let s = await waitFrames(page, 3);
  if (s.coins === before.coins && s.unlock !== null) await tap(page, s.unlock[0], s.unlock[1]);
  s = await waitFor(page, 'the purchase', (st) => st.coins < before.coins, 60);
  check(s.cards === before.cards + 1, `UNLOCK bought a card (${before.cards} -> ${s.cards}, ${before.coins} -> ${s.coins} coins)`);
  return s;
}

// The notice the page showed last that says `what`, or null.
const noticeShown = (page, what) => page.eval(`window.whirl.notices.filter((n) => n.includes(${JSON.stringify(what)})).pop() || null`);

async function typeName(page, name) {
  const box = await waitForNameBox(page);
  await tap(page, box.x, box.y);
  await page.send('Input.insertText', { text: name });
  await waitFrames(page, 2);
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  return waitFor(page, `the name ${name} taken`, (st) => st.storedName === name, 60);
}

async function twoTabs(browser, first, phone, url, kept) {
  const second = await Page.open(browser);
  await setPhone(second, phone);
  await load(second, url);
  check(await second.eval("window.whirl.storage === 'other-tab'"), 'a second tab does not keep progress while the first does');
  const said = await noticeShown(second, 'another tab');
  check(said !== null, `the second tab says so (${await second.eval('window.whirl.notices')})`);
  await typeName(second, 'Second Tab');
  // The first tab goes: the second takes over at its menu, from the first one's saved progress.
  await first.close();
  for (let i = 0; i < 600; i++) {
    const w = await second.eval("window.whirl && window.whirl.status && window.whirl.storage + ' ' + window.whirl.status.state").catch(() => null);
    if (w === 'indexeddb menu') break;
    await sleep(100);
  }
  const s = await status(second);
  check(await second.eval("window.whirl.storage === 'indexeddb'"), 'once the first tab closed, the second one keeps progress');
  check(s.storedName === 'Kai Tester' && s.coins === kept.coins,
    `and it starts from the first tab's progress, not its own (${s.storedName}, ${s.coins} coins)`);
  return second;
}

async function newerStore(page, url, kept) {
  // The store's format version (the file header's user_version) raised as a newer game would.
  const setVersion = (v) => page.eval(`(() => { const p = '/home/web_user/.local/share/whirl-arena/prefs.sqlite3';
    const f = Module.FS.readFile(p); new DataView(f.buffer, f.byteOffset).setUint32(60, ${v}); Module.FS.writeFile(p, f);
    Module.whirlSync(); })()`);
  await setVersion(3);
  let s = await quickReload(page, url);
  check(s.store === 'newer' && s.coins === kept.coins,
    `a store of a newer version is read and not saved over (${s.store}, ${s.coins} coins)`);
  const said = await noticeShown(page, 'newer version');
  check(said !== null, `the page says a newer version saved it (${await page.eval('window.whirl.notices')})`);
  await setVersion(2);
  s = await quickReload(page, url);
  check(s.store === 'saving' && s.coins === kept.coins, `put back, it is saved to again (${s.store}, ${s.coins} coins)`);
  return page;
}

async function refusedStorage(browser, owner, phone, url, kept) {
  await owner.close();  // one tab at a time: otherwise the owner, not the storage, says no
  const refusals = [
    { what: 'storage refused', script: `Object.defineProperty(window, 'indexedDB', { get: () => ({
        open() { throw new DOMException('refused', 'SecurityError'); } }) });
      Storage.prototype.setItem = function () { throw new DOMException('refused', 'SecurityError'); };`,
      expect: 'memory', says: 'not kept' },
    { what: 'storage full', script: `IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); };
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };`,
      expect: 'indexeddb', says: 'could not be saved' },
  ];
  for (const r of refusals) {
    const page = await Page.open(browser);
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: r.script });
    await setPhone(page, phone);
    await load(page, url);
    check(await page.eval(`window.whirl.storage === '${r.expect}'`), `${r.what}: the game still comes up and plays`);
    await typeName(page, 'Refused');  // a save the storage will not take
    await waitFrames(page, 5);
    const said = await noticeShown(page, r.says);
    check(said !== null, `${r.what}: the page says progress is not kept (${await page.eval('window.whirl.notices')})`);
    await page.close();
  }
  const page = await Page.open(browser);
  await setPhone(page, phone);
  const s = await load(page, url);
  check(s.storedName === 'Kai Tester' && s.coins === kept.coins,
    `after the refusals the progress kept before is intact (${s.storedName}, ${s.coins} coins)`);
  return page;
}

async function hideAndShow(page) {
  const setHidden = (hidden) => page.eval(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  const before = await syncs(page);
  await setHidden(true);
  const a = await waitFor(page, 'the game paused', (s) => s.hidden, 10);
  const b = await waitFrames(page, 6);
  check(b.time === a.time, `a hidden tab pauses the game (game time ${a.time.toFixed(2)} s -> ${b.time.toFixed(2)} s over 6 frames)`);
  await waitStored(page, before);
  check(true, 'a hidden tab copies the progress to IndexedDB');
  await setHidden(false);
  const c = await waitFrames(page, 6);
  check(!c.hidden && c.time > b.time, `back on screen the game goes on (game time ${c.time.toFixed(2)} s)`);
}

async function waitForNameBox(page) {
  for (let i = 0; i < 300; i++) {
    const r = await page.eval(`(() => { const b = document.getElementById('name');
      if (b.style.display !== 'block') return null;
      const r = b.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    if (r) return r;
    await sleep(100);
  }
  throw new Error('the name box never showed over the name field');
}

// ---- replays: save, open, refuse ----------------------------------------------------------------

// The lines of the `arena`-th arena scene of a log (1 for the first), as a replay of it writes
// them: from its build's first line (stamped frame 0) to the line before the next scene's build.
function matchLines(lines, arena) {
  const isLoad = (i) => lines[i].startsWith('{"ev":"scene_loaded"');
  const loads = lines.map((_, i) => i).filter(isLoad);
  const buildStart = (load) => {
    while (load > 0 && lines[load - 1].includes('"frame":0,"t":0.0,') && !isLoad(load - 1)) load--;
    return load;
  };
  if (arena >= loads.length) return [];
  return lines.slice(buildStart(loads[arena]), arena + 1 < loads.length ? buildStart(loads[arena + 1]) : lines.length);
}
const splitLines = (text) => text.split('\n').filter((l) => l.length > 0);

const control = (page, id) => page.eval(`(() => { const b = document.getElementById('${id}');
  if (!b || b.offsetParent === null) return null; const r = b.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height }; })()`);

async function pickFile(page, path) {
  const { root } = await page.send('DOM.getDocument', {});
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#replay-file' });
  await page.send('DOM.setFileInputFiles', { nodeId, files: [path] });
}

async function waitReplayEnded(page, ended, what) {
  for (let i = 0; i < 3000; i++) {
    const r = await page.eval('window.whirl.replay');
    if (r.ended >= ended && !r.playing) return r;
    await sleep(200);
  }
  throw new Error(`${what}: the replay never ended`);
}

async function replayFiles(browser, port, portrait, landscape) {
  const downloads = resolve(outDir, 'downloads');  // the browser reads picked files by absolute path
  rmSync(downloads, { recursive: true, force: true });
  mkdirSync(downloads, { recursive: true });
  const page = await Page.open(browser);
  try {
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await setPhone(page, portrait);
    const base = `http://127.0.0.1:${port}/index.html?countdown=8&seed=5&capture=1&offline=0&dpr=1`;
    let s = await load(page, base);
    const open = await control(page, 'replay-open');
    check(open !== null && (await control(page, 'replay-save')) === null,
      'replays: the menu offers OPEN REPLAY, and nothing to save yet');
    check(open && open.h >= 44, `replays: the controls are a thumb high (${open && open.h} px)`);
    await screenshot(page, 'replay-menu-portrait');
    await tap(page, s.play[0], s.play[1]);
    await waitFor(page, 'replays: the match starts', (st) => st.state === 'gameplay', 60);
    // A finger steers a while, so the replay has a stick to follow.
    const x0 = portrait.width / 2, y0 = portrait.height * 0.8;
    await touch(page, 'touchStart', [[x0, y0, 1]]);
    for (let i = 1; i <= 6; i++) {
      await touch(page, 'touchMove', [[x0 + 12 * i, y0 - 8 * i, 1]]);
      await waitFrames(page, 4);
    }
    await touch(page, 'touchEnd', []);
    await waitFor(page, 'replays: the match', (st) => st.outcome !== null, 3000);
    await sleep(2500);
    await waitFrames(page, 3);
    await screenshot(page, 'replay-outcome-portrait');
    const save = await control(page, 'replay-save');
    check(save !== null, 'replays: the outcome screen offers SAVE REPLAY');
    // SAVE REPLAY, tapped: a download named for the day and the seed.
    const savedNames = () => readdirSync(downloads).filter((f) => /^whirl-replay-\d{8}-\d{4}-5( \(\d+\))?\.whirlreplay$/.test(f));
    const waitSaved = async (count) => {
      for (let i = 0; i < 300 && savedNames().length < count; i++) await sleep(100);
      await sleep(300);  // written whole
      return savedNames().sort((a, b) => a.length - b.length || a.localeCompare(b))[count - 1] || null;
    };
    await tap(page, save.x, save.y);
    const saved = await waitSaved(1);
    check(saved !== null, `replays: SAVE REPLAY downloads whirl-replay-<date>-<seed>.whirlreplay (${readdirSync(downloads)})`);
    if (!saved) return;
    // The match goes on being kept while its outcome shows: a press and the game's hand-out in
    // one go, with no frame between them, give the same bytes.
    const took = await page.eval(`(() => { document.getElementById('replay-save').click();
      return { bytes: Module.ccall('whirl_replay_take', 'string', [], []),
               lines: Module.ccall('whirl_event_lines', 'string', [], []) }; })()`);
    const handed = Buffer.from(took.bytes, 'base64');
    const live = matchLines(splitLines(took.lines), 1);
    const second = await waitSaved(2);
    const savedPath = join(downloads, second || saved);
    const bytes = readFileSync(savedPath);
    check(handed.length > 0 && bytes.equals(handed), `replays: the saved file is the game's replay (${bytes.length} bytes, ${handed.length} handed out)`);

    // Opened from that file (a copy of it: the browser may still touch its own download, which
    // a file picked before then cannot be read after): the same match plays, writing the same
    // event lines.
    const picked = join(downloads, 'picked.whirlreplay');
    writeFileSync(picked, bytes);
    await pickFile(page, picked);
    await waitFor(page, 'replays: the opened file plays', () => true, 5);
    for (let i = 0; i < 100 && !(await page.eval('window.whirl.replay.playing')); i++) await sleep(100);
    check(await page.eval('window.whirl.replay.playing'),
      `replays: a saved file opened from the picker plays (${await page.eval('window.whirl.notices')})`);
    check((await control(page, 'replay-save')) === null, 'replays: the controls stand aside while it plays');
    await waitFrames(page, 120);
    await screenshot(page, 'replay-playing-portrait');
    const r = await waitReplayEnded(page, 1, 'replays: the opened file');
    const again = splitLines(r.events);
    check(r.playedOut && again.length === live.length && again.every((l, i) => l === live[i]),
      `replays: the opened file played the same match (${again.length} of ${live.length} lines alike up to ` +
      `${again.findIndex((l, i) => l !== live[i])})`);
    s = await waitFrames(page, 3);
    check(s.outcome !== null, 'replays: at its end the player is back on the outcome screen');

    // Files that are no replay of this game: refused with the game's own words, never played.
    const hostile = [
      { name: 'cut-short.whirlreplay', bytes: Buffer.from('WHRLRPLY'), says: 'cut short' },
      { name: 'not-a-replay.whirlreplay', bytes: Buffer.from('<html>not a replay</html>'), says: 'is not a Whirl Arena replay' },
      { name: 'tampered.whirlreplay', bytes: Buffer.concat([bytes.subarray(0, 40), Buffer.alloc(64, 0xff)]), says: '' },
    ];
    for (const h of hostile) {
      const path = join(downloads, h.name);
      writeFileSync(path, h.bytes);
      const before = (await page.eval('window.whirl.notices')).length;
      await pickFile(page, path);
      let said = null;
      for (let i = 0; i < 100 && !said; i++) {
        const notices = await page.eval('window.whirl.notices');
        said = notices.length > before ? notices[notices.length - 1] : null;
        if (!said) await sleep(100);
      }
      // The game's refusal after the file's name, as the desktop game prints it.
      check(said && said.startsWith(`${h.name}: `) && said.length > h.name.length + 8 && said.includes(h.says) &&
        !(await page.eval('window.whirl.replay.playing')), `replays: ${h.name} is refused (${said})`);
    }
    await waitFrames(page, 2);
    await screenshot(page, 'replay-refused-portrait');

    await setPhone(page, landscape);
    await waitFrames(page, 6);
    await screenshot(page, 'replay-outcome-landscape');
    const saveL = await control(page, 'replay-save');
    check(saveL !== null && saveL.h >= 44, 'replays: SAVE REPLAY is there in landscape too');

    // A link carrying the file plays it once the menu is up.
    const link = await Page.open(browser);
    try {
      await setPhone(link, landscape);
      const fragment = bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
      await load(link, `http://127.0.0.1:${port}/index.html?offline=0&dpr=1#replay=${fragment}`);
      for (let i = 0; i < 100 && !(await link.eval('window.whirl.replay.playing')); i++) await sleep(100);
      check(await link.eval('window.whirl.replay.playing'), `replays: a #replay= link of ${fragment.length} characters plays`);
      await waitFrames(link, 60);
      await screenshot(link, 'replay-playing-landscape');
    } finally {
      await link.close().catch(() => {});
    }
  } catch (err) {
    failures.push(String(err.stack || err));
    log('FAIL', err.stack || err);
  } finally {
    await page.close().catch(() => {});
  }
}

await main();
