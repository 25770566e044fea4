// Desktop: the operations of the user's desktop that opening a web address
// needs. The real one (SystemDesktop) uses xdg-open, the default handler for
// web pages and processes started without a shell; tests use a fake.
#pragma once

#include <string>

enum class RegistryRoot {
    ClassesRoot,
};

// A show command: how a started program's window should appear.
constexpr int SW_SHOWNORMAL = 1;

// Return values in the manner of the original platform: an open that succeeds
// gives a value above 32; smaller values are error codes.
constexpr int OPEN_FAILED = 2;     // the program or handler could not be started
constexpr int OPEN_SUCCEEDED = 42; // any value above 32 means success
constexpr int REGISTRY_NOT_FOUND = 2;

class Desktop
{
  public:
    virtual ~Desktop() = default;
    // Opens a document or web address with the desktop's default handler.
    virtual int shellOpen(const std::string &address, int showCommand) = 0;
    // Reads the default value stored under a key: ".htm" gives the default
    // handler of web pages; "<handler>\shell\open\command" its command line,
    // with "%1" where the document goes. 0 on success.
    virtual int readDefaultValue(RegistryRoot root, const std::string &subKey, std::string &value) = 0;
    // Starts a command line without a shell (split into arguments, double
    // quotes group). A value above 31 on success.
    virtual int startCommandLine(const std::string &commandLine, int showCommand) = 0;
};

// The desktop of this machine.
Desktop &systemDesktop();
