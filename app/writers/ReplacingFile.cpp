#include "app/writers/ReplacingFile.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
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

bool ReplacingFile::open(const std::string &path)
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
    return true;
}

bool ReplacingFile::commit(bool ok)
{
    if (file_ == nullptr)
        return false;
    ok = std::fflush(file_) == 0 && ok;
    ok = std::ferror(file_) == 0 && ok;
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
