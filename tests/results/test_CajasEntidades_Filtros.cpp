// The accounts the entry/exit and transfer cards offer, by mode, the row's shop and its own
// account, applied to a small list of tills and bank accounts of two shops; the time shown.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/CajasEntidades_ES.h"

namespace {

// Shop 1: "Caja A" (till), "Caja Vieja" (cancelled till), "Banco" (bank); shop 2: "Caja Otra"
// (till), "Banco Sur" (bank); "Banco Cerrado" (cancelled bank of shop 1).
class Cuentas : public ::testing::Test {
 protected:
  // Fields are declared before CreateDataSet, and the rows are appended after it in id order,
  // which is the order the expected lists are written in. CUE_CAJA 1 marks a till and 0 a bank;
  // CUE_OCULTO 1 marks a cancelled account.
  void SetUp() override {
    ds.AddField("CUE_ID", TFieldType::ftLargeint);
    ds.AddField("CUE_EMP_ID", TFieldType::ftLargeint);
    ds.AddField("CUE_ALIAS", TFieldType::ftString, 50);
    ds.AddField("CUE_CAJA", TFieldType::ftSmallint);
    ds.AddField("CUE_OCULTO", TFieldType::ftSmallint);
    ds.CreateDataSet();
    Cuenta(1, 1, "Caja A", 1, 0);
    Cuenta(2, 1, "Caja Vieja", 1, 1);
    Cuenta(3, 2, "Caja Otra", 1, 0);
    Cuenta(4, 1, "Banco", 0, 0);
    Cuenta(5, 1, "Banco Cerrado", 0, 1);
    Cuenta(6, 2, "Banco Sur", 0, 0);
  }
  void Cuenta(qint64 id, qint64 optica, const char* alias, int caja, int oculto) {
    ds.Append();
    ds.FieldByName("CUE_ID")->SetValue(id);
    ds.FieldByName("CUE_EMP_ID")->SetValue(optica);
    ds.FieldByName("CUE_ALIAS")->SetValue(QString::fromUtf8(alias));
    ds.FieldByName("CUE_CAJA")->SetValue(caja);
    ds.FieldByName("CUE_OCULTO")->SetValue(oculto);
    ds.Post();
  }
  // The aliases the filter lets through, in the list's order.
  QString Ofrecidas(const QString& filtro) {
    // Filtering is switched off while the text changes and back on only for a non-empty filter, so
    // an empty filter leaves all six accounts listed and nothing of the previous case lingers.
    ds.SetFiltered(false);
    ds.SetFilter(filtro);
    ds.SetFiltered(!filtro.isEmpty());
    QStringList out;
    // RecordCount and ValueAt are read as the filtered view: row numbers count the rows let
    // through, so with one account offered the loop runs once.
    const int alias = ds.FieldByName("CUE_ALIAS")->Index();
    for (int r = 0; r < ds.RecordCount(); ++r) out << ds.ValueAt(r, alias).toString();
    return out.join(", ");
  }
  TClientDataSet ds;
};

TEST_F(Cuentas, EachModeOffersItsAccountsAndAlwaysTheRowsOwn) {
  using M = TModoCuentas;
  struct Caso {
    const char* que;
    QString filtro;
    const char* ofrecidas;
  };
  // A null QVariant stands for a row that has no shop or no account yet.
  const QVariant nada;
  // For example, regularisation in shop 1 with own account 2 keeps tills 1 (active) and 2 (own,
  // though cancelled) and banks 4 and 6; till 3 belongs to shop 2 and bank 5 is cancelled. Banks
  // are offered whatever their shop, tills by shop, and the row's own account passes either way.
  const Caso casos[] = {
      {"till entry of shop 1", FiltroCuentasES(M::Caja, 1, nada), "Caja A"},
      {"till mode keeps a cancelled own till", FiltroCuentasES(M::Caja, 1, 2), "Caja A, Caja Vieja"},
      {"till mode keeps another shop's own till", FiltroCuentasES(M::Caja, 1, 3), "Caja A, Caja Otra"},
      {"till mode of shop 2 never offers shop 1's tills", FiltroCuentasES(M::Caja, 2, nada), "Caja Otra"},
      {"a row without shop offers no till", FiltroCuentasES(M::Caja, nada, nada), ""},
      {"bank mode: active banks of every shop", FiltroCuentasES(M::Entidad, 1, nada), "Banco, Banco Sur"},
      {"bank mode keeps a cancelled own bank", FiltroCuentasES(M::Entidad, 1, 5), "Banco, Banco Cerrado, Banco Sur"},
      {"regularisation: shop's tills and banks", FiltroCuentasES(M::Regularizacion, 1, 1), "Caja A, Banco, Banco Sur"},
      {"regularisation keeps a cancelled own till", FiltroCuentasES(M::Regularizacion, 1, 2),
       "Caja A, Caja Vieja, Banco, Banco Sur"},
      {"mode none: every account", FiltroCuentasES(M::Ninguno, 1, 1),
       "Caja A, Caja Vieja, Caja Otra, Banco, Banco Cerrado, Banco Sur"},
      {"origin in till mode", FiltroCuentasOrigen(M::Caja, 1, nada), "Caja A"},
      {"origin in till mode keeps its own of shop 1", FiltroCuentasOrigen(M::Caja, 2, 1), "Caja A, Caja Otra"},
      {"origin in bank mode", FiltroCuentasOrigen(M::Entidad, 1, nada), "Banco, Banco Sur"},
      {"origin in no mode keeps its own till", FiltroCuentasOrigen(M::Ninguno, 1, 2), "Caja Vieja, Banco, Banco Sur"},
      {"destination: active banks and the shop's tills", FiltroCuentasDestino(1, nada), "Caja A, Banco, Banco Sur"},
      {"destination keeps a cancelled own bank", FiltroCuentasDestino(1, 5), "Caja A, Banco, Banco Cerrado, Banco Sur"},
      {"destination keeps another shop's own till", FiltroCuentasDestino(1, 3), "Caja A, Caja Otra, Banco, Banco Sur"},
  };
  for (const Caso& c : casos) {
    // The cases share one assertion, so the trace names the failing case and the message adds its
    // filter text.
    SCOPED_TRACE(c.que);
    EXPECT_EQ(Ofrecidas(c.filtro).toStdString(), c.ofrecidas) << c.filtro.toStdString();
  }
}

TEST(FormatHora, HoursAndMinutesOrNothing) {
  // Seconds are dropped, not rounded: 9:07:41 gives 09:07, with a leading zero on the hour. A
  // date-time and a bare time are both accepted, and a null gives an empty text.
  EXPECT_EQ(FormatHora(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41))), "09:07");
  EXPECT_EQ(FormatHora(QTime(23, 59)), "23:59");
  EXPECT_EQ(FormatHora(QVariant()), "");
}

}  // namespace
