// Where the page's main thread spends an autopilot match: chromium's sampling profiler over N
// frames of play, its samples summed by function (self time), with the main thread's whole busy
// time beside it. For finding what to make cheaper, not a test.
//   node --experimental-websocket profile.mjs BUILD_DIR [--throttle 4] [--frames 300] [--landscape] [--pace 60]
//     [--startup [--slow-network]] [--save FILE]
// (--pace 60: each frame moves the game 1/60 s on, a 60 Hz phone's frame, however slowly it draws;
// --startup: from navigation to the menu's first frame instead of a match, --slow-network on the
// page test's phone network, so the game's own loading bar has no time left, as on a first visit;
// --save: the profile as chromium gave it, for DevTools or a script)
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { launchChromium, Page } from './cdp.mjs';

const argv = process.argv.slice(2);
const buildDir = argv[0];
const opt = (name, fallback) => { const i = argv.indexOf(name); return i < 0 ? fallback : argv[i + 1]; };
const throttle = Number(opt('--throttle', 1));
const frames = Number(opt('--frames', 300));
const top = Number(opt('--top', 40));
const landscape = argv.includes('--landscape');
const pace = Number(opt('--pace', 0));
const startup = argv.includes('--startup');  // from navigation to the menu instead of a match
const slowNetwork = argv.includes('--slow-network');
const save = opt('--save', null);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The wasm's function names from its name section (a build linked with --profiling-funcs), for
// the samples chromium reports only as wasm-function[N].
function wasmNames(file) {
  const names = new Map();
  let bytes;
  try { bytes = readFileSync(file); } catch { return names; }
  let at = 8;
  const leb = () => { let v = 0, shift = 0, b; do { b = bytes[at++]; v += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80); return v; };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = leb();
    const end = at + size;
    if (id === 0) {
      const len = leb();
      const name = bytes.subarray(at, at + len).toString();
      at += len;
      if (name === 'name') {
        while (at < end) {
          const sub = bytes[at++];
          const subSize = leb();
          const subEnd = at + subSize;
          if (sub === 1) {
            for (let n = leb(); n > 0; n--) {
              const index = leb();
              const l = leb();
              names.set(index, bytes.subarray(at, at + l).toString());
              at += l;
            }
          }
          at = subEnd;
        }
      }
    }
    at = end;
  }
  return names;
}
const names = wasmNames(`${buildDir}/whirl.wasm`);

// Self time by function over the profile, divided by `n` (frames), the costliest first.
function report(profile, n, unit) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i]);
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const f = node.callFrame;
    const wasm = /^wasm-function\[(\d+)\]$/.exec(f.functionName);
    const fn = wasm && names.has(Number(wasm[1])) ? names.get(Number(wasm[1])) : f.functionName || '(anonymous)';
    const key = wasm ? fn : `${fn} ${f.url ? f.url.split('/').pop().slice(0, 12) + ':' + f.lineNumber : ''}`;
    self.set(key, (self.get(key) || 0) + dt);
  }
  console.log(`(${unit})`);
  for (const [k, v] of [...self.entries()].sort((x, y) => y[1] - x[1]).slice(0, top)) console.log(`${(v / n).toFixed(3).padStart(9)}  ${k}`);
}

const child = spawn('/usr/bin/python3', [new URL('../../tools/web/serve.py', import.meta.url).pathname,
  '--port', '0', '--quiet', '--directory', buildDir], { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((resolve) => child.stdout.on('data', (d) => { const m = /serving (\d+)/.exec(String(d)); if (m) resolve(Number(m[1])); }));
const { browser, close } = await launchChromium();
try {
  const page = await Page.open(browser);
  const [width, height] = landscape ? [844, 390] : [390, 844];
  await page.send('Emulation.setDeviceMetricsOverride', { width, height, mobile: true, deviceScaleFactor: 3 });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const st = () => page.eval('window.whirl && window.whirl.status');
  if (startup) {
    // Same origin first, so the page keeps its renderer (and the profiler) through the navigation.
    await page.send('Page.navigate', { url: `http://127.0.0.1:${port}/manifest.webmanifest` });
    await sleep(1000);
    await page.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    if (slowNetwork) {
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
      });
    }
    await page.send('Profiler.enable');
    await page.send('Profiler.setSamplingInterval', { interval: 200 });
    await page.send('Profiler.start');
    await page.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html?dpr=1&offline=0` });
    for (let i = 0; ; i++) {
      const s = await st().catch((e) => String(e));
      if (s && s.state === 'menu' && s.play && await page.eval('window.whirl.menuAt !== null')) break;
      if (i % 50 === 49) console.log('waiting for the menu:', JSON.stringify(s), JSON.stringify(await page.eval('window.whirl && [window.whirl.loads, window.whirl.errors]').catch((e) => String(e))));
      await sleep(100);
    }
    const { profile } = await page.send('Profiler.stop');
    if (save) writeFileSync(save, JSON.stringify(profile));
    const loads = await page.eval('({ ...window.whirl.loads, menuAt: window.whirl.menuAt })');
    console.log(`startup at ${throttle}x: ${JSON.stringify(loads)}`);
    report(profile, 1, 'ms in all');
    await close();  // process.exit skips the finally below: the browser would outlive us
    child.kill('SIGTERM');
    process.exit(0);
  }
  await page.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html?autopilot=1&seed=1&dpr=1&offline=0` });
  for (let i = 0; ; i++) {
    const s = await st().catch(() => null);
    if (s && s.state === "gameplay") break;
    if (s && s.state === "menu" && s.play && i % 20 === 0) {  // the autopilot steers, a finger presses play
      await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: s.play[0], y: s.play[1], id: 1 }] });
      await sleep(300);
      await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    }
    await sleep(200);
  }
  if (pace) await page.eval(`window.whirl.pace(${pace})`);
  for (let s = await st(), f0 = s.frame; s.frame < f0 + 60; s = await st()) await sleep(100);  // settle into the match
  await page.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.send('Performance.enable');
  await page.send('Profiler.enable');
  await page.send('Profiler.setSamplingInterval', { interval: 200 });
  const metric = async () => Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const m0 = await metric();
  const s0 = await st();
  await page.send('Profiler.start');
  for (let s = s0; s.frame < s0.frame + frames && s.state === 'gameplay'; s = await st()) await sleep(200);
  const { profile } = await page.send('Profiler.stop');
  if (save) writeFileSync(save, JSON.stringify(profile));
  const m1 = await metric();
  const s1 = await st();
  const n = s1.frame - s0.frame;
  console.log(`${n} frames at ${throttle}x, ${landscape ? 'landscape' : 'portrait'}: main thread busy ${(1000 * (m1.TaskDuration - m0.TaskDuration) / n).toFixed(2)} ms a frame ` +
    `(script ${(1000 * (m1.ScriptDuration - m0.ScriptDuration) / n).toFixed(2)} ms); game parts ` +
    Object.entries(s1.parts || {}).map(([k, v]) => `${k} ${((v - s0.parts[k]) / n).toFixed(2)}`).join(', '));
  report(profile, n, 'ms a frame');
} finally {
  await close();
  child.kill('SIGTERM');
}
