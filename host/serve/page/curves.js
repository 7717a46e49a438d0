// The track editors: a curve for a track of numbers (one line per value
// shown: a point track draws x and y), and a gradient with stops for a
// colour track. Both keep their keys while a drag goes on and hand every
// change to `change(keys)`; `commit()` follows the end of a drag.
//
// Drags capture the pointer on the editor's own root, which stays while
// the keys are drawn again on every move (a captured key marker that is
// drawn again would lose the capture and end the drag).

const SVG = 'http://www.w3.org/2000/svg';
const LINE_COLOURS = ['#6cb6ff', '#ffb454', '#7fd38b'];

export const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

const svg = (name, attributes = {}) => {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  return node;
};

// The track's value at time t, as the module reads it between keys
// (linear; held before the first and after the last key).
export function interpolate(keys, t, count) {
  if (keys.length === 0) return null;
  const sorted = [...keys].sort((a, b) => a.t - b.t);
  if (t <= sorted[0].t) return sorted[0].v.slice(0, count);
  for (let i = 1; i < sorted.length; i++) {
    if (t <= sorted[i].t) {
      const a = sorted[i - 1], b = sorted[i];
      const f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
      return a.v.slice(0, count).map((x, j) => x + (b.v[j] - x) * f);
    }
  }
  return sorted[sorted.length - 1].v.slice(0, count);
}

// A point track's x and y at t: the module's curve through the keys, with
// the tangents the server computed.
export function pointAt(keys, t) {
  if (keys.length === 0) return [0, 0];
  const k = [...keys].sort((a, b) => a.t - b.t);
  if (t <= k[0].t) return [k[0].v[0], k[0].v[1]];
  if (t >= k[k.length - 1].t) return [k[k.length - 1].v[0], k[k.length - 1].v[1]];
  let i = 0;
  while (k[i + 1].t <= t) i++;
  const a = k[i], b = k[i + 1];
  const s = (t - a.t) / (b.t - a.t), s2 = s * s, s3 = s2 * s;
  const h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return [0, 1].map((j) => h00 * a.v[j] + h10 * a.v[j + 2] + h01 * b.v[j] + h11 * b.v[j + 2]);
}

// Keys of a preset shape over [t0, t1], for `count` values each running
// between lo[j] and hi[j]; `floats` values a key (the rest kept from
// `template`).
export function presetKeys(shape, t0, t1, lo, hi, count, floats, template) {
  const steps = shape === 'easeIn' || shape === 'easeOut' ? 6 : 1;
  const keys = [];
  for (let i = 0; i <= steps; i++) {
    const u = i / steps;
    const f = shape === 'rise' ? u : shape === 'fall' ? 1 - u : shape === 'easeIn' ? u * u
      : shape === 'easeOut' ? 1 - (1 - u) * (1 - u) : 1;
    const v = Array.from({length: floats}, (_, j) => (template ? template[j] : 0));
    for (let j = 0; j < count; j++) v[j] = shape === 'constant' ? hi[j] : lo[j] + (hi[j] - lo[j]) * f;
    keys.push({t: t0 + (t1 - t0) * u, v});
  }
  return keys;
}

const round = (v, digits = 4) => Number(v.toFixed(digits));

// The curve editor of one track. `domain` [t0, t1] is the time shown,
// `names` the value names, `count` how many values are drawn.
export class CurveEditor {
  constructor({keys, domain, count, names, begin, change, commit, select}) {
    this.begin = begin || (() => {});
    this.keys = keys.map((k) => ({t: k.t, v: [...k.v]}));
    this.domain = domain;
    this.count = count;
    this.names = names;
    this.change = change;
    this.commit = commit;
    this.select = select || (() => {});
    this.selected = this.keys.length ? 0 : -1;
    this.width = 600;
    this.root = svg('svg', {class: 'curve', viewBox: '0 0 600 220'});
    // Drawn in the element's own pixels, so text and dots keep their shape.
    new ResizeObserver(() => {
      const width = Math.round(this.root.clientWidth);
      if (width > 100 && width !== this.width) {
        this.width = width;
        this.draw();
      }
    }).observe(this.root);
    this.root.dataset.role = 'curve';
    this.range = this.valueRange();
    this.wire();
    this.draw();
  }

  // The values shown up and down, with room around the keys; fixed while
  // a drag goes on, so the curve does not run away under the pointer.
  valueRange() {
    let lo = Infinity, hi = -Infinity;
    for (const k of this.keys) {
      for (let j = 0; j < this.count; j++) {
        lo = Math.min(lo, k.v[j]);
        hi = Math.max(hi, k.v[j]);
      }
    }
    if (!Number.isFinite(lo)) [lo, hi] = [0, 1];
    if (hi - lo < 1e-6) {
      const pad = Math.max(Math.abs(hi) * 0.5, 0.5);
      return [lo - pad, hi + pad];
    }
    const pad = (hi - lo) * 0.15;
    return [lo - pad, hi + pad];
  }

  x(t) { return 40 + (t - this.domain[0]) / (this.domain[1] - this.domain[0] || 1) * (this.width - 50); }
  y(v) { return 200 - (v - this.range[0]) / (this.range[1] - this.range[0]) * 190; }
  toPoint(event) {
    const r = this.root.getBoundingClientRect();
    const px = (event.clientX - r.left) / r.width * this.width;
    const py = (event.clientY - r.top) / r.height * 220;
    const t = this.domain[0] + (px - 40) / (this.width - 50) * (this.domain[1] - this.domain[0]);
    const v = this.range[0] + (200 - py) / 190 * (this.range[1] - this.range[0]);
    return {t: clamp(t, this.domain[0], this.domain[1]), v};
  }

  sorted() { return [...this.keys].sort((a, b) => a.t - b.t); }

  draw() {
    const r = this.root;
    const right = this.width - 10;
    r.replaceChildren();
    r.setAttribute('viewBox', `0 0 ${this.width} 220`);
    r.append(svg('rect', {x: 40, y: 10, width: right - 40, height: 190, class: 'curve-back'}));
    // Grid: the domain's ends and middle, the range's ends and zero.
    const ticks = [this.domain[0], (this.domain[0] + this.domain[1]) / 2, this.domain[1]];
    ticks.forEach((t, i) => {
      r.append(svg('line', {x1: this.x(t), y1: 10, x2: this.x(t), y2: 200, class: 'grid'}));
      const anchor = ['start', 'middle', 'end'][i];
      const label = svg('text', {x: this.x(t), y: 214, class: 'axis', 'text-anchor': anchor});
      label.textContent = String(round(t, 2));
      r.append(label);
    });
    const marks = [this.range[0], this.range[1]];
    if (this.range[0] < 0 && this.range[1] > 0) marks.push(0);
    for (const v of marks) {
      r.append(svg('line', {x1: 40, y1: this.y(v), x2: right, y2: this.y(v), class: v === 0 ? 'grid zero' : 'grid'}));
      const label = svg('text', {x: 36, y: this.y(v) + 4, class: 'axis', 'text-anchor': 'end'});
      label.textContent = String(round(v, 2));
      r.append(label);
    }
    const order = this.sorted();
    for (let j = 0; j < this.count; j++) {
      const colour = LINE_COLOURS[j % LINE_COLOURS.length];
      if (order.length) {
        const points = [[this.domain[0], order[0].v[j]], ...order.map((k) => [k.t, k.v[j]]),
                        [this.domain[1], order[order.length - 1].v[j]]];
        r.append(svg('polyline', {points: points.map(([t, v]) => `${this.x(t)},${this.y(v)}`).join(' '),
                                  class: 'line', stroke: colour}));
      }
      this.keys.forEach((k, i) => {
        const dot = svg('circle', {cx: this.x(k.t), cy: this.y(k.v[j]), r: i === this.selected ? 7 : 5.5,
                                   class: i === this.selected ? 'key selected' : 'key', fill: colour});
        dot.dataset.key = String(i);
        dot.dataset.value = String(j);
        r.append(dot);
      });
      if (this.count > 1) {
        const legend = svg('text', {x: 48 + j * 28, y: 24, class: 'legend', fill: colour});
        legend.textContent = this.names[j] || `v${j}`;
        r.append(legend);
      }
    }
    if (!order.length) {
      const hint = svg('text', {x: (40 + right) / 2, y: 110, class: 'axis', 'text-anchor': 'middle'});
      hint.textContent = 'no keys: double-click to add one';
      r.append(hint);
    }
  }

  wire() {
    let drag = null;
    this.root.addEventListener('pointerdown', (event) => {
      const target = event.target.closest('circle.key');
      if (!target) return;
      event.preventDefault();
      this.selected = Number(target.dataset.key);
      drag = {value: Number(target.dataset.value), moved: false};
      this.begin();
      this.root.setPointerCapture(event.pointerId);
      this.draw();
      this.select(this.selected);
    });
    this.root.addEventListener('pointermove', (event) => {
      if (!drag) return;
      const k = this.keys[this.selected];
      const p = this.toPoint(event);
      k.t = round(p.t, 5);
      k.v[drag.value] = round(p.v, 5);
      drag.moved = true;
      this.draw();
      this.select(this.selected);
      this.change(this.sorted());
    });
    const end = () => {
      if (drag && drag.moved) this.commit();
      drag = null;
    };
    this.root.addEventListener('pointerup', end);
    this.root.addEventListener('pointercancel', end);
    this.root.addEventListener('dblclick', (event) => {
      if (event.target.closest('circle.key')) return;
      const p = this.toPoint(event);
      this.addKey(p.t, p.v);
    });
  }

  // A key at t: on the curve (or at v for the first value, where given).
  addKey(t, v) {
    const base = interpolate(this.keys, t, this.keys[0] ? this.keys[0].v.length : this.count);
    const value = base || Array.from({length: this.names.length || this.count}, () => 0);
    if (v !== undefined && this.count === 1) value[0] = v;
    this.keys.push({t: round(t, 5), v: value.map((x) => round(x, 5))});
    this.selected = this.keys.length - 1;
    this.afterEdit();
  }

  removeKey() {
    if (this.selected < 0) return;
    this.keys.splice(this.selected, 1);
    this.selected = Math.min(this.selected, this.keys.length - 1);
    this.afterEdit();
  }

  setKeys(keys) {
    this.keys = keys.map((k) => ({t: k.t, v: [...k.v]}));
    this.selected = this.keys.length ? 0 : -1;
    this.afterEdit();
  }

  // The selected key's time or value typed exactly.
  setSelected(part, value) {
    const k = this.keys[this.selected];
    if (!k || !Number.isFinite(value)) return;
    if (part === 't') k.t = clamp(value, this.domain[0], this.domain[1]);
    else k.v[part] = value;
    this.afterEdit();
  }

  afterEdit() {
    this.begin();
    this.range = this.valueRange();
    this.draw();
    this.select(this.selected);
    this.change(this.sorted());
    this.commit();
  }
}

const hex = (v) => clamp(Math.round(v), 0, 255).toString(16).padStart(2, '0');
const cssColor = (v) => `rgba(${v[0]}, ${v[1]}, ${v[2]}, ${v[3] / 255})`;

// The colour over life (or along a trail) as a gradient: click the bar to
// add a stop, drag a stop along it, pick its colour and opacity below.
export function gradientEditor({keys: given, begin = () => {}, change, commit}) {
  const box = document.createElement('div');
  box.className = 'color-keys';
  let keys = given.map((k) => ({t: k.t, v: [...k.v]}));
  let selected = keys.length ? 0 : -1;

  const bar = document.createElement('div');
  bar.className = 'color-bar';
  bar.title = 'Click to add a stop; drag a stop to move it';
  const gradient = document.createElement('div');
  gradient.className = 'gradient';
  bar.append(gradient);
  const editor = document.createElement('div');
  editor.className = 'color-key-editor';
  box.append(bar, editor);

  const sorted = () => [...keys].sort((a, b) => a.t - b.t);
  const send = () => change(sorted());
  function draw() {
    const order = sorted();
    gradient.style.background = order.length < 2 ? (order.length ? cssColor(order[0].v) : 'transparent')
      : `linear-gradient(to right, ${order.map((k) => `${cssColor(k.v)} ${(k.t * 100).toFixed(2)}%`).join(', ')})`;
    for (const old of bar.querySelectorAll('.color-key')) old.remove();
    keys.forEach((k, i) => {
      const marker = document.createElement('div');
      marker.className = 'color-key';
      marker.classList.toggle('selected', i === selected);
      marker.style.left = `${k.t * 100}%`;
      marker.style.background = `rgb(${k.v[0]}, ${k.v[1]}, ${k.v[2]})`;
      marker.title = `at ${k.t.toFixed(3)}: ${k.v.join(', ')}`;
      marker.dataset.index = String(i);
      bar.append(marker);
    });
    drawEditor();
  }
  let drag = null;
  bar.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    begin();
    const marker = event.target.closest('.color-key');
    const r = bar.getBoundingClientRect();
    const t = clamp((event.clientX - r.left) / r.width, 0, 1);
    if (marker) {
      selected = Number(marker.dataset.index);
    } else {
      const v = interpolate(keys, t, 4) || [255, 255, 255, 255];
      keys.push({t: Number(t.toFixed(4)), v: v.map(Math.round)});
      selected = keys.length - 1;
      send();
    }
    drag = {moved: !marker};
    bar.setPointerCapture(event.pointerId);
    draw();
  });
  bar.addEventListener('pointermove', (event) => {
    if (!drag || selected < 0) return;
    const r = bar.getBoundingClientRect();
    keys[selected].t = Number(clamp((event.clientX - r.left) / r.width, 0, 1).toFixed(4));
    drag.moved = true;
    draw();
    send();
  });
  const end = () => {
    if (drag && drag.moved) commit();
    drag = null;
  };
  bar.addEventListener('pointerup', end);
  bar.addEventListener('pointercancel', end);

  function drawEditor() {
    editor.replaceChildren();
    if (selected < 0 || selected >= keys.length) {
      editor.textContent = 'Click the bar to add a stop.';
      return;
    }
    const k = keys[selected];
    const color = document.createElement('input');
    color.type = 'color';
    color.value = `#${hex(k.v[0])}${hex(k.v[1])}${hex(k.v[2])}`;
    color.title = 'The stop\'s colour';
    color.addEventListener('input', () => {
      const c = color.value;
      k.v[0] = parseInt(c.slice(1, 3), 16);
      k.v[1] = parseInt(c.slice(3, 5), 16);
      k.v[2] = parseInt(c.slice(5, 7), 16);
      draw();
      send();
    });
    color.addEventListener('focus', begin);
    color.addEventListener('change', commit);
    const number = (name, title, value, min, max, step, set) => {
      const label = document.createElement('label');
      label.textContent = name;
      label.title = title;
      const input = document.createElement('input');
      input.type = 'number';
      Object.assign(input, {min, max, step, value: String(value)});
      input.dataset.part = name;
      input.addEventListener('change', () => {
        const v = Number(input.value);
        if (input.value === '' || !Number.isFinite(v)) return;
        begin();
        set(clamp(v, min, max));
        draw();
        send();
        commit();
      });
      label.append(' ', input);
      return label;
    };
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove stop';
    remove.addEventListener('click', () => {
      begin();
      keys.splice(selected, 1);
      selected = Math.min(selected, keys.length - 1);
      draw();
      send();
      commit();
    });
    editor.append(color,
                  number('opacity', 'Opacity, 0 to 255', k.v[3], 0, 255, 1, (v) => { k.v[3] = Math.round(v); }),
                  number('at', 'Where the stop is, 0 to 1', k.t, 0, 1, 0.01, (v) => { k.t = v; }), remove);
  }
  draw();
  return box;
}
