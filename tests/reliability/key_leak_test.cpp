#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/text.h"
#include "reliability_support.h"
#include "statements/http_client.h"
#include "statements/loopback.h"

namespace sorvelle::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every character class that some layer escapes: URL delimiters, percent,
// quote, backslash, non-ASCII in two and four bytes, and '+' and '='.
const std::string kKey = "k&y /?#%\"\\\xC3\xA9\xF0\x9F\x98\x80+=";

std::string unquoted(const std::string& quoted) {
    return quoted.substr(1, quoted.size() - 2);
}

std::string upper_hex_escapes(std::string text) {
    for (std::size_t at = text.find("\\u"); at != std::string::npos;
         at = text.find("\\u", at + 2)) {
        for (std::size_t i = at + 2; i < at + 6 && i < text.size(); ++i) {
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        }
    }
    return text;
}

std::string lower_hex(std::string text) {
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        for (std::size_t i = at + 1; i < at + 3 && i < text.size(); ++i) {
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        }
    }
    return text;
}

std::string escaped_slashes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    return out;
}

struct KeyForm {
    const char* name;
    std::string text;
};

// The key as it may appear anywhere: plain, percent-encoded with upper- and
// lower-case digits, and JSON-escaped with its non-ASCII kept or escaped.
const std::vector<KeyForm>& key_forms() {
    static const std::vector<KeyForm> forms = [] {
        const nlohmann::ordered_json value = kKey;
        const std::string ascii = unquoted(value.dump(-1, ' ', true));
        return std::vector<KeyForm>{
            {"plain", kKey},
            {"percent-encoded", percent_encode(kKey)},
            {"percent-encoded (lower)", lower_hex(percent_encode(kKey))},
            {"JSON", unquoted(value.dump())},
            {"JSON (ASCII)", ascii},
            {"JSON (ASCII, upper)", upper_hex_escapes(ascii)},
            {"JSON (ASCII, \\/)", escaped_slashes(ascii)},
        };
    }();
    return forms;
}

const std::string& form(const char* name) {
    for (const auto& f : key_forms()) {
        if (std::string_view(f.name) == name) {
            return f.text;
        }
    }
    throw std::logic_error("no such form");
}

// Names of the forms of the key that `text` holds.
std::vector<std::string> leaks_in(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& f : key_forms()) {
        if (text.find(f.text) != std::string::npos) {
            found.push_back(f.name);
        }
    }
    return found;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class KeyNeverLeaks : public ServiceFixture {
protected:
    FinancialAnalysisApp& open(const std::string& url, fs::path ca) {
        app.reset();
        auto& a = make_app(url, std::move(ca));
        EXPECT_EQ(a.api_key, kKey);
        a.ticker_entry->setText(QStringLiteral("AAPL"));
        a.add_ticker();
        a.ticker_listbox->setCurrentRow(0);
        return a;
    }

    void pull_expecting(const char* what, int error_boxes) {
        const std::size_t before = boxes.shown.size();
        click(*app, "Pull Financial Data");
        ASSERT_EQ(boxes.shown.size() - before, static_cast<std::size_t>(error_boxes)) << what;
        for (std::size_t i = before; i < boxes.shown.size(); ++i) {
            EXPECT_EQ(boxes.shown[i].kind, BoxKind::error) << what;
        }
    }

    OwnHome home;
};

// One walk through every failure path, with a key full of characters that
// need escaping, then a look at every box, every line on standard error and
// every file under HOME but the key file.
TEST_F(KeyNeverLeaks, WhateverFails) {
    StderrPipe errors;
    const std::string json_key = form("JSON");
    const std::string encoded = percent_encode(kKey);

    // The key is saved through the window, so the key file is the program's own.
    auto& first = make_app(service.base_url(), service.ca_file());
    first.api_key_entry->setText(QString::fromStdString(kKey));
    click(first, "Save API Key");
    ASSERT_EQ(first.api_key, kKey);

    // A service that answers, badly, and quotes the key back in every answer.
    open(service.base_url(), service.ca_file());
    for (const int status : {401, 403, 404, 429, 500}) {
        service.answer_others({status, kKey + " " + encoded + " \"" + json_key + "\"", {}, {}});
        pull_expecting("status", 4);
    }
    service.answer_others({200, kKey + " is not a key", {}, {}});
    pull_expecting("not JSON", 4);
    // The JSON reader quotes the text it was reading when it failed.
    service.answer_others({200, "[\"" + json_key + "\x01\"]", {}, {}});
    pull_expecting("a bad text", 4);
    for (const char* escaped : {"JSON (ASCII)", "JSON (ASCII, upper)", "JSON (ASCII, \\/)"}) {
        service.answer_others({200, "[\"" + form(escaped) + "\x01\"]", {}, {}});
        pull_expecting("a bad text, escaped", 4);
    }
    service.answer_others(
        {200, R"({"Error Message":"Invalid API KEY )" + json_key + "\"}", {}, {}});
    pull_expecting("an object", 4);
    service.answer_others({200, "[\"" + json_key + "\"]", {}, {}});
    pull_expecting("an array of texts", 4);
    LoopbackSocket nothing_listens(false);
    service.answer_others(
        {302,
         {},
         {},
         {{"Location",
           "http://127.0.0.1:" + std::to_string(nothing_listens.port) + "/?apikey=" + encoded}}});
    pull_expecting("a redirect to http", 4);
    service.answer_others(
        {200, kKey + std::string(HttpClientOptions{}.max_body_bytes + 1, ' '), {}, {}});
    pull_expecting("too large", 4);

    open("https://127.0.0.1:" + std::to_string(nothing_listens.port), service.ca_file());
    pull_expecting("refused connection", 4);
    service.answer_others({200, good_records(), {}, {}});
    open(service.base_url(), {});
    pull_expecting("untrusted certificate", 4);

    // The app's time limits are 10 and 30 seconds; the client's own is set lower.
    {
        service.answer("/slow", {200, good_records(), 1500ms, {}});
        HttpClientOptions options;
        options.extra_ca_bundle = service.ca_file();
        options.total_timeout = 200ms;
        HttpClient client(options);
        std::string what;
        try {
            client.get(service.base_url() + "/slow?apikey=" + encoded);
        } catch (const HttpFailure& failure) {
            what = failure.what();
        }
        EXPECT_NE(what.find("time"), std::string::npos) << what;
        EXPECT_EQ(leaks_in(describe_failure(what, kKey)), std::vector<std::string>{}) << what;
    }

    // A save that fails: HOME lies under a file.
    auto& a = open(service.base_url(), service.ca_file());
    ::setenv("HOME", (home.key_file() / "home").c_str(), 1);
    a.api_key_entry->setText(QString::fromStdString(" " + kKey + " "));
    click(a, "Save API Key");
    ::setenv("HOME", home.path().c_str(), 1);

    // An action that fails with the key, in every form, in its account.
    std::string account = "failed:";
    for (const auto& f : key_forms()) {
        account += " [" + f.text + "]";
    }
    boxes.on_show = [&account](const ShownBox&) { throw std::runtime_error(account); };
    a.ticker_listbox->clearSelection();
    click(a, "Remove from List");
    boxes.on_show = nullptr;
    app.reset();

    const std::string written = errors.finish();
    EXPECT_NE(written.find("sorvelle: Save API Key: "), std::string::npos) << written;
    EXPECT_NE(written.find("sorvelle: Remove from List: failed:"), std::string::npos) << written;
    EXPECT_EQ(leaks_in(written), std::vector<std::string>{}) << written;
    EXPECT_EQ(boxes.shown.size(), 66u);
    for (const auto& box : boxes.shown) {
        const std::string text = box.text.toStdString();
        EXPECT_EQ(leaks_in(text), std::vector<std::string>{}) << text;
    }
    // The one place the key is kept.
    EXPECT_EQ(read_file(home.key_file()), "{\"api_key\": \"" + form("JSON (ASCII)") + "\"}");
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file() && entry.path() != home.key_file()) {
            EXPECT_EQ(leaks_in(read_file(entry.path())), std::vector<std::string>{})
                << entry.path();
        }
    }
}

}  // namespace
}  // namespace sorvelle::testing
