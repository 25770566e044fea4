/*
 * Evaluates a PDF calculator function straight from its text, without building a parsed form. The
 * decoded stream is copied with spaces around its braces, so that splitting at white space is
 * enough to find tokens. The inputs, clamped to /Domain, go on a stack, the runner executes the
 * tokens between the outer braces, and the results are popped and clamped to /Range. A procedure
 * is represented by a pointer to its opening brace, so the copied text has to outlive the run.
 * Errors inside the program travel as CalculatorError and end as a return value of 0.
 */
#include "content/Calculator.h"

#include "content/PdfValue.h"
#include "content/Stack.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXStream.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace
{

// Also the size of the result array in evaluateCalculator and the limit on the number of inputs
// and outputs there.
constexpr int32_t calculatorStackCapacity = 100;
// Procedures run inside procedures (if, ifelse) at most this deep.
constexpr int maxProcedureDepth = 100;
// Work units (tokens handled plus bytes scanned for procedure ends) one run may
// spend; a procedure that runs copies of itself would otherwise never end.
constexpr long long workBudget = 20000000;

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// 4 * atan(1) is pi.
double degreesToRadians(double degrees)
{
    return degrees * (4.0 * std::atan(1.0)) / 180.0;
}

// A double that is an exact integer within the 32-bit range, as an int.
bool fitsInteger(double value, int32_t &out)
{
    // The bounds lie one beyond the int range at the bottom and top because the value is truncated
    // afterwards: 2147483647.9 still gives 2147483647. A fraction is accepted and cut off (3.7
    // gives 3), so callers that need a whole number test for that themselves. Written as a
    // negation, the test also refuses NaN, whose conversion to int would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    const double truncated = std::trunc(value);
    out = static_cast<int32_t>(truncated);
    return true;
}

int32_t toIntegerOrFail(double value)
{
    int32_t out = 0;
    if (!fitsInteger(value, out))
        throw CalculatorError();
    return out;
}

// Result of add, sub and mul: an Integer when both operands were Integers and
// the result lies strictly inside the 32-bit range, else a Real.
void pushArithmetic(Stack &stack, double value, bool integers)
{
    int32_t asInt = 0;
    // Both ends of the range are excluded: 2147483646 + 1 is pushed as a Real, although it would
    // fit.
    if (integers && value > -2147483648.0 && value < 2147483647.0 && fitsInteger(value, asInt))
        stack.pushInteger(asInt);
    else
        stack.pushReal(value);
}

// An integer result that may leave the 32-bit range (idiv of the smallest
// value by -1, abs and neg of it) becomes a Real rather than wrapping.
void pushWideInteger(Stack &stack, int64_t value)
{
    // Unlike pushArithmetic, this keeps both ends of the range as Integers; abs of -2147483648 is
    // 2147483648 and becomes a Real.
    if (value >= INT32_MIN && value <= INT32_MAX)
        stack.pushInteger(static_cast<int32_t>(value));
    else
        stack.pushReal(static_cast<double>(value));
}

// Executes program text against a stack it borrows. Nested procedures run by recursion within the
// same object, so they draw on one common budget and share one end of text.
class Runner
{
  public:
    Runner(Stack &s, const char *end) : stack(s), limit(end) {}

    void run(const char *begin, const char *end, int depth)
    {
        // The program body has depth 0, so procedures may nest down to depth 100 and the next
        // level throws.
        if (depth > maxProcedureDepth)
            throw CalculatorError();
        const char *cursor = begin;
        while (true) {
            while (cursor < end && isSeparator(*cursor))
                ++cursor;
            if (cursor >= end)
                return;
            const char *tokenEnd = cursor;
            while (tokenEnd < end && !isSeparator(*tokenEnd))
                ++tokenEnd;
            spend(1);
            const std::string_view token(cursor, static_cast<size_t>(tokenEnd - cursor));
            // An opening brace does not run anything: its address is pushed and the cursor jumps
            // behind the matching brace, leaving it to if or ifelse to run the contents. This
            // needs the brace to be a token of its own, which the spaces added by
            // extractCalculatorBody ensure.
            if (token == "{") {
                stack.pushProcedure(cursor);
                cursor = procedureEnd(cursor) + 1;
                continue;
            }
            // Operators are tried first, so an unknown name ends up in pushLiteral and fails there
            // as a malformed number.
            if (!runOperator(token, depth))
                pushLiteral(token);
            cursor = tokenEnd;
        }
    }

  private:
    void spend(long long units)
    {
        // Spending the budget exactly is allowed; the first unit beyond it throws and unwinds all
        // nested runs at once.
        budget -= units;
        if (budget < 0)
            throw CalculatorError();
    }

    // The matching "}" of the "{" at open; throws when there is none.
    const char *procedureEnd(const char *open)
    {
        // Counting starts on the opening brace itself, so depth is 1 after the first step and
        // returns to 0 at its partner. For "{ a { b } c }" the inner closing brace only brings it
        // from 2 to 1.
        int depth = 0;
        for (const char *p = open; p < limit; ++p) {
            if (*p == '{') {
                ++depth;
            } else if (*p == '}') {
                if (--depth == 0) {
                    // The scan is repeated each time a procedure is run, so its length is charged
                    // as well; counting tokens alone would miss that cost.
                    spend(p - open);
                    return p;
                }
            }
        }
        throw CalculatorError();
    }

    void runProcedure(const char *open, int depth)
    {
        // The stack entry holds only the opening brace, so the end has to be found again here.
        const char *close = procedureEnd(open);
        run(open + 1, close, depth + 1);
    }

    void pushLiteral(std::string_view token)
    {
        const char *first = token.data();
        const char *last = first + token.size();
        bool negative = false;
        // std::from_chars takes no leading plus, so the sign is removed here and applied after the
        // conversion.
        if (first < last && (*first == '+' || *first == '-')) {
            negative = *first == '-';
            ++first;
        }
        double value = 0.0;
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        // A minus would still be accepted by from_chars, so a second sign has to be refused
        // explicitly, as in "+-5". The check for an empty rest comes before the reads of *first,
        // which would otherwise look past the token.
        if (result.ec != std::errc() || first == last || *first == '+' || *first == '-')
            throw CalculatorError();
        if (negative)
            value = -value;
        int32_t asInt = 0;
        // fitsInteger truncates, so the second test keeps 2.5 a Real, while "2.0" becomes an
        // Integer.
        if (fitsInteger(value, asInt) && value == std::trunc(value))
            stack.pushInteger(asInt);
        else
            stack.pushReal(value);
    }

    // Pops two operands a (lower) and b (top) as numbers; true when both were Integers.
    bool popTwoNumbers(double &a, double &b)
    {
        // The kinds have to be read before the pops remove the entries.
        const bool integers = stack.peekKind() == STACK_INTEGER && stack.peek(1).kind == STACK_INTEGER;
        b = stack.popNumber();
        a = stack.popNumber();
        return integers;
    }

    // Returns false only for a token that is no operator, with the stack untouched, so that the
    // caller can try it as a number. A failing operator throws instead.
    bool runOperator(std::string_view op, int depth)
    {
        Stack &s = stack;
        if (op == "add" || op == "sub" || op == "mul") {
            double a = 0.0;
            double b = 0.0;
            const bool integers = popTwoNumbers(a, b);
            const double r = op == "add" ? a + b : (op == "sub" ? a - b : a * b);
            pushArithmetic(s, r, integers);
        } else if (op == "div") {
            double a = 0.0;
            double b = 0.0;
            popTwoNumbers(a, b);
            if (b == 0.0)
                throw CalculatorError();
            s.pushReal(a / b);
        } else if (op == "idiv" || op == "mod") {
            // The 64-bit operands matter for -2147483648 idiv -1, whose result 2147483648 would
            // overflow an int. Division truncates toward zero: -7 idiv 2 is -3 and -7 mod 2 is -1.
            const int64_t b = s.popInteger();
            const int64_t a = s.popInteger();
            if (b == 0)
                throw CalculatorError();
            const int64_t r = op == "idiv" ? a / b : a % b;
            pushWideInteger(s, r);
        } else if (op == "abs" || op == "neg") {
            const uint8_t kind = s.peekKind();
            if (kind == STACK_INTEGER) {
                const int64_t v = s.popInteger();
                const int64_t r = op == "abs" ? (v < 0 ? -v : v) : -v;
                pushWideInteger(s, r);
            } else if (kind == STACK_REAL) {
                const double v = s.popNumber();
                s.pushReal(op == "abs" ? std::fabs(v) : -v);
            } else {
                throw CalculatorError();
            }
        } else if (op == "ceiling" || op == "floor") {
            const uint8_t kind = s.peekKind();
            // An Integer is already whole and simply stays on the stack.
            if (kind == STACK_REAL) {
                const double v = s.popNumber();
                s.pushReal(op == "ceiling" ? std::ceil(v) : std::floor(v));
            } else if (kind != STACK_INTEGER) {
                throw CalculatorError();
            }
        } else if (op == "truncate") {
            const uint8_t kind = s.peekKind();
            // The result changes kind from Real to Integer, so a value outside the 32-bit range is
            // an error here, unlike in ceiling and floor.
            if (kind == STACK_REAL)
                s.pushInteger(toIntegerOrFail(s.popNumber()));
            else if (kind != STACK_INTEGER)
                throw CalculatorError();
        } else if (op == "round") {
            const double x = s.popNumber();
            s.pushInteger(toIntegerOrFail(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5)));
        } else if (op == "cvi") {
            s.pushInteger(toIntegerOrFail(s.popNumber()));
        } else if (op == "cvr") {
            s.pushReal(s.popNumber());
        } else if (op == "sqrt") {
            const double x = s.popNumber();
            if (x < 0.0)
                throw CalculatorError();
            s.pushReal(std::sqrt(x));
        } else if (op == "sin" || op == "cos") {
            const double x = degreesToRadians(s.popNumber());
            s.pushReal(op == "sin" ? std::sin(x) : std::cos(x));
        } else if (op == "atan") {
            const double den = s.popNumber();
            const double num = s.popNumber();
            // atan2 gives -180 to 180 degrees and negative angles are moved up by a full turn: num
            // -1 and den 0 give -90, then 270.
            double angle = std::atan2(num, den) * 180.0 / (4.0 * std::atan(1.0));
            if (angle < 0.0)
                angle += 360.0;
            // A tiny negative angle plus 360 can round to exactly 360, which has to read as 0.
            if (angle >= 360.0)
                angle = 0.0;
            s.pushReal(angle);
        } else if (op == "exp") {
            const double exponent = s.popNumber();
            const double base = s.popNumber();
            // These cases have no finite real result: a negative base with a fractional exponent,
            // and zero with a negative one. A base of -8 with exponent 3 passes.
            if ((base < 0.0 && exponent != std::trunc(exponent)) || (base == 0.0 && exponent < 0.0))
                throw CalculatorError();
            s.pushReal(std::pow(base, exponent));
        } else if (op == "ln" || op == "log") {
            const double x = s.popNumber();
            // The logarithm of zero or a negative number has no finite value.
            if (!(x > 0.0))
                throw CalculatorError();
            s.pushReal(op == "ln" ? std::log(x) : std::log10(x));
        } else if (op == "eq" || op == "ne") {
            bool equal = false;
            // The kind of the top entry decides how both are read. Numbers are compared as
            // doubles, so Integer 1 equals Real 1.0.
            if (s.peekKind() == STACK_BOOLEAN) {
                const bool b = s.popBoolean();
                const bool a = s.popBoolean();
                equal = a == b;
            } else {
                double a = 0.0;
                double b = 0.0;
                popTwoNumbers(a, b);
                equal = a == b;
            }
            s.pushBoolean(op == "eq" ? equal : !equal);
        } else if (op == "ge" || op == "gt" || op == "le" || op == "lt") {
            double a = 0.0;
            double b = 0.0;
            popTwoNumbers(a, b);
            bool r = false;
            if (op == "ge")
                r = a >= b;
            else if (op == "gt")
                r = a > b;
            else if (op == "le")
                r = a <= b;
            else
                r = a < b;
            s.pushBoolean(r);
        } else if (op == "and" || op == "or" || op == "xor") {
            if (s.peekKind() == STACK_BOOLEAN) {
                const bool b = s.popBoolean();
                const bool a = s.popBoolean();
                s.pushBoolean(op == "and" ? (a && b) : (op == "or" ? (a || b) : (a != b)));
            } else {
                // The bits are combined as unsigned and then read back as signed: -1 and 255 gives
                // 255.
                const uint32_t b = static_cast<uint32_t>(s.popInteger());
                const uint32_t a = static_cast<uint32_t>(s.popInteger());
                const uint32_t r = op == "and" ? (a & b) : (op == "or" ? (a | b) : (a ^ b));
                s.pushInteger(static_cast<int32_t>(r));
            }
        } else if (op == "not") {
            if (s.peekKind() == STACK_BOOLEAN)
                s.pushBoolean(!s.popBoolean());
            else
                s.pushInteger(static_cast<int32_t>(~static_cast<uint32_t>(s.popInteger())));
        } else if (op == "bitshift") {
            const int32_t shift = s.popInteger();
            const int32_t value = s.popInteger();
            int32_t r = 0;
            // Shifting a 32-bit value by 32 or more is undefined in C++, so those counts are
            // answered separately. Left shifts go through unsigned to avoid signed overflow. Right
            // shifts keep the sign: -8 shifted by -1 is -4, and from -32 on a negative value stays
            // at -1.
            if (shift >= 32)
                r = 0;
            else if (shift >= 0)
                r = static_cast<int32_t>(static_cast<uint32_t>(value) << shift);
            else if (shift <= -32)
                r = value < 0 ? -1 : 0;
            else
                r = value >> -shift;
            s.pushInteger(r);
        } else if (op == "true" || op == "false") {
            s.pushBoolean(op == "true");
        } else if (op == "dup") {
            const StackEntry entry = s.peek(0);
            s.pushEntry(entry);
        } else if (op == "exch") {
            const StackEntry b = s.popAny();
            const StackEntry a = s.popAny();
            s.pushEntry(b);
            s.pushEntry(a);
        } else if (op == "pop") {
            s.popAny();
        } else if (op == "copy") {
            const int32_t n = s.popInteger();
            // The count itself is already popped, so n is compared with the entries that remain.
            if (n < 0 || n > s.top)
                throw CalculatorError();
            for (int32_t i = 0; i < n; ++i) {
                // The offset stays the same because each push moves the top up by one. With a b c
                // and n = 2, peek(1) yields b, and after that push it yields c, giving a b c b c.
                const StackEntry entry = s.peek(n - 1);
                s.pushEntry(entry);
            }
        } else if (op == "index") {
            const int32_t n = s.popInteger();
            if (n < 0)
                throw CalculatorError();
            // Index 0 is the top entry, so "0 index" acts like dup.
            const StackEntry entry = s.peek(n);
            s.pushEntry(entry);
        } else if (op == "roll") {
            // The shift amount j is on top, with the number of entries n below it.
            const int32_t j = s.popInteger();
            const int32_t n = s.popInteger();
            s.roll(n, j);
        } else if (op == "if") {
            // Procedure and condition are popped before anything runs, so the procedure sees only
            // the operands below them.
            const char *procedure = s.popProcedure();
            if (s.popBoolean())
                runProcedure(procedure, depth);
        } else if (op == "ifelse") {
            // The false branch was pushed last and so comes off first.
            const char *whenFalse = s.popProcedure();
            const char *whenTrue = s.popProcedure();
            runProcedure(s.popBoolean() ? whenTrue : whenFalse, depth);
        } else {
            return false;
        }
        return true;
    }

    Stack &stack;
    // End of the whole program body, not of the procedure being run; it bounds the brace search.
    const char *limit;
    long long budget = workBudget;
};

} // namespace

// Once allocated, copy belongs to the caller even when the result is false; free it with delete[].
// The body pointers point into copy and are set only on success.
bool extractCalculatorBody(const unsigned char *data, int32_t length, char *&copy, const char *&bodyBegin,
                           const char *&bodyEnd)
{
    copy = nullptr;
    if (data == nullptr || length <= 0)
        return false;
    const size_t size = static_cast<size_t>(length);
    size_t braces = 0;
    for (size_t i = 0; i < size; ++i)
        braces += data[i] == '{' || data[i] == '}' ? 1 : 0;
    // Each brace grows from one character to three. "{2 mul}" has 7 characters and 2 braces, so it
    // needs 7 + 4 + 1 = 12 with the terminator.
    copy = new char[size + 2 * braces + 1];
    char *out = copy;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '{' || c == '}') {
            *out++ = ' ';
            *out++ = c;
            *out++ = ' ';
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
    // Text before the first brace is skipped, and text after its partner is ignored.
    const char *open = static_cast<const char *>(std::memchr(copy, '{', static_cast<size_t>(out - copy)));
    if (open == nullptr)
        return false;
    int depth = 0;
    for (const char *p = open; p < out; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            // The outer braces are left out; if they were included, the run would only push the
            // program as a procedure.
            bodyBegin = open + 1;
            bodyEnd = p;
            return true;
        }
    }
    return false;
}

// Throws CalculatorError on failure, leaving the stack as it was at that point. Each call starts
// with a full work budget.
void runCalculatorProgram(const char *begin, const char *end, Stack &stack)
{
    Runner runner(stack, end);
    runner.run(begin, end, 0);
}

// Returns the number of outputs written. On failure that is 0 and outputs is untouched, because
// nothing is stored there before the program has succeeded.
int evaluateCalculator(PDFXFile *file, PDFXStream *stream, const double *inputs, int inputCount,
                       double *outputs, int outputRoom)
{
    if (stream == nullptr || outputs == nullptr || outputRoom <= 0)
        return 0;
    const PDFXArray *domain = asArray(lookupResolved(file, stream, "/Domain"));
    const PDFXArray *range = asArray(lookupResolved(file, stream, "/Range"));
    if (domain == nullptr || range == nullptr)
        return 0;
    // The bounds come in pairs, so a /Domain of 5 numbers means 2 inputs and its last number is
    // unused.
    const int32_t m = arrayCount(domain) / 2;
    const int32_t n = arrayCount(range) / 2;
    // This keeps the writes to results within the array.
    if (m > calculatorStackCapacity || n > calculatorStackCapacity)
        return 0;

    const unsigned char *data = stream->getDecodedData();
    const size_t length = stream->getDecodedLength();
    char *rawCopy = nullptr;
    const char *bodyBegin = nullptr;
    const char *bodyEnd = nullptr;
    // The length is checked before the cast to the 32-bit parameter.
    const bool found = data != nullptr && length > 0 && length <= INT32_MAX &&
                       extractCalculatorBody(data, static_cast<int32_t>(length), rawCopy, bodyBegin, bodyEnd);
    // Takes ownership whether or not a body was found, and stays alive through the run because the
    // body and the procedure entries point into it.
    const std::unique_ptr<char[]> program(rawCopy);
    // The decoded bytes are no longer needed once the text has been copied.
    stream->releaseDecodedData();
    if (!found)
        return 0;

    double results[calculatorStackCapacity];
    try {
        Stack stack(calculatorStackCapacity);
        for (int32_t i = 0; i < m; ++i) {
            // A missing input counts as 0 before clamping, so with a domain of 2 to 5 it becomes
            // 2. The last input ends up on top.
            double x = inputs != nullptr && i < inputCount ? inputs[i] : 0.0;
            const double low = arrayNumber(file, domain, 2 * i, 0.0);
            const double high = arrayNumber(file, domain, 2 * i + 1, 0.0);
            if (x < low)
                x = low;
            if (x > high)
                x = high;
            stack.pushReal(x);
        }
        runCalculatorProgram(bodyBegin, bodyEnd, stack);
        // The last output is on top, so the results are filled from the back.
        for (int32_t j = n - 1; j >= 0; --j)
            results[j] = stack.popNumber();
        // Entries left over mean the program did not produce exactly n results, which counts as
        // failure.
        if (stack.top != 0)
            return 0;
    } catch (const CalculatorError &) {
        return 0;
    }
    // With less room than results, the first ones are stored: 4 results and room for 3 write 3.
    const int written = n < outputRoom ? n : outputRoom;
    for (int j = 0; j < written; ++j) {
        double y = results[j];
        const double low = arrayNumber(file, range, 2 * j, 0.0);
        const double high = arrayNumber(file, range, 2 * j + 1, 0.0);
        // Results are clamped like the inputs: 1.2 in a range of 0 to 1 becomes 1.
        if (y < low)
            y = low;
        if (y > high)
            y = high;
        outputs[j] = y;
    }
    return written;
}
