/*
 * Fills a list of technicians from an ini file and, on request, starts an outgoing VNC connection
 * to the chosen one. FormCreate reads the file and must run before btnHabilitarClick has anything
 * to connect to. The combo shows the descriptions while conexiones_ keeps the matching
 * connections, and the combo position links the two. The delay and the program path read from the
 * same file are kept for the moment of connecting.
 */
#include "frame/admin/ServicioTecnico.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/ServicioTecnico_Ini.h"
#include "platform/ServidorVnc.h"

TfrmServicioTecnico::TfrmServicioTecnico(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmServicioTecnico"));
  setWindowTitle(_("Servicio Técnico Remoto"));

  txtAviso = new QPlainTextEdit(Cuerpo());
  txtAviso->setObjectName(QStringLiteral("txtAviso"));
  txtAviso->setReadOnly(true);
  txtAviso->setStyleSheet(QStringLiteral("background: #ffff99;"));
  txtAviso->setPlainText(
      _("Para que un técnico del Servicio Técnico pueda trabajar en este ordenador:\n"
        "1. Llame por teléfono al Servicio Técnico y pida asistencia remota.\n"
        "2. Conecte el ordenador a Internet.\n"
        "3. Seleccione el técnico que le atiende y pulse \"CONECTAR\" para habilitar la asistencia remota."));
  txtAviso->setMaximumHeight(110);

  auto* lbl = new QLabel(_("Seleccione Técnico"), Cuerpo());
  cmbTecnic = new QComboBox(Cuerpo());
  cmbTecnic->setObjectName(QStringLiteral("cmbTecnic"));
  lbl->setBuddy(cmbTecnic);
  btnHabilitar = new QPushButton(_("CONECTAR"), Cuerpo());
  btnHabilitar->setObjectName(QStringLiteral("btnHabilitar"));
  connect(btnHabilitar, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnHabilitarClick(); }); });

  Memo1 = new QPlainTextEdit(Cuerpo());
  Memo1->setObjectName(QStringLiteral("Memo1"));

  auto* fila = new QHBoxLayout;
  fila->addWidget(lbl);
  fila->addWidget(cmbTecnic, 1);
  fila->addWidget(btnHabilitar);
  auto* capa = new QVBoxLayout(Cuerpo());
  capa->addWidget(txtAviso);
  capa->addLayout(fila);
  capa->addWidget(Memo1, 1);
}

void TfrmServicioTecnico::FormCreate() {
  TfrmFicha::FormCreate();
  TRelojEspera reloj;
  const Plataforma::TServicioTecnicoIni ini = Plataforma::LeerServicioTecnicoIni(
      Plataforma::CarpetaSoporteRemoto() + QLatin1String(Plataforma::NombreServicioTecnicoIni),
      Plataforma::AmbitoServicioTecnico::TodoElFichero);
  // The values from the file replace the initial 1000 and the empty path set in the class.
  demora_ = ini.demora;
  programa_ = ini.programa;
  // Both lists are emptied together: a connection is looked up by combo position, so item n must
  // stay entry n of conexiones_.
  cmbTecnic->clear();
  conexiones_.clear();
  for (const Plataforma::TTecnico& t : ini.tecnicos) AnadirTecnico(t.descripcion, t.conexion);
}

void TfrmServicioTecnico::AnadirTecnico(const QString& descripcion, const QString& conexion) {
  // A rejected technician enters neither list, so positions still match: if the second of three
  // lacks a connection, the third gets position 1 in both. Once MaxTecnicos are listed, further
  // ones are dropped without a message.
  if (descripcion.isEmpty() || conexion.isEmpty() || conexiones_.size() >= Plataforma::MaxTecnicos) return;
  conexiones_.append(conexion);
  cmbTecnic->addItem(descripcion);
}

QString TfrmServicioTecnico::ConexionTecnico(int posicion) const {
  // An empty combo has a currentIndex of -1; the range test turns it into an empty connection,
  // which btnHabilitarClick answers with a request to choose a technician.
  return posicion >= 0 && posicion < conexiones_.size() ? conexiones_[posicion] : QString();
}

void TfrmServicioTecnico::btnHabilitarClick() {
  const QString carpeta = Plataforma::CarpetaSoporteRemoto();
  const QString programa = Plataforma::ProgramaServidorVnc(carpeta, programa_);
  if (!Plataforma::TServidorVnc(programa, QString()).ProgramaInstalado()) {
    MostrarAviso(_("No está instalada la aplicación WinVNC para el Servicio Técnico Remoto"));
    return;
  }
  const int posicion = cmbTecnic->currentIndex();
  if (cmbTecnic->currentText().isEmpty() || ConexionTecnico(posicion).isEmpty()) {
    MostrarAviso(_("Por favor, especifique el Técnico con el que quiere conectar"));
    return;
  }
  QString error;
  bool ok;
  {
    // reloj lives only during the connection attempt, so it is gone before an error message waits
    // for the user.
    TRelojEspera reloj;
    ok = Plataforma::ConectarSoporteRemoto(programa, ConexionTecnico(posicion), demora_, &error);
  }
  if (!ok) MostrarError(error);
}
