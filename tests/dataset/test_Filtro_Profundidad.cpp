// Filters nested too deep are refused with a message instead of exhausting the stack.
#include <gtest/gtest.h>

#include "dataset/Filter.h"
#include "platform/Errores.h"

namespace {
// Builds filter texts that nest or chain 10000 deep and checks that constructing a
// TFilterExpression from them throws, while 50 parentheses or 150 chained terms still parse and
// evaluate. Campo resolves the one field A, in either case, to index 0 as an integer and gives an
// empty reference for other names.
TFilterExpression::FieldRef Campo(const QString& nombre) {
  if (nombre.compare("A", Qt::CaseInsensitive) == 0) return {0, TFieldType::ftInteger};
  return {};
}
}  // namespace

TEST(FiltroProfundidad, NestingPastTheLimitIsRefusedAndUsualFiltersWork) {
  struct Caso {
    QString texto;
    bool valido;
  };
  const int kHondo = 10000;
  const Caso casos[] = {
      {QString(kHondo, '(') + "A = 1" + QString(kHondo, ')'), false},
      {QStringLiteral("not ").repeated(kHondo) + "A = 1", false},
      {"A = 1" + QStringLiteral(" or A = 2").repeated(kHondo), false},
      {"A = 1" + QStringLiteral(" and A = 1").repeated(kHondo), false},
      {QString(50, '(') + "A = 1" + QString(50, ')'), true},
      {"A = 0" + QStringLiteral(" or A = 1").repeated(150), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.left(30).toStdString());
    if (c.valido) {
      TFilterExpression f(c.texto, Campo);
      // Both accepted texts hold a term A = 1, so a row of 1 passes; a row of 7 matches no term in
      // either.
      EXPECT_TRUE(f.Evaluate({QVariant(1)}));
      EXPECT_FALSE(f.Evaluate({QVariant(7)}));
      continue;
    }
    try {
      TFilterExpression f(c.texto, Campo);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Mensaje().endsWith("anidado a más de 200 niveles")) << e.Mensaje().left(200).toStdString();
    }
  }
}
