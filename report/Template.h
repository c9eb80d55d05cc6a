#pragma once
// The report template: page setup, bands and their objects, variables. Lengths are millimetres,
// positions of objects are relative to their band. Loaded from and saved to the XML format
// described in report/FORMATO.md.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <vector>

#include "platform/Errores.h"

// Every failure of the engine (unreadable template, unknown field, bad expression) is one of these,
// with a message for the user.
class EfrxError : public EMensajeUsuario {
 public:
  explicit EfrxError(const QString& mensaje) : EMensajeUsuario(mensaje, TTipo::Fallo) {}
};

enum class TfrxTipoBanda {
  ReportTitle, PageHeader, GroupHeader, MasterData, DetailData, DetailFooter, GroupFooter,
  ReportSummary, PageFooter, Child
};
enum class TfrxTipoObjeto { Text, Picture, Line, Shape, Barcode, RichText, Chart };
enum class TfrxTipoGrafico { Bar, Line, Pie };
enum class TfrxForma { Rectangle, RoundRectangle, Ellipse };

QString NombreTipoBanda(TfrxTipoBanda tipo);
QString NombreTipoObjeto(TfrxTipoObjeto tipo);
bool TipoBandaDesdeNombre(const QString& nombre, TfrxTipoBanda& tipo);
bool TipoObjetoDesdeNombre(const QString& nombre, TfrxTipoObjeto& tipo);

struct TfrxObject {
  TfrxTipoObjeto tipo = TfrxTipoObjeto::Text;
  QString nombre;
  double x = 0, y = 0, ancho = 30, alto = 5;

  // Text: lines with [expressions]; rich text: HTML with [expressions]; barcode: the data
  // expression ("[CODIGO]"); chart: unused.
  QString texto;
  QString formato;              // number or date display format ("+ #0.00;- #0.00", "dd/mm/yyyy")
  QString fuente = "Arial";
  double tamanoFuente = 10;     // points
  bool negrita = false, cursiva = false, subrayado = false;
  QColor color = Qt::black;     // text colour, or line colour of lines and shapes
  QColor fondo;                 // invalid: transparent
  Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignTop;
  bool ajusteLinea = true;      // word wrap
  bool estirar = false;         // grows (and its band with it) to fit the text
  // Frame of a text, or outline of a line and a shape.
  bool marcoIzq = false, marcoSup = false, marcoDer = false, marcoInf = false;
  double grosorLinea = 0.2;     // mm

  // Picture: exactly one source.
  QString imagenCampo;          // "dataset.FIELD" or "FIELD" of the band's dataset (a blob)
  QString imagenArchivo;        // a file path
  QString imagenVariable;       // a variable holding an image or its bytes
  bool mantenerAspecto = true;

  TfrxForma forma = TfrxForma::Rectangle;

  QString simbologia = "CODE128"; // barcode symbology (see FORMATO.md)
  bool mostrarTexto = true;       // human-readable text under the bars

  TfrxTipoGrafico tipoGrafico = TfrxTipoGrafico::Bar;
  QString graficoDataset;       // the rows plotted
  QString graficoCategoria;     // expression giving each point's label
  QString graficoValor;         // expression giving each point's value
  QString titulo;               // chart title
};

struct TfrxBand {
  TfrxTipoBanda tipo = TfrxTipoBanda::MasterData;
  QString nombre;
  double alto = 10;
  QString dataset;              // MasterData and DetailData: the data source iterated
  QString condicion;            // GroupHeader: a new group starts when this expression changes
  QString grupo;                // GroupFooter: name of its GroupHeader (empty: the innermost open one)
  QString hija;                 // name of a Child band printed right after this one
  QString campoMaestro, campoDetalle;  // DetailData: rows whose detail field equals the master's
  bool estirar = false;         // the band grows with its stretching objects
  bool nuevaPagina = false;     // starts a new page before it is printed (not on an empty page)
  bool primeraPagina = true;    // PageHeader/PageFooter: also on the first page
  int columnas = 1;             // MasterData: labels across the page
  double anchoColumna = 0;      // width of one column; 0 = the printable width / columnas
  std::vector<TfrxObject> objetos;

  TfrxObject* Objeto(const QString& nombre);
};

struct TfrxPage {
  double ancho = 210, alto = 297;  // paper as it lies in the printer (already turned when landscape)
  double margenIzq = 10, margenSup = 10, margenDer = 10, margenInf = 10;  // negative = none
  bool Horizontal() const { return ancho > alto; }
};

struct TfrxVariable {
  QString nombre;
  QString valor;  // default value, a plain text; callers set the real value before preparing
};

class TfrxTemplate {
 public:
  QString nombre;
  QString datasetPorDefecto;    // where bare fields outside data bands are looked up
  TfrxPage pagina;
  std::vector<TfrxVariable> variables;
  std::vector<TfrxBand> bandas;

  TfrxBand* Banda(const QString& nombre);
  const TfrxBand* Banda(const QString& nombre) const;
  // The band and object with that name, wherever it is.
  TfrxObject* Objeto(const QString& nombre, TfrxBand** banda = nullptr);
  // When following the bands' "child" names comes back to a band already passed (a band its own
  // child, two bands each other's), the message naming the bands of the loop; empty otherwise.
  // Printing such a template would never end.
  QString CicloDeHijas() const;
  // A name of the form Prefix<n> not used by any band or object.
  QString NombreLibre(const QString& prefijo) const;

  // XML. Loading replaces the whole template; errors name the file and the problem.
  void Cargar(const QString& fichero);
  void CargarDeTexto(const QByteArray& xml, const QString& origen = QString());
  void Guardar(const QString& fichero) const;  // writes through a temporary file, atomically
  QByteArray ATexto() const;
};
