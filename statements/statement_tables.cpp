/*
 * Defines the display functions with empty bodies, so calling them changes nothing, and both
 * format functions to return an empty string whatever value they are given.
 */
#include "app/financial_analysis_app.h"

namespace sorvelle {

void FinancialAnalysisApp::display_financial_data(const nlohmann::ordered_json&) {}
void FinancialAnalysisApp::display_balance_sheet_data(const nlohmann::ordered_json&) {}
void FinancialAnalysisApp::display_key_metrics_data(const nlohmann::ordered_json&) {}
void FinancialAnalysisApp::display_ratios_data(const nlohmann::ordered_json&) {}
std::string FinancialAnalysisApp::format_number(const nlohmann::ordered_json&) { return {}; }
std::string FinancialAnalysisApp::format_decimal(const nlohmann::ordered_json&) { return {}; }

}  // namespace sorvelle
