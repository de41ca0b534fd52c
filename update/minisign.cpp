/*
 * Reads minisign public keys and signatures and checks a file against them with libsodium. The
 * parsers split trimmed text into lines, decode the base64 ones and cut the bytes at fixed offsets
 * into arrays. verify_file takes both results, maps the file and checks two signatures, one for
 * the content and one for the trusted comment. A parsed Signature merely has the right shape: its
 * trusted comment proves nothing until verify_file has succeeded.
 */
#include "update/minisign.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

#include "base/fd.h"

namespace marn::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Strict base64 (standard alphabet, padding required); nothing when `text` is not that.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Repeated calls are fine: sodium_init returns 1 when the library is already set up, and only a
  // negative value is a failure.
  if (sodium_init() < 0) return std::nullopt;
  // Room enough for the result: 56 characters reserve 45 bytes, and the 42 they can decode to fit.
  // The resize below drops the rest.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first character it cannot use and may still
  // report success, so comparing end with the text's end is what refuses trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The text's lines without their line ends (a final line end adds no empty line).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // Without a further line feed end is npos, and substr then takes all that is left.
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Copies as many bytes as the target array holds. The length is not checked here: callers must
// first make sure that from has at least offset + N bytes.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& to, const std::vector<std::uint8_t>& from, std::size_t offset) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

// A read-only view of a whole file; empty files have no mapping.
class MappedFile {
 public:
  static Result<MappedFile> open(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail("cannot read the download: " + std::string(std::strerror(errno)));
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return fail("cannot read the download: " + std::string(std::strerror(errno)));
    MappedFile file;
    file.size_ = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file keeps a null pointer and size 0 and is
    // verified as an empty message.
    if (file.size_ == 0) return file;
    void* data = mmap(nullptr, file.size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return fail("cannot read the download: " + std::string(std::strerror(errno)));
    file.data_ = static_cast<std::uint8_t*>(data);
    // The mapping no longer depends on the descriptor, so fd need not outlive this function.
    return file;
  }
  // Takes the mapping away from the other object, so that only one destructor unmaps it.
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_ != nullptr) munmap(data_, size_);
  }

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  MappedFile() = default;
  std::uint8_t* data_ = nullptr;  // mapped read-only
  std::size_t size_ = 0;
};

}  // namespace

Result<PublicKey> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(trim_spaces(file_text));
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
    return fail(std::string("the update key is not a minisign public key"));
  auto bytes = decode_base64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2
  // and 10 below.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return fail(std::string("the update key is not a minisign Ed25519 public key"));
  PublicKey key;
  copy_into(key.id, *bytes, 2);
  copy_into(key.key, *bytes, 10);
  return key;
}

// The setting is the whole two-line key file encoded as base64, so the key line inside it is
// decoded a second time by parse_public_key.
Result<PublicKey> parse_public_key_setting(std::string_view setting) {
  setting = trim_spaces(setting);
  if (setting.empty()) return fail(std::string("this build has no update key, so it installs no updates"));
  auto text = decode_base64(setting);
  if (!text) return fail(std::string("the update key setting is not base64"));
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Result<Signature> parse_signature(std::string_view text) {
  // Tested before any decoding, so the work and memory spent on the text stay bounded.
  if (text.size() > max_signature_text) return fail(std::string("the update signature is too long"));
  text = trim_spaces(text);
  // Declared outside the branch because text becomes a view into it and is read until the end of
  // the function.
  std::string decoded;
  if (!text.starts_with(untrusted_prefix)) {
    auto bytes = decode_base64(text);
    if (!bytes) return fail(std::string("the update signature is neither a minisign signature nor base64 of one"));
    decoded.assign(bytes->begin(), bytes->end());
    text = trim_spaces(decoded);
    if (!text.starts_with(untrusted_prefix))
      return fail(std::string("the update signature is not a minisign signature"));
  }
  auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[2].starts_with(trusted_prefix))
    return fail(std::string("the update signature does not have the four lines of a minisign signature"));

  auto main = decode_base64(lines[1]);
  // 2 bytes for the algorithm, 8 for the key id and 64 for the signature make 74; the offsets 2
  // and 10 below rely on it.
  if (!main || main->size() != 74) return fail(std::string("the update signature's signature line is malformed"));
  Signature sig;
  std::string_view algorithm(reinterpret_cast<const char*>(main->data()), 2);
  // ED marks a signature over a hash of the file, Ed one over the file's own bytes. verify_file
  // chooses its message by this flag.
  if (algorithm == "ED") {
    sig.prehashed = true;
  } else if (algorithm == "Ed") {
    sig.prehashed = false;
  } else {
    return fail(std::string("the update signature uses an unknown algorithm"));
  }
  copy_into(sig.key_id, *main, 2);
  copy_into(sig.signature, *main, 10);

  // Stored without its prefix, because the global signature covers only the text after it.
  sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return fail(std::string("the update signature's global signature is malformed"));
  copy_into(sig.global_signature, *global, 0);
  return sig;
}

Result<void> verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file) {
  if (sodium_init() < 0) return fail(std::string("the signature library cannot start"));
  // The id is only a label that gives a clearer error for a wrong key; the proof comes from the
  // signature checks below.
  if (signature.key_id != key.id) return fail(std::string("the update is signed by another key"));

  auto mapped = MappedFile::open(file);
  if (!mapped) return fail(mapped.error());
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  const std::uint8_t* message = mapped->data();
  std::size_t message_size = mapped->size();
  if (signature.prehashed) {
    // An unkeyed BLAKE2b hash of 64 bytes, the full output size. The hash then takes the file's
    // place as the signed message.
    crypto_generichash(hash.data(), hash.size(), mapped->data(), mapped->size(), nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_size, key.key.data()) != 0)
    return fail(std::string("the update's signature does not match the download"));

  // The trusted comment is bound to the signature by a second signature over both.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  // The message is the 64 signature bytes followed by the comment's text. A comment taken from
  // another signature fails here, which is what lets callers pass it on to check_release after
  // success.
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return fail(std::string("the update signature's trusted comment does not match"));
  return {};
}

}  // namespace marn::update
