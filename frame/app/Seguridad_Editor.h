#pragma once
// The rights editor ("Configuración de los Niveles de Acceso") over the rights of frame/data/Seguridad.h.
#include <QIcon>
#include <QString>
#include <QWidget>

#include "frame/data/Seguridad.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// A caption without the "&" of its keyboard accelerator ("&&" stays one "&").
QString QuitarAmpersand(const QString& texto);
// A node text without its summary of granted rights: "Ventas (Cons,Impr)" -> "Ventas".
QString TextoNodoSinResumen(const QString& texto);
// The summary of the granted rights, " (Cons,Mod)", empty when none is granted.
QString ResumenDerechos(const TDerechos& d);

class TfrmSeguridad : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSeguridad(QWidget* parent = nullptr);
  ~TfrmSeguridad() override;

  void cmbPerfilClick();
  void AnadirMenu(QAction* entrada, QTreeWidgetItem* padre);
  QTreeWidgetItem* AnadirAccion(const QString& caption, const QString& accion, const QIcon& imagen, QTreeWidgetItem* padre);
  void MostrarResumenDerechos(QTreeWidgetItem* nodo);
  void treeOpcionesChange();
  void GuardarCambios();
  // The action name of a node, empty for group nodes.
  static QString AccionNodo(const QTreeWidgetItem* nodo);
  int NivelElegido() const;
  // The editor writes only with the modify right of its action; read again after a new login.
  static constexpr const char* Accion = "actUtiles_ConfigSeguridad";
  void ActualizarDerechos();
  bool PuedeModificar() const { return modificar_; }

  TClientDataSet* cdsNiveles = nullptr;
  QComboBox* cmbPerfil = nullptr;
  QTreeWidget* treeOpciones = nullptr;
  QGroupBox* grpOpciones = nullptr;
  QCheckBox* chkConsultar = nullptr;
  QCheckBox* chkModificar = nullptr;
  QCheckBox* chkAlta = nullptr;
  QCheckBox* chkEliminar = nullptr;
  QCheckBox* chkImprimir = nullptr;
  QCheckBox* chkCambioOptica = nullptr;

 private:
  bool cargando_ = false;  // the boxes are being set: no saving
  bool modificar_ = false;
};
