/*
 * Gives the examination cards their list copies, print menus and previews. A menu entry carries
 * its template name to the card's own action, which can then call PrevisualizarInforme to load the
 * template, prepare its pages and show them. What an entry's action throws is caught at the entry.
 */
#include "customers/Clientes_V_Comun.h"

#include <QMenu>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

TClientDataSet* ClonLista(QObject* duenyo, const char* nombre, TClientDataSet* origen) {
  auto* c = new TClientDataSet(duenyo);
  c->setObjectName(QString::fromLatin1(nombre));
  if (origen && origen->Active()) c->CloneCursor(origen);
  return c;
}

// Being a destructor, it closes the dataset on an early return or an exception too; a null or
// already closed one is left alone.
TCerrarAlSalir::~TCerrarAlSalir() {
  if (ds && ds->Active()) ds->Close();
}

void LlenarMenusInformes(QObject* contexto, QMenu* imprimir, QMenu* disenar, const std::vector<TInformeFicha>& informes,
                         const std::function<void(const QString& plantilla, bool disenar)>& accion) {
  for (const TInformeFicha& i : informes) {
    // Copied into both lambdas, since they run long after this loop has ended.
    const QString plantilla = QString::fromLatin1(i.plantilla);
    QAction* a = imprimir->addAction(_(QString::fromUtf8(i.imprimir)));
    QAction* d = disenar->addAction(_(QString::fromUtf8(i.disenar)));
    QObject::connect(a, &QAction::triggered, contexto,
                     [accion, plantilla] { EjecutarProtegido([&] { accion(plantilla, false); }); });
    QObject::connect(d, &QAction::triggered, contexto,
                     [accion, plantilla] { EjecutarProtegido([&] { accion(plantilla, true); }); });
  }
}

void BotonesMenuInformes(QToolButton* imprimir, QToolButton* disenar) {
  imprimir->setPopupMode(QToolButton::InstantPopup);
  disenar->setPopupMode(QToolButton::InstantPopup);
  imprimir->show();
  disenar->show();
}

TfrxPreview* PrevisualizarInforme(QWidget* ficha, const QString& plantilla, const std::vector<TfrxDataSource*>& fuentes,
                                  const std::function<void(TfrxReport&)>& preparar) {
  TfrxReport informe;
  // The program installs the translation of report texts for every report at start.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  // Sources are registered and the main one named before the template is loaded; `preparar` comes
  // after loading, so it can change what the template brought.
  for (TfrxDataSource* f : fuentes) informe.RegistrarDatos(f);
  if (!fuentes.empty()) informe.datasetPrincipal = fuentes.front()->Nombre();
  informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + plantilla);
  if (preparar) preparar(informe);
  // The preview receives finished pages, moved into it, so the report itself can end with this
  // function.
  TfrxPreparedReport paginas = informe.Preparar();
  return TfrxPreview::Mostrar(std::move(paginas), ficha->windowTitle(), ficha);
}
