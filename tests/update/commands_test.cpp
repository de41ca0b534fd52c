// The update commands from check to restart, against an update server on a loopback port, with
// an AppImage-kind installation in a temporary folder and signatures made by minisign.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/pending.h"
#include "tests/shell/fake_app.h"
#include "tests/update/support.h"
#include "update/update_commands.h"

namespace marn::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

constexpr const char* manifest_path = "/updates/linux/x86_64/0.2.4";
constexpr const char* old_bytes = "#!/bin/sh\necho old version\n";

mode_t mode_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "install");
    fs::create_directory(dir / "release");
    key = testing::make_key(dir.path(), "release");
    write_file(program, old_bytes);
    fs::permissions(program, fs::perms(0750));
  }

  UpdaterSettings settings() const {
    return {.endpoint = server.url("/updates/{{target}}/{{arch}}/{{current_version}}"),
            .public_key = key.setting,
            .current_version = "0.2.4",
            .http = {.user_agent = "ulvarion-marn/0.2.4 (updater)", .allow_loopback_http = true}};
  }

  // Runs one of the update commands with a fresh updater of these settings.
  Outcome call(const std::string& name, const std::optional<UpdaterSettings>& with = std::nullopt) {
    Updater updater(with.value_or(settings()), [this] { return installation; });
    for (const Command& command : update_commands(pending, updater, [this](const fs::path& p) { restarted = p; }))
      if (command.name == name) return run_command(command, {}, app);
    return fail(json("no such command"));
  }

  // Serves a manifest offering `version` with the download `bytes`, signed by `signer` (the
  // release key when unset) or carrying `signature` as given.
  void publish(const std::string& version, const std::string& bytes, const testing::KeyPair* signer = nullptr,
               std::optional<std::string> signature = std::nullopt) {
    const fs::path file = dir / "release" / ("app-" + version + ".AppImage");
    write_file(file, bytes);
    if (!signature) signature = testing::sign(signer ? *signer : key, file);
    json manifest{
        {"version", version},
        {"notes", "Calls start faster."},
        {"pub_date", "2026-12-15T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64-appimage", {{"url", server.url("/files/app.AppImage")}, {"signature", *signature}}}}}};
    server.answer(manifest_path, {200, manifest.dump(), {}});
    server.answer("/files/app.AppImage", {200, bytes, {}});
  }

  // The old program is there unchanged, nothing else was left in its folder, and no restart came.
  void expect_untouched() {
    EXPECT_EQ(read_file(program), old_bytes);
    EXPECT_EQ(mode_of(program), 0750u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
    EXPECT_FALSE(restarted.has_value());
  }

  testing::TempDir dir;
  testing::UpdateServer server;
  testing::KeyPair key;
  fs::path program = dir / "install" / "Ulvarion_Marn-x86_64.AppImage";
  Installation installation{BundleKind::appimage, program};
  Pending pending;
  testing::FakeApp app;
  std::optional<fs::path> restarted;
};

TEST_F(UpdateCommands, OffersInstallsInPlaceAndRestarts) {
  publish("0.3.0", "#!/bin/sh\necho new version\n");

  auto offer = call("update_check");
  ASSERT_TRUE(offer.ok()) << offer.error();
  EXPECT_EQ(*offer, (json{{"version", "0.3.0"}, {"notes", "Calls start faster."}}));

  auto installed = call("update_install");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, json(nullptr));
  EXPECT_EQ(read_file(program), "#!/bin/sh\necho new version\n");
  EXPECT_EQ(mode_of(program), 0750u);  // the old file's mode, executable bits kept
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
  EXPECT_EQ(restarted, program);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, manifest_path);
  EXPECT_EQ(requests[0].accept, "application/json");
  EXPECT_EQ(requests[0].user_agent, "ulvarion-marn/0.2.4 (updater)");
  EXPECT_EQ(requests[1].path, "/files/app.AppImage");
  EXPECT_EQ(requests[1].accept, "application/octet-stream");

  // The update was taken out of the slot.
  auto again = call("update_install");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), json("no update is waiting"));
}

TEST_F(UpdateCommands, ABadSignatureNeverReplacesAnything) {
  auto other = testing::make_key(dir.path(), "other");
  const fs::path elsewhere = dir / "release" / "other-bytes";
  write_file(elsewhere, "other bytes");
  struct Case {
    const char* name;
    const testing::KeyPair* signer;
    std::optional<std::string> signature;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"signed by another key", &other, std::nullopt, "signed by another key"},
      {"signature of other bytes", nullptr, testing::sign(key, elsewhere), "does not match the download"},
      {"garbage signature", nullptr, "garbage", "neither a minisign signature"},
  };
  for (const auto& c : cases) {
    publish("0.3.0", "#!/bin/sh\necho evil\n", c.signer, c.signature);
    ASSERT_TRUE(call("update_check").ok()) << c.name;
    auto installed = call("update_install");
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_NE(installed.error().get<std::string>().find(c.reason), std::string::npos)
        << c.name << ": " << installed.error();
    expect_untouched();
  }
}

TEST_F(UpdateCommands, CheckAnswersNothingForNoNewerVersionAndFailsOnBrokenAnswers) {
  struct Case {
    const char* name;
    testing::UpdateServer::Answer manifest;
    std::optional<json> offer;  // unset: the check fails
  };
  auto manifest = [](const char* version, const char* platform) {
    return json{{"version", version},
                {"platforms", {{platform, {{"url", "https://d.example/app"}, {"signature", "s"}}}}}}
        .dump();
  };
  const std::vector<Case> cases{
      {"204", {204, "", {}}, json(nullptr)},
      {"same version", {200, manifest("0.2.4", "linux-x86_64"), {}}, json(nullptr)},
      {"same version with build metadata", {200, manifest("0.2.4+nightly", "linux-x86_64"), {}}, json(nullptr)},
      {"pre-release of the running version", {200, manifest("0.2.4-rc.1", "linux-x86_64"), {}}, json(nullptr)},
      {"lower version", {200, manifest("0.1.9", "linux-x86_64"), {}}, json(nullptr)},
      {"newer, plain platform key",
       {200, manifest("0.2.5-rc.1", "linux-x86_64"), {}},
       json{{"version", "0.2.5-rc.1"}, {"notes", nullptr}}},
      {"no platform for this program", {200, manifest("9.0.0", "linux-aarch64"), {}}, std::nullopt},
      {"server error", {500, "oops", {}}, std::nullopt},
      {"not JSON", {200, "<html>", {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each check starts with an update waiting: a successful check replaces it, a failed one does not matter.
    ASSERT_TRUE(pending.put(FoundUpdate{{"9.9.9", std::nullopt}, "https://d.example", "s"}).ok());
    server.answer(manifest_path, c.manifest);
    auto outcome = call("update_check");
    if (!c.offer) {
      EXPECT_FALSE(outcome.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error();
    EXPECT_EQ(*outcome, *c.offer) << c.name;
    auto slot = pending.take();
    ASSERT_TRUE(slot.ok());
    EXPECT_EQ(slot->has_value(), !c.offer->is_null()) << c.name;
  }
}

TEST_F(UpdateCommands, FailedDownloadsLeaveTheProgramAsItWas) {
  struct Case {
    const char* name;
    testing::UpdateServer::Answer download;
    std::string error;  // a part of the error text
  };
  const std::vector<Case> cases{
      {"missing file", {404, "", {}}, "Download request failed with status: 404"},
      {"server error", {503, "", {}}, "Download request failed with status: 503"},
      {"redirect to plain http elsewhere",
       {302, "", {{"Location", "http://downloads.example/app"}}},
       "only over https"},
  };
  for (const auto& c : cases) {
    publish("0.3.0", "new");
    server.answer("/files/app.AppImage", c.download);
    ASSERT_TRUE(call("update_check").ok());
    auto installed = call("update_install");
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_NE(installed.error().get<std::string>().find(c.error), std::string::npos)
        << c.name << ": " << installed.error();
    expect_untouched();
  }
}

TEST_F(UpdateCommands, InstallsTheAppImageInsideACompressedArchive) {
  const fs::path staging = dir / "release" / "staging";
  fs::create_directory(staging);
  write_file(staging / "README", "read me");
  write_file(staging / "Ulvarion_Marn-0.3.0-x86_64.AppImage", "#!/bin/sh\necho archived version\n");
  const fs::path archive = dir / "release" / "app.tar.gz";
  testing::run_ok(
      {"tar", "-czf", archive.string(), "-C", staging.string(), "README", "Ulvarion_Marn-0.3.0-x86_64.AppImage"});
  publish("0.3.0", read_file(archive));

  ASSERT_TRUE(call("update_check").ok());
  auto installed = call("update_install");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(program), "#!/bin/sh\necho archived version\n");
  EXPECT_EQ(mode_of(program), 0750u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
  EXPECT_EQ(restarted, program);

  // An archive without an AppImage changes nothing.
  testing::run_ok({"tar", "-czf", archive.string(), "-C", staging.string(), "README"});
  publish("0.3.0", read_file(archive));
  write_file(program, old_bytes);
  restarted.reset();
  ASSERT_TRUE(call("update_check").ok());
  auto refused = call("update_install");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().get<std::string>().find("holds no AppImage"), std::string::npos) << refused.error();
  expect_untouched();
}

TEST_F(UpdateCommands, RefusesWhatTheBuildOrInstallationDoesNotAllow) {
  publish("0.3.0", "new");

  // A build without a key offers nothing and says why.
  UpdaterSettings keyless = settings();
  keyless.public_key = "";
  auto checked = call("update_check", keyless);
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.error().get<std::string>().find("has no update key"), std::string::npos) << checked.error();

  // Plain http goes to loopback addresses only in test builds.
  UpdaterSettings release_build = settings();
  release_build.http.allow_loopback_http = false;
  checked = call("update_check", release_build);
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.error().get<std::string>().find("only over https"), std::string::npos) << checked.error();
  EXPECT_TRUE(server.requests().empty());

  // An installation of unknown kind downloads nothing and changes nothing.
  ASSERT_TRUE(call("update_check").ok());
  installation.kind = BundleKind::unknown;
  auto installed = call("update_install");
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().get<std::string>().find("kind is unknown"), std::string::npos) << installed.error();
  EXPECT_EQ(server.requests().size(), 1u);
  expect_untouched();
}

}  // namespace
}  // namespace marn::update
