#include "effects/spark_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/effect_constants.h"
#include "effects/effect_table_editor.h"
#include "effects/sprite_drawing.h"
#include "motes/keys.h"
#include "model/portable_math.h"
#include "model/record_kind_of.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using D = DocForm;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    {kSparkWidth, Param::Size, S::kPaired, D::kFloat, D::kFloat, ec::kSparkWidthDefault},
    {kSizeVariation, Param::SizeVariation, S::kPaired, D::kFloat, D::kFloat, ec::kSparkSizeVariationDefault},
    {kSpeed, Param::Speed, S::kPerFrame, D::kFloat, D::kFloat, ec::kSparkSpeedDefault},
    {kSpeedVariation, Param::SpeedVariation, S::kPaired, D::kFloat, D::kFloat, ec::kSparkSpeedVariationDefault},
    {kGravity, Param::Gravity, S::kPerFrame, D::kFloat, D::kFloat, ec::kSparkGravityDefault},
    {kDrag, Param::Drag, S::kFloat, D::kFloat, D::kFloat, ec::kSparkDragDefault},
    {kRestitution, Param::Restitution, S::kFloat, D::kFloat, D::kFloat, ec::kSparkRestitutionDefault},
    {kFloor, Param::Floor, S::kFlag, D::kInt, D::kInt, 1.0f},
    {kStretch, Param::Stretch, S::kFloat, D::kFloat, D::kFloat, ec::kSparkStretchDefault},
    {kMinLength, Param::MinLength, S::kFloat, D::kFloat, D::kFloat, ec::kSparkMinLengthDefault},
    {kTailWidth, Param::TailWidth, S::kFloat, D::kFloat, D::kFloat, ec::kSparkTailWidthDefault},
    {kTailAlpha, Param::TailAlpha, S::kFloat, D::kFloat, D::kFloat, ec::kTailAlphaDefault},
    {kFeather, Param::Feather, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kAdditive, Param::Additive, S::kFlag, D::kInt, D::kInt, 1.0f},
    {kSplitCount, Param::SplitCount, S::kBounded, D::kInt, D::kFloat, 0.0f, 0, ec::kSplitCountMax},
    {kEdgeInteraction, Param::EdgeInteraction, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kKernelOrientation, Param::KernelOrientation, S::kFlag, D::kInt, D::kInt, 0.0f},
};

constexpr const char* kOrder[] = {
    kSparkWidth, kSizeVariation, kSpeed,    kSpeedVariation, kGravity,  kDrag,
    kRestitution, kFloor,        kStretch,  kMinLength,      kTailWidth, kTailAlpha,
    kFeather,    kAdditive,      kSplitCount, kEdgeInteraction, kKernelOrientation,
};

constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kSparkLifetimeDefault},
    {kParticlesPerEmission, ec::kSparkPerEmissionDefault},
};

using T = TrackId;
// Member, saving and loading order.
constexpr TrackId kTracks[] = {
    T::SizeOverLife, T::SizeTrack,  T::SizeVariationTrack, T::SpeedVariationTrack, T::GravityOverLife,
    T::RateTrack,    T::LimitTrack, T::LifetimeTrack,      T::LifetimeVariationTrack,
};
constexpr ColorTrackId kColorTracks[] = {ColorTrackId::ColorOverLife, ColorTrackId::ColorOverStreak};

constexpr EffectTypeTable kTable =
    StrokeTypeTable(kSparkEffectName, kProperties, kOrder, kTracks, kColorTracks, kBaseDefaults);

}  // namespace

const EffectTypeTable& SparkEffect::TypeTable() { return kTable; }

SparkEffect::SparkEffect(void* hostContext, void* owner) : ParticleSystemEffect(hostContext, owner, kTable) {
  ApplyDefaults();
}

const RecordKind& SparkEffect::ParticleKind() const { return RecordKindOf<SparkParticle>(); }
ParticleBase* SparkEffect::CreateParticle(void* slot) { return new (slot) SparkParticle(this); }

void SparkEffect::BeginParticles() {
  splits_.clear();
  // Drag beyond 100 per cent stops a spark rather than turning it round.
  dragFactor_ = std::max(1.0f - Value(Param::Drag).base / 100.0f, 0.0f);
  const bool edges = EdgeTestAllowed();
  flight_ = SparkFlight(edges ? &GetEdgeMap().Image() : nullptr, Integer(Param::Floor) != 0,
                        Value(Param::Restitution).base);
  const ColorTrack* streak = ColorTrackOf(ColorTrackId::ColorOverStreak);
  for (auto [u, factor] : {std::pair{0.0f, &headFactor_}, std::pair{1.0f, &tailFactor_}}) {
    std::array<float, 4> c = {255.0f, 255.0f, 255.0f, 255.0f};
    streak->Evaluate(u, &c[0], &c[1], &c[2], &c[3]);
    for (std::size_t k = 0; k < 4; ++k) (*factor)[k] = c[k] / 255.0f;
  }
  strokes_.Begin(host_, Integer(Param::Additive) != 0, SpritePixelBudget());
}

int32_t SparkEffect::Update(int32_t frame) {
  const int32_t result = UpdateFrame(frame);
  AddPieces();
  return result;
}

void SparkEffect::Split(SparkParticle& spark) {
  spark.generation = 1;
  const int32_t pieces = Integer(Param::SplitCount);
  if (pieces < 2) return;
  spark.size *= ec::kSplitSizeFactor;
  spark.sizeAtBirth *= ec::kSplitSizeFactor;
  spark.brightness *= ec::kSplitBrightnessFactor;
  for (int32_t i = 1; i < pieces; ++i) splits_.push_back(spark);
}

void SparkEffect::AddPieces() {
  // Taken out first: a failure part way drops the rest rather than adding
  // them in a later frame.
  std::vector<SparkParticle> pieces;
  pieces.swap(splits_);
  for (const SparkParticle& piece : pieces) {
    ParticleBase* added = AddParticle();
    // The population cap: the rest of this frame's pieces are not made.
    if (added == nullptr) break;
    auto* spark = static_cast<SparkParticle*>(added);
    *spark = piece;
    const double spread = (host_->Random() * 2.0 - 1.0) * ec::kSplitSpreadDegrees * (3.14159265358979323846 / 180.0);
    const float speed = ec::kSplitSpeedFloor + (1.0f - ec::kSplitSpeedFloor) * host_->Random();
    const double c = PortableCos(spread);
    const double s = PortableSin(spread);
    const Point2 v = spark->velocity;
    spark->velocity = Point2(static_cast<float>(v.x * c - v.y * s) * speed, static_cast<float>(v.x * s + v.y * c) * speed);
  }
}

void SparkEffect::DrawSpark(const SparkParticle& r) {
  if (!strokes_.CanDraw()) return;
  const float frameWidth = static_cast<float>(strokes_.FrameWidth());
  const float frameHeight = static_cast<float>(strokes_.FrameHeight());
  const Point2 head(r.position.x * frameWidth, r.position.y * frameHeight);
  const double dx = static_cast<double>(r.velocity.x) * frameWidth;
  const double dy = static_cast<double>(r.velocity.y) * frameHeight;
  const double speed = PortableHypot(dx, dy);
  Point2 tail = head;
  // Back along the motion; a spark at rest is a dot.
  if (speed > 0.0 && std::isfinite(speed)) {
    const double length = std::max(speed * Value(Param::Stretch).base, static_cast<double>(Value(Param::MinLength).base));
    tail = Point2(static_cast<float>(head.x - dx / speed * length), static_cast<float>(head.y - dy / speed * length));
  }
  const float width = r.size * frameWidth;
  uint8_t headColor[4];
  uint8_t tailColor[4];
  for (std::size_t k = 0; k < 4; ++k) {
    headColor[k] = ScaledChannel(r.color[k], headFactor_[k]);
    tailColor[k] = ScaledChannel(r.color[k], tailFactor_[k]);
  }
  headColor[3] = ScaledChannel(headColor[3], r.brightness);
  tailColor[3] = ScaledChannel(tailColor[3], r.brightness * Value(Param::TailAlpha).base);
  const float fade = static_cast<float>(host_->GetFrameRate()) *
                     (static_cast<float>(r.lifetime) * ec::kParticleFadeFraction);
  const uint8_t alpha = SpriteFadeAlpha(r.lifetime, r.age, fade, strokes_.Opacity());
  strokes_.Streak(head, tail, width, width * Value(Param::TailWidth).base, headColor, tailColor,
                  Value(Param::Feather).base, alpha);
}

EffectObject* SparkEffect::Clone() const { return CloneOf(*this); }

EditorCompanion* SparkEffect::CreateEditor(void* context) {
  return new (std::nothrow) EffectTableEditor<SparkEffect>(context, this, 0);
}

}  // namespace motes
