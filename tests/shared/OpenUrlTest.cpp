/*
 * Tests how openUrl() first asks the desktop to open an address and, if that fails, composes and
 * starts the browser command registered for .htm. FakeDesktop stands in for the system: a test
 * sets its results and values, then reads from calls and started what was asked and in which
 * order.
 */
#include "shared/OpenUrl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// A desktop whose answers the test sets, recording what was asked of it.
class FakeDesktop : public Desktop
{
  public:
    // Failure is the default, so a test reaches the registry fallback unless it sets a result of
    // its own.
    int shellResult = OPEN_FAILED;
    // Maps a key path to its default value. The registry root is ignored, so the path alone
    // decides.
    std::map<std::string, std::string> values;
    int startResult = OPEN_SUCCEEDED;
    std::vector<std::string> calls;
    std::vector<std::string> started;

    int shellOpen(const std::string &address, int) override
    {
        calls.push_back("open " + address);
        return shellResult;
    }
    int readDefaultValue(RegistryRoot, const std::string &subKey, std::string &value) override
    {
        calls.push_back("read " + subKey);
        auto it = values.find(subKey);
        // An unknown key leaves value untouched, so the caller has to go by the returned code.
        if (it == values.end())
            return REGISTRY_NOT_FOUND;
        value = it->second;
        return 0;
    }
    int startCommandLine(const std::string &commandLine, int) override
    {
        calls.push_back("start");
        started.push_back(commandLine);
        return startResult;
    }
};

TEST(OpenUrl, ShellSuccessIsFinal)
{
    FakeDesktop desktop;
    desktop.shellResult = 42;
    // With .htm registered the fallback would have something to read, so the single recorded call
    // shows that it was not tried.
    desktop.values[".htm"] = "browser.desktop";
    EXPECT_EQ(openUrl("www.example.org", SW_SHOWNORMAL, desktop), 42);
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"open www.example.org"});
}

TEST(OpenUrl, FallsBackToTheRegisteredCommandLine)
{
    FakeDesktop desktop;
    desktop.values[".htm"] = "browser.desktop";
    // The class name found under .htm forms the start of this second key.
    desktop.values["browser.desktop\\shell\\open\\command"] = "\"/opt/web/browser\" -new \"%1\"";
    EXPECT_EQ(openUrl("www.example.org", SW_SHOWNORMAL, desktop), OPEN_SUCCEEDED);
    EXPECT_EQ(desktop.calls,
              (std::vector<std::string>{"open www.example.org", "read .htm",
                                        "read browser.desktop\\shell\\open\\command", "start"}));
    ASSERT_EQ(desktop.started.size(), 1u);
    // Two spaces remain: the one before the cut placeholder and the one put in front of the
    // address.
    EXPECT_EQ(desktop.started[0], "\"/opt/web/browser\" -new  www.example.org");
}

TEST(OpenUrl, ReturnsTheShellFailureWhenNoCommandLineCanBeComposed)
{
    // The chain breaks at different points: first .htm has no class, then the class has no
    // command. Both return the shell's own code.
    FakeDesktop missingClass;
    missingClass.shellResult = 5;
    EXPECT_EQ(openUrl("a.example", SW_SHOWNORMAL, missingClass), 5);
    EXPECT_TRUE(missingClass.started.empty());

    FakeDesktop missingCommand;
    missingCommand.shellResult = 3;
    missingCommand.values[".htm"] = "browser.desktop";
    EXPECT_EQ(openUrl("a.example", SW_SHOWNORMAL, missingCommand), 3);
    EXPECT_TRUE(missingCommand.started.empty());

    FakeDesktop failedStart;
    failedStart.values[".htm"] = "b";
    failedStart.values["b\\shell\\open\\command"] = "browser %1";
    // Here a command is composed and started, and the expected 0 is the value set for the start.
    failedStart.startResult = 0;
    EXPECT_EQ(openUrl("a.example", SW_SHOWNORMAL, failedStart), 0);
}

// The command is cut at the placeholder, together with its opening quote and all that follows, so
// --flag is lost. Then a space and the address are added, even when nothing is left in front.
TEST(OpenUrl, PlaceholderCutting)
{
    struct {
        const char *registered;
        const char *expected;
    } cases[] = {
        {"browser \"%1\"", "browser  x.example"},
        {"browser %1 --flag", "browser  x.example"},
        {"browser", "browser x.example"},
        {"\"%1\" first", " x.example"},
        {"browser \"%1\" %1", "browser  x.example"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(composeBrowserCommand(c.registered, "x.example"), c.expected) << c.registered;
}

TEST(OpenUrl, RefusesCommandLinesOver520Bytes)
{
    FakeDesktop desktop;
    desktop.values[".htm"] = "b";
    desktop.values["b\\shell\\open\\command"] = "browser %1"; // "browser  " is 9 bytes
    desktop.shellResult = 2;
    // 510 letters and the 9 bytes before them make 519, the longest line accepted. One more letter
    // makes 520, which is refused, and the shell's 2 comes back.
    const std::string fits(520 - 1 - 9, 'a');
    EXPECT_EQ(openUrl(fits, SW_SHOWNORMAL, desktop), OPEN_SUCCEEDED);
    EXPECT_EQ(openUrl(fits + "a", SW_SHOWNORMAL, desktop), 2);
    EXPECT_EQ(desktop.started.size(), 1u);
}

TEST(OpenUrl, DefaultValuesOver260BytesCountAsNotFound)
{
    FakeDesktop desktop;
    desktop.values["k"] = std::string(259, 'v');
    std::string out;
    EXPECT_EQ(readRegistryDefault(RegistryRoot::ClassesRoot, "k", out, desktop), 0);
    EXPECT_EQ(out.size(), 259u);
    // Grows the value from 259 to 260 bytes. The fake still reports success for it, so the refusal
    // has to come from readRegistryDefault().
    desktop.values["k"] += "v";
    EXPECT_NE(readRegistryDefault(RegistryRoot::ClassesRoot, "k", out, desktop), 0);
}

} // namespace
