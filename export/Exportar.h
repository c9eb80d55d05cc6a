#pragma once
// The exports' writers over one table interface: CSV, the web catalogue's XML, Excel (.xlsx,
// through libxlsxwriter), HTML and tab-separated text. Qt Core only; they show nothing (a
// failure is the false they return), the caller tells the user and holds the wait cursor.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

// What a field holds, for the writers that keep types (Excel cells, HTML alignment).
enum class TTipoCampoExportable { Texto, Numero, Booleano, Fecha, FechaHora };

// A table as the exports see it: named fields with display labels and visibility, rows of values.
// The dataset layer and any item model (TTablaModelo) can offer one.
class TTablaExportable {
 public:
  virtual ~TTablaExportable() = default;
  virtual QString Nombre() const = 0;  // component name, e.g. "cdsArticulos"
  virtual int NumCampos() const = 0;
  virtual QString NombreCampo(int campo) const = 0;
  virtual QString EtiquetaCampo(int campo) const = 0;
  virtual bool CampoVisible(int campo) const = 0;
  virtual int NumFilas() const = 0;
  virtual QVariant Valor(int fila, int campo) const = 0;
  virtual TTipoCampoExportable TipoCampo(int campo) const { (void)campo; return TTipoCampoExportable::Texto; }
  // A value as it is shown (the Excel, HTML and text writers write this); base: TextoValor.
  virtual QString TextoMostrado(int fila, int campo) const;
  // A nested detail field holds, for each row, the table of its detail rows.
  virtual bool EsDetalle(int campo) const { (void)campo; return false; }
  virtual const TTablaExportable* Detalle(int fila, int campo) const { (void)fila; (void)campo; return nullptr; }
};

// The columns of an item model as fields: labels from the horizontal header (DisplayRole),
// names from the header's UserRole (the label when there is none), values from EditRole.
class TTablaModelo : public TTablaExportable {
 public:
  TTablaModelo(QAbstractItemModel* modelo, QString nombre);
  void OcultarCampo(int campo);
  QString Nombre() const override { return nombre_; }
  int NumCampos() const override;
  QString NombreCampo(int campo) const override;
  QString EtiquetaCampo(int campo) const override;
  bool CampoVisible(int campo) const override;
  int NumFilas() const override;
  QVariant Valor(int fila, int campo) const override;

 private:
  QAbstractItemModel* modelo_;
  QString nombre_;
  QList<int> ocultos_;
};

// A field value as text: numbers with the given decimal separator and no thousands separator,
// dates as dd/MM/yyyy (with hh:mm:ss when there is a time of day), null as empty text.
QString TextoValor(const QVariant& v, QChar separadorDecimal);
// The decimal separator of the current locale.
QChar SeparadorDecimalActual();

// One line per row of the visible fields; each value enclosed in `comillas` (doubled inside)
// unless it is empty. The header holds the display labels in double quotes. CR LF line ends,
// UTF-8. False when the file could not be written.
bool EscribirCSV(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                 const QString& separador, bool conCabecera, QChar separadorDecimal);

// Every field of the table, a header row of display labels, then the rows:
// Excel: one sheet, bold header, numbers, booleans and dates as typed cells, the rest as shown;
// HTML: one table, numbers right-aligned; text: tab-separated, CR LF, tabs and line breaks
// inside values turned into blanks. UTF-8. False when the file could not be written.
bool EscribirXlsx(const TTablaExportable& tabla, const QString& fichero);
bool EscribirHtml(const TTablaExportable& tabla, const QString& fichero);
bool EscribirTexto(const TTablaExportable& tabla, const QString& fichero);

// XML export for the web catalogue: <Datos>, one element per table (name without its "cds" or
// "qry"), <fila> per row, one element per visible field, nested details inside their row.
class TXML_Exportar {
 public:
  void Iniciar(const QString& fichero, const QString& hojaEstilo = {});
  void ExportarDataSet(const TTablaExportable& tabla);
  // Closes <Datos> and writes the file as UTF-8. False when it could not be written.
  bool Finalizar();
  const QStringList& Lineas() const { return lineas_; }

 private:
  void Escribir(const TTablaExportable& tabla, const QString& nombre, int nivel);
  void Anadir(int nivel, const QString& texto);
  QStringList lineas_;
  QString fichero_;
};
