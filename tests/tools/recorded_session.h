#pragma once

#include <memory>

#include "app/financial_analysis_app.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/recorded_answers.h"
#include "support/recording_boxes.h"

namespace sorvelle::testing {

// The window with a key in force, not shown yet, against the fake service
// answering with the recorded statements of AAPL; boxes are recorded.
struct RecordedSession {
    explicit RecordedSession(const char* key) {
        serve_recorded_statements(service);
        app =
            make_recording_app(boxes, service.base_url(), service.ca_file(), SORVELLE_RESOURCE_DIR);
        app->api_key = key;
    }

    FakeService service;
    RecordingBoxes boxes;
    std::unique_ptr<FinancialAnalysisApp> app;  // closes its connection before the service stops
};

}  // namespace sorvelle::testing
