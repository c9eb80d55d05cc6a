/*
 * Lets the user build one pair of glasses of an open sale: a frame line, a right and a left lens
 * line with their supplements, and the workshop measures. Cursors cloned from the sale's own
 * datasets hold the data, and field handlers set in Preparar do most of the work: choosing a brand
 * or changing a power prices the lens, a new price adds up into GAF_PVP, and PintarTotal colours
 * the total. IdGafas selects the pair whose lines the three line cursors show, and Tarificando
 * holds back lens pricing while code fills several fields at once. The constructor builds datasets
 * and controls, Preparar must then connect them to a sale, and the ways out through Guardar and
 * EliminarGafas end in Terminar.
 */
#include "sales/Ventas_As_Gafas.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <set>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "products/Productos_Rutinas.h"
#include "products/Tarifas.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas_Calculos.h"
#include "sales/Ventas_Asistente.h"
#include "sales/core/Iva.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/core/Constantes.h"

using namespace Asistente;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// A supplier or brand box shows the name from the data module's list `lista`, never the key
// (the key is what it writes).
void MostrarNombre(TWzEditAvancat* e, const char* lista, const char* columnaNombre) {
  // The two char pointers are captured as they are and read at each display, so the caller must
  // pass literals or other strings that outlive the box.
  auto nombre = [lista, columnaNombre](const TField& f) {
    TClientDataSet* p = dmData ? dmData->Lookup(S(lista)) : nullptr;
    // While the list is not loaded the key itself is shown as text.
    if (!p || !p->Active()) return f.AsString();
    const int id = p->FieldByName(S("ID"))->Index(), nom = p->FieldByName(S(columnaNombre))->Index();
    // Rows are read by index instead of with Locate, because the list is shared by other users of
    // the data module and its current row should stay where it is.
    for (int i = 0; i < p->RecordCount(); ++i)
      if (p->ValueAt(i, id).toLongLong() == f.AsLargeInt()) return p->ValueAt(i, nom).toString();
    // A key that has no row in the list is shown as it is, so the box is not left blank for a
    // value that the field does hold.
    return f.AsString();
  };
  e->SetFormato(nombre, nombre);
}

// A missing measure becomes a null QVariant, so writing it empties the column instead of storing a
// 0 that would read as a real measure.
QVariant Medida(std::optional<double> v) { return v ? QVariant(*v) : QVariant(); }

QToolButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
  return Asistente::Boton(padre, S(nombre), texto);
}

template <class T>
T* Control(QWidget* padre, const char* nombre, TDataSource* ds, const char* campo) {
  return CrearControl<T>(padre, nombre, ds, S(campo));
}

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmVentas_As_Gafas::TfrmVentas_As_Gafas(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Asistente Venta de Gafas"));
  auto nuevo = [this](const char* nombre) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    return ds;
  };
  // The datasets start without data or connection. Preparar later turns some of them into cloned
  // cursors and gives the others the sale's connection, so until then controls can bind to them
  // but nothing can be read.
  cdsGafas = nuevo("cdsGafas");
  cdsMonturas = nuevo("cdsMonturas");
  cdsLentesOD = nuevo("cdsLentesOD");
  cdsLentesOI = nuevo("cdsLentesOI");
  cdsSuplementosOD = nuevo("cdsSuplementosOD");
  cdsSuplementosOI = nuevo("cdsSuplementosOI");
  qryOptometria = nuevo("qryOptometria");
  cdsCategorias_Monturas = nuevo("cdsCategorias_Monturas");
  cdsCategorias_Cristales = nuevo("cdsCategorias_Cristales");
  cdsProveedores_Monturas = nuevo("cdsProveedores_Monturas");
  cdsProveedores_Cristales = nuevo("cdsProveedores_Cristales");
  cdsMarcas = nuevo("cdsMarcas");
  cdsOD_Diametros = nuevo("cdsOD_Diametros");
  cdsOI_Diametros = nuevo("cdsOI_Diametros");
  cdsOD_Suplementos_Marca = nuevo("cdsOD_Suplementos_Marca");
  cdsOI_Suplementos_Marca = nuevo("cdsOI_Suplementos_Marca");
  cdsCristales_EnStock = nuevo("cdsCristales_EnStock");
  qryHojaTaller = nuevo("qryHojaTaller");
  // One data source for the pair and one for each line cursor. The edits bind to these, so typing
  // in a box reaches whatever row its cursor stands on.
  dsGafas = new TDataSource(cdsGafas, this);
  dsMonturas = new TDataSource(cdsMonturas, this);
  dsLentesOD = new TDataSource(cdsLentesOD, this);
  dsLentesOI = new TDataSource(cdsLentesOI, this);
  btnImprimir->show();
  // Must come last: the controls bind to the data sources, and the supplement grids to the
  // datasets, that are created above.
  CrearControles();
}

TfrmVentas_As_Gafas* TfrmVentas_As_Gafas::CreateAsistente(TfrmVentas* venta, qint64 id) {
  return Asistente::Crear<TfrmVentas_As_Gafas>(venta, id);
}

// Pairs and supplements ask for their key as soon as they are inserted, so a new pair already has
// the GAF_ID that its lines and the filters of MostrarGafas need.
qint64 TfrmVentas_As_Gafas::NuevaClave(const char* procedimiento) const {
  return Asistente::NuevaClave(cdsVenta, procedimiento);
}

// Connects the assistant to a sale. The order matters: cursors first, then the snapshot, then the
// handlers, and only then the pair, because appending one relies on the handlers and undoing it
// relies on the snapshot. An id of -1 adds a new pair; another value is looked up among the pairs
// of the sale.
void TfrmVentas_As_Gafas::Preparar(TfrmVentas* venta, qint64 id) {
  Venta = venta;
  cdsVenta = venta->cdsDatos;
  qryCliente = venta->DatosCliente();
  const QString cn = cdsVenta->ConnectionName();
  // These seven run their own SQL, so they take the connection of the sale and read the same
  // database as it does.
  for (TClientDataSet* ds : {qryOptometria, cdsOD_Diametros, cdsOI_Diametros, cdsOD_Suplementos_Marca,
                             cdsOI_Suplementos_Marca, cdsCristales_EnStock, qryHojaTaller})
    ds->SetConnectionName(cn);

  // What the sale holds now: "No" at the end puts back only what the assistant changed.
  ventaEnInsercionAlAbrir_ = cdsVenta->State() == TDataSetState::dsInsert;

  // A cloned cursor shares the rows of its source but has its own position and filter. What is
  // edited here is therefore the sale's own data, while moving or filtering does not disturb the
  // sale's window.
  cdsGafas->CloneCursor(venta->Documento().Gafas(), true);
  // A second cursor over the lines that stays unfiltered. The snapshot needs the lines of the
  // whole sale, while cdsMonturas and the lens cursors will show those of one pair.
  cdsTodasLineas_ = new TClientDataSet(this);
  cdsTodasLineas_->CloneCursor(venta->Documento().Lineas(), true);
  cdsTodosSuplementos_ = new TClientDataSet(this);
  cdsTodosSuplementos_->CloneCursor(venta->Documento().Suplementos(), true);
  // Without a master link this cursor sees the supplements of all lines, which the snapshot needs,
  // and not just those of one current line.
  cdsTodosSuplementos_->SetMasterSource(nullptr, {}, {});
  // Keeps the supplements, lines and pairs by their keys, plus three columns of the sale, for
  // Descartar to put back. It has to be taken before a new pair is appended further down, or that
  // pair would count as having been there from the start.
  foto_.Tomar({{cdsTodosSuplementos_, S("VSP_ID")}, {cdsTodasLineas_, S("ID_LINEA")}, {cdsGafas, S("GAF_ID"), true}},
              cdsVenta, {"VTA_CLI_ID", "VTA_OPT_ID", "VTA_OFT_ID"});
  // Three cursors over the same lines. What makes one the frame and the others the right and left
  // lens is the filter that MostrarGafas sets.
  for (TClientDataSet* ds : {cdsMonturas, cdsLentesOD, cdsLentesOI}) ds->CloneCursor(venta->Documento().Lineas(), true);
  cdsSuplementosOD->CloneCursor(venta->Documento().Suplementos(), true);
  // Links VSP_VPR_ID to the ID_LINEA of the lens, so this cursor holds the supplements of the
  // current right lens. Loops that delete until it is empty depend on this link.
  cdsSuplementosOD->SetMasterSource(cdsLentesOD, S("ID_LINEA"), S("VSP_VPR_ID"));
  cdsSuplementosOI->CloneCursor(venta->Documento().Suplementos(), true);
  cdsSuplementosOI->SetMasterSource(cdsLentesOI, S("ID_LINEA"), S("VSP_VPR_ID"));
  // RefrescarTotal and PintarTotal look this sum up by the name Total, so both cursors need it
  // before the first price is shown.
  for (TClientDataSet* s : {cdsSuplementosOD, cdsSuplementosOI}) s->AddAggregate(S("Total"), S("SUM(VSP_PVP)"));
  // The supplements by their captions, the type by its name; keys and cost out of sight.
  for (const bool derecha : {true, false}) {
    TClientDataSet* s = Suplementos(derecha);
    TGridDatos* g = Panel(derecha).gridSuplementos;
    // The grids received their datasets when the panels were built, but the columns can be set up
    // only here, once the cloned cursor has fields.
    if (!g || !s->Active()) continue;
    const std::pair<const char*, const char*> rotulos[] = {
        {"VSP_SUT_ID", "Tipo"}, {"VSP_SUPLEMENTO", "Suplementos"}, {"VSP_PVP", "Importe"}};
    // The list of what stays visible is built from the same table as the captions, so a column
    // added to rotulos gets both its caption and its place in the grid.
    QStringList mostradas;
    for (const auto& [campo, rotulo] : rotulos) {
      if (TField* f = s->FindField(S(campo))) f->SetDisplayLabel(_(rotulo));
      mostradas << S(campo);
    }
    for (const QString& n : s->FieldNames()) g->MostrarColumna(n, mostradas.contains(n));
    if (TClientDataSet* tipos = dmData ? dmData->Lookup(S("cdsProd_Cristales_Suplementos_Tipos")) : nullptr)
      g->SetLookup(S("VSP_SUT_ID"), tipos, S("SUT_ID"), S("SUT_TIPO"));
  }

  // Hidden entries are left out of the choices. Group 1 supplies the frame's categories and group
  // 2 those of the lenses, the same numbers that tell the lines apart in VPR_PRG_ID.
  Clonar(cdsCategorias_Monturas, "cdsProductosSubgrupos", S("PRS_OCULTO = 0 and PRS_PRG_ID = 1"));
  Clonar(cdsCategorias_Cristales, "cdsProductosSubgrupos", S("PRS_OCULTO = 0 and PRS_PRG_ID = 2"));
  Clonar(cdsProveedores_Monturas, "cdsProveedores", S("PRV_OCULTO = 0 AND PRV_MONT > 0"));
  Clonar(cdsProveedores_Cristales, "cdsProveedores", S("PRV_OCULTO = 0 AND PRV_CRIS > 0"));
  // Brands are cloned without a filter because the frame and both lenses share this list.
  // BuscarMarcaMontura and BuscarMarcaLente set their own filter each time before showing it.
  Clonar(cdsMarcas, "cdsMarcas", {});
  if (cdsCategorias_Cristales->Active()) {
    OD.cmbCategoria->SetLista(cdsCategorias_Cristales, S("ID"), S("PRS_SUBGRUPO"));
    OI.cmbCategoria->SetLista(cdsCategorias_Cristales, S("ID"), S("PRS_SUBGRUPO"));
  }
  if (TClientDataSet* t = dmData ? dmData->Lookup(S("cdsGafasTipos")) : nullptr; t && t->Active())
    cmbTipoGafas->SetLista(t, S("GTP_ID"), S("GTP_TIPO"));

  // The frame panel is typed into only from the level that creates products.
  const QVariant alta = dmData ? dmData->Config().CFG_PRODUCTOS_ALTA_NIV_ID() : QVariant();
  // A setting left empty restricts nobody. With a setting of 5, a user of level 5 or more may type
  // and one of level 4 may not.
  const bool nivel = alta.isNull() || NivelSeguridad >= alta.toInt();
  // The searches for supplier and brand of the frame test this same flag, so they stay closed to a
  // user who may not type here.
  dsMonturas->SetAutoEdit(nivel);
  txtMontura_IdProveedor->setEnabled(nivel);
  txtMontura_IdMarca->setEnabled(nivel);

  // The pair and its lines are nested rows of the sale.
  AnidarEnVenta({cdsGafas, cdsMonturas, cdsLentesOD, cdsLentesOI}, cdsVenta);
  // Fills a pair the moment it is inserted. Preparar and NuevasGafas post right after Append, so
  // the key must already be set here. The workshop defaults to the company of the sale.
  cdsGafas->AfterInsert = [this](TClientDataSet& ds) {
    ds.FieldByName(S("GAF_ID"))->SetValue(NuevaClave("VT_GAFAS_AutoInc"));
    ds.FieldByName(S("GAF_PVP"))->SetValue(0);
    ds.FieldByName(S("GAF_EMP_ID_MONTAJE"))->SetValue(cdsVenta->FieldByName(S("ID_EMPRESA"))->Value());
  };
  // The type decides between near and far distances and which sphere applies, so a change fills
  // the distances again and searches the stock lenses anew.
  cdsGafas->FieldByName(S("GAF_GTP_ID"))->OnChange = [this](TField&) { Taller_Optometria(); };
  // These are the inputs of the workshop figures, together with the interpupillary distance. The
  // handler writes other columns than these five, so it does not set itself off again.
  for (const char* c : {"GAF_PUENTE", "GAF_FRENTE", "GAF_DIP", "GAF_DNP_DERECHA", "GAF_DNP_IZQUIERDA"})
    cdsGafas->FieldByName(S(c))->OnChange = [this](TField&) { Taller_CalcularDatos(); };
  // Just repaints. A total typed by hand is kept as typed and merely shown as different from the
  // sum of its parts.
  cdsGafas->FieldByName(S("GAF_PVP"))->OnChange = [this](TField&) { PintarTotal(); };

  for (TClientDataSet* ds : {cdsMonturas, cdsLentesOD, cdsLentesOI}) {
    ds->AfterInsert = [this](TClientDataSet& d) { InicializarLineaGafas(d); };
    // The two parts of a line's price. VPR_PVP is not watched because BeforePost derives it from
    // these.
    for (const char* c : {"VPR_PVP_SIN_SUPLEMENTOS", "VPR_SUPLEMENTO_IMPORTE"})
      ds->FieldByName(S(c))->OnChange = [this](TField&) { RefrescarTotal(); };
    // Gives the line the VAT of its group. It first runs when InicializarLineaGafas sets the group
    // of a new line, and when IvaLinea returns nothing the VAT of the line is left as it was.
    ds->FieldByName(S("VPR_PRG_ID"))->OnChange = [](TField& f) {
      if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = Ventas::IvaGrupo(f.Value())}))
        Ventas::AsignarIva(*f.DataSet(), *i);
    };
  }
  auto ivaCategoria = [](TField& f) {
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.subgrupo = Ventas::IvaSubgrupo(f.Value())}))
      Ventas::AsignarIva(*f.DataSet(), *i);
  };
  // Category 2 brings up the box for the colour of the sun lenses and the others hide it.
  // InicializarLineaGafas presets 2 for a pair of type Sol, so the box appears by itself there.
  cdsMonturas->FieldByName(S("VPR_PRS_ID"))->OnChange = [this, ivaCategoria](TField& f) {
    const bool sol = f.AsInteger() == 2;
    txtCristalesSol->setVisible(sol);
    lblCristalesSol->setVisible(sol);
    ivaCategoria(f);
  };
  for (const char* c : {"VPR_MONT_PUENTE", "VPR_MONT_FRENTE"})
    cdsMonturas->FieldByName(S(c))->OnChange = [this](TField&) { Taller_Montura(); };
  // A brand is chosen among those of one supplier, so another supplier empties it. Code that sets
  // both has to write the supplier first, or the brand is lost.
  cdsMonturas->FieldByName(S("VPR_PRV_ID"))->OnChange = [](TField& f) {
    TField* m = f.DataSet()->FieldByName(S("VPR_MAR_ID"));
    if (!m->IsNull()) m->SetValue(QVariant());
  };
  // Puts the cost and price of the brand on the frame. An emptied brand, as left by a change of
  // supplier, changes nothing.
  cdsMonturas->FieldByName(S("VPR_MAR_ID"))->OnChange = [](TField& f) {
    if (!dmProductos_Rutinas || f.IsNull()) return;
    TClientDataSet& l = *f.DataSet();
    Money pvc, pvp;
    int margen = 0;
    // Stays without a value when the line has no VAT yet, which tells AplicarPreusMarca that it is
    // unknown and not 0 percent.
    std::optional<Money> iva;
    if (!l.FieldByName(S("VPR_IVA"))->IsNull()) iva = l.FieldByName(S("VPR_IVA"))->AsMoney();
    if (!dmProductos_Rutinas->AplicarPreusMarca(f.AsLargeInt(), iva, pvc, pvp, margen)) return;
    // A brand without a cost empties the cost of the line but leaves its sale price alone, since
    // that may have been typed.
    if (!pvc.IsZero()) {
      l.FieldByName(S("VPR_PVO"))->SetAsMoney(pvc);
      l.FieldByName(S("VPR_PVP_SIN_SUPLEMENTOS"))->SetAsMoney(pvp);
    } else {
      l.FieldByName(S("VPR_PVO"))->SetValue(QVariant());
    }
  };
  // Derives price, total, base and both names on each post, so the rest of the code needs to set
  // only the inputs: net price, supplement, discount, units, VAT and the frame's data.
  cdsMonturas->BeforePost = [](TClientDataSet& l) {
    const VentasGafas::TFigurasLinea f =
        VentasGafas::FigurasLinea(l.FieldByName(S("VPR_PVP_SIN_SUPLEMENTOS"))->Value(),
                                  l.FieldByName(S("VPR_SUPLEMENTO_IMPORTE"))->Value(), l.FieldByName(S("VPR_DTO"))->Value(),
                                  l.FieldByName(S("VPR_UNIDADES"))->Value(), l.FieldByName(S("VPR_IVA"))->Value());
    l.FieldByName(S("VPR_PVP"))->SetAsMoney(f.pvp);
    l.FieldByName(S("VPR_IMPORTE_TOTAL"))->SetAsMoney(f.total);
    l.FieldByName(S("VPR_IMPORTE_BASE"))->SetAsMoney(f.base);
    // The amounts are already written at this point. Without the module only the names are not
    // composed.
    if (!dmProductos_Rutinas) return;
    auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
    l.FieldByName(S("VPR_NOMBRE"))
        ->SetValue(dmProductos_Rutinas->ComposarNomMontura(v("VPR_PRV_ID"), v("VPR_MAR_ID"), v("VPR_MODELO"),
                                                           v("VPR_MONT_PUENTE"), v("VPR_MONT_FRENTE"), v("VPR_MONT_COLOR")));
    l.FieldByName(S("VPR_NOMBRE_GENERICO"))
        ->SetValue(dmProductos_Rutinas->ComposarDescripcioMontura(v("VPR_PRS_ID"), v("VPR_MONT_MAT_ID")));
  };
  // Adds the handlers that are particular to lenses. The fields and events it takes are different
  // from those set in the loop above, so nothing set there is replaced.
  ConectarLineas(cdsLentesOD, true);
  ConectarLineas(cdsLentesOI, false);

  // The pair: a new one, or the one asked for.
  if (id == -1) {
    // Posted at once, with the key and the price of 0 from AfterInsert, so that the lines added
    // later have a stored pair to belong to.
    cdsGafas->Append();
    cdsGafas->Post();
  } else {
    cdsGafas->Locate(S("GAF_ID"), id);
  }
  IdGafas = V(cdsGafas, "GAF_ID").toLongLong();
  MostrarGafas();

  MinimizarVenta(Venta);
  // With a customer on the sale, an examination already chosen is shown as it is and otherwise the
  // last one is loaded. Without a customer one must be picked first, and ElegirCliente then loads
  // the examination.
  if (V(cdsVenta, "VTA_CLI_ID").toLongLong() != 0) {
    txtClient->setText(V(qryCliente, "CLI_NOMBRE_COMPLETO").toString());
    if (V(cdsVenta, "VTA_OPT_ID").toLongLong() != 0) MostrarOptometria();
    else CargarUltimaOptometria();
  } else {
    ElegirCliente();
  }
}

// Sets up one lens cursor and its supplements. A chosen brand fills category, material, model and,
// if there is only one, the diameter; then the lens is priced once. The flag derecha selects the
// panel, the lists and the columns of the examination for that eye.
void TfrmVentas_As_Gafas::ConectarLineas(TClientDataSet* ds, bool derecha) {
  ds->FieldByName(S("VPR_PRS_ID"))->OnChange = [this, derecha](TField& f) {
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.subgrupo = Ventas::IvaSubgrupo(f.Value())}))
      Ventas::AsignarIva(*f.DataSet(), *i);
    // The category kSubgrupoSinAdicion has no addition: its box is hidden and the field emptied.
    // Another category shows the box and writes the addition of the examination, replacing what
    // the field held.
    const bool adicion = f.AsInteger() != Ventas::kSubgrupoSinAdicion;
    Panel(derecha).txtAdicion->setVisible(adicion);
    Panel(derecha).lblAdicion->setVisible(adicion);
    f.DataSet()->FieldByName(S("VPR_CRIS_ADICION"))
        ->SetValue(adicion ? Opt(derecha ? S("OPT_OD_ADICION") : S("OPT_OI_ADICION")) : QVariant());
  };
  // Diameter, cylinder and sphere are the values of the lens, besides its brand, that the price is
  // looked up with. Axis and addition do not enter into it.
  for (const char* c : {"VPR_CRIS_DIA_TARIFA", "VPR_CRIS_CILINDRO", "VPR_CRIS_ESFERA"})
    ds->FieldByName(S(c))->OnChange = [this](TField& f) { TarificarCristal(f); };
  // As for the frame, the brand belongs to the supplier and is dropped with it. The emptied brand
  // fires its own handler, which returns on null.
  ds->FieldByName(S("VPR_PRV_ID"))->OnChange = [](TField& f) {
    TField* m = f.DataSet()->FieldByName(S("VPR_MAR_ID"));
    if (!m->IsNull()) m->SetValue(QVariant());
  };
  ds->FieldByName(S("VPR_MAR_ID"))->OnChange = [this, derecha](TField& f) {
    if (f.IsNull() || f.AsLargeInt() == 0) return;
    TClientDataSet& l = *f.DataSet();
    {
      // The diameter set in this block would otherwise start a lookup while the lens is half
      // filled. The flag is restored when the block ends.
      const QScopedValueRollback<bool> sinPrecio(Tarificando, true);
      // The price of the former brand must not stay on the lens while the new one is looked up.
      // This still refreshes the pair's total, since that handler does not look at the flag.
      l.FieldByName(S("VPR_PVP_SIN_SUPLEMENTOS"))->SetValue(0);
      TClientDataSet* marcas = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
      // Setting the category also runs its handler, so VAT and addition follow the brand.
      if (marcas && marcas->Active() && marcas->Locate(S("ID"), f.Value())) {
        l.FieldByName(S("VPR_PRS_ID"))->SetValue(marcas->FieldByName(S("MAR_PRS_ID"))->Value());
        l.FieldByName(S("VPR_CRIS_MAT_ID"))->SetValue(marcas->FieldByName(S("MAR_CRIS_PCM_ID"))->Value());
        l.FieldByName(S("VPR_MODELO"))->SetValue(marcas->FieldByName(S("MAR_MARCA"))->Value());
      }
      // Reads the brand from the lens, which already holds the new one, and opens the diameters
      // that are counted next.
      AbrirListasMarca(derecha);
      // When the brand is sold in one diameter range there is nothing to choose, so it is filled
      // in. With two or more the choice is left to the user.
      TClientDataSet* d = derecha ? cdsOD_Diametros : cdsOI_Diametros;
      if (d->Active() && d->RecordCount() == 1)
        l.FieldByName(S("VPR_CRIS_DIA_TARIFA"))->SetValue(d->FieldByName(S("TAR_DIA_DESDE"))->Value());
    }
    // Has to stand outside the block: while Tarificando is set TarificarCristal returns at once,
    // and the lens would remain at 0.
    TarificarCristal(f);
  };
  ds->BeforePost = [this](TClientDataSet& l) { CalcularLineaLente(l); };
  // When the cursor moves to another lens, the notice of a missing price no longer applies and the
  // diameter and supplement lists must be those of its brand.
  ds->AfterScroll = [this, derecha](TClientDataSet&) {
    if (QLabel* aviso = Panel(derecha).lblSinPrecio) aviso->hide();
    AbrirListasMarca(derecha);
  };

  TClientDataSet* s = Suplementos(derecha);
  s->AfterInsert = [this](TClientDataSet& d) {
    d.FieldByName(S("VSP_ID"))->SetValue(NuevaClave("VT_SUPLEMENTOS_AutoInc"));
  };
  // Opens the lens for editing before a supplement is added. Its later post then runs
  // CalcularLineaLente, which is what copies the supplements' sum and text to the line.
  s->BeforeInsert = [this, derecha](TClientDataSet&) {
    TClientDataSet* l = Lentes(derecha);
    if (!l->Editing()) l->Edit();
  };
  // An amount typed is posted at once and reaches the pair's price.
  s->FieldByName(S("VSP_PVP"))->OnChange = [this](TField& f) {
    // Posting waits until the field has finished changing, since doing it here would post the row
    // from within its own change. By then the dataset may be gone or the row already posted, hence
    // the QPointer and the second test of Editing.
    QTimer::singleShot(0, this, [this, d = QPointer<TClientDataSet>(f.DataSet())] {
      if (d && d->Editing()) EjecutarProtegido([&] { d->Post(); });
    });
  };
  // Adding, changing or deleting a supplement reaches the pair's price through these two events,
  // even before the lens itself is posted.
  s->AfterPost = [this](TClientDataSet& d) { iRefrescarTotals(d); };
  s->AfterDelete = [this](TClientDataSet& d) { iRefrescarTotals(d); };
}

// --- controls -------------------------------------------------------------------------------------

void TfrmVentas_As_Gafas::CrearControles() {
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(2, 2, 2, 2);

  auto* barra = new QHBoxLayout();
  btnAnadirGafas = Boton(Cuerpo(), "btnAnadirGafas", _("Añadir Ficha (F2)"));
  btnGuardarGafas = Boton(Cuerpo(), "btnGuardarGafas", _("Guardar Cambios (F3)"));
  btnEliminarGafas = Boton(Cuerpo(), "btnEliminarGafas", _("Eliminar Ficha (F4)"));
  btnPrimero = Boton(Cuerpo(), "btnPrimero", _("Primero"));
  btnAnteriorGafas = Boton(Cuerpo(), "btnAnteriorGafas", _("Anterior"));
  btnSiguienteGafas = Boton(Cuerpo(), "btnSiguienteGafas", _("Siguiente"));
  btnUltimo = Boton(Cuerpo(), "btnUltimo", _("Último"));
  btnHojaTaller = Boton(Cuerpo(), "btnHojaTaller", _("Imprimir"));
  auto conectar = [](QToolButton* b, std::function<void()> f) { Conectar(b, std::move(f)); };
  conectar(btnAnadirGafas, [this] { NuevasGafas(); });
  conectar(btnGuardarGafas, [this] { Guardar(false); });
  conectar(btnEliminarGafas, [this] { EliminarGafas(); });
  // The number is passed on to Mover: 0 first, 1 previous, 2 next, 3 last.
  conectar(btnPrimero, [this] { MoverGafas(0); });
  conectar(btnAnteriorGafas, [this] { MoverGafas(1); });
  conectar(btnSiguienteGafas, [this] { MoverGafas(2); });
  conectar(btnUltimo, [this] { MoverGafas(3); });
  // False prints the sheet; true would open the designer of its template.
  conectar(btnHojaTaller, [this] { ImprimirHojaTaller(false); });
  for (QToolButton* b : {btnAnadirGafas, btnGuardarGafas, btnEliminarGafas, btnPrimero, btnAnteriorGafas,
                         btnSiguienteGafas, btnUltimo, btnHojaTaller})
    barra->addWidget(b);
  barra->addStretch();
  raiz->addLayout(barra);

  auto* cab = new QHBoxLayout();
  txtClient = CajaCliente(Cuerpo(), cab, [this] { ElegirCliente(); });
  cab->addWidget(new QLabel(_("Tipo de GAFAS"), Cuerpo()));
  cmbTipoGafas = Control<TWzLookupComboAvancat>(Cuerpo(), "cmbTipoGafas", dsGafas, "GAF_GTP_ID");
  cab->addWidget(cmbTipoGafas);
  cab->addWidget(new QLabel(_("TOTAL"), Cuerpo()));
  // Bound to the pair's price itself, so the total can be typed over the sum of the parts. The
  // next change to a part makes RefrescarTotal write the sum again.
  txtImporteTotal = Control<TWzEditAvancat>(Cuerpo(), "txtImporteTotal", dsGafas, "GAF_PVP");
  txtImporteTotal->setAutoFillBackground(true);
  // Checked once the edit has written its value into the pair.
  connect(txtImporteTotal, &QLineEdit::editingFinished, this, [this] {
    QTimer::singleShot(0, this, [this] {
      // The property is set by PintarTotal when the pair's price differs from the sum of its
      // parts, so the notice appears just for a total that departs from it.
      if (txtImporteTotal->property("lima").toBool())
        MostrarAviso(_("Se va actualizar el Descuento de Venta para ajustar a este Importe"));
    });
  });
  cab->addWidget(txtImporteTotal);
  raiz->addLayout(cab);

  grpOptometria = GrupoOptometria(Cuerpo(), lblOD_Optometria, lblOI_Optometria);
  raiz->addWidget(grpOptometria);

  pgcGafas = new QTabWidget(Cuerpo());
  pgcGafas->setObjectName(S("pgcGafas"));
  raiz->addWidget(pgcGafas, 1);

  // Tab "GAFAS": frame and both lenses.
  auto* tabGafas = new QWidget(pgcGafas);
  tabGafas->setObjectName(S("tabGafas"));
  auto* lg = new QVBoxLayout(tabGafas);
  grpMontura = new QGroupBox(_("Montura"), tabGafas);
  grpMontura->setObjectName(S("grpMontura"));
  auto* gm = new QGridLayout(grpMontura);
  btnMontura_Anadir = Boton(grpMontura, "btnMontura_Anadir", _("Añadir Montura Existente"));
  btnMontura_CodigoBarras = Boton(grpMontura, "btnMontura_CodigoBarras", _("Añadir Montura por Código de Barras"));
  btnMontura_CodigoBarras->setToolTip(_("F5 - Añadir Montura por Código de Barras"));
  btnMontura_Excluir = Boton(grpMontura, "btnMontura_Excluir", _("Excluir Montura"));
  conectar(btnMontura_Anadir, [this] { AnadirMonturaExistente(); });
  // Without a registered product picker the button is disabled, since pressing it could not offer
  // anything.
  btnMontura_Anadir->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));
  conectar(btnMontura_CodigoBarras, [this] { AnadirMonturaCodigoBarras(); });
  conectar(btnMontura_Excluir, [this] { ExcluirMontura(); });
  gm->addWidget(btnMontura_Anadir, 0, 0);
  gm->addWidget(btnMontura_CodigoBarras, 0, 1);
  gm->addWidget(btnMontura_Excluir, 0, 2);
  // The helper below holds this counter by reference and moves it on by one per field. Rows added
  // by hand must advance it too, and the second tab sets it back to 0 for its own grid.
  int fila = 1;
  auto campo = [&](QGridLayout* g, QWidget* padre, const QString& etiqueta, QWidget* w) {
    g->addWidget(new QLabel(etiqueta, padre), fila, 0);
    g->addWidget(w, fila++, 1, 1, 2);
  };
  txtMontura_Modelo = Control<TWzEditAvancat>(grpMontura, "txtMontura_Modelo", dsMonturas, "VPR_MODELO");
  campo(gm, grpMontura, _("Modelo"), txtMontura_Modelo);
  txtMontura_IdProveedor = Control<TWzEditAvancat>(grpMontura, "txtMontura_IdProveedor", dsMonturas, "VPR_PRV_ID");
  // The box shows a name while the field holds a key, so typing is blocked and the value comes
  // from the search list. The same goes for the brand and for both boxes of the lens panels.
  txtMontura_IdProveedor->setReadOnly(true);
  MostrarNombre(txtMontura_IdProveedor, "cdsProveedores", "PRV_NOMBRE_COMERCIAL");
  AlBuscar(txtMontura_IdProveedor, [this] { BuscarProveedorMontura(); });
  campo(gm, grpMontura, _("Proveedor"), txtMontura_IdProveedor);
  txtMontura_IdMarca = Control<TWzEditAvancat>(grpMontura, "txtMontura_IdMarca", dsMonturas, "VPR_MAR_ID");
  txtMontura_IdMarca->setReadOnly(true);
  MostrarNombre(txtMontura_IdMarca, "cdsMarcas", "MAR_MARCA");
  AlBuscar(txtMontura_IdMarca, [this] { BuscarMarcaMontura(); });
  campo(gm, grpMontura, _("Marca"), txtMontura_IdMarca);
  // The price edited here is the one without supplements. VPR_PVP, which includes discount and
  // supplements as FigurasLinea works them out, is written when the line is posted.
  txtMontura_PVP = Control<TWzEditAvancat>(grpMontura, "txtMontura_PVP", dsMonturas, "VPR_PVP_SIN_SUPLEMENTOS");
  campo(gm, grpMontura, _("Precio de Venta"), txtMontura_PVP);
  txtMontura_Frente = Control<TWzEditAvancat>(grpMontura, "txtMontura_Frente", dsMonturas, "VPR_MONT_FRENTE");
  campo(gm, grpMontura, _("Calibre"), txtMontura_Frente);
  txtMontura_Puente = Control<TWzEditAvancat>(grpMontura, "txtMontura_Puente", dsMonturas, "VPR_MONT_PUENTE");
  campo(gm, grpMontura, _("X"), txtMontura_Puente);
  txtCristalesSol = Control<TWzEditAvancat>(grpMontura, "txtCristalesSol", dsMonturas, "VPR_MONT_COLOR_LENTE");
  lblCristalesSol = new QLabel(_("Color Cristales Sol"), grpMontura);
  gm->addWidget(lblCristalesSol, fila, 0);
  gm->addWidget(txtCristalesSol, fila++, 1, 1, 2);
  // Hidden until the category handler in Preparar finds category 2.
  txtCristalesSol->hide();
  lblCristalesSol->hide();
  lg->addWidget(grpMontura);
  auto* lentes = new QHBoxLayout();
  lentes->addWidget(CrearPanelLente(tabGafas, true, OD));
  lentes->addWidget(CrearPanelLente(tabGafas, false, OI));
  lg->addLayout(lentes, 1);
  pgcGafas->addTab(tabGafas, _("GAFAS"));

  // Tab "Hoja Taller".
  auto* tabTaller = new QWidget(pgcGafas);
  tabTaller->setObjectName(S("tabTaller"));
  auto* gt = new QGridLayout(tabTaller);
  fila = 0;
  txtTaller_Frente = Control<TWzEditAvancat>(tabTaller, "txtTaller_Frente", dsGafas, "GAF_FRENTE");
  campo(gt, tabTaller, _("Aro Máximo Montura"), txtTaller_Frente);
  txtTaller_Puente = Control<TWzEditAvancat>(tabTaller, "txtTaller_Puente", dsGafas, "GAF_PUENTE");
  campo(gt, tabTaller, _("Puente Montura"), txtTaller_Puente);
  txtTaller_DIP = Control<TWzEditAvancat>(tabTaller, "txtTaller_DIP", dsGafas, "GAF_DIP");
  campo(gt, tabTaller, _("Dist. Interpupilar (DIN)"), txtTaller_DIP);
  txtTaller_DNP_OD = Control<TWzEditAvancat>(tabTaller, "txtTaller_DNP_OD", dsGafas, "GAF_DNP_DERECHA");
  campo(gt, tabTaller, _("Dist. Nasopupilar DNP OD"), txtTaller_DNP_OD);
  txtTaller_DNP_OI = Control<TWzEditAvancat>(tabTaller, "txtTaller_DNP_OI", dsGafas, "GAF_DNP_IZQUIERDA");
  campo(gt, tabTaller, _("Dist. Nasopupilar DNP OI"), txtTaller_DNP_OI);
  // This box and the four figures after it are not bound to a field. TallerCalcularMontDAtos
  // writes their text.
  txtTaller_Centros = Figura(tabTaller, "txtTaller_Centros");
  campo(gt, tabTaller, _("Centros Montura"), txtTaller_Centros);
  txtTaller_DiametroOD = Figura(tabTaller, "txtTaller_DiametroOD");
  campo(gt, tabTaller, _("Diámetro Mínimo OD"), txtTaller_DiametroOD);
  txtTaller_DiametroOI = Figura(tabTaller, "txtTaller_DiametroOI");
  campo(gt, tabTaller, _("Diámetro Mínimo OI"), txtTaller_DiametroOI);
  txtTaller_DespOD = Figura(tabTaller, "txtTaller_DespOD");
  campo(gt, tabTaller, _("Lente Derecha"), txtTaller_DespOD);
  txtTaller_DespOI = Figura(tabTaller, "txtTaller_DespOI");
  campo(gt, tabTaller, _("Lente Izquierda"), txtTaller_DespOI);
  txtTaller_AlturaLD = Control<TWzEditAvancat>(tabTaller, "txtTaller_AlturaLD", dsGafas, "GAF_ALTURA_LD");
  campo(gt, tabTaller, _("Alturas de Montaje") + S(" - ") + _("Lente Derecha"), txtTaller_AlturaLD);
  txtTaller_AlturaLI = Control<TWzEditAvancat>(tabTaller, "txtTaller_AlturaLI", dsGafas, "GAF_ALTURA_LI");
  campo(gt, tabTaller, _("Alturas de Montaje") + S(" - ") + _("Lente Izquierda"), txtTaller_AlturaLI);
  memTaller_Comentarios = Control<TWzMemoAvancat>(tabTaller, "memTaller_Comentarios", dsGafas, "GAF_COMENTARIOS");
  campo(gt, tabTaller, _("Comentarios"), memTaller_Comentarios);
  cmbTaller_Empleado = Control<TWzLookupComboAvancat>(tabTaller, "cmbTaller_Empleado", dsGafas, "GAF_USU_ID_MONTAJE");
  if (dmData && dmData->cdsEmpleados_Activos)
    cmbTaller_Empleado->SetLista(dmData->cdsEmpleados_Activos, S("ID"), S("EPL_NOMBRE_COMPLETO"));
  campo(gt, tabTaller, _("Montaje") + S(" - ") + _("Empleado"), cmbTaller_Empleado);
  cmbTaller_Optica = Control<TWzLookupComboAvancat>(tabTaller, "cmbTaller_Optica", dsGafas, "GAF_EMP_ID_MONTAJE");
  if (dmData && dmData->cdsEmpresas_Activas)
    cmbTaller_Optica->SetLista(dmData->cdsEmpresas_Activas, S("ID"), S("EMP_NOMBRE_COMERCIAL"));
  campo(gt, tabTaller, _("Montaje") + S(" - ") + _("Óptica"), cmbTaller_Optica);
  // Listens to the text and not to the field, so the figures follow each key before the value is
  // stored. The interpupillary distance is absent because the calculation does not use it.
  for (QLineEdit* e : {static_cast<QLineEdit*>(txtTaller_Frente), static_cast<QLineEdit*>(txtTaller_Puente),
                       static_cast<QLineEdit*>(txtTaller_DNP_OD), static_cast<QLineEdit*>(txtTaller_DNP_OI)})
    connect(e, &QLineEdit::textChanged, this, [this] { TallerCalcularMontDAtos(); });
  pgcGafas->addTab(tabTaller, _("Hoja Taller"));
  pgcGafas->setCurrentIndex(0);
}

// Builds the panel of either eye into p. The flag derecha picks the data source and object names
// and is captured by each button, so one piece of code serves both sides and a change here affects
// both.
QWidget* TfrmVentas_As_Gafas::CrearPanelLente(QWidget* padre, bool derecha, TPanelLente& p) {
  TDataSource* ds = derecha ? dsLentesOD : dsLentesOI;
  const char* o = derecha ? "OD" : "OI";
  // Puts the eye into a name pattern: "txt%1_Eje" gives txtOD_Eje or txtOI_Eje. The result is a
  // temporary, so its constData() may be used only inside the same call, where it is turned into a
  // QString.
  auto n = [&](const char* patron) { return QString::fromLatin1(patron).arg(QLatin1String(o)).toLatin1(); };
  p.grp = new QGroupBox(derecha ? _("Lente Derecha") : _("Lente Izquierda"), padre);
  p.grp->setObjectName(QString::fromLatin1(n("grpLente%1")));
  auto* g = new QGridLayout(p.grp);
  auto boton = [&](const char* patron, const QString& texto) { return Boton(p.grp, n(patron).constData(), texto); };
  auto control = [&](const char* patron, const char* campo) {
    return Control<TWzEditAvancat>(p.grp, n(patron).constData(), ds, campo);
  };
  auto conectar = [](QToolButton* b, std::function<void()> f) { Conectar(b, std::move(f)); };
  p.btnAnadir = boton("btnLente%1_Anadir", _("Añadir Lente Existente"));
  p.btnExcluir = boton("btnLente%1_Excluir", _("Excluir Lente"));
  p.btnTarifa = boton("btn%1_Tarifa", _("Consultar Tarifa"));
  // The name states the direction of the copy, so it is written out for each side instead of
  // coming from a pattern.
  p.btnCopiar = Boton(p.grp, derecha ? "btnCopiar_OD_OI" : "btnCopiar_OI_OD", _("Copiar datos de la Lente"));
  conectar(p.btnAnadir, [this, derecha] { AnadirLenteExistente(derecha); });
  conectar(p.btnExcluir, [this, derecha] { ExcluirLente(derecha); });
  conectar(p.btnTarifa, [this, derecha] { ConsultarTarifa(derecha); });
  conectar(p.btnCopiar, [this, derecha] { CopiarLente(derecha); });
  // Both buttons depend on services that may not be registered. BloquearPanel has to apply the
  // same tests again when it unlocks the panel.
  p.btnAnadir->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));
  p.btnTarifa->setEnabled(bool(Servicios().Productos.ConsultarTarifa));
  g->addWidget(p.btnAnadir, 0, 0);
  g->addWidget(p.btnExcluir, 0, 1);
  g->addWidget(p.btnTarifa, 0, 2);
  g->addWidget(p.btnCopiar, 0, 3);
  int fila = 1;
  auto campo = [&](const QString& etiqueta, QWidget* w) {
    g->addWidget(new QLabel(etiqueta, p.grp), fila, 0);
    g->addWidget(w, fila++, 1, 1, 3);
  };
  p.txtIdProveedor = control(derecha ? "txtLente%1_IdProveedor" : "txtLente%1_IdProveedor", "VPR_PRV_ID");
  p.txtIdProveedor->setReadOnly(true);
  MostrarNombre(p.txtIdProveedor, "cdsProveedores", "PRV_NOMBRE_COMERCIAL");
  AlBuscar(p.txtIdProveedor, [this, derecha] { BuscarProveedorLente(derecha); });
  campo(_("Proveedor"), p.txtIdProveedor);
  p.txtMarca = control("txtLente%1_Marca", "VPR_MAR_ID");
  p.txtMarca->setReadOnly(true);
  MostrarNombre(p.txtMarca, "cdsMarcas", "MAR_MARCA");
  AlBuscar(p.txtMarca, [this, derecha] { BuscarMarcaLente(derecha); });
  campo(_("Marca"), p.txtMarca);
  p.cmbCategoria = Control<TWzLookupComboAvancat>(p.grp, n("cmb%1_Categoria").constData(), ds, "VPR_PRS_ID");
  campo(_("Categoría"), p.cmbCategoria);
  p.txtModelo = control("txt%1_Modelo", "VPR_MODELO");
  campo(_("Modelo"), p.txtModelo);
  p.cmbDiametro = new QComboBox(p.grp);
  p.cmbDiametro->setObjectName(QString::fromLatin1(n("cmb%1_Diametro")));
  // The signal activated comes only from a choice by the user, not from setCurrentIndex.
  // AbrirListasMarca and TarificarCristal can therefore select an entry without pricing the lens
  // again.
  connect(p.cmbDiametro, &QComboBox::activated, this, [this, derecha](int i) {
    EjecutarProtegido([&] {
      TClientDataSet* d = derecha ? cdsOD_Diametros : cdsOI_Diametros;
      // The list and the dataset are filled together, but the dataset may have been closed since,
      // so the index is checked before it is used as a row.
      if (i < 0 || !d->Active() || i >= d->RecordCount()) return;
      // Entries count from 0 and records from 1: the first entry is record 1. Writing the diameter
      // afterwards starts the pricing of the lens.
      d->SetRecNo(i + 1);
      Poner(Lentes(derecha), "VPR_CRIS_DIA_TARIFA", d->FieldByName(S("TAR_DIA_DESDE"))->Value());
    });
  });
  campo(_("Tarifa"), p.cmbDiametro);
  p.txtEje = control("txt%1_Eje", "VPR_CRIS_EJE");
  p.txtCilindro = control("txt%1_Cilindro", "VPR_CRIS_CILINDRO");
  p.txtEsfera = control("txt%1_Esfera", "VPR_CRIS_ESFERA");
  p.txtAdicion = control("txt%1_Adicion", "VPR_CRIS_ADICION");
  for (TWzEditAvancat* e : {p.txtEje, p.txtCilindro, p.txtEsfera, p.txtAdicion}) {
    e->SetIgnorarSimbolMes(true);
    e->setAutoFillBackground(true);
  }
  // Cylinder, sphere and addition are powers in dioptres and get that display. The axis is an
  // angle and is left out.
  for (auto [e, c] : {std::pair{p.txtCilindro, "VPR_CRIS_CILINDRO"}, std::pair{p.txtEsfera, "VPR_CRIS_ESFERA"},
                      std::pair{p.txtAdicion, "VPR_CRIS_ADICION"}})
    MostrarDioptrias(e, ds, c);
  auto* potencias = new QHBoxLayout();
  // Each power box is named, so that a value goes where the person means it to.
  auto potencia = [&](TWzEditAvancat* e, const QString& texto) {
    auto* etiqueta = new QLabel(texto, p.grp);
    etiqueta->setObjectName(e->objectName() + S("_Etiqueta"));
    etiqueta->setBuddy(e);
    potencias->addWidget(etiqueta);
    potencias->addWidget(e);
    return etiqueta;
  };
  // The order of the powers follows the setting: axis, cylinder, sphere or the reverse.
  const bool esferaPrimero = dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1;
  const std::pair<TWzEditAvancat*, QString> eje{p.txtEje, _("Eje")}, cil{p.txtCilindro, _("Cilindro")},
      esf{p.txtEsfera, _("Esfera")};
  // A setting of 1 gives sphere, cylinder, axis. Another value, or no data module, gives axis,
  // cylinder, sphere. The addition is placed last in both cases.
  for (const auto& [e, texto] : esferaPrimero ? std::array{esf, cil, eje} : std::array{eje, cil, esf}) potencia(e, texto);
  p.lblAdicion = potencia(p.txtAdicion, _("Adición"));
  g->addWidget(new QLabel(_("Potencia"), p.grp), fila, 0);
  g->addLayout(potencias, fila++, 1, 1, 3);
  p.txtPVP = control("txt%1_PVP", "VPR_PVP_SIN_SUPLEMENTOS");
  campo(derecha ? _("Precio Lente Derecha") : _("Precio Lente Izquierda"), p.txtPVP);
  // Said when the price lists give the lens no price, so that a price of 0 is never left unsaid.
  p.lblSinPrecio = new QLabel(_("La tarifa no tiene precio para esta Lente: escriba su precio."), p.grp);
  p.lblSinPrecio->setObjectName(QString::fromLatin1(n("lbl%1_SinPrecio")));
  p.lblSinPrecio->setWordWrap(true);
  p.lblSinPrecio->hide();
  g->addWidget(p.lblSinPrecio, fila++, 1, 1, 3);
  p.btnBuscarSuplemento = boton("btn%1_BuscarSuplemento", _("Buscar Suplemento"));
  p.btnNuevoSuplemento = boton("btn%1_NuevoSuplemento", _("Nuevo Suplemento"));
  p.btnEliminarSuplemento = boton("btn%1_EliminarSuplemento", _("Eliminar Suplemento"));
  conectar(p.btnBuscarSuplemento, [this, derecha] { BuscarSuplemento(derecha); });
  conectar(p.btnNuevoSuplemento, [this, derecha] { NuevoSuplemento(derecha); });
  conectar(p.btnEliminarSuplemento, [this, derecha] { EliminarSuplemento(derecha); });
  g->addWidget(p.btnBuscarSuplemento, fila, 0);
  g->addWidget(p.btnNuevoSuplemento, fila, 1);
  g->addWidget(p.btnEliminarSuplemento, fila++, 2);
  p.gridSuplementos = new TGridDatos(p.grp);
  p.gridSuplementos->setObjectName(QString::fromLatin1(n("gridSuplementos%1")));
  // The cursor is still empty here. Its captions, visible columns and type names are set in
  // Preparar.
  p.gridSuplementos->SetDataSet(Suplementos(derecha));
  p.gridSuplementos->SetEditable(true);
  g->addWidget(p.gridSuplementos, fila++, 0, 1, 4);
  return p.grp;
}

void TfrmVentas_As_Gafas::keyPressEvent(QKeyEvent* e) {
  // F5 adds a frame by bar code, as in the sales document.
  if (e->key() == Qt::Key_F5) {
    EjecutarProtegido([this] { AnadirMonturaCodigoBarras(); });
    return;
  }
  TfrmFicha::keyPressEvent(e);
}

// --- examination ----------------------------------------------------------------------------------

QVariant TfrmVentas_As_Gafas::Opt(const QString& columna) const { return Valor(qryOptometria, columna); }

// A pair without a type reads as 0, which AsignarLentesEnStock takes as not chosen yet.
int TfrmVentas_As_Gafas::TipoGafas() const { return V(cdsGafas, "GAF_GTP_ID").toInt(); }

// The function passed along loads the examination, since the one shown so far belongs to whoever
// was the customer before.
void TfrmVentas_As_Gafas::ElegirCliente() {
  Asistente::ElegirCliente(this, cdsVenta, qryCliente, txtClient, [this] { CargarUltimaOptometria(); });
}

// Puts the last examination on the sale, shows it and carries its distances to the pair. It must
// be assigned before it is shown, because Opt reads from the query that MostrarOptometria opens.
void TfrmVentas_As_Gafas::CargarUltimaOptometria() {
  AsignarUltimaOptometria(cdsVenta);
  MostrarOptometria();
  // Taken over only while the sale has none, so a value already on the sale is respected.
  if (V(cdsVenta, "VTA_OFT_ID").toLongLong() == 0 && !Opt(S("OPT_OFT_ID")).isNull())
    Poner(cdsVenta, "VTA_OFT_ID", Opt(S("OPT_OFT_ID")));
  Taller_Optometria();
}

void TfrmVentas_As_Gafas::MostrarOptometria() {
  Asistente::MostrarOptometria(qryOptometria, cdsVenta, grpOptometria, lblOD_Optometria, lblOI_Optometria, false);
  // The far distances are offered while the pair has none, as if typed.
  if (VentasGafas::Medida(V(cdsGafas, "GAF_DIP")).value_or(0) == 0 && HayFila(cdsGafas)) {
    const QVariant ip = Opt(S("OPT_IP_LEJOS"));
    // A missing distance is stored as 0, not as null. The test above treats both alike, so the
    // distances are offered again the next time an examination is shown.
    Poner(cdsGafas, "GAF_DIP", ip.isNull() ? QVariant(0) : ip);
    Poner(cdsGafas, "GAF_DNP_DERECHA", Medida(VentasGafas::DistanciaNasopupilar(Opt(S("OPT_OD_NP_LEJOS")), ip)));
    Poner(cdsGafas, "GAF_DNP_IZQUIERDA", Medida(VentasGafas::DistanciaNasopupilar(Opt(S("OPT_OI_NP_LEJOS")), ip)));
  }
}

// --- the pair -------------------------------------------------------------------------------------

void TfrmVentas_As_Gafas::MostrarGafas() {
  // Runs whenever another pair becomes the current one. IdGafas is set first because the filters
  // below and each new line take the pair's key from it.
  IdGafas = V(cdsGafas, "GAF_ID").toLongLong();
  const QString id = QString::number(IdGafas);
  // Group, side and pair decide where a line appears. With pair 7 shown, a line of group 2 with
  // VPR_DERECHO = 1 and VPR_GAF_ID = 7 is in cdsLentesOD alone, provided VPR_IZQUIERDO is not also
  // 1.
  cdsMonturas->SetFilter(S("VPR_PRG_ID = 1 and VPR_GAF_ID = ") + id);
  cdsLentesOD->SetFilter(S("VPR_PRG_ID = 2 and VPR_DERECHO = 1 and VPR_GAF_ID = ") + id);
  cdsLentesOI->SetFilter(S("VPR_PRG_ID = 2 and VPR_IZQUIERDO = 1 and VPR_GAF_ID = ") + id);
  for (TClientDataSet* ds : {cdsMonturas, cdsLentesOD, cdsLentesOI}) {
    ds->SetFiltered(true);
    // Places the cursor on a row that passes the new filter, so the linked supplements and the
    // boxes show this pair.
    ds->First();
  }
  AbrirListasMarca(true);
  AbrirListasMarca(false);
  PintarTotal();
  // The colours left by AsignarLentesEnStock speak of the previous pair's lenses, so both sides
  // return to white.
  PintarPotencias(true, Qt::white);
  PintarPotencias(false, Qt::white);
  TallerCalcularMontDAtos();
}

void TfrmVentas_As_Gafas::Venta_EnEdicio() { VentaEnEdicion(cdsVenta); }

// Fills a line just inserted in one of the three cursors; which one is told by its address. The
// frame gets its group and perhaps a category, a lens also its side and the powers of the
// examination.
void TfrmVentas_As_Gafas::InicializarLineaGafas(TClientDataSet& ds) {
  // Cylinder and sphere are set below and would each start a price lookup for a lens that has no
  // brand yet.
  const QScopedValueRollback<bool> sinPrecio(Tarificando, true);
  auto set = [&](const char* c, const QVariant& v) { ds.FieldByName(S(c))->SetValue(v); };
  InicializarLinea(ds, cdsVenta, "VPR_GAF_ID", IdGafas, "VPR_PVP_SIN_SUPLEMENTOS");
  if (&ds == cdsMonturas) {
    set("VPR_PRG_ID", 1);
    if (TipoGafas() == VentasGafas::Sol) set("VPR_PRS_ID", 2);
    return;
  }
  const bool derecha = &ds == cdsLentesOD;
  // Completes the column names of the examination: OPT_OD_EJE for the right eye, OPT_OI_EJE for
  // the left. The sphere's column depends on the type of glasses as well, so ColumnaEsfera
  // supplies it.
  const QString o = derecha ? S("OD") : S("OI");
  set("VPR_PRG_ID", 2);
  set(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO", 1);
  set("VPR_CRIS_EJE", Opt(S("OPT_") + o + S("_EJE")));
  set("VPR_CRIS_CILINDRO", Opt(S("OPT_") + o + S("_CILINDRO")));
  set("VPR_CRIS_ADICION", Opt(S("OPT_") + o + S("_ADICION")));
  set("VPR_CRIS_ESFERA", Opt(VentasGafas::ColumnaEsfera(TipoGafas(), o)));
}

// Writes the pair's price from its parts, replacing a total typed by hand. The supplements of a
// lens come from the aggregate and not from VPR_SUPLEMENTO_IMPORTE, because that column is brought
// up to date only when the lens is posted. A lens that is absent contributes null.
void TfrmVentas_As_Gafas::RefrescarTotal() {
  if (!HayFila(cdsGafas)) return;
  Poner(cdsGafas, "GAF_PVP", QVariant::fromValue(VentasGafas::PrecioGafas(
                                 {V(cdsMonturas, "VPR_PVP_SIN_SUPLEMENTOS"), V(cdsMonturas, "VPR_SUPLEMENTO_IMPORTE"),
                                  V(cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"),
                                  HayFila(cdsLentesOD) ? cdsSuplementosOD->AggregateByName(S("Total")).Value() : QVariant(),
                                  V(cdsLentesOI, "VPR_PVP_SIN_SUPLEMENTOS"),
                                  HayFila(cdsLentesOI) ? cdsSuplementosOI->AggregateByName(S("Total")).Value() : QVariant()})));
  // Painted here as well, so the colour does not depend on the change handler of GAF_PVP having
  // run.
  PintarTotal();
}

void TfrmVentas_As_Gafas::iRefrescarTotals(TClientDataSet&) { RefrescarTotal(); }

// Compares the stored price of the pair with the sum of its parts. If the parts give 180 and
// GAF_PVP holds 150 the box turns green and the property lima is set; with 180 in both it is
// yellow. It changes no data.
void TfrmVentas_As_Gafas::PintarTotal() {
  const Money suma = VentasGafas::PrecioGafas(
      {V(cdsMonturas, "VPR_PVP_SIN_SUPLEMENTOS"), V(cdsMonturas, "VPR_SUPLEMENTO_IMPORTE"),
       V(cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"),
       HayFila(cdsLentesOD) && cdsSuplementosOD->Active() ? cdsSuplementosOD->AggregateByName(S("Total")).Value() : QVariant(),
       V(cdsLentesOI, "VPR_PVP_SIN_SUPLEMENTOS"),
       HayFila(cdsLentesOI) && cdsSuplementosOI->Active() ? cdsSuplementosOI->AggregateByName(S("Total")).Value() : QVariant()});
  const bool lima = VariantAMoneda(V(cdsGafas, "GAF_PVP")) != suma;
  txtImporteTotal->setProperty("lima", lima);
  QPalette p = txtImporteTotal->palette();
  p.setColor(QPalette::Base, lima ? QColor(Qt::green) : QColor(Qt::yellow));
  txtImporteTotal->setPalette(p);
}

void TfrmVentas_As_Gafas::PintarPotencias(bool derecha, const QColor& color) {
  TPanelLente& p = Panel(derecha);
  for (QLineEdit* e : {static_cast<QLineEdit*>(p.txtEje), static_cast<QLineEdit*>(p.txtCilindro),
                       static_cast<QLineEdit*>(p.txtEsfera), static_cast<QLineEdit*>(p.txtAdicion)}) {
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, color);
    e->setPalette(pal);
  }
}

// Called before the assistant leaves the pair as it stands: adding another, moving, saving and
// printing.
void TfrmVentas_As_Gafas::GuardarGafas() { GuardarPedido(cdsGafas, {cdsMonturas, cdsLentesOD, cdsLentesOI}); }

// The current pair is saved before the new one is appended, as the line cursors are about to be
// filtered to the new key. Taller_Optometria comes last because it fills the distances of the pair
// then shown.
void TfrmVentas_As_Gafas::NuevasGafas() {
  if (!Confirmar(_("¿ Desea añadir otras Gafas a la Venta ?"))) return;
  GuardarGafas();
  cdsGafas->Append();
  cdsGafas->Post();
  MostrarGafas();
  Taller_Optometria();
}

void TfrmVentas_As_Gafas::MoverGafas(int como) {
  GuardarGafas();
  if (!Mover(cdsGafas, como)) return;
  // Moving can end on the same pair, for instance "Primero" when already on the first. The panels
  // are rebuilt only when the key really changed.
  if (V(cdsGafas, "GAF_ID").toLongLong() != IdGafas) MostrarGafas();
}

// Deletes a line and, for a lens, its supplements. The supplements cursor must be the one linked
// to that same line, since it is emptied completely. A frame passes nullptr.
void TfrmVentas_As_Gafas::EliminarLinea(TClientDataSet* lineas, TClientDataSet* suplementos) {
  if (!HayFila(lineas)) return;
  // The supplements go with their lens: the cloned cursor does not take them along.
  if (suplementos) {
    // A supplement being typed is given up first, so the loop deals with stored rows only.
    if (suplementos->Editing()) suplementos->Cancel();
    while (suplementos->Active() && !suplementos->IsEmpty()) suplementos->Delete();
  }
  // If the line was still being inserted, cancelling already makes it disappear, so whether a row
  // remains is tested again before deleting.
  if (lineas->Editing()) lineas->Cancel();
  if (!lineas->IsEmpty()) lineas->Delete();
}

// Goes from the inside out, supplements, lines and then the pair, because the lines are found
// through the pair and the supplements through their lens. The assistant closes afterwards.
void TfrmVentas_As_Gafas::EliminarGafas() {
  if (!Confirmar(_("¿ Desea borrar estas Gafas ?"))) return;
  EliminarLinea(cdsMonturas, nullptr);
  EliminarLinea(cdsLentesOD, cdsSuplementosOD);
  EliminarLinea(cdsLentesOI, cdsSuplementosOI);
  // A pair still in insertion was not stored yet, so cancelling it is enough; a stored one must
  // leave edit mode before it is deleted.
  if (cdsGafas->State() == TDataSetState::dsInsert) cdsGafas->Cancel();
  else if (HayFila(cdsGafas)) {
    if (cdsGafas->Editing()) cdsGafas->Cancel();
    cdsGafas->Delete();
  }
  // The sale's concept, discount and totals follow the pairs that remain.
  Terminar(true);
}

// Describes the pair shown by its type, the models and which of its three lines exist. All cursors
// must therefore stand on the same pair when it is called.
QString ConceptoVenta(TfrmVentas_As_Gafas& a) {
  return VentasGafas::Concepto(HayFila(a.cdsMonturas), V(a.cdsGafas, "GAF_GTP_ID").toInt(),
                               V(a.cdsMonturas, "VPR_MODELO").toString(), HayFila(a.cdsLentesOD),
                               V(a.cdsLentesOD, "VPR_MODELO").toString(), HayFila(a.cdsLentesOI),
                               V(a.cdsLentesOI, "VPR_MODELO").toString());
}

void TfrmVentas_As_Gafas::Terminar(bool volverAVenta) {
  // Without a pair left the concept follows the sale's lines, as for products added.
  if (volverAVenta) DevolverAVenta(Venta, HayFila(cdsGafas) ? std::optional(ConceptoVenta(*this)) : std::nullopt);
  MostrarVenta(Venta);
  // Set before closing: if the close asks Cerrar, Guardar then answers true at once and does not
  // save or ask a second time.
  terminado_ = true;
  CerrarConfirmando(false, false);
}

// Settles how the assistant ends. It returns false only when the user chooses to go on working;
// without changes, after discarding and after saving it closes and returns true. With preguntar,
// Cerrar asks Cierre for the variant that the save button does not.
bool TfrmVentas_As_Gafas::Guardar(bool preguntar) {
  if (terminado_) return true;
  // An edit still open in the frame, either lens or the pair is reported to Cierre, since it has
  // not reached the sale's rows yet.
  const bool editando = cdsMonturas->Editing() || cdsLentesOD->Editing() || cdsLentesOI->Editing() || cdsGafas->Editing();
  switch (Cierre(editando, preguntar)) {
    case TCierre::SinCambios: Terminar(false); return true;
    case TCierre::Seguir: return false;
    case TCierre::Descartar:
      // The supplements are listed before their lenses and the pair last. The snapshot taken in
      // Preparar says what to put back.
      Descartar({cdsSuplementosOD, cdsSuplementosOI, cdsMonturas, cdsLentesOD, cdsLentesOI, cdsGafas}, foto_, Venta);
      Terminar(false);
      return true;
    case TCierre::Guardar: break;
  }
  GuardarGafas();
  // Saving can leave the cursor on another pair. Terminar builds the concept from the current pair
  // and its lines, so the cursor goes back to the pair the lines are filtered to.
  if (cdsGafas->Active() && !cdsGafas->IsEmpty() && V(cdsGafas, "GAF_ID").toLongLong() != IdGafas)
    cdsGafas->Locate(S("GAF_ID"), IdGafas);
  Terminar(true);
  return true;
}

// Closing the window follows the same path as the save button, but with the question.
bool TfrmVentas_As_Gafas::Cerrar() { return Guardar(true); }

// --- frame ----------------------------------------------------------------------------------------

void TfrmVentas_As_Gafas::AnadirMonturaExistente() {
  if (HayFila(cdsMonturas)) {
    if (!Confirmar(_("¿ Desea eliminar la Montura actual ?"))) return;
    EliminarLinea(cdsMonturas, nullptr);
  }
  TFiltroElegirProducto filtro;
  filtro.grupo = 1;
  ElegirProducto(this, filtro, [this](qint64 id) {
    // The line comes back posted, and is opened again so that the user can go straight on to
    // adjust the frame.
    MonturaSeleccionada(id);
    if (HayFila(cdsMonturas)) cdsMonturas->Edit();
  });
}

void TfrmVentas_As_Gafas::AnadirMonturaCodigoBarras() {
  if (!dmProductos_Rutinas) return;
  if (HayFila(cdsMonturas)) {
    if (!Confirmar(_("¿ Desea eliminar la Montura actual ?"))) return;
    EliminarLinea(cdsMonturas, nullptr);
  }
  // Both are filled in by the bar code reading. When it returns false neither is used and no line
  // is added.
  qint64 producto = 0;
  int unidades = 1;
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(0, 1, 0, 0, 0, producto, unidades))
    MonturaSeleccionada(producto, unidades);
}

// Adds a catalogue product to the sale as a line of the current pair. PasarLinea returns no
// dataset when nothing was added, and then there is nothing to complete. The flag derecha matters
// only for lenses; a frame is passed with false.
void TfrmVentas_As_Gafas::AnadirLinea(qint64 idProducto, int unidades, int grupo, bool derecha) {
  TClientDataSet* l = PasarLinea(Venta, idProducto, unidades, "VPR_GAF_ID", IdGafas);
  if (!l) return;
  if (grupo == Ventas::kGrupoCristales) {
    // The side is what the filters of cdsLentesOD and cdsLentesOI look for, so without it the lens
    // would appear in neither panel.
    l->FieldByName(S(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO"))->SetValue(1);
    // A catalogue lens carries the powers it is made with; those it leaves empty (a lens made to
    // order) are the examination's, as for a lens typed in.
    const QScopedValueRollback<bool> sinPrecio(Tarificando, true);
    const QString o = derecha ? S("OD") : S("OI");
    const bool adicion = l->FieldByName(S("VPR_PRS_ID"))->AsInteger() != Ventas::kSubgrupoSinAdicion;
    const std::pair<const char*, QString> potencias[] = {
        {"VPR_CRIS_EJE", S("OPT_") + o + S("_EJE")},
        {"VPR_CRIS_CILINDRO", S("OPT_") + o + S("_CILINDRO")},
        {"VPR_CRIS_ESFERA", VentasGafas::ColumnaEsfera(TipoGafas(), o)},
        {"VPR_CRIS_ADICION", adicion ? S("OPT_") + o + S("_ADICION") : QString()}};
    // A power of 0 from the catalogue is a value and stays; only a null one is filled. The
    // addition has an empty column name when the category has none, which skips it.
    for (const auto& [campo, columna] : potencias) {
      TField* f = l->FieldByName(S(campo));
      if (f->IsNull() && !columna.isEmpty() && !Opt(columna).isNull()) f->SetValue(Opt(columna));
    }
  }
  l->Post();
  // The line was written through another dataset, so the three cursors are placed on their first
  // row to pick it up before the total is read from them.
  for (TClientDataSet* ds : {cdsMonturas, cdsLentesOD, cdsLentesOI}) ds->First();
  RefrescarTotal();
}

// Besides adding the line it copies the measures of the frame to the workshop data, which
// AnadirLinea does not do.
void TfrmVentas_As_Gafas::MonturaSeleccionada(qint64 idProducto, int unidades) {
  AnadirLinea(idProducto, unidades, 1, false);
  if (!HayFila(cdsMonturas)) return;
  Taller_Montura();
}

void TfrmVentas_As_Gafas::ExcluirMontura() {
  if (!HayFila(cdsMonturas)) return;
  if (!Confirmar(_("¿ Desea eliminar la Montura ?"))) return;
  EliminarLinea(cdsMonturas, nullptr);
  RefrescarTotal();
}

void TfrmVentas_As_Gafas::BuscarProveedorMontura() {
  // The same right to type that Preparar worked out. The search is tested separately because it
  // writes to the line without typing.
  if (!txtMontura_IdProveedor->isEnabled() || !dsMonturas->AutoEdit()) return;
  ElegirDeLista(this, _("Buscar Proveedor"), cdsProveedores_Monturas, cdsMonturas, "VPR_PRV_ID");
}

void TfrmVentas_As_Gafas::BuscarMarcaMontura() {
  if (!txtMontura_IdMarca->isEnabled() || !dsMonturas->AutoEdit() || !cdsMarcas->Active()) return;
  // Offers the visible brands of the frame's supplier within group 1. A frame without supplier
  // gives MAR_PRV_ID = 0. The filter is set anew each time because the lenses use the same list.
  cdsMarcas->SetFilter(S("MAR_OCULTO = 0 and MAR_PRV_ID = ") + QString::number(V(cdsMonturas, "VPR_PRV_ID").toLongLong()) +
                       S(" and MAR_PRG_ID = 1"));
  cdsMarcas->SetFiltered(true);
  ElegirDeLista(this, _("Buscar Marca"), cdsMarcas, cdsMonturas, "VPR_MAR_ID");
}

// --- lenses ---------------------------------------------------------------------------------------

void TfrmVentas_As_Gafas::AnadirLenteExistente(bool derecha) {
  TClientDataSet* l = Lentes(derecha);
  if (HayFila(l)) {
    if (!Confirmar(derecha ? _("¿ Desea eliminar la Lente Derecha actual ?") : _("¿ Desea eliminar la Lente Izquierda actual ?")))
      return;
    // Takes the supplements along, and must come before the new lens so that the panel does not
    // hold two.
    EliminarLinea(l, Suplementos(derecha));
  }
  const QString o = derecha ? S("OD") : S("OI");
  // A power that the examination does not have counts as 0 in the search. The sphere is that of
  // the type of glasses, as in InicializarLineaGafas.
  const double cil = Opt(S("OPT_") + o + S("_CILINDRO")).toDouble();
  const double esf = Opt(VentasGafas::ColumnaEsfera(TipoGafas(), o)).toDouble();
  TFiltroElegirProducto filtro;
  filtro.grupo = 2;
  filtro.optica = IdDepositoLentes;
  filtro.potencias = TFiltroElegirProducto::TPotencias{cil, cil, esf, esf};
  ElegirProducto(this, filtro, [this, derecha](qint64 id) { derecha ? LenteODSeleccionada(id) : LenteOISeleccionada(id); });
}

// The lists are opened again after the line is added, since its brand decides which diameters and
// supplements can be chosen.
void TfrmVentas_As_Gafas::LenteODSeleccionada(qint64 idProducto) {
  AnadirLinea(idProducto, 1, 2, true);
  AbrirListasMarca(true);
}

void TfrmVentas_As_Gafas::LenteOISeleccionada(qint64 idProducto) {
  AnadirLinea(idProducto, 1, 2, false);
  AbrirListasMarca(false);
}

// Loads the diameters and supplements that exist for the lens's brand. Everything is closed and
// cleared first, so a lens without brand is left with empty lists and not with those of the
// previous one.
void TfrmVentas_As_Gafas::AbrirListasMarca(bool derecha) {
  TClientDataSet* d = derecha ? cdsOD_Diametros : cdsOI_Diametros;
  TClientDataSet* s = derecha ? cdsOD_Suplementos_Marca : cdsOI_Suplementos_Marca;
  QComboBox* cmb = Panel(derecha).cmbDiametro;
  const qint64 marca = V(Lentes(derecha), "VPR_MAR_ID").toLongLong();
  d->Close();
  s->Close();
  cmb->clear();
  if (marca == 0) return;
  // One row for each starting diameter. A start of 65 whose highest end is 70 reads "65 - 70"; if
  // the end is empty, NULLIF makes it null, the joined text is null too and COALESCE leaves just
  // "65".
  d->SetCommandText(S("SELECT TAR_DIA_DESDE, TAR_DIA_DESDE || COALESCE(' - ' || NULLIF(MAX(TAR_DIA_HASTA), ''), '') "
                      "AS TAR_DIAMETRO FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = :MAR_ID GROUP BY TAR_DIA_DESDE "
                      "ORDER BY TAR_DIA_DESDE"));
  d->ParamByName(S("MAR_ID")).SetValue(marca);
  d->Open();
  const QString actual = V(Lentes(derecha), "VPR_CRIS_DIA_TARIFA").toString();
  // Stays at -1, nothing selected, when the lens has no diameter or one that the brand does not
  // list.
  int elegido = -1;
  for (d->First(); !d->Eof(); d->Next()) {
    cmb->addItem(d->FieldByName(S("TAR_DIAMETRO"))->AsString());
    if (d->FieldByName(S("TAR_DIA_DESDE"))->AsString() == actual) elegido = cmb->count() - 1;
  }
  cmb->setCurrentIndex(elegido);
  // The handler also marks that the query is set up. The calculated fields must be added just
  // once, while later calls only change the brand.
  if (!s->OnCalcFields) {
    s->SetCommandText(S("SELECT DISTINCT S.SUP_ID, T.SUT_TIPO, S.SUP_SUPLEMENTO, S.SUP_DESCRIPCION, S.SUP_SUT_ID, "
                        "X.SXP_PVO, X.SXP_PVP, X.SXP_PORCENTAJE FROM PR_CRIS_SUP_X_MAR X "
                        "JOIN PR_CRIS_SUPLEMENTOS S ON S.SUP_ID = X.SXP_SUP_ID LEFT JOIN PR_CRIS_SUP_TIPOS T ON T.SUT_ID = S.SUP_SUT_ID "
                        "WHERE X.SXP_MAR_ID = :MAR_ID ORDER BY S.SUP_SUT_ID, S.SUP_DESCRIPCION"));
    s->AddCalcField(S("PVO"), TFieldType::ftMoney);
    s->AddCalcField(S("PVP"), TFieldType::ftMoney);
    // A supplement with a percentage is worked out from the lens's cost and price at the time the
    // row is calculated; one without takes its fixed amounts. The lens is looked up inside, so
    // opening the list again gives figures for the present price.
    s->OnCalcFields = [this, derecha](TClientDataSet& r) {
      const Money pct = VariantAMoneda(r.FieldByName(S("SXP_PORCENTAJE"))->Value());
      TClientDataSet* l = Lentes(derecha);
      if (!pct.IsZero()) {
        r.FieldByName(S("PVO"))->SetAsMoney(VentasGafas::ImportePorcentaje(VariantAMoneda(V(l, "VPR_PVO")), pct));
        r.FieldByName(S("PVP"))->SetAsMoney(
            VentasGafas::ImportePorcentaje(VariantAMoneda(V(l, "VPR_PVP_SIN_SUPLEMENTOS")), pct));
      } else {
        r.FieldByName(S("PVO"))->SetValue(r.FieldByName(S("SXP_PVO"))->Value());
        r.FieldByName(S("PVP"))->SetValue(r.FieldByName(S("SXP_PVP"))->Value());
      }
    };
  }
  s->ParamByName(S("MAR_ID")).SetValue(marca);
  s->Open();
}

// Looks up cost and price of a lens by brand, diameter, cylinder and sphere and writes them to the
// line. The field passed serves only to find its dataset, so any field of the line will do.
void TfrmVentas_As_Gafas::TarificarCristal(TField& campo) {
  // The diameter written at the end has this method as its handler. Without this test and the flag
  // below it would call itself, and code filling several fields would price the lens at each one.
  if (Tarificando) return;
  const QScopedValueRollback<bool> flag(Tarificando, true);
  TClientDataSet& l = *campo.DataSet();
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  // The shared tariff module is used when there is one. Otherwise one is made for this call, and
  // propio keeps it alive until the method returns.
  std::unique_ptr<TdmTarifas> propio;
  TdmTarifas* tarifas = dmTarifas;
  if (!tarifas) {
    propio = std::make_unique<TdmTarifas>();
    tarifas = propio.get();
  }
  Money coste, pvp;
  QVariant rango, diametro;
  // Cost, price and the two last values are results. The diameter can come back different from the
  // one passed in, which is why it is written to the line and selected in the list afterwards.
  tarifas->TarificarLent(v("VPR_MAR_ID").toLongLong(), v("VPR_CRIS_DIA_TARIFA").toString(), v("VPR_CRIS_CILINDRO").toDouble(),
                         v("VPR_CRIS_ESFERA").toDouble(), coste, pvp, rango, diametro, ElegirRangoEnVentana(this));
  // The notice asks for a price only if the lens has a brand, the lists give 0 and it is not a
  // catalogue product. It is set before the return below, so a catalogue lens hides a notice left
  // from earlier.
  if (&l == cdsLentesOD || &l == cdsLentesOI)
    if (QLabel* aviso = Panel(&l == cdsLentesOD).lblSinPrecio)
      aviso->setVisible(pvp.IsZero() && v("VPR_MAR_ID").toLongLong() != 0 && v("VPR_PRD_ID").toLongLong() == 0);
  // A catalogue lens the price lists do not price keeps the price and cost of its product.
  if (pvp.IsZero() && v("VPR_PRD_ID").toLongLong() != 0) return;
  // The tariff's price carries the category's VAT; under the invoicing type's it moves there.
  if (const std::optional<Ventas::TIva> categoria = Ventas::IvaSubgrupo(v("VPR_PRS_ID")))
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente,
                                        {.tipoFacturacion = Ventas::IvaTipoFacturacion(V(cdsVenta, "VTA_FAC_FTP_ID"))})) {
      // Rate and price change together: the line takes the rate of the invoicing type and the
      // price is carried over from the category's rate. Doing one without the other would leave a
      // price that does not match its VAT.
      if (!l.Editing()) l.Edit();
      Ventas::AsignarIva(l, *i);
      pvp = Ventas::PrecioEnIvaLinea(pvp, categoria->iva, i->iva);
    }
  if (!l.Editing()) l.Edit();
  l.FieldByName(S("VPR_PVO"))->SetAsMoney(coste);
  // Fires the refresh of the pair's total, which does not depend on Tarificando.
  l.FieldByName(S("VPR_PVP_SIN_SUPLEMENTOS"))->SetAsMoney(pvp);
  // An empty diameter is stored as null and not as an empty text.
  l.FieldByName(S("VPR_CRIS_DIA_TARIFA"))->SetValue(diametro.toString().isEmpty() ? QVariant() : diametro);
  const bool derecha = &l == cdsLentesOD;
  if (&l == cdsLentesOD || &l == cdsLentesOI) {
    QComboBox* cmb = Panel(derecha).cmbDiametro;
    TClientDataSet* d = derecha ? cdsOD_Diametros : cdsOI_Diametros;
    // Follows the diameter that was really priced. If the brand's list does not hold it, no entry
    // is selected.
    int elegido = -1;
    if (d->Active())
      for (int i = 0; i < d->RecordCount(); ++i)
        if (d->ValueAt(i, d->FieldByName(S("TAR_DIA_DESDE"))->Index()).toString() == diametro.toString()) elegido = i;
    cmb->setCurrentIndex(elegido);
  }
}

void TfrmVentas_As_Gafas::ConsultarTarifa(bool derecha) {
  const qint64 marca = V(Lentes(derecha), "VPR_MAR_ID").toLongLong();
  if (marca == 0 || !Servicios().Productos.ConsultarTarifa) return;
  // The price list may call back later, when the assistant has been closed. The pointer is then
  // null and the answer is dropped.
  QPointer<TfrmVentas_As_Gafas> a(this);
  Servicios().Productos.ConsultarTarifa(
      this, marca,
      [a, derecha](const Money& precio) {
        if (a) derecha ? a->PrecioTarifaOD(precio) : a->PrecioTarifaOI(precio);
      },
      [a, derecha](qint64 sxp, const Money& importe) {
        if (a) derecha ? a->SuplementoTarifaOD(sxp, importe) : a->SuplementoTarifaOI(sxp, importe);
      });
}

// Takes a price picked in the price list. The supplements present are removed, because those
// chosen with that price arrive one by one through AnadirSuplementoTarifa.
void TfrmVentas_As_Gafas::AplicarPrecioTarifa(bool derecha, Money precio) {
  TClientDataSet* l = Lentes(derecha);
  if (!HayFila(l)) return;
  {
    // The chosen price must stay as it is, so no lookup may run while it is written.
    const QScopedValueRollback<bool> flag(Tarificando, true);
    Poner(l, "VPR_PVP_SIN_SUPLEMENTOS", QVariant::fromValue(precio));
  }
  TClientDataSet* s = Suplementos(derecha);
  // A supplement still being typed is given up before the rest are deleted.
  if (s->Editing()) s->Cancel();
  while (!s->IsEmpty()) s->Delete();
  RefrescarTotal();
}

// The common way to add a finished supplement, used by the search, the price list and the copy
// between lenses. The lens is opened for editing so its next post recalculates its own supplement
// amount.
void TfrmVentas_As_Gafas::NuevoSuplementoDe(bool derecha, const QVariant& tipo, const QVariant& ref, const QVariant& desc,
                                            const QVariant& pvo, const QVariant& pvp) {
  TClientDataSet* l = Lentes(derecha);
  if (!l->Editing()) l->Edit();
  TClientDataSet* s = Suplementos(derecha);
  // A supplement left open in the grid is kept by posting it before the new row starts.
  if (s->Editing()) s->Post();
  s->Append();
  s->FieldByName(S("VSP_SUT_ID"))->SetValue(tipo);
  s->FieldByName(S("VSP_REF_FABRICANTE"))->SetValue(ref);
  s->FieldByName(S("VSP_SUPLEMENTO"))->SetValue(desc);
  s->FieldByName(S("VSP_PVO"))->SetValue(pvo);
  // The price's handler would schedule a post of its own, which is not needed as the row is posted
  // here. It is put back right after, since later typing in the grid relies on it.
  const auto aviso = s->FieldByName(S("VSP_PVP"))->OnChange;
  s->FieldByName(S("VSP_PVP"))->OnChange = nullptr;
  s->FieldByName(S("VSP_PVP"))->SetValue(pvp);
  s->FieldByName(S("VSP_PVP"))->OnChange = aviso;
  // Posting fires AfterPost, which brings the new amount into the pair's price.
  s->Post();
}

void TfrmVentas_As_Gafas::AnadirSuplementoTarifa(bool derecha, qint64 sxpId, Money importe) {
  if (!HayFila(Lentes(derecha))) return;
  // The brand's supplement as the main database holds it, by the key the price list returns.
  QSqlQuery q(QSqlDatabase::database(cdsVenta->ConnectionName(), false));
  q.prepare(S("SELECT S.SUP_SUT_ID, S.SUP_SUPLEMENTO, S.SUP_DESCRIPCION, X.SXP_PVO FROM PR_CRIS_SUP_X_MAR X "
              "JOIN PR_CRIS_SUPLEMENTOS S ON S.SUP_ID = X.SXP_SUP_ID WHERE X.SXP_ID = ?"));
  q.addBindValue(sxpId);
  // A failed query stops here with the server's message, before any supplement has been added.
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  QVariant tipo, ref, desc, pvo;
  // If the key finds nothing, type, reference, description and cost stay empty and the supplement
  // is still added with the amount given.
  if (q.next()) {
    tipo = q.value(0);
    ref = q.value(1);
    desc = q.value(2);
    pvo = q.value(3);
  }
  q.finish();
  // The amount is the one the price list handed over, while the cost comes from the database.
  NuevoSuplementoDe(derecha, tipo, ref, desc, pvo, QVariant::fromValue(importe));
}

void TfrmVentas_As_Gafas::BuscarSuplemento(bool derecha) {
  // Supplements hang on the line's key, so there must be a lens line before one can be added.
  if (V(Lentes(derecha), "ID_LINEA").toLongLong() == 0) {
    MostrarAviso(_("Debe especificar primero la Lente"));
    return;
  }
  TClientDataSet* m = derecha ? cdsOD_Suplementos_Marca : cdsOI_Suplementos_Marca;
  if (!m->Active()) return;
  // Read again so the listed percentage prices follow the lens's price now.
  m->Close();
  m->Open();
  TWzBuscarFitxa b(this);
  b.Titol = _("Buscar Suplemento");
  b.Dades = m;
  b.CampID = S("SUP_ID");
  b.MostrarCampID = true;
  QVariant v;
  b.BuscarModal(v);
  // Nothing is added when the search is left without a choice.
  if (v.isNull() || !m->Locate(S("SUP_ID"), v)) return;
  // A percentage is taken of the lens's cost and price as they stand now.
  QVariant pvo = m->FieldByName(S("SXP_PVO"))->Value(), pvp = m->FieldByName(S("SXP_PVP"))->Value();
  const Money pct = VariantAMoneda(m->FieldByName(S("SXP_PORCENTAJE"))->Value());
  if (!pct.IsZero()) {
    TClientDataSet* l = Lentes(derecha);
    pvo = QVariant::fromValue(VentasGafas::ImportePorcentaje(VariantAMoneda(V(l, "VPR_PVO")), pct));
    pvp = QVariant::fromValue(VentasGafas::ImportePorcentaje(VariantAMoneda(V(l, "VPR_PVP_SIN_SUPLEMENTOS")), pct));
  }
  NuevoSuplementoDe(derecha, m->FieldByName(S("SUP_SUT_ID"))->Value(), m->FieldByName(S("SUP_SUPLEMENTO"))->Value(),
                    m->FieldByName(S("SUP_DESCRIPCION"))->Value(), pvo, pvp);
}

// Adds an empty supplement and leaves it open in the grid for the user to fill in, unlike
// NuevoSuplementoDe, which posts its row.
void TfrmVentas_As_Gafas::NuevoSuplemento(bool derecha) {
  if (V(Lentes(derecha), "ID_LINEA").toLongLong() == 0) {
    MostrarAviso(_("Debe especificar primero la Lente"));
    return;
  }
  TClientDataSet* l = Lentes(derecha);
  if (!l->Editing()) l->Edit();
  TClientDataSet* s = Suplementos(derecha);
  if (s->Editing()) s->Post();
  s->Append();
  // With the handler active, setting the 0 would post the row a moment later, before the user had
  // typed anything.
  const auto aviso = s->FieldByName(S("VSP_PVP"))->OnChange;
  s->FieldByName(S("VSP_PVP"))->OnChange = nullptr;
  s->FieldByName(S("VSP_PVP"))->SetValue(0);
  s->FieldByName(S("VSP_PVP"))->OnChange = aviso;
  Panel(derecha).gridSuplementos->setFocus();
}

void TfrmVentas_As_Gafas::EliminarSuplemento(bool derecha) {
  TClientDataSet* s = Suplementos(derecha);
  if (!HayFila(s)) return;
  TClientDataSet* l = Lentes(derecha);
  // The lens must be in edit so that its next post rebuilds the supplement amount and text without
  // this one.
  if (!l->Editing()) l->Edit();
  s->Delete();
  RefrescarTotal();
}

// Runs before a lens is posted and derives its amounts and names. The order counts: first the
// supplements' sum is written, then FigurasLinea reads it back, and the names take the powers at
// the end.
void TfrmVentas_As_Gafas::CalcularLineaLente(TClientDataSet& l) {
  TClientDataSet* s = &l == cdsLentesOD ? cdsSuplementosOD : cdsSuplementosOI;
  // A supplement still open in the grid is posted first, or its amount would be missing from the
  // sum.
  if (s->Editing()) s->Post();
  QList<QPair<QString, QString>> lista;
  Money suma;
  if (s->Active())
    for (int r = 0; r < s->RecordCount(); ++r) {
      lista.append({s->ValueAt(r, s->FieldByName(S("VSP_REF_FABRICANTE"))->Index()).toString(),
                    s->ValueAt(r, s->FieldByName(S("VSP_SUPLEMENTO"))->Index()).toString()});
      suma += VariantAMoneda(s->ValueAt(r, s->FieldByName(S("VSP_PVP"))->Index()));
    }
  // Writes only what differs, so posting a lens that has not changed does not fire its handlers.
  auto poner = [&](const char* c, const QVariant& v) {
    TField* f = l.FieldByName(S(c));
    if (f->Value() != v) f->SetValue(v);
  };
  if (l.FieldByName(S("VPR_SUPLEMENTO_IMPORTE"))->AsMoney() != suma)
    l.FieldByName(S("VPR_SUPLEMENTO_IMPORTE"))->SetAsMoney(suma);
  poner("VPR_SUPLEMENTO", VentasGafas::TextoSuplementos(lista));
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  const VentasGafas::TFigurasLinea f = VentasGafas::FigurasLinea(v("VPR_PVP_SIN_SUPLEMENTOS"), v("VPR_SUPLEMENTO_IMPORTE"),
                                                                 v("VPR_DTO"), v("VPR_UNIDADES"), v("VPR_IVA"));
  // Null is tested on its own because a figure of 0 may compare equal to an empty field, and 0 has
  // to be stored all the same.
  for (auto [c, m] : {std::pair{"VPR_PVP", f.pvp}, std::pair{"VPR_IMPORTE_TOTAL", f.total}, std::pair{"VPR_IMPORTE_BASE", f.base}})
    if (l.FieldByName(S(c))->AsMoney() != m || l.FieldByName(S(c))->IsNull()) l.FieldByName(S(c))->SetAsMoney(m);
  if (!dmProductos_Rutinas) return;
  poner("VPR_NOMBRE", dmProductos_Rutinas->ComposarNomLent(v("VPR_PRV_ID"), v("VPR_MODELO"), v("VPR_DERECHO"),
                                                           v("VPR_IZQUIERDO"), v("VPR_CRIS_DIAMETRO"), v("VPR_CRIS_EJE"),
                                                           v("VPR_CRIS_CILINDRO"), v("VPR_CRIS_ESFERA"), v("VPR_CRIS_ADICION")));
  poner("VPR_NOMBRE_GENERICO",
        dmProductos_Rutinas->ComposarDescripcioLent(v("VPR_PRS_ID"), v("VPR_CRIS_MAT_ID"), v("VPR_CRIS_DIAMETRO"),
                                                    v("VPR_CRIS_EJE"), v("VPR_CRIS_CILINDRO"), v("VPR_CRIS_ESFERA"),
                                                    v("VPR_CRIS_ADICION")));
}

// Copies a lens to the other eye with true meaning right to left. The kind of lens and its
// supplements are copied; the powers are not, since the new line has already taken those of its
// own eye, and the price is looked up for them.
void TfrmVentas_As_Gafas::CopiarLente(bool deDerechaAIzquierda) {
  TClientDataSet* origen = Lentes(deDerechaAIzquierda);
  TClientDataSet* destino = Lentes(!deDerechaAIzquierda);
  if (!HayFila(origen)) return;
  // Posting the source first brings its supplement text and derived fields up to date before they
  // are read.
  if (origen->Editing()) origen->Post();
  if (HayFila(destino)) {
    if (!Confirmar(deDerechaAIzquierda ? _("¿ Desea sustituir el Cristal Izquierdo actual, por el Derecho ?")
                                       : _("¿ Desea sustituir el Cristal Derecho actual, por el Izquierdo ?")))
      return;
    EliminarLinea(destino, Suplementos(!deDerechaAIzquierda));
  }
  TRelojEspera reloj;
  // Runs InicializarLineaGafas, which sets the side and the powers of this eye.
  destino->Append();
  {
    const QScopedValueRollback<bool> flag(Tarificando, true);
    // The supplier stands before the brand because changing it empties the brand. The brand's
    // handler would price the lens, but returns early under the flag, which its own inner rollback
    // sets back to true and not to false.
    for (const char* c : {"VPR_MODELO", "VPR_PRG_ID", "VPR_PRV_ID", "VPR_MAR_ID", "VPR_PRS_ID", "VPR_CRIS_MAT_ID",
                          "VPR_CRIS_TRATAMIENTO", "VPR_CRIS_COLOR", "VPR_CRIS_DIAMETRO", "VPR_CRIS_DIA_TARIFA",
                          "VPR_SUPLEMENTO", "VPR_CRIS_INDICE", "VPR_CRIS_ABBE", "VPR_CRIS_DENSIDAD", "VPR_DESCRIPCION"})
      destino->FieldByName(S(c))->SetValue(origen->FieldByName(S(c))->Value());
  }
  // One lookup after all fields are in place, for the powers of the target eye, so both lenses can
  // end up with different prices.
  TarificarCristal(*destino->FieldByName(S("VPR_CRIS_ESFERA")));
  TClientDataSet* so = Suplementos(deDerechaAIzquierda);
  // The source rows are read completely before the first insertion, because both supplement
  // cursors work on the same underlying data.
  std::vector<std::vector<QVariant>> filas;
  // The order matches the parameters of NuevoSuplementoDe, to which the values go by position.
  const char* columnas[] = {"VSP_SUT_ID", "VSP_REF_FABRICANTE", "VSP_SUPLEMENTO", "VSP_PVO", "VSP_PVP"};
  for (int r = 0; r < so->RecordCount(); ++r) {
    std::vector<QVariant> f;
    for (const char* c : columnas) f.push_back(so->ValueAt(r, so->FieldByName(S(c))->Index()));
    filas.push_back(f);
  }
  for (const auto& f : filas) NuevoSuplementoDe(!deDerechaAIzquierda, f[0], f[1], f[2], f[3], f[4]);
  so->First();
  Suplementos(!deDerechaAIzquierda)->First();
  RefrescarTotal();
}

void TfrmVentas_As_Gafas::ExcluirLente(bool derecha) {
  if (!HayFila(Lentes(derecha))) return;
  if (!Confirmar(derecha ? _("¿ Desea eliminar el Cristal Derecho ?") : _("¿ Desea eliminar el Cristal Izquierdo ?"))) return;
  EliminarLinea(Lentes(derecha), Suplementos(derecha));
  // A stock lens leaves its panel locked. Removing the lens is the way to open it again.
  BloquearPanel(derecha, false);
  RefrescarTotal();
}

void TfrmVentas_As_Gafas::BloquearPanel(bool derecha, bool bloqueado) {
  // The lens's own controls; "Excluir Lente" stays usable to open the panel again.
  TPanelLente& p = Panel(derecha);
  for (QWidget* w : std::initializer_list<QWidget*>{p.txtIdProveedor, p.txtMarca, p.cmbCategoria, p.txtModelo, p.cmbDiametro,
                                                    p.txtEje, p.txtCilindro, p.txtEsfera, p.txtAdicion, p.txtPVP,
                                                    p.btnAnadir, p.btnTarifa, p.btnBuscarSuplemento,
                                                    p.btnNuevoSuplemento, p.btnEliminarSuplemento, p.gridSuplementos})
    w->setEnabled(!bloqueado);
  // The loop above enables these two along with the rest, so the test for their services has to
  // come after it.
  p.btnAnadir->setEnabled(!bloqueado && bool(Servicios().Productos.ElegirProductoFiltrado));
  p.btnTarifa->setEnabled(!bloqueado && bool(Servicios().Productos.ConsultarTarifa));
}

void TfrmVentas_As_Gafas::BuscarProveedorLente(bool derecha) {
  ElegirDeLista(this, _("Buscar Proveedor"), cdsProveedores_Cristales, Lentes(derecha), "VPR_PRV_ID");
}

void TfrmVentas_As_Gafas::BuscarMarcaLente(bool derecha) {
  if (!cdsMarcas->Active()) return;
  TClientDataSet* l = Lentes(derecha);
  QString f = FiltroMarcas(l, Ventas::kGrupoCristales);
  // Once the lens has a material, only brands of that material are offered.
  if (V(l, "VPR_CRIS_MAT_ID").toLongLong() != 0)
    f += S(" and MAR_CRIS_PCM_ID = ") + QString::number(V(l, "VPR_CRIS_MAT_ID").toLongLong());
  cdsMarcas->SetFilter(f);
  cdsMarcas->SetFiltered(true);
  ElegirDeLista(this, _("Buscar Marca"), cdsMarcas, l, "VPR_MAR_ID");
}

// Looks for stock lenses that fit the examination and puts them on the pair. It does nothing
// unless the setting asks for it and the type of glasses is chosen, as the type decides which
// sphere counts.
void TfrmVentas_As_Gafas::AsignarLentesEnStock() {
  if (!dmData || dmData->Config().CFG_VTA_ANOTAR_CRISTALES_STOCK() == 0 || TipoGafas() == 0) return;
  TRelojEspera reloj;
  const int tipo = TipoGafas();
  const QVariant cilOD = Opt(S("OPT_OD_CILINDRO")), cilOI = Opt(S("OPT_OI_CILINDRO"));
  const QVariant esfOD = Opt(VentasGafas::ColumnaEsfera(tipo, S("OD"))), esfOI = Opt(VentasGafas::ColumnaEsfera(tipo, S("OI")));
  PintarPotencias(true, Qt::white);
  PintarPotencias(false, Qt::white);
  cdsCristales_EnStock->Close();
  cdsCristales_EnStock->SetCommandText(S("SELECT * FROM \"VTA_Buscar_LentesEnStock\"(:EMP_ID, :OD_CILINDRO, :OD_ESFERA, "
                                         ":OI_CILINDRO, :OI_ESFERA)"));
  cdsCristales_EnStock->ParamByName(S("EMP_ID")).SetValue(IdDepositoLentes);
  cdsCristales_EnStock->ParamByName(S("OD_CILINDRO")).SetValue(cilOD.toDouble());
  cdsCristales_EnStock->ParamByName(S("OD_ESFERA")).SetValue(esfOD.toDouble());
  cdsCristales_EnStock->ParamByName(S("OI_CILINDRO")).SetValue(cilOI.toDouble());
  cdsCristales_EnStock->ParamByName(S("OI_ESFERA")).SetValue(esfOI.toDouble());
  cdsCristales_EnStock->Open();
  // With nothing in stock the lenses already on the pair stay as they are.
  if (cdsCristales_EnStock->IsEmpty()) return;
  // A lens already there whose powers fit stays, and no stock lens is added for that eye.
  auto encaja = [&](TClientDataSet* l, const QVariant& cil, const QVariant& esf) {
    return HayFila(l) && VariantAMoneda(V(l, "VPR_CRIS_CILINDRO")) == VariantAMoneda(cil) &&
           VariantAMoneda(V(l, "VPR_CRIS_ESFERA")) == VariantAMoneda(esf);
  };
  // Both eyes are judged before anything is deleted. A lens is kept when its cylinder and its
  // sphere both equal those of the examination; one with the right cylinder but another sphere is
  // replaced.
  const bool quedaOD = encaja(cdsLentesOD, cilOD, esfOD), quedaOI = encaja(cdsLentesOI, cilOI, esfOI);
  if (!quedaOD) EliminarLinea(cdsLentesOD, cdsSuplementosOD);
  if (!quedaOI) EliminarLinea(cdsLentesOI, cdsSuplementosOI);
  // A single result is taken directly. Among several the user picks the brand, and leaving the
  // search without a choice ends here.
  if (cdsCristales_EnStock->RecordCount() > 1) {
    TWzBuscarFitxa b(this);
    b.Titol = _("Asignar Lentes en Stock");
    b.Dades = cdsCristales_EnStock;
    b.CampID = S("MAR_ID");
    QVariant v;
    b.BuscarModal(v);
    if (v.isNull() || !cdsCristales_EnStock->Locate(S("MAR_ID"), v)) return;
  }
  auto asignar = [&](bool derecha, bool queda) {
    const char* o = derecha ? "OD" : "OI";
    // The result has one set of columns per eye, such as OD_PRD_ID and OI_PRD_ID. A product of 0
    // means that this row has no lens for the eye.
    const qint64 prd = cdsCristales_EnStock->FieldByName(S(o) + S("_PRD_ID"))->AsLargeInt();
    if (prd == 0 || queda) return;
    // Green when the lens is marked as low in stock, yellow otherwise.
    PintarPotencias(derecha, cdsCristales_EnStock->FieldByName(S(o) + S("_BAJO_STOCK"))->AsInteger() == 1
                                 ? QColor(Qt::green) : QColor(Qt::yellow));
    derecha ? LenteODSeleccionada(prd) : LenteOISeleccionada(prd);
    TClientDataSet* l = Lentes(derecha);
    if (!HayFila(l)) return;
    const QScopedValueRollback<bool> flag(Tarificando, true);
    // The search goes by cylinder and sphere alone, so the axis is written from the examination
    // whatever the product carries.
    Poner(l, "VPR_CRIS_EJE", Opt(S("OPT_") + S(o) + S("_EJE")));
    // The fields are locked so that the line keeps describing the stock lens. ExcluirLente unlocks
    // them.
    BloquearPanel(derecha, true);
  };
  asignar(true, quedaOD);
  asignar(false, quedaOI);
}

// --- workshop -------------------------------------------------------------------------------------

void TfrmVentas_As_Gafas::Taller_Montura() {
  if (!HayFila(cdsGafas)) return;
  const bool hay = HayFila(cdsMonturas);
  // Without a frame both measures are emptied, so the figures that depend on them do not stay
  // behind from an earlier one.
  Poner(cdsGafas, "GAF_PUENTE", hay ? V(cdsMonturas, "VPR_MONT_PUENTE") : QVariant());
  Poner(cdsGafas, "GAF_FRENTE", hay ? V(cdsMonturas, "VPR_MONT_FRENTE") : QVariant());
  Taller_CalcularDatos();
}

// Overwrites the pair's distances with those of the examination: the near ones for the type Cerca,
// the far ones for the rest. It then recalculates the figures and looks for stock lenses, and so
// can replace lenses.
void TfrmVentas_As_Gafas::Taller_Optometria() {
  if (!HayFila(cdsGafas)) return;
  const bool cerca = TipoGafas() == VentasGafas::Cerca;
  const QVariant ip = Opt(cerca ? S("OPT_IP_CERCA") : S("OPT_IP_LEJOS"));
  Poner(cdsGafas, "GAF_DIP", ip);
  Poner(cdsGafas, "GAF_DNP_DERECHA",
        Medida(VentasGafas::DistanciaNasopupilar(Opt(cerca ? S("OPT_OD_NP_CERCA") : S("OPT_OD_NP_LEJOS")), ip)));
  Poner(cdsGafas, "GAF_DNP_IZQUIERDA",
        Medida(VentasGafas::DistanciaNasopupilar(Opt(cerca ? S("OPT_OI_NP_CERCA") : S("OPT_OI_NP_LEJOS")), ip)));
  Taller_CalcularDatos();
  AsignarLentesEnStock();
}

// Works out the stored workshop figures from the frame's front and bridge and the distance of each
// eye. A missing measure goes in as such, and a figure that comes back without a value empties its
// column.
void TfrmVentas_As_Gafas::Taller_CalcularDatos() {
  if (!HayFila(cdsGafas)) return;
  const VentasGafas::TDatosTaller d = VentasGafas::CalcularTaller(
      VentasGafas::Medida(V(cdsGafas, "GAF_FRENTE")), VentasGafas::Medida(V(cdsGafas, "GAF_PUENTE")),
      VentasGafas::Medida(V(cdsGafas, "GAF_DNP_DERECHA")), VentasGafas::Medida(V(cdsGafas, "GAF_DNP_IZQUIERDA")));
  // Writes only on a real difference, so recalculating alone does not put the pair into edit and
  // make it look changed. Null is compared separately because it could otherwise pass as equal to
  // 0.
  auto poner = [&](const char* c, std::optional<double> v) {
    const QVariant n = Medida(v);
    if (V(cdsGafas, c) != n || V(cdsGafas, c).isNull() != n.isNull()) Poner(cdsGafas, c, n);
  };
  poner("GAF_CENTROS_MONTURA", d.centros);
  poner("GAF_DIAMETRO_MIN_OD", d.diametroOD);
  poner("GAF_DIAMETRO_MIN_OI", d.diametroOI);
  poner("GAF_DESP_H_LD", d.desplazamientoOD);
  poner("GAF_DESP_H_LI", d.desplazamientoOI);
}

// Fills the boxes on screen and stores nothing. Taller_CalcularDatos does the storing, so both
// must go on using the same calculation and the same four inputs.
void TfrmVentas_As_Gafas::TallerCalcularMontDAtos() {
  // The same figures as the stored columns, from what the edits hold now.
  const VentasGafas::TDatosTaller d =
      VentasGafas::CalcularTaller(VentasGafas::Medida(txtTaller_Frente->text()), VentasGafas::Medida(txtTaller_Puente->text()),
                                  VentasGafas::Medida(txtTaller_DNP_OD->text()), VentasGafas::Medida(txtTaller_DNP_OI->text()));
  txtTaller_Centros->setText(VentasGafas::TextoMedida(d.centros));
  txtTaller_DiametroOD->setText(VentasGafas::TextoMedida(d.diametroOD));
  txtTaller_DiametroOI->setText(VentasGafas::TextoMedida(d.diametroOI));
  txtTaller_DespOD->setText(VentasGafas::TextoMedida(d.desplazamientoOD));
  txtTaller_DespOI->setText(VentasGafas::TextoMedida(d.desplazamientoOI));
}

bool TfrmVentas_As_Gafas::ImprimirHojaTaller(bool disenar) {
  if (!Venta) return false;
  // The sheet is read from the database by query, so what is pending must be written first.
  // Declining to save cancels the printing.
  if (cdsVenta->Editing() || Venta->HayCambios()) {
    if (!Confirmar(_("¿ Desea guardar los cambios ?"))) return false;
    GuardarGafas();
    // A sale that was not written prints nothing.
    if (!Venta->Guardar(false) || Venta->HayCambios()) return false;
    // After saving, the cursor may stand elsewhere, so it returns to the pair being printed.
    if (cdsGafas->Active() && !cdsGafas->IsEmpty()) cdsGafas->Locate(S("GAF_ID"), IdGafas);
  }
  TRelojEspera reloj;
  qryHojaTaller->Close();
  qryHojaTaller->SetCommandText(S(
      "SELECT C.CLI_NOMBRE_COMPLETO, C.CLI_TELF1, C.CLI_MOVIL, V.ID AS VTA_ID, V.VTA_FECHA, "
      "EV.EPL_NOMBRE_COMPLETO AS VTA_EMPLEADO, T.GTP_TIPO, "
      "M.VPR_PRD_ID AS MONT_PRD_ID, M.VPR_NOMBRE AS MONT_NOMBRE, MM.MAR_MARCA AS MONT_MARCA, M.VPR_MODELO AS MONT_MODELO, "
      "M.VPR_MONT_VARILLA, M.VPR_MONT_COLOR, MS.PMS_SEXO AS MONT_SEXO, MMA.PMM_MATERIAL AS MONT_MATERIAL, "
      "M.VPR_PVP AS MONT_PVP, M.VPR_SUPLEMENTO AS MONT_SUPLEMENTO, "
      "D.VPR_NOMBRE AS OD_NOMBRE, DM.MAR_MARCA AS OD_MARCA, D.VPR_MODELO AS OD_MODELO, D.VPR_CRIS_COLOR AS OD_COLOR, "
      "D.VPR_CRIS_EJE AS OD_EJE, D.VPR_CRIS_CILINDRO AS OD_CILINDRO, D.VPR_CRIS_ESFERA AS OD_ESFERA, "
      "D.VPR_CRIS_ADICION AS OD_ADICION, DS.PRS_SUBGRUPO AS OD_CATEGORIA, DMA.PCM_MATERIAL AS OD_MATERIAL, "
      "D.VPR_PVP AS OD_PVP, D.VPR_SUPLEMENTO AS OD_SUPLEMENTO, "
      "I.VPR_NOMBRE AS OI_NOMBRE, IM.MAR_MARCA AS OI_MARCA, I.VPR_MODELO AS OI_MODELO, I.VPR_CRIS_COLOR AS OI_COLOR, "
      "I.VPR_CRIS_EJE AS OI_EJE, I.VPR_CRIS_CILINDRO AS OI_CILINDRO, I.VPR_CRIS_ESFERA AS OI_ESFERA, "
      "I.VPR_CRIS_ADICION AS OI_ADICION, IS2.PRS_SUBGRUPO AS OI_CATEGORIA, IMA.PCM_MATERIAL AS OI_MATERIAL, "
      "I.VPR_PVP AS OI_PVP, I.VPR_SUPLEMENTO AS OI_SUPLEMENTO, "
      "G.GAF_DIP, G.GAF_DNP_DERECHA, G.GAF_DNP_IZQUIERDA, G.GAF_CENTROS_MONTURA, G.GAF_PUENTE, G.GAF_FRENTE, "
      "G.GAF_ALTURA_LD, G.GAF_ALTURA_LI, G.GAF_DESP_H_LD, G.GAF_DESP_H_LI, EM.EPL_NOMBRE_COMPLETO AS GAF_EMPLEADO, "
      "G.GAF_COMENTARIOS "
      "FROM VT_GAFAS G JOIN VT_VENTAS V ON V.ID = G.GAF_VTA_ID "
      "LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
      "LEFT JOIN AX_EMPLEADOS EV ON EV.ID = V.VTA_EPL_ID "
      "LEFT JOIN AX_EMPLEADOS EM ON EM.ID = G.GAF_USU_ID_MONTAJE "
      "LEFT JOIN VT_GAFAS_TIPOS T ON T.GTP_ID = G.GAF_GTP_ID "
      "LEFT JOIN VT_PRODUCTOS M ON M.ID_LINEA = (SELECT FIRST 1 X.ID_LINEA FROM VT_PRODUCTOS X "
      "  WHERE X.VPR_GAF_ID = :GAF_ID AND X.VPR_PRG_ID = 1 ORDER BY X.ID_LINEA) "
      "LEFT JOIN VT_PRODUCTOS D ON D.ID_LINEA = (SELECT FIRST 1 X.ID_LINEA FROM VT_PRODUCTOS X "
      "  WHERE X.VPR_GAF_ID = :GAF_ID AND X.VPR_PRG_ID = 2 AND X.VPR_DERECHO = 1 ORDER BY X.ID_LINEA) "
      "LEFT JOIN VT_PRODUCTOS I ON I.ID_LINEA = (SELECT FIRST 1 X.ID_LINEA FROM VT_PRODUCTOS X "
      "  WHERE X.VPR_GAF_ID = :GAF_ID AND X.VPR_PRG_ID = 2 AND X.VPR_IZQUIERDO = 1 ORDER BY X.ID_LINEA) "
      "LEFT JOIN PR_MARCAS MM ON MM.ID = M.VPR_MAR_ID LEFT JOIN PR_MARCAS DM ON DM.ID = D.VPR_MAR_ID "
      "LEFT JOIN PR_MARCAS IM ON IM.ID = I.VPR_MAR_ID "
      "LEFT JOIN PR_MONT_SEXO MS ON MS.ID = M.VPR_MONT_SEX_ID LEFT JOIN PR_MONT_MATERIALES MMA ON MMA.ID = M.VPR_MONT_MAT_ID "
      "LEFT JOIN PR_SUBGRUPOS DS ON DS.ID = D.VPR_PRS_ID LEFT JOIN PR_SUBGRUPOS IS2 ON IS2.ID = I.VPR_PRS_ID "
      "LEFT JOIN PR_CRIS_MATERIALES DMA ON DMA.ID = D.VPR_CRIS_MAT_ID LEFT JOIN PR_CRIS_MATERIALES IMA ON IMA.ID = I.VPR_CRIS_MAT_ID "
      "WHERE G.GAF_ID = :GAF_ID"));
  qryHojaTaller->ParamByName(S("GAF_ID")).SetValue(IdGafas);
  qryHojaTaller->Open();
  const QString fichero = CarpetaInformes() + S("/Venta_HojaTaller.frf");
  // The designer opens here after the query, without preparing the report or showing the preview.
  if (disenar) {
    MostrarDisenador(fichero);
    return true;
  }
  TfrxReport informe;
  informe.CargarPlantilla(fichero);
  TfrxClientDataSetSource datos(S("fdsReport"), qryHojaTaller);
  informe.RegistrarDatos(&datos);
  // Translates each view just before it is printed, unless a hook for that moment is set for
  // reports in general, in which case this one does nothing.
  informe.antesDeImprimir = [](TfrxVista& v) {
    if (!GanchosInforme().antesDeImprimir) TraducirVistaInforme(v);
  };
  // The report reads its data from the query while it is prepared, so the query is closed only
  // afterwards.
  TfrxPreview::Mostrar(informe.Preparar(), _("Hoja de Taller"), this);
  qryHojaTaller->Close();
  return true;
}
