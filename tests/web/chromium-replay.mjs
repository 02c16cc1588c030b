// Plays a replay file in the page in headless chromium, opened by a link (#replay=<base64url>),
// and writes the event log the page hands out as the replay ends to OUT (one JSON line each).
//   node --experimental-websocket chromium-replay.mjs BUILD_DIR REPLAY_FILE OUT
// Waits on the replay's frames moving, never on the clock: a replay that stops moving for
// `stall` seconds is written as far as it got, with the page's errors.
import { readFileSync, writeFileSync } from 'node:fs';
import { launchChromium, Page, startServer } from './cdp.mjs';

const [buildDir, replayFile, out] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stall = 120;

const link = readFileSync(replayFile).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
const server = await startServer(buildDir);
const { browser, close } = await launchChromium();
let code = 1;
try {
  const page = await Page.open(browser);
  await page.send('Page.navigate', { url: `http://127.0.0.1:${server.port}/index.html?offline=0&dpr=1#replay=${link}` });
  let frames = -1, changed = Date.now(), r = null;
  for (;;) {
    r = await page.eval('window.whirl && window.whirl.replay ? { ...window.whirl.replay, events: window.whirl.replay.events.length, errors: window.whirl.errors, notice: (document.querySelector("#notice") || {}).textContent || "" } : null')
      .catch(() => null);
    if (r && r.ended > 0) break;
    if (r && r.frames !== frames) { frames = r.frames; changed = Date.now(); }
    if (r && r.errors.length) break;
    if (Date.now() - changed > stall * 1000) break;
    await sleep(500);
  }
  const events = await page.eval('window.whirl && window.whirl.replay ? window.whirl.replay.events : ""').catch(() => '');
  writeFileSync(out, events);
  console.log(`chromium-replay: ${r ? `${r.frames} of ${r.total} frames, ended ${r.ended}, played out ${r.playedOut}` : 'no page'}; ${events.split('\n').filter(Boolean).length} lines${r && r.notice ? `; notice: ${r.notice}` : ''}`);
  code = r && r.ended > 0 && r.playedOut ? 0 : 1;
} finally {
  await close();
  await server.stop();
}
process.exit(code);
