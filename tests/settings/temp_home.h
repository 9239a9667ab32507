/*
 * Gives a test its own home directory and small helpers to read and write whole files as raw
 * bytes.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace sorvelle::testing {

// A fresh home directory for one test: HOME points at it while the object
// lives and gets its earlier value back afterwards.
class TempHome {
public:
    TempHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvelle-home-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so the path is taken from
        // pattern only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "could not create a temporary home directory";
        }
        dir = pattern;
        // Copied before setenv, which may invalidate the pointer getenv returned.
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
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A copy would restore HOME and delete the directory a second time.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::filesystem::path key_file() const { return dir / "api_key.json"; }

    std::filesystem::path dir;

private:
    std::optional<std::string> old_home;
};

// A file that can't be opened gives an empty string, just like an empty file.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace sorvelle::testing
