/*
 * Checks the hooks that join the report engine to the application: its dialogs and errors reach
 * the installed responder, and a view's euro signs become the system's currency symbol.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLocale>

#include "frame/forms/Informe_Ganchos.h"
#include "report/Ganchos.h"
#include "tests/support/Respondedor.h"

TEST(InformeGanchos, ReportMessagesAndDialogsGoThroughTheFrame) {
  InstalarGanchosInforme();
  TRespondedorPrueba r;
  r.AlDialogo([](QDialog*) { return int(QDialog::Accepted); });
  QDialog d;
  EXPECT_EQ(EjecutarModalInforme(&d), QDialog::Accepted);
  MostrarErrorInforme("Error exportando informe");
  EXPECT_EQ(r.Textos(), QStringList{"Error exportando informe"});
}

TEST(InformeGanchos, ViewKeepsBlankLinesAndReplacesTheEuroSign) {
  TfrxVista v;
  v.formato = QStringLiteral("#,##0.00 €");
  v.lineas = {QStringLiteral("Total"), QStringLiteral("  "), QStringLiteral("[IMPORTE] €")};
  TraducirVistaInforme(v);
  // A locale without a currency symbol gives an empty string, and then the euro sign is expected
  // to stay.
  QString simbolo = QLocale::system().currencySymbol();
  if (simbolo.isEmpty()) simbolo = QStringLiteral("€");
  EXPECT_EQ(v.formato, "#,##0.00 " + simbolo);
  EXPECT_EQ(v.lineas[2], "[IMPORTE] " + simbolo);
  EXPECT_EQ(v.lineas[0], "Total");
  // A line of blanks must survive, or the lines below it would move up.
  EXPECT_EQ(v.lineas[1], "  ");
}
