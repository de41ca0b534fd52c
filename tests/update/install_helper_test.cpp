// The root side of a package update: the built install helper, run as root as pkexec would run it,
// installs a real .deb through dpkg only when the package is what was offered and signed by the
// key built into it. Runs only as root (as CI does), and only when this machine has no
// ulvarion-marn package of its own that the test packages would replace.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <glib.h>

#include "tests/update/support.h"

namespace marn::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

const fs::path helper = MARN_BUILT_INSTALL_HELPER;
// The key the build trusts; `make build` makes it.
const fs::path build_key = MARN_BUILD_UPDATE_KEY;
const fs::path installed_file = "/usr/share/ulvarion-marn-test/version";

struct HelperRun {
  int status = -1;
  std::string errors;
};

HelperRun run_helper(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(helper.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  g_autofree char* err = nullptr;
  int status = 0;
  HelperRun run;
  if (g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err, &status,
                   nullptr)) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = err ? err : "";
  }
  return run;
}

std::string installed_version() {
  g_autofree char* out = nullptr;
  const char* argv[] = {"dpkg-query", "--show", "--showformat=${db:Status-Abbrev}${Version}", "ulvarion-marn", nullptr};
  g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
               nullptr, nullptr, nullptr);
  std::string status = out ? out : "";
  return status.starts_with("ii ") ? status.substr(3) : "";
}

class InstallHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the install helper runs as root";
    if (!fs::exists(build_key / "minisign.key")) GTEST_SKIP() << "this build has no update key of its own (make build)";
    if (!installed_version().empty()) GTEST_SKIP() << "an ulvarion-marn package is installed here";
    key = {build_key / "minisign.key", read_file(build_key / "minisign.pub"), ""};
    testing::run_ok({"dpkg", "--install", testing::make_deb(dir.path(), "ulvarion-marn", "0.2.4", "0.2.4").string()});
  }
  void TearDown() override {
    if (!IsSkipped()) testing::run_ok({"dpkg", "--purge", "ulvarion-marn"});
  }

  std::string signature_of(const fs::path& file, const std::string& comment = "") {
    return testing::base64(testing::sign(key, file, false, comment));
  }

  testing::TempDir dir;
  testing::KeyPair key;
};

TEST_F(InstallHelper, InstallsOnlyASignedPackageOfTheOfferedVersionAndKind) {
  const fs::path good = testing::make_deb(dir.path(), "ulvarion-marn", "0.3.0", "0.3.0");
  const std::string good_signature = signature_of(good, "ulvarion-marn 0.3.0 deb ulvarion-marn_0.3.0_amd64.deb");

  // Another package of the same name and version, in place of the one the signature is for.
  fs::create_directory(dir / "swap");
  const fs::path swapped = testing::make_deb(dir / "swap", "ulvarion-marn", "0.3.0", "evil");
  const fs::path older = testing::make_deb(dir.path(), "ulvarion-marn", "0.2.0", "0.2.0");
  const fs::path other = testing::make_deb(dir.path(), "other-app", "0.3.0", "other");
  const fs::path appimage = dir / "app.AppImage";
  testing::write_file(appimage, testing::appimage_bytes("app"));
  auto other_key = testing::make_key(dir.path(), "other");
  const std::string foreign_signature = testing::base64(testing::sign(other_key, good));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string refusal;
  };
  const std::vector<Case> cases{
      {"file swapped after the check",
       {"deb", "0.3.0", good_signature, swapped.string()},
       "does not match the download"},
      {"signed by another key", {"deb", "0.3.0", foreign_signature, good.string()}, "signed by another key"},
      {"older version offered as such",
       {"deb", "0.2.0", signature_of(older), older.string()},
       "not newer than the installed 0.2.4"},
      {"older version offered as newer",
       {"deb", "0.3.0", signature_of(older), older.string()},
       "has version 0.2.0 but is offered as 0.3.0"},
      {"offered as another version than signed",
       {"deb", "0.3.1", good_signature, good.string()},
       "signed as version 0.3.0"},
      {"another program's package", {"deb", "0.3.0", signature_of(other), other.string()}, "is the package other-app"},
      {"an AppImage", {"deb", "0.3.0", signature_of(appimage), appimage.string()}, "is an AppImage"},
      {"a .deb as an rpm install", {"rpm", "0.3.0", signature_of(good), good.string()}, "is a .deb package"},
      {"an unknown kind",
       {"appimage", "0.3.0", good_signature, good.string()},
       "cannot install a package of kind appimage"},
      {"a folder", {"deb", "0.3.0", good_signature, dir.path().string()}, "is not a file"},
      {"a symbolic link", {"deb", "0.3.0", good_signature, (dir / "link.deb").string()}, "cannot open"},
      {"too few arguments", {"deb", "0.3.0", good.string()}, "usage:"},
  };
  fs::create_symlink(good, dir / "link.deb");
  for (const auto& c : cases) {
    const HelperRun run = run_helper(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.errors.find(c.refusal), std::string::npos) << c.name << ": " << run.errors;
    EXPECT_EQ(installed_version(), "0.2.4") << c.name;
    EXPECT_EQ(read_file(installed_file), "0.2.4") << c.name;
  }

  // The updater hands on the manifest's signature as it came, here in base64 and of the older `Ed` kind.
  const std::string as_served = testing::base64(testing::sign(key, good, true, "ulvarion-marn 0.3.0 deb good.deb"));
  const HelperRun run = run_helper({"deb", "0.3.0", testing::base64(as_served), good.string()});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(installed_version(), "0.3.0");
  EXPECT_EQ(read_file(installed_file), "0.3.0");
}

}  // namespace
}  // namespace marn::update
