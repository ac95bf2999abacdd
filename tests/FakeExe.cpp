#include "tests/FakeExe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace testing_files {
namespace {

constexpr size_t Chunk = 8192;
constexpr size_t Buffer = 32768;
constexpr size_t AdjustOffset = 0x1000;

uint32_t WordAt(const unsigned char* bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

} // namespace

// The checksum worked out step by step as the game's tools do it: every chunk goes into the
// start of a zeroed 32 KiB buffer, and after each one all 8192 words of the buffer are added.
uint32_t ExpectedChecksum(const std::string& bytes) {
    std::vector<unsigned char> buffer(Buffer, 0);
    uint32_t sum = 0;
    for (size_t position = 0; position < bytes.size(); position += Chunk) {
        const size_t count = std::min(Chunk, bytes.size() - position);
        std::memcpy(buffer.data(), bytes.data() + position, count);
        for (size_t offset = 0; offset < Buffer; offset += 4)
            sum += WordAt(buffer.data(), offset);
    }
    return sum;
}

std::string Noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An executable of `chunks` full chunks whose checksum is `sum`, with `flag` at the flag
// offset: a word away from the flag is chosen so that the total comes out right.
std::string ExeWithSum(uint32_t sum, unsigned char flag, size_t chunks) {
    std::string bytes = Noise(chunks * Chunk, sum ^ flag);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x96] = static_cast<char>(flag);
    std::memset(&bytes[AdjustOffset], 0, 4);
    const uint32_t adjust = sum - ExpectedChecksum(bytes);
    for (int i = 0; i < 4; ++i)
        bytes[AdjustOffset + i] = static_cast<char>(adjust >> (8 * i));
    return bytes;
}

} // namespace testing_files
