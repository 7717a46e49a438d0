// A render on several workers, each with its own copy of the scene's
// objects: whatever the number of jobs, the same files with the same bytes
// as one worker writes, and a failure ends the render at the frame where
// one worker would have ended it.
#include "host/render/worker_pool.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "host/render/render_job.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::FilesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

// The writer leaves the position at the end of the stream, so nothing would be read without the
// rewind. The stream is closed here as well, so a caller must not touch it afterwards.
std::string ReadStream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, n);
  std::fclose(stream);
  return text;
}

// The status starts at -1, so a result that was never filled in cannot pass for a successful
// render, which is 0.
struct Rendered {
  int status = -1;
  std::string err;
  std::map<std::string, std::string> files;  // name -> bytes
};

// Runs a whole render job in this process, with temporary streams in place of stdout and stderr,
// then reads back whatever the folder holds. Files left there by an earlier render would be
// counted as this one's, so callers clear the folder or use a new one. Both ends of the range are
// rendered: 10 to 33 is 24 frames.
Rendered Render(const ModuleLoader& module, const std::string& scene, const std::string& folder, int32_t jobs,
                int32_t first, int32_t last) {
  RenderOptions options;
  options.scenePath = scene;
  options.outputFolder = folder;
  options.hasRange = true;
  options.first = first;
  options.last = last;
  options.jobs = jobs;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Rendered r;
  r.status = RenderJob(module, options, out, err).Run();
  // The text is dropped; the call is there to close the stream.
  ReadStream(out);
  r.err = ReadStream(err);
  for (const std::string& name : FilesIn(folder)) r.files[name] = ReadFile(folder + "/" + name);
  return r;
}

// Two effects, the second reading edges: a worker that skips ahead must
// draw the first one in the frames the second one's edge map reads.
constexpr const char kEdgeReader[] = R"(<?xml version="1.0"?>
<scene width="96" height="64" end="60" seed="3" background="#203040">
  <object type="PointShape" name="emitter">
    <shapeBase positionX="0.5" positionY="0.2" emissionAngle="180" spreadAngle="60" />
  </object>
  <object type="ParticleEffect" name="fall" shape="emitter">
    <effectElement gravity="20" size="60" />
  </object>
  <object type="SpriteParticleEffect" name="rest" shape="emitter">
    <effectElement edgeInteraction="1" size="40" />
  </object>
</scene>
)";

class WorkerPoolTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, so the tests can use the
  // module without checking it again.
  void SetUp() override {
    if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  }
  TempFolder dir;
  ModuleLoader module;
};

// Each case is rendered by one worker first, and that result is the reference for the runs with 3
// and 8 jobs. The error text is compared too, so warnings may not depend on the number of workers
// either.
TEST_F(WorkerPoolTest, EveryNumberOfJobsWritesTheSameBytes) {
  WriteFile(dir / "edges2.xml", kEdgeReader);
  struct Case {
    std::string scene;
    int32_t first, last;
  };
  // Every shape type and both effects (the examples), a sprite sequence, a
  // mask, a background picture with edge interaction, a preroll; ranges
  // from the scene's start and after a seek.
  std::vector<Case> cases = {{dir / "edges2.xml", 0, 30}, {dir / "edges2.xml", 17, 60}};
  for (const std::string& name : FilesIn(testing::ScenesDir())) {
    // The length is tested first because size() is unsigned: for a shorter name, size() - 4 would
    // wrap round and substr would throw.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    cases.push_back({testing::ScenesDir() + "/" + name, 10, 33});
  }
  cases.push_back({testing::ScenesDir() + "/fountain.xml", 0, 12});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + " " + std::to_string(c.first) + "-" + std::to_string(c.last));
    const Rendered one = Render(module, c.scene, dir / "one", 1, c.first, c.last);
    // A scene that uses a type the module announces but does not build yet is passed over, not
    // failed.
    if (one.status == 2 && one.err.find("announced but not built") != std::string::npos) continue;
    ASSERT_EQ(one.status, 0) << one.err;
    // For the range 10 to 33 this is 24 frames and 2 more files, 26 in all.
    ASSERT_EQ(one.files.size(), static_cast<std::size_t>(c.last - c.first + 1 + 2)) << "frames, sheet, preview";
    for (int32_t jobs : {3, 8}) {
      const std::string folder = dir / ("jobs" + std::to_string(jobs));
      const Rendered many = Render(module, c.scene, folder, jobs, c.first, c.last);
      ASSERT_EQ(many.status, 0) << many.err;
      EXPECT_EQ(many.err, one.err);
      // With equal counts, finding each of the single worker's names among the others also proves
      // that there are no extra files. The count is asserted first because at() throws on a
      // missing name.
      ASSERT_EQ(many.files.size(), one.files.size());
      for (const auto& [file, bytes] : one.files)
        EXPECT_TRUE(many.files.at(file) == bytes) << file << ", jobs " << jobs;
      // The next case uses the same folder name, and Render reads everything it finds there.
      fs::remove_all(folder);
    }
    fs::remove_all(dir / "one");
  }
}

// Drives the pool directly instead of through a render job, to read its counters. The pass with
// one job fills the reference frames and the pass with three compares against them, so the order
// of the two passes matters.
TEST_F(WorkerPoolTest, TheWorkersStartFromTheScoutsCheckpointsAndReplayNothing) {
  // A preroll and a range after the start: simulated once, by the scout;
  // each worker restores the checkpoint of every block it renders.
  const std::string path = testing::ScenesDir() + "/snow.xml";
  DecodedImageCache images;
  RenderHost host(images);
  Scene scene(module, host);
  Diagnostic problem;
  ASSERT_TRUE(scene.LoadFile(path, &problem)) << problem.Format();
  std::map<int32_t, std::string> one;
  for (int32_t jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    const std::string folder = dir / ("jobs" + std::to_string(jobs));
    fs::create_directories(folder);
    FrameOutput output;
    output.scenePath = path;
    // The folder is captured by reference. It is declared before the output and the pool in the
    // same loop body, so it outlives both.
    output.fileOf = [&folder](int32_t frame) { return folder + "/" + std::to_string(frame) + ".png"; };
    FrameWindow window(40, 49, 10);
    PoolPlan plan;
    plan.first = 40;
    plan.last = 49;
    // Ten frames in blocks of two make five blocks, 40-41 up to 48-49, which is more than the
    // three workers can take with one block each.
    plan.block = 2;
    WorkerPool pool(window, plan, path);
    auto lead = std::make_unique<RenderWorker>(scene, host, output);
    ASSERT_TRUE(lead->Prepare());
    // With one job the prepared worker renders the frames itself. With three it becomes the scout,
    // and three further workers are built from the module, not from this scene.
    if (jobs == 1) {
      pool.Add(std::move(lead), false);
    } else {
      pool.SetScout(std::move(lead));
      for (int32_t w = 0; w < jobs; ++w) pool.Add(std::make_unique<RenderWorker>(module, images, output), true);
    }
    pool.Start(scene);
    for (int32_t f = 40; f <= 49; ++f) {
      EncodedFrame made;
      // The wait is bounded at one minute per frame, so a pool that stalls is reported as a
      // failure.
      ASSERT_TRUE(window.TakeNext(&made, std::chrono::milliseconds(60000)));
      ASSERT_FALSE(made.failed) << made.problem;
    }
    // The window is stopped before the join, and the problems, files and counters are read only
    // after it, when the workers have ended.
    window.Stop();
    pool.Join();
    EXPECT_TRUE(pool.Problems().empty());
    for (int32_t f = 40; f <= 49; ++f) {
      const std::string bytes = ReadFile(output.fileOf(f));
      if (jobs == 1) {
        one[f] = bytes;
      } else {
        EXPECT_TRUE(bytes == one[f]) << "frame " << f;
      }
    }
    if (jobs == 1) {
      // Frames 0 to 39 come before the first one wanted, so a worker starting from the beginning
      // has 40 frames to replay.
      EXPECT_EQ(pool.WorkerReplays(), 40) << "the one worker seeks on its own";
    } else {
      EXPECT_EQ(pool.WorkerReplays(), 0) << "no worker replays a frame";
      // One restore per worker is the least that can be expected; a worker that takes several
      // blocks may restore more often.
      EXPECT_GE(pool.Restored(), 3) << "every worker began from a checkpoint handed over";
    }
  }
}

TEST_F(WorkerPoolTest, AFrameThatCannotBeWrittenEndsTheRenderThere) {
  WriteFile(dir / "plain.xml", "<scene width=\"24\" height=\"16\" end=\"39\" background=\"#102030\"/>");
  // A folder under the name of frame 7 makes writing that file fail, whatever the user's
  // permissions are.
  fs::create_directories(dir / "out/frame_00007.png");
  for (int32_t jobs : {1, 6}) {
    SCOPED_TRACE(jobs);
    const Rendered r = Render(module, dir / "plain.xml", dir / "out", jobs, 0, 39);
    EXPECT_EQ(r.status, RenderJob::kRenderFailure);
    EXPECT_NE(r.err.find(dir / "out/frame_00007.png: is a folder"), std::string::npos) << r.err;
    // Every frame before it, and whatever other workers had finished, each
    // whole; no temporary, and no sheet or preview of a render that did
    // not finish. One worker stops right there.
    for (int f = 0; f < 7; ++f) EXPECT_EQ(r.files.count("frame_0000" + std::to_string(f) + ".png"), 1u) << f;
    for (const auto& [file, bytes] : r.files) {
      // The listing includes the folder itself, which has no image to decode.
      if (file == "frame_00007.png") continue;
      EXPECT_EQ(file.rfind("frame_", 0), 0u) << file;
      Bitmap image;
      std::string why;
      EXPECT_TRUE(PngIo::Decode(bytes.data(), bytes.size(), &image, &why)) << file << ": " << why;
      EXPECT_EQ(image.GetWidth(), 24) << file;
    }
    if (jobs == 1) {
      EXPECT_EQ(r.files.size(), 8u) << "frames 0-6 and the folder at 7";
    }
    // The folder at 7 has to stay, or the next pass would have nothing to fail on. The frames go,
    // so that the files found after the run with six jobs are its own.
    for (const auto& [file, bytes] : r.files) {
      if (file != "frame_00007.png") fs::remove(fs::path(dir / "out") / file);
    }
  }
}

TEST_F(WorkerPoolTest, FramesCutAtTheirBudgetAreCountedOverAllWorkers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a frame cut at its budget blends 10^8 pixels: minutes without optimisation; "
                  "the plain build runs it";
#endif
  // More frame-wide sprites than a frame's budget pays, from frame 20 on;
  // two workers render one frame each.
  const std::string media = testing::ExamplesDir() + "/media";
  // Size 100 is a tenth of the frame's width, so 1500 is 48 pixels on this 32-pixel frame and a
  // centred sprite covers all of it. At the limit of 400000 particles, 768 pixels each come to
  // about 307 million, well past the 10^8 that a frame may blend.
  WriteFile(dir / "storm.xml",
            "<scene width=\"32\" height=\"24\" end=\"21\" media=\"" + media +
                "\">\n"
                "  <object type=\"PointShape\" name=\"p\"/>\n"
                "  <object type=\"SpriteParticleEffect\" name=\"storm\" shape=\"p\">\n"
                "    <effectBase lifetime=\"1000\" limit=\"400000\" particlesPerEmission=\"16384\"/>\n"
                "    <effectElement size=\"1500\" sizeVariation=\"0\" speed=\"0\" centered=\"1\"/>\n"
                "    <fileReference imagePath=\"flake.png\" secondImagePath=\"\"/>\n  </object>\n</scene>\n");
  const Rendered r = Render(module, dir / "storm.xml", dir / "out", 2, 20, 21);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each worker cuts one frame, so a count of 2 with the first at 20 shows that the counts were
  // added up before the warning was written. The second search starts just past the first match,
  // to prove that no worker wrote a line of its own.
  const std::string warning = "warning: effect 'storm': 2 frames (first 20)";
  const std::size_t at = r.err.find(warning);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("warning: effect", at + 1), std::string::npos) << "one line: " << r.err;
}

// Four workers each make their own copy of the leaking object, yet the message must speak of one
// image and appear once. It needs none of the fixture's types, so it stands outside the fixture
// and opens its own module.
TEST(WorkerPoolFaultyTest, ALostImageIsToldOnceHoweverManyWorkersLoseIt) {
  ModuleLoader faulty;
  ASSERT_TRUE(faulty.Open(testing::BuildDir() + "/libmotes_faulty_module.so")) << faulty.Error();
  TempFolder dir;
  WriteFile(dir / "leaky.xml",
            "<scene width=\"8\" height=\"8\" end=\"5\">\n  <object type=\"LeakyShape\" name=\"a\"/>\n</scene>\n");
  const Rendered r = Render(faulty, dir / "leaky.xml", dir / "out", 4, 0, 5);
  EXPECT_EQ(r.status, RenderJob::kRenderFailure);
  const std::size_t at = r.err.find("image balance: 1 images handed out");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("image balance", at + 1), std::string::npos) << "told once: " << r.err;
}

}  // namespace
}  // namespace motes::host
