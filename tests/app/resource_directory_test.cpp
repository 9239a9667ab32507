#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "app/resources.h"

namespace sorvelle {
namespace {

namespace fs = std::filesystem;

TEST(ResourceDirectory, IsTheShareDirectoryOfAnInstallElseTheProgramDirectory) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const fs::path root = prefix.path().toStdString();
    fs::create_directories(root / "bin");

    // A build tree: nothing beside it but the program.
    EXPECT_EQ(resource_directory(root / "bin"), root / "bin");

    // An install into any prefix: bin/sorvelle with share/sorvelle beside bin.
    fs::create_directories(root / "share" / "sorvelle");
    EXPECT_EQ(resource_directory(root / "bin"), root / "share" / "sorvelle");
}

}  // namespace
}  // namespace sorvelle
