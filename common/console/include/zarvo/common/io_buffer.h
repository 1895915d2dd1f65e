// io_buffer.h - the console tools' one transfer buffer.
//
// IoBuffer holds one thing at a time: the text or byte to send, a reply, a test-ticket text,
// a chunk of the HP test file, or a discarded rest of an input line. It is 257 bytes, so a
// text of at most 256 characters always has its terminating zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

inline constexpr std::size_t kIoBufferSize = 257;
inline constexpr std::size_t kIoBufferTextMax = kIoBufferSize - 1;

struct IoBuffer {
    std::uint8_t bytes[kIoBufferSize];
};

// Sets all 257 bytes to zero.
void ClearIoBuffer(IoBuffer& buffer);

// Number of bytes before the first zero byte; 257 when the buffer holds no zero byte.
std::size_t TextLength(const IoBuffer& buffer);

} // namespace zarvo
