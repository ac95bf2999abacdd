// What the systems' readers of small files share (the platform files' own): the limit's refusal
// and the reading in blocks up to it.
#pragma once

#include "core/platform/FileOps.h"

#include <functional>

namespace platform {

// A file refused for its size.
Result TooLarge(size_t limit);

// The bytes `read` gives, block after block, up to `limit`: `read` fills the block it is given
// and says how many bytes it put there (0 at the file's end), or fails with the system's reason.
struct Block {
    Result read = Result::Success();
    size_t got = 0;
};
SmallFile ReadInBlocks(size_t limit, size_t expected,
                       const std::function<Block(char* block, size_t size)>& read);

} // namespace platform
