// ProgressBar: one status line on a terminal, redrawn in place: files and
// images done, the rate and the time left. Disabled, it draws nothing, and
// message lines pass straight through.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

struct ProgressCounts {
    size_t filesDone = 0;
    size_t filesTotal = 0;
    size_t imagesDone = 0;
};

class ProgressBar
{
  public:
    ProgressBar(std::FILE *terminal, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Redraws the line, at most ten times a second unless force is set or
    // every file is done.
    void update(const ProgressCounts &counts, bool force = false);
    // Writes line (without its newline) above the bar.
    void message(std::string_view line);
    // Removes the bar from the terminal.
    void clear();

    // The status text for counts after elapsed seconds, without control characters.
    static std::string render(const ProgressCounts &counts, double elapsed);

  private:
    std::FILE *terminal_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};
