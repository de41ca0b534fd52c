#pragma once
// minisign signatures (Ed25519), checked with libsodium: public keys, signature files, and the
// check of a file against both the signature and its trusted comment.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace marn::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // `ED`: the signed message is the BLAKE2b-512 hash of the file; `Ed`: the file itself
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over the signature followed by the trusted comment
};

// Longest signature text read; a real one is a few hundred bytes.
inline constexpr std::size_t max_signature_text = 8192;

// A public key file's text: an "untrusted comment:" line, then the key line.
Result<PublicKey> parse_public_key(std::string_view file_text);

// The key as the build setting holds it: the base64 encoding of the key file's text. An empty
// setting means the build has no key.
Result<PublicKey> parse_public_key_setting(std::string_view setting);

// A signature file's text, or that text base64-encoded (update servers write both).
Result<Signature> parse_signature(std::string_view text);

// Checks the file's bytes against the signature made with `key`, and the trusted comment against
// its global signature. Any mismatch, or a signature by another key, is an error.
Result<void> verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file);

}  // namespace marn::update
