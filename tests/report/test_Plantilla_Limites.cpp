// Templates that would never finish printing or would exhaust the stack: child bands in a loop,
// and expressions nested too deep. Each is refused with a message.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Errores.h"
#include "report/Designer.h"
#include "report/Expression.h"
#include "report/Report.h"

namespace {

QByteArray Plantilla(const QString& bandas) {
  return ("<report version=\"1\"><page width=\"210\" height=\"297\"/>" + bandas + "</report>").toUtf8();
}

// The message of the EfrxError `f` throws; empty when it throws none.
template <class F>
QString Mensaje(F&& f) {
  try {
    f();
  } catch (const EfrxError& e) {
    return e.Mensaje();
  }
  return QString();
}

const char* const kTitulo = "<band type=\"ReportTitle\" name=\"Titulo\" height=\"10\"%1/>";
const char* const kHija = "<band type=\"Child\" name=\"%1\" height=\"5\" child=\"%2\"/>";

}  // namespace

TEST(PlantillaLimites, ChildBandsInALoopAreRefusedWhenLoadedAndWhenPrepared) {
  struct Caso {
    QString bandas;
    QString ciclo;
  };
  const Caso casos[] = {
      {QString(kTitulo).arg(" child=\"H1\"") + QString(kHija).arg("H1", "H1"), "H1 → H1"},
      {QString(kTitulo).arg(" child=\"H1\"") + QString(kHija).arg("H1", "H2") + QString(kHija).arg("H2", "h1"),
       "H1 → H2 → H1"},
      {QString(kTitulo).arg(" child=\"Titulo\""), "Titulo → Titulo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bandas.toStdString());
    TfrxTemplate t;
    const QString m = Mensaje([&] { t.CargarDeTexto(Plantilla(c.bandas), "ciclo.frf"); });
    EXPECT_TRUE(m.contains("ciclo.frf")) << m.toStdString();
    EXPECT_TRUE(m.endsWith("Las bandas hijas forman un ciclo: " + c.ciclo)) << m.toStdString();
    EXPECT_TRUE(t.bandas.empty());  // nothing of it was taken
  }
  // A template put together in code reaches the engine without the loader's check.
  TfrxReport r;
  r.plantilla.CargarDeTexto(Plantilla(QString(kTitulo).arg(" child=\"H1\"") + QString(kHija).arg("H1", "")));
  EXPECT_EQ(r.Preparar().NumPaginas(), 1);
  r.plantilla.Banda("H1")->hija = "Titulo";
  EXPECT_EQ(Mensaje([&] { r.Preparar(); }), "Las bandas hijas forman un ciclo: Titulo → H1 → Titulo");
}

TEST(PlantillaLimites, DesignerRefusesAChildOrANameThatClosesALoop) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Cadena.frf");
  {
    TfrxTemplate t;
    t.CargarDeTexto(Plantilla(QString(kTitulo).arg(" child=\"H1\"") + QString(kHija).arg("H1", "H2") +
                              QString(kHija).arg("H2", "Suelta")));
    t.Guardar(f);
  }
  TfrxDesigner d(f, true);
  EXPECT_EQ(Mensaje([&] { d.SetPropiedad("H2", "child", "H1"); }), "Las bandas hijas forman un ciclo: H1 → H2 → H1");
  EXPECT_EQ(Mensaje([&] { d.SetPropiedad("H1", "child", "H1"); }), "Las bandas hijas forman un ciclo: H1 → H1");
  // H2 names a band "Suelta" that does not exist yet; renaming the title so would close the loop.
  EXPECT_EQ(Mensaje([&] { d.SetPropiedad("Titulo", "name", "Suelta"); }),
            "Las bandas hijas forman un ciclo: Suelta → H1 → H2 → Suelta");
  EXPECT_EQ(d.Plantilla().Banda("H2")->hija, "Suelta");
  EXPECT_EQ(d.Plantilla().Banda("H1")->hija, "H2");
  EXPECT_NE(d.Plantilla().Banda("Titulo"), nullptr);
  // A chain without a loop is still accepted.
  EXPECT_TRUE(Mensaje([&] { d.SetPropiedad("H2", "child", ""); }).isEmpty());
  EXPECT_TRUE(Mensaje([&] { d.SetPropiedad("H1", "child", "H2"); }).isEmpty());
}

TEST(PlantillaLimites, ExpressionsNestedTooDeepAreRefused) {
  struct Caso {
    QString texto;
    bool valida;
  };
  const int kHondo = 10000;
  const Caso casos[] = {
      {QString(kHondo, '(') + "1" + QString(kHondo, ')'), false},
      {QString(kHondo, '[') + "1" + QString(kHondo, ']'), false},
      {QString(kHondo, '-') + "1", false},
      {QStringLiteral("not ").repeated(kHondo) + "1", false},
      {QStringLiteral("UPPERCASE(").repeated(kHondo) + "'a'" + QString(kHondo, ')'), false},
      {"1" + QStringLiteral("+1").repeated(kHondo), false},
      {"1" + QStringLiteral(" and 1").repeated(kHondo), false},
      // What real templates write stays well inside.
      {QString(50, '(') + "1" + QString(50, ')'), true},
      {"1" + QStringLiteral("+1").repeated(150), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.left(30).toStdString());
    const QString m = Mensaje([&] { AnalizarExpresion(c.texto); });
    if (c.valida) EXPECT_TRUE(m.isEmpty()) << m.toStdString();
    else EXPECT_TRUE(m.startsWith("Expresión no válida") && m.endsWith("anidada a más de 200 niveles")) << m.left(200).toStdString();
  }
  // And through a template being prepared.
  TfrxReport r;
  r.plantilla.CargarDeTexto(Plantilla("<band type=\"ReportTitle\" name=\"Titulo\" height=\"10\"><text name=\"Memo1\" "
                                      "x=\"0\" y=\"0\" width=\"50\" height=\"5\">[" +
                                      QString(kHondo, '(') + "1" + QString(kHondo, ')') + "]</text></band>"));
  EXPECT_TRUE(Mensaje([&] { r.Preparar(); }).contains("anidada a más de 200 niveles"));
}
