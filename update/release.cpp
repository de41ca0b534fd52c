/*
 * Decides whether a downloaded file fits the installation it was offered to. check_release
 * compares three sources in turn: the kind shown by the file's first bytes, a trusted comment in
 * the release script's form, and for a .deb or .rpm the name and version that the package tool
 * reads from it. The first mismatch ends the check with an error that names both sides. No
 * signature is checked here and no state is kept between calls; the trusted comment is used as
 * passed in.
 */
#include "update/release.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "update/tools.h"

namespace marn::update {

namespace fs = std::filesystem;

namespace {

// The time dpkg-deb or rpm gets in read_package; past it tools::run returns an error.
constexpr std::chrono::milliseconds query_limit{60'000};

// The low byte comes first: bytes 0x3e 0x00 give 62, the x86-64 machine number.
std::uint16_t little_endian_16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool is_appimage(std::string_view head) {
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  constexpr int elf_64_bit = 2, little_endian = 1, executable = 2, shared_object = 3, x86_64 = 62;
  // The length test comes first because the reads below reach byte 19. The literal is in two
  // pieces because E is a hex digit and would otherwise be taken into the `\x7f` escape.
  if (head.size() < 20 ||
      !head.starts_with("\x7f"
                        "ELF") ||
      b[4] != elf_64_bit || b[5] != little_endian)
    return false;
  // The AppImage runtime marks its ELF header's padding with "AI" and the AppImage type, 1 or 2.
  if (b[8] != 'A' || b[9] != 'I' || (b[10] != 1 && b[10] != 2)) return false;
  // The ELF type is at offset 16 and the machine at 18. A position-independent executable carries
  // the shared-object type, so both types pass.
  const std::uint16_t type = little_endian_16(b + 16);
  return (type == executable || type == shared_object) && little_endian_16(b + 18) == x86_64;
}

// An ar archive whose first member is debian-binary.
bool is_deb(std::string_view head) {
  // The archive magic is 8 bytes long, so the first member's name starts at offset 8. The magic
  // test also guards substr, which throws when the text is shorter than that.
  return head.starts_with("!<arch>\n") && head.substr(8).starts_with("debian-binary");
}

// The rpm lead's magic.
bool is_rpm(std::string_view head) { return head.starts_with("\xed\xab\xee\xdb"); }

// Each phrase has to read well after "the update is" in check_release's errors.
std::string described(BundleKind kind) {
  switch (kind) {
    case BundleKind::appimage:
      return "an AppImage";
    case BundleKind::deb:
      return "a .deb package";
    case BundleKind::rpm:
      return "an .rpm package";
    case BundleKind::unknown:
      break;
  }
  return "no kind of package this program installs from";
}

// Splits at every single space and keeps empty words, so `a  b` gives three words and a trailing
// space adds an empty one. The views point into `text`, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return words;
    start = end + 1;
  }
}

// A package name as Debian and rpm allow it: lower-case letters, digits, `+`, `-` and `.`.
bool is_package_name(std::string_view word) {
  return word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
         });
}

BundleKind kind_of_file_name(std::string_view file) {
  if (file.ends_with(".AppImage")) return BundleKind::appimage;
  if (file.ends_with(".deb")) return BundleKind::deb;
  if (file.ends_with(".rpm")) return BundleKind::rpm;
  return BundleKind::unknown;
}

// Takes a copy because it rewrites `~` to `-` before parsing: `0.3.0~rc.1` is read as
// `0.3.0-rc.1`. Text that does not parse matches no version.
bool same_version(std::string text, const Version& version) {
  std::replace(text.begin(), text.end(), '~', '-');
  auto parsed = parse_version(text);
  return parsed && *parsed == version;
}

}  // namespace

BundleKind sniff_kind(const fs::path& file) {
  std::array<char, 64> head{};
  std::ifstream in(file, std::ios::binary);
  in.read(head.data(), head.size());
  // A file that cannot be opened gives a count of 0, and a short one a short view, so the tests
  // see just the bytes really read.
  const std::string_view bytes(head.data(), static_cast<std::size_t>(in.gcount()));
  if (is_appimage(bytes)) return BundleKind::appimage;
  if (is_deb(bytes)) return BundleKind::deb;
  if (is_rpm(bytes)) return BundleKind::rpm;
  return BundleKind::unknown;
}

std::optional<SignedRelease> release_script_comment(std::string_view trusted_comment) {
  const auto words = words_of(trusted_comment);
  if (words.size() != 3 && words.size() != 4) return std::nullopt;
  auto version = parse_version(words[1]);
  // With four words the third is the kind itself; with three it is the file name, whose extension
  // gives the kind.
  const BundleKind kind = words.size() == 4 ? bundle_named(words[2]) : kind_of_file_name(words[2]);
  // The last word is empty when the comment ends in a space, which words_of turns into a word of
  // its own.
  if (!is_package_name(words[0]) || !version || kind == BundleKind::unknown || words.back().empty())
    return std::nullopt;
  return SignedRelease{std::string(words[0]), std::move(*version), std::string(words[1]), kind};
}

bool package_version_is(std::string_view package_version, const Version& version) {
  // In `1:0.3.0-1` the epoch `1` is dropped and `0.3.0-1` goes on. An epoch that is empty or not
  // all digits is a mismatch.
  if (const std::size_t colon = package_version.find(':'); colon != std::string_view::npos) {
    const std::string_view epoch = package_version.substr(0, colon);
    if (epoch.empty() || !std::all_of(epoch.begin(), epoch.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    package_version.remove_prefix(colon + 1);
  }
  // The whole text is tried first, since a `-` may begin a pre-release instead of a revision.
  // `0.3.0-1` first parses as pre-release `1` of 0.3.0, which differs from 0.3.0; cutting at the
  // last `-` then leaves `0.3.0`, which matches.
  if (same_version(std::string(package_version), version)) return true;
  const std::size_t revision = package_version.rfind('-');
  return revision != std::string_view::npos && same_version(std::string(package_version.substr(0, revision)), version);
}

Result<PackageIdentity> read_package(BundleKind kind, const fs::path& file, const std::stop_token& stop) {
  // The doubled backslashes pass `\n` on as two characters, which the package tool itself turns
  // into a line break.
  Process query;
  if (kind == BundleKind::deb)
    query = {tools::dpkg_deb, {"--show", "--showformat=${Package}\\n${Version}\\n", file.string()}, {}};
  else if (kind == BundleKind::rpm)
    query = {tools::rpm, {"--query", "--package", "--queryformat", "%{NAME}\\n%{VERSION}\\n", file.string()}, {}};
  else
    return fail(std::string("only a .deb or an .rpm names its package"));
  auto read = tools::run(query, query_limit, stop);
  if (!read) return fail(read.error());
  // Two lines: the name, then the version.
  const std::string_view out = read->out;
  const std::size_t first = out.find('\n');
  // Without a first line break the second search is skipped, as npos + 1 would wrap to 0 and
  // search from the start.
  const std::size_t second = first == std::string_view::npos ? first : out.find('\n', first + 1);
  if (read->exit_code() != 0 || second == std::string_view::npos || first == 0 || second == first + 1)
    return fail("the update's package cannot be read: " + tools::last_line(read->err));
  // For `ulvarion-marn\n0.3.0\n` the breaks are at 13 and 19, so the version is the 5 characters
  // from 14.
  return PackageIdentity{std::string(out.substr(0, first)), std::string(out.substr(first + 1, second - first - 1))};
}

Result<void> check_release(const fs::path& file, std::string_view trusted_comment, BundleKind kind,
                           std::string_view offered_version, const std::stop_token& stop) {
  auto offered = parse_version(offered_version);
  if (!offered) return fail("the offered version " + std::string(offered_version) + " is not a semantic version");
  const std::string offered_text(offered_version);

  // The bytes are checked before a package tool is started, so a file of another kind is not
  // handed to dpkg-deb or rpm.
  const BundleKind found = sniff_kind(file);
  if (found != kind)
    return fail("the update is " + described(found) + ", but this program was installed from " + described(kind));

  if (auto release = release_script_comment(trusted_comment)) {
    if (release->program != program_package) return fail("the update is signed as a release of " + release->program);
    // Parsed versions are compared, so a difference in build metadata alone is no mismatch; the
    // error shows the texts as written.
    if (!(release->version == *offered))
      return fail("the update is signed as version " + release->version_text + " but offered as " + offered_text);
    if (release->kind != kind)
      return fail("the update is signed as " + described(release->kind) + ", but this program was installed from " +
                  described(kind));
  }

  // An AppImage skips this step, because read_package fails for any kind but these two.
  if (kind == BundleKind::deb || kind == BundleKind::rpm) {
    auto package = read_package(kind, file, stop);
    if (!package) return fail(package.error());
    if (package->name != program_package)
      return fail("the update is the package " + package->name + ", not " + std::string(program_package));
    if (!package_version_is(package->version, *offered))
      return fail("the update's package has version " + package->version + " but is offered as " + offered_text);
  }
  return {};
}

}  // namespace marn::update
