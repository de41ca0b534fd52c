/*
 * Asks the update server for a newer version and installs one that was found. check turns the
 * server's manifest into a FoundUpdate, and install downloads that file, verifies its signature
 * and hands it to install_download. Both first call ready and refuse an unknown installation kind.
 */
#include "update/updater.h"

#include "update/manifest.h"
#include "update/release.h"
#include "update/temp_file.h"

namespace marn::update {

// A key or version that does not parse is kept as a failed result for ready to report. Both are
// read from settings_, which must therefore be declared before them in the class.
Updater::Updater(UpdaterSettings settings, std::function<Installation()> find_installation)
    : settings_(std::move(settings)),
      key_(parse_public_key_setting(settings_.public_key)),
      current_(parse_version(settings_.current_version)),
      find_installation_(std::move(find_installation)) {}

const Installation& Updater::installation() {
  // The lookup waits for the first use, and call_once keeps it single when tasks on several
  // threads ask at once.
  std::call_once(found_, [this] { installation_ = find_installation_(); });
  return installation_;
}

std::filesystem::path Updater::program() { return installation().program; }

// A build without a usable key, or with a version that is not one, offers and installs nothing.
Result<void> Updater::ready() const {
  if (!key_) return fail(key_.error());
  if (!current_) return fail("the running version " + settings_.current_version + " is not a semantic version");
  return {};
}

Result<std::optional<FoundUpdate>> Updater::check(const std::stop_token& stop) {
  if (auto ok = ready(); !ok) return fail(ok.error());
  if (installation().kind == BundleKind::unknown) return fail(std::string(unknown_kind_error));
  const std::string_view bundle = bundle_name(installation().kind);
  const std::string url =
      request_url(settings_.endpoint, {.current_version = settings_.current_version, .bundle_type = bundle});
  auto answer = get_text(settings_.http, url, "application/json", max_manifest_size, stop);
  if (!answer) return fail(answer.error());
  // Status 204 means no content: the server has no update to offer.
  if (answer->status == 204) return std::optional<FoundUpdate>();
  if (answer->status < 200 || answer->status > 299)
    return fail("the update server answered with status " + std::to_string(answer->status));
  auto release = parse_manifest(answer->body, bundle);
  if (!release) return fail(release.error());
  // An equal or older version counts as no update, so the server cannot offer a downgrade here.
  if (release->version <= *current_) return std::optional<FoundUpdate>();
  return std::optional<FoundUpdate>(
      FoundUpdate{{release->version_text, release->notes}, release->url, release->signature});
}

Result<void> Updater::install(const FoundUpdate& update, const std::stop_token& stop) {
  // Must come first, as key_ is dereferenced below without another test.
  if (auto ok = ready(); !ok) return fail(ok.error());
  // Parsed before the download, so a malformed signature costs no transfer.
  auto signature = parse_signature(update.signature);
  if (!signature) return fail(signature.error());
  const Installation& target = installation();
  if (target.kind == BundleKind::unknown) return fail(std::string(unknown_kind_error));  // before downloading anything

  // The file is deleted when this function returns, on errors too, unless it has been renamed by
  // then.
  auto file = TempFile::create(download_folder(target), "ulvarion-marn-update");
  if (!file) return fail(file.error());
  // Changes a copy, so the one-hour limit does not reach the manifest request in check.
  HttpRules rules = settings_.http;
  rules.total_limit = std::chrono::hours(1);
  if (auto got = download(rules, update.url, file->fd(), max_download_size, stop); !got) return got;
  // The file is flushed and closed before verify_file opens it by path.
  if (auto written = file->finish(); !written) return written;
  if (auto verified = verify_file(*key_, *signature, file->path()); !verified) return verified;
  return install_download(
      target, {file->path(), update.info.version, update.signature, std::move(signature->trusted_comment)}, stop);
}

}  // namespace marn::update
