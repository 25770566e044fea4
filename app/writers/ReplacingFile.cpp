#include "app/writers/ReplacingFile.h"

#include "app/writers/FileFinisher.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// Permission bits for a new file: what the process's file-creation mask
// allows.
mode_t creationMode()
{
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

// Permission bits for the new file: those of the file it replaces, else
// those of a new file.
mode_t modeFor(const std::string &path)
{
    struct stat status {
    };
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    return creationMode();
}

// Whether a file made without a name can be given one later: through its
// entry in /proc/self/fd, which needs no privilege.
bool unnamedFilesLinkable()
{
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// A hidden name beside target, "." then target's name (cut short, so that a
// name near the length limit still leaves room) then six characters that
// mkstemp-style callers replace.
std::string temporaryPattern(const std::filesystem::path &target)
{
    std::string leaf = ".";
    leaf += target.filename().string().substr(0, 200);
    leaf += ".XXXXXX";
    return (target.parent_path() / leaf).string();
}

// pattern with its last six characters made up at random.
std::string madeUpName(std::string pattern)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}());
    for (size_t i = pattern.size() - 6; i < pattern.size(); ++i)
        pattern[i] = letters[random() % (sizeof letters - 1)];
    return pattern;
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    abandon();
}

ReplacingFile::ReplacingFile(ReplacingFile &&other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), file_(other.file_),
      fd_(other.fd_), finisher_(other.finisher_)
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
    // The file is made in the target's folder, so that it takes its name on
    // the same file system and replaces the target in one step. Where the
    // file system allows, it has no name until then: no part-written file is
    // ever seen in the folder or left behind, and a new target costs one
    // change to the folder instead of two.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    int fd = -1;
    if (unnamedFilesLinkable())
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        const std::string pattern = temporaryPattern(target);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0)
            return false;
        temporary_ = name.data();
    }
    file_ = ::fdopen(fd, "w+b");
    if (file_ == nullptr) {
        ::close(fd);
        if (!temporary_.empty())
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
    return true;
}

bool ReplacingFile::complete()
{
    if (file_ == nullptr)
        return false;
    bool ok = std::fflush(file_) == 0;
    ok = ::fsync(fd_) == 0 && ok; // on disk before it takes the target's name
    if (ok)
        ok = temporary_.empty() ? linkUnnamed() : renameNamed();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    fd_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    return ok;
}

bool ReplacingFile::renameNamed()
{
    bool ok = ::fchmod(fd_, modeFor(target_)) == 0;
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok)
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

bool ReplacingFile::linkUnnamed()
{
    // Through /proc/self/fd, which needs no privilege, else directly, which
    // some systems allow; 0 or the error.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const auto linkTo = [this, &self](const std::string &name) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == EEXIST)
            return EEXIST;
        return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    };
    // A new target takes the file at once.
    if (::fchmod(fd_, creationMode()) != 0)
        return false;
    const int linked = linkTo(target_);
    if (linked != EEXIST)
        return linked == 0;
    // An existing one is replaced in one step, by a rename from a hidden
    // name, and its permissions are kept.
    if (::fchmod(fd_, modeFor(target_)) != 0)
        return false;
    const std::string pattern = temporaryPattern(std::filesystem::path(target_));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = madeUpName(pattern);
        const int hidden = linkTo(name);
        if (hidden == EEXIST)
            continue;
        if (hidden != 0)
            return false;
        if (std::rename(name.c_str(), target_.c_str()) == 0)
            return true;
        ::unlink(name.c_str());
        return false;
    }
    return false;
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
