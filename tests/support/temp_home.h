#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sorvelle::testing {

// A fresh home directory for one test: HOME points at it while the object
// lives and gets its earlier value (or its absence) back afterwards.
class TempHome {
public:
    // `parent`, when it names a directory, holds the home: e.g. a memory file
    // system where the key file's syncs to disk cost nothing.
    explicit TempHome(const std::filesystem::path& parent = {}) {
        std::error_code ignored;
        const auto base = !parent.empty() && std::filesystem::is_directory(parent, ignored)
                              ? parent
                              : std::filesystem::temp_directory_path();
        std::string pattern = (base / "sorvelle-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "could not create a temporary home directory under " << base;
        }
        dir = pattern;
        if (const char* old = std::getenv("HOME")) {
            old_home = old;
        }
        ::setenv("HOME", dir.c_str(), 1);
    }
    ~TempHome() {
        if (old_home) {
            ::setenv("HOME", old_home->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path key_file() const { return dir / "api_key.json"; }

private:
    std::filesystem::path dir;
    std::optional<std::string> old_home;
};

// The whole file, or nothing when it can't be opened.
inline std::optional<std::string> read_file_if_any(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file, empty when it can't be opened.
inline std::string read_bytes(const std::filesystem::path& path) {
    return read_file_if_any(path).value_or(std::string());
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string> file_names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace sorvelle::testing
