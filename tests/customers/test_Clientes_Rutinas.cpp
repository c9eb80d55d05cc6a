// The status panel of the customer card and the other rules it applies without a window.
#include <gtest/gtest.h>

#include "customers/Clientes_Rutinas.h"

namespace {

QDateTime Dia(const QDate& d) { return QDateTime(d, QTime(17, 30)); }

TEST(ClientesEstado, FirstRuleThatAppliesGivesTheText) {
  const QDate hoy(2026, 3, 15);
  struct Caso {
    int ptes;
    const char* importe;
    QDateTime opt, que, con;
    const char* texto;
  };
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
  const std::pair<const char*, const char*> casos[] = {
      {"0", "0,00 €"}, {"7.5", "7,50 €"}, {"999.99", "999,99 €"}, {"1000", "1.000,00 €"},
      {"1234567.891", "1.234.567,89 €"}, {"-1500.2", "-1.500,20 €"}};
  for (const auto& [valor, texto] : casos)
    EXPECT_EQ(FormatoEuros(Money::FromString(valor)), QString::fromUtf8(texto)) << valor;
}

TEST(ClientesPestanya, SettingNamesTheOpeningPage) {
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
  EXPECT_EQ(EdadCliente(QDateTime(hoy.addYears(-10).addDays(-1), QTime()), hoy).toInt(), 10);
  EXPECT_EQ(EdadCliente(QDateTime(hoy.addYears(-10).addDays(1), QTime()), hoy).toInt(), 9);
  EXPECT_TRUE(EdadCliente(QVariant(), hoy).isNull());
}

}  // namespace
