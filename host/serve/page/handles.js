// Handles on the picture for the selected shape (or the shape of the
// selected effect): its place, its directions, and the parts an artist
// drags: the place (or, at a frame where the position track has a key,
// that key), a circle's radius, a rectangle's corners, a path's points.
//
// Positions are frame units (x in frame widths, y in frame heights), as
// the scene format has them; the overlay's coordinates are the frame's
// pixels.
import {pointAt} from './curves.js';

const SVG = 'http://www.w3.org/2000/svg';
const svg = (name, attributes = {}) => {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  return node;
};

export class Handles {
  // `edits`: {begin(), fields(shape, values), track(shape, key, keys), points(shape, points), commit()}.
  constructor(root, edits) {
    this.root = root;
    this.edits = edits;
    this.view = null;
    this.wire();
  }

  // `view`: the shape's /api/object answer (null: nothing to show).
  show(view, frame, scene) {
    this.view = view;
    this.frame = frame;
    this.scene = scene;
    if (view) {
      this.values = Object.fromEntries(view.fields.filter((f) => f.kind !== 'track').map((f) => [f.key, Number(f.value)]));
      const track = view.fields.find((f) => f.key === 'positionTrack');
      this.track = track ? track.keys.map((k) => ({t: k.t, v: [...k.v]})) : [];
      this.points = (view.points || []).map((p) => ({...p}));
    }
    this.draw();
  }

  // The position track's key at the frame shown, or -1.
  keyAtFrame() {
    const t = this.frame / this.scene.timeBase;
    return this.track.findIndex((k) => Math.abs(k.t - t) < 0.5 / this.scene.timeBase);
  }

  centre() {
    const [ox, oy] = this.track.length ? pointAt(this.track, this.frame / this.scene.timeBase) : [0, 0];
    return [(this.values.positionX + ox) * this.scene.width, (this.values.positionY + oy) * this.scene.height];
  }

  draw() {
    const r = this.root;
    r.replaceChildren();
    if (!this.view || !this.scene) return;
    const W = this.scene.width, H = this.scene.height;
    r.setAttribute('viewBox', `0 0 ${W} ${H}`);
    const unit = Math.max(W, H) / 480;
    const v = this.values;
    const [cx, cy] = this.centre();
    const type = this.view.type;
    const group = svg('g', {class: 'shape', 'stroke-width': 1.5 * unit});
    r.append(group);
    const handle = (x, y, role, extra = {}) => {
      const h = svg('rect', {x: x - 5 * unit, y: y - 5 * unit, width: 10 * unit, height: 10 * unit,
                             class: `handle ${role}`, ...extra});
      h.dataset.role = role;
      return h;
    };
    if (type === 'RectShape' || type === 'MaskShape') {
      const w = v.width * W, h = v.height * H;
      group.append(svg('rect', {x: cx - w / 2, y: cy - h / 2, width: Math.abs(w), height: Math.abs(h),
                                class: type === 'MaskShape' ? 'outline mask' : 'outline'}));
      for (const [sx, sy] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
        group.append(handle(cx + sx * w / 2, cy + sy * h / 2, 'corner'));
      }
    } else if (type === 'CircleShape') {
      const radius = v.radius * W;
      group.append(svg('circle', {cx, cy, r: Math.abs(radius), class: 'outline'}));
      group.append(handle(cx + radius, cy, 'radius'));
    } else if (type === 'PathShape') {
      const places = this.points.map((p) => [cx + p.x * W, cy + p.y * H]);
      if (places.length) group.append(svg('polyline', {points: places.map((p) => p.join(',')).join(' '), class: 'outline'}));
      places.forEach(([x, y], i) => {
        const h = handle(x, y, 'point', {rx: 5 * unit});
        h.dataset.index = String(i);
        group.append(h);
      });
    }
    // The fan of directions: the emission angle (0 up, clockwise) and the
    // spread to either side.
    const length = 60 * unit;
    const ray = (degrees, cls) => {
      const a = degrees * Math.PI / 180;
      group.append(svg('line', {x1: cx, y1: cy, x2: cx + Math.sin(a) * length, y2: cy - Math.cos(a) * length, class: cls}));
    };
    const angle = v.emissionAngle || 0, spread = v.spreadAngle || 0;
    if (type === 'PointShape' && v.ordered && v.count > 1) {
      for (let i = 0; i < Math.min(v.count, 90); i++) ray(angle + 2 * spread * i / (v.count - 1), 'fan');
    } else {
      ray(angle - spread, 'fan');
      ray(angle + spread, 'fan');
    }
    ray(angle, 'direction');
    const keyed = this.keyAtFrame() >= 0;
    const centre = svg('circle', {cx, cy, r: 7 * unit, class: keyed ? 'handle position keyed' : 'handle position'});
    centre.dataset.role = 'position';
    centre.append(svg('title'));
    centre.firstChild.textContent = keyed ? 'Drag to move the position key at this frame'
      : 'Drag to move the shape';
    group.append(centre);
  }

  toFrame(event) {
    const r = this.root.getBoundingClientRect();
    return [(event.clientX - r.left) / r.width * this.scene.width, (event.clientY - r.top) / r.height * this.scene.height];
  }

  wire() {
    let drag = null;
    this.root.addEventListener('pointerdown', (event) => {
      const target = event.target.closest('.handle');
      if (!target || !this.view) return;
      event.preventDefault();
      drag = {role: target.dataset.role, index: Number(target.dataset.index), key: this.keyAtFrame(), moved: false};
      this.edits.begin();
      this.root.setPointerCapture(event.pointerId);
    });
    this.root.addEventListener('pointermove', (event) => {
      if (!drag) return;
      drag.moved = true;
      const [px, py] = this.toFrame(event);
      const W = this.scene.width, H = this.scene.height;
      const name = this.view.name;
      const round = (x) => Number(x.toFixed(5));
      if (drag.role === 'position') {
        if (drag.key >= 0) {
          const k = this.track[drag.key];
          k.v[0] = round(px / W - this.values.positionX);
          k.v[1] = round(py / H - this.values.positionY);
          this.edits.track(name, 'positionTrack', this.track);
        } else {
          const [ox, oy] = this.track.length ? pointAt(this.track, this.frame / this.scene.timeBase) : [0, 0];
          this.values.positionX = round(px / W - ox);
          this.values.positionY = round(py / H - oy);
          this.edits.fields(name, {positionX: this.values.positionX, positionY: this.values.positionY});
        }
      } else {
        const [cx, cy] = this.centre();
        if (drag.role === 'radius') {
          this.values.radius = round(Math.hypot(px - cx, py - cy) / W);
          this.edits.fields(name, {radius: this.values.radius});
        } else if (drag.role === 'corner') {
          this.values.width = round(2 * Math.abs(px - cx) / W);
          this.values.height = round(2 * Math.abs(py - cy) / H);
          this.edits.fields(name, {width: this.values.width, height: this.values.height});
        } else if (drag.role === 'point') {
          this.points[drag.index] = {x: round((px - cx) / W), y: round((py - cy) / H)};
          this.edits.points(name, this.points);
        }
      }
      this.draw();
    });
    const end = () => {
      if (drag && drag.moved) this.edits.commit();
      drag = null;
    };
    this.root.addEventListener('pointerup', end);
    this.root.addEventListener('pointercancel', end);
  }
}
