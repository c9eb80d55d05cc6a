/*
 * Lists the sales still to be invoiced and makes invoices of the ticked ones or of the current
 * row. A changed filter calls Leer, which closes the dataset, fills the query's parameters from
 * the controls and opens it again, so ticks changed by hand are lost on each read. The invoicing
 * buttons go through FacturarFila, which works on the dataset's current row, and afterwards they
 * read the list again and recompute the invoiced total. The flag leyendo_ holds back the filter
 * handlers while controls are set from code, and FormCreate clears it before the first read.
 */
#include "sales/Ventas_Facturar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "sales/core/Facturacion.h"
#include "sales/core/Ventas_Calculos.h"

namespace {

// The bytes are taken as Latin-1, so this serves plain ASCII such as object names, field names and
// SQL. Texts with accents go through _() instead.
QString S(const char* t) { return QString::fromLatin1(t); }

// An empty date box gives null, which the query in CalcularFacturado takes as no limit on that
// side. Otherwise it is the chosen day at midnight.
QVariant FechaONula(const TWzDataAvancat* d) {
  return d->Vacia() ? QVariant() : QVariant(QDateTime(d->date(), QTime(0, 0)));
}

// Appends the rows of a query to a box: the first column becomes the item's data and the second
// its text, so currentData() later yields the ID to bind. The values fill the ? marks in order.
// Items the caller added before, such as the blank one, stay first. A query that fails adds
// nothing and shows no message.
void Llenar(QComboBox* c, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  if (!q.prepare(sql)) return;
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) return;
  while (q.next()) c->addItem(q.value(1).toString(), q.value(0));
}

}  // namespace

// Builds the controls, fills the lists and only then connects the signals, so filling the boxes
// causes no read. The pending sales are not read here: FormCreate sets the starting filters and
// makes the first read.
TfrmVentas_Facturar::TfrmVentas_Facturar(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Facturar Ventas"));
  cdsPendientes = new TClientDataSet(this);
  cdsPendientes->setObjectName(S("cdsPendientes"));
  cdsPendientes->SetConnectionName(S(TdmData::NombreConexion));
  // The constant 1 makes each row arrive ticked, so a fresh read starts with all listed sales
  // chosen. The names after the colons have to match those that Parametros sets.
  cdsPendientes->SetCommandText(S(
      "select P.*, 1 as FACTURAR from VTA_PendienteFacturar(:DESDE, :HASTA, :FPA_ID, :EMP_ID, :NOMBRE, "
      ":VENTAS_DIRECTAS, :VENTAS_CLIENTES, :DESCARTAR_PENDIENTES, :DESCARTAR_IMPORTES_CERO, :MAXIMO, :POR_ABAJO, "
      ":POR_ARRIBA) P"));

  QWidget* c = Cuerpo();
  auto* v = new QVBoxLayout(c);
  auto* filtros = new QGroupBox(_("Ventas a Facturar"), c);
  auto* g = new QGridLayout(filtros);
  auto combo = [&](const char* nombre) {
    auto* w = new QComboBox(filtros);
    w->setObjectName(S(nombre));
    return w;
  };
  auto fecha = [&](const char* nombre) {
    auto* w = new TWzDataAvancat(filtros);
    w->setObjectName(S(nombre));
    return w;
  };
  auto caja = [&](const char* nombre) {
    auto* w = new QLineEdit(filtros);
    w->setObjectName(S(nombre));
    return w;
  };
  auto casilla = [&](const char* nombre, const QString& texto, bool marcada) {
    auto* w = new QCheckBox(texto, filtros);
    w->setObjectName(S(nombre));
    w->setChecked(marcada);
    return w;
  };
  auto opcion = [&](QWidget* padre, const char* nombre, const QString& texto) {
    auto* w = new QRadioButton(texto, padre);
    w->setObjectName(S(nombre));
    return w;
  };
  cmbEmpresa = combo("cmbEmpresa");
  txtDesde = fecha("txtDesde");
  txtHasta = fecha("txtHasta");
  cmbFormaPago = combo("cmbFormaPago");
  txtCliente = caja("txtCliente");
  txtImporte = caja("txtImporte");
  // An amount: digits with a decimal comma and grouping points, nothing a reading could refuse.
  txtImporte->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]{0,13}(,[0-9]{0,2})?")), txtImporte));
  // Radio buttons exclude one another within the same parent, so this pair sits in a widget of its
  // own. The two date options further down have facturas as their parent and form a separate pair.
  auto* grupoMaximo = new QWidget(filtros);
  auto* hMaximo = new QHBoxLayout(grupoMaximo);
  hMaximo->setContentsMargins(0, 0, 0, 0);
  chkPorAbajo = opcion(grupoMaximo, "chkPorAbajo", _("Por abajo"));
  chkPorArriba = opcion(grupoMaximo, "chkPorArriba", _("Por arriba"));
  chkPorAbajo->setChecked(true);
  hMaximo->addWidget(chkPorAbajo);
  hMaximo->addWidget(chkPorArriba);
  hMaximo->addStretch();
  chkDescartarPendientes = casilla("chkDescartarPendientes", _("Descartar las Ventas con Pagos Pendientes"), false);
  chkDescartarImportesCero = casilla("chkDescartarImportesCero", _("Descartar Ventas con Importe a 0"), true);
  chkTickets = casilla("chkTickets", _("Ventas Directas (Ticket)"), true);
  chkVentas = casilla("chkVentas", _("Ventas Clientes"), true);
  int f = 0;
  g->addWidget(new QLabel(_("Óptica"), filtros), f, 0);
  g->addWidget(cmbEmpresa, f, 1);
  g->addWidget(new QLabel(_("Desde"), filtros), f, 2);
  g->addWidget(txtDesde, f, 3);
  g->addWidget(new QLabel(_("Hasta"), filtros), f, 4);
  g->addWidget(txtHasta, f, 5);
  ++f;
  g->addWidget(new QLabel(_("Forma de Pago"), filtros), f, 0);
  g->addWidget(cmbFormaPago, f, 1);
  g->addWidget(new QLabel(_("Cliente"), filtros), f, 2);
  g->addWidget(txtCliente, f, 3, 1, 3);
  ++f;
  g->addWidget(new QLabel(_("Importe a Facturar"), filtros), f, 0);
  g->addWidget(txtImporte, f, 1);
  g->addWidget(grupoMaximo, f, 2, 1, 4);
  ++f;
  g->addWidget(chkDescartarPendientes, f, 0, 1, 2);
  g->addWidget(chkDescartarImportesCero, f, 2, 1, 2);
  g->addWidget(chkTickets, f, 4);
  g->addWidget(chkVentas, f, 5);
  v->addWidget(filtros);

  auto* facturas = new QGroupBox(_("Facturas"), c);
  auto* gf = new QGridLayout(facturas);
  cmbSerie_Facturacion = new QComboBox(facturas);
  cmbSerie_Facturacion->setObjectName(S("cmbSerie_Facturacion"));
  cmbSerie_Abonos = new QComboBox(facturas);
  cmbSerie_Abonos->setObjectName(S("cmbSerie_Abonos"));
  chkFechaVenta = opcion(facturas, "chkFechaVenta", _("Aproximar a Fecha de la Venta"));
  chkFechaVenta->setToolTip(
      _("Dado que las Facturas deben ser correlativas por número y fecha, en muchas ocasiones (cuando existan facturas "
        "posteriores) no será posible generar la factura con fecha al día de la venta. En ese caso se generará la "
        "factura a la primera fecha disponible (es decir, la fecha de la última factura generada)."));
  chkFechaFija = opcion(facturas, "chkFechaFija", _("Facturar a Fecha"));
  txtFechaFija = new TWzDataAvancat(facturas);
  txtFechaFija->setObjectName(S("txtFechaFija"));
  txtEmpleado = new QLineEdit(facturas);
  txtEmpleado->setObjectName(S("txtEmpleado"));
  // This box and txtFacturado are for display: FormCreate writes the employee and
  // CalcularFacturado the total.
  txtEmpleado->setReadOnly(true);
  txtFacturado = new QLineEdit(facturas);
  txtFacturado->setObjectName(S("txtFacturado"));
  txtFacturado->setReadOnly(true);
  txtFacturado->setAlignment(Qt::AlignRight);
  gf->addWidget(new QLabel(_("Facturación"), facturas), 0, 0);
  gf->addWidget(cmbSerie_Facturacion, 0, 1);
  gf->addWidget(new QLabel(_("Abonos"), facturas), 0, 2);
  gf->addWidget(cmbSerie_Abonos, 0, 3);
  gf->addWidget(new QLabel(_("Empleado"), facturas), 0, 4);
  gf->addWidget(txtEmpleado, 0, 5);
  gf->addWidget(chkFechaVenta, 1, 0, 1, 2);
  gf->addWidget(chkFechaFija, 1, 2);
  gf->addWidget(txtFechaFija, 1, 3);
  gf->addWidget(new QLabel(_("Facturado"), facturas), 1, 4);
  gf->addWidget(txtFacturado, 1, 5);
  v->addWidget(facturas);

  gridDatos = new TGridDatos(c);
  gridDatos->setObjectName(S("gridDatos"));
  v->addWidget(gridDatos, 1);

  auto* botones = new QHBoxLayout;
  auto boton = [&](const char* nombre, const QString& texto, const QString& ayuda) {
    auto* b = new QPushButton(texto, c);
    b->setObjectName(S(nombre));
    b->setToolTip(ayuda);
    botones->addWidget(b);
    return b;
  };
  btnFacturarVenta = boton("btnFacturarVenta", _("Facturar Venta Única"), _("Facturar la Venta en la línea en curso"));
  btnFacturarTodas = boton("btnFacturarTodas", _("Facturar Ventas Seleccionadas"), _("Facturar todas las Ventas Seleccionadas"));
  botones->addStretch();
  btnVerVenta = boton("btnVerVenta", _("Ver Venta"), QString());
  btnExcel = boton("btnExcel", _("Exportar a Excel"), QString());
  v->addLayout(botones);

  // The lists of the boxes.
  cmbEmpresa->addItem(QString(), QVariant());
  // A null EMP_OCULTO counts as visible. The blank entry added before carries null data, so
  // choosing it sends null as the shop.
  Llenar(cmbEmpresa, S("select ID, EMP_NOMBRE_COMERCIAL from AX_EMPRESAS where coalesce(EMP_OCULTO, 0) = 0 "
                       "order by EMP_NOMBRE_COMERCIAL"));
  // The -1 is sent as FPA_ID when all payment forms are wanted; the other entries send their own
  // ID.
  cmbFormaPago->addItem(_("(Todas)"), QVariant(qint64(-1)));
  Llenar(cmbFormaPago, S("select ID, FPA_FORMA_PAGO from AX_FORMAS_PAGO order by FPA_FORMA_PAGO"));
  // Both boxes offer the same series. They start on the blank entry, so a null series goes to
  // FacturarVenta until the user picks one.
  for (QComboBox* s : {cmbSerie_Facturacion, cmbSerie_Abonos}) {
    s->addItem(QString(), QVariant());
    Llenar(s, S("select FSE_ID, FSE_DESCRIPCION from VT_FAC_SERIES where FSE_RUB_ID = ? and coalesce(FSE_OCULTO, 0) = 0 "
                "order by FSE_DESCRIPCION"),
           {QVariant(qint64(IdRubOptica))});
  }

  // Shared by the filter signals. The flag is tested when the signal arrives, so a value set from
  // code while leyendo_ is true causes no read.
  auto leer = [this] {
    if (!leyendo_) EjecutarProtegido([this] { Leer(); });
  };
  for (QComboBox* b : {cmbEmpresa, cmbFormaPago}) connect(b, &QComboBox::currentIndexChanged, this, leer);
  // "Facturado" is the chosen shop's.
  connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] {
    if (!leyendo_) EjecutarProtegido([this] { CalcularFacturado(); });
  });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkDescartarPendientes, chkDescartarImportesCero,
                                                                    chkTickets, chkVentas})
    connect(b, &QAbstractButton::toggled, this, leer);
  // The two options of an exclusive pair: one reading for the one switched on.
  connect(chkPorArriba, &QAbstractButton::toggled, this, leer);
  // This signal comes on Enter or on leaving the box, so typing 1250 does not run the query at
  // each digit.
  connect(txtImporte, &QLineEdit::editingFinished, this, leer);
  // The name filter reads on Enter and when left, like the sale list's.
  connect(txtCliente, &QLineEdit::editingFinished, this, leer);
  // The dates limit both the sales listed and the invoices summed in txtFacturado, so a change
  // refreshes the two.
  for (TWzDataAvancat* d : {txtDesde, txtHasta})
    connect(d, &QDateEdit::dateChanged, this, [this, leer] {
      leer();
      if (!leyendo_) EjecutarProtegido([this] { CalcularFacturado(); });
    });
  // The date box can be used only while the fixed date is chosen. The notice about later invoices
  // matters just when the option is switched on.
  connect(chkFechaFija, &QAbstractButton::toggled, this, [this](bool on) {
    txtFechaFija->setEnabled(on);
    if (on && !leyendo_) EjecutarProtegido([this] { AvisoCorrelatividad(); });
  });
  connect(txtFechaFija, &QDateEdit::dateChanged, this, [this] {
    if (!leyendo_) EjecutarProtegido([this] { AvisoCorrelatividad(); });
  });
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so leyendo_
  // need not be tested here.
  for (QComboBox* s : {cmbSerie_Facturacion, cmbSerie_Abonos})
    connect(s, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { AvisoCorrelatividad(); }); });

  connect(btnFacturarVenta, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnFacturarVentaClick(); }); });
  connect(btnFacturarTodas, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnFacturarTodasClick(); }); });
  connect(btnVerVenta, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnVerVentaClick(); }); });
  connect(gridDatos, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnVerVentaClick(); }); });
  connect(btnExcel, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnExcelClick(); }); });
  // The tick column is not sorted by: a click on its header ticks or clears all the rows. The
  // other columns sort as usual.
  gridDatos->AlOrdenar = [this](const QString& campo, bool descendente) {
    if (campo.compare(S("FACTURAR"), Qt::CaseInsensitive) == 0) EjecutarProtegido([this] { CambiarTodas(); });
    else gridDatos->Ordenar(campo, descendente);
  };
}

// Sets the starting filters with the handlers silenced and then reads once, instead of once for
// each control changed.
void TfrmVentas_Facturar::FormCreate() {
  TfrmFicha::FormCreate();
  {
    const QScopedValueRollback<bool> sinLeer(leyendo_, true);
    txtEmpleado->setText(NombreEmpleado);
    // findData gives -1 when the shop is not in the list, for instance because it is hidden. qMax
    // turns that into 0, the blank entry, where -1 would leave the box with no entry selected.
    cmbEmpresa->setCurrentIndex(qMax(0, cmbEmpresa->findData(QVariant(qint64(IdOptica)))));
    const QDate hoy = QDate::currentDate();
    // The list starts at 1 January of the current year; txtHasta is not touched here.
    txtDesde->setDate(QDate(hoy.year(), 1, 1));
    txtFechaFija->setDate(hoy);
    // Without dmData, or with the setting at 0, the date follows the sale. Another value selects
    // the fixed date, preset to today.
    const bool fechaVenta = !dmData || dmData->Config().CFG_FACTURAR_FECHA_EMISION() == 0;
    (fechaVenta ? chkFechaVenta : chkFechaFija)->setChecked(true);
    // Set by hand because choosing chkFechaVenta may leave chkFechaFija unchanged, and then its
    // toggled handler never runs to disable the box.
    txtFechaFija->setEnabled(chkFechaFija->isChecked());
  }
  // The rollback puts back whatever value the flag had on entry, so it is cleared explicitly; from
  // here on the filters must react to the user.
  leyendo_ = false;
  Leer();
  CalcularFacturado();
}

// Copies the filters into the query's parameters. Leer calls it between Close and Open, so the new
// values take effect with the rows about to be read.
void TfrmVentas_Facturar::Parametros() {
  auto p = [this](const char* n) -> TParam& { return cdsPendientes->ParamByName(S(n)); };
  p("DESDE").SetValue(FechaONula(txtDesde));
  p("HASTA").SetValue(FechaONula(txtHasta));
  p("FPA_ID").SetValue(cmbFormaPago->currentData());
  p("EMP_ID").SetValue(cmbEmpresa->currentData());
  const QString nombre = txtCliente->text().trimmed();
  // A name that is empty or only spaces is sent as null, not as an empty text.
  p("NOMBRE").SetValue(nombre.isEmpty() ? QVariant() : QVariant(nombre));
  const std::optional<Money> maximo = Ventas::LeerImporte(txtImporte->text());
  // An unreadable or zero amount is sent as null, so typing 0 is the same as giving no amount.
  // Other amounts go as text with two decimals, which avoids a passage through double.
  p("MAXIMO").SetValue(maximo && !maximo->IsZero() ? QVariant(maximo->ToString(2)) : QVariant());
  p("POR_ABAJO").SetValue(chkPorAbajo->isChecked() ? 1 : 0);
  p("POR_ARRIBA").SetValue(chkPorArriba->isChecked() ? 1 : 0);
  p("DESCARTAR_PENDIENTES").SetValue(chkDescartarPendientes->isChecked() ? 1 : 0);
  p("DESCARTAR_IMPORTES_CERO").SetValue(chkDescartarImportesCero->isChecked() ? 1 : 0);
  p("VENTAS_DIRECTAS").SetValue(chkTickets->isChecked() ? 1 : 0);
  p("VENTAS_CLIENTES").SetValue(chkVentas->isChecked() ? 1 : 0);
}

// Reads the list again with the filters as they stand. The first call also attaches the grid,
// arranges its columns and adds the footers; later calls renew only the rows, the field settings
// and the buttons.
void TfrmVentas_Facturar::Leer() {
  TRelojEspera reloj;
  // Has to be taken before SetDataSet below, which makes it false from the second call on.
  const bool primera = !gridDatos->DataSet();
  if (cdsPendientes->Active()) {
    // A tick may still be in edit. Its row is about to be replaced, so the change is cancelled
    // rather than posted.
    if (cdsPendientes->State() != TDataSetState::dsBrowse) cdsPendientes->Cancel();
    cdsPendientes->Close();
  }
  Parametros();
  cdsPendientes->Open();
  // The grid is made editable as a whole, so the fields decide what can be changed: all are locked
  // first, then FACTURAR alone is opened. This is repeated after each opening.
  for (int i = 0; i < cdsPendientes->FieldCount(); ++i) cdsPendientes->Fields(i)->SetReadOnly(true);
  TField* marca = cdsPendientes->FieldByName(S("FACTURAR"));
  marca->SetReadOnly(false);
  // A tick is posted at once: it lives in this window's copy of the rows only.
  marca->OnChange = [this](TField&) {
    // The zero timer puts the post off until control is back in the event loop, after the field
    // has finished its own change. By then the row may have been posted elsewhere, as CambiarTodas
    // does, hence the state test. With this window as the timer's context, the call is dropped if
    // the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
      EjecutarProtegido([this] {
        if (cdsPendientes->Active() && cdsPendientes->State() == TDataSetState::dsEdit) cdsPendientes->Post();
        RepintarPie();
      });
    });
  };
  if (primera) {
    gridDatos->SetDataSet(cdsPendientes);
    gridDatos->SetEditable(true);
    gridDatos->SetCasilla(S("FACTURAR"));
    const char* orden[] = {"FACTURAR", "FECHA", "CONCEPTO", "TIPO", "CLIENTE", "FORMA_PAGO", "PENDIENTE_COBRO",
                           "PENDIENTE_FACTURAR", "IMPORTE"};
    // The place in the array is the column's position, from FACTURAR at 0 to IMPORTE at 8. Going
    // upwards fills the positions from the left, so a later move does not push aside a column
    // already placed.
    for (int i = 0; i < int(std::size(orden)); ++i) gridDatos->MoverColumna(S(orden[i]), i);
    // These columns are hidden from view only. ID stays in the dataset, where invoicing and
    // opening a sale need it.
    for (const char* oculta : {"ID", "VTP_ID"}) gridDatos->MostrarColumna(S(oculta), false);
    // The footers count and total the ticked rows only.
    auto suma = [this](const char* campo) {
      // The footer's function looks its fields up at each call, because Leer closes and reopens
      // the dataset, and gives an empty text when one is absent. The name is captured as a
      // pointer, so callers must pass a string literal. Rows are read by index, not through the
      // current record. With 10.00 and 5.50 ticked and 3.00 not, the total is 15.50.
      return [this, campo] {
        Money total;
        TField* m = cdsPendientes->FindField(S("FACTURAR"));
        TField* c = cdsPendientes->FindField(S(campo));
        if (!m || !c) return QString();
        for (int r = 0; r < cdsPendientes->RecordCount(); ++r)
          if (cdsPendientes->ValueAt(r, m->Index()).toInt() == 1)
            total += Money::FromString(cdsPendientes->ValueAt(r, c->Index()).toString());
        return TextoNumero(total.ToDouble());
      };
    };
    gridDatos->AnadirResumenPropio(S("CLIENTE"), [this] {
      qint64 n = 0;
      if (TField* m = cdsPendientes->FindField(S("FACTURAR")))
        for (int r = 0; r < cdsPendientes->RecordCount(); ++r) n += cdsPendientes->ValueAt(r, m->Index()).toInt() == 1;
      return _("%1 Ventas a Facturar").arg(n);
    });
    gridDatos->AnadirResumenPropio(S("PENDIENTE_FACTURAR"), suma("PENDIENTE_FACTURAR"));
    gridDatos->AnadirResumenPropio(S("IMPORTE"), suma("IMPORTE"));
  }
  // Labels belong to the fields, so they are set after each opening and not just on the first one.
  // A field the query does not return is skipped.
  auto etiqueta = [this](const char* campo, const QString& texto) {
    if (TField* f = cdsPendientes->FindField(S(campo))) f->SetDisplayLabel(texto);
  };
  etiqueta("FACTURAR", S(" "));
  etiqueta("FECHA", _("Fecha"));
  etiqueta("CONCEPTO", _("Concepto"));
  etiqueta("TIPO", _("Tipo"));
  etiqueta("CLIENTE", _("Cliente"));
  etiqueta("FORMA_PAGO", _("F. Pago"));
  etiqueta("PENDIENTE_COBRO", _("Pendiente Cobro"));
  etiqueta("PENDIENTE_FACTURAR", _("Pendiente Facturar"));
  etiqueta("IMPORTE", _("Importe"));
  RepintarPie();
  ActualizarBotones();
}

// The footer texts are computed from the ticks by functions of this window, so a changed tick has
// to be followed by a repaint of the grid and the widgets inside it. update() only schedules the
// painting, so repeated calls are cheap.
void TfrmVentas_Facturar::RepintarPie() {
  gridDatos->update();
  for (QWidget* w : gridDatos->findChildren<QWidget*>()) w->update();
}

// The four buttons need at least one row. Leer calls this at its end, so a filter that leaves the
// list empty disables them.
void TfrmVentas_Facturar::ActualizarBotones() {
  const bool filas = cdsPendientes->Active() && cdsPendientes->RecordCount() > 0;
  for (QPushButton* b : {btnFacturarVenta, btnFacturarTodas, btnVerVenta, btnExcel}) b->setEnabled(filas);
}

// Totals the dated invoices of the chosen shop between the two dates, both days included. The
// blank shop binds null, which equals no FAC_EMP_ID, so the total shown is then zero. The name,
// payment form and amount filters play no part.
void TfrmVentas_Facturar::CalcularFacturado() {
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  q.prepare(S("select coalesce(sum(FAC_IMPORTE_TOTAL), 0) from VT_FACTURA where FAC_FECHA is not null "
              "and FAC_EMP_ID = ? and (cast(? as timestamp) is null or FAC_FECHA >= ?) "
              "and (cast(? as timestamp) is null or FAC_FECHA < ?)"));
  const QVariant desde = FechaONula(txtDesde);
  // The whole last day.
  const QVariant hasta = txtHasta->Vacia() ? QVariant() : QVariant(QDateTime(txtHasta->date().addDays(1), QTime(0, 0)));
  // The ? marks are filled by position. Each limit is bound twice, once for its null test and once
  // for the comparison, so this order has to follow the SQL.
  for (const QVariant& v : {cmbEmpresa->currentData(), desde, desde, hasta, hasta}) q.addBindValue(v);
  Money total;
  if (q.exec() && q.next()) total = Money::FromString(q.value(0).toString());
  txtFacturado->setText(TextoNumero(total.ToDouble()));
}

bool TfrmVentas_Facturar::PuedeFacturar() const {
  // Invoicing makes invoices: the invoice card's right to add them, as it stands now.
  return TieneDerechoAlta(S("act_Ventas_GestionFacturas"), true);
}

// Invoices the row the dataset stands on, with the series and date chosen in the window. The
// callers position the dataset, check the right and handle what is thrown.
void TfrmVentas_Facturar::FacturarFila() {
  const Money importe = Money::FromString(cdsPendientes->FieldByName(S("IMPORTE"))->AsString());
  // The sign decides the series: -20.00 goes to the one for Abonos, while 0.00 and positive
  // amounts go to the one for Facturación.
  const QVariant serie = importe < Money() ? cmbSerie_Abonos->currentData() : cmbSerie_Facturacion->currentData();
  // A null date stands for the option that approximates to the sale's date; the fixed one is sent
  // as that day at midnight.
  const QVariant fecha = chkFechaFija->isChecked() ? QVariant(QDateTime(txtFechaFija->date(), QTime(0, 0))) : QVariant();
  Ventas::TFacturacion(cdsPendientes->ConnectionName())
      .FacturarVenta(cdsPendientes->FieldByName(S("ID"))->Value().toLongLong(), serie, fecha);
}

// Invoices the current row whether it is ticked or not. The right is tested before the question,
// so a user without it is not asked to confirm.
void TfrmVentas_Facturar::btnFacturarVentaClick() {
  if (!cdsPendientes->Active() || cdsPendientes->IsEmpty() || cdsPendientes->FieldByName(S("ID"))->IsNull()) return;
  if (!PuedeFacturar()) return;
  if (!Confirmar(_("¿ Está seguro que desea Facturar esta Venta ?"))) return;
  // The exception is shown here and goes no further, so the list and the total below are refreshed
  // after a failure too. The clock object lives inside the try block and is gone before the
  // message appears.
  try {
    TRelojEspera reloj;
    FacturarFila();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  Leer();
  CalcularFacturado();
}

// Invoices the ticked rows one after another in the order shown by the dataset, stopping at the
// first that fails.
void TfrmVentas_Facturar::btnFacturarTodasClick() {
  if (!cdsPendientes->Active() || cdsPendientes->IsEmpty()) return;
  // A tick still in edit is posted first, so that the loop counts it and moving through the rows
  // starts from a settled state.
  if (cdsPendientes->State() != TDataSetState::dsBrowse) cdsPendientes->Post();
  cdsPendientes->First();
  if (cdsPendientes->FieldByName(S("ID"))->IsNull()) return;
  if (!PuedeFacturar()) return;
  if (!Confirmar(_("¿ Está seguro que desea Facturar Todas estas Ventas ?"))) return;
  int hechas = 0;
  {
    TRelojEspera reloj;
    // The loop moves the current record itself, because FacturarFila takes its sale from there.
    // Unticked rows are passed over.
    for (cdsPendientes->First(); !cdsPendientes->Eof(); cdsPendientes->Next()) {
      if (cdsPendientes->FieldByName(S("FACTURAR"))->AsInteger() != 1) continue;
      try {
        FacturarFila();
        ++hechas;
      } catch (const std::exception& e) {
        // Each invoice is committed on its own: those made stay made; the batch stops here.
        const QString venta = cdsPendientes->FieldByName(S("ID"))->AsString();
        // EMensajeUsuario carries its text as a QString; the what() of other exceptions is read as
        // UTF-8. If the third ticked sale fails, the message reports 2 invoiced and gives the
        // number of the third.
        const auto* u = dynamic_cast<const EMensajeUsuario*>(&e);
        const QString motivo = u ? u->Mensaje() : QString::fromStdString(e.what());
        MostrarError(SaltosLinea({_("Se han facturado %1 Ventas.").arg(hechas),
                                  _("No se ha podido facturar la Venta nº %1:").arg(venta), motivo}));
        break;
      }
    }
  }
  // Run after a stopped batch as well, since the invoices already made change both the list and
  // the total.
  Leer();
  CalcularFacturado();
}

// Serves both the button and the grid's Activada signal. With no row, no ID or no window
// registered under that name, nothing happens.
void TfrmVentas_Facturar::btnVerVentaClick() {
  if (!cdsPendientes->Active() || cdsPendientes->IsEmpty()) return;
  const QVariant id = cdsPendientes->FieldByName(S("ID"))->Value();
  if (id.isNull()) return;
  TAbrirFicha abrir = FichaRegistrada(S("TfrmVentas"));
  if (!abrir) return;
  // The callback given to the sale's window may run after this one has been destroyed. The
  // QPointer is then null and the read is skipped.
  QPointer<TfrmVentas_Facturar> yo(this);
  abrir({this, id, [yo] { if (yo) EjecutarProtegido([yo] { yo->Leer(); }); }, nullptr, cdsPendientes});
}

// Writes the grid to a CSV file under the name the user picks. Cancelling the dialog leaves
// everything as it was.
void TfrmVentas_Facturar::btnExcelClick() {
  if (!cdsPendientes->Active()) return;
  QFileDialog dlg(this, _("Guardar Archivo como"));
  dlg.setObjectName(S("dlgExcel"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dlg.setNameFilter(_("Valores separados por coma") + S(" (*.csv)"));
  // Added to a name typed without an extension, so "ventas" becomes "ventas.csv".
  dlg.setDefaultSuffix(S("csv"));
  dlg.selectFile(S("PendienteFacturar.csv"));
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  // The closing message depends on Exportar returning true.
  if (gridDatos->Exportar(dlg.selectedFiles().first(), S("PendienteFacturar")))
    MostrarInformacion(_("Exportación finalizada"));
}

// Clears all the ticks if at least one is set, otherwise sets them all. With 1 of 5 rows ticked,
// the first click leaves 0 and the next one 5.
void TfrmVentas_Facturar::CambiarTodas() {
  if (!cdsPendientes->Active() || cdsPendientes->IsEmpty()) return;
  if (cdsPendientes->State() != TDataSetState::dsBrowse) cdsPendientes->Post();
  TField* m = cdsPendientes->FieldByName(S("FACTURAR"));
  bool alguna = false;
  // The search stops at the first tick found and reads by index, leaving the current record where
  // it is.
  for (int r = 0; r < cdsPendientes->RecordCount() && !alguna; ++r) alguna = cdsPendientes->ValueAt(r, m->Index()).toInt() == 1;
  const int valor = alguna ? 0 : 1;
  // Rows that already have the wanted value are not edited. The others are posted one by one, so a
  // deferred post from the tick's OnChange finds no edit left to close.
  for (cdsPendientes->First(); !cdsPendientes->Eof(); cdsPendientes->Next())
    if (m->AsInteger() != valor) {
      cdsPendientes->Edit();
      m->SetValue(valor);
      cdsPendientes->Post();
    }
  cdsPendientes->First();
  RepintarPie();
}

// Tells the user beforehand that invoices later than the fixed date exist in the chosen series. It
// only informs: the date in the box stays as typed. With the other date option or an empty box
// there is nothing to check.
void TfrmVentas_Facturar::AvisoCorrelatividad() {
  if (!chkFechaFija->isChecked() || txtFechaFija->Vacia()) return;
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  q.prepare(S("select count(*) from VT_FACTURA where FAC_NUMERO_FSE_ID in (?, ?) and FAC_FECHA >= ?"));
  // The two series fill the IN list. One left blank binds null and matches no invoice, so with
  // both blank the notice never appears.
  q.addBindValue(cmbSerie_Facturacion->currentData());
  q.addBindValue(cmbSerie_Abonos->currentData());
  // After the fixed day: from the start of the next.
  q.addBindValue(QDateTime(txtFechaFija->date().addDays(1), QTime(0, 0)));
  if (q.exec() && q.next() && q.value(0).toLongLong() > 0)
    MostrarAviso(SaltosLinea({_("Hay Facturas posteriores a la fecha seleccionada."), QString(),
                              _("La fecha de factura se ajustará a la primera disponible para mantener la "
                                "correlatividad número/fecha de factura")}));
}
