#include "app/BatchRun.h"

#include "app/CommandLine.h"
#include "app/FileNamePattern.h"
#include "app/writers/ImageSaver.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct ListedEntry {
    std::string name;
    bool directory;
};

// Lists the entries of folder whose names match pattern, in the order the file
// system gives them. False when the folder cannot be read.
bool listFolder(const std::string &folder, const std::string &pattern, std::vector<ListedEntry> &entries)
{
    const std::string path = folder.empty() ? "." : folder;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(path.c_str()), closedir);
    if (dir == nullptr)
        return false;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!matchesFileNamePattern(pattern, name))
            continue;
        bool directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {
            };
            directory = stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, directory});
    }
    return true;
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
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    mkdir(path.c_str(), 0777);
}

std::string baseNameOf(const std::string &fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace

int runBatch(const BatchRequest &request)
{
    const OutputFormat &format = request.format != nullptr ? *request.format : defaultOutputFormat();
    const std::string filePattern =
        splitPath(request.searchPattern).name + splitPath(request.searchPattern).extension;

    std::vector<ListedEntry> entries;
    if (!listFolder(request.inputFolder, filePattern, entries))
        return BATCH_NO_FOLDER;
    if (entries.empty())
        return BATCH_NO_MATCH;

    pdfDocument document;
    int counter = 0;
    int status = 0;
    const std::string &folder = request.outputFolder ? *request.outputFolder : request.inputFolder;

    for (const ListedEntry &entry : entries) {
        const bool dotEntry = entry.name == "." || entry.name == "..";
        if (!dotEntry && !entry.directory) {
            const std::string path = request.inputFolder + entry.name;
            status = document.open(path.c_str());
            if (status == 0) {
                const std::string base =
                    request.outputBaseName ? *request.outputBaseName : baseNameOf(entry.name);
                try {
                    const int pageCount = document.getPageCount();
                    for (int p = 0; p < pageCount; ++p) {
                        pdfPage *page = document.getPage(p);
                        if (page == nullptr)
                            continue;
                        const int imageCount = page->getImageCount();
                        for (int i = 0; i < imageCount; ++i) {
                            pdfImage *image = page->getImage(i);
                            if (image == nullptr)
                                continue;
                            try {
                                std::unique_ptr<Bitmap> bitmap = imageToBitmap(*image, 1.0, &status);
                                image->releaseData();
                                if (bitmap == nullptr)
                                    continue;
                                ensureFolder(folder);
                                const std::string name =
                                    folder + base + std::to_string(counter) + std::string(format.extension);
                                ++counter;
                                saveImage(*bitmap, name, format.fileFormat(100));
                            } catch (...) {
                                // An image that cannot be converted or saved is skipped.
                            }
                        }
                        page->release();
                    }
                } catch (...) {
                    // An error outside a single image ends the work on this file.
                }
            }
        }
        if (!request.outputBaseName)
            counter = 1;
    }
    return BATCH_OK;
}
