// A workstation whose server restarts under an open card: the next operation fails once with
// a clear message, the connection is opened again, and the card's typing is saved by the retry.
// A list open meanwhile (its statement kept prepared on the old connection) reads again on the
// new one.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/admin/CP_Provincias.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// A database on a real server and the program's settings pointing at it.
class ReconexionServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(servidor.Iniciar(&error)) << error.toStdString();
    ASSERT_TRUE(carpeta.isValid());
    TOpcionesCreacion o;
    o.database = servidor.Database(carpeta.filePath(QStringLiteral("LENTORA.FDB")));
    o.usuario = servidor.Usuario();
    o.password = servidor.Password();
    o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
    o.passwordAdministrador = QStringLiteral("admin");
    o.passwordAplicacion = clave;
    ASSERT_TRUE(CrearBaseDatos(o, &error)) << error.toStdString();
    ruta = carpeta.path() + QLatin1Char('/');
    TIniFile(ruta + QStringLiteral("Lentora.ini")).WriteString("Conexion", "Database", o.database);
    qputenv("LENTORA_APP_PASSWORD", clave.toUtf8());
    ReiniciarGlobales();
  }
  void TearDown() override { qunsetenv("LENTORA_APP_PASSWORD"); }

  TServidorFirebird servidor;
  QTemporaryDir carpeta;
  const QString clave = QStringLiteral("ClaveApp-5120");
  QString ruta;
};

TEST_F(ReconexionServidor, UnReinicioDelServidorFallaUnaVezYElReintentoGuardaLoEscrito) {
  QString error;
  TRespondedorPrueba r;
  {
    TdmData data;
    data.SetCarpetaPrograma(ruta);
    ASSERT_TRUE(data.DataModuleCreate({"Lentora"})) << r.Textos().join("|").toStdString();
    // Only what happens from here on counts (a new database may warn about its version).
    auto nuevos = [&r, antes = r.Textos().size()] { return r.Textos().mid(antes); };

    auto* card = TfrmFicha::CreateNueva<TfrmCP_Provincias>(nullptr);
    card->txtProvincia->setFocus();
    QTest::keyClicks(card->txtProvincia, "Girona");
    ASSERT_TRUE(card->Guardar(false)) << nuevos().join("|").toStdString();
    const qint64 id = card->Clave();

    // The server goes down and comes back while the card is open; the user types meanwhile.
    servidor.Detener();
    ASSERT_TRUE(servidor.Reanudar(&error)) << error.toStdString();
    card->txtProvincia->selectAll();
    QTest::keyClicks(card->txtProvincia, "Lleida");

    // One failure, told in words, the typing kept.
    EXPECT_FALSE(card->Guardar(false));
    ASSERT_EQ(nuevos().size(), 1) << nuevos().join(" || ").toStdString();
    EXPECT_TRUE(nuevos()[0].contains("Se había perdido la conexión con el Servidor y se ha restablecido"))
        << nuevos()[0].toStdString();
    EXPECT_FALSE(nuevos()[0].contains("Error writing")) << nuevos()[0].toStdString();
    EXPECT_FALSE(nuevos()[0].contains(clave));
    EXPECT_EQ(card->txtProvincia->text(), "Lleida");

    // The retry saves it, and later operations work too.
    ASSERT_TRUE(card->Guardar(false)) << nuevos().join("|").toStdString();
    EXPECT_EQ(nuevos().size(), 1);
    QSqlQuery q(data.Cn());
    q.prepare(QStringLiteral("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = ?"));
    q.addBindValue(id);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toString(), "Lleida");
    q.finish();
    QSqlQuery rol(data.Cn());
    ASSERT_TRUE(rol.exec(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")) && rol.next());
    EXPECT_EQ(rol.value(0).toString().trimmed(), "APLICACION");
    rol.finish();
    delete card;
  }
}

TEST_F(ReconexionServidor, UnaListaAbiertaDuranteElReinicioLeeDeNuevoEnLaConexionNueva) {
  QString error;
  TRespondedorPrueba r;
  TdmData data;
  data.SetCarpetaPrograma(ruta);
  ASSERT_TRUE(data.DataModuleCreate({"Lentora"})) << r.Textos().join("|").toStdString();
  auto nuevos = [&r, antes = r.Textos().size()] { return r.Textos().mid(antes); };
  auto alta = [&](qint64 id, const QString& provincia) {
    QSqlQuery q(data.Cn());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (%1, '%2')").arg(id).arg(provincia)))
        << q.lastError().text().toStdString();
  };
  auto provincias = [](TfrmGestion* l) {
    QStringList out;
    for (int f = 0; f < l->cdsDatos->RecordCount(); ++f)
      out << l->cdsDatos->ValueAt(f, l->cdsDatos->FieldByName(QStringLiteral("PVN_PROVINCIA"))->Index()).toString();
    return out;
  };

  auto* lista = TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr);
  alta(900001, QStringLiteral("Girona"));
  lista->FichaGuardada(QVariant());  // what a card saved from the list asks of it
  ASSERT_TRUE(provincias(lista).contains("Girona")) << provincias(lista).join(",").toStdString();

  servidor.Detener();
  ASSERT_TRUE(servidor.Reanudar(&error)) << error.toStdString();
  // The reread meets the lost connection once and says so; the rows shown stay.
  lista->FichaGuardada(QVariant());
  ASSERT_EQ(nuevos().size(), 1) << nuevos().join(" || ").toStdString();
  EXPECT_TRUE(nuevos()[0].contains("Se había perdido la conexión con el Servidor y se ha restablecido"))
      << nuevos()[0].toStdString();
  EXPECT_TRUE(provincias(lista).contains("Girona"));
  // Then it reads on the new connection, what was written there included.
  alta(900002, QStringLiteral("Lleida"));
  lista->FichaGuardada(QVariant());
  EXPECT_EQ(nuevos().size(), 1) << nuevos().join(" || ").toStdString();
  EXPECT_TRUE(provincias(lista).contains("Lleida")) << provincias(lista).join(",").toStdString();
  lista->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
