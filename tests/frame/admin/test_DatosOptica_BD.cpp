// The shop card and list over the real shop table, and the check of the mail settings before
// sending e-mail in the shop's name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Globales.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

class DatosOptica : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_SMTP_AUTENTICACION, EMP_OCULTO) "
                  "VALUES (201, 201, 'Zeta', 0, 0)");
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);  // a value is taken on Enter or on leaving
  }
  static QList<TfrmDatosOptica*> Fichas() {
    QList<TfrmDatosOptica*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmDatosOptica*>(w); f && f->isVisible()) out << f;
    return out;
  }
  QString NombreEnLista(TClientDataSet* ds, qint64 id) {
    return ds->Lookup("ID", id, "EMP_NOMBRE_COMERCIAL").toString();
  }
  void Correo(const QVariantList& v) {
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_SERVIDOR = ?, EMP_E_MAIL = ?, EMP_SMTP_AUTENTICACION = ?, "
                  "EMP_SMTP_LOGIN = ?, EMP_SMTP_PASSWORD = ?, EMP_SMTP_PUERTO = ? WHERE ID = 101",
                  v);
    dmData->cdsEmpresas->Refresh();
  }
  TSesionPrueba s;
};

TEST_F(DatosOptica, SavedShopIsSeenAtOnceByTheSharedListsAndTheShopList) {
  auto* lista = TfrmGestion::MostrarGestion<TfrmDatosOptica_Gestion>(nullptr);
  ASSERT_EQ(lista->cdsDatos->RecordCount(), 2) << "every shop, whatever the current one";
  ASSERT_TRUE(dmData->cdsEmpresas->Locate("ID", 201));  // another window's row
  lista->cdsDatos->Locate("ID", 101);
  lista->EditarActual();
  ASSERT_EQ(Fichas().size(), 1);
  TfrmDatosOptica* f = Fichas().first();
  const QString razon = f->cdsDatos->FieldByName("EMP_RAZON_SOCIAL")->AsString();
  ASSERT_FALSE(razon.isEmpty());
  Escribir(f->txtNombreComercial, "Óptica Renombrada");
  QTest::keyClick(f->txtNombreComercial, Qt::Key_F3);
  EXPECT_EQ(s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = 101").toString(), "Óptica Renombrada");
  EXPECT_EQ(s.bd.Valor("SELECT EMP_RAZON_SOCIAL FROM AX_EMPRESAS WHERE ID = 101").toString(), razon)
      << "a legal name already filled is left alone";
  EXPECT_EQ(NombreEnLista(dmData->cdsEmpresas, 101), "Óptica Renombrada");
  EXPECT_EQ(NombreEnLista(dmData->cdsEmpresas_Activas, 101), "Óptica Renombrada");
  EXPECT_EQ(NombreEnLista(lista->cdsDatos, 101), "Óptica Renombrada");
  EXPECT_EQ(dmData->cdsEmpresas->FieldByName("ID")->AsLargeInt(), 201) << "the shared cursor stays";
  EXPECT_EQ(NombreOptica, "Óptica Renombrada");
}

TEST_F(DatosOptica, AWrongValueIsNamedByTheCaptionBesideIt) {
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, 201);
  QApplication::setActiveWindow(f);
  const size_t antes = r.Mensajes().size();
  Escribir(f->txtSmtpPuerto, "abc");
  QApplication::processEvents();
  ASSERT_GT(r.Mensajes().size(), antes);
  EXPECT_TRUE(r.Textos().last().contains("Puerto (por defecto 25)")) << r.Textos().last().toStdString();
  EXPECT_FALSE(r.Textos().last().contains("EMP_SMTP_PUERTO")) << r.Textos().last().toStdString();
}

TEST_F(DatosOptica, TradeNameFillsAnEmptyLegalNameAndPasswordIsMasked) {
  auto* f = TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, 201);
  EXPECT_EQ(f->txtSmtpPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(f->PanelTienda->isHidden());
  Escribir(f->txtNombreComercial, "Sol y Luz");
  EXPECT_EQ(f->cdsDatos->FieldByName("EMP_RAZON_SOCIAL")->AsString(), "Sol y Luz");
  Escribir(f->txtRazonSocial, "Sol y Luz S.L.");
  Escribir(f->txtNombreComercial, "Sol");
  EXPECT_EQ(f->cdsDatos->FieldByName("EMP_RAZON_SOCIAL")->AsString(), "Sol y Luz S.L.");
}

TEST_F(DatosOptica, F2CreatesNoShopOnTheCardNorTheList) {
  auto* f = TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, 101);
  QTest::keyClick(f->txtCIF, Qt::Key_F2);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse);
  auto* lista = TfrmGestion::MostrarGestion<TfrmDatosOptica_Gestion>(nullptr);
  QTest::keyClick(lista->gridResultats, Qt::Key_F2);
  lista->AltaFicha();
  EXPECT_EQ(Fichas().size(), 1);
  EXPECT_ANY_THROW(lista->cdsDatos->Append());
  EXPECT_EQ(dmData->cdsEmpresas->RecordCount(), 2);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_EMPRESAS").toInt(), 2);
}

TEST_F(DatosOptica, LogoMustBeAReadablePicture) {
  QTemporaryDir dir;
  const QString malo = dir.filePath("malo.jpg"), bueno = dir.filePath("logo.jpg");
  {
    QFile m(malo);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write("esto no es una imagen");
  }
  QImage img(8, 6, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(bueno, "JPG"));
  QFile b(bueno);
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray bytes = b.readAll();

  auto* f = TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, 101);
  TRespondedorPrueba r;
  auto elegir = [](const QString& fichero) {
    return [fichero](QDialog* d) {
      static_cast<QFileDialog*>(d)->selectFile(fichero);
      return int(QDialog::Accepted);
    };
  };
  r.AlDialogo(elegir(malo));
  f->btnFotoCarregar->click();
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Contiene("imagen")) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(f->cdsDatos->FieldByName("EMP_LOGO")->IsNull());

  r.AlDialogo(elegir(bueno));
  f->btnFotoCarregar->click();
  EXPECT_EQ(r.Mensajes().size(), 1u);
  EXPECT_FALSE(f->imgFoto->pixmap().isNull());
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_EQ(s.bd.Valor("SELECT EMP_LOGO FROM AX_EMPRESAS WHERE ID = 101").toByteArray(), bytes);

  f->btnFotoBorrar->click();
  EXPECT_TRUE(f->imgFoto->pixmap().isNull());
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_TRUE(s.bd.Valor("SELECT EMP_LOGO FROM AX_EMPRESAS WHERE ID = 101").isNull());
}

TEST_F(DatosOptica, MailCheckNeedsServerAddressAndLoginWhenAuthenticated) {
  struct Caso {
    const char* nombre;
    QVariantList valores;  // server, address, authentication, login, password, port
    bool completo;
    int puerto;
  };
  const Caso casos[] = {
      {"nothing", {QVariant(), QVariant(), 0, QVariant(), QVariant(), QVariant()}, false, 25},
      {"server without address", {"smtp.x.es", QVariant(), 0, QVariant(), QVariant(), QVariant()}, false, 25},
      {"address without server", {QVariant(), "a@x.es", 0, QVariant(), QVariant(), QVariant()}, false, 25},
      {"server and address", {"smtp.x.es", "a@x.es", 0, QVariant(), QVariant(), 0}, true, 25},
      {"authentication without password", {"smtp.x.es", "a@x.es", 1, "a", QVariant(), QVariant()}, false, 25},
      {"authentication without login", {"smtp.x.es", "a@x.es", 1, "", "pw", QVariant()}, false, 25},
      {"authentication complete", {"smtp.x.es", "a@x.es", 1, "a", "pw", 587}, true, 587},
  };
  const QString pregunta = "No se han definido los Datos de Correo Saliente de la Óptica\n¿ Desea hacerlo ahora ?";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Correo(c.valores);
    ASSERT_TRUE(dmData->cdsEmpresas->Locate("ID", 201));
    TRespondedorPrueba r;
    if (!c.completo) r.Respuestas({Respuesta::No});
    TDatosCorreoOptica d;
    EXPECT_EQ(ComprobarDatosCorreo(&d), c.completo);
    EXPECT_EQ(dmData->cdsEmpresas->FieldByName("ID")->AsLargeInt(), IdOptica) << "on the shop checked";
    if (c.completo) {
      EXPECT_TRUE(r.Textos().isEmpty());
      EXPECT_EQ(d.servidor, "smtp.x.es");
      EXPECT_EQ(d.email, "a@x.es");
      EXPECT_EQ(d.puerto, c.puerto);
    } else {
      EXPECT_EQ(r.Textos(), QStringList{pregunta});
    }
    EXPECT_TRUE(Fichas().isEmpty());
  }
}

TEST_F(DatosOptica, AnsweringYesOpensTheCurrentShopsCard) {
  Correo({"smtp.x.es", QVariant(), 0, QVariant(), QVariant(), QVariant()});
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  EXPECT_FALSE(ComprobarDatosCorreo());
  ASSERT_EQ(Fichas().size(), 1);
  EXPECT_EQ(Fichas().first()->Clave(), IdOptica);
}

// A sender checks, is offered the card, fills in the mail account there and checks again; it then
// reads the shop's row from the shared list, which must be the current shop's even though another
// window had moved it away.
TEST_F(DatosOptica, SenderFillsInTheMailAccountThenReadsTheCurrentShopFromTheSharedList) {
  ASSERT_TRUE(dmData->cdsEmpresas->Locate("ID", 201));
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  EXPECT_FALSE(ComprobarDatosCorreo());
  ASSERT_EQ(Fichas().size(), 1);
  TfrmDatosOptica* f = Fichas().first();
  Escribir(f->txtSmtpServidor, "smtp.tienda.es");
  Escribir(f->txtEMail, "tienda@tienda.es");
  ASSERT_TRUE(f->Guardar(false));
  f->CerrarConfirmando(false, false);

  ASSERT_TRUE(dmData->cdsEmpresas->Locate("ID", 201));
  TDatosCorreoOptica d;
  ASSERT_TRUE(ComprobarDatosCorreo(&d));
  EXPECT_EQ(r.Textos().size(), 1) << "asked only the first time";
  EXPECT_EQ(d.id, IdOptica);
  EXPECT_EQ(d.servidor, "smtp.tienda.es");
  EXPECT_EQ(d.puerto, 25);
  EXPECT_EQ(dmData->cdsEmpresas->FieldByName("ID")->AsLargeInt(), IdOptica);
  EXPECT_EQ(dmData->cdsEmpresas->FieldByName("EMP_E_MAIL")->AsString(), "tienda@tienda.es");
}

}  // namespace
