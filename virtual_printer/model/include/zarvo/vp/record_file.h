// record_file.h - the --record file of every face: each byte the printer receives, written
// as it arrives, so a test can read what reached the printer while the program still runs.
//
//   Open(path)         creates or empties path, under the rules of zarvo/files/output_file.h
//                      (a face may run as root); an empty path records nothing. Returns
//                      "cannot write PATH: reason" when it cannot be written, else "".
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

    [[nodiscard]] std::string Open(const std::string& path);
    bool Write(std::span<const std::uint8_t> bytes);

private:
    int fd_ = -1;
};

} // namespace zarvo::vp
