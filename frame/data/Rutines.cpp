/*
 * Gathers the helpers the program shares for messages, value conversion, dates, files, exports and
 * text checks. A message goes to the installed responder if there is one, otherwise to the
 * presenter, and without either to the log; modal dialogs follow the same order. Warnings and
 * errors pass through the watcher first, which may change their text. EjecutarProtegido turns
 * exceptions into such messages, so code run under it can simply throw. The value converters
 * return the caller's default for null or unreadable input.
 */
#include "frame/data/Rutines.h"

#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QUrl>
#include <cmath>

#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"
#include "platform/ImpresoraRaw.h"
#include "platform/Procesos.h"

namespace {
// Not owned here: the responder must live until another one, or nullptr, is installed.
TRespondedor* g_respondedor = nullptr;
TPresentadorMensajes g_presentador;
TVigilanteMensajes g_vigilante;

QString Vigilado(const QString& texto) {
  if (!g_vigilante) return texto;
  // A message is never lost because the watcher failed.
  try {
    return g_vigilante(texto);
  } catch (...) {
    return texto;
  }
}

// Without a presenter (command-line tools): the text goes to the log and nobody agrees.
Respuesta Presentar(TipoMensaje tipo, const QString& texto) {
  if (g_presentador.mensaje) return g_presentador.mensaje(tipo, texto);
  qWarning().noquote() << texto;
  return tipo == TipoMensaje::ConfirmarCancelar ? Respuesta::Cancelar : Respuesta::No;
}
}  // namespace

void InstalarRespondedor(TRespondedor* respondedor) { g_respondedor = respondedor; }
TRespondedor* RespondedorActual() { return g_respondedor; }
void InstalarPresentadorMensajes(TPresentadorMensajes presentador) { g_presentador = std::move(presentador); }
void InstalarVigilanteMensajes(TVigilanteMensajes vigilante) { g_vigilante = std::move(vigilante); }

void MostrarAviso(const QString& textoOriginal) {
  const QString texto = Vigilado(textoOriginal);
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Aviso, texto); return; }
  Presentar(TipoMensaje::Aviso, texto);
}

void MostrarInformacion(const QString& texto) {
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Informacion, texto); return; }
  Presentar(TipoMensaje::Informacion, texto);
}

void MostrarError(const QString& textoOriginal) {
  const QString texto = Vigilado(textoOriginal);
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Error, texto); return; }
  Presentar(TipoMensaje::Error, texto);
}

// Any answer other than Si counts as a refusal, including the No given when there is nobody to
// ask.
bool Confirmar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::Confirmar, texto) == Respuesta::Si;
  return Presentar(TipoMensaje::Confirmar, texto) == Respuesta::Si;
}

Respuesta ConfirmarCancelar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::ConfirmarCancelar, texto);
  return Presentar(TipoMensaje::ConfirmarCancelar, texto);
}

void MostrarExcepcion(const std::exception& e) {
  // EsRechazo chooses between a warning and an error. Other exceptions are shown as errors, with
  // what() read as UTF-8.
  if (const auto* m = dynamic_cast<const EMensajeUsuario*>(&e)) {
    if (m->EsRechazo()) MostrarAviso(m->Mensaje());
    else MostrarError(m->Mensaje());
    return;
  }
  MostrarError(QString::fromUtf8(e.what()));
}

// False means the failure has already been shown, so the caller need not report it again. An empty
// function counts as success.
bool EjecutarProtegido(const std::function<void()>& trabajo) {
  try {
    if (trabajo) trabajo();
    return true;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  } catch (...) {
    MostrarError(_("Se ha producido un error inesperado."));
  }
  return false;
}

int EjecutarModal(QDialog* dialogo) {
  if (g_respondedor) return g_respondedor->Dialogo(dialogo);
  if (g_presentador.dialogo) return g_presentador.dialogo(dialogo);
  qWarning("EjecutarModal: no dialog can be shown without the forms room");
  return 0;  // QDialog::Rejected
}

QString SaltosLinea(const QStringList& frases) { return frases.join(QLatin1Char('\n')); }

QString SaltosLinea(int n) { return n > 0 ? QString(n, QLatin1Char('\n')) : QString(); }

// ---- Text and numbers

QString NombreMes(int mes) {
  static const char* const kMeses[] = {"Enero",  "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                       "Julio",  "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  return mes >= 1 && mes <= 12 ? QString::fromLatin1(kMeses[mes - 1]) : QString();
}

// Positions count from 1, so 'b' in "abc" gives 2; a missing character turns indexOf's -1 into 0.
int PosicionCaracter(const QString& s, QChar c) { return int(s.indexOf(c)) + 1; }

// The guard is needed because QString::right returns the whole text for a negative count.
QString CopiarDerecha(const QString& s, int n) { return n > 0 ? s.right(n) : QString(); }

QString RepetirCaracter(QChar c, int n) { return n > 0 ? QString(n, c) : QString(); }

int ContarSubcadena(const QString& sub, const QString& s) {
  // An empty text is found at every position and would advance the search by 0, so the loop below
  // would never end.
  if (sub.isEmpty()) return 0;
  int n = 0;
  // Matches do not overlap: "aa" is counted once in "aaa" and twice in "aaaa".
  for (qsizetype i = s.indexOf(sub); i >= 0; i = s.indexOf(sub, i + sub.size())) ++n;
  return n;
}

namespace {
// Blank text, a fraction such as "3.5" and a number beyond 32 bits all give nothing; spaces around
// the number are accepted.
std::optional<int> Entero32(const QString& s) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}
}  // namespace

bool EsEntero(const QString& s) { return Entero32(s).has_value(); }

QString ConvertirAAscii(const QString& s) {
  QString res;
  res.reserve(s.size());
  // Decomposition splits "ñ" into "n" and a combining mark, which the loop drops, so "Peña €"
  // becomes "Pena ?".
  const QString descompuesto = s.normalized(QString::NormalizationForm_D);
  for (qsizetype i = 0; i < descompuesto.size(); ++i) {
    const QChar c = descompuesto[i];
    if (c.unicode() < 0x80) res.append(c);
    else if (c.category() == QChar::Mark_NonSpacing) continue;  // the accent of a letter
    else {
      // A surrogate pair is one character, so its second half is skipped and a single question
      // mark results.
      if (c.isHighSurrogate() && i + 1 < descompuesto.size()) ++i;
      res.append(QLatin1Char('?'));
    }
  }
  return res;
}

// ---- Values

bool CampoDifiere(const TField& campo, const QVariant& valor) {
  const QVariant actual = campo.Value();
  // Null differs from any value, even 0 or empty text, while two nulls are equal. Compare
  // therefore only sees two real values.
  if (actual.isNull() != valor.isNull()) return true;
  return !actual.isNull() && DataSetValues::Compare(actual, valor) != 0;
}

bool AsignarCampoSiCambia(TField& campo, const QVariant& valor) {
  // An equal value is never written, so the field is left untouched; the result tells whether
  // SetValue ran.
  if (!CampoDifiere(campo, valor)) return false;
  campo.SetValue(valor);
  return true;
}

qint64 VariantAEntero(const QVariant& v, qint64 defecto) {
  if (v.isNull()) return defecto;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      return std::isfinite(d) ? qint64(std::nearbyint(d)) : defecto;  // halves to even
    }
    case QMetaType::QString: {
      bool ok = false;
      const QString t = v.toString().trimmed();
      // Whole numbers are tried first because a double cannot hold every integer above 2^53
      // exactly. Text such as "3.5" then goes through the double and gives 4.
      const qint64 n = t.toLongLong(&ok);
      if (ok) return n;
      const double d = t.toDouble(&ok);
      return ok && std::isfinite(d) ? qint64(std::nearbyint(d)) : defecto;
    }
    default: {
      bool ok = false;
      const qint64 n = v.toLongLong(&ok);
      return ok ? n : defecto;
    }
  }
}

QString VariantACadena(const QVariant& v, const QString& defecto) {
  if (v.isNull()) return defecto;
  return TextoValor(v, SeparadorDecimalActual());
}

double VariantAReal(const QVariant& v, double defecto) {
  if (v.isNull()) return defecto;
  bool ok = false;
  // Text is read with a decimal point whatever the locale: "1.5" is accepted, "1,5" gives the
  // default.
  const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  return ok ? d : defecto;
}

// Goes through the text form, so unlike VariantAEntero it does not round: 2.5 gives the default.
int VariantTextoAEntero(const QVariant& v, int defecto) {
  if (v.isNull()) return defecto;
  return Entero32(v.toString()).value_or(defecto);
}

// ---- Dates

QDate PrimerDiaMes(const QDate& fecha) {
  return fecha.isValid() ? QDate(fecha.year(), fecha.month(), 1) : QDate();
}

QDate UltimoDiaMes(const QDate& fecha) {
  // Stepping back from the first of the next month handles every month length: 15 February 2024
  // leads to 1 March and then to 29 February.
  return fecha.isValid() ? PrimerDiaMes(fecha).addMonths(1).addDays(-1) : QDate();
}

int CalcularEdad(const QDate& fecha, const QDate& hoy) {
  if (!fecha.isValid() || !hoy.isValid()) return 0;
  // The order of the dates does not matter, as the day count is made positive. With 365.25 days to
  // a year, 7305 days give 20 and 7304 give 19.
  return int(std::trunc(double(std::llabs(fecha.daysTo(hoy))) / 365.25));
}

// ---- System and files

QString NombreEquipo() { return Plataforma::NombreEquipo(); }

bool ProcesoEnEjecucion(const QString& nombre) { return Plataforma::ProcesoEnEjecucion(nombre); }

QString LeerIni(const QString& seccion, const QString& clave, const QString& defecto) {
  // Only the path comes from TLentoraIni, so sections and keys outside ClaveIni can be read as
  // well.
  return TIniFile(TLentoraIni().Ruta()).ReadString(seccion, clave, defecto);
}

void TRelojEspera::Retomar() {
  // Qt stacks override cursors, so activo_ keeps one push per object however often this is called.
  // Without a GUI application there is no cursor to set.
  if (activo_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  activo_ = true;
}

void TRelojEspera::Soltar() {
  // Restoring without a push of its own would remove the cursor set by someone else.
  if (!activo_) return;
  QGuiApplication::restoreOverrideCursor();
  activo_ = false;
}

bool MostrarAyuda(const QString& tema) {
  // Names are appended directly to this folder, so it has to end with a separator.
  const QString carpeta = Plataforma::CarpetaPrograma();
  // A topic is a page name of the manual, never a path.
  const QString pagina = tema.isEmpty() ? QStringLiteral("index.htm") : QFileInfo(tema).fileName() + QStringLiteral(".htm");
  QString manual = QDir(carpeta + QStringLiteral("Ayuda")).filePath(pagina);
  if (!QFileInfo::exists(manual)) manual = carpeta + QStringLiteral("Ayuda.pdf");
  if (!QFileInfo::exists(manual)) {
    MostrarAviso(_("No se ha encontrado el manual de ayuda."));
    return false;
  }
  if (!Confirmar(_("¿Desea abrir el manual de ayuda?"))) return false;
  bool abierto = false;
  {
    // The inner block ends the life of reloj before an error message can be shown.
    TRelojEspera reloj;
    abierto = QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
  }
  if (!abierto) MostrarError(_("No se ha podido abrir el manual de ayuda."));
  return abierto;
}

std::optional<QByteArray> BytesImpresoraRaw(const QString& bytes) {
  QByteArray datos;
  for (const QString& item : bytes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (item.trimmed().isEmpty()) continue;
    const auto v = Entero32(item);
    // One unreadable item voids the whole list, even after the tenth. An empty list is valid and
    // gives no bytes.
    if (!v) return std::nullopt;
    // Keeps the first ten values and the low eight bits of each: 300 becomes 44 and -1 becomes
    // 255.
    if (datos.size() < 10) datos.append(char(*v & 0xFF));
  }
  return datos;
}

bool EnviarImpresoraRaw(const QString& impresora, const QString& bytes) {
  const auto datos = BytesImpresoraRaw(bytes);
  return datos && Plataforma::EnviarRaw(impresora, *datos, QStringLiteral("Printer Test"));
}

bool ConvertirImagenAJpeg(const QString& origen, const QString& destino) {
  QImage imagen;
  if (!imagen.load(origen)) return false;
  // The format is named so that it does not depend on the extension of destino; 50 is the quality
  // on Qt's scale of 0 to 100.
  return imagen.save(destino, "JPG", 50);
}

// ---- Exports

bool ExportarCSV(const TTablaExportable& tabla, const QString& fichero) {
  return ExportarCSVConFormato(tabla, fichero, QStringLiteral("\""), QStringLiteral(";"), true, SeparadorDecimalActual());
}

bool ExportarCSVConFormato(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                           const QString& separador, bool conCabecera, QChar separadorDecimal) {
  bool ok = false;
  {
    TRelojEspera reloj;
    ok = EscribirCSV(tabla, fichero, comillas, separador, conCabecera, separadorDecimal);
  }
  if (!ok)
    MostrarError(SaltosLinea({_("No se ha podido guardar el Archivo."),
                              _("Asegúrese de que el disco o el archivo no estén bloqueados.")}));
  return ok;
}

// ---- Optics

double RedondearCuarto(double x) {
  double entera = 0;
  // Working on the absolute value rounds halves away from zero: 1.125 gives 1.25 and -1.125 gives
  // -1.25. A fraction from 0.875 up carries into the whole part, so 2.9 gives 3.
  const double f = std::modf(std::fabs(x), &entera);
  const double paso = f < 0.125 ? 0 : f < 0.375 ? 0.25 : f < 0.625 ? 0.5 : f < 0.875 ? 0.75 : 1.0;
  const double r = entera + paso;
  // The test for 0 avoids a negative zero, for example from -0.1.
  return x < 0 && r != 0 ? -r : r;
}

// A radius of 7.5 gives 45; zero or a negative radius gives 0 instead of a division.
double RadioADioptrias(double radio) { return radio > 0 ? 337.5 / radio : 0; }

// ---- SMS and e-mail

namespace {
// These characters take two places in the GSM 7-bit alphabet, an escape and the character itself.
bool CuentaDoble(QChar c) {
  static const QString kDobles = QStringLiteral("€\\[]{}^~|");
  return kDobles.contains(c);
}
bool CaracterEmail(QChar c, bool local) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
         u == '_' || (local && u == '+');
}
}  // namespace

int LongitudSMS(const QString& s) {
  // Counts UTF-16 units plus one for each double character, so "10€" is 4 long.
  int n = int(s.size());
  for (QChar c : s)
    if (CuentaDoble(c)) ++n;
  return n;
}

QString RecortarSMS(const QString& s) {
  QString r = s;
  int longitud = LongitudSMS(r);
  while (longitud > 160 && !r.isEmpty()) {
    // Both halves of a surrogate pair go together, so no broken character is left at the end.
    const qsizetype quitar = r.size() >= 2 && r.back().isLowSurrogate() && r[r.size() - 2].isHighSurrogate() ? 2 : 1;
    // Subtracts exactly what LongitudSMS counted for the removed part, which saves a recount. With
    // 159 letters and a final "€" the length is 161, and one step brings it to 159.
    longitud -= quitar + (CuentaDoble(r.back()) ? 1 : 0);
    r.chop(quitar);
  }
  return r;
}

// Empty text passes, and '+' is refused; EmailValido accepts that sign only before the at sign.
bool CaracteresEmailValidos(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return CaracterEmail(c, false); });
}

bool EmailValido(const QString& s) {
  // The split is at the first at sign; a second one falls into dominio and fails the character
  // check at the end.
  const qsizetype arroba = s.indexOf(QLatin1Char('@'));
  if (arroba < 0 || s.contains(QLatin1String(".."))) return false;
  const QString local = s.left(arroba);
  const QString dominio = s.mid(arroba + 1);
  // The shortest domain accepted has four characters, as in "a.es"; this also makes the index
  // size() - 2 below valid.
  if (dominio.size() <= 3 || !dominio.contains(QLatin1Char('.'))) return false;
  // A dot in the last place but one would leave a one-letter ending, so "ab.c" is refused.
  if (dominio.front() == QLatin1Char('.') || dominio.back() == QLatin1Char('.') ||
      dominio[dominio.size() - 2] == QLatin1Char('.'))
    return false;
  if (local.isEmpty()) return false;
  return std::all_of(local.begin(), local.end(), [](QChar c) { return CaracterEmail(c, true); }) &&
         CaracteresEmailValidos(dominio);
}
