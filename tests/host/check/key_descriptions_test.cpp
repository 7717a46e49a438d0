// The host's descriptions and the module agree: every key a built type reads
// has a row (so the scene format document leaves nothing unexplained), and
// every row names a key some built type reads (so nothing stale is
// documented). A new type of the module fails here until it has its rows.
#include "host/check/key_descriptions.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include "host/check/type_catalog.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using Role = ElementLayout::Role;

TEST(KeyDescriptionsTest, EveryKeyTheModuleReadsHasARowAndEveryRowIsRead) {
  ModuleLoader module;
  ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  TypeCatalog catalog(module);
  // (type, scope, key) of everything read; scope "key" for track keys.
  std::set<std::tuple<std::string, std::string, std::string>> read;
  std::set<std::string> builtTypes;
  for (const TypeLayout* t : catalog.All()) {
    if (!t->built) continue;
    builtTypes.insert(t->type);
    for (const ElementLayout& e : t->elements) {
      if (!e.read) continue;
      if (e.role == Role::kTrack) {
        EXPECT_NE(KeyDescriptions::Track(t->type, e.name), nullptr) << t->type << " track " << e.name;
        read.insert({t->type, "track", e.name});
        for (const ElementLayout& k : e.children) {
          for (const AttributeLayout& a : k.attributes) {
            EXPECT_NE(KeyDescriptions::Attribute(t->type, "key", a.name), nullptr) << t->type << " key " << a.name;
            read.insert({t->type, "key", a.name});
          }
        }
        continue;
      }
      EXPECT_NE(KeyDescriptions::Element(t->type, e.name), nullptr) << t->type << " element " << e.name;
      read.insert({t->type, "element", e.name});
      for (const AttributeLayout& a : e.attributes) {
        if (!a.read) continue;
        const KeyDescription* row = KeyDescriptions::Attribute(t->type, e.name, a.name);
        EXPECT_TRUE(row != nullptr && *row->meaning != '\0') << t->type << " <" << e.name << "> " << a.name;
        read.insert({t->type, "attribute", a.name});
      }
    }
  }
  auto typesOf = [&](const char* list) {
    std::vector<std::string> types;
    std::istringstream words(list);
    for (std::string w; words >> w;) types.push_back(w);
    if (types.empty()) types.assign(builtTypes.begin(), builtTypes.end());
    return types;
  };
  // A row for named types: each of them that is built reads the key. A row
  // for every type: some type reads it.
  auto readByAny = [&](const char* list, const std::string& scope, const std::string& key) {
    const bool named = *list != '\0';
    int readers = 0, built = 0;
    for (const std::string& t : typesOf(list)) {
      if (builtTypes.count(t) == 0) continue;  // a type not built yet says nothing
      ++built;
      if (read.count({t, scope, key}) != 0) {
        ++readers;
      } else if (named) {
        ADD_FAILURE() << t << " does not read " << key;
      }
    }
    return readers > 0 || built == 0;
  };
  for (const KeyDescription& row : KeyDescriptions::AttributeRows()) {
    const std::string scope = std::string(row.element) == "key" ? "key" : "attribute";
    EXPECT_TRUE(readByAny(row.types, scope, row.key)) << "attribute row " << row.key << " (" << row.types << ")";
  }
  for (const TrackDescription& row : KeyDescriptions::TrackRows()) {
    EXPECT_TRUE(readByAny(row.types, "track", row.key)) << "track row " << row.key;
  }
  for (const ElementDescription& row : KeyDescriptions::ElementRows()) {
    EXPECT_TRUE(readByAny(row.types, "element", row.key)) << "element row " << row.key;
  }
}

// A row's texts name only keys of the types it is for: a description
// shared by two types must not speak of a key one of them has not.
TEST(KeyDescriptionsTest, NoRowSpeaksOfAKeyItsTypeHasNot) {
  ModuleLoader module;
  ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  TypeCatalog catalog(module);
  // Every type's attribute and track keys; the words to look for are the
  // keys of two words or more (edgeInteraction), which no sentence uses
  // as English.
  std::map<std::string, std::set<std::string>> keysOf;
  std::set<std::string> named;
  for (const TypeLayout* t : catalog.All()) {
    if (!t->built) continue;
    for (const ElementLayout& e : t->elements) {
      if (!e.read) continue;
      if (e.role == Role::kTrack) keysOf[t->type].insert(e.name);
      for (const AttributeLayout& a : e.attributes) {
        if (a.read) keysOf[t->type].insert(a.name);
      }
    }
    for (const std::string& k : keysOf[t->type]) {
      if (std::any_of(k.begin(), k.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) named.insert(k);
    }
  }
  auto check = [&](const char* types, const char* key, std::initializer_list<const char*> texts) {
    for (const auto& [type, keys] : keysOf) {
      if (!KeyDescriptions::ServesType(types, type)) continue;
      for (const char* text : texts) {
        if (text == nullptr) continue;
        const std::string t = text;
        for (const std::string& k : named) {
          for (std::size_t at = t.find(k); at != std::string::npos; at = t.find(k, at + 1)) {
            const bool whole =
                (at == 0 || !std::isalnum(static_cast<unsigned char>(t[at - 1]))) &&
                (at + k.size() == t.size() || !std::isalnum(static_cast<unsigned char>(t[at + k.size()])));
            if (whole && keys.count(k) == 0)
              ADD_FAILURE() << "the row of " << key << " for " << type << " speaks of " << k;
          }
        }
      }
    }
  };
  for (const KeyDescription& row : KeyDescriptions::AttributeRows()) {
    check(row.types, row.key, {row.meaning, row.belowLow, row.aboveHigh});
  }
  for (const TrackDescription& row : KeyDescriptions::TrackRows()) check(row.types, row.key, {row.value, row.meaning});
}

}  // namespace
}  // namespace motes::host
