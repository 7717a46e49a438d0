// bench/scenes/hd_100k.xml on one core: motes' whole render against the
// npm peer (hd_100k.mjs: proton-engine and Skia through @napi-rs/canvas)
// drawing the same population, and both against the memory-bandwidth bound
// measured in the same run.
//
//   node bench/peer/compare.mjs BENCH_BUILD [ROUNDS]
//
// Each round runs the three in turn, pinned to one core with taskset (the
// last one, or MOTES_BENCH_CORE): motes render --jobs 1 (frames only, no
// sheet or preview: the peer writes frames only), the peer, and the
// bandwidth benchmark. Times are seconds of the whole process (start-up,
// preroll, simulation, drawing, PNG encoding, writing), wall or, with
// MOTES_BENCH_CPU_TIME=1, processor seconds; the least of the rounds
// counts, the bandwidth the highest. The bound is what one core
// could reach if drawing cost nothing but moving the frame pixels the
// sprites cover: each read and written once (8 bytes), at the bandwidth of
// a read-write stream through memory. The covered pixels are counted by the
// peer over its population (the scene's rules: both sides draw the same
// sizes). Both sides' first frames are checked to be alike (bandLevels).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, "../..");
const [build = "build-bench", roundsArg = "3"] = process.argv.slice(2);
const rounds = Math.max(1, Number(roundsArg) || 3);
const core = process.env.MOTES_BENCH_CORE ?? String(os.cpus().length - 1);
const motes = path.resolve(build, "motes");
const bandwidth = path.resolve(build, "bench/memory_bandwidth_bench");
const scene = path.join(source, "bench/scenes/hd_100k.xml");
const sprite = path.join(source, "examples/media/flake.png");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "motes-peer-"));

// Runs a program pinned to the core; its wall seconds, and its processor
// seconds (user and system, children included, as the shell's `times`
// reports them), which on a machine loaded past its cores is the steadier
// witness (MOTES_BENCH_CPU_TIME=1 makes the ratios use it).
const useCpu = process.env.MOTES_BENCH_CPU_TIME === "1";
function run(args, what) {
  const started = process.hrtime.bigint();
  const script = '"$@"; status=$?; times >&2; exit $status';
  const r = spawnSync("taskset", ["-c", core, "sh", "-c", script, "sh", ...args], {
    encoding: "utf8",
    maxBuffer: 1 << 26,
  });
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  if (r.status !== 0) {
    process.stderr.write(r.stdout + r.stderr);
    throw new Error(`${what} failed (status ${r.status})`);
  }
  // The last line of `times`: the children's user and system time.
  const last = r.stderr.trim().split("\n").pop();
  const parts = [...last.matchAll(/(\d+)m([\d.]+)s/g)].map((m) => Number(m[1]) * 60 + Number(m[2]));
  const cpu = parts.length === 2 ? parts[0] + parts[1] : NaN;
  return { seconds: useCpu ? cpu : wall, wall, cpu, stdout: r.stdout };
}

function renderMotes() {
  const out = path.join(work, "motes");
  fs.rmSync(out, { recursive: true, force: true });
  const r = run([motes, "render", scene, "-o", out, "--jobs", "1", "--no-sheet", "--no-preview"], "motes render");
  return { ...r, frames: fs.readdirSync(out).filter((f) => f.endsWith(".png")).length, out };
}

function renderPeer() {
  const out = path.join(work, "peer");
  fs.rmSync(out, { recursive: true, force: true });
  const r = run([process.execPath, path.join(here, "hd_100k.mjs"), sprite, out], "the peer");
  return { ...JSON.parse(r.stdout.trim().split("\n").pop()), ...r, out };
}

function measureBandwidth() {
  const r = run([bandwidth, "--benchmark_filter=read_write/dram", "--benchmark_format=json"], "the bandwidth benchmark");
  const b = JSON.parse(r.stdout).benchmarks.find((x) => x.name.startsWith("read_write/dram"));
  return b.bytes_per_second;
}

// Mean level of each of kBands horizontal bands (8 rows each) of a PNG
// frame, decoded by @napi-rs/canvas: both sides' frames are the white of
// overlapping flakes under a darker band at the top, where the flakes
// have not yet fallen (its height tells their speed, its levels their
// density, size and alpha).
const kBands = 135;
async function bandLevels(file) {
  const { loadImage, createCanvas } = await import("@napi-rs/canvas");
  const image = await loadImage(fs.readFileSync(file));
  const c = createCanvas(image.width, image.height);
  const g = c.getContext("2d");
  g.drawImage(image, 0, 0);
  const d = g.getImageData(0, 0, image.width, image.height).data;
  const sums = new Array(kBands).fill(0);
  for (let y = 0; y < image.height; ++y) {
    let row = 0;
    for (let i = y * image.width * 4, end = i + image.width * 4; i < end; i += 4) row += d[i] + d[i + 1] + d[i + 2];
    sums[Math.floor((y * kBands) / image.height)] += row;
  }
  const perBand = (3 * image.width * image.height) / kBands;
  return sums.map((s) => s / perBand);
}

const load = () => os.loadavg().map((x) => x.toFixed(2)).join(" ");
console.log(`hd_100k on core ${core}, ${rounds} rounds interleaved; load average before: ${load()}`);
const times = { motes: [], peer: [] };
const bandwidths = [];
let peerResult, motesResult;
for (let i = 0; i < rounds; ++i) {
  motesResult = renderMotes();
  times.motes.push(motesResult.seconds);
  peerResult = renderPeer();
  times.peer.push(peerResult.seconds);
  bandwidths.push(measureBandwidth());
  console.log(
    `  round ${i + 1}: motes ${motesResult.wall.toFixed(2)} s (processor ${motesResult.cpu.toFixed(2)} s), ` +
      `peer ${peerResult.wall.toFixed(2)} s (processor ${peerResult.cpu.toFixed(2)} s), ` +
      `bandwidth ${(bandwidths[i] / 1e9).toFixed(1)} GB/s`,
  );
}
if (motesResult.frames !== peerResult.frames) {
  throw new Error(`motes wrote ${motesResult.frames} frames, the peer ${peerResult.frames}`);
}
const first = "frame_00000.png";
const bandsMotes = await bandLevels(path.join(motesResult.out, first));
const bandsPeer = await bandLevels(path.join(peerResult.out, first));
const apart = Math.max(...bandsMotes.map((m, i) => Math.abs(m - bandsPeer[i])));
const show = (xs) => xs.slice(0, 8).map((x) => x.toFixed(0)).join(" ") + " …";
if (apart > 12) {
  throw new Error(`the first frames differ: band levels ${show(bandsMotes)} (motes) against ${show(bandsPeer)}`);
}
const best = (xs) => Math.min(...xs);
const motesSeconds = best(times.motes), peerSeconds = best(times.peer);
const bytesPerSecond = Math.max(...bandwidths);
const frames = motesResult.frames;
const bytesPerFrame = peerResult.coveredPixelsPerFrame * 8;
const boundFps = bytesPerSecond / bytesPerFrame;
const motesFps = frames / motesSeconds, peerFps = frames / peerSeconds;
console.log(`load average after: ${load()}`);
console.log(`first frames' top band levels (8 rows each): motes ${show(bandsMotes)}; peer ${show(bandsPeer)}`);
console.log(
  `sprites cover ${(peerResult.coveredPixelsPerFrame / 1e6).toFixed(0)} M frame pixels a frame ` +
    `(${(bytesPerFrame / 1e9).toFixed(2)} GB moved at 8 bytes each); one core streams ` +
    `${(bytesPerSecond / 1e9).toFixed(1)} GB/s: bound ${boundFps.toFixed(2)} fps`,
);
console.log(`motes: ${frames} frames in ${motesSeconds.toFixed(2)} s, ${motesFps.toFixed(3)} fps, ` +
  `${((100 * motesFps) / boundFps).toFixed(1)} % of the bound`);
console.log(`peer:  ${frames} frames in ${peerSeconds.toFixed(2)} s, ${peerFps.toFixed(3)} fps, ` +
  `${((100 * peerFps) / boundFps).toFixed(1)} % of the bound`);
console.log(`ratio of render time (${useCpu ? "processor" : "wall"} seconds), peer / motes = ${(peerSeconds / motesSeconds).toFixed(2)}`);
fs.rmSync(work, { recursive: true, force: true });
