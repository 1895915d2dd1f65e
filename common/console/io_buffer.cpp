#include "zarvo/common/io_buffer.h"

#include <cstring>

namespace zarvo {

void ClearIoBuffer(IoBuffer& buffer) { std::memset(buffer.bytes, 0, sizeof buffer.bytes); }

std::size_t TextLength(const IoBuffer& buffer) {
    const void* zero = std::memchr(buffer.bytes, 0, sizeof buffer.bytes);
    return zero ? static_cast<const std::uint8_t*>(zero) - buffer.bytes : sizeof buffer.bytes;
}

} // namespace zarvo
