// The preview navigates pages, finds texts across pages and saves by file type.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Datos.h"
#include "report/Preview.h"

TEST(VistaPrevia, NavegaBuscaYGuarda) {
  TDatosEjemplo d(120, 1000);
  TfrxReport r;
  r.CargarPlantilla(PlantillaEjemplo());
  d.Registrar(r);
  TfrxPreview v(r.Preparar());
  const int n = v.Informe().NumPaginas();
  ASSERT_GT(n, 3);
  // Page indexes start at 0 and one past the end is clamped: n + 5 lands on n - 1.
  v.IrAPagina(n + 5);
  EXPECT_EQ(v.PaginaActual(), n - 1);
  v.IrAPagina(0);
  EXPECT_TRUE(v.Buscar("Cliente 120"));
  EXPECT_EQ(v.PaginaActual(), n - 1);
  EXPECT_FALSE(v.Buscar("no está en el informe"));
  v.SetZoom(100);
  // A zoom of 100 is cut down to the limit of 8.
  EXPECT_DOUBLE_EQ(v.Zoom(), 8.0);

  QStringList errores;
  // The hook holds a reference to the local list, so it is cleared before the list goes out of
  // scope.
  GanchosInforme().mostrarError = [&](const QString& s) { errores << s; };
  QTemporaryDir dir;
  EXPECT_TRUE(v.Guardar(dir.filePath("a.csv")));
  EXPECT_TRUE(v.Guardar(dir.filePath("a.txt")));
  EXPECT_TRUE(v.Guardar(dir.filePath("a.pdf")));
  EXPECT_FALSE(v.Guardar("/no/existe/a.pdf"));
  GanchosInforme().mostrarError = nullptr;
  EXPECT_EQ(errores.size(), 1);
  QFile txt(dir.filePath("a.txt"));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  // Form feeds stand between pages, so n pages give n - 1 of them.
  EXPECT_EQ(txt.readAll().count('\f'), n - 1);
}
