#include "app/writers/PngRowFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

// The filters as the PNG format defines them, one byte at a time.
uint8_t predictor(PngFilter filter, int a, int b, int c)
{
    switch (filter) {
    case PngFilter::None:
        return 0;
    case PngFilter::Sub:
        return static_cast<uint8_t>(a);
    case PngFilter::Up:
        return static_cast<uint8_t>(b);
    case PngFilter::Average:
        return static_cast<uint8_t>((a + b) / 2);
    case PngFilter::Paeth: {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
    }
    }
    return 0;
}

std::vector<uint8_t> reference(PngFilter filter, const std::vector<uint8_t> &row, const uint8_t *previous,
                               size_t bpp)
{
    std::vector<uint8_t> out{static_cast<uint8_t>(filter)};
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous != nullptr ? previous[i] : 0;
        const int c = previous != nullptr && i >= bpp ? previous[i - bpp] : 0;
        out.push_back(static_cast<uint8_t>(row[i] - predictor(filter, a, b, c)));
    }
    return out;
}

uint64_t cost(const std::vector<uint8_t> &filtered)
{
    uint64_t sum = 0;
    for (size_t i = 1; i < filtered.size(); ++i)
        sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
    return sum;
}

// Rows of every length around the vector width and of every pixel size, in
// noise (where the filters' sums are close and every filter wins somewhere)
// and in smooth ramps, with and without a row above: each filter gives the
// bytes the format defines, and the choice is the cheapest filter, the first
// on a tie.
TEST(PngRowFilterTest, FiltersAndChoiceMatchTheDefinition)
{
    const PngFilter filters[] = {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average,
                                 PngFilter::Paeth};
    std::mt19937 random(5);
    int wins[5] = {};
    for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
        for (size_t size : {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 100, 1001}) {
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE("bpp " + std::to_string(bpp) + ", size " + std::to_string(size) + ", kind " +
                             std::to_string(kind));
                std::vector<uint8_t> row(size), above(size);
                for (size_t i = 0; i < size; ++i) {
                    row[i] = kind == 1 ? static_cast<uint8_t>(i * 3 + random() % 3)
                                       : static_cast<uint8_t>(random());
                    above[i] = kind == 2 ? static_cast<uint8_t>(row[i] + random() % 5)
                                         : static_cast<uint8_t>(random());
                }
                const uint8_t *const rowsAbove[] = {nullptr, above.data()};
                for (const uint8_t *previous : rowsAbove) {
                    PngFilter cheapest = PngFilter::None;
                    uint64_t cheapestCost = UINT64_MAX;
                    for (PngFilter f : filters) {
                        const std::vector<uint8_t> expected = reference(f, row, previous, bpp);
                        std::vector<uint8_t> out(size + 1);
                        filterPngRow(f, row.data(), previous, size, bpp, out.data());
                        EXPECT_EQ(out, expected) << "filter " << int(f);
                        if (cost(expected) < cheapestCost) {
                            cheapestCost = cost(expected);
                            cheapest = f;
                        }
                    }
                    EXPECT_EQ(choosePngFilter(row.data(), previous, size, bpp), cheapest);
                    std::vector<uint8_t> out(size + 1);
                    filterPngRow(PngFilterChoice::Adaptive, row.data(), previous, size, bpp, out.data());
                    EXPECT_EQ(out, reference(cheapest, row, previous, bpp));
                    ++wins[static_cast<int>(cheapest)];
                }
            }
        }
    }
    // The rows are varied enough to let every filter be the choice somewhere.
    for (int w : wins)
        EXPECT_GT(w, 0);
}

} // namespace
