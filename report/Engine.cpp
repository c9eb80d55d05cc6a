// Preparation of a report: walks the bands over the data and lays out pages.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextDocument>
#include <map>
#include <memory>

#include "dataset/Money.h"
#include "report/Barcode.h"
#include "report/Expression.h"
#include "report/Format.h"
#include "report/Painter.h"
#include "report/Report.h"
#include "report/TextoRico.h"

// Turns a report template and its registered datasets into laid-out pages. The template's flat
// band list is first grouped into sections of group headers, a master, details and footers, with
// its texts compiled; then names are checked, so a bad one stops the report before a page exists.
// A pass walks each section's master rows, evaluates band contents, breaks pages and moves
// finished items onto the last page. State shared along the way includes the current band, which
// decides where bare names are looked up, the vertical position and the totals; a pass resets it
// first, so it can run twice.
QString CarpetaInformes() { return QCoreApplication::applicationDirPath() + "/Reports"; }

// The path is stored after the load returns, so a load that throws leaves the previous path.
// Relative picture files are later resolved against this path's folder.
void TfrxReport::CargarPlantilla(const QString& ruta) {
  plantilla.Cargar(ruta);
  fichero = ruta;
}

// Names are keyed in upper case, so lookups ignore case and a second source with the same name
// replaces the first. A null pointer is ignored. The pointer is used again while preparing, so the
// source must still exist then.
void TfrxReport::RegistrarDatos(TfrxDataSource* d) {
  if (d) datos_.insert(d->Nombre().toUpper(), d);
}
void TfrxReport::QuitarDatos(const QString& n) { datos_.remove(n.toUpper()); }
TfrxDataSource* TfrxReport::Datos(const QString& n) const { return datos_.value(n.toUpper(), nullptr); }
void TfrxReport::SetVariable(const QString& n, const QVariant& v) { variables_.insert(n.toUpper(), v); }
// An unknown name gives an invalid QVariant, the same as a variable set to one; code that must
// tell the two apart looks in the map itself, as ValorNombre does.
QVariant TfrxReport::Variable(const QString& n) const { return variables_.value(n.toUpper()); }

// Height in mm that a text needs at its width: the same layout the pages draw.
double AltoTexto(const TfrxElemento& e) {
  return DisponerTexto(e, 0).alto + 0.5;  // a little air below the last line
}

// Lays the rich text out in pixels at 96 per inch and converts back: a width of 190.5 mm becomes
// 720 px, and a resulting height of 96 px returns 25.4 mm.
double AltoRico(const QString& texto, double anchoMm) {
  QTextDocument doc;
  CargarTextoRico(doc, texto);
  // Qt gives a document a margin of its own by default; left in place it would narrow the lines
  // and add to the measured height.
  doc.setDocumentMargin(0);
  doc.setTextWidth(anchoMm / 25.4 * 96);
  return doc.size().height() / 96 * 25.4;
}

// Engine for one preparation. It is also the evaluator's source of values: expressions call back
// into the Valor... methods, which answer from whatever row, page and band the layout has reached.
// The maps are keyed by the addresses of bands and objects, so the template must neither move nor
// change while the engine lives.
class TfrxMotor : public TfrxEvaluador {
 public:
  TfrxMotor(TfrxReport& r, const TfrxTemplate& t) : r_(r), t_(t) {}

  // Compiling comes first because validation reads the compiled trees and the sections. A text
  // that uses TOTALPAGES# forces a second pass: the first one runs with a total of 0 just to count
  // pages, and its result is then replaced.
  TfrxPreparedReport Preparar() {
    Compilar();
    Validar();
    const bool dosPasadas = usaTotalPaginas_;
    TfrxPreparedReport res = Pasada();
    if (dosPasadas) {
      totalPaginas_ = res.NumPaginas();
      res = Pasada();
    }
    return res;
  }

 protected:
  // --- names --------------------------------------------------------------------------------
  QVariant ValorNombre(const TfrxNodo& n) override {
    // Lookup order decides which value wins on equal names: report variables, template variables,
    // fields of the current band's sources, then the built-in DATE and TIME. A dataset field
    // called Date therefore hides the built-in one. ValidarNodo accepts names from the same
    // places, so change both together.
    const QString s = n.nombre.toUpper();
    if (const auto v = r_.variables_.constFind(s); v != r_.variables_.constEnd()) return *v;
    for (const auto& v : t_.variables)
      if (v.nombre.compare(n.nombre, Qt::CaseInsensitive) == 0) return v.valor;
    for (TfrxDataSource* d : Cadena(bandaActual_))
      if (d->TieneCampo(n.nombre)) return Leer(d, n.nombre);
    if (s == "DATE") return QDate::currentDate();
    if (s == "TIME") return QTime::currentTime().toString("hh:mm:ss");
    throw EfrxError(TraducirInforme("Campo o variable desconocido") + " \"" + n.nombre + "\" " +
                    TraducirInforme("en el objeto") + " \"" + objetoActual_ + "\"");
  }
  // A name qualified with its dataset skips the lookup chain, but still goes through Leer, so it
  // sees a kept row when one is active.
  QVariant ValorCampo(const TfrxNodo& n) override {
    TfrxDataSource* d = r_.Datos(n.nombre);
    if (!d) ErrorDataset(n.nombre);
    if (!d->TieneCampo(n.campo)) ErrorCampo(n.nombre, n.campo);
    return Leer(d, n.campo);
  }
  QVariant ValorEspecial(const TfrxNodo& n) override {
    // The page being filled is the last one in the list, so the list's size is its number. Page
    // footers are printed before the next page is added and so get their own page's number.
    if (n.nombre == "PAGE#") return qint64(paginas_.size());
    if (n.nombre == "TOTALPAGES#") return qint64(totalPaginas_);
    // Any special name other than the two above yields the line counter.
    return qint64(linea_);
  }
  // The node carries the index of its accumulator, set when its text was compiled. An index of -1
  // means that no accumulator was left for the call, and it ends in an error naming the object.
  QVariant ValorAgregado(const TfrxNodo& n) override {
    if (n.agregado < 0 || n.agregado >= int(acum_.size()))
      throw EfrxError(TraducirInforme("Total no disponible en el objeto") + " \"" + objetoActual_ + "\"");
    const Acumulador& a = acum_[n.agregado];
    if (n.nombre == "COUNT") return qint64(a.cuenta);
    // With no values added, SUM is 0 while AVG, MIN and MAX are null; this also keeps the
    // divisions below from dividing by zero.
    if (a.cuenta == 0) return n.nombre == "SUM" ? QVariant(0.0) : QVariant();
    if (a.moneda) {  // every value was money (or a whole number): exact
      if (n.nombre == "SUM") return QVariant::fromValue(a.sumaM);
      if (n.nombre == "AVG") return QVariant::fromValue(a.sumaM / qint64(a.cuenta));
      if (n.nombre == "MIN") return QVariant::fromValue(a.minimoM);
      return QVariant::fromValue(a.maximoM);
    }
    if (n.nombre == "SUM") return a.suma;
    if (n.nombre == "AVG") return a.suma / a.cuenta;
    if (n.nombre == "MIN") return a.minimo;
    return a.maximo;
  }

 private:
  // Running total of one aggregate call. Rows of `datos` feed it and the printing of `propietaria`
  // clears it, so the same SUM placed in a group footer and in the summary needs two of these.
  struct Acumulador {
    const TfrxBand* propietaria = nullptr;  // band whose printing shows and then resets it
    const TfrxBand* datos = nullptr;        // data band whose rows are added
    std::shared_ptr<TfrxNodo> expresion;    // own copy (hooks may recompile the text); null for COUNT
    // The doubles are kept up to date even while the total is money, so falling back to them
    // halfway loses no earlier value.
    double suma = 0, minimo = 0, maximo = 0;
    qint64 cuenta = 0;
    // Money totals are kept apart so they stay exact; a value that is neither money nor a whole
    // number turns the total into a double.
    Money sumaM, minimoM, maximoM;
    bool moneda = false;
    // Clears the values but keeps owner, counted band and expression, so that the accumulator can
    // be filled again for the next group, page or pass.
    void Vaciar() {
      suma = minimo = maximo = 0;
      cuenta = 0;
      sumaM = minimoM = maximoM = Money();
      moneda = false;
    }
  };
  struct ObjetoCompilado {
    TfrxTextoCompilado texto;
    QString fuenteTexto;              // the raw text it was compiled from (hooks may change it)
    std::vector<int> agregados;       // accumulator of each aggregate call, in tree order
    // Filled for charts alone; null for other kinds of object.
    std::unique_ptr<TfrxNodo> categoria, valor;
  };
  // One master band with everything that prints around it. `pies` has the same length as
  // `cabeceras`, with null where a group has no footer.
  struct Seccion {
    std::vector<const TfrxBand*> cabeceras, pies;  // pies[i] closes cabeceras[i]
    const TfrxBand* maestro = nullptr;
    std::vector<std::pair<const TfrxBand*, const TfrxBand*>> detalles;  // data band, its footer
  };

  [[noreturn]] void ErrorDataset(const QString& ds) const {
    throw EfrxError(TraducirInforme("Dataset desconocido") + " \"" + ds + "\" " + TraducirInforme("en el objeto") +
                    " \"" + objetoActual_ + "\"");
  }
  [[noreturn]] void ErrorCampo(const QString& ds, const QString& campo) const {
    throw EfrxError(TraducirInforme("El campo") + " \"" + campo + "\" " + TraducirInforme("no existe en") + " \"" +
                    ds + "\" (" + TraducirInforme("objeto") + " \"" + objetoActual_ + "\")");
  }

  // A kept row takes precedence over the source's cursor. Field reads must pass through here, or a
  // group footer would show the first row of the next group.
  QVariant Leer(TfrxDataSource* d, const QString& campo) {
    auto it = instantaneas_.find(d);
    if (it != instantaneas_.end()) return it->second.Valor(campo);
    return d->Valor(campo);
  }

  // A band without a dataset of its own uses the report's main one.
  QString DatasetDe(const TfrxBand* b) const {
    return b->dataset.isEmpty() ? DatasetPrincipal() : b->dataset;
  }
  // The dataset set on the report overrides the template's default.
  QString DatasetPrincipal() const {
    return r_.datasetPrincipal.isEmpty() ? t_.datasetPorDefecto : r_.datasetPrincipal;
  }

  // Sources where a bare field of a band is looked up, nearest first: found once per pass for
  // the template's bands (every field read asks).
  const std::vector<TfrxDataSource*>& Cadena(const TfrxBand* b) {
    // The chains are filled at the start of a pass, so during validation, and for a band missing
    // from the map, this falls through and computes the chain again.
    if (b)
      if (auto it = cadenas_.find(b); it != cadenas_.end()) return it->second;
    // Stored in a member so that a reference can be returned. The next call that misses the map
    // overwrites it, so don't hold the reference across other lookups.
    cadenaSuelta_ = CalcularCadena(b);
    return cadenaSuelta_;
  }
  // Lists the sources of the band's context in order, then the main dataset, each once. Names that
  // are not registered are skipped here; reporting them is left to the validation.
  std::vector<TfrxDataSource*> CalcularCadena(const TfrxBand* b) const {
    std::vector<TfrxDataSource*> r;
    auto add = [&](const QString& n) {
      if (TfrxDataSource* d = r_.Datos(n))
        if (std::find(r.begin(), r.end(), d) == r.end()) r.push_back(d);
    };
    if (b) {
      auto it = contexto_.find(b);
      if (it != contexto_.end())
        for (const TfrxBand* c : it->second) add(DatasetDe(c));
    }
    add(DatasetPrincipal());
    return r;
  }

  // --- compile and check ------------------------------------------------------------------
  void Compilar() {
    // Sections: group headers before a master band, its details and footers after it.
    Seccion actual;
    // Footers wait here until their section closes, because pairing needs the full list of
    // headers.
    std::vector<const TfrxBand*> piesSueltos;
    auto cerrar = [&] {
      if (!actual.maestro) return;
      // Footers pair with headers by name, else innermost first.
      std::vector<const TfrxBand*> pies(actual.cabeceras.size(), nullptr);
      std::vector<const TfrxBand*> sinNombre;
      for (const TfrxBand* p : piesSueltos) {
        bool puesto = false;
        // A footer's `grupo` holds the name of its header band, compared without regard to case.
        // One that names no header of this section joins the unnamed ones.
        for (size_t i = 0; i < actual.cabeceras.size() && !p->grupo.isEmpty(); ++i)
          if (actual.cabeceras[i]->nombre.compare(p->grupo, Qt::CaseInsensitive) == 0) {
            pies[i] = p;
            puesto = true;
          }
        if (!puesto) sinNombre.push_back(p);
      }
      // For headers A, B and two unnamed footers, the first footer takes B (index 1) and the
      // second takes A (index 0), so footers written inside out close the right groups.
      for (const TfrxBand* p : sinNombre)
        for (size_t i = pies.size(); i-- > 0;)
          if (!pies[i]) {
            pies[i] = p;
            break;
          }
      actual.pies = pies;
      secciones_.push_back(actual);
      actual = Seccion();
      piesSueltos.clear();
    };
    // The bands' order in the template defines the sections. Pointers to the bands are kept, which
    // holds because the template is constant here.
    for (const TfrxBand& b : t_.bandas) {
      switch (b.tipo) {
        case TfrxTipoBanda::ReportTitle: titulo_ = &b; break;
        case TfrxTipoBanda::ReportSummary: resumen_ = &b; break;
        case TfrxTipoBanda::PageHeader: cabecera_ = &b; break;
        case TfrxTipoBanda::PageFooter: pie_ = &b; break;
        case TfrxTipoBanda::GroupHeader:
          // A header after a master belongs to the next section, while several headers in a row
          // nest, outermost first.
          if (actual.maestro) cerrar();
          actual.cabeceras.push_back(&b);
          break;
        case TfrxTipoBanda::MasterData:
          // After group headers alone the section has no master yet, so this band completes it;
          // after another master it starts a new section.
          if (actual.maestro) cerrar();
          actual.maestro = &b;
          break;
        case TfrxTipoBanda::DetailData:
          if (actual.maestro) actual.detalles.push_back({&b, nullptr});
          break;
        case TfrxTipoBanda::DetailFooter:
          // The footer attaches to the latest detail before it; with none it is left out.
          if (!actual.detalles.empty()) actual.detalles.back().second = &b;
          break;
        case TfrxTipoBanda::GroupFooter: piesSueltos.push_back(&b); break;
        // Child bands belong to no section. They print from ImprimirBanda, through the `hija` name
        // of their parent.
        case TfrxTipoBanda::Child: break;
      }
    }
    // No later band closes the last section, so it is done here.
    cerrar();

    // Lookup chains: a band sees its own dataset, then its master's.
    for (const Seccion& s : secciones_) {
      contexto_[s.maestro] = {s.maestro};
      for (auto* c : s.cabeceras) contexto_[c] = {s.maestro};
      for (auto* p : s.pies)
        if (p) contexto_[p] = {s.maestro};
      for (auto& [d, f] : s.detalles) {
        contexto_[d] = {d, s.maestro};
        if (f) contexto_[f] = {d, s.maestro};
      }
    }
    // A template built in code has not been through the loader's check.
    if (const QString ciclo = t_.CicloDeHijas(); !ciclo.isEmpty()) throw EfrxError(ciclo);
    for (const TfrxBand& b : t_.bandas) {
      // A child prints in its parent's context.
      const TfrxBand* padre = &b;
      // Follows the chain of children down to its end. The loop ends because cycles were refused
      // just above.
      while (!padre->hija.isEmpty()) {
        const TfrxBand* h = t_.Banda(padre->hija);
        if (!h) throw EfrxError(TraducirInforme("Banda hija desconocida") + " \"" + padre->hija + "\"");
        // Copies the context down, so a child of a group header or a detail looks up names as its
        // parent does.
        if (contexto_.count(&b)) contexto_[h] = contexto_[&b];
        padre = h;
      }
    }
    for (const Seccion& s : secciones_) {
      for (auto* c : s.cabeceras) condiciones_[c] = AnalizarCon(c->condicion, c->nombre);
    }

    // Runs after the sections are complete, since a total without a band argument finds its data
    // band through them.
    for (const TfrxBand& b : t_.bandas)
      for (const TfrxObject& o : b.objetos) {
        auto oc = std::make_unique<ObjetoCompilado>();
        objetoActual_ = o.nombre;
        if (o.tipo == TfrxTipoObjeto::Text || o.tipo == TfrxTipoObjeto::Barcode || o.tipo == TfrxTipoObjeto::RichText) {
          oc->fuenteTexto = o.texto;
          oc->texto = Compilado(o.texto);
          for (auto& tr : oc->texto.trozos)
            if (tr.expresion)
              RecorrerNodos(*tr.expresion, [&](TfrxNodo& n) {
                if (EsAgregado(n)) {
                  // The index is written into the node for evaluation and also into the object's
                  // list, from which Recompilar hands the same accumulators to a changed text.
                  n.agregado = NuevoAcumulador(b, n);
                  oc->agregados.push_back(n.agregado);
                }
                if (n.tipo == TfrxNodo::Especial && n.nombre == "TOTALPAGES#") usaTotalPaginas_ = true;
              });
        }
        if (o.tipo == TfrxTipoObjeto::Chart) {
          oc->categoria = AnalizarCon(o.graficoCategoria, o.nombre);
          oc->valor = AnalizarCon(o.graficoValor, o.nombre);
        }
        // Every object gets an entry, with or without text, so that Preparar and Validar can look
        // it up without testing.
        objetos_[&o] = std::move(oc);
      }
  }

  // Adds the object's name to a syntax error, which by itself would not say where in the template
  // the text is.
  TfrxTextoCompilado Compilado(const QString& texto) {
    try {
      return CompilarTexto(texto);
    } catch (const EfrxError& e) {
      throw EfrxError(e.Mensaje() + " (" + TraducirInforme("objeto") + " \"" + objetoActual_ + "\")");
    }
  }
  // Blank text gives a default node and not a null pointer, so callers can dereference the result.
  // It also sets the object named by errors that follow.
  std::unique_ptr<TfrxNodo> AnalizarCon(const QString& texto, const QString& objeto) {
    objetoActual_ = objeto;
    if (texto.trimmed().isEmpty()) {
      auto n = std::make_unique<TfrxNodo>();
      return n;
    }
    try {
      return AnalizarExpresion(texto);
    } catch (const EfrxError& e) {
      throw EfrxError(e.Mensaje() + " (" + TraducirInforme("objeto") + " \"" + objeto + "\")");
    }
  }

  // Copies a tree node by node, because children are held by unique_ptr and cannot simply be
  // copied. Each child's contents are moved out of its temporary clone into a new owner.
  static std::shared_ptr<TfrxNodo> Clonar(const TfrxNodo& n) {
    auto c = std::make_shared<TfrxNodo>();
    c->tipo = n.tipo;
    c->valor = n.valor;
    c->nombre = n.nombre;
    c->campo = n.campo;
    c->op = n.op;
    c->agregado = n.agregado;
    for (const auto& h : n.hijos) {
      auto hc = Clonar(*h);
      c->hijos.push_back(std::make_unique<TfrxNodo>(std::move(*hc)));
    }
    return c;
  }

  // Creates the accumulator of one aggregate call and returns its index. COUNT takes at most a
  // band, as its first argument; the others take an expression and then an optional band, as in
  // SUM(expression, band).
  int NuevoAcumulador(const TfrxBand& propietaria, const TfrxNodo& n) {
    Acumulador a;
    a.propietaria = &propietaria;
    // The rows counted: the band named as last argument, else the data band the owner closes.
    const TfrxNodo* bandaArg = nullptr;
    if (n.nombre == "COUNT") {
      if (!n.hijos.empty()) bandaArg = n.hijos[0].get();
    } else {
      if (n.hijos.empty() || n.hijos.size() > 2)
        throw EfrxError(TraducirInforme("Número de argumentos incorrecto en") + " " + n.nombre + " (" +
                        TraducirInforme("objeto") + " \"" + objetoActual_ + "\")");
      a.expresion = Clonar(*n.hijos[0]);
      if (n.hijos.size() == 2) bandaArg = n.hijos[1].get();
    }
    if (bandaArg) {
      // The band argument must be a bare name of an existing band; a computed value cannot name
      // one.
      if (bandaArg->tipo != TfrxNodo::Nombre || !t_.Banda(bandaArg->nombre))
        throw EfrxError(TraducirInforme("Banda desconocida en") + " " + n.nombre + " (" + TraducirInforme("objeto") +
                        " \"" + objetoActual_ + "\")");
      a.datos = t_.Banda(bandaArg->nombre);
    } else {
      a.datos = BandaDatosPorDefecto(&propietaria);
    }
    acum_.push_back(a);
    return int(acum_.size()) - 1;
  }

  // Finds the data band whose rows a total adds when the call names none. For a footer of a detail
  // that is the detail, for a group band or a master it is the section's master.
  const TfrxBand* BandaDatosPorDefecto(const TfrxBand* b) const {
    // The owner's first data band in its own chain; otherwise the first master band.
    for (const Seccion& s : secciones_) {
      for (auto& [d, f] : s.detalles)
        if (f == b || d == b) return d;
      if (s.maestro == b) return s.maestro;
      for (auto* c : s.cabeceras) if (c == b) return s.maestro;
      for (auto* p : s.pies) if (p == b) return s.maestro;
    }
    // A child band counts with its parent.
    for (const TfrxBand& p : t_.bandas)
      if (!p.hija.isEmpty() && p.hija.compare(b->nombre, Qt::CaseInsensitive) == 0 && &p != b)
        return BandaDatosPorDefecto(&p);
    // Reached by titles, summaries and page bands. Null with no sections, in which case no row
    // matches and the total stays empty.
    return secciones_.empty() ? nullptr : secciones_.front().maestro;
  }

  // Every name in every expression must resolve before a page is made, so that a template that
  // names a missing field fails at once and says which.
  void Validar() {
    // The datasets come first: later checks and the printing code use the pointers of master and
    // detail sources without testing them again.
    for (const Seccion& s : secciones_) {
      objetoActual_ = s.maestro->nombre;
      if (!r_.Datos(DatasetDe(s.maestro))) ErrorDataset(DatasetDe(s.maestro));
      for (auto& [d, f] : s.detalles) {
        objetoActual_ = d->nombre;
        TfrxDataSource* dd = r_.Datos(DatasetDe(d));
        if (!dd) ErrorDataset(DatasetDe(d));
        TfrxDataSource* dm = r_.Datos(DatasetDe(s.maestro));
        // Link fields are tested when named. A detail with either one blank is printed unfiltered
        // by ImprimirDetalle.
        if (!d->campoMaestro.isEmpty() && !dm->TieneCampo(d->campoMaestro)) ErrorCampo(dm->Nombre(), d->campoMaestro);
        if (!d->campoDetalle.isEmpty() && !dd->TieneCampo(d->campoDetalle)) ErrorCampo(dd->Nombre(), d->campoDetalle);
      }
    }
    for (auto& [c, n] : condiciones_) {
      objetoActual_ = c->nombre;
      ValidarNodo(*n, c);
    }
    for (const TfrxBand& b : t_.bandas)
      for (const TfrxObject& o : b.objetos) {
        objetoActual_ = o.nombre;
        auto& oc = *objetos_[&o];
        for (auto& tr : oc.texto.trozos)
          if (tr.expresion) ValidarNodo(*tr.expresion, &b);
        // Just the dataset is checked here; the names in a chart's expressions are resolved when
        // its rows are read.
        if (o.tipo == TfrxTipoObjeto::Chart) {
          TfrxDataSource* d = r_.Datos(o.graficoDataset);
          if (!d) ErrorDataset(o.graficoDataset);
        }
        if (o.tipo == TfrxTipoObjeto::Picture && !o.imagenCampo.isEmpty()) ValidarCampoImagen(o, &b);
      }
  }

  // Walks the tree and throws at the first name that cannot be resolved from band `b`. It also
  // serves texts changed by hooks, through Recompilar.
  void ValidarNodo(const TfrxNodo& n, const TfrxBand* b) {
    if (n.tipo == TfrxNodo::Campo) {
      TfrxDataSource* d = r_.Datos(n.nombre);
      if (!d) ErrorDataset(n.nombre);
      if (!d->TieneCampo(n.campo)) ErrorCampo(n.nombre, n.campo);
    } else if (n.tipo == TfrxNodo::Nombre) {
      if (!r_.variables_.contains(n.nombre.toUpper()) && !EsVariablePlantilla(n.nombre) &&
          n.nombre.toUpper() != "DATE" && n.nombre.toUpper() != "TIME") {
        bool hallado = false;
        for (TfrxDataSource* d : Cadena(b)) hallado = hallado || d->TieneCampo(n.nombre);
        if (!hallado) {
          // The sources searched are listed in the message, so the reader can see where the field
          // was expected.
          const auto cad = Cadena(b);
          QString donde;
          for (auto* d : cad) donde += (donde.isEmpty() ? "" : ", ") + d->Nombre();
          throw EfrxError(TraducirInforme("Campo o variable desconocido") + " \"" + n.nombre + "\" " +
                          TraducirInforme("en el objeto") + " \"" + objetoActual_ + "\"" +
                          (donde.isEmpty() ? QString() : " (" + donde + ")"));
        }
      }
    } else if (EsAgregado(n)) {
      // The expression is read on the rows of the counted band; a band argument is a name.
      if (n.nombre != "COUNT" && !n.hijos.empty()) ValidarNodo(*n.hijos[0], AcumDatos(n) ? AcumDatos(n) : b);
      // Leaving here keeps the loop below from visiting the band argument, whose name would be
      // refused as an unknown field.
      return;
    }
    for (auto& h : n.hijos) ValidarNodo(*h, b);
  }
  const TfrxBand* AcumDatos(const TfrxNodo& n) const {
    // Null for a call without an accumulator; the caller then checks the expression in the band
    // that holds it.
    return n.agregado >= 0 && n.agregado < int(acum_.size()) ? acum_[n.agregado].datos : nullptr;
  }
  bool EsVariablePlantilla(const QString& n) const {
    for (const auto& v : t_.variables)
      if (v.nombre.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  void ValidarCampoImagen(const TfrxObject& o, const TfrxBand* b) {
    // A value like Clientes."Foto" splits into the dataset Clientes and, once the quotes are
    // removed, the field Foto. A dot in first position does not count as a separator. Imagen
    // splits the same way, so keep them in step.
    const int punto = o.imagenCampo.indexOf('.');
    if (punto > 0) {
      const QString ds = o.imagenCampo.left(punto);
      QString campo = o.imagenCampo.mid(punto + 1);
      campo.remove('"');
      TfrxDataSource* d = r_.Datos(ds);
      if (!d) ErrorDataset(ds);
      if (!d->TieneCampo(campo)) ErrorCampo(ds, campo);
      return;
    }
    for (TfrxDataSource* d : Cadena(b))
      if (d->TieneCampo(o.imagenCampo)) return;
    throw EfrxError(TraducirInforme("Campo o variable desconocido") + " \"" + o.imagenCampo + "\" " +
                    TraducirInforme("en el objeto") + " \"" + o.nombre + "\"");
  }

  // --- one pass -----------------------------------------------------------------------------
  TfrxPreparedReport Pasada() {
    // Everything a previous pass left behind is dropped, so that totals, line numbers and kept
    // rows start from nothing.
    paginas_.clear();
    for (auto& a : acum_) a.Vaciar();
    instantaneas_.clear();
    indices_.clear();  // the data may have changed between passes
    cadenas_.clear();
    // Computed before anything prints, so field reads find their chain in the map.
    for (const TfrxBand& b : t_.bandas) cadenas_[&b] = CalcularCadena(&b);
    linea_ = 0;
    const double pieAlto = pie_ ? pie_->alto : 0;
    // Lowest position the bands may reach. With a page 297 high, a bottom margin of 10 and a
    // footer of 15 it is 272. The footer's height is reserved on every page, even on a first page
    // that omits it.
    limite_ = t_.pagina.alto - Margen(t_.pagina.margenInf) - pieAlto;
    // The first page is opened without its header, because the report title goes above it.
    NuevaPagina(true);
    if (titulo_) ImprimirBanda(*titulo_);
    if (cabecera_ && cabecera_->primeraPagina) ImprimirBanda(*cabecera_);
    // Unused label positions apply to the first section alone.
    bool primera = true;
    for (const Seccion& s : secciones_) {
      ImprimirSeccion(s, primera);
      primera = false;
    }
    if (resumen_) ImprimirBanda(*resumen_);
    // Opening a page closes the one before it, so the last page needs its footer printed here.
    CerrarPagina();
    TfrxPreparedReport r;
    r.paginas = std::move(paginas_);
    return r;
  }

  // Negative margins count as zero.
  static double Margen(double m) { return m < 0 ? 0 : m; }

  // The old page is closed before the new one is added, since its footer must land on the last
  // page in the list. Printing bands changes the current band, so callers can't rely on it
  // afterwards.
  void NuevaPagina(bool primera) {
    if (!primera) CerrarPagina();
    TfrxPaginaPreparada p;
    p.ancho = t_.pagina.ancho;
    p.alto = t_.pagina.alto;
    paginas_.push_back(std::move(p));
    y_ = Margen(t_.pagina.margenSup);
    // Cleared before the header prints, and headers don't set it, so a page that holds just its
    // header still counts as empty.
    hayDatosEnPagina_ = false;
    if (!primera && cabecera_) ImprimirBanda(*cabecera_);
  }

  void CerrarPagina() {
    if (pie_ && (paginas_.size() > 1 || pie_->primeraPagina)) {
      // The footer sits at a fixed place above the bottom margin. It goes straight to Emitir and
      // not through ImprimirBanda, whose page-break check could open another page.
      const double y = t_.pagina.alto - Margen(t_.pagina.margenInf) - pie_->alto;
      auto cont = Contenido(*pie_);
      Emitir(*pie_, Margen(t_.pagina.margenIzq), y, cont);
      Reiniciar(pie_);
    }
  }

  // Prints one section: for each master row it closes the groups that ended, opens the new ones
  // and prints the row with its details. With more than one column the master prints as a grid of
  // labels.
  void ImprimirSeccion(const Seccion& s, bool primera) {
    TfrxDataSource* dm = r_.Datos(DatasetDe(s.maestro));
    const int columnas = std::max(1, s.maestro->columnas);
    const double anchoUtil = t_.pagina.ancho - Margen(t_.pagina.margenIzq) - Margen(t_.pagina.margenDer);
    // With no width given the usable width is shared: 210 with margins of 10 on both sides leaves
    // 190, so two columns get 95 each.
    const double anchoCol = s.maestro->anchoColumna > 0 ? s.maestro->anchoColumna : anchoUtil / columnas;
    int celda = primera ? std::max(0, r_.posicionesVacias) : 0;
    std::vector<QVariant> valoresGrupo(s.cabeceras.size());
    const QStringList campos = dm->Campos();
    const QHash<QString, int> columnasMaestro = Columnas(campos);
    std::vector<QVariant> anterior;  // the previous row, shown by the footers that close its group
    bool hayFilas = false;
    int lineaSeccion = 0;
    dm->First();
    // Empty positions of a label sheet take whole rows first.
    while (columnas > 1 && celda >= columnas) {
      NuevaFilaEtiquetas(*s.maestro);
      y_ += s.maestro->alto;
      hayDatosEnPagina_ = true;  // the skipped labels are used positions of the sheet
      celda -= columnas;
    }
    while (!dm->Eof()) {
      // Groups: find the outermost level whose value changed.
      bandaActual_ = s.maestro;
      std::vector<QVariant> nuevos(s.cabeceras.size());
      for (size_t i = 0; i < s.cabeceras.size(); ++i) {
        objetoActual_ = s.cabeceras[i]->nombre;
        nuevos[i] = Evaluar(*condiciones_[s.cabeceras[i]]);
      }
      // Index of the outermost changed level. With groups country and city, a new city in the same
      // country gives 1, so the country stays open; a new country gives 0 and restarts both. Equal
      // to the number of headers, it means no change.
      size_t cambio = s.cabeceras.size();
      // The first row has nothing to compare with and opens all groups.
      if (!hayFilas) cambio = 0;
      else
        for (size_t i = 0; i < s.cabeceras.size(); ++i)
          if (nuevos[i] != valoresGrupo[i]) {
            cambio = i;
            break;
          }
      if (hayFilas && cambio < s.cabeceras.size()) {
        // The cursor already stands on the next group's row, so the footers read the previous row
        // from the kept copy.
        instantaneas_[dm] = {&columnasMaestro, &anterior};
        CerrarGrupos(s, cambio);
        // Removed at once, because the headers that follow must show the new row.
        instantaneas_.erase(dm);
        if (columnas > 1 && celda > 0) {
          y_ += s.maestro->alto;
          celda = 0;
        }
      }
      for (size_t i = cambio; i < s.cabeceras.size(); ++i) {
        if (s.cabeceras[i]->nuevaPagina && hayDatosEnPagina_) NuevaPagina(false);
        ImprimirBanda(*s.cabeceras[i]);
      }
      valoresGrupo = nuevos;
      hayFilas = true;
      // Counts the master rows of this section; a change of group does not restart it.
      linea_ = ++lineaSeccion;
      if (columnas > 1) {
        const int col = celda % columnas;
        // The page break is decided at the first cell, so the labels of one row stay on the same
        // page.
        if (col == 0) NuevaFilaEtiquetas(*s.maestro);
        // Same order as in ImprimirBanda: ordinary totals before the contents, page-footer totals
        // after them.
        Acumular(s.maestro, false);
        auto cont = Contenido(*s.maestro);
        Acumular(s.maestro, true);
        // Emitted directly because the labels of a row share one vertical position, which moves on
        // once the last column is filled.
        Emitir(*s.maestro, Margen(t_.pagina.margenIzq) + col * anchoCol, y_, cont);
        Reiniciar(s.maestro);
        hayDatosEnPagina_ = true;
        if (col == columnas - 1) y_ += s.maestro->alto;
        ++celda;
      } else {
        if (s.maestro->nuevaPagina && hayDatosEnPagina_) NuevaPagina(false);
        ImprimirBanda(*s.maestro);
        for (auto& [d, f] : s.detalles) ImprimirDetalle(s, d, f, dm);
      }
      // The row must be copied before the cursor moves. Skipped when there are no groups, as no
      // footer would read it.
      if (!s.pies.empty()) anterior = Fila(dm, campos);
      dm->Next();
    }
    // A last row of labels that was not filled still takes its full height.
    if (columnas > 1 && celda % columnas != 0) y_ += s.maestro->alto;
    // The end of the data closes every open group, with the last row as the one shown.
    if (hayFilas) {
      instantaneas_[dm] = {&columnasMaestro, &anterior};
      CerrarGrupos(s, 0);
      instantaneas_.erase(dm);
    }
  }

  void NuevaFilaEtiquetas(const TfrxBand& b) {
    // The small tolerance stops rounding in the sums from pushing out a row that fits exactly. An
    // empty page is never left, since the next one would have no more room.
    if (y_ + b.alto > limite_ + 1e-6 && hayDatosEnPagina_) NuevaPagina(false);
  }

  // Rows kept apart from their source (the group's last row while its footers print, the rows
  // of a detail index) hold only their values, in the source's field order; the field names are
  // looked up once per source.
  static QHash<QString, int> Columnas(const QStringList& campos) {
    QHash<QString, int> r;
    for (int i = 0; i < campos.size(); ++i) r.insert(campos[i].toUpper(), i);  // a repeated name: the last
    return r;
  }
  // Values follow the order of `campos`, which must be the list that Columnas was built from; the
  // positions would not match otherwise.
  static std::vector<QVariant> Fila(TfrxDataSource* d, const QStringList& campos) {
    std::vector<QVariant> fila;
    fila.reserve(size_t(campos.size()));
    for (const QString& c : campos) fila.push_back(d->Valor(c));
    return fila;
  }

  void CerrarGrupos(const Seccion& s, size_t desde) {
    // Runs from the innermost level out to `desde`: with 3 groups and `desde` 1 it prints footers
    // 2 and then 1. Groups without a footer are skipped.
    for (size_t i = s.cabeceras.size(); i-- > desde;)
      if (s.pies[i]) ImprimirBanda(*s.pies[i]);
  }

  // Detail rows by their key, read once per pass: walking the whole detail source for every
  // master row made long reports quadratic.
  using FilaGuardada = std::vector<QVariant>;
  struct IndiceDetalle {
    QHash<QString, int> columnas;
    QHash<QString, std::vector<FilaGuardada>> filas;
  };
  // The prefix keeps kinds apart: the number 5 becomes n5 and the text "5" becomes s5, so they
  // don't match, while nulls share a key that neither of the others can produce.
  static QString ClaveDetalle(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("~");
    // 5 and 5.0 (or a money 5) are the same key.
    if (EsNumero(v)) return "n" + QString::number(EsMoneda(v) ? AMoneda(v).ToDouble() : v.toDouble(), 'g', 17);
    return "s" + v.toString();
  }
  const IndiceDetalle& Indice(const TfrxBand* d, TfrxDataSource* dd) {
    auto it = indices_.find(d);
    // Built at the first master row that needs it, which leaves the detail's cursor at its end.
    // Map entries don't move when others are added, so kept rows can point into them until the
    // next pass clears the index.
    if (it == indices_.end()) {
      IndiceDetalle indice;
      const QStringList campos = dd->Campos();
      indice.columnas = Columnas(campos);
      for (dd->First(); !dd->Eof(); dd->Next())
        indice.filas[ClaveDetalle(dd->Valor(d->campoDetalle))].push_back(Fila(dd, campos));
      it = indices_.emplace(d, std::move(indice)).first;
    }
    return it->second;
  }

  // Prints the detail rows of the current master row, then the detail's footer. Rows come from the
  // index when both link fields are given, else from a full walk of the source.
  void ImprimirDetalle(const Seccion& s, const TfrxBand* d, const TfrxBand* pie, TfrxDataSource* dm) {
    TfrxDataSource* dd = r_.Datos(DatasetDe(d));
    // Details number their own lines from 1, so the master's number is saved and put back before
    // the footer prints.
    const int lineaMaestro = linea_;
    int lineaDetalle = 0;
    bool alguna = false;
    if (!d->campoDetalle.isEmpty() && !d->campoMaestro.isEmpty()) {
      const IndiceDetalle& indice = Indice(d, dd);
      const auto filas = indice.filas.constFind(ClaveDetalle(dm->Valor(d->campoMaestro)));
      if (filas != indice.filas.constEnd()) {
        for (const FilaGuardada& f : *filas) {
          alguna = true;
          linea_ = ++lineaDetalle;
          // The cursor no longer stands on this row; through the kept copy, field reads see it as
          // if it did.
          instantaneas_[dd] = {&indice.columnas, &f};
          ImprimirBanda(*d);
        }
        // The copy points into the index and must not outlive the loop, or later reads of this
        // source would go on showing the last detail.
        instantaneas_.erase(dd);
      }
    } else {
      // A nested detail follows its master by itself: all its rows.
      for (dd->First(); !dd->Eof(); dd->Next()) {
        alguna = true;
        linea_ = ++lineaDetalle;
        ImprimirBanda(*d);
      }
    }
    linea_ = lineaMaestro;
    (void)s;
    // Without rows the footer is not printed, but its totals are cleared as if it had been.
    if (pie && alguna) ImprimirBanda(*pie);
    else if (pie) Reiniciar(pie);
  }

  // Adds the current row to the totals that count this band. It is called twice per row, once for
  // ordinary totals and once, with `depagina`, for those owned by the page footer, so each total
  // takes the row once.
  void Acumular(const TfrxBand* datos, bool depagina) {
    for (auto& a : acum_) {
      if (a.datos != datos) continue;
      const bool esDePagina = a.propietaria->tipo == TfrxTipoBanda::PageFooter;
      if (esDePagina != depagina) continue;
      ++a.cuenta;
      // COUNT has no expression and is done once the row is counted.
      if (!a.expresion) continue;
      const TfrxBand* antes = bandaActual_;
      // The expression belongs to the counted band, so its names are looked up there and not in
      // the band that shows the total; the previous band is restored afterwards.
      bandaActual_ = datos;
      const QVariant v = Evaluar(*a.expresion);
      bandaActual_ = antes;
      if (v.isNull()) {
        --a.cuenta;  // nulls are not counted by AVG/MIN/MAX and add nothing
        continue;
      }
      const double x = EsMoneda(v) ? AMoneda(v).ToDouble() : v.toDouble();
      // The first value sets both extremes; compared with the initial 0, a minimum of 8 would come
      // out as 0. It also decides whether the total is kept as money.
      if (a.cuenta == 1) {
        a.minimo = a.maximo = x;
        a.moneda = EsMoneda(v);
      }
      a.minimo = std::min(a.minimo, x);
      a.maximo = std::max(a.maximo, x);
      a.suma += x;
      if (a.moneda) {
        // Whole numbers can join a money total without losing exactness; a floating value can't.
        // Once switched off, money stays off until the accumulator is emptied, and results come
        // from the doubles.
        if (!EsMoneda(v) && !(EsNumero(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)) {
          a.moneda = false;
        } else {
          const Money m = AMoneda(v);
          if (a.cuenta == 1) a.minimoM = a.maximoM = m;
          a.minimoM = std::min(a.minimoM, m);
          a.maximoM = std::max(a.maximoM, m);
          a.sumaM += m;
        }
      }
    }
  }
  // Called after the owner prints, so each group or page starts its totals afresh.
  void Reiniciar(const TfrxBand* propietaria) {
    for (auto& a : acum_)
      if (a.propietaria == propietaria) a.Vaciar();
  }

  // Prints a band at the current position, moving to a new page if needed, and then its child. The
  // order of steps fixes what totals include and on which page they count.
  void ImprimirBanda(const TfrxBand& b) {
    const bool datos = b.tipo == TfrxTipoBanda::MasterData || b.tipo == TfrxTipoBanda::DetailData;
    // Added before the contents are evaluated, so a running total shown in the row includes that
    // row.
    if (datos) Acumular(&b, false);
    auto cont = Contenido(b);
    double alto = b.alto;
    // Contents come first because the height is not known until stretched texts are measured; the
    // band's designed height is the minimum.
    for (const auto& e : cont) alto = std::max(alto, e.second);
    const bool esCabecera = b.tipo == TfrxTipoBanda::PageHeader;
    // A band that does not fit goes whole to the next page, unless this page holds only headers
    // (a band taller than a page is then cut rather than looping).
    if (!esCabecera && y_ + alto > limite_ + 1e-6 && hayDatosEnPagina_) NuevaPagina(false);
    // Waits until the page is settled: a row moved to the next page must not count in the footer
    // of the page it left.
    if (datos) Acumular(&b, true);
    Emitir(b, Margen(t_.pagina.margenIzq), y_, cont);
    y_ += alto;
    if (b.tipo != TfrxTipoBanda::PageHeader) hayDatosEnPagina_ = true;
    Reiniciar(&b);
    // The child makes its own check for space, so it can fall on the page after its parent.
    if (!b.hija.isEmpty())
      if (const TfrxBand* h = t_.Banda(b.hija)) ImprimirBanda(*h);
  }

  // Items of a band and the band height each needs (its bottom, for stretching objects).
  using Contenidos = std::vector<std::pair<TfrxElemento, double>>;

  // Evaluates the objects of a band with positions relative to the band, and then applies
  // stretching. Setting the current band here is what points bare names at the right sources.
  Contenidos Contenido(const TfrxBand& b) {
    Contenidos r;
    bandaActual_ = &b;
    struct Crecimiento { double fondo, delta; };  // designed bottom of a stretched object, its growth
    std::vector<Crecimiento> crecen;
    for (const TfrxObject& o : b.objetos) {
      objetoActual_ = o.nombre;
      TfrxElemento e = Preparar(b, o);
      double fondo = o.y + o.alto;
      // Both the band and the object must allow stretching, and just plain and rich text can grow.
      if (b.estirar && o.estirar && (e.tipo == TfrxTipoElemento::Texto || e.tipo == TfrxTipoElemento::Rico)) {
        const double alto = e.tipo == TfrxTipoElemento::Texto ? AltoTexto(e) : AltoRico(e.texto, e.rect.width());
        if (alto > e.rect.height()) {
          // Growth is measured from the designed height: a text at y 2, 5 high, that needs 12
          // records a bottom of 7 and a growth of 7.
          crecen.push_back({o.y + o.alto, alto - o.alto});
          e.rect.setHeight(alto);
          fondo = o.y + alto;
        }
      }
      // Zero for a band that doesn't stretch, so its designed height alone counts in
      // ImprimirBanda.
      r.push_back({std::move(e), b.estirar ? fondo : 0});
    }
    // The row of a stretched object grows with it: objects reaching down to its bottom (the
    // neighbours' frames, vertical lines) grow as much, objects below it move down, so the
    // frames of an invoice line stay closed.
    constexpr double eps = 0.01;
    // Items and objects share the same index. With the growth of 7 at bottom 7, a neighbour from 2
    // to 7 becomes 12 high, and an object at y 7 moves down to 14.
    for (size_t i = 0; i < r.size() && !crecen.empty(); ++i) {
      const TfrxObject& o = b.objetos[i];
      double crece = 0, baja = 0;
      for (const Crecimiento& c : crecen) {
        // Several growths don't add up: the largest one that applies is taken, since texts side by
        // side grow together.
        if (o.y >= c.fondo - eps) baja = std::max(baja, c.delta);
        else if (o.y + o.alto >= c.fondo - eps) crece = std::max(crece, c.delta);
      }
      TfrxElemento& e = r[i].first;
      e.rect.translate(0, baja);
      // Taking the larger height keeps a text that has already been stretched from shrinking.
      e.rect.setHeight(std::max(e.rect.height(), o.alto + crece));
      r[i].second = e.rect.bottom();
    }
    return r;
  }

  // Shifts the items from band to page coordinates and moves them onto the last page. They are
  // moved out of `cont`, so it can't be emitted twice, and the right page must be open before the
  // call.
  void Emitir(const TfrxBand& b, double x, double y, Contenidos& cont) {
    auto& pagina = paginas_.back();
    for (auto& [e, fondo] : cont) {
      e.rect.translate(x, y);
      for (auto& tb : e.textosBarras) (void)tb;
      pagina.elementos.push_back(std::move(e));
    }
    (void)b;
  }

  // Joins literal pieces and evaluated expressions; the format applies to each expression's value
  // and not to the literals.
  QString Expandir(ObjetoCompilado& oc, const QString& formato) {
    QString s;
    for (const auto& tr : oc.texto.trozos) {
      if (!tr.expresion) {
        s += tr.literal;
        continue;
      }
      s += FormatearValor(Evaluar(*tr.expresion), formato);
    }
    return s;
  }

  // Builds the drawable item of one object for the current row: copies its style, lets the hooks
  // act, and then fills in the content by kind.
  TfrxElemento Preparar(const TfrxBand& b, const TfrxObject& o) {
    TfrxElemento e;
    e.objeto = o.nombre;
    e.banda = b.nombre;
    e.rect = QRectF(o.x, o.y, o.ancho, o.alto);
    e.fuente = o.fuente;
    e.tamanoFuente = o.tamanoFuente;
    e.negrita = o.negrita;
    e.cursiva = o.cursiva;
    e.subrayado = o.subrayado;
    e.color = o.color;
    e.fondo = o.fondo;
    e.alineacion = o.alineacion;
    e.ajusteLinea = o.ajusteLinea;
    e.marcoIzq = o.marcoIzq;
    e.marcoSup = o.marcoSup;
    e.marcoDer = o.marcoDer;
    e.marcoInf = o.marcoInf;
    e.grosorLinea = o.grosorLinea;
    e.forma = o.forma;
    e.mantenerAspecto = o.mantenerAspecto;

    // Before-print hooks see the raw text and format and may change both.
    TfrxVista vista{o.nombre, b.nombre, o.formato, QStringList()};
    const bool conTexto = o.tipo == TfrxTipoObjeto::Text || o.tipo == TfrxTipoObjeto::Barcode ||
                          o.tipo == TfrxTipoObjeto::RichText;
    if (conTexto) vista.lineas = o.texto.split('\n');
    // The general hook runs before the report's own, which therefore sees the changes of the first
    // and has the last word.
    if (GanchosInforme().antesDeImprimir) GanchosInforme().antesDeImprimir(vista);
    if (r_.antesDeImprimir) r_.antesDeImprimir(vista);
    ObjetoCompilado& oc = *objetos_[&o];
    if (conTexto) {
      const QString texto = vista.lineas.join('\n');
      // Compiling is repeated just when the text differs from the one compiled last. A hook's text
      // stays compiled, so when a later row gives the original again, that is recompiled too.
      if (texto != oc.fuenteTexto) Recompilar(oc, texto, b);
    }

    switch (o.tipo) {
      case TfrxTipoObjeto::Text:
        e.tipo = TfrxTipoElemento::Texto;
        // The format comes from the view and not from the object, so a hook's change takes effect.
        e.texto = Expandir(oc, vista.formato);
        break;
      case TfrxTipoObjeto::RichText:
        e.tipo = TfrxTipoElemento::Rico;
        e.texto = Expandir(oc, vista.formato);
        break;
      case TfrxTipoObjeto::Line: e.tipo = TfrxTipoElemento::Linea; break;
      case TfrxTipoObjeto::Shape: e.tipo = TfrxTipoElemento::Forma; break;
      case TfrxTipoObjeto::Barcode:
        e.tipo = TfrxTipoElemento::Barras;
        e.texto = Expandir(oc, vista.formato);
        CodificarBarras(o.simbologia, o.mostrarTexto, e);
        break;
      case TfrxTipoObjeto::Picture:
        e.tipo = TfrxTipoElemento::Imagen;
        e.imagen = Imagen(o, b);
        break;
      case TfrxTipoObjeto::Chart: {
        e.tipo = TfrxTipoElemento::Grafico;
        e.tipoGrafico = o.tipoGrafico;
        e.texto = o.titulo;
        TfrxDataSource* d = r_.Datos(o.graficoDataset);
        if (!d) ErrorDataset(o.graficoDataset);
        const TfrxBand* antes = bandaActual_;
        // Names in a chart's expressions are fields of its own dataset.
        TfrxBand falsa;
        // A temporary band with the chart's dataset, registered as its own context, makes the
        // usual lookup search that dataset first and the main one after it.
        falsa.dataset = o.graficoDataset;
        contexto_[&falsa] = {&falsa};
        bandaActual_ = &falsa;
        for (d->First(); !d->Eof(); d->Next()) {
          e.categorias << FormatearValor(Evaluar(*oc.categoria), QString());
          e.valores.push_back(Evaluar(*oc.valor).toDouble());
        }
        d->First();
        // The key is the address of a local variable, so the entry must go before that variable
        // does.
        contexto_.erase(&falsa);
        bandaActual_ = antes;
        break;
      }
    }
    return e;
  }

  // Compiles a text changed by a hook. Accumulators can't be created in the middle of a pass, so
  // aggregate calls take over the existing ones in order: with two available, a third call gets -1
  // and fails when evaluated. The accumulators keep adding their own expression, not the new
  // text's.
  void Recompilar(ObjetoCompilado& oc, const QString& texto, const TfrxBand& b) {
    oc.texto = Compilado(texto);
    oc.fuenteTexto = texto;
    size_t k = 0;
    for (auto& tr : oc.texto.trozos)
      if (tr.expresion) {
        RecorrerNodos(*tr.expresion, [&](TfrxNodo& n) {
          if (EsAgregado(n)) n.agregado = k < oc.agregados.size() ? oc.agregados[k++] : -1;
        });
        // These names did not exist when the report was validated, so they are checked now.
        ValidarNodo(*tr.expresion, &b);
      }
  }

  // Takes the picture from the first origin that is set: field, then variable, then file.
  QImage Imagen(const TfrxObject& o, const TfrxBand& b) {
    QVariant v;
    if (!o.imagenCampo.isEmpty()) {
      const int punto = o.imagenCampo.indexOf('.');
      if (punto > 0) {
        QString campo = o.imagenCampo.mid(punto + 1);
        campo.remove('"');
        TfrxDataSource* d = r_.Datos(o.imagenCampo.left(punto));
        if (!d) ErrorDataset(o.imagenCampo.left(punto));
        v = Leer(d, campo);
      } else {
        for (TfrxDataSource* d : Cadena(&b))
          if (d->TieneCampo(o.imagenCampo)) {
            v = Leer(d, o.imagenCampo);
            break;
          }
      }
    } else if (!o.imagenVariable.isEmpty()) {
      v = r_.Variable(o.imagenVariable);
    } else if (!o.imagenArchivo.isEmpty()) {
      QString ruta = o.imagenArchivo;
      // A relative file is taken from the template's folder, so reports don't depend on the
      // working directory. Without a template path it is used as it stands.
      if (QFileInfo(ruta).isRelative() && !r_.fichero.isEmpty())
        ruta = QFileInfo(r_.fichero).absolutePath() + "/" + ruta;
      return QImage(ruta);
    }
    // The value may be an image, the bytes of an encoded one, or text taken as a file path.
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage) return v.value<QImage>();
    if (v.typeId() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) return QImage(v.toString());
    return QImage();  // an empty blob prints nothing
  }

  TfrxReport& r_;
  const TfrxTemplate& t_;
  std::vector<Seccion> secciones_;
  const TfrxBand *titulo_ = nullptr, *resumen_ = nullptr, *cabecera_ = nullptr, *pie_ = nullptr;
  // For each band, the bands whose datasets it sees, nearest first; bands outside the sections may
  // have no entry.
  std::map<const TfrxBand*, std::vector<const TfrxBand*>> contexto_;
  std::map<const TfrxBand*, std::vector<TfrxDataSource*>> cadenas_;
  std::vector<TfrxDataSource*> cadenaSuelta_;  // of a band made on the fly (a chart's)
  std::map<const TfrxBand*, std::unique_ptr<TfrxNodo>> condiciones_;
  std::map<const TfrxObject*, std::unique_ptr<ObjetoCompilado>> objetos_;
  // Tree nodes refer to these by position, so entries are appended during compilation and not
  // removed or reordered.
  std::vector<Acumulador> acum_;
  // A source read from a kept row instead of its cursor.
  struct Instantanea {
    // Both pointers are borrowed from local variables or the detail index; whoever sets a snapshot
    // removes it before they go.
    const QHash<QString, int>* columnas = nullptr;
    const std::vector<QVariant>* valores = nullptr;
    QVariant Valor(const QString& campo) const {
      // A name the row does not have gives a null value.
      const int i = columnas->value(campo.toUpper(), -1);
      return i >= 0 && size_t(i) < valores->size() ? (*valores)[size_t(i)] : QVariant();
    }
  };
  // A source has an entry just while group footers or indexed detail rows print; otherwise its
  // cursor is read.
  std::map<TfrxDataSource*, Instantanea> instantaneas_;
  std::map<const TfrxBand*, IndiceDetalle> indices_;
  std::vector<TfrxPaginaPreparada> paginas_;
  const TfrxBand* bandaActual_ = nullptr;
  QString objetoActual_;
  bool usaTotalPaginas_ = false;
  int totalPaginas_ = 0;
  int linea_ = 0;
  double y_ = 0, limite_ = 0;
  // True once something other than a page header is on the page. Breaks depend on it, which
  // prevents blank pages and endless breaking on a band taller than the page.
  bool hayDatosEnPagina_ = false;
};

TfrxPreparedReport TfrxReport::Preparar() {
  // Work on a copy so a hook that changes texts cannot change the template itself.
  const TfrxTemplate copia = plantilla;
  // The engine keeps a reference to the copy and pointers into its bands, so the copy is declared
  // first and destroyed last.
  TfrxMotor motor(*this, copia);
  return motor.Preparar();
}
