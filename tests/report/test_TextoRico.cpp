// Rich-text objects over columns kept as RTF or as HTML.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Datos.h"
#include "report/Painter.h"
#include "report/Report.h"

namespace {

// Pixels of the object drawn in pure red.
int PixelesRojos(const TfrxElemento& e) {
  QImage img(QSize(int(e.rect.width() * 4), int(e.rect.height() * 4)), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.scale(4, 4);
    p.translate(-e.rect.topLeft());
    DibujarElemento(p, e);
  }
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) ++n;
    }
  return n;
}

}  // namespace

TEST(TextoRico, ColumnaRtfSeConvierteYElHtmlSigue) {
  TfrxTemplate t;
  t.pagina = {210, 297, 10, 10, 10, 10};
  TfrxBand b;
  b.tipo = TfrxTipoBanda::MasterData;
  b.nombre = "MasterData1";
  b.dataset = "fdsTextos";
  b.alto = 6;
  b.estirar = true;
  TfrxObject o;
  o.tipo = TfrxTipoObjeto::RichText;
  o.nombre = "Observaciones";
  o.texto = "[OBS]";
  o.ancho = 100;
  o.alto = 5;
  o.estirar = true;
  b.objetos.push_back(o);
  t.bandas.push_back(b);

  TfrxMemoryDataSource textos("fdsTextos", {"OBS"});
  textos.Agregar({R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}{\cf1\b Uno}\par Dos\par Tr\u233?s\par})"});
  textos.Agregar({R"({\rtf1\ansi Uno})"});
  textos.Agregar({"<span style=\"color:#ff0000\">Uno</span><br>Dos<br>Tres"});
  TfrxReport r;
  r.plantilla = t;
  r.RegistrarDatos(&textos);
  const TfrxPreparedReport p = r.Preparar();
  const auto e = p.Elementos(0, "Observaciones");
  ASSERT_EQ(e.size(), 3u);

  // Three RTF paragraphs take three lines, the colour of the colour table is drawn.
  EXPECT_GT(e[0]->rect.height(), 2.5 * e[1]->rect.height());
  EXPECT_GT(PixelesRojos(*e[0]), 20);
  EXPECT_EQ(PixelesRojos(*e[1]), 0);
  // HTML is read as before.
  EXPECT_GT(PixelesRojos(*e[2]), 20);
}
