#pragma once
// Amounts read from variants as the product windows need them.
#include <QVariant>

#include "dataset/Money.h"

// V rounded to cents (halves to even) as a money amount; 0 when V is null or no number. A text
// is read exactly, whatever its number of decimals ("6.005" gives 6.00), so an amount computed
// exactly and handed over as text is rounded once.
Money VariantAMoneda(const QVariant& v);
