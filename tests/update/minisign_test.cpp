/*
 * Checks how minisign keys and signatures are read and verified, using signatures made by real
 * minisign keys. The fixture makes two key pairs and one signed file, and its check() runs the
 * steps of an update in order: read the key setting, read the signature text, verify the file.
 * Since the first step that fails gives the error, the reason a test expects also tells how far
 * the input got.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/update/support.h"
#include "update/minisign.h"

namespace marn::update {
namespace {

using testing::base64;
using testing::KeyPair;
using testing::TempDir;

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    key = testing::make_key(dir.path(), "release");
    other_key = testing::make_key(dir.path(), "other");
    file = dir / "download";
    testing::write_file(file, "new program bytes\n");
  }

  // Checks `file` against the signature text with the release key.
  Result<void> check(const std::string& signature_text, const KeyPair& with) {
    // Each parse error is passed on unchanged, and verify_file() runs only with a key and a
    // signature that could both be read.
    auto public_key = parse_public_key_setting(with.setting);
    if (!public_key) return fail(public_key.error());
    auto signature = parse_signature(signature_text);
    if (!signature) return fail(signature.error());
    return verify_file(*public_key, *signature, file);
  }

  TempDir dir;
  KeyPair key, other_key;
  std::filesystem::path file;
};

// Replaces the signature file's `line` (0-based) by `text`.
std::string with_line(const std::string& signature, std::size_t line, const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Collects only text that ends in a line break, so a last line without one would be dropped. The
  // loop further down ends each line with a break again, which leaves the other lines as they
  // were.
  for (std::size_t end; (end = signature.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(signature.substr(start, end - start));
  lines.at(line) = text;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_F(Minisign, AcceptsGoodSignaturesInBothFormsAndEncodings) {
  const std::string prehashed = testing::sign(key, file);
  const std::string legacy = testing::sign(key, file, /*legacy=*/true);
  // The last text has blank space around the signature, as happens when it is pasted or stored
  // with extra line breaks.
  for (const auto& text : {prehashed, legacy, base64(prehashed), base64(legacy), "\n  " + prehashed + "\n\n"}) {
    auto checked = check(text, key);
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
  EXPECT_TRUE(parse_signature(prehashed)->prehashed);
  EXPECT_FALSE(parse_signature(legacy)->prehashed);
}

TEST_F(Minisign, RefusesEveryMismatch) {
  const std::string good = testing::sign(key, file, false, "timestamp:1 file:download");
  const std::string good_legacy = testing::sign(key, file, true);
  const std::string by_other = testing::sign(other_key, file);

  // A key with the release key's id but another key's bytes.
  auto release_bytes = *parse_public_key_setting(key.setting);
  auto other_bytes = *parse_public_key_setting(other_key.setting);
  // A minisign public key is the two letters Ed, 8 bytes of key id and 32 bytes of key, 42 in
  // total. Joining one key's id with the other's bytes gets past the comparison of ids, so only
  // the signature arithmetic can refuse it.
  std::string forged_key_line = "Ed";
  forged_key_line.append(reinterpret_cast<const char*>(release_bytes.id.data()), 8);
  forged_key_line.append(reinterpret_cast<const char*>(other_bytes.key.data()), 32);
  KeyPair same_id_other_key = key;
  same_id_other_key.setting = base64("untrusted comment: forged\n" + base64(forged_key_line) + "\n");

  // Appended to a good signature below, so a reader that stopped after the four valid lines would
  // wrongly accept it.
  std::string ten_megabytes;
  ten_megabytes.resize(10'000'000, 'A');

  struct Case {
    const char* name;
    std::string signature;
    const KeyPair* with;
    std::string reason;
  };
  // The tampered comment leaves the file's own signature valid, and only the second signature,
  // which covers the comment, notices. RWQAAAAA is valid base64 but decodes to 6 bytes, far fewer
  // than the 74 of a signature line.
  const std::vector<Case> cases{
      {"signed by another key (key id mismatch)", by_other, &key, "signed by another key"},
      {"right key id, wrong key", good, &same_id_other_key, "does not match the download"},
      {"tampered trusted comment", with_line(good, 2, "trusted comment: timestamp:1 file:other"), &key,
       "trusted comment does not match"},
      {"garbage", "hello there", &key, "neither a minisign signature nor base64"},
      {"base64 garbage", base64("hello there"), &key, "not a minisign signature"},
      {"truncated", good.substr(0, good.size() / 2), &key, "four lines"},
      {"short signature line", with_line(good, 1, "RWQAAAAA"), &key, "signature line is malformed"},
      {"10 MB", good + ten_megabytes, &key, "too long"},
  };
  for (const auto& c : cases) {
    auto checked = check(c.signature, *c.with);
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_NE(checked.error().find(c.reason), std::string::npos) << c.name << ": " << checked.error();
  }

  // The file changed after signing: both forms notice.
  testing::write_file(file, "new program bytes, changed\n");
  // This comes last because the cases above need the file as it was signed.
  for (const auto& signature : {good, good_legacy}) {
    auto checked = check(signature, key);
    ASSERT_FALSE(checked.ok());
    EXPECT_NE(checked.error().find("does not match the download"), std::string::npos) << checked.error();
  }
}

TEST_F(Minisign, ReadsTheKeySettingOrSaysWhyNot) {
  EXPECT_TRUE(parse_public_key_setting(key.setting).ok());
  // 152 base64 characters stand for 112 to 114 bytes, 56 of which are the encoded 42-byte key.
  EXPECT_EQ(key.setting.size(), 152u);  // the two lines of a minisign key file, base64-encoded
  struct Case {
    std::string setting;
    std::string reason;
  };
  // AAAA is valid base64 for only 3 bytes, so it fails for its length and not for its encoding.
  for (const auto& c : std::vector<Case>{{"", "has no update key"},
                                         {"not base64!", "not base64"},
                                         {base64("one line only"), "not a minisign public key"},
                                         {base64("untrusted comment: x\nAAAA\n"), "not a minisign Ed25519"}}) {
    auto parsed = parse_public_key_setting(c.setting);
    ASSERT_FALSE(parsed.ok()) << c.setting;
    EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace marn::update
