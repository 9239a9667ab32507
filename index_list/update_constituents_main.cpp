// Maintainer's tool behind scripts/update_sp500.sh: checks a new constituents
// file with the program's own parser and, only if it passes, writes it over
// the shipped list.
//
//     sorvelle_update_constituents NEW.csv OUTPUT.csv
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#include "index_list/constituents.h"

namespace {

bool read_whole(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << file.string() << ": " << std::strerror(errno) << '\n';
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "cannot read " << file.string() << '\n';
        return false;
    }
    return true;
}

// Through a file beside the output that is renamed over it, so that a failed
// write leaves the old list whole.
bool write_whole(const std::filesystem::path& file, const std::string& text) {
    const auto temporary = std::filesystem::path(file).concat(".new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << "cannot write " << temporary.string() << '\n';
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::cerr << "cannot replace " << file.string() << ": " << error.message() << '\n';
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " NEW.csv OUTPUT.csv\n";
        return 2;
    }
    const std::filesystem::path input = argv[1];
    const std::filesystem::path output = argv[2];

    std::string text;
    if (!read_whole(input, text)) {
        return 1;
    }
    const auto faults = sorvelle::check_constituents(text);
    if (!faults.empty()) {
        for (const auto& fault : faults) {
            std::cerr << input.string() << ": " << fault << '\n';
        }
        std::cerr << output.string() << " left as it was\n";
        return 1;
    }
    if (!write_whole(output, text)) {
        return 1;
    }
    std::size_t rows = 0;
    sorvelle::parse_constituents(text, [&](const sorvelle::Constituent&) { ++rows; });
    std::cout << "wrote " << rows << " constituents to " << output.string() << '\n';
    return 0;
}
