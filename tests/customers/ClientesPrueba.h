#pragma once
// The customer card's test fixture: a started session with a second language and two kinds of
// relationship, cards shown as windows of their own, and the ways a person types into them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include "customers/Clientes.h"
#include "customers/Clientes_Tratamientos.h"
#include "dataset/Field.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

class TClientesPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The cases below lay out their own lists in place of a new database's first-day rows.
    for (const char* t : {"AX_TIPOS_PARENTESCOS", "AX_TRATAMIENTOS"}) s.bd.Ejecutar(QStringLiteral("DELETE FROM %1").arg(t));
    s.bd.Ejecutar("INSERT INTO AX_IDIOMAS (IDI_ID, IDI_IDIOMA) VALUES (7, 'Català')");
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_IDI_ID = 7");
    s.bd.Ejecutar("INSERT INTO AX_TIPOS_PARENTESCOS (PTP_ID, PTP_PARENTESCO) VALUES (1, 'Hijo/a')");
    s.bd.Ejecutar("INSERT INTO AX_TIPOS_PARENTESCOS (PTP_ID, PTP_PARENTESCO) VALUES (2, 'Cónyuge')");
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;  // the card's lists take the customer list's sub-rights of the user's level
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    Liberados();
  }
  static void Liberados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    Pulsar(w, texto);
  }
  // Key by key, accented letters too.
  static void Pulsar(QWidget* w, const QString& texto) {
    for (QChar c : texto) {
      if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // Types and leaves the edit with Enter, as the staff do.
  static void Teclear(QWidget* w, const QString& texto) {
    QApplication::setActiveWindow(w->window());
    Escribir(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  void Cliente(qint64 id, const QString& nombre, const QString& apellidos, const QString& anotacion = {}) {
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_ANOTACION, CLI_TRATAMIENTO) "
                  "VALUES (?, ?, ?, ?, ?, 'Sr.')",
                  {id, optica, nombre, apellidos, anotacion.isEmpty() ? QVariant() : QVariant(anotacion)});
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  static int Elegir(QDialog* d, int fila) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    g->SeleccionarFila(fila);
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  }
  static TfrmBuscarFitxa* VentanaBuscar() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<TfrmBuscarFitxa*>(w); b && b->isVisible()) return b;
    return nullptr;
  }

  TSesionPrueba s;
  qint64 optica = 0;
  TRespondedorPrueba r;
};
