#include "host/cli/scene_format_writer.h"

#include <algorithm>
#include <vector>

#include "host/check/key_descriptions.h"
#include "host/check/value_reader.h"

namespace motes::host {
namespace {

using Role = ElementLayout::Role;

std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Code(const std::string& text) { return "`" + text + "`"; }

// A description as a sentence: a capital first letter and a full stop.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

const char* FamilyName(const TypeLayout& layout) { return layout.IsEffect() ? "effect" : "shape"; }

struct AttributeWords {
  std::string kind, defaultText, unit, range, meaning;
};

AttributeWords Words(const TypeLayout& type, const ElementLayout& element, const AttributeLayout& a) {
  AttributeWords w;
  w.kind = ValueReader::KindName(a.kind);
  if (element.role == Role::kSettings && a.hasDefault) w.defaultText = a.defaultText.empty() ? "\"\"" : a.defaultText;
  const std::string scope = element.role == Role::kKey ? "key" : element.name;
  if (const KeyDescription* row = KeyDescriptions::Attribute(type.type, scope, a.name)) {
    w.unit = row->unit;
    w.range = KeyDescriptions::RangeText(*row);
    w.meaning = row->meaning;
  }
  if (a.kind == ValueKind::kCount && w.range.empty()) w.range = "1 or more";
  if (a.kind == ValueKind::kFlag && w.range.empty()) w.range = "0 or 1";
  if (!a.saved) w.meaning += std::string(w.meaning.empty() ? "" : "; ") + "read when present, not written";
  return w;
}

const ElementLayout* KeyOf(const ElementLayout& track) {
  for (const ElementLayout& c : track.children) {
    if (c.role == Role::kKey && c.read) return &c;
  }
  return nullptr;
}

std::string KeyAttributes(const ElementLayout& track) {
  std::string list;
  if (const ElementLayout* key = KeyOf(track)) {
    for (const AttributeLayout& a : key->attributes) list += (list.empty() ? "" : " ") + a.name;
  }
  return list;
}

std::string TrackTime(const TrackDescription* row) {
  if (row == nullptr) return "";
  if (row->along != nullptr) return std::string("along ") + row->along;
  return row->overLife ? "over life (0 to 1)" : "over time (seconds)";
}

std::string ElementMeaning(const TypeLayout& type, const ElementLayout& e) {
  const ElementDescription* row = KeyDescriptions::Element(type.type, e.name);
  return row != nullptr ? row->meaning : "";
}

}  // namespace

std::string SceneFormatWriter::TypeText(const TypeLayout& layout) {
  std::string text = std::string(FamilyName(layout)) + " " + layout.type + "\n";
  bool anyTrack = false;
  for (const ElementLayout& e : layout.elements) {
    if (e.role == Role::kTrack) {
      anyTrack = true;
      continue;
    }
    text += "\n<" + e.name + ">";
    if (e.role == Role::kRecords) text += ", one per item";
    const std::string meaning = ElementMeaning(layout, e);
    if (!meaning.empty()) text += ": " + meaning;
    text += "\n";
    for (const AttributeLayout& a : e.attributes) {
      if (!a.read) continue;
      const AttributeWords w = Words(layout, e, a);
      std::string line = "  " + Pad(a.name, 26) + Pad(w.kind, 14) + Pad(w.defaultText, 10);
      std::string detail = w.unit;
      if (!w.range.empty()) detail += (detail.empty() ? "" : "; ") + std::string("useful: ") + w.range;
      line += detail;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\n";
      if (!w.meaning.empty()) text += "      " + w.meaning + "\n";
    }
  }
  if (anyTrack) {
    text += "\ntracks, each an element of <key> elements (t: the key's time):\n";
    for (const ElementLayout& e : layout.elements) {
      if (e.role != Role::kTrack) continue;
      const TrackDescription* row = KeyDescriptions::Track(layout.type, e.name);
      text += "  " + Pad(e.name, 30) + Pad(TrackTime(row), 22) + "key " + KeyAttributes(e) + "\n";
      if (row != nullptr) text += "      " + std::string(row->value) + "; " + row->meaning + "\n";
    }
  }
  return text;
}

nlohmann::ordered_json SceneFormatWriter::TypeJson(const TypeLayout& layout) {
  using Json = nlohmann::ordered_json;
  const auto textOrNull = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
  Json elements = Json::array(), tracks = Json::array();
  for (const ElementLayout& e : layout.elements) {
    if (e.role == Role::kTrack) {
      const TrackDescription* row = KeyDescriptions::Track(layout.type, e.name);
      Json keyAttributes = Json::array();
      if (const ElementLayout* key = KeyOf(e)) {
        for (const AttributeLayout& a : key->attributes) keyAttributes.push_back(a.name);
      }
      tracks.push_back({{"name", e.name},
                        {"time", textOrNull(TrackTime(row))},
                        {"keyAttributes", keyAttributes},
                        {"value", row != nullptr ? Json(row->value) : Json(nullptr)},
                        {"meaning", row != nullptr ? Json(row->meaning) : Json(nullptr)}});
      continue;
    }
    Json attributes = Json::array();
    for (const AttributeLayout& a : e.attributes) {
      if (!a.read) continue;
      const AttributeWords w = Words(layout, e, a);
      const bool hasDefault = e.role == Role::kSettings && a.hasDefault;
      attributes.push_back({{"name", a.name},
                            {"kind", w.kind},
                            {"default", hasDefault ? Json(a.defaultText) : Json(nullptr)},
                            {"unit", textOrNull(w.unit)},
                            {"range", textOrNull(w.range)},
                            {"meaning", textOrNull(w.meaning)}});
    }
    elements.push_back({{"name", e.name},
                        {"repeated", e.role == Role::kRecords},
                        {"meaning", textOrNull(ElementMeaning(layout, e))},
                        {"attributes", attributes}});
  }
  return {{"type", layout.type}, {"family", FamilyName(layout)}, {"elements", elements}, {"tracks", tracks}};
}

std::string SceneFormatWriter::Markdown(TypeCatalog& catalog, int32_t moduleVersion) {
  std::string md;
  md +=
      "# The motes scene format\n"
      "\n"
      "<!-- Written by `motes describe --markdown` from what the module's types read and save (module interface "
      "version " +
      std::to_string(moduleVersion) +
      "); a test fails when this file differs from it. Do not edit by hand: change the rows of the module's types "
      "(or the host's scene attributes) and run "
      "`build/motes describe --markdown > docs/scene-format.md`. -->\n"
      "\n"
      "A scene is an XML document: one `<scene>` element with the frame and timing settings, and one `<object>` "
      "element per emitter shape or effect, in the order they are updated and drawn. `motes new TYPE` prints a "
      "template of any type, `motes new --preset NAME` a ready effect, `motes check SCENE` reports every element, "
      "attribute and value below that a scene gets wrong, and `motes describe TYPE` shows one type on the "
      "terminal.\n"
      "\n"
      "```xml\n"
      "<scene width=\"720\" height=\"480\" frameRate=\"25\" end=\"99\" background=\"#000000\" media=\"media\">\n"
      "  <object type=\"PointShape\" name=\"nozzle\">\n"
      "    <shapeBase positionX=\"0.5\" positionY=\"0.9\" emissionAngle=\"0\" spreadAngle=\"10\" />\n"
      "  </object>\n"
      "  <object type=\"ParticleEffect\" name=\"water\" shape=\"nozzle\">\n"
      "    <effectElement speed=\"200\" gravity=\"8\" additive=\"1\" />\n"
      "    <fileReference imagePath=\"dot.png\" />\n"
      "    <colorOverLife>\n"
      "      <key t=\"0\" r=\"210\" g=\"240\" b=\"255\" a=\"255\" />\n"
      "      <key t=\"1\" r=\"40\" g=\"90\" b=\"255\" a=\"255\" />\n"
      "    </colorOverLife>\n"
      "  </object>\n"
      "</scene>\n"
      "```\n"
      "\n"
      "Attributes and elements left out keep their defaults. Objects load leniently (a document from another "
      "version still loads), so a misspelt name or a bad value would simply be ignored: `motes check` and "
      "`motes render` report them (`motes render --strict` refuses to render then).\n"
      "\n"
      "## `<scene>`\n"
      "\n"
      "| attribute | kind | default | meaning |\n"
      "|---|---|---|---|\n";
  for (const HostAttribute& a : KeyDescriptions::SceneAttributes()) {
    md += "| " + Code(a.name) + " | " + a.kind + " | " + a.defaultText + " | " + a.meaning + " |\n";
  }
  md +=
      "\n"
      "## `<object>`\n"
      "\n"
      "| attribute | meaning |\n"
      "|---|---|\n";
  for (const HostAttribute& a : KeyDescriptions::ObjectAttributes()) {
    md += "| " + Code(a.name) + " | " + a.meaning + " |\n";
  }
  md +=
      "\n"
      "Per frame the host fills the background, updates every shape, then every effect in document order; the "
      "effects draw into the frame, so later effects draw over earlier ones.\n"
      "\n"
      "## Units and values\n"
      "\n"
      "- Positions are in frame units: x from 0 (left edge) to 1 (right edge) in frame widths, y from 0 (top) to "
      "1 (bottom) in frame heights.\n"
      "- Sizes, speeds and sway are written in thousandths of the frame width (`size=\"30\"` is 3% of the "
      "frame's width), gravity in thousandths of the frame height. A sprite's height follows its image's aspect, and "
      "the host keeps that aspect on frames "
      "of any shape (and on non-square pixels, `pixelAspect`): a square image stays square, a ring stays round; "
      "widths, radii and lengths of the drawn looks are as long on the display whichever way they point.\n"
      "- Speeds, spins, gravity and sway amplitudes are per frame, scaled by the frame rate: the value moves "
      "value × frame rate ÷ 100 thousandths per frame (at 25 fps a quarter of the value).\n"
      "- Angles are in degrees: 0 points up, angles grow clockwise (90 right, 180 down).\n"
      "- Variations are percentages that only ever enlarge: `speedVariation=\"25\"` gives each particle a speed "
      "up to 25% above `speed`, at random.\n"
      "- Kinds: a *number* is a decimal number (blanks around it and a leading `+` are allowed); a *whole "
      "number* is read as a number and cut toward zero; a *count* is a whole number of at least 1 (lower values "
      "become 1); a *flag* is 0 or 1; a *byte* is a whole number from 0 to 255; *text* is any text. A value that "
      "does not read as its kind leaves the default in place.\n"
      "- Image names are relative to the scene's `media` folder (absolute names are used as they are).\n"
      "\n"
      "## Tracks\n"
      "\n"
      "A track animates one value. It is an element named by the track, holding one `<key>` per key in any "
      "order:\n"
      "\n"
      "```xml\n"
      "<sizeOverLife>\n"
      "  <key t=\"0\" v=\"0.2\" />\n"
      "  <key t=\"0.3\" v=\"1\" />\n"
      "  <key t=\"1\" v=\"2\" />\n"
      "</sizeOverLife>\n"
      "```\n"
      "\n"
      "- Tracks over time are keyed in seconds of the scene: a key at `t` applies at frame t × `timeBase`. Tracks "
      "over life are keyed on each particle's age as a share of its lifetime: 0 at its birth, 1 at its end; a key "
      "outside 0 to 1 is never reached itself. Tracks along a trail or a streak (`widthOverTrail`, "
      "`colorOverTrail`, `colorOverStreak`) are keyed on the place along it: 0 at its head, 1 at its tail.\n"
      "- Between two keys the value changes in a straight line (scalar and colour tracks); position tracks follow "
      "a smooth curve through their keys, with tangents the module computes from the neighbouring keys when the "
      "scene loads. Before the first key the track holds the first key's value, after the last the last one's; a "
      "track with one key holds that value throughout. A track without keys changes nothing.\n"
      "- Of two keys with one time only the first counts; a key without `t` is dropped, and a value a key leaves "
      "out reads as 0.\n"
      "- Most tracks give a factor on a value (1 leaves it as it is); `angleOverLife` gives the angle itself, "
      "`rateTrack` the emission rate in particles per second, `colorOverLife` the colour, `colorOverTrail` and "
      "`colorOverStreak` factors on it (255 leaves a channel as it is).\n"
      "\n"
      "| key attribute | unit | meaning |\n"
      "|---|---|---|\n";
  std::vector<std::string> keyAttributes;
  std::vector<const TypeLayout*> types = catalog.All();
  for (const TypeLayout* t : types) {
    for (const ElementLayout& e : t->elements) {
      if (e.role != Role::kTrack) continue;
      const ElementLayout* key = KeyOf(e);
      if (key == nullptr) continue;
      for (const AttributeLayout& a : key->attributes) {
        if (std::find(keyAttributes.begin(), keyAttributes.end(), a.name) != keyAttributes.end()) continue;
        keyAttributes.push_back(a.name);
        const KeyDescription* row = KeyDescriptions::Attribute(t->type, "key", a.name);
        std::string unit = row != nullptr ? row->unit : "";
        if (row != nullptr && !KeyDescriptions::RangeText(*row).empty()) {
          unit += (unit.empty() ? "" : ", ") + KeyDescriptions::RangeText(*row);
        }
        md += "| " + Code(a.name) + " | " + unit + " | " + (row != nullptr ? row->meaning : "") + " |\n";
      }
    }
  }
  md +=
      "\n"
      "## The look of particles\n"
      "\n"
      "- **Fade.** Every particle fades in from transparent over its first frames and out over its last ones: "
      "a `SpriteParticleEffect` particle over a fifth of its lifetime at each end, a `ParticleEffect`, "
      "`TrailEffect`, `SparkEffect` or `FlareEffect` particle over frame rate × lifetime ÷ 128 frames (0.195 of its "
      "life at 25 fps, 0.188 at 24, 0.234 at 30). Between "
      "the two fades it is fully opaque, for every lifetime of 10 frames or more. A fade that would last more "
      "than 100 frames lasts 50. A `SmokeEffect` puff comes up to its `density` over the first tenth of its life "
      "and thins out to nothing over the last seven tenths. The fade multiplies the alpha of `colorOverLife`.\n"
      "- **Colour.** `colorOverLife` tints the sprite: each channel of the image is scaled by the key's byte ÷ "
      "255. Dark pixels of the sprite (every colour channel at most 100) take the tint's colour at a fixed "
      "strength instead, so dark outlines show the tint. Trails, sparks, flares and smoke's built-in puff take "
      "the colour itself.\n"
      "- **Strokes.** `TrailEffect` and `SparkEffect` draw no images: a trail is one anti-aliased ribbon from the "
      "particle back through the places it passed over its last `trailLength` frames, a spark a streak back "
      "along its motion; both narrow towards the tail (`tailWidth`), fade towards it (`tailAlpha`) and can have "
      "soft edges (`feather`, in pixels).\n"
      "- **Smoke.** `SmokeEffect` puffs are drawn as their sprites, centred and turned by their spin, or, "
      "without any sprite, as soft round puffs (opaque at the centre, fading as (1 − r)² to the edge); newer "
      "puffs lie over older ones. They rise by `buoyancy` (less as they age), lose their own speed to `drag`, "
      "drift with `windX` and `windY` and swirl with the air's eddies: the curl of a noise field with features "
      "`noiseScale` across, changing `noiseSpeed` times a second, moving puffs at about `turbulence`. The "
      "eddies neither gather puffs into clumps nor tear holes, and they take hold of a puff over the first half "
      "of its life, so a plume widens as it rises. The field's seed is the first random number of each run, so "
      "the same scene and seed always give the same smoke.\n"
      "- **Flares.** `FlareEffect` draws no images: each flare is a radial glow (full colour out to `coreSize`, "
      "falling as (1 − x)^`falloff` to nothing at `haloSize`), optional star rays and optional lens ghosts on "
      "the line from the flare through the frame's centre. `flicker` changes each flare's brightness from frame "
      "to frame in a pattern of its own, the same on every render.\n"
      "- **Blending.** `additive=\"1\"` adds the particles' light to the picture, as fire, sparks and glows do; "
      "`additive=\"0\"` paints them over it.\n"
      "- **Sprites.** The `<fileReference>` elements make an effect's sprite list; each particle picks one at "
      "random and keeps it. `resourceName` picks a built-in image (`dot`, `star`, `flake`, `streak`) instead of a "
      "file, and `resourceId` its side in pixels. "
      "`secondImagePath` names a second image that is kept with the sprite, listed and relinked with it, and "
      "never drawn. Without any sprite, particles are drawn as small dots (smoke as soft puffs).\n"
      "- **particleTag** is copied into every particle for the host's own bookkeeping; it changes nothing in the "
      "picture.\n"
      "- **Edges.** With `edgeInteraction=\"1\"` an effect looks at the picture under it (the background and "
      "the effects before it in the scene) every third frame and finds its edges: `kernelOrientation=\"0\"` "
      "finds edges that run across the picture (roofs, hill lines, floors), `kernelOrientation=\"1\"` edges "
      "that run up and down. `ParticleEffect` particles bounce off them (with `bounce` above 0); "
      "`SpriteParticleEffect` particles come to rest on them; `SparkEffect` sparks bounce off them (with "
      "`restitution`) and never pass through one, however fast they fly. The topmost rows of the picture are "
      "left out.\n"
      "\n"
      "## Render modes and transparent output\n"
      "\n"
      "`renderMode` 0 and 1 draw sprites without smoothing, 2 and 3 with it; 1 and 3 also composite alpha, so "
      "the frame's own transparency is kept. A `background` with an alpha below `ff` (say `#00000000`) makes "
      "the host render in mode 1 or 3 (0 becomes 1, 2 becomes 3) and write straight-alpha RGBA PNG frames that "
      "composite over any picture: a normal (non-additive) effect rendered on a transparent background and "
      "composited over a colour with the usual *over* operation matches the same effect rendered on that "
      "colour. Additive particles on a transparent frame add their colour and make the frame as opaque as the "
      "particle is (alpha adds up, at most 255): composited over a picture with *over* they partly cover what "
      "an additive render on that picture would only brighten, so render additive effects on the background "
      "they will be seen on, or composite them with an *add* (linear dodge) operation.\n"
      "\n"
      "## Types\n"
      "\n";
  for (const TypeLayout* t : types) {
    md += "- " + Code(t->type) + ", " + FamilyName(*t) + (t->built ? "" : " (announced, not built by this module)") +
          "\n";
  }
  for (const TypeLayout* t : types) {
    if (!t->built) continue;
    md += "\n### " + t->type + "\n\n";
    md += "`<object type=\"" + t->type + "\" name=\"...\"" + (t->IsEffect() ? " shape=\"...\"" : "") +
          ">` holds these elements:\n";
    bool anyTrack = false;
    for (const ElementLayout& e : t->elements) {
      if (e.role == Role::kTrack) {
        anyTrack = true;
        continue;
      }
      md += "\n#### `<" + e.name + ">`" + (e.role == Role::kRecords ? ", one per item" : "") + "\n\n";
      const std::string meaning = ElementMeaning(*t, e);
      if (!meaning.empty()) md += Sentence(meaning) + "\n\n";
      const bool settings = e.role == Role::kSettings;
      md += settings ? "| attribute | kind | default | unit | useful range | meaning |\n|---|---|---|---|---|---|\n"
                     : "| attribute | kind | unit | useful range | meaning |\n|---|---|---|---|---|\n";
      for (const AttributeLayout& a : e.attributes) {
        if (!a.read) continue;
        const AttributeWords w = Words(*t, e, a);
        md += "| " + Code(a.name) + " | " + w.kind + " | ";
        if (settings) md += w.defaultText + " | ";
        md += w.unit + " | " + w.range + " | " + w.meaning + " |\n";
      }
    }
    if (anyTrack) {
      md += "\n#### Tracks\n\n| track | time | key | value | meaning |\n|---|---|---|---|---|\n";
      for (const ElementLayout& e : t->elements) {
        if (e.role != Role::kTrack) continue;
        const TrackDescription* row = KeyDescriptions::Track(t->type, e.name);
        md += "| " + Code(e.name) + " | " + TrackTime(row) + " | " + Code(KeyAttributes(e)) + " | " +
              (row != nullptr ? row->value : "") + " | " + (row != nullptr ? row->meaning : "") + " |\n";
      }
    }
  }
  return md;
}

}  // namespace motes::host
