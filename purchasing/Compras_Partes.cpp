/*
 * Supplies stateless building blocks for the purchasing windows, which pass in their own datasets
 * and widgets. CrearPestanaPeriodo assembles a whole tab from the smaller selector, button and
 * grid builders, and wires it to the caller's functions. MesSelector and AnyoSelector turn the
 * selector indexes back into values a query can use. Contacts and addresses share two paths:
 * EliminarFila for deletion, and Releer as the callback that refreshes the list after a card is
 * saved.
 */
#include "purchasing/Compras_Partes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "purchasing/Proveedores.h"
#include "platform/Errores.h"

namespace ComprasPartes {
namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
// In calendar order, because the position gives the month number. Kept untranslated; SelectorMes
// translates each name when it fills the combo.
const char* const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                              "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// Every year selector of the supplier and creditor cards offers the same years.
constexpr int kPrimerAnyo = 1900, kUltimoAnyo = 2100;
}  // namespace

// Hides everything first, then shows the listed columns. A listed column the dataset lacks is
// skipped, so one list can serve queries with different columns. The order of the list does not
// move columns.
void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> mostradas) {
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : mostradas)
    if (TField* f = ds->FindField(S(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(titulo));
    }
}

void Reabrir(TClientDataSet* ds, std::initializer_list<std::pair<const char*, QVariant>> params) {
  // Closed first so that Open runs the query with the new values. Parameters not named in the list
  // are not touched here.
  ds->Close();
  for (const auto& [n, v] : params) ds->ParamByName(S(n)).SetValue(v);
  ds->Open();
}

QToolButton* Boton(QWidget* padre, QLayout* l, const char* nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(S(nombre));
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  l->addWidget(b);
  return b;
}

// The grid is not placed in a layout; the caller has to add it. `padre` owns it.
TGridDatos* Rejilla(QWidget* padre, const char* nombre) {
  auto* g = new TGridDatos(padre);
  g->setObjectName(S(nombre));
  return g;
}

QComboBox* SelectorMes(QWidget* padre, const char* nombre) {
  auto* c = new QComboBox(padre);
  c->setObjectName(S(nombre));
  // Takes index 0, which makes the index equal the month: "Marzo" is at 3.
  c->addItem(_("(Todos)"));
  for (const char* m : kMeses) c->addItem(_(m));
  return c;
}

QComboBox* SelectorAnyo(QWidget* padre, const char* nombre) {
  auto* c = new QComboBox(padre);
  c->setObjectName(S(nombre));
  c->addItem(_("(Todos)"));
  // Years as years: "1900", never with a thousands point.
  for (int a = kPrimerAnyo; a <= kUltimoAnyo; ++a) c->addItem(QString::number(a));
  return c;
}

// A combo with nothing selected has index -1 and also counts as all months.
int MesSelector(int indice) { return indice <= 0 ? -1 : indice; }

// Index 125 gives 125 + 1900 - 1 = 2024.
int AnyoSelector(int indice) { return indice <= 0 ? -1 : indice + kPrimerAnyo - 1; }

int IndiceAnyo(int anyo) { return anyo - kPrimerAnyo + 1; }

QComboBox* SelectorEstadoFactura(QWidget* padre, const char* nombre) {
  auto* c = new QComboBox(padre);
  c->setObjectName(S(nombre));
  c->addItem(_("(Cualquier Estado)"), QVariant());
  // Without the data module or an open list of states the combo keeps just its first entry.
  if (TClientDataSet* e = dmData ? dmData->Lookup(S("cdsFac_Estados")) : nullptr; e && e->Active()) {
    const int ci = e->FieldByName(S("FES_ID"))->Index(), ct = e->FieldByName(S("FES_ESTADO"))->Index();
    // Rows are read by number, so the shared list's cursor is not used for the walk. The key
    // travels as item data, ready for FiltrarPorEstado.
    for (int i = 0; i < e->RecordCount(); ++i) c->addItem(e->ValueAt(i, ct).toString(), e->ValueAt(i, ci));
  }
  return c;
}

void FiltrarPorEstado(TClientDataSet& facturas, const QVariant& estado) {
  if (!facturas.Active()) return;
  // The state's key comes from the list of states, never from typed text.
  facturas.SetFiltered(false);
  // State 3 gives "FES_ID = 3"; a null key clears the text, and the filter then stays off.
  facturas.SetFilter(estado.isNull() ? QString() : S("FES_ID = %1").arg(estado.toLongLong()));
  facturas.SetFiltered(!estado.isNull());
}

// Builds the tab without loading it: the selectors are filled before their signals are connected,
// so the first load is the caller's. `cargando` is kept as a pointer and read at each change, so
// the flag must live as long as the page.
TPestanaPeriodo CrearPestanaPeriodo(QWidget* pagina, const TNombresPeriodo& n, const bool* cargando,
                                    std::function<void()> cargar, std::function<void()> filtrar,
                                    std::function<void()> editar) {
  // Qt does not support exceptions leaving a slot, so each callback is wrapped and its error
  // shown.
  auto protegido = [](const std::function<void()>& f) {
    return [f] {
      try {
        f();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    };
  };
  TPestanaPeriodo t;
  auto* v = new QVBoxLayout(pagina);
  auto* f = new QHBoxLayout;
  v->addLayout(f);
  t.mes = SelectorMes(pagina, n.mes);
  t.anyo = SelectorAnyo(pagina, n.anyo);
  f->addWidget(new QLabel(_("Mes"), pagina));
  f->addWidget(t.mes);
  f->addWidget(new QLabel(_("Año"), pagina));
  f->addWidget(t.anyo);
  // Without a name for the state combo, t.estado stays null and `filtrar` is not connected.
  if (n.estado) {
    t.estado = SelectorEstadoFactura(pagina, n.estado);
    f->addWidget(new QLabel(_("Estado"), pagina));
    f->addWidget(t.estado);
    QObject::connect(t.estado, &QComboBox::currentIndexChanged, pagina, protegido(filtrar));
  }
  t.editar = Boton(pagina, f, n.boton, n.textoBoton);
  f->addStretch(1);
  t.grid = Rejilla(pagina, n.grid);
  v->addWidget(t.grid, 1);
  const auto recargar = protegido(cargar);
  for (QComboBox* c : {t.mes, t.anyo})
    QObject::connect(c, &QComboBox::currentIndexChanged, pagina, [cargando, recargar] {
      // Lets the caller set month and year together: raise the flag, change both, lower it and
      // load once, instead of reading after each change.
      if (!*cargando) recargar();
    });
  QObject::connect(t.editar, &QToolButton::clicked, pagina, protegido(editar));
  QObject::connect(t.grid, &TGridDatos::Activada, pagina, protegido(editar));
  return t;
}

void EliminarFila(TClientDataSet& lista, bool puedeModificar, const QString& pregunta, const QString& sqlBorrar,
                  const char* clave, const QString& conexion) {
  // With no row there is nothing to ask about, so this comes before the permission notice and the
  // question.
  if (!lista.Active() || lista.IsEmpty()) return;
  if (!puedeModificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  if (!Confirmar(pregunta)) return;
  QSqlQuery q(QSqlDatabase::database(conexion));
  q.prepare(sqlBorrar);
  // Taken after the question, from the row that is current at that moment, and bound as a value
  // instead of joined into the SQL.
  q.addBindValue(lista.FieldByName(S(clave))->Value());
  // Throws before the refresh, so after a failure the list still shows the row.
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  lista.Refresh();
}

// CON_ID must stay in the columns, since editing and deleting read it from the current row. As
// last sort key it also fixes the order of contacts with equal names.
const char* const kSqlContactos =
    "SELECT CON_ID, CON_NOMBRE, CON_APELLIDOS, CON_CARGO, CON_MOVIL, CON_TELEFONO FROM AX_CONTACTOS "
    "WHERE CON_PRV_ID = :PRV ORDER BY CON_NOMBRE, CON_APELLIDOS, CON_ID";
const char* const kSqlDirecciones =
    "SELECT DIR_ID, DIR_NOMBRE, DIR_DIR_COMPLETA, DIR_POBLACION, DIR_CP, DIR_PROVINCIA FROM AX_DIRECCIONES "
    "WHERE DIR_PRV_ID = :PRV ORDER BY DIR_ID";

void EliminarContacto(TClientDataSet& contactos, bool puedeModificar, const QString& conexion) {
  EliminarFila(contactos, puedeModificar, _("¿ Está seguro que desea eliminar este Contacto ?"),
               S("DELETE FROM AX_CONTACTOS WHERE CON_ID = ?"), "CON_ID", conexion);
}

void EliminarDireccion(TClientDataSet& direcciones, bool puedeModificar, const QString& conexion) {
  EliminarFila(direcciones, puedeModificar, _("¿ Está seguro que desea eliminar esta Dirección ?"),
               S("DELETE FROM AX_DIRECCIONES WHERE DIR_ID = ?"), "DIR_ID", conexion);
}

namespace {
// The card may outlive the list it was opened from. QPointer turns null when the dataset is
// destroyed, and then neither the refresh nor `despues` runs.
TfrmFicha::TAlGuardar Releer(TClientDataSet* lista, std::function<void()> despues) {
  return [l = QPointer<TClientDataSet>(lista), despues = std::move(despues)] {
    if (!l) return;
    l->Refresh();
    if (despues) despues();
  };
}
}  // namespace

void NuevoContacto(QWidget* ficha, TClientDataSet* contactos, qint64 proveedor) {
  TfrmContacto::CreateNuevoParaProveedor(ficha, contactos, Releer(contactos, {}), proveedor);
}

void EditarContacto(QWidget* ficha, TClientDataSet* contactos) {
  if (!contactos->Active() || contactos->IsEmpty()) return;
  // The key is read now, so the card opens on this row even if the list moves later.
  TfrmContacto::CreateExistente(ficha, contactos, Releer(contactos, {}),
                                contactos->FieldByName(S("CON_ID"))->AsLargeInt());
}

void NuevaDireccion(QWidget* ficha, TClientDataSet* direcciones, qint64 proveedor, std::function<void()> despues) {
  // `despues` runs after the refresh, so it sees the list with the saved address.
  TfrmDireccion::CreateNuevoParaProveedor(ficha, direcciones, Releer(direcciones, std::move(despues)), proveedor);
}

void EditarDireccion(QWidget* ficha, TClientDataSet* direcciones, std::function<void()> despues) {
  if (!direcciones->Active() || direcciones->IsEmpty()) return;
  TfrmDireccion::CreateExistente(ficha, direcciones, Releer(direcciones, std::move(despues)),
                                 direcciones->FieldByName(S("DIR_ID"))->AsLargeInt());
}

// A card on an existing row passes at once, and its pending edits are not saved here. For a new
// one the state is checked again after Guardar, because dependent rows need a key that is really
// stored.
bool GuardarSiNueva(TfrmFicha& ficha) {
  if (ficha.cdsDatos->State() != TDataSetState::dsInsert) return true;
  return ficha.Guardar(true) && ficha.cdsDatos->State() != TDataSetState::dsInsert;
}

}  // namespace ComprasPartes
