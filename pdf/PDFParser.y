/* The grammar of a classic PDF file: one body, one cross-reference table and
   one trailer per revision, incremental updates being further revisions. */

%code requires {
#include "pdf/ParseContext.h"
#include "pdf/TokenValue.h"

#include <cstdint>
#include <vector>

class PDFXArray;
class PDFXDictionary;
class PDFXFile;
class PDFXObject;
class PDFXObjectArray;
class PDFXStream;
class PDFXStreamData;
class PDFXXRefTable;
struct PDFXXRef;
struct PDFXTrailer;

// One entry of the value stack: a token's value, or a nonterminal's.
struct ParserValue {
    TokenValue token;
    union {
        double number;
        int32_t integer;
        int64_t position;
        PDFXFile *revisions;
        PDFXObjectArray *objects;
        PDFXObject *object;
        PDFXArray *array;
        PDFXDictionary *dictionary;
        PDFXStream *stream;
        PDFXStreamData *chunks;
        PDFXXRefTable *xref;
        PDFXXRef *entry;
        PDFXTrailer *trailer;
    };
};

// What the parser works on: the caller's context and its own limits.
struct ParserState {
    ParseContext &context;
    int64_t xrefSlotBudget;
    // The last definition of each chain in the holder of later revisions.
    std::vector<PDFXObject *> laterTails;
    // Single-value mode: whether the token that selects it has been given.
    bool modeGiven;
};

#define PDFXSTYPE_IS_TRIVIAL 1
#define YYSTYPE_IS_TRIVIAL 1
}

%code top {
// The stacks start with room for 200 entries and double up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code {
#include "pdf/PDFLexer.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNull.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXObjectArray.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXStreamData.h"
#include "pdf/PDFXString.h"
#include "pdf/PDFXTrailer.h"
#include "pdf/PDFXXRef.h"
#include "pdf/PDFXXRefTable.h"
#include "pdf/ParserActions.h"

#include <cstring>

namespace {

int pdfxlex(ParserValue *value, ParserState &state)
{
    value->token = TokenValue{};
    if (state.context.singleValue && !state.modeGiven) {
        state.modeGiven = true;
        return SINGLE_VALUE;
    }
    const int code = state.context.scanner->nextToken(value->token);
    state.context.lastToken = code;
    state.context.lastValue = value->token;
    return code;
}

void pdfxerror(ParserState &state, const char *message)
{
    // Kept with the file for the caller to show. The generated parser reports
    // a full stack as "memory exhausted".
    if (state.context.file == nullptr)
        return;
    state.context.file->parserMessage =
        std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error";
}

void storeInto(ParserState &state, PDFXObjectArray *list, PDFXObject *object)
{
    // A destroyed definition may have been the last completed dictionary.
    if (storeObject(*list, object))
        state.context.lastDictionary = nullptr;
}

PDFXIndirectReference *makeReference(const TokenValue &token)
{
    auto *reference = new PDFXIndirectReference;
    reference->setValue(token);
    return reference;
}

PDFXXRef *makeEntry(const TokenValue &token, uint8_t kind)
{
    auto *entry = new PDFXXRef;
    entry->offset = token.first;
    entry->generation = static_cast<uint16_t>(static_cast<uint32_t>(token.second) & 0xFFFFu);
    entry->kind = kind;
    return entry;
}

} // namespace
}

%define api.prefix {pdfx}
%define api.pure full
%define api.value.type {struct ParserValue}
%parse-param {ParserState &state}
%lex-param {ParserState &state}
%expect 0
/* Reduce without a lookahead only where no token could be shifted instead:
   errors are then found at the token that causes them, before any action
   that would use the text so far (and a stray token after the last end
   marker fails the parse before the file is filled). */
%define lr.default-reduction consistent

%token <token> TRAILER 258
%token <token> DICT_BEGIN 259
%token <token> DICT_END 260
%token <token> STARTXREF 261
%token <token> EOF_MARKER 262
%token <token> NAME 263
%token <token> REFERENCE 265
%token <token> ENDOBJ 266
%token <token> NULL_VALUE 267
%token <token> BOOLEAN 268
%token <token> STRING 269
%token <token> ARRAY_BEGIN 270
%token <token> ARRAY_END 271
%token <token> REAL 272
%token <token> ENDSTREAM 273
%token <token> INTEGER 274
%token <token> OBJ_HEADER 275
%token <token> XREF_IN_USE 276
%token <token> XREF_FREE 277
%token <token> PDF_HEADER 278
%token <token> XREF 279
%token <token> STREAM_DATA 280
%token <token> STREAM 281
/* Given by the parser itself, never by the scanner: selects single-value mode. */
%token <token> SINGLE_VALUE 282

%type <revisions> laterRevisions
%type <objects> objectList
%type <object> indirectObject value arrayItem dictValue
%type <number> number
%type <array> array arrayItems
%type <dictionary> dictionary dictEntries
%type <stream> stream
%type <chunks> streamChunks
%type <xref> xrefSection xrefSubsections xrefEntries
%type <integer> subsectionStart subsectionCount
%type <position> startxrefValue
%type <entry> xrefEntry
%type <trailer> trailer revisionEnd

/* What is still on the stack when the parse fails is released. */
%destructor { delete[] $$.text; } NAME
%destructor { delete $$; } <revisions> <objects> <object> <array> <dictionary> <stream> <chunks> <xref> <entry> <trailer>

%start pdfFile

%%

pdfFile
    : PDF_HEADER objectList revisionEnd laterRevisions {
        PDFXFile &file = *state.context.file;
        file.version = $1.real;
        mergeObjects(file, *$2);
        file.trailers.add($3);
        mergeRevisions(file, *$4);
        file.scannedSize = state.context.scanner->position;
        $2->ownsItems = 0;
        delete $2;
        $4->objects.ownsItems = 0;
        $4->trailers.ownsItems = 0;
        delete $4;
        YYACCEPT;
    }
    | SINGLE_VALUE value {
        state.context.value = $2;
        YYACCEPT;
    }
    /* An object's value or a trailer dictionary read on its own, as a repair does. */
    | SINGLE_VALUE value ENDOBJ {
        state.context.value = $2;
        YYACCEPT;
    }
    | SINGLE_VALUE value STARTXREF {
        state.context.value = $2;
        YYACCEPT;
    }
    ;

/* A revision ends in a table and its trailer, or, when its cross-reference
   section is a stream among its objects, in startxref alone. */
revisionEnd
    : xrefSection trailer {
        $2->xref.reset($1);
        $$ = $2;
    }
    | STARTXREF startxrefValue EOF_MARKER {
        $$ = new PDFXTrailer;
        $$->startxref = $2;
        $$->position = $1.first;
    }
    ;

laterRevisions
    : %empty { $$ = new PDFXFile; }
    | laterRevisions objectList revisionEnd {
        mergeObjects(*$1, *$2, &state.laterTails);
        reserveAppend($1->trailers);
        $1->trailers.add($3);
        $2->ownsItems = 0;
        delete $2;
        $$ = $1;
    }
    ;

objectList
    : objectList indirectObject {
        storeInto(state, $1, $2);
        $$ = $1;
    }
    | indirectObject {
        $$ = new PDFXObjectArray;
        storeInto(state, $$, $1);
    }
    ;

indirectObject
    : OBJ_HEADER value ENDOBJ {
        $2->number = clampToInt32($1.first);
        $2->generation = clampToInt32($1.second);
        $2->offset = $1.tokenOffset;
        $$ = $2;
    }
    ;

value
    : BOOLEAN {
        $$ = new PDFXBoolean;
        $$->setValue($1);
    }
    | number { $$ = new PDFXNumber($1); }
    | STRING {
        $$ = new PDFXString;
        $$->setValue($1);
    }
    | NAME {
        $$ = new PDFXName;
        $$->setValue($1);
    }
    | array { $$ = $1; }
    | dictionary { $$ = $1; }
    | stream { $$ = $1; }
    | NULL_VALUE { $$ = new PDFXNull; }
    ;

number
    : INTEGER { $$ = static_cast<double>($1.first); }
    | REAL { $$ = $1.real; }
    ;

array
    : ARRAY_BEGIN arrayItems ARRAY_END {
        fitToCount($2->items);
        $$ = $2;
    }
    ;

arrayItems
    : %empty { $$ = new PDFXArray; }
    | arrayItems arrayItem {
        reserveAppend($1->items);
        $1->add($2);
        $$ = $1;
    }
    ;

arrayItem
    : value { $$ = $1; }
    | REFERENCE { $$ = makeReference($1); }
    ;

dictionary
    : DICT_BEGIN dictEntries DICT_END {
        fitToCount($2->entries);
        state.context.lastDictionary = $2;
        $$ = $2;
    }
    ;

dictEntries
    : %empty { $$ = new PDFXDictionary; }
    | dictEntries NAME dictValue {
        reserveAppend($1->entries);
        $1->add(NameText::fromToken($2), $3);
        $$ = $1;
    }
    ;

dictValue
    : value { $$ = $1; }
    | REFERENCE { $$ = makeReference($1); }
    ;

stream
    : dictionary STREAM streamChunks ENDSTREAM {
        auto *stream = new PDFXStream;
        $3->source = state.context.input;
        $3->decoder = state.context.file != nullptr ? state.context.file->decoder : nullptr;
        $3->offset = $2.second;
        $3->filtersApplied = -1;
        $1->parent = stream;
        stream->dictionary.reset($1);
        stream->streamData.reset($3);
        $$ = stream;
    }
    ;

streamChunks
    : %empty {
        $$ = new PDFXStreamData;
        state.context.scanner->skip(streamLengthOf(state.context.lastDictionary));
    }
    | streamChunks STREAM_DATA { $$ = $1; }
    ;

xrefSection
    : XREF xrefSubsections {
        $2->offset = $1.first;
        $$ = $2;
    }
    ;

xrefSubsections
    : xrefSubsections subsectionStart subsectionCount xrefEntries {
        fillSubsection(*$1, $2, $3, *$4, state.xrefSlotBudget);
        $4->ownsItems = 0;
        delete $4;
        $$ = $1;
    }
    | subsectionStart subsectionCount xrefEntries {
        $$ = new PDFXXRefTable;
        fillSubsection(*$$, $1, $2, *$3, state.xrefSlotBudget);
        $3->ownsItems = 0;
        delete $3;
    }
    ;

subsectionStart
    : INTEGER { $$ = clampToInt32($1.first); }
    ;

subsectionCount
    : INTEGER { $$ = clampToInt32($1.first); }
    ;

xrefEntries
    : xrefEntries xrefEntry {
        reserveAppend(*$1);
        $1->add($2);
        $$ = $1;
    }
    | xrefEntry {
        $$ = new PDFXXRefTable;
        $$->add($1);
    }
    ;

xrefEntry
    : XREF_IN_USE { $$ = makeEntry($1, PDFXREF_IN_USE); }
    | XREF_FREE { $$ = makeEntry($1, PDFXREF_FREE); }
    ;

trailer
    : TRAILER DICT_BEGIN dictEntries DICT_END STARTXREF startxrefValue EOF_MARKER {
        $$ = new PDFXTrailer;
        $$->dictionary.reset($3);
        $$->startxref = $6;
        $$->position = $5.first;
    }
    ;

startxrefValue
    : INTEGER { $$ = $1.first; }
    ;

%%

int parse(ParseContext &context)
{
    if (context.scanner == nullptr || (context.file == nullptr && !context.singleValue))
        return 1;
    ParserState state{context, kXRefSlotBudget, {}, false};
    return pdfxparse(state);
}
