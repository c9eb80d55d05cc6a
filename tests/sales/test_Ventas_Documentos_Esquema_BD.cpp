// Whole documents in the database: the copy of a sale or quotation with its nested rows, a
// quotation turned into a new sale, and the deletion of a quotation with its refusals.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <ostream>
#include <vector>

#include "tests/support/BaseDatosPrueba.h"

// Calls the stored procedures VTA_Duplicar, VTA_PasarAVenta and VTA_Borrar on documents built in a
// test database. Documento stores a document with its nested rows under keys derived from its own,
// and Contenido reads those rows back as text without keys, so that a copy can be compared with a
// fixed expectation. Rechazo returns the error text of a call that must be refused. The tests then
// read the header fields and count rows, to show what was copied, reset, locked or deleted and
// that a refusal changed nothing.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class VentasDocumentos : public ::testing::Test {
 protected:
  // The payment case of the deletion test books on account 1, so it has to exist.
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
  }

  // Document `v` (quotation or sale) with a pair of glasses (two lines, one with a
  // supplement), a contact-lens order with its line and a free line.
  void Documento(qint64 v, bool presupuesto) {
    const std::vector<QString> sql{
        QString("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_FECHA, VTA_EPL_ID, "
                "VTA_FAC_NOMBRE, VTA_DTO, VTA_IMPORTE_TOTAL, VTA_ENCARGO_FECHA_ENTREGA) "
                "VALUES (%1, 1, 1, %2, %3, DATE '2025-03-04', 1, 'Ana Ruiz', 5, 320, DATE '2025-03-10')")
            .arg(v).arg(presupuesto ? 0 : 1).arg(presupuesto ? 1 : 0),
        QString("INSERT INTO VT_GAFAS (GAF_ID, GAF_VTA_ID, GAF_GTP_ID, GAF_DIP, GAF_PVP) VALUES (%1, %2, 1, 63.5, 250)")
            .arg(v * 10 + 1).arg(v),
        QString("INSERT INTO VT_LENTILLAS (LEN_ID, LEN_VTA_ID, LEN_PVP) VALUES (%1, %2, 50)").arg(v * 10 + 2).arg(v),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_NOMBRE, VPR_PVP, VPR_DEVUELTO) "
                "VALUES (%1, 1, %2, %3, 'Montura', 100, 1)").arg(v * 10 + 3).arg(v).arg(v * 10 + 1),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_NOMBRE, VPR_PVP, "
                "VPR_CRIS_ESFERA) VALUES (%1, 1, %2, %3, 'Cristal', 150, -1.25)").arg(v * 10 + 4).arg(v).arg(v * 10 + 1),
        QString("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID, VSP_SUPLEMENTO, VSP_PVP) VALUES (%1, %2, 'Antirreflejante', 20)")
            .arg(v * 10 + 5).arg(v * 10 + 4),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_LEN_ID, VPR_NOMBRE, VPR_PVP) "
                "VALUES (%1, 1, %2, %3, 'Lentilla', 50)").arg(v * 10 + 6).arg(v).arg(v * 10 + 2),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_PVP) "
                "VALUES (%1, 1, %2, 'Estuche', 0)").arg(v * 10 + 7).arg(v),
    };
    for (const QString& s : sql) {
      QSqlQuery q(bd.Conexion());
      // A failed assertion leaves only this helper, not the calling test, so the statement is
      // printed along with the error.
      ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
    }
  }
  // Returns an empty string if the statement is accepted, including a query that ends without rows
  // and without an error; otherwise the error text, whether it was raised on execution or on the
  // first fetch.
  QString Rechazo(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(bd.Conexion());
    q.prepare(sql);
    for (const QVariant& v : valores) q.addBindValue(v);
    // A selectable procedure raises its exception on the first fetch.
    if (q.exec() && (!q.isSelect() || q.next() || !q.lastError().isValid())) return {};
    return q.lastError().text();
  }
  int Cuenta(const QString& sql, qint64 v) { return bd.Valor(sql, {v}).toInt(); }
  // What a person sees of a document's nested rows: each line with the pair or lens order
  // it is in (by the pair's own data) and its supplements.
  std::vector<QString> Contenido(qint64 v) {
    std::vector<QString> r;
    // The joins also require the pair or lens order to belong to the same document. A copied line
    // still pointing to the original's pair would show an empty field instead of 63.50000000.
    // Lines are sorted by key, so a copy must also keep their order.
    QSqlQuery q = bd.Ejecutar(
        "SELECT P.VPR_NOMBRE, CAST(P.VPR_PVP AS VARCHAR(20)), CAST(G.GAF_DIP AS VARCHAR(20)), "
        "CAST(L.LEN_PVP AS VARCHAR(20)), (SELECT LIST(S.VSP_SUPLEMENTO) FROM VT_SUPLEMENTOS S WHERE S.VSP_VPR_ID = P.ID_LINEA), "
        "P.VPR_DEVUELTO FROM VT_PRODUCTOS P "
        "LEFT JOIN VT_GAFAS G ON G.GAF_ID = P.VPR_GAF_ID AND G.GAF_VTA_ID = P.VPR_VTA_ID "
        "LEFT JOIN VT_LENTILLAS L ON L.LEN_ID = P.VPR_LEN_ID AND L.LEN_VTA_ID = P.VPR_VTA_ID "
        "WHERE P.VPR_VTA_ID = ? ORDER BY P.ID_LINEA", {v});
    while (q.next()) {
      QStringList c;
      // A NULL becomes an empty string, which is why the free line reads Estuche|0.00||||0.
      for (int i = 0; i < 6; ++i) c << q.value(i).toString();
      r.push_back(c.join('|'));
    }
    return r;
  }

  TBaseDatosPrueba bd;
};

// Fields are name, price, the pair's GAF_DIP, the lens order's price, supplements and
// VPR_DEVUELTO. Documento stores that last flag as 1 on the Montura line, so the 0 here is what a
// new document must have, not what the original holds.
const std::vector<QString> kContenido{"Montura|100.00|63.50000000|||0", "Cristal|150.00|63.50000000||Antirreflejante|0",
                                      "Lentilla|50.00||50.00||0", "Estuche|0.00||||0"};

TEST_F(VentasDocumentos, DuplicarCopiesEveryNestedRowUnderNewKeysAndLeavesTheOriginal) {
  for (bool presupuesto : {false, true}) {
    const qint64 v = presupuesto ? 20 : 10;
    Documento(v, presupuesto);
    // Gives the original a lock, an invoice number and an amount on account, so that the checks on
    // the copy prove that these are reset and not merely empty from the start.
    bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CERRADA = 1, VTA_FAC_NUMERO = 'F-1', VTA_A_CTA_IMPORTE = 30 WHERE ID = ?", {v});
    // Taken before the call and compared afterwards; kContenido would not match the original
    // because of its returned line.
    const std::vector<QString> antes = Contenido(v);
    const qint64 copia = bd.Valor("SELECT VTA_ID_GEN FROM VTA_Duplicar(?, 3, 7)", {v}).toLongLong();
    // A missing result converts to 0, and the checks below would then read a document that does
    // not exist.
    ASSERT_GT(copia, 0);
    ASSERT_NE(copia, v);
    std::vector<QString> esperado = kContenido;
    EXPECT_EQ(Contenido(copia), esperado) << "presupuesto " << presupuesto;
    EXPECT_EQ(Contenido(v), antes);
    // New pair, lens order and supplement rows; the original keeps its own.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", copia), 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_LENTILLAS WHERE LEN_VTA_ID = ?", copia), 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", v), 1);
    // Counts the original's supplement, which would be missing if the copy had taken the row over;
    // the copy's own supplement is covered by Contenido.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                     "WHERE P.VPR_VTA_ID = ?", v), 1);

    QSqlQuery q = bd.Ejecutar(
        "SELECT VTA_PRESUPUESTO, VTA_VENTA, VTA_CERRADA, VTA_FAC_NUMERO, CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)), "
        "CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)), VTA_FECHA = CURRENT_DATE, ID_EMPRESA, VTA_EPL_ID, VTA_FAC_NOMBRE, "
        "VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = ?", {copia});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), presupuesto ? 1 : 0);
    EXPECT_EQ(q.value(1).toInt(), presupuesto ? 0 : 1);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toString(), "0.00");
    // The full total of 320 is pending again, as the 30 on account was not carried over.
    EXPECT_EQ(q.value(5).toString(), "320.00");
    EXPECT_TRUE(q.value(6).toBool());
    // The second and third arguments of the call, 3 and 7, replace the original's company and
    // VTA_EPL_ID, both 1.
    EXPECT_EQ(q.value(7).toLongLong(), 3);
    EXPECT_EQ(q.value(8).toLongLong(), 7);
    EXPECT_EQ(q.value(9).toString(), "Ana Ruiz");
    // The delivery date of the original, 2025-03-10, is not taken over.
    EXPECT_TRUE(q.value(10).isNull());
  }
  EXPECT_TRUE(Rechazo("SELECT VTA_ID_GEN FROM VTA_Duplicar(999, 1, 1)").contains("VTA_NO_EXISTE"));
}

TEST_F(VentasDocumentos, PasarAVentaMakesANewSaleAndLocksTheQuotation) {
  Documento(30, true);
  const qint64 venta = bd.Valor("SELECT VTA_ID_GEN FROM VTA_PasarAVenta(30, 2, 5)").toLongLong();
  ASSERT_GT(venta, 0);
  ASSERT_NE(venta, 30);
  // The new sale has the same lines as a duplicate, with the returned flag cleared here too.
  EXPECT_EQ(Contenido(venta), kContenido);
  QSqlQuery q = bd.Ejecutar("SELECT VTA_PRESUPUESTO, VTA_VENTA, VTA_CERRADA, VTA_EPL_ID FROM VT_VENTAS WHERE ID = ?", {venta});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 0);
  EXPECT_EQ(q.value(1).toInt(), 1);
  EXPECT_EQ(q.value(2).toInt(), 0);
  // The third argument of the call, 5, replaces the quotation's VTA_EPL_ID of 1.
  EXPECT_EQ(q.value(3).toLongLong(), 5);
  // The quotation stays as it was offered, locked.
  EXPECT_EQ(bd.Valor("SELECT VTA_PRESUPUESTO || '/' || VTA_CERRADA FROM VT_VENTAS WHERE ID = 30").toString(), "1/1");
  EXPECT_EQ(Contenido(30).size(), 4u);
  // A sale is not a quotation; a missing key is refused.
  EXPECT_TRUE(Rechazo("SELECT VTA_ID_GEN FROM VTA_PasarAVenta(?, 1, 1)", {venta}).contains("VTA_NO_ES_PRESUPUESTO"));
  EXPECT_TRUE(Rechazo("SELECT VTA_ID_GEN FROM VTA_PasarAVenta(999, 1, 1)").contains("VTA_NO_EXISTE"));
  // The quotation and its sale: the two refused calls left no document behind.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 2);
}

TEST_F(VentasDocumentos, BorrarDeletesAPlainQuotationWithItsRowsAndRefusesTheRest) {
  struct Caso {
    const char* nombre;
    bool presupuesto;
    QString preparar;  // %1 = the document's key
    const char* excepcion;
  };
  // Each case has a single reason for refusal, so the expected exception can only come from that
  // one. An amount on account and a stored payment raise the same exception.
  const std::vector<Caso> casos{
      {"sale", false, "", "VTA_NO_ES_PRESUPUESTO"},
      {"locked", true, "UPDATE VT_VENTAS SET VTA_CERRADA = 1 WHERE ID = %1", "VTA_BORRAR_CERRADA"},
      {"invoice number", true, "UPDATE VT_VENTAS SET VTA_FAC_NUMERO = 'F-9' WHERE ID = %1", "VTA_BORRAR_FACTURADA"},
      {"on account", true, "UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 10 WHERE ID = %1", "VTA_BORRAR_COBRADA"},
      {"payment", true,
       "INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (%1, %1, 1, CURRENT_TIMESTAMP, 5)",
       "VTA_BORRAR_COBRADA"},
  };
  qint64 v = 100;
  for (const Caso& c : casos) {
    // A refused document stays in the database, so each case takes a new key, from 101 to 105.
    ++v;
    Documento(v, c.presupuesto);
    // QString::arg replaces both %1 of the payment statement, so payment 105 belongs to document
    // 105.
    if (!c.preparar.isEmpty()) bd.Ejecutar(c.preparar.arg(v));
    EXPECT_TRUE(Rechazo("EXECUTE PROCEDURE VTA_Borrar(?)", {v}).contains(c.excepcion)) << c.nombre;
    // The header and its four lines must survive, which rules out a refusal that comes after part
    // of the rows has been deleted.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", v), 1) << c.nombre;
    EXPECT_EQ(Contenido(v).size(), 4u) << c.nombre;
  }
  EXPECT_TRUE(Rechazo("EXECUTE PROCEDURE VTA_Borrar(999)").contains("VTA_NO_EXISTE"));

  Documento(200, true);
  // Compared as text rather than as a flag, so a failure shows the database's message.
  EXPECT_EQ(Rechazo("EXECUTE PROCEDURE VTA_Borrar(200)").toStdString(), "");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", 200), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", 200), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", 200), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_LENTILLAS WHERE LEN_VTA_ID = ?", 200), 0);
  // Looked up by its own key, 200 * 10 + 5, because the line that linked it to the document is
  // gone by now.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS WHERE VSP_ID = ?", 2005), 0);
}

}  // namespace
