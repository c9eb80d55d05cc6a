/*
 * Edits a report template in a window with a canvas of stacked bands and a property table, both
 * fed from the same template and the same selected name, where an empty name stands for the page.
 * Mouse, menu and table actions end in the designer's editing methods, which change the template
 * and then call Cambiado to mark it modified and refresh both views. The selection is kept as a
 * name and looked up again when needed, because adding or removing elements can move them in
 * memory. Property edits are written as XML and read back before they replace anything, and saving
 * makes the same round trip.
 */
#include "report/Designer.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QXmlStreamReader>

#include "report/Barcode.h"
#include "report/Ganchos.h"

namespace {

constexpr double kPxMm = 3.78;      // 96 dpi
constexpr int kCabeceraBanda = 16;  // caption strip above each band, px

// Properties go through the file format itself, so the designer edits exactly what is saved.
QMap<QString, QString> Atributos(const QByteArray& xml, const QString& elemento, QString* texto = nullptr) {
  // Reads the first element with that name and stops; the map stays empty when there is none. The
  // attributes are copied before readElementText, which moves the reader on to the end of the
  // element.
  QMap<QString, QString> r;
  QXmlStreamReader x(xml);
  while (!x.atEnd()) {
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == elemento) {
      for (const auto& a : x.attributes()) r.insert(a.name().toString(), a.value().toString());
      if (texto) *texto = x.readElementText(QXmlStreamReader::IncludeChildElements);
      break;
    }
  }
  return r;
}

const QStringList kLogico{"true", "false"};

// Paper sizes the page setup offers, portrait, mm.
struct TPapel {
  const char* nombre;
  double ancho, alto;
};
const TPapel kPapeles[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4},
                           {"Legal", 215.9, 355.6}};

QStringList NombresPapel() {
  QStringList r;
  for (const auto& p : kPapeles) r << p.nombre;
  return r;
}

// Compares short side with short side and long with long, so 297 x 210 is A4 as well as 210 x 297.
// Half a millimetre of tolerance absorbs rounded sizes; a size outside the table gives an empty
// name.
QString PapelDe(const TfrxPage& p) {
  for (const auto& x : kPapeles)
    if (std::abs(std::min(p.ancho, p.alto) - x.ancho) < 0.5 && std::abs(std::max(p.ancho, p.alto) - x.alto) < 0.5)
      return x.nombre;
  return QString();
}

// Twelve significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3, and 210 without
// decimals.
QString Num(double v) { return QString::number(v, 'g', 12); }

// `ultimo` is included. The loop casts plain integers, so the enum's values must run from 0
// without gaps.
QStringList Nombres(int ultimo, QString (*nombre)(int)) {
  QStringList r;
  for (int i = 0; i <= ultimo; ++i) r << nombre(i);
  return r;
}

// Every attribute the file format defines for the page, each band kind and each object kind, in
// the order the table shows them; missing ones show the value the reader assumes.
std::vector<TfrxDefPropiedad> DefinicionPagina() {
  // Each entry is a name, its choices and the default shown when the attribute is missing. An
  // empty list of choices means the value is typed freely.
  return {{"name", {}, {}},         {"dataset", {}, {}},       {"paper", NombresPapel(), {}},
          {"orientation", {"portrait", "landscape"}, {}},      {"width", {}, {}},
          {"height", {}, {}},       {"marginLeft", {}, {}},    {"marginTop", {}, {}},
          {"marginRight", {}, {}},  {"marginBottom", {}, {}}};
}

std::vector<TfrxDefPropiedad> DefinicionBanda(TfrxTipoBanda tipo) {
  std::vector<TfrxDefPropiedad> r{
      {"type", Nombres(int(TfrxTipoBanda::Child), [](int i) { return NombreTipoBanda(TfrxTipoBanda(i)); }), {}},
      {"name", {}, {}},
      {"height", {}, {}},
      {"stretch", kLogico, "false"},
      {"startNewPage", kLogico, "false"},
      {"child", {}, {}}};
  // Kinds without attributes of their own keep just the common ones above. An attribute missing
  // from this list gets no row in the table, even if the file format writes it.
  switch (tipo) {
    case TfrxTipoBanda::PageHeader:
    case TfrxTipoBanda::PageFooter: r.push_back({"printOnFirstPage", kLogico, "true"}); break;
    case TfrxTipoBanda::GroupHeader: r.push_back({"condition", {}, {}}); break;
    case TfrxTipoBanda::MasterData:
      r.push_back({"dataset", {}, {}});
      r.push_back({"columns", {}, "1"});
      r.push_back({"columnWidth", {}, "0"});
      break;
    case TfrxTipoBanda::DetailData:
      r.push_back({"dataset", {}, {}});
      r.push_back({"masterField", {}, {}});
      r.push_back({"detailField", {}, {}});
      break;
    case TfrxTipoBanda::GroupFooter: r.push_back({"group", {}, {}}); break;
    default: break;
  }
  return r;
}

std::vector<TfrxDefPropiedad> DefinicionObjeto(TfrxTipoObjeto tipo) {
  // Position and size come first, then what belongs to the kind, then the drawing attributes
  // common to all kinds.
  std::vector<TfrxDefPropiedad> r{{"name", {}, {}}, {"x", {}, {}}, {"y", {}, {}}, {"width", {}, {}},
                                  {"height", {}, {}}};
  auto fuente = [&r] {
    r.push_back({"font", {}, "Arial"});
    r.push_back({"fontSize", {}, "10"});
  };
  switch (tipo) {
    case TfrxTipoObjeto::Text:
      r.push_back({"text", {}, {}});
      r.push_back({"format", {}, {}});
      fuente();
      r.push_back({"bold", kLogico, "false"});
      r.push_back({"italic", kLogico, "false"});
      r.push_back({"underline", kLogico, "false"});
      r.push_back({"halign", {"left", "center", "right", "justify"}, "left"});
      r.push_back({"valign", {"top", "center", "bottom"}, "top"});
      r.push_back({"wordWrap", kLogico, "true"});
      r.push_back({"stretch", kLogico, "false"});
      break;
    case TfrxTipoObjeto::Picture:
      r.push_back({"field", {}, {}});
      r.push_back({"file", {}, {}});
      r.push_back({"variable", {}, {}});
      r.push_back({"keepAspect", kLogico, "true"});
      break;
    case TfrxTipoObjeto::Shape: r.push_back({"shape", {"rectangle", "roundrect", "ellipse"}, "rectangle"}); break;
    case TfrxTipoObjeto::Barcode:
      r.push_back({"text", {}, {}});
      r.push_back({"symbology", SimbologiasBarras(), "CODE128"});
      r.push_back({"showText", kLogico, "true"});
      fuente();
      break;
    case TfrxTipoObjeto::RichText:
      r.push_back({"text", {}, {}});
      r.push_back({"stretch", kLogico, "false"});
      break;
    case TfrxTipoObjeto::Chart:
      r.push_back({"chartType", {"bar", "line", "pie"}, "bar"});
      r.push_back({"dataset", {}, {}});
      r.push_back({"category", {}, {}});
      r.push_back({"value", {}, {}});
      r.push_back({"title", {}, {}});
      break;
    case TfrxTipoObjeto::Line: break;
  }
  r.push_back({"color", {}, "#000000"});
  r.push_back({"fill", {}, {}});
  r.push_back({"frame", {}, {}});
  r.push_back({"lineWidth", {}, "0.2"});
  return r;
}

// Values with a fixed set of choices are edited in a drop-down list, the rest as text.
class TfrxEditorPropiedad : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem& op, const QModelIndex& i) const override {
    // RellenarPropiedades stores the choices in the cell's UserRole; that is how the delegate
    // learns which editor a row needs.
    const QStringList opciones = i.data(Qt::UserRole).toStringList();
    if (opciones.isEmpty()) return QStyledItemDelegate::createEditor(padre, op, i);
    auto* c = new QComboBox(padre);
    c->setObjectName("cmbPropiedad");
    c->addItems(opciones);
    // Committed by Enter or on leaving the cell: arrow keys walk the list without applying.
    return c;
  }
  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    if (auto* c = qobject_cast<QComboBox*>(editor)) c->setCurrentIndex(std::max(0, c->findText(i.data().toString())));
    else QStyledItemDelegate::setEditorData(editor, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override {
    // setData changes the cell, which fires cellChanged and so applies the value to the template.
    if (auto* c = qobject_cast<QComboBox*>(editor)) m->setData(i, c->currentText());
    else QStyledItemDelegate::setModelData(editor, m, i);
  }
};

}  // namespace

// The page with its bands stacked, as the user sees it in the designer.
class TfrxLienzo : public QWidget {
 public:
  // Strong focus lets the canvas receive the Delete key after a click. With tracking off, move
  // events come only while a button is held, which is all that dragging needs.
  explicit TfrxLienzo(TfrxDesigner* d) : QWidget(d), d_(d) {
    setObjectName("Lienzo");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
  }
  // Must stack the bands with the same sums as TopBanda, or the last ones would fall outside the
  // widget. Bands of 20 and 10 mm give 20 + (16 + 75 + 4) + (16 + 37 + 4) = 172 px.
  QSize sizeHint() const override {
    int alto = 20;
    for (const auto& b : d_->Plantilla().bandas) alto += kCabeceraBanda + int(b.alto * kPxMm) + 4;
    return QSize(int(d_->Plantilla().pagina.ancho * kPxMm) + 20, alto);
  }
  // Top of a band's area in px.
  int TopBanda(size_t i) const {
    // Skips the bands above, then this band's own caption strip. After a first band of 20 mm, band
    // 0 starts at 26 px and band 1 at 10 + 95 + 16 = 121 px.
    int y = 10;
    for (size_t k = 0; k < i; ++k) y += kCabeceraBanda + int(d_->Plantilla().bandas[k].alto * kPxMm) + 4;
    return y + kCabeceraBanda;
  }
  // The x of an object counts from the left margin. A negative margin is drawn as 0, so that
  // objects do not slide off the sheet.
  double Izq() const {
    const double m = d_->Plantilla().pagina.margenIzq;
    return 10 + (m < 0 ? 0 : m) * kPxMm;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(200, 200, 200));
    const auto& t = d_->Plantilla();
    const double anchoPag = t.pagina.ancho * kPxMm;
    // Objects are painted in list order, so a later one covers an earlier one; mousePressEvent
    // searches in reverse to match.
    for (size_t i = 0; i < t.bandas.size(); ++i) {
      const auto& b = t.bandas[i];
      const int top = TopBanda(i);
      p.fillRect(QRectF(10, top - kCabeceraBanda, anchoPag, kCabeceraBanda), QColor(120, 140, 180));
      p.setPen(Qt::white);
      QString titulo = b.nombre + " (" + NombreTipoBanda(b.tipo) + ")";
      if (!b.dataset.isEmpty()) titulo += ": " + b.dataset;
      if (!b.condicion.isEmpty()) titulo += ": " + b.condicion;
      p.drawText(QRectF(14, top - kCabeceraBanda, anchoPag, kCabeceraBanda), Qt::AlignVCenter, titulo);
      const QRectF area(10, top, anchoPag, b.alto * kPxMm);
      p.fillRect(area, b.nombre == d_->Seleccion() ? QColor(255, 255, 220) : Qt::white);
      for (const auto& o : b.objetos) {
        const QRectF r = Rect(o, top);
        p.setPen(QPen(o.nombre == d_->Seleccion() ? Qt::red : Qt::darkGray, o.nombre == d_->Seleccion() ? 2 : 1,
                      Qt::DashLine));
        p.drawRect(r);
        p.setPen(Qt::black);
        QString s = o.texto;
        // Joining the three sources shows whichever one is set, since a picture has a single
        // source.
        if (o.tipo == TfrxTipoObjeto::Picture) s = "[" + (o.imagenCampo + o.imagenVariable + o.imagenArchivo) + "]";
        if (o.tipo == TfrxTipoObjeto::Chart) s = NombreTipoObjeto(o.tipo) + ": " + o.graficoDataset;
        if (o.tipo == TfrxTipoObjeto::Barcode) s = o.simbologia + " " + o.texto;
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
        // The handle for resizing; mousePressEvent tests a slightly larger square around the same
        // corner.
        if (o.nombre == d_->Seleccion()) p.fillRect(QRectF(r.bottomRight() - QPointF(5, 5), QSizeF(6, 6)), Qt::red);
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    setFocus();
    const auto& t = d_->Plantilla();
    arrastre_ = Ninguno;
    for (size_t i = 0; i < t.bandas.size(); ++i) {
      const int top = TopBanda(i);
      // Searches from the last object back, so that the one drawn on top wins the click. A band's
      // objects are tried before the band itself, which would otherwise take every click inside
      // it.
      for (auto it = t.bandas[i].objetos.rbegin(); it != t.bandas[i].objetos.rend(); ++it) {
        const QRectF r = Rect(*it, top);
        // Three pixels of slack on each side make thin objects clickable, above all a line, whose
        // height can be 0.
        if (r.adjusted(-3, -3, 3, 3).contains(e->position())) {
          d_->Seleccionar(it->nombre);
          // Reaches from 6 px inside the corner to 3 px outside it, the same slack as the hit test
          // above.
          const bool esquina = QRectF(r.bottomRight() - QPointF(6, 6), QSizeF(9, 9)).contains(e->position());
          arrastre_ = esquina ? Tamano : Mover;
          // Dragging measures from here. A click on a band leaves arrastre_ at Ninguno, so bands
          // cannot be dragged.
          origen_ = e->position();
          return;
        }
      }
      if (QRectF(10, top - kCabeceraBanda, t.pagina.ancho * kPxMm, kCabeceraBanda + t.bandas[i].alto * kPxMm)
              .contains(e->position())) {
        d_->Seleccionar(t.bandas[i].nombre);
        return;
      }
    }
    d_->Seleccionar(QString());  // outside the bands: the page setup
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (arrastre_ == Ninguno) return;
    // The step since the previous event, in mm: 3.78 px make 1 mm. origen_ moves along with the
    // pointer, so each event adds just its own step.
    const QPointF delta = (e->position() - origen_) / kPxMm;
    origen_ = e->position();
    TfrxObject* o = d_->Plantilla().Objeto(d_->Seleccion());
    if (!o) return;
    // Dragging stops at 1 mm so that the object can still be seen and grabbed; Redimensionar
    // itself accepts 0.
    if (arrastre_ == Mover) d_->Mover(o->nombre, delta.x(), delta.y());
    else d_->Redimensionar(o->nombre, std::max(1.0, o->ancho + delta.x()), std::max(1.0, o->alto + delta.y()));
  }
  void mouseReleaseEvent(QMouseEvent*) override { arrastre_ = Ninguno; }
  void keyPressEvent(QKeyEvent* e) override {
    // An empty selection is the page, which cannot be deleted, so the key then goes to the base
    // class.
    if (e->key() == Qt::Key_Delete && !d_->Seleccion().isEmpty()) d_->Eliminar(d_->Seleccion());
    else QWidget::keyPressEvent(e);
  }

 private:
  QRectF Rect(const TfrxObject& o, int top) const {
    return QRectF(Izq() + o.x * kPxMm, top + o.y * kPxMm, o.ancho * kPxMm, o.alto * kPxMm);
  }
  enum { Ninguno, Mover, Tamano } arrastre_ = Ninguno;
  QPointF origen_;
  TfrxDesigner* d_;
};

TfrxDesigner::TfrxDesigner(const QString& fichero, bool puedeGuardar, QWidget* padre)
    : QMainWindow(padre), fichero_(fichero), puedeGuardar_(puedeGuardar) {
  setObjectName("frxDesigner");
  // An empty file is a new template, started on the default page; a missing file is an error.
  const QFileInfo info(fichero);
  // The template must be ready before the canvas and the table are built, as both read it in this
  // constructor. An EfrxError from Cargar leaves the constructor and is reported in Abrir.
  if (info.exists() && info.isFile() && info.size() == 0) plantilla_.nombre = info.completeBaseName();
  else plantilla_.Cargar(fichero);
  setWindowTitle(TraducirInforme("Diseñador de informes") + " - " + fichero);
  auto* barra = addToolBar(TraducirInforme("Diseño"));
  auto* menuBandas = new QMenu(this);
  for (int i = 0; i <= int(TfrxTipoBanda::Child); ++i) {
    // A copy for each pass, captured by value: the action runs long after the loop has ended.
    const auto tipo = TfrxTipoBanda(i);
    menuBandas->addAction(NombreTipoBanda(tipo), this, [this, tipo] { AgregarBanda(tipo); });
  }
  auto* btnBanda = new QToolButton(this);
  btnBanda->setObjectName("btnAgregarBanda");
  btnBanda->setText(TraducirInforme("Banda"));
  btnBanda->setMenu(menuBandas);
  btnBanda->setPopupMode(QToolButton::InstantPopup);
  barra->addWidget(btnBanda);
  auto* menuObjetos = new QMenu(this);
  for (int i = 0; i <= int(TfrxTipoObjeto::Chart); ++i) {
    const auto tipo = TfrxTipoObjeto(i);
    menuObjetos->addAction(NombreTipoObjeto(tipo), this, [this, tipo] {
      // The new object goes into the selected band, else into the band that holds the selected
      // object, which Objeto returns through its second argument, else into the first band.
      // Without bands nothing is added.
      TfrxBand* b = nullptr;
      if (!plantilla_.Banda(seleccion_)) plantilla_.Objeto(seleccion_, &b);
      else b = plantilla_.Banda(seleccion_);
      if (!b && !plantilla_.bandas.empty()) b = &plantilla_.bandas.front();
      if (b) AgregarObjeto(tipo, b->nombre);
    });
  }
  auto* btnObjeto = new QToolButton(this);
  btnObjeto->setObjectName("btnAgregarObjeto");
  btnObjeto->setText(TraducirInforme("Objeto"));
  btnObjeto->setMenu(menuObjetos);
  btnObjeto->setPopupMode(QToolButton::InstantPopup);
  barra->addWidget(btnObjeto);
  barra->addAction(TraducirInforme("Página"), this, [this] { Seleccionar(QString()); })->setObjectName("actPagina");
  barra->addAction(TraducirInforme("Eliminar"), this, [this] { Eliminar(seleccion_); })->setObjectName("actEliminar");
  QAction* guardar = barra->addAction(TraducirInforme("Guardar"), this, [this] { Guardar(); });
  guardar->setObjectName("actGuardar");
  // Guardar tests the permission again, because closeEvent can call it without this button.
  guardar->setEnabled(puedeGuardar_);
  barra->addAction(TraducirInforme("Salir"), this, [this] { close(); })->setObjectName("actSalir");

  auto* division = new QSplitter(this);
  auto* scroll = new QScrollArea(division);
  lienzo_ = new TfrxLienzo(this);
  scroll->setWidget(lienzo_);
  tblPropiedades_ = new QTableWidget(0, 2, division);
  tblPropiedades_->setObjectName("tblPropiedades");
  tblPropiedades_->setHorizontalHeaderLabels({TraducirInforme("Propiedad"), TraducirInforme("Valor")});
  tblPropiedades_->horizontalHeader()->setStretchLastSection(true);
  tblPropiedades_->verticalHeader()->hide();
  tblPropiedades_->setItemDelegateForColumn(1, new TfrxEditorPropiedad(tblPropiedades_));
  connect(tblPropiedades_, &QTableWidget::cellChanged, this, [this](int fila, int col) {
    // cellChanged also fires for the cells RellenarPropiedades writes. Without this test, filling
    // the table would apply each value as an edit and start another refill.
    if (rellenando_ || col != 1) return;
    const QString prop = tblPropiedades_->item(fila, 0)->text();
    const QString valor = tblPropiedades_->item(fila, 1)->text();
    // The table is refilled after the editor has closed, not under it.
    desdeTabla_ = true;
    // An exception must not escape into Qt's event loop. Catching here also makes sure that
    // desdeTabla_ is reset after a refused value.
    try {
      SetPropiedad(seleccion_, prop, valor);
    } catch (const EMensajeUsuario& e) {
      MostrarAvisoInforme(e.Mensaje());
    } catch (const std::exception& e) {
      MostrarErrorInforme(QString::fromLocal8Bit(e.what()));
    }
    desdeTabla_ = false;
    // Runs after a refused value too, and so puts the template's value back into the cell.
    QTimer::singleShot(0, this, [this] { RellenarPropiedades(); });
  });
  division->addWidget(scroll);
  division->addWidget(tblPropiedades_);
  setCentralWidget(division);
  resize(1100, 750);
  // The scroll area does not resize its widget by default, so the canvas is given its size by
  // hand, here and in Cambiado.
  lienzo_->resize(lienzo_->sizeHint());
  RellenarPropiedades();
}

TfrxDesigner* TfrxDesigner::Abrir(const QString& fichero, bool puedeGuardar, QWidget* padre) {
  try {
    // The window deletes itself on closing, so the caller must not delete it, nor use the pointer
    // after that. If the template cannot be loaded, the result is nullptr and the user has already
    // seen the message.
    auto* d = new TfrxDesigner(fichero, puedeGuardar, padre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    return d;
  } catch (const EfrxError& e) {
    MostrarErrorInforme(e.Mensaje());
    return nullptr;
  }
}

// The common end of each edit. The canvas is resized before it is repainted because a change of
// band height or page width alters its size. During an edit from the table the refill is left to
// the timer set in the constructor.
void TfrxDesigner::Cambiado() {
  modificado_ = true;
  lienzo_->resize(lienzo_->sizeHint());
  lienzo_->update();
  if (!desdeTabla_) RellenarPropiedades();
}

QString TfrxDesigner::AgregarBanda(TfrxTipoBanda tipo) {
  TfrxBand b;
  b.tipo = tipo;
  b.nombre = plantilla_.NombreLibre(NombreTipoBanda(tipo));
  // Data bands start on the report's default dataset, so that they have rows to print without
  // further setup.
  if (tipo == TfrxTipoBanda::MasterData || tipo == TfrxTipoBanda::DetailData)
    b.dataset = plantilla_.datasetPorDefecto;
  // Keep the file order the engine reads: after the last band of the same or an earlier kind.
  auto pos = plantilla_.bandas.end();
  // A new Child band goes to the end. For other kinds the search passes over Child bands, so one
  // standing between two kinds does not decide the position. With no later kind in the list, pos
  // stays at the end.
  if (tipo != TfrxTipoBanda::Child)
    for (auto it = plantilla_.bandas.begin(); it != plantilla_.bandas.end(); ++it)
      if (it->tipo != TfrxTipoBanda::Child && int(it->tipo) > int(tipo)) {
        pos = it;
        break;
      }
  plantilla_.bandas.insert(pos, b);
  seleccion_ = b.nombre;
  Cambiado();
  return b.nombre;
}

QString TfrxDesigner::AgregarObjeto(TfrxTipoObjeto tipo, const QString& banda, double x, double y) {
  TfrxBand* b = plantilla_.Banda(banda);
  // An unknown band adds nothing and gives an empty name.
  if (!b) return QString();
  TfrxObject o;
  o.tipo = tipo;
  // Indexed by the value of the kind, so the order must follow TfrxTipoObjeto, and a new kind
  // needs an entry here.
  static const char* prefijos[] = {"Memo", "Picture", "Line", "Shape", "Barcode", "RichText", "Chart"};
  o.nombre = plantilla_.NombreLibre(prefijos[int(tipo)]);
  o.x = x;
  o.y = y;
  // Height 0 makes the line horizontal.
  if (tipo == TfrxTipoObjeto::Line) o.alto = 0;
  if (tipo == TfrxTipoObjeto::Barcode) o.texto = "[CODIGO]";
  // The default height is cut to the band's, so that the new object does not start out longer than
  // a low band.
  o.alto = std::min(o.alto, b->alto);
  b->objetos.push_back(o);
  seleccion_ = o.nombre;
  Cambiado();
  return o.nombre;
}

bool TfrxDesigner::Mover(const QString& nombre, double dx, double dy) {
  TfrxBand* b = nullptr;
  TfrxObject* o = plantilla_.Objeto(nombre, &b);
  if (!o) return false;
  const double anchoUtil = plantilla_.pagina.ancho;
  // Keeps the object within the page width: one 50 wide at 150 on a page of 210, moved by 20,
  // stops at 160 and not 170. The inner max matters when the object is wider than the page, since
  // std::clamp needs an upper limit not below the lower one.
  o->x = std::clamp(o->x + dx, 0.0, std::max(0.0, anchoUtil - o->ancho));
  o->y = std::clamp(o->y + dy, 0.0, std::max(0.0, b->alto - o->alto));
  Cambiado();
  return true;
}

bool TfrxDesigner::Redimensionar(const QString& nombre, double ancho, double alto) {
  TfrxObject* o = plantilla_.Objeto(nombre);
  // Zero is accepted because a horizontal line has height 0; a negative size changes nothing and
  // gives false.
  if (!o || ancho < 0 || alto < 0) return false;
  o->ancho = ancho;
  o->alto = alto;
  Cambiado();
  return true;
}

bool TfrxDesigner::Eliminar(const QString& nombre) {
  for (auto it = plantilla_.bandas.begin(); it != plantilla_.bandas.end(); ++it) {
    // The toolbar and the Delete key pass the selection itself, so `nombre` may be the very string
    // cleared below. It is not read after the clear, and the loop is left at once because the
    // erase invalidates its iterators. Deleting a band takes its objects with it.
    if (it->nombre.compare(nombre, Qt::CaseInsensitive) == 0) {
      plantilla_.bandas.erase(it);
      seleccion_.clear();
      Cambiado();
      return true;
    }
    for (auto o = it->objetos.begin(); o != it->objetos.end(); ++o)
      if (o->nombre.compare(nombre, Qt::CaseInsensitive) == 0) {
        it->objetos.erase(o);
        seleccion_.clear();
        Cambiado();
        return true;
      }
  }
  return false;
}

void TfrxDesigner::Seleccionar(const QString& nombre) {
  // The name is not checked: one that matches no element leaves the table empty. Selecting does
  // not count as a change, so modificado_ stays as it is.
  seleccion_ = nombre;
  lienzo_->update();
  RellenarPropiedades();
}

std::vector<TfrxDefPropiedad> TfrxDesigner::Definicion(const QString& nombre) const {
  // The cast serves the lookups; nothing is changed through it.
  auto& t = const_cast<TfrxTemplate&>(plantilla_);
  if (nombre.isEmpty()) return DefinicionPagina();
  if (const TfrxBand* b = t.Banda(nombre)) return DefinicionBanda(b->tipo);
  if (const TfrxObject* o = t.Objeto(nombre)) return DefinicionObjeto(o->tipo);
  return {};
}

QMap<QString, QString> TfrxDesigner::Propiedades(const QString& nombre) const {
  auto& t = const_cast<TfrxTemplate&>(plantilla_);
  QMap<QString, QString> r;
  if (nombre.isEmpty()) {
    const TfrxPage& p = t.pagina;
    // The page's values are taken straight from the members, with paper and orientation worked out
    // from width and height, since neither is kept as a value of its own.
    r = {{"name", t.nombre},
         {"dataset", t.datasetPorDefecto},
         {"paper", PapelDe(p)},
         {"orientation", p.Horizontal() ? "landscape" : "portrait"},
         {"width", Num(p.ancho)},
         {"height", Num(p.alto)},
         {"marginLeft", Num(p.margenIzq)},
         {"marginTop", Num(p.margenSup)},
         {"marginRight", Num(p.margenDer)},
         {"marginBottom", Num(p.margenInf)}};
    return r;
  }
  // A scratch template with just the wanted element is written as text, and the attributes are
  // read from that text. They therefore carry the names and spelling of the file, with no second
  // list of conversions to keep in step.
  TfrxTemplate una;
  if (TfrxBand* b = t.Banda(nombre)) {
    TfrxBand copia = *b;
    // The objects are dropped from the copy because the band's own attributes are all that is
    // wanted.
    copia.objetos.clear();
    una.bandas.push_back(copia);
    r = Atributos(una.ATexto(), "band");
  } else {
    TfrxBand* suya = nullptr;
    TfrxObject* o = t.Objeto(nombre, &suya);
    if (!o) return {};
    // An object is written inside a band, so a copy of its band comes along with this object as
    // its sole content.
    TfrxBand copia = *suya;
    copia.objetos = {*o};
    una.bandas.push_back(copia);
    r = Atributos(una.ATexto(), NombreTipoObjeto(o->tipo));
    // Overrides whatever was read as "text" with the object's own text. SetPropiedad later writes
    // this entry as element content, not as an attribute.
    r.insert("text", o->texto);
  }
  // Fills in the attributes missing from the text, so that the table shows a value for each
  // property that has a default.
  for (const auto& d : Definicion(nombre))
    if (!r.contains(d.nombre)) r.insert(d.nombre, d.defecto);
  return r;
}

void TfrxDesigner::SetPropiedadPagina(const QString& propiedad, const QString& valor) {
  QMap<QString, QString> props = Propiedades(QString());
  props[propiedad] = valor;
  bool ok = true;
  double ancho = props.value("width").toDouble(&ok), alto = props.value("height").toDouble(&ok);
  if (propiedad == "paper") {
    bool hallado = false;
    for (const auto& x : kPapeles)
      if (valor.compare(QLatin1String(x.nombre), Qt::CaseInsensitive) == 0) {
        // Keeps the present orientation: choosing A5 on a page of 297 x 210 gives 210 x 148.
        const bool horizontal = ancho > alto;
        ancho = horizontal ? x.alto : x.ancho;
        alto = horizontal ? x.ancho : x.alto;
        hallado = true;
      }
    if (!hallado) throw EfrxError(TraducirInforme("Tamaño de papel desconocido") + " " + valor);
  } else if (propiedad == "orientation") {
    if (valor != "portrait" && valor != "landscape")
      throw EfrxError(TraducirInforme("Orientación desconocida") + " " + valor);
    // Swaps only when the page lies the other way, so setting "landscape" twice does not turn it
    // back.
    if ((valor == "landscape") != (ancho > alto)) std::swap(ancho, alto);
  }
  // For other properties the typed text goes on as it stands, and the file reader decides whether
  // it is a valid number.
  if (propiedad == "paper" || propiedad == "orientation") {
    props["width"] = Num(ancho);
    props["height"] = Num(alto);
  }
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.writeStartElement("report");
  if (!props.value("name").isEmpty()) w.writeAttribute("name", props.value("name"));
  if (!props.value("dataset").isEmpty()) w.writeAttribute("dataset", props.value("dataset"));
  w.writeStartElement("page");
  for (const char* a : {"width", "height", "marginLeft", "marginTop", "marginRight", "marginBottom"})
    w.writeAttribute(a, props.value(a));
  w.writeEndElement();
  w.writeEndElement();
  // Read into a separate template: if the reader throws, the edited one is still unchanged.
  TfrxTemplate leida;
  leida.CargarDeTexto(xml, TraducirInforme("Página"));
  // Copied one by one, because `leida` has no bands and assigning it whole would lose those of the
  // report.
  plantilla_.nombre = leida.nombre;
  plantilla_.datasetPorDefecto = leida.datasetPorDefecto;
  plantilla_.pagina = leida.pagina;
  Cambiado();
}

void TfrxDesigner::SetPropiedad(const QString& nombre, const QString& propiedad, const QString& valor) {
  if (nombre.isEmpty()) return SetPropiedadPagina(propiedad, valor);
  TfrxBand* banda = plantilla_.Banda(nombre);
  // For an object, `banda` becomes the band that holds it; for a band, `objeto` stays null. If
  // `banda` is still null, the name belongs to neither.
  TfrxObject* objeto = banda ? nullptr : plantilla_.Objeto(nombre, &banda);
  if (!banda) throw EfrxError(TraducirInforme("No existe") + " " + nombre);
  QMap<QString, QString> props = Propiedades(nombre);
  props[propiedad] = valor;
  // A picture has exactly one source: naming one drops the others.
  if (objeto && objeto->tipo == TfrxTipoObjeto::Picture && !valor.isEmpty() &&
      QStringList({"field", "file", "variable"}).contains(propiedad))
    for (const char* otra : {"field", "file", "variable"})
      if (propiedad != QLatin1String(otra)) props[otra].clear();
  // Bands and objects share one set of names, since the selection and the lookups work by name
  // alone. Changing just the letter case is let through, as the lookup could then find the element
  // itself.
  if (propiedad == "name" && valor.compare(nombre, Qt::CaseInsensitive) != 0 &&
      (plantilla_.Banda(valor) || plantilla_.Objeto(valor)))
    throw EfrxError(TraducirInforme("Ya existe un elemento con el nombre") + " " + valor);
  if (!objeto && (propiedad == "child" || propiedad == "name")) {
    // The bands' names and children as they would be: a loop would never finish printing.
    TfrxTemplate cadena;
    for (const TfrxBand& b : plantilla_.bandas) {
      TfrxBand copia;
      // The address tells which band is being edited; it takes the new values and the others keep
      // theirs. CicloDeHijas returns the message to show, or an empty text when there is no loop.
      copia.nombre = &b == banda ? props.value("name") : b.nombre;
      copia.hija = &b == banda ? props.value("child") : b.hija;
      cadena.bandas.push_back(std::move(copia));
    }
    if (const QString ciclo = cadena.CicloDeHijas(); !ciclo.isEmpty()) throw EfrxError(ciclo);
  }
  // Rebuild the element from its attributes and read it back with the file reader; an empty
  // value leaves the attribute out, so the reader's default applies.
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.writeStartElement("report");
  // The "x" is there so that the attribute is not empty; it does not reach the report, because
  // just the band or object is taken from `leida`.
  w.writeAttribute("dataset", plantilla_.datasetPorDefecto.isEmpty() ? "x" : plantilla_.datasetPorDefecto);
  // With `texto` set, the "text" entry is written as the element's content after its attributes.
  // The attributes must come first, as the stream writer accepts them only right after the start
  // tag.
  auto escribir = [&](const QMap<QString, QString>& a, bool texto) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!(texto && it.key() == "text") && !it.value().isEmpty()) w.writeAttribute(it.key(), it.value());
    if (texto) w.writeCharacters(a.value("text"));
  };
  if (objeto) {
    // The object is wrapped in its real band, so the reader sees it in the same surroundings as in
    // the file. The band read back is then ignored.
    QMap<QString, QString> pb = Propiedades(banda->nombre);
    w.writeStartElement("band");
    escribir(pb, false);
    w.writeStartElement(NombreTipoObjeto(objeto->tipo));
    escribir(props, true);
    w.writeEndElement();
    w.writeEndElement();
  } else {
    w.writeStartElement("band");
    escribir(props, false);
    w.writeEndElement();
  }
  w.writeEndElement();
  TfrxTemplate leida;
  // The report has not been touched up to here, so a value the reader rejects with an exception
  // leaves it as it was.
  leida.CargarDeTexto(xml, nombre);
  if (objeto) {
    *objeto = leida.bandas.front().objetos.front();
    // Follows a rename. `nombre` may refer to seleccion_ itself, so this assignment comes after
    // its last use.
    seleccion_ = objeto->nombre;
  } else {
    // The band was written without its objects, so the one read back has none. They are set aside
    // before the assignment and put back after it, or changing a band's height would empty it.
    auto objetos = std::move(banda->objetos);
    *banda = leida.bandas.front();
    banda->objetos = std::move(objetos);
    seleccion_ = banda->nombre;
  }
  Cambiado();
}

bool TfrxDesigner::Guardar() {
  if (!puedeGuardar_) {
    MostrarAvisoInforme(TraducirInforme("No tiene permisos para modificar el informe"));
    return false;
  }
  try {
    // What could not be read back is not written: the file keeps its last good version.
    TfrxTemplate prueba;
    // ATexto is the text an ordinary load would have to read, so this tests the result without
    // touching the file on disk.
    prueba.CargarDeTexto(plantilla_.ATexto(), fichero_);
    plantilla_.Guardar(fichero_);
  } catch (const EfrxError& e) {
    MostrarErrorInforme(e.Mensaje());
    return false;
  }
  // Reached only after a successful write; after a failure the changes still count as unsaved and
  // closing asks again.
  modificado_ = false;
  return true;
}

void TfrxDesigner::closeEvent(QCloseEvent* e) {
  // Without permission to save there is nothing to offer, so the window closes without asking and
  // the changes are dropped.
  if (modificado_ && puedeGuardar_) {
    QMessageBox pregunta(QMessageBox::Question, windowTitle(), TraducirInforme("¿ Desea guardar los cambios ?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    const int r = EjecutarModalInforme(&pregunta);
    // The window stays open on Cancel and also when Yes is followed by a failed save, so the work
    // is not lost. No closes without saving.
    if (r == QMessageBox::Cancel || (r == QMessageBox::Yes && !Guardar())) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

void TfrxDesigner::RellenarPropiedades() {
  // Tells the cellChanged handler that the writes below are not edits by the user.
  rellenando_ = true;
  const auto props = Propiedades(seleccion_);
  tblPropiedades_->setRowCount(0);
  // Definicion gives the order of the rows; the map in `props` is sorted by key and serves just
  // for the values.
  for (const auto& d : Definicion(seleccion_)) {
    const int f = tblPropiedades_->rowCount();
    tblPropiedades_->insertRow(f);
    auto* k = new QTableWidgetItem(d.nombre);
    // The name is read-only because the cellChanged handler takes the property to set from this
    // cell.
    k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    tblPropiedades_->setItem(f, 0, k);
    auto* v = new QTableWidgetItem(props.value(d.nombre));
    // Read by TfrxEditorPropiedad to choose between a drop-down list and a text field. It is set
    // before setItem, so the cell enters the table complete.
    v->setData(Qt::UserRole, d.opciones);
    tblPropiedades_->setItem(f, 1, v);
  }
  rellenando_ = false;
}
