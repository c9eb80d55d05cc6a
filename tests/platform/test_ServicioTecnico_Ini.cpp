/*
 * Writes small ini files and checks what LeerServicioTecnicoIni makes of them: the delay, the
 * company and the list of technicians. The scope argument decides whether keys count wherever they
 * stand in the file or only inside [ServicioTecnico], so the tests read the same file with both
 * where the answers should agree or differ.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ServicioTecnico_Ini.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace Plataforma;

namespace {
// The file is closed when f goes out of scope, so the bytes are on disk before the caller reads
// them. ASSERT_TRUE requires a function returning void, as this one does.
void Escribir(const QString& ruta, const QByteArray& bytes) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(ServicioTecnicoIni, IncompleteTechniciansAreSkipped) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("ServicioTecnico.ini");
  // Technician 02 has a description but no connection, so it is dropped and three remain, with the
  // numbers 0, 1 and 3.
  Escribir(ruta,
           "[ServicioTecnico]\r\nDemora=2500\r\nEmpresa=Óptica Sol\r\n"
           "00_Descripcion=Marta\r\n00_Conexion=soporte.example:5500\r\n00_FTP_Servidor=ftp.example\r\n"
           "00_FTP_Login=m\r\n00_FTP_Password=p\r\n"
           "01_Descripcion=Jordi\r\n01_Conexion=10.0.0.2\r\n"
           "02_Descripcion=Sin conexión\r\n"
           "03_Descripcion=Luis\r\n03_Conexion=10.0.0.3::5600\r\n");
  for (auto ambito : {AmbitoServicioTecnico::TodoElFichero, AmbitoServicioTecnico::Seccion}) {
    const auto st = LeerServicioTecnicoIni(ruta, ambito);
    EXPECT_EQ(st.demora, 2500);
    EXPECT_EQ(st.empresa, "Óptica Sol");
    ASSERT_EQ(st.tecnicos.size(), 3);
    EXPECT_EQ(st.tecnicos[0].descripcion, "Marta");
    EXPECT_EQ(st.tecnicos[0].conexion, "soporte.example:5500");
    EXPECT_EQ(st.tecnicos[1].descripcion, "Jordi");
    EXPECT_EQ(st.tecnicos[2].numero, 3);  // the third in the list connects as number 03
    EXPECT_EQ(st.tecnicos[2].descripcion, "Luis");
    // The double colon is kept exactly as written.
    EXPECT_EQ(st.tecnicos[2].conexion, "10.0.0.3::5600");
  }
}

TEST(ServicioTecnicoIni, TwentyTechniciansAndDelayDefaults) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("ServicioTecnico.ini");
  QByteArray texto = "[ServicioTecnico]\nDemora=pronto\n";
  for (int n = 0; n < 21; ++n)
    texto += QString("%1_Descripcion=T%1\n%1_Conexion=host%1\n").arg(n, 2, 10, QChar('0')).toUtf8();
  Escribir(ruta, texto);
  const auto st = LeerServicioTecnicoIni(ruta, AmbitoServicioTecnico::Seccion);
  EXPECT_EQ(st.demora, 1000);  // not a number
  ASSERT_EQ(st.tecnicos.size(), 20);  // number 20 is beyond the list
  for (int n = 0; n < 20; ++n) EXPECT_EQ(st.tecnicos[n].conexion, QString("host%1").arg(n, 2, 10, QChar('0')));

  // A file that does not exist is no error: it gives the default delay and an empty list.
  const auto vacio = LeerServicioTecnicoIni(dir.filePath("no-existe.ini"), AmbitoServicioTecnico::TodoElFichero);
  EXPECT_EQ(vacio.demora, 1000);
  EXPECT_TRUE(vacio.tecnicos.isEmpty());
}

TEST(ServicioTecnicoIni, MainProgramFindsKeysInAnySectionLauncherOnlyInItsOwn) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("ServicioTecnico.ini");
  // The first Demora stands before any section. Reading the whole file gives 300 and Ana, the
  // first of each name; reading the section gives 400 and Pau.
  Escribir(ruta,
           "Demora=300\n[Otra]\n00_Descripcion=Ana\n00_Conexion=a.example\n"
           "[ServicioTecnico]\nDemora=400\n00_Descripcion=Pau\n00_Conexion=p.example\n");
  const auto principal = LeerServicioTecnicoIni(ruta, AmbitoServicioTecnico::TodoElFichero);
  EXPECT_EQ(principal.demora, 300);  // the first line of a name wins
  ASSERT_EQ(principal.tecnicos.size(), 1);
  EXPECT_EQ(principal.tecnicos[0].descripcion, "Ana");
  const auto lanzador = LeerServicioTecnicoIni(ruta, AmbitoServicioTecnico::Seccion);
  EXPECT_EQ(lanzador.demora, 400);
  ASSERT_EQ(lanzador.tecnicos.size(), 1);
  EXPECT_EQ(lanzador.tecnicos[0].conexion, "p.example");

  ASSERT_TRUE(GuardarEmpresaServicioTecnico(ruta, "Ópticas Brivo"));
  EXPECT_EQ(LeerServicioTecnicoIni(ruta, AmbitoServicioTecnico::Seccion).empresa, "Ópticas Brivo");
  // Saving the company must leave the section's other keys in place, so its one technician is
  // still found.
  EXPECT_EQ(LeerServicioTecnicoIni(ruta, AmbitoServicioTecnico::Seccion).tecnicos.size(), 1);
}
