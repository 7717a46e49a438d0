// A smoke test of the Windows build, run under Wine by
// scripts/windows-tests.sh: it plays a small host that loads motes.dll,
// and checks the platform layer's Win32 half directly.
//
// The host calls the objects' deleting destructor the way a program built
// with Microsoft's compiler does: the table slot after GetTypeName, thiscall,
// with flags 1.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/entry_points.h"
#include "motes/host_services.h"
#include "motes/keys.h"
#include "platform/platform.h"

// The host's own view of a shape's or effect's first six slots, as its
// compiler lays them out: five operations, then the deleting destructor.
// Member functions are thiscall with MinGW as with Microsoft's compiler.
// Outside the unnamed namespace: there GCC would know that no class
// implements it and drop the call.
struct MsvcObjectView {
  virtual void Slot0() = 0;
  virtual void Slot1() = 0;
  virtual void Slot2() = 0;
  virtual void Slot3() = 0;
  virtual void Slot4() = 0;
  virtual void* ScalarDeletingDestructor(unsigned int flags) = 0;
};

namespace {

int gFailures = 0;
int gChecks = 0;

void Check(bool ok, const char* what) {
  ++gChecks;
  if (!ok) {
    ++gFailures;
    std::printf("FAILED: %s\n", what);
  }
}

// A host with a 64 x 64 black frame and a fixed random stream.
class SmokeHost final : public motes::HostServices {
 public:
  SmokeHost() : frame_(64 * 64 * 4, 0) {}
  void* DeletingDestructor(unsigned int) override { return this; }
  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override {
    *bits = frame_.data();
    *width = 64;
    *height = 64;
    *stride = 64 * 4;
  }
  void GetFrameSize(int32_t* width, int32_t* height) override {
    *width = 64;
    *height = 64;
  }
  int32_t GetRenderMode() override { return 2; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override { return Next(); }
  float RandomBelowOne() override { return Next(); }
  void GetPixelAspect(int32_t* a, int32_t* b) override {
    *a = 1;
    *b = 1;
  }
  void SetModified(int32_t) override { ++modified; }
  motes::Bitmap* LoadImageResource(const char*, int32_t) override { return nullptr; }
  motes::Bitmap* LoadImageNarrow(const char*) override { return nullptr; }
  motes::Bitmap* LoadImageWide(const motes::WideChar*) override { return nullptr; }
  motes::Bitmap* LoadImage(const char*) override { return nullptr; }
  void ReleaseImageWide(motes::Bitmap*) override {}
  void ReleaseImage(motes::Bitmap*) override {}
  float GetScaleFactor(int32_t) override { return 1.0f; }
  int32_t GetOpacity() override { return 256; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 0; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const motes::WideChar* GetMediaFolder() override { return L""; }
  int32_t GetQuality() override { return 3; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return 3; }
  bool IsAnalysisEnabled() override { return false; }
  void ResetRandom() override { seed_ = 12345u; }

  int LitPixels() const {
    int lit = 0;
    for (std::size_t i = 0; i < frame_.size(); i += 4) {
      if (frame_[i] != 0 || frame_[i + 1] != 0 || frame_[i + 2] != 0) ++lit;
    }
    return lit;
  }
  int modified = 0;

 private:
  float Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
  }
  std::vector<uint8_t> frame_;
  uint32_t seed_ = 12345u;
};

std::vector<std::string> gTypes;
void Collect(const char* name, ObjectFactory) { gTypes.push_back(name); }

// What an MSVC-built host does for `delete object`: slot 5 with flags 1.
void DeleteAsMsvcHost(void* object) { static_cast<MsvcObjectView*>(object)->ScalarDeletingDestructor(1u); }

// An entry point by name, as the host finds it.
template <class Function>
Function Entry(HMODULE dll, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

void CheckPlatform() {
  using motes::WideChar;
  // The code page of the process: Wine's default for an English locale is
  // 1252; the checks hold for any single-byte code page with 'é'.
  WideChar wide[8];
  Check(motes::AnsiToWide("abc", wide, 8) == 3 && wide[3] == 0 && wide[0] == L'a', "AnsiToWide converts");
  Check(motes::AnsiToWide("abcdef", wide, 4) == 3 && wide[3] == 0 && wide[2] == L'c', "AnsiToWide cuts at size - 1");
  Check(motes::AnsiToWide(nullptr, wide, 8) == 0 && wide[0] == 0, "AnsiToWide of null is empty");
  char narrow[8];
  const WideChar han[] = {0x4E2D, L'x', 0};
  Check(motes::WideToAnsi(han, narrow, 8) == 2 && std::strcmp(narrow, "?x") == 0,
        "WideToAnsi turns unmappable characters into '?'");
  // No best fit: U+0100 must not become 'A', U+2215 must not become '/'.
  const WideChar lookAlikes[] = {0x0100, 0x2215, 0};
  Check(motes::WideToAnsi(lookAlikes, narrow, 8) == 2 && std::strcmp(narrow, "??") == 0,
        "WideToAnsi uses no best-fit mapping");
  const WideChar longText[] = L"abcdefghij";
  Check(motes::WideToAnsi(longText, narrow, 8) == 7 && narrow[7] == 0, "WideToAnsi cuts");
  Check(motes::WideToAnsi(std::wstring(L"\u00e9")) == "\xE9", "WideToAnsi of e-acute in 1252");
  Check(motes::AnsiToWide(std::string_view("\x80")) == std::wstring(L"\u20ac"), "AnsiToWide of the euro byte in 1252");
  Check(motes::Utf8ToWide("\xC3\xA9t\xC3\xA9") == std::wstring(L"\u00e9t\u00e9"), "UTF-8");
  const motes::PathParts parts = motes::SplitPath(L"C:\\media\\spark_001.png");
  Check(parts.drive == L"C:" && parts.directory == L"\\media\\" && parts.name == L"spark_001" &&
            parts.extension == L".png",
        "SplitPath");

  // FindFiles in a scratch folder: regular files only, case-sensitive,
  // sorted by character codes.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"motes-smoke";
  CreateDirectoryW(folder.c_str(), nullptr);
  const wchar_t* names[] = {L"spark_002.png", L"spark_001.png", L"Spark_003.png", L"spark_x.PNG",
                            L"\u00e9t\u00e9_1.png"};
  for (const wchar_t* name : names) {
    const HANDLE file = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  CreateDirectoryW((folder + L"\\spark_dir.png").c_str(), nullptr);
  const std::vector<motes::WideString> sparks = motes::FindFiles(folder + L"\\spark_*.png");
  Check(sparks == std::vector<motes::WideString>{L"spark_001.png", L"spark_002.png"},
        "FindFiles: regular files, case-sensitive, sorted");
  const std::vector<motes::WideString> all = motes::FindFiles(folder + L"/*");
  Check(all.size() == 5 && all.front() == L"Spark_003.png" && all.back() == L"\u00e9t\u00e9_1.png",
        "FindFiles: every file, sorted by character codes");
  Check(motes::FindFiles(folder + L"\\?t?_1.png").size() == 1, "FindFiles: '?' is one character");
  Check(motes::FindFiles(folder + L"\\missing\\*").empty(), "FindFiles: missing folder");
  for (const wchar_t* name : names) DeleteFileW((folder + L"\\" + name).c_str());
  RemoveDirectoryW((folder + L"\\spark_dir.png").c_str());
  RemoveDirectoryW(folder.c_str());
}

void CheckModule(const char* path) {
  const HMODULE dll = LoadLibraryA(path);
  Check(dll != nullptr, "LoadLibrary motes.dll");
  if (dll == nullptr) return;
  auto enumerateShapes = Entry<int32_t (*)(TypeRegistrar)>(dll, "EnumerateShapeTypes");
  auto enumerateEffects = Entry<int32_t (*)(TypeRegistrar)>(dll, "EnumerateEffectTypes");
  auto version = Entry<int32_t (*)()>(dll, "GetPluginVersion");
  auto createShape = Entry<void* (*)(void*, const char*, void*)>(dll, "CreateShape");
  auto createEffect = Entry<void* (*)(void*, const char*, void*)>(dll, "CreateEffect");
  Check(enumerateShapes && enumerateEffects && version && createShape && createEffect, "the five entry points");
  if (!(enumerateShapes && enumerateEffects && version && createShape && createEffect)) return;
  Check(version() == MOTES_PLUGIN_VERSION, "GetPluginVersion");
  Check(enumerateShapes(nullptr) == MOTES_E_FAIL, "a null registrar fails");

  SmokeHost host;
  int owner = 0;
  gTypes.clear();
  Check(enumerateShapes(&Collect) == 0 && gTypes.size() == 5, "five shape types");
  const std::vector<std::string> shapeTypes = gTypes;
  for (const std::string& type : shapeTypes) {
    void* object = createShape(&host, type.c_str(), &owner);
    Check(object != nullptr, ("CreateShape " + type).c_str());
    if (object == nullptr) continue;
    auto* shape = static_cast<motes::EmitterShape*>(object);
    Check(motes::WideToAnsi(shape->GetTypeName()) == type, ("GetTypeName " + type).c_str());
    bool finite = true;
    for (int32_t i = 0; i < 16; ++i) {
      float x = NAN, y = NAN;
      shape->GetBirthPosition(i, &x, &y);
      finite = finite && std::isfinite(x) && std::isfinite(y);
    }
    Check(finite, ("birth positions of " + type).c_str());
    DeleteAsMsvcHost(object);
  }
  Check(createShape(&host, "no such shape", &owner) == nullptr, "unknown shape type");

  gTypes.clear();
  Check(enumerateEffects(&Collect) == 0 && !gTypes.empty(), "effect types");
  void* circle = createShape(&host, motes::kCircleShapeName, &owner);
  void* object = createEffect(&host, motes::kParticleEffectName, &owner);
  Check(circle != nullptr && object != nullptr, "CreateEffect ParticleEffect with a circle");
  if (circle != nullptr && object != nullptr) {
    auto* effect = static_cast<motes::EffectObject*>(object);
    effect->SetShape(static_cast<motes::EmitterShape*>(circle));
    for (int32_t frame = 0; frame < 40; ++frame) effect->Update(frame);
    Check(host.LitPixels() > 0, "the particle effect draws into the frame");
    DeleteAsMsvcHost(object);
  }
  if (circle != nullptr) DeleteAsMsvcHost(circle);
  FreeLibrary(dll);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CheckPlatform();
  std::printf("platform layer checked\n");
  CheckModule(argc > 1 ? argv[1] : "motes.dll");
  std::printf("%d passed, %d failed\n", gChecks - gFailures, gFailures);
  return gFailures == 0 ? 0 : 1;
}
