// Input: bytes that drive a sequence of property, command and track calls
// on every shape and on one effect type (keys from motes/keys.h or made up,
// slot bits from the input), then a few frames with drawing. The last byte
// picks the effect type (its value modulo the number of built types), so
// that an input costs what one effect's bounded work costs and the slow-input
// bar holds however many types there are; the seeds come in one copy per type.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "motes/attach_image_record.h"
#include "motes/editable_object.h"
#include "motes/keys.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes;

// The order is part of the input format: Driver::Key turns a byte into an index here, so inserting
// or moving an entry changes which keys existing inputs reach. Append new keys at the end to
// disturb them least, and keep the table within 255 entries, since byte 255 is reserved and later
// entries could not be picked.
constexpr const char* kKeys[] = {
    kPositionX,
    kPositionY,
    kEmissionAngle,
    kSpreadAngle,
    kCurrentX,
    kCurrentY,
    kCount,
    kOutline,
    kOrdered,
    kRadius,
    kWidth,
    kHeight,
    kColumns,
    kRows,
    kPositionTrack,
    kCountTrack,
    kPoint,
    kPointX,
    kPointY,
    kAddPoint,
    kSetPoint,
    kRemovePoint,
    kGetPoint,
    kFileName,
    kFileNameWide,
    kSetFileName,
    kSetFileNameWide,
    kLifetime,
    kLifetimeVariation,
    kLimit,
    kParticleTag,
    kParticlesPerEmission,
    kFramesBetweenEmissions,
    kPreroll,
    kSize,
    kSizeVariation,
    kSpeed,
    kSpeedVariation,
    kSpin,
    kSpinVariation,
    kGravity,
    kBounce,
    kAdditive,
    kCentered,
    kEdgeInteraction,
    kKernelOrientation,
    kAttachImage,
    kSwayHalfPeriod,
    kSwayHalfPeriodVariation,
    kSwayAmplitude,
    kSwayAmplitudeVariation,
    kSwayJitter,
    kRandomSpinDirection,
    kSequenceCycle,
    kSequencePath,
    kAddImage,
    kAddImageWide,
    kRemoveImage,
    kLoadSequence,
    kLoadSequenceWide,
    kColorOverLife,
    kSizeOverLife,
    kVelocityOverLife,
    kGravityOverLife,
    kSpinOverLife,
    kAngleOverLife,
    kSwayOverLife,
    kSwayHalfPeriodOverLife,
    kSizeTrack,
    kSizeVariationTrack,
    kSpeedVariationTrack,
    kSwayHalfPeriodVariationTrack,
    kRateTrack,
    kLifetimeTrack,
    kLifetimeVariationTrack,
    kLimitTrack,
    kShapeBase,
    kShapeElement,
    kEffectBase,
    kEffectElement,
    kTrailWidth,
    kTrailLength,
    kSparkWidth,
    kTailWidth,
    kTailAlpha,
    kFeather,
    kDrag,
    kRestitution,
    kFloor,
    kStretch,
    kMinLength,
    kSplitCount,
    kWidthOverTrail,
    kColorOverTrail,
    kColorOverStreak,
    kGrowth,
    kTurbulence,
    kNoiseScale,
    kNoiseSpeed,
    kWindX,
    kWindY,
    kBuoyancy,
    kDensity,
    kCoreSize,
    kHaloSize,
    kFalloff,
    kRays,
    kRayLength,
    kRayWidth,
    kRayAngle,
    kRaySpin,
    kFlicker,
    kLensGhosts,
    kGhostSpacing,
    kGhostSize,
    kGhostGrowth,
    kGhostRed,
    kGhostGreen,
    kGhostBlue,
    kGhostAlpha,
    kBurstCount,
    kBurstOnDeath,
    kBurstOnBounce,
    kBurstGenerations,
    kBurstSpread,
    kBurstAngle,
    kBurstSphere,
    kBurstSpeed,
    kBurstSpeedVariation,
    kBurstInherit,
    kBurstLifetime,
    kBurstLifetimeVariation,
    kBurstSize,
    kBurstSizeVariation,
    kBurstGlow,
    kBurstFlash,
    kBurstColorOverLife,
    kBurstSizeOverLife,
    kBurstVelocityOverLife,
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool Is(const std::string& key, const char* name) { return key == name; }
// These commands take a narrow text in place of floats. Call must hand them a terminated character
// buffer, because the slot's raw bits need not contain a terminating zero.
bool IsNarrowText(const std::string& key) {
  return Is(key, kSetFileName) || Is(key, kAddImage) || Is(key, kLoadSequence);
}
// The same rule for commands that take wide text; a new text command has to be added to one of
// these two lists.
bool IsWideText(const std::string& key) {
  return Is(key, kSetFileNameWide) || Is(key, kAddImageWide) || Is(key, kLoadSequenceWide);
}

// Values that reach the edges of every conversion, besides raw bits.
float SlotValue(fuzz::ByteReader& in) {
  // Several entries sit on purpose beyond what an int32_t holds: 1e9 still fits, 3e9 does not, and
  // neither do the infinities, NaN or the largest floats.
  static const float kSpecial[] = {0.0f,
                                   1.0f,
                                   -1.0f,
                                   0.5f,
                                   2.0f,
                                   3.0f,
                                   10.0f,
                                   100.0f,
                                   1e4f,
                                   1e6f,
                                   1e9f,
                                   3e9f,
                                   -1e9f,
                                   1e30f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::denorm_min(),
                                   std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max()};
  const uint8_t mode = in.Byte();
  // Mode 24 gives entry 24 % 20 = 4, which is 2.0. Past the end of the input the mode is 0, so the
  // value is 0.0.
  if (mode < 96) return kSpecial[mode % (sizeof kSpecial / sizeof kSpecial[0])];
  // Small whole numbers from -128 to 127; byte 0xFE gives -2.
  if (mode < 160) return static_cast<float>(static_cast<int8_t>(in.Byte()));
  // The remaining modes take four bytes as the float's bit pattern, which reaches NaNs and
  // denormals no table lists.
  uint32_t bits = in.Bits32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int32_t IntValue(fuzz::ByteReader& in) {
  // 25 stands first, so an exhausted input, whose mode reads as 0, yields 25 and not 0.
  static const int32_t kSpecial[] = {
      25, 0, 1, -1, 30, 1000, 1000000, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  const uint8_t mode = in.Byte();
  // Mode 13 gives entry 13 % 9 = 4, which is 30; modes from 200 up take four raw bytes.
  if (mode < 200) return kSpecial[mode % (sizeof kSpecial / sizeof kSpecial[0])];
  return static_cast<int32_t>(in.Bits32());
}

// The host's answers are input too: frame rate, time bases, frame step,
// scale factors, opacity, modes.
void ConfigureHost(fuzz::ByteReader& in, testing::RecordingHost& host) {
  // Each bit opens one group of settings. A clear bit consumes no further input and keeps
  // FreshHost's values, so 0x05 reads a frame rate and then a frame step and nothing else.
  const uint8_t which = in.Byte();
  if ((which & 1) != 0) host.frameRate = IntValue(in);
  if ((which & 2) != 0) {
    host.timeBase = IntValue(in);
    host.defaultTimeBase = IntValue(in);
  }
  if ((which & 4) != 0) host.frameStep = SlotValue(in);
  if ((which & 8) != 0) {
    for (float& f : host.scaleFactors) f = SlotValue(in);
  }
  if ((which & 16) != 0) host.opacity = IntValue(in);
  if ((which & 32) != 0) {
    host.renderMode = IntValue(in);
    host.quality = IntValue(in);
    host.simdLevel = in.Byte() % 5;
  }
  if ((which & 64) != 0) {
    host.pixelAspect[0] = IntValue(in);
    host.pixelAspect[1] = IntValue(in);
  }
  if ((which & 128) != 0) host.analysisEnabled = false;
}

// Everything the calls of one input point into; it outlives the objects.
struct Buffers {
  // A deque leaves its elements in place as it grows, and each step adds a block without freeing
  // earlier ones, so the bits pointer of a record handed over in step 1 is still valid when frames
  // are drawn after the last step.
  std::deque<std::vector<uint8_t>> pixels;
};

// One step goes Key, then ReadOperands, then Call once per object. Only the first two read input;
// Call works from the stored operands, so every object gets the same values and the number of
// shapes does not shift how later bytes are read.
class Driver {
 public:
  Driver(fuzz::ByteReader& in, Buffers& buffers) : in_(in), buffers_(buffers) {}

  std::string Key() {
    const uint8_t pick = in_.Byte();
    // Byte 255 spells a key from the input, up to 24 characters and possibly empty, to reach the
    // handling of unknown names.
    if (pick == 255) return in_.Text(24);
    // With 139 keys, byte 200 picks index 61, kSizeOverLife.
    return kKeys[pick % kKeyCount];
  }

  // One call on one object's two faces; `primary` is the object interface
  // when it is not null.
  void Call(uint8_t op, const std::string& key, EditableObject* edit, EmitterShape* shape, EffectObject* effect) {
    // Six floats come from the operands and the last two stay zero. The 8-byte alignment and the
    // full 32 bytes also serve the attach record copied in below, which holds a pointer and must
    // fit.
    alignas(8) float slot[8] = {};
    for (int i = 0; i < 6; ++i) slot[i] = values_[i];
    // Cases 0 and 1 share one body, so setting a property comes up twice as often as any other
    // operation.
    switch (op % 10) {
      case 0:
      case 1: {
        // This key's value is a whole record with a pixel pointer, so the floats are overwritten;
        // sent as raw bits they would be a wild pointer.
        if (Is(key, kAttachImage)) {
          AttachImageRecord record = attach_;
          std::memcpy(slot, &record, sizeof record);
        }
        // Bit 0x10 picks the face independently of the remainder: op 10 (0x0A) goes through the
        // editable interface, op 20 (0x14) through the object itself, and both are case 0.
        const bool viaObject = (op & 0x10) != 0;
        if (viaObject && shape != nullptr) {
          shape->SetProperty(key.c_str(), slot);
        } else if (viaObject && effect != nullptr) {
          effect->SetProperty(key.c_str(), slot);
        } else {
          edit->SetProperty(key.c_str(), slot);
        }
        break;
      }
      case 2: {
        // Text properties write up to 260 characters of either width.
        alignas(8) WideChar out[kPathBufferSize + 8] = {};
        edit->GetProperty(key.c_str(), reinterpret_cast<float*>(out));
        break;
      }
      case 3: {
        if (IsNarrowText(key)) {
          // A copy, because the command receives a writable pointer and narrow_ is still needed
          // unchanged for the next object.
          std::string text = narrow_;
          edit->DoCommand(key.c_str(), text.data());
        } else if (IsWideText(key)) {
          WideString text = wide_;
          edit->DoCommand(key.c_str(), text.data());
        } else {
          edit->DoCommand(key.c_str(), slot);
        }
        break;
      }
      case 4:
        // The seventh value is the key's time, and like the others it may be NaN, infinite or
        // negative.
        edit->InsertKey(key.c_str(), values_[6], slot);
        break;
      case 5:
        edit->RemoveKeyAt(key.c_str(), index_);
        break;
      case 6: {
        float time = 0;
        float out[8] = {};
        // The index may be negative or past the last key. The results are ignored; the calls only
        // have to survive.
        edit->GetKeyByIndex(key.c_str(), index_, &time, out);
        edit->GetKeyAtTime(key.c_str(), values_[6], out);
        edit->GetKeyCount(key.c_str());
        break;
      }
      case 7:
        edit->ClearKeys(key.c_str());
        break;
      case 8: {
        float x = 0;
        float y = 0;
        // This case and the next ignore the key, apart from having read it.
        edit->EvaluatePositionTrack(values_[6], &x, &y);
        edit->GetImagePath(index_);
        edit->GetImageCount();
        break;
      }
      case 9:
        // Shapes pass a null effect, so for them this operation does nothing.
        if (effect != nullptr) effect->RemoveImage(index_);
        break;
    }
  }

  // Reads the operands every call of this step shares.
  void ReadOperands() {
    for (float& v : values_) v = SlotValue(in_);
    index_ = static_cast<int32_t>(in_.Bits32());
    // Three out of four flag values cut the index down to -128..127, where it has a chance of
    // hitting a real key or image: 0x000001FF becomes -1.
    if ((in_.Byte() & 3) != 0) index_ = static_cast<int8_t>(index_);
    // The length comes from a single byte, so the text has at most 255 characters here, whatever
    // the 300 allows.
    narrow_ = in_.Text(300);
    wide_.clear();
    // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (char c : narrow_) wide_.push_back(static_cast<WideChar>(static_cast<unsigned char>(c)));
    if ((in_.Byte() & 7) == 0) {
      // A long text: past every fixed buffer.
      narrow_.append(400, 'n');
      // The wide text was copied before the narrow one grew, so it needs its own extension.
      wide_.append(400, u'w');
    }
    attach_ = {};
    // The remainder keeps its sign, giving slots from -11 to 11; byte 0xFF gives -1.
    attach_.slot = static_cast<int8_t>(in_.Byte()) % 12;
    const int32_t width = in_.Byte() % 40;
    const int32_t height = in_.Byte() % 40;
    // Rows carry 0, 4 or 8 bytes of padding: a width of 10 gives a stride of 40, 44 or 48.
    const int32_t stride = width * 4 + 4 * (in_.Byte() % 3);
    std::vector<uint8_t>& pixels =
        buffers_.pixels.emplace_back(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), in_.Byte());
    // A zero height, or a zero width without padding, leaves no bytes, and the record then carries
    // a null pointer.
    attach_.bits = pixels.empty() ? nullptr : pixels.data();
    attach_.width = width;
    attach_.height = height;
    attach_.stride = stride;
  }

 private:
  fuzz::ByteReader& in_;
  Buffers& buffers_;
  // Entries 0 to 5 fill the slot; entry 6 is the time for track calls.
  float values_[7] = {};
  int32_t index_ = 0;
  std::string narrow_;
  WideString wide_;
  AttachImageRecord attach_ = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string>& effectTypes = fuzz::EffectTypeNames();
  // The last byte is kept from the reader, since it already chose the effect type. An empty input
  // has neither a body nor a choice.
  const std::size_t body = size > 0 ? size - 1 : 0;
  // With 4 built types a last byte of 9 picks type 1. If no type is built the index stays 0 and
  // the bounds check below skips the effect.
  const std::size_t chosen = size > 0 && !effectTypes.empty() ? data[size - 1] % effectTypes.size() : 0;
  fuzz::ByteReader in(data, body);
  const std::unique_ptr<testing::RecordingHost> hostOwner = fuzz::FreshHost();
  testing::RecordingHost& host = *hostOwner;
  // Declared ahead of the objects and destroyed after this function has called Destroy on them.
  Buffers buffers;

  std::vector<EmitterShape*> shapes;
  for (const std::string& name : fuzz::ShapeTypeNames()) {
    if (EmitterShape* shape = fuzz::NewShape(host, name)) shapes.push_back(shape);
  }
  std::vector<EffectObject*> effects;
  if (chosen < effectTypes.size()) {
    if (EffectObject* effect = fuzz::NewEffect(host, effectTypes[chosen])) effects.push_back(effect);
  }

  // The objects exist already, so they are created under FreshHost's settings and meet the input's
  // values only in later calls.
  ConfigureHost(in, host);
  Driver driver(in, buffers);
  // A step begun on the last bytes still completes, with zeros for whatever is missing.
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    const std::string key = driver.Key();
    driver.ReadOperands();
    for (EmitterShape* shape : shapes) driver.Call(op, key, shape->GetEditable(), shape, nullptr);
    for (EffectObject* effect : effects) driver.Call(op, key, effect->GetEditable(), nullptr, effect);
  }

  for (int32_t f = 0; f < 4; ++f) {
    for (EmitterShape* shape : shapes) shape->Update(f);
    for (std::size_t e = 0; e < effects.size(); ++e) {
      if (fuzz::Busy(*effects[e])) continue;
      // There is at most one effect, so e is 0 and frame f takes shape f, wrapping round when
      // there are fewer than four.
      effects[e]->SetShape(shapes.empty() ? nullptr : shapes[(e + static_cast<std::size_t>(f)) % shapes.size()]);
      effects[e]->Update(f);
    }
  }
  for (EffectObject* effect : effects) {
    // The property calls above may have set any preroll, so it is limited just before the rewind
    // that runs it.
    fuzz::LimitPreroll(*effect);
    effect->Rewind(2);
    // A busy population was drawn in the frames above already.
    if (fuzz::Busy(*effect)) {
      // Busy is asked after the rewind because that may leave a different population from the one
      // the last frame had.
      effect->Simulate(2);
    } else {
      effect->Update(2);
    }
    effect->Destroy();
  }
  // Only after the effects are gone, since SetShape gave them pointers to these shapes.
  for (EmitterShape* shape : shapes) shape->Destroy();
  return 0;
}
