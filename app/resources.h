#pragma once

#include <filesystem>

namespace sorvelle {

// Where the data files that ship with the program lie: the installed share
// directory when the program runs from an installation, otherwise the
// directory that holds the program itself (the build tree).
std::filesystem::path resource_directory(const std::filesystem::path& program_dir);

// The HTTPS module that the program loads at its first request: the one in
// the installed library directory when the program runs from an
// installation, otherwise the one beside the program (the build tree). Only
// ever a path relative to the program, never one the environment chooses.
std::filesystem::path https_module(const std::filesystem::path& program_dir);

}  // namespace sorvelle
