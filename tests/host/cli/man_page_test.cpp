/*
 * Checks the generated man page against the command table it documents, then the escaping by
 * itself. The page test builds its expected text with the same Escape, so only the second test
 * pins what Escape really writes.
 */
#include "host/cli/man_page.h"

#include <gtest/gtest.h>

#include "host/cli/command_table.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;

TEST(ManPageTest, HoldsTheOverviewAndEveryCommandsHelp) {
  const std::string page = ManPage::Text();
  EXPECT_TRUE(Contains(page, ".TH MOTES 1 "));
  EXPECT_TRUE(Contains(page, ".SH NAME\nmotes \\- renders scenes"));
  EXPECT_TRUE(Contains(page, ".SH SYNOPSIS\n.nf\nmotes [\\-\\-module PATH] COMMAND [ARGUMENTS]\n"));
  EXPECT_TRUE(Contains(page, "MOTES_MODULE")) << "the environment, from the overview";
  // Help stands between .nf and .fi so its lines are not refilled.
  for (const CommandSpec& c : CommandTable::All()) {
    EXPECT_TRUE(Contains(page, ".SS " + ManPage::Escape(c.name) + "\n.nf\n" + ManPage::Escape(c.help()) + ".fi\n"))
        << c.name;
  }
}

TEST(ManPageTest, EscapesWhatRoffWouldReadAsItsOwn) {
  // A dot or quote matters only at the start of a line, so the one ending "plain." stays bare.
  EXPECT_EQ(ManPage::Escape("a\\b --x\n.not a request\n'nor this\nplain.\n"),
            "a\\eb \\-\\-x\n\\&.not a request\n\\&'nor this\nplain.\n");
}

}  // namespace
}  // namespace motes::host
