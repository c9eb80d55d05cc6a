#pragma once
// The keratometry record card: the contact-lens examination of one customer on one day (manual
// and automatic keratometer, tear film, distances, the refraction carried from the latest
// optometry, care product, comments) and the sale of the lenses that came out of it. The rules
// that need no window are in Clientes_V_Queratometria_Calculos.h; this unit binds them to the
// fields and the controls.
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "customers/Clientes_V_Comun.h"
#include "customers/Clientes_V_Queratometria_Calculos.h"
#include "frame/forms/Ficha.h"

class QLabel;
class QMenu;
class QPushButton;
class TDataSource;
class TGridDatos;
class QTabWidget;
class QToolButton;

class TfrmClientes_Queratometria : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new record of customer `idCliente`.
  static TfrmClientes_Queratometria* CreateNuevaParaCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                                            TClientDataSet* datosNavegacion);
  // The stored record `id`; IdCliente is then read from its row.
  static TfrmClientes_Queratometria* CreateExistente(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                     TClientDataSet* datosNavegacion);

  qint64 IdCliente = 0;
  // Set by the customer card after creating the window: starts the sale of this record's key.
  // Empty when opened from elsewhere: the sale button then saves and closes only.
  std::function<void(qint64 idQueratometria)> AlRealizarVenta;

  // A row read from the database, by upper-case column name.
  using TFila = QMap<QString, QVariant>;
  // The previous record's keratometer, distance, refraction and auto-keratometer values, in
  // their order (each assignment runs its rules).
  void CopiarUltimaQueratometria(const TFila& anterior);
  // The subjective refraction of an optometry, with its date.
  void CopiarUltimaOptometria(const TFila& optometria);

  void RefrescarRelacionats() override;
  // The base's apply, then the row read again (sale and calculated columns).
  bool GrabarDatos() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  // Saves; asks when a later record exists; hands the key to AlRealizarVenta; closes.
  void btnVentaClick();

  // --- prints ----------------------------------------------------------------------------------
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  // Saves, then previews (or designs) a template of Reports/.
  void ImprimirInforme(const QString& plantilla, bool disenar);
  using TInforme = TInformeFicha;
  static const std::vector<TInforme>& Informes();

  // The tabs in their order, as indices of pgcQueratometria.
  enum TPagina { General, Adaptaciones, Contactologia, MantenimientoVenta, Comentarios };
  // Whether a tab's caption shows highlighted.
  bool PaginaResaltada(TPagina p) const;

  // --- components ------------------------------------------------------------------------------
  QTabWidget* pgcQueratometria = nullptr;
  TClientDataSet* cdsProveedoresQue = nullptr;    // clones of the cached lists, unfiltered
  TClientDataSet* cdsMarcasQue = nullptr;
  TClientDataSet* cdsSubgruposQue = nullptr;
  TClientDataSet* cdsEmpleadosQue = nullptr;      // contactologists: the visible ones and the row's own
  TClientDataSet* cdsOftalmologosQue = nullptr;   // ophthalmologists, likewise
  TClientDataSet* cdsTiposAdaptacion = nullptr;   // CL_ADA_TIPOS
  TClientDataSet* cdsMantenimiento = nullptr;     // care products
  QToolButton* btnVenta = nullptr;
  QMenu* mnuImprimir = nullptr;
  QMenu* mnuDisenadores = nullptr;
  // The stored record as the reports read it (parameter QUE_ID), with its joins.
  TClientDataSet* fdsQueratometria = nullptr;

  // --- contact lens: fittings, checks and their anomalies ----------------------------------------
  // Nested under the record (fittings and checks) and under each check (its anomalies of each eye);
  // the card's one apply writes them all.
  TClientDataSet* cdsAdaptaciones = nullptr;
  TClientDataSet* cdsContactologia = nullptr;
  TClientDataSet* cdsAnomaliasOD = nullptr;
  TClientDataSet* cdsAnomaliasOI = nullptr;
  TDataSource* dsAdaptaciones = nullptr;
  TDataSource* dsContactologia = nullptr;
  TGridDatos* grdAdaptaciones = nullptr;
  TGridDatos* grdContactologia = nullptr;
  TGridDatos* grdAnomalias[2] = {nullptr, nullptr};  // right eye, left eye
  QPushButton* btnCopiarLenteOI = nullptr;           // "General"
  QPushButton* btnCopiarAdaptacionOI = nullptr;      // "Adaptaciones"
  QPushButton* btnValidarLentes = nullptr;
  QPushButton* btnAnadirAdaptacion = nullptr;
  QPushButton* btnEliminarAdaptacion = nullptr;
  QPushButton* btnAnadirControl = nullptr;
  QPushButton* btnEliminarControl = nullptr;
  QPushButton* btnAnadirAnomalia[2] = {nullptr, nullptr};
  QPushButton* btnVerAnomalia[2] = {nullptr, nullptr};
  QPushButton* btnEliminarAnomalia[2] = {nullptr, nullptr};

  void CopiarLenteIzquierda();
  void CopiarAdaptacionIzquierda();
  void ValidarLentes();
  void AnadirAdaptacion();
  void EliminarAdaptacion();
  void AnadirControl();
  void EliminarControl();
  // ojo: 0 right, 1 left. Añadir opens the catalogue to pick; AnadirAnomaliaElegida takes its key.
  void AnadirAnomalia(int ojo);
  void AnadirAnomaliaElegida(int ojo, qint64 idAnomalia);
  void VerAnomalia(int ojo);
  void EliminarAnomalia(int ojo);

  // The control bound to `columna`; nullptr if none.
  QWidget* Control(const QString& columna) const { return controles_.value(columna); }

 protected:
  // idCliente: the customer of a new record (0 when the row gives it).
  explicit TfrmClientes_Queratometria(QWidget* owner, qint64 idCliente = 0);

 private:
  enum class TTipoEdit { Texto, Dioptria, Eje, Radio };
  QWidget* Edit(QWidget* padre, const QString& columna, TTipoEdit tipo, int ancho = 60);
  QWidget* Fecha(QWidget* padre, const QString& columna);
  QWidget* Lookup(QWidget* padre, const QString& columna, TClientDataSet* lista, const QString& clave,
                  const QString& texto);
  QWidget* Memo(QWidget* padre, const QString& columna);
  QWidget* PaginaGeneral();
  QWidget* PaginaMantenimiento();
  QWidget* PaginaComentarios();
  QWidget* BloqueRefraccion(QWidget* padre);
  QWidget* BloqueQueratometro(QWidget* padre);
  QWidget* BloqueAutoQueratometro(QWidget* padre);
  // A grid of the two eyes' H and V meridians (radius, power, axis) of the columns "<prefijo>_RADIO_H"
  // and so on (`prefijo` with %1 for the eye), then the read-only columns worked out from them.
  QWidget* BloqueMeridianos(QWidget* padre, const QString& titulo, const char* nombre, const QStringList& titulos,
                            const QString& prefijo, const std::vector<std::pair<QString, TTipoEdit>>& calculadas);
  QWidget* BloqueDistancias(QWidget* padre);
  QWidget* BloqueLenteGeneral(QWidget* padre);
  QWidget* BloqueAdaptacion(QWidget* padre, TDataSource* ds, const QString& prefijo, const char* ojo);
  QWidget* BloqueLente(QWidget* padre, TDataSource* ds, const QString& patron, const char* ojo);
  QWidget* BloqueSobre(QWidget* padre, TDataSource* ds, const QString& patron, const char* ojo);
  QWidget* PaginaAdaptaciones();
  QWidget* PaginaContactologia();
  void CrearDetalles();
  void PrepararDetalles();
  // A supplier, brand or category combo of a lens block, filtered while it is dropped down.
  QWidget* ComboLente(QWidget* padre, TDataSource* ds, const QString& columna, int tipo);
  void CampoLenteCambiado(TField& f);
  void ActualizarOtros();
  void ActualizarHintMarcas();
  bool GuardarNuevo();
  qint64 NuevaClaveDetalle(const char* procedimiento);
  void NuevoControl();
  void EditarRegistro();

  void CrearListas();
  void FiltrarListas();
  void CampoCambiado(TField& f);
  void Asignar(const QString& columna, const QVariant& valor);
  TFila LeerFila(const QString& sql);
  void ResaltarPaginas();
  void CrearInformes();
  bool GuardarParaImprimir();
  void Previsualizar(const QString& plantilla);
  void Disenar(const QString& plantilla);

  QMap<QString, QWidget*> controles_;
  TDataSource* fuente_ = nullptr;  // where Edit, Fecha, Lookup and Memo bind; dsDatos when null
  QSet<QString> enReglas_;  // fields whose rules are running (their own writes do not rerun them)
};
