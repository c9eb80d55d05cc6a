// The sale as a document with no window: made, priced and saved through the core, and the
// same stored sale edited by two workstations (two connections) in each order their edits and
// saves can meet: whatever the order, the header's stored totals are what its stored lines give.
#include <QSqlDatabase>

#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <set>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "sales/core/DocumentoVenta.h"
#include "tests/sales/core/VentaPrueba.h"

namespace {

const QString kOtroPuesto = QStringLiteral("documento_otro_puesto");

class DocumentoVenta : public TVentaPrueba {
 protected:
  void SetUp() override {
    TVentaPrueba::SetUp();
    if (HasFatalFailure()) return;
    Producto(1001, Ventas::kGrupoOtros, kCategoriaOtros, "Estuche", "30");
    Producto(1002, Ventas::kGrupoOtros, kCategoriaOtros, "Cordón", "20", "10");
    TParametrosConexion p;
    p.database = s.bd.Ruta();
    p.usuario = QLatin1String(UsuarioAplicacionBD);
    p.rol = QLatin1String(TdmData::RolAplicacion);
    QString error;
    ASSERT_TRUE(AbrirConexion(kOtroPuesto, p, &error)) << error.toStdString();
  }
  void TearDown() override {
    QSqlDatabase::database(kOtroPuesto, false).close();
    QSqlDatabase::removeDatabase(kOtroPuesto);
    TVentaPrueba::TearDown();
  }
  static QString Cn() { return QString::fromLatin1(TdmData::NombreConexion); }

  // Saved as the card saves: a conflict with the other workstation's save is accepted (the
  // card shows it and keeps what was typed) and the next save goes through.
  static void GuardarComoLaFicha(Ventas::TDocumentoVenta& d, bool* conflicto = nullptr) {
    try {
      d.Guardar();
      return;
    } catch (const EReconcileError& e) {
      ASSERT_TRUE(e.IsConflict()) << e.what();
      ASSERT_TRUE(d.Cabecera()->AceptarValoresActuales(e));
      if (conflicto) *conflicto = true;
    }
    d.Guardar();
  }
  QString Totales(qint64 id) {
    return Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) || ' ' || "
                 "CAST(VTA_IMPORTE_IVA AS VARCHAR(20)) || ' ' || CAST(VTA_DTO_IMPORTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?",
                 {id})
        .toString();
  }
  static QString Mostrados(const Ventas::TDocumentoVenta& d) {
    QStringList v;
    for (const char* c : {"VTA_IMPORTE_TOTAL", "VTA_IMPORTE_BASE", "VTA_IMPORTE_IVA", "VTA_DTO_IMPORTE"})
      v << VariantAMoneda(d.Valor(c)).ToString(2);
    return v.join(QLatin1Char(' '));
  }
};

TEST_F(DocumentoVenta, ANewSaleIsPricedAndSavedWithItsLinesAndTotals) {
  Ventas::TDocumentoVenta d(Cn());
  d.Nuevo({false, Ventas::kTipoOtros, kCliente});
  ASSERT_NE(d.AnadirProducto(1001, 1), nullptr);
  ASSERT_NE(d.AnadirProducto(1002, 2), nullptr);
  d.Guardar();
  const qint64 id = d.Clave();
  ASSERT_GT(id, 0);
  // 30.00 at 21 % (base 24.79) and 2 × 20.00 at 10 % (base 36.36).
  EXPECT_EQ(Totales(id), "70.00 61.15 8.85 0.00");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}).toInt(), 2);
  EXPECT_EQ(Valor("SELECT VTA_CLI_ID || ' ' || VTA_VTP_ID || ' ' || VTA_VENTA || ' ' || VTA_DESC_GENERICA FROM VT_VENTAS "
                  "WHERE ID = ?", {id}).toString(),
            QStringLiteral("%1 %2 1 0").arg(kCliente).arg(Ventas::kTipoOtros));
  EXPECT_EQ(d.Cabecera()->ChangeCount(), 0);
}

// Two workstations on one stored sale: A on the program's connection, B on its own.
TEST_F(DocumentoVenta, TwoWorkstationsEditingOneSaleLeaveTotalsEqualToTheLines) {
  struct TPaso {
    char puesto;
    std::function<void(Ventas::TDocumentoVenta&)> accion;
  };
  auto anadir = [](qint64 producto) {
    return [producto](Ventas::TDocumentoVenta& d) { ASSERT_NE(d.AnadirProducto(producto, 1), nullptr); };
  };
  auto guardar = [](Ventas::TDocumentoVenta& d) { GuardarComoLaFicha(d); };
  auto dosUnidades = [](Ventas::TDocumentoVenta& d) {
    TClientDataSet* l = d.Lineas();
    ASSERT_TRUE(l->Locate(QStringLiteral("ID_LINEA"), 771));
    l->Edit();
    l->FieldByName(QStringLiteral("VPR_UNIDADES"))->SetValue(2);
    d.CalcularLineaActual();
    l->Post();
    d.Recalcular();
  };
  auto descuento10 = [](Ventas::TDocumentoVenta& d) {
    d.Cabecera()->Edit();
    d.Asignar("VTA_DTO", 10);
    d.Recalcular();
  };
  struct TCaso {
    const char* nombre;
    std::vector<TPaso> pasos;
    const char* totales;  // total, base, VAT, discount amount
    const char* lineas;   // the lines' totals added up
  };
  const TCaso casos[] = {
      // 50 + 30 + 20: base 41.32 + 24.79 + 18.18.
      {"both add a line, A saves first", {{'A', anadir(1001)}, {'B', anadir(1002)}, {'A', guardar}, {'B', guardar}},
       "100.00 84.29 15.71 0.00", "100.00"},
      {"both add a line, B saves first", {{'A', anadir(1001)}, {'B', anadir(1002)}, {'B', guardar}, {'A', guardar}},
       "100.00 84.29 15.71 0.00", "100.00"},
      {"B adds after A saved", {{'A', anadir(1001)}, {'A', guardar}, {'B', anadir(1002)}, {'B', guardar}},
       "100.00 84.29 15.71 0.00", "100.00"},
      // 2 × 50 + 20: base 82.64 + 18.18.
      {"A raises units while B adds", {{'A', dosUnidades}, {'B', anadir(1002)}, {'B', guardar}, {'A', guardar}},
       "120.00 100.82 19.18 0.00", "120.00"},
      // (50 + 30) less 10 %: shares 45.00 and 27.00, bases 37.19 and 22.31.
      {"B discounts while A adds", {{'A', anadir(1001)}, {'B', descuento10}, {'B', guardar}, {'A', guardar}},
       "72.00 59.50 12.50 8.00", "80.00"},
      {"A adds while B discounts, A first", {{'B', descuento10}, {'A', anadir(1001)}, {'A', guardar}, {'B', guardar}},
       "72.00 59.50 12.50 8.00", "80.00"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    s.bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = 77");
    // One line of 50.00 at 21 %: base 41.32.
    VentaGuardada(77, {{1, "50", "0", "21"}}, "0");
    Ventas::TDocumentoVenta a(Cn()), b(kOtroPuesto);
    a.Abrir(77);
    b.Abrir(77);
    for (const TPaso& p : c.pasos) {
      p.accion(p.puesto == 'A' ? a : b);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Totales(77), c.totales);
    EXPECT_EQ(Valor("SELECT CAST(SUM(VPR_IMPORTE_TOTAL) AS VARCHAR(20)) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = 77").toString(),
              c.lineas);
    // The workstation that saved last shows what was stored.
    EXPECT_EQ(Mostrados(c.pasos.back().puesto == 'A' ? a : b), c.totales);
  }
}

// The document refuses a sale discount past 100 % whoever assigns it (150 % would store a
// negative total), and keeps the value it had.
TEST_F(DocumentoVenta, ASaleDiscountOutsideZeroToAHundredIsRefused) {
  VentaGuardada(77, {{1, "59.25", "0", "21"}}, "0");
  Ventas::TDocumentoVenta d(Cn());
  d.Abrir(77);
  d.Cabecera()->Edit();
  for (int dto : {150, -1}) {
    SCOPED_TRACE(dto);
    EXPECT_THROW(d.Asignar("VTA_DTO", dto), ERechazo);
    EXPECT_EQ(d.Valor("VTA_DTO").value<Money>(), Money());
  }
  d.Asignar("VTA_DTO", 100);
  d.Recalcular();
  d.Guardar();
  EXPECT_EQ(Totales(77), "0.00 0.00 0.00 59.25");
}

// A document adding many lines takes their keys from the table's generator ahead: another
// workstation taking keys meanwhile never gets one of them, and the lines are saved with theirs.
TEST_F(DocumentoVenta, LineKeysStayUniqueWhileAnotherWorkstationTakesKeys) {
  Ventas::TDocumentoVenta d(Cn());
  d.Nuevo({false, Ventas::kTipoOtros, kCliente});
  std::set<qint64> documento, otro;
  QSqlQuery q(QSqlDatabase::database(kOtroPuesto));
  for (int i = 0; i < 12; ++i) {
    TClientDataSet* l = d.AnadirProducto(i % 2 ? 1001 : 1002, 1);
    ASSERT_NE(l, nullptr);
    documento.insert(l->FieldByName(QStringLiteral("ID_LINEA"))->AsLargeInt());
    ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE PROCEDURE VT_PRODUCTOS_AutoInc")) && q.next())
        << q.lastError().text().toStdString();
    otro.insert(q.value(0).toLongLong() * MaxUbicaciones + IdUbicacion);
  }
  EXPECT_EQ(documento.size(), 12u);
  for (qint64 k : otro) EXPECT_EQ(documento.count(k), 0u) << k;
  d.Guardar();
  QSqlQuery g(QSqlDatabase::database(Cn()));
  ASSERT_TRUE(g.exec(QStringLiteral("SELECT ID_LINEA FROM VT_PRODUCTOS WHERE VPR_VTA_ID = %1").arg(d.Clave())));
  std::set<qint64> guardadas;
  while (g.next()) guardadas.insert(g.value(0).toLongLong());
  EXPECT_EQ(guardadas, documento);
}

// The assistant a document opens: the current line's job, else its first pair, else its first
// contact-lens order, else a new job of its type.
TEST_F(DocumentoVenta, TheAssistantFollowsTheCurrentLineThenTheJobsThenTheType) {
  using A = Ventas::TAsistenteVenta;
  struct Caso {
    int tipo;
    A esperado;
  };
  for (const Caso& c : {Caso{Ventas::kTipoGafas, {A::Gafas, -1}}, Caso{Ventas::kTipoLentillas, {A::Lentillas, -1}},
                        Caso{Ventas::kTipoOtros, {}}, Caso{Ventas::kTipoReparaciones, {}}}) {
    SCOPED_TRACE(c.tipo);
    Ventas::TDocumentoVenta d(Cn());
    d.Nuevo({false, c.tipo, kCliente});
    EXPECT_EQ(d.Asistente(), c.esperado);
  }

  Ventas::TDocumentoVenta d(Cn());
  d.Nuevo({false, Ventas::kTipoOtros, kCliente});
  d.Lentillas()->Append();
  d.Lentillas()->Post();
  const qint64 lentillas = d.Lentillas()->FieldByName("LEN_ID")->AsLargeInt();
  EXPECT_EQ(d.Asistente(), (A{A::Lentillas, lentillas}));
  d.Gafas()->Append();
  d.Gafas()->Post();
  const qint64 gafas = d.Gafas()->FieldByName("GAF_ID")->AsLargeInt();
  EXPECT_EQ(d.Asistente(), (A{A::Gafas, gafas})) << "a pair before an order";
  ASSERT_NE(d.AnadirProducto(1001, 1), nullptr);
  d.Lineas()->FieldByName("VPR_LEN_ID")->SetValue(lentillas);
  d.Lineas()->Post();
  EXPECT_EQ(d.Asistente(), (A{A::Lentillas, lentillas})) << "the current line's job first";
}

}  // namespace
