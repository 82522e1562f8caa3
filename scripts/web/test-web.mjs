// Drives the browser build in headless Chromium: node test-web.mjs URL [DESKTOP]
// URL is the served page's folder; DESKTOP (optional) a desktop build whose match report is the
// reference for the page's report fields.
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium, decodePng } from './cdp.mjs';

const [base, desktop] = process.argv.slice(2);
const page = new URL('lodestone.html', base).href;
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
};

// The shape of a report: key names and value types, leaderboard entries collapsed to one.
function shape(v) {
  if (Array.isArray(v)) return v.length ? [shape(v[0])] : [];
  if (v && typeof v === 'object') return Object.fromEntries(Object.keys(v).sort().map((k) => [k, shape(v[k])]));
  return typeof v;
}
const reportLine = (lines) => lines.filter((l) => l.startsWith('{"mode"')).map((l) => JSON.parse(l));

const browser = await launchChromium();
const s = browser.session;
try {
  await s.send('Runtime.enable');
  await s.send('Page.enable');

  // The menu: the first frame, then pixels where the menu's panels and buttons are.
  await s.navigate(page);
  await s.waitFor('Module.lodestoneFrames > 20', { what: 'menu frames', timeout: 60000 });
  const firstFrameMs = await s.evaluate('Module.lodestoneFirstFrameMs');
  const rect = await s.evaluate(`(() => { const r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height, dpr: devicePixelRatio }; })()`);
  const shot = decodePng(await s.screenshot());
  const at = (fx, fy) => shot.pixel(Math.round((rect.x + fx * rect.w) * rect.dpr),
                                    Math.round((rect.y + fy * rect.h) * rect.dpr));
  const probes = [
    ['the Play button is green', 0.5, 0.87, ([r, g, b]) => g > r + 60 && g > b + 40],
    ['the Skins button is purple', 0.16, 0.87, ([r, g, b]) => r > 100 && b > 180 && g < r && g < b],
    ['the Mode button is blue', 0.84, 0.87, ([r, g, b]) => b > 180 && b > r + 80],
    ['the name field is white', 0.21, 0.43, ([r, g, b]) => r > 220 && g > 220 && b > 220],
    ['the floor behind is drawn (not the page colour)', 0.5, 0.65, ([r, g, b]) => b > r + 20 && !(r === 0x1d && g === 0x22)],
  ];
  for (const [what, fx, fy, ok] of probes) check(ok(at(fx, fy)), `menu: ${what} (${at(fx, fy).slice(0, 3)})`);
  check(s.console.some((l) => l.includes('GL_VERSION') && l.includes('WebGL 2')), 'menu: a WebGL 2 context, logged on the console');

  // The promotion icon: its feed and picture come from the page's own origin, and it shows.
  const origin = new URL(page).origin;
  const fetched = await s.waitFor(`(() => { const names = performance.getEntriesByType('resource').map((e) => e.name);
      return names.some((n) => /icon.*\\.png$/.test(n)) && names; })()`, { what: 'the promo icon picture', timeout: 30000 });
  const iconFeed = fetched.find((n) => /\/truminstudioads\/[^/]*icon[^/]*\.xml$/.test(n));
  check(iconFeed && iconFeed.startsWith(origin + '/'), `promo: the icon feed is fetched from the page's origin (${iconFeed})`);
  check(fetched.filter((n) => /\.(xml|png)$/.test(n)).every((n) => n.startsWith(origin + '/')),
        'promo: every feed and picture comes from the page\'s origin');
  await new Promise((r) => setTimeout(r, 1500));  // the picture is decoded at the next frame's poll
  const withIcon = decodePng(await s.screenshot());
  const icon = withIcon.pixel(Math.round((rect.x + 0.926 * rect.w) * rect.dpr), Math.round((rect.y + 0.06 * rect.h) * rect.dpr));
  check(icon[2] > 150 && icon[1] > 120, `promo: the icon is drawn in the menu's corner (${icon.slice(0, 3)})`);

  // Tapping the icon opens its store address in a new tab.
  const iconAt = [(rect.x + 0.926 * rect.w), (rect.y + 0.1 * rect.h)];
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
    await s.send('Input.dispatchMouseEvent', { type, x: iconAt[0], y: iconAt[1], button: 'left', clickCount: 1 });
  let tab;
  for (let i = 0; i < 50 && !tab; i++) {
    await new Promise((r) => setTimeout(r, 100));
    tab = (await s.send('Target.getTargets')).targetInfos.find((t) => t.type === 'page' && !t.url.startsWith(origin));
  }
  check(tab && /^https:\/\//.test(tab.url), `promo: a tap on the icon opens its address in a new tab (${tab?.url})`);
  // A page in the background gets no animation frames: close the tab, bring the game back.
  if (tab) await s.send('Target.closeTarget', { targetId: tab.targetId });
  await s.send('Page.bringToFront');

  // A name set by one visit, then a match on a reload without it: the report carries the name
  // only if the profile survived. (An autoplay run keeps its profile in memory, so the player
  // stands still here and the match runs to its time.)
  await s.navigate(page + '?name=WebTester&seconds=1.5');
  await s.waitForConsole(/the run ended with status 0/, { timeout: 60000 });
  await s.waitFor('Module.lodestoneSyncs >= 1', { what: 'the profile sync', timeout: 20000 });
  let from = s.console.length;
  await s.navigate(page + '?headless=1&scene=1&seconds=150');
  await s.waitForConsole(/the run ended/, { timeout: 240000, from });
  const kept = reportLine(s.console.slice(from))[0];
  check(kept?.player?.name === 'WebTester', `profile: the name survived the reload (${kept?.player?.name})`);

  // A seeded autoplay match, as the desktop's --headless --autoplay --seed 7 runs it.
  from = s.console.length;
  await s.navigate(page + '?headless=1&autoplay=1&seed=7&matches=1');
  await s.waitForConsole(/the run ended/, { timeout: 240000, from });
  const reports = reportLine(s.console.slice(from));
  check(reports.length === 1, `match: one report line on the console (${reports.length})`);
  const report = reports[0] || {};
  check(['time-up', 'level-clear', 'game-over'].includes(report.outcome), `match: outcome ${report.outcome}`);
  check(Array.isArray(report.leaderboard) && report.leaderboard.length > 1, 'match: a leaderboard');
  if (desktop) {
    const dir = mkdtempSync(join(tmpdir(), 'lodestone-web-'));
    try {
      const out = execFileSync(desktop, ['--headless', '--autoplay', '--seed', '7', '--matches', '1',
        '--feed-host', 'none', '--profile', join(dir, 'p.db'), '--log', join(dir, 'log'), '--report', '-'],
        { encoding: 'utf8' });
      const reference = reportLine(out.split('\n'))[0];
      check(JSON.stringify(shape(report)) === JSON.stringify(shape(reference)),
            `match: the report has the desktop report's fields (${desktop})`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }

  // The ad layer's test bench, every button pressed once: scenes change under running downloads.
  from = s.console.length;
  await s.navigate(page + '?headless=1&autoplay=1&scene=2');
  const benchEnd = await s.waitForConsole(/the run ended/, { timeout: 120000, from });
  check(/status 0/.test(benchEnd), `bench: the test bench's buttons all pressed, then a normal end (${benchEnd})`);

  const uncaught = s.console.filter((l) => l.startsWith('Uncaught'));
  check(uncaught.length === 0, `page: no uncaught errors (${uncaught[0] ?? 'none'})`);

  // Figures, not checks: the arena drawn in a window, frames over ten seconds.
  await s.navigate(page + '?scene=1&autoplay=1&seed=7&seconds=14');
  await s.waitFor('Module.lodestoneFrames > 30', { what: 'arena frames', timeout: 60000 });
  const f0 = await s.evaluate('[Module.lodestoneFrames, performance.now()]');
  await new Promise((r) => setTimeout(r, 10000));
  const f1 = await s.evaluate('[Module.lodestoneFrames, performance.now()]');
  const fps = ((f1[0] - f0[0]) * 1000) / (f1[1] - f0[1]);

  const wasm = readFileSync(new URL('lodestone.wasm', `file://${process.cwd()}/build/web/`));
  console.log(`figures: lodestone.wasm ${wasm.length} bytes, ${gzipSync(wasm, { level: 9 }).length} gzip-compressed; ` +
              `.data ${statSync('build/web/lodestone.data').size} bytes`);
  console.log(`figures: first menu frame ${Math.round(firstFrameMs)} ms after navigation; arena ${fps.toFixed(1)} frames/s`);
} finally {
  await browser.close();
}
if (failures) {
  console.log(`test-web: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('test-web: all checks passed');
