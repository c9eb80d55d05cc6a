/*
 * Writes a TTablaExportable to a file as CSV, Excel, HTML, tab-separated text or XML. The writers
 * walk the fields and rows by index and, apart from the typed Excel cells, turn values into text
 * through TextoValor, directly or by way of TextoMostrado. The text formats are built whole in
 * memory and handed to Plataforma::GuardarBytes in one call, while Excel output goes through
 * libxlsxwriter. TXML_Exportar keeps its lines between calls: Iniciar first, then ExportarDataSet
 * for each table, then Finalizar to write them.
 */
#include "export/Exportar.h"

#include <xlsxwriter.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include "dataset/Money.h"
#include "platform/Ficheros.h"

QString TextoValor(const QVariant& v, QChar separadorDecimal) {
  if (v.isNull()) return {};
  // Tested apart from the switch because the id of a custom type is given at run time and cannot
  // be a case label.
  if (v.typeId() == qMetaTypeId<Money>()) {
    // Cents at least, the third and fourth decimals when the value has them.
    const Money m = v.value<Money>();
    const QString plano = m.ToPlainString();
    const qsizetype punto = plano.indexOf(QLatin1Char('.'));
    // A plain "3.125" has 5 - 1 - 1 = 3 decimals and is kept whole; "3.1" has one and is written
    // again with two.
    QString t = punto >= 0 && plano.size() - punto - 1 > 2 ? plano : m.ToString(2);
    return t.replace(QLatin1Char('.'), separadorDecimal);
  }
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3. From 1e15 on,
      // this format changes to exponent notation.
      QString t = QString::number(v.toDouble(), 'g', 15);
      t.replace(QLatin1Char('.'), separadorDecimal);
      return t;
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // A value at exactly midnight counts as a date without time, so a real 00:00:00 is not
      // shown.
      return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                      : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

QChar SeparadorDecimalActual() {
  const QString punto = QLocale().decimalPoint();
  // The locale gives a string, of which the first character is taken; an empty one falls back to
  // the point.
  return punto.isEmpty() ? QLatin1Char('.') : punto.front();
}

QString TTablaExportable::TextoMostrado(int fila, int campo) const {
  return TextoValor(Valor(fila, campo), SeparadorDecimalActual());
}

// The model is borrowed, not owned, and must outlive this object. Rows are fetched here because
// rowCount covers just those already loaded, and the writers loop up to it.
TTablaModelo::TTablaModelo(QAbstractItemModel* modelo, QString nombre) : modelo_(modelo), nombre_(std::move(nombre)) {
  while (modelo_->canFetchMore({})) modelo_->fetchMore({});  // lazy models (SQL) hand over every row
}

// Hiding a field affects the CSV and XML writers, which ask CampoVisible; the Excel, HTML and text
// writers put out every field. Adding the same field twice does no harm.
void TTablaModelo::OcultarCampo(int campo) { ocultos_.append(campo); }
int TTablaModelo::NumCampos() const { return modelo_->columnCount(); }
QString TTablaModelo::EtiquetaCampo(int campo) const {
  return modelo_->headerData(campo, Qt::Horizontal, Qt::DisplayRole).toString();
}
QString TTablaModelo::NombreCampo(int campo) const {
  const QVariant nombre = modelo_->headerData(campo, Qt::Horizontal, Qt::UserRole);
  return nombre.isValid() && !nombre.toString().isEmpty() ? nombre.toString() : EtiquetaCampo(campo);
}
bool TTablaModelo::CampoVisible(int campo) const { return !ocultos_.contains(campo); }
int TTablaModelo::NumFilas() const { return modelo_->rowCount(); }
QVariant TTablaModelo::Valor(int fila, int campo) const {
  // EditRole gives the typed value rather than the view's formatted text, so TextoValor can apply
  // its own format. TipoCampo is not overridden here, so the Excel writer stores these values as
  // text cells.
  return modelo_->data(modelo_->index(fila, campo), Qt::EditRole);
}

namespace {
// Quotes inside the text are doubled before the outer ones are added: with a double quote as
// comillas, a "b" becomes "a ""b""". With empty comillas the text passes unchanged.
QString Entrecomillar(const QString& texto, const QString& comillas) {
  if (comillas.isEmpty()) return texto;
  QString t = texto;
  t.replace(comillas, comillas + comillas);
  return comillas + t + comillas;
}
}  // namespace

namespace {
// A text a spreadsheet would run as a formula ("=", "+", "-", "@", or a tab or return ahead)
// goes out as plain text, behind an apostrophe. Numbers and dates are not texts here.
QString TextoCSV(const QVariant& v, QChar separadorDecimal) {
  QString t = TextoValor(v, separadorDecimal);
  // The test looks at the value's type, not its text: the number -5 stays -5, while the string
  // "-5" becomes '-5. It runs before Entrecomillar, so the apostrophe ends up inside the quotes.
  if (v.typeId() == QMetaType::QString && !t.isEmpty() && QStringLiteral("=+-@\t\r").contains(t.front()))
    t.prepend(QLatin1Char('\''));
  return t;
}
}  // namespace

bool EscribirCSV(const TTablaExportable& tabla, const QString& fichero, const QString& comillas,
                 const QString& separador, bool conCabecera, QChar separadorDecimal) {
  QStringList lineas;
  QList<int> visibles;
  // The list is made once so that header and rows share the same columns in the same order. Detail
  // fields are left out because a nested table does not fit in one cell.
  for (int c = 0; c < tabla.NumCampos(); ++c)
    if (tabla.CampoVisible(c) && !tabla.EsDetalle(c)) visibles.append(c);
  if (conCabecera) {
    QStringList cabecera;
    // Labels are enclosed in double quotes whatever comillas holds, even when the values go
    // without quotes.
    for (int c : visibles) cabecera.append(Entrecomillar(tabla.EtiquetaCampo(c), QStringLiteral("\"")));
    lineas.append(cabecera.join(separador));
  }
  for (int f = 0; f < tabla.NumFilas(); ++f) {
    QStringList valores;
    for (int c : visibles) valores.append(Entrecomillar(TextoCSV(tabla.Valor(f, c), separadorDecimal), comillas));
    lineas.append(valores.join(separador));
  }
  QString texto = lineas.join(QStringLiteral("\r\n"));
  // The last line is terminated too; with no header and no rows the file is empty, without a stray
  // line end.
  if (!lineas.isEmpty()) texto += QStringLiteral("\r\n");
  return Plataforma::GuardarBytes(fichero, texto.toUtf8());
}

bool EscribirXlsx(const TTablaExportable& t, const QString& fichero) {
  const QByteArray ruta = QFile::encodeName(fichero);
  // The library assembles the file in workbook_close, which also frees the workbook and its
  // formats. Every path after this point must therefore reach that call, and its result tells
  // whether the file was written.
  lxw_workbook* libro = workbook_new(ruta.constData());
  if (!libro) return false;
  lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
  lxw_format* negrita = workbook_add_format(libro);
  format_set_bold(negrita);
  lxw_format* fecha = workbook_add_format(libro);
  // Excel stores dates as serial numbers; without a date format the cell would show the bare
  // number.
  format_set_num_format(fecha, "dd/mm/yyyy");
  lxw_format* fechaHora = workbook_add_format(libro);
  format_set_num_format(fechaHora, "dd/mm/yyyy hh:mm:ss");
  for (int c = 0; c < t.NumCampos(); ++c)
    worksheet_write_string(hoja, 0, lxw_col_t(c), t.EtiquetaCampo(c).toUtf8().constData(), negrita);
  for (int f = 0; f < t.NumFilas(); ++f) {
    // Row 0 holds the labels, so table row 0 goes to sheet row 1.
    const lxw_row_t fila = lxw_row_t(f + 1);
    for (int c = 0; c < t.NumCampos(); ++c) {
      const QVariant v = t.Valor(f, c);
      // A null leaves the cell empty; converted, it would appear as 0 or FALSE, or as an invalid
      // date.
      if (v.isNull()) continue;
      const lxw_col_t col = lxw_col_t(c);
      switch (t.TipoCampo(c)) {
        case TTipoCampoExportable::Numero:
          worksheet_write_number(hoja, fila, col, v.toDouble(), nullptr);  // money converts to double
          break;
        case TTipoCampoExportable::Booleano:
          worksheet_write_boolean(hoja, fila, col, v.toBool(), nullptr);
          break;
        case TTipoCampoExportable::Fecha: {
          const QDate d = v.toDate();
          lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
          worksheet_write_datetime(hoja, fila, col, &dt, fecha);
          break;
        }
        case TTipoCampoExportable::FechaHora: {
          const QDateTime d = v.toDateTime();
          // Seconds are passed as whole numbers, so milliseconds are dropped.
          lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                          double(d.time().second())};
          worksheet_write_datetime(hoja, fila, col, &dt, fechaHora);
          break;
        }
        case TTipoCampoExportable::Texto:
          worksheet_write_string(hoja, fila, col, t.TextoMostrado(f, c).toUtf8().constData(), nullptr);
      }
    }
  }
  return workbook_close(libro) == LXW_NO_ERROR;
}

bool EscribirHtml(const TTablaExportable& t, const QString& fichero) {
  QString h;
  // Name, labels and values are escaped as they are inserted, so a "<" in the data shows as text
  // instead of opening an element.
  h += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head><meta charset=\"utf-8\"/><title>%1</title></head>\r\n<body>\r\n"
                      "<table border=\"1\">\r\n<thead><tr>").arg(t.Nombre().toHtmlEscaped());
  for (int c = 0; c < t.NumCampos(); ++c) h += QStringLiteral("<th>") + t.EtiquetaCampo(c).toHtmlEscaped() + QStringLiteral("</th>");
  h += QStringLiteral("</tr></thead>\r\n<tbody>\r\n");
  for (int f = 0; f < t.NumFilas(); ++f) {
    h += QStringLiteral("<tr>");
    for (int c = 0; c < t.NumCampos(); ++c) {
      // The alignment follows the declared field type, not the value: a number held in a Texto
      // field stays at the left.
      h += t.TipoCampo(c) == TTipoCampoExportable::Numero ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
      h += t.TextoMostrado(f, c).toHtmlEscaped() + QStringLiteral("</td>");
    }
    h += QStringLiteral("</tr>\r\n");
  }
  h += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
  return Plataforma::GuardarBytes(fichero, h.toUtf8());
}

bool EscribirTexto(const TTablaExportable& t, const QString& fichero) {
  // Tab separated; a tab or line break inside a value would break the columns.
  auto limpio = [](QString s) {
    // Each character is replaced by one blank, so a CR LF pair leaves two and the length does not
    // change. Labels pass through here as well, since a tab in one would shift the header.
    for (QChar& ch : s)
      if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) ch = QLatin1Char(' ');
    return s;
  };
  QStringList lineas;
  QStringList cab;
  for (int c = 0; c < t.NumCampos(); ++c) cab << limpio(t.EtiquetaCampo(c));
  lineas << cab.join(QLatin1Char('\t'));
  for (int f = 0; f < t.NumFilas(); ++f) {
    QStringList v;
    for (int c = 0; c < t.NumCampos(); ++c) v << limpio(t.TextoMostrado(f, c));
    lineas << v.join(QLatin1Char('\t'));
  }
  return Plataforma::GuardarBytes(fichero, (lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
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
        // Characters above U+FFFF take two QChars; the pair is copied together and the index moves
        // past the second. A half without its partner falls to the next branch and is dropped, as
        // it has no valid UTF-8 form.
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
    // Accented letters from U+00C0 on are kept: "Código 1" becomes "Código_1". Below that only
    // ASCII letters, digits and "_", "-", "." pass, so "Nª" becomes "N_".
    const bool valido = (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-') || c == QLatin1Char('.') || (c.isLetter() && c.unicode() >= 0xC0);
    r += valido ? c : QLatin1Char('_');
  }
  // An XML name cannot begin with a digit, "-" or ".": "1año" becomes "_1año", and an empty name
  // becomes "_".
  if (r.isEmpty() || !(r.front().isLetter() || r.front() == QLatin1Char('_'))) r.prepend(QLatin1Char('_'));
  return r;
}
}  // namespace

// Clears the lines of an earlier export, so one object can write several files in turn. The file
// itself is not touched until Finalizar.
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
  Escribir(tabla, tabla.Nombre(), 1);
}

// Three blanks per level: a table at level 1 is indented by 3, its rows by 6 and their fields by
// 9.
void TXML_Exportar::Anadir(int nivel, const QString& texto) { lineas_.append(QString(nivel * 3, QLatin1Char(' ')) + texto); }

void TXML_Exportar::Escribir(const TTablaExportable& tabla, const QString& nombre, int nivel) {
  QString n = nombre;
  // Just one prefix is removed, matched with its case, and at most 100 characters after it are
  // kept: "cdsArticulos" becomes "Articulos".
  if (n.startsWith(QLatin1String("cds")) || n.startsWith(QLatin1String("qry"))) n = n.mid(3, 100);
  n = NombreXml(n);
  Anadir(nivel, QLatin1Char('<') + n + QLatin1Char('>'));
  for (int f = 0; f < tabla.NumFilas(); ++f) {
    Anadir(nivel + 1, QStringLiteral("<fila>"));
    for (int c = 0; c < tabla.NumCampos(); ++c) {
      // The detail test comes before the visibility one, so a nested table is written even if its
      // field is hidden. It recurses two levels deeper, level with the row's other fields; a null
      // Detalle writes nothing for that row.
      if (tabla.EsDetalle(c)) {
        if (const TTablaExportable* detalle = tabla.Detalle(f, c)) Escribir(*detalle, detalle->Nombre(), nivel + 2);
      } else if (tabla.CampoVisible(c)) {
        const QString campo = NombreXml(tabla.NombreCampo(c));
        const QString valor = TextoValor(tabla.Valor(f, c), SeparadorDecimalActual());
        Anadir(nivel + 2, QLatin1Char('<') + campo + QLatin1Char('>') + EscaparXml(valor) + QStringLiteral("</") +
                              campo + QLatin1Char('>'));
      }
    }
    Anadir(nivel + 1, QStringLiteral("</fila>"));
  }
  Anadir(nivel, QStringLiteral("</") + n + QLatin1Char('>'));
}

// Meant to be called once after each Iniciar: a second call would append another closing line to
// the same list.
bool TXML_Exportar::Finalizar() {
  lineas_.append(QStringLiteral("</Datos>"));
  return Plataforma::GuardarBytes(fichero_, (lineas_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

