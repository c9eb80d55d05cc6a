#pragma once
// The optometry examination card: one visit of a customer (refraction, acuities, distances,
// eye pressure, tests, anamnesis) with its eye-pressure rows nested under it and written in the
// card's one apply. The rules that need no window are in Clientes_V_Optometria_Reglas.h and
// Clientes_V_Optometria_Calculos.h; this unit binds them to the fields and the controls.
#include <QColor>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "customers/Clientes_V_Comun.h"
#include "customers/Clientes_V_Optometria_Calculos.h"
#include "customers/Clientes_V_Optometria_Reglas.h"
#include "frame/forms/Ficha.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class TGridDatos;

class TfrmClientes_Optometria : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new examination of customer `idCliente`.
  static TfrmClientes_Optometria* CreateNuevaOptometria(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                                        TClientDataSet* datosNavegacion);
  // The stored examination `id`; IdCliente is then read from its row.
  static TfrmClientes_Optometria* CreateOptometria(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                   TClientDataSet* datosNavegacion);

  qint64 IdCliente = 0;
  // Set by the customer card after creating the window; empty when opened from elsewhere.
  std::function<void(qint64)> AlVenderGafas;
  std::function<void()> AlCalcularDistancias;

  void RefrescarRelacionats() override;
  // The base's one apply, then the row read again: the database keeps the page markers and
  // the eye pressure of the examination.
  bool GrabarDatos() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;

  // One refraction row shown sphere, cylinder, axis instead of axis, cylinder, sphere.
  struct TFilaRefraccion {
    QWidget* esfera = nullptr;
    QWidget* cilindro = nullptr;
    QWidget* eje = nullptr;
    QLabel* grados = nullptr;
    QLabel* tituloEsfera = nullptr;  // headings: right-eye row only
    QLabel* tituloEje = nullptr;
  };
  void IntercambiarColumnas(const TFilaRefraccion& fila);
  // The anamnesis columns from the checkboxes, then the boxes again from the columns.
  void GuardarAnamnesis();
  // The retinoscopy result from the two meridians of each eye, then its window.
  void btnRefraccionClick();
  // Saves; then, when opened from the customer card, hands the examination to a sale of
  // glasses (asking first when a later examination exists) and closes.
  void btnVentaGafasClick();
  // The colour-vision test on this examination (a new one saved first).
  void btnTestIshiharaClick();
  // The test's callback: the four totals counted again from the stored answers.
  void IshiharaActualizado();
  QPushButton* btnTestIshihara = nullptr;
  // Saves, lets the customer card's photo window measure the distances, and closes.
  void btnEspejoElectronicoClick();
  // Opens the visual-therapy manual with the desktop's handler once the user agrees.
  void btnDocumentacionClick();
  void MostrarAnamnesis();

  // --- prints ------------------------------------------------------------------------------------
  // The print and designer buttons: on "General" their menus, on "Terapia Visual" its report.
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  // Saves, then previews (or designs) one of the general reports of Reports/.
  void ImprimirInforme(const QString& plantilla, bool disenar);
  // The examination sheet, with the data-protection consent form when it is still missing.
  void ImprimirNuevaFicha();
  void ImprimirTerapiaVisual(bool disenar);
  // The general reports: print entry, designer entry, template.
  using TInformeGeneral = TInformeFicha;
  static const std::vector<TInformeGeneral>& InformesGenerales();
  // Columns printed with their sign ("+ 1,25", "- 0,50").
  static const QSet<QString>& ColumnasConSigno();
  // The card's dioptre and prism-dioptre edits: shown signed ("+ 1,25"), typed plain ("1,25").
  static const QSet<QString>& ColumnasDioptriaFicha();

  // --- components ------------------------------------------------------------------------------
  QTabWidget* pgcOptometria = nullptr;
  class TframEditor* frEditor = nullptr;
  TClientDataSet* cdsTonometrias = nullptr;
  TDataSource* dsTonometrias = nullptr;
  TGridDatos* grdTonometrias = nullptr;
  QPushButton* btnAnadirTonometria = nullptr;
  QPushButton* btnEliminarTonometria = nullptr;
  QPushButton* btnAutoAPrescripcion = nullptr;
  QPushButton* btnPrescripcionASubjetiva = nullptr;
  QPushButton* btnSubjetivaAPrescripcion = nullptr;
  QPushButton* btnPrescripcionALenso = nullptr;
  QPushButton* btnLensoAPrescripcion = nullptr;
  QPushButton* btnFormaGraduacion = nullptr;  // "F. Regular": transposes the prescription
  QPushButton* btnDocumentacion = nullptr;    // the visual-therapy manual
  QPushButton* btnRefraccion = nullptr;       // retinoscopy meridians to a refraction
  TClientDataSet* cdsEmpleadosOpt = nullptr;     // employees: the visible ones and the row's own
  TClientDataSet* cdsOftalmologosOpt = nullptr;  // ophthalmologists, likewise
  TClientDataSet* cdsForiasH = nullptr;          // horizontal deviations
  TClientDataSet* cdsForiasV = nullptr;          // vertical deviations
  class QToolButton* btnVentaGafas = nullptr;
  class QToolButton* btnEspejoElectronico = nullptr;
  QMenu* mnuImprimir = nullptr;
  QMenu* mnuDisenadores = nullptr;
  // The image pages ("Biomicroscopía", "Fondo Ocular", "Topografía Corneal").
  class TfrmClientes_V_Opt_Imagenes* frBiomicroscopia = nullptr;
  class TfrmClientes_V_Opt_Imagenes* frFondoOcular = nullptr;
  class TfrmClientes_V_Opt_Imagenes* frTopografia = nullptr;
  // The image frame of the page shown; nullptr on the other pages.
  class TfrmClientes_V_Opt_Imagenes* FrameImagenesActual() const;
  // The stored examination as the reports read it (parameter OPT_ID), with its joins.
  TClientDataSet* fdsOptometria = nullptr;
  std::vector<std::vector<QCheckBox*>> chkAnamnesis;  // one list per group of GruposAnamnesis()
  std::vector<TFilaRefraccion> FilasRefraccion;        // the rows the column order applies to

  // The control bound to `columna` on the page where it is first laid out; nullptr if none.
  QWidget* Control(const QString& columna) const { return controles_.value(columna); }

 protected:
  // idCliente: the customer of a new examination (0 when the row gives it).
  explicit TfrmClientes_Optometria(QWidget* owner, qint64 idCliente = 0);
  bool eventFilter(QObject* o, QEvent* e) override;
  // Brought to the front: the card the user works in.
  void changeEvent(QEvent* e) override;

 private:
  // Layout helpers: a bound edit named "txt" + column, a check box "chk" + column, a lookup.
  QWidget* Edit(QWidget* padre, const QString& columna, int ancho = 60);
  QWidget* Check(QWidget* padre, const QString& columna, const QString& texto);
  QWidget* Lookup(QWidget* padre, const QString& columna, TClientDataSet* lista, const QString& clave,
                  const QString& texto);
  QWidget* Memo(QWidget* padre, const QString& columna);
  void Registrar(const QString& columna, QWidget* w);
  QWidget* PaginaGeneral();
  QWidget* PaginaAnamnesis();
  QWidget* PaginaPreliminares();
  QWidget* PaginaAcomodativas();
  QWidget* PaginaBinoculares();
  QWidget* PaginaSensoriales();
  QWidget* PaginaTerapiaVisual();
  QWidget* PaginaVacia(const QString& nombre);
  QWidget* PaginaImagenes(const QString& nombre, class TfrmClientes_V_Opt_Imagenes*& frame);
  void ConfigurarImagenes();
  // The examination card the user worked in last: the one whose image pages import.
  void MarcarActiva();
  bool EsUltimaActiva() const;
  QWidget* PaginaComentarios();
  QWidget* BloqueRefraccion(QWidget* padre, const QString& titulo, const QStringList& od, const QStringList& oi,
                            const QStringList& titulos, const QStringList& comunes = {});
  QPushButton* BotonCopia(QWidget* padre, const char* nombre, const QString& texto, const QString& hint,
                          std::vector<std::pair<QString, QString>> pares);

  void CrearClones();
  void FiltrarClones();
  void CampoCambiado(TField& f);
  // The refraction and binocular rules of a change of `columna`, each field's rules once per chain.
  void ReglasCampo(const QString& columna);
  void AplicarResultado(const TResultadoReglas& r);
  void MostrarBotonForma(const TEstadoBotonForma& e);
  TLectorOptometria Lector() const;
  void Asignar(const QString& columna, const QVariant& valor);
  void PonerEnEdicion();
  TFilaOptometria Fila() const;
  void AplicarDistancias(const TAsignaciones& a);
  void ProximaVisitaSegunFecha();
  void Colorear(const QString& columna);
  void ColorearTodo();
  void ResaltarPaginas();
  void PaginaCambiada(int indice);
  void AnadirTonometria();
  void EliminarTonometria();
  void PulsarAnamnesis(size_t grupo, size_t casilla, bool marcada);
  void CrearInformes();
  // Loads the template with the examination's data (fdsOptometria opened again, fdsTonometrias
  // the card's rows); nullptr when the save was refused.
  bool GuardarParaImprimir();
  class TfrxPreview* Previsualizar(const QString& plantilla, const std::function<void(class TfrxReport&)>& preparar);
  void Disenar(const QString& plantilla);

  QMap<QString, QWidget*> controles_;
  int hintInicial_ = -1;
  bool cargando_ = false;        // mutes the anamnesis boxes while they are set from the row
  bool enCascada_ = false;       // the distance rules are writing their own results
  bool ipLejosTecleada_ = false;  // a key was pressed in the far interpupillary edit
  bool ipCercaTecleada_ = false;
  QSet<QString> enReglas_;        // fields whose rules are running (a rule's own writes do not rerun them)
  QSet<QString> preguntadas_;     // proposals asked in the current chain of changes
  int profundidad_ = 0;
  quint64 activada_ = 0;  // when the user last worked in this card (a count over all cards)
};

// The visual-therapy manual beside the program ("Terapia_Visual.html", ".htm" or ".pdf");
// empty when there is none.
QString ManualTerapiaVisual();

// A customer's list of sales or of quotations: what the new document navigates and refreshes.
struct TListaVentasCliente {
  TClientDataSet* datos = nullptr;
  std::function<void()> refrescar;
};
// The sale of glasses (type 1) of an examination: a sale when the settings row says so, else a
// quotation, with the examination as the document's. Null when the sales document is not there.
QWidget* AbrirVentaGafas(QWidget* propietario, qint64 idCliente, qint64 idOptometria, const TListaVentasCliente& ventas,
                         const TListaVentasCliente& presupuestos);
