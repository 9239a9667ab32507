#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/key_leaks.h"
#include "support/recorded_answers.h"
#include "support/stderr_capture.h"

namespace sorvelle::testing {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "module-test-key-0123456789";

struct BrokenModule {
    const char* name;
    // The module's path, made in `dir` if the case needs a file there.
    std::function<fs::path(const fs::path& dir)> make;
};

void PrintTo(const BrokenModule& module, std::ostream* out) {
    *out << module.name;
}

// The window with AAPL selected and the key in force, against the recorded
// statements, with its HTTPS module at a path of the test's choice.
class ModuleFixture {
protected:
    void open(const fs::path& module) {
        ASSERT_TRUE(dir.isValid());
        serve_recorded_statements(service);
        app = make_recording_app(boxes, service.base_url(), service.ca_file(),
                                 dir.path().toStdString(), module);
        app->api_key = kKey;
        add_and_select(*app, "AAPL");
    }

    // Two pulls, each with four error boxes without the key; `check` looks at
    // each box's text besides.
    void pull_twice_to_errors(const std::function<void(const QString& text)>& check) {
        for (int pull = 0; pull < 2; ++pull) {
            boxes.shown.clear();
            click(*app, "Pull Financial Data");
            ASSERT_EQ(boxes.shown.size(), 4u);
            for (std::size_t i = 0; i < boxes.shown.size(); ++i) {
                const auto& box = boxes.shown[i];
                EXPECT_EQ(box.kind, BoxKind::error);
                check(box.text);
                EXPECT_EQ(box.informative, statement_line(i, QStringLiteral("AAPL")));
                expect_no_key(box.text, kKey, "an error box");
            }
        }
    }

    QTemporaryDir dir;
    FakeService service;
    RecordingBoxes boxes;
    std::unique_ptr<FinancialAnalysisApp> app;
};

class UnloadableModule : public ModuleFixture, public ::testing::TestWithParam<BrokenModule> {
protected:
    void SetUp() override { open(GetParam().make(dir.path().toStdString())); }
};

// Each request tries the module again, so every pull reports all four kinds,
// and the program goes on.
TEST_P(UnloadableModule, GivesFourErrorBoxesWithoutTheKey) {
    pull_twice_to_errors([](const QString& text) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("An error occurred: "))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
    });
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(app->root->isEnabled());
}

fs::path write_file(const fs::path& path, const char* content) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0) {
        ADD_FAILURE() << "can't write " << path;
    }
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, UnloadableModule,
    ::testing::Values(
        BrokenModule{"missing", [](const fs::path& dir) { return dir / "libsorvelle_https.so"; }},
        BrokenModule{"not_a_library",
                     [](const fs::path& dir) {
                         return write_file(dir / "libsorvelle_https.so", "not a library\n");
                     }},
        BrokenModule{"a_directory", [](const fs::path& dir) { return dir; }},
        // A bare name would be looked up on the library path.
        BrokenModule{"not_absolute",
                     [](const fs::path&) { return fs::path("libsorvelle_https.so"); }},
        // The key in the path too: the box still never shows it.
        BrokenModule{"key_in_the_path",
                     [](const fs::path& dir) { return dir / kKey / "libsorvelle_https.so"; }},
        BrokenModule{
            "another_interface",
            [](const fs::path&) { return fs::path(SORVELLE_MODULE_OF_ANOTHER_INTERFACE); }},
        // The program's own module, built as the next version would build it.
        BrokenModule{"another_build",
                     [](const fs::path&) { return fs::path(SORVELLE_MODULE_OF_ANOTHER_BUILD); }}),
    [](const ::testing::TestParamInfo<BrokenModule>& info) { return info.param.name; });

// Sorvelle is open when an upgrade puts the module of the next version where
// the program loads its own from: each request is refused with one line that
// says to restart, nothing of the module is called, and nothing is written to
// standard error.
class ModuleOfAnotherBuild : public ModuleFixture, public ::testing::Test {};

TEST_F(ModuleOfAnotherBuild, IsRefusedWithTheAdviceToRestartAndNeverCalled) {
    ASSERT_TRUE(dir.isValid());
    const fs::path module = fs::path(dir.path().toStdString()) / "libsorvelle_https.so";
    fs::copy_file(SORVELLE_MODULE_OF_ANOTHER_BUILD, module);
    open(module);

    StderrCapture errors;
    pull_twice_to_errors([](const QString& text) {
        EXPECT_EQ(text.toStdString(),
                  "An error occurred: Sorvelle was updated while it ran and must be "
                  "restarted: close it and start it again (its HTTPS module is of another "
                  "build)");
    });
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(app->root->isEnabled());

    app.reset();
    EXPECT_EQ(errors.finish(), "");
}

}  // namespace
}  // namespace sorvelle::testing
