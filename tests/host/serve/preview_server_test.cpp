// The API of motes serve, through the HTTP library's own client, against a
// server over a copy of an example scene.
#include "host/serve/preview_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "host/check/scene_checker.h"
#include "tests/host/serve/serve_test_support.h"

namespace motes::host {
namespace {

using nlohmann::json;
using testing::Contains;
using testing::ExampleText;
using testing::Pixels;
using testing::ReadFile;
using testing::RenderInOrder;
using testing::ReplaceFile;
using testing::TempFolder;
using testing::WriteFile;

constexpr const char kJson[] = "application/json";

// What a raw request got: the answer's status (0 for none) and the bytes
// sent before the server answered or stopped reading.
struct RawAnswer {
  int status = 0;
  std::size_t sent = 0;
};

// Sends `head`, then `chunk` again and again until `upTo` bytes went or the
// server answered, and reads the status line of the answer.
RawAnswer SendRaw(int port, const std::string& head, const std::string& chunk = "", std::size_t upTo = 0) {
  RawAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return answer;
  }
  std::string pending = head;
  for (;;) {
    if (pending.empty()) {
      if (answer.sent >= upTo || chunk.empty()) break;
      pending = chunk;
    }
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 10000) <= 0 || (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0) break;
    const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    pending.erase(0, static_cast<std::size_t>(n));
    answer.sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
    if (reply.find("\r\n") != std::string::npos) break;
  }
  ::close(fd);
  if (reply.rfind("HTTP/1.1 ", 0) == 0 && reply.size() >= 12) answer.status = std::stoi(reply.substr(9, 3));
  return answer;
}

class PreviewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
    WriteFile(path, ExampleText("fountain.xml"));
    scene = std::make_unique<LiveScene>(module, path);
    std::string error;
    ASSERT_TRUE(scene->Open(&error)) << error;
    ServeOptions options;
    options.port = 0;
    options.watchPeriod = std::chrono::milliseconds(20);
    server = std::make_unique<PreviewServer>(*scene, options);
    ASSERT_TRUE(server->Bind(&error)) << error;
    thread = std::thread([this] { server->Run(); });
  }
  void TearDown() override { StopServer(); }
  // Before the test reads the scene itself: the server's threads use it
  // under the server's lock only.
  void StopServer() {
    if (server) server->Stop();
    if (thread.joinable()) thread.join();
  }
  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(std::chrono::seconds(60));
    return client;
  }
  json Get(const std::string& target, int expected = 200) const {
    auto result = Client()->Get(target.c_str());
    EXPECT_TRUE(result) << target;
    if (!result) return {};
    EXPECT_EQ(result->status, expected) << target << ": " << result->body;
    return json::parse(result->body, nullptr, false);
  }
  json Post(const std::string& target, const json& body, int expected = 200) const {
    auto result = Client()->Post(target.c_str(), body.dump(), kJson);
    EXPECT_TRUE(result) << target;
    if (!result) return {};
    EXPECT_EQ(result->status, expected) << target << " " << body.dump() << ": " << result->body;
    return json::parse(result->body, nullptr, false);
  }
  std::string Frame(int n) const {
    auto result = Client()->Get(("/api/frame?n=" + std::to_string(n)).c_str());
    EXPECT_TRUE(result && result->status == 200);
    return result ? result->body : "";
  }
  static json Field(const json& object, const std::string& key) {
    for (const json& f : object["fields"]) {
      if (f["key"] == key) return f;
    }
    return {};
  }

  TempFolder dir;
  std::string path = dir / "fountain.xml";
  ModuleLoader module;
  std::unique_ptr<LiveScene> scene;
  std::unique_ptr<PreviewServer> server;
  std::thread thread;
};

TEST_F(PreviewServerTest, EveryRouteAnswers) {
  for (const auto& [page, type] :
       {std::pair{"/", "text/html"}, {"/app.js", "text/javascript"}, {"/style.css", "text/css"}}) {
    auto result = Client()->Get(page);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << page;
    EXPECT_TRUE(Contains(result->get_header_value("Content-Type"), type)) << page;
    EXPECT_TRUE(Contains(result->get_header_value("Content-Security-Policy"), "default-src 'self'"));
  }
  EXPECT_TRUE(Contains(Client()->Get("/")->body, "<canvas id=\"frame\""));
  EXPECT_EQ(Client()->Get("/nothing.js")->status, 404);
  EXPECT_EQ(Get("/api/nothing", 404)["error"], "no such request: /api/nothing");

  const json summary = Get("/api/scene");
  EXPECT_EQ(summary["file"], "fountain.xml");
  EXPECT_EQ(summary["width"], 480);
  EXPECT_EQ(summary["height"], 320);
  EXPECT_EQ(summary["frameRate"], 25);
  EXPECT_EQ(summary["end"], 99);
  EXPECT_EQ(summary["dirty"], false);
  ASSERT_EQ(summary["objects"].size(), 2u);
  EXPECT_EQ(summary["objects"][1],
            json({{"name", "water"}, {"type", "ParticleEffect"}, {"family", "effect"}, {"shape", "nozzle"}}));

  // Fields of every kind, with the values the file holds and slider ranges.
  const json water = Get("/api/object?name=water");
  EXPECT_EQ(Field(water, "gravity")["value"], 8);
  EXPECT_EQ(Field(water, "gravity")["kind"], "number");
  EXPECT_LT(Field(water, "gravity")["min"].get<double>(), 0);
  EXPECT_EQ(Field(water, "limit")["kind"], "integer");
  EXPECT_EQ(Field(water, "additive")["kind"], "flag");
  EXPECT_EQ(Field(water, "additive")["value"], 1);
  EXPECT_EQ(Field(water, "colorOverLife")["keys"],
            json::parse(R"([{"t":0.0,"v":[210.0,240.0,255.0,255.0]},{"t":1.0,"v":[40.0,90.0,255.0,255.0]}])"));
  EXPECT_EQ(Field(water, "colorOverLife")["overLife"], true);
  EXPECT_EQ(water["sprites"][0]["imagePath"], "dot.png");
  EXPECT_EQ(Field(Get("/api/object?name=nozzle"), "count")["kind"], "count");
  EXPECT_EQ(Get("/api/check")["findings"], json::array());

  // Frame 50 is what motes render --frames 50 writes.
  const auto rendered =
      testing::RunMotes({"render", path, "-o", dir / "out", "--frames", "50", "--no-sheet", "--no-preview"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const std::string fifty = Frame(50);
  Bitmap written;
  std::string why;
  ASSERT_TRUE(PngIo::Read(dir / "out/frame_00050.png", &written, &why)) << why;
  EXPECT_EQ(Pixels(fifty), Pixels(written));

  // An edit changes the picture and the state; undo and redo move between.
  const json edited = Post("/api/field", {{"object", "water"}, {"key", "gravity"}, {"value", -2}});
  EXPECT_EQ(edited["dirty"], true);
  EXPECT_EQ(edited["canUndo"], true);
  EXPECT_GT(edited["version"].get<int64_t>(), summary["version"].get<int64_t>());
  EXPECT_NE(Pixels(Frame(50)), Pixels(fifty));
  EXPECT_EQ(Field(Get("/api/object?name=water"), "gravity")["value"], -2);
  Post("/api/field", {{"object", "water"}, {"key", "additive"}, {"value", false}});
  EXPECT_EQ(Field(Get("/api/object?name=water"), "additive")["value"], 0);
  const json keys =
      json::parse(R"([{"t":0,"v":[255,128,0,255]},{"t":0.5,"v":[255,255,255,128]},{"t":1,"v":[0,0,0,0]}])");
  Post("/api/track", {{"object", "water"}, {"track", "colorOverLife"}, {"keys", keys}});
  EXPECT_EQ(Field(Get("/api/object?name=water"), "colorOverLife")["keys"].size(), 3u);
  const json undone = Post("/api/undo", json::object());
  EXPECT_EQ(undone["canRedo"], true);
  EXPECT_EQ(Field(Get("/api/object?name=water"), "colorOverLife")["keys"].size(), 2u);
  Post("/api/redo", json::object());
  EXPECT_EQ(Field(Get("/api/object?name=water"), "colorOverLife")["keys"].size(), 3u);
  const std::string shown = Frame(50);

  // Save writes the scene: clean for motes check, the same bytes when
  // resaved, and the frames the page showed.
  const json saved = Post("/api/save", json::object());
  EXPECT_EQ(saved["dirty"], false);
  StopServer();
  const std::string text = ReadFile(path);
  EXPECT_EQ(text, scene->Text());
  TypeCatalog catalog(module);
  SceneChecker checker(module, catalog);
  EXPECT_TRUE(checker.CheckFile(path, SceneChecker::Scope::kWholeScene).empty());
  ASSERT_EQ(testing::RunMotes({"resave", path, dir / "again.xml"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "again.xml"), text);
  EXPECT_EQ(RenderInOrder(module, path, 50).back(), Pixels(shown));
  // Saving leaves no temporary behind.
  EXPECT_EQ(testing::FilesIn(dir.Path()), (std::vector<std::string>{"again.xml", "fountain.xml", "out"}));
}

TEST_F(PreviewServerTest, BadInputAnswers400AndChangesNothing) {
  const std::string before = ReadFile(path);
  const int64_t version = Get("/api/scene")["version"];
  struct Case {
    const char* target;
    const char* body;  // null: a GET
    const char* message;
  };
  const Case cases[] = {
      {"/api/frame?n=100", nullptr, "frame 100 is not within the scene's frames 0-99"},
      {"/api/frame?n=-1", nullptr, "frame -1 is not within"},
      {"/api/frame?n=5x", nullptr, "which frame?"},
      {"/api/frame", nullptr, "which frame?"},
      {"/api/object?name=sky", nullptr, "no object named 'sky'"},
      {"/api/object", nullptr, "which object?"},
      {"/api/field", R"({"object":"sky","key":"gravity","value":1})", "no object named 'sky'"},
      {"/api/field", R"({"object":"water","key":"gravty","value":1})", "has no field 'gravty'"},
      {"/api/field", R"({"object":"water","key":"gravity","value":"strong"})", "takes a number"},
      {"/api/field", R"({"object":"water","key":"gravity","value":1e300})", "within range"},
      {"/api/field", R"({"object":"water","key":"limit","value":3e9})", "within range"},
      {"/api/field", R"({"object":"water","key":"additive","value":2})", "is a flag"},
      {"/api/field", R"({"object":"water","key":"colorOverLife","value":1})", "is a track"},
      {"/api/field", R"({"object":"water","key":"gravity"})", "needs \"value\""},
      {"/api/field", R"({"key":"gravity","value":1})", "needs \"object\""},
      {"/api/field", R"([1,2])", "not a JSON object"},
      {"/api/field", R"({"object":)", "not a JSON object"},
      {"/api/track", R"({"object":"water","track":"colorOverLife","keys":[{"t":1.5,"v":[1,2,3,4]}]})",
       "not within 0 to 1 of the life"},
      {"/api/track", R"({"object":"water","track":"colorOverLife","keys":[{"t":0.5,"v":[1,2,3]}]})", "every key is"},
      {"/api/track", R"({"object":"water","track":"colorOverLife","keys":[{"t":0.5,"v":[1,2,3,256]}]})",
       "not a colour byte"},
      {"/api/track", R"({"object":"water","track":"colorOverLife","keys":{}})", "an array"},
      {"/api/track", R"({"object":"water","track":"gravity","keys":[]})", "has no track 'gravity'"},
      {"/api/redo", "{}", "nothing to redo"},
      {"/api/undo", "{}", "nothing to undo"},
  };
  for (const Case& c : cases) {
    auto client = Client();
    auto result = c.body == nullptr ? client->Get(c.target) : client->Post(c.target, c.body, kJson);
    ASSERT_TRUE(result) << c.target;
    EXPECT_EQ(result->status, 400) << c.target << " " << (c.body ? c.body : "");
    const json answer = json::parse(result->body, nullptr, false);
    EXPECT_TRUE(Contains(answer.value("error", ""), c.message)) << c.target << ": " << result->body;
  }
  // A body that is not JSON by its type, as a form of another site posts.
  auto form = Client()->Post("/api/field", "object=water&key=gravity&value=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 400);
  EXPECT_EQ(Get("/api/scene")["version"], version);
  EXPECT_EQ(Get("/api/scene")["dirty"], false);
  EXPECT_EQ(ReadFile(path), before);
}

// Requests an attacker (or a runaway script) sends: each is refused with
// the status of its row, the server stays up and the scene is unchanged.
TEST_F(PreviewServerTest, HostileRequestsAreRefusedAndTheServerStaysUp) {
  const std::string before = ReadFile(path);
  const int64_t version = Get("/api/scene")["version"];
  auto nested = [](const char* open, const char* close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  struct Case {
    std::string target;
    std::string body;
    int status;
    const char* message;
  };
  const Case cases[] = {
      // Values nested 100,000 levels and more: the edit's copy and the
      // message's dump of such a value recurse once a level.
      {"/api/field", R"({"object":"water","key":"gravity","value":)" + nested("[", "]", 200000) + "}", 400,
       "nests deeper"},
      {"/api/field", R"({"object":"water","key":"gravity","value":)" + nested("{\"a\":", "}", 100000) + "}", 400,
       "nests deeper"},
      {"/api/track",
       R"({"object":"water","track":"colorOverLife","keys":[{"t":)" + nested("[", "]", 200000) + R"(,"v":[1,2,3,4]}]})",
       400, "nests deeper"},
  };
  // Undo, redo and save, as a form of another site would post them.
  for (const char* target : {"/api/undo", "/api/redo", "/api/save"}) {
    auto result = Client()->Post(target, "x=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << target;
    EXPECT_EQ(result->status, 400) << target;
  }
  for (const Case& c : cases) {
    auto result = Client()->Post(c.target.c_str(), c.body, kJson);
    ASSERT_TRUE(result) << c.target << " " << c.body.substr(0, 80);
    EXPECT_EQ(result->status, c.status) << c.target << " " << c.body.substr(0, 80);
    EXPECT_TRUE(Contains(result->body, c.message)) << c.target << ": " << result->body.substr(0, 200);
  }
  // Raw requests: bodies past the limit (1 MiB) in either transfer coding
  // are refused before they are read whole; a Host that is not UTF-8 is
  // refused as any other stranger.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server->Port()) + "\r\n";
  const std::string post = "POST /api/field HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
  const std::string piece(std::size_t{1} << 16, ' ');
  struct Raw {
    std::string head;
    std::string chunk;
    std::size_t upTo;
    int status;
  };
  const Raw raws[] = {
      // Past the limit in the middle of a chunked body the connection is
      // closed: the library answers nothing once a body is half read.
      {post + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + piece + "\r\n", std::size_t{64} << 20, 0},
      {post + "Content-Length: 67108864\r\n\r\n", piece, std::size_t{64} << 20, 413},
      {"GET /api/scene HTTP/1.1\r\nHost: \xff\xfe:" + std::to_string(server->Port()) + "\r\n\r\n", "", 0, 403},
  };
  for (const Raw& r : raws) {
    const RawAnswer answer = SendRaw(server->Port(), r.head, r.chunk, r.upTo);
    EXPECT_EQ(answer.status, r.status) << r.head;
    // Stopped reading within a few socket buffers of the limit.
    EXPECT_LT(answer.sent, std::size_t{16} << 20) << r.head;
  }
  EXPECT_EQ(Get("/api/scene")["version"], version);
  EXPECT_EQ(ReadFile(path), before);
}

// Clients that hold connections, idle or sending their headers a byte at
// a time, hold only those connections: the page is answered meanwhile.
TEST_F(PreviewServerTest, IdleAndSlowClientsHoldOffNoOne) {
  auto connect = [this] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(connect());
  std::vector<int> slow;
  for (int i = 0; i < 14; ++i) {
    slow.push_back(connect());
    ASSERT_GT(::send(slow.back(), "GET /api/scene HTTP/1.1\r\n", 25, MSG_NOSIGNAL), 0);
  }
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    for (int i = 0; i < 100 && dripping; ++i) {
      for (const int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // A few seconds: far less than those clients hold their connections.
  auto client = Client();
  client->set_read_timeout(std::chrono::seconds(3));
  client->set_connection_timeout(std::chrono::seconds(3));
  for (const char* target : {"/api/scene", "/", "/api/object?name=water", "/api/frame?n=30", "/api/check"}) {
    auto result = client->Get(target);
    EXPECT_TRUE(result && result->status == 200) << target;
  }
  dripping = false;
  drip.join();
  for (const int fd : idle) ::close(fd);
  for (const int fd : slow) ::close(fd);
}

// The objects read only the served scene's media folder: a file name may
// not lead anywhere else.
TEST(LiveSceneFileNameTest, FileNamesStayInsideTheMediaFolder) {
  ModuleLoader module;
  ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  TempFolder dir;
  const std::string sprite = dir / "sprite.xml";
  WriteFile(sprite, ExampleText("path.xml"));
  LiveScene live(module, sprite);
  std::string error;
  ASSERT_TRUE(live.Open(&error)) << error;
  std::string effect;
  const json summary = live.Summary();
  for (const json& o : summary["objects"]) {
    if (o["type"] == "SpriteParticleEffect") effect = o["name"];
  }
  ASSERT_FALSE(effect.empty());
  const std::string text = live.Text();
  for (const char* name : {"/etc/passwd", "../../secret.png", "media/../../x.png", "C:\\x.png", "a\nb"}) {
    ApiError failure;
    EXPECT_FALSE(live.SetField(effect, "sequencePath", name, &failure)) << name;
    EXPECT_EQ(failure.status, 400);
    EXPECT_EQ(live.Text(), text) << name;
  }
  ApiError failure;
  EXPECT_TRUE(live.SetField(effect, "sequencePath", "spark_01.png", &failure)) << failure.message;

  // A mask named on the page that is not there: named among the problems,
  // as a render names it.
  const std::string masked = dir / "mask.xml";
  WriteFile(masked, ExampleText("mask.xml"));
  LiveScene mask(module, masked);
  ASSERT_TRUE(mask.Open(&error)) << error;
  EXPECT_EQ(mask.Summary()["imageProblems"], json::array());
  EXPECT_TRUE(mask.SetField("heart", "fileName", "nothere.png", &failure)) << failure.message;
  const json problems = mask.Summary()["imageProblems"];
  ASSERT_EQ(problems.size(), 1u) << problems.dump();
  EXPECT_TRUE(Contains(problems[0].get<std::string>(), "nothere.png")) << problems.dump();
  EXPECT_EQ(mask.Findings()["imageProblems"], problems);
  // Names typed over are no problem any more: only the one the scene holds.
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(mask.SetField("heart", "fileName", "missing" + std::to_string(i) + ".png", &failure));
  }
  EXPECT_EQ(mask.Summary()["imageProblems"].size(), 1u) << mask.Summary()["imageProblems"].dump();

  // A symbolic link inside the media folder that leads out of it is no
  // way out either.
  const std::string media = dir / "media";
  std::filesystem::copy(testing::ExamplesDir() + "/media", media);
  std::filesystem::create_symlink("/etc", media + "/out");
  std::filesystem::create_symlink("/etc/hostname", media + "/host.png");
  std::filesystem::create_symlink(media + "/heart.png", media + "/same.png");
  const auto ownMedia = [&media](std::string scene) {
    const std::size_t at = scene.find("media=\"");
    return scene.replace(at, scene.find('"', at + 7) - at + 1, "media=\"" + media + "\"");
  };
  WriteFile(dir / "own.xml", ownMedia(ExampleText("mask.xml")));
  LiveScene linked(module, dir / "own.xml");
  ASSERT_TRUE(linked.Open(&error)) << error;
  for (const char* name : {"out/hostname", "host.png", "out/../out/passwd"}) {
    EXPECT_FALSE(linked.SetField("heart", "fileName", name, &failure)) << name;
    EXPECT_TRUE(Contains(failure.message, "media folder")) << failure.message;
  }
  EXPECT_TRUE(linked.SetField("heart", "fileName", "same.png", &failure)) << failure.message;

  // Nor is a frame of a sequence beside the one named: every image the
  // sequence would load is looked at before the object is asked to.
  ASSERT_TRUE(testing::WriteLitImage(dir / "outside.png", 8, 8));
  std::filesystem::create_symlink(dir / "outside.png", media + "/spark_99.png");
  WriteFile(dir / "sequence.xml", ownMedia(ExampleText("path.xml")));
  LiveScene sequence(module, dir / "sequence.xml");
  ASSERT_TRUE(sequence.Open(&error)) << error;
  const std::string before = sequence.Text();
  EXPECT_FALSE(sequence.SetField(effect, "sequencePath", "spark_01.png", &failure));
  EXPECT_EQ(failure.status, 400);
  EXPECT_TRUE(Contains(failure.message, "spark_99.png leads out of it")) << failure.message;
  EXPECT_EQ(sequence.Text(), before);
  // A frame linked to another inside the folder is one of its images.
  std::filesystem::remove(media + "/spark_99.png");
  std::filesystem::create_symlink(media + "/spark_01.png", media + "/spark_99.png");
  EXPECT_TRUE(sequence.SetField(effect, "sequencePath", "spark_01.png", &failure)) << failure.message;
  EXPECT_TRUE(sequence.SetField(effect, "sequencePath", "none", &failure)) << failure.message;
}

TEST_F(PreviewServerTest, RequestsNotForThisServerAreRefused) {
  const std::string own = "127.0.0.1:" + std::to_string(server->Port());
  struct Case {
    std::string host;
    std::string origin;
    int status;
  };
  const Case cases[] = {
      {"evil.example:" + std::to_string(server->Port()), "", 403},
      {own, "http://evil.example", 403},
      {own, "http://" + own, 200},
      {own, "", 200},
  };
  for (const Case& c : cases) {
    httplib::Headers headers = {{"Host", c.host}};
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    auto read = Client()->Get("/api/scene", headers);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, c.status) << c.host << " " << c.origin << ": " << read->body;
    auto write = Client()->Post("/api/field", headers, R"({"object":"water","key":"gravity","value":3})", kJson);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, c.status) << c.host << " " << c.origin;
    if (c.status == 403) {
      EXPECT_TRUE(Contains(write->body, "refused")) << write->body;
    }
  }
  // Only the accepted writes changed the scene.
  StopServer();
  EXPECT_EQ(scene->Text().find("gravity=\"8\""), std::string::npos);
}

// A second server on a port in use is refused rather than sharing it (the
// kernel would split the page's requests between the two).
TEST_F(PreviewServerTest, APortInUseIsRefused) {
  ServeOptions options;
  options.port = server->Port();
  PreviewServer second(*scene, options);
  std::string error;
  EXPECT_FALSE(second.Bind(&error));
  EXPECT_TRUE(Contains(error, "the port is taken")) << error;
}

// Two pages at once: one plays frames in order, the other scrubs and edits.
// Each answer is whole and right for the state it was asked in.
TEST_F(PreviewServerTest, TwoClientsAtOnce) {
  const auto reference = RenderInOrder(module, path, 99);
  ASSERT_EQ(reference.size(), 100u);
  std::vector<std::string> played(100);
  std::thread player([&] {
    auto client = Client();
    for (int f = 0; f < 100; ++f) {
      auto result = client->Get(("/api/frame?n=" + std::to_string(f)).c_str());
      if (result && result->status == 200) played[static_cast<std::size_t>(f)] = result->body;
    }
  });
  int edits = 0;
  {
    auto client = Client();
    for (int i = 0; i < 20; ++i) {
      const std::string n = std::to_string((i * 37) % 100);
      auto frame = client->Get(("/api/frame?n=" + n).c_str());
      EXPECT_TRUE(frame && frame->status == 200);
      auto object = client->Get("/api/object?name=water");
      EXPECT_TRUE(object && object->status == 200);
      // Set and set back: the scene ends as it began, through many versions.
      const double size = i % 2 == 0 ? 24 : 16;
      auto edit =
          client->Post("/api/field", json({{"object", "water"}, {"key", "size"}, {"value", size}}).dump(), kJson);
      if (edit && edit->status == 200) ++edits;
    }
  }
  player.join();
  EXPECT_EQ(edits, 20);
  // Every frame arrived whole; those asked for while the size was 16 (as
  // at the start) are the reference frames. The last edit set it back.
  int matching = 0;
  for (std::size_t f = 0; f < 100; ++f) {
    ASSERT_FALSE(Pixels(played[f]).empty()) << f;
    if (Pixels(played[f]) == reference[f]) ++matching;
  }
  EXPECT_GT(matching, 0);
  EXPECT_FALSE(Get("/api/scene")["dirty"].get<bool>());
  for (const int f : {0, 33, 99}) EXPECT_EQ(Pixels(Frame(f)), reference[static_cast<std::size_t>(f)]) << f;
}

// An edit in a text editor reaches the page: the scene is loaded again
// (under unsaved edits once the page chooses the file; the edits one undo
// away), a file that does not load is
// reported and leaves the scene as it was, and Save never overwrites a
// change it has not seen.
TEST_F(PreviewServerTest, TheFileChangingOnTheDiskIsLoadedAgain) {
  auto waitForVersion = [this](int64_t after) {
    for (int i = 0; i < 500; ++i) {
      const json s = Get("/api/scene");
      if (s["version"].get<int64_t>() > after) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the scene did not change";
    return json();
  };
  const std::string original = ReadFile(path);
  const std::string before = Frame(60);
  Post("/api/field", {{"object", "water"}, {"key", "speed"}, {"value", 90}});
  int64_t version = Get("/api/scene")["version"];

  std::string changed = original;
  changed.replace(changed.find("gravity=\"8\""), 11, "gravity=\"2\"");
  // Written as editors do (renamed over it): the server watching never
  // reads it half written, which it would report as a file that does not
  // load.
  ReplaceFile(path, changed);
  json s = waitForVersion(version);
  // Met by unsaved edits, the change is offered; the page keeps the file.
  EXPECT_EQ(s["diskOffered"], true);
  EXPECT_EQ(Field(Get("/api/object?name=water"), "speed")["value"], 90);
  s = Post("/api/keep", {{"keep", "disk"}});
  EXPECT_EQ(s["dirty"], false);
  EXPECT_EQ(s["diskProblem"], "");
  const json water = Get("/api/object?name=water");
  EXPECT_EQ(Field(water, "gravity")["value"], 2);
  EXPECT_EQ(Field(water, "speed")["value"], 135);
  EXPECT_NE(Pixels(Frame(60)), Pixels(before));
  // Undo gives back the edited scene the reload replaced.
  Post("/api/undo", json::object());
  EXPECT_EQ(Field(Get("/api/object?name=water"), "speed")["value"], 90);
  EXPECT_EQ(Field(Get("/api/object?name=water"), "gravity")["value"], 8);

  // Half-written: reported, and the scene shown stays.
  version = Get("/api/scene")["version"];
  ReplaceFile(path, "<scene width=\"480\"><object type=");
  s = waitForVersion(version);
  EXPECT_TRUE(Contains(s["diskProblem"].get<std::string>(), "fountain.xml:1")) << s.dump();
  EXPECT_EQ(Field(Get("/api/object?name=water"), "speed")["value"], 90);
  EXPECT_TRUE(Contains(Get("/api/check")["diskProblem"].get<std::string>(), "the scene shown is the one before"));

  // Written whole again: loaded. A save right after a change it has not
  // seen yet loads the change instead of overwriting it.
  version = Get("/api/scene")["version"];
  ReplaceFile(path, original);
  waitForVersion(version);
  Post("/api/field", {{"object", "water"}, {"key", "speed"}, {"value", 70}});
  StopServer();
  WriteFile(path, changed);
  ApiError failure;
  EXPECT_FALSE(scene->Save(&failure));
  EXPECT_EQ(failure.status, 409);
  // The unsaved edits met the change: the page chooses which to keep.
  EXPECT_TRUE(Contains(failure.message, "keep the page's edits")) << failure.message;
  EXPECT_EQ(ReadFile(path), changed);
  ASSERT_TRUE(scene->Keep(true, &failure)) << failure.message;
  EXPECT_TRUE(Contains(scene->Text(), "gravity=\"2\""));
}

}  // namespace
}  // namespace motes::host
