// ReplacingFile: a new file written beside its target under a temporary
// name and renamed into place once complete, so that a failure leaves no
// partial file and an existing file is replaced only by a complete one.
#pragma once

#include <cstdio>
#include <string>

class ReplacingFile
{
  public:
    ReplacingFile() = default;
    // Removes the temporary file unless commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file in path's folder, open for reading and
    // writing; false when path names no file or the file cannot be made.
    bool open(const std::string &path);
    // The open temporary file, owned by this object; null before open.
    std::FILE *file() const { return file_; }
    // Flushes and closes the file, gives it the permissions of the file it
    // replaces (else what the file-creation mask allows) and renames it onto
    // the target. ok false (a failed write) abandons the file instead.
    bool commit(bool ok);

  private:
    void abandon();

    std::string target_;
    std::string temporary_;
    std::FILE *file_ = nullptr;
    int fd_ = -1;
    unsigned mode_ = 0;
};
