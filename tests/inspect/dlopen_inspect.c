/* Loads the shared report library with dlopen, looks up _Inspect and runs a
 * report whose callback stops on its third fragment, then the same report
 * through InspectWithPassword.
 * Usage: dlopen_inspect LIBRARY.so SCRATCH.pdf (the PDF is written here). */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* The program includes no header of the library, so these signatures are written out by hand. They
   must match the exported functions, because dlsym hands back a bare address and the compiler
   cannot check the calls. */
typedef int (*InspectCallback)(const char *fragment, void *userData);
typedef int (*InspectFunction)(const char *path, InspectCallback callback, void *userData);
typedef int (*InspectWithPasswordFunction)(const char *path, const char *password, InspectCallback callback,
                                           void *userData);

/* Passed as userData. Each run in main gets its own zeroed instance, so the counts of two runs
   never mix. */
struct Seen {
    int calls;
    char first[16];
};

/* Lets two fragments pass and returns 7 on the third. Since 7 differs from the 0 of a full run and
   the 1 expected for a missing file, main can tell that the callback's own value came back. */
static int stopOnThird(const char *fragment, void *userData)
{
    struct Seen *seen = (struct Seen *)userData;
    if (seen->calls == 0)
        snprintf(seen->first, sizeof seen->first, "%s", fragment);
    seen->calls++;
    return seen->calls == 3 ? 7 : 0;
}

static int countAll(const char *fragment, void *userData)
{
    (void)fragment;
    ((struct Seen *)userData)->calls++;
    return 0;
}

/* A one-page document with exact cross-reference offsets. */
static int writeDocument(const char *path)
{
    /* Entry i becomes object i + 1, so the references between the entries depend on their order.
       /Length 14 counts "0 0 10 10 re f" without the line break before endstream. */
    static const char *const objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
    };
    char body[1024];
    long offsets[4];
    int length = snprintf(body, sizeof body, "%%PDF-1.4\n");
    for (int i = 0; i < 4; ++i) {
        /* Taken before the object is printed: the header is 9 bytes, so object 1 starts at 9 and
           object 2 at 58. */
        offsets[i] = length;
        length += snprintf(body + length, sizeof body - (size_t)length, "%d 0 obj\n%s\nendobj\n", i + 1,
                           objects[i]);
    }
    const int xref = length;
    length += snprintf(body + length, sizeof body - (size_t)length, "xref\n0 5\n0000000000 65535 f \n");
    /* Every entry has to be exactly 20 bytes, hence the ten padded digits and the space before the
       line break. */
    for (int i = 0; i < 4; ++i)
        length += snprintf(body + length, sizeof body - (size_t)length, "%010ld 00000 n \n", offsets[i]);
    length += snprintf(body + length, sizeof body - (size_t)length,
                       "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n", xref);
    FILE *out = fopen(path, "wb");
    if (out == NULL)
        return 0;
    const int written = fwrite(body, 1, (size_t)length, out) == (size_t)length;
    /* Buffered bytes may reach the disk as late as fclose, so its result counts as part of the
       write. */
    return fclose(out) == 0 && written;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY.so SCRATCH.pdf\n", argv[0]);
        return 2;
    }
    if (!writeDocument(argv[2])) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    /* RTLD_NOW makes an unresolved symbol fail here, with a message, instead of during a later
       call. */
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    /* ISO C defines no conversion from void * to a function pointer, so the address is stored
       through a void ** instead. */
    InspectFunction inspect;
    *(void **)&inspect = dlsym(library, "_Inspect");
    if (inspect == NULL) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    /* From here on a mismatch is counted and the run goes on, so one run can show several. */
    int failures = 0;

    struct Seen stopped = {0, ""};
    const int result = inspect(argv[2], stopOnThird, &stopped);
    /* A count above 3 would mean that fragments still arrived after the callback had asked to
       stop. */
    if (result != 7 || stopped.calls != 3 || strcmp(stopped.first, "<doc") != 0) {
        fprintf(stderr, "stopped report: result %d after %d calls, first \"%s\"\n", result, stopped.calls,
                stopped.first);
        ++failures;
    }

    struct Seen whole = {0, ""};
    const int complete = inspect(argv[2], countAll, &whole);
    /* More than three calls proves that the stopped run really was cut short. */
    if (complete != 0 || whole.calls <= 3) {
        fprintf(stderr, "whole report: result %d after %d calls\n", complete, whole.calls);
        ++failures;
    }

    struct Seen missing = {0, ""};
    const int absent = inspect("/nonexistent/missing.pdf", countAll, &missing);
    if (absent != 1 || missing.calls != 0) {
        fprintf(stderr, "missing file: result %d after %d calls\n", absent, missing.calls);
        ++failures;
    }

    InspectWithPasswordFunction withPassword;
    *(void **)&withPassword = dlsym(library, "InspectWithPassword");
    if (withPassword == NULL) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    /* An unencrypted file reads the same whatever the password. */
    struct Seen again = {0, ""};
    const int same = withPassword(argv[2], "any password", countAll, &again);
    if (same != 0 || again.calls != whole.calls) {
        fprintf(stderr, "report with password: result %d after %d calls\n", same, again.calls);
        ++failures;
    }

    /* The function pointers are invalid after this, so all calls into the library come before it. */
    dlclose(library);
    if (failures == 0)
        printf("dlopen report checks passed\n");
    return failures == 0 ? 0 : 1;
}
