/*
 * Searches the visible brands of all groups by part of the name and opens the card of the
 * activated row. The button or Enter runs Buscar, which reopens cdsResultado with the typed text,
 * and AbrirMarca takes the brand's ID from its current row. Saving the card refreshes that same
 * dataset, so the grid shows the change.
 */
#include "purchasing/Proveedor_Marca_Informacion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Compras_Partes.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

TfrmProveedor_Marca_Informacion::TfrmProveedor_Marca_Informacion(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProveedor_Marca_Informacion"));
  setWindowTitle(_("Información de Marca"));
  TituloFicha = _("Información de Marca");
  // The text is a bound parameter: quotes and wildcards are only letters of a name.
  cdsResultado = NuevoDataSetFicha(
      "cdsResultado",
      S("SELECT M.ID, M.MAR_PRG_ID, P.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, G.PRG_GRUPO, S.PRS_SUBGRUPO "
        "FROM PR_MARCAS M LEFT JOIN PR_PROVEEDORES P ON P.ID = M.MAR_PRV_ID "
        "LEFT JOIN PR_GRUPOS G ON G.ID = M.MAR_PRG_ID LEFT JOIN PR_SUBGRUPOS S ON S.ID = M.MAR_PRS_ID "
        "WHERE COALESCE(M.MAR_OCULTO, 0) = 0 AND M.MAR_MARCA CONTAINING :TEXTO "
        "ORDER BY P.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA"));
  auto* l = new QVBoxLayout(Cuerpo());
  auto* fila = new QHBoxLayout;
  l->addLayout(fila);
  fila->addWidget(new QLabel(_("Marca"), Cuerpo()));
  txtBuscar = new TWzEdit(Cuerpo());
  txtBuscar->setObjectName(S("txtBuscar"));
  txtBuscar->SetIntroPerTabulador(false);
  fila->addWidget(txtBuscar, 1);
  btnBuscar = new QPushButton(_("Buscar"), Cuerpo());
  btnBuscar->setObjectName(S("btnBuscar"));
  fila->addWidget(btnBuscar);
  gridMarcas = new TGridDatos(Cuerpo());
  gridMarcas->setObjectName(S("gridMarcas"));
  l->addWidget(gridMarcas, 1);
  // Turns a member function into a slot that shows its exceptions, since one that escaped into the
  // Qt event loop could end the program.
  auto protegido = [this](void (TfrmProveedor_Marca_Informacion::*accion)()) {
    return [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    };
  };
  connect(btnBuscar, &QPushButton::clicked, this, protegido(&TfrmProveedor_Marca_Informacion::Buscar));
  // Enter goes through the button's click and so gets the same exception handling.
  connect(txtBuscar, &QLineEdit::returnPressed, btnBuscar, &QPushButton::click);
  connect(gridMarcas, &TGridDatos::Activada, this, protegido(&TfrmProveedor_Marca_Informacion::AbrirMarca));
}

void TfrmProveedor_Marca_Informacion::Buscar() {
  const QString texto = txtBuscar->text().trimmed();
  // An empty text would match every named brand; returning here leaves the previous result on
  // screen.
  if (texto.isEmpty()) return;
  TRelojEspera espera;
  ComprasPartes::Reabrir(cdsResultado, {{"TEXTO", texto}});
  ComprasPartes::Columnas(cdsResultado, {{"PRV_NOMBRE_COMERCIAL", "Proveedor"}, {"MAR_MARCA", "Marca"},
                                         {"PRG_GRUPO", "Grupo"}, {"PRS_SUBGRUPO", "Categoría"}});
  // Only the first search attaches the dataset; later ones reopen the one the grid already has.
  if (gridMarcas->DataSet() != cdsResultado) gridMarcas->SetDataSet(cdsResultado);
}

void TfrmProveedor_Marca_Informacion::AbrirMarca() {
  // Before the first search the dataset is not open, and a search may find nothing; either way
  // there is no ID to read.
  if (!cdsResultado->Active() || cdsResultado->IsEmpty()) return;
  // The callback can run after this form is destroyed. The guarded pointer is null by then, where
  // a captured this would dangle.
  QPointer<TfrmProveedor_Marca_Informacion> yo(this);
  TfrmFicha::CreateConIdAlGuardar<TfrmProveedor_Marca>(this, cdsResultado->FieldByName(S("ID"))->AsLargeInt(),
                                                       [yo] { if (yo) yo->cdsResultado->Refresh(); }, cdsResultado);
}
