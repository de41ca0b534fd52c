/*
 * Finds out how the running program was installed and puts a verified download in its place.
 * detect_installation yields the kind and the program's path, download_folder picks a folder that
 * suits that kind, and install_download branches on it. An AppImage is swapped by renames within
 * its own folder, after being unpacked first when the download is a gzip-compressed tar archive. A
 * deb or rpm is handed by path to the root helper through pkexec. Both ways run check_release
 * before they touch the installation, and failures travel back as Result errors.
 */
#include "update/installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "base/running_program.h"
#include "update/release.h"
#include "update/temp_file.h"
#include "update/tools.h"

namespace marn::update {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds query_limit{10'000};
// The person types a password in the system's dialog, then the package tool works.
constexpr std::chrono::milliseconds package_update_limit{900'000};
// Largest entry size, 1 GiB, accepted from a tar header; tar_number also uses it to stop before
// its sum can overflow.
constexpr std::uint64_t max_extracted_size = std::uint64_t{1} << 30;
constexpr std::size_t tar_block = 512;

std::string errno_text() { return std::strerror(errno); }

// Looks only at the tool's exit code. A query that cannot run or ends with another code than 0
// counts as not owned, so detect_installation goes on to the next kind.
bool owned_by_package(const char* query_tool, const char* query_flag, const fs::path& program) {
  auto query = tools::run({query_tool, {query_flag, program.string()}, {}}, query_limit, {});
  return query && query->exit_code() == 0;
}

// ---- The AppImage inside a gzip-compressed tar archive.

bool starts_with_gzip_magic(const fs::path& file) {
  std::array<unsigned char, 2> magic{};
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "rbe"), std::fclose);
  // A file that cannot be opened or has fewer than two bytes counts as not compressed;
  // replace_appimage then takes the download itself for the AppImage.
  return f && std::fread(magic.data(), 1, magic.size(), f.get()) == magic.size() && magic[0] == 0x1f &&
         magic[1] == 0x8b;
}

// A number in a tar header field: octal digits, maybe padded with spaces or NULs.
std::optional<std::uint64_t> tar_number(const char* field, std::size_t size) {
  // The field 00000001750 gives 1000: after the leading zeros n is 1, 15, 125, then 1000. A field
  // without a digit gives nothing, not zero.
  std::uint64_t n = 0;
  bool any = false;
  for (std::size_t i = 0; i < size && field[i] != '\0' && field[i] != ' '; ++i) {
    // Tested before the multiplication: n is at most 2^33 here, so n * 8 + 7 stays far below the
    // 64-bit limit. Results above 1 GiB can still come out, and extract_appimage refuses them.
    if (field[i] < '0' || field[i] > '7' || n > (max_extracted_size << 3)) return std::nullopt;
    n = n * 8 + static_cast<std::uint64_t>(field[i] - '0');
    any = true;
  }
  return any ? std::optional(n) : std::nullopt;
}

// A name that fills its whole field has no closing NUL, so the field's size bounds the search for
// one.
std::string tar_text(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// Reads the unpacked stream strictly forwards. After each header the entry's data must be consumed
// with read_entry, or the next header would be read out of the middle of it. The stream is
// borrowed and must outlive the reader.
class TarReader {
 public:
  explicit TarReader(GInputStream* in) : in_(in) {}

  // True when the buffer was filled, false when the stream ended first, an error when reading or
  // unpacking failed. After false the buffer may be filled only in part.
  Result<bool> read_exact(char* buffer, std::size_t size) {
    gsize got = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_input_stream_read_all(in_, buffer, size, &got, nullptr, &error))
      return fail("the update archive cannot be read: " + std::string(error->message));
    return got == size;
  }

  // Reads `size` bytes, handing them on in pieces, then the padding to the next block.
  Result<void> read_entry(std::uint64_t size, const std::function<Result<void>(std::string_view)>& take) {
    std::vector<char> buffer(std::size_t{64} << 10);
    // Entries fill whole blocks. A size of 70000 is padded to 70144: the first piece has 65536
    // bytes, the second 4608, of which 4464 are data and the last 144 are read but not handed on.
    const std::uint64_t padded = (size + tar_block - 1) / tar_block * tar_block;
    for (std::uint64_t done = 0; done < padded;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), padded - done));
      auto full = read_exact(buffer.data(), n);
      if (!full) return fail(full.error());
      if (!*full) return fail(std::string("the update archive ends early"));
      const std::size_t data = static_cast<std::size_t>(std::min<std::uint64_t>(n, size > done ? size - done : 0));
      if (data > 0)
        if (auto taken = take(std::string_view(buffer.data(), data)); !taken) return taken;
      done += n;
    }
    return {};
  }

 private:
  GInputStream* in_;
};

// Copies the first regular file named `*.AppImage` out of the archive into a file in `folder`.
Result<TempFile> extract_appimage(const fs::path& archive, const fs::path& folder) {
  g_autoptr(GFile) file = g_file_new_for_path(archive.c_str());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInputStream) raw = g_file_read(file, nullptr, &error);
  if (raw == nullptr) return fail("the update archive cannot be read: " + std::string(error->message));
  g_autoptr(GZlibDecompressor) gunzip = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
  g_autoptr(GInputStream) in = g_converter_input_stream_new(G_INPUT_STREAM(raw), G_CONVERTER(gunzip));
  TarReader tar(in);

  std::string long_name;  // a GNU long-name entry names the entry after it
  for (;;) {
    std::array<char, tar_block> header{};
    auto full = tar.read_exact(header.data(), header.size());
    if (!full) return fail(full.error());
    // A stream that ends before a full header and a header with an empty name, like the zero
    // blocks that close a tar archive, both mean that no entry matched.
    if (!*full || header[0] == '\0') return fail(std::string("the update archive holds no AppImage"));
    auto size = tar_number(&header[124], 12);
    if (!size || *size > max_extracted_size) return fail(std::string("the update archive is malformed or too large"));
    const char type = header[156];
    // The long name is copied before it is cleared, so it names this one entry and not the ones
    // after it.
    std::string name = long_name.empty() ? tar_text(&header[0], 100) : long_name;
    long_name.clear();
    if (type == 'L') {
      // This entry is gathered in memory, hence a far smaller limit than the one for file data.
      if (*size > 4096) return fail(std::string("the update archive is malformed"));
      auto read = tar.read_entry(*size, [&](std::string_view piece) -> Result<void> {
        long_name.append(piece);
        return {};
      });
      if (!read) return fail(read.error());
      // Cuts the name at its closing NUL; left in, the NUL would make the test for the .AppImage
      // ending fail.
      long_name.resize(strnlen(long_name.c_str(), long_name.size()));
      continue;
    }
    // Old tar archives mark a regular file with a NUL instead of the digit 0.
    const bool regular = type == '0' || type == '\0';
    // The name is only tested for its ending and takes no part in the path written to. The first
    // match ends the search, and the rest of the archive is not read.
    if (regular && name.ends_with(".AppImage")) {
      auto out = TempFile::create(folder, "ulvarion-marn-update");
      if (!out) return fail(out.error());
      auto read = tar.read_entry(*size, [&](std::string_view piece) -> Result<void> {
        if (::write(out->fd().get(), piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
          return fail("cannot write the AppImage: " + errno_text());
        return {};
      });
      if (!read) return fail(read.error());
      if (auto finished = out->finish(); !finished) return fail(finished.error());
      return std::move(*out);
    }
    // Other entries must be read through as well, since that is how the reader reaches the next
    // header.
    if (auto skipped = tar.read_entry(*size, [](std::string_view) -> Result<void> { return {}; }); !skipped)
      return fail(skipped.error());
  }
}

// ---- Installing.

// Puts the download (or the AppImage taken out of it) in the place of `target` once it passed the
// release check; the target is moved aside first and put back if that fails. The new file gets
// the target's permission bits.
Result<void> replace_appimage(const fs::path& target, const VerifiedDownload& download, const std::stop_token& stop) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return fail("cannot read " + target.string() + ": " + errno_text());
  // Declared out here so that the TempFile lives until the function returns; source holds only its
  // path.
  std::optional<TempFile> extracted;
  fs::path source = download.file;
  if (starts_with_gzip_magic(download.file)) {
    // Unpacked beside the target, so that the rename into place stays within one file system.
    auto appimage = extract_appimage(download.file, target.parent_path());
    if (!appimage) return fail(appimage.error());
    extracted.emplace(std::move(*appimage));
    source = extracted->path();
  }
  // Checks the file that will take the target's place: for an archive, the AppImage taken out of
  // it. The target is still untouched here, so a refusal changes nothing.
  if (auto fits = check_release(source, download.trusted_comment, BundleKind::appimage, download.version, stop); !fits)
    return fits;
  if (::chmod(source.c_str(), old.st_mode & 07777) != 0)
    return fail("cannot set the new AppImage's mode: " + errno_text());

  // For /opt/Marn.AppImage this is /opt/.Marn.AppImage.replaced, in the same folder so that both
  // renames are plain moves.
  const fs::path aside = target.parent_path() / fs::path(".").concat(target.filename().string()).concat(".replaced");
  if (::rename(target.c_str(), aside.c_str()) != 0)
    return fail("cannot move " + target.string() + " aside: " + errno_text());
  if (::rename(source.c_str(), target.c_str()) != 0) {
    // Saved first, because the rename that puts the old file back may overwrite errno.
    const std::string why = errno_text();
    ::rename(aside.c_str(), target.c_str());
    return fail("cannot put the new AppImage in place: " + why);
  }
  ::unlink(aside.c_str());
  return {};
}

// The root side gets the file by path, and the signature to check it with again once it holds its
// own copy: another program of this person could change the file in between.
Result<void> install_package(BundleKind kind, const VerifiedDownload& download, const std::stop_token& stop) {
  // Checked before pkexec runs, so that an unfit package fails without asking for a password.
  if (auto fits = check_release(download.file, download.trusted_comment, kind, download.version, stop); !fits)
    return fits;
  // The signature text can span several lines; base64 makes it one plain argument, and the helper
  // takes exactly this one layer off again.
  g_autofree char* signature =
      g_base64_encode(reinterpret_cast<const guchar*>(download.signature.data()), download.signature.size());
  // The arguments must keep the helper's order: kind, version, signature, package. The 15 minutes
  // exceed the 10 the helper grants the package tool, which leaves time for the dialog.
  auto run = tools::run(
      {tools::pkexec,
       {tools::install_helper, std::string(bundle_name(kind)), download.version, signature, download.file.string()},
       {}},
      package_update_limit, stop);
  if (!run) return fail(run.error());
  // pkexec answers 126 when the person dismissed the dialog and 127 when authorisation failed.
  if (run->exit_code() == 126 || run->exit_code() == 127)
    return fail("installing the update was not authorised: " + tools::last_line(run->err));
  if (run->exit_code() != 0) return fail("the install helper failed: " + tools::last_line(run->err));
  return {};
}

}  // namespace

Installation detect_installation() {
  // APPIMAGE is asked first because it names the AppImage file itself. An empty value counts as
  // unset.
  if (const char* appimage = std::getenv("APPIMAGE"); appimage != nullptr && *appimage != '\0')
    return {BundleKind::appimage, appimage};
  auto program = running_program();
  if (!program) return {};
  if (owned_by_package(tools::dpkg_query, "-S", *program)) return {BundleKind::deb, *program};
  if (owned_by_package(tools::rpm, "-qf", *program)) return {BundleKind::rpm, *program};
  return {BundleKind::unknown, *program};
}

// The AppImage's own folder lets the download be renamed over it; packages need no such place, as
// the helper makes its own copy.
fs::path download_folder(const Installation& installation) {
  if (installation.kind == BundleKind::appimage) return installation.program.parent_path();
  fs::path folder = fs::path(g_get_user_cache_dir()) / "ulvarion-marn";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

Result<void> install_download(const Installation& installation, const VerifiedDownload& download,
                              const std::stop_token& stop) {
  switch (installation.kind) {
    case BundleKind::appimage:
      return replace_appimage(installation.program, download, stop);
    case BundleKind::deb:
    case BundleKind::rpm:
      return install_package(installation.kind, download, stop);
    case BundleKind::unknown:
      break;
  }
  return fail(std::string(unknown_kind_error));
}

}  // namespace marn::update
