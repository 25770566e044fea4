/*
 * Checks the progress line as text returned by render(), then what the drawing object writes to an
 * in-memory stream, first disabled and then enabled.
 */
#include "app/ProgressBar.h"

#include <gtest/gtest.h>

namespace
{

TEST(ProgressBar, ShowsFilesImagesRateAndTimeLeft)
{
    // One file of four fills 5 of 20 cells. It took 10 s, so the three left need 30 s.
    EXPECT_EQ(ProgressBar::render({1, 4, 30}, 10.0),
              "[#####...............] 1/4 files, 30 images, 3.0 images/s, 0:30 left");
    EXPECT_EQ(ProgressBar::render({0, 2, 0}, 0.0),
              "[....................] 0/2 files, 0 images, 0.0 images/s, --:-- left");
    EXPECT_EQ(ProgressBar::render({3, 3, 7}, 2.0),
              "[####################] 3/3 files, 7 images, 3.5 images/s, done");
    // One file in 40 s leaves 99 × 40 = 3960 s, or 1:06:00. rfind cuts out the last field.
    const std::string hours = ProgressBar::render({1, 100, 5}, 40.0);
    EXPECT_EQ(hours.substr(hours.rfind(", ") + 2), "1:06:00 left");
}

TEST(ProgressBar, DisabledItDrawsNothingButPassesMessagesThrough)
{
    char *text = nullptr;
    size_t size = 0;
    std::FILE *stream = open_memstream(&text, &size);
    {
        ProgressBar bar(stream, false);
        bar.update({1, 2, 3}, true);
        bar.message("vextrel: x.pdf: not found");
    }
    // Closing flushes the stream and settles text and size; the buffer must still be freed.
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), "vextrel: x.pdf: not found\n");
    std::free(text);

    stream = open_memstream(&text, &size);
    {
        ProgressBar bar(stream, true);
        bar.update({1, 2, 3}, true);
        bar.message("line");
    }
    std::fclose(stream);
    const std::string drawn(text, size);
    std::free(text);
    EXPECT_EQ(drawn.substr(0, 2), "\r[");
    EXPECT_NE(drawn.find("\r\033[Kline\n"), std::string::npos);
}

} // namespace
