#include "app/writers/ReplacingFile.h"

#include "app/writers/FileFinisher.h"

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// Permission bits for the new file: those of the file it replaces, else
// what the process's file-creation mask allows.
mode_t modeFor(const std::string &path)
{
    struct stat status {
    };
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    // The mask can only be read by setting it, and it belongs to the whole
    // process: read it once, so that files written on several threads never
    // see the zero mask set for a moment by another one.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    abandon();
}

ReplacingFile::ReplacingFile(ReplacingFile &&other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), file_(other.file_),
      fd_(other.fd_), mode_(other.mode_), finisher_(other.finisher_)
{
    other.temporary_.clear();
    other.file_ = nullptr;
    other.fd_ = -1;
    other.finisher_ = nullptr;
}

ReplacingFile &ReplacingFile::operator=(ReplacingFile &&other) noexcept
{
    if (this != &other) {
        abandon();
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        file_ = other.file_;
        fd_ = other.fd_;
        mode_ = other.mode_;
        finisher_ = other.finisher_;
        other.temporary_.clear();
        other.file_ = nullptr;
        other.fd_ = -1;
        other.finisher_ = nullptr;
    }
    return *this;
}

bool ReplacingFile::open(const std::string &path, FileFinisher *finisher)
{
    if (file_ != nullptr)
        return false;
    const std::filesystem::path target(path);
    if (!target.has_filename())
        return false;
    // A temporary file in the target's folder, so the rename stays on one
    // file system and replaces the target in one step. The name is cut
    // short so that a target name near the length limit still leaves room
    // for the suffix.
    const std::filesystem::path folder = target.parent_path();
    std::string leaf = ".";
    leaf += target.filename().string().substr(0, 200);
    leaf += ".XXXXXX";
    const std::string pattern = (folder / leaf).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    mode_ = modeFor(path);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    temporary_ = name.data();
    file_ = ::fdopen(fd, "w+b");
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    fd_ = fd;
    target_ = path;
    finisher_ = finisher;
    return true;
}

bool ReplacingFile::commit(bool ok)
{
    if (file_ == nullptr)
        return false;
    ok = std::fflush(file_) == 0 && ok;
    ok = std::ferror(file_) == 0 && ok;
    if (!ok) {
        abandon();
        return false;
    }
    if (finisher_ == nullptr)
        return complete();
    // Starts writing the data out now, so that the flush in complete() has
    // less to wait for. Only a hint: complete() still flushes everything.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    FileFinisher *finisher = finisher_;
    finisher_ = nullptr;
    finisher->take(std::move(*this));
    return true;
}

bool ReplacingFile::retarget(const std::string &path)
{
    if (file_ == nullptr || !std::filesystem::path(path).has_filename())
        return false;
    target_ = path;
    mode_ = modeFor(path);
    return true;
}

bool ReplacingFile::complete()
{
    if (file_ == nullptr)
        return false;
    bool ok = std::fflush(file_) == 0;
    ok = ::fsync(fd_) == 0 && ok; // on disk before it takes the target's name
    ok = ::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    fd_ = -1;
    if (ok)
        ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok)
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

void ReplacingFile::abandon()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
