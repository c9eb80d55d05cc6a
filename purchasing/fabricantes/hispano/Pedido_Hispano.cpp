/*
 * Inserts jobs into HispanoLab's Access database and starts its client. Conectar must return true
 * before any insert, since it creates the connection they share. The keys then chain: CrearTrabajo
 * returns the job that AnadirCristal needs, and AnadirCristal returns the eye that treatments,
 * colours and supplements hang from. No method here opens a transaction; the caller wraps the
 * calls.
 */
#include "purchasing/fabricantes/hispano/Pedido_Hispano.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "frame/data/Aperturas.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Pedido_eMail.h"

using Plataforma::TBaseAccess;

QString TdmPedido_Hispano::Fichero(const QString& directorio) {
  return QDir(directorio).filePath(QStringLiteral("MultiLab.mdb"));
}

bool TdmPedido_Hispano::Conectar() {
  const QString f = Fichero(directorio_);
  // The blank test is needed besides the file test: Qt takes an empty folder as the current one,
  // so a MultiLab.mdb found there would be accepted.
  if (directorio_.trimmed().isEmpty() || !QFileInfo(f).isFile()) {
    MostrarAviso(_("No se ha encontrado el programa HispanoLab") + SaltosLinea(1) +
                 _("por favor verifique que está instalado y especifique su ubicación"));
    // The hook is optional, so it is tested before the call.
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Hispano);
    return false;
  }
  bd_ = std::make_unique<TBaseAccess>(f, conexion_);
  return true;
}

// Returns the new job's key, or -1 after a warning when the alias is already there. The caller
// must test for -1 before adding lenses.
qint64 TdmPedido_Hispano::CrearTrabajo(const QString& alias, const QString& observaciones, int material) {
  if (bd_->Valor(QStringLiteral("SELECT COUNT(*) FROM JOB WHERE JOB_Alias = ?"), {alias}).toInt() > 0) {
    MostrarAviso(_("Los Cristales: ") + alias + _(", ya han sido pasados a HispanoLab"));
    return -1;
  }
  // The values are bound by position, so their list has to follow the order of the question marks;
  // state 1 and sent 0 are fixed in the text. The start is today at midnight.
  return bd_->Insertar(QStringLiteral("INSERT INTO JOB (JOB_Alias, JOB_Inicio, JOB_Estado, JOB_Enviado, JOB_Observaciones, "
                                      "JOB_Material) VALUES (?, ?, 1, 0, ?, ?)"),
                       {alias, QDateTime(QDate::currentDate(), QTime(0, 0)), observaciones, material});
}

qint64 TdmPedido_Hispano::AnadirCristal(qint64 job, int lado, const QVariant& diametro, const QVariant& adicion,
                                        const QVariant& esfera, const QVariant& cilindro, const QVariant& eje,
                                        qint64 lente) {
  // The diameter column is a text: the whole diameter, no separator.
  const QVariant dia = diametro.isNull() ? QVariant() : QVariant(QString::number(diametro.toLongLong()));
  // A null diameter stays NULL instead of becoming the text "0", and 65 is stored as "65". Side is
  // 1 for right and 2 for left. The returned key identifies this lens for its supplements.
  return bd_->Insertar(QStringLiteral("INSERT INTO JOBEYE (JOB_Id, EYE_Side, LEN_Id, EYE_Esfera, EYE_Cilindro, EYE_Eje, "
                                      "EYE_Adicion, EYE_Diametro, EYE_Puente, EYE_HMix, EYE_HBox) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                       {job, lado, lente, esfera, cilindro, eje, adicion, dia});
}

void TdmPedido_Hispano::AnadirTratamiento(qint64 ojo, qint64 tratamiento) {
  // finish() closes the statement at once, since an insert has no rows to read.
  bd_->Ejecutar(QStringLiteral("INSERT INTO EYE_TRAT (EYE_Id, TRA_Id) VALUES (?, ?)"), {ojo, tratamiento}).finish();
}

void TdmPedido_Hispano::AnadirColor(qint64 ojo, qint64 color) {
  bd_->Ejecutar(QStringLiteral("INSERT INTO EYE_COL (EYE_Id, COL_Id) VALUES (?, ?)"), {ojo, color}).finish();
}

void TdmPedido_Hispano::AnadirSuplemento(qint64 ojo, qint64 suplemento) {
  bd_->Ejecutar(QStringLiteral("INSERT INTO EYE_SUP (EYE_Id, SUP_Id) VALUES (?, ?)"), {ojo, suplemento}).finish();
}

// Static and without need of the database, so the channel can also offer it as a plain way to open
// the program.
bool TdmPedido_Hispano::AbrirHispanoLab() {
  // Another program's window cannot be found from here: it counts as not running.
  const QString dir = TLentoraIni().Texto(ClaveIni::HispanolabDirectorio);
  const QString cliente = EnCarpeta(dir, QStringLiteral("Client.exe"));
  if (dir.trimmed().isEmpty() || !QFileInfo(cliente).isFile()) {
    MostrarAviso(_("No se ha encontrado el programa HispanoLab") + SaltosLinea(1) + QDir::toNativeSeparators(cliente));
    return false;
  }
  // Detached, so the client keeps running when this program closes. True means only that the
  // process started.
  if (!QProcess::startDetached(cliente, {}, dir)) {
    MostrarError(_("No se ha podido ejecutar el programa") + SaltosLinea(1) + QDir::toNativeSeparators(cliente));
    return false;
  }
  return true;
}
