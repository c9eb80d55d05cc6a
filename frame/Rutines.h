#pragma once
// Shared routines: message boxes and questions, and the one helper that runs modal dialogs
// (every message and question of the program goes through these, so that tests can answer them);
// conversions of database values, dates, settings, exports, SMS and e-mail checks, raw printing.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QAbstractItemModel;
class QDialog;
class QPixmap;
class QWidget;

enum class TipoMensaje { Aviso, Error, Confirmar, ConfirmarCancelar };
enum class Respuesta { Si, No, Cancelar };

// Test seam. While a responder is installed, no box is shown: the responder is told what would
// have been shown and gives the answer. Dialog runs get the dialog and return its result code.
class TRespondedor {
 public:
  virtual ~TRespondedor() = default;
  virtual Respuesta Responder(TipoMensaje tipo, const QString& texto) = 0;
  virtual int Dialogo(QDialog* dialogo) = 0;
};
void InstalarRespondedor(TRespondedor* respondedor);  // nullptr removes it
TRespondedor* RespondedorActual();

void MostrarAviso(const QString& texto);
void MostrarError(const QString& texto);
bool Confirmar(const QString& texto);
Respuesta ConfirmarCancelar(const QString& texto);

// Runs a modal dialog (QDialog::exec, or the responder in tests) and returns its result code.
int EjecutarModal(QDialog* dialogo);

// Joins sentences with one line break; an empty sentence makes a blank line.
QString SaltosLinea(const QStringList& frases);
// N line breaks (the same break as above); empty for N of 0 or less.
QString SaltosLinea(int n);

// ---- Text and numbers

// "Enero" to "Diciembre" (untranslated) for 1 to 12, else empty.
QString NombreMes(int mes);
// First position of c in s counted from 1; 0 when absent.
int PosicionCaracter(const QString& s, QChar c);
// The last n characters of s (all of s when shorter).
QString CopiarDerecha(const QString& s, int n);
QString RepetirCaracter(QChar c, int n);
// Non-overlapping occurrences of sub in s.
int ContarSubcadena(const QString& sub, const QString& s);
// True when s (blanks around it allowed) is a whole number that fits an int.
bool EsEntero(const QString& s);
// s in US-ASCII for the raw ticket printer: accents are dropped ("Óptica" -> "Optica"),
// characters without an ASCII form become "?".
QString ConvertirAAscii(const QString& s);

// ---- Values read from datasets: a null value gives the default

// Numbers are rounded to the nearest integer, halves to even; a text that is no number gives the default.
qint64 VariantAEntero(const QVariant& v, qint64 defecto);
QString VariantACadena(const QVariant& v, const QString& defecto);
double VariantAReal(const QVariant& v, double defecto);
// The integer written in v's text when it is one (see EsEntero), else the default.
int VariantTextoAEntero(const QVariant& v, int defecto);
// A field value as text: numbers with the given decimal separator and no thousands separator,
// dates as dd/MM/yyyy (with hh:mm:ss when there is a time of day), null as empty text.
QString TextoValor(const QVariant& v, QChar separadorDecimal);

// ---- Dates

QDate PrimerDiaMes(const QDate& fecha);
QDate UltimoDiaMes(const QDate& fecha);
// Whole 365.25-day years between fecha and hoy (either order).
int CalcularEdad(const QDate& fecha, const QDate& hoy = QDate::currentDate());

// ---- System and files

QString NombreEquipo();
// True when a running process has this file name (case and ".exe" ignored).
bool ProcesoEnEjecucion(const QString& nombre);
// One value of the workstation settings file (the file of TLentoraIni).
QString LeerIni(const QString& seccion, const QString& clave, const QString& defecto);
// Opens the manual (the topic's page when given) with the desktop's handler once the user agrees.
// The manual is the folder "Ayuda" beside the program (index.htm, <tema>.htm) or "Ayuda.pdf".
// True when it was handed to the desktop.
bool MostrarAyuda(const QString& tema = {});
// Sends the first ten numbers of a comma list, each as one byte (its low eight bits), as one
// raw job to a print queue. False when the list holds something that is not a number or the
// job was not accepted.
bool EnviarImpresoraRaw(const QString& impresora, const QString& bytes);
// The bytes EnviarImpresoraRaw sends for a comma list; nothing when an item is not a number.
std::optional<QByteArray> BytesImpresoraRaw(const QString& bytes);
// The chart (any widget) painted into a new bitmap of its size.
QPixmap GraficoABitmap(QWidget* grafico);
// Saves a picture as JPEG with quality 50. False when it cannot be read or written.
bool ConvertirImagenAJpeg(const QString& origen, const QString& destino);

// ---- Exports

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

// Quote '"', separator ";", a header line, the current decimal separator.
bool ExportarCSV(const TTablaExportable& tabla, const QString& fichero);
// One line per row of the visible fields; each value enclosed in `comillas` (doubled inside)
// unless it is empty. The header holds the display labels in double quotes. CR LF line ends,
// UTF-8. On failure the user is told and false is returned.
bool ExportarCSVConFormato(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                           const QString& separador, bool conCabecera, QChar separadorDecimal);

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

// ---- Optics

// Dioptre values to quarters: the fraction below .125 is dropped, below .375 gives .25, below
// .625 gives .5, below .875 gives .75, else the next whole number. Negative values mirror it.
double RedondearCuarto(double x);
// A corneal radius in millimetres as dioptres: 337.5 / radio; 0 for a radius of 0 or less.
double RadioADioptrias(double radio);

// ---- SMS and e-mail

// Characters of the GSM extension set count twice.
int LongitudSMS(const QString& s);
// s cut at its end until LongitudSMS is 160 or less.
QString RecortarSMS(const QString& s);
// Every character an ASCII letter, digit, "-", "." or "_" (true for empty text).
bool CaracteresEmailValidos(const QString& s);
bool EmailValido(const QString& s);
