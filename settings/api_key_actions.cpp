#include "app/financial_analysis_app.h"

namespace sorvelle {

std::string FinancialAnalysisApp::get_api_key() { return {}; }
void FinancialAnalysisApp::save_api_key() {}

}  // namespace sorvelle
