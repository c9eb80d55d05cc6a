// The program keeps running: what an action throws is shown and the open windows keep their
// typing; a change of employee leaves no window with the earlier rights; leaving asks each
// changed card and "Cancelar" keeps the program; the rights editor follows its own rights.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "frame/admin/CP_Provincias.h"
#include "frame/app/Bloqueo.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/app/Seguridad_Editor.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

const QString SinDerechos = QStringLiteral("No tiene Derechos para acceder a esta Opción");
const QString GuardarCambios = QStringLiteral("¿ Desea guardar los cambios ?");

// A card whose query names a table the database does not have: its open fails on the server.
class TfrmFichaRota : public TfrmFicha {
 public:
  explicit TfrmFichaRota(QWidget* owner) : TfrmFicha(owner) {
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TABLA_QUE_NO_EXISTE WHERE ID = :ID"));
  }
};

class Frontera : public ::testing::Test {
 protected:
  void SetUp() override {
    VaciarAperturas();
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    principal->show();
    NivelSeguridad = 2;
    IdEmpleado = 7;
    IdOptica = 101;
    provincia = sesion.bd.Valor("SELECT MIN(ID) FROM AX_PROVINCIAS").toLongLong();
    nombre = sesion.bd.Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = ?", {provincia}).toString();
  }
  void TearDown() override {
    delete principal.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  void Derechos(const char* accion, int nivel, std::array<int, 6> d) {
    sesion.bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza(?, ?, ?, ?, ?, ?, ?, ?)",
                       {accion, nivel, d[0], d[1], d[2], d[3], d[4], d[5]});
    sesion.data->RefrescarSeguridad();
  }
  // The action fired from the event loop, as a click or a shortcut is.
  void Disparar(const char* accion) {
    QAction* a = principal->Accion(QString::fromLatin1(accion));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    QTimer::singleShot(0, a, &QAction::trigger);
    QTest::qWait(20);
  }
  // A province card with every right and the user's typing in it.
  TfrmCP_Provincias* CardConTexto(const QString& texto) {
    principal->ForzarDerechos(true, true, true, true, true, true);
    auto* f = TfrmFicha::CreateConId<TfrmCP_Provincias>(nullptr, provincia);
    f->txtProvincia->setFocus();
    f->txtProvincia->selectAll();
    QTest::keyClicks(f->txtProvincia, texto);
    return f;
  }
  QString ProvinciaGuardada() {
    // The program's end closes every connection of the process, the test's own too.
    QSqlDatabase c = sesion.bd.Conexion();
    if (!c.isOpen()) c.open();
    return sesion.bd.Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = ?", {provincia}).toString();
  }
  int Hijos() const { return principal->MDIArea()->subWindowList().size(); }
  void EmpleadoBD(qint64 id, const QString& login, int nivel) {
    sesion.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, EPL_NIV_ID, "
                       "EPL_CAMBIAR_OPTICA, EPL_SOLO_LOGIN_OPTICA_FISICA, EPL_OCULTO) VALUES (?, 101, ?, 'Prueba', ?, ?, ?, 1, 0, 0)",
                       {id, login, login, HashContrasena(login + "-clave"), nivel});
  }
  // Answers the login dialog with the employee's login and password.
  static std::function<int(QDialog*)> Entrar(const QString& login) {
    return [login](QDialog* d) {
      auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      bool cerrado = false;
      QObject::connect(v, &QDialog::finished, [&cerrado] { cerrado = true; });
      v->txtLogin->setText(login);
      v->txtPassword->setText(login + "-clave");
      v->btnValidar->click();
      return cerrado ? v->result() : int(QDialog::Rejected);
    };
  }

  TSesionPrueba sesion;
  QPointer<TfrmPrincipal> principal;
  qint64 provincia = 0;
  QString nombre;
};

TEST_F(Frontera, AThrowingActionIsShownAndTheProgramAndItsTypingSurvive) {
  struct Caso {
    const char* accion;
    std::function<void()> abrir;
    TipoMensaje tipo;
    QString texto;  // a part of the message
  };
  const Caso casos[] = {
      // Consult without add on a new-card action: the card refuses to be made.
      {"actClientes_Nuevo", [] { TfrmFicha::CreateNueva<TfrmCP_Provincias>(nullptr); }, TipoMensaje::Aviso,
       QStringLiteral("No tiene Permisos")},
      // The database refuses the card's query: the server's own words reach the user.
      {"actClientes_Gestion", [this] { TfrmFicha::CreateConId<TfrmFichaRota>(nullptr, provincia); }, TipoMensaje::Error,
       QStringLiteral("TABLA_QUE_NO_EXISTE")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.accion);
    Derechos(c.accion, 2, {1, 1, 0, 0, 0, 0});
    RegistrarApertura(QString::fromLatin1(c.accion), c.abrir);
    QPointer<TfrmCP_Provincias> abierta = CardConTexto("Tecleada");
    ASSERT_EQ(Hijos(), 1);
    TRespondedorPrueba r;
    Disparar(c.accion);
    ASSERT_EQ(r.Mensajes().size(), 1u);
    EXPECT_EQ(r.Mensajes()[0].tipo, c.tipo);
    EXPECT_TRUE(r.Mensajes()[0].texto.contains(c.texto)) << r.Mensajes()[0].texto.toStdString();
    // No half-made card is left behind; the open one keeps what was typed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Hijos(), 1);
    ASSERT_FALSE(abierta.isNull());
    EXPECT_EQ(abierta->txtProvincia->text(), "Tecleada");
    EXPECT_TRUE(abierta->HayCambios());
    EXPECT_TRUE(principal->isVisible());
    EXPECT_TRUE(sesion.data->Cn().isOpen());
    abierta->cdsDatos->Cancel();
    delete abierta->parentWidget();
  }
}

TEST_F(Frontera, LeavingWithAChangedCardFollowsTheAnswer) {
  struct Caso {
    Respuesta respuesta;
    bool sale;
    bool guardado;
  };
  QString guardada = nombre;
  for (const Caso c : {Caso{Respuesta::Si, true, true}, Caso{Respuesta::No, true, false},
                       Caso{Respuesta::Cancelar, false, false}}) {
    SCOPED_TRACE(int(c.respuesta));
    const QString tecleado = QStringLiteral("Provincia %1").arg(int(c.respuesta));
    QPointer<TfrmCP_Provincias> f = CardConTexto(tecleado);
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::Si, c.respuesta});
    EXPECT_EQ(principal->Salir(), c.sale);
    EXPECT_EQ(r.Textos(), (QStringList{"\n¿ Desea salir de la Aplicación ?", GuardarCambios}));
    if (c.guardado) guardada = tecleado;
    EXPECT_EQ(ProvinciaGuardada(), guardada);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (c.sale) {
      EXPECT_TRUE(f.isNull());
      EXPECT_TRUE(principal.isNull());
      EXPECT_FALSE(sesion.data->Cn().isOpen());
    } else {
      // The program, the card and its typing stay.
      ASSERT_FALSE(f.isNull());
      ASSERT_FALSE(principal.isNull());
      EXPECT_EQ(f->txtProvincia->text(), tecleado);
      EXPECT_TRUE(f->HayCambios());
      EXPECT_TRUE(sesion.data->Cn().isOpen());
      return;  // the table ends with Cancelar
    }
    // The next case on a program started again.
    ASSERT_TRUE(sesion.data->AbrirCn(nullptr));
    principal = new TfrmPrincipal();
    principal->show();
  }
}

TEST_F(Frontera, AfterAChangeToAWeakerEmployeeNoWindowKeepsTheEarlierRights) {
  EmpleadoBD(801, "jefa", 4);
  EmpleadoBD(802, "becario", 2);
  Derechos("actAuxCP_Provincias", 4, {1, 1, 1, 1, 1, 0});
  Derechos("actAuxCP_Provincias", 2, {1, 0, 0, 0, 0, 0});
  RegistrarApertura("actAuxCP_Provincias", [] { TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr); });
  TRespondedorPrueba r;
  r.AlDialogo(Entrar("jefa"));
  principal->mnuCambiarUsuarioClick();
  ASSERT_EQ(NivelSeguridad, 4);
  principal->ActualizarAcciones();
  Disparar("actAuxCP_Provincias");
  ASSERT_EQ(Hijos(), 1);
  QPointer<QMdiSubWindow> lista = principal->MDIArea()->subWindowList().front();
  QPointer<TfrmCP_Provincias> f = CardConTexto("Cambio de la jefa");
  ASSERT_EQ(Hijos(), 2);

  // The same employee again (the lock's unlock): nothing is touched.
  r.AlDialogo(Entrar("jefa"));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(Hijos(), 2);
  EXPECT_TRUE(r.Textos().isEmpty());

  // F8 to the weaker employee: the card offers to save (yes or no, no cancel) and is closed,
  // the list is closed; the work of the one who typed it was hers to save.
  r.AlDialogo(Entrar("becario"));
  r.Respuestas({Respuesta::No});
  QAction* f8 = principal->findChild<QAction*>("mnuCambiarUsuario");
  ASSERT_NE(f8, nullptr);
  QTimer::singleShot(0, f8, &QAction::trigger);
  QTest::qWait(20);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(NivelSeguridad, 2);
  EXPECT_EQ(r.Textos(), QStringList{GuardarCambios});
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(lista.isNull());
  EXPECT_EQ(Hijos(), 0);
  EXPECT_EQ(ProvinciaGuardada(), nombre);
  // Opened again, the list has the new employee's rights only.
  Disparar("actAuxCP_Provincias");
  ASSERT_EQ(Hijos(), 1);
  auto* g = qobject_cast<TfrmGestion*>(principal->MDIArea()->subWindowList().front()->widget());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ObtenerDerechos(), (TDerechos{true, false, false, false, false, false}));
}

TEST_F(Frontera, AFailedUnlockEndsTheProgramAndReleasesTheWindowsAfterwards) {
  EmpleadoBD(801, "jefa", 4);
  TRespondedorPrueba r;
  r.AlDialogo(Entrar("jefa"));
  principal->mnuCambiarUsuarioClick();
  QPointer<TfrmCP_Provincias> f = CardConTexto("Sin guardar");
  // Nobody logs in at the lock: no question to whoever is at the counter.
  r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  principal->Bloqueo()->timerBloqueigTimer();
  EXPECT_TRUE(r.Textos().isEmpty());
  EXPECT_FALSE(sesion.data->Cn().isOpen());
  // Still there while the code that ran the lock returns; gone afterwards, unsaved.
  EXPECT_FALSE(f.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(principal.isNull());
  EXPECT_EQ(ProvinciaGuardada(), nombre);
}

TEST_F(Frontera, CardsAndListsOpenShowingTheirFields) {
  principal->resize(1400, 900);
  RegistrarApertura("actAuxCP_Provincias", [] { TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr); });
  Derechos("actAuxCP_Provincias", 2, {1, 1, 1, 1, 1, 0});
  Disparar("actAuxCP_Provincias");
  TfrmCP_Provincias* f = CardConTexto("X");
  QCoreApplication::processEvents();
  ASSERT_EQ(Hijos(), 2);
  const QRect area = principal->MDIArea()->viewport()->rect();
  for (QMdiSubWindow* sub : principal->MDIArea()->subWindowList()) {
    SCOPED_TRACE(sub->widget()->metaObject()->className());
    // At the size its contents ask for, inside the area, away from the corner.
    EXPECT_GE(sub->width(), std::min(sub->sizeHint().width(), area.width()));
    EXPECT_GE(sub->height(), std::min(sub->sizeHint().height(), area.height()));
    EXPECT_TRUE(area.contains(sub->geometry()));
    EXPECT_NE(sub->pos(), QPoint(0, 0));
  }
  // Every field of the card is inside what is shown.
  for (QWidget* campo : {static_cast<QWidget*>(f->txtProvincia), static_cast<QWidget*>(f->txtPais),
                         static_cast<QWidget*>(f->txtCP), static_cast<QWidget*>(f->txtPrefijo)}) {
    const QRect visible = f->rect();
    const QRect r(campo->mapTo(f, QPoint()), campo->size());
    EXPECT_TRUE(visible.contains(r)) << campo->objectName().toStdString();
  }
  f->cdsDatos->Cancel();
}

TEST_F(Frontera, TheRightsEditorFollowsTheRightsOfItsAction) {
  struct Caso {
    int nivel;
    std::array<int, 6> derechos;  // of actUtiles_ConfigSeguridad for that level; none when empty
    bool fila;
    bool abre;
    bool escribe;
  };
  const Caso casos[] = {
      {2, {0, 0, 0, 0, 0, 0}, false, false, false},
      {2, {1, 0, 0, 0, 0, 0}, true, true, false},
      {2, {1, 1, 0, 0, 0, 0}, true, true, true},
      {5, {0, 0, 0, 0, 0, 0}, false, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nivel * 10 + c.derechos[0] + c.derechos[1]);
    sesion.bd.Ejecutar("DELETE FROM AX_SEGURIDAD");
    if (c.fila) Derechos("actUtiles_ConfigSeguridad", c.nivel, c.derechos);
    sesion.data->RefrescarSeguridad();
    NivelSeguridad = c.nivel;
    TRespondedorPrueba r;
    Disparar("actUtiles_ConfigSeguridad");
    TfrmSeguridad* editor = nullptr;
    for (QMdiSubWindow* w : principal->MDIArea()->subWindowList())
      if (auto* e = qobject_cast<TfrmSeguridad*>(w->widget())) editor = e;
    if (!c.abre) {
      EXPECT_EQ(editor, nullptr);
      EXPECT_EQ(r.Textos(), QStringList{SinDerechos});
      continue;
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(r.Textos().isEmpty());
    editor->cmbPerfil->setCurrentIndex(editor->cmbPerfil->findData(3));
    const auto nodos = editor->treeOpciones->findItems(principal->Accion("actClientes_Gestion")->text().remove('&'),
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(nodos.isEmpty());
    editor->treeOpciones->setCurrentItem(nodos.front());
    EXPECT_EQ(editor->chkConsultar->isEnabled(), c.escribe);
    // Even a click that reaches the box writes only with the modify right.
    editor->chkConsultar->setChecked(true);
    editor->GuardarCambios();
    const int filas = sesion.bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD WHERE SEG_ACCION = 'actClientes_Gestion' "
                                      "AND SEG_NIV_ID = 3 AND SEG_ACCESO_CONSULTAR = 1").toInt();
    EXPECT_EQ(filas, c.escribe ? 1 : 0);
    if (!c.escribe) {
      EXPECT_EQ(r.Textos(), QStringList{"No tiene permisos para Modificar"});
    }
    delete editor->parentWidget();
  }
}

}  // namespace
