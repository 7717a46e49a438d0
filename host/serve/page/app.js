// The editor page of `motes serve`: plays and scrubs the scene (drafts
// for heavy scenes), edits the selected object's fields, curves and
// colour gradients, its shape on the picture, the scene's objects and
// sprites, and follows every change (edits, undo, a reload from the disk),
// saying plainly when the server or the file is not what the page shows.
//
// Frames are fetched one at a time: a new request leaves only when the
// last one has been answered, and while one is out only the latest wanted
// frame is remembered, so a slow machine drops frames instead of queueing.
import {CurveEditor, gradientEditor, presetKeys} from './curves.js';
import {Handles} from './handles.js';
import {Timeline} from './timeline.js';

const $ = (id) => document.getElementById(id);
const element = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

const state = {
  scene: null,          // the last /api/scene answer
  version: 0,           // the scene version this page has caught up with
  selected: null,       // the selected object's name
  view: null,           // its /api/object answer
  shapeView: null,      // the view of the shape its handles show
  track: null,          // the key of the track in the curve editor
  frame: 0,             // the frame the page wants to show
  shown: -1,            // the frame on the canvas, of which version and draft
  shownVersion: -1,
  shownDraft: 1,
  inFlight: false,
  wanted: null,
  playing: false,
  scrubbing: false,
  playFrom: 0,
  playStart: 0,
  shownTimes: [],       // when frames were shown, for the frame rate
  editsOut: 0,
  pendingEdits: new Map(),
  clipboard: null,      // a copied curve: {floats, time, keys}
  gesture: 0,           // numbers the page's gestures: a drag's edits are one undo step
  offline: false,
};

// A new gesture (a drag begun, a preset, a key typed): its edits are one
// undo step of their own.
const beginGesture = () => { state.gesture++; };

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

// Drafts while the picture moves (playing, scrubbing), full size at rest.
const draftNow = () => (state.playing || state.scrubbing ? Number($('draft').value) : 1);

function want(frame) {
  state.wanted = frame;
  pump();
}

async function pump() {
  if (state.inFlight || state.wanted === null || state.offline) return;
  const frame = state.wanted;
  const draft = draftNow();
  state.wanted = null;
  if (frame === state.shown && state.shownVersion === state.version && state.shownDraft === draft) return;
  state.inFlight = true;
  // A frame that takes longer than a frame (a seek far from any checkpoint,
  // the replay after an edit) shows how far its replay has come.
  const rate = state.scene ? state.scene.frameRate : 25;
  const slow = setTimeout(() => watchProgress(frame), 1000 / rate);
  try {
    const response = await fetch(`/api/frame?n=${frame}&draft=${draft}`, {cache: 'no-store'});
    if (!response.ok) {
      const answer = await response.json();
      say(answer.error, true);
      return;
    }
    const version = Number(response.headers.get('X-Scene-Version'));
    const picture = await createImageBitmap(await response.blob(),
                                            {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.imageSmoothingEnabled = draft !== 1;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    picture.close();
    state.shown = frame;
    state.shownVersion = version;
    state.shownDraft = draft;
    canvas.dataset.frame = String(frame);
    canvas.dataset.version = String(version);
    canvas.dataset.draft = String(draft);
    countShown();
  } catch (error) {
    if (!state.offline) say(`frame ${frame}: ${error.message}`, true);
  } finally {
    clearTimeout(slow);
    stopProgress();
    state.inFlight = false;
    // A newer version or a full-size picture wanted at rest asks again.
    if (state.wanted === null && (state.shownVersion !== state.version || state.shownDraft !== draftNow())) {
      state.wanted = state.frame;
    }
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
  const moving = state.playing || state.scrubbing || state.shownTimes.length > 1;
  const draft = {1: '', 2: ' at ½', 4: ' at ¼'}[draftNow()];
  $('fps').textContent = moving ? `${state.shownTimes.length} fps of ${rate}${draft}` : `${rate} fps scene`;
}

function setFrame(frame) {
  const s = state.scene;
  frame = Math.max(s.start, Math.min(s.end, Math.trunc(frame)));
  state.frame = frame;
  $('frame-number').value = String(frame);
  drawTimeline();
  if (state.shapeView) handles.show(state.shapeView, frame, s);
  want(frame);
}

// --- playback at the scene's frame rate, within the loop range ---

function loopRange() {
  const s = state.scene;
  const from = Number($('loop-from').value), to = Number($('loop-to').value);
  const a = Number.isFinite(from) ? Math.max(s.start, Math.min(s.end, from)) : s.start;
  const b = Number.isFinite(to) ? Math.max(a, Math.min(s.end, to)) : s.end;
  return {from: a, to: b};
}

function play() {
  const range = $('loop').checked ? loopRange() : {from: state.scene.start, to: state.scene.end};
  if (state.frame >= range.to || state.frame < range.from) state.frame = range.from;
  state.playing = true;
  state.playFrom = state.frame;
  state.playStart = performance.now();
  state.shownTimes = [];
  $('play').textContent = 'Pause';
  requestAnimationFrame(tick);
}

function pause() {
  if (!state.playing) return;
  state.playing = false;
  $('play').textContent = 'Play';
  // At rest the picture is full size.
  want(state.frame);
}

function tick(now) {
  if (!state.playing) return;
  const s = state.scene;
  const looping = $('loop').checked;
  const range = looping ? loopRange() : {from: s.start, to: s.end};
  let due = state.playFrom + Math.floor((now - state.playStart) * s.frameRate / 1000);
  if (due > range.to) {
    if (looping) {
      state.playFrom = range.from;
      state.playStart = now;
      due = range.from;
    } else {
      setFrame(range.to);
      pause();
      return;
    }
  }
  if (due !== state.frame) setFrame(due);
  requestAnimationFrame(tick);
}

// --- the timeline ---

const timeline = new Timeline($('timeline'), (frame, done) => {
  pause();
  state.scrubbing = !done;
  setFrame(frame);
  if (done) want(state.frame);
});

function trackRows() {
  const rows = [];
  const timeBase = state.scene.timeBase;
  const add = (view, prefix) => {
    for (const f of view.fields) {
      if (f.kind !== 'track' || f.time !== 'time' || f.keys.length === 0) continue;
      rows.push({label: prefix + f.label, frames: f.keys.map((k) => Math.round(k.t * timeBase))});
    }
  };
  if (state.view) add(state.view, '');
  if (state.shapeView && state.shapeView !== state.view) add(state.shapeView, `${state.shapeView.name}: `);
  return rows;
}

function drawTimeline() {
  if (!state.scene) return;
  timeline.set({start: state.scene.start, end: state.scene.end, frame: state.frame,
                loop: $('loop').checked ? loopRange() : null, rows: trackRows()});
}

function jumpKey(direction) {
  const frames = timeline.keyFrames();
  const next = direction > 0 ? frames.find((f) => f > state.frame) : [...frames].reverse().find((f) => f < state.frame);
  if (next !== undefined) {
    pause();
    setFrame(next);
  }
}

// --- handles on the picture ---

const handles = new Handles($('handles'), {
  begin: beginGesture,
  fields: (object, values) => edit('/api/field', {object, values}),
  track: (object, track, keys) => edit('/api/track', {object, track, keys: keys.map((k) => ({t: k.t, v: k.v}))}),
  points: (object, points) => edit('/api/points', {object, points}),
  commit: () => afterEdits(showObject),
});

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
  const frameNumber = $('frame-number');
  frameNumber.min = String(summary.start);
  frameNumber.max = String(summary.end);
  for (const input of [$('loop-from'), $('loop-to')]) {
    input.min = String(summary.start);
    input.max = String(summary.end);
  }
  if (first || $('loop-from').value === '') $('loop-from').value = String(summary.start);
  if (first || $('loop-to').value === '') $('loop-to').value = String(summary.end);
  $('frame-range').textContent = `of ${summary.start}–${summary.end}`;
  showBanner();
  drawTimeline();
}

// What the page must say above everything: the server gone, the file
// changed under unsaved edits, the file not loading.
function showBanner() {
  const banner = $('banner');
  const text = $('banner-text');
  const actions = $('banner-actions');
  actions.replaceChildren();
  const button = (label, run) => {
    const b = element('button', '', label);
    b.type = 'button';
    b.addEventListener('click', run);
    actions.append(b);
  };
  const s = state.scene;
  banner.className = '';
  if (state.offline) {
    banner.className = 'offline';
    text.textContent = 'The server has stopped: playing is stopped, and edits cannot be sent or saved until ' +
      '`motes serve` runs again (the page reconnects by itself).';
  } else if (s && s.diskOffered) {
    banner.className = 'conflict';
    text.textContent = 'The file changed on the disk while this page holds unsaved edits.';
    button('Keep my edits', () => command('/api/keep', {keep: 'page'}));
    button('Load the file', () => command('/api/keep', {keep: 'disk'}));
  } else if (s && s.diskProblem) {
    banner.className = 'problem';
    text.textContent = s.diskProblem;
    button('Mend it in the text view', openTextView);
  } else {
    banner.hidden = true;
    return;
  }
  banner.hidden = false;
}

function listObjects() {
  const list = $('object-list');
  list.replaceChildren();
  for (const object of state.scene.objects) {
    const item = element('li');
    item.dataset.name = object.name;
    const name = element('span', 'name', object.name);
    const type = element('span', 'type', object.type + (object.shape ? ` from ${object.shape}` : ''));
    item.append(name, type);
    item.classList.toggle('selected', object.name === state.selected);
    item.addEventListener('click', () => select(object.name));
    list.append(item);
  }
  const none = !state.selected;
  for (const id of ['duplicate-object', 'rename-object', 'delete-object', 'move-up', 'move-down']) $(id).disabled = none;
}

async function select(name) {
  state.selected = name;
  state.track = null;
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
  let summary;
  try {
    summary = await api('/api/scene');
  } catch (error) {
    if (!state.offline) {
      state.offline = true;
      pause();
      say(`the server does not answer: ${error.message}`, true);
      showBanner();
    }
    return;
  }
  if (state.offline) {
    state.offline = false;
    say('the server answers again');
    await refreshAll();
    return;
  }
  if (state.editsOut > 0 || summary.version <= state.version) {
    if (summary.version === state.version) applySummary(summary);
    return;
  }
  await refreshAll();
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
    list.append(element('li', 'clean', `no problems found in ${answer.checked}`));
  }
  for (const text of [...answer.findings.map((f) => f.text), ...answer.imageProblems]) list.append(element('li', '', text));
  const box = $('disk-problem');
  box.hidden = !answer.diskProblem;
  box.textContent = answer.diskProblem || '';
}

// --- edits ---

// Sends an edit; while one for the same value is out, only the latest is
// kept and sent next.
function edit(path, body) {
  if (path !== '/api/field' || body.values) body = {...body, gesture: `g${state.gesture}`};
  const id = `${path}|${body.object}|${body.key || body.track || Object.keys(body.values || {}).join()}`;
  state.pendingEdits.set(id, {path, body});
  if (state.editsOut === 0) sendEdits();
}

let settled = [];
// Runs `then` once every edit sent so far has been answered.
function afterEdits(then) {
  if (state.editsOut === 0 && state.pendingEdits.size === 0) then();
  else settled.push(then);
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
  const waiting = settled;
  settled = [];
  for (const then of waiting) then();
}

async function command(path, body = {}) {
  try {
    const summary = await api(path, body);
    applySummary(summary);
    if (path === '/api/save') say(`saved ${summary.file}`);
    if (summary.selected) state.selected = summary.selected;
    await refreshAll();
    return true;
  } catch (error) {
    say(error.message, true);
    // The file on the disk does not load (a half-typed edit): replaced
    // only when the user says so here.
    if (path === '/api/save' && error.body && error.body.unloadable && !body.replace &&
        window.confirm(`${error.message}. Replace the file with the scene shown?`)) {
      return command(path, {replace: true});
    }
    if (error.body && error.body.version !== undefined) await refreshAll();
    return false;
  }
}

// --- the property panel ---

let showTicket = 0;

async function showObject() {
  const panel = $('property-panel');
  if (!state.selected) {
    panel.replaceChildren();
    state.view = state.shapeView = null;
    handles.show(null);
    showCurve();
    return;
  }
  // Only the latest request shows: an earlier one answered later (a poll's
  // refresh racing a click) is dropped.
  const ticket = ++showTicket;
  let view, shapeView;
  try {
    view = await api(`/api/object?name=${encodeURIComponent(state.selected)}`);
    shapeView = view.family === 'shape' ? view
      : await api(`/api/object?name=${encodeURIComponent(view.shape)}`).catch(() => null);
  } catch (error) {
    if (ticket === showTicket) say(error.message, true);
    return;
  }
  if (ticket !== showTicket) return;
  state.view = view;
  state.shapeView = shapeView;
  handles.show(state.shapeView, state.frame, state.scene);
  $('properties-title').textContent = `${view.name} · ${view.type}`;

  const nodes = [];
  const tracks = view.fields.filter((f) => f.kind === 'track');
  // The colour gradients first: what an artist tunes most.
  for (const track of tracks.filter((t) => t.floats === 4)) {
    nodes.push(group(track.label, track.meaning));
    const editor = gradientEditor({
      keys: track.keys,
      begin: beginGesture,
      change: (keys) => edit('/api/track', {object: view.name, track: track.key, keys}),
      commit: () => afterEdits(showObject),
    });
    editor.dataset.track = track.key;
    nodes.push(editor);
  }
  const forHost = [];
  for (const g of view.groups) {
    const rows = view.fields.filter((f) => f.kind !== 'track' && f.group === g.element);
    const shown = rows.filter((f) => !f.forHost);
    forHost.push(...rows.filter((f) => f.forHost));
    if (!shown.length) continue;
    nodes.push(group(g.label, g.meaning));
    for (const field of shown) nodes.push(fieldRow(view.name, field));
  }
  const curves = tracks.filter((t) => t.floats !== 4);
  if (curves.length) {
    nodes.push(group('Tracks', 'Keys over a particle\'s life or over the scene\'s time: choose one to edit its curve'));
    if (!state.track || !curves.some((t) => t.key === state.track)) {
      state.track = (curves.find((t) => t.keys.length) || curves[0]).key;
    }
    for (const track of curves) nodes.push(trackRow(track));
  }
  if (view.sprites) nodes.push(...spriteRows(view));
  if (forHost.length) {
    const details = element('details', 'for-host');
    details.append(element('summary', '', 'Kept for the host program'));
    for (const field of forHost) details.append(fieldRow(view.name, field));
    nodes.push(details);
  }
  panel.replaceChildren(...nodes);
  showCurve();
  drawTimeline();
}

function group(title, meaning) {
  const heading = element('div', 'group', title);
  if (meaning) heading.title = meaning;
  return heading;
}

function trackRow(track) {
  const row = element('button', 'track-row');
  row.type = 'button';
  row.dataset.track = track.key;
  row.classList.toggle('selected', track.key === state.track);
  const n = track.keys.length;
  const when = track.time === 'life' ? 'over life' : track.time === 'along' ? 'along' : 'seconds';
  row.append(element('span', 'track-name', track.label),
             element('span', 'track-keys', `${n === 0 ? 'no keys' : n === 1 ? '1 key' : `${n} keys`} · ${when}`));
  row.title = [track.meaning, track.value].filter(Boolean).join(': ');
  row.addEventListener('click', () => {
    state.track = track.key;
    for (const r of document.querySelectorAll('.track-row')) r.classList.toggle('selected', r.dataset.track === track.key);
    showCurve();
  });
  return row;
}

function fieldRow(object, field) {
  const row = element('div', `field ${field.kind}`);
  row.dataset.key = field.key;
  const label = element('label', '', field.label || field.key);
  label.title = `${field.key}${field.meaning ? `: ${field.meaning}` : ''}`;
  row.append(label);
  const id = `field-${field.key}`;
  label.htmlFor = id;
  if (field.kind === 'flag') {
    const box = element('input');
    box.type = 'checkbox';
    box.id = id;
    box.checked = Number(field.value) !== 0;
    box.addEventListener('change', () => edit('/api/field', {object, key: field.key, value: box.checked}));
    row.append(box);
    if (field.meaning) row.append(element('div', 'unit', field.meaning));
    return row;
  }
  if (field.kind === 'text') {
    const text = element('input');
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
  const slider = element('input');
  slider.type = 'range';
  slider.min = String(Math.min(field.min, value));
  slider.max = String(Math.max(field.max, value));
  slider.step = String(field.step);
  slider.value = String(value);
  slider.setAttribute('aria-label', field.label || field.key);
  const number = element('input');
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
  if (field.unit) row.append(element('div', 'unit', field.unit));
  return row;
}

// --- sprites ---

function spriteRows(view) {
  const nodes = [group('Sprites', 'Each particle picks one of these images at random')];
  const list = element('div', 'sprites');
  const send = (sprites) => command('/api/sprites', {object: view.name, sprites});
  view.sprites.forEach((sprite, i) => {
    const item = element('div', 'sprite');
    if (sprite.resourceName) {
      item.append(element('span', 'built-in', sprite.resourceName), element('span', 'sprite-name', 'built-in'));
    } else {
      const image = element('img');
      image.src = `/api/media/image?name=${encodeURIComponent(sprite.imagePath)}`;
      image.alt = sprite.imagePath;
      image.addEventListener('error', () => image.replaceWith(element('span', 'built-in missing', '?')));
      item.append(image, element('span', 'sprite-name', sprite.imagePath));
    }
    const remove = element('button', 'remove', '×');
    remove.type = 'button';
    remove.title = 'Remove this sprite';
    remove.addEventListener('click', () => send(view.sprites.filter((_, j) => j !== i)));
    item.append(remove);
    list.append(item);
  });
  const add = element('button', 'add-sprite', 'Add sprites…');
  add.type = 'button';
  add.addEventListener('click', () => pickSprites(view));
  nodes.push(list, add);
  return nodes;
}

async function pickSprites(view) {
  const answer = await api('/api/media');
  const choices = $('sprite-choices');
  choices.replaceChildren();
  if (!answer.images.length) choices.append(element('p', 'hint', `no PNG images in ${answer.folder}`));
  for (const name of answer.images) {
    const choice = element('button', 'sprite-choice');
    choice.type = 'button';
    choice.dataset.name = name;
    const image = element('img');
    image.src = `/api/media/image?name=${encodeURIComponent(name)}`;
    image.alt = '';
    choice.append(image, element('span', '', name));
    choice.addEventListener('click', async () => {
      const sprites = [...state.view.sprites, {imagePath: name}];
      if (await command('/api/sprites', {object: view.name, sprites})) choice.classList.add('added');
    });
    choices.append(choice);
  }
  $('sprite-picker').showModal();
}

// --- the curve editor ---

let curve = null;

function selectedTrack() {
  if (!state.view || !state.track) return null;
  return state.view.fields.find((f) => f.key === state.track && f.kind === 'track') || null;
}

function domainOf(track) {
  if (track.time !== 'time') return [0, 1];
  const s = state.scene;
  let lo = s.start / s.timeBase, hi = s.end / s.timeBase;
  for (const k of track.keys) {
    lo = Math.min(lo, k.t);
    hi = Math.max(hi, k.t);
  }
  return [lo, hi > lo ? hi : lo + 1];
}

function showCurve() {
  const panel = $('curve-panel');
  const track = selectedTrack();
  const tools = ['curve-preset', 'curve-copy', 'curve-add', 'curve-remove'];
  for (const id of tools) $(id).disabled = !track;
  $('curve-paste').disabled = !track || !state.clipboard || state.clipboard.floats !== track.floats ||
    state.clipboard.time !== track.time;
  if (!track) {
    $('curve-title').textContent = 'Curve';
    panel.replaceChildren(element('p', 'hint', 'Choose a track in the properties.'));
    $('curve-key-editor').replaceChildren();
    curve = null;
    return;
  }
  const object = state.view.name;
  $('curve-title').textContent = `${track.label}`;
  $('curve-title').title = [track.meaning, track.value].filter(Boolean).join(': ');
  curve = new CurveEditor({
    keys: track.keys,
    domain: domainOf(track),
    count: track.curves,
    names: track.valueNames,
    begin: beginGesture,
    change: (keys) => {
      track.keys = keys.map((k) => ({t: k.t, v: [...k.v]}));
      edit('/api/track', {object, track: track.key, keys});
    },
    commit: () => afterEdits(showObject),
    select: () => showKeyEditor(track),
  });
  curve.root.dataset.track = track.key;
  const caption = element('div', 'curve-caption',
                          `${track.time === 'life' ? 'across: the particle\'s life, 0 to 1' : track.time === 'along'
                            ? `across: ${track.along}` : 'across: seconds of the scene'} · up: ${track.value || 'value'}`);
  panel.replaceChildren(curve.root, caption);
  showKeyEditor(track);
}

function showKeyEditor(track) {
  const box = $('curve-key-editor');
  box.replaceChildren();
  if (!curve || curve.selected < 0) return;
  const key = curve.keys[curve.selected];
  const input = (name, part, value) => {
    const label = element('label', '', name);
    const field = element('input');
    field.type = 'number';
    field.step = 'any';
    field.value = String(Number(value.toFixed(5)));
    field.dataset.part = String(part);
    field.addEventListener('change', () => curve.setSelected(part, Number(field.value)));
    label.append(' ', field);
    return label;
  };
  box.append(input(track.time === 'time' ? 't (s)' : 't', 't', key.t));
  for (let j = 0; j < track.curves; j++) box.append(input(track.valueNames[j] || 'v', j, key.v[j]));
}

function applyPreset(shape) {
  const track = selectedTrack();
  if (!track || !curve) return;
  const [t0, t1] = domainOf(track);
  const lo = [], hi = [];
  for (let j = 0; j < track.curves; j++) {
    const values = track.keys.map((k) => k.v[j]);
    const min = values.length ? Math.min(...values) : 0, max = values.length ? Math.max(...values) : 1;
    lo.push(max > min ? min : 0);
    hi.push(max > min ? max : (max || 1));
  }
  const template = track.keys[0] ? track.keys[0].v : null;
  curve.setKeys(presetKeys(shape, t0, t1, lo, hi, track.curves, track.floats, template));
}

// --- objects ---

async function fillAddMenu() {
  const answer = await api('/api/catalogue');
  const menu = $('add-object');
  const section = (label, items) => {
    const g = element('optgroup');
    g.label = label;
    for (const [value, text, title] of items) {
      const option = element('option', '', text);
      option.value = value;
      if (title) option.title = title;
      g.append(option);
    }
    menu.append(g);
  };
  section('Effects', answer.types.filter((t) => t.family === 'effect').map((t) => [`type:${t.name}`, t.name]));
  section('Shapes', answer.types.filter((t) => t.family === 'shape').map((t) => [`type:${t.name}`, t.name]));
  section('Ready effects', answer.presets.map((p) => [`preset:${p.name}`, p.name, p.summary]));
}

function moveSelected(step) {
  const names = state.scene.objects.map((o) => o.name);
  const index = names.indexOf(state.selected);
  const to = index + step;
  if (index < 0 || to < 0 || to >= names.length) return;
  command('/api/object/move', {object: state.selected, index: to});
}

function renameSelected() {
  const item = [...$('object-list').children].find((li) => li.dataset.name === state.selected);
  if (!item) return;
  const input = element('input');
  input.type = 'text';
  input.value = state.selected;
  input.className = 'rename';
  input.setAttribute('aria-label', 'New name');
  const name = item.querySelector('.name');
  name.replaceWith(input);
  input.focus();
  input.select();
  let done = false;
  const finish = (keep) => {
    if (done) return;
    done = true;
    if (keep && input.value !== state.selected) command('/api/object/rename', {object: state.selected, to: input.value});
    else input.replaceWith(name);
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') finish(true);
    if (event.key === 'Escape') finish(false);
  });
  input.addEventListener('blur', () => finish(true));
}

// --- the text view ---

async function openTextView() {
  const answer = await api('/api/source');
  $('text-view-text').value = answer.text;
  $('text-view-note').textContent = answer.loads
    ? 'The scene as its objects save it. Apply loads the text as the scene (one undo step); Save writes it.'
    : 'The file as it is on the disk: it does not load. Mend it here and Apply; Save then writes it.';
  $('text-view-error').textContent = state.scene && state.scene.diskProblem && !answer.loads ? state.scene.diskProblem : '';
  $('text-view').showModal();
}

async function applyText() {
  try {
    const summary = await api('/api/source', {text: $('text-view-text').value});
    applySummary(summary);
    $('text-view').close();
    say('the text is loaded; Save writes it');
    await refreshAll();
  } catch (error) {
    $('text-view-error').textContent = error.message;
    // The line it names, selected in the text.
    const line = /:(\d+):/.exec(error.message);
    if (line) {
      const area = $('text-view-text');
      const lines = area.value.split('\n');
      const n = Math.min(lines.length, Number(line[1])) - 1;
      const start = lines.slice(0, n).reduce((sum, l) => sum + l.length + 1, 0);
      area.focus();
      area.setSelectionRange(start, start + (lines[n] || '').length);
    }
  }
}

// --- wiring ---

function wire() {
  $('play').addEventListener('click', () => (state.playing ? pause() : play()));
  $('frame-number').addEventListener('change', () => {
    pause();
    setFrame(Number($('frame-number').value));
  });
  $('previous-key').addEventListener('click', () => jumpKey(-1));
  $('next-key').addEventListener('click', () => jumpKey(1));
  for (const id of ['loop', 'loop-from', 'loop-to']) $(id).addEventListener('change', drawTimeline);
  $('loop-here').addEventListener('click', () => {
    $('loop-from').value = String(state.frame);
    if (Number($('loop-to').value) < state.frame) $('loop-to').value = String(state.scene.end);
    drawTimeline();
  });
  $('loop-end-here').addEventListener('click', () => {
    $('loop-to').value = String(state.frame);
    if (Number($('loop-from').value) > state.frame) $('loop-from').value = String(state.scene.start);
    drawTimeline();
  });
  $('draft').addEventListener('change', () => want(state.frame));
  $('undo').addEventListener('click', () => command('/api/undo'));
  $('redo').addEventListener('click', () => command('/api/redo'));
  $('save').addEventListener('click', () => command('/api/save'));
  $('open-text').addEventListener('click', openTextView);
  $('text-view-apply').addEventListener('click', applyText);
  $('add-object').addEventListener('change', async () => {
    const [kind, name] = $('add-object').value.split(/:(.*)/s);
    $('add-object').value = '';
    if (kind) await command('/api/object/add', kind === 'type' ? {type: name} : {preset: name});
  });
  $('duplicate-object').addEventListener('click', () => command('/api/object/duplicate', {object: state.selected}));
  $('delete-object').addEventListener('click', () => command('/api/object/delete', {object: state.selected}));
  $('rename-object').addEventListener('click', renameSelected);
  $('move-up').addEventListener('click', () => moveSelected(-1));
  $('move-down').addEventListener('click', () => moveSelected(1));
  $('curve-preset').addEventListener('change', () => {
    applyPreset($('curve-preset').value);
    $('curve-preset').value = '';
  });
  $('curve-copy').addEventListener('click', () => {
    const track = selectedTrack();
    if (!track) return;
    state.clipboard = {floats: track.floats, time: track.time, keys: track.keys.map((k) => ({t: k.t, v: [...k.v]}))};
    say(`copied ${track.label}`);
    showCurve();
  });
  $('curve-paste').addEventListener('click', () => {
    if (curve && state.clipboard) curve.setKeys(state.clipboard.keys);
  });
  $('curve-add').addEventListener('click', () => {
    const track = selectedTrack();
    if (!track || !curve) return;
    // Over time: at the frame shown; over life: in the widest gap.
    let t = state.frame / state.scene.timeBase;
    if (track.time !== 'time') {
      const edges = [0, ...curve.keys.map((k) => k.t).sort((a, b) => a - b), 1];
      let widest = -1;
      for (let i = 1; i < edges.length; i++) {
        if (edges[i] - edges[i - 1] > widest) {
          widest = edges[i] - edges[i - 1];
          t = (edges[i] + edges[i - 1]) / 2;
        }
      }
    }
    curve.addKey(t);
  });
  $('curve-remove').addEventListener('click', () => curve && curve.removeKey());
  document.addEventListener('keydown', (event) => {
    const typing = (event.target instanceof HTMLInputElement && event.target.type !== 'range' &&
      event.target.type !== 'checkbox') || event.target instanceof HTMLTextAreaElement;
    const mod = event.ctrlKey || event.metaKey;
    if (mod && event.key.toLowerCase() === 's') {
      event.preventDefault();
      command('/api/save');
    } else if (typing) {
      // Keys typed into a field are the field's.
    } else if (mod && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      command(event.shiftKey ? '/api/redo' : '/api/undo');
    } else if (mod && event.key.toLowerCase() === 'y') {
      event.preventDefault();
      command('/api/redo');
    } else if (!mod && event.key === ' ') {
      event.preventDefault();
      state.playing ? pause() : play();
    } else if (!mod && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      event.preventDefault();
      pause();
      setFrame(state.frame + (event.key === 'ArrowLeft' ? -1 : 1));
    } else if (!mod && (event.key === ',' || event.key === '.')) {
      jumpKey(event.key === ',' ? -1 : 1);
    } else if (!mod && (event.key === 'Delete' || event.key === 'Backspace') && curve &&
               document.activeElement === document.body) {
      curve.removeKey();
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
    await fillAddMenu();
    await refreshAll();
    say('');
  } catch (error) {
    say(error.message, true);
  }
}

start();
