/*
 * Gathers the steps that two assistants have in common when they edit an open sale through cloned
 * cursors. Pickers and buttons run their callbacks through EjecutarProtegido, and chosen values
 * reach the datasets through Poner, which leaves the row in edition for someone else to post.
 * AnidarEnVenta hooks the cursors so that touching a nested row first puts the sale in edition.
 * TFotoVenta must take its snapshot before the assistant changes anything, because Descartar
 * relies on it to undo rows that have already been posted. DevolverAVenta is the other way out,
 * refreshing the concept, discount and totals of the sale.
 */
#include "sales/Ventas_Asistente.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Ficha.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas_Calculos.h"
#include "sales/core/Iva.h"

namespace Asistente {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Swallows the events that start a search by returning true; everything else goes on to the
// widget. Enter counts only on a QLineEdit without text, so on another kind of widget only the
// double click works, and Enter after typing keeps its usual meaning.
class TFiltroBusqueda : public QObject {
 public:
  TFiltroBusqueda(QObject* padre, std::function<void()> buscar) : QObject(padre), buscar_(std::move(buscar)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      EjecutarProtegido(buscar_);
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      auto* l = qobject_cast<QLineEdit*>(o);
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && l && l->text().isEmpty()) {
        EjecutarProtegido(buscar_);
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> buscar_;
};

// Switches one edit between two texts for the same field: the signed format while idle and the raw
// number while focused. It only paints; writing the typed value back to the field is not done
// here.
class TFiltroDioptrias : public QObject {
 public:
  TFiltroDioptrias(QLineEdit* e, TDataSource* ds, const char* campo) : QObject(e), edit_(e), ds_(ds), campo_(campo) {
    connect(ds, &TDataSource::FilaCambiada, this, [this] { Formatear(); });
    connect(ds, &TDataSource::ValoresCambiados, this, [this] { Formatear(); });
    connect(ds, &TDataSource::EstadoCambiado, this, [this] { Formatear(); });
  }
  void Formatear() {
    // Text being typed, or typed and still flagged as modified, must not be overwritten by a
    // signal from the data source.
    if (edit_->hasFocus() || edit_->isModified()) return;
    TField* f = Campo();
    edit_->setText(f ? VentasGafas::FormatoDioptrias(f->Value()) : QString());
    edit_->setModified(false);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && !edit_->isModified()) {
      TField* f = Campo();
      QString t = f && !f->IsNull() ? f->AsString() : QString();
      // The person edits with the decimal separator of the locale, so a stored 1.25 appears as
      // 1,25 where the comma is used.
      edit_->setText(t.replace(QLatin1Char('.'), QLocale().decimalPoint()));
      edit_->setModified(false);
    } else if (e->type() == QEvent::FocusOut) {
      // The filter sees the event before the edit does. Waiting for the event loop lets the edit
      // finish losing the focus before Formatear checks its state, and having this object as
      // context drops the call if the edit is destroyed meanwhile.
      QTimer::singleShot(0, this, [this] { Formatear(); });
    }
    return false;
  }

 private:
  TField* Campo() const {
    TClientDataSet* d = ds_ ? ds_->DataSet() : nullptr;
    // An empty dataset in insertion still has a current row to show, so only emptiness outside
    // insertion counts as no field.
    if (!d || !d->Active() || (d->IsEmpty() && d->State() != TDataSetState::dsInsert)) return nullptr;
    return d->FindField(S(campo_));
  }
  QLineEdit* edit_;
  QPointer<TDataSource> ds_;
  // Only the pointer is kept, so the name must outlive the filter, as a string literal does.
  const char* campo_;
};

}  // namespace

QVariant V(const TClientDataSet* ds, const char* campo) {
  if (!ds->Active() || (ds->IsEmpty() && !ds->Editing())) return {};
  return ds->FieldByName(S(campo))->Value();
}

bool HayFila(const TClientDataSet* ds) { return ds->Active() && (!ds->IsEmpty() || ds->State() == TDataSetState::dsInsert); }

// Leaves the row in edition; the caller or a later step has to post it.
void Poner(TClientDataSet* ds, const char* campo, const QVariant& v) {
  if (!ds->Editing()) ds->Edit();
  ds->FieldByName(S(campo))->SetValue(v);
}

QVariant Valor(const TClientDataSet* qry, const QString& columna) {
  if (!qry->Active() || qry->IsEmpty()) return {};
  // FindField lets a query that lacks the column answer null, whereas V is meant for columns known
  // to exist.
  TField* f = qry->FindField(columna);
  return f ? f->Value() : QVariant();
}

// --- controls ------------------------------------------------------------------------------------

QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(nombre);
  b->setText(texto);
  b->setToolTip(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

QLineEdit* Figura(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setReadOnly(true);
  return e;
}

void Conectar(QToolButton* b, std::function<void()> f) {
  // The button is also the context object, so the connection and the captured function go when it
  // is destroyed.
  QObject::connect(b, &QToolButton::clicked, b, [f = std::move(f)] { EjecutarProtegido(f); });
}

// The filter is a child of the widget, which therefore owns it and deletes it.
void AlBuscar(QWidget* w, std::function<void()> buscar) { w->installEventFilter(new TFiltroBusqueda(w, std::move(buscar))); }

void MostrarDioptrias(QLineEdit* e, TDataSource* ds, const char* campo) {
  e->installEventFilter(new TFiltroDioptrias(e, ds, campo));
}

QLineEdit* CajaCliente(QWidget* padre, QHBoxLayout* fila, std::function<void()> elegir) {
  fila->addWidget(new QLabel(_("Cliente"), padre));
  auto* e = new QLineEdit(padre);
  e->setObjectName(S("txtClient"));
  e->setReadOnly(true);
  // The box stops being empty once a customer is shown, and from then on only the double click
  // opens the search.
  AlBuscar(e, std::move(elegir));
  fila->addWidget(e, 1);
  return e;
}

QGroupBox* GrupoOptometria(QWidget* padre, QLabel*& od, QLabel*& oi) {
  auto* grp = new QGroupBox(_("Última Optometría - "), padre);
  grp->setObjectName(S("grpOptometria"));
  auto* go = new QVBoxLayout(grp);
  od = new QLabel(grp);
  od->setObjectName(S("lblOD_Optometria"));
  oi = new QLabel(grp);
  oi->setObjectName(S("lblOI_Optometria"));
  go->addWidget(od);
  go->addWidget(oi);
  return grp;
}

// --- lists and pickers ---------------------------------------------------------------------------

void Clonar(TClientDataSet* destino, const char* lista, const QString& filtro) {
  TClientDataSet* origen = dmData ? dmData->Lookup(S(lista)) : nullptr;
  // With the list missing or closed, the destination stays exactly as it was, so callers cannot
  // assume it is open afterwards.
  if (!origen || !origen->Active()) return;
  destino->CloneCursor(origen, true);
  if (!filtro.isEmpty()) {
    destino->SetFilter(filtro);
    destino->SetFiltered(true);
  }
}

void ElegirDeLista(QWidget* padre, const QString& titulo, TClientDataSet* lista, TClientDataSet* ds, const char* campo) {
  TWzBuscarFitxa b(padre);
  b.Titol = titulo;
  b.Dades = lista;
  QVariant v;
  b.BuscarModal(v);
  if (!v.isNull()) Poner(ds, campo, v);
}

// Supplier 12, group 3 and category 5 give "MAR_OCULTO = 0 and MAR_PRV_ID = 12 and MAR_PRG_ID = 3
// and MAR_PRS_ID = 5". A null or zero category drops the last condition, while a null supplier is
// compared as 0.
QString FiltroMarcas(const TClientDataSet* l, int grupo) {
  QString f = S("MAR_OCULTO = 0 and MAR_PRV_ID = ") + QString::number(V(l, "VPR_PRV_ID").toLongLong()) +
              S(" and MAR_PRG_ID = ") + QString::number(grupo);
  if (V(l, "VPR_PRS_ID").toLongLong() != 0) f += S(" and MAR_PRS_ID = ") + QString::number(V(l, "VPR_PRS_ID").toLongLong());
  return f;
}

void ElegirProducto(QWidget* asistente, const TFiltroElegirProducto& filtro, std::function<void(qint64)> elegido) {
  if (!Servicios().Productos.ElegirProductoFiltrado) return;
  Servicios().Productos.ElegirProductoFiltrado(
      asistente, filtro, [a = QPointer<QWidget>(asistente), elegido = std::move(elegido)](qint64 id, const QString&) {
        // The answer arrives through a callback, so the assistant may have been closed by then;
        // the guarded pointer turns that case into nothing.
        if (a) EjecutarProtegido([&] { elegido(id); });
      });
}

// --- the sale ------------------------------------------------------------------------------------

qint64 NuevaClave(const TClientDataSet* venta, const char* procedimiento) {
  TProcedimientoClave p;
  p.StoredProcName = S(procedimiento);
  // The location goes into the low part of the key so that locations do not collide, provided
  // IdUbicacion stays below MaxUbicaciones. If those were 3 and 100, counter 57 would give 5703.
  return p.Ejecutar(venta->ConnectionName()) * MaxUbicaciones + IdUbicacion;
}

void VentaEnEdicion(TClientDataSet* venta) {
  // A sale still being inserted is posted and then reopened, so that nested rows hang from a
  // header already in the dataset.
  if (venta->State() == TDataSetState::dsInsert) venta->Post();
  if (!venta->Editing()) venta->Edit();
}

// Replaces whatever handlers the cursors had for these three events. The sale is captured as a
// plain pointer and must outlive them.
void AnidarEnVenta(std::initializer_list<TClientDataSet*> cursores, TClientDataSet* venta) {
  for (TClientDataSet* ds : cursores) {
    ds->BeforeInsert = [venta](TClientDataSet&) { VentaEnEdicion(venta); };
    ds->BeforeEdit = [venta](TClientDataSet&) { VentaEnEdicion(venta); };
    ds->BeforeDelete = [venta](TClientDataSet&) { VentaEnEdicion(venta); };
  }
}

// Writes straight into the fields without calling Edit, so the row must already be in insertion or
// edition. Nothing is posted here.
void InicializarLinea(TClientDataSet& ds, const TClientDataSet* venta, const char* columnaPedido, qint64 pedido,
                      const char* columnaPrecio) {
  auto set = [&](const char* c, const QVariant& v) { ds.FieldByName(S(c))->SetValue(v); };
  set("ID_LINEA", NuevaClave(venta, "VT_PRODUCTOS_AutoInc"));
  // The sale's shop, not the session's: the line belongs to the document.
  set("ID_EMPRESA", V(venta, "ID_EMPRESA"));
  set("VPR_VTA_ID", V(venta, "ID"));
  set(columnaPedido, pedido);
  set("VPR_UNIDADES", 1);
  set("VPR_DTO", 0);
  set(columnaPrecio, 0);
  set("VPR_VENTA", 1);
  set("VPR_DEVUELTO", 0);
  // The rate follows the billing type of the sale; when IvaLinea finds none, a default TIva is
  // assigned.
  Ventas::AsignarIva(ds, Ventas::IvaLinea(IvaPorTipoCliente,
                                          {.tipoFacturacion = Ventas::IvaTipoFacturacion(V(venta, "VTA_FAC_FTP_ID"))})
                             .value_or(Ventas::TIva{}));
  set("VPR_PEDIR", dmData ? dmData->Config().CFG_PEDIR_PRODUCTOS_NO_STOCK() : 0);
  set("VPR_LENT_DESHECHABLE", 0);
  set("VPR_DERECHO", 0);
  set("VPR_IZQUIERDO", 0);
}

// The line comes from the sale's own AnadirProducto and is returned unposted, so the caller can go
// on filling it in.
TClientDataSet* PasarLinea(TfrmVentas* venta, qint64 idProducto, int unidades, const char* columnaPedido, qint64 pedido) {
  if (!venta) return nullptr;
  TClientDataSet* l = venta->AnadirProducto(idProducto, unidades);
  if (!l) return nullptr;
  if (!l->Editing()) l->Edit();
  l->FieldByName(S(columnaPedido))->SetValue(pedido);
  return l;
}

// Lines are posted before they are counted, so one still being typed keeps its order alive. The
// count relies on IsEmpty, so the cursors passed must be showing the lines of this order and no
// others.
void GuardarPedido(TClientDataSet* pedido, std::initializer_list<TClientDataSet*> lineas) {
  bool sinLineas = true;
  for (TClientDataSet* ds : lineas) {
    if (ds->Editing()) ds->Post();
  }
  if (!HayFila(pedido)) return;
  for (TClientDataSet* ds : lineas) sinLineas = sinLineas && ds->IsEmpty();
  if (sinLineas) {
    if (pedido->State() == TDataSetState::dsInsert) {
      // An order never posted disappears by cancelling its insertion; one already in the dataset
      // has to be deleted, after dropping any open edit.
      pedido->Cancel();
    } else {
      if (pedido->Editing()) pedido->Cancel();
      pedido->Delete();
    }
  } else if (pedido->Editing()) {
    pedido->Post();
  }
}

// True means that there are rows, not that the cursor moved: asking for the previous one on the
// first row also returns true. Any other value of `como` goes to the last row.
bool Mover(TClientDataSet* pedido, int como) {
  if (pedido->IsEmpty()) return false;
  switch (como) {
    case 0: pedido->First(); break;
    case 1: pedido->Prior(); break;
    case 2: pedido->Next(); break;
    default: pedido->Last(); break;
  }
  return true;
}

// --- customer and examination --------------------------------------------------------------------

void ElegirCliente(QWidget* asistente, TClientDataSet* venta, TClientDataSet* qryCliente, QLineEdit* txtCliente,
                   std::function<void()> despues) {
  if (!Servicios().Clientes.ElegirCliente) return;
  Servicios().Clientes.ElegirCliente(
      asistente, [a = QPointer<QWidget>(asistente), venta, qryCliente, txtCliente, despues = std::move(despues)](
                     qint64 id, const QString&) {
        if (!a) return;
        EjecutarProtegido([&] {
          // The sale takes the customer first, then the query is reopened for that key, so the
          // name and `despues` both work with the new one. A query without the CLI_ID parameter is
          // not reopened.
          Poner(venta, "VTA_CLI_ID", id);
          if (qryCliente->FindParam(S("CLI_ID"))) {
            qryCliente->Close();
            qryCliente->ParamByName(S("CLI_ID")).SetValue(id);
            qryCliente->Open();
          }
          txtCliente->setText(V(qryCliente, "CLI_NOMBRE_COMPLETO").toString());
          despues();
        });
      });
}

void AsignarUltimaOptometria(TClientDataSet* venta) {
  QSqlQuery q(QSqlDatabase::database(venta->ConnectionName(), false));
  q.prepare(S("SELECT ID FROM CLI_UltimaOptometria(?)"));
  q.addBindValue(V(venta, "VTA_CLI_ID").toLongLong());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // No row and a null result both become 0, and so does a null VTA_OPT_ID in the comparison below.
  // A sale without an examination is therefore not put in edition needlessly.
  const qint64 ultima = q.next() ? q.value(0).toLongLong() : 0;
  q.finish();
  if (ultima != V(venta, "VTA_OPT_ID").toLongLong()) Poner(venta, "VTA_OPT_ID", ultima);
}

void MostrarOptometria(TClientDataSet* qry, const TClientDataSet* venta, QGroupBox* grp, QLabel* od, QLabel* oi,
                       bool ejeVacio) {
  qry->Close();
  qry->SetCommandText(
      S("SELECT OPT_FECHA, OPT_OD_EJE, OPT_OD_CILINDRO, OPT_OD_LEJOS, OPT_OD_MEDIA, OPT_OD_CERCA, OPT_OD_ADICION, "
        "OPT_OI_EJE, OPT_OI_CILINDRO, OPT_OI_LEJOS, OPT_OI_MEDIA, OPT_OI_CERCA, OPT_OI_ADICION, OPT_OD_NP_LEJOS, "
        "OPT_OD_NP_CERCA, OPT_OI_NP_LEJOS, OPT_OI_NP_CERCA, OPT_IP_LEJOS, OPT_IP_CERCA, OPT_OFT_ID "
        "FROM CL_OPTOMETRIAS WHERE ID = :ID"));
  // The query stays open after painting, so its remaining columns can still be read through Valor.
  qry->ParamByName(S("ID")).SetValue(V(venta, "VTA_OPT_ID").toLongLong());
  qry->Open();
  auto opt = [qry](const QString& c) { return Valor(qry, c); };
  const QDate fecha = opt(S("OPT_FECHA")).toDate();
  grp->setTitle(_("Ultima Optometría - ") + (fecha.isValid() ? fecha.toString(S("dd/MMM/yyyy")) : QString()));
  // Axis, cylinder, sphere, or sphere first when the setting says so.
  const bool esferaPrimero = dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1;
  // Builds the text of one eye from a column prefix: "OD" reads OPT_OD_EJE, OPT_OD_CILINDRO and so
  // on. The sphere shown is the LEJOS column.
  auto ojo = [&](const char* o) {
    const QString p = S("OPT_") + S(o) + S("_");
    const QVariant ejeValor = opt(p + S("EJE"));
    // An axis of 90 reads "EJE 90º". A null one reads "EJE " with `ejeVacio` and "EJE º" without
    // it.
    const QString eje =
        _("EJE") + S(" ") + (ejeVacio && ejeValor.isNull() ? QString() : ejeValor.toString() + S("º"));
    const QString cil = _("CILINDRO") + S(" ") + VentasGafas::FormatoDioptrias(opt(p + S("CILINDRO")));
    const QString esf = _("ESFERA") + S(" ") + VentasGafas::FormatoDioptrias(opt(p + S("LEJOS")));
    return (esferaPrimero ? esf + S("  ") + cil + S("  ") + eje : eje + S("  ") + cil + S("  ") + esf) + S("  ") +
           _("MEDIA") + S(" ") + VentasGafas::FormatoDioptrias(opt(p + S("MEDIA"))) + S("  ") + _("CERCA") + S(" ") +
           VentasGafas::FormatoDioptrias(opt(p + S("CERCA")));
  };
  od->setText(_("Ojo Derecho") + S(": ") + ojo("OD"));
  oi->setText(_("Ojo Izquierdo") + S(": ") + ojo("OI"));
}

// --- opening and closing -------------------------------------------------------------------------

void MinimizarVenta(TfrmVentas* venta) {
  if (!venta->isVisible()) return;
  // Inside an MDI area the frame is the subwindow, so that is what must be minimised rather than
  // the form it holds.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(venta->parentWidget())) sub->showMinimized();
  else venta->showMinimized();
}

void MostrarVenta(TfrmVentas* venta) {
  if (!venta) return;
  QWidget* w = qobject_cast<QMdiSubWindow*>(venta->parentWidget()) ? venta->parentWidget() : venta;
  w->showNormal();
  w->raise();
}

void DevolverAVenta(TfrmVentas* venta, const std::optional<QString>& concepto) {
  if (!venta) return;
  // An empty string is still a concept and is assigned as such; only the absent optional takes the
  // concept from the lines.
  if (concepto) venta->AsignarConcepto(*concepto);
  else venta->AsignarConceptoLineas();
  venta->AjustarDescuentoGafas();
  venta->RecalcularTotales();
}

// Any answer other than Cancel or No saves, and so does closing with changes when no question is
// wanted.
TCierre Cierre(bool editando, bool preguntar) {
  if (!editando) return TCierre::SinCambios;
  if (!preguntar) return TCierre::Guardar;
  switch (ConfirmarCancelar(_("¿ Desea guardar los cambios ?"))) {
    case Respuesta::Cancelar: return TCierre::Seguir;
    case Respuesta::No: return TCierre::Descartar;
    default: return TCierre::Guardar;
  }
}

// The cursors must show every row that matters at this moment: Restaurar deletes the rows it finds
// whose key is not in the snapshot. Values are kept by column position, so the fields must not
// change between the two calls.
void TFotoVenta::Tomar(std::vector<TCursor> cursores, TClientDataSet* venta, std::vector<const char*> cabecera) {
  fotos_.clear();
  for (TCursor& c : cursores) {
    TFilas f{c, {}};
    TClientDataSet* ds = c.cursor;
    const int clave = ds->FieldByName(c.clave)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) {
      std::vector<QVariant> v;
      for (int k = 0; k < ds->FieldCount(); ++k) v.push_back(ds->ValueAt(r, k));
      f.filas[ds->ValueAt(r, clave).toLongLong()] = v;
    }
    fotos_.push_back(std::move(f));
  }
  venta_ = venta;
  cabecera_ = std::move(cabecera);
  cabeceraAlAbrir_.clear();
  for (const char* c : cabecera_) cabeceraAlAbrir_.push_back(V(venta_, c));
}

// Works in two passes. If the snapshot held keys 10 and 11 and the cursor now has 11 and 12, the
// first pass deletes 12 and puts 11 back, and the second appends 10.
void TFotoVenta::Restaurar() {
  auto escribir = [](TClientDataSet* ds, const std::vector<QVariant>& valores, bool soloCambios) {
    for (int c = 0; c < ds->FieldCount(); ++c) {
      TField* campo = ds->Fields(c);
      if (soloCambios && campo->Value() == valores[size_t(c)]) continue;
      // Handlers are silenced while writing, otherwise restoring one column could recalculate
      // others already restored. The handler is put back even when the assignment throws.
      const auto reaccion = campo->OnChange;
      campo->OnChange = nullptr;
      try {
        campo->SetValue(valores[size_t(c)]);
      } catch (const std::exception&) {
        // calculated columns follow the others
      }
      campo->OnChange = reaccion;
    }
  };
  // Rows the assistant added go; rows it changed get their values back.
  for (TFilas& f : fotos_) {
    TClientDataSet* ds = f.c.cursor;
    // The filter is not switched on again here.
    if (f.c.sinFiltro) ds->SetFiltered(false);
    const int clave = ds->FieldByName(f.c.clave)->Index();
    // Goes backwards so that a deletion does not shift the rows still to be visited.
    for (int r = ds->RecordCount() - 1; r >= 0; --r) {
      const qint64 k = ds->ValueAt(r, clave).toLongLong();
      auto it = f.filas.find(k);
      // SetRecNo counts from one, ValueAt from zero.
      ds->SetRecNo(r + 1);
      if (it == f.filas.end()) {
        ds->Delete();
        continue;
      }
      bool cambiada = false;
      for (int c = 0; c < ds->FieldCount() && !cambiada; ++c) cambiada = ds->ValueAt(r, c) != it->second[size_t(c)];
      // Editing an untouched row would fire its BeforeEdit hook and put the sale in edition for
      // nothing.
      if (!cambiada) continue;
      ds->Edit();
      escribir(ds, it->second, true);
      ds->Post();
    }
  }
  // Rows the assistant deleted come back, parents first.
  for (auto f = fotos_.rbegin(); f != fotos_.rend(); ++f) {
    TClientDataSet* ds = f->c.cursor;
    const int clave = ds->FieldByName(f->c.clave)->Index();
    std::set<qint64> presentes;
    for (int r = 0; r < ds->RecordCount(); ++r) presentes.insert(ds->ValueAt(r, clave).toLongLong());
    for (const auto& [k, valores] : f->filas) {
      if (presentes.count(k)) continue;
      ds->Append();
      escribir(ds, valores, false);
      ds->Post();
    }
  }
  size_t i = 0;
  for (const char* c : cabecera_) {
    const QVariant antes = cabeceraAlAbrir_[i++];
    // Header columns are compared first, so a sale whose header did not change is not edited on
    // their account.
    if (V(venta_, c) != antes) Poner(venta_, c, antes);
  }
}

void Descartar(std::initializer_list<TClientDataSet*> editados, TFotoVenta& foto, TfrmVentas* venta) {
  // Only what the assistant changed is dropped; the sale keeps its own pending changes.
  for (TClientDataSet* ds : editados)
    if (ds->Editing()) ds->Cancel();
  // Open edits are cancelled beforehand so that the comparison sees settled rows. The totals come
  // afterwards because the restoring writes run without change handlers.
  foto.Restaurar();
  if (venta) venta->RecalcularTotales();
}

}  // namespace Asistente
