/* Inspect: an XML report of a PDF file, handed to the caller in fragments.
 *
 * The report describes the document (version, linearization, encryption,
 * creator and producer, permissions, trapping, PDF/X version, file size and
 * device-dependent graphics state) and every page (size, content filters and,
 * unless the document is locked, the text runs, vector art and images that the
 * page draws). It has no XML declaration, no line breaks and no indentation;
 * attribute values and text are XML-escaped.
 *
 * Calls from several threads are serialised: each call runs on its own file,
 * one at a time. A callback may itself call Inspect or InspectWithPassword.
 */
#ifndef VEXTREL_INSPECT_H
#define VEXTREL_INSPECT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the next NUL-terminated fragment of the report and the caller's
 * userData. Returning 0 goes on; any other value stops the report at once and
 * becomes the result of Inspect. The fragment is valid only during the call. */
typedef int (*InspectCallback)(const char *fragment, void *userData);

/* Writes the report of the PDF file at path through callback.
 * Result: 0 after a complete report; 1 when the file cannot be opened or has a
 * syntax error and 2 when it nests too deeply to be parsed (the callback is then
 * never called); the callback's nonzero value when it stopped the report; -1
 * when any other failure ended the report. Also exported as _Inspect. */
int Inspect(const char *path, InspectCallback callback, void *userData);

/* Inspect for an encrypted file opened with password (UTF-8; NUL or "" is the
 * empty password), as the user or as the owner. A wrong password gives the
 * report of a document that cannot be decrypted, as Inspect gives it for a file
 * that needs a password. Same results as Inspect. */
int InspectWithPassword(const char *path, const char *password, InspectCallback callback, void *userData);

#ifdef __cplusplus
}
#endif

#endif
