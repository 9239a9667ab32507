#pragma once

#include <QString>
#include <QStringList>

namespace sorvelle {

// The most symbols the list takes by hand.
inline constexpr qsizetype max_typed_tickers = 20;

// A typed ticker as the list keeps it: white space cut from both ends and
// every letter in upper case.
QString normalize_ticker(const QString& typed);

// A candidate is taken when it is not empty, not listed yet (exact comparison)
// and the list holds fewer than max_typed_tickers symbols. One holding " - " is refused
// too: as an entry its symbol would be only the text before it, out of step
// with `tickers`.
bool can_add_ticker(const QStringList& tickers, const QString& candidate);

// The symbol of a list entry: its text before the first " - ", or all of it.
QString symbol_of_entry(const QString& entry);

}  // namespace sorvelle
