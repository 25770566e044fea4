/*
 * Runs both extractors through the shell into one folder, then walks their numbered PNG files in
 * step and compares each pair. The checks are EXPECTs because ASSERT needs a void function, so a
 * failed command still reaches the loop and the count.
 */
#include "PdfimagesComparison.h"

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

int compareWithPdfimages(const TempDir &dir, const std::string &reference, const std::string &subject,
                         const std::string &label)
{
    const std::string refBase = dir.file("ref-" + label);
    const std::string oursBase = dir.file("ours-" + label);
    EXPECT_EQ(runShell("pdfimages -png " + shellQuote(reference) + " " + shellQuote(refBase)), 0) << label;
    EXPECT_EQ(runShell("env -u DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " " + shellQuote(subject) +
                       " PNG24 " + shellQuote(oursBase)),
              0)
        << label;
    // Both readers list the images in the same order: ref-<label>-000.png ..
    // and ours-<label>0.png ..
    int images = 0;
    // Ends at the first number that either side lacks. Both missing is the normal end, one missing
    // is a failure, and a count of 0 passes here, so callers check for it.
    for (;; ++images) {
        char number[16];
        std::snprintf(number, sizeof number, "-%03d", images);
        const std::string ref = refBase + number + ".png";
        const std::string ours = oursBase + std::to_string(images) + ".png";
        const bool haveRef = std::filesystem::exists(ref), haveOurs = std::filesystem::exists(ours);
        EXPECT_EQ(haveRef, haveOurs) << label << " image " << images;
        if (!haveRef || !haveOurs)
            break;
        std::string difference;
        // The metric arrives on stderr, hence 2>&1. The exit status is ignored since an error text
        // also differs from "0".
        runShell("compare -metric AE " + shellQuote(ref) + " " + shellQuote(ours) + " null: 2>&1",
                 &difference);
        EXPECT_EQ(difference, "0") << label << " image " << images;
    }
    return images;
}
