// Sivelton: opens the maker's web page in the default browser, waits two
// seconds so the browser is under way, and ends. Arguments are ignored and no
// window is opened.
#include "BuildConfig.h"
#include "shared/OpenUrl.h"

#include <chrono>
#include <thread>

int main()
{
    openUrl(VEXTREL_LAUNCHER_ADDRESS, SW_SHOWNORMAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return 0;
}
