/*
 * Gathers what each type says about its own keys and answers lookups by type and key. LearnModule
 * makes a short-lived object of each announced type and passes its editor companion to Learn,
 * which copies the facts into rows held by one store for the whole process. Learning and lookups
 * share the store's mutex, but rows no longer change once they are in the store, so a pointer to
 * one can be read after the lock is released. The remaining helpers turn keys and ranges into
 * words for people.
 */
#include "host/check/key_descriptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "host/check/probe_host.h"
#include "host/scene/scene_attributes.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"

namespace motes::host {
namespace {

// The rows of one type, with the texts they point into.
struct TypeRows {
  // Every fact in words, to tell a type learned again with the same facts.
  std::string signature;
  // A deque leaves its strings in place when one is added at the end. The rows point into these
  // characters, and a growing vector would move short strings together with their text.
  std::deque<std::string> texts;
  std::vector<KeyDescription> attributes;
  std::vector<TrackDescription> tracks;
  std::vector<ElementDescription> elements;

  // Null is kept as an empty text. The zero byte after each text keeps neighbours apart in the
  // signature: "ab" then "c" differs from "a" then "bc".
  const char* Keep(const char* text) {
    const char* kept = texts.emplace_back(text != nullptr ? text : "").c_str();
    signature.append(kept).push_back('\0');
    return kept;
  }
  void Sign(double v) { signature.append(std::to_string(v)).push_back('\0'); }
  // Null for "": the rows' way of saying "none".
  const char* KeepOrNull(const char* text) { return text == nullptr || *text == '\0' ? nullptr : Keep(text); }
};

// Every type learned, by name. Rows are never freed: a type learned again
// (another module of the same type names) gets new rows, and pointers into
// the old ones stay valid for whoever holds them. The serve page looks rows
// up on its threads while a catalog may be learning.
struct Store {
  std::mutex mutex;
  // The std::less<> comparison lets find take a string_view without building a string first.
  std::map<std::string, const TypeRows*, std::less<>> byType;
  std::vector<std::unique_ptr<TypeRows>> all;
};

// Made on first use; the language makes sure that happens once even when several threads arrive
// together.
Store& TheStore() {
  static Store store;
  return store;
}

const TypeRows* RowsOf(std::string_view type) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  const auto it = store.byType.find(type);
  return it != store.byType.end() ? it->second : nullptr;
}

template <class Row>
const Row* Find(const std::vector<Row>& rows, std::string_view key) {
  for (const Row& r : rows) {
    if (key == r.key) return &r;
  }
  return nullptr;
}

// One kind of row of every type learned.
template <class Row>
std::vector<Row> AllRows(std::vector<Row> TypeRows::*kind) {
  std::vector<Row> all;
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  // Rows come ordered by type name, then as learned, and only from the set now in use for each
  // type. The copies point at the same texts, which stay in the store.
  for (const auto& [type, rows] : store.byType) all.insert(all.end(), (rows->*kind).begin(), (rows->*kind).end());
  return all;
}

}  // namespace

// Builds the whole set before taking the lock, so a reader on another thread finds the former rows
// or the finished new ones, not a half-filled set.
void KeyDescriptions::Learn(std::string_view type, const EditorCompanion& companion) {
  auto rows = std::make_unique<TypeRows>();
  const char* name = rows->Keep(std::string(type).c_str());
  for (int32_t i = 0; const KeyFacts* f = companion.GetKeyFacts(i); ++i) {
    // An entry without a key is passed over but does not end the walk; only a null entry does.
    if (f->key == nullptr) continue;
    // Written as text, a missing bound (NaN) matches itself when signatures are compared, which it
    // would not do as a number.
    for (const double v : {f->low, f->high, f->sliderLow, f->sliderHigh}) rows->Sign(v);
    for (const int32_t v : {static_cast<int32_t>(f->role), static_cast<int32_t>(f->kind), static_cast<int32_t>(f->time),
                            f->forHost, f->exampleCount}) {
      rows->Sign(v);
    }
    for (const float v : f->example) rows->Sign(v);
    switch (f->role) {
      case KeyRole::kAttribute: {
        // Braces evaluate their parts from left to right, so the Keep calls sign the texts in a
        // fixed order and the same facts give the same signature.
        KeyDescription row{rows->Keep(f->key),       name,
                           rows->Keep(f->element),   rows->Keep(f->unit),
                           rows->Keep(f->meaning),   f->low,
                           rows->Keep(f->belowLow),  f->high,
                           rows->Keep(f->aboveHigh), rows->KeepOrNull(f->replacedBy)};
        row.forHost = f->forHost != 0;
        row.sliderLow = f->sliderLow;
        row.sliderHigh = f->sliderHigh;
        row.kind = f->kind;
        rows->attributes.push_back(row);
        break;
      }
      case KeyRole::kTrack: {
        TrackDescription row{rows->Keep(f->key),
                             name,
                             f->time == TrackTime::kOverLife,
                             rows->Keep(f->value),
                             rows->Keep(f->meaning),
                             std::min(std::max(f->exampleCount, 0), 6),
                             {}};
        // The count was brought into 0 to 6 above: -1 copies nothing and 9 copies six numbers.
        for (int k = 0; k < row.exampleCount; ++k) row.example[k] = f->example[k];
        // Filled in for this kind of track only; TrackWords takes a null here, with overLife
        // false, to mean a track over time.
        if (f->time == TrackTime::kAlong) row.along = rows->Keep(f->along);
        rows->tracks.push_back(row);
        break;
      }
      case KeyRole::kElement:
        rows->elements.push_back({rows->Keep(f->key), name, rows->Keep(f->meaning), rows->KeepOrNull(f->label)});
        break;
    }
  }
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  // The same facts again (every catalog learns the module) keep the rows.
  if (const auto it = store.byType.find(type); it != store.byType.end() && it->second->signature == rows->signature)
    return;
  store.byType.insert_or_assign(std::string(type), rows.get());
  // Moving the unique_ptr leaves the rows themselves where they are, so the pointer just put into
  // byType stays good.
  store.all.push_back(std::move(rows));
}

// A type with no factory, no object or no editor is skipped and keeps the rows it may already
// have.
void KeyDescriptions::LearnModule(const ModuleLoader& module) {
  for (const AnnouncedType& type : module.Types()) {
    if (type.factory == nullptr) continue;
    // Each type gets a fresh host, declared before the object so that it outlives it.
    ProbeHost host;
    void* made = type.factory(static_cast<HostServices*>(&host), type.name.c_str(), &host);
    if (made == nullptr) continue;
    // The factory's void pointer carries no type, so the announced family decides which class it
    // is cast to.
    if (type.family == AnnouncedType::Family::kShape) {
      auto* shape = static_cast<EmitterShape*>(made);
      if (EditorCompanion* editor = shape->CreateEditor(&host)) {
        Learn(type.name, *editor);
        // Learn has copied the texts by now, so no row depends on the editor, which goes before
        // the object that made it.
        editor->Destroy();
      }
      shape->Destroy();
    } else {
      auto* effect = static_cast<EffectObject*>(made);
      if (EditorCompanion* editor = effect->CreateEditor(&host)) {
        Learn(type.name, *editor);
        editor->Destroy();
      }
      effect->Destroy();
    }
  }
}

// NaN marks a bound that is not set: 1 with no upper bound reads "1 or more", 256 with no lower
// bound "at most 256", and no bounds at all give an empty text.
std::string KeyDescriptions::RangeText(const KeyDescription& row) {
  auto number = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  const bool low = !std::isnan(row.low), high = !std::isnan(row.high);
  // kAboveZero is a marker and not a bound to print, so it is tested before the cases that write
  // row.low as a number.
  if (low && row.low == kAboveZero) return high ? "above 0, at most " + number(row.high) : "above 0";
  if (low && high) return number(row.low) + " to " + number(row.high);
  if (low) return number(row.low) + " or more";
  if (high) return "at most " + number(row.high);
  return "";
}

// For example "colorOverLife" becomes "Colour over life" and "positionX" becomes "Position X".
std::string KeyDescriptions::Words(std::string_view key) {
  // Split before every capital; a run of capitals or digits stays one word
  // ("positionX", "ghostRGB"); the scene format's "color" reads "colour"
  // as the descriptions do.
  std::vector<std::string> words;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const bool startsWord = i == 0 || (upper && !(key[i - 1] >= 'A' && key[i - 1] <= 'Z'));
    if (startsWord) words.emplace_back();
    words.back() += c;
  }
  std::string text;
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string word = words[w];
    const bool acronym = word.size() > 1 && word[1] >= 'A' && word[1] <= 'Z';
    const bool single = word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z';
    if (!acronym && !single) {
      for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Comes after the lowering, so that "Color" inside a key matches too, and before the first
    // letter is raised, which would hide a leading "color".
    if (word == "color") word = "colour";
    if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += (w == 0 ? "" : " ") + word;
  }
  return text;
}

// A track over time drops its suffix: "sizeVariationTrack" reads "Size variation over time". With
// no row for the type and key, the whole key is put into words instead.
std::string KeyDescriptions::TrackWords(std::string_view type, std::string_view key) {
  const TrackDescription* row = Track(type, key);
  constexpr std::string_view kSuffix = "Track";
  const bool overTime = row != nullptr && !row->overLife && row->along == nullptr;
  // The key has to be longer than the suffix, so "Track" alone is not cut down to nothing.
  if (overTime && key.size() > kSuffix.size() && key.substr(key.size() - kSuffix.size()) == kSuffix) {
    return Words(key.substr(0, key.size() - kSuffix.size())) + " over time";
  }
  return Words(key);
}

// An empty list serves every type. Otherwise names are split at single spaces and compared whole,
// so "Trail" does not match "TrailEffect".
bool KeyDescriptions::ServesType(const char* types, std::string_view type) {
  const std::string_view list(types);
  if (list.empty()) return true;
  std::size_t start = 0;
  while (start <= list.size()) {
    // After the last name find returns npos, which becomes the list's length; start then passes
    // the end and the loop stops.
    const std::size_t end = std::min(list.find(' ', start), list.size());
    if (list.substr(start, end - start) == type) return true;
    start = end + 1;
  }
  return false;
}

const KeyDescription* KeyDescriptions::Attribute(std::string_view type, std::string_view element,
                                                 std::string_view key) {
  const TypeRows* rows = RowsOf(type);
  if (rows == nullptr) return nullptr;
  const bool anyElement = element.empty();
  for (const KeyDescription& r : rows->attributes) {
    if (key != r.key) continue;
    const std::string_view scope(r.element);
    // With no element given, rows under kKey are left out, so those need the element named. The
    // first match in learned order wins.
    if (anyElement ? scope != kKey : scope == element) return &r;
  }
  return nullptr;
}

const TrackDescription* KeyDescriptions::Track(std::string_view type, std::string_view key) {
  const TypeRows* rows = RowsOf(type);
  return rows != nullptr ? Find(rows->tracks, key) : nullptr;
}

const ElementDescription* KeyDescriptions::Element(std::string_view type, std::string_view key) {
  const TypeRows* rows = RowsOf(type);
  return rows != nullptr ? Find(rows->elements, key) : nullptr;
}

std::vector<KeyDescription> KeyDescriptions::AttributeRows() { return AllRows(&TypeRows::attributes); }
std::vector<TrackDescription> KeyDescriptions::TrackRows() { return AllRows(&TypeRows::tracks); }
std::vector<ElementDescription> KeyDescriptions::ElementRows() { return AllRows(&TypeRows::elements); }

std::vector<HostAttribute> KeyDescriptions::SceneAttributes() {
  std::vector<HostAttribute> all;
  for (const SceneAttribute& a : host::SceneAttributes::Scene()) {
    all.push_back({a.name, host::SceneAttributes::KindText(a), host::SceneAttributes::DefaultText(a), a.meaning});
  }
  return all;
}

std::vector<HostAttribute> KeyDescriptions::ObjectAttributes() {
  std::vector<HostAttribute> all;
  // Only the name and meaning come from the table; each row is listed as text with an empty
  // default.
  for (const ObjectAttribute& a : host::SceneAttributes::Object()) all.push_back({a.name, "text", "", a.meaning});
  return all;
}

}  // namespace motes::host
