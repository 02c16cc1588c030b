// Plays seeded autopilot matches in the page in headless chromium (index.html?events=MATCHES&seed=S)
// and writes each seed's event log, as the page hands it out, to OUT_DIR/chromium-S.out.
// Waits on the log growing, never on the clock: a seed that stops handing out lines for
// `stall` seconds is written as far as it got, with the page's errors.
//   node --experimental-websocket chromium-events.mjs BUILD_DIR OUT_DIR MATCHES TABS SEED...
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, Page, startServer } from './cdp.mjs';

const [buildDir, outDir, matches, tabs, ...seeds] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stall = 180;

async function play(browser, port, seed) {
  const page = await Page.open(browser);
  try {
    await page.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html?events=${matches}&seed=${seed}&offline=0&dpr=1` });
    let length = -1, changed = Date.now(), r = null;
    for (;;) {
      r = await page.eval('window.whirl ? { n: window.whirl.events.length, done: window.whirl.eventsDone, errors: window.whirl.errors } : null')
        .catch(() => null);
      if (r && r.done) break;
      if (r && r.n !== length) { length = r.n; changed = Date.now(); }
      if (r && r.errors.length) break;
      if (Date.now() - changed > stall * 1000) break;
      await sleep(200);
    }
    const events = await page.eval('window.whirl ? window.whirl.events : ""').catch(() => '');
    const note = r && r.done ? '' : `chromium: seed ${seed} unfinished ${JSON.stringify(r && r.errors)}\n`;
    writeFileSync(join(outDir, `chromium-${seed}.out`), events + note);
  } finally {
    await page.close().catch(() => {});
  }
}

const server = await startServer(buildDir);
const { browser, close } = await launchChromium();
try {
  const queue = [...seeds];
  await Promise.all(Array.from({ length: Math.max(1, Number(tabs)) }, async () => {
    while (queue.length) await play(browser, server.port, queue.shift());
  }));
} finally {
  await close();
  await server.stop();
}
