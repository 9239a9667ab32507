#include "app/financial_analysis_app.h"

namespace sorvelle {

void FinancialAnalysisApp::pull_financials() {}
void FinancialAnalysisApp::fetch_financial_data(const std::string&) {}
void FinancialAnalysisApp::fetch_balance_sheet_data(const std::string&) {}
void FinancialAnalysisApp::fetch_key_metrics_data(const std::string&) {}
void FinancialAnalysisApp::fetch_ratios_data(const std::string&) {}

}  // namespace sorvelle
