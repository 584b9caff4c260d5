#pragma once
// Whole files, read through SDL's RWops: on the desktop a path as usual; on a phone SDL also
// finds a relative path among the APK's assets. Every reader of the game's content (scenes,
// templates, settings, pictures, sounds, the font) goes through here, so it works unchanged on
// both.
//
//   read_file(path, error)   the file's bytes; nothing, with the reason in `error`, when it cannot
//                            be opened or read whole (a folder, a file that shrinks under us)
//   file_exists(path)        it can be opened for reading
#include <optional>
#include <string>

namespace vd {

std::optional<std::string> read_file(const std::string& path, std::string& error);
bool file_exists(const std::string& path);

}  // namespace vd
