#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QListWidget>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reliability_support.h"
#include "statements/http_client.h"
#include "statements/loopback.h"
#include "statements/statement_kinds.h"
#include "util/secret_text.h"
#include "util/text.h"

namespace sorvelle::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every character class that some layer escapes: URL delimiters, percent,
// quote, backslash, non-ASCII in two and four bytes, and '+' and '='.
const std::string kKey = "k&y /?#%\"\\\xC3\xA9\xF0\x9F\x98\x80+=";

// The key in a given form; see key_forms().
const std::string& form(const char* name) {
    static const std::vector<KeyForm> forms = key_forms(kKey);
    for (const auto& f : forms) {
        if (std::string_view(f.name) == name) {
            return f.text;
        }
    }
    throw std::logic_error("no such form");
}

class KeyNeverLeaks : public ServiceFixture {
protected:
    FinancialAnalysisApp& open(const std::string& url, fs::path ca) {
        app.reset();
        auto& a = make_app(url, std::move(ca));
        EXPECT_EQ(a.api_key, kKey);
        add_and_select(a, "AAPL");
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

    TempHome home;
};

// One walk through every failure path, with a key full of characters that
// need escaping, then a look at every box, every line on standard error and
// every file under HOME but the key file.
TEST_F(KeyNeverLeaks, WhateverFails) {
    StderrCapture errors;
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
        options.module = SORVELLE_HTTPS_MODULE;
        options.ca_bundle = service.ca_file();
        options.total_timeout = 200ms;
        HttpClient client(options);
        std::string what;
        int code = CURLE_OK;
        try {
            client.get(service.base_url() + "/slow?apikey=" + encoded);
        } catch (const HttpFailure& failure) {
            what = failure.what();
            code = failure.curl_code();
        }
        EXPECT_EQ(code, CURLE_OPERATION_TIMEDOUT) << what;
        expect_no_key(redacted_line(what, kKey), kKey, "the account of a time-out");
    }

    // A save that fails: HOME lies under a file.
    auto& a = open(service.base_url(), service.ca_file());
    ::setenv("HOME", (home.key_file() / "home").c_str(), 1);
    a.api_key_entry->setText(QString::fromStdString(" " + kKey + " "));
    click(a, "Save API Key");
    ::setenv("HOME", home.path().c_str(), 1);

    // An action that fails with the key, in every form, in its account.
    std::string account = "failed:";
    for (const auto& f : key_forms(kKey)) {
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
    expect_no_key(written, kKey, "standard error");
    EXPECT_EQ(boxes.shown.size(), 67u);
    for (const auto& box : boxes.shown) {
        expect_no_key(box.text, kKey, "a box");
    }
    // The one place the key is kept.
    EXPECT_EQ(read_bytes(home.key_file()), R"({"api_key": "k&y /?#%\"\\\u00e9\ud83d\ude00+="})");
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file() && entry.path() != home.key_file()) {
            expect_no_key(read_bytes(entry.path()), kKey, entry.path().string());
        }
    }
}

// A 4 MiB answer that is not JSON and quotes the key 200,000 times: the JSON
// reader's account of it reaches the error box without a single copy.
TEST_F(KeyNeverLeaks, InAHugeAnswerThatQuotesItOverAndOver) {
    std::string body;
    for (int i = 0; i < 200'000; ++i) {
        body += kKey;
        body += '\n';
    }
    ASSERT_LE(body.size(), 4 * mib);
    body.resize(4 * mib, ' ');
    service.answer(
        std::string("/api/v3/") + statement_kinds[income_statement].path_segment + "/AAPL",
        {200, body, {}, {}});
    service.answer_others({200, good_records(), {}, {}});

    StderrCapture errors;
    auto& a = make_app(service.base_url(), service.ca_file());
    a.api_key = kKey;
    add_and_select(a, "AAPL");
    click(a, "Pull Financial Data");
    app.reset();
    const std::string written = errors.finish();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, BoxKind::error);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("An error occurred: ")))
        << boxes.shown[0].text.left(200).toStdString();
    expect_no_key(boxes.shown[0].text, kKey, "the box");
    expect_no_key(boxes.shown[0].informative, kKey, "the box's second paragraph");
    expect_no_key(written, kKey, "standard error");
}

}  // namespace
}  // namespace sorvelle::testing
