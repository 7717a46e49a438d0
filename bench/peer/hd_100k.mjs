// The population of bench/scenes/hd_100k.xml rendered the way a user
// without motes would: proton-engine simulates it, Skia (@napi-rs/canvas)
// draws every particle as a rotated, scaled, tinted sprite into a 1920x1080
// frame, and each frame is encoded as PNG and written, one file per frame.
//
//   node hd_100k.mjs SPRITE OUTPUT_DIR
//
// What the scene asks for, in the scene's own rules (effect_constants):
// 1000 births a frame from the whole frame, lives of 100 frames (so 100,000
// alive from the first drawn frame, after a preroll of one life), 25
// frames drawn; sides of 0.030 to 0.045 frame widths (58 to 86 pixels);
// moving 1.35 to 1.89 pixels a frame downwards within ±10 degrees (the
// vertical speed counts in frame heights), swaying;
// spinning 0.5 to 0.8 degrees a frame either way; coloured from white to
// (150, 190, 255) with alpha 255 to 200 over the life, faded in over the
// first fifth of the life and out over the last.
//
// The peer at its best: the tint is a table of 64 pre-tinted sprites picked
// by age (a tint per draw call would cost a filter pass per sprite), the
// sprite drawn with one setTransform and drawImage (Skia's bilinear
// filtering, as motes' render mode 2), no state saved or restored per
// sprite. Prints one JSON line: seconds (without Node's start-up), frames,
// sprites drawn, and the frame pixels the sprites cover per frame (their
// sides squared, summed).
import fs from "node:fs";
import path from "node:path";
import protonModule from "proton-engine";
import { createCanvas, loadImage } from "@napi-rs/canvas";

const kWidth = 1920;
const kHeight = 1080;
const kFrameRate = 25;
const kLife = 100;             // frames
const kBirthsPerFrame = 1000;
const kFramesDrawn = Number(process.env.PEER_FRAMES ?? 25);
const kSideLow = 0.030 * kWidth, kSideHigh = 0.045 * kWidth;
const kSpeedLow = 1.35, kSpeedHigh = 1.89;  // pixels per frame
const kSpinLow = 0.5, kSpinHigh = 0.8;    // degrees per frame
const kTintSteps = 64;
const kFade = 0.2;                        // of the life, at each end
const kBackground = "#101828";
// The package is CommonJS with its class under `default`.
const Proton = protonModule.default;

const [spritePath, outDir] = process.argv.slice(2);
if (!spritePath || !outDir) {
  console.error("usage: node hd_100k.mjs SPRITE OUTPUT_DIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

const started = process.hrtime.bigint();
const sprite = await loadImage(fs.readFileSync(spritePath));

// The sprite tinted at kTintSteps points of the life: each colour channel
// multiplied (Skia's "multiply" keeps the sprite's alpha with
// "destination-in").
const tinted = [];
for (let i = 0; i < kTintSteps; ++i) {
  const u = i / (kTintSteps - 1);
  const c = createCanvas(sprite.width, sprite.height);
  const g = c.getContext("2d");
  g.drawImage(sprite, 0, 0);
  g.globalCompositeOperation = "multiply";
  g.fillStyle = `rgb(${255 + (150 - 255) * u}, ${255 + (190 - 255) * u}, 255)`;
  g.fillRect(0, 0, c.width, c.height);
  g.globalCompositeOperation = "destination-in";
  g.drawImage(sprite, 0, 0);
  // As an image: drawing from a canvas would copy its surface each time.
  tinted.push(await loadImage(c.toBuffer("image/png")));
}

const proton = new Proton();
const emitter = new Proton.Emitter();
emitter.rate = new Proton.Rate(kBirthsPerFrame, 1 / kFrameRate);
emitter.addInitialize(new Proton.Position(new Proton.RectZone(0, 0, kWidth, kHeight)));
emitter.addInitialize(new Proton.Life(kLife / kFrameRate));
// Proton's velocity is in pixels per 1/100 s at its default measure.
const perFrame = kFrameRate / 100;
emitter.addInitialize(
  new Proton.Velocity(new Proton.Span(kSpeedLow * perFrame, kSpeedHigh * perFrame), new Proton.Span(170, 190), "polar"),
);
emitter.addInitialize(new Proton.Radius(kSideLow / 2, kSideHigh / 2));
emitter.addBehaviour(new Proton.RandomDrift(4, 0, 0.2));
emitter.addBehaviour(
  new Proton.Rotate(0, new Proton.Span(-kSpinHigh, kSpinHigh), "add"),
);
emitter.addBehaviour(new Proton.Alpha(1, 200 / 255));
emitter.emit();
proton.addEmitter(emitter);
const step = () => proton.emittersUpdate(1 / kFrameRate);

// Preroll: one life simulated, nothing drawn.
for (let i = 0; i < kLife; ++i) step();

const canvas = createCanvas(kWidth, kHeight);
const ctx = canvas.getContext("2d");
let drawn = 0;
let covered = 0;
const toRadians = Math.PI / 180;
for (let frame = 0; frame < kFramesDrawn; ++frame) {
  step();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.fillStyle = kBackground;
  ctx.fillRect(0, 0, kWidth, kHeight);
  for (const p of emitter.particles) {
    const u = Math.min(1, p.age / p.life);
    const fade = Math.min(1, u / kFade, (1 - u) / kFade);
    if (!(fade > 0)) continue;
    const side = 2 * p.radius;
    const a = p.rotation * toRadians;
    const cos = Math.cos(a), sin = Math.sin(a);
    ctx.setTransform(cos, sin, -sin, cos, p.p.x, p.p.y);
    ctx.globalAlpha = p.alpha * fade;
    ctx.drawImage(tinted[Math.round(u * (kTintSteps - 1))], -side / 2, -side / 2, side, side);
    ++drawn;
    covered += side * side;
  }
  const png = canvas.encodeSync("png");
  fs.writeFileSync(path.join(outDir, `frame_${String(frame).padStart(5, "0")}.png`), png);
}
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
console.log(JSON.stringify({ seconds, frames: kFramesDrawn, sprites: drawn, coveredPixelsPerFrame: covered / kFramesDrawn }));
