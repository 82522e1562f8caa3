// Drives the deployable page in headless Chromium: node test-web.mjs URL [DESKTOP]
// URL is the served dist/ folder; DESKTOP (optional) a desktop build whose seeded match is the
// reference for the page's report fields and main-thread time. LODESTONE_WEB_SHOTS names a
// folder to keep the phone screenshots in.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, decodePng } from './cdp.mjs';

const [base, desktop] = process.argv.slice(2);
const page = new URL('./', base).href;
const origin = new URL(page).origin;
const shots = process.env.LODESTONE_WEB_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
};
const figure = (what) => console.log(`figure: ${what}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The shape of a report: key names and value types, leaderboard entries collapsed to one.
function shape(v) {
  if (Array.isArray(v)) return v.length ? [shape(v[0])] : [];
  if (v && typeof v === 'object') return Object.fromEntries(Object.keys(v).sort().map((k) => [k, shape(v[k])]));
  return typeof v;
}
const reportLine = (lines) => lines.filter((l) => l.startsWith('{"mode"')).map((l) => JSON.parse(l));
const PAGE_COLOUR = [0x1d, 0x22, 0x30];

// --- the served folder: only dist/, with types, compression and validators ---
{
  const get = (path, headers = {}) => fetch(new URL(path, page), { headers });
  for (const path of ['CMakeCache.txt', 'compile_commands.json', 'build.ninja', 'lodestone.html',
                      'lodestone.wasm', 'liblodestone_game.a', '../CMakeLists.txt', '.gitignore'])
    check((await get(path)).status === 404, `served: ${path} is not served`);
  const index = await get('', { 'Accept-Encoding': 'br, gzip' });
  const html = await index.text();
  check(index.status === 200 && index.headers.get('content-type').startsWith('text/html'), 'served: the page at the root');
  const wasmName = html.match(/"wasm":\{"url":"([^"]+)"/)?.[1];
  check(/^lodestone\.[0-9a-f]{16}\.wasm$/.test(wasmName ?? ''), `served: the code is named by its content (${wasmName})`);
  const wasm = await fetch(new URL(wasmName, page), { headers: { 'Accept-Encoding': 'br' } });
  await wasm.arrayBuffer();
  check(wasm.headers.get('content-type') === 'application/wasm' && wasm.headers.get('content-encoding') === 'br',
        `served: the code as application/wasm, brotli-compressed (${wasm.headers.get('content-encoding')})`);
  check(/immutable/.test(wasm.headers.get('cache-control')), 'served: named files may be kept for good');
  const tag = index.headers.get('etag');
  const again = await get('', { 'If-None-Match': tag, 'Accept-Encoding': 'br, gzip' });
  check(tag && again.status === 304, `served: the page revalidates with its ETag (${again.status})`);
  const manifest = await get('manifest.webmanifest');
  check(manifest.headers.get('content-type') === 'application/manifest+json', 'served: the manifest\'s type');
  check((await get('icons/favicon-32.png')).status === 200, 'served: a favicon');
}

const browser = await launchChromium({ args: ['--autoplay-policy=user-gesture-required'] });
const s = browser.session;
// Headless Chromium lets sound start without a gesture; a phone does not. This holds every
// AudioContext suspended until a resume() made while the page has a user gesture.
await s.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
    const Base = window.AudioContext;
    if (!Base) return;
    window.AudioContext = window.webkitAudioContext = class extends Base {
      constructor(...args) { super(...args); super.suspend(); }
      resume() {
        // A phone's browser leaves the promise waiting; the context stays suspended.
        return navigator.userActivation && navigator.userActivation.isActive ? super.resume() : new Promise(() => {});
      }
    }; })()` });
const saveShot = (name, png) => { if (shots) writeFileSync(join(shots, name + '.png'), png); };
const canvasRect = () => s.evaluate(`(() => { const r = Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, dpr: devicePixelRatio, vw: innerWidth, vh: innerHeight,
             bw: Module.canvas.width, bh: Module.canvas.height }; })()`);
const frames = () => s.evaluate('Module.lodestoneFrames || 0');
async function waitFrames(n, what) {
  const start = await frames().catch(() => 0);
  await s.waitFor(`(Module.lodestoneFrames || 0) > ${start + n}`, { what, timeout: 90000 });
}
// How much of the screen the canvas covers, and whether a real frame is on it (not one colour,
// not the page's colour).
async function coverage(name) {
  const r = await canvasRect();
  const png = await s.screenshot();
  saveShot(name, png);
  const shot = decodePng(png);
  const colours = new Set();
  let pageColoured = 0, n = 0;
  for (let y = 0.05; y < 1; y += 0.1)
    for (let x = 0.05; x < 1; x += 0.1) {
      const p = shot.pixel(Math.floor(x * (shot.width - 1)), Math.floor(y * (shot.height - 1)));
      colours.add(p.slice(0, 3).map((c) => c >> 4).join());
      if (p.slice(0, 3).every((c, i) => Math.abs(c - PAGE_COLOUR[i]) < 3)) pageColoured += 1;
      n += 1;
    }
  const covered = (r.w * r.h) / (r.vw * r.vh);
  return { r, covered, drawn: colours.size > 6 && pageColoured < n / 4, shot };
}
// The name field (the menu's one wide white box) as fractions of the screen: where the layout put
// it and how large it drew it.
const nameField = (img) => {
  const white = (x, y) => img.pixel(x, y).slice(0, 3).every((c) => c > 235);
  // Rows crossed by one unbroken white run of a tenth of the width or more: not text.
  const rows = [];
  let left = 0, right = 0;
  for (let y = 0; y < img.height / 2; y++) {
    let run = 0, best = 0, end = 0;
    for (let x = 0; x < img.width; x++) {
      run = white(x, y) ? run + 1 : 0;
      if (run > best) { best = run; end = x; }
    }
    if (best > 0.1 * img.width) {
      if (!rows.length) { left = end - best + 1; right = end; }
      rows.push(y);
    }
  }
  if (!rows.length) return null;
  return { top: rows[0] / img.height, bottom: rows[rows.length - 1] / img.height,
           left: left / img.width, right: right / img.width };
};
const desktopShot = (w, h) => {
  if (!desktop) return null;
  const dir = mkdtempSync(join(tmpdir(), 'lodestone-web-'));
  try {
    execFileSync(desktop, ['--window', `${w}x${h}`, '--screenshot', join(dir, 'shot.png'), '--at', '2', '--seconds', '2.5',
      '--feed-host', 'none', '--mute', '--profile', join(dir, 'p.db'), '--log', join(dir, 'log')],
      { env: { ...process.env, SDL_VIDEODRIVER: process.env.SDL_VIDEODRIVER || 'offscreen' }, stdio: 'ignore' });
    return decodePng(readFileSync(join(dir, 'shot.png')));
  } catch {
    return null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
};
const changedFraction = (a, b) => {
  let changed = 0, n = 0;
  for (let y = 0; y < a.height; y += 7)
    for (let x = 0; x < a.width; x += 7) {
      const p = a.pixel(x, y), q = b.pixel(x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > 30) changed += 1;
      n += 1;
    }
  return changed / n;
};

try {
  await s.send('Runtime.enable');
  await s.send('Page.enable');
  await s.send('Network.enable');

  // --- no WebGL 2: a plain message ---
  const noGl = await s.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : get.call(this, type, ...rest); }; })()` });
  await s.navigate(page);
  const glText = await s.waitFor(`Module.lodestoneNoWebGL && document.getElementById('status').innerText`, { what: 'the WebGL message' });
  check(/needs WebGL 2/.test(glText) && /Try/.test(glText), `no WebGL 2: the page says so and what to try ("${glText.slice(0, 60)}…")`);
  await s.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: noGl.identifier });

  // --- a laptop window: the menu, pixels where its panels and buttons are ---
  await s.setViewport(1366, 768, { mobile: false, scale: 1 });
  await s.navigate(page);
  await s.waitFor('Module.lodestoneFrames > 20', { what: 'menu frames', timeout: 60000 });
  const firstFrameMs = await s.evaluate('Module.lodestoneFirstFrameMs');
  const laptop = await coverage('laptop-menu');
  check(laptop.covered > 0.99, `laptop: the canvas fills the window (${(100 * laptop.covered).toFixed(1)}%)`);
  const at = (shot, r, fx, fy) => shot.pixel(Math.round((r.x + fx * r.w) * r.dpr), Math.round((r.y + fy * r.h) * r.dpr));
  const probes = [
    ['the Play button is green', 0.5, 0.87, ([r, g, b]) => g > r + 60 && g > b + 40],
    ['the floor behind is drawn (not the page colour)', 0.5, 0.65, ([r, g, b]) => b > r + 20 && !(r === 0x1d && g === 0x22)],
  ];
  for (const [what, fx, fy, ok] of probes) {
    const p = at(laptop.shot, laptop.r, fx, fy);
    check(ok(p), `laptop menu: ${what} (${p.slice(0, 3)})`);
  }
  check(s.console.some((l) => l.includes('GL_VERSION') && l.includes('WebGL 2')), 'menu: a WebGL 2 context, logged on the console');
  const favicon404 = s.console.some((l) => /favicon/.test(l) && /404/.test(l));
  check(!favicon404, 'page: no favicon 404');

  // The promotion icon: its feed and picture come from the page's own folder, and it shows.
  const fetched = await s.waitFor(`(() => { const names = performance.getEntriesByType('resource').map((e) => e.name);
      return names.some((n) => /icon.*\\.png$/.test(n) && !/icons\\//.test(n)) && names; })()`, { what: 'the promo icon picture', timeout: 30000 });
  const iconFeed = fetched.find((n) => /\/truminstudioads\/[^/]*icon[^/]*\.xml$/.test(n));
  check(iconFeed && iconFeed.startsWith(page), `promo: the icon feed is fetched from beside the page (${iconFeed})`);
  check(fetched.filter((n) => /\.(xml|png)$/.test(n)).every((n) => n.startsWith(origin + '/')),
        'promo: every feed and picture comes from the page\'s origin');

  // Escape on the menu asks to quit on the desktop; a page has no quitting (the player closes the
  // tab), so nothing dims the menu.
  const floor = (shot) => at(shot, laptop.r, 0.5, 0.65).slice(0, 3).reduce((a, b) => a + b, 0);
  const lit = floor(decodePng(await s.screenshot()));
  for (const type of ['keyDown', 'keyUp'])
    await s.send('Input.dispatchKeyEvent', { type, key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  await waitFrames(10, 'frames after Escape');
  const afterEscape = floor(decodePng(await s.screenshot()));
  check(Math.abs(afterEscape - lit) < 0.1 * lit, `quit: Escape on the menu offers no quitting in a page (floor ${lit} -> ${afterEscape})`);

  // --- a phone, portrait then landscape: the game fills it at the device's pixel ratio ---
  let portraitField = null;  // where the name field is drawn, as fractions of the screen
  for (const [w, h, name] of [[390, 844, 'portrait'], [844, 390, 'landscape']]) {
    await s.setViewport(w, h);
    await s.navigate(page);
    await s.waitFor('Module.lodestoneFrames > 20', { what: `${name} menu frames`, timeout: 60000 });
    await sleep(500);
    const c = await coverage(`phone-${name}-menu`);
    check(c.covered >= 0.9, `${name} ${w}x${h}: the canvas covers ${(100 * c.covered).toFixed(1)}% of the screen`);
    check(c.r.bw >= Math.round(c.r.w * 2) - 1 && c.r.bh >= Math.round(c.r.h * 2) - 1,
          `${name}: drawn at the device's pixel ratio, capped at 2 (${c.r.bw}x${c.r.bh} for ${c.r.w}x${c.r.h} CSS px)`);
    check(c.drawn, `${name}: a drawn frame on the canvas`);
    // The same layout and text size as a desktop window of that shape.
    const reference = desktopShot(w, h);
    const mine = nameField(c.shot), theirs = reference && nameField(reference);
    if (name === 'portrait') portraitField = mine;
    if (!reference) console.log(`skipped: ${name} against a desktop window (no desktop build, or it drew no window)`);
    else check(mine && theirs && ['top', 'bottom', 'left', 'right'].every((k) => Math.abs(mine[k] - theirs[k]) < 0.015),
               `${name}: the name field sits and sizes as in a ${w}x${h} desktop window ` +
               `(page ${JSON.stringify(mine && Object.values(mine).map((v) => v.toFixed(3)))}, ` +
               `desktop ${JSON.stringify(theirs && Object.values(theirs).map((v) => v.toFixed(3)))})`);
  }
  // Turning the phone: the canvas follows without a reload.
  await s.setViewport(390, 844);
  await waitFrames(5, 'frames after turning');
  await sleep(300);
  const turned = await canvasRect();
  check(turned.w === 390 && turned.bw === 780 && turned.bh === 1688, `rotation: the canvas follows (${turned.w}x${turned.h}, ${turned.bw}x${turned.bh})`);

  // A full-screen button where the browser allows it.
  const fullButton = await s.evaluate(`getComputedStyle(document.getElementById('fullscreen')).display`);
  check(fullButton === 'block', `full screen: the page offers a full-screen button (${fullButton})`);

  // --- sound: suspended until a real gesture, running after a tap ---
  const audioState = () => s.evaluate('Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"');
  const before = await audioState();
  await s.tap(195, 30);  // on the menu's title: a tap that presses nothing
  // Starting the sound thread takes a moment, longer on a busy machine.
  await s.waitFor(`Module.SDL2.audioContext.state === 'running'`, { what: 'sound running', timeout: 5000 }).catch(() => {});
  const after = await audioState();
  check(before !== 'running' && after === 'running', `audio: ${before} before a tap, ${after} after it`);

  // --- typing a name through the page's input, as a phone's keyboard does ---
  // The name field in the portrait menu, where its screenshot found it.
  const field = portraitField || { left: 0.4, right: 0.6, top: 0.22, bottom: 0.26 };
  await s.tap(Math.round(390 * (field.left + field.right) / 2), Math.round(844 * (field.top + field.bottom) / 2));
  const focused = await s.waitFor(`document.activeElement && document.activeElement.id === 'text-entry'`,
                                  { what: 'the hidden input focused', timeout: 5000 }).catch(() => false);
  check(focused, 'typing: a tap on the name field focuses a real text input (a phone raises its keyboard)');
  if (focused) {
    // An on-screen keyboard commits text and deletes through the input, not through key codes.
    await s.send('Input.insertText', { text: 'Ada Wex' });
    await s.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
    await s.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
    await s.send('Input.insertText', { text: 'b' });
    await s.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await s.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await waitFrames(3, 'frames after typing');
    const blurred = await s.evaluate(`document.activeElement.id !== 'text-entry'`);
    check(blurred, 'typing: Enter ends the edit and lets go of the input');
    await s.waitFor('!Module.lodestoneSyncPending()', { what: 'the name saved', timeout: 1000 }).catch(() => {});
    await s.navigate(page);
    await s.waitFor('Module.lodestoneFrames > 5', { what: 'menu after the reload' });
    const name = await s.evaluate('Module.lodestonePreference("PlayerName")');
    check(name === 'Ada Web', `typing: the typed name, saved and kept over a reload ("${name}")`);
  }
  await s.tap(390 - 28, 844 - 28);
  const full = await s.waitFor('document.fullscreenElement !== null', { what: 'full screen', timeout: 3000 }).then(() => true, () => false);
  check(full, 'full screen: a tap on the button takes the page full screen');
  await s.evaluate('document.fullscreenElement ? document.exitFullscreen().then(() => 1) : 1');

  // --- a match on a phone: touch steering, then the end panel and a reload right after it ---
  await s.navigate(page + '?scene=1&mode=timed');
  await s.waitFor('Module.lodestoneFrames > 30', { what: 'arena frames', timeout: 60000 });
  const rankBefore = await s.evaluate('[Module.lodestonePreference("Rank", true), Module.lodestonePreference("RankPoints", true)].join("/")');
  await sleep(1500);
  const idleA = decodePng(await s.screenshot());
  await sleep(600);
  const idleB = decodePng(await s.screenshot());
  const still = changedFraction(idleA, idleB);
  // Steering: a finger held and dragged on the screen; the camera follows the player.
  // A loaded machine draws fewer frames in the hold, so the view is sampled twice and the larger
  // change counts; a player left standing changes only the opponents' few pixels.
  const steering = s.drag([195, 600], [195, 480], { ms: 300, holdMs: 2500 });
  await sleep(1300);
  const early = await s.screenshot();
  saveShot('phone-portrait-match', early);
  await sleep(800);
  const late = await s.screenshot();
  const moved = Math.max(changedFraction(idleB, decodePng(early)), changedFraction(idleB, decodePng(late)));
  await steering;
  check(moved > 0.15 && moved > 2 * still, `touch: dragging steers the player (${(100 * moved).toFixed(0)}% of the view changed, ${(100 * still).toFixed(0)}% standing)`);
  await s.setViewport(844, 390);
  await waitFrames(5, 'landscape match frames');
  saveShot('phone-landscape-match', await s.screenshot());
  const from = s.console.length;
  const ended = await s.waitForConsole(/^\{"mode"/, { timeout: 300000, from });
  const award = JSON.parse(ended).rankPoints;
  const shownAt = Date.now();
  const flushed = await s.waitFor('!Module.lodestoneSyncPending()', { what: 'the award saved', timeout: 1000 }).then(() => true, () => false);
  const flushMs = Date.now() - shownAt;
  const rankShown = await s.evaluate('[Module.lodestonePreference("Rank", true), Module.lodestonePreference("RankPoints", true)].join("/")');
  check(flushed, `store: the award reached IndexedDB within a second of the end panel (${flushMs} ms)`);
  await s.navigate(page);
  await s.waitFor('Module.lodestoneFrames > 5', { what: 'menu after the reload' });
  const rankAfter = await s.evaluate('[Module.lodestonePreference("Rank", true), Module.lodestonePreference("RankPoints", true)].join("/")');
  check(award > 0 && rankShown !== rankBefore && rankAfter === rankShown,
        `store: the award (+${award}) survives a reload right after the end panel (${rankBefore} -> ${rankShown}, after reload ${rankAfter})`);

  // --- installable, and offline after the first visit ---
  const installErrors = (await s.send('Page.getInstallabilityErrors')).installabilityErrors;
  check(installErrors.length === 0, `install: the browser reports the page installable (${JSON.stringify(installErrors)})`);
  await s.waitFor('navigator.serviceWorker.controller !== null || navigator.serviceWorker.ready.then(() => true)', { what: 'the worker', timeout: 20000 });
  await sleep(500);
  await s.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  try {
    await s.navigate(page);
    const offline = await s.waitFor('Module.lodestoneFrames > 20', { what: 'menu frames offline', timeout: 60000 }).then(() => true, () => false);
    check(offline, 'offline: a reload after the first visit plays');
  } finally {
    await s.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }

  // --- a seeded autoplay match, as the desktop's --headless --autoplay --seed 7 runs it ---
  let at0 = s.console.length;
  await s.navigate(page + '?headless=1&autoplay=1&seed=7&matches=1&feed-host=none');
  await s.waitForConsole(/the run ended/, { timeout: 240000, from: at0 });
  const busyMs = await s.evaluate('Module.lodestoneBusyMs');
  const reports = reportLine(s.console.slice(at0));
  check(reports.length === 1, `match: one report line on the console (${reports.length})`);
  const report = reports[0] || {};
  check(['time-up', 'level-clear', 'game-over'].includes(report.outcome), `match: outcome ${report.outcome}`);
  check(Array.isArray(report.leaderboard) && report.leaderboard.length > 1, 'match: a leaderboard');
  if (desktop) {
    const dir = mkdtempSync(join(tmpdir(), 'lodestone-web-'));
    try {
      // The desktop's CPU time (user and system), so a busy machine's waiting does not count.
      const args = ['--headless', '--autoplay', '--seed', '7', '--matches', '1', '--feed-host', 'none',
        '--profile', join(dir, 'p.db'), '--log', join(dir, 'log'), '--report', '-'];
      const t0 = performance.now();
      let out, desktopMs;
      try {
        out = execFileSync('/usr/bin/time', ['-f', '%U %S', '-o', join(dir, 'time'), desktop, ...args], { encoding: 'utf8' });
        const [user, sys] = readFileSync(join(dir, 'time'), 'utf8').trim().split(/\s+/).slice(-2).map(Number);
        desktopMs = (user + sys) * 1000;
      } catch {
        out = execFileSync(desktop, args, { encoding: 'utf8' });
        desktopMs = performance.now() - t0;
      }
      const reference = reportLine(out.split('\n'))[0];
      check(JSON.stringify(shape(report)) === JSON.stringify(shape(reference)),
            `match: the report has the desktop report's fields (${desktop})`);
      figure(`seeded headless match: page main thread ${Math.round(busyMs)} ms in its frames, desktop ${Math.round(desktopMs)} ms CPU ` +
             `(${desktop}), ratio ${(busyMs / desktopMs).toFixed(2)} (goal at most 2)`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  } else {
    console.log('skipped: the desktop comparison (no desktop build: cmake --preset release && cmake --build --preset release)');
    figure(`seeded headless match: page main thread ${Math.round(busyMs)} ms (no desktop build to compare)`);
  }

  // The ad layer's test bench, every button pressed once: scenes change under running downloads.
  at0 = s.console.length;
  await s.navigate(page + '?headless=1&autoplay=1&scene=2');
  const benchEnd = await s.waitForConsole(/the run ended/, { timeout: 120000, from: at0 });
  check(/status 0/.test(benchEnd), `bench: the test bench's buttons all pressed, then a normal end (${benchEnd})`);

  const uncaught = s.console.filter((l) => l.startsWith('Uncaught'));
  check(uncaught.length === 0, `page: no uncaught errors (${uncaught[0] ?? 'none'})`);
  const fsErrors = s.console.filter((l) => /cannot (save|read) the files/.test(l));
  check(fsErrors.length === 0, `page: every save of the files worked (${fsErrors[0] ?? 'none'})`);
  figure(`first menu frame ${Math.round(firstFrameMs)} ms after navigation (loopback, warm worker and cache)`);
} finally {
  await browser.close();
}

// --- figures: what a first and a second visit download, and how long a slow link waits ---
async function visit(session, { throttle = false } = {}) {
  const sizes = new Map();
  const onMsg = (msg) => {
    if (msg.method === 'Network.loadingFinished') sizes.set(msg.params.requestId, msg.params.encodedDataLength);
  };
  session.listeners.push(onMsg);
  if (throttle)
    await session.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
  const t0 = Date.now();
  await session.navigate(page);
  // What the player sees meanwhile: one bar over every file.
  const seen = [];
  for (let i = 0; i < 20 && throttle; i++) {
    seen.push(await session.evaluate(`document.getElementById('status').style.display !== 'none' &&
        [document.getElementById('status-text').textContent, document.querySelector('#bar div').style.width]`).catch(() => null));
    await sleep(200);
  }
  await session.waitFor('Module.lodestoneFrames > 0', { what: 'the first frame', timeout: 180000 });
  const ms = Date.now() - t0;
  await sleep(2000);  // the worker's own copy of the files
  session.listeners = session.listeners.filter((l) => l !== onMsg);
  if (throttle)
    await session.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  return { ms, bytes: [...sizes.values()].reduce((a, b) => a + b, 0), seen: seen.filter(Boolean) };
}
for (const throttle of [false, true]) {
  const b = await launchChromium();
  try {
    await b.session.send('Runtime.enable');
    await b.session.send('Page.enable');
    await b.session.send('Network.enable');
    await b.session.send('Network.setCacheDisabled', { cacheDisabled: false });
    const first = await visit(b.session, { throttle });
    if (throttle) {
      const bar = first.seen.find(([text, width]) => /^Loading [\d.]+ MB of [\d.]+ MB/.test(text) && parseFloat(width) > 0 && parseFloat(width) < 100);
      check(bar, `loading: one progress bar over all files on a slow link (${JSON.stringify(bar ?? first.seen[0])})`);
    }
    const second = await visit(b.session, { throttle });
    const label = throttle ? '1.6 Mbit/s, 150 ms link' : 'loopback';
    figure(`${label}: first visit ${first.bytes} bytes on the wire, first menu frame after ${first.ms} ms; ` +
           `second visit ${second.bytes} bytes to the page (the worker answers it; what the worker asks ` +
           `the network for are revalidations, 304s), first frame after ${second.ms} ms`);
  } finally {
    await b.close();
  }
}
const raw = await (await fetch(page)).text();
const list = JSON.parse(raw.match(/var files = (\{.*?\});/)?.[1] ?? '{}');
figure(`first-visit files uncompressed: ${Object.values(list).reduce((a, f) => a + (f.size || 0), 0)} bytes ` +
       `(code ${list.wasm?.size}, data ${list.data?.size}, script ${list.js?.size})`);

if (failures) {
  console.log(`test-web: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('test-web: all checks passed');
