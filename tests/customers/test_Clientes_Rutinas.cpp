// The status panel of the customer card and the other rules it applies without a window.
#include <gtest/gtest.h>

#include <map>

#include "customers/Clientes_Rutinas.h"

namespace {

// Checks the rules of the customer card as plain functions, with tables of cases and no database
// or window. They cover the status text, amounts in euros, the opening page, the age, the lens
// power text and the kind of an optometry row. Functions that depend on the current day receive it
// as an argument, so the results do not change with the clock. This helper gives the visits an
// afternoon hour, which must not affect the count of days.
QDateTime Dia(const QDate& d) { return QDateTime(d, QTime(17, 30)); }

TEST(ClientesEstado, FirstRuleThatAppliesGivesTheText) {
  const QDate hoy(2026, 3, 15);
  struct Caso {
    int ptes;
    const char* importe;
    QDateTime opt, que, con;
    const char* texto;
  };
  // The order of the rules is pending jobs, pending amount, time since the last visit. Months are
  // whole groups of 30 days with today as day 1: 65 days ago is day 66, and 66 / 30 gives 2. In
  // the row with three dates, the one 100 days ago would give 3 and the one 400 days ago 13.
  const Caso casos[] = {
      {0, "0", {}, {}, {}, "Sin Visitas"},
      {1, "25.5", Dia(hoy), {}, {}, "Tiene Encargos pendientes"},   // jobs beat the amount
      {0, "1234.5", Dia(hoy), {}, {}, "Importe Pendiente de Pago: 1.234,50 €"},
      {0, "-10", Dia(hoy), {}, {}, "Hace 0 meses desde la última visita"},  // credit is not pending
      {0, "0", Dia(hoy), {}, {}, "Hace 0 meses desde la última visita"},    // today: 1 day
      {0, "0", Dia(hoy.addDays(-29)), {}, {}, "Hace 1 meses desde la última visita"},  // 30 days
      {0, "0", Dia(hoy.addDays(-28)), {}, {}, "Hace 0 meses desde la última visita"},
      {0, "0", Dia(hoy.addDays(5)), {}, {}, "Hace 0 meses desde la última visita"},    // future: 0
      // the latest of the three dates counts, whichever kind it is
      {0, "0", Dia(hoy.addDays(-400)), Dia(hoy.addDays(-100)), Dia(hoy.addDays(-65)),
       "Hace 2 meses desde la última visita"},
      {0, "0", {}, Dia(hoy.addDays(-89)), {}, "Hace 3 meses desde la última visita"},
  };
  for (const Caso& c : casos) {
    TResumenCliente r;
    r.ptesEntrega = c.ptes;
    r.importePte = Money::FromString(c.importe);
    r.ultimaOptometria = c.opt;
    r.ultimaQueratometria = c.que;
    r.ultimaContactologia = c.con;
    EXPECT_EQ(TextoEstadoCliente(r, hoy), QString::fromUtf8(c.texto)) << c.texto;
  }
}

TEST(ClientesEstado, EurosUseSpanishSeparators) {
  // Two decimals, a comma before them and a dot every three digits; further decimals are rounded,
  // so 1234567.891 ends in ,89.
  const std::pair<const char*, const char*> casos[] = {
      {"0", "0,00 €"}, {"7.5", "7,50 €"}, {"999.99", "999,99 €"}, {"1000", "1.000,00 €"},
      {"1234567.891", "1.234.567,89 €"}, {"-1500.2", "-1.500,20 €"}};
  for (const auto& [valor, texto] : casos)
    EXPECT_EQ(FormatoEuros(Money::FromString(valor)), QString::fromUtf8(texto)) << valor;
}

TEST(ClientesPestanya, SettingNamesTheOpeningPage) {
  // The setting's value and the page's caption can differ. The match is exact, capitals included,
  // and a value that is not known, the empty one too, opens Ventas.
  const std::pair<const char*, const char*> casos[] = {
      {"Ventas", "Ventas"},
      {"Queratometrías", "Lentes de Contacto"},
      {"Seguimientos de Clientes", "Seguimiento de Clientes"},
      {"Comentarios", "Comentarios"},
      {"Lentes de Contacto", "Ventas"},  // a page caption is not a setting value
      {"", "Ventas"},
      {"queratometrías", "Ventas"},
  };
  for (const auto& [valor, pagina] : casos)
    EXPECT_EQ(PestanyaInicialClientes(QString::fromUtf8(valor)), QString::fromUtf8(pagina)) << valor;
}

TEST(ClientesEdad, WholeYearsOrEmpty) {
  const QDate hoy(2026, 3, 15);
  // Born on 14 March 2016, the customer turned ten yesterday; born on the 16th, as in the next
  // check, the birthday is tomorrow and the age is still 9. Without a date the result is null and
  // not 0.
  EXPECT_EQ(EdadCliente(QDateTime(hoy.addYears(-10).addDays(-1), QTime()), hoy).toInt(), 10);
  EXPECT_EQ(EdadCliente(QDateTime(hoy.addYears(-10).addDays(1), QTime()), hoy).toInt(), 9);
  EXPECT_TRUE(EdadCliente(QVariant(), hoy).isNull());
}

}  // namespace

namespace {

TEST(ClientesPotencia, ContactLensPowerInBothOrders) {
  struct Caso {
    QVariant esf, cil, eje;
    bool esfCilEje;
    const char* texto;
  };
  // The axis appears only beside a cylinder, so the 90 of the third case is dropped. A sphere of 0
  // is a value and shows as +0,00, while a null one leaves nothing; in the last case the space
  // after the cylinder remains.
  const Caso casos[] = {
      {-2.5, -0.75, 180, false, "180º -0,75 -2,50"},
      {-2.5, -0.75, 180, true, "-2,50 -0,75 180º"},
      {1.25, {}, 90, false, "+1,25"},  // no cylinder: the sphere alone
      {0, {}, {}, true, "+0,00"},
      {{}, {}, {}, false, ""},
      {{}, -1, 5, false, "5º -1,00 "},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TextoPotenciaLente(c.esf, c.cil, c.eje, c.esfCilEje), QString::fromUtf8(c.texto)) << c.texto;
  EXPECT_EQ(FormatoDioptria(1.25), "+ 1,25");
  EXPECT_EQ(FormatoDioptria(-0.5), "- 0,50");
  EXPECT_EQ(FormatoDioptria(QVariant()), "");
}

TEST(ClientesOptometria, KindOfRowAndTheValuesItShows) {
  struct Caso {
    std::map<QString, QVariant> fila;
    const char* tipo;
    std::map<QString, QVariant> mostrados;
  };
  // The first group with a value decides the kind: prescription, subjective, AUTO columns, LENSO
  // columns. The values of that group alone are shown, so in the second case the AUTO axis of 10
  // is ignored and OPT_OD_EJE becomes null. An empty row counts as P.
  const Caso casos[] = {
      {{{"OPT_OD_LEJOS", -1.0}, {"OPT_SUBJ_OD_ESFERA", -2.0}}, "P", {}},
      {{{"OPT_SUBJ_OD_ESFERA", -2.0}, {"OPT_SUBJ_OI_EJE", 90}, {"OPT_OD_EJE_AUTO", 10}}, "S",
       {{"OPT_OD_LEJOS", -2.0}, {"OPT_OI_EJE", 90}, {"OPT_OD_EJE", {}}, {"OPT_OI_LEJOS", {}}}},
      {{{"OPT_OI_LEJOS_AUTO", 0.75}, {"OPT_LENSO_OD_ESFERA", 3.0}}, "A", {{"OPT_OI_LEJOS", 0.75}, {"OPT_OD_LEJOS", {}}}},
      {{{"OPT_LENSO_OD_ESFERA", 3.0}, {"OPT_LENSO_OI_ADICION", 2.0}}, "L",
       {{"OPT_OD_LEJOS", 3.0}, {"OPT_OI_ADICION", 2.0}, {"OPT_OD_ADICION", {}}}},
      {{}, "P", {}},
  };
  for (const Caso& c : casos) {
    std::map<QString, QVariant> puestos;
    // The first function reads the row and gives null for a column it lacks; the second records
    // what would be written to the row.
    const QString tipo = CalcularTipoOptometria(
        [&](const QString& col) { auto it = c.fila.find(col); return it == c.fila.end() ? QVariant() : it->second; },
        [&](const QString& col, const QVariant& v) { puestos[col] = v; });
    EXPECT_EQ(tipo, c.tipo);
    for (const auto& [col, v] : c.mostrados) {
      // The column must have been written, even with null, to clear it. This is checked before the
      // subscript, which would itself add a missing column with a null value.
      ASSERT_TRUE(puestos.count(col)) << c.tipo << " " << col.toStdString();
      EXPECT_EQ(puestos[col], v) << c.tipo << " " << col.toStdString();
    }
    if (c.mostrados.empty()) { EXPECT_TRUE(puestos.empty()) << c.tipo; }
  }
}

}  // namespace
