#pragma once
// A prepared report: pages of positioned items (a display list), in millimetres from the
// page's top-left corner. Preview, printing and every export draw or read these; tests check them.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "report/Template.h"

enum class TfrxTipoElemento { Texto, Imagen, Linea, Forma, Barras, Rico, Grafico };

struct TfrxTextoBarras {  // human-readable text of a barcode, relative to the item's corner
  QPointF posicion;       // baseline point; centred horizontally on it
  double tamano = 3;      // mm
  QString texto;
};

struct TfrxElemento {
  TfrxTipoElemento tipo = TfrxTipoElemento::Texto;
  QRectF rect;            // on the page, mm
  QString objeto;         // template object and band it came from
  QString banda;
  QString texto;          // text shown; HTML for rich text; barcode data; chart title

  QString fuente = "Arial";
  double tamanoFuente = 10;
  bool negrita = false, cursiva = false, subrayado = false;
  QColor color = Qt::black;
  QColor fondo;
  Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignTop;
  bool ajusteLinea = true;
  bool marcoIzq = false, marcoSup = false, marcoDer = false, marcoInf = false;
  double grosorLinea = 0.2;
  TfrxForma forma = TfrxForma::Rectangle;

  QImage imagen;
  bool mantenerAspecto = true;

  std::vector<QRectF> barras;          // relative to rect's corner, mm
  std::vector<TfrxTextoBarras> textosBarras;
  QString error;                       // a barcode that could not be encoded

  TfrxTipoGrafico tipoGrafico = TfrxTipoGrafico::Bar;
  QStringList categorias;
  std::vector<double> valores;
};

struct TfrxPaginaPreparada {
  double ancho = 210, alto = 297;  // mm
  std::vector<TfrxElemento> elementos;
  bool Horizontal() const { return ancho > alto; }
};

struct TfrxPreparedReport {
  std::vector<TfrxPaginaPreparada> paginas;
  int NumPaginas() const { return int(paginas.size()); }
  // Items of a page made from a template object (for tests and find).
  std::vector<const TfrxElemento*> Elementos(int pagina, const QString& objeto) const;
  // Every text item of the report, page by page, top to bottom, left to right.
  QStringList Textos(int pagina) const;
};
