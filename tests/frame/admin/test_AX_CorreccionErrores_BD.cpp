// The database check through its window on a database with planted faults: the first press
// lists and corrects them grouped by table, the database holds the corrections, a second press
// shows that result again without running the check, a new window runs it anew, and a listed
// row opens its card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/admin/AX_CorreccionErrores.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class CorreccionErrores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    const qint64 optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    for (const auto& [id, nombre] : {std::pair{701, "Rosa"}, std::pair{702, "Joan"}})
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_TELF1, CLI_MOVIL) "
                    "VALUES (?, ?, ?, 'Puig', '93 555 12 34', '600-11-22-33')",
                    {id, optica, nombre});
    // Faults the database's own rules cannot stop: a customer his own relative, phone copies
    // left from before their trigger, a sale showing an invoice it is not on.
    s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B) VALUES (1, 701, 701)");
    s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B) VALUES (2, 701, 702)");
    s.bd.Definir("ALTER TRIGGER CL_CLIENTES_BIU_TELEFONOS INACTIVE");
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_TELF1_DIGITOS = '935551299' WHERE ID = 702");
    s.bd.Definir("ALTER TRIGGER CL_CLIENTES_BIU_TELEFONOS ACTIVE");
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA, VTA_FAC_NUMERO, VTA_FAC_FECHA) "
                  "VALUES (8001, ?, 701, CURRENT_TIMESTAMP, 1, 'A01-000007', '01/12/2026')",
                  {optica});
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasMarco();
    nivel_ = NivelSeguridad;
    NivelSeguridad = 5;
  }
  void TearDown() override {
    NivelSeguridad = nivel_;
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  static TfrmAX_CorreccionErrores* Ventana() {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* v = dynamic_cast<TfrmAX_CorreccionErrores*>(l)) return v;
    return nullptr;
  }
  static QStringList Descripciones(TfrmAX_CorreccionErrores* v) {
    QStringList out;
    TClientDataSet* d = v->cdsDatos;
    for (d->First(); !d->Eof(); d->Next())
      out << d->FieldByName("LTA_DESCRIPCIO")->AsString() + ": " + d->FieldByName("DESCRIPCION")->AsString();
    return out;
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  int nivel_ = 0;
};

TEST_F(CorreccionErrores, FirstRunListsAndCorrectsThePlantedFaultsAndASecondPressShowsThemAgain) {
  ASSERT_TRUE(AbrirVentana("actUtiles_CorregirErrores"));
  TfrmAX_CorreccionErrores* v = Ventana();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->windowTitle(), "Corrección de Errores y Validación de la Integridad de la Base de Datos");
  // Nothing runs on opening; exit and print are the list's only own buttons.
  EXPECT_EQ(v->cdsDatos->RecordCount(), 0);
  EXPECT_FALSE(v->btnAlta->isVisibleTo(v));
  EXPECT_FALSE(v->btnEliminar->isVisibleTo(v));
  EXPECT_TRUE(v->btnCerrar->isVisibleTo(v));
  EXPECT_TRUE(v->btnImprimir->isVisibleTo(v));

  QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes()[0].texto, "Se han detectado y corregido 3 Errores");
  const QStringList filas = Descripciones(v);
  ASSERT_EQ(filas.size(), 3) << filas.join('|').toStdString();
  EXPECT_TRUE(filas[0].startsWith("Clientes: El cliente Rosa Puig figuraba como pariente de sí mismo")) << filas[0].toStdString();
  EXPECT_TRUE(filas[1].startsWith("Clientes: Teléfonos de búsqueda del cliente Joan Puig")) << filas[1].toStdString();
  EXPECT_TRUE(filas[2].startsWith("Ventas: Los números de factura de la venta 8001")) << filas[2].toStdString();
  EXPECT_TRUE(v->btnImprimir->isEnabled());
  // The grid groups them by table.
  EXPECT_EQ(v->gridResultats->Agrupacion(), QStringList{"LTA_DESCRIPCIO"});

  // What was corrected is in the database; the sound relation stays.
  EXPECT_EQ(s.bd.Valor("SELECT LIST(PAR_ID) FROM CL_RELACIONES_PARENTALES").toString(), "2");
  EXPECT_EQ(s.bd.Valor("SELECT CLI_TELF1_DIGITOS FROM CL_CLIENTES WHERE ID = 702").toString(), "935551234");
  EXPECT_TRUE(s.bd.Valor("SELECT VTA_FAC_NUMERO FROM VT_VENTAS WHERE ID = 8001").isNull());

  // A fault made since: a second press shows the same result and leaves the database alone.
  s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B) VALUES (3, 702, 702)");
  QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(r.Mensajes()[1].texto, "Se han detectado y corregido 3 Errores");
  EXPECT_EQ(Descripciones(v), filas);
  EXPECT_TRUE(v->btnImprimir->isEnabled());
  EXPECT_EQ(s.bd.Valor("SELECT LIST(PAR_ID) FROM CL_RELACIONES_PARENTALES").toString(), "2,3") << "not run again";

  // The window opened again runs the check anew: only the new fault is left.
  v->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(AbrirVentana("actUtiles_CorregirErrores"));
  v = Ventana();
  ASSERT_NE(v, nullptr);
  QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 3u);
  EXPECT_EQ(r.Mensajes()[2].texto, "Se han detectado y corregido 1 Errores");
  EXPECT_EQ(s.bd.Valor("SELECT LIST(PAR_ID) FROM CL_RELACIONES_PARENTALES").toString(), "2");
  QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 4u);
  EXPECT_EQ(r.Mensajes()[3].texto, "Se han detectado y corregido 1 Errores");

  // A check that finds nothing says so, the second press too.
  v->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(AbrirVentana("actUtiles_CorregirErrores"));
  v = Ventana();
  ASSERT_NE(v, nullptr);
  for (size_t i = 5; i <= 6; ++i) {
    QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
    ASSERT_EQ(r.Mensajes().size(), i);
    EXPECT_EQ(r.Mensajes()[i - 1].texto, "No se ha localizado ningún Error en la Base de Datos");
    EXPECT_EQ(v->cdsDatos->RecordCount(), 0);
    EXPECT_FALSE(v->btnImprimir->isEnabled());
  }
}

TEST_F(CorreccionErrores, AListedRowOpensTheCardOfItsTable) {
  std::vector<QVariant> abiertos;
  RegistrarFicha("TfrmClientes", [&](const TAperturaFicha& a) -> QWidget* {
    abiertos.push_back(a.id);
    return nullptr;
  });
  ASSERT_TRUE(AbrirVentana("actUtiles_CorregirErrores"));
  TfrmAX_CorreccionErrores* v = Ventana();
  EXPECT_FALSE(v->bnVisualizar->isEnabled());
  QTest::mouseClick(v->btnCorregirErrores, Qt::LeftButton);
  ASSERT_TRUE(v->cdsDatos->Locate("FILA_ID", 702));
  EXPECT_TRUE(v->bnVisualizar->isEnabled());
  QTest::mouseClick(v->bnVisualizar, Qt::LeftButton);
  ASSERT_EQ(abiertos.size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(abiertos[0].toLongLong(), 702);
}

}  // namespace
