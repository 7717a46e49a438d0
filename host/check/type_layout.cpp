/*
 * Learns what a type reads by exercising real objects of it instead of parsing any description.
 * Learn saves a default object, saves a second one filled with sample items and keys, then lets a
 * third load that second document through a recording element. What was saved and what was asked
 * for are merged by name into elements, each classed as track, records or settings. A last pass
 * loads incomplete keys to see how a track treats a missing value or time. The probe time and
 * values must stay distinct, because the time attribute is recognised by its saved text alone.
 */
#include "host/check/type_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "host/check/dom_read_log.h"
#include "host/check/key_descriptions.h"
#include "host/check/probe_host.h"
#include "host/check/recording_element.h"
#include "host/scene/pugi_dom.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

// A key time and values no default holds, so that each saved attribute
// tells which field it carries.
constexpr float kProbeTime = 0.375f;
// Key floats count up from here, so a three-float key holds 1.5, 2.5 and 3.5: none equals the
// probe time, and each has a fraction.
constexpr float kProbeFirstValue = 1.5f;
// Size of the stack buffers handed to the module for one key. Tracks that declare more floats than
// this are not probed, which keeps the copies in bounds.
constexpr int32_t kMaxKeyFloats = 16;

// One object of the type, destroyed at the end of its scope.
class ProbeObject {
 public:
  // The factory returns an untyped pointer, so the announced family alone decides the cast. With
  // no factory, or a null result, both pointers stay null and the object tests false.
  ProbeObject(const AnnouncedType& type, ProbeHost& host) : family_(type.family) {
    if (type.factory == nullptr) return;
    void* made = type.factory(static_cast<HostServices*>(&host), type.name.c_str(), &host);
    if (family_ == AnnouncedType::Family::kShape) {
      shape_ = static_cast<EmitterShape*>(made);
    } else {
      effect_ = static_cast<EffectObject*>(made);
    }
  }
  ~ProbeObject() {
    if (shape_ != nullptr) shape_->Destroy();
    if (effect_ != nullptr) effect_->Destroy();
  }
  // A copy would hold the same pointer and call Destroy on it a second time.
  ProbeObject(const ProbeObject&) = delete;
  ProbeObject& operator=(const ProbeObject&) = delete;

  explicit operator bool() const { return shape_ != nullptr || effect_ != nullptr; }
  EmitterShape* Shape() const { return shape_; }
  EffectObject* Effect() const { return effect_; }
  // Call this, CreateEditor and Load only on an object that tests true: when there is no shape,
  // the effect pointer is used without a check.
  EditableObject* Editable() const { return shape_ ? shape_->GetEditable() : effect_->GetEditable(); }
  EditorCompanion* CreateEditor(void* context) const {
    return shape_ ? shape_->CreateEditor(context) : effect_->CreateEditor(context);
  }
  void Save(pugi::xml_node node) const {
    DomElement* element = WrapElement(node);
    if (element == nullptr) return;
    if (shape_ != nullptr) {
      shape_->Save(element);
    } else {
      effect_->Save(element);
    }
    element->Release();
  }
  void Load(DomElement* element) const {
    if (shape_ != nullptr) {
      shape_->Load(element);
    } else {
      effect_->Load(element);
    }
  }

 private:
  AnnouncedType::Family family_;
  EmitterShape* shape_ = nullptr;
  EffectObject* effect_ = nullptr;
};

// Without a precision, to_chars writes the shortest text that reads back as the same float,
// whatever the locale, so 0.375 becomes "0.375". Learn relies on this when it compares attribute
// text with the probe time.
std::string FloatText(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Field kinds without a case here, track fields among them, fall through to text.
ValueKind KindOfField(int32_t kind) {
  switch (static_cast<FieldKind>(kind)) {
    case FieldKind::kFloatField:
      return ValueKind::kNumber;
    case FieldKind::kIntegerField:
      return ValueKind::kWholeNumber;
    case FieldKind::kCountField:
      return ValueKind::kCount;
    case FieldKind::kFlagField:
      return ValueKind::kFlag;
    case FieldKind::kByteField:
      return ValueKind::kByte;
    default:
      return ValueKind::kText;
  }
}

// The kind the saved values of an attribute show (over every element of
// the name): the probe gives every value the host sets a fraction, so
// values that are all whole were written as whole numbers.
ValueKind KindOfSaved(pugi::xml_node parent, const std::string& element, const std::string& attribute) {
  // Saved values "0.25" and "1" give a number, because one fraction is enough; "16" alone gives a
  // whole number. A single value that does not parse makes the whole attribute text.
  bool any = false, fraction = false;
  for (pugi::xml_node n = parent.child(element.c_str()); n; n = n.next_sibling(element.c_str())) {
    const pugi::xml_attribute a = n.attribute(attribute.c_str());
    // Missing and empty values are no evidence either way, so they are passed over; if nothing
    // else is found the kind is text.
    if (!a || *a.value() == '\0') continue;
    double v = 0.0;
    if (!ValueReader::ReadNumber(a.value(), &v)) return ValueKind::kText;
    any = true;
    fraction = fraction || std::trunc(v) != v;
  }
  if (!any) return ValueKind::kText;
  return fraction ? ValueKind::kNumber : ValueKind::kWholeNumber;
}

const CompanionField* FindField(const std::vector<CompanionField>& fields, const std::string& key) {
  for (const CompanionField& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// Element names of a saved object, in document order, each once.
std::vector<std::string> ChildNames(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (std::find(names.begin(), names.end(), c.name()) == names.end()) names.emplace_back(c.name());
  }
  return names;
}

std::size_t CountChildren(pugi::xml_node node, const char* name) {
  std::size_t n = 0;
  for (pugi::xml_node c = node.child(name); c; c = c.next_sibling(name)) ++n;
  return n;
}

// Attributes of the saved elements of the name first, in their order, then
// those Load reads that Save did not write.
std::vector<AttributeLayout> MergeAttributes(pugi::xml_node parent, const std::string& element,
                                             const DomReadLog::Element* read) {
  // Works on all elements of the name, so an attribute that only the second of two elements
  // carries is still listed, once.
  std::vector<AttributeLayout> attributes;
  auto find = [&](const std::string& name) {
    return std::find_if(attributes.begin(), attributes.end(), [&](const AttributeLayout& l) { return l.name == name; });
  };
  for (pugi::xml_node n = parent.child(element.c_str()); n; n = n.next_sibling(element.c_str())) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      if (find(a.name()) != attributes.end()) continue;
      AttributeLayout layout;
      layout.name = a.name();
      layout.saved = true;
      attributes.push_back(layout);
    }
  }
  if (read != nullptr) {
    for (const std::string& name : read->attributes) {
      auto it = find(name);
      if (it == attributes.end()) {
        AttributeLayout layout;
        layout.name = name;
        attributes.push_back(layout);
        // push_back may move the vector's storage, which invalidates the iterator from the search,
        // so it is taken afresh before the read mark is set.
        it = std::prev(attributes.end());
      }
      it->read = true;
    }
  }
  return attributes;
}

// Learns how the track's keys read when a value or the time is missing.
void ProbeMissingKeyValues(const AnnouncedType& type, ElementLayout* track) {
  // Points into the track's own children, so the defaults set below land in the layout itself. If
  // there are several key elements, the last one is used.
  ElementLayout* key = nullptr;
  for (ElementLayout& c : track->children) {
    if (c.role == ElementLayout::Role::kKey) key = &c;
  }
  if (key == nullptr || track->timeAttribute.empty() || track->keyFloats <= 0 || track->keyFloats > kMaxKeyFloats) {
    return;
  }
  ProbeHost host;
  // Two rounds with opposite gaps: first a key with only its time, to see what missing values read
  // as, then a key with every attribute but the time, to see whether it survives.
  for (const bool withTime : {true, false}) {
    // A new object each round, so that the key loaded in the first cannot be counted in the
    // second.
    ProbeObject object(type, host);
    if (!object) return;
    XmlDocument document;
    pugi::xml_node node = document.Document().append_child("object");
    pugi::xml_node k = node.append_child(track->name.c_str()).append_child(key->name.c_str());
    if (withTime) {
      k.append_attribute(track->timeAttribute.c_str()).set_value(FloatText(kProbeTime).c_str());
    } else {
      for (const AttributeLayout& a : key->attributes) {
        if (a.name != track->timeAttribute) k.append_attribute(a.name.c_str()).set_value("1");
      }
    }
    DomElement* element = WrapElement(node);
    object.Load(element);
    element->Release();
    EditableObject* editable = object.Editable();
    if (editable == nullptr) return;
    const int32_t keys = editable->GetKeyCount(track->name.c_str());
    if (!withTime) {
      // No key after loading means that Load dropped the one without a time.
      track->timeRequired = keys == 0;
      continue;
    }
    float time = 0.0f;
    float values[kMaxKeyFloats] = {};
    // Leaves the function, not just the round: if the key holding only a time cannot be read back,
    // the second round is skipped too and timeRequired keeps its false.
    if (keys != 1 || editable->GetKeyByIndex(track->name.c_str(), 0, &time, values) == 0) return;
    // Key attributes after the time are the value's floats in order.
    int32_t index = 0;
    // For attributes t, x, y with t as the time and two floats per key, x takes values[0] and y
    // takes values[1]. Attributes beyond the float count get no default.
    for (AttributeLayout& a : key->attributes) {
      if (a.name == track->timeAttribute) continue;
      if (index < track->keyFloats) {
        a.defaultText = FloatText(values[index++]);
        a.hasDefault = true;
      }
    }
  }
}

}  // namespace

const AttributeLayout* ElementLayout::FindAttribute(const std::string& attribute) const {
  for (const AttributeLayout& a : attributes) {
    if (a.name == attribute) return &a;
  }
  return nullptr;
}

const ElementLayout* ElementLayout::FindChild(const std::string& child) const {
  for (const ElementLayout& c : children) {
    if (c.name == child) return &c;
  }
  return nullptr;
}

// The pointer leads into the elements vector, so it holds only while that vector is neither
// changed nor destroyed.
const ElementLayout* TypeLayout::FindElement(const std::string& name) const {
  for (const ElementLayout& e : elements) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

TypeLayout TypeLayout::Learn(const AnnouncedType& type) {
  TypeLayout layout;
  layout.type = type.name;
  layout.family = type.family;
  ProbeHost host;
  XmlDocument defaults, probe;
  pugi::xml_node defaultNode = defaults.Document().append_child("object");
  pugi::xml_node probeNode = probe.Document().append_child("object");
  // Declared outside the block below, since the log is read after the probe objects are gone; the
  // host likewise outlives them.
  DomReadLog log;
  {
    ProbeObject fresh(type, host), enriched(type, host), reader(type, host);
    // The layout returned here carries the type's name and family, with built still false and no
    // fields or elements.
    if (!fresh || !enriched || !reader) return layout;
    layout.built = true;
    if (EditorCompanion* editor = fresh.CreateEditor(&host)) {
      KeyDescriptions::Learn(type.name, *editor);
      // The fields are copied, keys into strings of their own, so they remain usable once the
      // editor is destroyed. They must be complete before the tracks are filled, which works from
      // this list.
      for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
        const FieldDescription* f = editor->GetField(i);
        if (f != nullptr && f->key != nullptr) {
          layout.fields.push_back({f->key, static_cast<int32_t>(f->kind), f->defaultValue});
        }
      }
      editor->Destroy();
    }
    fresh.Save(defaultNode);

    // Every kind of repeated item the type takes, then a key in every track.
    if (EffectObject* effect = enriched.Effect()) {
      // Named locals keep the wide text alive while AddImage reads the pointers.
      const WideString image = Utf8ToWide("probe.png"), second = Utf8ToWide("probe-second.png");
      effect->AddImage(image.c_str(), second.c_str());
      effect->AddResourceImage("dot", 16);
    } else {
      // Fractions on purpose: saved coordinates of 0.25 and 0.75 show KindOfSaved that the
      // attribute is not limited to whole numbers. The buffer is full size, with zeros after the
      // point.
      float point[kMaxKeyFloats] = {0.25f, 0.75f, 0.0f};
      enriched.Shape()->DoCommand(kAddPoint, point);
    }
    if (EditableObject* editable = enriched.Editable()) {
      for (const CompanionField& f : layout.fields) {
        if (static_cast<FieldKind>(f.kind) != FieldKind::kTrackField) continue;
        // For a track field the default value is not a value but the number of floats in one key.
        // A count of 3 inserts one key with 1.5, 2.5 and 3.5 at time 0.375.
        const auto count = static_cast<int32_t>(f.defaultValue);
        if (count <= 0 || count > kMaxKeyFloats) continue;
        float values[kMaxKeyFloats] = {};
        for (int32_t i = 0; i < count; ++i) values[i] = kProbeFirstValue + static_cast<float>(i);
        editable->InsertKey(f.key.c_str(), kProbeTime, values);
      }
    }
    enriched.Save(probeNode);

    DomElement* wrapped = WrapElement(probeNode);
    auto* recording = new RecordingElement(wrapped, &log, {});
    // The reader loads the enriched object's document, not the default one, so that Load meets
    // repeated items and keys and goes on to ask for what lies inside them.
    reader.Load(recording);
    recording->Release();
  }

  // Saved elements come first in document order, then those Load asked for but Save did not write.
  // The second group has no saved node, so its attributes come from the log alone.
  std::vector<std::string> names = ChildNames(probeNode);
  for (const DomReadLog::Element& e : log.Root().children) {
    if (std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(e.name);
  }
  const std::string probeTime = FloatText(kProbeTime);
  for (const std::string& name : names) {
    ElementLayout element;
    element.name = name;
    const DomReadLog::Element* read = log.Root().FindChild(name);
    element.read = read != nullptr;
    const pugi::xml_node saved = probeNode.child(name.c_str());
    element.attributes = MergeAttributes(probeNode, name, read);
    const CompanionField* field = FindField(layout.fields, name);
    // A track is known by its companion field having the element's name, so this is tested before
    // repetition.
    if (field != nullptr && static_cast<FieldKind>(field->kind) == FieldKind::kTrackField) {
      element.role = ElementLayout::Role::kTrack;
      element.keyFloats = static_cast<int32_t>(field->defaultValue);
      // The key elements: what the saved track holds and Load reads below it.
      std::vector<std::string> keyNames = ChildNames(saved);
      if (read != nullptr) {
        for (const DomReadLog::Element& k : read->children) {
          if (std::find(keyNames.begin(), keyNames.end(), k.name) == keyNames.end()) keyNames.push_back(k.name);
        }
      }
      for (const std::string& keyName : keyNames) {
        ElementLayout key;
        key.name = keyName;
        key.role = ElementLayout::Role::kKey;
        const DomReadLog::Element* keyRead = read != nullptr ? read->FindChild(keyName) : nullptr;
        key.read = keyRead != nullptr;
        const pugi::xml_node savedKey = saved.child(keyName.c_str());
        key.attributes = MergeAttributes(saved, keyName, keyRead);
        for (AttributeLayout& a : key.attributes) {
          a.kind = ValueKind::kNumber;
          // An exact text match: the attribute saved as "0.375" is the time. If none matches,
          // timeAttribute stays empty and ProbeMissingKeyValues leaves the track alone.
          if (savedKey.attribute(a.name.c_str()).value() == probeTime) element.timeAttribute = a.name;
        }
        element.children.push_back(key);
      }
    } else if ((read != nullptr && read->repeated) || CountChildren(probeNode, name.c_str()) > 1) {
      // Either sign is enough: Load asked for the element repeatedly, or the enriched object saved
      // more than one. Records get a kind from their saved values but no default text.
      element.role = ElementLayout::Role::kRecords;
      for (AttributeLayout& a : element.attributes) a.kind = KindOfSaved(probeNode, name, a.name);
    } else {
      element.role = ElementLayout::Role::kSettings;
      // This is an empty node when the default object does not write the element; pugixml then
      // returns empty attributes, and hasDefault stays false.
      const pugi::xml_node def = defaultNode.child(name.c_str());
      for (AttributeLayout& a : element.attributes) {
        const CompanionField* f = FindField(layout.fields, a.name);
        // Without a companion field the saved default is all there is, and a
        // whole default says nothing about the values allowed.
        if (f != nullptr) {
          a.kind = KindOfField(f->kind);
        } else {
          // A saved "2" is therefore classed as a number, so that 2.5 is not ruled out.
          a.kind = KindOfSaved(probeNode, name, a.name) == ValueKind::kText ? ValueKind::kText : ValueKind::kNumber;
        }
        if (const pugi::xml_attribute d = def.attribute(a.name.c_str())) {
          a.defaultText = d.value();
          a.hasDefault = true;
        }
      }
    }
    layout.elements.push_back(element);
  }
  // Runs once the elements are complete, because it needs the key children and the time attribute
  // found above. The loop variable is a reference so that the results are stored in the layout.
  for (ElementLayout& e : layout.elements) {
    if (e.role == ElementLayout::Role::kTrack) ProbeMissingKeyValues(type, &e);
  }
  return layout;
}

}  // namespace motes::host
