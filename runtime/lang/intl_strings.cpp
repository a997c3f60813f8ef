/*
 * The owner becomes the holder's Qt parent.
 */
#include "runtime/lang/intl_strings.h"

TIntlStrings::TIntlStrings(QObject* owner) : QObject(owner) {}

TIntlStrings::~TIntlStrings() = default;
