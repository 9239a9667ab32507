#include "app/financial_analysis_app.h"

namespace sorvelle {

void FinancialAnalysisApp::load_sp500_tickers() {}

}  // namespace sorvelle
