/*
 * Describes the attributes a scene document may carry on its root and object elements, one table
 * row each, and supplies the parsing, writing and wording that go with them. Callers find a root
 * attribute's row by name, run its read function on the text and, when that returns false, ask
 * Problem for the message; its write function turns settings back into text. The tables are
 * constant and shared, and settings change just through the pointer passed to a row's read.
 */
#include "host/scene/scene_attributes.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace motes::host {
namespace {

using Kind = SceneAttribute::Kind;
// NaN marks a row whose kind has no range; the colour and text branches of KindText and Problem do
// not print the bounds.
constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// The shortest text that reads back as v: "0.1", "8192", "4294967295".
std::string Number(double v) {
  // Room enough: the shortest form of a double takes at most 24 characters.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// A whole decimal integer within [low, high]; no sign games, no trailing
// text, no silent wrap-around.
bool ParseInteger(const char* text, int64_t low, int64_t high, int64_t* value) {
  const char* end = text + std::strlen(text);
  int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text, end, v);
  // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail, and "5px" fails
  // because ptr stops before the end. Too many digits for 64 bits come back as an error, not as a
  // wrapped number.
  if (ec != std::errc() || ptr != end || ptr == text || v < low || v > high) return false;
  *value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" (opaque) or "#rrggbbaa".
bool ParseColour(const char* text, uint8_t rgba[4]) {
  const std::size_t n = std::strlen(text);
  if ((n != 7 && n != 9) || text[0] != '#') return false;
  // Built aside so that a bad digit leaves the caller's colour untouched; alpha starts at 255 for
  // the form without it. "#ff800080" runs four pairs and gives 255, 128, 0, 128.
  uint8_t out[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < (n - 1) / 2; ++i) {
    const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  std::memcpy(rgba, out, 4);
  return true;
}

// Opaque colours in the short form.
std::string FormatColour(const uint8_t rgba[4]) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "#";
  // An alpha of 255 is left out: 255, 128, 0, 255 becomes "#ff8000", which ParseColour reads back
  // to the same four bytes.
  for (int i = 0; i < (rgba[3] == 255 ? 3 : 4); ++i) {
    text += kHex[rgba[i] >> 4];
    text += kHex[rgba[i] & 15];
  }
  return text;
}

// Reads a whole number of the attribute's range into the setting, and
// writes it.
template <auto Low, auto High, auto Member>
bool ReadWhole(const char* value, SceneSettings* s) {
  int64_t v = 0;
  // These bounds decide what is accepted, while the row's own low and high feed the messages, so
  // the two must be changed together. For seed, 4294967296 is refused here before the cast could
  // wrap it to 0.
  if (!ParseInteger(value, static_cast<int64_t>(Low), static_cast<int64_t>(High), &v)) return false;
  s->*Member = static_cast<std::remove_reference_t<decltype(s->*Member)>>(v);
  return true;
}
template <auto Member>
std::string WriteWhole(const SceneSettings& s) {
  return std::to_string(s.*Member);
}

using S = SceneSettings;

// Row order is the order of the names in messages and of the attributes in a new scene. A default
// text is given where the value in fresh settings would not explain itself, as for timeBase, which
// follows frameRate; null means the value itself is shown. The flag before the two functions puts
// the attribute into new scenes.
const SceneAttribute kScene[] = {
    {"width", Kind::kWholeNumber, 1, S::kMaxSide, nullptr, "frame width in pixels", true,
     ReadWhole<1, S::kMaxSide, &S::width>, WriteWhole<&S::width>},
    {"height", Kind::kWholeNumber, 1, S::kMaxSide, nullptr, "frame height in pixels", true,
     ReadWhole<1, S::kMaxSide, &S::height>, WriteWhole<&S::height>},
    {"frameRate", Kind::kWholeNumber, 1, S::kMaxFrameRate, nullptr,
     "frames per second; the effects' speeds, spins and fades are set per frame and scale with it", true,
     ReadWhole<1, S::kMaxFrameRate, &S::frameRate>, WriteWhole<&S::frameRate>},
    {"timeBase", Kind::kWholeNumber, 1, S::kMaxFrameRate, "frameRate",
     "frames per second of track time: tracks over time are keyed at frame ÷ timeBase seconds", true,
     ReadWhole<1, S::kMaxFrameRate, &S::timeBase>, WriteWhole<&S::timeBase>},
    {"start", Kind::kWholeNumber, 0, S::kMaxFrame, nullptr, "the first frame", true,
     ReadWhole<0, S::kMaxFrame, &S::start>, WriteWhole<&S::start>},
    {"end", Kind::kWholeNumber, 0, S::kMaxFrame, nullptr, "the last frame (not before start)", true,
     ReadWhole<0, S::kMaxFrame, &S::end>, WriteWhole<&S::end>},
    {"seed", Kind::kWholeNumber, 0, UINT32_MAX, nullptr,
     "the random seed: the same scene and seed give the same frames, byte for byte", true,
     ReadWhole<0, UINT32_MAX, &S::seed>, WriteWhole<&S::seed>},
    {"background", Kind::kColour, kNoBound, kNoBound, nullptr,
     "the frame's colour under everything; an alpha below ff gives transparent frames (see Transparent output)", true,
     [](const char* value, SceneSettings* s) { return ParseColour(value, s->background); },
     [](const SceneSettings& s) { return FormatColour(s.background); }},
    {"backgroundImage", Kind::kText, kNoBound, kNoBound, "(none)",
     "a PNG in the media folder, stretched over the frame on top of the background colour", false,
     [](const char* value, SceneSettings* s) {
       // Empty text is accepted and means no image, as ConfigureHost tests for it.
       s->backgroundImage = value;
       return true;
     },
     [](const SceneSettings& s) { return s.backgroundImage; }},
    {"media", Kind::kText, kNoBound, kNoBound, nullptr, "the folder of the scene's images, relative to the scene file",
     true,
     // An empty folder would be the scene's own, said in a way that hides
     // a mistake.
     [](const char* value, SceneSettings* s) {
       if (*value == '\0') return false;
       s->media = value;
       return true;
     },
     [](const SceneSettings& s) { return s.media; }},
    {"renderMode", Kind::kWholeNumber, kRenderPlain, kRenderSmoothKeepAlpha, nullptr,
     "how the effects blend: 0 without smoothing, 1 without smoothing and with alpha composited, 2 with "
     "smoothing, 3 with smoothing and alpha composited; a background with alpha below ff turns 0 into 1 and 2 "
     "into 3",
     true, ReadWhole<kRenderPlain, kRenderSmoothKeepAlpha, &S::renderMode>, WriteWhole<&S::renderMode>},
    {"pixelAspect", Kind::kNumber, S::kMinPixelAspect, S::kMaxPixelAspect, nullptr,
     "width ÷ height of a pixel as displayed, for anamorphic output: sprites, directions and the drawn looks "
     "(trails, sparks, glows, rays, ghosts, puffs) are stretched so that they look right on that display",
     false,
     [](const char* value, SceneSettings* s) {
       double aspect = 0.0;
       const char* end = value + std::strlen(value);
       const auto [ptr, ec] = std::from_chars(value, end, aspect);
       // The comparisons are negated so that "nan", which from_chars accepts as a number, is
       // refused too: it fails both >= and <=, where a plain test for below or above would let it
       // through.
       if (ec != std::errc() || ptr != end || ptr == value || !(aspect >= S::kMinPixelAspect) ||
           !(aspect <= S::kMaxPixelAspect)) {
         return false;
       }
       s->pixelAspect = aspect;
       return true;
     },
     [](const SceneSettings& s) { return Number(s.pixelAspect); }},
};

const ObjectAttribute kObject[] = {
    {kObjectTypeAttribute, "the object's type, one the module announces and builds"},
    {kObjectNameAttribute, "the object's name, unique in the scene"},
    {kObjectShapeAttribute, "effects only: the name of the emitter shape the particles are born from"},
};

template <class Attribute>
std::string NameList(std::span<const Attribute> table) {
  std::string list;
  for (const Attribute& a : table) {
    if (!list.empty()) list += ", ";
    list += a.name;
  }
  return list;
}

// "1 to 8192", "0.1 to 10".
std::string RangeWords(const SceneAttribute& a) { return Number(a.low) + " to " + Number(a.high); }

}  // namespace

std::span<const SceneAttribute> SceneAttributes::Scene() { return kScene; }
std::span<const ObjectAttribute> SceneAttributes::Object() { return kObject; }

// Returns a pointer into the static table, so it stays valid and must not be freed; the match is
// exact and case-sensitive, and null means unknown.
const SceneAttribute* SceneAttributes::Find(const std::string& name) {
  for (const SceneAttribute& a : kScene) {
    if (name == a.name) return &a;
  }
  return nullptr;
}

const ObjectAttribute* SceneAttributes::FindObject(const std::string& name) {
  for (const ObjectAttribute& a : kObject) {
    if (name == a.name) return &a;
  }
  return nullptr;
}

std::string SceneAttributes::SceneNames() { return NameList(Scene()); }
std::string SceneAttributes::ObjectNames() { return NameList(Object()); }

std::string SceneAttributes::KindText(const SceneAttribute& a) {
  switch (a.kind) {
    case Kind::kWholeNumber:
      return "whole number " + RangeWords(a);
    case Kind::kNumber:
      return "number " + RangeWords(a);
    case Kind::kColour:
      return "colour #rrggbb or #rrggbbaa";
    default:
      return "text";
  }
}

// Meant for a value that read has just refused. seed="-1" gives "must be a whole number from 0 to
// 4294967295", since -1 parses but lies below the range.
std::string SceneAttributes::Problem(const SceneAttribute& a, const char* value) {
  const std::string name = a.name;
  switch (a.kind) {
    case Kind::kWholeNumber:
      return "attribute " + name + "=\"" + value + "\" must be a whole number from " + RangeWords(a);
    case Kind::kNumber:
      return "attribute " + name + "=\"" + value + "\" must be a number from " + RangeWords(a);
    case Kind::kColour:
      return "attribute " + name + "=\"" + value + "\" must be a " + KindText(a);
    default:
      // The one text the scene refuses: an empty media folder.
      return "attribute " + name + " is empty; use \".\" for the scene's folder";
  }
}

// Written out from freshly made settings, so the text shown follows any change of the defaults in
// SceneSettings.
std::string SceneAttributes::DefaultText(const SceneAttribute& a) {
  return a.defaultText != nullptr ? std::string(a.defaultText) : a.write(SceneSettings());
}

}  // namespace motes::host
