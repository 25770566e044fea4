/*
 * Tests three helpers for starting programs: desktopEntryCommand() finds a command in .desktop
 * files, splitArguments() cuts a command line into arguments, and launchDetached() and
 * runAndCapture() run one. The launcher tests start real programs such as true, false, echo and
 * sleep, which must be on the search path.
 */
#include "shared/DesktopEntry.h"
#include "shared/ArgumentSplit.h"
#include "shared/ProcessLauncher.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

TEST(DesktopEntry, ExecLineWithFieldCodesBecomesACommandWithPlaceholder)
{
    TempDir first;
    TempDir second;
    // The Exec line in the action group comes first and must be passed over. The right one has
    // spaces around its equals sign.
    writeFile(first.file("web.desktop"), "[Desktop Action New]\nExec=web --new %u\n"
                                         "[Desktop Entry]\nName=Web\nExec = web --name %c %U 100%%\n");
    writeFile(second.file("web.desktop"), "[Desktop Entry]\nExec=other %u\n");
    writeFile(second.file("plain.desktop"), "[Desktop Entry]\r\nExec=plain\r\n");
    // The order matters: web.desktop exists in both folders and the first must win.
    const std::vector<std::string> folders = {first.path().string(), second.path().string()};

    std::string command;
    ASSERT_TRUE(desktopEntryCommand("web.desktop", folders, command));
    // %c is dropped, which leaves two spaces, %U becomes %1 and %% becomes a single percent sign.
    EXPECT_EQ(command, "web --name  %1 100%");
    ASSERT_TRUE(desktopEntryCommand("plain.desktop", folders, command));
    // The file ends its lines with \r\n, and no \r may remain in the command.
    EXPECT_EQ(command, "plain");
    EXPECT_FALSE(desktopEntryCommand("missing.desktop", folders, command));
    EXPECT_FALSE(desktopEntryCommand("../web.desktop", folders, command));
}

TEST(ArgumentSplit, QuotesGroupAndAreRemoved)
{
    // An empty pair of quotes still counts as an argument, and quotes in the middle of a word join
    // its parts: b"c d"e gives bc de.
    EXPECT_EQ(splitArguments("  \"/opt/my browser/run\" -a  \"\" b\"c d\"e "),
              (std::vector<std::string>{"/opt/my browser/run", "-a", "", "bc de"}));
    EXPECT_TRUE(splitArguments("   ").empty());
}

TEST(ProcessLauncher, ReportsExitStartFailureAndStillRunning)
{
    const LaunchResult ok = launchDetached({"true"}, 5000);
    EXPECT_EQ(ok.outcome, LaunchOutcome::Exited);
    EXPECT_EQ(ok.exitCode, 0);
    const LaunchResult failed = launchDetached({"false"}, 5000);
    EXPECT_EQ(failed.outcome, LaunchOutcome::Exited);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_EQ(launchDetached({"no-such-program-vextrel"}, 100).outcome, LaunchOutcome::NotStarted);
    // The limit of 50 runs out long before sleep ends.
    EXPECT_EQ(launchDetached({"sleep", "2"}, 50).outcome, LaunchOutcome::StillRunning);

    std::string output;
    EXPECT_TRUE(runAndCapture({"echo", "text/html handler"}, 5000, 8, output));
    // The limit of 8 bytes cuts the output, and the call still succeeds.
    EXPECT_EQ(output, "text/htm");
    EXPECT_FALSE(runAndCapture({"sleep", "5"}, 100, 8, output));
}

} // namespace
