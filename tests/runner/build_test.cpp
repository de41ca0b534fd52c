// Splitting build output into lines.

#include <gtest/gtest.h>

#include "runner/build.h"

namespace marn::runner {
namespace {

using namespace std::string_literals;

constexpr std::size_t limit = LineSplitter::max_line_bytes;

struct SplitCase {
  const char* name;
  std::string output;
  std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const SplitCase split_cases[] = {
    {"LineFeedsAndCarriageReturns", "a\r\n\nb\rc\nlast\r", {"a", "", "b\rc", "last"}},
    {"NulIsText", "a\0b\n"s, {"a\0b"s}},
    {"StopsPassingOnAtALineThatIsNotUtf8", "ok\nbad \xff\nfine\n", {"ok"}},
    {"TruncatedCharacterAtTheEnd", "ok\n\xE2\x82", {"ok"}},
    {"LineOfExactlyTheLimit", std::string(limit, 'a') + "\nb", {std::string(limit, 'a'), "b"}},
    {"LongerLineIsCutAndItsRestSkipped", std::string(limit, 'a') + "rest\r\nb\n", {std::string(limit, 'a'), "b"}},
    {"CutNeverSplitsACharacter",
     std::string(limit - 1, 'a') + "\xC3\xA4" + "\nb\n",
     {std::string(limit - 1, 'a'), "b"}},
    {"BadBytesPastTheCutAreNeverLookedAt", std::string(limit, 'a') + "\xff\nb\n", {std::string(limit, 'a'), "b"}},
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {
 protected:
  std::vector<std::string> split(std::size_t chunk_size) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    std::string_view rest = GetParam().output;
    while (!rest.empty()) {
      splitter.feed(rest.substr(0, chunk_size));
      rest.remove_prefix(std::min(chunk_size, rest.size()));
    }
    splitter.finish();
    return lines;
  }
};

TEST_P(SplitTest, SameLinesWhateverTheChunks) {
  for (std::size_t chunk_size : {std::size_t{1}, std::size_t{3}, std::size_t{8192}, std::size_t{1} << 20}) {
    EXPECT_EQ(split(chunk_size), GetParam().lines) << "chunks of " << chunk_size;
  }
}

INSTANTIATE_TEST_SUITE_P(Output, SplitTest, ::testing::ValuesIn(split_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marn::runner
