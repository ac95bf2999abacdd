// Executables made for the tests, with the checksum and flag byte a test asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_files {

// The checksum worked out independently: every chunk goes into the start of a zeroed 32 KiB
// buffer, and after each one all 8192 words of the buffer are added.
uint32_t ExpectedChecksum(const std::string& bytes);

// `size` bytes of repeatable noise.
std::string Noise(size_t size, unsigned seed);

// An executable of `chunks` full chunks whose checksum is `sum`, with `flag` at the flag
// offset: a word away from the flag is chosen so that the total comes out right.
std::string ExeWithSum(uint32_t sum, unsigned char flag, size_t chunks);

} // namespace testing_files
