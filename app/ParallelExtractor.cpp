#include "app/ParallelExtractor.h"

#include "app/NativeImageSource.h"
#include "app/OutputNames.h"
#include "app/writers/FileFinisher.h"
#include "app/writers/ImageBandSaver.h"
#include "app/writers/ImageSaver.h"
#include "app/writers/NativeWriter.h"
#include "app/writers/ReplacingFile.h"
#include "content/xmlImage.h"
#include "extract/ImageBands.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "filters/TaskHelpers.h"
#include "pdf/OpenFailure.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace
{

// The error slot's value before a conversion: left unchanged when the image
// data cannot be decoded at all.
constexpr int noData = 1;

std::string conversionFailure(int status)
{
    switch (status) {
    case noData:
        return "image data cannot be decoded";
    case IMAGETOBITMAP_UNSUPPORTED:
        return "colour space or bit depth not supported";
    case IMAGETOBITMAP_NO_MEMORY:
        return "image too large";
    default:
        return "image cannot be converted";
    }
}

bool folderExists(const std::string &folder)
{
    struct stat info {
    };
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the last level of folder when it is missing; a failure is left to
// the saves into it.
void ensureFolder(const std::string &folder)
{
    if (folder.empty() || folderExists(folder))
        return;
    // mkdir is given the path without trailing slashes, but "/" itself is kept.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Several workers can get here at once; the losers find that the folder exists, so the result
    // is not looked at.
    mkdir(path.c_str(), 0777);
}

std::string baseNameOf(const std::string &fileName)
{
    // Only the last extension goes: "a.b.pdf" gives "a.b".
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string padded(std::string text, size_t width, bool right)
{
    // Longer text is left whole and shifts the columns after it rather than being cut.
    if (text.size() < width)
        text = right ? std::string(width - text.size(), ' ') + text
                     : text + std::string(width - text.size(), ' ');
    return text;
}

std::string rounded(double value)
{
    // llround has no defined result for infinity or NaN, so those are shown as "-".
    return std::isfinite(value) ? std::to_string(std::llround(value)) : "-";
}

// The --list columns after file, page and number.
std::string describeImage(const pdfImage &image)
{
    // Describes the image as stored in the document, not the bitmap made from it, so it serves
    // natively copied images as well.
    const xmlImage &record = image.record();
    std::string filters;
    for (int32_t f = 0; f < record.filters.count(); ++f)
        filters += (filters.empty() ? "" : ",") + std::string(record.filters.at(f));
    std::string object = "-";
    if (record.stream != nullptr) {
        const PDFXObject *holder = static_cast<const PDFXObject *>(record.stream)->indirectAncestor();
        if (holder != nullptr && holder->number >= 0)
            object = std::to_string(holder->number);
    }
    return padded(std::to_string(image.getPixelWidth()), 6, true) + " " +
           padded(std::to_string(image.getPixelHeight()), 6, true) + " " +
           padded(record.imageMask ? std::string("mask") : record.color.spaceText(), 17, false) + " " +
           padded(std::to_string(record.bitsPerComponent), 3, true) + " " +
           padded(filters.empty() ? std::string("none") : filters, 16, false) + " " +
           padded(object, 6, true) + " " + padded(rounded(record.hres), 5, true) + " " +
           padded(rounded(record.vres), 5, true);
}

// NATIVE for an image without a stored form of its own: PNG at the bitmap's
// depth (palette depths keep colours that fit exactly), with alpha when the
// image has a mask.
ImageFileFormat losslessPng(const Bitmap &bitmap)
{
    // A mask takes precedence over the palette: a 4-bit bitmap becomes a 4-bit PNG, but a 32-bit
    // one when it has alpha. Depths above 8 without alpha become 24.
    int bits = 24;
    if (!bitmap.alpha.empty())
        bits = 32;
    else if (bitmap.bitCount() <= 8)
        bits = bitmap.bitCount();
    return {ImageFamily::PNG, bits, 100};
}

// The image converted band by band when its data and the output format
// allow, so that neither its samples nor its bitmap are ever whole; null
// when it is to be converted whole. format: the run's; fileFormat: what the
// file is written as, set here for NATIVE (which writes PNG at the
// bitmap's depth). --list writes nothing: any image that opens in bands
// converts, and only its first band is read. helpers: idle workers that may
// inflate large Flate data ahead. check: when a large grid's data is checked
// (see ImageBands).
std::unique_ptr<ImageBands> openBands(pdfImage &image, const OutputFormat &format, bool list,
                                      ImageFileFormat &fileFormat, TaskHelpers *helpers,
                                      ImageBands::GridCheck check)
{
    if (!list && !format.native && !ImageBandSaver::supports(fileFormat))
        return nullptr;
    std::unique_ptr<ImageBands> bands =
        ImageBands::open(image, ImageBands::defaultBandBytes, list ? nullptr : helpers,
                         list ? ImageBands::GridCheck::beforeRows : check);
    if (bands == nullptr || list)
        return bands;
    if (format.native) {
        const ImageFileFormat png{ImageFamily::PNG, bands->bitCount() <= 8 ? bands->bitCount() : 24, 100};
        if (!ImageBandSaver::supports(png))
            return nullptr;
        fileFormat = png;
    }
    return bands;
}

bool beginBands(ImageBandSaver &saver, const ImageBands &bands, const std::string &path,
                const ImageFileFormat &format)
{
    return saver.begin(path, format, bands.width(), bands.height(), 0, 0, false, bands.iccProfile());
}

// Writes the next band to saver's file, as samples where both take them;
// false when there is none. written turns false when the write fails.
bool writeNextBand(ImageBands &bands, ImageBandSaver &saver, bool &written)
{
    if (bands.rgbRows() && saver.takesRgbRows()) {
        int32_t rows = 0;
        const std::span<const unsigned char> samples = bands.nextRgbRows(rows);
        if (rows == 0)
            return false;
        written = written && saver.writeRgbRows(samples.data(), rows);
        return true;
    }
    const Bitmap *band = bands.next();
    if (band == nullptr)
        return false;
    written = written && saver.writeRows(*band);
    return true;
}

// Writes the bands not yet written to saver's file and completes it; false
// when the file cannot be written.
bool writeBands(ImageBands &bands, ImageBandSaver &saver)
{
    bool written = true;
    while (written && writeNextBand(bands, saver, written)) {
    }
    // Data that could not be read to its end leaves no file.
    return written && !bands.failed() && saver.finish();
}

// Writes bands to path until their data is known to hold enough for the
// image to convert, or ends short of it (see ImageBands::GridCheck). The
// data is read that far whether or not the file can be written, so that
// whether the image converts never depends on the disk. False when the file
// cannot be written.
bool writeUntilSettled(ImageBands &bands, ImageBandSaver &saver, const std::string &path,
                       const ImageFileFormat &format)
{
    bool written = beginBands(saver, bands, path, format);
    while (!bands.settled() && writeNextBand(bands, saver, written)) {
    }
    return written;
}

enum class Kind { image, fileFailure, entryEnd };
enum class Stage { waiting, converted, finished };
enum class WriteFailure { none, unreadable, notWritten };

// One step of the run, in listing order.
struct Item {
    Kind kind = Kind::image;
    size_t entry = 0;
    int32_t page = 0;       // of the document
    int32_t listedPage = 0; // as numbered for the user
    int32_t index = 0;
    double pageSeconds = 0; // how long the listing took to find the images of its page
    int number = 0;         // the image's number, once handed out
    Stage stage = Stage::waiting;
    bool converts = false;
    bool taken = false;  // by a worker
    std::string failure; // set when the step failed
    WriteFailure writeFailure = WriteFailure::none;
    std::string extension; // of the image's file
    std::string name;      // the image's output name, once handed out
    std::string columns;   // --list: the image's description
};

Item makeItem(Kind kind, size_t entry)
{
    Item item;
    item.kind = kind;
    item.entry = entry;
    return item;
}

// A document of one entry, with the page last worked on: held by a worker,
// or idle in its entry's pool for the next worker on that entry.
struct WorkerDocument {
    std::unique_ptr<pdfDocument> document; // null until opened
    size_t entry = SIZE_MAX;
    bool open = false; // opened and unlocked
    int32_t pageIndex = -1;
    pdfPage *page = nullptr;

    // Must run before the document is opened on another file, while the page still belongs to it.
    // Resetting the index makes the next image fetch its page anew.
    void leavePage()
    {
        if (page != nullptr)
            page->release();
        page = nullptr;
        pageIndex = -1;
    }
};

// The documents of one entry that workers hold or that wait, idle, in its
// pool. A document holds every object of its file, and opening a large one
// costs more time and memory than converting an image: an entry whose file
// took long to open gets one more document only when it has listed images
// enough for it, so a long text with few images is read by one or two
// documents, not by every worker.
struct EntryDocuments {
    std::vector<WorkerDocument> idle;
    int opened = 0;         // held by workers or idle
    int images = 0;         // listed so far
    int waiting = 0;        // listed and not yet taken
    bool listing = true;    // more images may come
    double openSeconds = 0; // how long the listing's open took
};

// A page of an entry's document, by entry and page index.
using PageKey = std::pair<size_t, int32_t>;
constexpr PageKey noPage{SIZE_MAX, -1};

// Pages the listing took this long to read (many drawing operators) are read
// by one worker for all their images rather than by every worker that takes
// one: reading them again costs more than the images' conversions gain from
// more workers.
constexpr double slowPageSeconds = 0.002;

// Files that open faster than this may be open in every worker.
constexpr double quickOpenSeconds = 0.01;
// Otherwise: images an entry lists for each document it may have open.
constexpr int imagesPerDocument = 8;

// A file listed ahead of its turn by a listing helper: its steps (images,
// then a failure if there was one) and, when it opened quickly, its document.
struct Listing {
    bool done = false;
    std::vector<Item> steps;
    std::unique_ptr<pdfDocument> document;
};

// Listing helpers beside the listing thread for a run of jobs workers: none
// for one job, so that a single job's run stays as small as it is. Each file
// is listed by one thread, page after page, so a long file holds up the
// files after it only as far as the helpers can list ahead: in a folder of
// manuals, listing is most of the work.
int listingHelpers(int jobs)
{
    return jobs < 2 ? 0 : std::max(1, jobs / 2);
}

// Files listed ahead of the listing thread, at most: enough for the helpers
// to go on past the long files of a folder of manuals. A listing holds the
// steps of its file and, for a file that opened quickly (so a small one)
// among the first filesKeptOpenAhead, its document.
size_t filesListedAhead(int jobs)
{
    return static_cast<size_t>(std::max(32, 32 * jobs));
}

size_t filesKeptOpenAhead(int jobs)
{
    return static_cast<size_t>(std::max(8, 4 * jobs));
}

// A long file's pages, from to to, listed ahead by an idle worker in a
// document of its own: its steps, or failed when the worker could not read
// them; cancelled tells a worker not yet done that the listing no longer
// wants them.
struct PageRange {
    int32_t from = 0;
    int32_t to = 0;
    std::vector<Item> steps;
    bool failed = false;
    std::atomic<bool> cancelled{false};
    std::shared_ptr<HelperTask> task; // null when no worker took the range
};

// A task that runs a function.
class FunctionTask : public HelperTask
{
  public:
    explicit FunctionTask(std::function<void()> work) : work_(std::move(work)) {}

  protected:
    void execute() override { work_(); }

  private:
    std::function<void()> work_;
};

// Pages of a file listed and timed before the rest may be shared out; a
// range holds at least rangePages pages, and a file is cut in at most
// maxRanges ranges (so opened that many times at once).
constexpr int32_t rangeSamplePages = 32;
constexpr int32_t rangePages = 32;
constexpr int maxRanges = 4;

class Run;

// Keeps one image's written file for its worker, which hands it to the
// run's completing threads to be flushed to disk and renamed.
class ItemFinisher : public FileFinisher
{
  public:
    void take(ReplacingFile file) override
    {
        file_ = std::move(file);
        taken_ = true;
    }
    bool taken() const { return taken_; }
    ReplacingFile release() { return std::move(file_); }

  private:
    ReplacingFile file_;
    bool taken_ = false;
};

class Run : public TaskHelpers
{
  public:
    // Request, reporter, flag and entries are kept as references and must outlive the run. The
    // window is four steps per job but at least 16, so 2 jobs give 16 and 8 jobs give 32; it
    // bounds how far listing can run ahead.
    Run(const BatchRequest &request, BatchReporter &reporter, const std::atomic<bool> &stop,
        const std::vector<BatchEntry> &entries)
        : request_(request), reporter_(reporter), stop_(stop), entries_(entries),
          format_(request.format != nullptr ? *request.format : defaultOutputFormat()),
          folder_(request.outputFolder ? *request.outputFolder : request.inputFolder),
          window_(static_cast<size_t>(std::max(16, request.jobs * 4)))
    {
        counts_.filesTotal = entries.size();
    }

    bool run()
    {
        // As many threads complete files as write them: each mostly waits
        // for the disk, and the disk takes concurrent flushes together.
        std::vector<std::thread> completers;
        for (int j = 0; j < request_.jobs && !request_.list; ++j)
            completers.emplace_back([this] { completeFiles(); });
        std::vector<std::thread> workers;
        for (int j = 0; j < request_.jobs; ++j)
            workers.emplace_back([this] { work(); });
        std::vector<std::thread> listers;
        for (int j = 0; j < listingHelpers(request_.jobs); ++j)
            listers.emplace_back([this] { listAhead(); });
        produce();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            listingDone_ = true;
            listedAhead_.notify_all();
        }
        for (std::thread &lister : listers)
            lister.join();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            producerDone_ = true;
            itemsReady_.notify_all();
            // After a stop, files waiting for names that will not come are
            // left to be removed.
            while (!items_.empty() && !(stop_ && busy_ == parked_.size())) {
                changed_.wait_for(lock, std::chrono::milliseconds(100));
                reporter_.progress(counts_);
            }
            // Workers idle after a stop wait for this.
            itemsReady_.notify_all();
        }
        for (std::thread &worker : workers)
            worker.join();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workersDone_ = true;
            completionReady_.notify_all();
        }
        for (std::thread &completer : completers)
            completer.join();
        std::unique_lock<std::mutex> lock(mutex_);
        std::map<size_t, ReplacingFile> unnamed = std::move(parked_);
        parked_.clear();
        lock.unlock();
        unnamed.clear();
        lock.lock();
        retire();
        reporter_.progress(counts_);
        return !failed_;
    }

    // A task for a worker that has no image to take; one worker runs one
    // task at a time. It waits for one even when none is idle now: a chunk
    // of Flate data inflated ahead is then taken by the first worker to
    // finish its task, rather than left to its owner (the 8000 x 8000 image
    // at 8 jobs: 0.295 s against 0.316 s), and the owner calls off what
    // nobody started.
    bool offer(std::shared_ptr<HelperTask> task) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_ || tasks_.size() >= static_cast<size_t>(request_.jobs))
            return false;
        tasks_.push_back(std::move(task));
        itemsReady_.notify_one();
        return true;
    }

    bool offerUrgent(std::shared_ptr<HelperTask> task) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_)
            return false;
        urgentTasks_.push_back(std::move(task));
        itemsReady_.notify_one();
        return true;
    }

    // A writer keeps a few tasks in flight for each worker; with one job,
    // none.
    int capacity() const override { return request_.jobs > 1 ? request_.jobs : 0; }

    bool runWaiting() override
    {
        std::shared_ptr<HelperTask> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (urgentTasks_.empty())
                return false;
            task = std::move(urgentTasks_.front());
            urgentTasks_.pop_front();
        }
        task->runOnce();
        return true;
    }

  private:
    // What became of a worker's image once its conversion was reported: its
    // written file, to be completed, or the image is finished, failed when
    // its file could not be written.
    struct Written {
        bool handed = false;
        ReplacingFile file;
        WriteFailure failure = WriteFailure::none;
    };

    // Completes handed-over files (flush to disk, rename) until the workers
    // are done and none is left. A file whose name has not come yet waits
    // without its thread, and advance() hands it back when the name comes.
    // The image is finished when its file is.
    void completeFiles()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (completions_.empty() && !workersDone_)
                completionReady_.wait(lock);
            if (completions_.empty())
                break;
            Completion completion = std::move(completions_.front());
            completions_.pop_front();
            const size_t sequence = completion.sequence;
            if (at(sequence).name.empty()) {
                parked_.emplace(sequence, std::move(completion.file));
                continue;
            }
            const std::string name = at(sequence).name;
            lock.unlock();
            const bool ok = completion.file.retarget(name) && completion.file.complete();
            lock.lock();
            Item &item = at(sequence);
            if (!ok)
                item.writeFailure = WriteFailure::notWritten;
            item.stage = Stage::finished;
            --busy_;
            advance();
        }
    }

    // Lists the images of every entry, in order, waiting while the window is full.
    void produce()
    {
        for (size_t e = 0; e < entries_.size() && !stop_; ++e) {
            if (!entries_[e].skipped)
                produceEntry(e);
            std::unique_lock<std::mutex> lock(mutex_);
            const auto pool = documents_.find(e);
            if (pool != documents_.end()) {
                pool->second.listing = false;
                dropUnneeded(pool->second);
            }
            lock.unlock();
            push(makeItem(Kind::entryEnd, e));
        }
    }

    // The steps of entry e in order: listed here as they come, or taken
    // from a listing helper that listed the file ahead; then the listing's
    // document goes to the entry's pool.
    void produceEntry(size_t e)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        producerEntry_ = e;
        listedAhead_.notify_all();
        const auto found = ahead_.find(e);
        if (found == ahead_.end()) {
            nextAhead_ = std::max(nextAhead_, e + 1);
            lock.unlock();
            std::unique_ptr<pdfDocument> document =
                listImages(e, [this](Item step) { push(std::move(step)); });
            depositListing(e, std::move(document));
            return;
        }
        while (!found->second.done)
            listed_.wait(lock);
        Listing listing = std::move(found->second);
        ahead_.erase(found);
        listedAhead_.notify_all();
        lock.unlock();
        for (Item &step : listing.steps)
            push(std::move(step));
        depositListing(e, std::move(listing.document));
    }

    // A listing helper: lists the files after the listing thread's, up to
    // filesListedAhead ahead, until none is left.
    void listAhead()
    {
        const size_t most = filesListedAhead(request_.jobs);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            while (nextAhead_ < entries_.size() && entries_[nextAhead_].skipped)
                ++nextAhead_;
            if (stop_ || listingDone_ || nextAhead_ >= entries_.size())
                break;
            if (ahead_.size() >= most || nextAhead_ <= producerEntry_) {
                if (nextAhead_ <= producerEntry_)
                    nextAhead_ = producerEntry_ + 1;
                else
                    listedAhead_.wait(lock);
                continue;
            }
            const size_t e = nextAhead_++;
            ahead_[e];
            lock.unlock();
            Listing listing;
            listing.document =
                listImages(e, [&listing](Item step) { listing.steps.push_back(std::move(step)); });
            lock.lock();
            // A slow file's document is large: the workers open their own
            // rather than have several such wait here. A file without images
            // needs its document no more, nor does one too far ahead to keep
            // it open; they are closed here rather than by the listing thread.
            const bool images = std::any_of(listing.steps.begin(), listing.steps.end(),
                                            [](const Item &step) { return step.kind == Kind::image; });
            if (listing.document != nullptr && (documents_[e].openSeconds >= quickOpenSeconds || !images ||
                                                e - producerEntry_ > filesKeptOpenAhead(request_.jobs))) {
                std::unique_ptr<pdfDocument> large = std::move(listing.document);
                lock.unlock();
                large.reset();
                lock.lock();
            }
            listing.done = true;
            ahead_[e] = std::move(listing);
            listed_.notify_all();
        }
    }

    // Lists the images of entry e, handing each step to emit; the open
    // document when the file could be listed to its end, else null.
    template <typename Emit> std::unique_ptr<pdfDocument> listImages(size_t e, Emit emit)
    {
        const std::string path = request_.inputFolder + entries_[e].name;
        auto opened = std::make_unique<pdfDocument>();
        pdfDocument &document = *opened;
        const auto start = std::chrono::steady_clock::now();
        if (document.open(path.c_str(), request_.password) != 0) {
            emit(fileFailure(e, describeOpenFailure(document.failure())));
            return nullptr;
        }
        const std::chrono::duration<double> openTook = std::chrono::steady_clock::now() - start;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            documents_[e].openSeconds = openTook.count();
        }
        if (document.isLocked()) {
            emit(fileFailure(e, request_.password.empty() ? "locked without a password" : "wrong password"));
            return nullptr;
        }
        std::vector<std::shared_ptr<PageRange>> ranges;
        // A range's task holds the range; the ranges let go of their tasks
        // when the listing ends, so that neither keeps the other.
        struct ReleaseTasks {
            std::vector<std::shared_ptr<PageRange>> &ranges;
            ~ReleaseTasks()
            {
                for (const std::shared_ptr<PageRange> &range : ranges)
                    range->task.reset();
            }
        } releaseTasks{ranges};
        try {
            const int32_t pageCount = document.getPageCount();
            int32_t first = 0;
            int32_t last = pageCount - 1;
            if (request_.pages) {
                first = request_.pages->first - 1;
                last = std::min(last, request_.pages->last - 1);
            }
            // The first pages are listed and timed; a long rest that takes
            // much longer than opening the file goes in ranges to idle
            // workers, each reading it in a document of its own.
            const auto listStart = std::chrono::steady_clock::now();
            const int32_t sampled = std::min(last, first + rangeSamplePages - 1);
            listPages(document, e, first, first, sampled, nullptr, emit);
            const std::chrono::duration<double> sampleTook = std::chrono::steady_clock::now() - listStart;
            ranges = shareOut(e, path, first, sampled + 1, last, sampleTook.count(), openTook.count());
            if (ranges.empty())
                listPages(document, e, first, sampled + 1, last, nullptr, emit);
            for (size_t r = 0; r < ranges.size(); ++r) {
                PageRange &range = *ranges[r];
                if (range.task != nullptr) {
                    range.task->await();
                    if (!range.failed) {
                        for (Item &step : range.steps)
                            emit(std::move(step));
                        continue;
                    }
                }
                // A range no worker took, or one its worker could not read,
                // is listed here, the one that failed with all after it.
                const int32_t to = range.task != nullptr ? last : range.to;
                if (range.task != nullptr)
                    for (size_t after = r + 1; after < ranges.size(); ++after)
                        ranges[after]->cancelled = true;
                listPages(document, e, first, range.from, to, nullptr, emit);
                if (range.task != nullptr)
                    break;
            }
        } catch (...) {
            // Workers still listing ranges of this file stop.
            for (const std::shared_ptr<PageRange> &range : ranges)
                range->cancelled = true;
            emit(fileFailure(e, "damaged beyond repair"));
            return nullptr;
        }
        return opened;
    }

    // Lists pages from to to (of a listing that starts at first) of document,
    // handing each image to emit, until the run stops or cancelled is set.
    template <typename Emit>
    void listPages(pdfDocument &document, size_t e, int32_t first, int32_t from, int32_t to,
                   const std::atomic<bool> *cancelled, Emit &emit)
    {
        for (int32_t p = from; p <= to && !stop_ && !(cancelled != nullptr && *cancelled); ++p) {
            const auto pageStart = std::chrono::steady_clock::now();
            pdfPage *page = document.getPage(p);
            if (page == nullptr)
                continue;
            const int32_t imageCount = page->getImageCount();
            const std::chrono::duration<double> pageTook = std::chrono::steady_clock::now() - pageStart;
            for (int32_t i = 0; i < imageCount && !stop_; ++i) {
                Item item = makeItem(Kind::image, e);
                item.page = p;
                item.pageSeconds = pageTook.count();
                item.listedPage = p - first + 1;
                item.index = i;
                emit(std::move(item));
            }
            page->release();
        }
    }

    // The pages from to last of entry e cut in ranges, in order, when the
    // sample says they take long enough to be worth a document each: the
    // ranges that idle workers took carry their task, the others are left to
    // the listing. None when the pages are few, or quick to read next to
    // opening the file again.
    std::vector<std::shared_ptr<PageRange>> shareOut(size_t e, const std::string &path, int32_t first,
                                                     int32_t from, int32_t last, double sampleSeconds,
                                                     double openSeconds)
    {
        std::vector<std::shared_ptr<PageRange>> ranges;
        const int32_t rest = last - from + 1;
        const int32_t sampled = from - first;
        if (request_.jobs < 2 || rest < 2 * rangePages || sampled <= 0)
            return ranges;
        const double restSeconds = sampleSeconds / sampled * rest;
        const int most = std::min({maxRanges, request_.jobs, static_cast<int>(rest / rangePages)});
        const int parts =
            std::clamp(static_cast<int>(restSeconds / (2 * std::max(openSeconds, 0.001))), 1, most);
        if (parts < 2)
            return ranges;
        for (int k = 0; k < parts; ++k) {
            auto range = std::make_shared<PageRange>();
            range->from = from + static_cast<int32_t>(int64_t(rest) * k / parts);
            range->to = from + static_cast<int32_t>(int64_t(rest) * (k + 1) / parts) - 1;
            ranges.push_back(range);
        }
        // The first range is the listing's own; the others go to idle workers.
        for (int k = 1; k < parts; ++k) {
            const std::shared_ptr<PageRange> range = ranges[k];
            auto task = std::make_shared<FunctionTask>([this, e, path, first, range] {
                if (range->cancelled)
                    return;
                pdfDocument document;
                if (document.open(path.c_str(), request_.password) != 0 || document.isLocked()) {
                    range->failed = true;
                    return;
                }
                auto keep = [&range](Item step) { range->steps.push_back(std::move(step)); };
                try {
                    listPages(document, e, first, range->from, range->to, &range->cancelled, keep);
                } catch (...) {
                    range->failed = true;
                }
            });
            if (offer(task))
                range->task = std::move(task);
        }
        return ranges;
    }

    // The listing's document serves the entry's images too, unless the
    // workers already hold as many as the entry may have.
    void depositListing(size_t e, std::unique_ptr<pdfDocument> document)
    {
        if (document == nullptr)
            return;
        WorkerDocument listing;
        listing.document = std::move(document);
        listing.entry = e;
        listing.open = true;
        std::unique_lock<std::mutex> lock(mutex_);
        EntryDocuments &pool = documents_[e];
        if (pool.waiting > 0 && pool.opened < documentLimit(pool)) {
            pool.idle.push_back(std::move(listing));
            ++pool.opened;
            itemsReady_.notify_all();
            return;
        }
        lock.unlock();
    }

    static Item fileFailure(size_t e, std::string reason)
    {
        Item item = makeItem(Kind::fileFailure, e);
        item.failure = std::move(reason);
        return item;
    }

    void push(Item item)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (items_.size() >= window_ && !stop_) {
            changed_.wait_for(lock, std::chrono::milliseconds(100));
            reporter_.progress(counts_);
        }
        const bool image = item.kind == Kind::image;
        bool anyWorker = false;
        if (!image) {
            item.stage = Stage::finished;
        } else {
            EntryDocuments &pool = documents_[item.entry];
            ++pool.images;
            ++pool.waiting;
            anyWorker = !pool.idle.empty() || pool.opened < documentLimit(pool);
        }
        items_.push_back(std::move(item));
        ++nextSequence_;
        advance();
        // Any idle worker may take the image, unless its file has all the
        // documents it may have open: then only a worker holding one can.
        if (image && anyWorker)
            itemsReady_.notify_one();
        else if (image)
            itemsReady_.notify_all();
    }

    // Translates a sequence number into a queue position: with firstSequence_ at 40, step 43 is
    // items_[3]. The lock must be held and the step must still be queued.
    Item &at(size_t sequence) { return items_[sequence - firstSequence_]; }

    // Once an entry has no image left to take, its idle documents serve no
    // one: they are closed (by a worker, outside the lock).
    void dropUnneeded(EntryDocuments &pool)
    {
        if (pool.waiting > 0 || pool.listing)
            return;
        for (WorkerDocument &idle : pool.idle)
            retiredDocuments_.push_back(std::move(idle));
        pool.idle.clear();
    }

    // How many documents the entry may have open at once.
    int documentLimit(const EntryDocuments &pool) const
    {
        const int jobs = std::max(1, request_.jobs);
        if (pool.openSeconds < quickOpenSeconds)
            return jobs;
        return std::clamp(pool.images / imagesPerDocument, 1, jobs);
    }

    // The image a worker holding a document of entry, at held's page, takes
    // next: the first not yet taken of that page, else the first of its own
    // entry or of an entry with an idle document or room for one more,
    // leaving the images of a page slow to read to the worker that has read
    // it. SIZE_MAX when there is none.
    size_t takeable(size_t entry, const PageKey &held)
    {
        size_t first = SIZE_MAX;
        for (size_t s = takeCursor_; s < nextSequence_; ++s) {
            const Item &item = at(s);
            if (item.kind != Kind::image || item.taken)
                continue;
            const PageKey key{item.entry, item.page};
            if (held == key)
                return s;
            if (first != SIZE_MAX)
                continue;
            const EntryDocuments &pool = documents_[item.entry];
            if (item.entry != entry && pool.idle.empty() && pool.opened >= documentLimit(pool))
                continue;
            if (item.pageSeconds >= slowPageSeconds && heldPages_.count(key) != 0)
                continue;
            first = s;
        }
        return first;
    }

    // The page a worker is to read; the one it held before is left.
    void holdPage(PageKey &held, const PageKey &key, double seconds)
    {
        if (held == key)
            return;
        leaveHeldPage(held);
        HeldPage &page = heldPages_[key];
        ++page.workers;
        page.seconds = seconds;
        held = key;
    }

    // Leaves the page a worker held; the images of a slow page that were
    // left to it may now go to any worker.
    void leaveHeldPage(PageKey &held)
    {
        if (held == noPage)
            return;
        const auto page = heldPages_.find(held);
        held = noPage;
        if (page == heldPages_.end() || --page->second.workers > 0)
            return;
        const bool slow = page->second.seconds >= slowPageSeconds;
        heldPages_.erase(page);
        if (slow)
            itemsReady_.notify_all();
    }

    // Takes a document of entry for own, from its pool or to be opened, and
    // puts the one own held back in its pool (or with the documents to
    // close, when its entry is done). Called with the lock held.
    void switchDocument(WorkerDocument &own, size_t entry, std::vector<WorkerDocument> &closing)
    {
        if (own.document != nullptr) {
            own.leavePage();
            const auto pool = documents_.find(own.entry);
            if (pool != documents_.end() && (pool->second.waiting > 0 || pool->second.listing)) {
                pool->second.idle.push_back(std::move(own));
                itemsReady_.notify_all();
            } else {
                if (pool != documents_.end())
                    --pool->second.opened;
                closing.push_back(std::move(own));
            }
        }
        own = WorkerDocument();
        own.entry = entry;
        EntryDocuments &pool = documents_[entry];
        if (!pool.idle.empty()) {
            own = std::move(pool.idle.back());
            pool.idle.pop_back();
        } else {
            ++pool.opened;
        }
    }

    void work()
    {
        WorkerDocument own;
        // The page of own that this worker reads or has read.
        PageKey held = noPage;
        std::vector<WorkerDocument> closing;
        for (;;) {
            size_t sequence = SIZE_MAX;
            Item copy;
            std::shared_ptr<HelperTask> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    takeCursor_ = std::max(takeCursor_, firstSequence_);
                    while (takeCursor_ < nextSequence_ &&
                           (at(takeCursor_).kind != Kind::image || at(takeCursor_).taken))
                        ++takeCursor_;
                    if (stop_)
                        break;
                    sequence = takeable(own.document != nullptr ? own.entry : SIZE_MAX, held);
                    if (sequence != SIZE_MAX)
                        break;
                    std::deque<std::shared_ptr<HelperTask>> &queue =
                        !urgentTasks_.empty() ? urgentTasks_ : tasks_;
                    if (!queue.empty()) {
                        task = std::move(queue.front());
                        queue.pop_front();
                        break;
                    }
                    // With nothing left to take, a worker stays while others
                    // write, to help them.
                    if (producerDone_ && takeCursor_ == nextSequence_ && writing_ == 0)
                        break;
                    itemsReady_.wait(lock);
                }
                if (task != nullptr) {
                    lock.unlock();
                    // The task's owner may have run it already.
                    task->runOnce();
                    continue;
                }
                if (stop_ || sequence == SIZE_MAX)
                    break;
                Item &item = at(sequence);
                item.taken = true;
                copy.entry = item.entry;
                copy.page = item.page;
                copy.index = item.index;
                ++busy_;
                ++writing_;
                if (own.document == nullptr || own.entry != item.entry) {
                    leaveHeldPage(held);
                    switchDocument(own, item.entry, closing);
                }
                holdPage(held, {item.entry, item.page}, item.pageSeconds);
                EntryDocuments &pool = documents_[item.entry];
                --pool.waiting;
                dropUnneeded(pool);
                closing.insert(closing.end(), std::make_move_iterator(retiredDocuments_.begin()),
                               std::make_move_iterator(retiredDocuments_.end()));
                retiredDocuments_.clear();
            }
            // Documents are closed outside the lock: freeing a large one takes time.
            closing.clear();
            Written written = process(own, sequence, copy);
            std::unique_lock<std::mutex> lock(mutex_);
            const bool handed = written.handed;
            if (handed) {
                completions_.push_back({sequence, std::move(written.file)});
            } else {
                Item &item = at(sequence);
                item.writeFailure = written.failure;
                item.stage = Stage::finished;
                --busy_;
                advance();
            }
            // The document of an entry with no image left to take is closed
            // now rather than held while this worker waits for more.
            // The last writer lets the idle workers go.
            if (--writing_ == 0 && producerDone_)
                itemsReady_.notify_all();
            const auto pool = documents_.find(own.entry);
            if (pool == documents_.end() || (pool->second.waiting == 0 && !pool->second.listing)) {
                if (pool != documents_.end())
                    --pool->second.opened;
                leaveHeldPage(held);
                closing.push_back(std::move(own));
                own = WorkerDocument();
            }
            lock.unlock();
            // A completing thread woken while the lock is held would only
            // wait for it, and may take this thread's processor meanwhile.
            if (handed)
                completionReady_.notify_one();
            // Pages and documents are let go of outside the lock.
            for (WorkerDocument &done : closing)
                done.leavePage();
            closing.clear();
        }
        own.leavePage();
        std::unique_lock<std::mutex> lock(mutex_);
        leaveHeldPage(held);
        // Another worker may now take the images this one left.
        itemsReady_.notify_all();
        changed_.notify_all();
    }

    // Converts and writes the image at sequence (copy: its entry, page and
    // index), reporting the conversion as soon as it is known.
    Written process(WorkerDocument &own, size_t sequence, const Item &copy)
    {
        std::unique_ptr<Bitmap> bitmap;
        std::unique_ptr<ImageBands> bands;
        pdfImage *image = nullptr;
        std::string failure;
        std::string columns;
        NativeImage native;
        NativeKind nativeKind = NativeKind::None;
        std::string extension(format_.extension);
        ImageFileFormat fileFormat = format_.fileFormat(100);
        // The file is written before its name is known, in the output folder
        // without a name (see ReplacingFile), and takes its name when it is
        // completed: so a worker never waits for the images before its own.
        const auto nameOf = [&] { return folder_ + baseNameOf(entries_[copy.entry].name) + extension; };
        ItemFinisher finisher;
        // A large image whose data is checked as it is read has its first
        // rows written before it is known to convert. That is done only in
        // an output folder that is there already, so that an image that
        // does not convert makes no folder.
        std::unique_ptr<ImageBandSaver> early;
        bool written = true;
        try {
            image = findImage(own, copy, failure);
            if (image != nullptr && format_.native && nativeImageOf(*image, native))
                nativeKind = chooseNative(native);
            if (nativeKind != NativeKind::None) {
                // Written as stored, without decoding.
                extension = nativeExtension(nativeKind);
            } else if (image != nullptr) {
                native = NativeImage();
                const bool folderMade = !request_.list && (folder_.empty() || folderExists(folder_));
                bands =
                    openBands(*image, format_, request_.list, fileFormat, this,
                              folderMade ? ImageBands::GridCheck::asRead : ImageBands::GridCheck::beforeRows);
                if (bands != nullptr && !bands->settled()) {
                    early = std::make_unique<ImageBandSaver>(&finisher, this);
                    written = writeUntilSettled(*bands, *early, nameOf(), fileFormat);
                    if (bands->refused()) {
                        // Converted whole, it is refused as it would have
                        // been before any row was read.
                        early.reset();
                        bands.reset();
                        written = true;
                    }
                }
                int status = noData;
                if (bands == nullptr)
                    bitmap = imageToBitmap(*image, 1.0, &status);
                if (bands == nullptr && bitmap == nullptr)
                    failure = conversionFailure(status);
                else if (bitmap != nullptr && format_.native)
                    fileFormat = losslessPng(*bitmap);
            }
            if (image != nullptr && failure.empty() && request_.list)
                columns = describeImage(*image);
            // The bitmap and the native record hold what the writers need.
            if (image != nullptr)
                image->releaseData();
        } catch (...) {
            early.reset();
            bitmap.reset();
            bands.reset();
            nativeKind = NativeKind::None;
            written = true;
            failure = "image cannot be converted";
        }
        const bool converts = bitmap != nullptr || bands != nullptr || nativeKind != NativeKind::None;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            Item &item = at(sequence);
            item.stage = Stage::converted;
            item.converts = converts;
            item.extension = std::move(extension);
            item.failure = failure;
            item.columns = std::move(columns);
            advance();
        }

        if (converts && !request_.list) {
            ensureFolder(folder_);
            try {
                const std::string name = nameOf();
                if (nativeKind != NativeKind::None) {
                    written = writeNative(native, nativeKind, name, &finisher);
                } else if (bands != nullptr) {
                    ImageBandSaver saver(&finisher, this);
                    ImageBandSaver &into = early != nullptr ? *early : saver;
                    written = written && (early != nullptr || beginBands(saver, *bands, name, fileFormat)) &&
                              writeBands(*bands, into);
                } else {
                    written = saveImage(*bitmap, name, fileFormat, &finisher);
                }
            } catch (...) {
                written = false;
            }
            early.reset();
        }
        const bool unreadable = bands != nullptr && bands->failed();
        bitmap.reset();
        bands.reset();
        native = NativeImage();
        // A file handed over is finished by the thread that completes it.
        // Every file written is handed over: one that was not cannot take
        // its name.
        Written result;
        if (finisher.taken()) {
            result.handed = true;
            result.file = finisher.release();
            return result;
        }
        if (converts && !request_.list && written)
            written = false;
        if (!written)
            result.failure = unreadable ? WriteFailure::unreadable : WriteFailure::notWritten;
        return result;
    }

    // The image an item names, in the worker's own document.
    pdfImage *findImage(WorkerDocument &own, const Item &item, std::string &failure)
    {
        if (own.document == nullptr) {
            const std::string path = request_.inputFolder + entries_[item.entry].name;
            own.document = std::make_unique<pdfDocument>();
            own.open = own.document->open(path.c_str(), request_.password) == 0 && !own.document->isLocked();
        }
        if (!own.open) {
            failure = "file changed while it was read";
            return nullptr;
        }
        if (own.pageIndex != item.page) {
            own.leavePage();
            own.page = own.document->getPage(item.page);
            own.pageIndex = item.page;
        }
        return own.page != nullptr ? own.page->getImage(item.index) : nullptr;
    }

    // Hands out numbers and names to the images whose conversion is known,
    // in order, then reports the finished steps in order.
    void advance()
    {
        for (; nameCursor_ < nextSequence_; ++nameCursor_) {
            Item &item = at(nameCursor_);
            if (item.kind == Kind::entryEnd) {
                if (!request_.outputBaseName)
                    counter_ = 1;
                continue;
            }
            if (item.kind != Kind::image)
                continue;
            if (item.stage == Stage::waiting)
                break;
            // A write may fail before the image's turn for a name comes: it
            // keeps its number all the same.
            if (item.converts && item.name.empty()) {
                const std::string base = request_.outputBaseName ? *request_.outputBaseName
                                                                 : baseNameOf(entries_[item.entry].name);
                item.name = names_.claim(folder_, base, counter_, item.extension);
                item.number = counter_;
                ++counter_;
                // A written file that waited for this name goes to be completed.
                const auto parked = parked_.find(nameCursor_);
                if (parked != parked_.end()) {
                    completions_.push_back({nameCursor_, std::move(parked->second)});
                    parked_.erase(parked);
                    completionReady_.notify_one();
                }
            }
        }
        retire();
    }

    // Reports the finished steps at the front of the window and takes them
    // out of it; the producer waiting for room and the run's own thread
    // waiting for the end are woken only when some went.
    void retire()
    {
        const size_t before = firstSequence_;
        while (!items_.empty() && firstSequence_ < nameCursor_ && items_.front().stage == Stage::finished) {
            const Item &item = items_.front();
            const std::string &file = entries_[item.entry].name;
            const std::string path = request_.inputFolder + file;
            if (item.kind == Kind::entryEnd) {
                ++counts_.filesDone;
                // Every image of the entry is done: its idle documents go.
                const auto pool = documents_.find(item.entry);
                if (pool != documents_.end()) {
                    for (WorkerDocument &idle : pool->second.idle)
                        retiredDocuments_.push_back(std::move(idle));
                    documents_.erase(pool);
                }
            } else if (item.kind == Kind::fileFailure) {
                failed_ = true;
                reporter_.failure(path + ": " + item.failure);
            } else if (!item.failure.empty() || item.writeFailure != WriteFailure::none) {
                failed_ = true;
                std::string reason = item.failure;
                if (item.writeFailure == WriteFailure::unreadable)
                    reason = "image data cannot be decoded";
                else if (item.writeFailure == WriteFailure::notWritten)
                    reason = "cannot write " + item.name;
                reporter_.failure(path + ": page " + std::to_string(item.page + 1) + ", image " +
                                  std::to_string(item.index + 1) + ": " + reason);
            } else if (item.converts) {
                ++counts_.imagesDone;
                if (request_.list)
                    reporter_.row(padded(path, 20, false) + " " +
                                  padded(std::to_string(item.listedPage), 5, true) + " " +
                                  padded(std::to_string(item.number), 5, true) + " " + item.columns);
            }
            items_.pop_front();
            ++firstSequence_;
        }
        if (firstSequence_ != before)
            changed_.notify_all();
        reporter_.progress(counts_);
    }

    const BatchRequest &request_;
    BatchReporter &reporter_;
    const std::atomic<bool> &stop_;
    const std::vector<BatchEntry> &entries_;
    const OutputFormat &format_;
    const std::string folder_;
    const size_t window_;

    std::mutex mutex_;
    // The producer and the run's own thread wait on changed_, idle workers
    // on itemsReady_, completing threads for files to complete on
    // completionReady_: each change wakes only those it concerns.
    std::condition_variable changed_;
    std::condition_variable itemsReady_;
    std::condition_variable completionReady_;
    // Written files to be completed, with their images' sequences, and
    // files waiting for their names.
    struct Completion {
        size_t sequence;
        ReplacingFile file;
    };
    std::deque<Completion> completions_;
    std::map<size_t, ReplacingFile> parked_;
    // Tasks offered by writers, for the workers waiting on itemsReady_;
    // writing_: workers between taking an image and finishing it.
    std::deque<std::shared_ptr<HelperTask>> tasks_;
    // Tasks their owners will soon wait for, taken first, oldest first.
    std::deque<std::shared_ptr<HelperTask>> urgentTasks_;
    size_t writing_ = 0;
    bool workersDone_ = false;
    // The documents of the entries in the window, and those of entries done,
    // to be closed by a worker outside the lock.
    std::map<size_t, EntryDocuments> documents_;
    // The pages workers hold, by entry and page: how many workers and how
    // long the listing took to read the page.
    struct HeldPage {
        int workers = 0;
        double seconds = 0;
    };
    std::map<PageKey, HeldPage> heldPages_;
    std::vector<WorkerDocument> retiredDocuments_;
    // Files listed ahead by the listing helpers, by entry; the entry the
    // listing thread is at, and the next one a helper may take. The listing
    // thread waits on listed_, helpers on listedAhead_.
    std::map<size_t, Listing> ahead_;
    size_t producerEntry_ = 0;
    size_t nextAhead_ = 1;
    bool listingDone_ = false;
    std::condition_variable listed_;
    std::condition_variable listedAhead_;
    // Steps from firstSequence_ (the oldest not yet reported) to nextSequence_.
    std::deque<Item> items_;
    size_t firstSequence_ = 0;
    size_t nextSequence_ = 0;
    size_t takeCursor_ = 0; // next image for a worker
    size_t nameCursor_ = 0; // next step whose number is not yet decided
    size_t busy_ = 0;       // images taken and not finished
    bool producerDone_ = false;
    bool failed_ = false;
    // The number the next converted image receives.
    int counter_ = 0;
    OutputNames names_;
    ProgressCounts counts_;
};

} // namespace

ParallelExtractor::ParallelExtractor(const BatchRequest &request, BatchReporter &reporter,
                                     const std::atomic<bool> &stop)
    : request_(request), reporter_(reporter), stop_(stop)
{
}

bool ParallelExtractor::run(const std::vector<BatchEntry> &entries)
{
    // A new Run for each call, so numbers and names start afresh.
    Run run(request_, reporter_, stop_, entries);
    return run.run();
}

std::string ParallelExtractor::listHeader()
{
    // The widths must agree with those used for the rows in retire() and describeImage().
    return padded("file", 20, false) +
           "  page   num  width height color             bpc filter           object x-ppi y-ppi";
}
