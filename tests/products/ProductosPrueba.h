#pragma once
// The product windows' fixture: a started session over a small catalogue (a supplier of every
// group, brands with and without fixed prices, categories with their VAT, two sale tariffs, an
// alternative supplier), cards shown as windows of their own, and the ways a person types.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Rutinas.h"
#include "tests/support/Respondedor.h"
#include <QLocale>

#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

// Sets the number formats the main window sets at start (decimal comma); the ones before.
inline QLocale NumerosDelPrograma() {
  QLocale previo;
  QLocale numeros(QLocale::German, QLocale::Germany);
  numeros.setNumberOptions(QLocale::DefaultNumberOptions);
  QLocale::setDefault(numeros);
  return previo;
}

// A session on the template database as it is, with the program's number formats; the
// product windows' data module is made by Arrancar(), and every list and card is closed after.
class TProductosSesion : public ::testing::Test {
 private:
  QLocale localePrevio_;

 protected:
  void SetUp() override {
    localePrevio_ = NumerosDelPrograma();
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
  }
  // Started by each test, after any change to the schema it needs.
  void Arrancar() {
    ASSERT_TRUE(s.Iniciar());
    CrearModuloProductosRutinas(s.data.get());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    QLocale::setDefault(localePrevio_);
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Typed over what the box holds, then left with Tab; `vaciar` deletes it first, so that an
  // empty text empties the box.
  static void Escribir(QWidget* w, const QString& texto, bool vaciar = false) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (vaciar) QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // A closed list is chosen from by typing the start of an entry, then leaving it.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QTest::qWait(QApplication::keyboardInputInterval() + 20);  // a new search, not the last one continued
    QTest::keyClicks(c, texto);
    QTest::keyClick(c, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(c->currentText(), texto);
  }
  static void Guardar(TfrmFicha* f) { QTest::mouseClick(f->btnGuardar, Qt::LeftButton); }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  TSesionPrueba s;
  qint64 optica = 0;
  TRespondedorPrueba r;
};

class TProductosPrueba : public TProductosSesion {
 protected:
  void SetUp() override {
    TProductosSesion::SetUp();
    if (HasFatalFailure()) return;
    s.bd.Ejecutar("UPDATE PR_GRUPOS SET PRG_IVA = 21, PRG_REC_EQ = 5.2 WHERE ID = 5");
    s.bd.Ejecutar("UPDATE PR_GRUPOS SET PRG_IVA = 21, PRG_REC_EQ = 5.2 WHERE ID IN (1, 2, 3, 4)");
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                  "PRV_AUDI, PRV_OTRO) VALUES (9001, 'Visiona', 'Visiona SA', 1, 1, 1, 1, 1)");
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                  "PRV_AUDI, PRV_OTRO) VALUES (9002, 'Alterna', 'Alterna SL', 1, 1, 1, 1, 1)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ) VALUES (2, 1, 'Sol', 21, 5.2)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ) VALUES (9202, 1, 'Graduadas', 21, 5.2)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ) VALUES (9201, 5, 'Libros', 4, 0.5)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ, PRS_OCULTO) "
                  "VALUES (9203, 5, 'Antigua', 7, 1, 1)");
    struct M { qint64 id; int grupo; const char* nombre; QVariant pvc, pvp, margen, categoria; };
    const M marcas[] = {{9101, 5, "Sinfijo", {}, {}, 100, {}},
                        {9102, 5, "Confijo", 30, 0, 40, {}},
                        {9103, 5, "Completa", 30, 80, 60, {}},
                        {9104, 5, "Vieja", 10, 20, 50, 9203},
                        {9105, 1, "Monti", {}, {}, {}, {}}};
    for (const M& m : marcas)
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, "
                    "MAR_MARGEN_COMERCIAL, MAR_PRS_ID) VALUES (?, 9001, ?, ?, ?, ?, ?, ?)",
                    {m.id, m.grupo, m.nombre, m.pvc, m.pvp, m.margen, m.categoria});
    s.bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (1, 9103, 9002)");
    s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (102, 'Mayorista')");
  }
  void Producto(qint64 id, int grupo, const QVariantList& valores = {}, const QString& columnas = {}) {
    QString sql = QStringLiteral("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO%1) "
                                 "VALUES (?, ?, ?, 9001, ?, ?%2)");
    QString marcas;
    for (int i = 0; i < valores.size(); ++i) marcas += QStringLiteral(", ?");
    s.bd.Ejecutar(sql.arg(columnas.isEmpty() ? QString() : QStringLiteral(", ") + columnas, marcas),
                  QVariantList{id, optica, grupo, QStringLiteral("P%1").arg(id), QStringLiteral("M%1").arg(id)} + valores);
  }
};
