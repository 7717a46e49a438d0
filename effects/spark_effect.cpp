/*
 * Describes the spark's parameters and tracks in tables, prepares what the sparks of a frame
 * share, splits sparks into pieces and draws each as a streak. BeginParticles has to come first:
 * it builds the drag factor, the obstacles and the colour stops, opens the stroke drawing, and
 * empties the queue of pieces. During Update, Split shrinks a spark and queues copies of it, which
 * AddPieces then turns into particles. DrawSpark reads the stops and the spark's recorded path,
 * and picks the simplest stroke that can show them.
 */
#include "effects/spark_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/burst_rows.h"
#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "effects/sprite_drawing.h"
#include "model/portable_math.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    Row(kSparkWidth, Param::Size, S::kPaired, ec::kSparkWidthDefault,
        Means(kWidthUnit, "the streak's width at its head, before sizeVariation")
            .AboveZero("a spark of width 0 or below is not drawn")),
    StrokeSizeVariationRow(ec::kSparkSizeVariationDefault),
    SpeedRow(ec::kSparkSpeedDefault),
    SpeedVariationRow(ec::kSparkSpeedVariationDefault),
    GravityRow(ec::kSparkGravityDefault),
    Row(kDrag, Param::Drag, S::kFloat, ec::kSparkDragDefault,
        Means(kPercent, "air resistance: the share of its speed a spark loses every frame")
            .From(0, "a negative drag speeds sparks up")
            .To(100, "drag above 100 stops a spark in one frame")),
    Row(kRestitution, Param::Restitution, S::kFloat, ec::kSparkRestitutionDefault,
        Means("factor",
              "the share of its speed across an obstacle a spark keeps when it bounces (the floor, "
              "edges); 0 stops it there")
            .From(0, "a negative restitution sends sparks on into the obstacle's side they came from")),
    Row(kFloor, Param::Floor, S::kFlag, 1.0f,
        Means("", "1: sparks bounce off the bottom of the frame; 0: they fall out of the picture")),
    Row(kStretch, Param::Stretch, S::kFloat, ec::kSparkStretchDefault,
        Means("frames",
              "the streak reaches back along the path the spark flew over this many frames (motion blur; "
              "it turns where the spark bounced)")
            .From(0, "a negative stretch draws the streak ahead of the spark")),
    Row(kMinLength, Param::MinLength, S::kFloat, ec::kSparkMinLengthDefault,
        Means("pixels", "the shortest streak a moving spark draws")),
    Row(kTailWidth, Param::TailWidth, S::kFloat, ec::kSparkTailWidthDefault,
        Means("factor", "the streak's width at its tail as a share of its width at the head")
            .From(0, "a negative share ends the streak in a point")),
    TailAlphaRow(ec::kTailAlphaDefault),
    FeatherRow(0.0f),
    AdditiveRow(1.0f),
    BoundedRow(kSplitCount, Param::SplitCount, 0.0f, 0, ec::kSplitCountMax,
               Means("sparks",
                     "a spark's first bounce splits it into this many smaller, dimmer sparks flying apart (0 or "
                     "1: it stays whole); the pieces count against limit")
                   .From(0, "read as 0")
                   .To(16, "read as 16")),
    Row(kEdgeInteraction, Param::EdgeInteraction, S::kFlag, 0.0f,
        Means("",
              "1: sparks bounce off the edges in the picture under the effect (the background and the effects "
              "drawn before it, looked at every third frame; a preroll sees the first frame's picture), "
              "however fast they fly")),
    KernelOrientationRow(),
    Row(kFadeIn, Param::FadeIn, S::kFlag, 0.0f,
        Means("",
              "0: sparks are born at full brightness (hottest as they leave the grinder) and only fade out; 1: "
              "they fade in after their birth like other particles")),
};

constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kSparkLifetimeDefault},
    {kParticlesPerEmission, ec::kSparkPerEmissionDefault},
};

constexpr TrackMeaning kSparkSizeTrack = OverTime("factor on sparkWidth", "the width of new sparks over time");

using T = TrackId;
// Member, saving and loading order.
constexpr TrackRow kTracks[] = {
    {T::SizeOverLife, kStrokeSizeOverLife},
    {T::SizeTrack, kSparkSizeTrack},
    SharedTrack(T::SizeVariationTrack),
    SharedTrack(T::SpeedVariationTrack),
    SharedTrack(T::GravityOverLife),
    SharedTrack(T::RateTrack),
    SharedTrack(T::LimitTrack),
    SharedTrack(T::LifetimeTrack),
    SharedTrack(T::LifetimeVariationTrack),
    SharedTrack(T::BurstSizeOverLife),
};
constexpr ColorTrackId kColorTracks[] = {ColorTrackId::ColorOverLife, ColorTrackId::ColorOverStreak,
                                         ColorTrackId::BurstColorOverLife};

constexpr EffectTypeTable kTable = WithBursts(
    {
        .typeName = kSparkEffectName,
        .properties = kProperties,
        .trackMembers = kTracks,
        .colorTracks = kColorTracks,
        .drawsImages = false,
        .baseDefaults = kBaseDefaults,
    },
    kStrokeBurstRows);

}  // namespace

// The table is a constexpr object at namespace scope, so the reference stays valid for the whole
// run.
const EffectTypeTable& SparkEffect::TypeTable() { return kTable; }

void SparkEffect::BeginParticles() {
  splits_.clear();
  // Drag beyond 100 per cent stops a spark rather than turning it round.
  dragFactor_ = std::max(1.0f - Value(Param::Drag).base / 100.0f, 0.0f);
  // The edge map is asked for only when the edge test is allowed; a null image leaves the flight
  // with the floor alone, if that is on. The flight keeps the bare pointer, so the image must stay
  // alive as long as sparks step through this flight.
  const bool edges = EdgeTestAllowed();
  flight_ =
      SparkFlight(edges ? &GetEdgeMap().Image() : nullptr, Integer(Param::Floor) != 0, Value(Param::Restitution).base);
  // The head, every key strictly between head and tail, the tail.
  const ColorTrack* streak = ColorTrackOf(ColorTrackId::ColorOverStreak);
  streakStops_.clear();
  auto stop = [&](float along) {
    // Channels start at 255, so one that Evaluate leaves untouched becomes a factor of 1 and does
    // not change the spark's colour.
    StreakStop s{along, {255.0f, 255.0f, 255.0f, 255.0f}};
    streak->Evaluate(along, &s.factor[0], &s.factor[1], &s.factor[2], &s.factor[3]);
    for (float& f : s.factor) f /= 255.0f;
    streakStops_.push_back(s);
  };
  // The head's stop must be in the list before the loop, which compares each key with the last
  // stop stored.
  stop(0.0f);
  const int32_t keys = streak->GetKeyCount();
  for (int32_t i = 0; i < keys; ++i) {
    float time = 0.0f;
    ColorKey key;
    // Stops must strictly increase, as StreakFactor divides by the gap between neighbours. Keys at
    // 0, 0.5, 0.5 and 1 therefore add one stop at 0.5, between the fixed ones at 0 and 1.
    if (streak->GetKeyByIndex(i, &time, &key) && time > streakStops_.back().along && time < 1.0f) stop(time);
  }
  stop(1.0f);
  strokes_.Begin(host_, Integer(Param::Additive) != 0, SpritePixelBudget());
}

int32_t SparkEffect::Update(int32_t frame) {
  // Pieces queued while this runs join the population after it returns, so they take no part in
  // the update that made them. The value handed back is the one from UpdateFrame alone.
  const int32_t result = UpdateFrame(frame);
  AddPieces();
  return result;
}

void SparkEffect::Split(SparkParticle& spark) {
  // Set before the count is tested, so the spark is marked even when it stays whole, and the
  // copies queued below carry the mark too.
  spark.generation = 1;
  const int32_t pieces = Integer(Param::SplitCount);
  if (pieces < 2) return;
  // The spark is shrunk and dimmed before it is copied, so that all its pieces match. Both sizes
  // take the same factor, which keeps the ratio between the current size and the birth size.
  spark.size *= ec::kSplitSizeFactor;
  spark.sizeAtBirth *= ec::kSplitSizeFactor;
  spark.brightness *= ec::kSplitBrightnessFactor;
  // Counting from 1 leaves room for the spark itself: a split count of 4 queues three copies.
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
    // A random number of 0 turns the piece by the full spread one way, 0.5 not at all, and 1 by
    // the full spread the other way. The angle is drawn before the speed, and swapping the two
    // would change the picture a given random sequence makes.
    const double spread = (host_->Random() * 2.0 - 1.0) * ec::kSplitSpreadDegrees * (3.14159265358979323846 / 180.0);
    // A random 0 keeps just the floor's share of the speed and 1 keeps all of it.
    const float speed = ec::kSplitSpeedFloor + (1.0f - ec::kSplitSpeedFloor) * host_->Random();
    const double c = PortableCos(spread);
    const double s = PortableSin(spread);
    const Point2 v = spark->velocity;
    spark->velocity =
        Point2(static_cast<float>(v.x * c - v.y * s) * speed, static_cast<float>(v.x * s + v.y * c) * speed);
  }
}

// Finds the pair of stops around `along` and blends them evenly. With stops at 0, 0.5 and 1, an
// `along` of 0.75 moves i to 2 and gives t = 0.5 between the last two. It needs at least two
// stops, which DrawSpark checks before it draws.
std::array<float, 4> SparkEffect::StreakFactor(float along) const {
  std::size_t i = 1;
  while (i + 1 < streakStops_.size() && along > streakStops_[i].along) ++i;
  const StreakStop& a = streakStops_[i - 1];
  const StreakStop& b = streakStops_[i];
  const float t = b.along > a.along ? std::clamp((along - a.along) / (b.along - a.along), 0.0f, 1.0f) : 0.0f;
  std::array<float, 4> f;
  for (std::size_t k = 0; k < 4; ++k) f[k] = a.factor[k] + (b.factor[k] - a.factor[k]) * t;
  return f;
}

// Tries the cheap forms first: a dot for a spark at rest, a single straight streak where a chord
// is good enough, and a strip of vertices only where bends or colour keys need it.
void SparkEffect::DrawSpark(const SparkParticle& r) {
  if (!strokes_.CanDraw() || streakStops_.size() < 2) return;
  const float frameWidth = static_cast<float>(strokes_.FrameWidth());
  const float frameHeight = static_cast<float>(strokes_.FrameHeight());
  const double yScale = strokes_.VerticalScale();
  const Point2 head(r.position.x * frameWidth, r.position.y * frameHeight);
  const Point2 motion(r.velocity.x * frameWidth, r.velocity.y * frameHeight);
  // dx and dy are in frame pixels, while the speed below divides dy by the vertical scale to
  // measure in display pixels. Dividing by that speed and multiplying by a display length thus
  // leads back to frame pixels: dy 10 at scale 2 is speed 5, and a length of 5 gives an offset of
  // 10.
  const double dx = static_cast<double>(r.velocity.x) * frameWidth;
  const double dy = static_cast<double>(r.velocity.y) * frameHeight;
  // Display pixels a step.
  const double speed = PortableHypot(dx, dy / yScale);
  const float width = r.size * frameWidth;
  const float tailWidth = Value(Param::TailWidth).base;
  const float tailAlpha = Value(Param::TailAlpha).base;
  // The colour at `along` (0 head, 1 tail) of the streak.
  auto colourAt = [&](float along, const std::array<float, 4>& factor, uint8_t out[4]) {
    for (std::size_t k = 0; k < 4; ++k) out[k] = ScaledChannel(r.color[k], factor[k]);
    // Alpha has already taken the streak's factor above, and here takes the spark's brightness and
    // an even ramp to the tail. With tailAlpha 0.2 the ramp stands at 0.6 halfway along.
    out[3] = ScaledChannel(out[3], r.brightness * (1.0f + (tailAlpha - 1.0f) * along));
  };
  const float fade =
      static_cast<float>(host_->GetFrameRate()) * (static_cast<float>(r.lifetime) * ec::kParticleFadeFraction);
  const uint8_t alpha = SpriteFadeAlpha(r.lifetime, r.age, fade, strokes_.Opacity(), Integer(Param::FadeIn) != 0);
  const float feather = Value(Param::Feather).base;
  uint8_t headColor[4];
  uint8_t tailColor[4];
  colourAt(0.0f, streakStops_.front().factor, headColor);
  colourAt(1.0f, streakStops_.back().factor, tailColor);

  // At rest a spark is a dot; a streak of no length or less (a negative
  // stretch) reaches straight ahead of it.
  if (!(speed > 0.0) || !std::isfinite(speed)) {
    // Speeds that are infinite or not a number end here too, since the code below divides by the
    // speed.
    strokes_.Streak(head, head, width, width * tailWidth, headColor, tailColor, feather, alpha);
    return;
  }
  // At stretch 1.5 and minLength 4, a speed of 6 gives 9 pixels, while a speed of 2 would give 3
  // and is raised to 4.
  const double length = std::max(speed * Value(Param::Stretch).base, static_cast<double>(Value(Param::MinLength).base));
  if (!(length > 0.0)) {
    const Point2 tail(static_cast<float>(head.x - dx / speed * length),
                      static_cast<float>(head.y - dy / speed * length));
    strokes_.Streak(head, tail, width, width * tailWidth, headColor, tailColor, feather, alpha);
    return;
  }

  // Back along the path the spark flew.
  Point2 behind[FlightPath::kPoints];
  // Held() reads a count out of range as 0, so the loop cannot run past the end of `behind`.
  const int32_t held = r.path.Held();
  for (int32_t i = 0; i < held; ++i) {
    behind[i] = Point2(r.path.points[i].x * frameWidth, r.path.points[i].y * frameHeight);
  }
  StreakPath& line = streakPath_;
  line.Trace(head, behind, held, r.path.bounces, motion, length, yScale);
  if (line.Count() < 2) return;
  // Where no bounce turns it, the streak is drawn straight from the head to
  // where the spark was at its length (the path's own curve between its
  // steps, under gravity, is left to that chord: a strip per spark would
  // cost it twice the time).
  if (streakStops_.size() == 2 && (!line.Bounced() || line.Straight(ec::kStreakStraightTolerance))) {
    // This call takes only a head and a tail colour, so a track with keys in between goes on to
    // the strip even when the path is straight.
    strokes_.Streak(head, line.At(line.Count() - 1), width, width * tailWidth, headColor, tailColor, feather, alpha);
    return;
  }
  // A vertex at every bend of the path and at every stop of the colour.
  std::vector<StrokeVertex>& vertices = strokes_.Scratch();
  // The buffer is reused from strokes_; clearing it drops old vertices but keeps the storage.
  vertices.clear();
  const double total = line.Length();
  std::size_t stop = 0;
  int32_t bend = 0;
  // Merges colour stops and path bends, both ordered by distance from the head; a list that has
  // run out counts as infinitely far. Where the two coincide both advance, so one vertex serves
  // both. With a total of 10, stops at 0, 0.5 and 1 and bends at 0, 7 and 10 give vertices at 0,
  // 5, 7 and 10.
  while (stop < streakStops_.size() || bend < line.Count()) {
    const double stopAt = stop < streakStops_.size() ? streakStops_[stop].along * total : INFINITY;
    const double bendAt = bend < line.Count() ? line.Distance(bend) : INFINITY;
    const double at = std::min(stopAt, bendAt);
    if (stopAt <= bendAt) ++stop;
    if (bendAt <= stopAt) ++bend;
    // Turns the distance back into the 0 to 1 scale of the stops; the clamp keeps rounding from
    // carrying width and alpha past their tail values.
    const auto along = static_cast<float>(std::clamp(at / total, 0.0, 1.0));
    StrokeVertex v;
    v.position = line.PointAt(at);
    // A width of 8 with tailWidth 0.25 is 5 halfway along. A negative tailWidth would take the
    // width below zero before the tail, so it is held at 0.
    v.width = std::max(width * (1.0f + (tailWidth - 1.0f) * along), 0.0f);
    uint8_t colour[4];
    colourAt(along, StreakFactor(along), colour);
    v.colour = raster::Rgba8::FromBytes(colour);
    vertices.push_back(v);
  }
  strokes_.Strip(vertices.data(), static_cast<int32_t>(vertices.size()), feather, alpha);
}

}  // namespace motes
