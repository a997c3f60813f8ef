#pragma once
// What the label modules and the list of clients share when they select
// suppliers or clients: the territory pattern.

#include <QString>

// Whether `territory` fits `pattern`. Positions 1 to 3 of the pattern are
// tested, case-sensitively; a blank or "?" there matches any character, and
// characters after the third are ignored. A position past the end of a text
// counts as the end of that text, so a pattern shorter than three
// characters requires the territory to end where the pattern does: "A"
// keeps only "A", "A?" keeps "A" and any two characters starting with "A",
// "A??" any territory starting with "A". An empty pattern keeps every
// territory.
bool TerritoryPattern(const QString& pattern, const QString& territory);
