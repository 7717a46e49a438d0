// The motes serve page in a real browser: headless Chromium (the system's
// own, found on PATH) driven through puppeteer-core, against build/motes
// serving a copy of tests/host/scenes/fountain.xml.
//
//   MOTES_BUILD_DIR   the build folder holding motes and libmotes.so
//   MOTES_SOURCE_DIR  the source tree (for the examples)
//   MOTES_SCREENSHOT  where to write a screenshot of the page (optional)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = process.env.MOTES_SOURCE_DIR || path.resolve(here, '../..');
const buildDir = process.env.MOTES_BUILD_DIR || path.join(sourceDir, 'build');
const motes = path.join(buildDir, 'motes');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'motes-browser-'));
const scenePath = path.join(work, 'fountain.xml');

let server;
let url;
let browser;
let page;
const consoleErrors = [];

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH (scripts/ensure-deps.sh installs Debian\'s chromium)');
}

function runMotes(...args) {
  const result = spawnSync(motes, args, {encoding: 'utf8'});
  return {status: result.status, out: result.stdout, err: result.stderr};
}

// Waits until the page's condition holds; fails with what it last saw.
async function until(what, condition, ...args) {
  try {
    await page.waitForFunction(condition, {timeout: 30000, polling: 50}, ...args);
  } catch (error) {
    throw new Error(`${what}: ${error.message}`);
  }
}

const canvasPixels = () => page.evaluate(() => {
  const canvas = document.getElementById('frame');
  return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
});

// A PNG decoded by the same browser, as RGBA bytes.
const pngPixels = (file) => page.evaluate(async (base64) => {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                        {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return Array.from(context.getImageData(0, 0, image.width, image.height).data);
}, fs.readFileSync(file).toString('base64'));

function renderFrame(frame, folder) {
  const out = path.join(work, folder);
  const result = runMotes('render', scenePath, '-o', out, '--frames', String(frame), '--no-sheet', '--no-preview');
  assert.equal(result.status, 0, result.err);
  return path.join(out, `frame_${String(frame).padStart(5, '0')}.png`);
}

const differing = (a, b) => a.reduce((n, v, i) => n + (v !== b[i] ? 1 : 0), 0);

const field = (key) => `.field[data-key="${key}"] input[type="number"]`;

async function setNumber(key, value) {
  await page.$eval(field(key), (input, v) => {
    input.value = String(v);
    input.dispatchEvent(new Event('change', {bubbles: true}));
  }, value);
}

const version = () => page.$eval('#frame', (c) => Number(c.dataset.version || 0));

before(async () => {
  const text = fs.readFileSync(path.join(sourceDir, 'tests/host/scenes/fountain.xml'), 'utf8')
    .replace('media="media"', `media="${path.join(sourceDir, 'examples/media')}"`);
  fs.writeFileSync(scenePath, text);

  server = spawn(motes, ['serve', scenePath, '--port', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/[^ ]+\//);
      if (found) resolve(found[0]);
    });
    server.on('exit', (code) => reject(new Error(`motes serve ended (${code}): ${out}`)));
  });

  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--window-size=1400,900'];
  // Chromium's sandbox cannot start as root; any other user keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    defaultViewport: {width: 1400, height: 900},
  });
  page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('requestfailed', (request) => consoleErrors.push(`failed: ${request.url()}`));
  // Counts the frame requests out at once, to hold the page to one.
  await page.evaluateOnNewDocument(() => {
    const plain = window.fetch.bind(window);
    window.framesOut = 0;
    window.mostFramesOut = 0;
    window.fetch = async (...args) => {
      const isFrame = String(args[0]).includes('/api/frame');
      if (isFrame) window.mostFramesOut = Math.max(window.mostFramesOut, ++window.framesOut);
      try {
        return await plain(...args);
      } finally {
        if (isFrame) window.framesOut--;
      }
    };
  });
  await page.goto(url, {waitUntil: 'load'});
  await until('the first frame', () => document.getElementById('frame').dataset.frame !== undefined);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  fs.rmSync(work, {recursive: true, force: true});
});

test('the page loads with its objects and panels and no console errors', async () => {
  await until('the objects', () => document.querySelectorAll('#object-list li').length === 2);
  await until('the property panel', () => document.querySelector('.field[data-key="gravity"]') !== null);
  await until('the check panel', () => document.querySelector('#finding-list li') !== null);
  assert.equal(await page.$eval('#finding-list li', (li) => li.className), 'clean');
  assert.equal(await page.$eval('#frame', (c) => `${c.width}x${c.height}`), '480x320');
  assert.ok(await page.$('.color-keys .color-key'), 'the colour keys are shown');
  assert.deepEqual(consoleErrors, []);
});

test('playing shows moving frames, one request out at a time', async () => {
  await page.click('#play');
  await until('frame 40 while playing', () => Number(document.getElementById('frame').dataset.frame) >= 40);
  const fps = await page.$eval('#fps', (e) => e.textContent);
  assert.match(fps, /^\d+ fps of 25$/);
  await page.click('#play');
  assert.equal(await page.evaluate(() => window.mostFramesOut), 1);
  const pixels = await canvasPixels();
  const distinct = new Set();
  for (let i = 0; i < pixels.length; i += 4) distinct.add(pixels.slice(i, i + 3).join());
  assert.ok(distinct.size > 20, `the canvas is not blank (${distinct.size} colours)`);
});

test('scrubbing to frame 50 shows the pixels motes render writes', async () => {
  await page.$eval('#scrub', (input) => {
    input.value = '50';
    input.dispatchEvent(new Event('input', {bubbles: true}));
  });
  await until('frame 50', () => document.getElementById('frame').dataset.frame === '50');
  const shown = await canvasPixels();
  const rendered = await pngPixels(renderFrame(50, 'before'));
  assert.equal(shown.length, rendered.length);
  assert.equal(differing(shown, rendered), 0);
  if (process.env.MOTES_SCREENSHOT) await page.screenshot({path: process.env.MOTES_SCREENSHOT});
});

test('changing properties changes the picture, and Save writes what the page shows', async () => {
  const before = await canvasPixels();
  const v0 = await version();
  await setNumber('gravity', -3);
  await until('the edited frame', (v) => Number(document.getElementById('frame').dataset.version) > v, v0);
  await until('frame 50 again', () => document.getElementById('frame').dataset.frame === '50');
  const edited = await canvasPixels();
  assert.ok(differing(before, edited) > 100, 'the picture changed');
  assert.equal(await page.$eval('#dirty-mark', (e) => e.hidden), false);

  // A colour key added in the middle of the row, then made red.
  const v1 = await version();
  await page.click('.color-keys button');
  await until('three colour keys', () => document.querySelectorAll('.color-keys .color-key').length === 3);
  await page.$eval('.color-key-editor input[type="color"]', (input) => {
    input.value = '#ff2000';
    input.dispatchEvent(new Event('input', {bubbles: true}));
  });
  await until('the recoloured frame', (v) => Number(document.getElementById('frame').dataset.version) > v + 1, v1);
  await page.waitForNetworkIdle({idleTime: 300});
  const recoloured = await canvasPixels();
  assert.ok(differing(edited, recoloured) > 100, 'the colour key changed the picture');

  await page.click('#save');
  await until('saved', () => document.getElementById('dirty-mark').hidden);
  const check = runMotes('check', scenePath);
  assert.equal(check.status, 0, check.out + check.err);
  const text = fs.readFileSync(scenePath, 'utf8');
  assert.match(text, /gravity="-3"/);
  assert.match(text, /r="255" g="32" b="0"/);
  const rendered = await pngPixels(renderFrame(50, 'after'));
  assert.equal(differing(recoloured, rendered), 0, 'the saved scene renders as the page showed');
});

test('undo and redo move the picture back and forth', async () => {
  const saved = await canvasPixels();
  const v0 = await version();
  await page.click('#undo');
  await until('the undone frame', (v) => Number(document.getElementById('frame').dataset.version) > v, v0);
  await page.waitForNetworkIdle({idleTime: 300});
  assert.ok(differing(saved, await canvasPixels()) > 0);
  await page.click('#redo');
  await until('the redone frame', (v) => Number(document.getElementById('frame').dataset.version) > v + 1, v0);
  await page.waitForNetworkIdle({idleTime: 300});
  assert.equal(differing(saved, await canvasPixels()), 0);
});

test('a change of the file on the disk is loaded and the page keeps its frame', async () => {
  const text = fs.readFileSync(scenePath, 'utf8').replace(/gravity="-3"/, 'gravity="12"');
  fs.writeFileSync(scenePath, text);
  await until('the reloaded value', () => document.querySelector('.field[data-key="gravity"] input[type="number"]')
    .value === '12');
  await page.waitForNetworkIdle({idleTime: 300});
  assert.equal(await page.$eval('#frame', (c) => c.dataset.frame), '50');
  const rendered = await pngPixels(renderFrame(50, 'reloaded'));
  assert.equal(differing(await canvasPixels(), rendered), 0);
  assert.deepEqual(consoleErrors, []);
});
