// Runs the scanner and the parser over arbitrary bytes, as a whole file and as
// one value (an object of an object stream). Every input must end in one of
// the parse results without a crash, a hang or a leak.
#include "pdf/PDFLexer.h"
#include "pdf/PDFXFile.h"
#include "pdf/ParseContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace
{

// The scanner's fatal errors come only from failed reads and failed
// allocations, which an in-memory stream of fuzz bytes cannot cause; should
// one happen anyway, trap so the fuzzer keeps the input.
class FuzzLexer : public PDFLexer
{
  public:
    using PDFLexer::PDFLexer;

  protected:
    void LexerError(const char *message) override
    {
        std::fprintf(stderr, "scanner fatal error: %s\n", message);
        __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    FuzzLexer lexer(&in);
    PDFXFile file;
    ParseContext context;
    context.scanner = &lexer;
    context.file = &file;
    context.input = &in;
    const int result = parse(context);
    if (result < 0 || result > 2)
        __builtin_trap();

    std::istringstream valueIn(std::string(reinterpret_cast<const char *>(data), size));
    FuzzLexer valueLexer(&valueIn);
    valueLexer.startInBody();
    ParseContext valueContext;
    valueContext.scanner = &valueLexer;
    valueContext.input = &valueIn;
    valueContext.singleValue = true;
    const int valueResult = parse(valueContext);
    delete valueContext.value;
    if (valueResult < 0 || valueResult > 2 || (valueResult != 0 && valueContext.value != nullptr))
        __builtin_trap();
    return 0;
}
