/*
 * Finds, reads and replaces the JSON file that holds the API key. Reading sorts each outcome into
 * absent, found or unreadable, while writing throws KeyFileError when a system call it depends on
 * fails. A save goes through a temporary file in the same directory: write, sync, close, then
 * rename, and that order is what keeps the old file whole until the new one is complete.
 */
#include "settings/key_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace sorvelle {

namespace {

// Closes the descriptor when it goes out of scope, unless it was closed (and
// checked) by hand before.
class FileDescriptor {
public:
    // Takes ownership of `fd`; a negative one, from a failed open, is allowed and never closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int close() {
        const int result = ::close(fd_);
        // Reset even when close fails, so the destructor can't close a number that may since
        // belong to another file.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Takes the error number as an argument because cleanup before the call may have changed errno.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw KeyFileError(what + " " + path.string() + ": " + std::strerror(error));
}

std::filesystem::path account_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure; the buffer then starts at 1024 bytes and doubles for
    // as long as the lookup reports ERANGE.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr) {
        throw KeyFileError(
            "could not locate the key file: HOME is not set and the account database has no "
            "home directory for this user");
    }
    // pw_dir points into `buffer`; the returned path copies the text before the buffer goes.
    return found->pw_dir;
}

// Loops because write may take only part of the data. On false, errno still tells the caller why.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::filesystem::path key_file_path() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path directory = home != nullptr ? home : account_home();
    return directory / "api_key.json";
}

std::string encode_key_file(std::string_view key) {
    // The replace handler keeps the encoder from throwing on bytes that are not UTF-8.
    const auto quoted = nlohmann::ordered_json(std::string(key))
                            .dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    // `quoted` already has its quotation marks and escapes: the key a"b gives {"api_key": "a\"b"}.
    return "{\"api_key\": " + quoted + "}";
}

std::optional<std::string> decode_key_file(std::string_view content) {
    // The last argument turns off exceptions, so bad JSON comes back as a discarded value.
    const auto document = nlohmann::ordered_json::parse(content, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    const auto member = document.find("api_key");
    if (member == document.end()) {
        return std::string();
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

StoredKey read_key_file(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO or a device at the path must not hold up start-up; it
    // is refused below, before anything is read from it.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        // ENOTDIR means that part of the path is no directory, so no file can be there either.
        // Other errors may hide an existing file.
        if (errno == ENOENT || errno == ENOTDIR) {
            return {StoredKeyState::absent, {}};
        }
        return {StoredKeyState::unreadable, {}};
    }
    struct stat status = {};
    // Asks about the open descriptor, not the path, so the file checked is the file read. A size
    // of exactly max_key_file_bytes still passes.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > static_cast<off_t>(max_key_file_bytes)) {
        return {StoredKeyState::unreadable, {}};
    }
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {StoredKeyState::unreadable, {}};
        }
        if (got == 0) {
            break;
        }
        content.append(chunk, static_cast<std::size_t>(got));
        if (content.size() > max_key_file_bytes) {  // grew since fstat
            return {StoredKeyState::unreadable, {}};
        }
    }
    file.close();

    auto key = decode_key_file(content);
    if (!key) {
        return {StoredKeyState::unreadable, {}};
    }
    // An object without the member also ends here, as found with an empty key.
    return {StoredKeyState::found, std::move(*key)};
}

void write_key_file(const std::filesystem::path& path, std::string_view key) {
    // Encoded before any file is created, so an exception here leaves nothing to clean up.
    const std::string content = encode_key_file(key);
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // mkostemp creates the file with mode 0600, so it is never readable by others.
    std::string name = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkostemp writes the name it chose into `name`, which the rename and the cleanup then use.
    FileDescriptor temporary(::mkostemp(name.data(), O_CLOEXEC));
    if (temporary.get() < 0) {
        fail("could not create a temporary file beside", path, errno);
    }

    // Never returns, since fail throws; each step below therefore runs only if those before it
    // succeeded.
    auto abandon = [&](int error) {
        if (temporary.get() >= 0) {
            temporary.close();
        }
        ::unlink(name.c_str());
        fail("could not save", path, error);
    };
    // Synced before the rename, or a crash could leave the final name on incomplete content.
    if (!write_all(temporary.get(), content) || ::fsync(temporary.get()) != 0) {
        abandon(errno);
    }
    // Some file systems report a failed write only on close.
    if (temporary.close() != 0) {
        abandon(errno);
    }
    if (::rename(name.c_str(), path.c_str()) != 0) {
        abandon(errno);
    }

    // Makes the rename itself durable. The new file is already in place, so a
    // directory that can't be synced (some file systems refuse) is no failure.
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

}  // namespace sorvelle
