#pragma once
// End-user report designer: opens a template file, shows its bands and objects, lets the user add,
// move, resize and delete objects and bands and edit their properties and expressions, and saves
// the same file.
//
// Saving needs both the print right and the designer right of the calling window: the caller
// passes `puedeGuardar` = (has print right && has designer right). Without it the designer
// opens read-only for saving: Guardar() refuses with a message and writes nothing.
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <vector>

#include "report/Template.h"

class QTableWidget;
class TfrxLienzo;

// One row of the property table: the attribute's name in the file, the values it may take
// (empty: free text) and the value the file reader assumes when it is missing.
struct TfrxDefPropiedad {
  QString nombre;
  QStringList opciones;
  QString defecto;
};

class TfrxDesigner : public QMainWindow {
  Q_OBJECT
 public:
  // An empty file opens as a new template; throws EfrxError when the file cannot be read.
  TfrxDesigner(const QString& fichero, bool puedeGuardar, QWidget* padre = nullptr);
  // Opens the designer as its own window (freed when closed); errors go to the error hook.
  static TfrxDesigner* Abrir(const QString& fichero, bool puedeGuardar, QWidget* padre = nullptr);

  TfrxTemplate& Plantilla() { return plantilla_; }
  const QString& Fichero() const { return fichero_; }
  bool Modificado() const { return modificado_; }
  bool PuedeGuardar() const { return puedeGuardar_; }

  // Editing, as the mouse and the property table do it. Names are those of the template.
  QString AgregarBanda(TfrxTipoBanda tipo);                  // appended after the bands of its kind
  QString AgregarObjeto(TfrxTipoObjeto tipo, const QString& banda, double x = 0, double y = 0);
  bool Mover(const QString& objeto, double dx, double dy);  // mm; stays inside its band
  bool Redimensionar(const QString& objeto, double ancho, double alto);
  bool Eliminar(const QString& nombre);                      // an object, or a band with its objects
  void Seleccionar(const QString& nombre);
  QString Seleccion() const { return seleccion_; }

  // Properties by their names in the template file ("x", "text", "dataset", "condition", ...),
  // every one the format defines for that kind, missing ones with the reader's default. The empty
  // name is the page setup: "name" and "dataset" of the report, "paper" (A4, ...), "orientation"
  // (portrait, landscape), "width", "height" and the margins.
  QMap<QString, QString> Propiedades(const QString& nombre) const;
  std::vector<TfrxDefPropiedad> Definicion(const QString& nombre) const;
  // Sets one property; a value the template format refuses gives EfrxError and changes nothing.
  void SetPropiedad(const QString& nombre, const QString& propiedad, const QString& valor);

  // Writes the template back to its file. False (and a message) without the rights, when the
  // template would not load again (a data band without dataset, ...) or on error.
  bool Guardar();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Cambiado();
  void RellenarPropiedades();
  void SetPropiedadPagina(const QString& propiedad, const QString& valor);
  TfrxTemplate plantilla_;
  QString fichero_;
  bool puedeGuardar_;
  bool modificado_ = false;
  QString seleccion_;
  TfrxLienzo* lienzo_;
  QTableWidget* tblPropiedades_;
  bool rellenando_ = false;
  bool desdeTabla_ = false;
};
