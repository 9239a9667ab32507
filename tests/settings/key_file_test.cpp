/*
 * Checks how an API key is turned into a small JSON file and back, and where that file lies. Two
 * tables of cases pin the exact bytes written and the answer for content that was not written
 * here; plain tests then cover file type, size, permissions and path. Tests that touch the disk
 * hold a TempHome, so they work on a key file in a directory of their own.
 */
#include "settings/key_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace sorvelle::testing {
namespace {

namespace fs = std::filesystem;

// The mask keeps set-user-ID, set-group-ID and sticky bits too, so a comparison with 0600 also
// fails if one of those is set. If stat fails, the failure is recorded and the zeroed struct gives
// 0.
unsigned permission_bits(const fs::path& path) {
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

struct EncodedCase {
    const char* name;
    std::string key;
    std::string file;
};

class EncodedKey : public ::testing::TestWithParam<EncodedCase> {};

// Comparing the bytes as well as the key read back catches an encoder and decoder that agree with
// each other on a wrong format.
TEST_P(EncodedKey, IsWrittenAsExactAsciiBytesAndReadsBackEqual) {
    TempHome home;
    const auto& c = GetParam();
    write_key_file(home.key_file(), c.key);

    EXPECT_EQ(read_bytes(home.key_file()), c.file);
    const auto stored = read_key_file(home.key_file());
    EXPECT_EQ(stored.state, StoredKeyState::found);
    EXPECT_EQ(stored.key, c.key);
}

// Keys holding a NUL need the length given, because a string built from a bare char pointer would
// end at it. The last case needs a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
// bits 0x3D give d83d and whose lower ten bits 0x200 give de00.
INSTANTIATE_TEST_SUITE_P(
    KeyFile, EncodedKey,
    ::testing::Values(
        EncodedCase{"Plain", "abc123DEF", R"({"api_key": "abc123DEF"})"},
        EncodedCase{"PrintableAsciiStaysAsIs", " a/~{}'z ", R"({"api_key": " a/~{}'z "})"},
        EncodedCase{"QuotationMark", "a\"b", R"({"api_key": "a\"b"})"},
        EncodedCase{"Backslash", "a\\b", R"({"api_key": "a\\b"})"},
        EncodedCase{"ShortEscapes", "\n\r\t\b\f", R"({"api_key": "\n\r\t\b\f"})"},
        EncodedCase{"OtherControlsAndDelete", std::string("\x01\x1f\x7f", 3),
                    R"({"api_key": "\u0001\u001f\u007f"})"},
        EncodedCase{"Nul", std::string("a\0b", 3), R"({"api_key": "a\u0000b"})"},
        EncodedCase{"NonAscii", "cl\xc3\xa9", R"({"api_key": "cl\u00e9"})"},
        EncodedCase{"BeyondSixteenBits", "\xf0\x9f\x98\x80", R"({"api_key": "\ud83d\ude00"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Such a key cannot pass the round trip above, since the replacement character reads back as
// different bytes, so the encoder is called alone.
TEST(KeyFileEncoding, BytesThatAreNotUtf8BecomeAReplacementCharacter) {
    EXPECT_EQ(encode_key_file("a\xff"), R"({"api_key": "a\ufffd"})");
}

struct DecodedCase {
    const char* name;
    std::string content;
    // An empty string means a valid object without the member; nullopt means content that can't be
    // used, including a member that is not a string.
    std::optional<std::string> key;
};

class DecodedContent : public ::testing::TestWithParam<DecodedCase> {};

TEST_P(DecodedContent, GivesTheKeyOrNothing) {
    EXPECT_EQ(decode_key_file(GetParam().content), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    KeyFile, DecodedContent,
    ::testing::Values(
        DecodedCase{"Key", R"({"api_key": "k1"})", "k1"},
        DecodedCase{"OtherLayoutAndMembers", "\n { \"x\": [1, {}], \"api_key\":\"k2\" }\n", "k2"},
        DecodedCase{"EscapedKey", R"({"api_key": "\u00e9\ud83d\ude00"})",
                    "\xc3\xa9\xf0\x9f\x98\x80"},
        DecodedCase{"NoKeyMember", R"({"other": "k"})", ""}, DecodedCase{"EmptyObject", "{}", ""},
        DecodedCase{"Empty", "", std::nullopt}, DecodedCase{"NotJson", "api_key=k", std::nullopt},
        DecodedCase{"Truncated", R"({"api_key": "k)", std::nullopt},
        DecodedCase{"Array", R"(["k"])", std::nullopt}, DecodedCase{"Text", R"("k")", std::nullopt},
        DecodedCase{"NumberKey", R"({"api_key": 42})", std::nullopt},
        DecodedCase{"NullKey", R"({"api_key": null})", std::nullopt},
        DecodedCase{"InvalidUtf8", "{\"api_key\": \"\xff\"}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyFileRead, MissingFileIsAbsentAndADirectoryIsUnreadable) {
    TempHome home;
    EXPECT_EQ(read_key_file(home.key_file()).state, StoredKeyState::absent);
    // A missing parent directory counts as absent too, not as an error.
    EXPECT_EQ(read_key_file(home.path() / "missing" / "api_key.json").state,
              StoredKeyState::absent);

    fs::create_directory(home.key_file());
    EXPECT_EQ(read_key_file(home.key_file()).state, StoredKeyState::unreadable);
}

// Only a regular file of at most 64 KiB is read; a FIFO is refused at once
// instead of waiting for a writer that never comes.
TEST(KeyFileRead, OnlyARegularFileOfAtMost64KiBIsRead) {
    TempHome home;
    ASSERT_EQ(::mkfifo(home.key_file().c_str(), 0600), 0);
    EXPECT_EQ(read_key_file(home.key_file()).state, StoredKeyState::unreadable);
    // The FIFO has to go first: opening it for writing below would block until a reader came.
    fs::remove(home.key_file());

    // The head is 15 bytes, so 65520 spaces and the brace make 65536. Padding before the closing
    // brace keeps the JSON valid, which leaves size alone to decide.
    const std::string head = R"({"api_key": "k")";
    const std::string fits = head + std::string(64 * 1024 - head.size() - 1, ' ') + "}";
    ASSERT_EQ(fits.size(), 65536u);
    write_bytes(home.key_file(), fits);
    const auto stored = read_key_file(home.key_file());
    EXPECT_EQ(stored.state, StoredKeyState::found);
    EXPECT_EQ(stored.key, "k");

    // One space more gives 65537 bytes, the smallest size that is refused.
    write_bytes(home.key_file(), head + std::string(64 * 1024 - head.size(), ' ') + "}");
    EXPECT_EQ(read_key_file(home.key_file()).state, StoredKeyState::unreadable);
}

TEST(KeyFileWrite, FileIsOwnerOnlyAndNothingElseIsLeftBeside) {
    TempHome home;
    write_key_file(home.key_file(), "first");
    EXPECT_EQ(permission_bits(home.key_file()), 0600u);
    // A temporary file left over from writing would show up in this list.
    EXPECT_EQ(file_names_in(home.path()), std::vector<std::string>{"api_key.json"});
}

TEST(KeyFileWrite, OldFileWithWiderPermissionsIsReplacedOwnerOnly) {
    TempHome home;
    write_bytes(home.key_file(), R"({"api_key": "old", "note": "kept by hand"})");
    // Set explicitly because the mode of a newly created file depends on the umask.
    ASSERT_EQ(::chmod(home.key_file().c_str(), 0644), 0);

    write_key_file(home.key_file(), "new");

    // The file is replaced as a whole: the hand-added member is gone, not merged.
    EXPECT_EQ(read_bytes(home.key_file()), R"({"api_key": "new"})");
    EXPECT_EQ(permission_bits(home.key_file()), 0600u);
    EXPECT_EQ(file_names_in(home.path()), std::vector<std::string>{"api_key.json"});
}

TEST(KeyFilePath, IsInTheDirectoryNamedByHome) {
    TempHome home;
    EXPECT_EQ(key_file_path(), home.path() / "api_key.json");
}

TEST(KeyFilePath, FallsBackToTheAccountDatabaseWhenHomeIsUnset) {
    TempHome home;  // restores HOME afterwards
    ::unsetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);

    // Only the path is compared; the test opens nothing there, as it lies in the account's real
    // home directory.
    const auto path = key_file_path();
    EXPECT_EQ(path.parent_path(), fs::path(account->pw_dir));
    EXPECT_EQ(path.filename(), "api_key.json");
}

}  // namespace
}  // namespace sorvelle::testing
