// A mailing's criteria turned into conditions with bound values, the selection statement, the
// costs and a new mailing's defaults, without a database.
#include <gtest/gtest.h>

#include <QDate>

#include "marketing/Mailings_Seleccion.h"
#include "platform/Errores.h"

using namespace Mailings;

namespace {
// Writes each parameter as name=type:value, for example X0=QDate:2024-03-15. With the type in the
// text, a date or number bound as a string fails the comparison even when it looks the same.
QString Parametros(const std::vector<TParametro>& p) {
  QStringList t;
  for (const TParametro& x : p)
    t << x.nombre + QLatin1Char('=') + QString::fromLatin1(x.valor.typeName()) + QLatin1Char(':') + x.valor.toString();
  return t.join(QLatin1Char(' '));
}
}  // namespace

TEST(MailingsSeleccion, EachCriterionBecomesAConditionWithItsValuesBound) {
  struct Caso {
    const char* porque;
    // Holds the condition's text, the kind of value, the text shown and an optional key. The cases
    // show which of the last two is bound: kinds 15 and 16 bind the key, or 0 without one, while
    // kind 20 binds the text even when a key is present.
    TCriterio criterio;
    // Starting above 0 shows that numbering goes on from earlier criteria: with 2, the first
    // placeholder becomes :X2.
    int contadorAntes;
    const char* condicion;
    const char* parametros;
  } casos[] = {
      {"no placeholder", {"CLI_FECHA_NAC IS NOT NULL", 1, "", {}}, 4, "(CLI_FECHA_NAC IS NOT NULL)", ""},
      {":P twice, one value", {"OPT_PROXIMA_VISITA >= :P AND OPT_PROXIMA_VISITA < :P + 30", 4, "15/03/2024", {}}, 0,
       "(OPT_PROXIMA_VISITA >= :X0 AND OPT_PROXIMA_VISITA < :X1 + 30)", "X0=QDate:2024-03-15 X1=QDate:2024-03-15"},
      {"next criterion goes on counting", {"CLI_CP = :P", 2, "48990", {}}, 2, "(CLI_CP = :X2)", "X2=QString:48990"},
      {"date parts", {"V = :P AND D = :F_Dia AND M = :F_Mes AND A = :F_Ano", 4, "15/03/2024", {}}, 0,
       "(V = :X0 AND D = :X1 AND M = :X2 AND A = :X3)", "X0=QDate:2024-03-15 X1=qlonglong:15 X2=qlonglong:3 X3=qlonglong:2024"},
      {"number with a comma", {"CLI_EDAD > :P", 3, "12,5", {}}, 0, "(CLI_EDAD > :X0)", "X0=double:12.5"},
      {"yes", {"COALESCE(CLI_MAILINGS, 0) = :P", 6, "Si", 1}, 0, "(COALESCE(CLI_MAILINGS, 0) = :X0)", "X0=qlonglong:1"},
      {"no", {"COALESCE(CLI_MAILINGS, 0) = :P", 6, "No", 0}, 0, "(COALESCE(CLI_MAILINGS, 0) = :X0)", "X0=qlonglong:0"},
      {"picker binds its key", {"VPR_MAR_ID = :P", 15, "Ray-Ban", qint64(3301)}, 0, "(VPR_MAR_ID = :X0)",
       "X0=qlonglong:3301"},
      {"picker without key binds 0", {"VPR_PRD_ID = :P", 16, "", {}}, 0, "(VPR_PRD_ID = :X0)", "X0=qlonglong:0"},
      {"lookup binds its text", {"G.PRG_GRUPO = :P", 20, "Monturas", qint64(7)}, 0, "(G.PRG_GRUPO = :X0)",
       "X0=QString:Monturas"},
      {"text with quotes stays a value", {"CLI_CP = :P", 2, "x' OR 1=1 --", {}}, 0, "(CLI_CP = :X0)",
       "X0=QString:x' OR 1=1 --"},
  };
  // Each placeholder gets a parameter of its own, even when :P is repeated: two uses of 15/03/2024
  // give X0 and X1 with the same date. Quotes in a value never reach the condition's text, because
  // only the parameter name is put there.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    std::vector<TParametro> p;
    int contador = c.contadorAntes;
    EXPECT_EQ(TraducirCriterio(c.criterio, p, contador).toStdString(), c.condicion);
    EXPECT_EQ(Parametros(p).toStdString(), c.parametros);
    // The counter moves on by exactly the number of values bound, and stays put when there is no
    // placeholder; otherwise the names of two criteria could clash.
    EXPECT_EQ(contador, c.contadorAntes + int(p.size()));
  }
}

// A value that does not convert raises ERechazo, so it cannot turn into a zero or an empty date
// that would silently select other customers.
TEST(MailingsSeleccion, ANumberOrDateThatDoesNotConvertIsRefused) {
  // The decimal sign is the comma, so 12.5 is refused, and so is a second comma. 31/02/2024 has
  // the right form but is no real day. The last case has a text kind, yet :F_Mes needs a date and
  // is refused as well.
  const TCriterio malos[] = {
      {"CLI_EDAD > :P", 3, "12,5,1", {}}, {"CLI_EDAD > :P", 3, "doce", {}}, {"CLI_EDAD > :P", 3, "12.5", {}},
      {"F >= :P", 4, "31/02/2024", {}},   {"F >= :P", 4, "2024-03-15", {}}, {"M = :F_Mes", 2, "15/xx/2024", {}},
  };
  for (const TCriterio& c : malos) {
    SCOPED_TRACE(c.parametro.toStdString());
    std::vector<TParametro> p;
    int contador = 0;
    EXPECT_THROW(TraducirCriterio(c, p, contador), ERechazo);
  }
  // The accepted forms: a whole number without a comma, and a date with the day first, so
  // 01/04/2025 is the first of April.
  EXPECT_EQ(NumeroCriterio(QStringLiteral("7")), 7.0);
  EXPECT_EQ(FechaCriterio(QStringLiteral("01/04/2025")), QDate(2025, 4, 1));
}

TEST(MailingsSeleccion, TheStatementForTwoCriteria) {
  std::vector<TParametro> p;
  int contador = 0;
  // Both calls share p and contador. Elements of a braced list are evaluated from left to right,
  // so the age is sure to get X0 and the brand X1.
  const QStringList condiciones{TraducirCriterio({"CLI_EDAD > :P", 3, "40", {}}, p, contador),
                                TraducirCriterio({"VT_PRODUCTOS.VPR_MAR_ID = :P", 15, "Marca", qint64(9)}, p, contador)};
  // Each element is one line of SQL; neighbouring literals without a comma between them are a
  // single line. The four examination joins match at most one row per customer, but the sales and
  // product joins can match several, so "distinct" is what keeps a customer from being inserted
  // twice.
  const QStringList esperado{
      "insert into CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID)",
      "select distinct 4501, CL_CLIENTES.ID",
      "from CL_CLIENTES",
      "     left outer join CL_OPTOMETRIAS on CL_OPTOMETRIAS.ID = (select ULT_OPT.ID from "
      "CLI_UltimaOptometria(CL_CLIENTES.ID) ULT_OPT)",
      "     left outer join CL_QUERATOMETRIAS on CL_QUERATOMETRIAS.ID = (select first 1 ULT_QUE.ID from CL_QUERATOMETRIAS "
      "ULT_QUE where ULT_QUE.QUE_CLI_ID = CL_CLIENTES.ID order by ULT_QUE.QUE_FECHA desc nulls last, ULT_QUE.ID desc)",
      "     left outer join CC_CON_CONTACTOLOGIA on CON_ID = (select first 1 CON_ID from CC_CON_CONTACTOLOGIA where "
      "CON_CLI_ID = CL_CLIENTES.ID order by CON_FECHA descending)",
      "     left outer join CL_AUDIOMETRIAS on CL_AUDIOMETRIAS.ID = (select first 1 CL_AUDIOMETRIAS.ID from CL_AUDIOMETRIAS "
      "where AUD_CLI_ID = CL_CLIENTES.ID order by AUD_FECHA descending)",
      "     left outer join VT_VENTAS on VTA_CLI_ID = CL_CLIENTES.ID and VTA_VENTA = 1 and VTA_ANULADA = 0",
      "     left outer join VT_PRODUCTOS on VPR_VTA_ID = VT_VENTAS.ID",
      "where CLI_OCULTO = 0",
      "and",
      "(CLI_EDAD > :X0)",
      "and",
      "(VT_PRODUCTOS.VPR_MAR_ID = :X1)",
  };
  // The mailing's key is written into the statement as a number, while the values of the criteria
  // stay as named parameters.
  EXPECT_EQ(SentenciaMailing(4501, condiciones), esperado);
  EXPECT_EQ(Parametros(p), QStringLiteral("X0=double:40 X1=qlonglong:9"));
  // The first 10 lines end at "where CLI_OCULTO = 0", so without criteria no loose "and" is left
  // behind.
  EXPECT_EQ(SentenciaMailing(4501, {}), esperado.mid(0, 10)) << "no criteria: every customer not hidden";
}

// The effective cost is the total divided by the replies: 1.50 * 10 / 4 = 3.75. With no replies it
// is the whole total, 15.00, which avoids a division by zero. The case 10.00 / 3 asks for four
// decimals, so the quotient must not be rounded to cents.
TEST(MailingsSeleccion, CostsOverCustomersAndReplies) {
  const Money unitario = Money::FromString(QStringLiteral("1.50"));
  EXPECT_EQ(CosteTotal(unitario, 10).ToString(2), QStringLiteral("15.00"));
  EXPECT_EQ(CosteEfectivo(unitario, 10, 4).ToString(2), QStringLiteral("3.75"));
  EXPECT_EQ(CosteEfectivo(unitario, 10, 0).ToString(2), QStringLiteral("15.00"));
  EXPECT_EQ(CosteEfectivo(Money::FromString(QStringLiteral("1.00")), 10, 3).ToString(4), QStringLiteral("3.3333"));
  EXPECT_EQ(CosteTotal(unitario, 0).ToString(2), QStringLiteral("0.00"));
}

// The year carries a thousands point, as in 2.025, and the month is given by its name. The general
// kind starts with the plain word "Mailing".
TEST(MailingsSeleccion, ANewMailingsDescriptionAndTemplateValues) {
  EXPECT_EQ(DescripcionMailing(kControlOptometrico, 4, 2025), QStringLiteral("Control Optométrico Abril del 2.025"));
  EXPECT_EQ(DescripcionMailing(kControlLC, 2, 2024), QStringLiteral("Control L.C. Febrero del 2.024"));
  EXPECT_EQ(DescripcionMailing(kGeneral, 12, 2025), QStringLiteral("Mailing Diciembre del 2.025"));
  // The last day follows the calendar, with 29 for February 2024, and December ends within its own
  // year. Marks are matched with their exact case, so /ini_mes comes back unchanged, as does an
  // ordinary value such as 48990.
  struct Caso {
    const char* valor;
    int mes, ano;
    const char* resultado;
  } casos[] = {{"/INI_MES", 4, 2025, "01/04/2025"},
               {"/FI_MES", 4, 2025, "30/04/2025"},
               {"/FI_MES", 2, 2024, "29/02/2024"},
               {"/FI_MES", 12, 2025, "31/12/2025"},
               {"/OPTICA", 4, 2025, "Óptica Centro"},
               {"/ini_mes", 4, 2025, "/ini_mes"},
               {"48990", 4, 2025, "48990"}};
  for (const Caso& c : casos)
    EXPECT_EQ(ValorPlantilla(QString::fromUtf8(c.valor), c.mes, c.ano, QStringLiteral("Óptica Centro")).toStdString(),
              c.resultado);
}
