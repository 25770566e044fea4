// ReplacingFile: a new file written beside its target, without a name where
// the file system allows (else under a hidden temporary name), and given the
// target's name once complete, so that a failure leaves no partial file and
// an existing file is replaced only by a complete one, in one step. The file
// is flushed to disk before it takes the name. That step can be left to a
// FileFinisher, which completes the file later.
#pragma once

#include <cstdio>
#include <string>

class FileFinisher;

class ReplacingFile
{
  public:
    ReplacingFile() = default;
    // Removes the file unless it took its name.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ReplacingFile(ReplacingFile &&other) noexcept;
    ReplacingFile &operator=(ReplacingFile &&other) noexcept;

    // Creates the file in path's folder, open for reading and
    // writing; false when path names no file or the file cannot be made.
    // With a finisher, commit hands the written file to it instead of
    // completing it.
    bool open(const std::string &path, FileFinisher *finisher = nullptr);
    // The open file, owned by this object; null before open.
    std::FILE *file() const { return file_; }
    // Flushes and closes the file, gives it the permissions of the file it
    // replaces (else what the file-creation mask allows) and gives it the
    // target's name. ok false (a failed write) abandons the file instead.
    // Opened with a finisher, a file written without error goes to it after
    // its writeback has started, and commit returns true: whether the file
    // took its name is then complete()'s answer.
    bool commit(bool ok);
    // Gives the file another target in the same folder, for a file written
    // before its name was known; it then takes the permissions of the file
    // it will replace. False when path names no file.
    bool retarget(const std::string &path);
    // The steps after the bytes are written: flushes the file to disk, sets
    // its permissions, gives it the target's name and closes it. False, with
    // the file removed, when any step fails.
    bool complete();

  private:
    void abandon();
    // complete()'s naming of a file made with a name, or without one.
    bool renameNamed();
    bool linkUnnamed();

    std::string target_;
    std::string temporary_; // empty for a file made without a name
    std::FILE *file_ = nullptr;
    int fd_ = -1;
    FileFinisher *finisher_ = nullptr;
};
