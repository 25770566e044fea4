// ParallelExtractor: the work of a batch run spread over several threads.
// The calling thread takes the files in order, listed by itself or, with
// several jobs, ahead of it by listing helpers; worker threads decode and
// convert the images and write them, each with a document of its own at a
// time (the reader keeps state per document, so nothing is shared).
// Documents are handed from the listing to the workers and between workers
// on the same file, a file that is slow to open (and so large in memory) has
// only as many open as its images call for, and the images of a page slow
// to read go to the worker that has read it. A worker with no image to take
// helps the others: it compresses pieces of their large PNG images,
// inflates parts of their large Flate data ahead of them, or lists a range
// of the pages of a long file in a document of its own.
// Images are written band by band where the data and the format allow
// (ImageBands into ImageBandSaver), so that a worker holds a few rows of an
// image rather than all of it. Because an image takes a number only when it converts, numbers and
// names are handed out in order as conversions finish, and results are
// reported in order, so the files written, their names and the messages are
// those of a run with one worker. A worker writes its file without waiting
// for the name (as a file without a name, see ReplacingFile), and hands it
// over: completing threads flush it to disk and give it its name once the
// name is known. At most a bounded window of images is in flight, and each
// worker holds one image at a time.
#pragma once

#include "app/BatchRequest.h"
#include "app/ProgressBar.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// One entry of the folder listing.
struct BatchEntry {
    std::string name;     // as listed
    bool skipped = false; // a folder, "." or "..": taken quietly as a file without images
};

// Where the run's results go, in order. Calls are serialised.
class BatchReporter
{
  public:
    virtual ~BatchReporter() = default;
    // A failure: "FILE: reason" (without the program's name).
    virtual void failure(const std::string &line) = 0;
    // One --list row.
    virtual void row(const std::string &line) = 0;
    virtual void progress(const ProgressCounts &counts) = 0;
};

class ParallelExtractor
{
  public:
    ParallelExtractor(const BatchRequest &request, BatchReporter &reporter, const std::atomic<bool> &stop);

    // Works through the entries; false when anything failed. Returns early,
    // with every write in progress finished, when stop becomes true.
    bool run(const std::vector<BatchEntry> &entries);

    // The header line of the --list table.
    static std::string listHeader();

  private:
    const BatchRequest &request_;
    BatchReporter &reporter_;
    const std::atomic<bool> &stop_;
};
