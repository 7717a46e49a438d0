#include "model/particle_base.h"

#include <algorithm>
#include <cmath>

#include "model/effect_base.h"
#include "model/numeric.h"
#include "model/portable_math.h"
#include "motes/host_services.h"

namespace motes {

HostServices* ParticleBase::GetHost() const { return owner ? owner->GetHost() : nullptr; }

void ParticleBase::Draw() {
  // A soft white dot, 2.5 pixels in radius, so that an effect without any
  // sprite image still shows where its particles are. It fades in over the
  // first fifth of the particle's life and out over the last fifth.
  HostServices* host = GetHost();
  if (host == nullptr) return;
  uint8_t* bits = nullptr;
  int32_t width = 0, height = 0, stride = 0;
  host->GetFrameBuffer(&bits, &width, &height, &stride);
  if (bits == nullptr || width <= 0 || height <= 0) return;
  const double cx = static_cast<double>(position.x) * width;
  const double cy = static_cast<double>(position.y) * height;
  if (!(std::isfinite(cx) && std::isfinite(cy))) return;
  double fade = 1.0;
  if (lifetime > 0) {
    const double span = 0.2 * lifetime;
    fade = std::clamp(std::min<double>(age, static_cast<double>(lifetime) - age) / span, 0.0, 1.0);
  }
  if (fade <= 0.0) return;
  constexpr double kRadius = 2.5;
  const int32_t x0 = std::max(0, TruncateToInt32(std::floor(cx - kRadius)));
  const int32_t x1 = std::min(width - 1, TruncateToInt32(std::ceil(cx + kRadius)));
  const int32_t y0 = std::max(0, TruncateToInt32(std::floor(cy - kRadius)));
  const int32_t y1 = std::min(height - 1, TruncateToInt32(std::ceil(cy + kRadius)));
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const double d = PortableHypot(x + 0.5 - cx, y + 0.5 - cy);
      const double cover = std::clamp(kRadius - d, 0.0, 1.0) * fade;
      if (cover <= 0.0) continue;
      uint8_t* px = bits + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
      // Rounded in SSE2 double arithmetic (0.5 up, then toward zero: the
      // value is 0 .. 255): the runtime's lround works on the x87 unit in
      // the 32-bit build, where the precision the host left there (24 bits
      // under Direct3D 9) changed the result.
      for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<uint8_t>(static_cast<int32_t>(px[c] + (255 - px[c]) * cover + 0.5));
      }
    }
  }
}

}  // namespace motes
