// What an effect's editor companion lists is what the effect answers: every
// field but the tracks reads back through GetProperty in its kind (a text
// field into a 260-character buffer), for every effect type.
#include "effects/effect_editor_fields.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "module/type_registry.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/effect_object.h"
#include "motes/entry_points.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes::testing {
namespace {

// Walks the registered effect types, builds each one that has a constructor, and reads the fields
// its editor companion lists back through the effect's editable object. The second test follows
// one text field, the sequence path, from its start value to the path after a load command. The
// tests own the effects and editors they create and end each with Destroy, the editor before its
// effect.
TEST(EffectEditorFieldsTest, EveryFieldTheEditorListsAnswersItsGetter) {
  RecordingHost host;
  for (const RegisteredType& type : EffectTypes()) {
    if (type.construct == nullptr) continue;
    SCOPED_TRACE(type.name);
    auto* effect = static_cast<EffectObject*>(CreateEffect(&host, type.name, TestOwner()));
    ASSERT_NE(effect, nullptr);
    EditorCompanion* editor = effect->CreateEditor(nullptr);
    ASSERT_NE(editor, nullptr);
    for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
      const FieldDescription* field = editor->GetField(i);
      if (field->kind == FieldKind::kTrackField) continue;
      SCOPED_TRACE(field->key);
      alignas(8) char text[kPathBufferSize + 8];
      // The filler is not zero, so strlen finds an end inside the buffer because GetProperty wrote
      // one. The eight bytes past kPathBufferSize act as a guard: the first of them must still be
      // 0x55 afterwards.
      std::memset(text, 0x55, sizeof text);
      EXPECT_TRUE(effect->GetEditable()->GetProperty(field->key, reinterpret_cast<float*>(text)));
      if (field->kind == FieldKind::kTextField) {
        // Cut to the buffer and terminated; nothing written past it.
        EXPECT_LT(std::strlen(text), static_cast<std::size_t>(kPathBufferSize));
        EXPECT_EQ(text[kPathBufferSize], 0x55);
        // Text fields are read only.
        EXPECT_FALSE(effect->GetEditable()->SetProperty(field->key, reinterpret_cast<float*>(text)));
      }
    }
    editor->Destroy();
    effect->Destroy();
  }
}

TEST(EffectEditorFieldsTest, TheSequencePathReadsAsItIsSaved) {
  RecordingHost host;
  auto* effect = static_cast<EffectObject*>(CreateEffect(&host, kSpriteParticleEffectName, TestOwner()));
  ASSERT_NE(effect, nullptr);
  char text[kPathBufferSize] = {};
  ASSERT_TRUE(effect->GetProperty(kSequencePath, reinterpret_cast<float*>(text)));
  EXPECT_STREQ(text, "none");
  const auto folder = std::filesystem::temp_directory_path() /
                      ("motes_fields_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  // The files on disk hold just an x; the pixels come from the host, which knows a 2 by 2 image
  // under each of the same names.
  for (const char* name : {"spark_01.png", "spark_02.png"}) {
    std::ofstream(folder / name) << "x";
    host.AddImage(name, 2, 2, 0xffffffffu);
  }
  host.mediaFolder = Utf8ToWide(folder.string() + "/");
  ASSERT_EQ(effect->DoCommand(kLoadSequence, const_cast<char*>("spark_01.png")), 1);
  ASSERT_TRUE(effect->GetProperty(kSequencePath, reinterpret_cast<float*>(text)));
  // Looks for the file name anywhere in the result, so a folder in front of it also passes.
  EXPECT_NE(std::strstr(text, "spark_01.png"), nullptr) << text;
  effect->Destroy();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace motes::testing
