/*
 * Lets the user pick a technician and start a remote support connection. The constructor builds
 * the widgets, then FormCreate fills them from the credits, logo and ini file in the program
 * folder. Editing the company name writes it back to that ini file at once. The connect button
 * checks company and technician, asks for confirmation and only then starts the connection;
 * success unlocks the comments memo. The combo box and conexiones_ run in parallel: one position
 * names the same technician in both.
 */
#include "launcher/Asistel_Principal.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "launcher/Asistel_AcercaDe.h"
#include "platform/ServicioTecnico_Ini.h"
#include "platform/ServidorVnc.h"

namespace Asistel {

// Built on first use and returned by reference, so replacing one of its functions changes the
// messages of the whole window. The question defaults to No and gives true only for Yes.
TDialogos& Dialogos() {
  static TDialogos d{
      [](QWidget* w, const QString& t) { QMessageBox::warning(w, QStringLiteral("Servicio Técnico Brivo"), t); },
      [](QWidget* w, const QString& t) {
        return QMessageBox::question(w, QStringLiteral("Servicio Técnico Brivo"), t, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
      }};
  return d;
}

// The folder is stored with a closing slash, "/opt/x" becoming "/opt/x/", because file names are
// simply appended to it.
TfrmPrincipal::TfrmPrincipal(const QString& carpeta, QWidget* parent)
    : QMainWindow(parent), carpeta_(carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/')) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Brivo Servicio Técnico Remoto"));
  // Single border, minimise only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* cuerpo = new QWidget(this);
  setCentralWidget(cuerpo);

  imgLogo = new QLabel(cuerpo);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setFixedSize(160, 120);
  imgLogo->setScaledContents(false);
  imgLogo->setAlignment(Qt::AlignCenter);
  txtCreditos = new QPlainTextEdit(cuerpo);
  txtCreditos->setObjectName(QStringLiteral("txtCreditos"));
  txtCreditos->setReadOnly(true);
  txtCreditos->setFixedHeight(120);

  cmbTecnic = new QComboBox(cuerpo);
  cmbTecnic->setObjectName(QStringLiteral("cmbTecnic"));
  cmbTecnic->setEditable(false);
  // The initial text is set before textChanged is connected, so creating the window saves nothing.
  txtEmpresa = new QLineEdit(QString::fromUtf8(TextoInicialEmpresa), cuerpo);
  txtEmpresa->setObjectName(QStringLiteral("txtEmpresa"));
  connect(txtEmpresa, &QLineEdit::textChanged, this, [this] { txtEmpresaChange(); });
  btnConnectar = new QPushButton(QStringLiteral("Conectar"), cuerpo);
  btnConnectar->setObjectName(QStringLiteral("btnConnectar"));
  connect(btnConnectar, &QPushButton::clicked, this, &TfrmPrincipal::btnConnectarClick);
  btnAcercaDe = new QPushButton(QStringLiteral("Acerca de ..."), cuerpo);
  btnAcercaDe->setObjectName(QStringLiteral("btnAcercaDe"));
  connect(btnAcercaDe, &QPushButton::clicked, this, &TfrmPrincipal::btnAcercaDeClick);

  auto* grupo = new QGroupBox(QStringLiteral("Escriba aquí sus comentarios ... "), cuerpo);
  txtMemo = new QPlainTextEdit(grupo);
  txtMemo->setObjectName(QStringLiteral("txtMemo"));
  txtMemo->setEnabled(false);
  (new QVBoxLayout(grupo))->addWidget(txtMemo);

  auto* arriba = new QHBoxLayout;
  arriba->addWidget(imgLogo);
  arriba->addWidget(txtCreditos, 1);
  auto* datos = new QFormLayout;
  datos->addRow(QStringLiteral("Empresa"), txtEmpresa);
  datos->addRow(QStringLiteral("Técnico"), cmbTecnic);
  auto* botones = new QHBoxLayout;
  botones->addWidget(btnAcercaDe);
  botones->addStretch();
  botones->addWidget(btnConnectar);
  auto* capa = new QVBoxLayout(cuerpo);
  capa->addLayout(arriba);
  capa->addLayout(datos);
  capa->addLayout(botones);
  capa->addWidget(grupo, 1);
  resize(520, 420);
  setFixedSize(size());
  // Centres the window by its own middle: with 1920x1080 available from 0,0 the centres are
  // 959,539 and 259,209, so it moves to 700,330.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  // Comes last because it fills widgets created above.
  FormCreate();
}

QString TfrmPrincipal::RutaIni() const { return carpeta_ + QLatin1String(Plataforma::NombreServicioTecnicoIni); }

// Credits and logo are optional: a file that cannot be read leaves its widget blank.
void TfrmPrincipal::FormCreate() {
  QFile creditos(carpeta_ + QStringLiteral("Creditos.txt"));
  if (creditos.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = creditos.readAll();
    // UTF-8 when it is valid, else the Windows code page such files are written in.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily; storing the result in a QString runs it, so hasError has to be
    // asked afterwards.
    QString texto = utf8(bytes);
    // A lone byte E9 followed by "c" is invalid UTF-8 and lands here, where it reads as "é". This
    // fallback cannot fail, since each byte maps to one character.
    if (utf8.hasError()) texto = QString::fromLatin1(bytes);
    txtCreditos->setPlainText(texto);
  }
  const QPixmap logo(carpeta_ + QStringLiteral("Logo.jpg"));
  // Fits the picture inside the label without distortion: 320x120 becomes 160x60.
  if (!logo.isNull()) imgLogo->setPixmap(logo.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  LeerConfiguracion();
}

void TfrmPrincipal::LeerConfiguracion() {
  const Plataforma::TServicioTecnicoIni ini = Plataforma::LeerServicioTecnicoIni(RutaIni(), Plataforma::AmbitoServicioTecnico::Seccion);
  demora_ = ini.demora;
  telefono_ = ini.telefono;
  programa_ = ini.programa;
  {
    // Showing what the file holds writes nothing back.
    const bool antes = leyendo_;
    // setText emits textChanged before it returns, so the flag must be up around it or
    // txtEmpresaChange would save.
    leyendo_ = true;
    // An empty name in the file keeps the text already shown, at start the initial one, which
    // btnConnectarClick refuses.
    if (!ini.empresa.isEmpty()) txtEmpresa->setText(ini.empresa);
    leyendo_ = antes;
  }
  // Both lists are emptied together, so a repeated read neither duplicates technicians nor shifts
  // positions.
  cmbTecnic->clear();
  conexiones_.clear();
  for (const Plataforma::TTecnico& t : ini.tecnicos) AnadirTecnico(t.descripcion, t.conexion);
}

void TfrmPrincipal::AnadirTecnico(const QString& descripcion, const QString& conexion) {
  // An incomplete entry is skipped in both lists, so they stay aligned: if the second of three
  // lacks a connection, the third takes position 1. Entries beyond MaxTecnicos are dropped.
  if (descripcion.isEmpty() || conexion.isEmpty() || conexiones_.size() >= Plataforma::MaxTecnicos) return;
  conexiones_.append(conexion);
  cmbTecnic->addItem(descripcion);
}

// Gives an empty text for a position outside the list, including the -1 a combo box reports when
// nothing is selected.
QString TfrmPrincipal::ConexionTecnico(int posicion) const {
  return posicion >= 0 && posicion < conexiones_.size() ? conexiones_[posicion] : QString();
}

// Runs on each change of the text, so the name is stored while typing, without waiting for Enter
// or the connect button.
void TfrmPrincipal::txtEmpresaChange() {
  if (leyendo_) return;
  if (!Plataforma::GuardarEmpresaServicioTecnico(RutaIni(), txtEmpresa->text()))
    Dialogos().aviso(this, QStringLiteral("No se ha podido guardar el nombre de la empresa en %1.").arg(RutaIni()));
}

QString TfrmPrincipal::Pregunta() const {
  // Without a phone number in the ini file the question names the service instead.
  const QString quien = telefono_.isEmpty() ? QStringLiteral("Servicio Técnico") : telefono_;
  return QStringLiteral("¿Ha llamado al %1 para confirmar la disponibilidad del técnico seleccionado?").arg(quien);
}

void TfrmPrincipal::btnConnectarClick() {
  const QString empresa = txtEmpresa->text();
  // Trimming serves this test only: a name of spaces is refused, but spaces around a real name are
  // kept. The initial text counts as no name.
  if (empresa.trimmed().isEmpty() || empresa == QString::fromUtf8(TextoInicialEmpresa)) {
    Dialogos().aviso(this, QStringLiteral("Por favor, introduczca el nombre de su empresa"));
    txtEmpresa->setFocus();
    return;
  }
  const int posicion = cmbTecnic->currentIndex();
  if (cmbTecnic->currentText().isEmpty() || ConexionTecnico(posicion).isEmpty()) {
    Dialogos().aviso(this, QStringLiteral("Por favor, especifique el Técnico con el que quiere conectar"));
    return;
  }
  // Answering No leaves before anything has been started.
  if (!Dialogos().pregunta(this, Pregunta())) return;
  QString error;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = Plataforma::ConectarSoporteRemoto(Plataforma::ProgramaServidorVnc(carpeta_, programa_),
                                                    ConexionTecnico(posicion), demora_, &error);
  // Override cursors stack, so this undoes the one set above. It comes before the result is
  // examined, which covers failure too and gives the error message a normal cursor.
  QGuiApplication::restoreOverrideCursor();
  if (!ok) {
    Dialogos().aviso(this, error);
    return;
  }
  // Reached only after a successful connection; a later failed attempt returns earlier and leaves
  // the memo enabled.
  txtMemo->setEnabled(true);
  txtMemo->setStyleSheet(QStringLiteral("background: white;"));
  txtMemo->setFocus();
}

void TfrmPrincipal::btnAcercaDeClick() {
  // No pointer is kept: the dialog deletes itself on closing, or goes with this window as its
  // parent. Each click opens another one.
  auto* a = new TfrmAcercaDe(this);
  a->setWindowModality(Qt::NonModal);
  a->show();
}

}  // namespace Asistel
