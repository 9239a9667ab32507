// Key-file content as found on disk: decoding never throws, a key that decodes
// writes back to a file that decodes to the same key, and any bytes written as
// a key come back unchanged when they are valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/key_file.h"
#include "statements/statement_table.h"
#include "tests/fuzz/fuzz_check.h"
#include "util/text.h"

using namespace sorvelle;

namespace {

bool is_printable_ascii(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(bytes), size);

    const std::optional<std::string> key = decode_key_file(content);
    if (key) {
        const std::string file = encode_key_file(*key);
        FUZZ_CHECK(is_printable_ascii(file));
        FUZZ_CHECK(decode_key_file(file) == key);
    }

    // The same bytes taken as a key typed into the entry.
    const std::string file = encode_key_file(content);
    FUZZ_CHECK(is_printable_ascii(file));
    const std::optional<std::string> back = decode_key_file(file);
    FUZZ_CHECK(back.has_value());
    if (repaired_utf8(content) == content) {
        FUZZ_CHECK(*back == content);
    }
    return 0;
}
