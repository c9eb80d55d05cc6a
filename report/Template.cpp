/*
 * Reads report templates from XML and writes them back. Loading passes the bytes to a stream
 * reader, and a small helper turns attributes into typed values or throws EfrxError with the
 * source and line. Saving walks pages, variables, bands and objects the other way, and both
 * directions share the name tables, so a type's spelling lives in one place. A load fills a fresh
 * template that replaces the current one only after the checks have passed. Name lookups ignore
 * case and also serve the check for cycles of child bands and the search for an unused name.
 */
#include "report/Template.h"

#include <algorithm>

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "platform/Ficheros.h"
#include "report/Ganchos.h"

namespace {

// The enum value is held as an int so that one row type and one pair of lookups serve all the
// enums.
struct ParNombre {
  int valor;
  const char* nombre;
};

// These spellings are the file format: changing one makes templates saved with the old name fail
// to load.
const ParNombre kBandas[] = {
    {int(TfrxTipoBanda::ReportTitle), "ReportTitle"},   {int(TfrxTipoBanda::PageHeader), "PageHeader"},
    {int(TfrxTipoBanda::GroupHeader), "GroupHeader"},   {int(TfrxTipoBanda::MasterData), "MasterData"},
    {int(TfrxTipoBanda::DetailData), "DetailData"},     {int(TfrxTipoBanda::DetailFooter), "DetailFooter"},
    {int(TfrxTipoBanda::GroupFooter), "GroupFooter"},   {int(TfrxTipoBanda::ReportSummary), "ReportSummary"},
    {int(TfrxTipoBanda::PageFooter), "PageFooter"},     {int(TfrxTipoBanda::Child), "Child"}};

const ParNombre kObjetos[] = {
    {int(TfrxTipoObjeto::Text), "text"},       {int(TfrxTipoObjeto::Picture), "picture"},
    {int(TfrxTipoObjeto::Line), "line"},       {int(TfrxTipoObjeto::Shape), "shape"},
    {int(TfrxTipoObjeto::Barcode), "barcode"}, {int(TfrxTipoObjeto::RichText), "richtext"},
    {int(TfrxTipoObjeto::Chart), "chart"}};

const ParNombre kGraficos[] = {{int(TfrxTipoGrafico::Bar), "bar"},
                               {int(TfrxTipoGrafico::Line), "line"},
                               {int(TfrxTipoGrafico::Pie), "pie"}};
const ParNombre kFormas[] = {{int(TfrxForma::Rectangle), "rectangle"},
                             {int(TfrxForma::RoundRectangle), "roundrect"},
                             {int(TfrxForma::Ellipse), "ellipse"}};

// Taking the table as an array reference lets the compiler deduce its length. A value without a
// row gives an empty string, so a new enum value needs its row before templates that use it can be
// written.
template <size_t N>
QString Nombre(const ParNombre (&tabla)[N], int valor) {
  for (const auto& p : tabla)
    if (p.valor == valor) return QString::fromLatin1(p.nombre);
  return QString();
}

// Ignores case, so "masterdata" finds MasterData. `valor` is written only on a match; after false
// it still holds what the caller put there.
template <size_t N>
bool Valor(const ParNombre (&tabla)[N], const QString& nombre, int& valor) {
  for (const auto& p : tabla)
    if (nombre.compare(QLatin1String(p.nombre), Qt::CaseInsensitive) == 0) {
      valor = p.valor;
      return true;
    }
  return false;
}

QString Num(double v) { return QString::number(v, 'g', 12); }
QString Bool(bool v) { return v ? "true" : "false"; }

// Typed access to the attributes of the element the reader stands on. It holds a reference to that
// reader, so attributes must be fetched before the reader moves to a child or to the end tag. An
// absent attribute gives the caller's default; a malformed value ends the load through Fallo.
class Lector {
 public:
  Lector(QXmlStreamReader& xml, QString origen) : xml_(xml), origen_(std::move(origen)) {}

  // Being noreturn lets Logico end with this call and no return value after it.
  [[noreturn]] void Fallo(const QString& que) const {
    throw EfrxError(TraducirInforme("Plantilla de informe no válida") + " (" + origen_ + ", " +
                    TraducirInforme("línea") + " " + QString::number(xml_.lineNumber()) + "): " + que);
  }
  // Only an absent attribute gives the default; one that is present but empty comes back empty. So
  // halign="" is refused in LeerObjeto instead of meaning left.
  QString Texto(const char* nombre, const QString& defecto = QString()) const {
    const auto a = xml_.attributes();
    return a.hasAttribute(nombre) ? a.value(nombre).toString() : defecto;
  }
  double Numero(const char* nombre, double defecto) const {
    const auto a = xml_.attributes();
    if (!a.hasAttribute(nombre)) return defecto;
    bool ok = false;
    const double v = a.value(nombre).toDouble(&ok);
    if (!ok) Fallo(QString("%1=\"%2\"").arg(nombre, a.value(nombre).toString()));
    return v;
  }
  // Accepts true, false, 1 and 0 in any case; a word such as "yes" fails rather than counting as
  // false.
  bool Logico(const char* nombre, bool defecto) const {
    const auto a = xml_.attributes();
    if (!a.hasAttribute(nombre)) return defecto;
    const QString v = a.value(nombre).toString().toLower();
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    Fallo(QString("%1=\"%2\"").arg(nombre, v));
  }
  // Here an empty attribute counts as absent, unlike in Texto.
  QColor Color(const char* nombre, const QColor& defecto) const {
    const QString v = Texto(nombre);
    if (v.isEmpty()) return defecto;
    QColor c = QColor::fromString(v);
    if (!c.isValid()) Fallo(QString("%1=\"%2\"").arg(nombre, v));
    return c;
  }

 private:
  QXmlStreamReader& xml_;
  QString origen_;
};

// Fills an object whose type the caller has already set. Every attribute is read whatever the
// type, and those left out get their default, so the function needs no branch per type.
void LeerObjeto(QXmlStreamReader& xml, Lector& l, TfrxObject& o) {
  o.nombre = l.Texto("name");
  if (o.nombre.isEmpty()) l.Fallo(TraducirInforme("objeto sin nombre"));
  o.x = l.Numero("x", 0);
  o.y = l.Numero("y", 0);
  // Passing the field's own value as the default keeps the one the struct was built with when the
  // attribute is missing.
  o.ancho = l.Numero("width", o.ancho);
  o.alto = l.Numero("height", o.alto);
  o.formato = l.Texto("format");
  o.fuente = l.Texto("font", o.fuente);
  o.tamanoFuente = l.Numero("fontSize", o.tamanoFuente);
  o.negrita = l.Logico("bold", false);
  o.cursiva = l.Logico("italic", false);
  o.subrayado = l.Logico("underline", false);
  o.color = l.Color("color", Qt::black);
  o.fondo = l.Color("fill", QColor());
  // The two directions are parsed apart and joined below. These words are compared exactly, so
  // "Center" fails, while shape and chartType go through Valor and ignore case.
  Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
  const QString ha = l.Texto("halign", "left"), va = l.Texto("valign", "top");
  if (ha == "center") h = Qt::AlignHCenter;
  else if (ha == "right") h = Qt::AlignRight;
  else if (ha == "justify") h = Qt::AlignJustify;
  else if (ha != "left") l.Fallo("halign=\"" + ha + "\"");
  if (va == "center") v = Qt::AlignVCenter;
  else if (va == "bottom") v = Qt::AlignBottom;
  else if (va != "top") l.Fallo("valign=\"" + va + "\"");
  o.alineacion = h | v;
  o.ajusteLinea = l.Logico("wordWrap", true);
  o.estirar = l.Logico("stretch", false);
  // The sides add up: "left, top" sets two borders, the spaces are trimmed and empty parts
  // skipped. No frame attribute means an empty list and no change to the flags.
  const QStringList marco = l.Texto("frame").split(',', Qt::SkipEmptyParts);
  for (const QString& m : marco) {
    const QString s = m.trimmed();
    if (s == "all") o.marcoIzq = o.marcoSup = o.marcoDer = o.marcoInf = true;
    else if (s == "left") o.marcoIzq = true;
    else if (s == "top") o.marcoSup = true;
    else if (s == "right") o.marcoDer = true;
    else if (s == "bottom") o.marcoInf = true;
    else l.Fallo("frame=\"" + s + "\"");
  }
  o.grosorLinea = l.Numero("lineWidth", o.grosorLinea);
  o.imagenCampo = l.Texto("field");
  o.imagenArchivo = l.Texto("file");
  o.imagenVariable = l.Texto("variable");
  o.mantenerAspecto = l.Logico("keepAspect", true);
  int v2 = 0;
  const QString forma = l.Texto("shape", "rectangle");
  // `v2` can be shared by both lookups because a failed one throws before the value is used.
  if (!Valor(kFormas, forma, v2)) l.Fallo("shape=\"" + forma + "\"");
  o.forma = TfrxForma(v2);
  o.simbologia = l.Texto("symbology", o.simbologia).toUpper();
  o.mostrarTexto = l.Logico("showText", true);
  const QString tg = l.Texto("chartType", "bar");
  if (!Valor(kGraficos, tg, v2)) l.Fallo("chartType=\"" + tg + "\"");
  o.tipoGrafico = TfrxTipoGrafico(v2);
  o.graficoDataset = l.Texto("dataset");
  o.graficoCategoria = l.Texto("category");
  o.graficoValor = l.Texto("value");
  o.titulo = l.Texto("title");
  // Must stay last: it moves the reader to the object's end tag, where the attributes are gone.
  // Text inside nested elements is taken in too instead of raising an error.
  o.texto = xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

// Counterpart of LeerObjeto, but selective: an attribute is written only for the object types that
// the conditions below name. A new attribute needs a line in both functions to survive a save and
// reload.
void EscribirObjeto(QXmlStreamWriter& w, const TfrxObject& o) {
  w.writeStartElement(Nombre(kObjetos, int(o.tipo)));
  w.writeAttribute("name", o.nombre);
  w.writeAttribute("x", Num(o.x));
  w.writeAttribute("y", Num(o.y));
  w.writeAttribute("width", Num(o.ancho));
  w.writeAttribute("height", Num(o.alto));
  const bool conTexto = o.tipo == TfrxTipoObjeto::Text || o.tipo == TfrxTipoObjeto::Barcode ||
                        o.tipo == TfrxTipoObjeto::RichText;
  if (o.tipo == TfrxTipoObjeto::Text || o.tipo == TfrxTipoObjeto::Barcode) {
    w.writeAttribute("font", o.fuente);
    w.writeAttribute("fontSize", Num(o.tamanoFuente));
  }
  if (o.tipo == TfrxTipoObjeto::Text) {
    if (!o.formato.isEmpty()) w.writeAttribute("format", o.formato);
    if (o.negrita) w.writeAttribute("bold", "true");
    if (o.cursiva) w.writeAttribute("italic", "true");
    if (o.subrayado) w.writeAttribute("underline", "true");
    // The field holds both directions combined, so each is masked out before comparing; a text
    // centred both ways would otherwise equal neither constant.
    const Qt::Alignment h = o.alineacion & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = o.alineacion & Qt::AlignVertical_Mask;
    w.writeAttribute("halign", h == Qt::AlignHCenter ? "center" : h == Qt::AlignRight ? "right"
                                 : h == Qt::AlignJustify ? "justify" : "left");
    w.writeAttribute("valign", v == Qt::AlignVCenter ? "center" : v == Qt::AlignBottom ? "bottom" : "top");
    w.writeAttribute("wordWrap", Bool(o.ajusteLinea));
  }
  if (o.tipo == TfrxTipoObjeto::Text || o.tipo == TfrxTipoObjeto::RichText) w.writeAttribute("stretch", Bool(o.estirar));
  // Black is what LeerObjeto assumes, so it is left out.
  if (o.color != QColor(Qt::black)) w.writeAttribute("color", o.color.name());
  if (o.fondo.isValid()) w.writeAttribute("fill", o.fondo.name());
  // Sides are listed singly; "all" is a shorthand for reading only, and comes back as
  // "left,top,right,bottom".
  QStringList marco;
  if (o.marcoIzq) marco << "left";
  if (o.marcoSup) marco << "top";
  if (o.marcoDer) marco << "right";
  if (o.marcoInf) marco << "bottom";
  if (!marco.isEmpty()) w.writeAttribute("frame", marco.join(','));
  // For other types the width matters only when there is a border to draw.
  if (o.tipo == TfrxTipoObjeto::Line || o.tipo == TfrxTipoObjeto::Shape || !marco.isEmpty())
    w.writeAttribute("lineWidth", Num(o.grosorLinea));
  if (o.tipo == TfrxTipoObjeto::Shape) w.writeAttribute("shape", Nombre(kFormas, int(o.forma)));
  if (o.tipo == TfrxTipoObjeto::Picture) {
    if (!o.imagenCampo.isEmpty()) w.writeAttribute("field", o.imagenCampo);
    if (!o.imagenArchivo.isEmpty()) w.writeAttribute("file", o.imagenArchivo);
    if (!o.imagenVariable.isEmpty()) w.writeAttribute("variable", o.imagenVariable);
    w.writeAttribute("keepAspect", Bool(o.mantenerAspecto));
  }
  if (o.tipo == TfrxTipoObjeto::Barcode) {
    w.writeAttribute("symbology", o.simbologia);
    w.writeAttribute("showText", Bool(o.mostrarTexto));
  }
  if (o.tipo == TfrxTipoObjeto::Chart) {
    w.writeAttribute("chartType", Nombre(kGraficos, int(o.tipoGrafico)));
    w.writeAttribute("dataset", o.graficoDataset);
    w.writeAttribute("category", o.graficoCategoria);
    w.writeAttribute("value", o.graficoValor);
    if (!o.titulo.isEmpty()) w.writeAttribute("title", o.titulo);
  }
  // writeCharacters escapes markup, so a text holding < or & stays text and is not read back as
  // elements.
  if (conTexto && !o.texto.isEmpty()) w.writeCharacters(o.texto);
  w.writeEndElement();
}

}  // namespace

QString NombreTipoBanda(TfrxTipoBanda tipo) { return Nombre(kBandas, int(tipo)); }
QString NombreTipoObjeto(TfrxTipoObjeto tipo) { return Nombre(kObjetos, int(tipo)); }
// On an unknown name `tipo` is left as it was; the caller must test the result.
bool TipoBandaDesdeNombre(const QString& nombre, TfrxTipoBanda& tipo) {
  int v = 0;
  if (!Valor(kBandas, nombre, v)) return false;
  tipo = TfrxTipoBanda(v);
  return true;
}
bool TipoObjetoDesdeNombre(const QString& nombre, TfrxTipoObjeto& tipo) {
  int v = 0;
  if (!Valor(kObjetos, nombre, v)) return false;
  tipo = TfrxTipoObjeto(v);
  return true;
}

// The first match wins, and the pointer is to the element inside `objetos`, so changes through it
// change the band.
TfrxObject* TfrxBand::Objeto(const QString& n) {
  for (auto& o : objetos)
    if (o.nombre.compare(n, Qt::CaseInsensitive) == 0) return &o;
  return nullptr;
}

TfrxBand* TfrxTemplate::Banda(const QString& n) {
  for (auto& b : bandas)
    if (b.nombre.compare(n, Qt::CaseInsensitive) == 0) return &b;
  return nullptr;
}
const TfrxBand* TfrxTemplate::Banda(const QString& n) const {
  // The cast is sound because the search changes nothing; the result is const again for the
  // caller.
  return const_cast<TfrxTemplate*>(this)->Banda(n);
}

// Follows the child links from each band and keeps the bands passed in `camino`; meeting one of
// them again is a cycle. With A → B → C → B, the walk from A reports "B → C → B", without the A
// that only leads into it. Each step adds a new band, so a walk ends after at most as many steps
// as there are bands. An empty result means no cycle.
QString TfrxTemplate::CicloDeHijas() const {
  for (const TfrxBand& inicio : bandas) {
    std::vector<const TfrxBand*> camino{&inicio};
    for (const TfrxBand* b = &inicio; !b->hija.isEmpty();) {
      b = Banda(b->hija);
      if (!b) break;  // an unknown name is reported where the template is prepared
      const auto vista = std::find(camino.begin(), camino.end(), b);
      if (vista != camino.end()) {
        QStringList nombres;
        for (auto it = vista; it != camino.end(); ++it) nombres << (*it)->nombre;
        nombres << b->nombre;
        return TraducirInforme("Las bandas hijas forman un ciclo") + ": " + nombres.join(QStringLiteral(" → "));
      }
      camino.push_back(b);
    }
  }
  return QString();
}

// Searches the bands in order. `banda` may be null, and is set only when the object is found.
TfrxObject* TfrxTemplate::Objeto(const QString& n, TfrxBand** banda) {
  for (auto& b : bandas)
    if (auto* o = b.Objeto(n)) {
      if (banda) *banda = &b;
      return o;
    }
  return nullptr;
}

// Bands and objects share one set of names here, so both are tested. The lowest free number is
// taken: with Memo1 and Memo3 in use, the prefix "Memo" gives Memo2.
QString TfrxTemplate::NombreLibre(const QString& prefijo) const {
  for (int i = 1;; ++i) {
    const QString n = prefijo + QString::number(i);
    if (!Banda(n) && !const_cast<TfrxTemplate*>(this)->Objeto(n)) return n;
  }
}

void TfrxTemplate::Cargar(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly))
    throw EfrxError(TraducirInforme("No se puede abrir la plantilla de informe") + " " + fichero + ": " +
                    f.errorString());
  // The path goes along as the origin, so that parse errors name the file.
  CargarDeTexto(f.readAll(), fichero);
}

void TfrxTemplate::CargarDeTexto(const QByteArray& texto, const QString& origen) {
  QXmlStreamReader xml(texto);
  Lector l(xml, origen);
  // Everything is read into this local template, so an error thrown halfway leaves the current one
  // untouched.
  TfrxTemplate nueva;
  bool raiz = false;
  if (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("report")) l.Fallo(TraducirInforme("falta el elemento report"));
    raiz = true;
    nueva.nombre = l.Texto("name");
    nueva.datasetPorDefecto = l.Texto("dataset");
    // readNextStartElement returns false at the end of the enclosing element. Each branch must
    // therefore consume its own element to the end tag, by skipping it or by reading its children;
    // otherwise this loop would take what is inside it for the next sibling.
    while (xml.readNextStartElement()) {
      if (xml.name() == QLatin1String("page")) {
        auto& p = nueva.pagina;
        p.ancho = l.Numero("width", p.ancho);
        p.alto = l.Numero("height", p.alto);
        p.margenIzq = l.Numero("marginLeft", p.margenIzq);
        p.margenSup = l.Numero("marginTop", p.margenSup);
        p.margenDer = l.Numero("marginRight", p.margenDer);
        p.margenInf = l.Numero("marginBottom", p.margenInf);
        // Checked after both sizes are read; a missing one keeps the default of the page struct.
        if (p.ancho <= 0 || p.alto <= 0) l.Fallo(TraducirInforme("tamaño de página"));
        xml.skipCurrentElement();
      } else if (xml.name() == QLatin1String("variable")) {
        TfrxVariable v{l.Texto("name"), l.Texto("value")};
        if (v.nombre.isEmpty()) l.Fallo(TraducirInforme("variable sin nombre"));
        nueva.variables.push_back(v);
        xml.skipCurrentElement();
      } else if (xml.name() == QLatin1String("band")) {
        TfrxBand b;
        if (!TipoBandaDesdeNombre(l.Texto("type"), b.tipo)) l.Fallo("type=\"" + l.Texto("type") + "\"");
        b.nombre = l.Texto("name");
        if (b.nombre.isEmpty()) l.Fallo(TraducirInforme("banda sin nombre"));
        b.alto = l.Numero("height", b.alto);
        b.dataset = l.Texto("dataset");
        b.condicion = l.Texto("condition");
        b.grupo = l.Texto("group");
        b.hija = l.Texto("child");
        b.campoMaestro = l.Texto("masterField");
        b.campoDetalle = l.Texto("detailField");
        b.estirar = l.Logico("stretch", false);
        b.nuevaPagina = l.Logico("startNewPage", false);
        b.primeraPagina = l.Logico("printOnFirstPage", true);
        // The fraction is cut off: 2.9 gives 2 columns, and 0.5 gives 0, which the test below
        // refuses.
        b.columnas = int(l.Numero("columns", 1));
        b.anchoColumna = l.Numero("columnWidth", 0);
        if (b.columnas < 1) l.Fallo("columns");
        // A data band may rely on the template's dataset, which is already known here because it
        // is an attribute of the root element.
        if ((b.tipo == TfrxTipoBanda::MasterData || b.tipo == TfrxTipoBanda::DetailData) && b.dataset.isEmpty() &&
            nueva.datasetPorDefecto.isEmpty())
          l.Fallo(TraducirInforme("banda de datos sin dataset") + " " + b.nombre);
        // LeerObjeto leaves the reader on each object's end tag, so this loop goes from one object
        // to the next and stops at the band's end.
        while (xml.readNextStartElement()) {
          TfrxObject o;
          if (!TipoObjetoDesdeNombre(xml.name().toString(), o.tipo)) l.Fallo("<" + xml.name().toString() + ">");
          LeerObjeto(xml, l, o);
          b.objetos.push_back(std::move(o));
        }
        nueva.bandas.push_back(std::move(b));
      } else {
        l.Fallo("<" + xml.name().toString() + ">");
      }
    }
  }
  // Broken XML merely ends the loops above, so it shows up only here. It is tested before the
  // missing root, so that a syntax error in the first tag is reported as such.
  if (xml.hasError()) l.Fallo(xml.errorString());
  if (!raiz) l.Fallo(TraducirInforme("falta el elemento report"));
  // Has to wait until all bands are in, since a child may be declared after the band that names
  // it.
  if (const QString ciclo = nueva.CicloDeHijas(); !ciclo.isEmpty()) l.Fallo(ciclo);
  *this = std::move(nueva);
}

// Writes what CargarDeTexto reads, with the root's dataset as an attribute so that it is known
// before the bands. The loader does not look at the version attribute.
QByteArray TfrxTemplate::ATexto() const {
  QByteArray salida;
  QXmlStreamWriter w(&salida);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  w.writeStartElement("report");
  w.writeAttribute("version", "1");
  if (!nombre.isEmpty()) w.writeAttribute("name", nombre);
  if (!datasetPorDefecto.isEmpty()) w.writeAttribute("dataset", datasetPorDefecto);
  w.writeStartElement("page");
  w.writeAttribute("width", Num(pagina.ancho));
  w.writeAttribute("height", Num(pagina.alto));
  w.writeAttribute("marginLeft", Num(pagina.margenIzq));
  w.writeAttribute("marginTop", Num(pagina.margenSup));
  w.writeAttribute("marginRight", Num(pagina.margenDer));
  w.writeAttribute("marginBottom", Num(pagina.margenInf));
  w.writeEndElement();
  for (const auto& v : variables) {
    w.writeStartElement("variable");
    w.writeAttribute("name", v.nombre);
    w.writeAttribute("value", v.valor);
    w.writeEndElement();
  }
  for (const auto& b : bandas) {
    w.writeStartElement("band");
    w.writeAttribute("type", NombreTipoBanda(b.tipo));
    w.writeAttribute("name", b.nombre);
    w.writeAttribute("height", Num(b.alto));
    // From here on, attributes that would equal the loader's defaults are left out: empty names,
    // no stretch or new page, printing on the first page, one column and column width 0. A default
    // changed in the loader must be changed here too.
    if (!b.dataset.isEmpty()) w.writeAttribute("dataset", b.dataset);
    if (!b.condicion.isEmpty()) w.writeAttribute("condition", b.condicion);
    if (!b.grupo.isEmpty()) w.writeAttribute("group", b.grupo);
    if (!b.hija.isEmpty()) w.writeAttribute("child", b.hija);
    if (!b.campoMaestro.isEmpty()) w.writeAttribute("masterField", b.campoMaestro);
    if (!b.campoDetalle.isEmpty()) w.writeAttribute("detailField", b.campoDetalle);
    if (b.estirar) w.writeAttribute("stretch", "true");
    if (b.nuevaPagina) w.writeAttribute("startNewPage", "true");
    if (!b.primeraPagina) w.writeAttribute("printOnFirstPage", "false");
    if (b.columnas != 1) w.writeAttribute("columns", QString::number(b.columnas));
    if (b.anchoColumna != 0) w.writeAttribute("columnWidth", Num(b.anchoColumna));
    for (const auto& o : b.objetos) EscribirObjeto(w, o);
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return salida;
}

void TfrxTemplate::Guardar(const QString& fichero) const {
  QString error;
  // The XML is built whole in memory before anything is written; a failed write becomes an
  // EfrxError that carries the reason.
  if (!Plataforma::GuardarBytes(fichero, ATexto(), &error))
    throw EfrxError(TraducirInforme("No se ha podido guardar la plantilla de informe") + " " + fichero + ": " + error);
}
