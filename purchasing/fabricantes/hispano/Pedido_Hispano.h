#pragma once
// HispanoLab's ordering program: each sale of an order becomes a job in its Access database
// "MultiLab.mdb", named "Vta. " + the sale, with one eye row per lens and the lens's treatments,
// tints and other supplements. A sale whose job exists is not passed again. Each job is written
// in one transaction, and new keys come from the insert itself.
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/Access.h"

class TdmPedido_Hispano {
 public:
  explicit TdmPedido_Hispano(QString directorio, Plataforma::TConexionAccess conexion)
      : directorio_(std::move(directorio)), conexion_(std::move(conexion)) {}

  static QString Fichero(const QString& directorio);  // <dir>/MultiLab.mdb

  // The settings check and the opening: false (after the warning and the settings page) when
  // "MultiLab.mdb" is not in the folder. Throws Plataforma::EAccess when it cannot be opened.
  bool Conectar();
  Plataforma::TBaseAccess& Base() { return *bd_; }

  // The new job's key; -1 (after the warning) when a job of that alias exists.
  qint64 CrearTrabajo(const QString& alias, const QString& observaciones, int material);
  // The new eye row's key. The powers and the diameter as the order line has them, null included.
  qint64 AnadirCristal(qint64 job, int lado, const QVariant& diametro, const QVariant& adicion, const QVariant& esfera,
                       const QVariant& cilindro, const QVariant& eje, qint64 lente);
  void AnadirTratamiento(qint64 ojo, qint64 tratamiento);
  void AnadirColor(qint64 ojo, qint64 color);
  void AnadirSuplemento(qint64 ojo, qint64 suplemento);

  // Starts "<[HISPANOLAB] Directorio>/Client.exe" when it is there; says so when not. False
  // when it did not start.
  static bool AbrirHispanoLab();

 private:
  QString directorio_;
  Plataforma::TConexionAccess conexion_;
  std::unique_ptr<Plataforma::TBaseAccess> bd_;
};
