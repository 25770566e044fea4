// The whole report through Inspect: golden reports of small documents made
// with the test PDF builder, the document and page attributes that depend on
// single entries, stopping by the callback, failures and hostile page trees.
//
// Set INSPECT_UPDATE_GOLDEN=1 to rewrite the golden files from the current
// output (then review the difference before committing it).
#include "inspect/Inspect.h"

#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

struct Report {
    int result = 0;
    std::string text;
    std::vector<std::string> fragments;
};

struct Collector {
    Report *report;
    size_t stopAt; // 0: never
    int stopValue;
};

int collect(const char *fragment, void *userData)
{
    auto *collector = static_cast<Collector *>(userData);
    collector->report->fragments.emplace_back(fragment);
    collector->report->text += fragment;
    return collector->report->fragments.size() == collector->stopAt ? collector->stopValue : 0;
}

Report runReport(const std::string &path, size_t stopAt = 0, int stopValue = 7)
{
    Report report;
    Collector collector{&report, stopAt, stopValue};
    report.result = Inspect(path.c_str(), collect, &collector);
    return report;
}

Report reportOf(PdfBuilder &pdf)
{
    TempDir dir;
    const std::string path = dir.file("test.pdf");
    pdf.writeTo(path);
    return runReport(path);
}

// The start tag of the first element called name, e.g. "<doc ... >".
std::string startTag(const std::string &report, const std::string &name)
{
    const size_t begin = report.find("<" + name);
    if (begin == std::string::npos)
        return "";
    return report.substr(begin, report.find('>', begin) + 1 - begin);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Golden files hold the report followed by one line end.
void expectGolden(const std::string &name, const std::string &report)
{
    const std::string path = std::string(INSPECT_GOLDEN_DIR) + "/" + name + ".xml";
    const char *update = std::getenv("INSPECT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << report << "\n";
        return;
    }
    EXPECT_EQ(readFile(path), report + "\n") << "golden file " << path;
}

// --- Fixtures ---------------------------------------------------------------

// Info strings that need escaping, a linearization dictionary and graphics
// states: /TR /Identity, /BG2 /Default and a /TR2 /Default that hides a /TR
// function leave their flags unset; /HT, /BG and /UCR2 (by reference) set them.
// A graphics state held inside a resource dictionary is not an object of its
// own and is not seen.
PdfBuilder documentFixture()
{
    PdfBuilder pdf("1.6");
    pdf.addObject("<< /Linearized 1 /L 2000 /N 1 >>");
    const int info = pdf.addObject("<< /Creator (Say \"hi\" & <b>bye</b>) /Producer (Maker 2.0) "
                                   "/Trapped (False) /GTS_PDFXVersion (PDF/X-1a:2001) >>");
    pdf.setInfo(info);
    const int function = pdf.addObject("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    pdf.addObject("<< /Type /ExtGState /TR /Identity /BG2 /Default >>");
    pdf.addObject("<< /Type /ExtGState /TR2 /Default /TR " + ref(function) + " >>");
    pdf.addObject(
        "<< /Type /ExtGState /HT << /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >> >>");
    pdf.addObject("<< /Type /ExtGState /BG " + ref(function) + " /UCR2 " + ref(function) + " >>");
    pdf.addObject("<< /HT /Default >>"); // no /Type: not a graphics state to the scan
    pdf.addPage("", "/ExtGState << /GS1 << /Type /ExtGState /TR " + ref(function) + " >> >>");
    return pdf;
}

// A page tree with inherited media boxes and rotations, a loop back to the
// root, a subtree listed twice, a kid of another type and a page whose two
// content streams name their filters.
PdfBuilder pagesFixture()
{
    PdfBuilder pdf;
    const int root = pdf.reserve();
    const int inner = pdf.reserve();
    const int postscript = pdf.addStream("/Type /XObject /Subtype /PS", "showpage");
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "");
    const int flateDct = pdf.addStream("/Filter [/FlateDecode /DCTDecode]", "x");
    const int flate = pdf.addStream("/Filter /FlateDecode", "x");
    const int plain = pdf.addStream("", "");
    std::vector<int> pages;
    // Inherits the root's box and the inner node's rotation of 90.
    pages.push_back(
        pdf.addObject("<< /Type /Page /Parent " + ref(inner) + " /Contents " + ref(plain) + " >>"));
    pages.push_back(pdf.addObject("<< /Type /Page /Parent " + ref(inner) + " /Rotate 180 >>"));
    pdf.setObject(inner, "<< /Type /Pages /Parent " + ref(root) + " /Rotate 90 /Kids [" + ref(pages[0]) +
                             " " + ref(pages[1]) + "] /Count 2 >>");
    // -90 turns the page sideways as 270 does.
    pages.push_back(
        pdf.addObject("<< /Type /Page /Parent " + ref(root) + " /Rotate -90 /MediaBox [10 20 110 220] >>"));
    pages.push_back(
        pdf.addObject("<< /Type /Page /Parent " + ref(root) + " /Rotate 270 /MediaBox [0 0 612 792] >>"));
    // A box of three numbers gives no size.
    pages.push_back(pdf.addObject("<< /Type /Page /Parent " + ref(root) + " /MediaBox [0 0 612] >>"));
    const int other = pdf.addObject("<< /Type /Outlines >>");
    pages.push_back(pdf.addObject("<< /Type /Page /Parent " + ref(root) + " /Contents [" + ref(flateDct) +
                                  " " + ref(flate) + "] /Resources << /XObject << /Fm1 " + ref(form) +
                                  " /PS1 " + ref(postscript) + " >> >> >>"));
    pdf.setObject(root, "<< /Type /Pages /MediaBox [0 0 400 300] /Kids [" + ref(inner) + " " + ref(pages[2]) +
                            " " + ref(pages[3]) + " " + ref(pages[4]) + " " + ref(other) + " " + ref(root) +
                            " " + ref(pages[5]) + " " + ref(inner) + "] /Count 6 >>");
    const int catalog = pdf.addObject("<< /Type /Catalog /Pages " + ref(root) + " >>");
    pdf.setRoot(catalog);
    return pdf;
}

// Text runs: a standard font with a style suffix, an embedded TrueType font,
// filled, stroked and filled-and-stroked text in several colour spaces.
PdfBuilder textFixture()
{
    PdfBuilder pdf;
    const int helvetica = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    const int program = pdf.addStream("/Length1 4", "true");
    const int descriptor = pdf.addObject(
        "<< /Type /FontDescriptor /FontName /ABCDEF+Arial,Italic /FontFile2 " + ref(program) + " >>");
    const int arial = pdf.addObject("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial,Italic "
                                    "/FontDescriptor " +
                                    ref(descriptor) + " >>");
    pdf.addPage("BT /F1 12 Tf 72 700 Td (Bold words) Tj ET\n"
                "BT 1 0 0 rg /F2 9.5 Tf 72 680 Td (Red italic) Tj ET\n"
                "BT 2 w 0 0 1 0 K 1 Tr /F2 24 Tf 72 640 Td (Outlined) Tj ET\n"
                "BT 0.5 g 2 Tr /F1 12 Tf 72 600 Td (Both) Tj ET\n",
                "/Font << /F1 " + ref(helvetica) + " /F2 " + ref(arial) + " >>");
    return pdf;
}

// Painted paths: gray fills of one group (the summary keeps the lightest and
// the darkest), a stroke in RGB, a fill in a Separation colour with a CMYK
// alternate and a path both filled and stroked.
PdfBuilder artFixture()
{
    PdfBuilder pdf;
    const int tint = pdf.addObject("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.8 1 0] /N 1 >>");
    pdf.addPage("0.2 g 0 0 10 10 re f 0.8 g 20 0 10 10 re f 0.5 g 40 0 10 10 re f\n"
                "3 w 1 0.5 0 RG 0 100 m 100 100 l S\n"
                "/Spot cs 0.25 scn 0 200 50 50 re f\n"
                "0.5 w 0 0 0 1 K 0 1 0 rg 0 300 50 50 re B\n",
                "/ColorSpace << /Spot [/Separation /Orange /DeviceCMYK " + ref(tint) + "] >>");
    return pdf;
}

// Images: an RGB image placed rotated and skewed, an ICC-based image with two
// filters, a Separation image, an Indexed image, a stencil mask painted in a
// fill colour under a clipping path with a flatness, and an image with an OPI
// file name.
PdfBuilder imageFixture()
{
    PdfBuilder pdf;
    const int rgb = pdf.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8 /Filter /FlateDecode",
                                  "x");
    const int profile = pdf.addStream("/N 3", "profile");
    const int icc = pdf.addStream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace [/ICCBased " + ref(profile) +
            "] /BitsPerComponent 8 /Filter [/ASCIIHexDecode /DCTDecode /ASCIIHexDecode]",
        "x");
    const int tint = pdf.addObject("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
    const int separation = pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                                         "[/Separation /Cyan#20Ink /DeviceCMYK " +
                                             ref(tint) + "] /BitsPerComponent 8",
                                         "abcd");
    const int indexed =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace [/Indexed "
                      "/DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 4",
                      "ab");
    const int mask = pdf.addStream("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", "a");
    const int opi =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /OPI << /2.0 << /Type /OPI /Version 2.0 /F (hires&big.tif) "
                      ">> >>",
                      "a");
    pdf.addPage("q 200 0 0 100 50 60 cm /Rgb Do Q\n"
                "q 0 100 -100 0 300 300 cm /Rgb Do Q\n"
                "q 100 0 50 100 0 400 cm /Icc Do Q\n"
                "q 72 0 0 72 400 400 cm /Sep Do Q\n"
                "q 36 0 0 36 400 500 cm /Idx Do Q\n"
                "q 4 i 0 0 m 612 0 l 612 792 l h W n 0 0 1 rg 80 0 0 10 10 700 cm /Mask Do Q\n"
                "q 10 0 0 10 500 700 cm /Opi Do Q\n",
                "/XObject << /Rgb " + ref(rgb) + " /Icc " + ref(icc) + " /Sep " + ref(separation) + " /Idx " +
                    ref(indexed) + " /Mask " + ref(mask) + " /Opi " + ref(opi) + " >>");
    return pdf;
}

// Encrypted with a user password the reader does not have.
PdfBuilder lockedFixture()
{
    PdfBuilder pdf;
    pdf.setInfo(pdf.addObject("<< /Creator (Secret maker) /Producer (Secret) >>"));
    pdf.addPage("0 0 10 10 re f", "", "/MediaBox [0 0 200 100]");
    pdf.encrypt("user", -12);
    return pdf;
}

// --- Golden reports ---------------------------------------------------------

struct GoldenCase {
    const char *name;
    PdfBuilder (*build)();
};

class InspectGolden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(InspectGolden, ReportMatchesGoldenFile)
{
    PdfBuilder pdf = GetParam().build();
    const Report report = reportOf(pdf);
    EXPECT_EQ(report.result, 0);
    expectGolden(GetParam().name, report.text);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, InspectGolden,
                         testing::Values(GoldenCase{"document", documentFixture},
                                         GoldenCase{"pages", pagesFixture}, GoldenCase{"text", textFixture},
                                         GoldenCase{"art", artFixture}, GoldenCase{"image", imageFixture},
                                         GoldenCase{"locked", lockedFixture}),
                         [](const testing::TestParamInfo<GoldenCase> &info) {
                             return std::string(info.param.name);
                         });

// --- Single attributes ------------------------------------------------------

TEST(Inspect, PermissionBitsOfAnOpenableEncryptedDocument)
{
    const struct {
        int32_t permissions;
        const char *expected;
    } cases[] = {
        {-4, " editable=\"TRUE\" printable=\"TRUE\""},
        {-12, " editable=\"FALSE\" printable=\"TRUE\""},
        {-8, " editable=\"TRUE\" printable=\"FALSE\""},
        {-16, " editable=\"FALSE\" printable=\"FALSE\""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        pdf.setInfo(pdf.addObject("<< /Creator (Plain maker) >>"));
        pdf.addPage("");
        pdf.encrypt("", c.permissions);
        const Report report = reportOf(pdf);
        ASSERT_EQ(report.result, 0);
        // The empty user password opens it: the decrypted creator is shown.
        EXPECT_NE(report.text.find(" encrypt=\"TRUE\" creator=\"Plain maker\"" + std::string(c.expected)),
                  std::string::npos)
            << c.permissions << ": " << startTag(report.text, "doc");
    }
}

TEST(Inspect, PasswordOpensTheReportWrongPasswordReportsLocked)
{
    PdfBuilder pdf;
    pdf.setInfo(pdf.addObject("<< /Creator (Plain maker) >>"));
    pdf.addPage("0 0 m 10 10 l S");
    pdf.encrypt("user", -4, "owner");
    TempDir dir;
    const std::string path = dir.file("locked.pdf");
    pdf.writeTo(path);
    const Report locked = runReport(path);
    ASSERT_EQ(locked.result, 0);
    EXPECT_EQ(locked.text.find("creator="), std::string::npos);
    for (const char *password : {"user", "owner", "wrong", "", static_cast<const char *>(nullptr)}) {
        Report report;
        Collector collector{&report, 0, 0};
        report.result = InspectWithPassword(path.c_str(), password, collect, &collector);
        ASSERT_EQ(report.result, 0);
        const bool opens =
            password != nullptr && (std::string(password) == "user" || std::string(password) == "owner");
        if (opens) {
            EXPECT_NE(report.text.find(" creator=\"Plain maker\""), std::string::npos) << password;
        } else {
            EXPECT_EQ(report.text, locked.text) << (password != nullptr ? password : "(null)");
        }
    }
}

// /P as some writers give it: unsigned (as a real, which keeps all its
// digits), a fraction, or not a number at all. The dictionary has no /U, so
// the document is locked, which leaves the permission attributes in place.
TEST(Inspect, PermissionBitsOfUnusualPValues)
{
    const struct {
        const char *p;
        const char *expected;
    } cases[] = {
        {"/P 4294967292.0", " editable=\"TRUE\" printable=\"TRUE\""},
        {"/P 4294967284.0", " editable=\"FALSE\" printable=\"TRUE\""},
        {"/P 4294967288.0", " editable=\"TRUE\" printable=\"FALSE\""},
        {"/P -11.9", " editable=\"FALSE\" printable=\"TRUE\""},
        {"/P (-4)", " editable=\"TRUE\" printable=\"TRUE\""},
        {"", " editable=\"TRUE\" printable=\"TRUE\""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        pdf.addPage("");
        const int encrypt = pdf.addObject(std::string("<< /Filter /Standard /V 1 /R 2 ") + c.p + " >>");
        pdf.setTrailerEntries("/Encrypt " + ref(encrypt));
        const Report report = reportOf(pdf);
        ASSERT_EQ(report.result, 0);
        EXPECT_NE(report.text.find(" encrypt=\"TRUE\"" + std::string(c.expected) + " filesize="),
                  std::string::npos)
            << c.p << ": " << startTag(report.text, "doc");
    }
}

TEST(Inspect, PageSizeFollowsRotation)
{
    const struct {
        const char *rotate;
        const char *expected;
    } cases[] = {
        {"", " width=\"612\" height=\"792\""},
        {"/Rotate 90", " width=\"792\" height=\"612\""},
        {"/Rotate 180", " width=\"612\" height=\"792\""},
        {"/Rotate 270", " width=\"792\" height=\"612\""},
        {"/Rotate -90", " width=\"792\" height=\"612\""},
        {"/Rotate -89.6", " width=\"792\" height=\"612\""},
        {"/Rotate -180", " width=\"612\" height=\"792\""},
        {"/Rotate 450", " width=\"792\" height=\"612\""},
        {"/Rotate 89.6", " width=\"792\" height=\"612\""},
        {"/Rotate 89.4", " width=\"612\" height=\"792\""},
        {"/Rotate (90)", " width=\"612\" height=\"792\""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        pdf.addPage("", "", c.rotate);
        const Report report = reportOf(pdf);
        EXPECT_EQ(startTag(report.text, "page"),
                  std::string("<page number=\"1\"") + c.expected + " hasps=\"FALSE\">")
            << c.rotate;
    }
}

// The page's turn carries into the placement of what it draws, exactly for
// quarter turns: no rounding noise in positions or angles, no "-0".
TEST(Inspect, PageRotationTurnsImagePlacement)
{
    const struct {
        const char *rotate;
        const char *expected;
    } cases[] = {
        {"", " loc=\"0,100\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" hscale=\"1\" "
             "vscale=\"1\" skew=\"0\" rotate=\"0\""},
        {"/Rotate 90", " loc=\"100,0\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" "
                       "hscale=\"1\" vscale=\"1\" skew=\"0\" rotate=\"-90\""},
        {"/Rotate 180", " loc=\"0,-100\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" "
                        "hscale=\"1\" vscale=\"1\" skew=\"0\" rotate=\"0\""},
        {"/Rotate 270", " loc=\"-100,0\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" "
                        "hscale=\"1\" vscale=\"1\" skew=\"0\" rotate=\"90\""},
        {"/Rotate -90", " loc=\"-100,0\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" "
                        "hscale=\"1\" vscale=\"1\" skew=\"0\" rotate=\"90\""},
        {"/Rotate 45", " loc=\"70.7107,70.7107\" width=\"10\" height=\"20\" hres=\"7.2\" vres=\"3.6\" "
                       "hscale=\"1\" vscale=\"1\" skew=\"0\" rotate=\"-45\""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                        "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                        "a");
        pdf.addPage("q 10 0 0 20 0 100 cm /Im Do Q", "/XObject << /Im " + ref(image) + " >>", c.rotate);
        const Report report = reportOf(pdf);
        EXPECT_NE(startTag(report.text, "image").find(c.expected), std::string::npos)
            << c.rotate << ": " << startTag(report.text, "image");
    }
}

TEST(Inspect, InfoEntriesAreWrittenOnlyWhenTheyHoldStrings)
{
    const struct {
        const char *info;
        const char *expected; // the attributes between printable and filesize
    } cases[] = {
        {"<< /Trapped /True >>", ""},
        {"<< /Trapped (True) >>", " trap=\"True\""},
        {"<< /Trapped 9 0 R /GTS_PDFXVersion (PDF/X-3:2002) >>", " pdfxversion=\"PDF/X-3:2002\""},
        {"<< /Trapped 12 >>", ""},
    };
    for (const auto &c : cases) {
        PdfBuilder pdf;
        pdf.setInfo(pdf.addObject(c.info));
        pdf.addPage("");
        const Report report = reportOf(pdf);
        const std::string tag = startTag(report.text, "doc");
        const size_t from = tag.find(" printable=\"TRUE\"") + std::string(" printable=\"TRUE\"").size();
        EXPECT_EQ(tag.substr(from, tag.find(" filesize=") - from), c.expected) << c.info;
    }
}

TEST(Inspect, LongValuesAreWrittenWhole)
{
    const std::string creator(200000, 'c');
    std::string filters;
    for (int i = 0; i < 300; ++i)
        filters += " /Filter" + std::to_string(i);
    PdfBuilder pdf;
    pdf.setInfo(pdf.addObject("<< /Creator (" + creator + ") >>"));
    const int content = pdf.addStream("/Filter [" + filters + "]", "");
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pdf.pagesNumber()) + " /Contents " +
                                   ref(content) + " >>");
    pdf.setObject(pdf.pagesNumber(), "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(pdf.pagesNumber()) + " >>"));
    const Report report = reportOf(pdf);
    ASSERT_EQ(report.result, 0);
    EXPECT_NE(report.text.find(" creator=\"" + creator + "\""), std::string::npos);
    EXPECT_NE(report.text.find(",Filter298,Filter299\""), std::string::npos);
    EXPECT_NE(report.text.find(" filter=\"Filter0,Filter1,"), std::string::npos);
}

// --- Stopping ---------------------------------------------------------------

TEST(Inspect, CallbackStopsOnItsThirdFragment)
{
    PdfBuilder pdf = documentFixture();
    TempDir dir;
    pdf.writeTo(dir.file("doc.pdf"));
    const Report report = runReport(dir.file("doc.pdf"), 3, 7);
    EXPECT_EQ(report.result, 7);
    ASSERT_EQ(report.fragments.size(), 3u);
    EXPECT_EQ(report.fragments[0], "<doc");
    EXPECT_EQ(report.fragments[1], " version=\"1.6\"");
}

// Stopping after any fragment gives the callback's value, leaves the text
// written so far as the start of the whole report, and (under the leak
// checker) frees everything the report had built.
TEST(Inspect, StopAfterAnyFragmentOfAContentRichReport)
{
    PdfBuilder pdf = imageFixture();
    pdf.addPage("BT /F1 10 Tf (x) Tj ET 0.3 g 0 0 5 5 re f", "/Font << /F1 << /Type /Font /Subtype /Type1 "
                                                             "/BaseFont /Times-Roman >> >>");
    TempDir dir;
    const std::string path = dir.file("rich.pdf");
    pdf.writeTo(path);
    const Report whole = runReport(path);
    ASSERT_EQ(whole.result, 0);
    ASSERT_GT(whole.fragments.size(), 50u);
    for (size_t stop = 1; stop <= whole.fragments.size(); ++stop) {
        const Report part = runReport(path, stop, -5);
        ASSERT_EQ(part.result, -5) << stop;
        ASSERT_EQ(part.fragments.size(), stop);
        ASSERT_EQ(whole.text.compare(0, part.text.size(), part.text), 0) << stop;
    }
}

// Reports from several threads at once, and a report started from inside
// another report's callback, each give the whole text.
TEST(Inspect, ConcurrentAndNestedReports)
{
    PdfBuilder pdf = imageFixture();
    TempDir dir;
    const std::string path = dir.file("shared.pdf");
    pdf.writeTo(path);
    const Report alone = runReport(path);
    ASSERT_EQ(alone.result, 0);

    std::vector<Report> reports(4);
    std::vector<std::thread> threads;
    for (Report &report : reports)
        threads.emplace_back([&report, &path] { report = runReport(path); });
    for (std::thread &thread : threads)
        thread.join();
    for (const Report &report : reports) {
        EXPECT_EQ(report.result, 0);
        EXPECT_EQ(report.text, alone.text);
    }

    struct Nesting {
        const std::string *path;
        Report inner;
        int calls = 0;
    } nesting{&path, {}, 0};
    const InspectCallback nested = [](const char *, void *userData) {
        auto *state = static_cast<Nesting *>(userData);
        if (state->calls++ == 1)
            state->inner = runReport(*state->path);
        return 0;
    };
    EXPECT_EQ(Inspect(path.c_str(), nested, &nesting), 0);
    EXPECT_EQ(nesting.inner.text, alone.text);
    EXPECT_EQ(nesting.calls, static_cast<int>(alone.fragments.size()));
}

// --- Failures ---------------------------------------------------------------

TEST(Inspect, FilesThatDoNotOpenGiveTheOpenResultWithoutCallingBack)
{
    TempDir dir;
    std::ofstream(dir.file("garbage.pdf"), std::ios::binary) << "%PDF-1.4\n1 0 obj << /A [ >> endobj\n";
    std::ofstream(dir.file("deep.pdf"), std::ios::binary)
        << "%PDF-1.4\n1 0 obj " << std::string(100000, '[') << " endobj\n";
    // A read error (our own memory at offset 0), a FIFO without writer and an
    // endless device: the host keeps running and nothing blocks.
    std::filesystem::create_symlink("/proc/self/mem", dir.file("mem.pdf"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.pdf"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.pdf").c_str(), 0600), 0);
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.file("missing.pdf"), 1}, {dir.path().string(), 1}, {dir.file("garbage.pdf"), 1},
        {dir.file("deep.pdf"), 2},    {dir.file("mem.pdf"), 1}, {dir.file("zero.pdf"), 1},
        {dir.file("fifo.pdf"), 1},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        const Report report = runReport(c.path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.path;
        EXPECT_EQ(report.result, c.expected) << c.path;
        EXPECT_TRUE(report.fragments.empty()) << c.path;
    }
    EXPECT_EQ(Inspect(nullptr, collect, nullptr), 1);
}

TEST(Inspect, MissingCallbackAndThrowingCallbackGiveMinusOne)
{
    PdfBuilder pdf;
    pdf.addPage("");
    TempDir dir;
    pdf.writeTo(dir.file("one.pdf"));
    EXPECT_EQ(Inspect(dir.file("one.pdf").c_str(), nullptr, nullptr), -1);
    const InspectCallback throwing = [](const char *, void *) -> int {
        throw std::runtime_error("host failure");
    };
    EXPECT_EQ(Inspect(dir.file("one.pdf").c_str(), throwing, nullptr), -1);
}

TEST(Inspect, DocumentWithoutPagesHasAnEmptyDocElement)
{
    PdfBuilder pdf("1.3");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages 99 0 R >>"));
    const Report report = reportOf(pdf);
    EXPECT_EQ(report.result, 0);
    EXPECT_TRUE(report.text.ends_with("\"></doc>")) << report.text;
    EXPECT_EQ(report.text.find("<page"), std::string::npos);
}

// --- Hostile page trees -----------------------------------------------------

// Forty levels of nodes that each list their child twice would reach one page
// 2^40 times; each node is walked once, so the report stays small.
TEST(Inspect, SharedSubtreesAreWalkedOnce)
{
    PdfBuilder pdf;
    int child = pdf.addObject("<< /Type /Page /MediaBox [0 0 10 10] >>");
    for (int level = 0; level < 40; ++level)
        child = pdf.addObject("<< /Type /Pages /Kids [" + ref(child) + " " + ref(child) + "] >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(child) + " >>"));
    const auto start = std::chrono::steady_clock::now();
    const Report report = reportOf(pdf);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(report.result, 0);
    // The lowest node lists the page twice; both are written.
    EXPECT_NE(report.text.find("<page number=\"2\""), std::string::npos);
    EXPECT_EQ(report.text.find("<page number=\"3\""), std::string::npos);
}

TEST(Inspect, DeepPageTreeEndsWithoutExhaustingTheStack)
{
    PdfBuilder pdf;
    int child = pdf.addObject("<< /Type /Page >>");
    for (int level = 0; level < 20000; ++level)
        child = pdf.addObject("<< /Type /Pages /Kids [" + ref(child) + "] >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(child) + " >>"));
    const Report report = reportOf(pdf);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.text.find("<page"), std::string::npos);
}

TEST(Inspect, ParentChainThatLoopsEndsTheMediaBoxSearch)
{
    PdfBuilder pdf;
    const int a = pdf.reserve();
    const int b = pdf.reserve();
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(a) + " >>");
    pdf.setObject(a, "<< /Type /Pages /Parent " + ref(b) + " /Kids [" + ref(page) + "] >>");
    pdf.setObject(b, "<< /Type /Pages /Parent " + ref(a) + " /Kids [" + ref(a) + "] >>");
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(b) + " >>"));
    const Report report = reportOf(pdf);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(startTag(report.text, "page"), "<page number=\"1\" hasps=\"FALSE\">");
}

} // namespace
