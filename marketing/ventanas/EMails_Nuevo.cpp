/*
 * Builds the composer form, collects recipients, text and attached files, and hands them over as
 * one message. Attachments wait in an in-memory dataset as a name and a path; the bytes are read
 * when the message is sent. Addresses come from typing or from the customer picker, whose callback
 * looks up the e-mail by customer id. Button clicks reach their handlers through
 * EjecutarProtegido. FormCreate has to run before the user edits, because it prepares the HTML
 * editor.
 */
#include "marketing/ventanas/EMails_Nuevo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Mensaje.h"
#include "marketing/EMails.h"
#include "marketing/ventanas/Editor_HTML.h"

TfrmEMails_Nuevo::TfrmEMails_Nuevo(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmEMails_Nuevo"));
  setWindowTitle(_("Correo Electrónico"));
  PanelTienda->hide();

  cdsAdjuntos = new TClientDataSet(this);
  cdsAdjuntos->setObjectName(QStringLiteral("cdsAdjuntos"));
  // AnadirAdjunto cuts names to this same length of 50; change both together.
  cdsAdjuntos->AddField(QStringLiteral("NOMBRE"), TFieldType::ftString, 50);
  cdsAdjuntos->AddField(QStringLiteral("ARCHIVO"), TFieldType::ftString, 500);
  cdsAdjuntos->CreateDataSet();

  btnPara = new QPushButton(_("Para..."), Cuerpo());
  btnPara->setObjectName(QStringLiteral("btnPara"));
  btnPara->setToolTip(_("Añadir destinatarios de la lista de Clientes"));
  btnCC = new QPushButton(_("CC..."), Cuerpo());
  btnCC->setObjectName(QStringLiteral("btnCC"));
  // Copies go blind: customers do not see each other's addresses.
  btnCC->setToolTip(_("Copia oculta: los destinatarios no ven estas direcciones"));
  txtPara = new QLineEdit(Cuerpo());
  txtPara->setObjectName(QStringLiteral("txtPara"));
  txtCC = new QLineEdit(Cuerpo());
  txtCC->setObjectName(QStringLiteral("txtCC"));
  txtAsunto = new QLineEdit(Cuerpo());
  txtAsunto->setObjectName(QStringLiteral("txtAsunto"));
  frmEditor = new TframEditor_HTML(Cuerpo());
  grdAdjuntos = new TGridDatos(Cuerpo());
  grdAdjuntos->setObjectName(QStringLiteral("grdAdjuntos"));
  grdAdjuntos->setToolTip(_("Archivos Adjuntos") + QStringLiteral("\n\n") +
                          _("(Arrastre Archivos para adjuntarlos al Correo)"));
  grdAdjuntos->SetDataSet(cdsAdjuntos);
  grdAdjuntos->MostrarColumna(QStringLiteral("ARCHIVO"), false);
  btnAdjuntos_Nuevo = new QPushButton(_("Añadir Archivo Adjunto"), Cuerpo());
  btnAdjuntos_Nuevo->setObjectName(QStringLiteral("btnAdjuntos_Nuevo"));
  btnAdjuntos_Eliminar = new QPushButton(_("Eliminar Archivo Adjunto"), Cuerpo());
  btnAdjuntos_Eliminar->setObjectName(QStringLiteral("btnAdjuntos_Eliminar"));
  btnEnviar = new QPushButton(_("Enviar"), Cuerpo());
  btnEnviar->setObjectName(QStringLiteral("btnEnviar"));

  auto* cabecera = new QGridLayout;
  cabecera->addWidget(btnPara, 0, 0);
  cabecera->addWidget(txtPara, 0, 1);
  cabecera->addWidget(btnCC, 1, 0);
  cabecera->addWidget(txtCC, 1, 1);
  cabecera->addWidget(new QLabel(_("Asunto"), Cuerpo()), 2, 0);
  cabecera->addWidget(txtAsunto, 2, 1);
  cabecera->addWidget(btnEnviar, 0, 2, 3, 1);
  auto* adjuntos = new QVBoxLayout;
  adjuntos->addWidget(grdAdjuntos, 1);
  adjuntos->addWidget(btnAdjuntos_Nuevo);
  adjuntos->addWidget(btnAdjuntos_Eliminar);
  auto* centro = new QHBoxLayout;
  centro->addWidget(frmEditor, 4);
  centro->addLayout(adjuntos, 1);
  auto* l = new QVBoxLayout(Cuerpo());
  l->addLayout(cabecera);
  l->addLayout(centro, 1);

  // Handlers can throw, for instance EDatabaseError from the customer lookup, so a click calls
  // them inside EjecutarProtegido instead of directly from the Qt signal.
  auto conectar = [this](QPushButton* b, void (TfrmEMails_Nuevo::*f)()) {
    connect(b, &QPushButton::clicked, this, [this, f] { EjecutarProtegido([this, f] { (this->*f)(); }); });
  };
  conectar(btnPara, &TfrmEMails_Nuevo::btnParaClick);
  conectar(btnCC, &TfrmEMails_Nuevo::btnCCClick);
  // The customer picker is an optional service. It is tested once, here, so a picker registered
  // after the form is built does not enable these buttons.
  for (QPushButton* b : {btnPara, btnCC}) b->setEnabled(bool(Servicios().Clientes.ElegirClientes));
  conectar(btnAdjuntos_Nuevo, &TfrmEMails_Nuevo::btnAdjuntos_NuevoClick);
  conectar(btnAdjuntos_Eliminar, &TfrmEMails_Nuevo::btnAdjuntos_EliminarClick);
  conectar(btnEnviar, &TfrmEMails_Nuevo::btnEnviarClick);
  setAcceptDrops(true);
  resize(1000, 700);
}

TfrmEMails_Nuevo* TfrmEMails_Nuevo::CreateDestinatario(QWidget* owner, const QString& destinatario) {
  auto* f = TfrmFicha::Create<TfrmEMails_Nuevo>(owner);
  if (!destinatario.trimmed().isEmpty()) f->txtPara->setText(destinatario.trimmed());
  return f;
}

TfrmEMails_Nuevo* TfrmEMails_Nuevo::CreateNuevo(QWidget* owner) { return CreateDestinatario(owner, QString()); }

// Inicializar fills the font list and loads the blank document with its default font, so the
// editor is not ready before this point.
void TfrmEMails_Nuevo::FormCreate() {
  TfrmFicha::FormCreate();
  frmEditor->Inicializar();
}

// Records the file without opening it, and the same file attached twice gives two rows. A name of
// 60 characters keeps its first 50; the path is made absolute so that a later change of working
// directory does not matter.
void TfrmEMails_Nuevo::AnadirAdjunto(const QString& fichero) {
  const QFileInfo info(fichero);
  cdsAdjuntos->Append();
  cdsAdjuntos->FieldByName(QStringLiteral("NOMBRE"))->SetAsString(info.fileName().left(50));
  cdsAdjuntos->FieldByName(QStringLiteral("ARCHIVO"))->SetAsString(info.absoluteFilePath());
  cdsAdjuntos->Post();
}

// Qt delivers the drop only if the drag was accepted. Any URL is enough at this stage; dropEvent
// then looks for files among them.
void TfrmEMails_Nuevo::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData() && e->mimeData()->hasUrls()) e->acceptProposedAction();
  else TfrmFicha::dragEnterEvent(e);
}

void TfrmEMails_Nuevo::dropEvent(QDropEvent* e) {
  TfrmFicha::dropEvent(e);
  const TFileCatcher ficheros(e->mimeData());
  if (ficheros.NumeroFicheros() == 0) return;
  e->acceptProposedAction();
  // Files are confirmed one by one: refusing one goes on to the next, and those accepted earlier
  // stay attached.
  EjecutarProtegido([&] {
    for (int i = 0; i < ficheros.NumeroFicheros(); ++i) {
      const QString f = ficheros.NombreFichero(i);
      if (Confirmar(_("¿ Desea adjuntar al Correo el archivo: ") + QFileInfo(f).fileName() + _(" ?"))) AnadirAdjunto(f);
    }
  });
}

void TfrmEMails_Nuevo::btnAdjuntos_NuevoClick() {
  QFileDialog d(this, _("Seleccione Archivo a adjuntar"));
  d.setObjectName(QStringLiteral("dlgAdjunto"));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::ExistingFile);
  if (EjecutarModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  AnadirAdjunto(d.selectedFiles().first());
}

// Drops the current row of the list, while the file on disk is not touched. An empty list ends
// here without a question.
void TfrmEMails_Nuevo::btnAdjuntos_EliminarClick() {
  if (cdsAdjuntos->RecordCount() == 0 || cdsAdjuntos->FieldByName(QStringLiteral("ARCHIVO"))->AsString().isEmpty()) return;
  if (Confirmar(_("¿ Desea eliminar el Archivo Adjunto ?"))) cdsAdjuntos->Delete();
}

void TfrmEMails_Nuevo::ElegirClientes(QLineEdit* campo) {
  if (!Servicios().Clientes.ElegirClientes) return;
  // The picker may call back after the form has closed. The guarded pointer becomes null when the
  // field is destroyed, and it is tested before `this` is used.
  QPointer<QLineEdit> destino(campo);
  Servicios().Clientes.ElegirClientes(this, [this, destino](qint64 id, const QString&) {
    if (destino) AnadirDireccionCliente(destino, id);
  });
}

void TfrmEMails_Nuevo::btnParaClick() { ElegirClientes(txtPara); }
void TfrmEMails_Nuevo::btnCCClick() { ElegirClientes(txtCC); }

// An unknown id changes nothing and gives no message; a null or blank e-mail gives the warning.
// Otherwise the field's text is replaced by what AnadirDireccion makes of it and the new address.
void TfrmEMails_Nuevo::AnadirDireccionCliente(QLineEdit* campo, qint64 idCliente) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false));
  q.prepare(QStringLiteral("SELECT CLI_NOMBRE_COMPLETO, CLI_EMAIL FROM CL_CLIENTES WHERE ID = :CLI_ID"));
  q.bindValue(QStringLiteral(":CLI_ID"), idCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return;
  const QString correo = q.value(1).toString().trimmed();
  if (correo.isEmpty()) {
    MostrarAviso(q.value(0).toString().trimmed() + _(" no tiene correo electrónico"));
    return;
  }
  campo->setText(AnadirDireccion(campo->text(), correo));
}

// Checks recipients and attachments first, so a refusal comes before the account is looked up. The
// form stays open with its contents whatever the result.
void TfrmEMails_Nuevo::btnEnviarClick() {
  const QStringList para = DireccionesCampo(txtPara->text());
  if (para.isEmpty()) {
    MostrarAviso(_("Debe indicar al menos un destinatario"));
    return;
  }
  TMensajeCorreo m;
  // A file removed since it was attached stops the send before anything goes.
  TClientDataSet* a = cdsAdjuntos;
  // The walk moves the dataset's current row. When a file cannot be opened it stops on that row,
  // which is then the one the delete button acts on.
  for (a->First(); !a->Eof(); a->Next()) {
    const QString ruta = a->FieldByName(QStringLiteral("ARCHIVO"))->AsString();
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
      MostrarAviso(_("No se encuentra el archivo adjunto") + QStringLiteral(": ") + ruta);
      return;
    }
    TAdjuntoCorreo adjunto;
    adjunto.nombre = a->FieldByName(QStringLiteral("NOMBRE"))->AsString();
    adjunto.datos = f.readAll();
    m.adjuntos.push_back(std::move(adjunto));
  }
  TRelojEspera reloj;
  QString email, nombre;
  // Called outside the try below, so an error raised here is not shown with the text about a
  // failed send.
  const TCuentaCorreo cuenta = CuentaCorreoComposer(IdOptica, &email, &nombre);
  m.remitente = email;
  m.nombreRemitente = nombre;
  m.para = para;
  m.copiaOculta = DireccionesCampo(txtCC->text());
  m.asunto = txtAsunto->text();
  // The plain text goes beside the HTML for mail programs that do not show HTML.
  m.cuerpo = frmEditor->ObtenerTexto();
  // The pictures travel inside the message: no local path reaches the recipient.
  m.cuerpoHtml = IncrustarImagenesHTML(frmEditor->ObtenerHTML());
  m.cabeceras.emplace_back(QStringLiteral("X-Mailer"), QStringLiteral("Brivo Mailer"));
  // Only ECorreo is turned into this message; another exception leaves the handler and reaches
  // EjecutarProtegido.
  try {
    EnviarCorreo(cuenta, m);
  } catch (const ECorreo& e) {
    MostrarError(_("No se puede enviar el mensaje.") + QLatin1Char('\n') +
                 _("Compruebe que tiene conexión a internet y que la configuración del correo es correcta.") +
                 QStringLiteral("\n\n") + e.Mensaje());
    return;
  }
  MostrarInformacion(_("Mensaje Enviado"));
}
