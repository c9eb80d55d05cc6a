#pragma once
// Shared routines: messages and questions, and the one helper that runs modal dialogs (every
// message and question of the program goes through these, so that tests can answer them);
// conversions of database values, dates, settings, SMS and e-mail checks, raw printing.
// No widget is used here: the boxes themselves are shown by the presenter the forms room
// installs (frame/forms/Rutines_Ventanas.h); the exports' writers live in export/.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <exception>
#include <optional>

#include "export/Exportar.h"

class QDialog;
class TField;

enum class TipoMensaje { Aviso, Error, Confirmar, ConfirmarCancelar, Informacion };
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

// How messages are shown and dialogs run when no responder is installed. The forms room
// installs message boxes and QDialog::exec (InstalarCajasMensaje); with no presenter at all
// (command-line tools) a message goes to the log, a question answers No and a dialog is rejected.
struct TPresentadorMensajes {
  std::function<Respuesta(TipoMensaje tipo, const QString& texto)> mensaje;
  std::function<int(QDialog* dialogo)> dialogo;
};
void InstalarPresentadorMensajes(TPresentadorMensajes presentador);

// Sees every warning and error before it is shown: it may act on a failure the text reveals
// (the data module reopens a lost connection) and give the text to show instead (the data
// module's says the server's words for foreign keys and lock conflicts in Spanish). The data
// module installs it; nullptr removes it.
using TVigilanteMensajes = std::function<QString(const QString& texto)>;
void InstalarVigilanteMensajes(TVigilanteMensajes vigilante);

void MostrarAviso(const QString& texto);
// Something went as asked (a finished export): an information box, not a warning.
void MostrarInformacion(const QString& texto);
void MostrarError(const QString& texto);
bool Confirmar(const QString& texto);
Respuesta ConfirmarCancelar(const QString& texto);

// The one place that turns an exception into a message: a refusal of the family of
// platform/Errores.h as a warning, any other exception as an error.
void MostrarExcepcion(const std::exception& e);
// Runs `trabajo` at a boundary of the event loop (an action, an opener, an event): whatever it
// throws is shown and goes no further. False when it threw.
bool EjecutarProtegido(const std::function<void()>& trabajo);

// Runs a modal dialog (QDialog::exec, or the responder in tests) and returns its result code.
int EjecutarModal(QDialog* dialogo);

// Hourglass cursor for the length of a scope (also when the work throws). Soltar gives the
// normal cursor back early (before a message the user must read), Retomar shows it again.
class TRelojEspera {
 public:
  TRelojEspera() { Retomar(); }
  ~TRelojEspera() { Soltar(); }
  TRelojEspera(const TRelojEspera&) = delete;
  TRelojEspera& operator=(const TRelojEspera&) = delete;
  void Soltar();
  void Retomar();

 private:
  bool activo_ = false;
};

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
// Whether the field holds something else than `valor` (empty equals only empty).
bool CampoDifiere(const TField& campo, const QVariant& valor);
// Assigns `valor` only when it differs, so that an unchanged value neither runs the field's
// rules nor marks the row changed. True when it assigned.
bool AsignarCampoSiCambia(TField& campo, const QVariant& valor);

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
// Saves a picture as JPEG with quality 50. False when it cannot be read or written.
bool ConvertirImagenAJpeg(const QString& origen, const QString& destino);

// ---- Exports (the writers are in export/Exportar.h)

// ExportarCSVConFormato with quote '"', separator ";", a header line, the current decimal separator.
bool ExportarCSV(const TTablaExportable& tabla, const QString& fichero);
// The CSV writer of export/ (EscribirCSV); on failure the user is told and false is returned.
bool ExportarCSVConFormato(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                           const QString& separador, bool conCabecera, QChar separadorDecimal);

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
