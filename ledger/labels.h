#pragma once
// What the label modules and the list of clients share when they select
// suppliers or clients: the territory pattern.

#include <QString>
#include <QStringList>
#include <QVariantList>

// Whether `territory` fits `pattern`. Positions 1 to 3 of the pattern are
// tested, case-sensitively; a blank or "?" there matches any character, and
// characters after the third are ignored. A position past the end of a text
// counts as the end of that text, so a pattern shorter than three
// characters requires the territory to end where the pattern does: "A"
// keeps only "A", "A?" keeps "A" and any two characters starting with "A",
// "A??" any territory starting with "A". An empty pattern keeps every
// territory.
bool TerritoryPattern(const QString& pattern, const QString& territory);

// The same rule as conditions on the text field `field` of a statement,
// each with its values bound as "?" (appended to `conditions` and
// `params`), so that a selection can leave the rows the pattern refuses
// to the database: a character of the pattern is a compared character of
// the field (substr), and the pattern's end a bound on its length. An empty
// pattern adds none.
void AppendTerritoryConditions(const QString& pattern, const QString& field, QStringList& conditions,
                               QVariantList& params);
