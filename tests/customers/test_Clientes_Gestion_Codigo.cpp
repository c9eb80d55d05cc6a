// The customer code box: a scanned label loses its check digit, a typed number keeps every digit.
#include <gtest/gtest.h>

#include "customers/Clientes_Gestion.h"

namespace {

// Runs the customer code reader over a table of texts and compares the key it returns, or the
// absence of one, with the expected value. Checks do not stop at the first failure, so one run
// reports every wrong row.
TEST(CodigoCliente, ScannedLabelsDropTheirCheckDigitTypedNumbersKeepAllDigits) {
  struct Caso { const char* texto; std::optional<qint64> clave; const char* porque; };
  // Both barcode rows carry check digit 7: with weights 3 and 1 from the right, 12345 gives
  // 15+4+9+2+3 = 33, and 7 completes 40.
  const Caso casos[] = {
      {"12345", 12345, "typed by hand"},
      {" 12345 ", 12345, "blanks around are ignored"},
      {"0000000123457", 12345, "EAN-13 of 12345, check digit 7"},
      {"0000000123458", 123458, "13 digits whose last digit does not check: typed, kept whole"},
      {"000000123457", 12345, "UPC-A of 12345, check digit 7"},
      {"000000123450", 123450, "12 digits whose last digit does not check: kept whole"},
      {"4006381333931", 400638133393, "a real EAN-13, above 32 bits once the check digit is gone"},
      {"98765432101", 98765432101, "11 digits, above 32 bits"},
      {"9223372036854775807", 9223372036854775807LL, "the largest key"},
      {"9223372036854775808", std::nullopt, "beyond 64 bits is no code"},
      {"12a45", std::nullopt, "letters"},
      {"-5", std::nullopt, "a sign"},
      {"", std::nullopt, "empty"},
      {"1 2", std::nullopt, "a blank inside"},
  };
  for (const Caso& c : casos) EXPECT_EQ(CodigoCliente(QString::fromLatin1(c.texto)), c.clave) << c.texto << ": " << c.porque;
}

}  // namespace
