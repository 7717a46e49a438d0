// The motes serve page in a real browser: headless Chromium (the system's
// own, found on PATH) driven through puppeteer-core, against build/motes
// serving a copy of tests/host/scenes/fountain.xml.
//
//   MOTES_BUILD_DIR   the build folder holding motes and libmotes.so
//   MOTES_SOURCE_DIR  the source tree (for the examples)
//   MOTES_SCREENSHOT  where to write the screenshots of the page (optional:
//                     NAME.png, and NAME-handles.png, NAME-objects.png beside it)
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

// Waits until every edit is answered and the canvas shows the scene's
// version at full size; the pixels then.
async function settled() {
  await page.waitForNetworkIdle({idleTime: 300});
  await until('the frame of the scene as it is', async () => {
    const scene = await (await fetch('/api/scene')).json();
    const c = document.getElementById('frame');
    return Number(c.dataset.version) === scene.version && c.dataset.draft === '1';
  });
  return canvasPixels();
}

const sceneText = () => fs.readFileSync(scenePath, 'utf8');

async function save() {
  await page.$eval('#status', (s) => { s.textContent = ''; });
  await page.click('#save');
  await until('saved', () => document.getElementById('status').textContent.startsWith('saved'));
}

// Undo then redo: the picture goes back to `before` and forth to `after`.
async function undoRedo(before, after) {
  await page.click('#undo');
  assert.equal(differing(await settled(), before), 0, 'undo brings back the picture before');
  await page.click('#redo');
  assert.equal(differing(await settled(), after), 0, 'redo brings back the edit');
}

// A drag with real pointer events, from the middle of `selector`'s box by
// (dx, dy) pixels, in steps.
async function drag(selector, dx, dy) {
  // The page redraws its handles and stops whenever a view of the scene
  // arrives, so the element is looked up again until one stays laid out
  // once the requests in flight have come back.
  let box = null;
  for (let tries = 0; !box && tries < 100; tries++) {
    await page.waitForNetworkIdle({idleTime: 100});
    box = await (await page.waitForSelector(selector)).boundingBox();
  }
  assert.ok(box, `${selector} is laid out`);
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(x + dx * i / 8, y + dy * i / 8);
  await page.mouse.up();
}

const shot = (name) => {
  if (!process.env.MOTES_SCREENSHOT) return null;
  const file = name ? process.env.MOTES_SCREENSHOT.replace(/\.png$/, `-${name}.png`) : process.env.MOTES_SCREENSHOT;
  return page.screenshot({path: file});
};

async function selectObject(name) {
  await page.click(`#object-list li[data-name="${name}"]`);
  await until(`${name} shown`, (n) => document.getElementById('properties-title').textContent.startsWith(n), name);
  await page.waitForNetworkIdle({idleTime: 200});
}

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

test('the page loads with its objects, labelled groups and no console errors', async () => {
  await until('the objects', () => document.querySelectorAll('#object-list li').length === 2);
  await until('the property panel', () => document.querySelector('.field[data-key="gravity"]') !== null);
  await until('the check panel', () => document.querySelector('#finding-list li') !== null);
  assert.equal(await page.$eval('#finding-list li', (li) => li.className), 'clean');
  assert.equal(await page.$eval('#frame', (c) => `${c.width}x${c.height}`), '480x320');
  // Words, units and groups from the host's descriptions; the particle tag
  // out of the way.
  assert.equal(await page.$eval('.field[data-key="particlesPerEmission"] label', (l) => l.textContent),
               'Particles per emission');
  assert.equal(await page.$eval('.field[data-key="particlesPerEmission"] .unit', (l) => l.textContent), 'particles');
  const groups = await page.$$eval('#property-panel > .group', (g) => g.map((e) => e.textContent));
  assert.ok(groups.includes('Lifetime and emission') && groups.includes('Look and motion'), groups.join());
  assert.ok(await page.$('details.for-host .field[data-key="particleTag"]'), 'the particle tag is kept apart');
  assert.ok(await page.$('.color-keys .color-key'), 'the colour stops are shown');
  assert.deepEqual(consoleErrors, []);
});

test('playing shows moving frames, one request out at a time, drafts while moving', async () => {
  await page.select('#draft', '2');
  await page.click('#play');
  await until('a draft frame while playing', () => document.getElementById('frame').dataset.draft === '2');
  await until('frame 40 while playing', () => Number(document.getElementById('frame').dataset.frame) >= 40);
  assert.match(await page.$eval('#fps', (e) => e.textContent), /^\d+ fps of 25 at ½$/);
  await page.click('#play');
  assert.equal(await page.evaluate(() => window.mostFramesOut), 1);
  // At rest the picture is full size again, and exactly what render writes.
  // The frame is read once the page has settled: a request still out when
  // play stopped may bring the next frame.
  const rest = await settled();
  const frame = Number(await page.$eval('#frame', (c) => c.dataset.frame));
  assert.equal(differing(rest, await pngPixels(renderFrame(frame, 'rest'))), 0);
  await page.select('#draft', '1');
  assert.deepEqual(consoleErrors, []);
});

test('the timeline scrubs to frame 50, which shows the pixels motes render writes', async () => {
  const box = await (await page.$('#timeline')).boundingBox();
  const at = (f) => box.x + 130 + (box.width - 138) * f / 99;
  await page.mouse.move(at(10), box.y + 20);
  await page.mouse.down();
  for (const f of [20, 35, 50]) await page.mouse.move(at(f), box.y + 20);
  await page.mouse.up();
  await until('frame 50', () => document.getElementById('frame').dataset.frame === '50');
  const shown = await settled();
  assert.equal(differing(shown, await pngPixels(renderFrame(50, 'before'))), 0);
  assert.deepEqual(consoleErrors, []);
});

test('a colour stop dragged changes the picture and the saved file, one undo step', async () => {
  const before = await settled();
  const bar = await (await page.$('.color-bar')).boundingBox();
  await drag('.color-key[data-index="1"]', -bar.width / 2, 0);
  const after = await settled();
  assert.ok(differing(before, after) > 100, 'the picture changed');
  await undoRedo(before, after);
  await save();
  const stops = [...sceneText().matchAll(/<key t="([\d.]+)" r="40"/g)].map((m) => Number(m[1]));
  assert.equal(stops.length, 1);
  assert.ok(stops[0] > 0.4 && stops[0] < 0.6, `the stop moved to the middle (${stops[0]})`);
  assert.equal(runMotes('check', scenePath).status, 0);
  assert.deepEqual(consoleErrors, []);
});

test('a curve from a preset, a key dragged, copied and pasted into another track', async () => {
  await page.click('.track-row[data-track="sizeOverLife"]');
  await page.select('#curve-preset', 'fall');
  await until('the preset\'s keys', () => document.querySelectorAll('svg.curve[data-track="sizeOverLife"] circle.key').length === 2);
  const falling = await settled();
  // The first key (size 1 at birth) dragged down: smaller newborn drops.
  await drag('svg.curve circle.key[data-key="0"]', 0, 60);
  const dragged = await settled();
  assert.ok(differing(falling, dragged) > 50, 'the dragged key changed the picture');
  await undoRedo(falling, dragged);
  const size = await page.$eval('#curve-key-editor input[data-part="0"]', (i) => Number(i.value));
  assert.ok(size < 0.9 && size > 0, `the key's value went down (${size})`);
  // Typed exactly.
  await page.$eval('#curve-key-editor input[data-part="0"]', (input) => {
    input.value = '0.5';
    input.dispatchEvent(new Event('change', {bubbles: true}));
  });
  await settled();
  await page.click('#curve-copy');
  await page.click('.track-row[data-track="velocityOverLife"]');
  await until('paste allowed', () => !document.getElementById('curve-paste').disabled);
  const unpasted = await settled();
  await page.click('#curve-paste');
  const pasted = await settled();
  assert.ok(differing(unpasted, pasted) > 50, 'the pasted curve changed the picture');
  await undoRedo(unpasted, pasted);
  await save();
  const text = sceneText();
  for (const track of ['sizeOverLife', 'velocityOverLife']) {
    const keys = new RegExp(`<${track}>\\s*<key t="0(\\.0*\\d)?" v="0.5" />\\s*<key t="1" v="0" />\\s*</${track}>`);
    assert.match(text, keys, track);
  }
  assert.deepEqual(consoleErrors, []);
});

test('the shape handle dragged moves the emitter, and a position key at a keyed frame', async () => {
  await selectObject('nozzle');
  const before = await settled();
  await drag('#handles .handle.position', -120, -60);
  const moved = await settled();
  assert.ok(differing(before, moved) > 100, 'the picture changed');
  await undoRedo(before, moved);
  await shot('handles');
  await save();
  const x = Number(/positionX="([-\d.]+)"/.exec(sceneText())[1]);
  assert.ok(x < 0.35 && x > 0.1, `the emitter moved left (${x})`);
  // With a key at frame 50, the drag edits that key, not the base.
  const response = await page.evaluate(async () => (await fetch('/api/track', {method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({object: 'nozzle', track: 'positionTrack', keys: [{t: 2, v: [0, 0, 0, 0, 0, 0]}]})})).status);
  assert.equal(response, 200);
  await until('the keyed handle', () => document.querySelector('#handles .handle.position.keyed') !== null);
  await drag('#handles .handle.position', 80, 0);
  await settled();
  await save();
  const text = sceneText();
  assert.equal(Number(/positionX="([-\d.]+)"/.exec(text)[1]), x, 'the base stays');
  const keyX = Number(/<positionTrack>\s*<key t="2" x="([-\d.]+)"/.exec(text)[1]);
  assert.ok(keyX > 0.1, `the key at frame 50 moved right (${keyX})`);
  assert.deepEqual(consoleErrors, []);
});

test('objects are added, duplicated and deleted, each one undo step', async () => {
  const count = () => page.$$eval('#object-list li', (l) => l.length);
  const before = await settled();
  await page.select('#add-object', 'type:ParticleEffect');
  await until('the new effect', () => document.querySelectorAll('#object-list li').length === 4);
  const added = await settled();
  assert.ok(differing(before, added) > 0, 'the new effect draws');
  assert.equal(await page.$eval('#object-list li.selected', (l) => l.dataset.name), 'particle');
  await undoRedo(before, added);
  await selectObject('water');
  await page.click('#duplicate-object');
  await until('the copy', () => document.querySelector('#object-list li[data-name="water 2"]') !== null);
  await settled();
  await shot('objects');
  assert.equal(await count(), 5);
  await page.click('#delete-object');
  await until('the copy gone', () => document.querySelector('#object-list li[data-name="water 2"]') === null);
  assert.equal(await count(), 4);
  await page.click('#undo');
  await until('the copy back', () => document.querySelector('#object-list li[data-name="water 2"]') !== null);
  await page.click('#redo');
  await until('the copy gone again', () => document.querySelector('#object-list li[data-name="water 2"]') === null);
  await save();
  const saved = sceneText();
  assert.match(saved, /<object type="ParticleEffect" name="particle" shape="particle emitter">/);
  assert.doesNotMatch(saved, /water 2/);
  // Saving is byte-stable: resaving the file gives the same bytes.
  const again = path.join(work, 'resaved.xml');
  assert.equal(runMotes('resave', scenePath, again).status, 0);
  assert.equal(fs.readFileSync(again, 'utf8'), saved);
  await selectObject('water');
  await shot();
  assert.deepEqual(consoleErrors, []);
});

test('a change on the disk under unsaved edits is offered, and Load the file takes it', async () => {
  await setNumber('gravity', -3);
  await until('edited', () => !document.getElementById('dirty-mark').hidden);
  fs.writeFileSync(scenePath, sceneText().replace(/gravity="8"/, 'gravity="12"'));
  await until('the offer', () => document.querySelector('#banner.conflict') !== null);
  assert.equal(await page.$eval(field('gravity'), (i) => i.value), '-3', 'the edit is still shown');
  const [keepPage, loadFile] = await page.$$('#banner-actions button');
  assert.ok(keepPage && loadFile);
  await loadFile.click();
  await until('the file loaded', () => document.querySelector('.field[data-key="gravity"] input[type="number"]')
    .value === '12');
  assert.equal(differing(await settled(), await pngPixels(renderFrame(50, 'reloaded'))), 0);
  assert.deepEqual(consoleErrors, []);
});

test('a file that does not load is named and mended from the text view', async () => {
  const good = sceneText();
  fs.writeFileSync(scenePath, good.replace('<scene ', '<scene width="oops" '));
  await until('the problem named', () => document.querySelector('#banner.problem') !== null);
  await page.click('#banner-actions button');
  await until('the text view', () => document.getElementById('text-view').open);
  assert.match(await page.$eval('#text-view-text', (t) => t.value), /width="oops"/);
  await page.$eval('#text-view-text', (t) => { t.value = t.value.replace('width="oops" ', ''); });
  await page.click('#text-view-apply');
  await until('applied', () => !document.getElementById('text-view').open);
  // Save asks before it replaces a file that does not load; declined, the
  // half-typed file stays as it is.
  const asked = [];
  const answer = (accept) => page.once('dialog', (dialog) => {
    asked.push(dialog.message());
    return accept ? dialog.accept() : dialog.dismiss();
  });
  answer(false);
  await page.click('#save');
  await until('asked', () => /saving would replace it/.test(document.getElementById('status').textContent));
  assert.equal(asked.length, 1);
  assert.match(asked[0], /does not load .*Replace the file with the scene shown\?$/);
  assert.match(sceneText(), /width="oops"/, 'declined, the file stays');
  answer(true);
  await save();
  assert.equal(asked.length, 2);
  assert.doesNotMatch(sceneText(), /oops/);
  assert.equal(runMotes('check', scenePath).status, 0);
  // The refusals on the way: each save was answered 409 before it asked.
  assert.deepEqual(consoleErrors.filter((e) => !/status of 409/.test(e)), []);
  consoleErrors.length = 0;
});

test('a frame that takes longer than a frame to replay shows how far it has come', async () => {
  // Long and busy enough that the replay to the last frame takes a good
  // part of a second here (some 10,000 particles over 1,500 frames).
  const heavy = sceneText().replace(/end="\d+"/, 'end="1499"').replace(/limit="\d+"/, 'limit="10000"')
    .replace(/particlesPerEmission="\d+"/, 'particlesPerEmission="100"');
  await page.click('#open-text');
  await until('the text view', () => document.getElementById('text-view').open);
  await page.$eval('#text-view-text', (t, text) => { t.value = text; }, heavy);
  await page.click('#text-view-apply');
  await until('applied', () => !document.getElementById('text-view').open);
  await settled();
  // Every text the line shows while the frame is out, as it shows it.
  await page.evaluate(() => {
    const line = document.getElementById('progress');
    window.progressSeen = [];
    new MutationObserver(() => {
      if (!line.hidden) window.progressSeen.push(line.textContent);
    }).observe(line, {attributes: true, childList: true, characterData: true, subtree: true});
  });
  await page.$eval('#frame-number', (input) => {
    input.value = '1499';
    input.dispatchEvent(new Event('change', {bubbles: true}));
  });
  await until('frame 1499', () => document.getElementById('frame').dataset.frame === '1499');
  await settled();
  assert.equal(await page.$eval('#progress', (p) => p.hidden), true, 'the line goes once the frame is shown');
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.length > 0, 'the replay\'s progress was shown');
  // The replay starts at the latest checkpoint (the frame shown before at
  // the latest), so it counts the frames from there.
  let last = 0;
  let total = null;
  for (const text of seen) {
    const found = /^frame 1499: replaying (\d+) of (\d+)$/.exec(text);
    assert.ok(found, text);
    const [done, of] = [Number(found[1]), Number(found[2])];
    total = total ?? of;
    assert.ok(of === total && of > 1400 && done >= last && done <= of, text);
    last = done;
  }
  assert.deepEqual(consoleErrors, []);
});

test('when the server stops, the page says so and stops playing', async () => {
  await page.click('#play');
  await until('playing', () => document.getElementById('play').textContent === 'Pause');
  server.kill('SIGTERM');
  await until('the server gone', () => document.querySelector('#banner.offline') !== null);
  assert.equal(await page.$eval('#play', (b) => b.textContent), 'Play');
});
