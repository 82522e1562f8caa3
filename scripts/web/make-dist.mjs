// Writes the deployable page: node make-dist.mjs BUILD FEEDS PAGE WEB OUT
// BUILD is the emscripten build folder (lodestone.html, .js, .wasm, .data), FEEDS the bundled
// feeds and PAGE the game's page data (manifest, icons), both served beside the page as they are,
// WEB the platform's page files (the worker), OUT the folder a static host serves. Code and data get names from their content, so a host can keep
// them for good; every text file gets brotli and gzip copies beside it. Compressed copies are
// kept in BUILD/dist-cache by content, so a build with nothing changed only copies files.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [build, feeds, page, web, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: make-dist.mjs BUILD FEEDS PAGE WEB OUT');
  process.exit(2);
}
const hash = (buf) => createHash('sha256').update(buf).digest('hex').slice(0, 16);
const COMPRESSIBLE = /\.(html|js|wasm|data|xml|json|webmanifest|svg|txt)$/;
const cache = join(build, 'dist-cache');
mkdirSync(cache, { recursive: true });

const tmp = out + '.tmp';
rmSync(tmp, { recursive: true, force: true });
mkdirSync(tmp, { recursive: true });
const written = [];  // paths relative to OUT, for the worker's list
const put = (name, buf) => {
  const path = join(tmp, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, buf);
  written.push(name);
  if (!COMPRESSIBLE.test(name)) return;
  const h = hash(buf);
  for (const [ext, squeeze] of [
    ['.br', (b) => brotliCompressSync(b, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: b.length } })],
    ['.gz', (b) => gzipSync(b, { level: 9 })],
  ]) {
    const kept = join(cache, h + ext);
    if (!existsSync(kept)) {
      writeFileSync(kept + '.part', squeeze(buf));
      renameSync(kept + '.part', kept);
    }
    // A copy only where it saves bytes; a host then sends the file as it is.
    if (statSync(kept).size < buf.length) copyFileSync(kept, path + ext);
  }
};
const walk = (dir) => readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? walk(join(dir, e.name)) : e.name.startsWith('.') ? [] : [join(dir, e.name)]);

// Code and data, named by content.
const files = {};
for (const [key, ext] of [['js', '.js'], ['wasm', '.wasm'], ['data', '.data']]) {
  const buf = readFileSync(join(build, 'lodestone' + ext));
  const name = `lodestone.${hash(buf)}${ext}`;
  put(name, buf);
  files[key] = { url: name, size: buf.length };
}

// The page: its script tag and file list point at the named files.
let html = readFileSync(join(build, 'lodestone.html'), 'utf8');
if (!html.includes('src="lodestone.js"') || !html.includes('/*LODESTONE_FILES*/null'))
  throw new Error('the page has no script tag or file list to fill in');
html = html.replace('src="lodestone.js"', `src="${files.js.url}"`)
  .replace('/*LODESTONE_FILES*/null', JSON.stringify(files));
put('index.html', Buffer.from(html));

for (const dir of [page, feeds]) for (const f of walk(dir)) put(relative(dir, f), readFileSync(f));

// The worker: this build's version and every file it keeps (not the compressed copies, which
// the host picks for the browser).
const version = hash(Buffer.from(written.sort().map((n) => n + ':' + hash(readFileSync(join(tmp, n)))).join('\n')));
const precache = ['./', ...written.filter((n) => n !== 'index.html')];
const sw = readFileSync(join(web, 'sw.js'), 'utf8')
  .replace('/*LODESTONE_VERSION*/', version)
  .replace('/*LODESTONE_PRECACHE*/[]', JSON.stringify(precache));
put('sw.js', Buffer.from(sw));

rmSync(out, { recursive: true, force: true });
renameSync(tmp, out);
console.log(`make-dist: ${out} (version ${version}, ${written.length} files)`);
