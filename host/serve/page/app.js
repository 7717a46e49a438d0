// The live preview page of `motes serve`: plays and scrubs the scene,
// edits the selected object's fields and colour keys through the server,
// and follows every change (edits, undo, a reload from the disk).
//
// Frames are fetched one at a time: a new request leaves only when the
// last one has been answered, and while one is out only the latest wanted
// frame is remembered, so a slow machine drops frames instead of queueing.
'use strict';

const $ = (id) => document.getElementById(id);

const state = {
  scene: null,          // the last /api/scene answer
  version: 0,           // the scene version this page has caught up with
  selected: null,       // the selected object's name
  frame: 0,             // the frame the page wants to show
  shown: -1,            // the frame on the canvas, and of which version
  shownVersion: -1,
  inFlight: false,      // a frame request is out
  wanted: null,         // the frame to ask for once it is back
  playing: false,
  playFrom: 0,
  playStart: 0,
  shownTimes: [],       // when frames were shown, for the fps figure
  editsOut: 0,          // edit requests not yet answered
  pendingEdits: new Map(),
};

const canvas = $('frame');
const context = canvas.getContext('2d');

class ApiError extends Error {
  constructor(message, body) {
    super(message);
    this.body = body;
  }
}

async function api(path, body) {
  const options = body === undefined ? {cache: 'no-store'}
    : {method: 'POST', cache: 'no-store', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)};
  const response = await fetch(path, options);
  const answer = await response.json();
  if (!response.ok) throw new ApiError(answer.error || response.statusText, answer);
  return answer;
}

function say(text, isError) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', Boolean(isError));
  status.title = text;
}

// --- frames ---

function want(frame) {
  state.wanted = frame;
  pump();
}

async function pump() {
  if (state.inFlight || state.wanted === null) return;
  const frame = state.wanted;
  state.wanted = null;
  if (frame === state.shown && state.shownVersion === state.version) return;
  state.inFlight = true;
  // A frame that takes longer than a frame (a seek far from any checkpoint,
  // the replay after an edit) shows how far its replay has come.
  const rate = state.scene ? state.scene.frameRate : 25;
  const slow = setTimeout(() => watchProgress(frame), 1000 / rate);
  try {
    const response = await fetch(`/api/frame?n=${frame}`, {cache: 'no-store'});
    if (!response.ok) {
      const answer = await response.json();
      say(answer.error, true);
      return;
    }
    const version = Number(response.headers.get('X-Scene-Version'));
    const picture = await createImageBitmap(await response.blob(),
                                            {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.drawImage(picture, 0, 0);
    picture.close();
    state.shown = frame;
    state.shownVersion = version;
    canvas.dataset.frame = String(frame);
    canvas.dataset.version = String(version);
    countShown();
  } catch (error) {
    say(`frame ${frame}: ${error.message}`, true);
  } finally {
    clearTimeout(slow);
    stopProgress();
    state.inFlight = false;
    // A version newer than the frame's (an edit while it rendered) asks
    // for the frame again.
    if (state.wanted === null && state.shownVersion !== state.version) state.wanted = state.frame;
    if (state.wanted !== null) pump();
  }
}

function watchProgress(frame) {
  stopProgress();
  const show = async () => {
    try {
      const progress = await api('/api/progress');
      const element = $('progress');
      if (progress.total > 0 && state.progressTimer) {
        element.textContent = `frame ${frame}: replaying ${progress.done} of ${progress.total}`;
        element.hidden = false;
      }
    } catch (error) {
      // The frame's own answer reports what went wrong.
    }
  };
  state.progressTimer = setInterval(show, 200);
  show();
}

function stopProgress() {
  if (state.progressTimer) clearInterval(state.progressTimer);
  state.progressTimer = null;
  $('progress').hidden = true;
}

function countShown() {
  const now = performance.now();
  state.shownTimes.push(now);
  while (state.shownTimes.length && now - state.shownTimes[0] > 1000) state.shownTimes.shift();
}

function showFps() {
  const now = performance.now();
  while (state.shownTimes.length && now - state.shownTimes[0] > 1000) state.shownTimes.shift();
  const rate = state.scene ? state.scene.frameRate : 0;
  $('fps').textContent = state.playing ? `${state.shownTimes.length} fps of ${rate}` : `${rate} fps scene`;
}

function setFrame(frame) {
  const s = state.scene;
  frame = Math.max(s.start, Math.min(s.end, Math.trunc(frame)));
  state.frame = frame;
  $('scrub').value = String(frame);
  $('frame-number').value = String(frame);
  want(frame);
}

// --- playback at the scene's frame rate ---

function play() {
  const s = state.scene;
  if (state.frame >= s.end) state.frame = s.start;
  state.playing = true;
  state.playFrom = state.frame;
  state.playStart = performance.now();
  state.shownTimes = [];
  $('play').textContent = 'Pause';
  requestAnimationFrame(tick);
}

function pause() {
  state.playing = false;
  $('play').textContent = 'Play';
}

function tick(now) {
  if (!state.playing) return;
  const s = state.scene;
  let due = state.playFrom + Math.floor((now - state.playStart) * s.frameRate / 1000);
  if (due > s.end) {
    if ($('loop').checked) {
      state.playFrom = s.start;
      state.playStart = now;
      due = s.start;
    } else {
      setFrame(s.end);
      pause();
      return;
    }
  }
  if (due !== state.frame) setFrame(due);
  requestAnimationFrame(tick);
}

// --- the scene, its objects and the editing state ---

function applySummary(summary) {
  const first = state.scene === null;
  state.scene = summary;
  state.version = Math.max(state.version, summary.version);
  document.title = `${summary.dirty ? '• ' : ''}${summary.file} – motes`;
  $('scene-name').textContent = summary.file;
  $('dirty-mark').hidden = !summary.dirty;
  $('undo').disabled = !summary.canUndo;
  $('redo').disabled = !summary.canRedo;
  $('save').disabled = !summary.dirty && !summary.diskProblem;
  if (first || canvas.width !== summary.width || canvas.height !== summary.height) {
    canvas.width = summary.width;
    canvas.height = summary.height;
    state.shown = -1;
  }
  for (const input of [$('scrub'), $('frame-number')]) {
    input.min = String(summary.start);
    input.max = String(summary.end);
  }
  $('frame-range').textContent = `of ${summary.start}–${summary.end}`;
  showDiskProblem(summary.diskProblem);
}

function showDiskProblem(problem) {
  const box = $('disk-problem');
  box.hidden = !problem;
  box.textContent = problem || '';
}

function listObjects() {
  const list = $('object-list');
  list.replaceChildren();
  for (const object of state.scene.objects) {
    const item = document.createElement('li');
    item.dataset.name = object.name;
    const name = document.createElement('span');
    name.textContent = object.name;
    const type = document.createElement('span');
    type.className = 'type';
    type.textContent = object.type + (object.shape ? ` from ${object.shape}` : '');
    item.append(name, type);
    item.classList.toggle('selected', object.name === state.selected);
    item.addEventListener('click', () => select(object.name));
    list.append(item);
  }
}

async function select(name) {
  state.selected = name;
  for (const item of $('object-list').children) item.classList.toggle('selected', item.dataset.name === name);
  await showObject();
}

// Everything the page shows again, after a change it did not make itself
// (undo, redo, a reload from the disk, another page).
async function refreshAll() {
  const summary = await api('/api/scene');
  applySummary(summary);
  const names = summary.objects.map((o) => o.name);
  if (!names.includes(state.selected)) {
    const firstEffect = summary.objects.find((o) => o.family === 'effect');
    state.selected = firstEffect ? firstEffect.name : (names[0] || null);
  }
  listObjects();
  await showObject();
  await showFindings();
  setFrame(state.frame);
}

async function poll() {
  if (state.editsOut > 0) return;
  try {
    const summary = await api('/api/scene');
    if (state.editsOut > 0 || summary.version <= state.version) {
      if (summary.version === state.version) applySummary(summary);
      return;
    }
    await refreshAll();
    if (summary.diskProblem) say(summary.diskProblem, true);
  } catch (error) {
    say(`the server does not answer: ${error.message}`, true);
  }
}

// --- check findings ---

let findingsTimer = 0;
function scheduleFindings() {
  clearTimeout(findingsTimer);
  findingsTimer = setTimeout(showFindings, 300);
}

async function showFindings() {
  const answer = await api('/api/check');
  const list = $('finding-list');
  list.replaceChildren();
  if (answer.findings.length === 0 && answer.imageProblems.length === 0) {
    const clean = document.createElement('li');
    clean.className = 'clean';
    clean.textContent = `no problems found in ${answer.checked}`;
    list.append(clean);
  }
  for (const text of [...answer.findings.map((f) => f.text), ...answer.imageProblems]) {
    const item = document.createElement('li');
    item.textContent = text;
    list.append(item);
  }
  showDiskProblem(answer.diskProblem);
}

// --- edits ---

// Sends an edit; while one for the same value is out, only the latest is
// kept and sent next.
function edit(path, body) {
  const id = `${path}|${body.object}|${body.key || body.track}`;
  state.pendingEdits.set(id, {path, body});
  if (state.editsOut === 0) sendEdits();
}

async function sendEdits() {
  while (state.pendingEdits.size > 0) {
    const [id, {path, body}] = state.pendingEdits.entries().next().value;
    state.pendingEdits.delete(id);
    state.editsOut++;
    // An edit re-simulates what it changed up to the frame shown: when that
    // takes longer than a frame, its progress shows as a frame's does.
    const rate = state.scene ? state.scene.frameRate : 25;
    const slow = setTimeout(() => watchProgress(state.frame), 1000 / rate);
    try {
      const summary = await api(path, body);
      applySummary(summary);
      say('');
      setFrame(state.frame);
      scheduleFindings();
    } catch (error) {
      say(error.message, true);
      // The server changed nothing: show what it holds.
      await showObject();
    } finally {
      clearTimeout(slow);
      stopProgress();
      state.editsOut--;
    }
  }
}

async function command(path, body = {}) {
  try {
    const summary = await api(path, body);
    applySummary(summary);
    if (path === '/api/save') say(`saved ${summary.file}`);
    await refreshAll();
  } catch (error) {
    say(error.message, true);
    // The file on the disk does not load (a half-typed edit): replaced
    // only when the user says so here.
    if (path === '/api/save' && error.body && error.body.unloadable && !body.replace &&
        window.confirm(`${error.message}. Replace the file with the scene shown?`)) {
      return command(path, {replace: true});
    }
    if (error.body && error.body.version !== undefined) await refreshAll();
  }
}

// --- the property panel ---

async function showObject() {
  const panel = $('property-panel');
  if (!state.selected) {
    panel.replaceChildren();
    return;
  }
  let view;
  try {
    view = await api(`/api/object?name=${encodeURIComponent(state.selected)}`);
  } catch (error) {
    say(error.message, true);
    return;
  }
  $('properties-title').textContent = `${view.name} · ${view.type}`;
  const rows = [];
  const tracks = [];
  for (const field of view.fields) {
    if (field.kind === 'track') tracks.push(field);
    else rows.push(fieldRow(view.name, field));
  }
  // The colour tracks first (the colour over life, and over a trail where
  // the type has one): what an animator tunes most.
  const nodes = [];
  const colors = tracks.filter((t) => t.floats === 4);
  // colorOverLife reads "colour over life".
  const words = (key) => key.replace(/([A-Z])/g, ' $1').toLowerCase().replace(/^color\b/, 'colour');
  for (const color of colors) nodes.push(group(words(color.key)), colorKeys(view.name, color));
  if (colors.length) nodes.push(group('properties'));
  nodes.push(...rows);
  const others = tracks.filter((t) => t.floats !== 4);
  if (others.length) nodes.push(group('tracks'));
  for (const track of others) {
    const line = document.createElement('div');
    line.className = 'track-summary';
    const n = track.keys.length;
    line.textContent = `${track.key}: ${n === 0 ? 'no keys' : n === 1 ? '1 key' : `${n} keys`}`;
    line.title = track.meaning || '';
    nodes.push(line);
  }
  if (view.sprites.length) {
    nodes.push(group('sprites'));
    const sprites = document.createElement('div');
    sprites.className = 'sprites';
    sprites.textContent = view.sprites.join(', ');
    nodes.push(sprites);
  }
  panel.replaceChildren(...nodes);
}

function group(title) {
  const heading = document.createElement('div');
  heading.className = 'group';
  heading.textContent = title;
  return heading;
}

function fieldRow(object, field) {
  const row = document.createElement('div');
  row.className = `field ${field.kind}`;
  row.dataset.key = field.key;
  const label = document.createElement('label');
  label.textContent = field.key;
  label.title = [field.meaning, field.unit].filter(Boolean).join(' — ');
  row.append(label);
  const id = `field-${field.key}`;
  label.htmlFor = id;
  if (field.kind === 'flag') {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = id;
    box.checked = Number(field.value) !== 0;
    box.addEventListener('change', () => edit('/api/field', {object, key: field.key, value: box.checked}));
    row.append(box);
    return row;
  }
  if (field.kind === 'text') {
    const text = document.createElement('input');
    text.type = 'text';
    text.id = id;
    text.value = field.value;
    text.disabled = !field.settable;
    text.spellcheck = false;
    text.addEventListener('change', () => edit('/api/field', {object, key: field.key, value: text.value}));
    row.append(text);
    return row;
  }
  const value = Number(field.value);
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.min = String(Math.min(field.min, value));
  slider.max = String(Math.max(field.max, value));
  slider.step = String(field.step);
  slider.value = String(value);
  slider.setAttribute('aria-label', field.key);
  const number = document.createElement('input');
  number.type = 'number';
  number.id = id;
  number.step = field.kind === 'number' ? 'any' : '1';
  number.value = String(value);
  const send = (v) => {
    const whole = field.kind !== 'number';
    edit('/api/field', {object, key: field.key, value: whole ? Math.trunc(v) : v});
  };
  slider.addEventListener('input', () => {
    number.value = slider.value;
    send(Number(slider.value));
  });
  number.addEventListener('change', () => {
    const v = Number(number.value);
    if (number.value === '' || !Number.isFinite(v)) return;
    if (v < Number(slider.min)) slider.min = String(v);
    if (v > Number(slider.max)) slider.max = String(v);
    slider.value = String(v);
    send(v);
  });
  row.append(slider, number);
  if (field.unit) {
    const unit = document.createElement('div');
    unit.className = 'unit';
    unit.textContent = field.unit;
    row.append(unit);
  }
  return row;
}

// --- colour keys: a row of keys over the particle's life ---

const hex = (v) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, '0');
const cssColor = (v) => `rgba(${v[0]}, ${v[1]}, ${v[2]}, ${v[3] / 255})`;

function interpolate(keys, t) {
  if (keys.length === 0) return [255, 255, 255, 255];
  if (t <= keys[0].t) return [...keys[0].v];
  for (let i = 1; i < keys.length; i++) {
    if (t <= keys[i].t) {
      const a = keys[i - 1], b = keys[i];
      const f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
      return a.v.map((x, j) => Math.round(x + (b.v[j] - x) * f));
    }
  }
  return [...keys[keys.length - 1].v];
}

function colorKeys(object, track) {
  const box = document.createElement('div');
  box.className = 'color-keys';
  box.dataset.track = track.key;
  let keys = track.keys.map((k) => ({t: k.t, v: [...k.v]}));
  let selected = keys.length ? 0 : -1;

  const bar = document.createElement('div');
  bar.className = 'color-bar';
  bar.title = 'Click to add a key; drag a key to move it';
  const gradient = document.createElement('div');
  gradient.className = 'gradient';
  bar.append(gradient);
  const editor = document.createElement('div');
  editor.className = 'color-key-editor';
  box.append(bar, editor);

  const sorted = () => keys.map((k, i) => ({k, i})).sort((a, b) => a.k.t - b.k.t);
  const send = () => {
    const order = sorted().map((e) => e.k);
    edit('/api/track', {object, track: track.key, keys: order.map((k) => ({t: k.t, v: k.v}))});
  };
  function draw() {
    const order = sorted().map((e) => e.k);
    gradient.style.background = order.length < 2 ? (order.length ? cssColor(order[0].v) : 'transparent')
      : `linear-gradient(to right, ${order.map((k) => `${cssColor(k.v)} ${(k.t * 100).toFixed(2)}%`).join(', ')})`;
    for (const old of bar.querySelectorAll('.color-key')) old.remove();
    keys.forEach((k, i) => {
      const marker = document.createElement('div');
      marker.className = 'color-key';
      marker.classList.toggle('selected', i === selected);
      marker.style.left = `${k.t * 100}%`;
      marker.style.background = `rgb(${k.v[0]}, ${k.v[1]}, ${k.v[2]})`;
      marker.title = `t ${k.t.toFixed(3)}: ${k.v.join(', ')}`;
      marker.addEventListener('pointerdown', (event) => {
        event.stopPropagation();
        selected = i;
        marker.setPointerCapture(event.pointerId);
        const move = (e) => {
          const r = bar.getBoundingClientRect();
          k.t = Math.max(0, Math.min(1, (e.clientX - r.left) / r.width));
          marker.style.left = `${k.t * 100}%`;
          draw();
          send();
        };
        marker.addEventListener('pointermove', move);
        marker.addEventListener('pointerup', () => marker.removeEventListener('pointermove', move), {once: true});
        draw();
      });
      bar.append(marker);
    });
    drawEditor();
  }
  function drawEditor() {
    editor.replaceChildren();
    const add = document.createElement('button');
    add.type = 'button';
    add.textContent = 'Add key';
    add.addEventListener('click', () => {
      // In the middle of the widest gap, coloured as the track is there.
      const order = sorted().map((e) => e.k);
      const edges = [0, ...order.map((k) => k.t), 1];
      let at = 0.5, widest = -1;
      for (let i = 1; i < edges.length; i++) {
        if (edges[i] - edges[i - 1] > widest) {
          widest = edges[i] - edges[i - 1];
          at = (edges[i] + edges[i - 1]) / 2;
        }
      }
      keys.push({t: at, v: interpolate(order, at)});
      selected = keys.length - 1;
      draw();
      send();
    });
    editor.append(add);
    if (selected < 0 || selected >= keys.length) return;
    const k = keys[selected];
    const color = document.createElement('input');
    color.type = 'color';
    color.value = `#${hex(k.v[0])}${hex(k.v[1])}${hex(k.v[2])}`;
    color.title = 'colour';
    color.addEventListener('input', () => {
      const c = color.value;
      k.v[0] = parseInt(c.slice(1, 3), 16);
      k.v[1] = parseInt(c.slice(3, 5), 16);
      k.v[2] = parseInt(c.slice(5, 7), 16);
      draw();
      send();
    });
    const alpha = numberInput('alpha', k.v[3], 0, 255, 1, (v) => { k.v[3] = Math.round(v); });
    const time = numberInput('t', k.t, 0, 1, 0.01, (v) => { k.t = v; });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove key';
    remove.addEventListener('click', () => {
      keys.splice(selected, 1);
      selected = Math.min(selected, keys.length - 1);
      draw();
      send();
    });
    editor.append(color, ...alpha, ...time, remove);
  }
  function numberInput(name, value, min, max, step, set) {
    const label = document.createElement('label');
    label.textContent = name;
    const input = document.createElement('input');
    input.type = 'number';
    input.min = String(min);
    input.max = String(max);
    input.step = String(step);
    input.value = String(value);
    input.dataset.part = name;
    input.addEventListener('change', () => {
      const v = Number(input.value);
      if (input.value === '' || !Number.isFinite(v)) return;
      set(Math.max(min, Math.min(max, v)));
      draw();
      send();
    });
    label.append(' ', input);
    return [label];
  }
  bar.addEventListener('pointerdown', (event) => {
    const r = bar.getBoundingClientRect();
    const t = Math.max(0, Math.min(1, (event.clientX - r.left) / r.width));
    keys.push({t, v: interpolate(sorted().map((e) => e.k), t)});
    selected = keys.length - 1;
    draw();
    send();
  });
  draw();
  return box;
}

// --- wiring ---

function wire() {
  $('play').addEventListener('click', () => (state.playing ? pause() : play()));
  $('scrub').addEventListener('input', () => {
    pause();
    setFrame(Number($('scrub').value));
  });
  $('frame-number').addEventListener('change', () => {
    pause();
    setFrame(Number($('frame-number').value));
  });
  $('undo').addEventListener('click', () => command('/api/undo'));
  $('redo').addEventListener('click', () => command('/api/redo'));
  $('save').addEventListener('click', () => command('/api/save'));
  document.addEventListener('keydown', (event) => {
    const typing = event.target instanceof HTMLInputElement && event.target.type !== 'range' &&
      event.target.type !== 'checkbox';
    const mod = event.ctrlKey || event.metaKey;
    if (mod && event.key.toLowerCase() === 's') {
      event.preventDefault();
      command('/api/save');
    } else if (mod && !typing && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      command(event.shiftKey ? '/api/redo' : '/api/undo');
    } else if (mod && !typing && event.key.toLowerCase() === 'y') {
      event.preventDefault();
      command('/api/redo');
    } else if (!typing && !mod && event.key === ' ') {
      event.preventDefault();
      state.playing ? pause() : play();
    } else if (!typing && !mod && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      event.preventDefault();
      pause();
      setFrame(state.frame + (event.key === 'ArrowLeft' ? -1 : 1));
    }
  });
  window.addEventListener('beforeunload', (event) => {
    if (state.scene && state.scene.dirty) event.preventDefault();
  });
  setInterval(poll, 500);
  setInterval(showFps, 250);
}

async function start() {
  wire();
  try {
    await refreshAll();
    say('');
  } catch (error) {
    say(error.message, true);
  }
}

start();
