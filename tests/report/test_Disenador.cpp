// The designer edits a template and saves the same file, only with the rights to do so.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Datos.h"
#include "report/Designer.h"

namespace {

struct Mensajes {
  QStringList textos;
  Mensajes() {
    GanchosInforme().mostrarAviso = [this](const QString& s) { textos << s; };
    GanchosInforme().mostrarError = [this](const QString& s) { textos << s; };
  }
  ~Mensajes() {
    GanchosInforme().mostrarAviso = nullptr;
    GanchosInforme().mostrarError = nullptr;
  }
};

QByteArray Leer(const QString& f) {
  QFile x(f);
  return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
}

}  // namespace

TEST(Disenador, CargarYGuardarSinCambiosConservaLaPlantilla) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  TfrxTemplate original;
  original.Cargar(f);
  {
    TfrxDesigner d(f, true);
    ASSERT_TRUE(d.Guardar());
  }
  TfrxTemplate guardada;
  guardada.Cargar(f);
  EXPECT_EQ(guardada.ATexto(), original.ATexto());
  EXPECT_EQ(guardada.bandas.size(), original.bandas.size());
}

TEST(Disenador, EdicionesSeGuardanEnElMismoFichero) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
  Mensajes m;
  TfrxDesigner d(f, true);
  const QString memo = d.AgregarObjeto(TfrxTipoObjeto::Text, "MasterData1", 120, 0);
  d.SetPropiedad(memo, "text", "[CLIENTE] - [IMPORTE]");
  d.SetPropiedad(memo, "format", "#,##0.00");
  d.SetPropiedad(memo, "halign", "right");
  d.Mover(memo, 5, 2);
  d.Redimensionar(memo, 25, 6);
  const QString banda = d.AgregarBanda(TfrxTipoBanda::GroupHeader);
  d.SetPropiedad(banda, "condition", "[CLIENTE]");
  d.SetPropiedad(banda, "height", "9");
  ASSERT_TRUE(d.Eliminar("Logo"));
  ASSERT_TRUE(d.Eliminar("Child1"));
  d.SetPropiedad("MasterData1", "child", "");
  // A value the format refuses changes nothing.
  EXPECT_THROW(d.SetPropiedad(memo, "halign", "arriba"), EfrxError);
  EXPECT_THROW(d.SetPropiedad(memo, "name", "Cliente"), EfrxError);  // already taken
  ASSERT_TRUE(d.Guardar());
  EXPECT_FALSE(d.Modificado());

  TfrxTemplate t;
  t.Cargar(f);
  TfrxBand* b = nullptr;
  const TfrxObject* o = t.Objeto(memo, &b);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(b->nombre, "MasterData1");
  EXPECT_EQ(o->texto, "[CLIENTE] - [IMPORTE]");
  EXPECT_EQ(o->formato, "#,##0.00");
  EXPECT_EQ(o->alineacion & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_DOUBLE_EQ(o->x, 125);
  EXPECT_DOUBLE_EQ(o->y, 2);
  EXPECT_DOUBLE_EQ(o->ancho, 25);
  EXPECT_DOUBLE_EQ(o->alto, 6);
  EXPECT_EQ(t.Objeto("Logo"), nullptr);
  EXPECT_EQ(t.Banda("Child1"), nullptr);
  // The new group header sits among the group headers, before the master band, so it nests.
  const TfrxBand* gh = t.Banda(banda);
  ASSERT_NE(gh, nullptr);
  EXPECT_EQ(gh->condicion, "[CLIENTE]");
  EXPECT_DOUBLE_EQ(gh->alto, 9);
  EXPECT_LT(gh - &t.bandas.front(), t.Banda("MasterData1") - &t.bandas.front());
  EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join("; ").toStdString();

  // The saved file still prints.
  TfrxReport r;
  r.CargarPlantilla(f);
  TDatosEjemplo datos(4, 2);
  datos.Registrar(r);
  const auto p = r.Preparar();
  ASSERT_GE(p.NumPaginas(), 1);
  EXPECT_EQ(p.Elementos(0, memo).front()->texto, "Cliente 1 - 1,00");
}

TEST(Disenador, SinLosDosPermisosNoGuarda) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  const QByteArray antes = Leer(f);
  Mensajes m;
  TfrxDesigner d(f, false);
  d.Eliminar("Titulo");
  EXPECT_FALSE(d.Guardar());
  EXPECT_EQ(Leer(f), antes);
  EXPECT_EQ(m.textos.size(), 1);
}

TEST(Disenador, PlantillaQueFaltaSeNotifica) {
  Mensajes m;
  EXPECT_EQ(TfrxDesigner::Abrir("/no/existe/Factura.frf", true), nullptr);
  ASSERT_EQ(m.textos.size(), 1);
  EXPECT_TRUE(m.textos.first().contains("Factura.frf"));
}
