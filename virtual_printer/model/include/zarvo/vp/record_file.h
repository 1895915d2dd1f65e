// record_file.h - the --record file of every face: each byte the printer receives, written
// as it arrives, so a test can read what reached the printer while the program still runs.
//
//   Open(path, error)  creates or empties path, under the rules of zarvo/files/output_file.h
//                      (a face may run as root); an empty path records nothing. False, with
//                      the path and the reason in error, when it cannot be written.
//   Write(bytes)       appends every byte (short writes and signals are carried on); false,
//                      errno set, when the file takes no more.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zarvo::vp {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool Write(std::span<const std::uint8_t> bytes);

private:
    int fd_ = -1;
};

} // namespace zarvo::vp
