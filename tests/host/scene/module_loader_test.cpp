/*
 * Opens the built module and checks the types it announces, their order, their families and the
 * lookup by name. It then feeds the loader paths that cannot work and expects a reason for each,
 * with no types or version left behind. The failures share one loader, so a failed open must also
 * leave it usable for the next.
 */
#include "host/scene/module_loader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace motes::host {
namespace {

constexpr const char* kModulePath = MOTES_BUILD_DIR "/libmotes.so";

TEST(ModuleLoaderTest, CollectsBothFamiliesInOrder) {
  ModuleLoader module;
  ASSERT_TRUE(module.Open(kModulePath)) << module.Error();
  EXPECT_EQ(module.Version(), 1000);
  const auto& types = module.Types();
  // Five shapes come first and six effects follow, so an index below 5 tells the family.
  ASSERT_EQ(types.size(), 11u);
  std::vector<std::string> shapes;
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].family, i < 5 ? AnnouncedType::Family::kShape : AnnouncedType::Family::kEffect);
    EXPECT_NE(types[i].factory, nullptr);
    if (i < 5) shapes.push_back(types[i].name);
  }
  EXPECT_EQ(shapes, (std::vector<std::string>{"PathShape", "PointShape", "RectShape", "MaskShape", "CircleShape"}));
  EXPECT_EQ(types[5].name, "SpriteParticleEffect");
  EXPECT_EQ(types[7].name, "ParticleEffect");
  ASSERT_NE(module.FindType("CircleShape"), nullptr);
  EXPECT_EQ(module.FindType("CircleShape")->family, AnnouncedType::Family::kShape);
  // The lookup respects case.
  EXPECT_EQ(module.FindType("circleshape"), nullptr);
  // Opening again replaces, not duplicates, the announcements.
  ASSERT_TRUE(module.Open(kModulePath)) << module.Error();
  EXPECT_EQ(module.Types().size(), 11u);
}

TEST(ModuleLoaderTest, ReportsWhatCannotBeOpened) {
  ModuleLoader module;
  EXPECT_FALSE(module.Open("/nonexistent/libmotes.so"));
  EXPECT_NE(module.Error().find("/nonexistent/libmotes.so: no such file or directory"), std::string::npos)
      << module.Error();
  // A FIFO in the module's place would make dlopen wait for a writer.
  const std::string fifo = std::filesystem::temp_directory_path() / ("motes_module_fifo_" + std::to_string(::getpid()));
  // The process id in the name keeps test runs at the same time from colliding.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(module.Open(fifo));
  EXPECT_NE(module.Error().find("is a FIFO (named pipe), not a regular file"), std::string::npos) << module.Error();
  ::unlink(fifo.c_str());
  EXPECT_TRUE(module.Types().empty());
  EXPECT_EQ(module.Version(), 0);
  // A library without the entry points.
  EXPECT_FALSE(module.Open("libm.so.6"));
  EXPECT_NE(module.Error().find("entry points"), std::string::npos) << module.Error();
  EXPECT_EQ(module.Version(), 0);
  EXPECT_FALSE(DefaultModulePath().empty());
}

}  // namespace
}  // namespace motes::host
