/*
 * Holds free functions and two table helpers that stand between the program and Qt: questions to
 * the user, value conversion, exports and text checks. Messages and modal dialogs first look at
 * one shared pointer, g_respondedor, and fall back to real Qt windows when it is null. Exports
 * read rows through TTablaExportable, turn each value into text with TextoValor and end in
 * GuardarTexto, which does the writing. The XML export keeps its lines between calls, so it must
 * run as Iniciar, then ExportarDataSet per table, then Finalizar. Otherwise the functions keep no
 * state, and most report bad input through a default, an empty value or false.
 */
#include "frame/Rutines.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>
#include <cmath>

#include "frame/IniFile.h"
#include "frame/Lentora_Ini.h"
#include "frame/Traduccion.h"
#include "platform/ImpresoraRaw.h"
#include "platform/Procesos.h"

namespace {
// Not owned: whoever installs a responder must keep it alive until it has been replaced or removed
// with nullptr.
TRespondedor* g_respondedor = nullptr;

QWidget* VentanaActiva() { return QApplication::activeWindow(); }

QString TituloAplicacion() {
  const QString t = QApplication::applicationDisplayName();
  return t.isEmpty() ? QStringLiteral("Brivo Ópticas") : t;
}
}  // namespace

void InstalarRespondedor(TRespondedor* respondedor) { g_respondedor = respondedor; }
TRespondedor* RespondedorActual() { return g_respondedor; }

// The responder's answer is ignored here, since a notice has nothing to decide.
void MostrarAviso(const QString& texto) {
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Aviso, texto); return; }
  QMessageBox::warning(VentanaActiva(), TituloAplicacion(), texto);
}

void MostrarError(const QString& texto) {
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Error, texto); return; }
  QMessageBox::critical(VentanaActiva(), TituloAplicacion(), texto);
}

// Only an explicit yes gives true. A responder that answers No or Cancelar, or a box closed
// without pressing Yes, counts as a refusal.
bool Confirmar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::Confirmar, texto) == Respuesta::Si;
  QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto, QMessageBox::Yes | QMessageBox::No,
                   VentanaActiva());
  // The standard buttons are kept for their result codes and only their labels are replaced, so
  // the text follows the program's own translation.
  caja.button(QMessageBox::Yes)->setText(_("Sí"));
  caja.button(QMessageBox::No)->setText(_("No"));
  caja.setDefaultButton(QMessageBox::Yes);
  return caja.exec() == QMessageBox::Yes;
}

Respuesta ConfirmarCancelar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::ConfirmarCancelar, texto);
  QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, VentanaActiva());
  caja.button(QMessageBox::Yes)->setText(_("Sí"));
  caja.button(QMessageBox::No)->setText(_("No"));
  caja.button(QMessageBox::Cancel)->setText(_("Cancelar"));
  caja.setDefaultButton(QMessageBox::Yes);
  switch (caja.exec()) {
    case QMessageBox::Yes: return Respuesta::Si;
    case QMessageBox::No: return Respuesta::No;
    // Cancel and closing the box both land here, so a caller never takes a dismissed question for
    // a No.
    default: return Respuesta::Cancelar;
  }
}

// The dialog is not deleted here, so the caller can still read its fields after the run.
int EjecutarModal(QDialog* dialogo) {
  if (g_respondedor) return g_respondedor->Dialogo(dialogo);
  return dialogo->exec();
}

QString SaltosLinea(const QStringList& frases) { return frases.join(QLatin1Char('\n')); }

QString SaltosLinea(int n) { return n > 0 ? QString(n, QLatin1Char('\n')) : QString(); }

// ---- Text and numbers

QString NombreMes(int mes) {
  static const char* const kMeses[] = {"Enero",  "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                       "Julio",  "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  // The range check comes before the index: month 1 reads kMeses[0] and month 12 reads kMeses[11].
  return mes >= 1 && mes <= 12 ? QString::fromLatin1(kMeses[mes - 1]) : QString();
}

// indexOf gives -1 for an absent character, so adding 1 yields both the 1-based position and the 0
// that means not found.
int PosicionCaracter(const QString& s, QChar c) { return int(s.indexOf(c)) + 1; }

QString CopiarDerecha(const QString& s, int n) { return n > 0 ? s.right(n) : QString(); }

QString RepetirCaracter(QChar c, int n) { return n > 0 ? QString(n, c) : QString(); }

int ContarSubcadena(const QString& sub, const QString& s) {
  // An empty sub matches at every position and would never move the search forward, so the loop
  // below would not end.
  if (sub.isEmpty()) return 0;
  int n = 0;
  // The next search starts after the whole match, so "aa" in "aaaa" is found at 0 and 2 and counts
  // 2, not 3.
  for (qsizetype i = s.indexOf(sub); i >= 0; i = s.indexOf(sub, i + sub.size())) ++n;
  return n;
}

namespace {
// Shared strict parser behind EsEntero, VariantTextoAEntero and the raw printer list. toInt fails
// on decimals, grouping marks and overflow: " 42 " gives 42, while "4.2" and "2147483648" give
// nothing.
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
  // Decomposition splits an accented letter into its base letter and a combining mark, so "ñ"
  // becomes "n" plus a tilde that the loop drops.
  const QString descompuesto = s.normalized(QString::NormalizationForm_D);
  for (qsizetype i = 0; i < descompuesto.size(); ++i) {
    const QChar c = descompuesto[i];
    if (c.unicode() < 0x80) res.append(c);
    else if (c.category() == QChar::Mark_NonSpacing) continue;  // the accent of a letter
    else {
      // A character outside the basic plane takes two units; skipping the second makes it one "?"
      // instead of two.
      if (c.isHighSurrogate() && i + 1 < descompuesto.size()) ++i;
      res.append(QLatin1Char('?'));
    }
  }
  return res;
}

// ---- Values

qint64 VariantAEntero(const QVariant& v, qint64 defecto) {
  if (v.isNull()) return defecto;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // The finite check comes first because converting NaN or infinity to an integer is
      // undefined. 2.5 gives 2 and 3.5 gives 4.
      return std::isfinite(d) ? qint64(std::nearbyint(d)) : defecto;  // halves to even
    }
    case QMetaType::QString: {
      bool ok = false;
      const QString t = v.toString().trimmed();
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
  // Uses the decimal mark of the default locale, so 3.5 reads "3,5" where that mark is a comma.
  // The text is for display; VariantAReal would not read it back there.
  const QString punto = QLocale().decimalPoint();
  return TextoValor(v, punto.isEmpty() ? QLatin1Char('.') : punto.front());
}

double VariantAReal(const QVariant& v, double defecto) {
  if (v.isNull()) return defecto;
  bool ok = false;
  // Text is trimmed before parsing and needs a point as decimal mark, whatever the locale.
  const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  return ok ? d : defecto;
}

int VariantTextoAEntero(const QVariant& v, int defecto) {
  if (v.isNull()) return defecto;
  return Entero32(v.toString()).value_or(defecto);
}

QString TextoValor(const QVariant& v, QChar separadorDecimal) {
  if (v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3. From 1e15
      // upwards this format switches to an exponent. QString::number writes a point regardless of
      // locale, which the next step swaps for the requested mark.
      QString t = QString::number(v.toDouble(), 'g', 15);
      t.replace(QLatin1Char('.'), separadorDecimal);
      return t;
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // Midnight is taken as having no time of day, so a timestamp at exactly 00:00:00 is shown as
      // a bare date.
      return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                      : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

// ---- Dates

QDate PrimerDiaMes(const QDate& fecha) {
  return fecha.isValid() ? QDate(fecha.year(), fecha.month(), 1) : QDate();
}

QDate UltimoDiaMes(const QDate& fecha) {
  // Going through the first of the month avoids month-length trouble and handles leap years:
  // 15/02/2024 becomes 01/02, then 01/03, then 29/02.
  return fecha.isValid() ? PrimerDiaMes(fecha).addMonths(1).addDays(-1) : QDate();
}

int CalcularEdad(const QDate& fecha, const QDate& hoy) {
  if (!fecha.isValid() || !hoy.isValid()) return 0;
  // Works from the day count, not from the calendar birthday: 366 days give 1 and 365 days give 0.
  // The absolute value makes the order of the dates irrelevant.
  return int(std::trunc(double(std::llabs(fecha.daysTo(hoy))) / 365.25));
}

// ---- System and files

QString NombreEquipo() { return Plataforma::NombreEquipo(); }

bool ProcesoEnEjecucion(const QString& nombre) { return Plataforma::ProcesoEnEjecucion(nombre); }

QString LeerIni(const QString& seccion, const QString& clave, const QString& defecto) {
  return TIniFile(TLentoraIni().Ruta()).ReadString(seccion, clave, defecto);
}

namespace {
// Hourglass for the length of a scope.
struct TRelojArena {
  // Override cursors form a stack, so each push needs exactly one restore. Copying is deleted
  // because a copy's destructor would restore once too often.
  TRelojArena() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TRelojArena() { QApplication::restoreOverrideCursor(); }
  TRelojArena(const TRelojArena&) = delete;
  TRelojArena& operator=(const TRelojArena&) = delete;
};
}  // namespace

bool MostrarAyuda(const QString& tema) {
  const QString carpeta = Plataforma::CarpetaPrograma();
  // A topic is a page name of the manual, never a path.
  const QString pagina = tema.isEmpty() ? QStringLiteral("index.htm") : QFileInfo(tema).fileName() + QStringLiteral(".htm");
  // The folder names are appended without a slash, so the program folder must end with a
  // separator.
  QString manual = QDir(carpeta + QStringLiteral("Ayuda")).filePath(pagina);
  // A missing topic page falls back to the PDF as a whole, not to index.htm.
  if (!QFileInfo::exists(manual)) manual = carpeta + QStringLiteral("Ayuda.pdf");
  if (!QFileInfo::exists(manual)) {
    MostrarAviso(_("No se ha encontrado el manual de ayuda."));
    return false;
  }
  if (!Confirmar(_("¿Desea abrir el manual de ayuda?"))) return false;
  bool abierto = false;
  {
    // The inner scope ends the hourglass before the error box below can appear.
    TRelojArena reloj;
    abierto = QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
  }
  if (!abierto) MostrarError(_("No se ha podido abrir el manual de ayuda."));
  return abierto;
}

std::optional<QByteArray> BytesImpresoraRaw(const QString& bytes) {
  QByteArray datos;
  // Empty and blank items are skipped, so "27,,112" gives two bytes. An empty list gives an empty
  // array, which is different from the nullopt of a bad item.
  for (const QString& item : bytes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (item.trimmed().isEmpty()) continue;
    const auto v = Entero32(item);
    if (!v) return std::nullopt;
    // Items past the tenth are no longer stored but are still parsed, so a bad eleventh item
    // rejects the whole list. The mask keeps the low byte: 300 becomes 44.
    if (datos.size() < 10) datos.append(char(*v & 0xFF));
  }
  return datos;
}

bool EnviarImpresoraRaw(const QString& impresora, const QString& bytes) {
  const auto datos = BytesImpresoraRaw(bytes);
  // A list that cannot be parsed stops here, before anything reaches the printer.
  return datos && Plataforma::EnviarRaw(impresora, *datos, QStringLiteral("Printer Test"));
}

QPixmap GraficoABitmap(QWidget* grafico) { return grafico ? grafico->grab() : QPixmap(); }

bool ConvertirImagenAJpeg(const QString& origen, const QString& destino) {
  QImage imagen;
  if (!imagen.load(origen)) return false;
  // The format is named outright, so the file is a JPEG whatever extension destino has.
  return imagen.save(destino, "JPG", 50);
}

// ---- Exports

TTablaModelo::TTablaModelo(QAbstractItemModel* modelo, QString nombre) : modelo_(modelo), nombre_(std::move(nombre)) {
  while (modelo_->canFetchMore({})) modelo_->fetchMore({});  // lazy models (SQL) hand over every row
}

// Takes a column index. The column stays in the model and in NumCampos; only CampoVisible changes,
// and the exports ask it.
void TTablaModelo::OcultarCampo(int campo) { ocultos_.append(campo); }
int TTablaModelo::NumCampos() const { return modelo_->columnCount(); }
QString TTablaModelo::EtiquetaCampo(int campo) const {
  return modelo_->headerData(campo, Qt::Horizontal, Qt::DisplayRole).toString();
}
QString TTablaModelo::NombreCampo(int campo) const {
  const QVariant nombre = modelo_->headerData(campo, Qt::Horizontal, Qt::UserRole);
  // Models that set no UserRole header fall back to the label, so an export still gets a field
  // name.
  return nombre.isValid() && !nombre.toString().isEmpty() ? nombre.toString() : EtiquetaCampo(campo);
}
bool TTablaModelo::CampoVisible(int campo) const { return !ocultos_.contains(campo); }
int TTablaModelo::NumFilas() const { return modelo_->rowCount(); }
QVariant TTablaModelo::Valor(int fila, int campo) const {
  // EditRole asks for the underlying value rather than display text, leaving the formatting to
  // TextoValor.
  return modelo_->data(modelo_->index(fila, campo), Qt::EditRole);
}

namespace {
// With no quote character the text passes unchanged. Otherwise inner quotes are doubled: 5"
// becomes "5""" when the quote is a double quote.
QString Entrecomillar(const QString& texto, const QString& comillas) {
  if (comillas.isEmpty()) return texto;
  QString t = texto;
  t.replace(comillas, comillas + comillas);
  return comillas + t + comillas;
}

bool GuardarTexto(const QString& fichero, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // export leaves an existing file as it was.
  QSaveFile f(fichero);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) { f.cancelWriting(); return false; }
  return f.commit();
}
}  // namespace

bool ExportarCSV(const TTablaExportable& tabla, const QString& fichero) {
  const QString punto = QLocale().decimalPoint();
  return ExportarCSVConFormato(tabla, fichero, QStringLiteral("\""), QStringLiteral(";"), true,
                               punto.isEmpty() ? QLatin1Char('.') : punto.front());
}

bool ExportarCSVConFormato(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                           const QString& separador, bool conCabecera, QChar separadorDecimal) {
  bool ok = false;
  {
    TRelojArena reloj;
    QStringList lineas;
    // The columns are chosen once, so header and rows keep the same fields in the same order.
    // Detail fields are left out because a flat line cannot hold a table.
    QList<int> visibles;
    for (int c = 0; c < tabla.NumCampos(); ++c)
      if (tabla.CampoVisible(c) && !tabla.EsDetalle(c)) visibles.append(c);
    if (conCabecera) {
      QStringList cabecera;
      // Labels are put in double quotes even when comillas asks for another quote or none for the
      // values.
      for (int c : visibles) cabecera.append(Entrecomillar(tabla.EtiquetaCampo(c), QStringLiteral("\"")));
      lineas.append(cabecera.join(separador));
    }
    for (int f = 0; f < tabla.NumFilas(); ++f) {
      QStringList valores;
      for (int c : visibles) valores.append(Entrecomillar(TextoValor(tabla.Valor(f, c), separadorDecimal), comillas));
      lineas.append(valores.join(separador));
    }
    QString texto = lineas.join(QStringLiteral("\r\n"));
    // The last line gets its own line end. With no header and no rows the text stays empty and an
    // empty file is written.
    if (!lineas.isEmpty()) texto += QStringLiteral("\r\n");
    ok = GuardarTexto(fichero, texto.toUtf8());
  }
  if (!ok)
    MostrarError(SaltosLinea({_("No se ha podido guardar el Archivo."),
                              _("Asegúrese de que el disco o el archivo no estén bloqueados.")}));
  return ok;
}

namespace {
// Element content: the markup characters escaped, and the characters the catalogue's pages have
// always received as references kept so, as numeric references (valid in any XML).
QString EscaparXml(const QString& texto) {
  QString r;
  r.reserve(texto.size());
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto[i];
    switch (c.unicode()) {
      case '&': r += QLatin1String("&amp;"); break;
      case '>': r += QLatin1String("&gt;"); break;
      case '<': r += QLatin1String("&lt;"); break;
      case '"': r += QLatin1String("&quot;"); break;
      case '!': r += QLatin1String("&#33;"); break;
      case 0x20AC: r += QLatin1String("&#8364;"); break;  // euro sign
      case 0x00A1: r += QLatin1String("&#161;"); break;   // inverted exclamation mark
      case 0x00B0: r += QLatin1String("&#176;"); break;   // degree sign
      default:
        // A complete surrogate pair is copied as one character and the index moves past its second
        // half. A lone half falls to the next branch and is dropped, as it would make the XML
        // invalid.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
          r += c;
          r += texto[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF ||
                   (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                    c != QLatin1Char('\r'))) {
          // not allowed in XML 1.0: left out
        } else {
          r += c;
        }
    }
  }
  return r;
}

// A name usable as an XML element name: other characters become "_".
QString NombreXml(const QString& nombre) {
  QString r;
  for (QChar c : nombre) {
    const bool valido = (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-') || c == QLatin1Char('.') || (c.isLetter() && c.unicode() >= 0xC0);
    r += valido ? c : QLatin1Char('_');
  }
  // An XML name cannot start with a digit, "-" or ".", so "2 Precio" becomes "2_Precio" above and
  // "_2_Precio" here.
  if (r.isEmpty() || !(r.front().isLetter() || r.front() == QLatin1Char('_'))) r.prepend(QLatin1Char('_'));
  return r;
}
}  // namespace

// Clears the lines of an earlier run, so one object can serve several files. Nothing touches the
// disk until Finalizar.
void TXML_Exportar::Iniciar(const QString& fichero, const QString& hojaEstilo) {
  lineas_.clear();
  fichero_ = fichero;
  lineas_.append(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  if (!hojaEstilo.isEmpty())
    lineas_.append(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") + EscaparXml(hojaEstilo) +
                   QStringLiteral("\"?>"));
  lineas_.append(QStringLiteral("<Datos>"));
}

void TXML_Exportar::ExportarDataSet(const TTablaExportable& tabla) {
  TRelojArena reloj;
  Escribir(tabla, tabla.Nombre(), 1);
}

void TXML_Exportar::Anadir(int nivel, const QString& texto) { lineas_.append(QString(nivel * 3, QLatin1Char(' ')) + texto); }

// Calls itself for detail tables, two levels deeper so that they sit inside their fila element.
// Anadir indents three spaces per level, which puts a top table at 3, its rows at 6 and its fields
// at 9.
void TXML_Exportar::Escribir(const TTablaExportable& tabla, const QString& nombre, int nivel) {
  QString n = nombre;
  // The prefix test is case-sensitive, and at most 100 characters are kept after the prefix:
  // "cdsArticulos" gives "Articulos".
  if (n.startsWith(QLatin1String("cds")) || n.startsWith(QLatin1String("qry"))) n = n.mid(3, 100);
  n = NombreXml(n);
  Anadir(nivel, QLatin1Char('<') + n + QLatin1Char('>'));
  for (int f = 0; f < tabla.NumFilas(); ++f) {
    Anadir(nivel + 1, QStringLiteral("<fila>"));
    for (int c = 0; c < tabla.NumCampos(); ++c) {
      // Detail fields are tested before visibility, so OcultarCampo-style hiding does not affect
      // them. A row whose detail is null simply gets no nested element.
      if (tabla.EsDetalle(c)) {
        if (const TTablaExportable* detalle = tabla.Detalle(f, c)) Escribir(*detalle, detalle->Nombre(), nivel + 2);
      } else if (tabla.CampoVisible(c)) {
        const QString campo = NombreXml(tabla.NombreCampo(c));
        const QString punto = QLocale().decimalPoint();
        const QString valor = TextoValor(tabla.Valor(f, c), punto.isEmpty() ? QLatin1Char('.') : punto.front());
        Anadir(nivel + 2, QLatin1Char('<') + campo + QLatin1Char('>') + EscaparXml(valor) + QStringLiteral("</") +
                              campo + QLatin1Char('>'));
      }
    }
    Anadir(nivel + 1, QStringLiteral("</fila>"));
  }
  Anadir(nivel, QStringLiteral("</") + n + QLatin1Char('>'));
}

// Call once per Iniciar, because each call appends another closing tag. The lines stay available
// through Lineas afterwards.
bool TXML_Exportar::Finalizar() {
  lineas_.append(QStringLiteral("</Datos>"));
  return GuardarTexto(fichero_, (lineas_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// ---- Optics

double RedondearCuarto(double x) {
  double entera = 0;
  // Splits the absolute value, so both signs round alike: -1.30 has fraction 0.30, which gives
  // 0.25 and then -1.25. A step of 1.0 carries over, so 2.9 gives 3.
  const double f = std::modf(std::fabs(x), &entera);
  const double paso = f < 0.125 ? 0 : f < 0.375 ? 0.25 : f < 0.625 ? 0.5 : f < 0.875 ? 0.75 : 1.0;
  const double r = entera + paso;
  // The test for zero keeps small negatives such as -0.1 from returning negative zero, which could
  // print as "-0".
  return x < 0 && r != 0 ? -r : r;
}

// A radius of 7.5 gives 45 dioptres. The guard also prevents a division by zero.
double RadioADioptrias(double radio) { return radio > 0 ? 337.5 / radio : 0; }

// ---- SMS and e-mail

namespace {
// In the GSM alphabet these characters are sent as an escape plus a second code, hence two places
// each.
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
  // Starts from the UTF-16 length and adds one per double character: "10€" is 3 + 1 = 4.
  int n = int(s.size());
  for (QChar c : s)
    if (CuentaDoble(c)) ++n;
  return n;
}

QString RecortarSMS(const QString& s) {
  QString r = s;
  int longitud = LongitudSMS(r);
  while (longitud > 160 && !r.isEmpty()) {
    // Removes both halves of a surrogate pair together, so the cut never leaves half a character.
    const qsizetype quitar = r.size() >= 2 && r.back().isLowSurrogate() && r[r.size() - 2].isHighSurrogate() ? 2 : 1;
    // Subtracts the same weights LongitudSMS added, which saves a recount. With 159 plain letters
    // and a final "€" the length is 161; dropping the "€" leaves 159, so the result can be shorter
    // than 160.
    longitud -= quitar + (CuentaDoble(r.back()) ? 1 : 0);
    r.chop(quitar);
  }
  return r;
}

bool CaracteresEmailValidos(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return CaracterEmail(c, false); });
}

bool EmailValido(const QString& s) {
  const qsizetype arroba = s.indexOf(QLatin1Char('@'));
  // The split is at the first "@". A second one ends up in the domain and is refused by the
  // character check at the end.
  if (arroba < 0 || s.contains(QLatin1String(".."))) return false;
  const QString local = s.left(arroba);
  const QString dominio = s.mid(arroba + 1);
  // The length test must come first, since the checks below index the first, last and next-to-last
  // characters. "b.es" passes with four characters.
  if (dominio.size() <= 3 || !dominio.contains(QLatin1Char('.'))) return false;
  if (dominio.front() == QLatin1Char('.') || dominio.back() == QLatin1Char('.') ||
      dominio[dominio.size() - 2] == QLatin1Char('.'))
    return false;
  if (local.isEmpty()) return false;
  return std::all_of(local.begin(), local.end(), [](QChar c) { return CaracterEmail(c, true); }) &&
         CaracteresEmailValidos(dominio);
}
