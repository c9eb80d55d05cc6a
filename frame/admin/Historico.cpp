#include "frame/admin/Historico.h"

#include "dataset/DataSetTypes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <set>

#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"

namespace {

QSqlDatabase Cn() { return QSqlDatabase::database(TdmData::NombreConexion, false); }

// The first column of a catalogue query run with ID bound; invalid when it fails or finds nothing.
QVariant PrimeraColumna(const QString& sql, qint64 id) {
  if (sql.trimmed().isEmpty()) return {};
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) return {};
  q.bindValue(QStringLiteral(":ID"), id);
  if (!q.exec() || !q.next()) return {};
  return q.value(0);
}

struct TCatalogo {
  bool existe = false;
  QString descripcion, campoId, filaDescriptiva, filaEdicio;
  int formulario = 0;
};

TCatalogo LeerCatalogo(int tabla) {
  TCatalogo c;
  QSqlQuery q(Cn());
  q.prepare(QStringLiteral("SELECT LTA_DESCRIPCIO, TRIM(LTA_CAMP_ID), LTA_FILA_DESCRIPTIVA, TRIM(LTA_FILA_EDICIO), "
                           "COALESCE(LTA_FILA_EDICIO_FORMULARI, 0) FROM LO_TAULES WHERE LTA_ID = :LTA_ID"));
  q.bindValue(QStringLiteral(":LTA_ID"), tabla);
  if (q.exec() && q.next()) {
    c.existe = true;
    c.descripcion = q.value(0).toString();
    c.campoId = q.value(1).toString();
    c.filaDescriptiva = q.value(2).toString();
    c.filaEdicio = q.value(3).toString();
    c.formulario = q.value(4).toInt();
  }
  return c;
}

// The descriptions of many logged rows: each table's query prepared once, each row read once.
class TDescriptorFilas {
 public:
  QString Describir(int tabla, const TCatalogo& c, qint64 fila) {
    const std::pair<int, qint64> clave(tabla, fila);
    if (auto it = hechas_.find(clave); it != hechas_.end()) return it->second;
    QString texto = QString::number(fila);
    auto& q = consultas_[tabla];
    if (!q) {
      q = std::make_unique<QSqlQuery>(Cn());
      q->setForwardOnly(true);
      if (c.filaDescriptiva.trimmed().isEmpty() || !q->prepare(c.filaDescriptiva)) fallidas_.insert(tabla);
    }
    if (!fallidas_.count(tabla)) {
      q->bindValue(QStringLiteral(":ID"), fila);
      if (q->exec() && q->next() && !q->value(0).isNull()) texto = q->value(0).toString().left(100);
      q->finish();
    }
    hechas_.emplace(clave, texto);
    return texto;
  }

  // The descriptions of every row of table `tabla` logged in [desde, hasta), read by the server
  // in one round trip (the catalogue's query runs there with ID bound). When that fails the rows
  // are described one by one as before.
  void Precargar(int tabla, const TCatalogo& c, const QDateTime& desde, const QDateTime& hasta) {
    if (c.filaDescriptiva.trimmed().isEmpty()) return;
    QSqlQuery q(Cn());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "EXECUTE BLOCK (SQLD VARCHAR(512) = ?, LTA INTEGER = ?, DESDE TIMESTAMP = ?, HASTA TIMESTAMP = ?) "
            "RETURNS (ID BIGINT, D VARCHAR(1000)) AS "
            "BEGIN "
            "  FOR SELECT DISTINCT LLO_FILA_ID FROM LO_LOG "
            "       WHERE LLO_LTA_ID = :LTA AND LLO_DATA >= :DESDE AND LLO_DATA < :HASTA AND LLO_FILA_ID IS NOT NULL "
            "        INTO :ID DO "
            "  BEGIN "
            "    D = NULL; "
            "    EXECUTE STATEMENT (:SQLD) (ID := :ID) INTO :D; "
            "    SUSPEND; "
            "  END "
            "END")))
      return;
    q.addBindValue(c.filaDescriptiva);
    q.addBindValue(tabla);
    q.addBindValue(desde);
    q.addBindValue(hasta);
    if (!q.exec()) return;
    std::map<std::pair<int, qint64>, QString> leidas;
    while (q.next()) {
      const qint64 fila = q.value(0).toLongLong();
      leidas.emplace(std::pair<int, qint64>(tabla, fila),
                     q.value(1).isNull() ? QString::number(fila) : q.value(1).toString().left(100));
    }
    // A failure half way (an error shows at the fetch) leaves the rows to the one-by-one path.
    if (q.lastError().isValid()) return;
    hechas_.insert(leidas.begin(), leidas.end());
  }

 private:
  std::map<int, std::unique_ptr<QSqlQuery>> consultas_;
  std::set<int> fallidas_;
  std::map<std::pair<int, qint64>, QString> hechas_;
};

// 45 opens the access levels and 76 the discount reasons whatever the key; the rest by key.
constexpr int kSeguridad = 45, kMotivosDescuento = 76;

const TFichaHistorico kFichas[] = {
    {1, "TfrmAgenda_Cita", "actAgenda_Citas"},
    {2, "TfrmAgenda_Tarea", "actAgenda_Tareas"},
    {5, "TfrmEmpleado", "actAux_Empleados"},
    {6, "TfrmDatosOptica", "actAux_DatosOptica"},
    {7, "TfrmOftalmologo", "actAux_Oftalmologos"},
    {8, "TfrmAnomalia", "actAux_AnomaliasContactologia"},
    {12, "TfrmClientes", "actClientes_Gestion"},
    {21, "TfrmCompras_Albaran", "actCompras_Albaranes"},
    {23, "TfrmCompras_Facturas", "actCompras_Facturas"},
    {27, "TfrmCompras_Pedidos", "actCompras_Pedidos"},
    {31, "TfrmEntidades", "actResultados_Entidades"},
    {32, "TfrmCajasEntidades_ES", "actResultados_Caja"},
    {33, "TfrmCajaEntidades_Transferencias", "actResultados_Transferencias"},
    {34, "TfrmCompras_Facturas_Gastos", "actCompras_FacturasGastos"},
    {35, "TfrmMailings", "actMarketing_Mailings"},
    {37, "TfrmProductos_Entradas", "actProductos_Entradas"},
    {40, "TfrmProductos", "actProductos_Gestion"},
    {41, "TfrmProveedor", "actCompras_Proveedores"},
    {43, "TfrmProductos_Salidas", "actProductos_Salidas"},
    {kSeguridad, "TfrmSeguridad", "actUtiles_ConfigSeguridad"},
    {51, "TfrmVentas", "actVentas_Ventas"},
    {52, "TfrmProductos_Transferencias", "actProductos_Transferencias"},
    {55, "TfrmSolicitudes", "actProductos_Solicitudes"},
    {56, "TfrmPromocion_Personalizada", "actMarketing_Promociones"},
    {57, "TfrmCP_Poblaciones", "actAuxCP_Poblaciones"},
    {58, "TfrmCP_Callejero", "actAuxCP_Callejero"},
    {74, "TfrmProductos_Inventario", "actProductos_Inventario"},
    {kMotivosDescuento, "TfrmVentas_MotivosDescuento", "actAux_MotivosDescuentos"},
};

bool Registrada(const TFichaHistorico& f) {
  if (f.numero == kMotivosDescuento) return bool(Servicios().Ventas.MotivosDescuento_CreateLista);
  return HayFicha(QString::fromLatin1(f.clase));
}

QTableWidget* NuevaRejilla(QWidget* padre, const QStringList& columnas) {
  auto* g = new QTableWidget(padre);
  g->setColumnCount(columnas.size());
  g->setHorizontalHeaderLabels(columnas);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

void Celda(QTableWidget* g, int fila, int col, const QString& texto) {
  g->setItem(fila, col, new QTableWidgetItem(texto));
}

QString FechaHora(const QVariant& v) { return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QToolBar* BarraCerrar(QWidget* w) {
  auto* barra = new QToolBar(w);
  QAction* salir = barra->addAction(_("Salir"), w, [w] { w->close(); });
  salir->setObjectName(QStringLiteral("ToolButton1"));
  return barra;
}

void LlenarEmpleados(QComboBox* c) {
  c->addItem(_("(Todos)"), 0);
  QSqlQuery q(Cn());
  if (q.exec(QStringLiteral("SELECT ID, EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS ORDER BY EPL_NOMBRE_COMPLETO")))
    while (q.next()) c->addItem(q.value(1).toString(), q.value(0).toLongLong());
  const int i = c->findData(IdEmpleado);
  c->setCurrentIndex(i >= 0 ? i : 0);
}

[[noreturn]] void FalloConsulta(const QSqlQuery& q) { throw EDatabaseError(MensajeServidor(q.lastError())); }

}  // namespace

const TFichaHistorico* FichaHistorico(int numero) {
  for (const TFichaHistorico& f : kFichas)
    if (f.numero == numero) return &f;
  return nullptr;
}

qint64 ClaveFichaHistorico(int tabla, qint64 fila) {
  if (fila == 0) return 0;
  const TCatalogo c = LeerCatalogo(tabla);
  const TFichaHistorico* f = c.existe ? FichaHistorico(c.formulario) : nullptr;
  if (!f || !Registrada(*f)) return 0;
  if (c.filaEdicio.compare(c.campoId, Qt::CaseInsensitive) == 0) return fila;
  const QVariant v = PrimeraColumna(c.filaEdicio, fila);
  return v.isValid() ? v.toLongLong() : 0;
}

bool PuedeVisualizarHistorico(int tabla, qint64 fila) { return ClaveFichaHistorico(tabla, fila) != 0; }

bool VisualizarHistorico(QWidget* propietario, int tabla, qint64 fila) {
  const qint64 clave = ClaveFichaHistorico(tabla, fila);
  if (clave == 0) return false;
  const TFichaHistorico* f = FichaHistorico(LeerCatalogo(tabla).formulario);
  // The card takes the rights its own menu action gives, not the viewer's.
  if (!TieneDerechoConsultar(QString::fromLatin1(f->accion), true)) return false;
  CargarDerechosAccion(QString::fromLatin1(f->accion));
  if (f->numero == kMotivosDescuento) return Servicios().Ventas.MotivosDescuento_CreateLista(propietario, {}) != nullptr;
  if (f->numero == kSeguridad) return AbrirFicha(QString::fromLatin1(f->clase), {}) != nullptr;
  TAperturaFicha a;
  a.propietario = propietario;
  a.id = clave;
  return AbrirFicha(QString::fromLatin1(f->clase), a) != nullptr;
}

void MostrarVentanaHistorico(QWidget* ventana) {
  ventana->setAttribute(Qt::WA_DeleteOnClose);
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(ventana);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ColocarVentanaInicial(sub);
    sub->show();
  } else {
    ColocarVentanaInicial(ventana);
    ventana->show();
  }
}

// ---- One record's history -----------------------------------------------------------------------

TfrmHistorico_Ficha::TfrmHistorico_Ficha(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("frmHistorico_Ficha"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(BarraCerrar(this));
  auto* f = new QFormLayout;
  txtTabla = new QLineEdit(this);
  txtTabla->setObjectName(QStringLiteral("txtTabla"));
  txtTabla->setReadOnly(true);
  txtFicha = new QLineEdit(this);
  txtFicha->setObjectName(QStringLiteral("txtFicha"));
  txtFicha->setReadOnly(true);
  f->addRow(_("Tabla"), txtTabla);
  f->addRow(_("Ficha nº"), txtFicha);
  l->addLayout(f);
  gridHistorico = NuevaRejilla(this, {_("Operación"), _("Fecha"), _("Empleado")});
  gridHistorico->setObjectName(QStringLiteral("gridHistorico"));
  l->addWidget(gridHistorico);
}

void TfrmHistorico_Ficha::Mostrar(int Tabla, qint64 Fila) {
  TRelojEspera reloj;
  txtTabla->setText(LeerCatalogo(Tabla).descripcion);
  txtFicha->setText(QString::number(Fila));
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT L.LLO_TIPUS, L.LLO_DATA, E.EPL_NOMBRE_COMPLETO FROM LO_LOG L "
                           "LEFT JOIN AX_EMPLEADOS E ON E.ID = L.LLO_EPL_ID "
                           "WHERE L.LLO_LTA_ID = :LTA_ID AND L.LLO_FILA_ID = :FILA_ID ORDER BY L.LLO_DATA DESC, L.LLO_ID DESC"));
  q.bindValue(QStringLiteral(":LTA_ID"), Tabla);
  q.bindValue(QStringLiteral(":FILA_ID"), Fila);
  if (!q.exec()) FalloConsulta(q);
  gridHistorico->setRowCount(0);
  while (q.next()) {
    const int r = gridHistorico->rowCount();
    gridHistorico->insertRow(r);
    const QString t = q.value(0).toString().trimmed();
    Celda(gridHistorico, r, 0, t == QLatin1String("I") ? _("Alta") : t == QLatin1String("D") ? _("Baja") : _("Mod."));
    Celda(gridHistorico, r, 1, FechaHora(q.value(1)));
    Celda(gridHistorico, r, 2, q.value(2).toString());
  }
}

// ---- Change browser -----------------------------------------------------------------------------

namespace {
enum ColGestion { cFecha, cOperacion, cTabla, cEmpleado, cFicha };
constexpr int RolTabla = Qt::UserRole, RolClave = Qt::UserRole + 1, RolTipo = Qt::UserRole + 2;
}  // namespace

TfrmHistorico_Gestion::TfrmHistorico_Gestion(QWidget* owner) : QWidget(owner) {
  TRelojEspera reloj;
  filtrando_ = true;
  setObjectName(QStringLiteral("frmHistorico_Gestion"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  QToolBar* barra = BarraCerrar(this);
  bnVisualizar = new QToolButton(this);
  bnVisualizar->setObjectName(QStringLiteral("bnVisualizar"));
  bnVisualizar->setText(_("Visualizar Ficha"));
  btnReactivar = new QToolButton(this);
  btnReactivar->setObjectName(QStringLiteral("btnReactivar"));
  btnReactivar->setText(_("Reactivar Ficha"));
  barra->addWidget(bnVisualizar);
  barra->addWidget(btnReactivar);
  l->addWidget(barra);

  auto* filtros = new QHBoxLayout;
  cmbTabla = new QComboBox(this);
  cmbTabla->setObjectName(QStringLiteral("cmbTabla"));
  cmbTabla->addItem(_("(Todas)"), 0);
  QSqlQuery q(Cn());
  if (q.exec(QStringLiteral("SELECT LTA_ID, LTA_DESCRIPCIO FROM LO_TAULES ORDER BY LTA_DESCRIPCIO")))
    while (q.next()) cmbTabla->addItem(q.value(1).toString(), q.value(0).toInt());
  cmbEmpleado = new QComboBox(this);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  LlenarEmpleados(cmbEmpleado);
  cmbTipus = new QComboBox(this);
  cmbTipus->setObjectName(QStringLiteral("cmbTipus"));
  cmbTipus->addItem(_("(Todas)"), QString());
  cmbTipus->addItem(_("Altas"), QStringLiteral("I"));
  cmbTipus->addItem(_("Bajas"), QStringLiteral("D"));
  cmbTipus->addItem(_("Modificaciones"), QStringLiteral("U"));
  cmbTipus->addItem(_("Ocultaciones"), QStringLiteral("H"));
  const QDate hoy = QDate::currentDate();
  txtDesde = new QDateEdit(hoy.addDays(-7), this);
  txtDesde->setObjectName(QStringLiteral("txtDesde"));
  txtDesde->setCalendarPopup(true);
  txtHasta = new QDateEdit(hoy, this);
  txtHasta->setObjectName(QStringLiteral("txtHasta"));
  txtHasta->setCalendarPopup(true);
  for (auto [etiqueta, w] : {std::pair{_("Tabla"), static_cast<QWidget*>(cmbTabla)}, {_("Empleado"), cmbEmpleado},
                             {_("Desde"), txtDesde}, {_("Hasta"), txtHasta}, {_("Tipo"), cmbTipus}}) {
    filtros->addWidget(new QLabel(etiqueta, this));
    filtros->addWidget(w);
  }
  l->addLayout(filtros);
  gridHistorico = NuevaRejilla(this, {_("Fecha"), _("Operación"), _("Tabla"), _("Empleado"), _("Ficha")});
  gridHistorico->setObjectName(QStringLiteral("gridHistorico"));
  l->addWidget(gridHistorico);

  auto filtrar = [this] { EjecutarProtegido([this] { Filtrar(); }); };
  for (QComboBox* c : {cmbTabla, cmbEmpleado, cmbTipus}) connect(c, &QComboBox::currentIndexChanged, this, filtrar);
  for (QDateEdit* d : {txtDesde, txtHasta}) connect(d, &QDateEdit::dateChanged, this, filtrar);
  connect(gridHistorico, &QTableWidget::currentCellChanged, this, [this] { cdsHistoricoAfterScroll(); });
  connect(gridHistorico, &QTableWidget::cellDoubleClicked, this, [this] { EjecutarProtegido([this] { bnVisualizarClick(); }); });
  connect(bnVisualizar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { bnVisualizarClick(); }); });
  connect(btnReactivar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnReactivarClick(); }); });
  filtrando_ = false;
  Filtrar();
}

void TfrmHistorico_Gestion::SeleccionarTabla(int Tabla) {
  const int i = cmbTabla->findData(Tabla);
  if (i >= 0) cmbTabla->setCurrentIndex(i);
}

void TfrmHistorico_Gestion::Filtrar() {
  if (filtrando_) return;
  QScopedValueRollback<bool> quieto(filtrando_, true);
  TRelojEspera reloj;
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  // The whole "Hasta" day counts: up to, not including, the next midnight.
  q.prepare(QStringLiteral(
      "SELECT L.LLO_TIPUS, L.LLO_DATA, T.LTA_ID, T.LTA_DESCRIPCIO, E.EPL_NOMBRE_COMPLETO, L.LLO_FILA_ID "
      "FROM LO_LOG L JOIN LO_TAULES T ON T.LTA_ID = L.LLO_LTA_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = L.LLO_EPL_ID "
      "WHERE L.LLO_DATA >= :DESDE AND L.LLO_DATA < :HASTA "
      "AND (CAST(:LTA_ID AS INTEGER) = 0 OR L.LLO_LTA_ID = :LTA_ID2) "
      "AND (CAST(:EPL_ID AS BIGINT) = 0 OR L.LLO_EPL_ID = :EPL_ID2) "
      "AND (CAST(:TIPUS AS CHAR(1)) IS NULL OR L.LLO_TIPUS = :TIPUS2) "
      "ORDER BY L.LLO_DATA DESC, L.LLO_ID DESC"));
  const int tabla = cmbTabla->currentData().toInt();
  const qint64 empleado = cmbEmpleado->currentData().toLongLong();
  const QString tipo = cmbTipus->currentData().toString();
  const QVariant tipoV = tipo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(tipo);
  q.bindValue(QStringLiteral(":DESDE"), QDateTime(txtDesde->date(), QTime(0, 0)));
  q.bindValue(QStringLiteral(":HASTA"), QDateTime(txtHasta->date().addDays(1), QTime(0, 0)));
  q.bindValue(QStringLiteral(":LTA_ID"), tabla);
  q.bindValue(QStringLiteral(":LTA_ID2"), tabla);
  q.bindValue(QStringLiteral(":EPL_ID"), empleado);
  q.bindValue(QStringLiteral(":EPL_ID2"), empleado);
  q.bindValue(QStringLiteral(":TIPUS"), tipoV);
  q.bindValue(QStringLiteral(":TIPUS2"), tipoV);
  if (!q.exec()) FalloConsulta(q);
  struct TLinea {
    QString tipo, fecha, tabla, empleado;
    int lta;
    qint64 fila;
  };
  std::vector<TLinea> lineas;
  while (q.next())
    lineas.push_back({q.value(0).toString().trimmed(), FechaHora(q.value(1)), q.value(3).toString(), q.value(4).toString(),
                      q.value(2).toInt(), q.value(5).toLongLong()});
  q.finish();
  std::map<int, TCatalogo> catalogo;
  TDescriptorFilas descriptor;
  {
    std::set<int> tablas;
    for (const TLinea& l : lineas) tablas.insert(l.lta);
    for (int t : tablas) {
      catalogo[t] = LeerCatalogo(t);
      descriptor.Precargar(t, catalogo[t], QDateTime(txtDesde->date(), QTime(0, 0)),
                           QDateTime(txtHasta->date().addDays(1), QTime(0, 0)));
    }
  }
  const bool pintar = gridHistorico->updatesEnabled();
  gridHistorico->setUpdatesEnabled(false);
  gridHistorico->setRowCount(0);
  gridHistorico->setRowCount(int(lineas.size()));
  for (int r = 0; r < int(lineas.size()); ++r) {
    const TLinea& l = lineas[size_t(r)];
    if (!catalogo.count(l.lta)) catalogo[l.lta] = LeerCatalogo(l.lta);
    Celda(gridHistorico, r, cFecha, l.fecha);
    Celda(gridHistorico, r, cOperacion,
          l.tipo == QLatin1String("I")   ? _("Alta")
          : l.tipo == QLatin1String("U") ? _("Modificar")
          : l.tipo == QLatin1String("H") ? _("Ocultar")
                                         : _("Baja"));
    Celda(gridHistorico, r, cTabla, l.tabla);
    Celda(gridHistorico, r, cEmpleado, l.empleado);
    Celda(gridHistorico, r, cFicha, descriptor.Describir(l.lta, catalogo[l.lta], l.fila));
    QTableWidgetItem* it = gridHistorico->item(r, cFecha);
    it->setData(RolTabla, l.lta);
    it->setData(RolClave, l.fila);
    it->setData(RolTipo, l.tipo);
  }
  gridHistorico->setUpdatesEnabled(pintar);
  if (gridHistorico->rowCount() > 0) gridHistorico->setCurrentCell(0, 0);
  cdsHistoricoAfterScroll();
}

int TfrmHistorico_Gestion::TablaFila(int fila) const {
  QTableWidgetItem* it = gridHistorico->item(fila, cFecha);
  return it ? it->data(RolTabla).toInt() : 0;
}
qint64 TfrmHistorico_Gestion::ClaveFila(int fila) const {
  QTableWidgetItem* it = gridHistorico->item(fila, cFecha);
  return it ? it->data(RolClave).toLongLong() : 0;
}
QString TfrmHistorico_Gestion::TipoFila(int fila) const {
  QTableWidgetItem* it = gridHistorico->item(fila, cFecha);
  return it ? it->data(RolTipo).toString() : QString();
}

void TfrmHistorico_Gestion::cdsHistoricoAfterScroll() {
  const int r = gridHistorico->currentRow();
  bnVisualizar->setEnabled(r >= 0 && PuedeVisualizarHistorico(TablaFila(r), ClaveFila(r)));
  btnReactivar->setEnabled(r >= 0 && TipoFila(r) == QLatin1String("H"));
}

void TfrmHistorico_Gestion::bnVisualizarClick() {
  const int r = gridHistorico->currentRow();
  if (r >= 0) VisualizarHistorico(this, TablaFila(r), ClaveFila(r));
}

void TfrmHistorico_Gestion::btnReactivarClick() {
  const int r = gridHistorico->currentRow();
  if (r < 0 || TipoFila(r) != QLatin1String("H")) return;
  // Bringing a record back changes it: the modify right of this viewer's action, asked now.
  if (!TieneDerechoModificar(QStringLiteral("actAux_HistoricoAccesos"), true)) return;
  if (!Confirmar(_("¿ Desea reactivar la Ficha seleccionada ?"))) return;
  {
    // Ended before the list is read again, so that the list sees the change.
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("EXECUTE PROCEDURE LO_REACTIVAR(:LTA_ID, :FILA_ID)"));
    q.bindValue(QStringLiteral(":LTA_ID"), TablaFila(r));
    q.bindValue(QStringLiteral(":FILA_ID"), ClaveFila(r));
    if (!q.exec()) FalloConsulta(q);
  }
  MostrarAviso(_("Ficha reactivada"));
  Filtrar();
}

// ---- Login history ------------------------------------------------------------------------------

namespace {
enum ColSesiones { sOptica, sFecha, sEmpleado, sEstacion, sExito, sFallo, sLogin };
}

TfrmHistorico_Sesiones::TfrmHistorico_Sesiones(QWidget* owner) : QWidget(owner) {
  TRelojEspera reloj;
  filtrando_ = true;
  setObjectName(QStringLiteral("frmHistorico_Sesiones"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(BarraCerrar(this));
  auto* filtros = new QHBoxLayout;
  cmbOptica = new QComboBox(this);
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  cmbOptica->addItem(_("(Todas)"), 0);
  QSqlQuery q(Cn());
  if (q.exec(QStringLiteral("SELECT ID, EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE COALESCE(EMP_OCULTO, 0) = 0 "
                            "ORDER BY EMP_NOMBRE_COMERCIAL")))
    while (q.next()) cmbOptica->addItem(q.value(1).toString(), q.value(0).toLongLong());
  if (int i = cmbOptica->findData(IdOptica); i >= 0) cmbOptica->setCurrentIndex(i);
  cmbEmpleado = new QComboBox(this);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  LlenarEmpleados(cmbEmpleado);
  cmbTipus = new QComboBox(this);
  cmbTipus->setObjectName(QStringLiteral("cmbTipus"));
  cmbTipus->addItems({_("(Todos)"), _("Éxitos"), _("Fallos")});
  const QDate hoy = QDate::currentDate();
  txtDesde = new QDateEdit(hoy.addDays(-7), this);
  txtDesde->setObjectName(QStringLiteral("txtDesde"));
  txtDesde->setCalendarPopup(true);
  txtHasta = new QDateEdit(hoy, this);
  txtHasta->setObjectName(QStringLiteral("txtHasta"));
  txtHasta->setCalendarPopup(true);
  for (auto [etiqueta, w] : {std::pair{_("Óptica"), static_cast<QWidget*>(cmbOptica)}, {_("Empleado"), cmbEmpleado},
                             {_("Desde"), txtDesde}, {_("Hasta"), txtHasta}, {_("Tipo"), cmbTipus}}) {
    filtros->addWidget(new QLabel(etiqueta, this));
    filtros->addWidget(w);
  }
  l->addLayout(filtros);
  gridResultats = NuevaRejilla(this, {_("Óptica"), _("Fecha"), _("Empleado"), _("Estación"), _("Éxito"), _("Fallo"), _("Login")});
  gridResultats->setObjectName(QStringLiteral("gridResultats"));
  l->addWidget(gridResultats);
  auto filtrar = [this] { EjecutarProtegido([this] { Filtrar(); }); };
  for (QComboBox* c : {cmbOptica, cmbEmpleado, cmbTipus}) connect(c, &QComboBox::currentIndexChanged, this, filtrar);
  for (QDateEdit* d : {txtDesde, txtHasta}) connect(d, &QDateEdit::dateChanged, this, filtrar);
  filtrando_ = false;
  Filtrar();
}

void TfrmHistorico_Sesiones::Filtrar() {
  if (filtrando_) return;
  QScopedValueRollback<bool> quieto(filtrando_, true);
  TRelojEspera reloj;
  const int tipo = cmbTipus->currentIndex();
  const int exito = tipo == 2 ? 0 : 1, fallo = tipo == 1 ? 0 : 1;
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral(
      "SELECT S.LSE_ID, O.EMP_NOMBRE_COMERCIAL, S.LSE_INICIO, S.LSE_FINAL, E.EPL_NOMBRE_COMPLETO, S.LSE_ESTACION, "
      "S.LSE_EXITO, S.LSE_FALLO, S.LSE_LOGIN FROM LO_SESIONES S "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = S.LSE_EPL_ID LEFT JOIN AX_EMPRESAS O ON O.ID = S.LSE_EMP_ID "
      "WHERE S.LSE_INICIO >= :DESDE AND S.LSE_INICIO < :HASTA "
      "AND (CAST(:EMP_ID AS BIGINT) = 0 OR S.LSE_EMP_ID = :EMP_ID2) "
      "AND (CAST(:EPL_ID AS BIGINT) = 0 OR S.LSE_EPL_ID = :EPL_ID2) "
      "AND (CAST(:EXITO AS INTEGER) = 1 OR COALESCE(S.LSE_EXITO, 0) = :EXITO2) "
      "AND (CAST(:FALLO AS INTEGER) = 1 OR COALESCE(S.LSE_FALLO, 0) = :FALLO2) "
      "ORDER BY S.LSE_INICIO DESC, S.LSE_ID DESC"));
  const qint64 optica = cmbOptica->currentData().toLongLong(), empleado = cmbEmpleado->currentData().toLongLong();
  q.bindValue(QStringLiteral(":DESDE"), QDateTime(txtDesde->date(), QTime(0, 0)));
  q.bindValue(QStringLiteral(":HASTA"), QDateTime(txtHasta->date().addDays(1), QTime(0, 0)));
  q.bindValue(QStringLiteral(":EMP_ID"), optica);
  q.bindValue(QStringLiteral(":EMP_ID2"), optica);
  q.bindValue(QStringLiteral(":EPL_ID"), empleado);
  q.bindValue(QStringLiteral(":EPL_ID2"), empleado);
  q.bindValue(QStringLiteral(":EXITO"), exito);
  q.bindValue(QStringLiteral(":EXITO2"), exito);
  q.bindValue(QStringLiteral(":FALLO"), fallo);
  q.bindValue(QStringLiteral(":FALLO2"), fallo);
  if (!q.exec()) FalloConsulta(q);
  gridResultats->setRowCount(0);
  while (q.next()) {
    const int r = gridResultats->rowCount();
    gridResultats->insertRow(r);
    const bool fallida = q.value(7).toInt() == 1;
    const QString marca = QStringLiteral("✓");
    Celda(gridResultats, r, sOptica, q.value(1).toString());
    Celda(gridResultats, r, sFecha, FechaHora(q.value(2)));
    Celda(gridResultats, r, sEmpleado, q.value(4).toString());
    Celda(gridResultats, r, sEstacion, q.value(5).toString());
    Celda(gridResultats, r, sExito, q.value(6).toInt() == 1 ? marca : QString());
    Celda(gridResultats, r, sFallo, fallida ? marca : QString());
    Celda(gridResultats, r, sLogin, q.value(8).toString());
    for (int c = 0; c < gridResultats->columnCount(); ++c) {
      gridResultats->item(r, c)->setForeground(fallida ? Qt::white : Qt::black);
      gridResultats->item(r, c)->setBackground(fallida ? Qt::red : Qt::white);
    }
  }
}
