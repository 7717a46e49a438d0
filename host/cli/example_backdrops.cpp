#include "host/cli/example_backdrops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/cli/paint_canvas.h"

namespace motes::host {
namespace {

constexpr float kW = static_cast<float>(ExampleBackdrops::kWidth);
constexpr float kH = static_cast<float>(ExampleBackdrops::kHeight);

// Stars between two heights (pixels): small discs of varied brightness,
// denser and brighter towards the top, a few with a soft halo.
void Stars(PaintCanvas& c, int count, float top, float bottom, uint32_t seed, float brightness) {
  for (int i = 0; i < count; ++i) {
    const float x = Hash01(i, 0, seed) * kW;
    const float t = Hash01(i, 1, seed);
    const float y = top + (bottom - top) * t * t;
    const float b = brightness * (0.25f + 0.75f * Hash01(i, 2, seed)) * (1.0f - 0.6f * t);
    const float tint = Hash01(i, 3, seed);
    const Rgb colour = tint < 0.3f ? Rgb{1.0f, 0.86f, 0.72f} : (tint > 0.8f ? Rgb{0.75f, 0.85f, 1.0f} : Rgb{1, 1, 1});
    const float r = 0.6f + 1.0f * Hash01(i, 4, seed) * Hash01(i, 4, seed);
    c.FillDisc(x, y, std::min(r, 0.6f + brightness), colour, std::min(b, 1.0f));
    if (b > 0.8f * brightness) c.AddGlow(x, y, 7.0f * r, colour, 0.12f * b, 2.0f);
  }
}

// A ridge line across the frame: the area under baseY (pixels) plus noise
// of `amplitude`, filled down to the bottom.
void Ridge(PaintCanvas& c, float baseY, float amplitude, float scale, Rgb colour, uint32_t seed) {
  std::vector<PaintPoint> points;
  for (int32_t x = -8; x <= ExampleBackdrops::kWidth + 8; x += 8) {
    const float n = FractalNoise(static_cast<float>(x) / scale, 3.7f, 4, seed) - 0.5f;
    points.push_back({static_cast<float>(x), baseY + 2.0f * amplitude * n});
  }
  points.push_back({kW + 8.0f, kH + 1.0f});
  points.push_back({-8.0f, kH + 1.0f});
  c.FillPolygon(points, colour);
}

// A window of a house or a tower: lit (warm, varied), or dark glass.
Rgb WindowLight(int32_t i, uint32_t seed) {
  const float warm = Hash01(i, 9, seed);
  if (warm < 0.55f) return Mix(Rgb8(255, 196, 110), Rgb8(255, 226, 160), Hash01(i, 10, seed));
  if (warm < 0.85f) return Mix(Rgb8(255, 236, 200), Rgb8(250, 246, 232), Hash01(i, 10, seed));
  return Mix(Rgb8(180, 210, 255), Rgb8(210, 228, 255), Hash01(i, 10, seed));
}

// --- night-town ---

struct House {
  float left, right, wallTop, peak;  // pixels; the peak is the roof's height
  float chimneyX;                    // 0: none
  float chimneyTop;
};
// Standing on the street at y = 972 (0.9 of the frame).
constexpr float kStreet = 972.0f;
constexpr House kHouses[] = {
    {-20, 170, 800, 80, 120, 700}, {185, 355, 840, 70, 0, 0},         {370, 610, 760, 110, 540, 640},
    {625, 790, 820, 75, 0, 0},     {805, 1040, 780, 95, 0, 0},        {1055, 1215, 835, 70, 1160, 740},
    {1230, 1420, 800, 85, 0, 0},   {1435, 1700, 720, 120, 1620, 585}, {1715, 1940, 790, 90, 1800, 670},
};

// Paints the town; lit windows also go into `windows` (when given).
void PaintTown(PaintCanvas& c, PaintCanvas* windows) {
  c.VerticalGradient(Rgb8(5, 8, 24), Rgb8(17, 26, 60), 0.55f, Rgb8(46, 52, 92));
  c.AddGlow(kW * 0.5f, kH * 0.86f, kW * 0.7f, Rgb{0.30f, 0.20f, 0.16f}, 0.22f, 1.6f);
  // Faint stars and the moon's light behind thin cloud: snow comes to rest
  // on the edges of this picture, and the sky has none sharp enough to hold
  // a flake.
  Stars(c, 460, 0.0f, kH * 0.62f, 11u, 0.42f);
  c.AddGlow(kW * 0.14f, kH * 0.15f, 420.0f, Rgb{0.45f, 0.50f, 0.65f}, 0.22f, 2.2f);
  c.AddGlow(kW * 0.14f, kH * 0.15f, 90.0f, Rgb{0.9f, 0.88f, 0.8f}, 0.35f, 1.6f);
  Ridge(c, kH * 0.66f, 34.0f, 420.0f, Rgb8(24, 32, 62), 3u);
  Ridge(c, kH * 0.75f, 22.0f, 260.0f, Rgb8(16, 22, 42), 5u);
  // The street.
  c.FillRect(0, kStreet, kW, kH, Rgb8(22, 27, 40));
  c.FillRect(0, kStreet, kW, kStreet + 3.0f, Rgb8(60, 66, 88));
  // A far row of low roofs between the hills and the houses.
  for (float x = -40.0f; x < kW; x += 150.0f + 60.0f * Hash01(static_cast<int32_t>(x), 2, 9u)) {
    const float w = 120.0f + 60.0f * Hash01(static_cast<int32_t>(x), 3, 9u);
    const float top = kH * 0.77f + 30.0f * Hash01(static_cast<int32_t>(x), 4, 9u);
    c.FillPolygon({{x, top}, {x + w * 0.5f, top - 46.0f}, {x + w, top}, {x + w, kStreet}, {x, kStreet}},
                  Rgb8(20, 22, 38));
    if (Hash01(static_cast<int32_t>(x), 5, 9u) < 0.7f) {
      c.FillRect(x + w * 0.4f, top + 16.0f, x + w * 0.4f + 14.0f, top + 34.0f, WindowLight(static_cast<int32_t>(x), 9u),
                 0.55f);
    }
  }
  int32_t window = 0;
  for (const House& h : kHouses) {
    const float mid = (h.left + h.right) * 0.5f;
    const Rgb wall = Mix(Rgb8(34, 27, 34), Rgb8(30, 30, 44), Hash01(static_cast<int32_t>(h.left), 1, 7u));
    c.FillRect(h.left, h.wallTop, h.right, kStreet, wall);
    // Weathered plaster: a little lighter and darker in patches.
    for (int32_t y = static_cast<int32_t>(h.wallTop); y < static_cast<int32_t>(kStreet); ++y) {
      for (int32_t x = static_cast<int32_t>(h.left); x < static_cast<int32_t>(h.right) && x < ExampleBackdrops::kWidth;
           ++x) {
        const float n = FractalNoise(static_cast<float>(x) / 90.0f, static_cast<float>(y) / 60.0f, 3, 19u);
        const Rgb p = c.At(x, y);
        const float k = 0.9f + 0.2f * n;
        c.Set(x, y, {p.r * k, p.g * k, p.b * k});
      }
    }
    if (h.chimneyX > 0.0f) {
      c.FillRect(h.chimneyX - 16.0f, h.chimneyTop, h.chimneyX + 16.0f, h.wallTop, Rgb8(44, 30, 32));
      c.FillRect(h.chimneyX - 20.0f, h.chimneyTop, h.chimneyX + 20.0f, h.chimneyTop + 10.0f, Rgb8(70, 56, 60));
    }
    // The roof overhangs the walls a little; its edges catch the moonlight.
    const std::vector<PaintPoint> roof = {
        {h.left - 14.0f, h.wallTop + 6.0f}, {mid, h.wallTop - h.peak}, {h.right + 14.0f, h.wallTop + 6.0f}};
    c.FillPolygon(roof, Rgb8(30, 26, 38));
    const float rim = 4.0f;
    c.FillPolygon({{h.left - 14.0f, h.wallTop + 6.0f},
                   {mid, h.wallTop - h.peak},
                   {mid, h.wallTop - h.peak + rim},
                   {h.left - 14.0f, h.wallTop + 6.0f + rim}},
                  Rgb8(150, 156, 188));
    c.FillPolygon({{mid, h.wallTop - h.peak},
                   {h.right + 14.0f, h.wallTop + 6.0f},
                   {h.right + 14.0f, h.wallTop + 6.0f + rim},
                   {mid, h.wallTop - h.peak + rim}},
                  Rgb8(110, 116, 150));
    // Windows in rows of the wall, a door in the middle.
    const float door = 36.0f;
    c.FillRect(mid - door * 0.5f, kStreet - 70.0f, mid + door * 0.5f, kStreet, Rgb8(24, 18, 20));
    for (float y = h.wallTop + 26.0f; y + 40.0f < kStreet - 76.0f; y += 70.0f) {
      const int32_t columns = std::max(1, static_cast<int32_t>((h.right - h.left - 30.0f) / 64.0f));
      const float step = (h.right - h.left) / static_cast<float>(columns);
      for (int32_t k = 0; k < columns; ++k, ++window) {
        const float x = h.left + step * (static_cast<float>(k) + 0.5f);
        const float wx0 = x - 13.0f, wx1 = x + 13.0f, wy0 = y, wy1 = y + 36.0f;
        const bool lit = Hash01(window, 5, 13u) < 0.62f;
        if (lit) {
          const Rgb light = WindowLight(window, 13u);
          c.AddGlow(x, y + 25.0f, 90.0f, light, 0.13f, 2.0f);
          c.FillRect(wx0, wy0, wx1, wy1, light);
          if (windows != nullptr) windows->FillRect(wx0, wy0, wx1, wy1, Rgb{1, 1, 1});
        } else {
          c.FillRect(wx0, wy0, wx1, wy1, Rgb8(20, 20, 30));
        }
        // Glazing bars.
        c.FillRect(x - 1.2f, wy0, x + 1.2f, wy1, Rgb8(30, 22, 24));
        c.FillRect(wx0, y + 16.0f, wx1, y + 18.5f, Rgb8(30, 22, 24));
      }
    }
  }
}

// --- harbour ---

constexpr float kWaterline = 805.0f;
constexpr float kQuayBottom = 832.0f;

struct Tower {
  float left, right, top;
};

// The towers of one layer, left to right across the frame.
std::vector<Tower> Towers(uint32_t seed, float minWidth, float maxWidth, float minHeight, float maxHeight) {
  std::vector<Tower> towers;
  float x = -20.0f;
  int32_t i = 0;
  while (x < kW + 20.0f) {
    const float w = minWidth + (maxWidth - minWidth) * Hash01(i, 0, seed);
    float h = minHeight + (maxHeight - minHeight) * std::pow(Hash01(i, 1, seed), 1.6f);
    // Taller towers towards the middle of the frame.
    const float centre = 1.0f - std::fabs((x + w * 0.5f) / kW - 0.55f) * 1.2f;
    h *= 0.65f + 0.55f * std::max(centre, 0.0f);
    towers.push_back({x, x + w, kWaterline - h});
    x += w + 4.0f + 18.0f * Hash01(i, 2, seed);
    ++i;
  }
  return towers;
}

void PaintHarbour(PaintCanvas& c, PaintCanvas* windows) {
  c.VerticalGradient(Rgb8(2, 3, 12), Rgb8(14, 15, 44), 0.5f, Rgb8(70, 36, 74));
  c.AddGlow(kW * 0.55f, kWaterline, kW * 0.6f, Rgb{0.55f, 0.28f, 0.32f}, 0.30f, 1.8f);
  Stars(c, 170, 0.0f, kH * 0.45f, 17u, 0.55f);
  // Far towers: bluer, dimmer, fewer lights.
  int32_t window = 0;
  for (const Tower& t : Towers(23u, 60.0f, 150.0f, 110.0f, 380.0f)) {
    c.FillRect(t.left, t.top, t.right, kWaterline, Rgb8(30, 30, 62));
    for (float y = t.top + 10.0f; y < kWaterline - 12.0f; y += 13.0f) {
      for (float x = t.left + 6.0f; x < t.right - 8.0f; x += 10.0f, ++window) {
        if (Hash01(window, 3, 29u) < 0.16f) c.FillRect(x, y, x + 4.0f, y + 6.0f, WindowLight(window, 29u), 0.45f);
      }
    }
  }
  // Near towers: dark, with lit windows, the tallest with a spire and a red
  // light.
  std::vector<PaintPoint> lights;
  int32_t index = 0;
  for (const Tower& t : Towers(31u, 80.0f, 190.0f, 70.0f, 470.0f)) {
    const Rgb body = Mix(Rgb8(10, 11, 26), Rgb8(16, 14, 30), Hash01(index, 4, 31u));
    c.FillRect(t.left, t.top, t.right, kWaterline, body);
    if (kWaterline - t.top > 360.0f) {
      const float mid = (t.left + t.right) * 0.5f;
      c.FillPolygon({{mid - 10.0f, t.top}, {mid, t.top - 90.0f}, {mid + 10.0f, t.top}}, body);
      c.AddGlow(mid, t.top - 92.0f, 26.0f, Rgb{1.0f, 0.15f, 0.1f}, 0.9f, 2.0f);
      c.FillDisc(mid, t.top - 92.0f, 2.5f, Rgb8(255, 80, 60));
    }
    const bool bands = Hash01(index, 6, 31u) < 0.3f;
    for (float y = t.top + 12.0f; y < kWaterline - 14.0f; y += 15.0f) {
      for (float x = t.left + 7.0f; x < t.right - 10.0f; x += 12.0f, ++window) {
        const float p = bands ? (static_cast<int32_t>(y) / 15 % 3 == 0 ? 0.8f : 0.05f) : 0.28f;
        if (Hash01(window, 7, 37u) >= p) continue;
        const Rgb light = WindowLight(window, 37u);
        c.FillRect(x, y, x + 5.0f, y + 8.0f, light, 0.92f);
        if (windows != nullptr) windows->FillRect(x, y, x + 5.0f, y + 8.0f, Rgb{1, 1, 1});
        if (Hash01(window, 8, 37u) < 0.5f) lights.push_back({x + 2.5f, y + 4.0f});
      }
    }
    ++index;
  }
  // The quay with its street lamps.
  c.FillRect(0, kWaterline, kW, kQuayBottom, Rgb8(18, 16, 26));
  c.FillRect(0, kQuayBottom - 4.0f, kW, kQuayBottom, Rgb8(44, 38, 48));
  for (float x = 40.0f; x < kW; x += 150.0f) {
    c.FillRect(x - 1.5f, kWaterline - 34.0f, x + 1.5f, kQuayBottom - 4.0f, Rgb8(30, 28, 36));
    c.AddGlow(x, kWaterline - 36.0f, 90.0f, Rgb{1.0f, 0.62f, 0.30f}, 0.35f, 2.2f);
    c.FillDisc(x, kWaterline - 36.0f, 3.5f, Rgb8(255, 214, 150));
    lights.push_back({x, kWaterline - 36.0f});
  }
  // Water: darker towards us, the sky's glow on its far part, and every
  // light broken into shimmering dashes below it.
  for (int32_t y = static_cast<int32_t>(kQuayBottom); y < ExampleBackdrops::kHeight; ++y) {
    const float t = (static_cast<float>(y) - kQuayBottom) / (kH - kQuayBottom);
    const Rgb water = Mix(Rgb8(34, 22, 48), Rgb8(4, 6, 16), std::pow(t, 0.6f));
    for (int32_t x = 0; x < ExampleBackdrops::kWidth; ++x) {
      const float ripple = FractalNoise(static_cast<float>(x) / 90.0f, static_cast<float>(y) / 5.0f, 3, 41u);
      const float k = 0.85f + 0.3f * ripple;
      c.Set(x, y, {water.r * k, water.g * k, water.b * k});
    }
  }
  int32_t dash = 0;
  for (const PaintPoint& p : lights) {
    const Rgb light = c.At(std::clamp(static_cast<int32_t>(p.x), 0, ExampleBackdrops::kWidth - 1),
                           std::clamp(static_cast<int32_t>(p.y), 0, ExampleBackdrops::kHeight - 1));
    const float depth = kWaterline - p.y;
    const float start = kQuayBottom + 2.0f + depth * 0.15f;
    const float reach = 60.0f + depth * 0.7f;
    for (float y = start; y < std::min(start + reach, kH); y += 3.0f + 4.0f * Hash01(dash, 0, 43u), ++dash) {
      const float fade = 1.0f - (y - start) / reach;
      const float wobble = (FractalNoise(y / 7.0f, p.x / 30.0f, 2, 47u) - 0.5f) * (6.0f + 10.0f * (y - start) / reach);
      const float half = 1.5f + 3.5f * Hash01(dash, 1, 43u);
      c.FillRect(p.x + wobble - half, y, p.x + wobble + half, y + 1.6f, light, 0.55f * fade * fade);
    }
  }
}

}  // namespace

Bitmap ExampleBackdrops::NightTown() {
  PaintCanvas c(kWidth, kHeight);
  PaintTown(c, nullptr);
  c.Vignette(0.25f);
  return c.ToBitmap();
}

Bitmap ExampleBackdrops::NightTownWindows() {
  PaintCanvas c(kWidth, kHeight), windows(kWidth, kHeight);
  PaintTown(c, &windows);
  return windows.ToMask(0.5f);
}

Bitmap ExampleBackdrops::Harbour() {
  PaintCanvas c(kWidth, kHeight);
  PaintHarbour(c, nullptr);
  c.Vignette(0.3f);
  return c.ToBitmap();
}

Bitmap ExampleBackdrops::HarbourWindows() {
  PaintCanvas c(kWidth, kHeight), windows(kWidth, kHeight);
  PaintHarbour(c, &windows);
  return windows.ToMask(0.5f);
}

Bitmap ExampleBackdrops::Workshop() {
  PaintCanvas c(kWidth, kHeight);
  const float top = kBenchTop * kH;
  // The wall: steel-blue panels, their seams, and the grime on them.
  for (int32_t y = 0; y < kHeight; ++y) {
    const float t = static_cast<float>(y) / top;
    const Rgb base = Mix(Rgb8(12, 15, 22), Rgb8(28, 34, 46), std::min(t, 1.0f));
    for (int32_t x = 0; x < kWidth; ++x) {
      const float grime = FractalNoise(static_cast<float>(x) / 140.0f, static_cast<float>(y) / 90.0f, 4, 53u);
      const float k = 0.8f + 0.35f * grime;
      c.Set(x, y, {base.r * k, base.g * k, base.b * k});
    }
  }
  for (float x = 150.0f; x < kW; x += 270.0f) {
    c.FillRect(x, 0, x + 3.0f, top, Rgb8(8, 10, 14), 0.8f);
    c.FillRect(x + 3.0f, 0, x + 4.0f, top, Rgb8(48, 56, 70), 0.6f);
  }
  c.FillRect(0, top * 0.34f, kW, top * 0.34f + 3.0f, Rgb8(8, 10, 14), 0.7f);
  // The bench: its top with a bright front edge, its front, the dark under
  // it and its legs.
  c.FillRect(0, top, kW, top + 34.0f, Rgb8(64, 70, 84));
  c.FillRect(0, top, kW, top + 3.0f, Rgb8(170, 178, 196));
  c.FillRect(0, top + 34.0f, kW, top + 104.0f, Rgb8(32, 36, 44));
  c.FillRect(0, top + 34.0f, kW, top + 37.0f, Rgb8(90, 96, 110));
  c.FillRect(0, top + 104.0f, kW, kH, Rgb8(7, 8, 11));
  for (const float x : {220.0f, 1660.0f}) c.FillRect(x, top + 104.0f, x + 44.0f, kH, Rgb8(22, 25, 31));
  c.FillRect(0, kH - 60.0f, kW, kH, Rgb8(14, 15, 19));
  // The plate on the bench, its top edge lit, the seam across it.
  const float plateTop = kWeldY * kH;
  c.FillRect(760, plateTop, 1160, top, Rgb8(78, 84, 98));
  c.FillRect(760, plateTop, 1160, plateTop + 2.5f, Rgb8(190, 196, 210));
  c.FillRect(kWeldX * kW - 2.0f, plateTop, kWeldX * kW + 2.0f, top, Rgb8(50, 42, 40));
  // A clamp holding it.
  c.FillRect(690, top - 30.0f, 760, top, Rgb8(40, 44, 54));
  c.FillRect(690, top - 30.0f, 760, top - 27.0f, Rgb8(120, 128, 146));
  c.Vignette(0.45f);
  return c.ToBitmap();
}

Bitmap ExampleBackdrops::FountainCourt() {
  PaintCanvas c(kWidth, kHeight);
  // Everything above the water, where the jet flies, changes gently: the
  // drops bounce off any sharp step in brightness across their path (the
  // stars keep to the sides), and the rim's top edge is to be the first
  // they meet.
  c.VerticalGradient(Rgb8(4, 7, 20), Rgb8(20, 30, 58), 0.58f, Rgb8(16, 20, 30));
  for (const float side : {0.0f, 0.72f}) {
    for (int32_t i = 0; i < 60; ++i) {
      const float x = side * kW + Hash01(i, 0, 59u + static_cast<uint32_t>(side * 10)) * kW * 0.28f;
      const float y = Hash01(i, 1, 59u + static_cast<uint32_t>(side * 10)) * kH * 0.42f;
      c.FillDisc(x, y, 0.7f + 0.6f * Hash01(i, 2, 59u), Rgb{1, 1, 1}, 0.3f + 0.6f * Hash01(i, 3, 59u));
    }
  }
  // Trees behind the plaza: crowns of overlapping discs, close in tone to
  // the sky behind them, on a band that fades into the plaza.
  const float treeLine = kH * 0.60f;
  for (int32_t i = 0; i < 70; ++i) {
    const float x = Hash01(i, 0, 61u) * (kW + 200.0f) - 100.0f;
    const float r = 50.0f + 70.0f * Hash01(i, 1, 61u);
    const float y = treeLine - r * (0.6f + 0.8f * Hash01(i, 2, 61u));
    c.FillDisc(x, y, r, Mix(Rgb8(13, 20, 36), Rgb8(15, 23, 38), Hash01(i, 3, 61u)));
  }
  c.FillRect(0, treeLine - 40.0f, kW, treeLine, Rgb8(13, 20, 36));
  // The plaza, lit by two lamps.
  for (int32_t y = static_cast<int32_t>(treeLine); y < kHeight; ++y) {
    const float t = (static_cast<float>(y) - treeLine) / (kH - treeLine);
    const Rgb ground = Mix(Rgb8(26, 29, 40), Rgb8(12, 13, 18), t);
    const Rgb blended = Mix(Rgb8(13, 20, 36), ground, std::clamp(t * 6.0f, 0.0f, 1.0f));
    for (int32_t x = 0; x < kWidth; ++x) {
      const float n = FractalNoise(static_cast<float>(x) / 60.0f, static_cast<float>(y) / 14.0f, 3, 63u);
      const float k = 0.95f + 0.1f * n;
      c.Set(x, y, {blended.r * k, blended.g * k, blended.b * k});
    }
  }
  for (const float x : {0.12f * kW, 0.88f * kW}) {
    c.FillRect(x - 3.0f, kH * 0.40f, x + 3.0f, kH * 0.70f, Rgb8(18, 20, 26));
    c.AddGlow(x, kH * 0.40f, 280.0f, Rgb{1.0f, 0.68f, 0.38f}, 0.45f, 2.4f);
    c.FillDisc(x, kH * 0.40f, 9.0f, Rgb8(255, 226, 170));
    c.AddGlow(x, kH * 0.70f, 230.0f, Rgb{0.9f, 0.6f, 0.35f}, 0.14f, 1.5f);
  }
  // The basin seen from low down: a thin band of water behind the rim,
  // broken by glints, and the rim's top edge, where the falling drops
  // splash, in front of it.
  const float rim = kWaterRim * kH;
  const float left = 0.19f * kW, right = 0.81f * kW;
  c.FillRect(left + 10.0f, rim - 18.0f, right - 10.0f, rim, Rgb8(14, 30, 42));
  for (int32_t i = 0; i < 40; ++i) {
    const float x = left + 30.0f + (right - left - 60.0f) * Hash01(i, 0, 67u);
    const float y = rim - 16.0f + 13.0f * Hash01(i, 1, 67u);
    const float length = 10.0f + 40.0f * Hash01(i, 2, 67u);
    c.FillRect(x, y, x + length, y + 1.2f, Rgb8(120, 150, 178), 0.35f);
  }
  // The wall: stone, shaded as a drum (lighter towards the middle), and
  // the lamps' warm light on its ends.
  // Its foot curves up towards the ends, as a round basin's does.
  const float wallBottom = rim + 150.0f;
  for (int32_t x = static_cast<int32_t>(left); x < static_cast<int32_t>(right); ++x) {
    const float u = (static_cast<float>(x) + 0.5f - left) / (right - left) * 2.0f - 1.0f;
    const float foot = wallBottom - 40.0f * u * u;
    const float drum = std::sqrt(std::max(0.0f, 1.0f - u * u));
    for (int32_t y = static_cast<int32_t>(rim); y < static_cast<int32_t>(foot) + 1; ++y) {
      const float n = FractalNoise(static_cast<float>(x) / 50.0f, static_cast<float>(y) / 50.0f, 3, 71u);
      const float k = (0.35f + 0.65f * drum) * (0.92f + 0.16f * n);
      const bool cap = static_cast<float>(y) < rim + 22.0f;
      const Rgb stone = cap ? Rgb8(84, 86, 96) : Rgb8(40, 42, 52);
      const float cover = std::clamp(foot - static_cast<float>(y), 0.0f, 1.0f);
      c.Set(x, y, Mix(c.At(x, y), {stone.r * k, stone.g * k, stone.b * k}, cover));
    }
    c.FillRect(static_cast<float>(x), foot, static_cast<float>(x) + 1.0f, foot + 8.0f, Rgb8(5, 6, 8), 0.8f);
  }
  c.FillRect(left, rim, right, rim + 2.5f, Rgb8(170, 174, 186));
  c.FillRect(left, rim + 22.0f, right, rim + 25.0f, Rgb8(16, 17, 22));
  c.Vignette(0.35f);
  return c.ToBitmap();
}

Bitmap ExampleBackdrops::Velvet() {
  PaintCanvas c(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const float d = std::hypot((static_cast<float>(x) - kW * 0.5f) / kW, (static_cast<float>(y) - kH * 0.45f) / kH);
      const float folds = FractalNoise(static_cast<float>(x) / 380.0f, static_cast<float>(y) / 260.0f, 4, 71u);
      c.Set(x, y, Mix(Rgb8(54, 14, 44), Rgb8(8, 2, 10), std::clamp(d * 1.5f + (folds - 0.5f) * 0.4f, 0.0f, 1.0f)));
    }
  }
  // Lights far behind, out of focus: soft discs of warm and pink.
  for (int32_t i = 0; i < 18; ++i) {
    const float x = Hash01(i, 0, 73u) * kW, y = Hash01(i, 1, 73u) * kH;
    const float r = 40.0f + 100.0f * Hash01(i, 2, 73u);
    const Rgb colour = Hash01(i, 3, 73u) < 0.5f ? Rgb8(255, 120, 170) : Rgb8(255, 190, 130);
    const float a = 0.007f + 0.014f * Hash01(i, 4, 73u);
    for (float k = 0.0f; k < 1.0f; k += 0.125f) c.FillDisc(x, y, r * (1.0f - 0.04f * k), colour, a * 0.25f);
    c.FillDisc(x, y, r * 0.9f, colour, a * 0.5f);
  }
  return c.ToBitmap();
}

Bitmap ExampleBackdrops::Heart() {
  PaintCanvas c(kWidth, kHeight);
  // The heart curve (x² + y² − 1)³ − x² y³ ≤ 0 (y up), 0.6 of the frame
  // high, a little above the centre.
  const float scale = kH * 0.27f;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const float u = (static_cast<float>(x) + 0.5f - kW * 0.5f) / scale;
      const float v = -(static_cast<float>(y) + 0.5f - kH * 0.46f) / scale;
      const float q = u * u + v * v - 1.0f;
      if (q * q * q - u * u * v * v * v <= 0.0f) c.Set(x, y, Rgb{1, 1, 1});
    }
  }
  return c.ToMask(0.5f);
}

Bitmap ExampleBackdrops::Nebula() {
  PaintCanvas c(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Where the gas is (large clouds), its filaments (ridged noise) and
      // its colour (teal to magenta, orange where it is densest).
      const float cloud = FractalNoise(fx / 650.0f, fy / 650.0f, 4, 79u);
      const float ridge = 1.0f - std::fabs(2.0f * FractalNoise(fx / 230.0f, fy / 230.0f, 5, 83u) - 1.0f);
      const float hue = FractalNoise(fx / 900.0f + 3.0f, fy / 900.0f, 3, 97u);
      const float centre = std::hypot((fx - kW * 0.5f) / kW, (fy - kH * 0.5f) / kH);
      float density = std::clamp((cloud - 0.38f) * 2.2f, 0.0f, 1.0f) * (1.1f - centre);
      density *= 0.35f + 0.9f * ridge * ridge * ridge;
      const Rgb gas = Mix(Rgb8(20, 110, 150), Rgb8(170, 40, 140), std::clamp((hue - 0.35f) * 2.5f, 0.0f, 1.0f));
      const Rgb hot = Mix(gas, Rgb8(255, 150, 90), std::clamp((density - 0.55f) * 2.0f, 0.0f, 0.6f));
      c.Set(x, y, Mix(Rgb8(1, 2, 8), hot, std::clamp(density * 0.75f, 0.0f, 1.0f)));
    }
  }
  Stars(c, 500, 0.0f, kH * 0.55f, 89u, 0.85f);
  Stars(c, 500, kH, kH * 0.45f, 101u, 0.85f);
  c.Vignette(0.5f);
  return c.ToBitmap();
}

}  // namespace motes::host
