#pragma once

#include <filesystem>

namespace sorvelle {

// Where the data files that ship with the program lie: the installed share
// directory when the program runs from an installation, otherwise the
// directory that holds the program itself (the build tree).
std::filesystem::path resource_directory(const std::filesystem::path& program_dir);

}  // namespace sorvelle
