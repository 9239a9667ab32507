/*
 * Text rules of the ticker list: cleaning typed input, deciding whether a symbol may join, and
 * cutting an entry back to its symbol.
 */
#include "app/ticker_list.h"

namespace sorvelle {

QString normalize_ticker(const QString& typed) {
    return typed.trimmed().toUpper();
}

// Expects a normalized candidate: "aapl" would pass beside a listed "AAPL".
bool can_add_ticker(const QStringList& tickers, const QString& candidate) {
    return !candidate.isEmpty() && !tickers.contains(candidate, Qt::CaseSensitive) &&
           tickers.size() < max_typed_tickers && symbol_of_entry(candidate) == candidate;
}

QString symbol_of_entry(const QString& entry) {
    const auto separator = entry.indexOf(QStringLiteral(" - "));
    return separator < 0 ? entry : entry.left(separator);
}

}  // namespace sorvelle
