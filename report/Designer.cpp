#include "report/Designer.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QXmlStreamReader>

#include "report/Ganchos.h"

namespace {

constexpr double kPxMm = 3.78;      // 96 dpi
constexpr int kCabeceraBanda = 16;  // caption strip above each band, px

// Properties go through the file format itself, so the designer edits exactly what is saved.
QMap<QString, QString> Atributos(const QByteArray& xml, const QString& elemento, QString* texto = nullptr) {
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

}  // namespace

// The page with its bands stacked, as the user sees it in the designer.
class TfrxLienzo : public QWidget {
 public:
  explicit TfrxLienzo(TfrxDesigner* d) : QWidget(d), d_(d) {
    setObjectName("Lienzo");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
  }
  QSize sizeHint() const override {
    int alto = 20;
    for (const auto& b : d_->Plantilla().bandas) alto += kCabeceraBanda + int(b.alto * kPxMm) + 4;
    return QSize(int(d_->Plantilla().pagina.ancho * kPxMm) + 20, alto);
  }
  // Top of a band's area in px.
  int TopBanda(size_t i) const {
    int y = 10;
    for (size_t k = 0; k < i; ++k) y += kCabeceraBanda + int(d_->Plantilla().bandas[k].alto * kPxMm) + 4;
    return y + kCabeceraBanda;
  }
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
        if (o.tipo == TfrxTipoObjeto::Picture) s = "[" + (o.imagenCampo + o.imagenVariable + o.imagenArchivo) + "]";
        if (o.tipo == TfrxTipoObjeto::Chart) s = NombreTipoObjeto(o.tipo) + ": " + o.graficoDataset;
        if (o.tipo == TfrxTipoObjeto::Barcode) s = o.simbologia + " " + o.texto;
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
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
      for (auto it = t.bandas[i].objetos.rbegin(); it != t.bandas[i].objetos.rend(); ++it) {
        const QRectF r = Rect(*it, top);
        if (r.adjusted(-3, -3, 3, 3).contains(e->position())) {
          d_->Seleccionar(it->nombre);
          const bool esquina = QRectF(r.bottomRight() - QPointF(6, 6), QSizeF(9, 9)).contains(e->position());
          arrastre_ = esquina ? Tamano : Mover;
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
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (arrastre_ == Ninguno) return;
    const QPointF delta = (e->position() - origen_) / kPxMm;
    origen_ = e->position();
    TfrxObject* o = d_->Plantilla().Objeto(d_->Seleccion());
    if (!o) return;
    if (arrastre_ == Mover) d_->Mover(o->nombre, delta.x(), delta.y());
    else d_->Redimensionar(o->nombre, std::max(1.0, o->ancho + delta.x()), std::max(1.0, o->alto + delta.y()));
  }
  void mouseReleaseEvent(QMouseEvent*) override { arrastre_ = Ninguno; }
  void keyPressEvent(QKeyEvent* e) override {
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
  plantilla_.Cargar(fichero);
  setWindowTitle(TraducirInforme("Diseñador de informes") + " - " + fichero);
  auto* barra = addToolBar(TraducirInforme("Diseño"));
  auto* menuBandas = new QMenu(this);
  for (int i = 0; i <= int(TfrxTipoBanda::Child); ++i) {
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
  barra->addAction(TraducirInforme("Eliminar"), this, [this] { Eliminar(seleccion_); })->setObjectName("actEliminar");
  QAction* guardar = barra->addAction(TraducirInforme("Guardar"), this, [this] { Guardar(); });
  guardar->setObjectName("actGuardar");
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
  connect(tblPropiedades_, &QTableWidget::cellChanged, this, [this](int fila, int col) {
    if (rellenando_ || col != 1) return;
    const QString prop = tblPropiedades_->item(fila, 0)->text();
    const QString valor = tblPropiedades_->item(fila, 1)->text();
    try {
      SetPropiedad(seleccion_, prop, valor);
    } catch (const EfrxError& e) {
      MostrarAvisoInforme(e.Mensaje());
      RellenarPropiedades();
    }
  });
  division->addWidget(scroll);
  division->addWidget(tblPropiedades_);
  setCentralWidget(division);
  resize(1100, 750);
  lienzo_->resize(lienzo_->sizeHint());
}

TfrxDesigner* TfrxDesigner::Abrir(const QString& fichero, bool puedeGuardar, QWidget* padre) {
  try {
    auto* d = new TfrxDesigner(fichero, puedeGuardar, padre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    return d;
  } catch (const EfrxError& e) {
    MostrarErrorInforme(e.Mensaje());
    return nullptr;
  }
}

void TfrxDesigner::Cambiado() {
  modificado_ = true;
  lienzo_->resize(lienzo_->sizeHint());
  lienzo_->update();
  RellenarPropiedades();
}

QString TfrxDesigner::AgregarBanda(TfrxTipoBanda tipo) {
  TfrxBand b;
  b.tipo = tipo;
  b.nombre = plantilla_.NombreLibre(NombreTipoBanda(tipo));
  if (tipo == TfrxTipoBanda::MasterData || tipo == TfrxTipoBanda::DetailData)
    b.dataset = plantilla_.datasetPorDefecto;
  // Keep the file order the engine reads: after the last band of the same or an earlier kind.
  auto pos = plantilla_.bandas.end();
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
  if (!b) return QString();
  TfrxObject o;
  o.tipo = tipo;
  static const char* prefijos[] = {"Memo", "Picture", "Line", "Shape", "Barcode", "RichText", "Chart"};
  o.nombre = plantilla_.NombreLibre(prefijos[int(tipo)]);
  o.x = x;
  o.y = y;
  if (tipo == TfrxTipoObjeto::Line) o.alto = 0;
  if (tipo == TfrxTipoObjeto::Barcode) o.texto = "[CODIGO]";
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
  o->x = std::clamp(o->x + dx, 0.0, std::max(0.0, anchoUtil - o->ancho));
  o->y = std::clamp(o->y + dy, 0.0, std::max(0.0, b->alto - o->alto));
  Cambiado();
  return true;
}

bool TfrxDesigner::Redimensionar(const QString& nombre, double ancho, double alto) {
  TfrxObject* o = plantilla_.Objeto(nombre);
  if (!o || ancho < 0 || alto < 0) return false;
  o->ancho = ancho;
  o->alto = alto;
  Cambiado();
  return true;
}

bool TfrxDesigner::Eliminar(const QString& nombre) {
  for (auto it = plantilla_.bandas.begin(); it != plantilla_.bandas.end(); ++it) {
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
  seleccion_ = nombre;
  lienzo_->update();
  RellenarPropiedades();
}

QMap<QString, QString> TfrxDesigner::Propiedades(const QString& nombre) const {
  auto& t = const_cast<TfrxTemplate&>(plantilla_);
  TfrxTemplate una;
  if (TfrxBand* b = t.Banda(nombre)) {
    TfrxBand copia = *b;
    copia.objetos.clear();
    una.bandas.push_back(copia);
    return Atributos(una.ATexto(), "band");
  }
  TfrxBand* b = nullptr;
  if (TfrxObject* o = t.Objeto(nombre, &b)) {
    TfrxBand copia = *b;
    copia.objetos = {*o};
    una.bandas.push_back(copia);
    QString texto;
    auto r = Atributos(una.ATexto(), NombreTipoObjeto(o->tipo), &texto);
    r.insert("text", o->texto);
    return r;
  }
  return {};
}

void TfrxDesigner::SetPropiedad(const QString& nombre, const QString& propiedad, const QString& valor) {
  TfrxBand* banda = plantilla_.Banda(nombre);
  TfrxObject* objeto = banda ? nullptr : plantilla_.Objeto(nombre, &banda);
  if (!banda) throw EfrxError(TraducirInforme("No existe") + " " + nombre);
  QMap<QString, QString> props = Propiedades(nombre);
  props[propiedad] = valor;
  if (propiedad == "name" && valor.compare(nombre, Qt::CaseInsensitive) != 0 &&
      (plantilla_.Banda(valor) || plantilla_.Objeto(valor)))
    throw EfrxError(TraducirInforme("Ya existe un elemento con el nombre") + " " + valor);
  // Rebuild the element from its attributes and read it back with the file reader.
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.writeStartElement("report");
  w.writeAttribute("dataset", plantilla_.datasetPorDefecto.isEmpty() ? "x" : plantilla_.datasetPorDefecto);
  auto escribir = [&](const QMap<QString, QString>& a, bool texto) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!(texto && it.key() == "text")) w.writeAttribute(it.key(), it.value());
    if (texto) w.writeCharacters(a.value("text"));
  };
  if (objeto) {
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
  leida.CargarDeTexto(xml, nombre);
  if (objeto) {
    *objeto = leida.bandas.front().objetos.front();
    seleccion_ = objeto->nombre;
  } else {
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
    plantilla_.Guardar(fichero_);
  } catch (const EfrxError& e) {
    MostrarErrorInforme(e.Mensaje());
    return false;
  }
  modificado_ = false;
  return true;
}

void TfrxDesigner::closeEvent(QCloseEvent* e) {
  if (modificado_ && puedeGuardar_) {
    QMessageBox pregunta(QMessageBox::Question, windowTitle(), TraducirInforme("¿ Desea guardar los cambios ?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    const int r = EjecutarModalInforme(&pregunta);
    if (r == QMessageBox::Cancel || (r == QMessageBox::Yes && !Guardar())) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

void TfrxDesigner::RellenarPropiedades() {
  rellenando_ = true;
  const auto props = Propiedades(seleccion_);
  tblPropiedades_->setRowCount(0);
  for (auto it = props.begin(); it != props.end(); ++it) {
    const int f = tblPropiedades_->rowCount();
    tblPropiedades_->insertRow(f);
    auto* k = new QTableWidgetItem(it.key());
    k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    tblPropiedades_->setItem(f, 0, k);
    tblPropiedades_->setItem(f, 1, new QTableWidgetItem(it.value()));
  }
  rellenando_ = false;
}
