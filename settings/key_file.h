#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvelle {

// A key file that couldn't be located or written. The message is one line
// and never holds the key.
class KeyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "api_key.json" in the directory named by HOME or, when HOME is not set, in
// the current user's home directory from the account database.
std::filesystem::path key_file_path();

// The file's whole content: {"api_key": "KEY"} with the key escaped to pure
// ASCII, and no line end.
std::string encode_key_file(std::string_view key);

// The key held by a key file's content: the member "api_key", or the empty text
// when the object has no such member. Nothing when the content is not JSON, not
// an object, or its "api_key" is not a text.
std::optional<std::string> decode_key_file(std::string_view content);

enum class StoredKeyState { absent, found, unreadable };

struct StoredKey {
    StoredKeyState state = StoredKeyState::absent;
    std::string key;  // empty unless found
};

// A key file is a few dozen bytes; anything this large is not one.
inline constexpr std::size_t max_key_file_bytes = 64 * 1024;

// Never throws for the file's sake: a file that can't be opened or decoded,
// anything but a regular file (a FIFO is refused without waiting for a writer)
// and a file over max_key_file_bytes are reported as unreadable.
StoredKey read_key_file(const std::filesystem::path& path);

// Replaces the file as a whole: the content goes to an owner-only temporary
// file beside it, which is then renamed over it. On failure the temporary file
// is removed, the old file stays as it was, and KeyFileError is thrown.
void write_key_file(const std::filesystem::path& path, std::string_view key);

}  // namespace sorvelle
