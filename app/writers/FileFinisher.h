// FileFinisher: takes over files whose bytes are written, to make them
// durable and give them their names later, on a thread of its own. Flushing
// a file to disk waits for the device, so a writer that hands its files over
// goes on with the next one while the disk catches up.
#pragma once

class ReplacingFile;

class FileFinisher
{
  public:
    virtual ~FileFinisher() = default;
    // Receives a written file whose writeback has started; its owner later
    // calls complete() and learns there whether the file took its name.
    virtual void take(ReplacingFile file) = 0;
};
