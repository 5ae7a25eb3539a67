#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "version.h"

namespace mendwise::e2e {
namespace {

TEST(Harness, RunsTheBinaryWithItsOwnHome) {
  Sandbox box;
  RunResult r = box.run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "MendWise v" + std::string(kVersion) +
                       "\nRule-based grammar corrector for the AI content pipeline\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace mendwise::e2e
