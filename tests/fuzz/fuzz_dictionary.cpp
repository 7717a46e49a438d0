// Writes the names a fuzz target's input is made of as libFuzzer dictionary
// lines, learned from what the host reads: every type the module announces,
// every element, attribute and track its types read, the attributes of
// their keys, and for scenes the attributes of <scene> and <object>.
// scripts/fuzz.sh puts them after the target's own tokens
// (tests/fuzz/TARGET.dict), so a new key or type reaches the fuzzers
// without a list to keep.
//   fuzz_dictionary document|scene|api
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/check/type_catalog.h"
#include "host/scene/scene_attributes.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes;
using host::ElementLayout;

// A dictionary entry: the text in double quotes, with the quote and the
// backslash escaped (names have no other bytes that need it).
std::string Entry(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void AddElement(const ElementLayout& e, std::set<std::string>* names) {
  names->insert(e.name);
  for (const host::AttributeLayout& a : e.attributes) names->insert(a.name);
  for (const ElementLayout& child : e.children) AddElement(child, names);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string target = argc == 2 ? argv[1] : "";
  if (target != "document" && target != "scene" && target != "api") {
    std::fprintf(stderr, "usage: fuzz_dictionary document|scene|api\n");
    return 2;
  }
  host::TypeCatalog catalog(fuzz::OpenedModule("fuzz_dictionary"));
  std::set<std::string> names;
  for (const host::TypeLayout* t : catalog.All()) {
    names.insert(t->type);
    for (const ElementLayout& e : t->elements) AddElement(e, &names);
  }
  std::vector<std::string> lines;
  if (target == "api") {
    // The page's API carries names as JSON strings.
    for (const std::string& n : names) lines.push_back(Entry("\"" + n + "\""));
  } else {
    for (const std::string& n : names) lines.push_back(Entry(n));
  }
  if (target == "scene") {
    lines.push_back(Entry("<scene"));
    lines.push_back(Entry("</scene>"));
    lines.push_back(Entry("<object"));
    lines.push_back(Entry("</object>"));
    for (const host::SceneAttribute& a : host::SceneAttributes::Scene())
      lines.push_back(Entry(std::string(a.name) + "=\""));
    for (const host::ObjectAttribute& a : host::SceneAttributes::Object())
      lines.push_back(Entry(std::string(a.name) + "=\""));
  }
  std::printf("# Learned from the module and the scene's attributes by fuzz_dictionary.\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}
