#include "frame/admin/Empleado.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"

namespace {
bool EnEdicion(TClientDataSet* ds) {
  return ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
}
}  // namespace

TfrmEmpleado::TfrmEmpleado(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Empleados"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_EMPLEADOS WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_EMPLEADOS_AutoInc");
  TablaHistorico = 5;

  auto* v = new QVBoxLayout(Cuerpo());
  auto edit = [this](QWidget* padre, const char* nombre, const char* campo) {
    auto* e = new TWzEditAvancat(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->SetDataSource(dsDatos, QString::fromLatin1(campo));
    return e;
  };
  auto* personales = new QFormLayout;
  txtNombre = edit(Cuerpo(), "txtNombre", "EPL_NOMBRE");
  txtApellidos = edit(Cuerpo(), "txtApellidos", "EPL_APELLIDOS");
  personales->addRow(_("Nombre"), txtNombre);
  personales->addRow(_("Apellidos"), txtApellidos);
  v->addLayout(personales);

  pcDatos = new QTabWidget(Cuerpo());
  pcDatos->setObjectName(QStringLiteral("pcDatos"));
  auto* profesionales = new QWidget(pcDatos);
  auto* fp = new QFormLayout(profesionales);
  txtComision = edit(profesionales, "txtComision", "EPL_COMISION");
  fp->addRow(_("Comisión"), txtComision);
  pcDatos->addTab(profesionales, _("Datos Profesionales"));

  tsSeguridad = new QWidget(pcDatos);
  tsSeguridad->setObjectName(QStringLiteral("tsSeguridad"));
  auto* fs = new QFormLayout(tsSeguridad);
  txtLogin = edit(tsSeguridad, "txtLogin", "EPL_LOGIN");
  txtPassword = new QLineEdit(tsSeguridad);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  fs->addRow(_("Usuario"), txtLogin);
  fs->addRow(_("Contraseña"), txtPassword);
  rbSoloEstaOptica = new QRadioButton(_("Solo puede entrar a esta Óptica"), tsSeguridad);
  rbSoloEstaOptica->setObjectName(QStringLiteral("rbSoloEstaOptica"));
  rbOpticaFisica = new QRadioButton(_("Solo puede validarse en la Óptica física donde se encuentre"), tsSeguridad);
  rbOpticaFisica->setObjectName(QStringLiteral("rbOpticaFisica"));
  rbTodasOpticas = new QRadioButton(_("Puede entrar a todas las Ópticas"), tsSeguridad);
  rbTodasOpticas->setObjectName(QStringLiteral("rbTodasOpticas"));
  for (QRadioButton* r : {rbSoloEstaOptica, rbOpticaFisica, rbTodasOpticas}) {
    fs->addRow(r);
    connect(r, &QRadioButton::clicked, this, [this] { EjecutarProtegido([this] { Asignar_TipoValidacionOptica(); }); });
  }
  pcDatos->addTab(tsSeguridad, _("Seguridad"));
  pcDatos->setTabEnabled(pcDatos->indexOf(tsSeguridad), NivelSeguridad == 5);
  pcDatos->setCurrentWidget(profesionales);
  v->addWidget(pcDatos);

  // Typing a password is a change of the record, saved as its hash.
  connect(txtPassword, &QLineEdit::textEdited, this, [this] {
    EjecutarProtegido([this] {
      if (cdsDatos->Active() && !EnEdicion(cdsDatos)) cdsDatos->Edit();
    });
  });
}

void TfrmEmpleado::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  for (const char* c : {"EPL_COMISION", "EPL_MOSTRAR_NUM_COL_FACTURA", "EPL_CAMBIAR_OPTICA", "EPL_SOLO_LOGIN_OPTICA_FISICA"})
    cdsDatos->FieldByName(QString::fromLatin1(c))->SetAsInteger(0);
}

void TfrmEmpleado::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  txtPassword->clear();
  if (!cdsDatos->Active()) return;
  const bool todas = cdsDatos->FieldByName(QStringLiteral("EPL_CAMBIAR_OPTICA"))->AsInteger() == 1;
  const bool fisica = cdsDatos->FieldByName(QStringLiteral("EPL_SOLO_LOGIN_OPTICA_FISICA"))->AsInteger() == 1;
  (todas ? rbTodasOpticas : fisica ? rbOpticaFisica : rbSoloEstaOptica)->setChecked(true);
}

void TfrmEmpleado::Asignar_TipoValidacionOptica() {
  if (!cdsDatos->Active()) return;
  TField* todas = cdsDatos->FieldByName(QStringLiteral("EPL_CAMBIAR_OPTICA"));
  TField* fisica = cdsDatos->FieldByName(QStringLiteral("EPL_SOLO_LOGIN_OPTICA_FISICA"));
  const int t = rbTodasOpticas->isChecked() ? 1 : 0;
  const int f = rbOpticaFisica->isChecked() ? 1 : 0;
  if (todas->AsInteger() == t && fisica->AsInteger() == f) return;
  if (!EnEdicion(cdsDatos)) cdsDatos->Edit();
  todas->SetAsInteger(t);
  fisica->SetAsInteger(f);
}

bool TfrmEmpleado::GrabarDatos() {
  if (!txtPassword->text().isEmpty()) {
    const QString hash = HashContrasena(txtPassword->text());
    if (hash.isEmpty()) {
      MostrarError(_("No se ha podido guardar la contraseña."));
      return false;
    }
    if (!EnEdicion(cdsDatos)) cdsDatos->Edit();
    cdsDatos->FieldByName(QStringLiteral("EPL_PASSWORD"))->SetAsString(hash);
  }
  if (EnEdicion(cdsDatos)) cdsDatos->FieldByName(QStringLiteral("EPL_FECHA_ACT"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  if (!TfrmFicha::GrabarDatos()) return false;
  txtPassword->clear();
  return true;
}

TfrmEmpleado_Gestion::TfrmEmpleado_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Empleados"));
  // The password hash is never listed, printed or exported.
  cdsDatos->SetCommandText(QStringLiteral(
      "select ID, ID_EMPRESA, EPL_NOMBRE_COMPLETO, EPL_CARGO, EPL_TELEFONO, EPL_MOVIL, EPL_LOGIN, EPL_OCULTO from AX_EMPLEADOS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmEmpleado>();
  CampoDescripcion = QStringLiteral("EPL_NOMBRE_COMPLETO");
  TablaHistorico = 5;
}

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
