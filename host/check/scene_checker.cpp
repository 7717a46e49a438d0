/*
 * Checks a scene document against what the module's types read and returns findings with line,
 * column and message. CheckFile reads the text and hands it to CheckText, which parses it and lets
 * a Walk go through the objects, their elements, and the attributes and track keys in them, with
 * KeyDescriptions giving the useful ranges and NearNames the likely spellings. With the whole
 * scene in scope, CheckText then also loads the text as a real scene and, if the visibility probe
 * is on, renders its first frames to find effects that show nothing. The walk has to come first,
 * because both later steps stay quiet where it already has a finding. The narrower scope skips
 * these steps and is silent about unknown types, stray elements in the scene and the attributes of
 * scene and object.
 */
#include "host/check/scene_checker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "host/check/key_descriptions.h"
#include "host/check/near_names.h"
#include "host/check/value_reader.h"
#include "host/io/input_file.h"
#include "host/render/renderer.h"
#include "host/scene/pugi_dom.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "host/scene/scene_attributes.h"

namespace motes::host {
namespace {

constexpr const char kSceneElement[] = "scene";
constexpr const char kObjectElement[] = "object";

std::string Quote(const std::string& text) { return "'" + text + "'"; }
std::string Tag(const std::string& name) { return "<" + name + ">"; }
std::string Assignment(pugi::xml_attribute a) { return std::string(a.name()) + "=\"" + a.value() + "\""; }

// Blank means made of space, tab, carriage return and line feed alone, so an empty string is blank
// too, while a non-breaking space counts as text.
bool IsBlank(const char* text) {
  for (; *text != '\0'; ++text) {
    if (std::strchr(" \t\r\n", *text) == nullptr) return false;
  }
  return true;
}

// One check of one document: the text (for line numbers), the findings.
class Walk {
 public:
  Walk(const std::string& text, const std::string& path, TypeCatalog& catalog, SceneChecker::Scope scope)
      : path_(path), catalog_(catalog), scope_(scope) {
    // Scanning forwards leaves the newline offsets in ascending order, which the binary search in
    // LineOfOffset depends on. The text must be the very one that was parsed, since node offsets
    // are looked up in this list.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') newlines_.push_back(i);
    }
  }

  void Document(pugi::xml_node root) {
    if (scope_ == SceneChecker::Scope::kWholeScene) SceneAttributes(root);
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        if (!IsBlank(n.value())) Add(n, "", "text inside <scene> is ignored");
        continue;
      }
      // Whatever is neither text nor an element, such as a comment or a processing instruction,
      // passes without a finding.
      if (n.type() != pugi::node_element) continue;
      if (std::strcmp(n.name(), kObjectElement) != 0) {
        if (scope_ == SceneChecker::Scope::kWholeScene) {
          Add(n, "",
              "unexpected element " + Tag(n.name()) + " in <scene>; objects are <object>" +
                  NearNames::Suggestion(n.name(), {kObjectElement}),
              NearNames::Nearest(n.name(), {kObjectElement}));
        }
        continue;
      }
      Object(n);
    }
  }

  // Moves the findings out, so it is meant to be called once, after Document has run.
  std::vector<Finding> Take() { return std::move(findings_); }

 private:
  int LineOfOffset(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    return 1 + static_cast<int>(std::lower_bound(newlines_.begin(), newlines_.end(), static_cast<std::size_t>(offset)) -
                                newlines_.begin());
  }
  // Where a finding points: the line and column of a name, and the name.
  struct Place {
    // Both numbers count from 1; 0 means the position is not known.
    int line = 0;
    int column = 0;
    std::string key;
  };
  Place PlaceOfOffset(std::ptrdiff_t offset, std::string key) const {
    Place place;
    place.key = std::move(key);
    place.line = LineOfOffset(offset);
    if (place.line > 0) {
      const std::ptrdiff_t lineStart =
          place.line == 1 ? 0 : static_cast<std::ptrdiff_t>(newlines_[static_cast<std::size_t>(place.line - 2)]) + 1;
      place.column = static_cast<int>(offset - lineStart) + 1;
    }
    return place;
  }
  Place At(pugi::xml_node node) const {
    // For an element the offset is that of its name, one past the opening bracket; for text it is
    // where the text begins, and the key stays empty.
    return PlaceOfOffset(node.offset_debug(), node.type() == pugi::node_element ? node.name() : "");
  }
  // Names point into the parsed copy of the text, so an attribute's offset
  // follows from its element's.
  Place At(pugi::xml_node node, pugi::xml_attribute a) const {
    // The attribute must really belong to the node: subtracting the two name pointers means
    // something only while both lie in the same buffer. In a text that starts with "<object
    // type=", the element's name is at 1 and "type" lies 7 further, which gives offset 8.
    const std::ptrdiff_t base = node.offset_debug();
    if (base < 0) return Place{0, 0, a.name()};
    return PlaceOfOffset(base + (a.name() - node.name()), a.name());
  }
  void Add(const Place& place, const std::string& object, const std::string& message, std::string suggestion = "") {
    findings_.push_back({path_, place.line, place.column, object, place.key, message, std::move(suggestion)});
  }
  void Add(pugi::xml_node node, const std::string& object, const std::string& message, std::string suggestion = "") {
    Add(At(node), object, message, std::move(suggestion));
  }

  void SceneAttributes(pugi::xml_node root) {
    std::vector<std::string> known;
    for (const HostAttribute& a : KeyDescriptions::SceneAttributes()) known.emplace_back(a.name);
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
      if (std::find(known.begin(), known.end(), a.name()) == known.end()) {
        Add(At(root, a), "",
            "unknown attribute " + Quote(a.name()) + " of <scene>" + NearNames::Suggestion(a.name(), known),
            NearNames::Nearest(a.name(), known));
      }
    }
  }

  void Object(pugi::xml_node node) {
    // An attribute that is not there reads as an empty string, so the label can always be built.
    // FindUnseenEffects compares labels as text, so both places must put them together the same
    // way.
    const std::string type = node.attribute(kObjectTypeAttribute).value();
    const std::string name = node.attribute(kObjectNameAttribute).value();
    const std::string label = type + " " + Quote(name);
    const bool whole = scope_ == SceneChecker::Scope::kWholeScene;
    std::vector<std::string> known;
    for (const HostAttribute& a : KeyDescriptions::ObjectAttributes()) known.emplace_back(a.name);
    if (whole) {
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (std::find(known.begin(), known.end(), a.name()) == known.end()) {
          Add(At(node, a), label,
              "unknown attribute " + Quote(a.name()) + " of <object>" + NearNames::Suggestion(a.name(), known),
              NearNames::Nearest(a.name(), known));
        }
      }
    }
    const TypeLayout* layout = catalog_.Find(type);
    if (layout == nullptr) {
      // An object without a type gets no finding here. The test also ensures that the type
      // attribute exists when its place is worked out below.
      if (whole && !type.empty()) {
        Add(At(node, node.attribute(kObjectTypeAttribute)), "",
            "unknown type " + Quote(type) + NearNames::Suggestion(type, catalog_.Names()) + " (motes types lists them)",
            NearNames::Nearest(type, catalog_.Names()));
      }
      return;
    }
    if (!layout->built) {
      if (whole) Add(node, "", "type " + Quote(type) + " is announced but not built by this module");
      return;
    }
    // Tracks with keys, for values that such a track replaces.
    std::set<std::string> keyedTracks;
    // A pass of its own before the checks, because an element may stand ahead of the track that
    // replaces one of its values. In a single pass, such a value would be checked against a range
    // that no longer matters.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      const ElementLayout* e = layout->FindElement(c.name());
      if (e != nullptr && e->role == ElementLayout::Role::kTrack && c.first_child().type() == pugi::node_element) {
        keyedTracks.insert(c.name());
      }
    }
    std::vector<std::string> elementNames;
    for (const ElementLayout& e : layout->elements) elementNames.push_back(e.name);
    std::set<std::string> seen;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        if (!IsBlank(c.value())) Add(c, label, "text inside <object> is ignored");
        continue;
      }
      if (c.type() != pugi::node_element) continue;
      const ElementLayout* e = layout->FindElement(c.name());
      if (e == nullptr) {
        std::string message = "unknown element " + Tag(c.name());
        // The message prefers a similar element name, then the element that has an attribute of
        // this name, and lists all the type's elements only when neither is found. Only the
        // similar name is passed on as the finding's suggestion.
        const std::string near = NearNames::Nearest(c.name(), elementNames);
        const ElementLayout* holder = HolderOf(*layout, c.name());
        if (!near.empty()) {
          message += "; did you mean " + Tag(near) + "?";
        } else if (holder != nullptr) {
          message += "; " + std::string(c.name()) + " is an attribute of " + Tag(holder->name);
        } else {
          message += " (" + type + " reads " + List(elementNames) + ")";
        }
        Add(c, label, message, near);
        continue;
      }
      // Only names the layout knows get this far, so a misspelt element repeated twice is reported
      // as unknown both times. Elements of role kRecords may repeat, and each of them is checked.
      const bool again = !seen.insert(c.name()).second;
      if (again && e->role != ElementLayout::Role::kRecords) {
        Add(c, label, "a second " + Tag(c.name()) + " is not read; only the first counts");
        continue;
      }
      if (e->role == ElementLayout::Role::kTrack) {
        Track(*layout, *e, c, label);
      } else {
        Element(*layout, *e, c, label, keyedTracks);
      }
    }
  }

  // The element of the type that has an attribute of the name, if any.
  static const ElementLayout* HolderOf(const TypeLayout& layout, const std::string& attribute) {
    // If several elements have an attribute of this name, the first in the layout's order is
    // returned.
    for (const ElementLayout& e : layout.elements) {
      if (e.FindAttribute(attribute) != nullptr) return &e;
    }
    return nullptr;
  }

  static std::string List(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
  }

  // Children an element of attributes does not read.
  void NoChildren(pugi::xml_node node, const std::string& label) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) {
        Add(c, label,
            "unknown element " + Tag(c.name()) + " inside " + Tag(node.name()) + "; it holds attributes only");
      } else if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) && !IsBlank(c.value())) {
        Add(c, label, "text inside " + Tag(node.name()) + " is ignored");
      }
    }
  }

  void Element(const TypeLayout& type, const ElementLayout& layout, pugi::xml_node node, const std::string& label,
               const std::set<std::string>& keyedTracks) {
    NoChildren(node, label);
    bool anyValue = false;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      // Noted before the attribute is checked, so a misspelt attribute that has a value still
      // counts. The element then gets the finding about the name and is not called empty as well.
      if (*a.value() != '\0') anyValue = true;
      Attribute(type, layout, node, a, label, keyedTracks, Tag(node.name()));
    }
    if (layout.role == ElementLayout::Role::kRecords && !anyValue) {
      Add(node, label, "an empty " + Tag(node.name()) + " adds nothing");
    }
  }

  // Checks one attribute; false when it is unknown or its value unreadable.
  bool Attribute(const TypeLayout& type, const ElementLayout& layout, pugi::xml_node node, pugi::xml_attribute a,
                 const std::string& label, const std::set<std::string>& keyedTracks, const std::string& where,
                 double* read = nullptr) {
    const std::string name = a.name();
    const Place place = At(node, a);
    const AttributeLayout* attribute = layout.FindAttribute(name);
    // An attribute the layout lists but the type does not read is treated as unknown, and the
    // names offered below leave it out for the same reason.
    if (attribute == nullptr || !attribute->read) {
      std::vector<std::string> names;
      for (const AttributeLayout& l : layout.attributes) {
        if (l.read) names.push_back(l.name);
      }
      std::string message = where + " has no attribute " + Quote(name);
      const std::string near = NearNames::Nearest(name, names);
      // Keys are not pointed to another element, since an attribute that is wrong in a key would
      // hardly be moved out of the track.
      const ElementLayout* holder = layout.role == ElementLayout::Role::kKey ? nullptr : HolderOf(type, name);
      if (!near.empty()) {
        message += "; did you mean " + Quote(near) + "?";
      } else if (holder != nullptr && holder != &layout) {
        // The search can come back to this same element when it lists the attribute without
        // reading it; saying that the attribute belongs where it already stands would help nobody.
        message += "; " + name + " belongs in " + Tag(holder->name);
      } else if (!names.empty()) {
        message += " (it has " + List(names) + ")";
      }
      Add(place, label, message, near);
      return false;
    }
    const std::string problem =
        ValueReader::Problem(attribute->kind, a.value(), attribute->hasDefault ? attribute->defaultText : "");
    if (!problem.empty()) {
      Add(place, label, where + " " + Assignment(a) + ": " + problem);
      return false;
    }
    // Text has no number to compare, so the range check is skipped and `read` keeps what the
    // caller put there.
    if (attribute->kind == ValueKind::kText) return true;
    double v = 0.0;
    ValueReader::ReadNumber(a.value(), &v);
    // Kinds other than kNumber are compared by their whole part: a value read as 0.9 counts as 0
    // and so falls below a low end of 1.
    if (attribute->kind != ValueKind::kNumber) v = std::trunc(v);
    // Stored before the range check, because a value outside the useful range is still a readable
    // one: the caller gets the number and true even when a finding is added.
    if (read != nullptr) *read = v;
    const std::string scope = layout.role == ElementLayout::Role::kKey ? "key" : layout.name;
    const KeyDescription* row = KeyDescriptions::Attribute(type.type, scope, name);
    // No range applies where the key has no description, or where a track that has keys takes the
    // value's place.
    if (row == nullptr || (row->replacedBy != nullptr && keyedTracks.count(row->replacedBy) != 0)) return true;
    const char* why = nullptr;
    // Both ends are inclusive: for 0 to 255, the value 255 passes and 256 takes the reason for
    // being too high. An end that is NaN is open and is never tested.
    if (!std::isnan(row->low) && v < row->low) why = row->belowLow;
    if (!std::isnan(row->high) && v > row->high) why = row->aboveHigh;
    if (why != nullptr) {
      Add(place, label,
          where + " " + Assignment(a) + ": " + why + " (useful: " + KeyDescriptions::RangeText(*row) + ")");
    }
    return true;
  }

  void Track(const TypeLayout& type, const ElementLayout& layout, pugi::xml_node node, const std::string& label) {
    // A track keeps everything in its keys, so whatever attribute it carries is reported, whether
    // or not the name is known elsewhere.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      Add(At(node, a), label,
          Tag(node.name()) + " has no attribute " + Quote(a.name()) + "; its keys are <key> elements");
    }
    // Stays null when the type reads no key element in this track; each child element then counts
    // as a stranger and no key name is offered.
    const ElementLayout* keyLayout = nullptr;
    for (const ElementLayout& c : layout.children) {
      if (c.role == ElementLayout::Role::kKey && c.read) keyLayout = &c;
    }
    const TrackDescription* row = KeyDescriptions::Track(type.type, layout.name);
    const bool overLife = row != nullptr && row->overLife;
    const char* along = row != nullptr ? row->along : nullptr;
    // The values of a key are not replaced by other tracks, so their ranges are checked against an
    // empty set of keyed tracks.
    const std::set<std::string> none;
    // Holds the times met so far, each rounded to float before it goes in. 0.1 and 0.100000001
    // round to the same float, so the later key is reported as dropped.
    std::set<double> times;
    // Strangers are counted apart from keys, so that a track whose only key is misspelt is not
    // also reported as having none.
    int keys = 0, strangers = 0;
    for (pugi::xml_node k = node.first_child(); k; k = k.next_sibling()) {
      if (k.type() == pugi::node_pcdata || k.type() == pugi::node_cdata) {
        if (!IsBlank(k.value())) Add(k, label, "text inside " + Tag(node.name()) + " is ignored");
        continue;
      }
      if (k.type() != pugi::node_element) continue;
      if (keyLayout == nullptr || keyLayout->name != k.name()) {
        std::string message = "unknown element " + Tag(k.name()) + " inside " + Tag(node.name());
        std::string near;
        if (keyLayout != nullptr) {
          near = NearNames::Nearest(k.name(), {keyLayout->name});
          message += near.empty() ? "; its keys are " + Tag(keyLayout->name) + " elements"
                                  : "; did you mean " + Tag(near) + "?";
        }
        Add(k, label, message, near);
        ++strangers;
        continue;
      }
      ++keys;
      NoChildren(k, label);
      const std::string where = Tag(node.name()) + " key";
      const pugi::xml_attribute timeText = k.attribute(layout.timeAttribute.c_str());
      // Names the key by its time as it was written, as in "<sizeTrack> key time=0.5", so that
      // findings on different keys can be told apart.
      const std::string at = timeText ? where + " " + layout.timeAttribute + "=" + timeText.value() : where;
      bool hasTime = false;
      double time = 0.0;
      for (pugi::xml_attribute a = k.first_attribute(); a; a = a.next_attribute()) {
        double v = 0.0;
        // A finding on the time attribute quotes that attribute itself, so it takes the prefix
        // without the time, which would otherwise appear twice.
        const bool ok = Attribute(type, *keyLayout, k, a, label, none, a == timeText ? where : at, &v);
        if (ok && a.name() == layout.timeAttribute) {
          hasTime = true;
          time = v;
        }
      }
      const Place line = At(k);
      // Only a time that is absent is reported here. One that is present but unreadable already
      // has its finding from Attribute.
      if (!hasTime && !layout.timeAttribute.empty() && !k.attribute(layout.timeAttribute.c_str())) {
        Add(line, label,
            where + " without " + layout.timeAttribute + (layout.timeRequired ? ": the key is dropped" : ""));
      }
      std::vector<std::string> missing;
      std::string readAs;
      for (const AttributeLayout& a : keyLayout->attributes) {
        // Just the attributes the type both reads and saves are expected in each key; the time has
        // its own message above.
        if (a.name == layout.timeAttribute || !a.read || !a.saved || k.attribute(a.name.c_str())) continue;
        missing.push_back(a.name);
        if (a.hasDefault) readAs = a.defaultText;
      }
      // A key that is dropped for want of a time gets no second finding about its other values.
      if (!missing.empty() && (hasTime || !layout.timeRequired)) {
        Add(line, label, at + " lacks " + List(missing) + (readAs.empty() ? "" : " (read as " + readAs + ")"));
      }
      // Without a usable time there is nothing to hold against the 0 to 1 range or against the
      // other keys' times.
      if (!hasTime) continue;
      if (overLife && (time < 0.0 || time > 1.0)) {
        Add(line, label, at + ": keys over a particle's life lie from 0 (birth) to 1 (its end)");
      } else if (along != nullptr && (time < 0.0 || time > 1.0)) {
        Add(line, label, at + ": keys along " + along + " lie from 0 to 1");
      }
      // Keys are kept by their float time; of two with one time the first stays.
      if (!times.insert(static_cast<float>(time)).second) {
        Add(line, label, "a second " + at + " is dropped; the first key at that time counts");
      }
    }
    // A misspelt key element is the finding; that the track is empty follows.
    if (keys == 0 && strangers == 0) Add(node, label, Tag(node.name()) + " has no keys; it changes nothing");
  }

  std::string path_;
  // Held by reference, so the catalog must outlive the walk. Layout pointers found in it are used
  // only while one object is checked.
  TypeCatalog& catalog_;
  SceneChecker::Scope scope_;
  std::vector<std::size_t> newlines_;
  std::vector<Finding> findings_;
};

// Effects whose particles never change a pixel of the frames rendered
// from the scene's start (the background and the effects under them as
// the render draws them): lost to a fade that never ends, a colour or
// density without opacity, births off the frame, a light added to white.
// An effect with a finding of its own already is not named again.
void FindUnseenEffects(const Scene& scene, RenderHost& host, const std::string& path, std::vector<Finding>* findings) {
  const std::vector<EffectObject*>& effects = scene.Effects();
  if (effects.empty()) return;
  Renderer renderer(scene, host);
  if (!renderer.Prepare()) return;
  const SceneSettings& settings = scene.Settings();
  // Worked out in 64 bits, so a start frame near the 32-bit limit cannot overflow. The minus one
  // is there because both ends are rendered: if kVisibilityFrames were 100, a scene from 10 to 500
  // would be probed from 10 to 109, and one from 10 to 50 up to its end.
  const int64_t last = std::min<int64_t>(settings.end, int64_t{settings.start} + SceneChecker::kVisibilityFrames - 1);
  if (last < settings.start) return;
  renderer.SeekTo(settings.start);
  // Slot i stands for effects[i]. The same vector goes to every Render call, so an effect needs to
  // show in just one of the frames.
  std::vector<bool> seen(effects.size(), false);
  for (int64_t f = settings.start; f <= last; ++f) {
    renderer.Render(static_cast<int32_t>(f), &seen);
    // Rendering is the costly part, so it ends at the first frame by which every effect has been
    // seen.
    if (std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) return;
  }
  const std::string frames = std::to_string(settings.start) + "-" + std::to_string(last);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (seen[i]) continue;
    // An effect is traced back to its scene object by pointer, since the object holds the type,
    // name and line that the finding needs.
    for (const SceneObject& object : scene.Objects()) {
      if (object.effect != effects[i]) continue;
      // A mistake already found in the object is most likely why.
      const std::string label = object.type + " " + Quote(object.name);
      if (std::any_of(findings->begin(), findings->end(), [&](const Finding& f) { return f.object == label; })) {
        continue;
      }
      Finding unseen;
      unseen.file = path;
      unseen.line = object.line;
      unseen.object = label;
      unseen.message = "no particle of it can be seen in frames " + frames +
                       ": drawn over the picture under it, it changes no pixel (look at its lifetime, "
                       "opacity, density, size, limit, where its shape emits and what it is added to)";
      findings->push_back(unseen);
    }
  }
}

}  // namespace

std::vector<Finding> SceneChecker::CheckFile(const std::string& path, Scope scope) {
  // Read as the scene's own loading reads it (regular files only, never
  // blocking). Without the whole scene in view, a file that cannot be read
  // is left to whoever loads the scene.
  InputFile file;
  std::string text, why;
  // Whichever step fails leaves its reason in `why`, and ReadAll runs only once the file is open.
  // The size limit is the one the XML document sets.
  if (!file.Open(path, &why) || !file.ReadAll(&text, XmlDocument::kMaxFileBytes, &why)) {
    if (scope != Scope::kWholeScene) return {};
    Finding unreadable;
    unreadable.file = path;
    unreadable.message = why;
    return {unreadable};
  }
  return CheckText(text, path, scope);
}

std::vector<Finding> SceneChecker::CheckText(const std::string& text, const std::string& path, Scope scope) {
  std::vector<Finding> findings;
  XmlDocument document;
  const ParseResult parsed = document.Parse(text);
  // A text that does not parse, or whose root is not a scene, is not walked. Loading it below
  // reports the trouble when the whole scene is in scope; otherwise the result is empty.
  if (parsed.ok) {
    const pugi::xml_node root = document.Document().document_element();
    if (root && std::strcmp(root.name(), kSceneElement) == 0) {
      // The walk gets the same text that was parsed, so offsets and newlines agree. Findings hold
      // copies of the names, so they remain valid once the document is gone.
      Walk walk(text, path, catalog_, scope);
      walk.Document(root);
      findings = walk.Take();
    }
  }
  if (scope == Scope::kWholeScene) {
    // What loading the scene finds (a bad document, a missing image, an
    // effect without its shape) unless a finding above names the line.
    RenderHost host;
    Scene scene(module_, host);
    Diagnostic problem;
    if (!scene.LoadText(text, path, &problem)) {
      // A load problem is left out when the walk has a finding on the same line, most likely for
      // the same mistake. A problem without a line (0) is never matched this way and is always
      // added.
      const bool named = std::any_of(findings.begin(), findings.end(),
                                     [&](const Finding& f) { return problem.line > 0 && f.line == problem.line; });
      if (!named) {
        Finding loading;
        loading.file = problem.file;
        loading.line = problem.line;
        loading.message = problem.message;
        findings.push_back(loading);
      }
    } else if (visibilityProbe_) {
      FindUnseenEffects(scene, host, path, &findings);
    }
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return findings;
}

}  // namespace motes::host
