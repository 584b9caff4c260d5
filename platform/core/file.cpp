#include "platform/core/file.h"

#include <SDL.h>

#include <memory>

namespace vd {
namespace {

struct Close {
    void operator()(SDL_RWops* file) const { SDL_RWclose(file); }
};
using File = std::unique_ptr<SDL_RWops, Close>;

}  // namespace

std::optional<std::string> read_file(const std::string& path, std::string& error) {
    const File file(SDL_RWFromFile(path.c_str(), "rb"));
    if (!file) {
        error = SDL_GetError();
        return std::nullopt;
    }
    // The size is known for files and assets; a stream that does not know it is read to its end.
    const Sint64 size = SDL_RWsize(file.get());
    // A folder opens on Linux and claims an absurd size; no content file comes near this.
    constexpr Sint64 kLargest = Sint64(1) << 30;
    if (size > kLargest) {
        error = "not a file that can be read whole";
        return std::nullopt;
    }
    std::string bytes;
    if (size >= 0) bytes.reserve(std::size_t(size));
    char chunk[64 * 1024];
    for (;;) {
        SDL_ClearError();
        const std::size_t got = SDL_RWread(file.get(), chunk, 1, sizeof chunk);
        if (got == 0) {
            // SDL tells an error from the end only by its message: a folder reads as an error.
            if (const char* why = SDL_GetError(); why && *why) {
                error = why;
                return std::nullopt;
            }
            break;
        }
        bytes.append(chunk, got);
    }
    if (size >= 0 && Sint64(bytes.size()) != size) {
        error = "read " + std::to_string(bytes.size()) + " of " + std::to_string(size) + " bytes";
        return std::nullopt;
    }
    return bytes;
}

bool file_exists(const std::string& path) { return File(SDL_RWFromFile(path.c_str(), "rb")) != nullptr; }

}  // namespace vd
