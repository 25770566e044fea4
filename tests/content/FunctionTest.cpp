/*
 * Evaluates PDF functions of types 0 (sampled), 2 (exponential), 3 (stitching) and 4 (calculator)
 * and compares the outputs with values worked out by hand. The tests go through eval, which turns
 * the count and output buffer of evaluateFunction into a vector, where an empty vector stands for
 * a refusal. expectNear then compares sizes and values. Functions without references are evaluated
 * with a null file; the stitching tests need a pv::Document, because their parts are found by
 * object number.
 */
#include "content/Function.h"

#include "PdfValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using pv::arr;
using pv::dict;
using pv::num;
using pv::nums;
using pv::ref;

// Calls evaluateFunction with an output buffer of the given room and returns what it produced. A
// null function is passed on unchanged, so refusals can be tested through this helper too.
std::vector<double> eval(PDFXFile *file, PDFXObject *function, std::initializer_list<double> inputs,
                         int room = functionOutputRoom)
{
    std::vector<double> in(inputs);
    // Two guard entries follow the permitted room. They keep the value -99 unless the evaluation
    // writes too far, and no test expects -99 as an output.
    std::vector<double> out(static_cast<size_t>(room) + 2, -99.0);
    const int count =
        evaluateFunction(file, function, in.data(), static_cast<int>(in.size()), out.data(), room);
    // Nothing past the room is ever written.
    for (size_t i = static_cast<size_t>(room); i < out.size(); ++i)
        EXPECT_EQ(out[i], -99.0);
    // A zero or negative count gives an empty vector, so callers can't tell the two apart. A
    // positive count also cuts off the guard entries and unused room.
    out.resize(static_cast<size_t>(count > 0 ? count : 0));
    return out;
}

// Compares with a tolerance of 1e-9, because interpolation and powers rarely give exact decimals.
// An empty expected list demands a refusal.
void expectNear(const std::vector<double> &actual, const std::vector<double> &expected,
                const std::string &what)
{
    // Stops this helper before the loop could index past a shorter result. The calling test still
    // goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " output " << i;
}

// Builds a type 0 function: the samples become the stream data and the type entry is added here,
// so the case tables list just what varies.
PDFXStream *sampled(pv::Entries extra, const std::string &samples)
{
    PDFXStream *s = pv::stream(extra, samples);
    s->dictionary->add(pv::copy("/FunctionType"), num(0));
    return s;
}

TEST(FunctionTest, ExponentialInterpolation)
{
    // Each output is C0 + x^N * (C1 - C0). With N = 1 and C0 all zero, input 0.5 halves C1 to 0.5,
    // 0.25, 0, 0. Input 3 is first clipped to 1 and so returns C1 itself.
    std::unique_ptr<PDFXObject> f(dict({{"/FunctionType", num(2)},
                                        {"/Domain", nums({0, 1})},
                                        {"/C0", nums({0, 0, 0, 0})},
                                        {"/C1", nums({1, 0.5, 0, 0})},
                                        {"/N", num(1)}}));
    expectNear(eval(nullptr, f.get(), {0.5}), {0.5, 0.25, 0, 0}, "linear");
    // Inputs are clipped to the domain.
    expectNear(eval(nullptr, f.get(), {3}), {1, 0.5, 0, 0}, "clipped");

    // The single Range pair fixes one output. 0.4 squared is 0.16 and lies within the Range, while
    // 0.9 squared is 0.81 and is cut to 0.2.
    std::unique_ptr<PDFXObject> squared(dict(
        {{"/FunctionType", num(2)}, {"/Domain", nums({0, 1})}, {"/Range", nums({0, 0.2})}, {"/N", num(2)}}));
    // No C0/C1: 0 and 1; the Range gives the count and clips.
    expectNear(eval(nullptr, squared.get(), {0.4}), {0.16}, "range count");
    expectNear(eval(nullptr, squared.get(), {0.9}), {0.2}, "range clip");

    struct Bad {
        const char *what;
        PDFXObject *function;
    };
    // Each entry has one defect that must lead to a refusal: missing or contradictory output
    // counts, a missing exponent, an odd Domain, a result that is not real, or a type that doesn't
    // fit the object.
    const Bad bad[] = {
        {"no C0, C1 or Range", dict({{"/FunctionType", num(2)}, {"/Domain", nums({0, 1})}, {"/N", num(1)}})},
        {"C0 and C1 differ", dict({{"/FunctionType", num(2)},
                                   {"/Domain", nums({0, 1})},
                                   {"/C0", nums({0})},
                                   {"/C1", nums({1, 1})},
                                   {"/N", num(1)}})},
        {"Range of another size", dict({{"/FunctionType", num(2)},
                                        {"/Domain", nums({0, 1})},
                                        {"/C0", nums({0})},
                                        {"/Range", nums({0, 1, 0, 1})},
                                        {"/N", num(1)}})},
        {"no N", dict({{"/FunctionType", num(2)}, {"/Domain", nums({0, 1})}, {"/C0", nums({0})}})},
        {"domain of three",
         dict({{"/FunctionType", num(2)}, {"/Domain", nums({0, 1, 2})}, {"/C0", nums({0})}, {"/N", num(1)}})},
        {"fractional power of a negative",
         dict({{"/FunctionType", num(2)}, {"/Domain", nums({-1, 1})}, {"/C0", nums({0})}, {"/N", num(0.5)}})},
        {"as a stream",
         pv::stream(
             {{"/FunctionType", num(2)}, {"/Domain", nums({0, 1})}, {"/C0", nums({0})}, {"/N", num(1)}}, "")},
        {"no type", dict({{"/Domain", nums({0, 1})}, {"/C0", nums({0})}, {"/N", num(1)}})},
        {"type 5", dict({{"/FunctionType", num(5)}, {"/Domain", nums({0, 1})}})},
    };
    for (const Bad &b : bad) {
        // Takes over the raw pointer from the table, so the function is freed at the end of its
        // turn.
        std::unique_ptr<PDFXObject> owned(b.function);
        // The input -0.5 is clipped to 0 where the Domain starts at 0. The fractional power case
        // has a Domain from -1, so there -0.5 survives and its square root has no real value.
        EXPECT_TRUE(eval(nullptr, b.function, {-0.5}).empty()) << b.what;
    }
    EXPECT_TRUE(eval(nullptr, nullptr, {0.5}).empty());
}

TEST(FunctionTest, SampledMultilinear)
{
    // The length is needed because the first sample is a zero byte, at which a plain C string
    // would end.
    const std::string ramp("\x00\xff", 2);
    struct Case {
        const char *what;
        pv::Entries entries;
        std::string samples;
        // An initializer_list refers to its numbers without owning them. They live as long as the
        // cases array that was initialised with them, so a Case copied out of this test would be
        // left with dangling inputs.
        std::initializer_list<double> inputs;
        std::vector<double> expected;
    };
    // An input is mapped from Domain to a grid position, by default 0 to Size - 1, and the samples
    // around it are blended and mapped through Decode. With Encode 1 0, input 0.25 lands at 0.75.
    // In the two-input grid 0, 100, 200, 255 the first input moves by one sample, so (1, 0) reads
    // 100. The 12-bit samples are fff and 000, the second starting in the middle of a byte. The
    // parabola tells cubic from linear: at 1.5 the curve gives 2.25, while halfway between 1 and 4
    // is 2.5.
    const Case cases[] = {
        {"ramp midpoint",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)}},
         ramp,
         {0.5},
         {0.5}},
        {"reversed by Encode",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)},
          {"/Encode", nums({1, 0})}},
         ramp,
         {0.25},
         {0.75}},
        {"Decode maps the samples",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 10})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)},
          {"/Decode", nums({10, 0})}},
         ramp,
         {0},
         {10}},
        {"two inputs, first fastest",
         {{"/Domain", nums({0, 1, 0, 1})},
          {"/Range", nums({0, 255})},
          {"/Size", nums({2, 2})},
          {"/BitsPerSample", num(8)},
          {"/Decode", nums({0, 255})}},
         std::string("\x00\x64\xc8\xff", 4),
         {1, 0},
         {100}},
        {"two inputs, centre",
         {{"/Domain", nums({0, 1, 0, 1})},
          {"/Range", nums({0, 255})},
          {"/Size", nums({2, 2})},
          {"/BitsPerSample", num(8)},
          {"/Decode", nums({0, 255})}},
         std::string("\x00\x64\xc8\xff", 4),
         {0.5, 0.5},
         {(0 + 100 + 200 + 255) / 4.0}},
        {"4-bit samples, two outputs",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1, 0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(4)}},
         std::string("\x0f\xf0", 2),
         {0},
         {0, 1}},
        {"12-bit samples across bytes",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(12)}},
         std::string("\xff\xf0\x00", 3),
         {1},
         {0}},
        {"cubic reproduces a straight line",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({4})},
          {"/BitsPerSample", num(8)},
          {"/Order", num(3)}},
         std::string("\x00\x55\xaa\xff", 4),
         {0.5},
         {0.5}},
        {"cubic through a parabola",
         {{"/Domain", nums({0, 3})},
          {"/Range", nums({0, 255})},
          {"/Size", nums({4})},
          {"/BitsPerSample", num(8)},
          {"/Order", num(3)},
          {"/Decode", nums({0, 255})}},
         std::string("\x00\x01\x04\x09", 4),
         {1.5},
         {2.25}},
    };
    for (const Case &c : cases) {
        // The samples are attached as stream data, and the unique_ptr frees the finished function
        // before the next case is built.
        std::unique_ptr<PDFXObject> f(sampled(c.entries, c.samples));
        expectNear(eval(nullptr, f.get(), c.inputs), c.expected, c.what);
    }
}

// Sampled functions whose entries or data don't suffice must give no output at all, not a partial
// or guessed one.
TEST(FunctionTest, SampledRefusesWhatItCannotRead)
{
    const std::string ramp("\x00\xff", 2);
    struct Case {
        const char *what;
        pv::Entries entries;
        std::string samples;
    };
    // Cubic interpolation is refused on a grid of two samples. Three 8-bit samples need three
    // bytes, but the ramp has two. Order 2 is refused since it is neither linear (1) nor cubic
    // (3), and a missing BitsPerSample has no default.
    const Case cases[] = {
        {"cubic needs four samples",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)},
          {"/Order", num(3)}},
         ramp},
        {"data shorter than the grid",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({3})},
          {"/BitsPerSample", num(8)}},
         ramp},
        {"a huge grid",
         {{"/Domain", nums({0, 1, 0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2e9, 2e9})},
          {"/BitsPerSample", num(8)}},
         ramp},
        {"no BitsPerSample",
         {{"/Domain", nums({0, 1})}, {"/Range", nums({0, 1})}, {"/Size", nums({2})}},
         ramp},
        {"Order 2",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)},
          {"/Order", num(2)}},
         ramp},
        {"Size shorter than the inputs",
         {{"/Domain", nums({0, 1, 0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)}},
         ramp},
        {"no samples",
         {{"/Domain", nums({0, 1})},
          {"/Range", nums({0, 1})},
          {"/Size", nums({2})},
          {"/BitsPerSample", num(8)}},
         ""},
    };
    for (const Case &c : cases) {
        std::unique_ptr<PDFXObject> f(sampled(c.entries, c.samples));
        EXPECT_TRUE(eval(nullptr, f.get(), {0.5}).empty()) << c.what;
    }
}

// A function with more outputs than the caller has room for is not refused. The outputs that fit
// are delivered in order, and the guard entries in eval show that the rest is dropped.
TEST(FunctionTest, MoreOutputsThanRoomGiveTheFirstOnes)
{
    // Without C0 all eight outputs start at 0, so input 1 returns C1 itself. Room for six leaves 1
    // to 6.
    std::unique_ptr<PDFXObject> f(dict({{"/FunctionType", num(2)},
                                        {"/Domain", nums({0, 1})},
                                        {"/C1", nums({1, 2, 3, 4, 5, 6, 7, 8})},
                                        {"/N", num(1)}}));
    expectNear(eval(nullptr, f.get(), {1}, 6), {1, 2, 3, 4, 5, 6}, "exponential");

    // Three Range pairs mean three bytes per grid point: the first point is all 0, the second all
    // 255. Input 1 picks the second, and two of its three outputs are kept.
    std::unique_ptr<PDFXObject> s(sampled({{"/Domain", nums({0, 1})},
                                           {"/Range", nums({0, 1, 0, 1, 0, 1})},
                                           {"/Size", nums({2})},
                                           {"/BitsPerSample", num(8)}},
                                          std::string("\x00\x00\x00\xff\xff\xff", 6)));
    expectNear(eval(nullptr, s.get(), {1}, 2), {1, 1}, "sampled");

    // The stack ends as 1 2 3 with 3 on top. The outputs kept are the lowest entries, 1 and 2, not
    // the two nearest the top.
    std::unique_ptr<PDFXObject> c(pv::stream(
        {{"/FunctionType", num(4)}, {"/Domain", nums({0, 1})}, {"/Range", nums({0, 9, 0, 9, 0, 9})}},
        "{ pop 1 2 3 }"));
    expectNear(eval(nullptr, c.get(), {0}, 2), {1, 2}, "calculator");
}

TEST(FunctionTest, Stitching)
{
    pv::Document doc;
    // With C0 at 0 and C1 left at its default of 1, this function returns its input. Function 2
    // runs from 10 to 20, so the size of a result shows which of the two was chosen.
    doc.set(1,
            dict({{"/FunctionType", num(2)}, {"/Domain", nums({0, 1})}, {"/C0", nums({0})}, {"/N", num(1)}}));
    doc.set(2, dict({{"/FunctionType", num(2)},
                     {"/Domain", nums({0, 1})},
                     {"/C0", nums({10})},
                     {"/C1", nums({20})},
                     {"/N", num(1)}}));
    // The functions by reference, the Bounds as an indirect array.
    doc.set(3, nums({0.5}));
    PDFXObject *f = doc.set(4, dict({{"/FunctionType", num(3)},
                                     {"/Domain", nums({0, 1})},
                                     {"/Functions", arr({ref(1), ref(2)})},
                                     {"/Bounds", ref(3)},
                                     {"/Encode", nums({0, 1, 0, 1})}}));
    struct Case {
        double input;
        std::vector<double> expected;
    };
    // The bound 0.5 splits the Domain, and Encode stretches each half to 0..1. Input 0.25 becomes
    // 0.5 in function 1, and 0.75 becomes 0.5 in function 2, giving 15. The bound itself belongs
    // to the upper half, hence 10, and the Domain's end, 1, is still included. Inputs outside the
    // Domain are refused here, whereas type 2 clips them.
    const Case cases[] = {{0.25, {0.5}}, {0.5, {10}}, {0.75, {15}}, {1, {20}}, {1.5, {}}, {-0.1, {}}};
    for (const Case &c : cases)
        expectNear(eval(&doc, f, {c.input}), c.expected, "input " + std::to_string(c.input));

    // A Range clips the chosen function's outputs.
    PDFXObject *clipped = doc.set(5, dict({{"/FunctionType", num(3)},
                                           {"/Domain", nums({0, 1})},
                                           {"/Functions", arr({ref(2)})},
                                           {"/Encode", nums({0, 1})},
                                           {"/Range", nums({0, 12})}}));
    expectNear(eval(&doc, clipped, {1}), {12}, "range");

    // Bounds missing with two functions.
    PDFXObject *noBounds = doc.set(6, dict({{"/FunctionType", num(3)},
                                            {"/Domain", nums({0, 1})},
                                            {"/Functions", arr({ref(1), ref(2)})},
                                            {"/Encode", nums({0, 1, 0, 1})}}));
    // With two functions there is no telling where one interval ends, so even 0.2 gets no result.
    EXPECT_TRUE(eval(&doc, noBounds, {0.2}).empty());
}

TEST(FunctionTest, StitchingThatContainsItselfEnds)
{
    pv::Document doc;
    // Object 7 lists itself as its part. Evaluation has to give up with no output instead of
    // recursing until the stack runs out.
    PDFXObject *self = doc.set(7, dict({{"/FunctionType", num(3)},
                                        {"/Domain", nums({0, 1})},
                                        {"/Functions", arr({ref(7)})},
                                        {"/Encode", nums({0, 1})}}));
    EXPECT_TRUE(eval(&doc, self, {0.5}).empty());
    // Two functions that list each other.
    doc.set(8, dict({{"/FunctionType", num(3)},
                     {"/Domain", nums({0, 1})},
                     {"/Functions", arr({ref(9)})},
                     {"/Encode", nums({0, 1})}}));
    // The cycle runs from 9 to 8 and back, so comparing a function with its direct parts would not
    // catch it. Object 8 can name 9 before 9 is set, because the reference is followed during
    // evaluation.
    PDFXObject *other = doc.set(9, dict({{"/FunctionType", num(3)},
                                         {"/Domain", nums({0, 1})},
                                         {"/Functions", arr({ref(8)})},
                                         {"/Encode", nums({0, 1})}}));
    EXPECT_TRUE(eval(&doc, other, {0.5}).empty());
}

TEST(FunctionTest, Calculator)
{
    // The inputs are on the stack when the program starts, the last one on top. That is why
    // programs that don't use them begin with two pops.
    struct Case {
        const char *what;
        std::vector<double> range;
        const char *program;
        std::initializer_list<double> inputs;
        std::vector<double> expected;
    };
    // Traced for 0.3 and 0.7: 2 copy leaves 0.3 0.7 0.3 0.7, lt finds the first smaller, exch
    // gives 0.7 0.3 and pop leaves 0.7. In the domain case 3 and -4 become 1 and 0, so the sum is
    // 1. The stack must hold exactly one number per Range pair at the end: { 1 2 } leaves four
    // entries for one output and is refused, as is a lone pop where two outputs are due.
    const Case cases[] = {
        {"larger of two", {0, 1}, "{ 2 copy lt { exch } if pop }", {0.3, 0.7}, {0.7}},
        {"outputs clipped to their own pairs", {0, 1, 0, 10}, "{ pop pop 5 5 }", {0, 0}, {1, 5}},
        {"inputs clipped to the domain", {0, 10}, "{ add }", {3, -4}, {1}},
        {"top of the stack is the last output", {0, 9, 0, 9}, "{ pop pop 1 2 }", {0, 0}, {1, 2}},
        {"program text around the body is ignored", {0, 9}, "%comment\n{ pop pop 4 } trailing", {0, 0}, {4}},
        {"entries left over", {0, 1}, "{ 1 2 }", {0, 0}, {}},
        {"too few entries", {0, 1, 0, 1}, "{ pop }", {0, 0}, {}},
        {"zero divisor", {0, 1}, "{ pop pop 1 0 idiv }", {0, 0}, {}},
        {"zero modulus", {0, 1}, "{ pop pop 1 0 mod }", {0, 0}, {}},
        {"unknown token", {0, 1}, "{ pop pop foo }", {0, 0}, {}},
        {"no body", {0, 1}, "pop pop 1", {0, 0}, {}},
        {"output not a number", {0, 1}, "{ pop pop true }", {0, 0}, {}},
    };
    for (const Case &c : cases) {
        // Built anew for each case and handed to the stream's dictionary. Its pairs set how many
        // outputs the program has to leave and the limits for each.
        PDFXArray *range = new PDFXArray();
        for (double r : c.range)
            range->add(num(r));
        std::unique_ptr<PDFXObject> f(pv::stream(
            {{"/FunctionType", num(4)}, {"/Domain", nums({0, 1, 0, 1})}, {"/Range", range}}, c.program));
        expectNear(eval(nullptr, f.get(), c.inputs), c.expected, c.what);
    }

    // A calculator given as a dictionary has no program.
    std::unique_ptr<PDFXObject> d(
        dict({{"/FunctionType", num(4)}, {"/Domain", nums({0, 1})}, {"/Range", nums({0, 1})}}));
    // The program is the stream's data, so a plain dictionary is refused even though its Domain
    // and Range are complete.
    EXPECT_TRUE(eval(nullptr, d.get(), {0.5}).empty());
}

} // namespace
