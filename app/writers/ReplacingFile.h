// ReplacingFile: a new file written beside its target under a temporary
// name and renamed into place once complete, so that a failure leaves no
// partial file and an existing file is replaced only by a complete one.
// The file is flushed to disk before it is renamed. That step can be left to
// a FileFinisher, which completes the file later.
#pragma once

#include <cstdio>
#include <string>

class FileFinisher;

class ReplacingFile
{
  public:
    ReplacingFile() = default;
    // Removes the temporary file unless commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ReplacingFile(ReplacingFile &&other) noexcept;
    ReplacingFile &operator=(ReplacingFile &&other) noexcept;

    // Creates the temporary file in path's folder, open for reading and
    // writing; false when path names no file or the file cannot be made.
    // With a finisher, commit hands the written file to it instead of
    // completing it.
    bool open(const std::string &path, FileFinisher *finisher = nullptr);
    // The open temporary file, owned by this object; null before open.
    std::FILE *file() const { return file_; }
    // Flushes and closes the file, gives it the permissions of the file it
    // replaces (else what the file-creation mask allows) and renames it onto
    // the target. ok false (a failed write) abandons the file instead.
    // Opened with a finisher, a file written without error goes to it after
    // its writeback has started, and commit returns true: whether the file
    // took its name is then complete()'s answer.
    bool commit(bool ok);
    // Gives the file another target in the same folder, for a file written
    // before its name was known; it then takes the permissions of the file
    // it will replace. False when path names no file.
    bool retarget(const std::string &path);
    // The steps after the bytes are written: flushes the file to disk, sets
    // its permissions, closes it and renames it onto the target. False, with
    // the temporary file removed, when any step fails.
    bool complete();

  private:
    void abandon();

    std::string target_;
    std::string temporary_;
    std::FILE *file_ = nullptr;
    int fd_ = -1;
    unsigned mode_ = 0;
    FileFinisher *finisher_ = nullptr;
};
