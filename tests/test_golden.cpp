// SPDX-License-Identifier: MIT
// Golden master: recorded runs (seed and key script) replayed through
// skylance-run, each presentation's trace line compared with the stored
// one. Any change of behaviour or of a single pixel shows here, with the
// first presentation that differs.
//
// After a deliberate change (new art, a fixed rule), store the new result:
//   SKYLANCE_UPDATE_GOLDEN=1 build/test/tests/skylance_tests --gtest_filter='Golden*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/fnv1a.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// getline drops the line ends, so a file's last newline adds no empty entry and an empty file
// gives an empty vector.
std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(fixture::read_file(path.string()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct recorded_run {
  const char* name;
  const char* keys;  // below tools/skylance-run/examples
  std::vector<std::string> options;
};

// Seed, keys and frame limit are fixed for each run, so changing one of them changes the trace and
// needs a new stored digest under the same name.
const recorded_run kRuns[] = {
    {"busy", "busy.keys", {"--seed", "12", "--frames", "600"}},
    {"boss", "sweep.keys", {"--seed", "6", "--start-score", "5001", "--frames", "1000"}},
};

TEST(Golden, RecordedRunsReplayExactly) {
  if (!fs::exists(fs::path(SKYLANCE_DATA_DIR) / "mugi.pcx"))
    GTEST_SKIP() << "the game's data files are not built";
  const bool update = std::getenv("SKYLANCE_UPDATE_GOLDEN") != nullptr;
  // mkdtemp writes the chosen name over the X's, so this must be a writable array, and dir is
  // taken from it only afterwards.
  char pattern[] = "/tmp/skylance-golden-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  for (const recorded_run& run : kRuns) {
    SCOPED_TRACE(run.name);
    const fs::path trace = dir / (std::string(run.name) + ".jsonl");
    std::vector<std::string> args = {
        "--data",  SKYLANCE_DATA_DIR,
        "--keys",  std::string(SKYLANCE_SOURCE_DIR) + "/tools/skylance-run/examples/" + run.keys,
        "--trace", trace.string()};
    args.insert(args.end(), run.options.begin(), run.options.end());
    const fixture::program_result r = fixture::run_runner(args, (dir / run.name).string());
    ASSERT_TRUE(r.ran && r.status == 0) << "skylance-run ended with status " << r.status << ": " << r.err;
    std::ostringstream digest;
    const std::vector<std::string> lines = lines_of(trace);
    for (const std::string& line : lines) {
      // Sixteen hex digits and the terminating zero; the zero padding keeps each digest line the
      // same width.
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx",
                    static_cast<unsigned long long>(platform::fnv1a64(line.data(), line.size())));
      digest << hex << "\n";
    }
    const fs::path stored =
        fs::path(SKYLANCE_SOURCE_DIR) / "tests/golden" / (std::string(run.name) + ".digest");
    // The result is stored without being compared, and the loop goes on so that the other runs are
    // stored too.
    if (update) {
      std::ofstream(stored) << digest.str();
      continue;
    }
    const std::vector<std::string> expected = lines_of(stored);
    ASSERT_FALSE(expected.empty()) << "no stored result " << stored;
    std::istringstream got(digest.str());
    std::size_t n = 0;
    for (std::string line; std::getline(got, line); ++n) {
      // This has to stop the test before expected[n] is read past its end. The digest has one line
      // for each trace line, so n also finds the full text in lines.
      ASSERT_LT(n, expected.size()) << "more presentations than recorded";
      ASSERT_EQ(line, expected[n]) << "presentation " << n << " differs; its trace line now reads:\n"
                                   << lines[n];
    }
    // Catches a replay that ends early: with 600 stored lines and 598 replayed, each comparison
    // passes but n stops at 598.
    EXPECT_EQ(n, expected.size()) << "fewer presentations than recorded";
  }
  // A failed ASSERT returns before this point, so the traces then stay in the folder.
  fs::remove_all(dir);
}

}  // namespace
