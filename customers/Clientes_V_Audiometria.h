#pragma once
// The audiometry card: one pure-tone audiometry of a customer, its 44 thresholds typed into a
// grid (a row per ear and conduction, a column per frequency), drawn as one audiogram per ear,
// the type of hearing loss proposed from the 1 kHz thresholds, and its two prints with the
// audiograms as pictures. The rules without a window are in Clientes_V_Audiometria_Calculos.h.
#include <QString>
#include <vector>

#include "customers/Clientes_V_Audiometria_Calculos.h"
#include "customers/Clientes_V_Comun.h"
#include "frame/forms/Ficha.h"

QT_BEGIN_NAMESPACE
class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;
class QMenu;
class QTableView;
QT_END_NAMESPACE

class TfrmClientes_Audiometria : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new audiometry of customer `idCliente`.
  static TfrmClientes_Audiometria* CreateNuevaParaCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                                          TClientDataSet* datosNavegacion);
  // The stored audiometry `id`; IdCliente is then read from its row.
  static TfrmClientes_Audiometria* CreateExistente(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                   TClientDataSet* datosNavegacion);
  static QString TipoHipoacusia(const QVariant& osea, const QVariant& aerea) { return ::TipoHipoacusia(osea, aerea); }

  qint64 IdCliente = 0;

  void RefrescarRelacionats() override;
  // The cell being typed in the grid is written first.
  bool Validar() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  // The print dataset opened again on the record and given both audiograms as pictures, the
  // row posted in memory only (nothing is written to the database).
  void PrepararInforme();
  // Saves (asking), then previews or designs a template of Reports/.
  void Imprimir(const QString& plantilla, bool disenar);
  using TInforme = TInformeFicha;
  static const std::vector<TInforme>& Informes();

  // One audiogram: the chart with its bands (in the order of BandasAudiograma) and two curves.
  struct TAudiograma {
    QChartView* vista = nullptr;
    QChart* grafico = nullptr;
    std::vector<QAreaSeries*> bandas;
    QLineSeries* aerea = nullptr;
    QLineSeries* osea = nullptr;
  };
  const TAudiograma& Audiograma(TOido oido) const { return oido == TOido::Derecho ? derecho_ : izquierdo_; }
  QLineSeries* Curva(TOido oido, TVia via) const {
    const TAudiograma& a = Audiograma(oido);
    return via == TVia::Aerea ? a.aerea : a.osea;
  }

  // Types a threshold into the row: empty clears it; a text that is no whole number of dB
  // from -10 to 120 is refused with a message and changes nothing. True when written.
  bool EscribirUmbral(const QString& columna, const QString& texto);

  // --- components ------------------------------------------------------------------------------
  QTableView* grdUmbrales = nullptr;
  TClientDataSet* cdsEmpleadosAud = nullptr;  // employees: the visible ones and the row's own
  // The record as the templates read it (parameter AUD_ID), offered to them as fdsAudiometria.
  TClientDataSet* cdsAudiometria = nullptr;
  QMenu* mnuImprimir = nullptr;
  QMenu* mnuDisenadores = nullptr;

 protected:
  // idCliente: the customer of a new audiometry (0 when the row gives it).
  explicit TfrmClientes_Audiometria(QWidget* owner, qint64 idCliente = 0);

 private:
  TAudiograma CrearAudiograma(QWidget* padre, TOido oido);
  void CrearInformes();
  void FiltrarEmpleados();
  void CampoCambiado(TField& f);
  void Clasificar(TOido oido);
  void DibujarCurva(TOido oido, TVia via);
  void DibujarTodo();
  void ProximaVisitaSegunFecha();

  TAudiograma derecho_, izquierdo_;
};
