/*
 * Finds the data directory and the HTTPS module by probing the installed place relative to the
 * program's directory and falling back to that directory itself.
 */
#include "app/resources.h"

#include <system_error>

#include "build_config.h"

namespace sorvelle {

std::filesystem::path resource_directory(const std::filesystem::path& program_dir) {
    // bin/sorvelle finds its data in ../share/sorvelle, wherever the prefix lies.
    const auto installed = program_dir / build_config::data_dir_from_program;
    // With an error_code a failed lookup counts as "not there" instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) {
        return installed.lexically_normal();
    }
    return program_dir;
}

std::filesystem::path https_module(const std::filesystem::path& program_dir) {
    // bin/sorvelle loads ../lib/<triplet>/sorvelle/libsorvelle_https.so.
    const auto installed = program_dir / build_config::https_module_from_program;
    std::error_code ec;
    if (std::filesystem::is_regular_file(installed, ec)) {
        return installed.lexically_normal();
    }
    // Returned without a check that the file exists.
    return program_dir / build_config::https_module_name;
}

}  // namespace sorvelle
