// The update commands from check to restart, against an update server on a loopback port, with
// an AppImage-kind installation in a temporary folder and signatures made by minisign.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/pending.h"
#include "tests/support/fake_app.h"
#include "tests/update/support.h"
#include "update/update_commands.h"

namespace marn::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The endpoint template in settings() filled with linux, x86_64 and 0.2.4. If current_version or
// the template changes there, this path has to change too, or publish() would set an answer for a
// path that the check does not ask for.
constexpr const char* manifest_path = "/updates/linux/x86_64/0.2.4";
// SetUp() writes these bytes as the installed program and expect_untouched() compares against
// them, so bytes that a test publishes must differ from them for a wrongful replacement to show.
constexpr const char* old_bytes = "#!/bin/sh\necho old version\n";

// The mask drops the file type bits of st_mode and keeps the permission bits with setuid, setgid
// and sticky. When stat fails, the zeroed struct makes this return 0, so a comparison with 0750
// fails as well.
mode_t mode_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// gtest builds a new fixture for each test, so folder, server answers, waiting update and recorded
// restart start afresh. A test usually calls publish(), then runs commands by name through call().
// Each call gets its own Updater, so what a check found reaches the install through `pending`
// alone.
class UpdateCommands : public ::testing::Test {
 protected:
  // The install folder holds the program and nothing else, which lets the tests find leftovers by
  // counting its entries; releases are written and signed in the other folder to keep that count
  // at 1. Mode 0750 is not a usual default for new files, so finding it again after an install
  // shows that it was carried over.
  void SetUp() override {
    fs::create_directory(dir / "install");
    fs::create_directory(dir / "release");
    key = testing::make_key(dir.path(), "release");
    write_file(program, old_bytes);
    fs::permissions(program, fs::perms(0750));
  }

  // Returns a new value at each call, so a test can change its copy, such as the key, without
  // touching later calls. The test server speaks plain http on loopback, which is why
  // allow_loopback_http must be on for the ordinary cases.
  UpdaterSettings settings() const {
    return {.endpoint = server.url("/updates/{{target}}/{{arch}}/{{current_version}}"),
            .public_key = key.setting,
            .current_version = "0.2.4",
            .http = {.user_agent = "ulvarion-marn/0.2.4 (updater)", .allow_loopback_http = true}};
  }

  // Runs one of the update commands with a fresh updater of these settings.
  Outcome call(const std::string& name, const std::optional<UpdaterSettings>& with = std::nullopt) {
    // The updater gets the installation through a callback that reads the member, so a test that
    // changes installation.kind affects its next call. The restart callback below only records the
    // path, so no program is started.
    Updater updater(with.value_or(settings()), [this] { return installation; });
    for (const Command& command : update_commands(pending, updater, [this](const fs::path& p) { restarted = p; }))
      if (command.name == name) return run_command(command, {}, app);
    // A misspelt command name ends here as a failed outcome, so tests that expect a failure also
    // have to check the reason.
    return fail(json("no such command"));
  }

  // Serves a manifest offering `version` with the download `bytes`, signed by `signer` (the
  // release key when unset) with `comment` (minisign's own when empty), or carrying `signature` as given.
  void publish(const std::string& version, const std::string& bytes, const testing::KeyPair* signer = nullptr,
               std::optional<std::string> signature = std::nullopt, const std::string& comment = "") {
    // The file is written first because the signing works on a file, while the server later sends
    // the same bytes from memory. Publishing the same version again overwrites the file and signs
    // it anew.
    const fs::path file = dir / "release" / ("app-" + version + ".AppImage");
    write_file(file, bytes);
    // A signature passed in wins over `signer` and `comment`, which are then not used. The `false`
    // asks for the prehashed form, not the legacy one.
    if (!signature) signature = testing::sign(signer ? *signer : key, file, false, comment);
    // The platform key is built from the current installation.kind, so a test for another kind
    // must set it before it publishes.
    json manifest{{"version", version},
                  {"notes", "Calls start faster."},
                  {"pub_date", "2026-12-15T10:00:00Z"},
                  {"platforms",
                   {{"linux-x86_64-" + std::string(bundle_name(installation.kind)),
                     {{"url", server.url("/files/app.AppImage")}, {"signature", *signature}}}}}};
    // Both answers replace what was set for these paths before. A test that wants a failing
    // download therefore sets its own answer after publish(), not before it.
    server.answer(manifest_path, {200, manifest.dump(), {}});
    server.answer("/files/app.AppImage", {200, bytes, {}});
  }

  // Checks, then installs what the server offers: that fails with `reason` and changes nothing.
  void expect_refused(const std::string& name, const std::string& reason) {
    // The check has to succeed even for a bad signature or a wrong package, so that the refusal is
    // known to come from the install. An ASSERT here leaves this function only and the caller's
    // loop goes on, hence the case name in each message.
    ASSERT_TRUE(call("update_check").ok()) << name;
    auto installed = call("update_install");
    ASSERT_FALSE(installed.ok()) << name;
    EXPECT_NE(installed.error().get<std::string>().find(reason), std::string::npos)
        << name << ": " << installed.error();
    expect_untouched();
  }

  // The old program is there unchanged, nothing else was left in its folder, and no restart came.
  void expect_untouched() {
    EXPECT_EQ(read_file(program), old_bytes);
    EXPECT_EQ(mode_of(program), 0750u);
    // The distance from the first entry to the end iterator counts the folder's entries: 1 is the
    // program alone, and a temporary or backup file left behind would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
    EXPECT_FALSE(restarted.has_value());
  }

  // Members are initialised in the order they are declared: `program` is built from `dir`, and
  // `installation` from `program`, so these must keep their order.
  testing::TempDir dir;
  testing::UpdateServer server;
  testing::KeyPair key;
  fs::path program = dir / "install" / "Ulvarion_Marn-x86_64.AppImage";
  Installation installation{BundleKind::appimage, program};
  // The slot between the commands: a successful check fills or clears it and an install takes the
  // update out. It lives as long as the test, unlike the Updater of each call.
  Pending pending;
  testing::FakeApp app;
  // Unset until a command asks for a restart, then the path it asked to start. A test that
  // installs twice resets it in between.
  std::optional<fs::path> restarted;
};

TEST_F(UpdateCommands, OffersInstallsInPlaceAndRestarts) {
  // The bytes need a real AppImage header, since the install looks at the kind of the download and
  // refuses a plain script.
  const std::string new_bytes = testing::appimage_bytes("new version");
  publish("0.3.0", new_bytes, nullptr, std::nullopt,
          "ulvarion-marn 0.3.0 appimage ulvarion-marn-0.3.0-x86_64.AppImage");

  auto offer = call("update_check");
  ASSERT_TRUE(offer.ok()) << offer.error();
  // Compares the whole object, so the answer may carry neither the download address nor the
  // signature nor pub_date, all of which the manifest has.
  EXPECT_EQ(*offer, (json{{"version", "0.3.0"}, {"notes", "Calls start faster."}}));

  auto installed = call("update_install");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, json(nullptr));
  EXPECT_EQ(read_file(program), new_bytes);
  EXPECT_EQ(mode_of(program), 0750u);  // the old file's mode, executable bits kept
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
  EXPECT_EQ(restarted, program);

  auto requests = server.requests();
  // One request for the manifest and one for the download: the install works from what the check
  // stored and does not fetch the manifest a second time.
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

// The published bytes are a shell script, which would also be refused for its kind. Since the
// expected reasons speak of the signature, the cases also fix that the signature is judged before
// the kind.
TEST_F(UpdateCommands, ABadSignatureNeverReplacesAnything) {
  auto other = testing::make_key(dir.path(), "other");
  // Signed with the release key but for different content, so the key id matches and only the
  // comparison with the downloaded bytes can refuse it.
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
    expect_refused(c.name, c.reason);
  }
}

TEST_F(UpdateCommands, CheckAnswersNothingForNoNewerVersionAndFailsOnBrokenAnswers) {
  struct Case {
    const char* name;
    testing::UpdateServer::Answer manifest;
    // A set value of json(nullptr) is something else than unset: the check succeeds and answers
    // that there is nothing newer.
    std::optional<json> offer;  // unset: the check fails
  };
  auto manifest = [](const char* version, const char* platform) {
    return json{{"version", version},
                {"platforms", {{platform, {{"url", "https://d.example/app"}, {"signature", "s"}}}}}}
        .dump();
  };
  // Follows semantic version order against 0.2.4: build metadata does not count, so 0.2.4+nightly
  // is equal; 0.2.4-rc.1 comes before 0.2.4; 0.2.5-rc.1 comes after it because the patch number
  // decides first. Version 9.0.0 is newer but has no download for this platform, which is a
  // failure and not a null answer.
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
      // The slot is not looked at after a failed check, so this test leaves open whether the
      // earlier update survives one.
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error();
    EXPECT_EQ(*outcome, *c.offer) << c.name;
    auto slot = pending.take();
    ASSERT_TRUE(slot.ok());
    // For a null answer the 9.9.9 put in above must be gone, or a later install would use an
    // update that the last check did not offer.
    EXPECT_EQ(slot->has_value(), !c.offer->is_null()) << c.name;
  }
}

TEST_F(UpdateCommands, FailedDownloadsLeaveTheProgramAsItWas) {
  struct Case {
    const char* name;
    testing::UpdateServer::Answer download;
    std::string error;  // a part of the error text
  };
  // The redirect case starts on the loopback server, where plain http is allowed, and leads to
  // another host, where it is not: the rule holds for the redirect's target too.
  const std::vector<Case> cases{
      {"missing file", {404, "", {}}, "Download request failed with status: 404"},
      {"server error", {503, "", {}}, "Download request failed with status: 503"},
      {"redirect to plain http elsewhere",
       {302, "", {{"Location", "http://downloads.example/app"}}},
       "only over https"},
  };
  for (const auto& c : cases) {
    // These bytes are no AppImage, but the expected errors come from the download itself, before
    // the content matters.
    publish("0.3.0", "new");
    server.answer("/files/app.AppImage", c.download);
    expect_refused(c.name, c.error);
  }
}

TEST_F(UpdateCommands, InstallsTheAppImageInsideACompressedArchive) {
  const fs::path staging = dir / "release" / "staging";
  fs::create_directory(staging);
  // README goes into the archive ahead of the AppImage, so taking simply the first entry would
  // install the wrong file.
  write_file(staging / "README", "read me");
  write_file(staging / "Ulvarion_Marn-0.3.0-x86_64.AppImage", testing::appimage_bytes("archived version"));
  const fs::path archive = dir / "release" / "app.tar.gz";
  testing::run_ok(
      {"tar", "-czf", archive.string(), "-C", staging.string(), "README", "Ulvarion_Marn-0.3.0-x86_64.AppImage"});
  // The signature covers the compressed archive as downloaded, not the AppImage inside it.
  publish("0.3.0", read_file(archive));

  ASSERT_TRUE(call("update_check").ok());
  auto installed = call("update_install");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(program), testing::appimage_bytes("archived version"));
  EXPECT_EQ(mode_of(program), 0750u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "install"), fs::directory_iterator()), 1);
  EXPECT_EQ(restarted, program);

  // An archive without an AppImage changes nothing.
  testing::run_ok({"tar", "-czf", archive.string(), "-C", staging.string(), "README"});
  publish("0.3.0", read_file(archive));
  // The first half replaced the program and recorded a restart; both are put back because
  // expect_refused() compares with the old bytes and wants no restart.
  write_file(program, old_bytes);
  restarted.reset();
  expect_refused("an archive without an AppImage", "holds no AppImage");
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
  // Stands for both refusals above: the missing key and the plain http address are noticed before
  // a request goes out.
  EXPECT_TRUE(server.requests().empty());

  // An installation of unknown kind (a build folder's program) asks nothing and says why.
  installation.kind = BundleKind::unknown;
  checked = call("update_check");
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.error().get<std::string>().find("kind is unknown"), std::string::npos) << checked.error();
  EXPECT_TRUE(server.requests().empty());
  expect_untouched();
}

TEST_F(UpdateCommands, AGenuineSignatureOnSomethingElseThanWasOfferedReplacesNothing) {
  const std::string appimage = testing::appimage_bytes("signed build");
  struct Case {
    const char* name;
    std::string bytes;
    std::string comment;
    std::string refusal;
  };
  // The first three carry a proper AppImage, so only the signed comment can give them away. The
  // last two leave the comment to minisign, which names no release, so the refusal must come from
  // the bytes.
  const std::vector<Case> cases{
      {"older release offered as newer", appimage, "ulvarion-marn 0.1.0 appimage ulvarion-marn-0.1.0-x86_64.AppImage",
       "signed as version 0.1.0 but offered as 0.3.0"},
      {"release for .deb installs", appimage, "ulvarion-marn 0.3.0 deb ulvarion-marn_0.3.0_amd64.deb",
       "signed as a .deb package"},
      {"another program's release", appimage, "other-app 0.3.0 appimage other-app-0.3.0-x86_64.AppImage",
       "release of other-app"},
      {"a .deb", read_file(testing::make_deb(dir.path(), "ulvarion-marn", "0.3.0", "x")), "",
       "is a .deb package, but this program was installed from an AppImage"},
      {"a script", "#!/bin/sh\necho new\n", "", "is no kind of package"},
  };
  for (const auto& c : cases) {
    publish("0.3.0", c.bytes, nullptr, std::nullopt, c.comment);
    expect_refused(c.name, c.refusal);
  }
}

// A package install runs pkexec and the install helper by their own paths: programs of those names
// that another program of the person put on PATH never run.
TEST_F(UpdateCommands, PackageInstallsNeverRunProgramsFromPath) {
  const fs::path other = testing::make_deb(dir.path(), "other-app", "0.3.0", "x");
  const fs::path deb = testing::make_deb(dir.path(), "ulvarion-marn", "0.3.0", "x");
  const fs::path fakes = dir / "fakes";
  fs::create_directory(fakes);
  // Each fake appends its own path to this file, so the file exists only if one of them ran, and
  // its content tells which.
  const fs::path ran = dir / "fake-ran";
  // The fakes exit with 0, so an install that used them would look successful instead of stopping
  // with an error.
  for (const char* name : {"pkexec", "dpkg", "dpkg-deb", "rpm", "install-update"}) {
    write_file(fakes / name, "#!/bin/sh\necho \"$0\" >> " + ran.string() + "\nexit 0\n");
    fs::permissions(fakes / name, fs::perms(0755));
  }
  // Copied into a string because setenv may invalidate the pointer that getenv returned, and the
  // old value is needed to restore PATH at the end.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (fakes.string() + ":" + path).c_str(), 1);
  installation.kind = BundleKind::deb;
  for (const fs::path& package : {other, deb}) {
    publish("0.3.0", read_file(package));
    ASSERT_TRUE(call("update_check").ok());
    auto installed = call("update_install");
    // The other program's package is refused here; the right one fails at /usr/bin/pkexec (or,
    // where that and an installed helper exist, at the helper, which trusts another key).
    ASSERT_FALSE(installed.ok()) << package;
    EXPECT_FALSE(restarted.has_value());
  }
  ::setenv("PATH", path.c_str(), 1);
  // gtest evaluates the streamed message only when the expectation fails, so the file is read only
  // if it exists.
  EXPECT_FALSE(fs::exists(ran)) << read_file(ran);
}

}  // namespace
}  // namespace marn::update
