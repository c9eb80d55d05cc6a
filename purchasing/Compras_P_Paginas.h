#pragma once
// The attribute page of a product group for a purchase line, bound to the line's columns under
// a prefix ("PLI_" for an order line, "ALI_" for a delivery-note line): the order's and the
// note's editors show the same page.
#include <QString>

class QCheckBox;
class QLabel;
class QWidget;
class TClientDataSet;
class TDataSource;
class TWzEditAvancat;
class TWzCheckAvancat;
class TWzLookupComboAvancat;

struct TPaginaGrupoCompra {
  QWidget* pagina = nullptr;
  // Frames
  TWzEditAvancat *txtColor = nullptr, *txtCalibreAro = nullptr, *txtCalibrePuente = nullptr, *txtVarilla = nullptr,
                 *txtColorLente = nullptr;
  QLabel* lblColorLente = nullptr;
  TWzLookupComboAvancat *cmbTipo = nullptr, *cmbMaterial = nullptr;
  // Spectacle and contact lenses
  TWzEditAvancat *txtTratamiento = nullptr, *txtDiametro = nullptr, *txtAbbe = nullptr, *txtIndice = nullptr,
                 *txtDensidad = nullptr, *txtEsfera = nullptr, *txtCilindro = nullptr, *txtEje = nullptr,
                 *txtAdicion = nullptr, *txtRadioBase = nullptr, *txtZonaOptica = nullptr, *txtReposicion = nullptr,
                 *txtEspesor = nullptr, *txtHidratacion = nullptr, *txtUnidadesCaja = nullptr;
  QLabel* lblGrados = nullptr;
  TWzLookupComboAvancat* cmbIntervalo = nullptr;
  TWzCheckAvancat* chkDesechable = nullptr;
  // Hearing aids
  TWzEditAvancat *txtPotenciaMaxima = nullptr, *txtGananciaMaxima = nullptr, *txtTipoPila = nullptr;
  // Sides (lenses, contact lenses, hearing aids): one or none chosen.
  QCheckBox *chkDerecho = nullptr, *chkIzquierdo = nullptr;
  // Others
  QWidget* dtpCaducidad = nullptr;
};

// Builds the page of `grupo` inside `padre`. `esferaPrimero` (CFG_FORMATO_ESF_CIL_EJE = 1) puts
// the sphere where the axis stands and the axis, with its "º", where the sphere stands.
TPaginaGrupoCompra CrearPaginaGrupoCompra(QWidget* padre, TDataSource* ds, const QString& prefijo, int grupo,
                                          bool esferaPrimero);
// The side buttons show the line's flags; a click writes both flags (1/0, 0/1 or 0/0).
void MostrarLados(const TPaginaGrupoCompra& p, const TClientDataSet& ds, const QString& prefijo);
void ConectarLados(const TPaginaGrupoCompra& p, TClientDataSet* ds, const QString& prefijo);
// "Color Lente" only for the frames of category 2 (sunglasses).
void MostrarColorLente(const TPaginaGrupoCompra& p, const TClientDataSet& ds, const QString& prefijo);
// A power "+ 1,25" / "- 0,50"; typed and edited as "1,25".
QString TextoPotencia(const QVariant& valor);
