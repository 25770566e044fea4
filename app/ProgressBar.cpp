/*
 * Turns counts of files and images into one text line and keeps it on a terminal by rewriting it
 * in place. update decides whether a redraw is due and render builds the text without touching the
 * terminal. message and clear wipe the line if one is on screen. The shown_ flag ties them
 * together: a draw sets it and a wipe resets it, so a disabled bar sends no escape sequence.
 */
#include "app/ProgressBar.h"

#include <cmath>

namespace
{

constexpr int barWidth = 20;

std::string clockText(long seconds)
{
    // 3725 seconds gives 1:02:05 and 125 seconds gives 2:05, as minutes are padded only after an
    // hour part.
    const long hours = seconds / 3600;
    const long minutes = seconds / 60 % 60;
    const long rest = seconds % 60;
    std::string text = hours > 0 ? std::to_string(hours) + ":" : std::string();
    text += (hours > 0 && minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
    text += (rest < 10 ? "0" : "") + std::to_string(rest);
    return text;
}

} // namespace

ProgressBar::ProgressBar(std::FILE *terminal, bool enabled)
    : terminal_(terminal), enabled_(enabled), start_(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

std::string ProgressBar::render(const ProgressCounts &counts, double elapsed)
{
    const double fraction =
        counts.filesTotal > 0 ? static_cast<double>(counts.filesDone) / static_cast<double>(counts.filesTotal)
                              : 0.0;
    // The cast rounds down: 3 of 8 files gives 7.5, hence 7 marks and 13 dots.
    const int filled = static_cast<int>(fraction * barWidth);
    std::string text = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(barWidth - filled), '.') + "] ";
    text += std::to_string(counts.filesDone) + "/" + std::to_string(counts.filesTotal) + " files, ";
    text += std::to_string(counts.imagesDone) + " images, ";
    // Tenths of images per second, in integers so that no locale can change the point.
    const long tenths =
        elapsed > 0.0 ? static_cast<long>(static_cast<double>(counts.imagesDone) * 10.0 / elapsed) : 0;
    text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " images/s, ";
    // Needs at least one finished file, as fraction is the divisor. With 2 of 8 files done after
    // 30 seconds, 30 * 0.75 / 0.25 gives 90, shown as 1:30.
    if (counts.filesDone > 0 && counts.filesDone < counts.filesTotal)
        text += clockText(std::lround(elapsed * (1.0 - fraction) / fraction)) + " left";
    else if (counts.filesDone >= counts.filesTotal)
        text += "done";
    else
        text += "--:-- left";
    return text;
}

void ProgressBar::update(const ProgressCounts &counts, bool force)
{
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = counts.filesDone >= counts.filesTotal;
    // The first draw, the last one and the one after a message skip the time limit.
    if (!force && !last && shown_ && now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::string text = render(counts, elapsed);
    // The erase sequence removes the tail of a longer earlier text. Without a newline the flush is
    // needed to make it appear.
    std::fprintf(terminal_, "\r%s\033[K", text.c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressBar::message(std::string_view line)
{
    if (shown_)
        std::fputs("\r\033[K", terminal_);
    std::fprintf(terminal_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(terminal_);
    // Drawn again at the next update.
    shown_ = false;
}

void ProgressBar::clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}
