/*
 * Builds the shop card over one AX_EMPRESAS row, the list of shops, and the check that the current
 * shop can send mail. Controls are bound to their fields through dsDatos, while the logo and the
 * copied legal name are handled by hand in RefrescarRelacionats and the change handlers. The three
 * parts share dmData->cdsEmpresas: the list works on a cloned cursor of it, the mail check reads
 * its row, and a saved card refreshes it. That refresh has to come after the base save succeeds,
 * or the other two would go on showing the old values.
 */
#include "frame/admin/DatosOptica.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"

namespace {

// The parent widget owns the returned control, so nothing here deletes it. Names are read as
// Latin-1, which is enough for plain ASCII field and object names.
TWzEditAvancat* Edit(QWidget* padre, const char* nombre, TDataSource* origen, const char* campo) {
  auto* e = new TWzEditAvancat(padre);
  e->setObjectName(QString::fromLatin1(nombre));
  e->SetDataSource(origen, QString::fromLatin1(campo));
  return e;
}

// A missing field, a null and a text of blanks all come back as an empty string, so callers need a
// single isEmpty() test to know that a setting is absent.
QString Texto(TClientDataSet& ds, const char* campo) {
  TField* f = ds.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

}  // namespace

// --- card -----------------------------------------------------------------------------------------

TfrmDatosOptica::TfrmDatosOptica(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Datos de la Óptica"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_EMPRESAS WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_EMPRESAS_AutoInc");
  // Shops come with the installation and the card is the shop itself.
  btnNou->hide();
  PanelTienda->hide();

  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* pestanas = new QTabWidget(Cuerpo());
  raiz->addWidget(pestanas);

  auto* general = new QWidget(pestanas);
  auto* g = new QFormLayout(general);
  txtRazonSocial = Edit(general, "txtRazonSocial", dsDatos, "EMP_RAZON_SOCIAL");
  txtNombreComercial = Edit(general, "txtNombreComercial", dsDatos, "EMP_NOMBRE_COMERCIAL");
  txtCIF = Edit(general, "txtCIF", dsDatos, "EMP_CIF");
  chkSucursal = TWzCheckAvancat::Crear(general, "chkSucursal", _("SUCURSAL"), dsDatos, QStringLiteral("EMP_SUCURSAL"));
  txtDireccion = Edit(general, "txtDireccion", dsDatos, "EMP_DIRECCION");
  txtCodigoPostal = Edit(general, "txtCodigoPostal", dsDatos, "EMP_CODIGO_POSTAL");
  txtPoblacion = Edit(general, "txtPoblacion", dsDatos, "EMP_POBLACION");
  txtProvincia = Edit(general, "txtProvincia", dsDatos, "EMP_PROVINCIA");
  txtPais = Edit(general, "txtPais", dsDatos, "EMP_PAIS");
  txtTelefono1 = Edit(general, "txtTelefono1", dsDatos, "EMP_TELF_1");
  txtTelefono2 = Edit(general, "txtTelefono2", dsDatos, "EMP_TELF_2");
  txtFax = Edit(general, "txtFax", dsDatos, "EMP_FAX");
  txtURL = Edit(general, "txtURL", dsDatos, "EMP_URL");
  g->addRow(_("Razón Social"), txtRazonSocial);
  g->addRow(_("N. Comercial"), txtNombreComercial);
  g->addRow(_("C.I.F."), txtCIF);
  g->addRow(QString(), chkSucursal);
  g->addRow(_("Dirección"), txtDireccion);
  g->addRow(_("Código Postal"), txtCodigoPostal);
  g->addRow(_("Población"), txtPoblacion);
  g->addRow(_("Provincia"), txtProvincia);
  g->addRow(_("País"), txtPais);
  g->addRow(_("Teléfono 1"), txtTelefono1);
  g->addRow(_("Teléfono 2"), txtTelefono2);
  g->addRow(_("FAX"), txtFax);
  g->addRow(_("URL (WEB)"), txtURL);
  pestanas->addTab(general, _("General"));

  auto* correo = new QWidget(pestanas);
  auto* c = new QFormLayout(correo);
  txtEMail = Edit(correo, "txtEMail", dsDatos, "EMP_E_MAIL");
  txtSmtpServidor = Edit(correo, "txtSmtpServidor", dsDatos, "EMP_SMTP_SERVIDOR");
  chkSmtpAutenticacion = TWzCheckAvancat::Crear(correo, "chkSmtpAutenticacion", _("Autenticación requerida"), dsDatos,
                                    QStringLiteral("EMP_SMTP_AUTENTICACION"));
  txtSmtpLogin = Edit(correo, "txtSmtpLogin", dsDatos, "EMP_SMTP_LOGIN");
  txtSmtpPassword = Edit(correo, "txtSmtpPassword", dsDatos, "EMP_SMTP_PASSWORD");
  txtSmtpPassword->setEchoMode(QLineEdit::Password);  // never shown in clear
  txtSmtpPuerto = Edit(correo, "txtSmtpPuerto", dsDatos, "EMP_SMTP_PUERTO");
  c->addRow(_("E-Mail"), txtEMail);
  c->addRow(_("Servidor SMTP (Correo saliente)"), txtSmtpServidor);
  c->addRow(QString(), chkSmtpAutenticacion);
  c->addRow(_("Login"), txtSmtpLogin);
  c->addRow(_("Password"), txtSmtpPassword);
  // The 25 in this label repeats the fallback port in ComprobarDatosCorreo; change both together.
  c->addRow(_("Puerto (por defecto 25)"), txtSmtpPuerto);
  auto* lopd = new QGroupBox(_("Ley Orgánica de Protección  de Datos"), correo);
  auto* l = new QFormLayout(lopd);
  txtLopdTitular = Edit(lopd, "txtLopdTitular", dsDatos, "EMP_LOPD_TITULAR");
  txtLopdNif = Edit(lopd, "txtLopdNif", dsDatos, "EMP_LOPD_NIF");
  l->addRow(_("Titular del Archivo de Datos"), txtLopdTitular);
  l->addRow(_("NIF"), txtLopdNif);
  c->addRow(lopd);
  pestanas->addTab(correo, _("Correo"));

  auto* textos = new QWidget(pestanas);
  auto* t = new QFormLayout(textos);
  txtPieFactura = new TWzMemoAvancat(textos);
  txtPieFactura->setObjectName(QStringLiteral("txtPieFactura"));
  txtPieFactura->SetDataSource(dsDatos, QStringLiteral("EMP_PIE_FACTURA"));
  txtObservaciones = new TWzMemoAvancat(textos);
  txtObservaciones->setObjectName(QStringLiteral("txtObservaciones"));
  txtObservaciones->SetDataSource(dsDatos, QStringLiteral("EMP_OBSERVACIONES"));
  t->addRow(_("Pie Factura"), txtPieFactura);
  t->addRow(_("Comentarios"), txtObservaciones);
  pestanas->addTab(textos, _("Textos"));

  auto* logo = new QWidget(pestanas);
  auto* lg = new QVBoxLayout(logo);
  lg->addWidget(new QLabel(_("Logotipo"), logo));
  imgFoto = new QLabel(logo);
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  // Keeps a visible frame when there is no logo, and guarantees MostrarLogo at least this area to
  // scale the picture into.
  imgFoto->setMinimumSize(200, 120);
  imgFoto->setFrameShape(QFrame::Box);
  imgFoto->setAlignment(Qt::AlignCenter);
  lg->addWidget(imgFoto, 1);
  auto* botones = new QHBoxLayout;
  btnFotoCarregar = new QToolButton(logo);
  btnFotoCarregar->setObjectName(QStringLiteral("btnFotoCarregar"));
  btnFotoCarregar->setToolTip(_("Seleccionar Imagen Logo (formato *.jpg)"));
  btnFotoCarregar->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnFotoBorrar = new QToolButton(logo);
  btnFotoBorrar->setObjectName(QStringLiteral("btnFotoBorrar"));
  btnFotoBorrar->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  botones->addWidget(btnFotoCarregar);
  botones->addWidget(btnFotoBorrar);
  botones->addStretch();
  lg->addLayout(botones);
  pestanas->addTab(logo, _("Logotipo"));
  // The lambdas call the virtual methods, so an override in a derived card is honoured. Passing
  // this as context drops the connections when the card is destroyed.
  connect(btnFotoCarregar, &QToolButton::clicked, this, [this] { btnFotoCarregarClick(); });
  connect(btnFotoBorrar, &QToolButton::clicked, this, [this] { btnFotoBorrarClick(); });
}

void TfrmDatosOptica::FormCreate() {
  // Set ahead of the base FormCreate, so base code that reads the number during creation already
  // finds it.
  TablaHistorico = 6;
  TfrmFicha::FormCreate();
}

// Runs after the base defaults. A new row starts with authentication off as an explicit 0;
// ComprobarDatosCorreo reads a null the same way.
void TfrmDatosOptica::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(QStringLiteral("EMP_SMTP_AUTENTICACION"))->SetAsInteger(0);
}

// Copies the trade name into the legal name while the latter is empty or still equals the last
// copy. Typing "A" and then "AB" in an empty card gives "A", then "AB", because the legal name
// found the second time is the "A" stored in ultimaCopia_. If the user changes the legal name to
// "AB S.L.", it no longer matches and is left alone; emptying it makes the copying start again.
void TfrmDatosOptica::cdsDatosEMP_NOMBRE_COMERCIALChange() {
  TField* razon = cdsDatos->FindField(QStringLiteral("EMP_RAZON_SOCIAL"));
  TField* nombre = cdsDatos->FindField(QStringLiteral("EMP_NOMBRE_COMERCIAL"));
  if (!razon || !nombre) return;
  // The name is written as it is typed: keep following it while the legal name is the copy
  // this card made, never once the user wrote one.
  const QString actual = razon->IsNull() ? QString() : razon->AsString();
  if (actual.isEmpty() || (razonCopiada_ && actual == ultimaCopia_)) {
    ultimaCopia_ = nombre->IsNull() ? QString() : nombre->AsString();
    razonCopiada_ = true;
    razon->SetAsString(ultimaCopia_);
  }
}

// The copy state belongs to the record on screen, so it is reset here. A legal name loaded from
// the table is therefore not taken for a copy, even when it equals the trade name, and later edits
// of the trade name leave it as it is.
void TfrmDatosOptica::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  razonCopiada_ = false;
  ultimaCopia_.clear();
  if (TField* n = cdsDatos->Active() ? cdsDatos->FindField(QStringLiteral("EMP_NOMBRE_COMERCIAL")) : nullptr)
    n->OnChange = [this](TField&) { cdsDatosEMP_NOMBRE_COMERCIALChange(); };
  // A closed dataset, a missing field and a null logo all end as empty bytes, which makes
  // MostrarLogo wipe the picture of the record shown before.
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(QStringLiteral("EMP_LOGO")) : nullptr;
  MostrarLogo(f && !f->IsNull() ? f->Value().toByteArray() : QByteArray());
}

// Clears the label before decoding, so a failed load cannot leave the previous shop's logo on
// screen.
void TfrmDatosOptica::MostrarLogo(const QByteArray& datos) {
  imgFoto->clear();
  QImage imagen;
  if (datos.isEmpty() || !imagen.loadFromData(datos)) return;  // unreadable: an empty frame
  // The whole picture is fitted without distortion: 800x400 in a 200x120 label uses the smaller
  // factor, 0.25 against 0.3, and is drawn at 200x100.
  imgFoto->setPixmap(QPixmap::fromImage(imagen).scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The image is decoded just to prove that the file is a picture; what goes into the field is the
// file's bytes as read, not a re-encoded copy. Both checks come before the dataset is touched, so
// a refused file does not put the record into edit. The format is judged by content, not by the
// file extension.
bool TfrmDatosOptica::CargarLogo(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarAviso(_("No se ha podido leer el fichero") + QStringLiteral(" ") + fichero);
    return false;
  }
  const QByteArray datos = f.readAll();
  QImage imagen;
  if (datos.isEmpty() || !imagen.loadFromData(datos)) {
    MostrarAviso(_("El fichero no contiene una imagen válida:") + QStringLiteral(" ") + fichero);
    return false;
  }
  try {
    // A record already being edited or inserted accepts the value as it is; only one in browse
    // state has to be switched to edit first.
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(QStringLiteral("EMP_LOGO"))->SetValue(datos);
  } catch (const EFicha& e) {
    MostrarAviso(e.Mensaje());
    return false;
  }
  // Drawn once the field has accepted the bytes, so the screen and the record agree. Writing the
  // record to the database is left to GrabarDatos.
  MostrarLogo(datos);
  return true;
}

void TfrmDatosOptica::btnFotoCarregarClick() {
  if (!cdsDatos->Active()) return;
  QFileDialog dialogo(this, _("Seleccione Fotografía"), QString(), _("Imagen jpg") + QStringLiteral(" (*.jpg)"));
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  dialogo.setAcceptMode(QFileDialog::AcceptOpen);
  if (EjecutarModal(&dialogo) != QDialog::Accepted) return;
  const QStringList ficheros = dialogo.selectedFiles();
  // The result can be ignored because CargarLogo tells the user itself why a file was refused.
  if (!ficheros.isEmpty() && !ficheros.first().isEmpty()) CargarLogo(ficheros.first());
}

// Sets the logo field to null, under the same edit rule as CargarLogo. If the dataset refuses, the
// method returns before clearing the label, so the picture still matches the record.
void TfrmDatosOptica::btnFotoBorrarClick() {
  if (!cdsDatos->Active()) return;
  try {
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(QStringLiteral("EMP_LOGO"))->Clear();
  } catch (const EFicha& e) {
    MostrarAviso(e.Mensaje());
    return;
  }
  imgFoto->clear();
}

// The result speaks for the save alone: when refreshing the shared list fails afterwards, the user
// sees the error but the record is stored and true is returned.
bool TfrmDatosOptica::GrabarDatos() {
  const bool ok = TfrmFicha::GrabarDatos();
  if (ok) cdsDatosAfterApplyUpdates();
  return ok;
}

void TfrmDatosOptica::cdsDatosAfterApplyUpdates() {
  if (!dmData || !dmData->cdsEmpresas || !dmData->cdsEmpresas->Active()) return;
  try {
    dmData->cdsEmpresas->Refresh();  // keeps its cursor on the same shop
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  // NombreOptica holds the name of the current shop, so saving the card of another shop must not
  // change it.
  if (Clave() == IdOptica) NombreOptica = cdsDatos->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->AsString();
}

// --- list -----------------------------------------------------------------------------------------

TfrmDatosOptica_Gestion::TfrmDatosOptica_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de los datos Óptica"));
  // Rows of this list are opened with the shop card.
  ClaseFicha = TfrmFicha::Apertura<TfrmDatosOptica>();
  CampoDescripcion = QStringLiteral("EMP_NOMBRE_COMERCIAL");
}

TfrmDatosOptica_Gestion::~TfrmDatosOptica_Gestion() = default;

void TfrmDatosOptica_Gestion::FormCreate() {
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active()) {
    // A cursor of its own over the shared list: saving a card refreshes both at once.
    cdsDatos->CloneCursor(dmData->cdsEmpresas, true);
    const std::pair<const char*, QString> columnas[] = {
        {"ID", _("Código")},
        {"EMP_NOMBRE_COMERCIAL", _("Nombre Comercial")},
        {"EMP_RAZON_SOCIAL", _("Razón Social")},
        {"EMP_CIF", _("C.I.F.")},
        {"EMP_DIRECCION", _("Dirección")},
        {"EMP_POBLACION", _("Población")},
        {"EMP_PROVINCIA", _("Provincia")},
        {"EMP_CODIGO_POSTAL", _("Código Postal")},
        {"EMP_TELF_1", _("Teléfono")},
    };
    // Hides every field first and then shows the nine listed, so the remaining columns of the
    // shared list, such as the mail password, stay out of the grid unless someone adds them above.
    for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetVisible(false);
    for (const auto& [campo, etiqueta] : columnas)
      if (TField* f = cdsDatos->FindField(QString::fromLatin1(campo))) {
        f->SetVisible(true);
        f->SetDisplayLabel(etiqueta);
      }
    // Hiding the insert button and menu entry further down removes the visible ways to add a row;
    // this hook also stops an insert that reaches the dataset by another way.
    cdsDatos->BeforeInsert = [this](TClientDataSet&) { cdsDatosBeforeInsert(); };
  }
  TfrmGestion::FormCreate();
  btnAlta->hide();
  mnuInsertar->setVisible(false);
  Panel1->hide();
  cmbOptica->hide();
  // Every shop is shown: the rows are the shops themselves, not rows owned by one.
  CampoOptica.clear();
  // Applied again because the base FormCreate ran while CampoOptica could still hold a column; the
  // cleared value takes effect with this call.
  AplicarFiltros();
}

// The handler returns nothing, so it stops the insert by throwing.
void TfrmDatosOptica_Gestion::cdsDatosBeforeInsert() {
  throw std::runtime_error(std::string());  // silent: shops are not added here
}

// --- mail settings --------------------------------------------------------------------------------

bool ComprobarDatosCorreo(TDatosCorreoOptica* datos) {
  // Settings are gathered in a local and copied out only when complete, so the caller's struct is
  // untouched when the answer is false.
  TDatosCorreoOptica d;
  bool completos = false;
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active()) {
    // Senders read the shop's row from the shared list, so it is left on the shop checked.
    TClientDataSet& cursor = *dmData->cdsEmpresas;
    if (cursor.Locate(QStringLiteral("ID"), IdOptica)) {
      d.id = IdOptica;
      d.email = Texto(cursor, "EMP_E_MAIL");
      d.servidor = Texto(cursor, "EMP_SMTP_SERVIDOR");
      TField* a = cursor.FindField(QStringLiteral("EMP_SMTP_AUTENTICACION"));
      // Only an exact 1 turns authentication on; a missing field, a null or another number means
      // the server is used without login.
      d.autenticacion = a && !a->IsNull() && a->AsInteger() == 1;
      d.login = Texto(cursor, "EMP_SMTP_LOGIN");
      // Read without Texto because blanks at either end may be part of a password and must not be
      // trimmed.
      if (TField* p = cursor.FindField(QStringLiteral("EMP_SMTP_PASSWORD")); p && !p->IsNull()) d.password = p->AsString();
      TField* puerto = cursor.FindField(QStringLiteral("EMP_SMTP_PUERTO"));
      // Null, 0 and negative ports become 25, while 587 stays 587. That is why the port plays no
      // part in the completeness test.
      d.puerto = puerto && !puerto->IsNull() && puerto->AsInteger() > 0 ? puerto->AsInteger() : 25;
      // A server and an address are enough without authentication. With it, a login "ana" and an
      // empty password still count as incomplete.
      completos = !d.servidor.isEmpty() && !d.email.isEmpty() &&
                  (!d.autenticacion || (!d.login.isEmpty() && !d.password.isEmpty()));
    }
  }
  if (completos) {
    if (datos) *datos = d;
    return true;
  }
  // False is returned even if the user fills in the card now; the caller has to ask again to pick
  // up the new settings.
  if (Confirmar(_("No se han definido los Datos de Correo Saliente de la Óptica") + SaltosLinea(1) +
                _("¿ Desea hacerlo ahora ?"))) {
    try {
      TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, IdOptica);
    } catch (const EFicha& e) {
      MostrarAviso(e.Mensaje());
    }
  }
  return false;
}
