/*
 * Checks the host that scene objects ask for images, the frame buffer, random numbers and fixed
 * settings, and then the pictures that come out of whole scenes. The first half calls the host
 * directly and follows each image from load to release, with the counters that must balance in
 * between. The second half renders small scenes from text and measures the pixels, so it covers
 * the scene, the renderer and the module's types together with the host.
 */
#include "host/scene/render_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "host/io/png_io.h"
#include "host/render/renderer.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_support.h"
#include "tests/support/lit_box.h"

namespace motes::host {
namespace {

using testing::TempFolder;
using testing::TypeBuilt;

// Writes a black, fully clear image with one marked byte, the red of the top left pixel, by which
// a load can be recognised. A failed assertion in here leaves only this helper, so the calling
// test runs on.
void WriteImage(const std::string& path, int32_t width, int32_t height) {
  Bitmap image;
  ASSERT_TRUE(image.Create(width, height));
  image.PixelAddress(0, 0)[2] = 200;
  std::string why;
  ASSERT_TRUE(PngIo::Write(path, image, &why)) << why;
}

class RenderHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.SetMediaFolder(dir.Path().string()); }
  TempFolder dir;
  RenderHost host;
};

// The folder is set without a closing slash and comes back with one. Backslashes in relative names
// become slashes, and absolute names do not go through the media folder.
TEST_F(RenderHostTest, MediaFolderEndsInASeparatorAndResolvesRelativeNames) {
  EXPECT_EQ(WideToUtf8(host.GetMediaFolder()), dir.Path().string() + "/");
  EXPECT_EQ(host.Resolve("a.png"), dir / "a.png");
  EXPECT_EQ(host.Resolve("sub\\a.png"), dir / "sub/a.png");
  EXPECT_EQ(host.Resolve("/abs/a.png"), "/abs/a.png");
}

TEST_F(RenderHostTest, EveryLoadFormFindsTheFileAndHandsOutItsOwnImageOverSharedPixels) {
  WriteImage(dir / "a.png", 3, 2);
  // Windows-1252 0xE9 is U+00E9; the file name on disk is UTF-8.
  WriteImage(dir / "caf\xc3\xa9.png", 4, 4);
  Bitmap* wide = host.LoadImageWide(u"a.png");
  Bitmap* narrow = host.LoadImageNarrow("caf\xe9.png");
  Bitmap* plain = host.LoadImage((dir / "a.png").c_str());
  Bitmap* again = host.LoadImageWide(u"a.png");
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(wide->GetWidth(), 3);
  EXPECT_EQ(narrow->GetWidth(), 4);
  EXPECT_EQ(wide->PixelAddress(0, 0)[2], 200);
  EXPECT_NE(wide, again) << "every load gets an image of its own to give back";
  EXPECT_EQ(wide->GetBits(), again->GetBits()) << "over the same decoded pixels";
  EXPECT_EQ(wide->GetBits(), plain->GetBits());
  // Four loads of two different files need only two decodes.
  EXPECT_EQ(host.Images().Decodes(), 2);
  EXPECT_EQ(host.HandedOut(), 4);
  std::string message;
  EXPECT_FALSE(host.CheckBalance(&message));
  host.ReleaseImageWide(wide);
  // Images from the wide and the narrow load go back through the same release, while those from
  // LoadImage have a release of their own. The null release below is not counted, so five calls
  // give back four images.
  host.ReleaseImageWide(narrow);
  host.ReleaseImage(plain);
  host.ReleaseImageWide(again);
  host.ReleaseImageWide(nullptr);
  EXPECT_EQ(host.GivenBack(), 4);
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

TEST_F(RenderHostTest, AFileIsDecodedOnceWhateverItsNameAndSharedPixelsAreReadOnly) {
  WriteImage(dir / "m.png", 64, 64);
  // A hard link is a second name for the same file with no path in common, so comparing cleaned-up
  // paths would not be enough to find the shared pixels.
  std::filesystem::create_hard_link(dir / "m.png", dir / "link.png");
  // The folder has to exist, or the names that go through sub/.. could not be opened.
  std::filesystem::create_directories(dir / "sub");
  std::vector<Bitmap*> images;
  for (const char* name : {"m.png", "./m.png", "././m.png", "sub/../m.png", "link.png", "sub\\..\\m.png"}) {
    images.push_back(host.LoadImage(name));
    ASSERT_NE(images.back(), nullptr) << name;
    EXPECT_EQ(images.back()->GetBits(), images.front()->GetBits()) << name;
  }
  images.push_back(host.LoadImage((dir / "m.png").c_str()));
  EXPECT_EQ(host.Images().Decodes(), 1);
  // All seven loads together hold 16384 bytes, the pixels of one image.
  EXPECT_EQ(host.Images().Used(), 64 * 64 * 4);
  // An object writing into what it was given would change every other
  // object's picture; it faults instead.
  Bitmap* shared = images.front();
  // The write happens in a child process, so the fault ends that one and the test goes on with its
  // images intact.
  EXPECT_DEATH(shared->GetBits()[0] = 1, "");
  for (Bitmap* image : images) host.ReleaseImage(image);
  std::string message;
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

// The pixels are counted in whole 4096-byte pages: 40,000 bytes take 10 pages, or 40 KiB. Two such
// images would need 80 KiB, more than the 64 KiB allowed.
TEST_F(RenderHostTest, AnImageThatWouldPassTheBudgetIsRefusedUntilRoomIsFreed) {
  WriteImage(dir / "a.png", 100, 100);  // 40,000 bytes, 40,960 mapped
  WriteImage(dir / "b.png", 100, 100);
  host.SetImageMemoryBudget(64 << 10);
  Bitmap* a = host.LoadImage("a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(host.LoadImage("b.png"), nullptr);
  ASSERT_EQ(host.FailedLoadCount(), 1u);
  EXPECT_EQ(host.FailedLoads()[0].path, dir / "b.png");
  EXPECT_NE(host.FailedLoads()[0].reason.find("its 40 KiB of decoded pixels would pass the image memory budget of 64 "
                                              "KiB (40 KiB already held by 1 other image"),
            std::string::npos)
      << host.FailedLoads()[0].reason;
  // Once nothing holds a, its pixels make room for b.
  host.ReleaseImage(a);
  Bitmap* b = host.LoadImage("b.png");
  ASSERT_NE(b, nullptr);
  // The count is 1 because the pixels of the first image were dropped to make room, not kept
  // beside the second.
  EXPECT_EQ(host.Images().Count(), 1u);
  // Resource images share the budget too.
  EXPECT_EQ(host.LoadImageResource("dot", 512), nullptr) << "1 MiB";
  host.ReleaseImage(b);
  std::string message;
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

// For this resource the number is the side length in pixels. An unknown resource is recorded as a
// failed load under its name, and the image that did load goes back through the wide release.
TEST_F(RenderHostTest, ResourceImagesCountLikeFiles) {
  Bitmap* dot = host.LoadImageResource("dot", 20);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->GetWidth(), 20);
  EXPECT_EQ(host.LoadImageResource("nothing", 0), nullptr);
  ASSERT_EQ(host.FailedLoadCount(), 1u);
  EXPECT_EQ(host.FailedLoads()[0].name, "nothing");
  host.ReleaseImageWide(dot);
  std::string message;
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

TEST_F(RenderHostTest, FailedLoadsAreRecordedWithTheFileAndReason) {
  EXPECT_EQ(host.LoadImageWide(u"missing.png"), nullptr);
  EXPECT_EQ(host.LoadImage("also-missing.png"), nullptr);
  ASSERT_EQ(host.FailedLoadCount(), 2u);
  EXPECT_EQ(host.FailedLoads()[0].path, dir / "missing.png");
  EXPECT_NE(host.FailedLoads()[0].reason.find("cannot open"), std::string::npos);
  // A failed load hands nothing out, so the object that asked has nothing to give back and the
  // balance is not disturbed.
  EXPECT_EQ(host.HandedOut(), 0);
}

// Three releases must be refused: one through the wrong family, one repeated, and one of an image
// the host never made. The lost image is given back at the end, so the last check fails because of
// the refused releases alone.
TEST_F(RenderHostTest, TheBalanceCatchesLostDoubleAndCrossedReleases) {
  WriteImage(dir / "a.png", 1, 1);
  Bitmap* lost = host.LoadImageWide(u"a.png");
  ASSERT_NE(lost, nullptr);
  std::string message;
  ASSERT_FALSE(host.CheckBalance(&message));
  EXPECT_NE(message.find("1 never given back"), std::string::npos) << message;

  // Given back through the other family's release: refused, not deleted.
  Bitmap* plain = host.LoadImage("a.png");
  host.ReleaseImageWide(plain);
  EXPECT_EQ(host.ForeignReleases(), 1);
  // The refused release left the image handed out, so the right one still works here.
  host.ReleaseImage(plain);
  // Twice.
  host.ReleaseImage(plain);
  EXPECT_EQ(host.ForeignReleases(), 2);
  Bitmap stranger;
  // This image lives on the stack; deleting it would corrupt memory, so the host has to recognise
  // its own images before it frees one.
  host.ReleaseImageWide(&stranger);
  EXPECT_EQ(host.ForeignReleases(), 3);
  host.ReleaseImageWide(lost);
  EXPECT_FALSE(host.CheckBalance(&message));
  EXPECT_NE(message.find("3 releases of images not handed out"), std::string::npos) << message;
}

TEST_F(RenderHostTest, FrameAndFixedAnswers) {
  ASSERT_TRUE(host.SetFrameSize(64, 32));
  host.SetFrameRate(30);
  host.SetTimeBase(60);
  host.SetRenderMode(1);
  uint8_t* bits = nullptr;
  int32_t w = 0, h = 0, stride = 0;
  host.GetFrameBuffer(&bits, &w, &h, &stride);
  EXPECT_EQ(bits, host.Frame().GetBits());
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  // 64 pixels of 4 bytes each make a row of 256 bytes.
  EXPECT_EQ(stride, 256);
  EXPECT_EQ(host.GetFrameRate(), 30);
  EXPECT_EQ(host.GetTimeBase(), 60);
  EXPECT_EQ(host.GetDefaultTimeBase(), 30);
  EXPECT_EQ(host.GetRenderMode(), 1);
  int32_t a = 0, b = 0;
  host.GetPixelAspect(&a, &b);
  EXPECT_EQ(a, b);
  // Width ÷ height for the sprite aspect and the vertical direction factor.
  EXPECT_EQ(host.GetScaleFactor(0), 1.0f);
  // 64 / 32 is 2. With a pixel aspect of 0.75 the factor becomes 2 * 0.75 = 1.5, and the aspect
  // itself is given as the whole numbers 3 and 4.
  EXPECT_EQ(host.GetScaleFactor(1), 2.0f);
  EXPECT_EQ(host.GetScaleFactor(2), 2.0f);
  host.SetPixelAspect(0.75);
  EXPECT_EQ(host.GetScaleFactor(1), 1.5f);
  host.GetPixelAspect(&a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  // A negative aspect counts as square pixels, which brings the factor back to 2.
  host.SetPixelAspect(-1.0);
  EXPECT_EQ(host.GetScaleFactor(2), 2.0f);
  EXPECT_EQ(host.GetOpacity(), 256);
  EXPECT_EQ(host.GetQuality(), 3);
  EXPECT_EQ(host.GetFrameStep(), 1.0f);
  EXPECT_TRUE(host.IsAnalysisEnabled());
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  EXPECT_EQ(host.GetSimdLevel() >= 3, __builtin_cpu_supports("ssse3") != 0);
#endif
}

// The two kinds of draw are taken in the same order after the reset, and each must repeat exactly.
TEST_F(RenderHostTest, ResetRandomReplaysTheSeededStream) {
  host.SetSeed(42);
  const float a = host.Random(), b = host.RandomBelowOne();
  host.ResetRandom();
  EXPECT_EQ(host.Random(), a);
  EXPECT_EQ(host.RandomBelowOne(), b);
}

// Pictures keep their shapes on frames that are not square: the lit box of
// a square sprite is square, a ring of particles is round, and a pixel
// aspect stretches both the way the display squeezes them back.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* type : {"PointShape", "CircleShape", "ParticleEffect", "SpriteParticleEffect"}) {
      if (!TypeBuilt(type)) GTEST_SKIP() << type << " not built yet";
    }
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
    ASSERT_TRUE(testing::WriteLitImage(dir / "square.png", 16, 16));
  }
  // Frame `frame` of the scene, rendered as `motes render` does.
  Bitmap Render(const std::string& text, int32_t frame) {
    RenderHost host;
    Bitmap copy;
    {
      // The scene and the renderer end with this block, while the host they were given is still
      // alive. The frame belongs to the host, so it is copied before the host goes too.
      Scene scene(module, host);
      Diagnostic problem;
      EXPECT_TRUE(scene.LoadText(text, dir / "s.xml", &problem)) << problem.Format();
      Renderer renderer(scene, host);
      EXPECT_TRUE(renderer.Prepare());
      renderer.SeekTo(frame);
      renderer.Render(frame);
      EXPECT_TRUE(copy.CopyFrom(host.Frame()));
    }
    return copy;
  }
  // The box of the pixels that differ from a black background.
  motes::testing::LitBox Lit(const std::string& text, int32_t frame) {
    return motes::testing::LitBoxOf(Render(text, frame));
  }
  TempFolder dir;
  ModuleLoader module;
};

// The scene holds one centred particle without speed, spin, sway or size variation, so the lit box
// is the sprite itself. The width follows from the frame alone, and the pixel aspect acts on the
// height.
TEST_F(PictureTest, ASquareSpriteStaysSquareOnAWideFrame) {
  for (const char* effect : {"ParticleEffect", "SpriteParticleEffect"}) {
    for (const double aspect : {1.0, 2.0}) {
      SCOPED_TRACE(::testing::Message() << effect << ", pixel aspect " << aspect);
      const std::string text =
          "<scene width=\"960\" height=\"640\" end=\"30\" media=\".\" pixelAspect=\"" + std::to_string(aspect) +
          "\">\n"
          "  <object type=\"PointShape\" name=\"p\"><shapeBase positionX=\"0.5\" positionY=\"0.5\"/></object>\n"
          "  <object type=\"" +
          effect +
          "\" name=\"e\" shape=\"p\">\n"
          "    <effectBase lifetime=\"1000\" lifetimeVariation=\"0\" limit=\"1\"/>\n"
          "    <effectElement size=\"100\" sizeVariation=\"0\" speed=\"0\" spin=\"0\" swayAmplitude=\"0\""
          " centered=\"1\"/>\n"
          "    <fileReference imagePath=\"square.png\" secondImagePath=\"\"/>\n"
          "  </object>\n</scene>\n";
      const motes::testing::LitBox box = Lit(text, 30);
      // 0.1 of the frame width: 96 pixels wide.
      EXPECT_NEAR(box.width, 96, 1);
      // At aspect 1 the height is 96 pixels and at aspect 2 it is 192.
      EXPECT_NEAR(box.height, 96 * aspect, 1);
    }
  }
}

// All 64 particles leave the outline in a single emission, since the next would come after 1000
// frames and the scene ends at 40. They share one speed, so they must move outwards as a ring; a
// vertical step without the frame's aspect would turn it into an ellipse.
TEST_F(PictureTest, ARingOfParticlesIsRound) {
  const std::string text =
      "<scene width=\"960\" height=\"640\" end=\"40\">\n"
      "  <object type=\"CircleShape\" name=\"ring\">\n"
      "    <shapeBase positionX=\"0.5\" positionY=\"0.5\" emissionAngle=\"0\" spreadAngle=\"180\"/>\n"
      "    <shapeElement radius=\"0.05\" outline=\"1\" count=\"64\"/>\n"
      "  </object>\n"
      "  <object type=\"ParticleEffect\" name=\"burst\" shape=\"ring\">\n"
      "    <effectBase lifetime=\"1000\" lifetimeVariation=\"0\" particlesPerEmission=\"64\""
      " framesBetweenEmissions=\"1000\"/>\n"
      "    <effectElement size=\"4\" sizeVariation=\"0\" speed=\"20\" speedVariation=\"0\" spin=\"0\"/>\n"
      "    <fileReference resourceName=\"dot\" resourceId=\"16\"/>\n"
      "  </object>\n</scene>\n";
  for (const int32_t frame : {20, 40}) {
    SCOPED_TRACE(frame);
    const motes::testing::LitBox box = Lit(text, frame);
    // The equality below would also hold for a picture with next to nothing in it, so the ring
    // must first have grown wide enough to tell.
    ASSERT_GT(box.width, 90);
    EXPECT_NEAR(box.height, box.width, 2);
  }
}

// A background with alpha below 255 renders with alpha composited, so the
// frame composites over any colour like a render on that colour.
TEST_F(PictureTest, ATransparentRenderCompositesLikeARenderOnTheColour) {
  // The two scenes differ in nothing but the background, so their particles fall on the same
  // pixels and can be compared one by one.
  auto scene = [](const char* background) {
    return std::string("<scene width=\"160\" height=\"120\" end=\"40\" background=\"") + background +
           "\">\n"
           "  <object type=\"PointShape\" name=\"p\">\n"
           "    <shapeBase positionX=\"0.5\" positionY=\"0.3\" emissionAngle=\"180\" spreadAngle=\"60\"/>\n"
           "  </object>\n"
           "  <object type=\"SpriteParticleEffect\" name=\"e\" shape=\"p\">\n"
           "    <effectBase lifetime=\"30\" framesBetweenEmissions=\"2\"/>\n"
           "    <effectElement size=\"120\" speed=\"60\" additive=\"0\"/>\n"
           "    <fileReference resourceName=\"dot\" resourceId=\"32\"/>\n"
           "    <colorOverLife><key t=\"0\" r=\"255\" g=\"200\" b=\"40\" a=\"220\"/>"
           "<key t=\"1\" r=\"40\" g=\"80\" b=\"255\" a=\"90\"/></colorOverLife>\n"
           "  </object>\n</scene>\n";
  };
  const uint8_t colour[3] = {0x33, 0x66, 0xcc};  // red, green, blue
  const Bitmap clear = Render(scene("#00000000"), 40);
  const Bitmap onColour = Render(scene("#3366cc"), 40);
  ASSERT_EQ(clear.GetWidth(), onColour.GetWidth());
  int transparent = 0, covered = 0;
  for (int32_t y = 0; y < clear.GetHeight(); ++y) {
    for (int32_t x = 0; x < clear.GetWidth(); ++x) {
      const uint8_t* s = clear.PixelAddress(x, y);
      const uint8_t* d = onColour.PixelAddress(x, y);
      (s[3] == 0 ? transparent : covered)++;
      // Where nothing was drawn the alpha is 0 and the colour alone is left: for channel 0, blue,
      // that is 0xcc, or 204. The tolerance of 2.5 leaves room for rounding to 8 bits in both
      // renders.
      const double a = s[3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        // Straight alpha: source over the colour (BGRA bytes, RGB colour).
        const double over = s[c] * a + colour[2 - c] * (1.0 - a);
        EXPECT_LE(std::abs(over - d[c]), 2.5) << "pixel " << x << ", " << y << " channel " << c;
      }
    }
  }
  // Of 19200 pixels, enough must be clear and enough covered; a frame that is all one or the other
  // would test only half of the blending.
  EXPECT_GT(transparent, 1000) << "the frame stays transparent where nothing is drawn";
  EXPECT_GT(covered, 500) << "particles are drawn";
}

}  // namespace
}  // namespace motes::host
