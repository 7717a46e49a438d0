// The timeline under the picture: the scene's frames, the loop range,
// one row of key marks for every over-time track that has keys, and the
// frame shown. Dragging anywhere on it scrubs: `scrub(frame, done)` is
// told every frame passed, `done` true when the pointer lets go.

export class Timeline {
  constructor(canvas, scrub) {
    this.canvas = canvas;
    this.scrub = scrub;
    this.start = 0;
    this.end = 99;
    this.frame = 0;
    this.loop = null;
    this.rows = [];
    let dragging = false;
    canvas.addEventListener('pointerdown', (event) => {
      dragging = true;
      canvas.setPointerCapture(event.pointerId);
      this.scrub(this.frameAt(event), false);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (dragging) this.scrub(this.frameAt(event), false);
    });
    const end = (event) => {
      if (!dragging) return;
      dragging = false;
      this.scrub(this.frameAt(event), true);
    };
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', end);
    new ResizeObserver(() => this.draw()).observe(canvas);
  }

  frameAt(event) {
    const r = this.canvas.getBoundingClientRect();
    const u = (event.clientX - r.left - this.left()) / (r.width - this.left() - 8);
    return Math.round(this.start + Math.max(0, Math.min(1, u)) * (this.end - this.start));
  }

  left() { return 130; }

  // `rows`: [{label, frames: [frame numbers of its keys]}].
  set({start, end, frame, loop, rows}) {
    Object.assign(this, {start, end, frame, loop, rows});
    this.draw();
  }

  // Every key frame marked, in order, for the previous and next key.
  keyFrames() {
    const all = new Set();
    for (const row of this.rows) for (const f of row.frames) all.add(f);
    return [...all].sort((a, b) => a - b);
  }

  draw() {
    const c = this.canvas;
    const width = Math.max(200, Math.round(c.clientWidth));
    const rows = Math.max(1, this.rows.length);
    const height = 26 + rows * 16;
    if (c.width !== width * devicePixelRatio || c.height !== height * devicePixelRatio) {
      c.width = width * devicePixelRatio;
      c.height = height * devicePixelRatio;
      c.style.height = `${height}px`;
    }
    const g = c.getContext('2d');
    g.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
    g.clearRect(0, 0, width, height);
    const left = this.left(), right = width - 8;
    const span = Math.max(1, this.end - this.start);
    const x = (f) => left + (f - this.start) / span * (right - left);
    g.fillStyle = '#101216';
    g.fillRect(left, 0, right - left, height);
    if (this.loop) {
      g.fillStyle = 'rgba(108, 182, 255, 0.14)';
      g.fillRect(x(this.loop.from), 0, Math.max(2, x(this.loop.to) - x(this.loop.from)), height);
    }
    // Ticks every 1, 5, 10, 25, 50, ... frames: about one per 60 pixels.
    const steps = [1, 5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000];
    const step = steps.find((s) => (right - left) / span * s >= 60) || 10000;
    g.font = '11px system-ui, sans-serif';
    g.textBaseline = 'top';
    for (let f = Math.ceil(this.start / step) * step; f <= this.end; f += step) {
      g.fillStyle = '#2c313b';
      g.fillRect(Math.round(x(f)), 0, 1, height);
      g.fillStyle = '#8b93a1';
      g.fillText(String(f), x(f) + 3, 4);
    }
    this.rows.forEach((row, i) => {
      const y = 26 + i * 16 + 8;
      g.fillStyle = '#8b93a1';
      g.textBaseline = 'middle';
      g.fillText(row.label, 6, y, left - 12);
      g.fillStyle = '#ffb454';
      for (const f of row.frames) {
        if (f < this.start || f > this.end) continue;
        g.beginPath();
        g.moveTo(x(f), y - 5);
        g.lineTo(x(f) + 5, y);
        g.lineTo(x(f), y + 5);
        g.lineTo(x(f) - 5, y);
        g.closePath();
        g.fill();
      }
    });
    if (!this.rows.length) {
      g.fillStyle = '#5d6471';
      g.textBaseline = 'middle';
      g.fillText('no keys over time', 6, 34, left - 12);
    }
    g.fillStyle = '#6cb6ff';
    g.fillRect(Math.round(x(this.frame)) - 1, 0, 2, height);
  }
}
