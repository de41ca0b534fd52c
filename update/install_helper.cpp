// The root side of a package update. The program starts it through pkexec, after the person
// authorised it:
//
//   install-update KIND VERSION SIGNATURE PACKAGE
//
// KIND is deb or rpm, VERSION the offered version, SIGNATURE the download's minisign signature as
// the manifest gave it, base64-encoded, and PACKAGE the downloaded file. None of it is trusted:
// the package is copied to a file only root can change, and only that copy is checked against the
// update key built into this helper, must be this program's package of the named kind and version,
// newer than the version this helper belongs to, and is then installed by the package tool.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <glib.h>

#include "base/fd.h"
#include "base/settings.h"
#include "update/minisign.h"
#include "update/release.h"
#include "update/temp_file.h"
#include "update/tools.h"

namespace marn::update {
namespace {

// Where the root-owned copy is made: a sticky folder, so that nobody else can move the copy.
constexpr const char* copy_folder = "/var/tmp";
constexpr std::chrono::milliseconds package_tool_limit{600'000};

std::string errno_text() { return std::strerror(errno); }

Result<Signature> signature_argument(const std::string& argument) {
  gsize size = 0;
  g_autofree guchar* text = g_base64_decode(argument.c_str(), &size);
  return parse_signature(std::string_view(reinterpret_cast<const char*>(text), size));
}

// A copy of the regular file `source` in a new file that only root can write.
Result<TempFile> private_copy(const std::string& source) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (in.get() < 0) return fail("cannot open " + source + ": " + errno_text());
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return fail("cannot read " + source + ": " + errno_text());
  if (!S_ISREG(info.st_mode)) return fail(source + " is not a file");
  if (static_cast<std::uint64_t>(info.st_size) > max_download_size) return fail(source + " is too large");

  auto copy = TempFile::create(copy_folder, "ulvarion-marn-install");
  if (!copy) return fail(copy.error());
  std::vector<char> buffer(std::size_t{1} << 20);
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("cannot read " + source + ": " + errno_text());
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (total > max_download_size) return fail(source + " is too large");
    for (ssize_t written = 0; written < got;) {
      const ssize_t n = ::write(copy->fd().get(), buffer.data() + written, static_cast<std::size_t>(got - written));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("cannot copy the package: " + errno_text());
      written += n;
    }
  }
  if (auto finished = copy->finish(); !finished) return fail(finished.error());
  return std::move(*copy);
}

Result<void> install(const std::vector<std::string>& args) {
  if (args.size() != 4) return fail(std::string("usage: install-update deb|rpm VERSION SIGNATURE PACKAGE"));
  if (::geteuid() != 0) return fail(std::string("this helper installs as root; the program starts it through pkexec"));
  const BundleKind kind = bundle_named(args[0]);
  if (kind != BundleKind::deb && kind != BundleKind::rpm) return fail("cannot install a package of kind " + args[0]);
  const std::string& version = args[1];
  auto offered = parse_version(version);
  auto installed = parse_version(settings::version);
  if (!offered || !installed) return fail("the version " + version + " is not a semantic version");
  if (*offered <= *installed)
    return fail("version " + version + " is not newer than the installed " + std::string(settings::version));
  auto key = parse_public_key_setting(settings::update_pubkey);
  if (!key) return fail(key.error());
  auto signature = signature_argument(args[2]);
  if (!signature) return fail(signature.error());

  auto copy = private_copy(args[3]);
  if (!copy) return fail(copy.error());
  if (auto verified = verify_file(*key, *signature, copy->path()); !verified) return verified;
  if (auto fits = check_release(copy->path(), signature->trusted_comment, kind, version, {}); !fits) return fits;

  const Process package_tool = kind == BundleKind::deb ? Process{tools::dpkg, {"--install", copy->path().string()}, {}}
                                                       : Process{tools::rpm, {"--upgrade", copy->path().string()}, {}};
  auto run = tools::run(package_tool, package_tool_limit, {});
  if (!run) return fail(run.error());
  if (run->exit_code() != 0) return fail(package_tool.program + " failed: " + tools::last_line(run->err));
  return {};
}

}  // namespace
}  // namespace marn::update

int main(int argc, char** argv) {
  // The package tool and the package's scripts find their programs on the system's own PATH.
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  std::string error;
  try {
    auto installed = marn::update::install(std::vector<std::string>(argv + 1, argv + argc));
    if (installed) return 0;
    error = installed.error();
  } catch (const std::exception& fault) {  // out of memory, say: refused like any other failure
    error = fault.what();
  }
  std::fprintf(stderr, "install-update: %s\n", error.c_str());
  return 1;
}
