// Runs the Sivelton launcher with a stand-in for the desktop's open command.
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include "BuildConfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Sivelton, OpensItsWebPageIgnoresArgumentsAndWaitsBeforeExiting)
{
    TempDir dir;
    const std::string record = dir.file("opened.txt");
    const std::string fake = dir.file("xdg-open");
    // The script appends one line per argument it receives. The temporary stream closes at the end
    // of this statement, so the script is complete before it is run.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << shellQuote(record) << "\n";
    chmod(fake.c_str(), 0755);

    const auto start = std::chrono::steady_clock::now();
    std::string output;
    const int status = runShell("env PATH=" + shellQuote(dir.path().string()) + ":/usr/bin:/bin " +
                                    shellQuote(SIVELTON_PROGRAM) + " --ignored 'two words' 2>&1",
                                &output);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "");
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    // Equality with a single line shows one call with one argument: neither "--ignored" nor "two
    // words" was passed on.
    EXPECT_EQ(readFile(record), std::string("http://") + VEXTREL_LAUNCHER_ADDRESS + "\n");
}

} // namespace
