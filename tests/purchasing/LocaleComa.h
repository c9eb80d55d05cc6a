#pragma once
// A workstation whose decimal separator is ",": Qt's default locale, the C++ global locale and,
// where the system has it, the C locale. The order files must not notice.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <locale>
#include <sstream>
#include <string>

class ComaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
};

class LocaleComa : public ::testing::Test {
 protected:
  void SetUp() override {
    qtAnterior_ = QLocale();
    cAnterior_ = std::setlocale(LC_NUMERIC, nullptr);
    cppAnterior_ = std::locale::global(std::locale(std::locale::classic(), new ComaDecimal));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");  // only where installed
    ASSERT_EQ(QLocale().toString(0.5), QStringLiteral("0,5"));
    std::ostringstream s;
    s.imbue(std::locale());
    s << 0.5;
    ASSERT_EQ(s.str(), "0,5");
  }
  void TearDown() override {
    QLocale::setDefault(qtAnterior_);
    std::locale::global(cppAnterior_);
    std::setlocale(LC_NUMERIC, cAnterior_.c_str());
  }

 private:
  QLocale qtAnterior_;
  std::string cAnterior_;
  std::locale cppAnterior_;
};
