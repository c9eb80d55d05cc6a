/*
 * Shows and edits one hearing test: a grid of thresholds, an audiogram per ear, and the prints. A
 * typed threshold goes from the grid model through EscribirUmbral into a field of cdsDatos, whose
 * OnChange calls CampoCambiado to redraw curves and, at 1000 Hz, to classify the hearing loss.
 * Loading or inserting a row redraws all the curves through DibujarTodo. To print, Imprimir saves
 * the card, PrepararInforme reads the row again with both charts added as pictures, and the report
 * runs on that copy.
 */
#include "customers/Clientes_V_Audiometria.h"

#include <QAbstractTableModel>
#include <QAreaSeries>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// For plain ASCII names and SQL. Accented UTF-8 text must not pass through here, as Latin-1 would
// turn each accented letter into two characters.
QString S(const char* c) { return QString::fromLatin1(c); }

// Shared by the chart's vertical axis and the check in EscribirUmbral. The message there spells
// out -10 and 120, so it has to change along with these.
constexpr double kUmbralMinimo = -10, kUmbralMaximo = 120;
// Frequencies sit at x = 0, 1, 2 and so on. Half a position is left free at each end, so that the
// marks of the first and last are not cut by the frame.
constexpr double kEjeDesde = -0.5, kEjeHasta = kFrecuenciasAudiometria - 0.5;

// titulo holds UTF-8 text and is translated only when the header asks for it.
struct TFilaUmbrales {
  TOido oido;
  TVia via;
  const char* titulo;
};
// The order is that of the grid's rows, since the model uses the row number as an index into this
// table.
constexpr TFilaUmbrales kFilas[] = {{TOido::Derecho, TVia::Aerea, "OD Vía Aérea"},
                                    {TOido::Derecho, TVia::Osea, "OD Vía Ósea"},
                                    {TOido::Izquierdo, TVia::Aerea, "OI Vía Aérea"},
                                    {TOido::Izquierdo, TVia::Osea, "OI Vía Ósea"}};

// The thresholds of the card's row as a grid: a row per ear and conduction, a column per
// frequency. Cells are read from and written to the row's fields.
class TModeloUmbrales : public QAbstractTableModel {
 public:
  // The card is both the parent, which deletes the model, and the source of its data, so f_ stays
  // valid as long as the model does.
  TModeloUmbrales(TfrmClientes_Audiometria* ficha) : QAbstractTableModel(ficha), f_(ficha) {}
  // A valid parent gets 0 rows because a table has no children. The row count follows kFilas.
  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(std::size(kFilas)); }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kFrecuenciasAudiometria; }
  // Turns a cell into the name of its database field. The index must be valid, as it is used on
  // both tables unchecked.
  static QString Columna(const QModelIndex& i) {
    const TFilaUmbrales& fila = kFilas[i.row()];
    return ColumnaUmbral(fila.oido, fila.via, FrecuenciasAudiometria()[size_t(i.column())]);
  }
  QVariant data(const QModelIndex& i, int rol) const override {
    if (!i.isValid()) return {};
    if (rol == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // Red for the right ear and blue for the left, the same colours as the lines of the curves.
    if (rol == Qt::ForegroundRole) return kFilas[i.row()].oido == TOido::Derecho ? QColor(Qt::red) : QColor(Qt::blue);
    if (rol != Qt::DisplayRole && rol != Qt::EditRole) return {};
    // A closed dataset, a missing field and a null all show as a blank cell. A blank means not
    // measured, which is not the same as 0 dB.
    TField* c = f_->cdsDatos->Active() ? f_->cdsDatos->FindField(Columna(i)) : nullptr;
    return c && !c->IsNull() ? QString::number(c->AsInteger()) : QString();
  }
  bool setData(const QModelIndex& i, const QVariant& v, int rol) override {
    if (!i.isValid() || rol != Qt::EditRole) return false;
    // EscribirUmbral does the checking and the writing. When it returns false the cell is not
    // announced as changed.
    if (!f_->EscribirUmbral(Columna(i), v.toString())) return false;
    emit dataChanged(i, i);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags r = QAbstractTableModel::flags(i);
    // Worked out at each request, so cells open or lock with the state of the data source without
    // the model storing it.
    if (f_->cdsDatos->Active() && f_->dsDatos->PuedeEditar()) r |= Qt::ItemIsEditable;
    return r;
  }
  QVariant headerData(int s, Qt::Orientation o, int rol) const override {
    if (rol != Qt::DisplayRole) return QAbstractTableModel::headerData(s, o, rol);
    // Columns are headed by their frequency, rows by the translated title in kFilas.
    if (o == Qt::Horizontal) return QString::number(FrecuenciasAudiometria()[size_t(s)]);
    return _(QString::fromUtf8(kFilas[s].titulo));
  }
  // Announces every cell as changed rather than resetting the model, which would lose the current
  // cell and the selection.
  void Refrescar() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

 private:
  TfrmClientes_Audiometria* f_;
};

// Cells take a whole number, its sign included; the range is checked when it is written.
class TDelegadoUmbral : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* e = new QLineEdit(padre);
    e->setObjectName(S("edtUmbral"));
    e->setAlignment(Qt::AlignCenter);
    // Empty text passes, as that is how a threshold is cleared. So do "-" and "999", which
    // EscribirUmbral then refuses. The validator belongs to the editor and goes with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("-?\\d{0,3}")), e));
    return e;
  }
};

class TVistaUmbrales : public QTableView {
 public:
  using QTableView::QTableView;
  // Writes and closes the editor of the cell being typed, as leaving it would.
  void TerminarEdicion() {
    if (state() != EditingState) return;
    if (QWidget* e = indexWidget(currentIndex())) {
      // The value has to be committed first, since closing releases the editor and its text.
      // NoHint keeps the view from opening the next cell.
      commitData(e);
      closeEditor(e, QAbstractItemDelegate::NoHint);
    }
  }
};

// A point marker drawn as an image: Qt Charts has no diagonal cross of its own.
enum class TMarca { Circulo, Triangulo, Aspa, Cuadrado };
// An invalid relleno leaves the shape hollow. The cross is made of lines alone, so the fill has no
// effect on it.
QImage Marca(TMarca m, const QColor& trazo, const QColor& relleno) {
  constexpr int lado = 15;
  QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(trazo, 2));
  p.setBrush(relleno.isValid() ? QBrush(relleno) : QBrush(Qt::NoBrush));
  // The margin of 2 keeps the 2-pixel pen inside the image: the shape runs from 2 to 13 in a
  // 15-pixel square.
  const QRectF r(2, 2, lado - 4, lado - 4);
  switch (m) {
    case TMarca::Circulo: p.drawEllipse(r); break;
    case TMarca::Cuadrado: p.drawRect(r); break;
    case TMarca::Triangulo: {
      QPainterPath t;
      t.moveTo(r.center().x(), r.top());
      t.lineTo(r.bottomRight());
      t.lineTo(r.bottomLeft());
      t.closeSubpath();
      p.drawPath(t);
      break;
    }
    case TMarca::Aspa:
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
      break;
  }
  return img;
}

QByteArray Png(const QPixmap& p) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  // An empty result stands for failure, and PrepararInforme tests for it.
  if (!p.save(&b, "PNG")) return {};
  return bytes;
}

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmClientes_Audiometria* TfrmClientes_Audiometria::CreateNuevaParaCliente(QWidget* owner, qint64 idCliente,
                                                                           TAlGuardar alGuardar,
                                                                           TClientDataSet* datosNavegacion) {
  // The customer goes in through the constructor: the base form inserts the new row while it
  // is built, before the factory could set IdCliente.
  return CreateCompletoCon<TfrmClientes_Audiometria>(owner, -1, std::move(alGuardar), nullptr, datosNavegacion,
                                                      idCliente);
}

TfrmClientes_Audiometria* TfrmClientes_Audiometria::CreateExistente(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                                    TClientDataSet* datosNavegacion) {
  // IdCliente is read from the row on every load (RefrescarRelacionats).
  return CreateConIdAlGuardar<TfrmClientes_Audiometria>(owner, id, std::move(alGuardar), datosNavegacion);
}

// The customer has to be known here because cdsDatosAfterInsert writes IdCliente into a new row.
// The data source and the body that the controls are built on come from the base form.
TfrmClientes_Audiometria::TfrmClientes_Audiometria(QWidget* owner, qint64 idCliente) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_Audiometria"));
  IdCliente = idCliente;
  TituloFicha = _("Audiometría");
  setWindowTitle(TituloFicha);
  TablaHistorico = 11;
  cdsDatos->SetCommandText(S("SELECT A.* FROM CL_AUDIOMETRIAS A WHERE A.ID = :ID"));
  cdsDatos->SetUpdateTableName(S("CL_AUDIOMETRIAS"));
  cdsDatos->SetKeyFields(S("ID"));
  spGeneraID.StoredProcName = S("CL_AUDIOMETRIAS_AutoInc");

  // A list of the card's own: FiltrarEmpleados sets a filter on it that depends on this row and
  // should not reach dmData->cdsEmpleados.
  cdsEmpleadosAud = ClonLista(this, "cdsEmpleadosAud", dmData ? dmData->cdsEmpleados : nullptr);

  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);

  // Audiologist, date and next visit.
  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Atendido Por ... "), Cuerpo()));
  auto* epl = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "lkpAUD_EPL_ID", nullptr, {});
  epl->SetLista(cdsEmpleadosAud, S("ID"), S("EPL_NOMBRE_COMPLETO"));
  epl->SetDataSource(dsDatos, S("AUD_EPL_ID"));
  epl->setMinimumWidth(200);
  cab->addWidget(epl);
  cab->addWidget(new QLabel(_("Fecha"), Cuerpo()));
  cab->addWidget(CrearControl<TWzDataAvancat>(Cuerpo(), "dteAUD_FECHA", dsDatos, S("AUD_FECHA")));
  cab->addWidget(new QLabel(_("Próxima visita "), Cuerpo()));
  cab->addWidget(CrearControl<TWzDataAvancat>(Cuerpo(), "dteAUD_PROXIMA_VISITA", dsDatos, S("AUD_PROXIMA_VISITA")));
  cab->addStretch();
  l->addLayout(cab);

  // The thresholds, typed in place.
  auto* vista = new TVistaUmbrales(Cuerpo());
  // Validar casts grdUmbrales back to TVistaUmbrales, so no other kind of view may be put here.
  grdUmbrales = vista;
  grdUmbrales->setObjectName(S("grdUmbrales"));
  auto* modelo = new TModeloUmbrales(this);
  grdUmbrales->setModel(modelo);
  grdUmbrales->setItemDelegate(new TDelegadoUmbral(grdUmbrales));
  // AnyKeyPressed lets a value be typed straight over the current cell without opening it first.
  grdUmbrales->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  grdUmbrales->setSelectionMode(QAbstractItemView::SingleSelection);
  grdUmbrales->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Rows cannot be dragged taller. The fixed height below counts on the default size, and with the
  // scroll bars off a taller row would push the last one out of reach.
  grdUmbrales->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdUmbrales->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdUmbrales->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The four rows, nothing below them.
  grdUmbrales->setFixedHeight(grdUmbrales->horizontalHeader()->sizeHint().height() +
                              modelo->rowCount() * grdUmbrales->verticalHeader()->defaultSectionSize() +
                              2 * grdUmbrales->frameWidth());
  // New row, new values and new state each need a repaint. The state matters because flags()
  // depends on whether the row can be edited.
  connect(dsDatos, &TDataSource::FilaCambiada, modelo, &TModeloUmbrales::Refrescar);
  connect(dsDatos, &TDataSource::ValoresCambiados, modelo, &TModeloUmbrales::Refrescar);
  connect(dsDatos, &TDataSource::EstadoCambiado, modelo, &TModeloUmbrales::Refrescar);
  l->addWidget(grdUmbrales);

  // One audiogram and hearing-loss box per ear, right ear first.
  auto* oidos = new QHBoxLayout();
  for (TOido o : {TOido::Derecho, TOido::Izquierdo}) {
    const bool der = o == TOido::Derecho;
    auto* g = new QGroupBox(der ? _("Oído derecho") : _("Oído Izquierdo"), Cuerpo());
    g->setObjectName(der ? S("grpOidoDerecho") : S("grpOidoIzquierdo"));
    auto* gl = new QVBoxLayout(g);
    (der ? derecho_ : izquierdo_) = CrearAudiograma(g, o);
    gl->addWidget(Audiograma(o).vista, 1);
    auto* tipo = new QHBoxLayout();
    tipo->addWidget(new QLabel(_("Tipo de Hipoacusia "), g));
    // Clasificar writes this same column, so a change of a 1000 Hz threshold in this ear replaces
    // the text shown here.
    tipo->addWidget(CrearControl<TWzEditAvancat>(g, der ? "txtAUD_OD_TIPO_HIPOACUSIA" : "txtAUD_OI_TIPO_HIPOACUSIA",
                                                 dsDatos, ColumnaTipoHipoacusia(o)),
                    1);
    gl->addLayout(tipo);
    oidos->addWidget(g, 1);
  }
  l->addLayout(oidos, 1);

  auto* obs = new QGroupBox(_("Observaciones"), Cuerpo());
  auto* ol = new QVBoxLayout(obs);
  auto* memo = CrearControl<TWzMemoAvancat>(obs, "memAUD_OBSERVACIONES", dsDatos, S("AUD_OBSERVACIONES"));
  memo->setMaximumHeight(90);
  ol->addWidget(memo);
  l->addWidget(obs);

  // A load, a new row or a cancel shows another row: all four curves again.
  connect(dsDatos, &TDataSource::FilaCambiada, this, [this] { Seguro([this] { DibujarTodo(); }); });
  CrearInformes();
}

// Builds one ear's chart. The order matters: axes go in before the series that attach to them, and
// the bands before the curves, because later series are drawn on top. The curves start empty and
// DibujarCurva fills them.
TfrmClientes_Audiometria::TAudiograma TfrmClientes_Audiometria::CrearAudiograma(QWidget* padre, TOido oido) {
  const bool der = oido == TOido::Derecho;
  TAudiograma a;
  a.grafico = new QChart();
  a.grafico->setAnimationOptions(QChart::NoAnimation);
  a.grafico->legend()->setAlignment(Qt::AlignBottom);
  a.grafico->setBackgroundRoundness(0);
  a.grafico->setMargins(QMargins(2, 2, 2, 2));

  // Eleven equally spaced positions, not a frequency scale.
  auto* x = new QCategoryAxis();
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  x->setStartValue(kEjeDesde);
  // Each category ends at i and its label is placed on that value, so the label falls right under
  // the points drawn at x = i.
  for (int i = 0; i < kFrecuenciasAudiometria; ++i) x->append(EtiquetasFrecuencias()[i], i);
  x->setRange(kEjeDesde, kEjeHasta);
  x->setGridLineVisible(true);
  auto* y = new QValueAxis();
  y->setRange(kUmbralMinimo, kUmbralMaximo);
  y->setReverse(true);  // hearing loss grows downwards
  // One tick every 10 dB: (120 + 10) / 10 + 1 = 14.
  y->setTickCount(int((kUmbralMaximo - kUmbralMinimo) / 10) + 1);
  y->setLabelFormat(S("%.0f"));  // "%d" would be given a double
  // Fourteen labels down the axis: a smaller font keeps them from being cut to "...".
  QFont letra = y->labelsFont();
  letra.setPointSizeF(7.5);
  y->setLabelsFont(letra);
  x->setLabelsFont(letra);
  a.grafico->addAxis(x, Qt::AlignBottom);
  a.grafico->addAxis(y, Qt::AlignLeft);

  // Fixed areas from each band's line down to the bottom of the chart, later bands over earlier.
  for (const TBandaAudiograma& b : BandasAudiograma()) {
    auto* arriba = new QLineSeries();
    auto* abajo = new QLineSeries();
    // Adds the same x to both edges, so the area is closed straight down. The lower edge is
    // kUmbralMaximo because the axis is reversed and the highest value lies at the bottom.
    auto punto = [&](double px, double v) {
      arriba->append(px, v);
      abajo->append(px, kUmbralMaximo);
    };
    // Carries the first value out to the left edge; the last value is carried to the right edge
    // after the loop.
    punto(kEjeDesde, b.valores[0]);
    for (int i = 0; i < kFrecuenciasAudiometria; ++i) {
      // In a stepped band the previous value is repeated at the new x, which makes a vertical
      // edge: 20 followed by 30 at position 1 gives (1, 20) and (1, 30). Without it the edge
      // slopes.
      if (b.escalonada && i > 0) punto(i, b.valores[size_t(i - 1)]);
      punto(i, b.valores[size_t(i)]);
    }
    punto(kEjeHasta, b.valores[kFrecuenciasAudiometria - 1]);
    auto* area = new QAreaSeries(arriba, abajo);
    // QAreaSeries does not take over its two lines. As its children they are deleted with it.
    arriba->setParent(area);
    abajo->setParent(area);
    area->setName(b.titulo);
    const QColor c = der ? b.derecho : b.izquierdo;
    area->setBrush(c);
    area->setPen(QPen(c, 1));
    a.grafico->addSeries(area);
    // A series can only be attached to an axis once both are in the chart, so this must follow
    // addSeries.
    area->attachAxis(x);
    area->attachAxis(y);
    // The legend has markers for a series only after it is added, so hiding them cannot be done
    // earlier.
    if (!b.enLeyenda)
      for (QLegendMarker* m : a.grafico->legend()->markers(area)) m->setVisible(false);
    a.bandas.push_back(area);
  }

  const QColor color = der ? QColor(Qt::red) : QColor(Qt::blue);
  auto curva = [&](TVia via, const QImage& marca) {
    auto* s = new QLineSeries();
    s->setName(via == TVia::Aerea ? _("Vía Aérea") : _("Vía Ósea"));
    s->setPen(QPen(color, 2));
    // The image stands in for each point of the line. The marker size is set to the image's width
    // so that it is drawn unscaled.
    s->setLightMarker(marca);
    s->setMarkerSize(marca.width());
    a.grafico->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    return s;
  };
  // The shape tells air from bone conduction within each chart. An empty colour as last argument
  // leaves the mark hollow.
  a.aerea = curva(TVia::Aerea, der ? Marca(TMarca::Circulo, Qt::red, Qt::red) : Marca(TMarca::Aspa, QColor(128, 0, 0), {}));
  a.osea = curva(TVia::Osea, der ? Marca(TMarca::Triangulo, Qt::red, {}) : Marca(TMarca::Cuadrado, Qt::blue, {}));

  // The view takes ownership of the chart, and the chart of its series and axes, so deleting padre
  // frees them all.
  a.vista = new QChartView(a.grafico, padre);
  a.vista->setObjectName(der ? S("chtDerecho") : S("chtIzquierdo"));
  a.vista->setRenderHint(QPainter::Antialiasing);
  a.vista->setRubberBand(QChartView::NoRubberBand);  // no zoom
  a.vista->setDragMode(QGraphicsView::NoDrag);       // no panning
  a.vista->setMinimumSize(380, 400);
  return a;
}

// --- the row --------------------------------------------------------------------------------------

void TfrmClientes_Audiometria::cdsDatosAfterOpen() {
  // Connected before the base step, so values set from there on already pass through
  // CampoCambiado.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->OnChange = [this](TField& f) { CampoCambiado(f); };
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmClientes_Audiometria::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Relies on IdCliente from the constructor, since this can run while the form is still being
  // built.
  cdsDatos->FieldByName(S("AUD_CLI_ID"))->SetValue(IdCliente);
  cdsDatos->FieldByName(S("AUD_EPL_ID"))->SetValue(IdEmpleado);
  // Sets the next visit too.
  cdsDatos->FieldByName(S("AUD_FECHA"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  // Comes after AUD_EPL_ID is set, because the filter reads the employee from the row.
  FiltrarEmpleados();
  DibujarTodo();
}

void TfrmClientes_Audiometria::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // A row without a customer leaves IdCliente as it was.
  if (TField* c = cdsDatos->FindField(S("AUD_CLI_ID")); c && !c->IsNull()) IdCliente = c->AsLargeInt();
  FiltrarEmpleados();
  DibujarTodo();
}

// Hidden employees still show on the audiometries they made.
void TfrmClientes_Audiometria::FiltrarEmpleados() {
  if (!cdsEmpleadosAud->Active()) return;
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S("AUD_EPL_ID")) : nullptr;
  // For a row made by employee 12 the filter ends in "ID = 12", which lets that one through even
  // when hidden. Without a field or a value the number is 0.
  cdsEmpleadosAud->SetFilter(S("EPL_OCULTO = 0 or EPL_OCULTO is null or ID = ") +
                             QString::number(f ? VariantAEntero(f->Value(), 0) : 0));
  cdsEmpleadosAud->SetFiltered(true);
}

bool TfrmClientes_Audiometria::Validar() {
  // A save can be asked for while a cell is still open. Its text must reach the field before the
  // base form checks the row, or the last threshold typed would be left out.
  static_cast<TVistaUmbrales*>(grdUmbrales)->TerminarEdicion();
  return TfrmFicha::Validar();
}

// The one way from the grid to a threshold field: checks the rights, turns the text into a number,
// and writes only a real change. The checks throw inside Seguro, and setData uses the returned
// result to decide whether the cell changed.
bool TfrmClientes_Audiometria::EscribirUmbral(const QString& columna, const QString& texto) {
  return Seguro([&] {
    if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) throw ERechazo(_("La audiometría no se puede modificar"));
    const QString t = texto.trimmed();
    QVariant valor;
    // Blank text leaves valor null, which clears the threshold instead of storing 0.
    if (!t.isEmpty()) {
      bool ok = false;
      const int v = t.toInt(&ok);
      // Both limits are allowed: -10 and 120 pass, -11 and 121 do not. A lone "-" fails in toInt.
      if (!ok || v < kUmbralMinimo || v > kUmbralMaximo)
        throw ERechazo(_("El umbral debe ser un número entero de dB entre -10 y 120"));
      valor = v;
    }
    TField* f = cdsDatos->FieldByName(columna);
    // Leaving a cell unchanged must not put the row into edit. Typing 35 over 35, or blank over
    // null, returns here; 0 over null goes on, as one is null and the other is not.
    if (f->IsNull() == valor.isNull() && (valor.isNull() || f->AsInteger() == valor.toInt())) return;
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    // Sets off CampoCambiado through OnChange, so the curve needs no redraw from here.
    f->SetValue(valor);
  });
}

// Every field of the row reports here. Clasificar and ProximaVisitaSegunFecha write fields
// themselves and so come back in; neither may write the field that triggers it, or the calls would
// never end.
void TfrmClientes_Audiometria::CampoCambiado(TField& f) {
  Seguro([&] {
    const QString c = f.FieldName();
    if (c.compare(S("AUD_FECHA"), Qt::CaseInsensitive) == 0) {
      ProximaVisitaSegunFecha();
      return;
    }
    TOido oido;
    TVia via;
    int frecuencia = 0;
    // Fields that are not thresholds, such as the remarks, stop here.
    if (!LeerColumnaUmbral(c, &oido, &via, &frecuencia)) return;
    // Clasificar reads only the 1000 Hz pair, so other frequencies cannot alter the type and
    // redraw just their own curve.
    if (frecuencia == 1000) {
      Clasificar(oido);
      DibujarCurva(oido, TVia::Aerea);
      DibujarCurva(oido, TVia::Osea);
    } else {
      DibujarCurva(oido, via);
    }
  });
}

// Takes both 1000 Hz thresholds of the ear, bone first as TipoHipoacusia expects, and overwrites
// the stored type. Either value may be null. The leading :: picks the free function.
void TfrmClientes_Audiometria::Clasificar(TOido oido) {
  const QVariant osea = cdsDatos->FieldByName(ColumnaUmbral(oido, TVia::Osea, 1000))->Value();
  const QVariant aerea = cdsDatos->FieldByName(ColumnaUmbral(oido, TVia::Aerea, 1000))->Value();
  cdsDatos->FieldByName(ColumnaTipoHipoacusia(oido))->SetValue(::TipoHipoacusia(osea, aerea));
}

void TfrmClientes_Audiometria::ProximaVisitaSegunFecha() {
  TField* fecha = cdsDatos->FieldByName(S("AUD_FECHA"));
  // With the date cleared, the next visit already in the row is kept.
  if (fecha->IsNull()) return;
  // The interval is 0 months when there is no data module. Only a valid resulting date is written.
  const int meses = dmData ? dmData->Config().CFG_INTERVALO_AUDIOMETRIAS() : 0;
  const QDate proxima = ProximaAudiometria(fecha->AsDate(), meses);
  if (proxima.isValid()) cdsDatos->FieldByName(S("AUD_PROXIMA_VISITA"))->SetValue(QDateTime(proxima, QTime(0, 0)));
}

// An empty threshold draws no point: a point at 0 dB would read as normal hearing.
void TfrmClientes_Audiometria::DibujarCurva(TOido oido, TVia via) {
  QList<QPointF> puntos;
  // A row being inserted may not count as a record yet, so Editing() lets its curves be drawn as
  // well.
  if (cdsDatos->Active() && (!cdsDatos->IsEmpty() || cdsDatos->Editing()))
    for (int i = 0; i < kFrecuenciasAudiometria; ++i) {
      TField* f = cdsDatos->FindField(ColumnaUmbral(oido, via, FrecuenciasAudiometria()[size_t(i)]));
      // x is the place in the frequency list, not the frequency in Hz: 35 dB at the third one is
      // the point (2, 35). A null is skipped, and the line joins the points on either side of it.
      if (f && !f->IsNull()) puntos << QPointF(i, f->AsInteger());
    }
  // Swaps all the points in one step. An empty list wipes the curve of the previous row.
  Curva(oido, via)->replace(puntos);
}

// Only the four curves depend on the row; the bands are drawn once in CrearAudiograma.
void TfrmClientes_Audiometria::DibujarTodo() {
  for (TOido o : {TOido::Derecho, TOido::Izquierdo})
    for (TVia v : {TVia::Aerea, TVia::Osea}) DibujarCurva(o, v);
}

// --- prints ---------------------------------------------------------------------------------------

const std::vector<TfrmClientes_Audiometria::TInforme>& TfrmClientes_Audiometria::Informes() {
  // Both menus are filled from this list, so a new print needs only an entry here and its template
  // in the reports folder.
  static const std::vector<TInforme> informes = {
      {"Ficha Audiometría", "Diseñar Audiometría", "Cliente_Audiometria.frf"},
      {"Nueva Ficha", "Diseñar Nueva Ficha ", "Cliente_Audiometria_Ficha.frf"},
  };
  return informes;
}

void TfrmClientes_Audiometria::CrearInformes() {
  cdsAudiometria = new TClientDataSet(this);
  cdsAudiometria->setObjectName(S("cdsAudiometria"));
  // Reads through the same connection as the card. The left joins keep the audiometry in the
  // result when its employee, customer or company is missing, and COALESCE is there because
  // joining text to a null gives null in SQL.
  cdsAudiometria->SetConnectionName(cdsDatos->ConnectionName());
  // The two pictures are columns of the read row only: they are filled at each print and
  // never written back.
  cdsAudiometria->SetCommandText(S(
      "SELECT A.*, TRIM(COALESCE(E.EPL_NOMBRE, '') || ' ' || COALESCE(E.EPL_APELLIDOS, '')) AS EPL_NOMBRECOMPLETO, "
      "C.CLI_NOMBRE, C.CLI_APELLIDOS, C.ID AS CLI_CODIGOCLIENTE, "
      "P.EMP_NOMBRE_COMERCIAL, P.EMP_DIRECCION, P.EMP_CODIGO_POSTAL, P.EMP_POBLACION, P.EMP_PROVINCIA, P.EMP_TELF_1, "
      "CAST(NULL AS BLOB SUB_TYPE 0) AS \"Grafico_DER\", CAST(NULL AS BLOB SUB_TYPE 0) AS \"Grafico_IZQ\" "
      "FROM CL_AUDIOMETRIAS A "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = A.AUD_EPL_ID "
      "LEFT JOIN CL_CLIENTES C ON C.ID = A.AUD_CLI_ID "
      "LEFT JOIN AX_EMPRESAS P ON P.ID = A.ID_EMPRESA "
      "WHERE A.ID = :AUD_ID"));

  mnuImprimir = new QMenu(this);
  mnuImprimir->setObjectName(S("mnuImprimir"));
  mnuDisenadores = new QMenu(this);
  mnuDisenadores->setObjectName(S("mnuDisenadores"));
  // Both menus end in Imprimir; the flag tells the designer from the preview.
  LlenarMenusInformes(this, mnuImprimir, mnuDisenadores, Informes(),
                      [this](const QString& plantilla, bool disenar) { Imprimir(plantilla, disenar); });
  btnImprimir->setMenu(mnuImprimir);
  btnDisenador->setMenu(mnuDisenadores);
  BotonesMenuInformes(btnImprimir, btnDisenador);
}

// Printing starts from the menu entries set up in CrearInformes, so the click itself has nothing
// to do.
void TfrmClientes_Audiometria::btnImprimirClick() {}
void TfrmClientes_Audiometria::btnDisenadorClick() {}

void TfrmClientes_Audiometria::PrepararInforme() {
  TRelojEspera reloj;
  // Closed first, so that Open runs the query again with the new key and picks up what was just
  // saved.
  if (cdsAudiometria->Active()) cdsAudiometria->Close();
  cdsAudiometria->ParamByName(S("AUD_ID")).SetValue(Clave());
  cdsAudiometria->Open();
  if (cdsAudiometria->IsEmpty()) throw EMensajeUsuario(_("No se encuentra la audiometría"));
  // The pictures are computed columns in the query, so they are opened for writing before Edit and
  // SetValue.
  for (TField* f : {cdsAudiometria->FieldByName(S("Grafico_DER")), cdsAudiometria->FieldByName(S("Grafico_IZQ"))})
    f->SetReadOnly(false);
  cdsAudiometria->Edit();
  // Puts the shared company list on the audiometry's own company. The result is not checked, so
  // the print goes on when it is not found.
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
    dmData->cdsEmpresas->Locate(S("ID"), cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  for (TOido o : {TOido::Derecho, TOido::Izquierdo}) {
    // The picture is taken from the chart on screen, so the curves must already match the saved
    // row.
    const QByteArray png = Png(GraficoABitmap(Audiograma(o).vista));
    if (png.isEmpty()) {
      // Leaves edit mode before throwing, so no half-filled row stays behind.
      cdsAudiometria->Cancel();
      throw EMensajeUsuario(_("No se ha podido dibujar el audiograma"));
    }
    cdsAudiometria->FieldByName(o == TOido::Derecho ? S("Grafico_DER") : S("Grafico_IZQ"))->SetValue(png);
  }
  cdsAudiometria->Post();
}

void TfrmClientes_Audiometria::Imprimir(const QString& plantilla, bool disenar) {
  // Saving comes first because the report reads the row from the database. A row without a
  // positive key has nothing to read there.
  if (!Guardar(true) || !cdsDatos->Active() || Clave() <= 0) return;
  // Declared before PrepararInforme so that the dataset is closed on each way out, including an
  // exception thrown in there.
  TCerrarAlSalir cerrar{cdsAudiometria};
  PrepararInforme();
  const QString ruta = CarpetaInformes() + QLatin1Char('/') + plantilla;
  // The designer also gets here after PrepararInforme, so a row is loaded while the template is
  // edited. It takes the full path, the preview only the template's name.
  if (disenar) {
    MostrarDisenador(ruta);
    return;
  }
  TRelojEspera reloj;
  // The source is a local passed by address, and cerrar closes the dataset on return, so the
  // preview has to be done with both before this function ends.
  TfrxClientDataSetSource fuente(S("fdsAudiometria"), cdsAudiometria);
  PrevisualizarInforme(this, plantilla, {&fuente});
}
