// What a download must be before it replaces anything: its kind by its own bytes, its package's
// name and version as dpkg-deb and rpm read them from real packages, and the release script's
// trusted comment against the offered version.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/update/support.h"
#include "update/release.h"

namespace marn::update {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Whether `outcome` failed with an error containing `part`, or succeeded when `part` is empty.
::testing::AssertionResult refused_for(const Result<void>& outcome, const std::string& part) {
  // The empty part needs its own branch: it stands for an expected success, and a search for an
  // empty text would match whatever error came. Returning an AssertionResult lets the caller add
  // the case to the message.
  if (part.empty())
    return outcome ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "refused: " << outcome.error();
  if (outcome) return ::testing::AssertionFailure() << "accepted, expected: " << part;
  if (outcome.error().find(part) == std::string::npos)
    return ::testing::AssertionFailure() << "refused with: " << outcome.error() << ", expected: " << part;
  return ::testing::AssertionSuccess();
}

// Gives each test its own folder, so packages of the same name and version made by different tests
// do not overwrite each other.
class Release : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

// The file is a proper AppImage in each case and the program is of AppImage kind, so the outcome
// depends on the comment and the offered version alone.
TEST_F(Release, TrustedCommentsOfTheReleaseScriptMustNameWhatIsOffered) {
  const fs::path appimage = dir / "app.AppImage";
  write_file(appimage, testing::appimage_bytes("new"));
  struct Case {
    std::string comment;
    std::string offered;
    std::string refusal;  // empty: accepted
  };
  // The form that minisign writes by itself, with fields separated by tabs. It has a file name
  // with a version in it, but that is not taken as a statement about the release.
  const std::string minisign_default = "timestamp:1765792800\tfile:ulvarion-marn-0.3.0-x86_64.AppImage\thashed";
  // Build metadata does not count, so 0.3.0+build.7 passes as 0.3.0, while 0.3.0-rc.1 is another
  // version and is refused. The last rows name 0.1.0 and still pass: a second space, a leading v
  // or a capital letter means the comment is not in the release script's form, so it is not
  // compared at all.
  const std::vector<Case> cases{
      // The release script's form.
      {"ulvarion-marn 0.3.0 appimage ulvarion-marn-0.3.0-x86_64.AppImage", "0.3.0", ""},
      {"ulvarion-marn 0.3.0+build.7 appimage ulvarion-marn-0.3.0_build.7-x86_64.AppImage", "0.3.0", ""},
      {"ulvarion-marn 0.1.0 appimage ulvarion-marn-0.1.0-x86_64.AppImage", "0.3.0", "signed as version 0.1.0"},
      {"ulvarion-marn 0.3.0 appimage ulvarion-marn-0.3.0-x86_64.AppImage", "9.9.9", "offered as 9.9.9"},
      {"ulvarion-marn 0.3.0-rc.1 appimage ulvarion-marn-0.3.0-rc.1-x86_64.AppImage", "0.3.0", "signed as version"},
      {"ulvarion-marn 0.3.0 deb ulvarion-marn-0.3.0-x86_64.deb", "0.3.0", "signed as a .deb package"},
      {"other-app 0.3.0 appimage other-app-0.3.0-x86_64.AppImage", "0.3.0", "release of other-app"},
      // Its earlier form, which names the kind by the file's extension.
      {"ulvarion-marn 0.3.0 ulvarion-marn-0.3.0-x86_64.AppImage", "0.3.0", ""},
      {"ulvarion-marn 0.1.0 ulvarion-marn-0.1.0-x86_64.AppImage", "0.3.0", "signed as version 0.1.0"},
      {"ulvarion-marn 0.3.0 ulvarion-marn-0.3.0-x86_64.rpm", "0.3.0", "signed as an .rpm package"},
      // Other signers' forms say nothing this program could check.
      {minisign_default, "0.3.0", ""},
      {"", "0.3.0", ""},
      {"release 0.1.0 of ulvarion-marn", "0.3.0", ""},
      {"ulvarion-marn 0.1.0 nightly", "0.3.0", ""},
      {"ulvarion-marn  0.1.0 appimage file", "0.3.0", ""},
      {"ulvarion-marn v0.1.0 appimage file", "0.3.0", ""},
      {"Ulvarion-Marn 0.1.0 appimage file", "0.3.0", ""},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(refused_for(check_release(appimage, c.comment, BundleKind::appimage, c.offered, {}), c.refusal))
        << c.comment << " offered as " << c.offered;
}

TEST_F(Release, KindComesFromTheFilesOwnBytes) {
  // Changes single bytes of a valid AppImage: 10 is the AppImage type after the letters AI, 16 the
  // low byte of the ELF file type and 18 the low byte of the ELF machine. Each case can thus
  // differ from a good file in one property.
  auto elf = [](char type, char machine, char magic) {
    std::string bytes = testing::appimage_bytes("payload");
    bytes[10] = magic;
    bytes[16] = type;
    bytes[18] = machine;
    return bytes;
  };
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // unset: a real package made below
    BundleKind kind;
  };
  // Types 1 and 2 of the AppImage mark are accepted, and ELF types 2 and 3 but not 4. A .deb is
  // itself an ar archive, so the common ar magic is not enough without the right first member. The
  // cut-off header keeps 12 bytes, which include the AppImage mark but end before the ELF type at
  // byte 16.
  const std::vector<Case> cases{
      {"AppImage", testing::appimage_bytes("payload"), BundleKind::appimage},
      {"AppImage of type 1", elf(2, 0x3e, 1), BundleKind::appimage},
      {"position-independent AppImage", elf(3, 0x3e, 2), BundleKind::appimage},
      {"plain ELF program", elf(2, 0x3e, 0), BundleKind::unknown},
      {"AppImage for aarch64", elf(2, static_cast<char>(0xb7), 2), BundleKind::unknown},
      {"AppImage magic on a shared library's type", elf(4, 0x3e, 2), BundleKind::unknown},
      {"shell script", std::string("#!/bin/sh\necho hi\n"), BundleKind::unknown},
      {"ar archive of something else", std::string("!<arch>\nlib.o/          0 "), BundleKind::unknown},
      {"rpm lead alone", std::string("\xed\xab\xee\xdb"), BundleKind::rpm},
      {"empty file", std::string(), BundleKind::unknown},
      {"cut-off ELF header", testing::appimage_bytes("").substr(0, 12), BundleKind::unknown},
  };
  for (const auto& c : cases) {
    // One neutral name serves for all the cases, so a file extension cannot help to find the kind.
    const fs::path file = dir / "file";
    write_file(file, *c.bytes);
    EXPECT_EQ(sniff_kind(file), c.kind) << c.name;
  }
  EXPECT_EQ(sniff_kind(testing::make_deb(dir.path(), "ulvarion-marn", "0.3.0", "x")), BundleKind::deb);
  EXPECT_EQ(sniff_kind(testing::make_rpm(dir.path(), "ulvarion-marn", "0.3.0")), BundleKind::rpm);
  // A file that cannot be opened gives unknown, the same answer as an unfamiliar one, so the
  // caller needs no separate path for it.
  EXPECT_EQ(sniff_kind(dir / "missing"), BundleKind::unknown);
}

// Unlike AppImages, packages state their own name and version, and these are compared with the
// offer even when the signed comment says nothing.
TEST_F(Release, PackagesMustBeThisProgramInTheOfferedVersionAndKind) {
  const fs::path deb = testing::make_deb(dir.path(), "ulvarion-marn", "0.3.0", "x");
  const fs::path rpm = testing::make_rpm(dir.path(), "ulvarion-marn", "0.3.0");
  struct Case {
    const char* name;
    fs::path file;
    BundleKind kind;
    std::string offered;
    std::string refusal;
  };
  // In 1:0.3.1-2 the epoch 1 and the revision 2 belong to the packaging, which leaves 0.3.1. The
  // rpm version 0.4.0~rc.1 writes a pre-release with a tilde and matches 0.4.0-rc.1. The last
  // three have the right name and version, so only the kind of the installation speaks against
  // them.
  const std::vector<Case> cases{
      {"deb", deb, BundleKind::deb, "0.3.0", ""},
      {"rpm", rpm, BundleKind::rpm, "0.3.0", ""},
      {"deb with a Debian revision", testing::make_deb(dir.path(), "ulvarion-marn", "1:0.3.1-2", "x"), BundleKind::deb,
       "0.3.1", ""},
      {"rpm of a pre-release", testing::make_rpm(dir.path(), "ulvarion-marn", "0.4.0~rc.1"), BundleKind::rpm,
       "0.4.0-rc.1", ""},
      {"older deb offered as newer", testing::make_deb(dir.path(), "ulvarion-marn", "0.1.0", "x"), BundleKind::deb,
       "0.3.0", "has version 0.1.0 but is offered as 0.3.0"},
      {"older rpm offered as newer", testing::make_rpm(dir.path(), "ulvarion-marn", "0.1.0"), BundleKind::rpm, "0.3.0",
       "has version 0.1.0 but is offered as 0.3.0"},
      {"another program's deb", testing::make_deb(dir.path(), "other-app", "0.3.0", "x"), BundleKind::deb, "0.3.0",
       "is the package other-app"},
      {"another program's rpm", testing::make_rpm(dir.path(), "other-app", "0.3.0"), BundleKind::rpm, "0.3.0",
       "is the package other-app"},
      {"deb to an rpm install", deb, BundleKind::rpm, "0.3.0",
       "is a .deb package, but this program was installed from an .rpm"},
      {"rpm to a deb install", rpm, BundleKind::deb, "0.3.0",
       "is an .rpm package, but this program was installed from a .deb"},
      {"deb to an AppImage", deb, BundleKind::appimage, "0.3.0", "installed from an AppImage"},
  };
  // The empty comment keeps the check of signed comments out of these cases.
  for (const auto& c : cases)
    EXPECT_TRUE(refused_for(check_release(c.file, "", c.kind, c.offered, {}), c.refusal)) << c.name;

  auto identity = read_package(BundleKind::rpm, rpm, {});
  ASSERT_TRUE(identity.ok()) << identity.error();
  EXPECT_EQ(identity->name, "ulvarion-marn");
  EXPECT_EQ(identity->version, "0.3.0");
  // A file that only starts like a package is not read as one.
  const fs::path broken = dir / "broken.deb";
  // The text starts as a .deb does, so it gets past the look at its first bytes and fails only
  // when the package is read. The expected error is therefore not the one for an unknown kind.
  write_file(broken, "!<arch>\ndebian-binary   garbage");
  EXPECT_TRUE(refused_for(check_release(broken, "", BundleKind::deb, "0.3.0", {}), "cannot be read"));
}

// Tests the comparison alone, without building packages, so odd spellings are cheap to add here.
TEST(PackageVersions, MatchTheOfferedSemanticVersion) {
  struct Case {
    const char* package;
    const char* offered;
    bool same;
  };
  // 2:0.3.0-1 loses its epoch and its revision and matches 0.3.0. What follows a hyphen is not
  // simply cut off, though: 0.3.0-rc.1 must match the offered 0.3.0-rc.1. A tilde marks a
  // pre-release, so 0.3.0~rc.1 is not 0.3.0, and an epoch that is no number, as in x:0.3.0, makes
  // the whole version a mismatch.
  const std::vector<Case> cases{
      {"0.3.0", "0.3.0", true},
      {"0.3.0-1", "0.3.0", true},
      {"2:0.3.0-1", "0.3.0", true},
      {"0.3.0~rc.1", "0.3.0-rc.1", true},
      {"0.3.0~rc.1-1", "0.3.0-rc.1", true},
      {"0.3.0-rc.1", "0.3.0-rc.1", true},
      {"0.3.0+b1", "0.3.0", true},
      {"0.2.9", "0.3.0", false},
      {"0.3.0~rc.1", "0.3.0", false},
      {"0.30", "0.3.0", false},
      {"x:0.3.0", "0.3.0", false},
      {"", "0.3.0", false},
  };
  // The offered side is read as a semantic version first, so each entry in that column has to be a
  // valid one; the package side may be malformed or empty and then simply does not match.
  for (const auto& c : cases)
    EXPECT_EQ(package_version_is(c.package, *parse_version(c.offered)), c.same) << c.package << " vs " << c.offered;
}

}  // namespace
}  // namespace marn::update
