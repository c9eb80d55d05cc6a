/*
 * Builds the employee card over one AX_EMPLEADOS row and the list of employees. Most controls are
 * bound to their fields, but the password box and the three shop-access buttons are not: the first
 * is hashed in GrabarDatos, the others are translated to and from two flag fields. The sales tab
 * has its own dataset, cdsVentas, and changes of employee, month, year or commission rate all lead
 * to Ventas_Filtrar, which runs its query again. Printing and opening a sale work on the rows that
 * query left. The constructor sets the month and year before connecting their signals, so building
 * the card starts no query.
 */
#include "frame/admin/Empleado.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Empleado_Ventas.h"
#include "frame/data/Aperturas.h"
#include "frame/data/CP_Rutinas.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
// The order matters: each name's place in this array, plus one, is its position in the month
// combo. The names are translated when the combo is filled, not here.
const char* const Meses[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                              "Septiembre", "Octubre", "Noviembre", "Diciembre"};
}  // namespace

TfrmEmpleado::TfrmEmpleado(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Empleados"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_EMPLEADOS WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_EMPLEADOS_AutoInc");
  // TfrmEmpleado_Gestion sets the same number for the same table; keep the two equal.
  TablaHistorico = 5;

  auto* v = new QVBoxLayout(Cuerpo());
  // This helper and the two after it differ only in the kind of control they create. Each names
  // the control and ties it to a field of dsDatos, so the user's changes reach the record without
  // code in this class.
  auto edit = [this](QWidget* padre, const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(padre, nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto combo = [this](QWidget* padre, const char* nombre, const char* campo) {
    return CrearControl<TWzComboAvancat>(padre, nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto memo = [this](QWidget* padre, const char* nombre, const char* campo) {
    return CrearControl<TWzMemoAvancat>(padre, nombre, dsDatos, QString::fromLatin1(campo));
  };

  // Personal data.
  auto* g = new QGridLayout;
  // Places a label in column c and its control in the next one, so each row holds two pairs, at
  // columns 0 and 2. A width of 3, as for the address, stretches the control over columns 1 to 3
  // and takes up the second pair's space.
  auto fila = [&](int f, int c, const QString& etiqueta, QWidget* w, int ancho = 1) {
    g->addWidget(new QLabel(etiqueta, Cuerpo()), f, c);
    g->addWidget(w, f, c + 1, 1, ancho);
  };
  cmbTratamiento = new TWzComboAvancat(Cuerpo());
  cmbTratamiento->setObjectName(QStringLiteral("cmbTratamiento"));
  cmbTratamiento->setEditable(false);
  // The blank entry lets an employee have no form of address, which a combo that cannot be typed
  // in would otherwise not offer. It is also the sole entry when the lookup is missing or closed.
  cmbTratamiento->addItem(QString());
  if (TClientDataSet* t = dmData ? dmData->Lookup(QStringLiteral("cdsTratamientos")) : nullptr)
    if (t->Active()) {
      // The column is looked up once and the rows are read by number, so the loop does not step
      // the cursor of a lookup that other forms share.
      const int c = t->FieldByName(QStringLiteral("TRA_TRATAMIENTO"))->Index();
      for (int r = 0; r < t->RecordCount(); ++r) cmbTratamiento->addItem(t->ValueAt(r, c).toString());
    }
  // Bound after the list is filled, so a stored value has an entry to match.
  cmbTratamiento->SetDataSource(dsDatos, QStringLiteral("EPL_TRATAMIENTO"));
  txtNombre = edit(Cuerpo(), "txtNombre", "EPL_NOMBRE");
  txtApellidos = edit(Cuerpo(), "txtApellidos", "EPL_APELLIDOS");
  txtNIF = edit(Cuerpo(), "txtNIF", "EPL_NIF");
  txtTelefono = edit(Cuerpo(), "txtTelefono", "EPL_TELEFONO");
  txtMovil = edit(Cuerpo(), "txtMovil", "EPL_MOVIL");
  txtDireccion = edit(Cuerpo(), "txtDireccion", "EPL_DIRECCION");
  txtCodigoPostal = edit(Cuerpo(), "txtCodigoPostal", "EPL_CODIGO_POSTAL");
  txtPoblacion = edit(Cuerpo(), "txtPoblacion", "EPL_POBLACION");
  txtProvincia = edit(Cuerpo(), "txtProvincia", "EPL_PROVINCIA");
  txtPais = edit(Cuerpo(), "txtPais", "EPL_PAIS");
  txtEMail = edit(Cuerpo(), "txtEMail", "EPL_E_MAIL");
  fila(0, 0, _("Tratamiento"), cmbTratamiento);
  fila(0, 2, _("NIF"), txtNIF);
  fila(1, 0, _("Nombre"), txtNombre);
  fila(1, 2, _("Apellidos"), txtApellidos);
  fila(2, 0, _("Teléfono"), txtTelefono);
  fila(2, 2, _("Móvil"), txtMovil);
  fila(3, 0, _("Dirección"), txtDireccion, 3);
  fila(4, 0, _("C.P."), txtCodigoPostal);
  fila(4, 2, _("Población"), txtPoblacion);
  fila(5, 0, _("Provincia"), txtProvincia);
  fila(5, 2, _("País"), txtPais);
  fila(6, 0, _("E-Mail"), txtEMail, 3);
  v->addLayout(g);

  pcDatos = new QTabWidget(Cuerpo());
  pcDatos->setObjectName(QStringLiteral("pcDatos"));

  // Professional data.
  tsProfesionales = new QWidget(pcDatos);
  tsProfesionales->setObjectName(QStringLiteral("tsProfesionales"));
  auto* fp = new QFormLayout(tsProfesionales);
  txtCargo = edit(tsProfesionales, "txtCargo", "EPL_CARGO");
  cmbTitulacion = combo(tsProfesionales, "cmbTitulacion", "EPL_TITULACION");
  txtTitulacionAno = edit(tsProfesionales, "txtTitulacionAno", "EPL_TITULACION_ANO");
  cmbTitulacion2 = combo(tsProfesionales, "cmbTitulacion2", "EPL_TITULACION_2");
  txtTitulacion2Ano = edit(tsProfesionales, "txtTitulacion2Ano", "EPL_TITULACION_2_ANO");
  for (TWzComboAvancat* c : {cmbTitulacion, cmbTitulacion2}) {
    c->setEditable(true);  // a qualification not offered is typed
    c->addItems({QString(), _("Técnico en Óptica"), _("Diplomatura en Óptica"), _("Diplomatura en Óptica y Optometría")});
  }
  memExperiencia = memo(tsProfesionales, "memExperiencia", "EPL_EXPERIENCIA");
  txtNumColegiado = edit(tsProfesionales, "txtNumColegiado", "EPL_NUM_COLEGIADO");
  chkMostrarNumColFactura = TWzCheckAvancat::Crear(tsProfesionales, "chkMostrarNumColFactura",
                                                   _("Mostrar el Nº de Colegiado en las Facturas"), dsDatos,
                                                   QStringLiteral("EPL_MOSTRAR_NUM_COL_FACTURA"));
  txtComision = edit(tsProfesionales, "txtComision", "EPL_COMISION");
  auto* tit1 = new QHBoxLayout;
  tit1->addWidget(cmbTitulacion, 1);
  tit1->addWidget(new QLabel(_("Año"), tsProfesionales));
  tit1->addWidget(txtTitulacionAno);
  auto* tit2 = new QHBoxLayout;
  tit2->addWidget(cmbTitulacion2, 1);
  tit2->addWidget(new QLabel(_("Año"), tsProfesionales));
  tit2->addWidget(txtTitulacion2Ano);
  fp->addRow(_("Cargo"), txtCargo);
  fp->addRow(_("Titulación"), tit1);
  fp->addRow(_("Titulación 2"), tit2);
  fp->addRow(_("Experiencia"), memExperiencia);
  fp->addRow(_("Nº Colegiado"), txtNumColegiado);
  fp->addRow(chkMostrarNumColFactura);
  fp->addRow(_("Comisión"), txtComision);
  pcDatos->addTab(tsProfesionales, _("Datos Profesionales"));

  // Sales paid in full, with the commission earned on them.
  tsVentas = new QWidget(pcDatos);
  tsVentas->setObjectName(QStringLiteral("tsVentas"));
  auto* vv = new QVBoxLayout(tsVentas);
  auto* filtros = new QHBoxLayout;
  cmbVentasMes = new QComboBox(tsVentas);
  cmbVentasMes->setObjectName(QStringLiteral("cmbVentasMes"));
  cmbVentasMes->addItem(_("(Todos)"));
  for (const char* m : Meses) cmbVentasMes->addItem(_(m));
  cmbVentasAno = new QComboBox(tsVentas);
  cmbVentasAno->setObjectName(QStringLiteral("cmbVentasAno"));
  // Position 0 stands for all years. The loop below splits each year around the point and pads the
  // right part to three digits: 2024 gives 2 and 24, written "2.024". Without the padding it would
  // read "2.24". Ventas_Filtrar hands this text to AnoDeTexto, so a change of format here has to
  // be made there too.
  cmbVentasAno->addItem(_("(Todos)"));
  // Years written with a thousands point, as the shop reads them.
  for (int a = 1900; a <= 2099; ++a)
    cmbVentasAno->addItem(QString::number(a / 1000) + QLatin1Char('.') + QString::number(a % 1000).rightJustified(3, QLatin1Char('0')));
  const QDate hoy = QDate::currentDate();
  cmbVentasMes->setCurrentIndex(hoy.month());
  cmbVentasAno->setCurrentIndex(hoy.year() - 1899);
  btnVenta_Editar = new QPushButton(_("Editar Ficha"), tsVentas);
  btnVenta_Editar->setObjectName(QStringLiteral("btnVenta_Editar"));
  btnVentas_Imprimir = new QPushButton(_("Imprimir la relación de Ventas"), tsVentas);
  btnVentas_Imprimir->setObjectName(QStringLiteral("btnVentas_Imprimir"));
  filtros->addWidget(new QLabel(_("Mes"), tsVentas));
  filtros->addWidget(cmbVentasMes);
  filtros->addWidget(new QLabel(_("Año"), tsVentas));
  filtros->addWidget(cmbVentasAno);
  filtros->addStretch();
  filtros->addWidget(btnVenta_Editar);
  filtros->addWidget(btnVentas_Imprimir);
  vv->addLayout(filtros);
  // Uses the connection of the card's own dataset. It stays closed here because its query needs
  // parameters that Ventas_Filtrar fills in before opening it.
  cdsVentas = new TClientDataSet(this);
  cdsVentas->setObjectName(QStringLiteral("cdsVentas"));
  cdsVentas->SetConnectionName(cdsDatos->ConnectionName());
  cdsVentas->SetCommandText(QString::fromLatin1(SqlVentasEmpleado));
  grdVentas = new TGridDatos(tsVentas);
  grdVentas->setObjectName(QStringLiteral("grdVentas"));
  vv->addWidget(grdVentas);
  pcDatos->addTab(tsVentas, _("Ventas cobradas en su totalidad"));

  tsComentarios = new QWidget(pcDatos);
  tsComentarios->setObjectName(QStringLiteral("tsComentarios"));
  auto* vc = new QVBoxLayout(tsComentarios);
  memComentarios = memo(tsComentarios, "memComentarios", "EPL_COMENTARIOS");
  vc->addWidget(memComentarios);
  pcDatos->addTab(tsComentarios, _("Comentarios"));

  // Security.
  tsSeguridad = new QWidget(pcDatos);
  tsSeguridad->setObjectName(QStringLiteral("tsSeguridad"));
  auto* fs = new QFormLayout(tsSeguridad);
  txtLogin = edit(tsSeguridad, "txtLogin", "EPL_LOGIN");
  // A plain line edit with no data source, so the stored hash is not loaded into it. An empty box
  // means that the password stays as it is.
  txtPassword = new QLineEdit(tsSeguridad);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  cmbNivel = new TWzLookupComboAvancat(tsSeguridad);
  cmbNivel->setObjectName(QStringLiteral("cmbNivel"));
  // Without the shared list the combo has nothing to offer, but it is still bound to its field
  // below. The same holds for the shop combo.
  if (dmData && dmData->cdsNivelesSeguridad)
    cmbNivel->SetLista(dmData->cdsNivelesSeguridad, QStringLiteral("ID"), QStringLiteral("NIV_NIVEL"));
  cmbNivel->SetDataSource(dsDatos, QStringLiteral("EPL_NIV_ID"));
  cmbEmpresa = new TWzLookupComboAvancat(tsSeguridad);
  cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
  if (dmData && dmData->cdsEmpresas)
    cmbEmpresa->SetLista(dmData->cdsEmpresas, QStringLiteral("ID"), QStringLiteral("EMP_NOMBRE_COMERCIAL"));
  cmbEmpresa->SetDataSource(dsDatos, QStringLiteral("ID_EMPRESA"));
  fs->addRow(_("Usuario"), txtLogin);
  fs->addRow(_("Contraseña"), txtPassword);
  fs->addRow(_("Nivel"), cmbNivel);
  // The three buttons share a parent, which makes Qt keep them exclusive: checking one unchecks
  // the others. Code that sets one therefore need not clear the rest.
  rbSoloEstaOptica = new QRadioButton(_("Solo puede entrar a esta Óptica"), tsSeguridad);
  rbSoloEstaOptica->setObjectName(QStringLiteral("rbSoloEstaOptica"));
  rbOpticaFisica = new QRadioButton(_("Solo puede validarse en la Óptica física donde se encuentre"), tsSeguridad);
  rbOpticaFisica->setObjectName(QStringLiteral("rbOpticaFisica"));
  rbTodasOpticas = new QRadioButton(_("Puede entrar a todas las Ópticas"), tsSeguridad);
  rbTodasOpticas->setObjectName(QStringLiteral("rbTodasOpticas"));
  fs->addRow(rbSoloEstaOptica);
  fs->addRow(_("Óptica"), cmbEmpresa);
  fs->addRow(rbOpticaFisica);
  fs->addRow(rbTodasOpticas);
  // Uses clicked because it is not emitted by setChecked. RefrescarRelacionats can then set the
  // button for a loaded record without that being written back as an edit.
  for (QRadioButton* r : {rbSoloEstaOptica, rbOpticaFisica, rbTodasOpticas})
    connect(r, &QRadioButton::clicked, this, [this] { EjecutarProtegido([this] { Asignar_TipoValidacionOptica(); }); });
  pcDatos->addTab(tsSeguridad, _("Seguridad"));
  // The level is read once, when the card is built. Disabling the tab also disables its page, so
  // cmbEmpresa stays unusable there even when RefrescarRelacionats enables it.
  pcDatos->setTabEnabled(pcDatos->indexOf(tsSeguridad), NivelSeguridad == 5);
  pcDatos->setCurrentWidget(tsProfesionales);
  v->addWidget(pcDatos, 1);

  // Typing a password is a change of the record, saved as its hash.
  connect(txtPassword, &QLineEdit::textEdited, this, [this] {
    EjecutarProtegido([this] {
      if (cdsDatos->Active() && !cdsDatos->Editing()) cdsDatos->Edit();
    });
  });

  // One slot serves the two combos and the commission box, so whichever changes, the query is
  // rebuilt from the current state of all three.
  auto filtrar = [this] { EjecutarProtegido([this] { Ventas_Filtrar(); }); };
  connect(cmbVentasMes, &QComboBox::currentIndexChanged, this, filtrar);
  connect(cmbVentasAno, &QComboBox::currentIndexChanged, this, filtrar);
  // The rate being typed counts at once, before it reaches the record.
  connect(txtComision, &QLineEdit::textEdited, this, filtrar);
  connect(btnVenta_Editar, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnVenta_EditarClick(); }); });
  // Activating a row does the same as the button, but it does not depend on the button being
  // enabled; btnVenta_EditarClick therefore checks its conditions again.
  connect(grdVentas, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnVenta_EditarClick(); }); });
  connect(grdVentas, &TGridDatos::FilaCambiada, this, [this] { ActualizarBotonesVentas(); });
  connect(btnVentas_Imprimir, &QPushButton::clicked, this,
          [this] { EjecutarProtegido([this] { btnVentas_ImprimirClick(); }); });
  // The sale opens through the sales card once its subsystem has registered it.
  avisoAperturas_ = AvisarCambiosAperturas([this](const QString&) { ActualizarBotonesVentas(); });
  // Gives the edit button its first state: cdsVentas is still closed, so it starts disabled.
  ActualizarBotonesVentas();
}

// The registered callback holds a bare pointer to this card, so it has to be withdrawn before the
// card goes; a later notice would otherwise call into a destroyed object. A negative number is
// taken to mean that nothing was registered.
TfrmEmpleado::~TfrmEmpleado() {
  if (avisoAperturas_ >= 0) QuitarAvisoAperturas(avisoAperturas_);
}

// Attaches the field handlers each time the dataset opens, then lets the base continue, so its own
// work on opening already finds them in place.
void TfrmEmpleado::cdsDatosAfterOpen() {
  // Covers changes that reach the field by a way other than typing, which the connection on
  // txtComision does not see.
  if (TField* c = cdsDatos->FindField(QStringLiteral("EPL_COMISION")))
    c->OnChange = [this](TField&) { EjecutarProtegido([this] { Ventas_Filtrar(); }); };
  if (TField* cp = cdsDatos->FindField(QStringLiteral("EPL_CODIGO_POSTAL")))
    cp->OnChange = [this](TField&) { EjecutarProtegido([this] { CompletarProvincia(); }); };
  // Shown, not typed (their controls follow the fields).
  for (const char* c : {"EPL_PROVINCIA", "EPL_PAIS"})
    if (TField* f = cdsDatos->FindField(QString::fromLatin1(c))) f->SetReadOnly(true);
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmEmpleado::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Gives the new row explicit zeros. For the two access flags, 0 and 0 is the combination that
  // RefrescarRelacionats shows as "this shop only", the narrowest of the three choices.
  for (const char* c : {"EPL_COMISION", "EPL_MOSTRAR_NUM_COL_FACTURA", "EPL_CAMBIAR_OPTICA", "EPL_SOLO_LOGIN_OPTICA_FISICA"})
    cdsDatos->FieldByName(QString::fromLatin1(c))->SetAsInteger(0);
}

void TfrmEmpleado::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  // Done before the check for an open dataset, so a password typed for one employee and not saved
  // cannot be carried over to the next record and stored there.
  txtPassword->clear();
  if (!cdsDatos->Active()) return;
  // Turns the two flags into one button. When both are 1, access to all shops wins, because it is
  // tested first.
  const bool todas = cdsDatos->FieldByName(QStringLiteral("EPL_CAMBIAR_OPTICA"))->AsInteger() == 1;
  const bool fisica = cdsDatos->FieldByName(QStringLiteral("EPL_SOLO_LOGIN_OPTICA_FISICA"))->AsInteger() == 1;
  (todas ? rbTodasOpticas : fisica ? rbOpticaFisica : rbSoloEstaOptica)->setChecked(true);
  // A particular shop matters only for the first option, so the combo is enabled with that one
  // alone.
  cmbEmpresa->setEnabled(rbSoloEstaOptica->isChecked());
  EjecutarProtegido([this] { Ventas_Filtrar(); });
}

// Writes the chosen button back as two flags: this shop only is 0 and 0, the physical shop is 0
// and 1, all shops is 1 and 0. At most one flag is ever set from here.
void TfrmEmpleado::Asignar_TipoValidacionOptica() {
  if (!cdsDatos->Active()) return;
  cmbEmpresa->setEnabled(rbSoloEstaOptica->isChecked());
  TField* todas = cdsDatos->FieldByName(QStringLiteral("EPL_CAMBIAR_OPTICA"));
  TField* fisica = cdsDatos->FieldByName(QStringLiteral("EPL_SOLO_LOGIN_OPTICA_FISICA"));
  const int t = rbTodasOpticas->isChecked() ? 1 : 0;
  const int f = rbOpticaFisica->isChecked() ? 1 : 0;
  // Clicking the button that is already checked changes nothing, so the record is not put into
  // edit for it. The combo's state is settled earlier, above this return.
  if (todas->AsInteger() == t && fisica->AsInteger() == f) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  todas->SetAsInteger(t);
  fisica->SetAsInteger(f);
}

// Called from the change handler of the postal code, and the one place in this class that writes
// the province and country fields.
void TfrmEmpleado::CompletarProvincia() {
  // Province and country are not typed: they follow the postal code.
  const QString cp = cdsDatos->FieldByName(QStringLiteral("EPL_CODIGO_POSTAL"))->AsString().trimmed();
  const std::optional<TDireccionCP> d = ProvinciaPorCP(cp);
  // A postal code without a known province keeps the previous province and country. Outside an
  // edit the fields cannot be written, so the method also stops there.
  if (!d || !cdsDatos->Editing()) return;
  for (const auto& [campo, valor] : {std::pair{"EPL_PROVINCIA", d->provincia}, std::pair{"EPL_PAIS", d->pais}}) {
    TField* f = cdsDatos->FieldByName(QString::fromLatin1(campo));
    // cdsDatosAfterOpen made these fields read-only to keep users from typing in them. The lock is
    // lifted just for this write and put back at once.
    f->SetReadOnly(false);
    f->SetAsString(valor);
    f->SetReadOnly(true);
  }
}

// Runs the sales query again for the employee on screen and dresses the result for the grid. It is
// called from many signals and may be repeated freely: each call closes the dataset and starts
// from the current controls.
void TfrmEmpleado::Ventas_Filtrar() {
  // The flag stops a nested call, should a step below set off one of the signals that lead here.
  // With no record there is no employee key to query by.
  if (filtrando_ || !cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  // Restores the flag on every way out, exceptions included. If it stayed set after a failed
  // query, no later change of filter would have any effect.
  const QScopedValueRollback<bool> enCurso(filtrando_, true);
  cdsVentas->Close();
  cdsVentas->ParamByName(QStringLiteral("EPL_ID")).SetValue(Clave());
  cdsVentas->ParamByName(QStringLiteral("MES")).SetValue(MesDePosicion(cmbVentasMes->currentIndex()));
  cdsVentas->ParamByName(QStringLiteral("ANO")).SetValue(AnoDeTexto(cmbVentasAno->currentText()));
  // Takes the rate from the box and not from the record, so the commissions follow what is being
  // typed.
  cdsVentas->ParamByName(QStringLiteral("COMISION")).SetValue(ComisionDeTexto(txtComision->text()));
  cdsVentas->Open();
  const std::pair<const char*, const char*> etiquetas[] = {
      {"ULTIMO_PAGO", "Pago"}, {"ID", "Nº Venta"}, {"VTA_FECHA", "Fecha"}, {"VTA_CONCEPTO", "Concepto"},
      {"VTP_TIPO", "Tipo"}, {"VTA_DTO_IMPORTE", "Dto."}, {"VTA_IMPORTE_BASE", "Base"}, {"VTA_IMPORTE_TOTAL", "Total"},
      {"IMPORTE_COMISION", "Comisión"}};
  for (const auto& [campo, etiqueta] : etiquetas)
    if (TField* f = cdsVentas->FindField(QString::fromLatin1(campo))) f->SetDisplayLabel(_(etiqueta));
  // These are the money columns; the mask asks for grouped thousands and two decimals. The same
  // four are totalled in the footer below, so a new amount column belongs in both lists.
  for (const char* c : {"VTA_DTO_IMPORTE", "VTA_IMPORTE_BASE", "VTA_IMPORTE_TOTAL", "IMPORTE_COMISION"})
    cdsVentas->FieldByName(QString::fromLatin1(c))->SetDisplayFormat(QStringLiteral(",0.00"));
  grdVentas->SetDataSet(cdsVentas);
  // The grid outlives each query, so the summaries must be added once. An empty footer under ID
  // shows that the count has not been set up yet; without this test each change of filter would
  // add them again.
  if (grdVentas->TextoPie(QStringLiteral("ID")).isEmpty()) {
    grdVentas->AnadirResumen(QStringLiteral("ID"), TTipoResumen::Cuenta);
    for (const char* c : {"VTA_DTO_IMPORTE", "VTA_IMPORTE_BASE", "VTA_IMPORTE_TOTAL", "IMPORTE_COMISION"})
      grdVentas->AnadirResumen(QString::fromLatin1(c), TTipoResumen::Suma);
  }
  ActualizarBotonesVentas();
}

// A sale can be opened when the sales card is registered and the current row has a sale number.
// The chain asks for the ID field only after finding the dataset open and with rows.
void TfrmEmpleado::ActualizarBotonesVentas() {
  const bool fila = cdsVentas->Active() && !cdsVentas->IsEmpty() && !cdsVentas->FieldByName(QStringLiteral("ID"))->IsNull();
  btnVenta_Editar->setEnabled(HayFicha(QStringLiteral("TfrmVentas")) && fila);
}

void TfrmEmpleado::btnVenta_EditarClick() {
  if (!HayFicha(QStringLiteral("TfrmVentas")) || !cdsVentas->Active() || cdsVentas->IsEmpty()) return;
  const QVariant id = cdsVentas->FieldByName(QStringLiteral("ID"))->Value();
  if (id.isNull()) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  a.navegacion = cdsVentas;
  // The sale's card may still be open when this one is closed. The QPointer turns null at that
  // moment, so a later save finds nothing to refresh instead of a dangling pointer. While the card
  // lives, saving reloads the list, since the sale's amounts may have changed.
  QPointer<TfrmEmpleado> yo(this);
  a.alGuardar = [yo] {
    if (yo) EjecutarProtegido([yo] { yo->Ventas_Filtrar(); });
  };
  ::AbrirFicha(QStringLiteral("TfrmVentas"), a);
}

// Prints the rows already loaded for the grid, without querying again, so paper and screen show
// the same sales.
void TfrmEmpleado::btnVentas_ImprimirClick() {
  if (!cdsVentas->Active()) return;
  TfrxReport frVentas;
  // Set before Preparar so that it is in place when the report's views are processed and their
  // texts translated.
  frVentas.antesDeImprimir = [](TfrxVista& vista) { TraducirVistaInforme(vista); };
  frVentas.CargarPlantilla(CarpetaInformes() + QStringLiteral("/Empleado_Ventas.frf"));
  TfrxClientDataSetSource datos(QStringLiteral("fdsVentas"), cdsVentas);
  frVentas.RegistrarDatos(&datos);
  // The month, year and rate go in as the controls show them, so the heading states the filter in
  // the user's own terms.
  frVentas.SetVariable(QStringLiteral("MES"), cmbVentasMes->currentText());
  frVentas.SetVariable(QStringLiteral("ANO"), cmbVentasAno->currentText());
  frVentas.SetVariable(QStringLiteral("COMISION"), txtComision->text());
  frVentas.SetVariable(QStringLiteral("EMPLEADO"), cdsDatos->FieldByName(QStringLiteral("EPL_NOMBRE"))->AsString() +
                                                       QLatin1Char(' ') +
                                                       cdsDatos->FieldByName(QStringLiteral("EPL_APELLIDOS"))->AsString());
  // Preparing the report reads through cdsVentas, the dataset the grid displays, and can leave it
  // on another row. The row is noted before and restored after; with no current row there is
  // nothing to restore.
  const int fila = cdsVentas->RecNo();
  TfrxPreparedReport paginas = frVentas.Preparar();
  if (fila > 0) cdsVentas->SetRecNo(fila);
  // The report and its data source are locals that end with this method, so the preview is given
  // the finished pages by move.
  VistaVentas = TfrxPreview::Mostrar(std::move(paginas), _("Ventas del Empleado"), this);
}

// Adds the password hash and the date of change to the record and then lets the base save it. The
// hash comes first, so a failure there returns before this method has changed the record or
// attempted a save.
bool TfrmEmpleado::GrabarDatos() {
  if (!txtPassword->text().isEmpty()) {
    const QString hash = HashContrasena(txtPassword->text());
    if (hash.isEmpty()) {
      MostrarError(_("No se ha podido guardar la contraseña."));
      return false;
    }
    // Normally typing has already started the edit; this covers a record that has left that state
    // while text remained in the box.
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    cdsDatos->FieldByName(QStringLiteral("EPL_PASSWORD"))->SetAsString(hash);
  }
  // Stamps the day, with the time at midnight, on a record that is being edited. Saving an
  // untouched record does not start an edit merely to change its date.
  if (cdsDatos->Editing()) cdsDatos->FieldByName(QStringLiteral("EPL_FECHA_ACT"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  if (!TfrmFicha::GrabarDatos()) return false;
  // Emptied only after a successful save. After a failed one the text remains, so trying again
  // hashes and stores it without retyping.
  txtPassword->clear();
  return true;
}

TfrmEmpleado_Gestion::TfrmEmpleado_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Empleados"));
  // The password hash is never listed, printed or exported.
  cdsDatos->SetCommandText(QStringLiteral(
      "select ID, ID_EMPRESA, EPL_NOMBRE_COMPLETO, EPL_CARGO, EPL_TELEFONO, EPL_MOVIL, EPL_LOGIN, EPL_OCULTO from AX_EMPLEADOS"));
  // Rows of this list are opened with the employee card above.
  ClaseFicha = TfrmFicha::Apertura<TfrmEmpleado>();
  CampoDescripcion = QStringLiteral("EPL_NOMBRE_COMPLETO");
  TablaHistorico = 5;
}

// Opens the dataset first, because the fields set up below are looked up in it. The two IDs and
// EPL_OCULTO stay in the query, available to code, but are not shown as columns. The base
// FormCreate comes last so that it finds visibility and captions already decided.
void TfrmEmpleado_Gestion::FormCreate() {
  cdsDatos->Open();
  cdsDatos->FieldByName(QStringLiteral("ID"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("ID_EMPRESA"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("EPL_OCULTO"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("EPL_NOMBRE_COMPLETO"))->SetDisplayLabel(_("Nombre"));
  cdsDatos->FieldByName(QStringLiteral("EPL_CARGO"))->SetDisplayLabel(_("Cargo"));
  cdsDatos->FieldByName(QStringLiteral("EPL_TELEFONO"))->SetDisplayLabel(_("Teléfono"));
  cdsDatos->FieldByName(QStringLiteral("EPL_MOVIL"))->SetDisplayLabel(_("Móvil"));
  cdsDatos->FieldByName(QStringLiteral("EPL_LOGIN"))->SetDisplayLabel(_("Usuario"));
  TfrmGestion::FormCreate();
}
