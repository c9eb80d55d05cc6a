// Cards open while their customer is merged into another from the customer list: the customer's
// own card refuses to save and names the kept customer, keeping what was typed; an examination
// opened before the merge saves onto the kept customer. The database keeps a merged customer's
// row as the merge left it and moves a row written for it to the kept customer, whichever
// workstation writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Clientes_V_Optometria.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kPermanece = 701;  // Ana Vidal, the customer kept
constexpr qint64 kOptico = 9001;  // logged in

const char* const kAviso =
    "Este cliente se ha fusionado con Ana Vidal (701): los cambios no se han guardado. Abra la ficha de Ana Vidal.";

class Fusionados : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
    Cliente(kPermanece, "Ana", "Vidal");
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kOptico, optica});
    dmData->cdsEmpleados->Refresh();
    IdEmpleado = kOptico;
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    TClientesPrueba::TearDown();
    IdEmpleado = 0;
  }

  // From the customer list, as at the counter: the origin selected, "Fusionar", the kept
  // customer chosen in the picker, and yes to the question.
  void FusionarDesdeLaLista(qint64 origen, qint64 destino) {
    auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
    l->cmbOptica->setEnabled(true);
    l->cmbOptica->setCurrentIndex(0);
    l->dtpFecha->setDate(l->dtpFecha->minimumDate());
    ASSERT_TRUE(l->cdsDatos->Locate("ID", origen));
    r.AlDialogo([destino](QDialog* d) {
      auto* g = d->findChild<TGridDatos*>("gridDatos");
      for (int f : g->Modelo()->FilasEnOrden())
        if (g->DataSet()->ValueAt(f, 0).toLongLong() == destino) g->SeleccionarFila(f);
      QTest::keyClick(g->Vista(), Qt::Key_Return);
      return d->result();
    });
    r.Respuestas({Respuesta::Si});
    const size_t antes = r.Mensajes().size();
    ASSERT_TRUE(l->btnFusionar->isVisible() && l->btnFusionar->isEnabled());
    QTest::mouseClick(l->btnFusionar, Qt::LeftButton);
    ASSERT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join(" | ").toStdString();  // the question only
    ASSERT_EQ(Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = ?", {origen}).toInt(), 1);
    l->Cerrar();
    Liberados();
  }
  QString Fila(qint64 id) {
    return Valor("SELECT COALESCE(CLI_NOMBRE_COMPLETO, '') || '|' || COALESCE(CLI_TELF1, '') || '|' || "
                 "COALESCE(CLI_OCULTO, 0) || '|' || COALESCE(CLI_FUSIONADO_EN, 0) FROM CL_CLIENTES WHERE ID = ?",
                 {id})
        .toString();
  }
};

void MostrarPagina(QTabWidget* t, const QString& texto) {
  for (int i = 0; i < t->count(); ++i)
    if (t->tabText(i) == texto) t->setCurrentIndex(i);
  QApplication::processEvents();
}

// Into the grid's cell, key by key: the first key opens the cell's editor.
void TeclearCelda(TGridDatos* g, int fila, const char* campo, const QString& texto) {
  QApplication::setActiveWindow(g->window());
  g->Vista()->setFocus();
  g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(campo)));
  QApplication::processEvents();
  for (QChar c : texto) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), char(c.unicode()));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), Qt::Key_Return);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST_F(Fusionados, TheMergedCustomersOpenCardRefusesToSaveNamesTheKeptOneAndKeepsWhatWasTyped) {
  struct Caso {
    const char* que;
    std::function<void(TfrmClientes*)> teclear;
    std::function<QString(TfrmClientes*)> visible;  // what the person still sees
    QString esperado;
  };
  const Caso casos[] = {
      {"a phone typed into the record",
       [](TfrmClientes* f) { Teclear(f->txtTelf1, "933334444"); },
       [](TfrmClientes* f) { return f->txtTelf1->text(); }, "933334444"},
      {"a document's note typed into its grid",
       [](TfrmClientes* f) {
         MostrarPagina(f->pgcClientes, QString::fromUtf8("Documentación"));
         TeclearCelda(f->grdDocumentos, 0, "DOC_OBSERVACIONES", "vigente");
       },
       [](TfrmClientes* f) { return f->cdsDocumentos->FieldByName("DOC_OBSERVACIONES")->AsString(); }, "vigente"},
  };
  qint64 origen = 710;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    ++origen;
    Cliente(origen, "Ana", "Vidal Ros");
    s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE) VALUES (?, ?, 'receta.pdf')", {origen, origen});
    const QString antesPermanece = Fila(kPermanece);
    auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, origen);
    FusionarDesdeLaLista(origen, kPermanece);
    ASSERT_EQ(Valor("SELECT DOC_CLI_ID FROM CL_DOCUMENTO WHERE DOC_ID = ?", {origen}).toLongLong(), kPermanece);

    const size_t antes = r.Mensajes().size();
    c.teclear(f);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    ASSERT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join(" | ").toStdString();
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Aviso);
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8(kAviso));
    EXPECT_EQ(c.visible(f), c.esperado) << "the typed value stays in the card";
    EXPECT_EQ(f->windowTitle(), "Clientes (Modificando)") << "still unsaved";

    EXPECT_EQ(Fila(origen), QString("Ana Vidal Ros||1|%1").arg(kPermanece)) << "nothing written on the hidden customer";
    EXPECT_EQ(Fila(kPermanece), antesPermanece) << "nor on the kept one";
    EXPECT_EQ(Valor("SELECT COALESCE(DOC_OBSERVACIONES, '') || '|' || DOC_CLI_ID FROM CL_DOCUMENTO WHERE DOC_ID = ?",
                    {origen})
                  .toString(),
              QString("|%1").arg(kPermanece));
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(Fusionados, ExaminationsOpenBeforeTheMergeAreSavedOntoTheKeptCustomer) {
  constexpr qint64 kOrigen = 702;
  Cliente(kOrigen, "Ana", "Vidal Ros");
  auto* existente = TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, kOrigen, nullptr, nullptr);
  QTest::mouseClick(existente->btnGuardar, Qt::LeftButton);
  const qint64 idExistente = existente->Clave();
  ASSERT_EQ(Valor("SELECT OPT_CLI_ID FROM CL_OPTOMETRIAS WHERE ID = ?", {idExistente}).toLongLong(), kOrigen);
  auto* nueva = TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, kOrigen, nullptr, nullptr);

  FusionarDesdeLaLista(kOrigen, kPermanece);

  for (auto [f, av] : {std::pair{existente, "0.7"}, std::pair{nueva, "0.9"}}) {
    auto* e = f->findChild<QLineEdit*>("txtOPT_OD_AV_CON");
    ASSERT_NE(e, nullptr);
    Teclear(e, av);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(Valor("SELECT OPT_CLI_ID || '|' || OPT_OD_AV_CON FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).toString(),
              QString("%1|%2").arg(kPermanece).arg(av));
  }
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join(" | ").toStdString();  // the merge's question
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = ?", {kOrigen}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = ?", {kPermanece}).toInt(), 2);
}

// Another workstation's statements, on the application's own account.
TEST_F(Fusionados, TheDatabaseKeepsAMergedRowAsTheMergeLeftItAndMovesNewRowsToTheKeptCustomer) {
  constexpr qint64 kB = 702, kC = 703;
  Cliente(kB, "Ana", "Vidal Ros");
  Cliente(kC, "Luis", "Mas");
  auto ejecutar = [&](const QString& sql, const QVariantList& v, QString* error = nullptr) {
    QSqlQuery q(s.bd.Conexion());
    q.prepare(sql);
    for (const QVariant& x : v) q.addBindValue(x);
    const bool ok = q.exec();
    if (!ok && error) *error = MensajeServidor(q.lastError());
    return ok;
  };
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_TELF1 = '93 555' WHERE ID = ?", {kB});
  ASSERT_TRUE(ejecutar("EXECUTE PROCEDURE CLI_Fusionar(?, ?)", {kB, kPermanece}));
  const QString fusionado = QString("Ana Vidal Ros|93 555|1|%1").arg(kPermanece);
  EXPECT_EQ(Fila(kB), fusionado);

  QString error;
  EXPECT_FALSE(ejecutar("UPDATE CL_CLIENTES SET CLI_TELF1 = '1' WHERE ID = ?", {kB}, &error));
  EXPECT_EQ(error, QString::fromUtf8(kAviso));
  // Deleting it again from a card read before the merge: its hidden flag as read no longer holds.
  EXPECT_FALSE(ejecutar("UPDATE CL_CLIENTES SET CLI_NOMBRE = 'X', CLI_OCULTO = 1 WHERE ID = ?", {kB}, &error));
  EXPECT_EQ(Fila(kB), fusionado);

  // The repair of the phone search columns still reaches a merged customer (its copy left out of
  // step as by a load from before their trigger).
  for (const char* t : {"CL_CLIENTES_BIU_TELEFONOS", "CL_CLIENTES_BU_FUSIONADO"})
    s.bd.Definir(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_TELF1_DIGITOS = '1' WHERE ID = ?", {kB});
  for (const char* t : {"CL_CLIENTES_BIU_TELEFONOS", "CL_CLIENTES_BU_FUSIONADO"})
    s.bd.Definir(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"AX_CorreccionErrores\" WHERE FILA_ID = ?", {kB}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT CLI_TELF1_DIGITOS FROM CL_CLIENTES WHERE ID = ?", {kB}).toString(), "93555");

  // Rows written naming the merged customer go to the kept one.
  ASSERT_TRUE(ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID) VALUES (1, ?)", {kB}));
  ASSERT_TRUE(ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE) VALUES (1, ?, 'a.pdf')", {kB}));
  ASSERT_TRUE(ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = ? WHERE ID = ?", {kB, kC}));
  EXPECT_EQ(Valor("SELECT VTA_CLI_ID FROM VT_VENTAS WHERE ID = 1").toLongLong(), kPermanece);
  EXPECT_EQ(Valor("SELECT DOC_CLI_ID FROM CL_DOCUMENTO WHERE DOC_ID = 1").toLongLong(), kPermanece);
  EXPECT_EQ(Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = ?", {kC}).toLongLong(), kPermanece);

  // The kept customer merged on: the first one follows, and so do its new rows.
  ASSERT_TRUE(ejecutar("EXECUTE PROCEDURE CLI_Fusionar(?, ?)", {kPermanece, kC}));
  EXPECT_EQ(Valor("SELECT CLI_FUSIONADO_EN FROM CL_CLIENTES WHERE ID = ?", {kB}).toLongLong(), kC);
  ASSERT_TRUE(ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID) VALUES (2, ?)", {kB}));
  EXPECT_EQ(Valor("SELECT VTA_CLI_ID FROM VT_VENTAS WHERE ID = 2").toLongLong(), kC);

  // Brought back from the change log, it is a customer of its own again.
  ASSERT_TRUE(ejecutar("EXECUTE PROCEDURE LO_REACTIVAR(12, ?)", {kB}));
  EXPECT_EQ(Fila(kB), QString("Ana Vidal Ros|93 555|0|0"));
  EXPECT_TRUE(ejecutar("UPDATE CL_CLIENTES SET CLI_TELF1 = '1' WHERE ID = ?", {kB}, &error)) << error.toStdString();
}

// Every customer column the merge moves has the trigger that moves later rows too: a table given
// a customer key after the triggers were made would fail here.
TEST_F(Fusionados, EveryCustomerColumnWithAKeyFollowsTheMerge) {
  QSqlQuery q = s.bd.Ejecutar(
      "SELECT TRIM(FK.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS FK "
      "JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME "
      "JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
      "JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME = FK.RDB$INDEX_NAME "
      "WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND PK.RDB$RELATION_NAME = 'CL_CLIENTES'");
  int columnas = 0;
  while (q.next()) {
    ++columnas;
    const QString tabla = q.value(0).toString(), columna = q.value(1).toString();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE TRIM(RDB$RELATION_NAME) = ? AND "
                    "RDB$TRIGGER_NAME STARTING WITH 'CLI_SIGUE_FUSION_' AND RDB$TRIGGER_INACTIVE = 0 AND "
                    "RDB$TRIGGER_SOURCE CONTAINING ?",
                    {tabla, QString("NEW.\"%1\"").arg(columna)})
                  .toInt(),
              1)
        << tabla.toStdString() << "." << columna.toStdString();
  }
  EXPECT_GE(columnas, 10);  // sales, invoices, examinations, documents, relatives (both sides)...
}

}  // namespace
